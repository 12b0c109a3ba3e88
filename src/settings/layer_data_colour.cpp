// LayerData: colours from ICC profiles and inks, the eyedropper, and the colour spaces of
// single images (converted to a device or ICC-based space, Indexed images rebuilt with a
// colour-key mask).
#include "settings/layer_data.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/any_info.h"
#include "base/c_locale.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/layers/pdf_page.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"

namespace {

// These codes go to addMessage with the profile path as text. kProfileMissing stands for a path
// that does not exist, kProfileRefused for a profile whose link flag is set, and
// kProfileUnreadable also for one that can be read but has an unsuitable colour kind.
constexpr uint16_t kProfileMissing = 76;
constexpr uint16_t kProfileRefused = 85;
constexpr uint16_t kProfileUnreadable = 88;

// All and None are the reserved Separation names in PDF: the first paints on every colorant, the
// second on none, so neither counts as an ink. A null name gives false, so a caller has to deal
// with nameless inks itself.
bool layerIsPseudoInk(const char* name) {
    return name && (std::strcmp(name, "All") == 0 || std::strcmp(name, "None") == 0);
}

// The colorant names of a space, as atoms; the count, 0 for spaces without names.
int layerColorants(PDFCSpace& space, ASAtom* names) {
    // The component count is checked before getColorants runs, because callers pass an array of
    // exactly kMaxComponents atoms.
    if (!space.IsSeparationOrDeviceN() || space.components() > PDFCSpace::kMaxComponents)
        return 0;
    return space.getColorants(names) ? space.components() : 0;
}

// This asks for the colour family, not for a device space: ConvertImageColorSpace puts the same
// questions to non-device spaces. A space outside the three families has no device space to go to.
bool layerCanConvertSpace(PDFCSpace& s) {
    return s.isCMYK() || s.isGray() || s.isRGB();
}

} // namespace

// Checks the profile first, then builds an ICCBased space in the document and passes it to
// SetColorSpace for the target. A refused profile creates nothing in the document.
bool LayerData::SetColorFromProfile(int target, const char* path) {
    AnyInfo* info = context_ ? context_->info() : nullptr;
    // A start value of -1 means that a failed read which leaves kind alone is still caught by the
    // range test below.
    int kind = -1, profileClass = -1;
    bool link = false;
    if (!path || !readICCProfileInfo(path, &kind, &profileClass, &link)) {
        if (info)
            info->addMessage(kInfoError, kProfileUnreadable, path ? path : "", kInfoMergeEqual);
    } else if (link) {
        if (info)
            info->addMessage(kInfoError, kProfileRefused, path, kInfoMergeEqual);
    } else if (kind != 0 && kind != 1 && kind != 2) {
        if (info)
            info->addMessage(kInfoError, kProfileUnreadable, path, kInfoMergeEqual);
    }
    // The message list is optional, so the refusals are tested again from the values themselves.
    // Errors standing in the list stop the call as well.
    if ((info && info->errors() > 0) || kind < 0 || kind > 2 || link || !tool_) {
        if (context_)
            ShowMessages({});
        return false;
    }
    PDFCSpace icc;
    if (!icc.makeICCBased(tool_->getCosDoc(), path, kind, ASAtomNull,
                          PDFCSpace::SpaceArray::Reused))
        return false;
    // An equal space already in spaces_ is used instead of a second one. The entries are held by
    // unique_ptr, so the pointer stays valid when the vector grows.
    PDFCSpace* use = nullptr;
    for (auto& s : spaces_)
        if (s->isEqual(icc))
            use = s.get();
    if (!use) {
        auto copy = std::make_unique<PDFCSpace>(icc);
        use = copy.get();
        spaces_.push_back(std::move(copy));
    }
    return SetColorSpace(target, *use, nullptr);
}

