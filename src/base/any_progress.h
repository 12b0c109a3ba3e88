// The progress sink of a long run. The four callbacks have the shapes of the host's progress
// monitor (begin, end, duration, current value), so a monitor's procedures can be handed over
// as they are. The span fields are public: a run narrows them around each sub-operation and
// restores them afterwards (ProgressSpan). User-interface thread only; never owned by the runs.
#pragma once

#include <cstdint>

class AnyAbort;

class AnyProgress {
public:
    using BeginCallback = void (*)(void* userData);
    using EndCallback = void (*)(void* userData);
    using MaximumCallback = void (*)(int32_t maximum, void* userData);
    using ProgressCallback = void (*)(int32_t value, void* userData);

    // Calls begin, then maximum (each only when given); the span is 0..maximum.
    AnyProgress(BeginCallback begin, EndCallback end, MaximumCallback maximum,
                ProgressCallback progress, void* userData, int32_t maximumValue);
    // Calls end when given.
    virtual ~AnyProgress();
    AnyProgress(const AnyProgress&) = delete;
    AnyProgress& operator=(const AnyProgress&) = delete;

    // Hands the value to the progress callback; 0 without one. The monitor's setter answers
    // nothing, so a delivered value answers 1.
    int setProgress(int32_t value);
    // The current span end.
    void finish();

    int32_t spanBegin = 0;
    int32_t spanEnd = 0;
    int32_t step = 0; // maximum / 100

private:
    EndCallback end_ = nullptr;
    ProgressCallback progress_ = nullptr;
    void* userData_ = nullptr;
};

// Divides the span of a progress object (which may be null) over n sub-operations without
// allocating: enter(w, d) sets the span of the sub-operation of weight d after weight w already
// done, the destructor restores the span. Without a progress object the arithmetic runs over
// 0..100 and nothing is set.
class ProgressSpan {
public:
    ProgressSpan(AnyProgress* progress, int64_t total);
    ~ProgressSpan();
    ProgressSpan(const ProgressSpan&) = delete;
    ProgressSpan& operator=(const ProgressSpan&) = delete;

    void enter(int64_t done, int64_t weight);
    // The value at weight done of total within the saved span.
    int32_t valueAt(int64_t done) const;
    int32_t begin() const { return begin_; }
    int32_t end() const { return end_; }

private:
    AnyProgress* progress_;
    int64_t total_;
    int32_t begin_ = 0;
    int32_t end_ = 100;
};

// True when an abort object is given and answers stop.
bool isAborted(AnyAbort* abort);
