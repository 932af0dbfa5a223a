// The help window: a compiled help file shown with its contents tree, keyword index and full-text search
// beside a text browser with back and forward.
#pragma once

#include <QMainWindow>
#include <QTextBrowser>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zord {

class HelpFile;

// Shows the pages of a help file: links inside it ("chm:/topic.html") load from the file, web links open in
// the browser of the desktop.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);
    void setHelpFile(const HelpFile* file) { file_ = file; }
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const HelpFile* file_ = nullptr;
};

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Opens a help file; false when it is missing or damaged (the window then stays empty).
    bool load(const QString& path);
    QString loadedPath() const { return loadedPath_; }
    const HelpFile* helpFile() const { return file_.get(); }

    enum class Pane { Contents, Index, Search };
    void showPane(Pane pane);
    Pane currentPane() const;

    // Shows a topic ("/masks.html") and marks it in the contents tree; false when the file lacks it.
    bool showTopic(const QString& topic);
    // Shows a help context's topic or the topic of an index keyword; false when there is none.
    bool showContext(int context);
    bool showKeyword(const QString& keyword);
    // The topic on display ("/masks.html"), or empty.
    QString currentTopic() const;

    // Runs a full-text search and lists the pages found.
    void runSearch(const QString& query);
    void retranslate();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPanes();
    void createToolBar();
    void fillContents();
    void fillIndex();
    void markInContents(const QString& topic);
    void filterIndex(const QString& text);
    void openLink(const QUrl& url);

    std::unique_ptr<HelpFile> file_;
    QString loadedPath_;
    HelpBrowser* browser_ = nullptr;
    QTabWidget* panes_ = nullptr;
    QTreeWidget* contentsTree_ = nullptr;
    QLineEdit* indexEdit_ = nullptr;
    QListWidget* indexList_ = nullptr;
    QPushButton* indexShowButton_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QListWidget* searchResults_ = nullptr;
    QAction* backAction_ = nullptr;
    QAction* forwardAction_ = nullptr;
    QAction* homeAction_ = nullptr;
};

// The URL of a topic inside the help file, as the browser loads it.
QUrl helpTopicUrl(const QString& topic);

}  // namespace zord