// Only DeviceCMYK and named spaces of up to 11 components can take another ink; a space that is
// all None or the All separation cannot.
bool LayerData::CanAddInk(PaintSide side) {
    PDFCSpace& s = side == PaintSide::Fill ? summary_.color.fillSpace : summary_.color.strokeSpace;
    const bool suitable =
        s.kind() == PDFCSpace::kDeviceCMYK || (s.IsSeparationOrDeviceN() && s.components() <= 11 &&
                                               !s.isAllNone() && !s.isAllSeparation());
    if (!suitable || !inks_)
        return false;
    int inks = 0;
    for (int i = 0; i < inks_->getCount(); ++i)
        if (!layerIsPseudoInk(inks_->at(i)->getName()))
            ++inks;
    // Counts are compared here, not names. DeviceCMYK has 4 components, so four process inks and
    // one spot ink give 5 > 4 and true; with All as the fifth entry the count stays 4 and the
    // answer is false.
    return inks > s.components();
}

// Fills the table with the inks the colour does not use yet and returns how many were added. For a
// space without colorant names n stays 0, so no ink is held back as already used.
int LayerData::GetInksNotInColor(SColTable& table, PaintSide side) {
    if (!inks_)
        return 0;
    PDFCSpace& s = side == PaintSide::Fill ? summary_.color.fillSpace : summary_.color.strokeSpace;
    ASAtom names[PDFCSpace::kMaxComponents];
    int n = layerColorants(s, names);
    // DeviceCMYK carries no colorant names of its own, so the four process names are filled in
    // here. The loop leaves n at 4, which is the length the search below relies on.
    if (s.kind() == PDFCSpace::kDeviceCMYK) {
        static const char* const process[] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (n = 0; n < 4; ++n)
            names[n] = ASAtomFromString(process[n]);
    }
    int added = 0;
    for (int i = 0; i < inks_->getCount(); ++i) {
        SColor* ink = inks_->at(i);
        const char* name = ink ? ink->getName() : nullptr;
        if (!name || layerIsPseudoInk(name))
            continue;
        // Equal strings give the same atom, so comparing atoms compares whole names, case
        // included.
        const ASAtom atom = ASAtomFromString(name);
        if (std::find(names, names + n, atom) != names + n)
            continue;
        table.add(ink, SColTable::InkEntry::Copied);
        ++added;
    }
    return added;
}

// Merges the ink's space into the current fill or stroke space and sets the new component to the
// tint. CanAddInk is not called here; the bounds on the merged space are tested below instead.
bool LayerData::AddInkToColor(PaintSide side, int index, double tint) {
    if (!tool_ || selected_ <= 0 || !inks_ || index < 0 || index >= inks_->getCount())
        return false;
    SColor* ink = inks_->at(index);
    // An ink without a colour space gets one made in this document on first use.
    if (!ink || (!ink->getColorSpace() && !ink->makeColorSpace(tool_->getCosDoc())))
        return false;
    PDFCSpace* inkSpace = ink->getColorSpace();
    if (!inkSpace)
        return false;
    const int target = side == PaintSide::Fill ? 0 : 1;
    PDFCSpace* space = nullptr;
    ASFixed* values = nullptr;
    // applyColor is told only the target, so the merged space and the tint have to be written
    // through these two pointers before it is called.
    colorSpaceOfTarget(target, space, values);
    PDFCSpace merged;
    merged.makeMerged(tool_->getCosDoc(), ASAtomNull, *space, *inkSpace);
    // The merge goes into a separate object, so a failure leaves the current colour untouched. At
    // least one component keeps the index below from going negative, and the upper limit keeps it
    // inside the value array.
    if (merged.kind() == PDFCSpace::kUnset || merged.components() < 1 ||
        merged.components() > PDFCSpace::kMaxComponents)
        return false;
    space->CopyFrom(merged);
    // The tint goes to the last component. If the merged space has 5 components this is values[4],
    // and the four before it keep their values; a tint of 1.3 is stored as 1.0.
    values[merged.components() - 1] = DoubleToFixed(std::clamp(tint, 0.0, 1.0));
    applyColor(target);
    if (context_)
        ShowMessages({});
    return true;
}

