/*
 * Ties an engine to its input, methods holder and tracing through back-pointers, while
 * calculateImposition runs on an input and scheme of its own and involves no engine.
 */
#include "imposition/impo_engine.h"

#include "infra/dbg_client.h"

namespace RIRI {

ImpoMethods::ImpoMethods() {
    DBG_TRACE_SCOPE("ImpoMethods::ImpoMethods");
}

ImpoMethods::~ImpoMethods() {
    DBG_TRACE_SCOPE("ImpoMethods::~ImpoMethods");
}

ImpoParameterDataIn::ImpoParameterDataIn() {
    DBG_TRACE_SCOPE("ImpoParameterDataIn::ImpoParameterDataIn");
}

ImpoParameterDataIn::~ImpoParameterDataIn() {
    DBG_TRACE_SCOPE("ImpoParameterDataIn::~ImpoParameterDataIn");
}

ZovuZarovo::ZovuZarovo(bool debug, int32_t level, const std::wstring& application,
                       const OSPath& path)
    : BaseEngine(debug, level, application) {
    DBG_TRACE_SCOPE("ZovuZarovo::ZovuZarovo");
    if (debug)
        setDebugLevel(level, application);
    cancel = false;
    // The raw back-pointers set from here on stay valid because the atomic member keeps the engine
    // from being copied or moved.
    methods_.engine = this;
    input_.path = path;
    // The engine's own parser and writer know it: nested parsers inherit it, the writer reads
    // its cancel flag.
    input_.parameters.parser().ownerEngine = this;
    input_.parameters.writer().pOwnerEngine = this;
}

ZovuZarovo::~ZovuZarovo() {
    DBG_TRACE_SCOPE("ZovuZarovo::~ZovuZarovo");
}

void ZovuZarovo::setDebugLevel(int32_t level, const std::wstring& application) {
    DBG_TRACE_SCOPE("ZovuZarovo::setDebugLevel");
    DBG::DBG_Client2& client = DBG::DBG_Client2::instance();
    if (application == L"NATIVE")
        client.initA("ZovuZarovo", DBG::LOGGER_NAMEDPIPE, "");
    else
        client.initW(application.c_str(), DBG::LOGGER_NAMEDPIPE, "");
    // A negative level wraps in the cast below: -1 reaches the client as 4294967295, while level_
    // and the base get -1.
    level_ = level;
    client.setLevel(static_cast<std::uint32_t>(level));
    BaseEngine::setDebugLevel(level, application);
    // The input parser's job-ticket reader traces at the engine's level too.
    input_.parameters.parser().reader().SetDebugLevel(level_, JDF::WString(application));
}

int32_t calculateImposition(ImpoDataRec& params, JobDataRec& job, PagesMetaDataRec& pages,
                            ImpoDataOut& output) {
    DBG_TRACE_SCOPE("calculateImposition");
    ImpoParameterDataIn input;
    // The run swaps alternative layouts into PrintLayout and restores it only on its normal path,
    // so a throw midway spoils these copies, not the caller's records.
    input.parameters.params() = params;
    input.parameters.jobData() = job;
    input.content.pages() = pages;
    input.parameters.set(false);
    // The output has no such protection: with tiffContent set the scheme returns 1 before touching
    // it, and the caller is left with the invalidated record.
    output.invalidate();
    ImpoAllocateScheme scheme;
    const int32_t result = scheme.SetLayoutInstructions(input, output.result());
    // Return code 1 gets here too; only an exception skips the copying back. Virtual pages added
    // by the run come back only with templateCreationMode set.
    params = input.parameters.params();
    job = input.parameters.jobData();
    pages = input.content.pages();
    return result;
}

} // namespace RIRI
