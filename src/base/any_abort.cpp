/*
 * Takes any non-zero callback answer as a stop; without a callback it never reports one.
 */
#include "base/any_abort.h"

AnyAbort::AnyAbort(Callback callback, void* userData) : callback_(callback), userData_(userData) {}

AnyAbort::~AnyAbort() = default;

bool AnyAbort::isAborted() {
    if (aborted_)
        return true;
    if (!callback_)
        return false;
    aborted_ = callback_(userData_) != 0;
    return aborted_;
}
