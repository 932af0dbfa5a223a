// Runs a call that could exhaust memory or block in a forked child, under an address-space limit and an
// alarm, so a fault fails the test instead of the machine or the run.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace zord::test {

// The outcome of a call run in a child process: its code, or what ended the child.
struct ChildResult {
    bool finished = false;  // the child reported a code
    int code = 0;
    std::string ending;  // otherwise: the signal or exit status that ended it
};

// The process's address space now, in bytes.
inline std::uint64_t addressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Runs call in a forked child whose address space may grow by at most extraBytes (one malloc arena, so
// threads reserve no arenas of their own) and which is killed after alarmSeconds.
inline ChildResult runInChild(const std::function<int()>& call, std::uint64_t extraBytes = 256ull << 20,
                              unsigned alarmSeconds = 30) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {false, 0, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        ::alarm(alarmSeconds);
        ::mallopt(M_ARENA_MAX, 1);
        const rlimit limit{addressSpace() + extraBytes, RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        const int code = call();
        const ssize_t written = ::write(pipeEnds[1], &code, sizeof code);
        ::_exit(written == sizeof code ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    ChildResult result;
    result.finished = ::read(pipeEnds[0], &result.code, sizeof result.code) == sizeof result.code;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) result.ending = std::string("signal ") + ::strsignal(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) result.ending = "exit " + std::to_string(WEXITSTATUS(status));
    return result;
}

}  // namespace zord::test
