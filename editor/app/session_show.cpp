// zord_session_show: makes a package from the files of a folder through the package session (New, then
// Add), shows the main window with it and saves a picture of the window. For looking at the editor by hand.
//   zord_session_show SOURCE_FOLDER PACKAGE PICTURE.png
// The installation settings beside the program give the package password and the creator identity; the
// configuration lives in a temporary folder. Questions are answered Yes/OK and written to stderr.
#include "editor/app/installation.h"
#include "program_version.h"
#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/session/package_session.h"
#include "editor/ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

class AnsweringMessages final : public zord::MessageService {
public:
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content, int,
                        int) override {
        std::fprintf(stderr, "%s: %s %s\n", qPrintable(caption), qPrintable(instruction), qPrintable(content));
        return zord::ResultOk;
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, zord::MessageKind, int buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return (buttons & zord::ButtonYes) ? zord::ResultYes : zord::ResultOk;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: zord_session_show SOURCE_FOLDER PACKAGE PICTURE.png\n");
        return 2;
    }
    const QString source = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString package = QDir().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
    const QString picture = QString::fromLocal8Bit(argv[3]);
    zord::installMessageService(std::make_unique<AnsweringMessages>());

    QTemporaryDir configFolder;
    const zord::Installation installation = zord::loadInstallation(QCoreApplication::applicationDirPath().toStdString(),
                                                                   configFolder.path().toStdString() + "/");
    zord::ConfigStore config;
    zord::PasswordProtector::Options protection;
    protection.keyFile = configFolder.path().toStdString() + "/zordProtect.key";
    protection.useSecretService = false;
    config.open(zord::UserDataPaths{configFolder.path().toStdString(), "zord"}, &protection);

    zord::PackageArchive archive;
    zord::MainWindow window;
    zord::PackageSession session(
        window, archive, config,
        {installation.defaultPackagePassword, installation.creatorId, zord::version::kEditorVersion});
    session.choosePackageFile = [&](const zord::PackageSession::FileRequest&) { return package; };
    session.showProperties = [] { return true; };  // the new package keeps the properties it is given
    session.showAddFiles = [&](zord::AddRequest& component) {
        component.rootFolder = source.toStdString();
        component.files = {"*.*"};
        return true;
    };
    window.resize(1000, 640);
    window.show();
    window.updateActions();
    window.action(zord::ActionId::NewPackage)->trigger();
    window.updateActions();
    window.action(zord::ActionId::AddFiles)->trigger();
    window.selectByMask(QStringLiteral("*.png"), true);

    QTimer::singleShot(1500, &window, [&] {
        window.grab().save(picture);
        std::fprintf(stderr, "%d entries; picture in %s\n", window.entryCount(), qPrintable(picture));
        QApplication::quit();
    });
    return QApplication::exec();
}
