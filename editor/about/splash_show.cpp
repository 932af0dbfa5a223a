// zord_splash_show: shows the splash window until it is closed, or saves a picture of it.
//   zord_splash_show [--png FILE]
#include "splash_window.h"

#include <QApplication>
#include <QTimer>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* png = argc > 2 && !std::strcmp(argv[1], "--png") ? argv[2] : nullptr;
    zord::SplashWindow* splash = zord::showSplash(zord::SplashWindow::Role::About);
    QObject::connect(splash, &QObject::destroyed, &app, &QApplication::quit);
    if (png) {
        QTimer::singleShot(100, [&] { QApplication::exit(splash->grab().save(QString::fromLocal8Bit(png)) ? 0 : 1); });
    }
    return QApplication::exec();
}
