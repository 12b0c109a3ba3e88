// KJDF::ThreadPool: runs every unit of work on a thread of its own (WorkerThread), up to a
// cap; finished workers are reaped on demand. Shutting down stops and joins every worker.
#pragma once

#include "infra/os_sync.h"
#include "infra/os_thread.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace KJDF {

class WorkerThread;

class ThreadPool {
public:
    // One unit of work, owned by the worker that runs it.
    class Work {
    public:
        virtual ~Work() = default;
        virtual void doWork() = 0;
        // Set by the pool's shutdown; the work polls it between steps.
        std::atomic<bool> stopFlag{false};
    };

    // maxWorkers: most workers alive at once; 0 or less means no cap.
    explicit ThreadPool(int maxWorkers = 0);
    virtual ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Only warns after a shutdown: workers are made on demand.
    void start();
    // Runs the work on a new worker. After a shutdown, when the cap is reached or when no
    // thread can be made, the work is deleted unrun (a connection is then closed) and false
    // is returned.
    bool addWork(std::unique_ptr<Work> work);
    // False when the cap is reached (finished workers are reaped first).
    bool hasCapacity();
    void removeFinishedWorkers();
    // Sets the shutdown event, then stops and joins every worker in order.
    void shutdown();
    bool isShutdown() { return shutdownEvent_.isSet(); }
    std::size_t workerCount();

private:
    OSEvent shutdownEvent_{true, false};
    OSCriticalSection lock_;
    std::vector<std::unique_ptr<WorkerThread>> workers_;
    int maxWorkers_;
};

class WorkerThread : public OSThread {
public:
    WorkerThread(std::unique_ptr<ThreadPool::Work> work, ThreadPool& pool);
    // Sets the work's stop flag (under the worker's lock, so never on a deleted item) and joins.
    ~WorkerThread() override;

protected:
    std::uint32_t run() override;

private:
    std::mutex workLock_;
    std::unique_ptr<ThreadPool::Work> work_;
    ThreadPool& pool_;
};

} // namespace KJDF
