// What the user is told about the configuration store on screen, and the words for its errors: the core
// reports errors as values (xml_store.h, protect.h); these turn them into text, through tx().
#pragma once

#include <QString>

class QWidget;

namespace zord {

class ConfigStore;
class XmlStore;
struct StoreReadError;
struct StoreWriteError;
struct KeyError;

// Why a store's file could not be read, as the damaged-file boxes show it: "Cannot open the file", the XML
// parser's own text, ...
QString errorText(const StoreReadError& error);
// Why a write was not saved: "Cannot write <file>: <system's reason>", ...
QString errorText(const StoreWriteError& error);
// Why no key for protected values could be had: "cannot create the key file", ...
QString errorText(const KeyError& error);

// Logs a write that could not be saved (the window layer's log: qWarning), in the words above. The store
// goes on as documented in xml_store.h.
void logStoreWriteError(const StoreWriteError& error);
// Logs a write that could not be saved and, the first time in a run, tells the user what could not be saved
// and where (a message after the current event; a line in a batch run).
void reportStoreWriteError(const StoreWriteError& error);
// From now on every failed save of the store is reported so (onWriteError).
void reportWriteErrors(XmlStore& store);

// From now on, a stored password of `store` that cannot be unlocked (protected under another user account,
// or its key lost) makes the editor say so once per run, through the message seam, after the current event:
// "A stored password cannot be unlocked" with the advice to enter the password again. The value itself reads
// as no usable password.
void watchUnusablePasswords(XmlStore& store, QWidget* owner = nullptr);

// From now on, a key file of stored passwords that exists but cannot be read makes the editor say so once per
// run, after the current event: "The key of stored passwords cannot be read", with the file, the reason, and
// that the file was kept and no new key made.
void watchKeyFile(ConfigStore& store, QWidget* owner = nullptr);

}  // namespace zord
