// Test input placed against an inaccessible page, so that any read past its end (or before its start)
// faults at once instead of going unnoticed.
#pragma once

#include "editor/repair/repair_scanner.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace repairtest {

// Maps one guard page on each side of the data pages. Bytes rarely fill whole pages, so just one
// end can touch its guard; the Guard value picks which end, and a caller that wants both ends
// checked makes two copies.
class GuardedCopy {
public:
    enum class Guard { After, Before };

    GuardedCopy(const std::vector<std::uint8_t>& bytes, Guard guard) : size_(bytes.size()) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (size_ + page - 1) / page;
        // With 4096-byte pages, 5000 bytes take two data pages and four in all; with After the
        // data starts 3192 bytes into the first data page.
        length_ = (dataPages + 2) * page;
        void* base = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<std::uint8_t*>(base);
        std::uint8_t* firstData = base_ + page;
        std::uint8_t* secondGuard = firstData + dataPages * page;
        data_ = guard == Guard::After ? secondGuard - size_ : firstData;
        if (size_) std::memcpy(data_, bytes.data(), size_);
        mprotect(base_, page, PROT_NONE);
        mprotect(secondGuard, page, PROT_NONE);
    }
    ~GuardedCopy() { munmap(base_, length_); }
    // A copy would unmap the same region twice.
    GuardedCopy(const GuardedCopy&) = delete;
    GuardedCopy& operator=(const GuardedCopy&) = delete;

    zord::ByteView view() const { return zord::ByteView(data_, size_); }

private:
    std::size_t size_ = 0;
    std::size_t length_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

}  // namespace repairtest
