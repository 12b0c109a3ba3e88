// The colour-management model's single-object operations (picking, converting, tagging with a
// profile, recompressing, undo and redo), the inks before and after a conversion, and the
// operations on the document's embedded ICC profiles and on profile files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/any_info.h"
#include "base/config_file.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "color/profile_inspection.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_col_match.h"
#include "settings/selection_history.h"
#include "tools/colour_management/cmm_col_info.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"

namespace {

constexpr uint16_t kCmmConvertedImages = 1004;
constexpr uint16_t kCmmConvertedObjects = 1005;
// Ink amounts run from 0 to 1 here, so this is a tenth of a percent. GetOutputInks counts a
// process ink as used only above it: a conversion residue of 0.0005 cyan does not put Cyan in the
// list, 0.002 does.
constexpr double kCmmInkThreshold = 0.001;

// The /ColorSpace entry of an image stream's dictionary or a shading dictionary.
CosObj cmmColorSpaceOf(CosObj object) {
    // The one return stands after END_HANDLER, because a plain return from inside a DURING block
    // would leave its handler frame installed. The null is set again in the handler, so a raised
    // Cos error, a missing entry and an object that is neither stream nor dictionary all end in a
    // null object.
    CosObj result = CosNewNull();
    DURING
    CosObj dict = CosObjGetType(object) == CosStream ? CosStreamDict(object) : object;
    if (CosObjGetType(dict) == CosDict)
        result = CosDictGet(dict, ASAtomFromString("ColorSpace"));
    HANDLER
    result = CosNewNull();
    END_HANDLER
    return result;
}

} // namespace

// The page position is kept in pickX and pickY even when there is no colour information yet, and
// GetPickedColor later samples at exactly this point. With bit 4 of the modifiers set, the search
// goes on behind the object already selected, which reaches objects lying underneath.
void CmmData::PickAt(int x, int y, int modifiers) {
    DeviceToPage(x, y, pickX, pickY);
    if (colorInfo_)
        colorInfo_->selectObjectAt(range_.current(), pickX, pickY,
                                   (modifiers & 4) != 0 ? CMMColInfo::PickFrom::AfterSelected
                                                        : CMMColInfo::PickFrom::First);
    ShowMessages({.clearList = true});
}

// First half of a pair around every recorded edit: callers run it before they touch the object and
// endObjectChange after success. It has to come first, since the edit may replace the colour space
// entry that undo needs. On false nothing has been changed and the caller gives up.
bool CmmData::beginObjectChange(ObjectState& before) {
    if (!CheckRun() || !colorInfo_ || !colorInfo_->selected())
        return false;
    bool image = false;
    colorInfo_->selectedObject(&before.object, &image);
    before.colorSpace = cmmColorSpaceOf(before.object);
    // Without a known box the rectangle becomes all zeros, so the history entry and a later redraw
    // get defined numbers.
    if (!colorInfo_->selectedBox(before.rect))
        before.rect[0] = before.rect[1] = before.rect[2] = before.rect[3] = 0;
    return true;
}

// The selection is read again rather than taken from the state before, because the edit may have
// left another object in its place. Both objects go to the history with their colour spaces.
// Without a history the edit stands but cannot be undone.
void CmmData::endObjectChange(const ObjectState& before, const char* category) {
    if (!history_ || !colorInfo_ || !colorInfo_->selected())
        return;
    CosObj after = CosNewNull();
    bool image = false;
    colorInfo_->selectedObject(&after, &image);
    history_->push(before.object, before.colorSpace, after, cmmColorSpaceOf(after),
                   ASAtomFromString(category), before.rect);
}

