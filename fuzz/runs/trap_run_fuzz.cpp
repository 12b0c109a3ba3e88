// Trapping over any page, as `fphost batch KRVS_BATCH_Trap_21` runs it with the default trap set:
// the input is a page's content drawn over resources of every kind, or a whole file (run_page.h).
// The run must pass the checks of batch_session.h.
#include <cstddef>
#include <cstdint>

#include "batch_session.h"
#include "run_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzruns::Session::get().run("KRVS_BATCH_Trap_21", fuzzruns::pageFromInput(data, size),
                                 nullptr);
    return 0;
}
