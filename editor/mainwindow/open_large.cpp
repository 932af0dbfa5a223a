// zord_open_large: opens a package through the archive component into the main window's file list, sorted
// as a saved sort state asks, and reports the entry count and the time taken. With --show SECONDS the window
// stays on screen that long (for looking at it); without it the program runs on the offscreen platform.
// --add-dialog also opens the add-files dialog on the shown window. --language shows the window in a language
// of the catalogs beside the program, and --grab saves a picture of the shown window before it closes.
//   zord_open_large PACKAGE [--sort N] [--show SECONDS] [--group] [--add-dialog FOLDER] [--language CODE]
//                   [--grab FILE.png]
#include "editor/config/settings_access.h"
#include "editor/addfiles/add_files_dialog.h"
#include "editor/archive/package_archive.h"
#include "editor/mainwindow/main_window.h"
#include "editor/ui/localization.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zord_open_large PACKAGE [--sort N] [--show SECONDS] [--group]\n");
        return 2;
    }
    const std::string package = argv[1];
    int sortState = 1;
    int showSeconds = -1;
    bool group = false;
    const char* addFolder = nullptr;
    const char* language = nullptr;
    const char* grabFile = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sort") && i + 1 < argc)
            sortState = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--show") && i + 1 < argc)
            showSeconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--group"))
            group = true;
        else if (!std::strcmp(argv[i], "--add-dialog") && i + 1 < argc)
            addFolder = argv[++i];
        else if (!std::strcmp(argv[i], "--language") && i + 1 < argc)
            language = argv[++i];
        else if (!std::strcmp(argv[i], "--grab") && i + 1 < argc)
            grabFile = argv[++i];
    }
    if (showSeconds < 0) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    zord::LocalizeManager localization(QCoreApplication::applicationDirPath() + QStringLiteral("/locale"));
    if (language) localization.setLanguage(QString::fromLocal8Bit(language));

    zord::MemorySettings settings;
    settings.setValue(zord::keys::FileListSortColumn, sortState);
    settings.setValue(zord::keys::FileListGroupByType, group);
    QElapsedTimer timer;
    timer.start();
    zord::MainWindow window;
    window.setSettings(&settings);
    window.applyMainWindowSettings();
    zord::PackageArchive component;
    component.OnDirUpdate = [&] { window.refreshFileList(component.sharedEntries()); };
    window.setPackage(QString::fromStdString(package), true);
    if (component.setZipFileName(package) != zord::ZipError::Ok || !component.isValidArchive()) {
        std::fprintf(stderr, "zord_open_large: cannot read %s\n", package.c_str());
        return 1;
    }
    window.setWindowTitle(QStringLiteral("ZORD: ") + QString::fromStdString(package));
    std::printf("%d entries listed and sorted in %lld ms\n", window.entryCount(),
                static_cast<long long>(timer.elapsed()));
    if (showSeconds < 0) return 0;
    window.resize(900, 600);
    window.show();
    if (addFolder) {
        settings.setValue(zord::keys::HistoryAddDefaultFolder, addFolder);
        zord::AddRequest request;
        QTimer::singleShot(300, &window, [&] { zord::showAddFilesDialog(&window, settings, request); });
    }
    if (grabFile) {
        QTimer::singleShot(showSeconds * 1000 - 100, &window, [&] {
            QWidget* shown = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &window;
            if (!shown->grab().save(QString::fromLocal8Bit(grabFile)))
                std::fprintf(stderr, "zord_open_large: cannot write %s\n", grabFile);
        });
    }
    QTimer::singleShot(showSeconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