bool CmmData::ConvertPickedObject() {
    ObjectState before;
    if (!beginObjectChange(before)) {
        ShowMessages({.clearList = true});
        return false;
    }
    bool image = false;
    CosObj object = CosNewNull();
    // Asked before the conversion, since the answer still decides the history category and the
    // message once the object has been converted.
    colorInfo_->selectedObject(&object, &image);
    const bool ok = colorInfo_->convertSelected(PageViews::Redrawn);
    if (ok) {
        endObjectChange(before, image ? "XObject" : "Shading");
        // The box dates from before the conversion and is widened by 10, so that the edges of the
        // old drawing are painted again too.
        InvalidatePageRect(before.rect, 10);
        if (context_)
            context_->info()->addMessage(kInfoInformation,
                                         image ? kCmmConvertedImages : kCmmConvertedObjects, "1",
                                         kInfoAddNew);
    }
    // Reached after a failure as well, so that the reasons collected during the conversion are
    // displayed.
    ShowMessages({.clearList = true});
    return ok;
}

bool CmmData::ConvertIndexedImage() {
    ObjectState before;
    if (!beginObjectChange(before))
        return false;
    const bool ok = colorInfo_->expandIndexedSelected();
    if (ok) {
        // Recorded before the message list is touched; a failed expansion leaves both the history
        // and the list as they were.
        endObjectChange(before, "XObject");
        if (context_) {
            context_->ClearMessageList();
            if (context_->reportList)
                context_->reportList->AddNarrowText(
                    kReportResult, "IDS_STAT_INDEXED_IMA_HAS_CONVERTED", ReportRepeat::Add);
        }
    }
    return ok;
}

bool CmmData::SetPickedObjectProfile(const char* path) {
    ObjectState before;
    if (!beginObjectChange(before))
        return false;
    // A null and an empty path both arrive as null, so assignProfile has a single "no profile"
    // case to tell apart from a file name.
    const bool ok = colorInfo_->assignProfile(path && *path ? path : nullptr);
    if (ok)
        endObjectChange(before, "XObject");
    return ok;
}

bool CmmData::SetImageCompression(int kind, int quality) {
    // The quality is the user's choice for the next time as well, whatever happens here.
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong("JPEGQ", quality);
    // "No change" is no recompression: an image written again without its filter would be
    // changed after all.
    if (kind == 0)
        return true;
    ObjectState before;
    if (!beginObjectChange(before))
        return false;
    const bool ok = colorInfo_->recompressSelected(kind, quality, PageViews::Redrawn);
    if (ok) {
        endObjectChange(before, "XObject");
        // Only these settings ask for a redraw. Kind 5 at quality 80 invalidates the image's box,
        // while kind 5 at quality 100 leaves the view alone. The box is fetched anew because the
        // image has just been rewritten.
        if (kind == 2 || (kind == 5 && quality < 100)) {
            double rect[4];
            if (colorInfo_->selectedBox(rect))
                InvalidatePageRect(rect, 10);
        }
        if (context_) {
            context_->ClearMessageList();
            if (context_->reportList)
                context_->reportList->AddNarrowText(
                    kReportResult, "IDS_STAT_FILTER_IMA_HAS_CHANGED", ReportRepeat::Add);
        }
    }
    return ok;
}

// The caller owns the result and has to delete it; cmmPickedSpace takes the same pointer into a
// unique_ptr. Null without colour information.
PDFImageInfo* CmmData::GetSelectedImageInfo() const {
    return colorInfo_ ? colorInfo_->getSelectedImageInfo() : nullptr;
}

bool CmmData::CanUndoObjectChange() const {
    return history_ && history_->canUndo();
}

bool CmmData::CanRedoObjectChange() const {
    return history_ && history_->canRedo();
}

// Needs the page view besides the history, which CanUndoObjectChange does not look at, so this can
// return false although an undo was offered.
bool CmmData::UndoObjectChange() {
    if (!history_ || !pageView_)
        return false;
    const bool ok = history_->undo(pageView_);
    // The parsed page no longer shows what the document holds.
    if (ok && colorInfo_)
        colorInfo_->releasePageModel();
    return ok;
}

bool CmmData::RedoObjectChange() {
    if (!history_ || !pageView_)
        return false;
    const bool ok = history_->redo(pageView_);
    // Redo alters the document just as undo does, so the parsed page is dropped here for the same
    // reason.
    if (ok && colorInfo_)
        colorInfo_->releasePageModel();
    return ok;
}

