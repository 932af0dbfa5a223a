// The file-list data object on Qt's clipboard and drag and drop, and the drag loop's drop source.
#include "editor/shell/file_mime_data.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace zord;

namespace {

// Keeps each call of the render callback in order: the list it was given and whether it counted as
// the first. The callback captures this log by pointer, so the log must stay in place and outlive
// whatever holds the callback.
struct RenderLog {
    std::vector<std::pair<FilePaths, bool>> calls;
    RenderFiles render() {
        return [this](const FilePaths& files, bool first) { calls.emplace_back(files, first); };
    }
};

// One name has a space and the other a percent sign. Both must be escaped in a URL, as "%20" and
// "%25", and must come back unchanged as local paths.
const FilePaths kFiles{"/run/user/1/gsrAb12Cd/a b.txt", "/run/user/1/gsrAb12Cd/100%.dat"};

}  // namespace

TEST(FileListMimeDataTest, HandsOutTheListInEachFormatAndRendersOnEveryRequest) {
    RenderLog log;
    // Allocated with new and never deleted here, because the clipboard takes ownership in
    // setMimeData.
    auto* data = new FileListMimeData(kFiles, log.render());
    QApplication::clipboard()->setMimeData(data);
    const QMimeData* onClipboard = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(onClipboard);
    EXPECT_EQ(onClipboard->formats(),
              (QStringList{"text/uri-list", "x-special/gnome-copied-files", "application/x-kde-cutselection"}));
    EXPECT_TRUE(holdsLocalFiles(onClipboard));
    EXPECT_TRUE(log.calls.empty());  // looking at the formats renders nothing

    // First of the four requests for content: urls() reads the URI list, and the three data()
    // calls below ask for one format each.
    const QList<QUrl> urls = onClipboard->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), "/run/user/1/gsrAb12Cd/a b.txt");
    EXPECT_EQ(urls[1].toLocalFile(), "/run/user/1/gsrAb12Cd/100%.dat");
    EXPECT_EQ(onClipboard->data("text/uri-list"),
              "file:///run/user/1/gsrAb12Cd/a%20b.txt\r\nfile:///run/user/1/gsrAb12Cd/100%25.dat\r\n");
    EXPECT_EQ(onClipboard->data("x-special/gnome-copied-files"),
              "copy\nfile:///run/user/1/gsrAb12Cd/a%20b.txt\nfile:///run/user/1/gsrAb12Cd/100%25.dat");
    EXPECT_EQ(onClipboard->data("application/x-kde-cutselection"), "0");
    // One call for urls() and three for data() make four, so nothing is cached between requests.
    // Only the first call carries true, which lets the renderer tell new work from a repeat.
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(log.calls[0], std::make_pair(kFiles, true));
    for (std::size_t i = 1; i < log.calls.size(); ++i) EXPECT_FALSE(log.calls[i].second);
    QApplication::clipboard()->clear();
}

TEST(FileListMimeDataTest, LocalFilesOfOtherProgramsLists) {
    QMimeData data;
    // No URLs at all gives no list, while URLs without a local file among them give a list that is
    // present but empty. holdsLocalFiles answers false to both.
    EXPECT_FALSE(localFilesOf(&data));
    EXPECT_FALSE(holdsLocalFiles(&data));
    // The web address is dropped and the local file beside it is kept, so a mixed list still
    // counts as holding files.
    data.setUrls({QUrl("https://example.org/a.txt"), QUrl::fromLocalFile("/home/u/b c.txt")});
    EXPECT_EQ(localFilesOf(&data), FilePaths{"/home/u/b c.txt"});
    EXPECT_TRUE(holdsLocalFiles(&data));
    data.setUrls({QUrl("https://example.org/a.txt")});
    EXPECT_EQ(localFilesOf(&data), FilePaths{});
    EXPECT_FALSE(holdsLocalFiles(&data));
    // With no files the object offers no format at all, so a target has nothing to ask for and the
    // null callback is not needed.
    FileListMimeData empty({}, nullptr);
    EXPECT_TRUE(empty.formats().isEmpty());
    EXPECT_FALSE(holdsLocalFiles(&empty));
}

// The toolkit's own drag loop: the release of the button renders once, Escape renders nothing.
// The offscreen platform has no drag loop; test_file_drag_x11 runs this on a virtual X display.
TEST(FileDragTest, ReleaseRendersOnceAndEscapeRendersNothing) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform runs no drag loop";
    QWidget source;
    source.resize(100, 100);
    source.show();
    struct Case {
        const char* what;
        std::function<void(QWindow*)> end;
        std::size_t renders;
    };
    const Case cases[] = {
        {"button released",
         [](QWindow* window) {
             // The buttons still held are given as none, which is the state after the last button
             // goes up.
             QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)),
                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(window, &release);
         },
         1},
        {"Escape pressed",
         [](QWindow* window) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(window, &escape);
         },
         0},
    };
    for (const Case& c : cases) {
        RenderLog log;
        // Armed before the drag starts, because runFileDrag does not return until the drag has
        // ended. The event that ends it has to come from a timer that fires inside the drag's own
        // loop.
        QTimer::singleShot(100, &source, [&] { c.end(source.windowHandle()); });
        runFileDrag(&source, kFiles, log.render());
        // Asserted rather than expected, so that calls[0] below is read only when a call was
        // recorded.
        ASSERT_EQ(log.calls.size(), c.renders) << c.what;
        if (c.renders) {
            EXPECT_EQ(log.calls[0], std::make_pair(kFiles, true)) << c.what;
        }
    }
}
