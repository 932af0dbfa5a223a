/*
 * Connects the stores' error callbacks to the user: two watchers hook message boxes onto a store,
 * and a third hook makes failed saves both logged and shown. The errorText overloads turn error
 * values into translated text, which the key-file notice, the log and the save box build on. Each
 * kind of box appears at most once per run, whichever store raised it, because the flags are
 * static rather than kept per store. The password and key-file boxes wait for the event loop,
 * while the save box opens at once.
 */
#include "config_notices.h"

#include "editor/ui/messages.h"
#include "editor/ui/translate.h"
#include "config_store.h"
#include "protect.h"
#include "xml_store.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zord {

namespace {

// QString::fromStdString decodes the bytes as UTF-8, so a path in another encoding shows
// replacement characters. That matters only for display: the result is never used to open a file.
QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}
QString systemText(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

// One flag for the whole process, returned by reference so the caller can set it. Several stores,
// or several bad values in one store, still lead to a single box.
bool& toldThisRun() {
    static bool told = false;
    return told;
}
}  // namespace

void watchUnusablePasswords(XmlStore& store, QWidget* owner) {
    QPointer<QWidget> guardedOwner(owner);
    // A QPointer is null both when no owner was given and when the owner has been destroyed. This
    // flag keeps the two apart: without an owner the box is still shown, but with a destroyed
    // owner it is dropped.
    const bool hasOwner = owner != nullptr;
    store.onUnusableProtectedValue = [guardedOwner, hasOwner](const std::string&) {
        if (toldThisRun()) return;
        // Set before the timer is queued, not when the box appears, so further bad values found
        // during the same read queue nothing more.
        toldThisRun() = true;
        // Shown after the current event: the read that found the value goes on undisturbed.
        QTimer::singleShot(0, [guardedOwner, hasOwner] {
            if (hasOwner && !guardedOwner) return;
            showTaskMessage(
                guardedOwner, tx("Warning"), tx("A stored password cannot be unlocked"),
                tx("It was protected under another user account, or its key is lost. Enter the password again to "
                   "store it anew."),
                TaskOk, TaskIconWarning);
        });
    };
}

// Handles two cases under one flag: a key that others can read, which is still used, and a key
// file that gave no key. Whichever comes first in a run is the one shown. Callbacks are plain
// members, so calling this again on the same store replaces the earlier handler and its owner.
void watchKeyFile(ConfigStore& store, QWidget* owner) {
    QPointer<QWidget> guardedOwner(owner);
    const bool hasOwner = owner != nullptr;
    store.onKeyFileUnreadable = [guardedOwner, hasOwner](const KeyError& error) {
        static bool told = false;
        if (told) return;
        told = true;
        const bool exposed = error.kind == KeyError::Kind::KeyFileExposed;
        const QString instruction = exposed ? tx("The key of stored passwords can be read by others")
                                            : tx("The key of stored passwords cannot be read");
        // Both texts are built now and captured by value, because the error is only a reference
        // that need not outlive this call. The two-argument arg() fills both places in one pass,
        // so a "%2" inside the path stays as it is. A damaged file reads "<path>: the key file is
        // damaged.", followed by the advice on a new line.
        const QString content =
            tx("%1: %2.").arg(pathText(error.subject), errorText(error)) + QLatin1Char('\n') +
            (exposed ? tx("Whoever can read it can unlock the stored passwords. Make the file your own and readable "
                          "by you alone (chmod 600).")
                     : tx("The file was left as it is and no new key was made: stored passwords stay locked until "
                          "the file can be read again."));
        QTimer::singleShot(0, [guardedOwner, hasOwner, instruction, content] {
            if (hasOwner && !guardedOwner) return;
            showTaskMessage(guardedOwner, tx("Warning"), instruction, content, TaskOk, TaskIconWarning);
        });
    };
}