SColTable* CmmData::GetUsedInks() const {
    if (!colorInfo_)
        return nullptr;
    SColTable* inks = colorInfo_->makeUsedInkTable(nullptr);
    if (!inks)
        return nullptr;
    inks->setAllOutputs(kOutputSeparate);
    inks->sort();
    return inks;
}

// Predicts the inks after a conversion in two steps: first the process inks, then the spot colours
// that survive. The caller owns the new table; only a null input gives null. Example without spot
// mapping: Cyan and a spot "Orange" give Cyan and Orange. With mapping, Orange at 0, 0.5, 1, 0
// adds Magenta and Yellow, and stays itself only if the spot table does not send it to process.
SColTable* CmmData::GetOutputInks(const SColTable* inks) const {
    if (!inks)
        return nullptr;
    auto* out = new SColTable(20);
    const CmmPara* set = paraSet_.get();
    const int target = set ? set->targetCS : 0;
    // For these two targets the set itself names the inks, whatever colours the document uses. For
    // the others the process inks are worked out from the CMYK values of the inks present.
    if (set && (target == 2 || target == 9)) {
        set->addTargetInks(*out, context_ ? context_->info() : nullptr, nullptr,
                           CmmPara::HeldInks::Kept, CmmPara::ProcessInks::Included);
    } else {
        bool marked[4] = {};
        for (int i = 0; i < inks->getCount(); ++i) {
            const SColor* ink = inks->at(i);
            // A spot colour adds to the process inks only when the set maps spots; otherwise it
            // keeps its own plate and is added further down.
            if (!ink->IsProcessColor() && !(set && set->spotMap))
                continue;
            double cmyk[4] = {};
            if (!ink->getCMYK(cmyk))
                continue;
            for (int k = 0; k < 4; ++k)
                marked[k] = marked[k] || cmyk[k] > kCmmInkThreshold;
        }
        static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int k = 0; k < 4; ++k)
            if (marked[k] && !out->contains(kProcess[k]))
                out->addUnique(kProcess[k], -1);
    }
    if (!set || !set->spotMap) {
        // Works on a copy, because removing the process colours would otherwise alter the caller's
        // table.
        SColTable spots(*inks);
        spots.removeProcessColors();
        out->merge(spots, SColTable::Merged::All);
    } else if (spotTable_) {
        for (int i = 0; i < inks->getCount(); ++i) {
            const SColor* ink = inks->at(i);
            const SColor* mapped = ink->getName() ? spotTable_->find(ink->getName()) : nullptr;
            // A spot mapped to process is left out, as it no longer prints as an ink of its own.
            // The entry still belongs to spotTable_, so it is added as a copy; the const_cast only
            // satisfies the parameter type.
            if (mapped && mapped->getOutput() != kOutputProcess && !out->contains(ink->getName()))
                out->add(const_cast<SColor*>(mapped), SColTable::InkEntry::Copied);
        }
    }
    return out;
}

// Gives one flag for each colour space of the scan, not for each row of the profile list, which
// holds ICC spaces only. With four spaces, profiles at 1 and 3 and the second row selected, the
// result is 0, 0, 0, 1. Indices outside the scan are ignored.
std::vector<int16_t> CmmData::selectedProfileFlags() const {
    std::vector<int16_t> flags(
        colorInfo_ ? static_cast<size_t>(colorInfo_->profileSpaces().count()) : 0, 0);
    for (const ProfileEntry& entry : profiles_)
        if (entry.selected && entry.spaceIndex >= 0 &&
            static_cast<size_t>(entry.spaceIndex) < flags.size())
            flags[static_cast<size_t>(entry.spaceIndex)] = 1;
    return flags;
}

