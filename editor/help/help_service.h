// The one help service of the editor: which help file is in use and the requests that show it in the help
// window (contents, index, search, a context number, a keyword or a topic). Every request opens the window
// with its contents first, then the topic. Without a help file, or for a context without a topic, nothing is
// shown.
#pragma once

#include <QPointer>
#include <QString>

namespace zord {

class HelpWindow;

class HelpService {
public:
    static HelpService& instance();

    // Chooses the help file for an interface language in the program's folder ("HELP/zord_de.chm" for the
    // program zord, else "HELP/zord.chm"); when neither exists the file chosen before stays.
    void selectHelpFile(const QString& programFolder, const QString& programBaseName, const QString& language);
    void setHelpFile(const QString& path);
    QString helpFile() const { return helpFile_; }
    bool helpFileExists() const;

    // Each gives whether the window came up.
    bool showContents();
    bool showIndex();
    bool showSearch();
    bool showContext(int context);
    bool showKeyword(const QString& keyword);
    bool showTopic(const QString& topic);

    // The help window while it is open, else null.
    HelpWindow* window() const { return window_; }

private:
    // The window over the current help file, made or reloaded as needed; null when the file cannot be read.
    HelpWindow* prepareWindow();
    void present(HelpWindow* window);

    QString helpFile_;
    QPointer<HelpWindow> window_;
};

// Makes the help service answer every window's help requests (F1, the title bar's help button).
void installHelpService();

}  // namespace zord
