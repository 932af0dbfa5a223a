// Runs jobs 0..n-1 on worker threads and hands their results to the calling thread strictly in job
// order. At most `window` results wait ahead of the consumer, which bounds memory. While the consumer
// waits it calls an idle function every `tick`, so it can report progress and notice a cancel.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zord {

template <class Result>
class OrderedPipeline {
public:
    using Work = std::function<Result(std::size_t index)>;

    OrderedPipeline(std::size_t jobs, unsigned threads, std::size_t window, Work work)
        : jobs_(jobs), window_(std::max<std::size_t>(window, 1)), work_(std::move(work)), results_(jobs) {
        const unsigned count =
            static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(jobs, 1)));
        for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { run(); });
    }

    ~OrderedPipeline() { stop(); }

    // Waits for the result of job `index` (indices must be taken in order).
    Result take(std::size_t index, const std::function<void()>& idle,
                std::chrono::milliseconds tick = std::chrono::milliseconds(50)) {
        std::unique_lock lock(mutex_);
        while (!results_[index]) {
            if (ready_.wait_for(lock, tick, [&] { return results_[index].has_value(); })) break;
            lock.unlock();
            if (idle) idle();
            lock.lock();
        }
        Result result = std::move(*results_[index]);
        results_[index].reset();
        consumed_ = index + 1;
        room_.notify_all();
        return result;
    }

    // Stops handing out jobs and waits for the workers.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        for (auto& t : workers_) {
            if (t.joinable()) t.join();
        }
        workers_.clear();
    }

private:
    void run() {
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stopping_ || next_ >= jobs_ || next_ < consumed_ + window_; });
                if (stopping_ || next_ >= jobs_) return;
                index = next_++;
            }
            Result result = work_(index);
            {
                std::lock_guard lock(mutex_);
                results_[index] = std::move(result);
            }
            ready_.notify_all();
        }
    }

    std::size_t jobs_;
    std::size_t window_;
    Work work_;
    std::vector<std::optional<Result>> results_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::size_t next_ = 0;
    std::size_t consumed_ = 0;
    bool stopping_ = false;
};

}  // namespace zord
