/*
 * Forwards progress values to optional host callbacks and lets nested work report within a part of
 * the range. ProgressSpan saves the sink's span, enter() narrows it, and the destructor puts it
 * back, so nested spans must end in reverse order.
 */
#include "base/any_progress.h"

#include "base/any_abort.h"

AnyProgress::AnyProgress(BeginCallback begin, EndCallback end, MaximumCallback maximum,
                         ProgressCallback progress, void* userData, int32_t maximumValue)
    : spanBegin(0), spanEnd(maximumValue), step(maximumValue / 100), end_(end), progress_(progress),
      userData_(userData) {
    if (begin)
        begin(userData_);
    if (maximum)
        maximum(maximumValue, userData_);
}

AnyProgress::~AnyProgress() {
    if (end_)
        end_(userData_);
}

int AnyProgress::setProgress(int32_t value) {
    if (!progress_)
        return 0;
    progress_(value, userData_);
    return 1;
}

void AnyProgress::finish() {
    setProgress(spanEnd);
}

// A total of zero or less becomes 1, which keeps valueAt() from dividing by zero.
ProgressSpan::ProgressSpan(AnyProgress* progress, int64_t total)
    : progress_(progress), total_(total > 0 ? total : 1) {
    if (progress_) {
        begin_ = progress_->spanBegin;
        end_ = progress_->spanEnd;
    }
}

ProgressSpan::~ProgressSpan() {
    if (progress_) {
        progress_->spanBegin = begin_;
        progress_->spanEnd = end_;
    }
}

int32_t ProgressSpan::valueAt(int64_t done) const {
    // Multiplies in 64 bits before dividing: span 200..400, 1 of 4 done, gives 250.
    return static_cast<int32_t>(begin_ + (static_cast<int64_t>(end_) - begin_) * done / total_);
}

void ProgressSpan::enter(int64_t done, int64_t weight) {
    if (!progress_)
        return;
    progress_->spanBegin = valueAt(done);
    progress_->spanEnd = valueAt(done + weight);
}

bool isAborted(AnyAbort* abort) {
    return abort && abort->isAborted();
}
