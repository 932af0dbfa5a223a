// Worker threads that decode held entries ahead of their steps, so that a walk keeps every processor busy
// while the calling thread reads the package and hands finished entries to the engine in stored order.
// Work is taken in first-in order, a batch of entries at a time; the entries of a batch are deciphered in
// one interleaved pass (each cipher stream is one long dependency chain; several share a processor well).
#pragma once

#include "entry_decoder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qxpack {

// One entry to decode into its target, which holds entry.capacity bytes; code is the entry's verified
// decode code (see EntryDecoder::decodeVerified) once done.
struct DecodeWork {
    EntryRecord* entry = nullptr;
    unsigned char* target = nullptr;
    std::int64_t code = 0;
    bool done = false;
};

class DecodePool {
public:
    // Starts that many worker threads (fewer when the system refuses them); with none, the calling thread
    // does all the work inside wait().
    explicit DecodePool(unsigned workers);
    // Drops work not yet started, lets the running work finish and joins the workers.
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // Queues a batch of entries. The work and the memory it names stay put until it is done or the pool is
    // gone.
    void submit(std::vector<DecodeWork*> batch);
    // Returns once the work is done; queued work runs on the calling thread meanwhile.
    void wait(DecodeWork& work);

    // How many workers suit this machine: one per processor beside the calling thread, at least one.
    static unsigned suitableWorkers();

private:
    using Job = std::vector<DecodeWork*>;
    void workerLoop();
    void run(const Job& job, EntryDecoder& decoder);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    EntryDecoder callerDecoder_;
    std::vector<std::thread> workers_;
};

}  // namespace qxpack