// Common body of replacing and removing; path is used only for replacing. It fails without
// touching the document when the run check refuses, there is no colour information or the profile
// list is empty.
bool CmmData::changeSelectedProfiles(const char* path, ProfileChange change) {
    const bool ready = CheckRun();
    PageRange range(0, 0);
    GetRunPageRange(range, RecordRange::AsSelected);
    if (context_)
        context_->ClearMessageList();
    bool ok = false;
    if (colorInfo_ && !profiles_.empty() && ready) {
        // Taken before the change, because the rescan below rebuilds profiles_ and the selection
        // in it is lost.
        const std::vector<int16_t> flags = selectedProfileFlags();
        ok = change == ProfileChange::Replaced ? colorInfo_->replaceProfiles(range, flags, path)
                                               : colorInfo_->removeProfiles(range, flags);
        if (ok) {
            // The parsed page goes first, then the rescan gives the profile list fresh space
            // indices. The history is emptied last, since its entries hold colour spaces from
            // before the change and undoing one would bring back a replaced or removed profile.
            colorInfo_->releasePageModel();
            Rescan(ScanMessages::Quiet);
            if (history_)
                history_->clear();
        }
    }
    ShowMessages({});
    return ok;
}

bool CmmData::ReplaceSelectedProfiles(const char* path) {
    return changeSelectedProfiles(path, ProfileChange::Replaced);
}

bool CmmData::RemoveSelectedProfiles() {
    return changeSelectedProfiles(nullptr, ProfileChange::Removed);
}

bool CmmData::ExportSelectedProfile(const char* path) {
    bool ok = false;
    if (CheckRun() && colorInfo_ && path && *path)
        for (const ProfileEntry& entry : profiles_)
            if (entry.selected) {
                // There is one target path, so only the first selected profile is written and the
                // loop ends whether or not the writing succeeded.
                ok = colorInfo_->writeProfile(entry.spaceIndex, path);
                break;
            }
    ShowMessages({.clearList = true});
    return ok;
}

// Returns null for a usable profile, otherwise the key of the message to show. A wantedKind of 12
// asks for no particular data space and applies the stricter rules at the end instead.
// isDeviceLink is optional; it is false until the profile has been read, and may be true together
// with an error key.
const char* CmmData::CheckProfile(const char* path, int wantedKind, bool* isDeviceLink) const {
    if (isDeviceLink)
        *isDeviceLink = false;
    // With an error code, exists() answers false for an unreadable path instead of throwing. The
    // code itself is not looked at.
    std::error_code ec;
    std::string file = path ? path : "";
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        // A bare name is looked for below the set's profile root, then below the ICC profile
        // folder, relative to which the editor's pages store the names they take, then among
        // the installation's profiles.
        if (file.empty())
            return "IDS_CMM_ICC_PROFILE_RD_ERR";
        std::string root;
        std::string found;
        // Root and name are joined as they stand, so the root has to bring its own trailing
        // separator.
        if (paraSet_ && paraSet_->getProfileRoot(root) && std::filesystem::exists(root + file, ec))
            found = root + file;
        else if (std::string icc = ProfileLookup().find(file); std::filesystem::exists(icc, ec))
            found = icc;
        if (found.empty())
            return "IDS_CMM_ICC_PROFILE_RD_ERR";
        file = found;
    }
    int dataSpace = 12, connection = 12;
    bool link = false;
    // A handle of its own: what it finds wrong is the answer, not a message of the run.
    AnyInfo quiet;
    CMM_Hdl probe(&quiet, "");
    if (!probe.readProfileKinds(file.c_str(), CmmProfileBytes{}, &dataSpace, &connection, &link))
        return "IDS_CMM_ICC_PROFILE_RD_ERR";
    if (isDeviceLink)
        *isDeviceLink = link;
    // The data space is compared first, so a profile of the wrong kind gets this key even if its
    // connection space is unsuitable too.
    if (wantedKind != 12 && wantedKind != dataSpace)
        return "IDS_CMM_ICC_PROFILE_WRONG_TYPE";
    // Device links are exempt: in that header field they carry the colour space of their output
    // side, not a profile connection space.
    if (!link && connection != 5 && connection != 11)
        return "IDS_CMM_ICC_CONNEC_SPAC_ERR";
    // Only the unspecific request refuses device links. A link whose data space is 2 passes with
    // wantedKind 2 and sets isDeviceLink, but is turned down with wantedKind 12.
    if (wantedKind == 12) {
        if (link)
            return "IDS_CMM_ICC_TRG_PROF_IS_DEV_LINK";
        if (dataSpace != 0 && dataSpace != 1 && dataSpace != 2 && dataSpace != 5 && dataSpace != 9)
            return "CMM_ICC_TRG_PROF_TYPE_NSUPP";
    }
    return nullptr;
}

