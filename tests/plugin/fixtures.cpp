/*
 * Builds ZIP packages for tests and runs programs against them, with helpers for files, temporary
 * folders and DOS times. writePackage deflates each entry through rawDeflate, seals it with an
 * Encryptor keyed by cipherKeyOf, and hands the finished bytes to minizip, which only frames them.
 * Random bytes come from seeded generators, so the same arguments give the same package.
 * runProcess feeds and drains a child through three pipes at once, then collects its exit code.
 */
#include "fixtures.h"

#include "package/scramble.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qxtest {
namespace {

// Traditional PKWARE encryption, written here from the cipher's definition to build fixtures.
class Encryptor {
public:
    // The key only sets the starting state: its bytes pass through update in order and nothing is
    // output. One object therefore serves one entry, from its first header byte to its last body
    // byte.
    explicit Encryptor(const std::string& key) {
        for (unsigned char c : key) update(c);
    }
    // The keystream byte comes from the state before this byte, and the state then advances with
    // the plain byte, not the cipher byte. With 0x1234 in the low half of keys_[2], t is 0x1236
    // and the keystream byte is 0xB5.
    unsigned char encrypt(unsigned char plain) {
        const std::uint32_t t = (keys_[2] & 0xFFFFu) | 2u;
        const unsigned char cipher = static_cast<unsigned char>(plain ^ ((t * (t ^ 1u)) >> 8));
        update(plain);
        return cipher;
    }

private:
    void update(unsigned char c) {
        keys_[0] = crc(keys_[0], c);
        // Unsigned arithmetic wraps modulo 2^32, which the cipher relies on. Each key feeds the
        // next, so the three updates must stay in this order.
        keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
        keys_[2] = crc(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
    }
    // One byte step of CRC-32, without the inversion before and after that zlib's crc32 applies;
    // the cipher needs the bare step.
    static std::uint32_t crc(std::uint32_t value, unsigned char c) {
        value ^= c;
        for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
        return value;
    }
    std::uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

}  // namespace

std::string rawDeflate(const std::string& data, bool fullFlush) {
    z_stream z{};
    // Negative window bits give raw deflate without the zlib header and trailer, the form a ZIP
    // entry holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // All output must fit in one deflate call. The 16 spare bytes leave room for the marker that a
    // full flush appends, and total_out trims the rest.
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, fullFlush ? Z_FULL_FLUSH : Z_FINISH) != (fullFlush ? Z_OK : Z_STREAM_END))
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string cipherKeyOf(const std::string& password) {
    return qx::cipherKey(qx::scramble(password));
}

void writePackage(const fs::path& path, const std::vector<Entry>& entries, const std::string& password) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) throw std::runtime_error("cannot create " + path.string());
    const std::string key = cipherKeyOf(password);
    std::mt19937 random(1234);
    for (const Entry& entry : entries) {
        // The checksum covers the plain data, before deflating and sealing, because readers check
        // it after undoing both.
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
        std::string body = entry.deflate ? rawDeflate(entry.data) : entry.data;
        if (entry.encrypted) {
            // Twelve header bytes precede the encrypted data: eleven random ones and the top byte
            // of the CRC, by which a reader can reject a wrong password early. An empty deflated
            // entry thus takes 14 bytes, 12 of header and 2 of deflate stream.
            std::string header(12, '\0');
            for (int i = 0; i < 11; ++i) header[i] = static_cast<char>(random() & 0xFF);
            header[11] = static_cast<char>((crc >> 24) & 0xFF);
            Encryptor encryptor(key);
            std::string sealed = header + body;
            for (char& c : sealed) c = static_cast<char>(encryptor.encrypt(static_cast<unsigned char>(c)));
            body = std::move(sealed);
        }
        zip_fileinfo info{};
        info.dosDate = entry.dosTime;
        // Raw mode (the 1 after the level) makes minizip store the body untouched, so the real
        // size and CRC have to be given on closing. No password is passed; flag bit 0 alone marks
        // the entry as encrypted.
        if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    entry.deflate ? Z_DEFLATED : 0, 9, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                    0, entry.encrypted ? 1 : 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size())) != ZIP_OK ||
            zipCloseFileInZipRaw64(zip, entry.data.size(), crc) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot write entry " + entry.name);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("cannot close " + path.string());
}

std::string sampleData(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    static const char* const kWords[] = {"mesh ", "texture ", "level ", "sound ", "\n", "0.25 ", "model "};
    std::string out;
    while (out.size() < size) out += kWords[random() % 7];
    out.resize(size);
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter separates folders within
    // one. A leftover from an earlier process with the same id is removed first.
    path_ = fs::temp_directory_path() / ("qxpack-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
    // canonical needs an existing folder, so it comes after the creation. It resolves symbolic
    // links, so the path matches those that programs report.
    path_ = fs::canonical(path_);
}

TempDir::~TempDir() {
    std::error_code error;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, error);
}

fs::path writeInstallSettings(const fs::path& folder) {
    const fs::path path = folder / "qxinstall.ini";
    writeFile(path, std::string("[Installation]\nDefaultPackagePassword=") + kDefaultPassword + "\n");
    return path;
}

fs::path binDir() {
    const char* bin = std::getenv("QX_TEST_BIN");
    if (bin == nullptr) throw std::runtime_error("QX_TEST_BIN is not set");
    return bin;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const fs::path& cwd,
                         const std::map<std::string, std::string>& env, const std::string& input) {
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends out of the new program; the copies dup2 makes on 0, 1 and
    // 2 lose that flag and stay open.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // Exit code 126 tells a failed chdir, 127 a failed execv. _exit skips the parent's exit
        // handlers and buffered output, which the fork duplicated.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: while it held a write end of the output
    // pipes, read would never report their end.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    std::size_t written = 0;
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
    int open = 2;
    while (open > 0) {
        // Once the input is closed its slot is left out of the poll; a finished output keeps its
        // slot with descriptor -1, which poll ignores.
        const int nfds = inPipe[1] >= 0 ? 3 : 2;
        if (poll(fds, nfds, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                char buffer[65536];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        if (inPipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // At most what a pipe takes without blocking: a blocking write of the rest would wait for the
            // program to read while it waits for its output to be read.
            const std::size_t chunk = std::min<std::size_t>(input.size() - written, PIPE_BUF);
            const ssize_t put = write(inPipe[1], input.data() + written, chunk);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put <= 0 || written == input.size()) {
                close(inPipe[1]);
                inPipe[1] = -1;
            }
        }
    }
    // If the child closed both outputs before taking all its input, this gives it end of file, so
    // that waitpid does not wait on a child still reading.
    if (inPipe[1] >= 0) close(inPipe[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell does: signal 11 gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::int64_t localEpochOfDosTime(std::uint32_t dosTime) {
    std::tm local{};
    // DOS years count from 1980 and tm years from 1900; DOS months start at 1, tm months at 0.
    // Seconds are stored halved, so kSampleDosTime holds 41, 6 and 15 for 2021, June and 30
    // seconds.
    local.tm_year = static_cast<int>(dosTime >> 25) + 80;
    local.tm_mon = static_cast<int>((dosTime >> 21) & 0x0F) - 1;
    local.tm_mday = static_cast<int>((dosTime >> 16) & 0x1F);
    local.tm_hour = static_cast<int>((dosTime >> 11) & 0x1F);
    local.tm_min = static_cast<int>((dosTime >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(dosTime & 0x1F) * 2;
    // A negative value lets mktime decide whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace qxtest
