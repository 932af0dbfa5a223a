/*
 * Turns the value a failed registration step returns into one translated sentence.
 * shellErrorText() picks the sentence by the error's kind and fills in the subject where the
 * sentence has a place for it; for a folder or file that could not be changed, reason() adds the
 * system's own message.
 */
#include "editor/shell/shell_messages.h"

#include "editor/ui/translate.h"
#include "package/conventions.h"

namespace zord {
namespace {

// Paths as a message shows them: a control character in a name is shown escaped.
QString q(const std::string& text) {
    return QString::fromStdString(qx::printableName(text));
}

// The system's reason, as the last part of a sentence.
QString reason(const ShellError& error) {
    return q(error.system.message());
}

}  // namespace

QString shellErrorText(const ShellError& error) {
    switch (error.kind) {
        case ShellErrorKind::None:
            return {};
        case ShellErrorKind::RegistryWrite:
            return tx("Error creating system registry entry");
        case ShellErrorKind::ApprovalWrite:
            return tx("Failed to set data for '%1'").arg(q(error.subject));
        case ShellErrorKind::ForeignFile:
            return tx("The file \"%1\" belongs to another program; it was left as it is.").arg(q(error.subject));
        case ShellErrorKind::FolderNotWritable:
            // Both texts go in with one arg() call, which replaces the markers in a single pass: a
            // folder named "a%2b" keeps its "%2", where chained calls would put the reason inside
            // the name.
            return tx("The folder \"%1\" cannot be written: %2").arg(q(error.subject), reason(error));
        case ShellErrorKind::FileWrite:
            return tx("The file \"%1\" cannot be written: %2").arg(q(error.subject), reason(error));
        case ShellErrorKind::FileRemove:
            return tx("The file \"%1\" cannot be removed: %2").arg(q(error.subject), reason(error));
        case ShellErrorKind::DatabaseUpdate:
            return tx("\"%1\" failed to update the file types in \"%2\".").arg(q(error.subject), q(error.other));
        case ShellErrorKind::NoTemplatesFolder:
            return tx("You have no templates folder, so the desktop cannot offer new packages.");
        case ShellErrorKind::ServerLoad:
            return tx("Failed to load \"%1\"").arg(q(error.subject));
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return {};
}

}  // namespace zord
