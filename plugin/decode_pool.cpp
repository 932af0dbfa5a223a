#include "decode_pool.h"

#include "lifecycle.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace qxpack {
namespace {

// The Windows loader tells the plug-in of every thread started in the process, its own workers too; they
// are announced, so that the lifecycle does not count them as the engine's.
#ifdef _WIN32
constexpr bool kLoaderReportsThreads = true;
#else
constexpr bool kLoaderReportsThreads = false;
#endif

}  // namespace

DecodePool::DecodePool(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) {
        if (kLoaderReportsThreads) expectOwnThreadAttach(1);
        try {
            workers_.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            if (kLoaderReportsThreads) expectOwnThreadAttach(-1);
            break;  // the threads started so far, or the calling thread alone, do the work
        }
    }
}

DecodePool::~DecodePool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

unsigned DecodePool::suitableWorkers() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(processors, 2u, 16u) - 1;
}

void DecodePool::submit(DecodeWork* first, DecodeWork* second) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({first, second});
    }
    if (!workers_.empty()) changed_.notify_one();
}

void DecodePool::wait(DecodeWork& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!work.done) {
        if (!queue_.empty()) {
            const Job job = queue_.front();
            queue_.pop_front();
            lock.unlock();
            run(job, callerDecoder_);
            lock.lock();
        } else {
            changed_.wait(lock);
        }
    }
}

void DecodePool::workerLoop() {
    EntryDecoder decoder;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const Job job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        run(job, decoder);
        lock.lock();
    }
}

// Runs one job outside the lock and marks its work done under it.
void DecodePool::run(Job job, EntryDecoder& decoder) {
    if (job.second != nullptr) {
        EntryRecord& a = *job.first->entry;
        EntryRecord& b = *job.second->entry;
        const std::size_t both = std::min(a.toDecrypt(), b.toDecrypt());
        if (both > 0) {
            qx::zip::ZipCrypto::decryptTogether(a.decryptor, a.data.data() + a.decryptedBytes, both, b.decryptor,
                                                b.data.data() + b.decryptedBytes, both);
            a.decryptedBytes += both;
            b.decryptedBytes += both;
        }
    }
    for (DecodeWork* work : {job.first, job.second}) {
        if (work == nullptr) continue;
        try {
            work->code = decoder.decodeVerified(*work->entry, work->target);
        } catch (const std::bad_alloc&) {
            work->code = kOutOfMemory;
        } catch (...) {
            work->code = kInternalError;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job.first->done = true;
        if (job.second != nullptr) job.second->done = true;
    }
    changed_.notify_all();
}

}  // namespace qxpack
