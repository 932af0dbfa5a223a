// zord_help_show: shows a compiled help file in the help window at a help context, for looking at it, or
// saves a picture of the window.
//   zord_help_show HELPFILE [CONTEXT] [--search WORDS] [--png FILE]
#include "help_service.h"
#include "help_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zord_help_show HELPFILE [CONTEXT] [--search WORDS] [--png FILE]\n");
        return 2;
    }
    int context = 0;
    const char* search = nullptr;
    const char* png = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--search") && i + 1 < argc)
            search = argv[++i];
        else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
            png = argv[++i];
        else
            context = std::atoi(argv[i]);
    }
    zord::HelpService& help = zord::HelpService::instance();
    help.setHelpFile(QString::fromLocal8Bit(argv[1]));
    const bool shown = context ? help.showContext(context) : help.showContents();
    if (!shown) {
        std::fprintf(stderr, "zord_help_show: nothing to show\n");
        return 1;
    }
    if (search) {
        help.showSearch();
        help.window()->runSearch(QString::fromLocal8Bit(search));
    }
    if (!png) return QApplication::exec();
    QTimer::singleShot(300, [&] {
        const bool saved = help.window()->grab().save(QString::fromLocal8Bit(png));
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
