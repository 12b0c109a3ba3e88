// The abort query of a long run: asks the caller's callback whether to stop, and stays stopped
// once it said so. The callback has the shape of the host's cancel procedure, so a host's cancel
// check can be handed over as it is. User-interface thread only; never owned by the runs.
#pragma once

#include <cstdint>

class AnyAbort {
public:
    // True (non-zero) means the run is to stop.
    using Callback = uint16_t (*)(void* userData);

    AnyAbort(Callback callback, void* userData);
    virtual ~AnyAbort();

    // Asks the callback until it answers stop; afterwards answers true without asking.
    bool isAborted();

private:
    bool aborted_ = false;
    Callback callback_ = nullptr;
    void* userData_ = nullptr;
};