// A null path, an unreadable profile and a profile with an empty description all give an empty
// string.
std::string CmmData::GetProfileDescription(const char* path) {
    char description[512] = {};
    if (!path || !readICCProfileDesc(path, nullptr, 0, description, nullptr))
        return std::string();
    return description;
}

// --- the picked object as the object page shows it ---

namespace {

// The mark kinds of a tagged image and their tag names.
const char* const kCmmTagNames[] = {"", "Security", "Register", "Barcode", "Unknown"};

// The picked image XObject or shading's colour space, an Indexed space's base; false when the
// pick is neither or the space does not read.
bool cmmPickedSpace(CMMColInfo* info, PDFCSpace& out) {
    if (!info || !info->selected())
        return false;
    Layer* layer = info->selected();
    // Image masks are left out because they have no colour space of their own; they are painted in
    // the current colour.
    const bool image = layer->isImageLayer() && layer->isXImage() && !layer->isImageMask();
    if (!image && !layer->isShadeLayer())
        return false;
    PDFCSpace* space = layer->getColorSpace();
    // Declared out here because space may point into it, so it has to live until the copy below
    // has been made.
    std::unique_ptr<PDFImageInfo> described;
    if (!space && image) {
        described.reset(info->getSelectedImageInfo());
        if (described)
            space = &described->colorSpace;
    }
    if (!space)
        return false;
    out.CopyFrom(*space);
    if (out.kind() == PDFCSpace::kIndexed) {
        // The base is read into a second object, since out is still the source while its base is
        // being fetched.
        PDFCSpace base;
        if (!out.getAlternate(base))
            return false;
        out.CopyFrom(base);
    }
    return out.kind() != PDFCSpace::kUnset;
}

} // namespace

LayerColor* CmmData::GetPickedColor(int32_t* bits, bool* overprint, int32_t* kind, CountAs* as,
                                    std::string* description, double* dotArea, double* area) {
    // Cleared before the early return, so both numbers are defined even when nothing is picked.
    // The other results are left untouched in that case.
    if (area)
        *area = 0;
    if (dotArea)
        *dotArea = 0;
    if (!colorInfo_ || !colorInfo_->selected())
        return nullptr;
    // From a zoom of 200 % on the colour under the point is sampled, not averaged.
    const auto sample = pageView_ && AVPageViewGetZoom(pageView_) >= 2 * 65536
                            ? Layer::ImageSample::Pixel
                            : Layer::ImageSample::FromView;
    double resolution = 0;
    LayerColor* colour = colorInfo_->colorAtPoint(pickX, pickY, bits, overprint, kind, as,
                                                  description, &resolution, sample);
    // Computed only while a dot area limit is set. The sum is a fraction: 0.9, 0.8, 0.7 and 0.6
    // give 3.0, which is 300 percent.
    if (colour && dotArea && dotAreaLimit) {
        double v[LayerColor::kMaxComponents] = {};
        colour->GetComponents(v);
        double cmyk[4] = {};
        colour->space().toCMYK(v, cmyk);
        *dotArea = cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3];
    }
    // This is the area of the object's box in square millimetres, available even if no colour was
    // found. A box of 72 by 144 points gives 25.4 × 50.8, about 1290. The absolute value covers
    // boxes with swapped corners.
    if (area) {
        double rect[4];
        if (colorInfo_->selectedBox(rect)) {
            constexpr double kMmPerPoint = 25.4 / 72.0;
            *area = std::fabs((rect[2] - rect[0]) * (rect[3] - rect[1])) * kMmPerPoint *
                    kMmPerPoint;
        }
    }
    return colour;
}

