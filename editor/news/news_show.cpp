// Shows the news window on a feed address, refreshes it once and, with --shot FILE, saves a picture of the
// window after the download and ends.
//   zord_news_show URL [--shot FILE.png] [--unfolded]
#include "editor/config/settings_access.h"
#include "editor/config/config_keys.h"
#include "editor/news/news_window.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: zord_news_show URL [--shot FILE.png] [--unfolded]\n");
        return 2;
    }
    const int shotAt = arguments.indexOf(QStringLiteral("--shot"));
    const QString shot = shotAt > 0 && shotAt + 1 < arguments.size() ? arguments[shotAt + 1] : QString();
    QTemporaryDir folder;
    zord::MemorySettings settings;
    settings.setValue(zord::keys::NewsProviderUrl, arguments[1].toStdString());
    settings.setValue(zord::keys::NewsUnfoldedView, arguments.contains(QStringLiteral("--unfolded")));
    zord::NewsWindowContext context;
    context.settings = &settings;
    context.cacheFile = folder.filePath(QStringLiteral("zordnews.xml"));
    context.isOnline = [] { return true; };
    zord::NewsWindow* window = zord::showNewsWindow(context);
    window->refreshAction()->trigger();
    if (shot.isEmpty()) return QApplication::exec();
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (window->busy()) return;
        poll->stop();
        // The first headline's description selected, as a reader would have it before opening it.
        const QModelIndex channel = window->model()->index(0, 0, window->model()->index(0, 0));
        window->tree()->setCurrentIndex(window->model()->index(0, 0, window->model()->index(2, 0, channel)));
        window->updateActions();
        QTimer::singleShot(300, [&] {
            const bool saved = window->grab().save(shot);
            QApplication::exit(saved ? 0 : 1);
        });
    });
    poll->start(100);
    return QApplication::exec();
}
