// PressCMYK: the CMYK a press prints RGB and Lab colours in, through the colour module: from the
// colour's own space (an ICC-based space's embedded profile, a calibrated space's or Lab's
// generated one, DeviceRGB through the RGB profile) into the press's CMYK profile, relative
// colorimetric with black point compensation. The ink lists ask it which plates such a colour
// inks (processPlatesOf).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/object.h"
#include "pdf/content/process_plates.h"

class CMM_Hdl;
class CMM_Hdl_ID;

class PressCMYK : public PressConversion {
public:
    // The profiles as UTF-8 paths: the press's CMYK profile and the profile DeviceRGB colours are
    // taken in; tempFolder holds the profiles made for calibrated spaces (may be null). A colour
    // that does not convert (no profile, a damaged space) answers false.
    PressCMYK(std::string cmykProfile, std::string rgbProfile, const char* tempFolder);
    ~PressCMYK() override;
    PressCMYK(const PressCMYK&) = delete;
    PressCMYK& operator=(const PressCMYK&) = delete;

    bool pressCMYK(PDFCSpace& space, const double* values, double cmyk[4]) override;

private:
    // The transform of the space, made on first use (-1: none).
    int transformOf(PDFCSpace& space);

    std::string cmykProfile_;
    std::string rgbProfile_;
    std::string tempFolder_;
    AnyInfo info_;
    ObjRef<CMM_Hdl> cmm_;
    std::vector<ObjRef<CMM_Hdl_ID>> records_;
    // By the space's kind and object (a device space by its kind alone).
    std::map<std::pair<int, ASUns64>, int> transforms_;
};
