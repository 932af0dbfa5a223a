#include "protect.h"

#include "package/codepage.h"
#include "package/info_codec.h"
#include "package/safe_file.h"
#include "user_data.h"

#include <sodium.h>

#include <libsecret/secret.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zord {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;

const SecretSchema* keySchema() {
    static const SecretSchema schema = {
        "org.varnok.zord.ProtectionKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char* kKeyPurpose = "protected-values";

// Runs a libsecret call on a worker thread and gives up (cancelling it) after the timeout, so that a
// session bus without a keyring never stalls the editor.
template <typename Call>
auto withTimeout(std::chrono::milliseconds timeout, Call call) -> decltype(call(static_cast<GCancellable*>(nullptr))) {
    using Result = decltype(call(static_cast<GCancellable*>(nullptr)));
    GCancellable* cancellable = g_cancellable_new();
    std::packaged_task<Result()> task([&] { return call(cancellable); });
    auto future = task.get_future();
    std::thread worker(std::move(task));
    if (future.wait_for(timeout) != std::future_status::ready) g_cancellable_cancel(cancellable);
    worker.join();
    g_object_unref(cancellable);
    return future.get();
}

std::optional<std::string> lookupSecretKey(std::chrono::milliseconds timeout) {
    return withTimeout(timeout, [](GCancellable* cancellable) -> std::optional<std::string> {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(keySchema(), cancellable, &error, "purpose", kKeyPurpose, nullptr);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        if (!secret) return std::string();  // the keyring answered, without a key yet
        std::string text(secret);
        secret_password_free(secret);
        return text;
    });
}

bool storeSecretKey(const std::string& encoded, std::chrono::milliseconds timeout) {
    return withTimeout(timeout, [&](GCancellable* cancellable) {
        GError* error = nullptr;
        const gboolean stored =
            secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "ZORD protected values key",
                                       encoded.c_str(), cancellable, &error, "purpose", kKeyPurpose, nullptr);
        if (error) g_error_free(error);
        return stored == TRUE;
    });
}

std::error_code systemError() {
    return {errno, std::generic_category()};
}

// The key in the key file; nothing when there is no key file, or with `error` when there is one that cannot
// be read. A symbolic link is followed; a FIFO or a device at the path is never waited for.
std::optional<std::string> readKeyFile(const fs::path& path, std::optional<KeyError>& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // No key file (nor a folder for one) is not an error: one is made.
        if (errno != ENOENT && errno != ENOTDIR)
            error = KeyError{KeyError::Kind::CannotReadKeyFile, path, systemError()};
        return std::nullopt;
    }
    struct stat info {};
    std::string key;
    std::error_code readError;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(kKeySize)) {
        // A key others can read is made the user's own; another user's file is not changed, only reported.
        if ((info.st_mode & 077) != 0) {
            if (info.st_uid != ::geteuid())
                error = KeyError{KeyError::Kind::KeyFileExposed, path, {}};
            else if (::fchmod(fd, 0600) != 0)
                error = KeyError{KeyError::Kind::KeyFileExposed, path, systemError()};
        }
        key.resize(kKeySize);
        const ssize_t got = ::read(fd, key.data(), kKeySize);
        if (got < 0) readError = systemError();
        if (got != static_cast<ssize_t>(kKeySize)) key.clear();
    }
    ::close(fd);
    if (key.empty()) {
        error = readError ? KeyError{KeyError::Kind::CannotReadKeyFile, path, readError}
                          : KeyError{KeyError::Kind::KeyFileDamaged, path, {}};
        return std::nullopt;
    }
    return key;
}

bool keyFileExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Creates the key file with the given key: written 0600 under a temporary name, then linked into place so
// that no half-written key file ever exists and the first process to create it wins. Returns the key in force
// afterwards (another process may have won the race: its key is read).
std::optional<std::string> createKeyFile(const fs::path& path, const std::string& key, std::optional<KeyError>& error) {
    std::error_code folderError;
    fs::path failedFolder;
    if (!ensureFolder(path.parent_path(), &folderError, &failedFolder)) {
        error = KeyError{KeyError::Kind::CannotCreateFolder, failedFolder, folderError};
        return std::nullopt;
    }
    qx::SafeFile file;
    if (const std::error_code opened = file.open(path, qx::FileAccess::Private)) {
        error = KeyError{KeyError::Kind::CannotCreateKeyFile, path, opened};
        return std::nullopt;
    }
    if (const std::error_code written = file.write(key)) {
        error = KeyError{KeyError::Kind::CannotWriteKeyFile, path, written};
        return std::nullopt;
    }
    const std::error_code committed = file.commit(qx::ExistingTarget::Keep);
    if (!committed) return key;
    if (committed == std::errc::file_exists) return readKeyFile(path, error);
    error = KeyError{KeyError::Kind::CannotCreateKeyFile, path, committed};
    return std::nullopt;
}

std::string randomKey() {
    std::string key(kKeySize, '\0');
    randombytes_buf(key.data(), key.size());
    return key;
}

