#include "viewer/core/WorkerPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quill::viewer {

// Shared with the workers, which outlive the pool while a job of theirs still runs.
struct WorkerPool::Shared {
    std::mutex lock;
    std::condition_variable jobAdded;
    std::deque<Job> jobs;
    std::stop_source stop;
    unsigned mostThreads = 1;
    unsigned threads = 0;
    unsigned idle = 0;
    bool stopped = false;

    static void Work(const std::shared_ptr<Shared>& shared) {
        std::unique_lock guard(shared->lock);
        for (;;) {
            ++shared->idle;
            shared->jobAdded.wait(guard, [&] { return shared->stopped || !shared->jobs.empty(); });
            --shared->idle;
            if (shared->stopped) return;
            Job job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            const std::stop_token token = shared->stop.get_token();
            guard.unlock();
            try {
                job(token);
            } catch (...) {
            }
            job = nullptr;
            guard.lock();
        }
    }
};

WorkerPool::WorkerPool(unsigned threads) : shared_(std::make_shared<Shared>()) {
    shared_->mostThreads = threads == 0 ? 1 : threads;
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Add(Job job) {
    std::lock_guard guard(shared_->lock);
    if (shared_->stopped) return;
    shared_->jobs.push_back(std::move(job));
    if (shared_->idle < shared_->jobs.size() && shared_->threads < shared_->mostThreads) {
        try {
            // Detached: a job still running when the pool stops ends on its own.
            std::thread([shared = shared_] { Shared::Work(shared); }).detach();
            ++shared_->threads;
        } catch (...) {
            // With no worker at all the job is refused here, not left to run at some later time;
            // otherwise it waits for a running worker.
            if (shared_->threads == 0) {
                shared_->jobs.pop_back();
                throw;
            }
        }
    }
    shared_->jobAdded.notify_one();
}

void WorkerPool::Stop() {
    std::deque<Job> dropped;
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->stopped) return;
        shared_->stopped = true;
        shared_->stop.request_stop();
        dropped.swap(shared_->jobs);
    }
    shared_->jobAdded.notify_all();
}

}  // namespace quill::viewer
