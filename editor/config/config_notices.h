// What the user is told about the configuration store on screen.
#pragma once

class QWidget;

namespace zord {

class XmlStore;

// From now on, a stored password of `store` that cannot be unlocked (protected under another user account,
// or its key lost) makes the editor say so once per run, through the message seam, after the current event:
// "A stored password cannot be unlocked" with the advice to enter the password again. The value itself reads
// as no usable password.
void watchUnusablePasswords(XmlStore& store, QWidget* owner = nullptr);

}  // namespace zord
