// The imposition engine's facade: the parameter input of one run (ImpoParameterDataIn), the
// methods holder (ImpoMethods) and the engine (ZovuZarovo), which sets up tracing for its
// callers. The editor reaches the engine on three roads: reading a ticket through the input
// parser, calculating through an allocation object of its own (calculateImposition), and
// writing through a result writer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "imposition/impo_allocate_scheme.h"
#include "imposition/impo_data_sets.h"

namespace RIRI {

class ImpoMethods : public Methods {
public:
    ImpoMethods();
    ~ImpoMethods() override;

    ImpoAllocateScheme& scheme() { return scheme_; }
    ImpoDataOut& output() { return output_; }
    ZovuZarovo* engine = nullptr; // set by the engine that owns the holder
    int32_t value = 0;

private:
    ImpoAllocateScheme scheme_;
    ImpoDataOut output_;
};

// The engine's input of one run: the imposition parameters (with the job-ticket data), the
// job content and the ticket's path. Filled through its members, never copied.
class ImpoParameterDataIn {
public:
    ImpoParameterDataIn();
    virtual ~ImpoParameterDataIn();
    ImpoParameterDataIn(const ImpoParameterDataIn&) = delete;
    ImpoParameterDataIn& operator=(const ImpoParameterDataIn&) = delete;

    ImpoDataIn parameters;
    ImpoJobDataIn content;
    OSPath path;
};

class ZovuZarovo : public BaseEngine {
public:
    // With debug set, tracing is set up under application ("NATIVE": "ZovuZarovo" for the
    // engine, "RIRI" for its base) at level; otherwise the trace client stays as it is.
    ZovuZarovo(bool debug, int32_t level, const std::wstring& application, const OSPath& path);
    ~ZovuZarovo() override;

    void setDebugLevel(int32_t level, const std::wstring& application);

    ImpoParameterDataIn& input() { return input_; }
    ImpoMethods& methods() { return methods_; }
    int32_t traceLevel() const { return level_; }

    // Read by a result writer that knows its engine, once per sheet; nothing here sets it.
    std::atomic<bool> cancel{false};

private:
    ImpoParameterDataIn input_;
    ImpoMethods methods_;
    int32_t level_ = 0;
};

// One calculation as the editor runs it: the parameters, job data and pages are copied into a
// fresh parameter input, the output is invalidated and an allocation object lays the job out
// into it; the changed records are copied back only when the run succeeds. Returns what
// SetLayoutInstructions returns (1: the job data asks for no layout). Exceptions of the run
// pass on with the caller's records as they were.
int32_t calculateImposition(ImpoDataRec& params, JobDataRec& job, PagesMetaDataRec& pages,
                            ImpoDataOut& output);

} // namespace RIRI