LayerColor* CmmData::PreviewColor(LayerColor& colour, CountAs as, bool* overprint, int32_t kind) {
    if (!colorInfo_)
        return nullptr;
    int32_t level = 0;
    LayerColor* preview =
        colorInfo_->convertObjectColor(colour, as, overprint, &level, nullptr, kind);
    // Errors are shown at once; warnings wait for the next display.
    if (context_ && context_->info() && context_->info()->hasErrors())
        ShowMessages({.clearList = true});
    return preview;
}

int CmmData::ComponentCount(const LayerColor* colour) {
    return colour ? colour->count() : 0;
}

// Gives the label and value of one component and, if rgb is passed, a swatch colour. CMYK, gray
// and separation swatches show that component alone; RGB and Lab swatches show the whole colour. A
// missing colour or an unhandled space gives empty text and a white swatch. A component out of
// range reads as 0.
std::string CmmData::FormatColorValue(LayerColor* colour, int component, double rgb[3]) const {
    if (rgb)
        rgb[0] = rgb[1] = rgb[2] = 1;
    if (!colour)
        return std::string();
    double v[LayerColor::kMaxComponents] = {};
    colour->GetComponents(v);
    const double value = component >= 0 && component < LayerColor::kMaxComponents ? v[component] : 0;
    PDFCSpace& space = colour->space();
    // The number in the chosen display: tenths of a percent, whole percents or 0 to 255.
    auto number = [this](double x, bool withColon) {
        // Adding 0.5 before the cut to int rounds to nearest. For 0.256 the three displays are
        // 26%, 65 and 25.6%. The fixed widths keep the numbers of successive components in line.
        char text[32];
        const char* colon = withColon ? ": " : "";
        if (displayMode == kDisplayPercent)
            std::snprintf(text, sizeof text, "%s%3d%%", colon, static_cast<int>(x * 100 + 0.5));
        else if (displayMode == kDisplayByte)
            std::snprintf(text, sizeof text, "%s%3d", colon, static_cast<int>(x * 255 + 0.5));
        else
            std::snprintf(text, sizeof text, "%s%5.1f%%", colon, x * 100);
        return std::string(text);
    };
    double cmyk[4] = {0, 0, 0, 0};
    bool cmykSwatch = true;
    std::string text;
    if (space.isCMYK()) {
        static const char* const letters[] = {"C", "M", "Y", "K"};
        text = std::string(letters[std::clamp(component, 0, 3)]) + number(value, true);
        // The other three inks stay 0, so for the colour 0, 0.4, 1, 0 component 1 reads M at 40
        // percent beside a light magenta swatch.
        cmyk[std::clamp(component, 0, 3)] = value;
    } else if (space.isRGB()) {
        static const char* const letters[] = {"R", "G", "B"};
        text = std::string(letters[std::clamp(component, 0, 2)]) + number(value, true);
        if (rgb)
            for (int i = 0; i < 3; ++i)
                rgb[i] = v[i];
        // The RGB values are already in place, and the CMYK conversion at the end would overwrite
        // them.
        cmykSwatch = false;
    } else if (space.isGray()) {
        // Gray shows the ink it takes: white is no black.
        text = "K" + number(1 - value, true);
        // A gray of 0.75 is thus shown as 25 percent K, and the swatch uses the same amount.
        cmyk[3] = 1 - value;
    } else if (space.IsSeparationOrDeviceN()) {
        ASAtom names[PDFCSpace::kMaxComponents] = {};
        space.getColorants(names);
        // The longest colorant name sets the column width: beside "Orange", "Gold" gets two spaces
        // after its colon. Taking the minimum below keeps the unsigned subtraction from wrapping
        // around.
        size_t longest = 0;
        for (int i = 0; i < space.components() && i < PDFCSpace::kMaxComponents; ++i)
            if (names[i] != ASAtomNull)
                longest = std::max(longest, std::strlen(ASAtomGetString(names[i])));
        const char* name = component >= 0 && component < PDFCSpace::kMaxComponents &&
                                   names[component] != ASAtomNull
                               ? ASAtomGetString(names[component])
                               : "";
        text = std::string(name) + ": " + std::string(longest - std::min(longest, std::strlen(name)), ' ') +
               number(value, false);
        // Only this colorant goes through the space's conversion, so the swatch shows the single
        // ink and not the mixture.
        double alone[PDFCSpace::kMaxComponents] = {};
        if (component >= 0 && component < PDFCSpace::kMaxComponents)
            alone[component] = value;
        space.toCMYK(alone, cmyk);
    } else if (space.isLab()) {
        static const char* const letters[] = {"L", "a", "b"};
        char number5[32];
        // Lab values are printed unscaled in each display mode, as they are no shares of an ink.
        // Its swatch converts all three, because one of them alone is no colour.
        std::snprintf(number5, sizeof number5, ": %5.1f", value);
        text = std::string(letters[std::clamp(component, 0, 2)]) + number5;
        space.toCMYK(v, cmyk);
    } else {
        return std::string();
    }
    if (rgb && cmykSwatch)
        cmykToRgb(cmyk, rgb);
    return text;
}

