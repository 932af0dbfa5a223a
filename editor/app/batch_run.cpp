/*
 * Decides before the application object exists whether a command runs without a display, and
 * supplies what such a run uses in place of windows. prepareRun() reads the parameters, probes the
 * display, picks the platform and installs a Qt message handler; platformStarted() later removes
 * that handler unless this is a batch run. The message service and the window filter then turn
 * boxes and windows into lines on standard error. They share the batch flag and two counters, from
 * which a caller can learn that something went unanswered.
 */
#include "editor/app/batch_run.h"

#include "editor/app/command_line_parser.h"
#include "editor/ui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace zord {

namespace {

bool batch = false;
int unanswered = 0;
// Counts over the whole process; makeBatchMessageService() resets only the unanswered questions.
int refused = 0;

// An unset variable and an empty one look the same to the callers: both give an empty string.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class BatchMessages final : public MessageService {
public:
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content,
                        int buttons, int) override {
        print(caption, content.isEmpty() ? instruction : instruction + QLatin1Char(' ') + content);
        return answer(buttons & TaskYes, buttons & TaskNo);
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind, int buttons) override {
        print(caption, text);
        return answer(buttons & ButtonYes, buttons & ButtonNo);
    }

private:
    static void print(const QString& caption, const QString& text) {
        QString line = text;
        // Line breaks become spaces so that one message stays one line.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "zord: %s: %s\n", qPrintable(caption), qPrintable(line));
    }
    // A box that offers Yes or No gets No and is counted; one with neither, such as a plain
    // notice, gets OK and is not.
    static int answer(bool yes, bool no) {
        if (yes || no) {
            ++unanswered;
            return ResultNo;
        }
        return ResultOk;
    }
};

// Rejects every dialog as it is shown (after its own event loop has started) and closes any other window.
class WindowRefusal final : public QObject {
protected:
    // Installed on the application, so it sees the events of every object; only the Show of a
    // top-level widget matters, and tooltips and popups pass. It returns false even for a refused
    // window, so the show itself goes on. A window shown twice is counted twice.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
            return false;
        ++refused;
        const QString title = window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle();
        std::fprintf(stderr, "zord: the window \"%s\" would wait for an answer, which a batch run cannot give\n",
                     qPrintable(title));
        // Queued, because a direct call would hide the dialog inside its own show event, before
        // exec() has entered its loop.
        if (qobject_cast<QDialog*>(window))
            QMetaObject::invokeMethod(window, "reject", Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
        return false;
    }
};

#ifndef _WIN32
// Connecting proves that a server is listening; a socket file left behind by a dead one fails
// here. An abstract name starts with a zero byte, which the zeroed address already holds, so the
// name is copied one byte further on.
bool acceptsConnection(const std::string& socketPath, bool abstract) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (socketPath.size() + offset >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path + offset, socketPath.data(), socketPath.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    // The exact length matters for an abstract name, where trailing zero bytes would count as part
    // of it. On Linux, /tmp/.X11-unix/X0 (17 characters) gives 2 + 1 + 17 = 20.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socketPath.size());
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(socket);
    return connected;
}

// DISPLAY is "[host]:number[.screen]"; a local display listens on /tmp/.X11-unix/X<number> (in the file
// system or in the abstract namespace).
bool xDisplayReachable(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    // For "unix:0.1" the colon is at 4 and the dot at 6, so 6 - 4 - 1 = 1 character, "0", is
    // taken. Without a dot the count is huge and substr stops at the end of the string.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    return acceptsConnection(socketPath, true) || acceptsConnection(socketPath, false);
}

// An absolute path is used as it is; a plain name is looked up in XDG_RUNTIME_DIR, so wayland-0
// with /run/user/1000 gives /run/user/1000/wayland-0. Without that directory a plain name counts
// as unreachable.
bool waylandDisplayReachable(const std::string& display) {
    if (!display.empty() && display.front() == '/') return acceptsConnection(display, false);
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    return !runtime.empty() && acceptsConnection(runtime + "/" + display, false);
}
#endif

