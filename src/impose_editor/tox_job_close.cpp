#include "impose_editor/tox_job_close.h"

#include "fpsdk/calls.h"
#include "impose_editor/job_factory.h"
#include "infra/dbg_client.h"
#include "infra/os_sync.h"

namespace {

// Host ticks between idle calls: a close waits for the next idle, not for a fixed time.
constexpr ASUns32 kCloseIdlePeriod = 30;

OSCriticalSection& closeLock() {
    static OSCriticalSection lock;
    return lock;
}

ASCallback& closeCallback() {
    static ASCallback callback = nullptr;
    return callback;
}

} // namespace

TOXJobClose& TOXJobClose::Instance() {
    OSSingleLock lock(closeLock(), OSSingleLock::Acquire::Now);
    static TOXJobClose* instance = new TOXJobClose();
    return *instance;
}

TOXJobClose::TOXJobClose() {
    DBG_TRACE_SCOPE("TOXJobClose::TOXJobClose");
    closeCallback() = ASCallbackCreateProto(&idleCloseJob);
}

ASCallback TOXJobClose::Callback() const {
    return closeCallback();
}

void TOXJobClose::CloseAtIdle(Job* job) {
    DBG_TRACE_SCOPE("TOXJobClose::CloseAtIdle");
    if (!job || !closeCallback())
        return;
    AVAppRegisterIdleProc(closeCallback(), job, kCloseIdlePeriod);
}

void idleCloseJob(void* clientData) {
    DBG_TRACE_SCOPE("idleCloseJob");
    auto* job = static_cast<Job*>(clientData);
    // A close question shown by the job runs the host's loop: the job leaves the factory's
    // list first, so a second idle call finds nothing to close.
    JobFactory::Instance()->DeleteJob(job);
    DURING
    AVAppUnregisterIdleProc(closeCallback(), job);
    HANDLER
    END_HANDLER
}