// Decides in two steps: file-level kinds return from the first switch, and only NotXml goes on to
// the second, which looks at the XML error. There a syntax error falls through to the parser's own
// description.
QString errorText(const StoreReadError& error) {
    using Kind = StoreReadError::Kind;
    switch (error.kind) {
        case Kind::CannotOpen:
            return tx("Cannot open the file");
        case Kind::TooLarge:
            return tx("The file is too large");
        case Kind::CannotRead:
            return tx("Cannot read the file");
        case Kind::NotXml:
            break;
    }
    switch (error.xml.kind) {
        case qx::xml::LoadError::Kind::NoDocumentElement:
            return tx("No document element found");
        case qx::xml::LoadError::Kind::NestedTooDeeply:
            return tx("Elements are nested too deeply");
        case qx::xml::LoadError::Kind::Syntax:
            break;
    }
    // The parser library's own description, looked up in the catalog as it always was.
    return tx(error.xml.parserDetail.c_str());
}

QString errorText(const StoreWriteError& error) {
    using Kind = StoreWriteError::Kind;
    switch (error.kind) {
        case Kind::NotAttached:
            return tx("The store is not attached to a file");
        case Kind::FileUnreadable:
            // The file is named here because the caller's box shows only this text and general
            // advice.
            return tx("The file %1 cannot be read; it is left unchanged").arg(pathText(error.subject));
        // The system's reason comes before the folder, as in "Cannot create the folder: Permission
        // denied: <folder>". The subject is the folder that failed, which may be a parent of the
        // one asked for.
        case Kind::CannotCreateFolder:
            return tx("Cannot create the folder: %1")
                .arg(systemText(error.detail) + QStringLiteral(": ") + pathText(error.subject));
        case Kind::CannotWrite:
            return tx("Cannot write %1: %2").arg(pathText(error.subject), systemText(error.detail));
        case Kind::NoKeyForPassword:
            return tx("No key is available to protect the password; it was not stored");
        case Kind::NoKeyForPasswords:
            return tx("No key is available to protect the passwords; they were not stored");
    }
    // Reached only for a value outside the cases above. With no default label, the compiler can
    // warn when a new kind is added without a text.
    return QString();
}

// These texts start in lower case and have no full stop because watchKeyFile sets them after the
// path and a colon and adds the stop itself. Keep that form for new kinds.
QString errorText(const KeyError& error) {
    using Kind = KeyError::Kind;
    switch (error.kind) {
        case Kind::CannotReadKeyFile:
            return tx("cannot read the key file");
        case Kind::KeyFileDamaged:
            return tx("the key file is damaged");
        case Kind::CannotCreateFolder:
            return tx("cannot create the user data folder");
        case Kind::CannotCreateKeyFile:
            return tx("cannot create the key file");
        case Kind::CannotWriteKeyFile:
            return tx("cannot write the key file");
        case Kind::CryptoUnavailable:
            return tx("the cryptography library cannot start");
        case Kind::KeyFileExposed:
            return tx("the key file can be read by other users and is not yours to make private");
    }
    return QString();
}

void logStoreWriteError(const StoreWriteError& error) {
    // Without noquote(), qWarning() would put the QString in quotes and escape special characters
    // in it.
    qWarning().noquote() << errorText(error);
}

// The log gets every failure; only the box is limited to the first.
void reportStoreWriteError(const StoreWriteError& error) {
    logStoreWriteError(error);
    // Once a run (a folder the user cannot write fails every later save the same way), and at once: the last
    // saves happen as the editor closes, when no later event would come.
    static bool told = false;
    if (told) return;
    // Set before the box opens, so a save that fails while it is on screen is logged without
    // opening a second one.
    told = true;
    showTaskMessage(nullptr, tx("Warning"), tx("Your settings could not be saved"),
                    errorText(error) + QLatin1Char('\n') +
                        tx("Changes to the settings and the stored passwords last only until the editor closes. Make "
                           "the folder writable to keep them."),
                    TaskOk, TaskIconWarning);
}

void reportWriteErrors(XmlStore& store) {
    // Replaces any handler set before. The handler is a free function that captures nothing, so no
    // window has to outlive the store.
    store.onWriteError = reportStoreWriteError;
}

}  // namespace zord
