/*
 * Turns a termination signal into an ordinary exit of the Qt event loop. The handler does only
 * what is possible in signal context: it sets atomics, calls the registered cancel function and
 * writes one byte to a socket pair. A notifier on the other end wakes the event loop, which then
 * calls exit outside the handler. On Windows, installing does nothing.
 */
#include "termination.h"

#include <QApplication>

#include <csignal>

namespace zord {
namespace {

std::atomic<int> firstSignal{0};
std::atomic<bool> requested{false};
std::atomic<void (*)(void*)> cancelFunction{nullptr};
std::atomic<void*> cancelContext{nullptr};

}  // namespace

int terminationSignal() {
    return firstSignal.load();
}

const std::atomic<bool>& terminationRequested() {
    return requested;
}

void cancelOnTermination(void (*cancel)(void*), void* context) {
    // Context goes first, so a signal arriving between the two stores cannot call the new function
    // with the old context.
    cancelContext.store(context);
    cancelFunction.store(cancel);
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
#ifdef SIGHUP
        case SIGHUP:
            return "SIGHUP";
#endif
        default:
            return "signal";
    }
}

}  // namespace zord

#ifdef _WIN32

namespace zord {
void installTerminationHandler() {}
}  // namespace zord

#else

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zord {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
    if (requested.load()) {
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its handler runs, so the default action takes effect on
        // return.
        std::raise(signal);
        return;
    }
    // Stored before the flag, so code that sees the flag set also finds a nonzero signal number.
    firstSignal.store(signal);
    requested.store(true);
    if (auto cancel = cancelFunction.load()) cancel(cancelContext.load());
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void installTerminationHandler() {
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
    if (signalPipe[0] >= 0) return;
    // On failure the handlers are not installed, and the signals keep their previous disposition.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace zord

#endif
