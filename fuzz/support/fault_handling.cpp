// A fault in a target is the fuzzer's to handle: libFuzzer and the sanitizers catch the signal,
// save the input that caused it and report it. The product's crash handler, which the plug-in
// and its tracing install as they start, would take the signal first and end the process by it
// with the input lost, so its switch (infra/dbg_crash_handler.h) is off in every target before
// anything of the product starts.
#include <cstdlib>

namespace {

[[maybe_unused]] const int kProductHandlerOff = setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);

} // namespace
