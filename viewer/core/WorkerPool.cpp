#include "viewer/core/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace quill::viewer {

struct WorkerPool::Task {
    Job job;  // empty once taken by a worker or withdrawn
    std::stop_source stop;
    bool waiting = false;
    std::list<Ticket>::iterator at;  // in the waiting list, while waiting
};

// Shared with the workers, which outlive the pool while a job of theirs still runs.
struct WorkerPool::Shared {
    std::mutex lock;
    std::condition_variable jobAdded;
    std::list<Ticket> waiting;
    std::stop_source stop;
    unsigned mostThreads = 1;
    std::size_t mostWaiting = 1;
    unsigned threads = 0;
    unsigned idle = 0;
    unsigned busy = 0;  // workers running a job
    bool stopped = false;

    static void Work(const std::shared_ptr<Shared>& shared) {
        std::unique_lock guard(shared->lock);
        for (;;) {
            ++shared->idle;
            shared->jobAdded.wait(guard, [&] { return shared->stopped || !shared->waiting.empty(); });
            --shared->idle;
            if (shared->stopped) return;
            const Ticket task = std::move(shared->waiting.front());
            shared->waiting.pop_front();
            task->waiting = false;
            Job job = std::move(task->job);
            const std::stop_token poolStop = shared->stop.get_token();
            ++shared->busy;
            guard.unlock();
            {
                // The job stops when it is withdrawn or when the pool stops.
                std::stop_callback forward(poolStop, [&task] { task->stop.request_stop(); });
                try {
                    if (!task->stop.stop_requested()) job(task->stop.get_token());
                } catch (...) {
                }
            }
            job = nullptr;
            guard.lock();
            --shared->busy;
        }
    }
};

WorkerPool::WorkerPool(unsigned threads, std::size_t mostWaiting) : shared_(std::make_shared<Shared>()) {
    shared_->mostThreads = std::max(threads, 1u);
    shared_->mostWaiting = std::max<std::size_t>(mostWaiting, 1);
}

WorkerPool::~WorkerPool() { Stop(); }

WorkerPool::Ticket WorkerPool::Add(Job job) {
    auto task = std::make_shared<Task>();
    std::lock_guard guard(shared_->lock);
    if (shared_->stopped) return task;
    // As many jobs as there are workers not running one (idle, or not started yet) are taken at
    // once; only the others wait.
    if (shared_->waiting.size() >= shared_->mostThreads - shared_->busy + shared_->mostWaiting) return nullptr;
    task->job = std::move(job);
    task->waiting = true;
    task->at = shared_->waiting.insert(shared_->waiting.end(), task);
    if (shared_->idle < shared_->waiting.size() && shared_->threads < shared_->mostThreads) {
        try {
            // Detached: a job still running when the pool stops ends on its own.
            std::thread([shared = shared_] { Shared::Work(shared); }).detach();
            ++shared_->threads;
        } catch (...) {
            // With no worker at all the job is refused here, not left to run at some later time;
            // otherwise it waits for a running worker.
            if (shared_->threads == 0) {
                shared_->waiting.erase(task->at);
                task->waiting = false;
                throw;
            }
        }
    }
    shared_->jobAdded.notify_one();
    return task;
}

void WorkerPool::Withdraw(const Ticket& ticket) noexcept {
    if (!ticket) return;
    Job dropped;  // released after the lock: it may hold what the lock's holders wait for
    {
        std::lock_guard guard(shared_->lock);
        if (ticket->waiting) {
            shared_->waiting.erase(ticket->at);
            ticket->waiting = false;
            dropped = std::move(ticket->job);
        }
    }
    ticket->stop.request_stop();
}

void WorkerPool::LimitWaiting(std::size_t count) {
    std::lock_guard guard(shared_->lock);
    shared_->mostWaiting = std::max<std::size_t>(count, 1);
}

void WorkerPool::Stop() {
    std::vector<Job> dropped;  // released after the lock, as in Withdraw
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->stopped) return;
        shared_->stopped = true;
        shared_->stop.request_stop();
        for (const Ticket& task : shared_->waiting) {
            task->waiting = false;
            dropped.push_back(std::move(task->job));
        }
        shared_->waiting.clear();
    }
    shared_->jobAdded.notify_all();
}

}  // namespace quill::viewer
