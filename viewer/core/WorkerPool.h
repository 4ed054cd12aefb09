#pragma once
// A few worker threads for slow work the page server must not do on its I/O threads (key
// derivations, whole-stream checks). Jobs wait in order while every worker is busy, at most a
// set number of them: past it a job is refused, not queued. Threads are started as jobs come,
// up to the pool's size. A job given up by its caller is withdrawn: dropped while it waits,
// asked to stop through its token once it runs. Stopping never waits for a running job: it is
// asked to stop and left to end on its own thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>

namespace quill::viewer {

class WorkerPool {
public:
    using Job = std::function<void(std::stop_token)>;
    struct Task;
    // A job given to the pool, for withdrawing it.
    using Ticket = std::shared_ptr<Task>;

    WorkerPool(unsigned threads, std::size_t mostWaiting);
    // Stops the pool.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs job on a worker and returns its ticket; none when mostWaiting jobs already wait for a
    // busy worker.
    // Once the pool has stopped the job is dropped. A job's exception is dropped. Throws when the
    // pool has no worker and none can be started.
    Ticket Add(Job job);
    // Drops the job while it waits, or asks it to stop once it runs; nothing once it has ended.
    void Withdraw(const Ticket& ticket) noexcept;
    // The most jobs that wait for a worker (at least 1).
    void LimitWaiting(std::size_t count);
    // Requests stop of the running jobs, drops the waiting ones and returns at once.
    void Stop();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quill::viewer