// The colour found goes into editSpace_ and editValues_ and is shown as status text; it is not
// applied to the selection here.
bool LayerData::PickColor(int x, int y) {
    PDFLayerList* list = layerList();
    if (!ready() || !list)
        return false;
    PDFCSpace space;
    ASFixed values[PDFCSpace::kMaxComponents] = {};
    PDFLayer* hit = colourAtPoint(x, y, space, values);
    if (!hit || space.kind() == PDFCSpace::kUnset)
        return false;
    editSpace_.CopyFrom(space);
    std::copy(values, values + PDFCSpace::kMaxComponents, editValues_);
    std::string text = GetColorSpaceName(editSpace_);
    text += "  -  ";
    // Lab values are shown in their own units, the others as percentages: 0.25 becomes 25.0.
    const double factor = editSpace_.isLab() ? 1 : 100;
    const int n = std::clamp(editSpace_.components(), 0, PDFCSpace::kMaxComponents);
    for (int i = 0; i < n; ++i)
        text += formatC("%.1lf  ", LayerFixedValue(editValues_[i]) * factor);
    // Cuts the two spaces that follow the last value.
    if (text.size() >= 2)
        text.resize(text.size() - 2);
    if (context_)
        context_->ClearMessageList();
    addStatusText(text.c_str());
    return true;
}

// For an Indexed image the base space decides, since that is what ConvertImageColorSpace would
// replace.
bool LayerData::CanConvertImage() {
    if (selected_ != 1 || !first_)
        return false;
    PDFCSpace s;
    if (!first_->getImageColorSpace(s) || s.kind() == PDFCSpace::kUnset)
        return false;
    if (s.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        return s.getAlternate(base) && base.kind() != PDFCSpace::kUnset &&
               layerCanConvertSpace(base);
    }
    return layerCanConvertSpace(s);
}

bool LayerData::HasCIEColorSpace() {
    if (selected_ != 1 || !first_)
        return false;
    PDFCSpace s;
    if (!first_->getImageColorSpace(s))
        return false;
    PDFCSpace base;
    PDFCSpace* use = &s;
    if (s.kind() == PDFCSpace::kIndexed) {
        if (!s.getAlternate(base))
            return false;
        use = &base;
    }
    // The isLab test takes Lab out again although it is in the list, so CalGray, CalRGB and
    // ICCBased spaces that are not Lab remain.
    const int k = use->kind();
    return (k == PDFCSpace::kCalGray || k == PDFCSpace::kCalRGB || k == PDFCSpace::kLab ||
            k == PDFCSpace::kICCBased) &&
           !use->isLab();
}

