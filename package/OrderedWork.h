#pragma once
// Runs jobs on worker threads and hands their results back in the order the jobs were given:
// work made of independent pieces (one zlib stream per archive entry) uses every processor,
// while the thread that gives the jobs writes or reports the results one after the other.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quill {

// The processors this program may use, at least one.
unsigned WorkerThreadCount();

template <class Result>
class OrderedWork {
public:
    using Clock = std::chrono::steady_clock;

    explicit OrderedWork(unsigned threads = WorkerThreadCount()) {
        for (unsigned i = 0; i < std::max(1u, threads); ++i) workers_.emplace_back([this] { Work(); });
    }
    // Drops the jobs not yet started and waits for the running ones.
    ~OrderedWork() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        jobAdded_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    std::size_t Threads() const { return workers_.size(); }
    // Jobs given whose results have not been taken.
    std::size_t Pending() const {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

    void Add(std::function<Result()> job) {
        {
            std::lock_guard lock(mutex_);
            slots_.push_back(Slot{std::move(job), {}, {}, false});
        }
        jobAdded_.notify_one();
    }

    // The result of the oldest job not taken, once it is done; a job's exception is raised here,
    // in its turn. Nothing when no job is pending, or when deadline passes first.
    std::optional<Result> Next(std::optional<Clock::time_point> deadline = std::nullopt) {
        std::unique_lock lock(mutex_);
        const auto ready = [this] { return !slots_.empty() && slots_.front().done; };
        if (slots_.empty()) return std::nullopt;
        if (!ready()) {
            if (!deadline) {
                resultDone_.wait(lock, ready);
            } else if (*deadline <= Clock::now() || !resultDone_.wait_until(lock, *deadline, ready)) {
                return std::nullopt;
            }
        }
        Slot slot = std::move(slots_.front());
        slots_.pop_front();
        ++taken_;
        lock.unlock();
        if (slot.error) std::rethrow_exception(slot.error);
        return std::move(slot.result);
    }

private:
    struct Slot {
        std::function<Result()> job;
        std::optional<Result> result;
        std::exception_ptr error;
        bool done;
    };

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            jobAdded_.wait(lock, [this] { return stopping_ || started_ < taken_ + slots_.size(); });
            if (stopping_) return;
            const std::size_t number = started_++;
            std::function<Result()> job = std::move(slots_[number - taken_].job);
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(job());
            } catch (...) {
                error = std::current_exception();
            }
            job = nullptr;
            lock.lock();
            // A slot is taken only once it is done: this one is still in the queue.
            Slot& slot = slots_[number - taken_];
            slot.result = std::move(result);
            slot.error = error;
            slot.done = true;
            if (number == taken_) resultDone_.notify_one();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable jobAdded_;
    std::condition_variable resultDone_;
    std::deque<Slot> slots_;    // jobs given and not taken, oldest first
    std::size_t taken_ = 0;     // results taken so far: the number of slots_.front()
    std::size_t started_ = 0;   // jobs handed to a worker so far
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace quill