// Moves the key file from its former place: the key is written to the new place, then the former file goes.
// A former key file that cannot be read stays where it is (with the error).
std::optional<std::string> moveKeyFile(const fs::path& former, const fs::path& path, std::optional<KeyError>& error) {
    std::optional<std::string> key = readKeyFile(former, error);
    if (!key) return std::nullopt;
    std::optional<std::string> moved = createKeyFile(path, *key, error);
    if (moved && *moved == *key) ::unlink(former.c_str());
    return moved;
}

}  // namespace

struct PasswordProtector::Impl {
    Options options;
    bool resolved = false;
    std::function<void(const KeyError&)> onKeyFileUnreadable;
    std::vector<std::string> keys;  // keys[0] seals; every key is tried when opening
    std::string source;
    std::optional<KeyError> error;

    void resolve() {
        if (resolved) return;
        resolved = true;
        if (sodium_init() < 0) {
            error = KeyError{KeyError::Kind::CryptoUnavailable, {}, {}};
            return;
        }
        std::optional<KeyError> fileError;
        std::optional<std::string> fileKey = readKeyFile(options.keyFile, fileError);
        if (fileError && fileError->kind == KeyError::Kind::KeyFileExposed) {
            // Told once; the key itself is read and used.
            if (onKeyFileUnreadable) onKeyFileUnreadable(*fileError);
            fileError.reset();
        }
        if (!fileKey && !fileError && !options.formerKeyFile.empty() && !keyFileExists(options.keyFile) &&
            keyFileExists(options.formerKeyFile))
            fileKey = moveKeyFile(options.formerKeyFile, options.keyFile, fileError);
        if (fileError && onKeyFileUnreadable) onKeyFileUnreadable(*fileError);
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (options.useSecretService && bus && *bus) {
            if (auto stored = lookupSecretKey(options.secretServiceTimeout)) {
                if (auto decoded = base64Decode(*stored); decoded && decoded->size() == kKeySize) {
                    keys.push_back(*decoded);
                    source = "secret-service";
                } else if (stored->empty() && !fileError) {
                    // The keyring answers but holds no key yet: it takes over the key file's key when there is
                    // one, so values sealed before stay readable, else a new key.
                    const std::string key = fileKey ? *fileKey : randomKey();
                    if (storeSecretKey(base64Encode(key), options.secretServiceTimeout)) {
                        keys.push_back(key);
                        source = "secret-service";
                    }
                }
            }
        }
        if (fileKey) {
            if (keys.empty()) source = "key-file";
            if (keys.empty() || keys.front() != *fileKey) keys.push_back(*fileKey);
            return;
        }
        if (!keys.empty()) return;
        if (fileError) {
            // A key file that cannot be read now may be readable later (a drive not mounted, a link to fix):
            // it is never replaced, and nothing is sealed under a new key meanwhile.
            error = fileError;
            return;
        }
        if (auto created = createKeyFile(options.keyFile, randomKey(), error)) {
            keys.push_back(*created);
            source = "key-file";
            error.reset();
        }
    }
};

PasswordProtector::PasswordProtector(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

PasswordProtector::~PasswordProtector() {
    for (auto& key : impl_->keys) sodium_memzero(key.data(), key.size());
}

std::optional<std::string> PasswordProtector::protect(std::string_view password) {
    if (password.empty()) return std::string();
    resolveKey();
    if (impl_->keys.empty()) return std::nullopt;
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(password.data()),
                          password.size(), nonce, reinterpret_cast<const unsigned char*>(impl_->keys.front().data()));
    return std::string(kProtectedMarker) + base64Encode(box);
}

ProtectedText PasswordProtector::unprotect(std::string_view stored) {
    if (stored.empty()) return {};
    if (!isProtectedForm(stored)) return {qx::fromCodePage(qx::decodeInfoText(stored)), true};
    const auto box = base64Decode(stored.substr(kProtectedMarker.size()));
    if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return {std::string(), false};
    resolveKey();
    const auto* nonce = reinterpret_cast<const unsigned char*>(box->data());
    const std::size_t sealedSize = box->size() - crypto_secretbox_NONCEBYTES;
    std::string plain(sealedSize - crypto_secretbox_MACBYTES, '\0');
    for (const auto& key : impl_->keys) {
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                       nonce + crypto_secretbox_NONCEBYTES, sealedSize, nonce,
                                       reinterpret_cast<const unsigned char*>(key.data())) == 0) {
            return {std::move(plain), true};
        }
    }
    return {std::string(), false};
}

void PasswordProtector::resolveKey() {
    impl_->onKeyFileUnreadable = onKeyFileUnreadable;
    impl_->resolve();
}

std::string PasswordProtector::keySource() const {
    return impl_->source;
}

std::optional<KeyError> PasswordProtector::keyError() const {
    if (!impl_->keys.empty()) return std::nullopt;
    return impl_->error;
}

bool isProtectedForm(std::string_view stored) {
    return stored.starts_with(kProtectedMarker);
}

std::string base64Encode(std::string_view bytes) {
    if (sodium_init() < 0) return {};
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (sodium_init() < 0) return std::nullopt;
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace zord
