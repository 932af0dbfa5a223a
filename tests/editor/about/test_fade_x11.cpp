// The fade as the X server sees it: each opacity step reaches the server when it is made, not all at once at
// the end. A second connection watches the splash window's opacity property and notes the server's time of
// every change. Runs on a virtual X display (xvfb-run); skipped on any other platform.
#include "editor/about/splash_window.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace zord {
namespace {

// Notes the server times of the changes of one property of one window until stopped.
class PropertyWatch {
public:
    // Everything before the thread starts runs on the caller's thread, so atom_ is settled by the
    // time watch() reads it without the lock.
    PropertyWatch(xcb_window_t window, const char* property) : connection_(xcb_connect(nullptr, nullptr)) {
        // The 0 is only_if_exists: the atom is created if no client has used the property name
        // yet.
        const auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(property)), property);
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
            atom_ = reply->atom;
            std::free(reply);
        }
        // X keeps an event mask per client, so this selection does not replace the one Qt made on
        // its own window.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_void_cookie_t selected =
            xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask);
        // Waiting for the server's answer puts the selection in force before the constructor
        // returns, so no later change is missed. A refusal resets atom_, which watching() reports.
        if (xcb_generic_error_t* error = xcb_request_check(connection_, selected)) {
            std::free(error);
            atom_ = XCB_NONE;
        }
        thread_ = std::thread([this] { watch(); });
    }
    // The thread must be joined before the connection is closed, because watch() uses it until it
    // returns.
    ~PropertyWatch() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }
    bool watching() const { return atom_ != XCB_NONE; }
    // Returns a copy, so the caller can read it while watch() goes on appending.
    std::vector<xcb_timestamp_t> times() {
        std::lock_guard lock(mutex_);
        return times_;
    }

private:
    void watch() {
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        // The 20 ms limit of poll lets the loop notice stop_ even when no event arrives.
        while (!stop_) {
            ::poll(&descriptor, 1, 20);
            // Empties xcb's own queue: one read of the socket can bring in several events, and
            // poll does not report those already read.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                // The top bit only marks events sent by another client, so it is masked off.
                if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                    const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    std::lock_guard lock(mutex_);
                    if (change->atom == atom_) times_.push_back(change->time);
                }
                std::free(event);
            }
        }
    }

    xcb_connection_t* connection_;
    xcb_atom_t atom_ = XCB_NONE;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<xcb_timestamp_t> times_;
    std::thread thread_;
};

TEST(FadeOnTheXServer, EachStepOfTheFadeReachesTheServerWhenItIsMade) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    for (const bool fadeIn : {true, false}) {
        SCOPED_TRACE(fadeIn ? "in" : "out");
        QPointer<SplashWindow> splash = new SplashWindow(SplashWindow::Role::About);
        // winId() creates the native window before show(), so the watch is running before the
        // first step.
        PropertyWatch watch(static_cast<xcb_window_t>(splash->winId()), "_NET_WM_WINDOW_OPACITY");
        ASSERT_TRUE(watch.watching());
        splash->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !splash->fading(); }, 3000));
        if (!fadeIn) {
            QTest::qWait(100);
            const std::size_t before = watch.times().size();
            splash->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 3000));
            QTest::qWait(100);
            std::vector<xcb_timestamp_t> times = watch.times();
            // Drops the changes made by the fade-in, leaving those of the fade-out.
            times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(before));
            ASSERT_GE(times.size(), 10u);
            // Server times are in milliseconds. Thirteen steps 15 ms apart span about 12 * 15 =
            // 180, so 120 leaves slack, while steps sent together would lie close to 0.
            EXPECT_GE(times.back() - times.front(), 120u) << "the 200 ms fade-out reached the server at once";
        } else {
            QTest::qWait(100);
            const std::vector<xcb_timestamp_t> times = watch.times();
            ASSERT_GE(times.size(), 10u);
            EXPECT_GE(times.back() - times.front(), 120u) << "the 200 ms fade-in reached the server at once";
            splash->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 3000));
        }
    }
}

}  // namespace
}  // namespace zord
