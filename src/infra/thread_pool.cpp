/*
 * Gives each accepted unit of work a thread of its own and keeps the running workers in one list.
 * addWork reaps finished workers, checks the cap and starts the new thread under a single lock,
 * which must be re-entrant because the reaping takes it again. Destroying a worker stops and joins
 * it, so both reaping and shutdown work by dropping list entries. Once the shutdown event is set,
 * no further work is accepted.
 */
#include "infra/thread_pool.h"

#include "infra/dbg_client.h"

namespace KJDF {

ThreadPool::ThreadPool(int maxWorkers) : maxWorkers_(maxWorkers) {}

ThreadPool::~ThreadPool() {
    if (!shutdownEvent_.isSet())
        shutdown();
}

void ThreadPool::start() {
    DBG_TRACE_SCOPE("ThreadPool::start");
    if (shutdownEvent_.isSet())
        DBG_TRACE(DBG::LEVEL_WARNING, "ThreadPool::start",
                  "Don't call start() after a shutdown has been initiated!");
}

// The answer can be out of date once the lock is released, so addWork checks the cap again for
// itself.
bool ThreadPool::hasCapacity() {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    removeFinishedWorkers();
    return maxWorkers_ <= 0 || workers_.size() < static_cast<std::size_t>(maxWorkers_);
}

bool ThreadPool::addWork(std::unique_ptr<Work> work) {
    DBG_TRACE_SCOPE("ThreadPool::addWork");
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    if (shutdownEvent_.isSet())
        return false; // the work goes with this scope
    removeFinishedWorkers();
    if (maxWorkers_ > 0 && workers_.size() >= static_cast<std::size_t>(maxWorkers_)) {
        DBG_TRACE(DBG::LEVEL_WARNING, "ThreadPool::addWork",
                  "worker limit of " << maxWorkers_ << " reached, work refused");
        return false;
    }
    auto worker = std::make_unique<WorkerThread>(std::move(work), *this);
    if (!worker->start()) {
        DBG_TRACE(DBG::LEVEL_ERROR, "ThreadPool::addWork", "failed to start a worker thread");
        return false; // the worker deletes its work unrun
    }
    workers_.push_back(std::move(worker));
    return true;
}

void ThreadPool::removeFinishedWorkers() {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    if (shutdownEvent_.isSet())
        return;
    std::erase_if(workers_, [](const std::unique_ptr<WorkerThread>& w) { return !w->isRunning(); });
}

void ThreadPool::shutdown() {
    DBG_TRACE_SCOPE("ThreadPool::shutdown");
    {
        // Set under the lock, so an addWork already in progress finishes first and its worker is
        // joined below; later calls see the event and refuse.
        OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
        shutdownEvent_.set();
    }
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    for (auto& w : workers_)
        w.reset();
    workers_.clear();
}

std::size_t ThreadPool::workerCount() {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    return workers_.size();
}

WorkerThread::WorkerThread(std::unique_ptr<ThreadPool::Work> work, ThreadPool& pool)
    : work_(std::move(work)), pool_(pool) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(workLock_);
        if (work_)
            work_->stopFlag = true;
    }
    // The lock is released before this wait because run() takes it to delete the work; waiting
    // with it held could block both threads for good.
    waitForTermination(Stop::RequestedFirst);
}

std::uint32_t WorkerThread::run() {
    ThreadPool::Work* work;
    {
        std::lock_guard lock(workLock_);
        work = work_.get();
    }
    if (!work)
        return 1;
    try {
        // Runs without workLock_, so the destructor can set the stop flag meanwhile. The pointer
        // stays valid because only run() resets work_.
        work->doWork();
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "WorkThread::run", "Unhandled exception in doWork() !");
    }
    std::lock_guard lock(workLock_);
    work_.reset();
    return 0;
}

} // namespace KJDF
