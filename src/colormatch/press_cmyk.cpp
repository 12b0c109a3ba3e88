/*
 * Converts a colour to press CMYK by finding or making a colour transform for its space and
 * running the values through it. pressCMYK asks transformOf, which remembers one answer for a
 * space, failures included. The colour module is made when the first convertible space turns up,
 * and later transforms share it.
 */
#include "colormatch/press_cmyk.h"

#include <filesystem>
#include <system_error>

#include "color/cmm_hdl.h"
#include "colormatch/cmm_hdl_id.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

// Relative colorimetric with black point compensation: the colour module's intent 5, the
// system's 6.
constexpr int kRelativeColorimetricWithBlackPoint = 6;

bool fileThere(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

PressCMYK::PressCMYK(std::string cmykProfile, std::string rgbProfile, const char* tempFolder)
    : cmykProfile_(std::move(cmykProfile)), rgbProfile_(std::move(rgbProfile)),
      tempFolder_(tempFolder ? tempFolder : "") {}

PressCMYK::~PressCMYK() = default;

int PressCMYK::transformOf(PDFCSpace& space) {
    const bool device = space.isDevice();
    const std::pair<int, ASUns64> key{space.kind(), device ? 0 : space.object().id};
    if (auto it = transforms_.find(key); it != transforms_.end())
        return it->second;
    int made = -1;
    // A space that is not a device space is converted without the RGB profile, so a missing one
    // blocks device spaces alone. The -1 is remembered too: a profile that appears later goes
    // unnoticed for a space already asked about.
    if (fileThere(cmykProfile_) && (!device || fileThere(rgbProfile_))) {
        if (!cmm_)
            cmm_ = ObjRef<CMM_Hdl>::adopt(
                new CMM_Hdl(&info_, tempFolder_.empty() ? nullptr : tempFolder_.c_str()));
        PDFCSpace target(PDFCSpace::kDeviceCMYK);
        auto record = ObjRef<CMM_Hdl_ID>::adopt(
            new CMM_Hdl_ID(&info_, space, target, kRelativeColorimetricWithBlackPoint,
                           CMM_Hdl_ID::kBoth, false, device ? rgbProfile_.c_str() : nullptr,
                           cmykProfile_.c_str(), cmm_.get(), 0, false, nullptr));
        made = record->transform();
        records_.push_back(std::move(record));
    }
    transforms_.emplace(key, made);
    return made;
}

bool PressCMYK::pressCMYK(PDFCSpace& space, const double* values, double cmyk[4]) {
    const int transform = transformOf(space);
    // The index is tested first because cmm_ stays null until some space has found its profiles.
    return transform >= 0 && cmm_->transformColor(transform, values, cmyk) == 0;
}
