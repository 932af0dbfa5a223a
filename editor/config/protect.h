// Protected values: the at-rest form of every stored password (the user default password, the default
// password history and the password of each password-database entry).
//
// Written form: the marker "{ZP1}" followed by the Base64 text (RFC 4648) of a libsodium secretbox: a random
// 24-byte nonce, then the sealed password bytes. The braces lie outside the info-block codec's alphabet, so
// a reader tells the two forms apart: any other non-empty value is the older form, decoded with the
// info-block codec and read as Windows-1252 text.
//
// The secretbox key is the user's own: kept in the Secret Service (libsecret) when a session keyring answers,
// else in a key file created 0600 in the user's data folder, apart from the configuration folder that holds
// the values it protects (a copied configuration folder does not carry its key along). A key file in the
// former place (the configuration folder) is moved to the new one when the key is first needed. The key file
// may be a symbolic link (as dotfile managers make it); it is read through the link. A key file that exists
// but cannot be read (unreadable, damaged, not a file) is never replaced: it is kept as it is, no new key is
// made, and onKeyFileUnreadable tells the window once.
//
// A value sealed under another key (a file brought from another account) or damaged cannot be opened; it reads
// as "no usable password" (usable = false), and callers tell the user that the stored password must be entered
// again.
//
// Passwords are UTF-8 text here, like every other value of the store.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zord {

inline constexpr std::string_view kProtectedMarker = "{ZP1}";

// Why no key for protected values could be had (an error value: the window layer words it).
struct KeyError {
    enum class Kind {
        CannotReadKeyFile,    // subject: the key file; detail: the system's error
        KeyFileDamaged,       // subject: the key file (kept as it is: wrong size, or not a file)
        CannotCreateFolder,   // subject: the folder; detail: the system's error
        CannotCreateKeyFile,  // subject: the key file; detail: the system's error
        CannotWriteKeyFile,   // subject: the key file; detail: the system's error
        CryptoUnavailable,    // the cryptography library cannot start
        KeyFileExposed,       // subject: the key file, readable by others and another user's (or its mode cannot
                              // be changed; detail: the system's error): its key is used all the same
    };
    Kind kind = Kind::CannotCreateKeyFile;
    std::filesystem::path subject;
    std::error_code detail;
};

struct ProtectedText {
    std::string password;  // the plain password (empty when there is none or it is unusable)
    bool usable = true;    // false: a protected value that could not be opened
};

class PasswordProtector {
public:
    struct Options {
        std::filesystem::path keyFile;  // the key file used when no keyring answers
        bool useSecretService = true;   // also needs a D-Bus session (DBUS_SESSION_BUS_ADDRESS)
        std::chrono::milliseconds secretServiceTimeout{2000};
        // Where the key file was kept before (moved to keyFile when only it exists); empty: nowhere else.
        std::filesystem::path formerKeyFile{};
    };

    explicit PasswordProtector(Options options);
    ~PasswordProtector();
    PasswordProtector(const PasswordProtector&) = delete;
    PasswordProtector& operator=(const PasswordProtector&) = delete;

    // The written form of a password: the marker form, or the empty text for an empty password. Empty
    // optional when no key can be had (the password is then not stored at all, never in clear).
    std::optional<std::string> protect(std::string_view password);

    // Reads a stored value in either form.
    ProtectedText unprotect(std::string_view stored);

    // Called once, when the key is first needed, for a key file (or a former one) that exists but cannot be
    // read. The file is kept as it is; values it protects stay locked.
    std::function<void(const KeyError&)> onKeyFileUnreadable;

    // Where the key came from once it has been needed: "secret-service", "key-file" or "" (none yet/none).
    std::string keySource() const;
    // Why no key could be had (nothing while there is one).
    std::optional<KeyError> keyError() const;

private:
    void resolveKey();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True for a value in the marker form.
bool isProtectedForm(std::string_view stored);

// Standard Base64 (RFC 4648, with padding); decoding refuses anything else.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace zord
