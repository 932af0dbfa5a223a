/*
 * Keeps one help window for the program and turns each request for help into a pane or page shown
 * in it. Requests go through prepareWindow(), which creates the window when needed and loads the
 * current help file, and then through present(), which brings it to the front. Requests for a
 * certain topic check that the file has it before anything is shown.
 */
#include "help_service.h"

#include "help_file.h"
#include "help_file_choice.h"
#include "help_window.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWindow>

namespace zord {

HelpService& HelpService::instance() {
    static HelpService service;
    return service;
}

void HelpService::selectHelpFile(const QString& programFolder, const QString& programBaseName,
                                 const QString& language) {
    const std::string chosen =
        chooseHelpFile(programFolder.toStdString(), programBaseName.toStdString(), language.toStdString(),
                       [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); });
    // When neither candidate exists, the help file set earlier stays in use.
    if (!chosen.empty()) setHelpFile(QString::fromStdString(chosen));
}

void HelpService::setHelpFile(const QString& path) {
    helpFile_ = path;
    // An open window follows the new file at once; one that cannot read it closes.
    if (window_ && window_->loadedPath() != path) {
        if (!window_->load(path)) window_->close();
    }
}

bool HelpService::helpFileExists() const {
    return !helpFile_.isEmpty() && QFileInfo(helpFile_).isFile();
}

// Gives a window that has the current file loaded, or null. The file is loaded only when the
// window holds another path, so repeated requests keep the page being read. After a failed load
// the pointer is cleared at once, because deleteLater() destroys the window only later, from the
// event loop.
HelpWindow* HelpService::prepareWindow() {
    if (!helpFileExists()) return nullptr;
    if (!window_) {
        window_ = new HelpWindow;
        window_->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (window_->loadedPath() != helpFile_ && !window_->load(helpFile_)) {
        window_->deleteLater();
        window_ = nullptr;
        showError(QApplication::activeWindow(),
                  tx("The help file %1 cannot be read: it is damaged. Installing the editor again restores it.")
                      .arg(QDir::toNativeSeparators(helpFile_)));
        return nullptr;
    }
    return window_;
}

// The winId() call makes Qt create the native window; without it windowHandle() could still be
// null when the transient parent is set.
void HelpService::present(HelpWindow* window) {
    // A modal dialog blocks every window but its own; the help window joins it so that it can be used while
    // the dialog that asked for it is up.
    window->winId();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window && modal->windowHandle())
        window->windowHandle()->setTransientParent(modal->windowHandle());
    if (!window->isVisible()) fitOnScreen(window, QApplication::activeWindow());
    window->show();
    window->raise();
    window->activateWindow();
}

bool HelpService::showContents() {
    HelpWindow* window = prepareWindow();
    if (!window) return false;
    window->showPane(HelpWindow::Pane::Contents);
    // The default page is opened only in a window without a topic, so asking for the contents does
    // not replace the current page.
    if (window->currentTopic().isEmpty()) window->showTopic(QString::fromStdString(window->helpFile()->defaultTopic()));
    present(window);
    return true;
}

bool HelpService::showIndex() {
    if (!showContents()) return false;
    window_->showPane(HelpWindow::Pane::Index);
    return true;
}

bool HelpService::showSearch() {
    if (!showContents()) return false;
    window_->showPane(HelpWindow::Pane::Search);
    return true;
}

bool HelpService::showContext(int context) {
    HelpWindow* window = prepareWindow();
    // An unknown number returns false before showContents(), so no window comes up for it. In a
    // new window showContents() first opens the default page, which the topic then replaces.
    if (!window || !window->helpFile()->topicForContext(context)) return false;
    showContents();
    return window->showContext(context);
}

bool HelpService::showKeyword(const QString& keyword) {
    HelpWindow* window = prepareWindow();
    if (!window || keyword.isEmpty() || !window->helpFile()->topicForKeyword(keyword.toStdString())) return false;
    showContents();
    return window->showKeyword(keyword);
}

bool HelpService::showTopic(const QString& topic) {
    HelpWindow* window = prepareWindow();
    if (!window || !window->helpFile()->hasTopic(topic.toStdString())) return false;
    showContents();
    return window->showTopic(topic);
}

void installHelpService() {
    setHelpHandler([](int context) { HelpService::instance().showContext(context); });
}

}  // namespace zord
