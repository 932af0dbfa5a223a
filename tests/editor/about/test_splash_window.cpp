/*
 * Shows the splash window in both its roles and checks its look, what closes it and that it frees
 * itself. A QPointer turns null when its window is deleted, which tells a window still fading out
 * from one that is gone. Each test waits for its windows to go before it ends, so none is left to
 * disturb the activation the next test depends on.
 */
#include "editor/about/splash_window.h"

#include "program_version.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zord {
namespace {

// Waits until the window has faded out and freed itself, or the time is up.
bool waitUntilGone(const QPointer<SplashWindow>& window) {
    return QTest::qWaitFor([&] { return window.isNull(); }, 3000);
}

TEST(SplashWindow, FramelessSizedPictureWithTheBuildsVersion) {
    QPointer<SplashWindow> splash = showSplash(SplashWindow::Role::StartupSplash);
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(splash->fading());  // showSplash returns once the fade-in has ended
    EXPECT_EQ(splash->size(), QSize(263, 145));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->versionText(), QStringLiteral("version %1.%2").arg(version::kMajor).arg(version::kMinor));
    // The picture covers the window: no black corner is left where the background shows.
    const QImage image = splash->grab().toImage();
    // Both points lie near opposite corners: 263 - 5 = 258 and 145 - 5 = 140.
    EXPECT_NE(image.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(258, 140), QColor(Qt::black));
    splash->close();
    EXPECT_TRUE(splash);  // it fades out first
    EXPECT_TRUE(waitUntilGone(splash));
}

TEST(SplashWindow, AKeyClosesTheAboutWindowButNotTheSplash) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QPointer<SplashWindow> about = showSplash(SplashWindow::Role::About, &owner);
    ASSERT_TRUE(about);
    QTest::keyClick(about, Qt::Key_Space);
    EXPECT_TRUE(waitUntilGone(about));

    QPointer<SplashWindow> splash = showSplash(SplashWindow::Role::StartupSplash);
    ASSERT_TRUE(splash);
    QTest::keyClick(splash, Qt::Key_Space);
    QTest::keyClick(splash, Qt::Key_Escape);
    // Longer than a 200 ms fade-out, so a splash that had started to close on either key would be
    // gone by now.
    QTest::qWait(400);
    EXPECT_TRUE(splash && splash->isVisible());
    splash->close();
    EXPECT_TRUE(waitUntilGone(splash));
}

TEST(SplashWindow, ClosesWhenAnotherWindowBecomesActive) {
    for (SplashWindow::Role role : {SplashWindow::Role::StartupSplash, SplashWindow::Role::About}) {
        QWidget other;
        QPointer<SplashWindow> splash = showSplash(role, role == SplashWindow::Role::About ? &other : nullptr);
        ASSERT_TRUE(splash);
        // The splash must have been active before it can lose activation to the other window, so
        // the order of these waits matters.
        ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_TRUE(waitUntilGone(splash));
    }
}

}  // namespace
}  // namespace zord
