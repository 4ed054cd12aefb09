#pragma once
// A few worker threads for slow work the page server must not do on its I/O threads (key
// derivations, whole-stream checks). Jobs wait in order while every worker is busy; threads are
// started as jobs come, up to the pool's size. Stopping never waits for a running job: it is
// asked to stop through its token and left to end on its own thread.

#include <functional>
#include <memory>
#include <stop_token>

namespace quill::viewer {

class WorkerPool {
public:
    using Job = std::function<void(std::stop_token)>;

    explicit WorkerPool(unsigned threads);
    // Stops the pool.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs job on a worker; nothing once the pool has stopped. A job's exception is dropped.
    // Throws when no worker thread can be started for it.
    void Add(Job job);
    // Requests stop of the running jobs, drops the waiting ones and returns at once.
    void Stop();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quill::viewer