// Without a profile, a CIE-based image space becomes the device space of its family; with one, it
// becomes ICCBased. An ICCBased RGB image and an empty path give DeviceRGB.
bool LayerData::ConvertImageColorSpace(const char* profilePath) {
    if (selected_ != 1 || !first_ || !tool_ || !edit_)
        return false;
    PDFCSpace source;
    if (!first_->getImageColorSpace(source) || source.kind() == PDFCSpace::kUnset)
        return false;
    PDFCSpace target;
    if (source.kind() == PDFCSpace::kIndexed) {
        if (!source.getAlternate(target) || target.kind() == PDFCSpace::kUnset)
            return false;
    } else {
        target.CopyFrom(source);
    }
    const bool withProfile = profilePath && *profilePath;
    auto deviceOf = [](PDFCSpace& s, PDFCSpace& out) {
        if (s.isCMYK())
            out.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        else if (s.isRGB())
            out.setDeviceSpace(PDFCSpace::kDeviceRGB);
        else if (s.isGray())
            out.setDeviceSpace(PDFCSpace::kDeviceGray);
        else
            return false;
        return true;
    };
    // The space is reduced to its device family first, so the profile is compared with that
    // family. An image already in a device space has nothing to convert to without a profile.
    if (!target.isDevice()) {
        PDFCSpace device;
        if (!deviceOf(target, device))
            return false;
        target.CopyFrom(device);
    } else if (!withProfile) {
        return false;
    }
    if (withProfile) {
        AnyInfo* info = context_ ? context_->info() : nullptr;
        int kind = -1, profileClass = -1;
        bool link = false;
        std::error_code ec;
        // Zero means no problem, and the first test that fails sets the code. Kind 0 has to meet
        // CMYK, 1 RGB and 2 Gray: a kind 1 profile for a DeviceCMYK image is refused.
        uint16_t problem = 0;
        if (!std::filesystem::exists(profilePath, ec))
            problem = kProfileMissing;
        else if (!readICCProfileInfo(profilePath, &kind, &profileClass, &link))
            problem = kProfileUnreadable;
        else if (link)
            problem = kProfileRefused;
        else if ((kind == 0) != target.isCMYK() || (kind == 1) != target.isRGB() ||
                 (kind == 2) != target.isGray())
            problem = kProfileUnreadable;
        if (problem) {
            if (info)
                info->addMessage(kInfoError, problem, profilePath, kInfoMergeEqual);
            if (context_)
                ShowMessages({});
            return false;
        }
        PDFCSpace icc;
        if (!icc.makeICCBased(tool_->getCosDoc(), profilePath, kind, ASAtomNull,
                              PDFCSpace::SpaceArray::Reused))
            return false;
        target.CopyFrom(icc);
    }
    // The page is touched only after the checks above have passed. first_ is tested again because
    // beginChange may change the selection.
    if (!beginChange() || !first_)
        return false;
    // An Indexed image keeps its table and takes the target as its base.
    const bool changed = first_->replaceImageColorSpace(tool_->getCosDoc(), target);
    if (changed) {
        RedrawSelection(box_, {.store = true});
        // This conversion records no undo step; the edit history is cleared instead.
        edit_->clear();
    }
    if (context_)
        ShowMessages({});
    return changed;
}

bool LayerData::ConvertIndexedImage() {
    if (!first_ || !tool_ || !beginChange() || !first_)
        return false;
    const std::string folder = tool_->getTempFolder().osPath();
    // The undo step must be recorded while the image is still unconverted.
    recordUndo(box_);
    if (!first_->convertColorKeyMask(folder.empty() ? nullptr : folder.c_str()))
        return false;
    RedrawSelection(box_, {.store = true});
    if (context_) {
        context_->ClearMessageList();
        if (context_->reportList)
            context_->reportList->AddNarrowText(kReportResult, "IDS_STAT_INDEXED_IMA_HAS_CONVERTED",
                                                ReportRepeat::Add);
    }
    return true;
}

PDFImageInfo* LayerData::GetSelectedImageInfo() const {
    if (selected_ != 1)
        return nullptr;
    // The caller owns the returned object and has to delete it; null means no single image is
    // selected.
    return const_cast<LayerData*>(this)->GetImageInfo().release();
}

bool LayerData::SetImageCompression(int kind, int quality) {
    // "No change" writes nothing: the image encoded again would be changed after all.
    if (kind == 0)
        return true;
    if (!tool_ || selected_ != 1 || !first_ || !first_->getImageInfo() || !beginChange() || !first_)
        return false;
    recordUndo(box_);
    // Quality is held within 1 to 100, so 0 becomes 1 and 250 becomes 100.
    if (!first_->recompress(kind, std::clamp(quality, 1, 100)))
        return false;
    RedrawSelection(box_, {.store = true});
    if (context_) {
        context_->ClearMessageList();
        if (context_->reportList)
            context_->reportList->AddNarrowText(kReportResult, "IDS_STAT_FILTER_IMA_HAS_CHANGED",
                                                ReportRepeat::Add);
    }
    return true;
}
