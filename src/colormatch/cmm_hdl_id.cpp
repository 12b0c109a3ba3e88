#include "colormatch/cmm_hdl_id.h"

#include <cstring>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_hdl.h"

namespace {

bool given(const char* path) {
    return path && *path;
}

} // namespace

int CMM_Hdl_ID::moduleKind(PDFCSpace& space) {
    if (space.IsSeparationOrDeviceN())
        return 9;
    if (space.isLab())
        return 5;
    if (space.isCMYK())
        return 0;
    if (space.isRGB())
        return 1;
    if (space.isGray())
        return 2;
    return 12;
}

CMM_Hdl_ID::CMM_Hdl_ID(AnyInfo* info, PDFCSpace& source, PDFCSpace& target, int intent,
                       int classBits, bool processMap, const char* sourceProfile,
                       const char* targetProfile, CMM_Hdl* cmm, int options, bool grayAsCMYK,
                       const char* labProfile)
    : space_(source), intent_(intent), classBits_(classBits) {
    if (grayAsCMYK && source.kind() == PDFCSpace::kDeviceGray)
        space_.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    if (!cmm)
        return;
    const int outKind = moduleKind(target);
    const int outN = target.components();
    const char* third = given(labProfile) ? labProfile : nullptr;
    const int errorsBefore = info ? info->errors() : 0;
    auto failed = [&]() { return info && info->errors() > errorsBefore; };
    switch (source.kind()) {
    case PDFCSpace::kCalGray: {
        CalGrayParams p{};
        if (!source.getCalGrayParams(p.white, p.black, &p.gamma)) {
            if (info)
                info->addMessage(kInfoError, 201, "CalGray", true);
            return;
        }
        transform_ =
            cmm->addCalGrayCard(outKind, outN, intent, targetProfile, {}, p, options, third, {});
        if (failed() && info)
            info->addMessage(kInfoWarning, 92, nullptr, true);
        break;
    }
    case PDFCSpace::kCalRGB: {
        CalRGBParams p{};
        if (!source.getCalRGBParams(p.white, p.black, p.gamma, p.matrix)) {
            if (info)
                info->addMessage(kInfoError, 201, "CalRGB", true);
            return;
        }
        transform_ =
            cmm->addCalRGBCard(outKind, outN, intent, targetProfile, {}, p, options, third, {});
        if (failed() && info)
            info->addMessage(kInfoWarning, 92, nullptr, true);
        break;
    }
    case PDFCSpace::kLab: {
        LabParams p{};
        if (!source.getLabParams(p.white, p.black, p.range)) {
            if (info)
                info->addMessage(kInfoError, 201, "Lab", true);
            return;
        }
        transform_ =
            cmm->addLabCard(outKind, outN, intent, targetProfile, {}, p, options, third, {});
        if (failed() && info)
            info->addMessage(kInfoWarning, 92, nullptr, true);
        break;
    }
    case PDFCSpace::kIndexed:
    case PDFCSpace::kPattern:
    case PDFCSpace::kUnset:
        break;
    case PDFCSpace::kICCBased: {
        std::vector<ASUns8> profile;
        if (!source.readProfile(profile) || profile.empty()) {
            if (info)
                info->addMessage(kInfoError, 201, "ICCBased", true);
            return;
        }
        const int inKind = moduleKind(source);
        const int inN = source.components();
        transform_ = cmm->addCard(inKind, inN, outKind, outN, intent, nullptr,
                                  CmmProfileBytes{profile.data(), uint32_t(profile.size())},
                                  targetProfile, {}, options, third, {});
        if (transform_ >= 0 && inN == 3 && inKind == 5) {
            double range[4];
            if (source.getRange(range))
                cmm->setLabRange(transform_, range[0], range[1], range[2], range[3]);
        }
        if (failed() && info)
            info->addMessage(kInfoWarning, 91, nullptr, true);
        break;
    }
    default: {
        // Device spaces, and Separation/DeviceN through their source profile.
        if (!given(sourceProfile) || !given(targetProfile))
            return;
        if (std::strcmp(sourceProfile, targetProfile) == 0 && !third)
            return;
        int inKind = moduleKind(space_);
        int inN = space_.components();
        if (processMap && source.IsSeparationOrDeviceN()) {
            inKind = 0;
            inN = 4;
        }
        transform_ = cmm->addCard(inKind, inN, outKind, outN, intent, sourceProfile, {},
                                  targetProfile, {}, options, third, {});
        break;
    }
    }
}

CMM_Hdl_ID::~CMM_Hdl_ID() = default;
