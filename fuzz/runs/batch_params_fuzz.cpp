// The batch front over any parameter file: the first byte picks one of the four batch commands,
// the rest is its parameter file ("key = value" lines), and the command runs over a page that
// paints every resource of run_page.h, as `fphost batch COMMAND --params FILE` runs it. The run
// must pass the checks of batch_session.h; a refusal (exit 2) writes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch_session.h"
#include "run_page.h"

namespace {

const char* const kCommands[] = {"KRVS_BATCH_CMM_21", "KRVS_BATCH_Trap_21", "KRVS_BATCH_Spot_21",
                                 "KRVS_BATCH_Varnish_21"};

// Every colour space, state, image, pattern and the text of the page's resources, in turn.
const char* const kContent =
    "q /Rgb cs 0.2 0.4 0.6 sc 10 10 60 60 re f Q\n"
    "q /Sp cs 0.7 scn 40 40 60 60 re f Q\n"
    "q /Op gs 0 0 0 1 k 70 70 60 60 re f Q\n"
    "q /Dn cs 0.5 1 scn /Tr gs 100 10 60 60 re f Q\n"
    "q /Lab cs 50 20 -30 scn 10 120 40 40 re f /Idx cs 1 scn 60 120 30 30 re f Q\n"
    "q /Vn cs 1 scn 120 120 50 50 re f Q\n"
    "q 20 0 0 20 150 150 cm /ImR Do Q q 20 0 0 10 150 20 cm /ImK Do Q\n"
    "q 0 0 1 rg 40 0 0 10 20 180 cm /ImM Do Q\n"
    "q 1 0 0 1 100 100 cm /Fm Do Q\n"
    "q /Pattern cs /Ti scn 0 150 40 40 re f /Sh scn 150 60 40 40 re f Q\n"
    "q 0 0 200 8 re W n /Ax sh Q\n"
    "BT /F1 12 Tf 0 0 0 1 k 20 95 Td (Folioprep) Tj ET\n"
    "q 1 0 0 RG 3 w 10 190 m 190 100 l S Q\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string page = fuzzruns::runPage(kContent);
    const char* command = kCommands[size ? data[0] % 4 : 0];
    const std::string params(reinterpret_cast<const char*>(data) + (size ? 1 : 0),
                             size ? size - 1 : 0);
    fuzzruns::Session::get().run(command, page, &params);
    return 0;
}
