// main() of every window test: one application object, an English locale for the number formats, and the
// user's home, configuration and data folders (the trash lives there) pointed at a temporary folder, so that
// no test reads or writes the real user's files.
//   ZORD_TEST_EDITOR_APPLICATION   the editor's own application object instead of a plain QApplication
//   ZORD_TEST_PRIVATE_INSTALLATION the installation settings file in the temporary folder as well
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef ZORD_TEST_EDITOR_APPLICATION
#include "editor/app/application.h"
using TestApplication = zord::ZordApplication;
#else
using TestApplication = QApplication;
#endif

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    const QByteArray root = home.path().toLocal8Bit();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
#ifdef ZORD_TEST_PRIVATE_INSTALLATION
    setenv("QX_INSTALL_SETTINGS", (root + "/qxinstall.ini").constData(), 1);
#endif
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
