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

void DecodePool::submit(std::vector<DecodeWork*> batch) {
    if (batch.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(batch));
    }
    if (!workers_.empty()) changed_.notify_one();
}

void DecodePool::wait(DecodeWork& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!work.done) {
        if (!queue_.empty()) {
            const Job job = std::move(queue_.front());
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
        const Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        run(job, decoder);
        lock.lock();
    }
}

// Runs one job outside the lock and marks its work done under it.
void DecodePool::run(const Job& job, EntryDecoder& decoder) {
    std::vector<qx::zip::ZipCrypto::Stream> streams;
    streams.reserve(job.size());
    for (DecodeWork* work : job) {
        EntryRecord& entry = *work->entry;
        if (const std::size_t left = entry.toDecrypt(); left > 0) {
            streams.push_back({&entry.decryptor, entry.data.data() + entry.decryptedBytes, left});
            entry.decryptedBytes += left;
        }
    }
    qx::zip::ZipCrypto::decryptStreams(streams.data(), streams.size());
    for (DecodeWork* work : job) {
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
        for (DecodeWork* work : job) work->done = true;
    }
    changed_.notify_all();
}

}  // namespace qxpack
