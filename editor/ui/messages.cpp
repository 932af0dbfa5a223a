/*
 * Shows questions and messages through one replaceable service object and translates between the
 * program's own button, icon and result numbers and those of QMessageBox. The free functions fetch
 * the service anew for each call, so an installed replacement takes effect with the next message.
 * The dialog service builds a modal box, waits for the answer and maps the pressed button back.
 * Two-level messages get their texts cut before the service sees them and its answer checked
 * afterwards; the ordinary shorthands pass their text on unchanged.
 */
#include "messages.h"

#include "translate.h"

#include <QMessageBox>

namespace zord {
namespace {

// The task flags have the same values as the ordinary ones, so the first five tests serve both
// kinds of box: 6 gives Yes and No in either. Only 32 differs, meaning Close in a two-level
// message and Abort in an ordinary one.
QMessageBox::StandardButtons standardButtons(int buttons, bool taskButtons) {
    QMessageBox::StandardButtons result;
    if (buttons & ButtonOk) result |= QMessageBox::Ok;
    if (buttons & ButtonYes) result |= QMessageBox::Yes;
    if (buttons & ButtonNo) result |= QMessageBox::No;
    if (buttons & ButtonCancel) result |= QMessageBox::Cancel;
    if (buttons & ButtonRetry) result |= QMessageBox::Retry;
    // The two-level message's Close button is a real Close button; the ordinary box has Abort.
    if (taskButtons) {
        if (buttons & TaskClose) result |= QMessageBox::Close;
    } else if (buttons & ButtonAbort) {
        result |= QMessageBox::Abort;
    }
    // No known flag was set, as with 0: the box still gets an OK button, and pressing it reports
    // ResultOk.
    if (result == QMessageBox::NoButton) result = QMessageBox::Ok;
    return result;
}

int resultOf(int pressed) {
    switch (pressed) {
        case QMessageBox::Ok:
            return ResultOk;
        case QMessageBox::Yes:
            return ResultYes;
        case QMessageBox::No:
            return ResultNo;
        case QMessageBox::Retry:
            return ResultRetry;
        case QMessageBox::Abort:
            return ResultAbort;
        case QMessageBox::Close:
            return ResultAbort;  // the two-level message's Close gives 3 as well
        case QMessageBox::Cancel:
            return ResultCancel;
        default:
            // Covers a value that is none of the buttons above, so a box left without a clear
            // answer counts as cancelled.
            return ResultCancel;
    }
}

QMessageBox::Icon iconOfTask(int icon) {
    switch (icon) {
        case TaskIconInformation:
            return QMessageBox::Information;
        case TaskIconWarning:
            return QMessageBox::Warning;
        case TaskIconError:
            return QMessageBox::Critical;
        case TaskIconQuestion:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::Icon iconOfKind(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Confirmation:
            return QMessageBox::Question;
        case MessageKind::Plain:
            return QMessageBox::NoIcon;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return QMessageBox::NoIcon;
}

class DialogMessageService final : public MessageService {
public:
    int showTaskMessage(QWidget* owner, const QString& caption, const QString& instruction, const QString& content,
                        int buttons, int icon) override {
        QMessageBox box(iconOfTask(icon), caption, instruction, standardButtons(buttons, true), owner);
        box.setInformativeText(content);
        return resultOf(box.exec());
    }
    int messageBox(QWidget* owner, const QString& caption, const QString& text, MessageKind kind,
                   int buttons) override {
        QMessageBox box(iconOfKind(kind), caption, text, standardButtons(buttons, false), owner);
        return resultOf(box.exec());
    }
};

// Built on first use and handed out as a reference to the pointer, so installMessageService can
// replace the service itself.
std::unique_ptr<MessageService>& current() {
    static std::unique_ptr<MessageService> service = makeDialogMessageService();
    return service;
}

}  // namespace

std::unique_ptr<MessageService> makeDialogMessageService() {
    return std::make_unique<DialogMessageService>();
}

MessageService& messages() {
    return *current();
}

std::unique_ptr<MessageService> installMessageService(std::unique_ptr<MessageService> service) {
    // Taken out before the assignment below, which would otherwise destroy the old service.
    // Ownership passes to the caller: dropping the result deletes that service, and references
    // obtained earlier from messages() then dangle. On the very first call this is the default
    // dialog service, not null.
    auto previous = std::move(current());
    current() = service ? std::move(service) : makeDialogMessageService();
    return previous;
}

namespace {

// A text whose 2050th unit is the first half of a surrogate pair comes back with 2049 units, one
// below the limit.
QString cutTaskText(QString text) {
    if (text.size() <= kTaskTextLimit) return text;
    text.truncate(kTaskTextLimit);
    // Never leave half of a surrogate pair at the end.
    if (text.back().isHighSurrogate()) text.chop(1);
    return text;
}

}  // namespace

int showTaskMessage(QWidget* owner, const QString& caption, const QString& instruction, const QString& content,
                    int buttons, int icon) {
    // The content keeps its line breaks: the message box shows it below the main instruction, line by line.
    const int result = messages().showTaskMessage(owner, cutTaskText(caption), cutTaskText(instruction),
                                                  cutTaskText(content), buttons, icon);
    // The service may be any implementation, so its number is checked: 5, which names no result,
    // becomes 2. ResultCancel itself also takes the default branch.
    switch (result) {
        case ResultNone:
        case ResultOk:
        case ResultRetry:
        case ResultYes:
        case ResultNo:
        case ResultAbort:
            return result;
        default:
            return ResultCancel;
    }
}

// Any answer but Yes counts as a refusal, so a cancelled question never confirms anything.
bool askConfirmation(QWidget* owner, const QString& text) {
    return messages().messageBox(owner, tx("Confirm"), text, MessageKind::Confirmation, ButtonYes | ButtonNo) ==
           ResultYes;
}

void showError(QWidget* owner, const QString& text) {
    messages().messageBox(owner, tx("Error"), text, MessageKind::Error, ButtonOk);
}

void showInformation(QWidget* owner, const QString& text) {
    messages().messageBox(owner, tx("Information"), text, MessageKind::Information, ButtonOk);
}

void showWarning(QWidget* owner, const QString& text) {
    messages().messageBox(owner, tx("Warning"), text, MessageKind::Warning, ButtonOk);
}

}  // namespace zord