std::vector<std::string> parametersOf(int argc, const char* const* argv) {
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    return parameters;
}

CommandCode commandOf(const std::vector<std::string>& parameters) {
    // No parameters means Open, which is why the callers' batch tests also fail for an empty list.
    if (parameters.empty()) return CommandCode::Open;
    CommandLineParser parser([parameters] { return parameters; }, [] { return std::string("/"); });
    return parser.command();
}

void reportNoDisplay() {
    const std::string display = environment("DISPLAY");
    const std::string why = display.empty() ? "DISPLAY is not set" : "DISPLAY is \"" + display + "\"";
    std::fprintf(stderr, "zord: no display can be opened (%s): this command needs a window; without one zord runs "
                 "A, E, T and L only\n", why.c_str());
}

}  // namespace

bool isBatchCommand(const std::vector<std::string>& parameters) {
    const CommandCode code = commandOf(parameters);
    return !parameters.empty() && (code == CommandCode::Add || code == CommandCode::ExtractHere ||
                                   code == CommandCode::Test || code == CommandCode::List);
}

bool isWindowlessCommand(const std::vector<std::string>& parameters) {
    const CommandCode code = commandOf(parameters);
    return !parameters.empty() && (code == CommandCode::Test || code == CommandCode::List);
}

bool displayReachable() {
    // A platform named by the user is taken at its word, without a probe. Otherwise a Wayland
    // display that does not answer still leaves X to be tried.
    if (!environment("QT_QPA_PLATFORM").empty()) return true;
#ifdef _WIN32
    return true;
#else
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (!wayland.empty() && waylandDisplayReachable(wayland)) return true;
    const std::string x = environment("DISPLAY");
    return !x.empty() && xDisplayReachable(x);
#endif
}

std::optional<int> prepareRun(int argc, const char* const* argv) {
    const std::vector<std::string> parameters = parametersOf(argc, argv);
    // Probed before the platform is set below, since displayReachable() returns true as soon as
    // QT_QPA_PLATFORM has a value.
    const bool reachable = displayReachable();
    if (isWindowlessCommand(parameters) || (isBatchCommand(parameters) && !reachable))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else if (!reachable) {
        reportNoDisplay();
        return kNoDisplayStatus;
    }
    // Reads the variable again, so A or E also counts as a batch run when the user chose
    // offscreen, although the branch above was not taken.
    batch = isBatchCommand(parameters) && environment("QT_QPA_PLATFORM") == "offscreen";
    if (batch) {
        silenceQtMessages();
    } else {
        // A display that looked reachable may still refuse the platform (a missing authorisation): Qt's fatal
        // line becomes ours, with the status of a missing display instead of an abort. The platform's notes
        // while it starts are left out.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
            if (type != QtFatalMsg) return;
            reportNoDisplay();
            std::_Exit(kNoDisplayStatus);
        });
    }
    return std::nullopt;
}

void platformStarted() {
    if (!batch) qInstallMessageHandler(nullptr);
}

bool batchRun() {
    return batch;
}

void setBatchRun(bool value) {
    batch = value;
}

std::unique_ptr<MessageService> makeBatchMessageService() {
    unanswered = 0;
    return std::make_unique<BatchMessages>();
}

int unansweredQuestions() {
    return unanswered;
}

void refuseWindows() {
    // One filter for the process: a second one would report and count each window twice. The
    // application object must already exist, as it becomes the parent and carries the filter.
    static WindowRefusal* refusal = nullptr;
    if (refusal) return;
    refusal = new WindowRefusal;
    refusal->setParent(qApp);
    qApp->installEventFilter(refusal);
}

int refusedWindows() {
    return refused;
}

void silenceQtMessages() {
    // Being static, it keeps the handler found on the first call. Fetched anew on a second call,
    // it would be the handler installed below, which would then call itself without end.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtCriticalMsg && type != QtFatalMsg) return;
        if (previous)
            previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

}  // namespace zord
