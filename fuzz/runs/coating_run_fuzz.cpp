// Coating over any page, as `fphost batch KRVS_BATCH_Varnish_21` runs it with the shipped table's
// ink "Varnish" over the trim box: the input is a page's content drawn over resources of every
// kind, or a whole file (run_page.h). The run must pass the checks of batch_session.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch_session.h"
#include "run_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string params = "VarnishCName = Varnish\n";
    fuzzruns::Session::get().run("KRVS_BATCH_Varnish_21", fuzzruns::pageFromInput(data, size),
                                 &params);
    return 0;
}