// An Indexed space is judged by its base. False also covers a pick that is neither image XObject
// nor shading, or whose space cannot be read.
bool CmmData::IsPickedSpaceDeviceLike() const {
    PDFCSpace space;
    if (!cmmPickedSpace(colorInfo_.get(), space))
        return false;
    return space.isCMYK() || space.isGray() || (space.isRGB() && !space.isLab());
}

bool CmmData::IsPickedSpaceCalibrated() const {
    PDFCSpace space;
    if (!cmmPickedSpace(colorInfo_.get(), space))
        return false;
    return space.kind() == PDFCSpace::kCalGray || space.kind() == PDFCSpace::kCalRGB ||
           (space.kind() == PDFCSpace::kICCBased && !space.isLab());
}

bool CmmData::CanConvertPick() const {
    return colorInfo_ && colorInfo_->pageModel() && colorInfo_->canConvertSelected();
}

bool CmmData::IsPickedImage() const {
    return colorInfo_ && colorInfo_->selected() && colorInfo_->selected()->isImageLayer();
}

// Narrower than IsPickedImage: masks and images that are no XObjects fail. The two tag methods
// call it first and rely on it to rule out a missing colorInfo_.
bool CmmData::IsPickedImageXObject() const {
    Layer* layer = colorInfo_ ? colorInfo_->selected() : nullptr;
    return layer && layer->isImageLayer() && layer->isXImage() && !layer->isImageMask();
}

int CmmData::GetPickedTagKind() const {
    CosObj object = CosNewNull();
    bool image = false;
    if (!IsPickedImageXObject() || !colorInfo_->selectedObject(&object, &image) || !image)
        return 0;
    char name[64] = {};
    if (!pdfGetTagName(object, name, sizeof name) || !*name)
        return 0;
    // Stops at 3 because 4 is the answer for any other name: "Barcode" gives 3, a foreign tag such
    // as "Logo" gives 4, and 0 means untagged or not taggable.
    for (int kind = 1; kind <= 3; ++kind)
        if (std::strcmp(name, kCmmTagNames[kind]) == 0)
            return kind;
    return 4;
}

// Kinds outside 1 to 4 write an empty name. Kind 4 writes "Unknown", so reading a foreign tag as 4
// and setting it again replaces its name. The change is not pushed to the object history, so
// UndoObjectChange does not take it back.
void CmmData::SetPickedTag(int kind) {
    CosObj object = CosNewNull();
    bool image = false;
    if (!IsPickedImageXObject() || !colorInfo_->selectedObject(&object, &image) || !image)
        return;
    pdfSetTagName(object, kind >= 1 && kind <= 4 ? kCmmTagNames[kind] : "");
}
