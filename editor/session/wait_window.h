// The window that waits while an external application edits an extracted entry: it polls the started process
// every 500 ms and ends with OK as soon as the process is gone, or with Cancel when the user aborts.
//
// A program that hands the file to an instance of itself that was already running ends at once; when
// `handedOver` says so, the window stays and asks the user to say when editing is done (OK) instead of
// ending, so an unedited file is not put back while the real editing goes on elsewhere.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProcess;
class QPushButton;
class QTimer;

namespace zord {

class WaitForEditorDialog final : public QDialog {
    Q_OBJECT
public:
    WaitForEditorDialog(QWidget* owner, QProcess& process, const QString& fileName, std::function<bool()> handedOver);
    void retranslate();
    bool waitingForDone() const { return waitingForDone_; }

private:
    void poll();

    QProcess& process_;
    QString fileName_;
    std::function<bool()> handedOver_;
    bool waitingForDone_ = false;
    QLabel* text_ = nullptr;
    QLabel* handOverText_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QTimer* pollTimer_ = nullptr;
};

// Shows the window modally for the process; true when the application has ended (or the user said editing is
// done), false when the user aborted.
bool waitForExternalEditor(QWidget* owner, QProcess& process, const QString& fileName,
                           std::function<bool()> handedOver);

}  // namespace zord
