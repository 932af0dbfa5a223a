#include "splash_window.h"

#include "fade.h"
#include "program_version.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

// The picture lives in this static library's resources, which the linker keeps only when they are named.
static void registerSplashResources() {
    Q_INIT_RESOURCE(splash);
}

namespace zord {
namespace {

constexpr int kFadeMilliseconds = 200;
constexpr QSize kSize(263, 145);
const QRect kVersionRect(2, 114, 115, 21);

}  // namespace

SplashWindow::SplashWindow(Role role, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), role_(role) {
    setObjectName(QStringLiteral("splashWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kSize);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    static const bool registered = (registerSplashResources(), true);
    (void)registered;
    picture_ = new QSvgRenderer(QStringLiteral(":/about/splash.svg"), this);
    fadeTimer_ = new QTimer(this);
    fadeTimer_->setInterval(kFadeStepMilliseconds);
    connect(fadeTimer_, &QTimer::timeout, this, &SplashWindow::fadeStep);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &SplashWindow::closeWhenAnotherWindowIsActive);

    // Centred on the owner, or on the screen for the start-up splash.
    const QRect area = owner ? owner->window()->frameGeometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                 : QRect(QPoint(0, 0), kSize));
    move(area.center() - QPoint(kSize.width() / 2, kSize.height() / 2));
    applyOpacity(0);
}

void SplashWindow::applyOpacity(int alpha) {
    // Platforms without window transparency (the offscreen one of tests) simply show the window.
    static const bool transparency = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                                     QGuiApplication::platformName() != QLatin1String("minimal");
    if (!transparency) return;
    setWindowOpacity(alpha / 255.0);
    // The X connection sends its requests when it next reads events; a fade whose event loop has none to read
    // would reach the server all at once. Each step is sent as it is made.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
}

SplashWindow::~SplashWindow() = default;

QString SplashWindow::versionText() const {
    return tx("version ") + QStringLiteral("%1.%2").arg(version::kMajor).arg(version::kMinor);
}

bool SplashWindow::fading() const {
    return fadeTimer_->isActive();
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    picture_->render(&painter, QRectF(rect()));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // The version with a coloured shadow under it.
    painter.setPen(QColor(0x2f, 0x78, 0xc4));
    painter.drawText(kVersionRect.translated(1, 1), Qt::AlignCenter, versionText());
    painter.setPen(QColor(0xea, 0xf3, 0xff));
    painter.drawText(kVersionRect, Qt::AlignCenter, versionText());
}

void SplashWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!fadedOut_) startFade(true);
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
    if (role_ == Role::About) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SplashWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) closeWhenAnotherWindowIsActive();
}

void SplashWindow::closeWhenAnotherWindowIsActive() {
    // Activation that was under way when the window came up (the owner's) does not count: only a window
    // that becomes active once this one has faded in.
    const QWindow* focus = QGuiApplication::focusWindow();
    if (shownFully_ && focus && focus != windowHandle() && isVisible()) close();
}

void SplashWindow::closeEvent(QCloseEvent* event) {
    // The window fades out first and closes for good when the fade has ended.
    if (!fadedOut_) {
        event->ignore();
        if (!(fading() && !fadingIn_)) startFade(false);
        return;
    }
    QWidget::closeEvent(event);
}

void SplashWindow::startFade(bool fadeIn) {
    fadingIn_ = fadeIn;
    fadeAlphas_ = fadeSteps(kFadeMilliseconds, fadeIn);
    fadeStep_ = 0;
    fadeStep();
    if (fadeStep_ < fadeAlphas_.size()) fadeTimer_->start();
}

void SplashWindow::fadeStep() {
    if (fadeStep_ >= fadeAlphas_.size()) {
        fadeTimer_->stop();
        return;
    }
    applyOpacity(fadeAlphas_[fadeStep_++]);
    if (fadeStep_ < fadeAlphas_.size()) return;
    fadeTimer_->stop();
    if (fadingIn_) {
        applyOpacity(255);
        shownFully_ = true;
        raise();
        activateWindow();
        emit fadeInFinished();
    } else {
        fadedOut_ = true;
        hide();
        close();
    }
}

SplashWindow* showSplash(SplashWindow::Role role, QWidget* owner) {
    QPointer<SplashWindow> splash = new SplashWindow(role, owner);
    splash->show();
    splash->repaint();
    if (splash->fading()) {
        QEventLoop fadeIn;
        QObject::connect(splash, &SplashWindow::fadeInFinished, &fadeIn, &QEventLoop::quit);
        QObject::connect(splash, &QObject::destroyed, &fadeIn, &QEventLoop::quit);
        fadeIn.exec();
    }
    return splash.data();
}

}  // namespace zord
