// Closing a job at the host's idle time, for code that must close a job outside a toolkit
// event (a host notification, a callback its own window is still inside).
#pragma once

#include "fpsdk/as_types.h"

class Job;

class TOXJobClose {
public:
    // Created on first use; lives until the process ends.
    static TOXJobClose& Instance();
    virtual ~TOXJobClose() = default;
    TOXJobClose(const TOXJobClose&) = delete;
    TOXJobClose& operator=(const TOXJobClose&) = delete;

    // Registers idleCloseJob for the job: at the host's next idle the job factory closes it
    // (JobFactory::DeleteJob; a job no longer in its list is left alone) and the procedure is
    // unregistered.
    void CloseAtIdle(Job* job);
    // The host callback of idleCloseJob, made once.
    ASCallback Callback() const;

private:
    TOXJobClose();
};

// The host idle procedure: clientData is the Job to close.
void idleCloseJob(void* clientData);
