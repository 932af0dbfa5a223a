// The message seam: every question and message of the editor goes through the current MessageService,
// so tests can answer questions without a window appearing. The default service shows QMessageBox.
#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace zord {

// Buttons of showTaskMessage, as a set of flags.
enum TaskButton : int { TaskOk = 1, TaskYes = 2, TaskNo = 4, TaskCancel = 8, TaskRetry = 16, TaskClose = 32 };
// Icons of showTaskMessage (none when another value is given).
enum TaskIcon : int { TaskIconNone = 0, TaskIconInformation, TaskIconWarning, TaskIconError, TaskIconQuestion };
// Results of both kinds of box.
enum MessageResult : int {
    ResultNone = 0,
    ResultOk = 1,
    ResultCancel = 2,
    ResultAbort = 3,
    ResultRetry = 4,
    ResultYes = 6,
    ResultNo = 7
};
// Kinds of the ordinary message box.
enum class MessageKind { Warning, Error, Information, Confirmation, Plain };
// Buttons of the ordinary message box, as a set of flags.
enum MessageButton : int {
    ButtonOk = 1,
    ButtonYes = 2,
    ButtonNo = 4,
    ButtonCancel = 8,
    ButtonRetry = 16,
    ButtonAbort = 32
};

class MessageService {
public:
    virtual ~MessageService() = default;
    // Two-level message: caption, main instruction and content; returns the button pressed (MessageResult).
    virtual int showTaskMessage(QWidget* owner, const QString& caption, const QString& instruction,
                                const QString& content, int buttons, int icon) = 0;
    // The ordinary message box; returns the button pressed (MessageResult).
    virtual int messageBox(QWidget* owner, const QString& caption, const QString& text, MessageKind kind,
                           int buttons) = 0;
};

// The service in force. Never null: a QMessageBox service is used until another one is installed.
MessageService& messages();
// Installs a service (tests install a scripted one); null restores the default. Returns the previous one.
std::unique_ptr<MessageService> installMessageService(std::unique_ptr<MessageService> service);

// The default service's own way of showing a box, for services that want to fall back to it.
std::unique_ptr<MessageService> makeDialogMessageService();

// The limit of each text of a two-level message, in UTF-16 code units.
inline constexpr int kTaskTextLimit = 2050;

// Shows a two-level message through the service in force: the content loses every carriage return and line
// feed, and caption, main instruction and content are each cut at kTaskTextLimit. Returns 1 (OK), 4 (Retry),
// 6 (Yes), 7 (No), 3 (Close), 0 when nothing was shown, and 2 for anything else (Cancel, the window closed).
int showTaskMessage(QWidget* owner, const QString& caption, const QString& instruction, const QString& content,
                    int buttons, int icon);

// Shorthands.
// A Yes/No question captioned "Confirm"; true for Yes.
bool askConfirmation(QWidget* owner, const QString& text);
void showError(QWidget* owner, const QString& text);
void showInformation(QWidget* owner, const QString& text);
void showWarning(QWidget* owner, const QString& text);

}  // namespace zord
