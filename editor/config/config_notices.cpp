#include "config_notices.h"

#include "editor/ui/messages.h"
#include "editor/ui/translate.h"
#include "xml_store.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zord {

namespace {
bool& toldThisRun() {
    static bool told = false;
    return told;
}
}  // namespace

void watchUnusablePasswords(XmlStore& store, QWidget* owner) {
    QPointer<QWidget> guardedOwner(owner);
    const bool hasOwner = owner != nullptr;
    store.onUnusableProtectedValue = [guardedOwner, hasOwner](const std::string&) {
        if (toldThisRun()) return;
        toldThisRun() = true;
        // Shown after the current event: the read that found the value goes on undisturbed.
        QTimer::singleShot(0, [guardedOwner, hasOwner] {
            if (hasOwner && !guardedOwner) return;
            showTaskMessage(guardedOwner, tx("Warning"), tx("A stored password cannot be unlocked"),
                            tx("It was protected under another user account, or its key is lost. Enter the password again to "
                               "store it anew."),
                            TaskOk, TaskIconWarning);
        });
    };
}

}  // namespace zord
