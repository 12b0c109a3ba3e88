// The geometry model's small setters: the edited page box by anchor, the fit size and format
// set, tiles, split parts, marks colour and automatic mark offset, and the proof colour. None
// touches the document.
#include "settings/geometry_data.h"

#include <cmath>
#include <cstring>

#include "base/config_file.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/page_box_set.h"
#include "settings/split_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr const char* kGeoAnchorKey = "GeoPgLoca";
// Anchors count row by row from the top left, 0 to 8: the remainder by 3 is the column (left,
// centre, right), the quotient the row (top, centre, bottom). 6 is therefore the bottom left
// corner.
constexpr int kGeoDefaultAnchor = 6;

} // namespace

// Falls back to the default when there are no global settings or the key cannot be read.
int GeometryData::GetAnchor() {
    ConfigFile* settings = GlobalSettings();
    int32_t v = kGeoDefaultAnchor;
    if (!settings || settings->GetLong(kGeoAnchorKey, v) != ConfigFile::kOk)
        return kGeoDefaultAnchor;
    return v;
}

// The anchor lives in the global settings, not in this object. Changing it moves no box; it
// changes how positions are measured and which edge stays put on resizing, so a measurement on
// show is written anew.
void GeometryData::SetAnchor(int anchor) {
    if (anchor == GetAnchor())
        return;
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong(kGeoAnchorKey, anchor);
    if (measureCount >= 1)
        ShowMeasureText();
}

// Three points in the current unit, about 1.06 mm. The tile setters use it both as the smallest
// tile and as the smallest remainder worth a tile of its own.
double GeometryData::MinPartSize() const {
    return ConvertLength(3.0, kUnitPoint, lengthUnit_);
}

void GeometryData::SetBoxKind(int kind) {
    boxKind = kind;
    // The automatic set goes only with kind 3, the trim. Any other kind falls back to the document
    // set, and the next test then copies that box in the same call.
    if (currentSet_ == kSetAutomatic && kind != 3)
        currentSet_ = kSetDocument;
    // A custom set skips the copy, so edited values survive a change of kind.
    if (currentSet_ == kSetDocument) {
        const double* box = pageBox(kind);
        for (int i = 0; i < 4; ++i)
            editedBox[i] = box[i];
    }
    // A count of exactly 0 leaves the message list alone.
    if (measureCount >= 1)
        ShowMeasureText();
    else if (measureCount < 0 && context_)
        context_->ClearMessageList();
}

// A box as wide as the media, within 0.1 of the current unit, is centred on the media whatever the
// anchor: on a media of 0 to 210, a width of 200 gives 5 to 205. Otherwise the anchored edge or
// centre stays. For a box from 20 to 120 set to 80, left gives 20 to 100, right 40 to 120 and
// centre 30 to 110.
void GeometryData::SetBoxWidth(double w) {
    const double* media = pageBoxes[0];
    const double tolerance = 0.1;
    if (std::fabs(editedBox[0] - media[0]) <= tolerance &&
        std::fabs(editedBox[2] - media[2]) <= tolerance) {
        editedBox[0] = media[0] + (media[2] - media[0] - w) / 2;
        editedBox[2] = editedBox[0] + w;
    } else {
        switch (GetAnchor() % 3) {
        case 0:
            editedBox[2] = editedBox[0] + w;
            break;
        case 2:
            editedBox[0] = editedBox[2] - w;
            break;
        default:
            editedBox[0] = (editedBox[0] + editedBox[2] - w) / 2;
            editedBox[2] = editedBox[0] + w;
            break;
        }
    }
    // Marks the box as edited, so SetBoxKind no longer overwrites it with a document box.
    currentSet_ = kSetCustom;
}

// Follows SetBoxWidth on the other axis: on a media of 0 to 297, a full-height box set to 277
// becomes 10 to 287.
void GeometryData::SetBoxHeight(double h) {
    const double* media = pageBoxes[0];
    const double tolerance = 0.1;
    if (std::fabs(editedBox[1] - media[1]) <= tolerance &&
        std::fabs(editedBox[3] - media[3]) <= tolerance) {
        editedBox[1] = media[1] + (media[3] - media[1] - h) / 2;
        editedBox[3] = editedBox[1] + h;
    } else {
        // y grows upwards, so row 2 keeps the lower edge and row 0 the upper one.
        switch (GetAnchor() / 3) {
        case 2:
            editedBox[3] = editedBox[1] + h;
            break;
        case 0:
            editedBox[1] = editedBox[3] - h;
            break;
        default:
            editedBox[1] = (editedBox[1] + editedBox[3] - h) / 2;
            editedBox[3] = editedBox[1] + h;
            break;
        }
    }
    currentSet_ = kSetCustom;
}

// Moves the box without changing its width, as the inverse of GetBoxX. On a media of 0 to 210 with
// a width of 50, x = 10 gives 10 to 60 for left, 150 to 200 for right and 90 to 140 for centre.
void GeometryData::SetBoxX(double x) {
    const double* media = pageBoxes[0];
    const double width = editedBox[2] - editedBox[0];
    switch (GetAnchor() % 3) {
    case 0:
        editedBox[0] = media[0] + x;
        break;
    case 2:
        // From the right edge x counts inwards, to the left.
        editedBox[0] = media[2] - x - width;
        break;
    default:
        editedBox[0] = (media[0] + media[2]) / 2 + x - width / 2;
        break;
    }
    editedBox[2] = editedBox[0] + width;
    currentSet_ = kSetCustom;
}

// Inverse of GetBoxY. On a media of 0 to 297 with a height of 100, y = 20 gives 20 to 120 from the
// bottom, 177 to 277 from the top and 118.5 to 218.5 from the centre.
void GeometryData::SetBoxY(double y) {
    const double* media = pageBoxes[0];
    const double height = editedBox[3] - editedBox[1];
    switch (GetAnchor() / 3) {
    case 2:
        editedBox[1] = media[1] + y;
        break;
    case 0:
        editedBox[1] = media[3] - y - height;
        break;
    default:
        editedBox[1] = (media[1] + media[3]) / 2 + y - height / 2;
        break;
    }
    editedBox[3] = editedBox[1] + height;
    currentSet_ = kSetCustom;
}

// Left and right give the distance inwards from that media edge, negative when the rectangle
// sticks out. The centre gives the offset between the two midpoints: 90 to 140 on a media of 0 to
// 210 is 10.
double GeometryData::GetBoxX(const double rect[4]) const {
    const double* media = pageBoxes[0];
    switch (GetAnchor() % 3) {
    case 0:
        return rect[0] - media[0];
    case 2:
        return media[2] - rect[2];
    default:
        return (rect[0] + rect[2] - media[0] - media[2]) / 2;
    }
}

// The top row measures downwards from the upper media edge, so 177 to 277 on a media of 0 to 297
// gives 20.
double GeometryData::GetBoxY(const double rect[4]) const {
    const double* media = pageBoxes[0];
    switch (GetAnchor() / 3) {
    case 2:
        return rect[1] - media[1];
    case 0:
        return media[3] - rect[3];
    default:
        return (rect[1] + rect[3] - media[1] - media[3]) / 2;
    }
}

void GeometryData::StoreBoxAsAdjustment() {
    if (!boxSet_)
        return;
    // Offsets are taken from the lower left media corner and do not depend on the anchor. A box
    // {10, 20, 110, 170} on a media starting at 0 is stored as 100 by 150 at 10, 20.
    boxSet_->setFormat(PageBoxSet::FormatSize::Fixed, editedBox[2] - editedBox[0],
                       editedBox[3] - editedBox[1], PageBoxSet::FormatPlace::AtOffsets,
                       editedBox[0] - pageBoxes[0][0], editedBox[1] - pageBoxes[0][1], lengthUnit_);
}

// Keeps the fit size and derives new scales from the chosen box, but only in scale mode 2. A side
// without extent keeps its former scale, which avoids a division by zero.
void GeometryData::SetScaleBox(int kind) {
    scaleBox = kind;
    if (scaleMode != 2)
        return;
    const double* box = pageBox(kind);
    const double w = box[2] - box[0], h = box[3] - box[1];
    if (w > 0)
        pageScaleX = fitWidth / w;
    if (h > 0)
        pageScaleY = fitHeight / h;
}

// In scale mode 2 the width also sets the scale. With Proportion::Kept the other axis follows: a
// box of 100 by 200 and a width of 150 give 1.5 on both axes and a fit height of 300.
void GeometryData::SetFitWidth(double w, Proportion proportion) {
    fitWidth = w;
    if (scaleMode != 2)
        return;
    const double* box = pageBox(scaleBox);
    const double width = box[2] - box[0], height = box[3] - box[1];
    if (width > 0)
        pageScaleX = w / width;
    if (proportion == Proportion::Kept && width > 0 && height > 0) {
        pageScaleY = pageScaleX;
        fitHeight = pageScaleY * height;
    }
}

// Sets the other members directly and does not call SetFitWidth, so the two setters cannot call
// each other in a circle. A box of 100 by 200 and a height of 100 give 0.5 and a fit width of 50.
void GeometryData::SetFitHeight(double h, Proportion proportion) {
    fitHeight = h;
    if (scaleMode != 2)
        return;
    const double* box = pageBox(scaleBox);
    const double width = box[2] - box[0], height = box[3] - box[1];
    if (height > 0)
        pageScaleY = h / height;
    if (proportion == Proportion::Kept && width > 0 && height > 0) {
        pageScaleX = pageScaleY;
        fitWidth = pageScaleX * width;
    }
}

// An index outside the list means no set: the present sizes are applied again to refresh the
// scales. A set that does not load, or whose FS is not set, also returns false but leaves sizes
// and formatSet as they were.
bool GeometryData::SelectFormatSet(int index) {
    if (index < 0 || index >= static_cast<int>(setNames_.size())) {
        SetFitWidth(fitWidth, Proportion::Free);
        SetFitHeight(fitHeight, Proportion::Free);
        formatSet = -1;
        return false;
    }
    PageBoxSet set;
    const std::string path = GetSettingsFolder() + setNames_[static_cast<size_t>(index)];
    if (!set.load(path.c_str()) || !set.FS)
        return false;
    const double w = ConvertLength(set.W, kUnitPoint, lengthUnit_);
    const double h = ConvertLength(set.H, kUnitPoint, lengthUnit_);
    const double* box = pageBox(scaleBox);
    const double bw = box[2] - box[0], bh = box[3] - box[1];
    // The format follows the orientation of the measured box.
    if (bw == bh || (w >= h) == (bh <= bw)) {
        // Free keeps the first setter from altering the size that the second one sets.
        SetFitWidth(w, Proportion::Free);
        SetFitHeight(h, Proportion::Free);
    } else {
        // A set of 210 by 297 on a box of 420 by 297 is turned and becomes 297 by 210.
        SetFitWidth(h, Proportion::Free);
        SetFitHeight(w, Proportion::Free);
    }
    formatSet = index;
    return true;
}

// Raises the width to the smallest part size, then spreads a sliver over the whole tiles. On a
// trim 100 mm wide, 33 leaves 1 mm over, below the least 1.06, so the tile becomes 33.33. A width
// of 30 leaves 10 mm and stays.
void GeometryData::SetTileWidth(double w) {
    const double least = MinPartSize();
    if (w < least)
        w = least;
    tileWidth = w;
    const double d = pageBoxes[3][2] - pageBoxes[3][0];
    if (w < d) {
        // At least 1, because w is smaller than d here, so the division below is defined.
        const double n = std::floor(d / w);
        if (d - n * w < least)
            tileWidth = d / n;
    }
}

// The same rule on the trim height: 66.5 on 200 mm leaves 0.5 and becomes 66.67.
void GeometryData::SetTileHeight(double h) {
    const double least = MinPartSize();
    if (h < least)
        h = least;
    tileHeight = h;
    const double d = pageBoxes[3][3] - pageBoxes[3][1];
    if (h < d) {
        const double n = std::floor(d / h);
        if (d - n * h < least)
            tileHeight = d / n;
    }
}

// Unlike SelectFormatSet, this never turns the set to match the page.
bool GeometryData::SelectTileSet(int index) {
    if (index < 0 || index >= static_cast<int>(setNames_.size())) {
        SetTileWidth(tileWidth);
        SetTileHeight(tileHeight);
        tileSet = -1;
        return false;
    }
    PageBoxSet set;
    const std::string path = GetSettingsFolder() + setNames_[static_cast<size_t>(index)];
    if (!set.load(path.c_str()) || !set.FS)
        return false;
    SetTileWidth(ConvertLength(set.W, kUnitPoint, lengthUnit_));
    SetTileHeight(ConvertLength(set.H, kUnitPoint, lengthUnit_));
    tileSet = index;
    return true;
}

// Without split data the count is 2, which PairingApplies then reads as a split into two.
int GeometryData::GetSplitCount() const {
    return split_ ? split_->partCount() : 2;
}

int GeometryData::GetSplitMirror() const {
    return split_ ? split_->mirrorMode() : 0;
}

void GeometryData::SetSplitMirror(int m) {
    if (split_)
        split_->setMirrorMode(m);
}

// Changing the mode always returns to splitting across, which also refits the parts to the trim
// width.
void GeometryData::SetSplitMode(int m) {
    splitMode = m;
    SetSplitAcross(true);
}

void GeometryData::SetSplitAcross(bool across) {
    splitAcross = across;
    if (!split_)
        return;
    // When not splitting across, the parts are fitted to the trim height.
    const double* trim = pageBoxes[3];
    split_->FitToWidth(across ? trim[2] - trim[0] : trim[3] - trim[1]);
}

// Returns the count split_ settled on, which callers should use in place of n. Without split data
// n comes back unchanged.
int GeometryData::SetSplitCount(int n) {
    if (!split_)
        return n;
    return split_->SetPartCount(n);
}

void GeometryData::SetSplitSize(int i, double size) {
    if (split_)
        split_->SetPartSize(i, size, GetCurrentPage());
}

// Mode 0 asks the split data. Mode 1 has one size, at index 0, twice the trim extent: 420 for a
// trim 210 wide. Everything else is 0.
double GeometryData::GetSplitSize(int i) const {
    if (splitMode == 0 && split_)
        return split_->GetPartSize(i, GetCurrentPage());
    if (splitMode == 1 && i == 0) {
        const double* trim = pageBoxes[3];
        return 2 * (splitAcross ? trim[2] - trim[0] : trim[3] - trim[1]);
    }
    return 0;
}

// In mode 0 only a split across into exactly two parts pairs; any other mode pairs whenever there
// is a document.
bool GeometryData::PairingApplies() const {
    return doc_ && (splitMode != 0 || (splitAcross && GetSplitCount() == 2));
}

void GeometryData::SetMarkColor(const char* name) {
    if (!name || (markColor_ && markColor_->getName() && strcmp(markColor_->getName(), name) == 0))
        return;
    // "All" is built here and does not have to be in markColors_.
    if (strcmp(name, "All") == 0) {
        markColor_ = std::make_unique<SColor>("All", 5, 0, nullptr, 0.0);
        return;
    }
    SColor* found = markColors_ ? markColors_->find(name) : nullptr;
    // The name is compared once more, so only an exact match is taken. An unknown name leaves the
    // present colour in place.
    if (found && found->getName() && strcmp(found->getName(), name) == 0)
        markColor_ = std::make_unique<SColor>(*found, true);
}

// Switching on takes effect at once; switching off leaves the offsets at their last values.
void GeometryData::SetAutoMarkOffset(bool on) {
    autoMarkOffset = on;
    UpdateAutoMarkOffset();
}

void GeometryData::UpdateAutoMarkOffset() {
    const double t = ConvertLength(0.1, kUnitPoint, lengthUnit_);
    if (!autoMarkOffset)
        return;
    const double* media = pageBoxes[0];
    const double* bleed = pageBoxes[2];
    const double* trim = pageBoxes[3];
    bool bleedIsMedia = true;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(bleed[i] - media[i]) > t)
            bleedIsMedia = false;
    // A bleed box equal to the media on all edges, within 0.1 point, says nothing about the bleed,
    // so the offsets stay.
    if (bleedIsMedia)
        return;
    // The widest bleed beyond the trim wins: 3, 3, 3 and 5 mm give 5 for both offsets. Starting at
    // 0 ignores edges where the bleed lies inside the trim.
    double d = 0;
    d = std::max(d, trim[0] - bleed[0]);
    d = std::max(d, trim[1] - bleed[1]);
    d = std::max(d, bleed[2] - trim[2]);
    d = std::max(d, bleed[3] - trim[3]);
    if (d > t)
        trimMarkOffset = regMarkOffset = d;
}

// Never returns null; without a colour the result is an empty string and cmyk is left untouched. A
// colour that has no CMYK values gives four zeros.
const char* GeometryData::GetProofColor(double* cmyk) const {
    SColor* colour = proofColors_ && proofColors_->getCount() > 0 ? proofColors_->at(0) : nullptr;
    if (!colour)
        return "";
    if (cmyk && !colour->getCMYK(cmyk))
        for (int i = 0; i < 4; ++i)
            cmyk[i] = 0;
    return colour->getName() ? colour->getName() : "";
}

// Changes the first proof colour in place and creates none. A null argument leaves that half as it
// was.
void GeometryData::SetProofColor(const char* name, const double* cmyk) {
    SColor* colour = proofColors_ && proofColors_->getCount() > 0 ? proofColors_->at(0) : nullptr;
    if (!colour)
        return;
    if (name)
        colour->setName(name);
    if (cmyk)
        colour->setCMYK(cmyk);
}

bool GeometryData::IsProofColorUsed() {
    const char* name = GetProofColor(nullptr);
    if (!tool_ || !*name)
        return false;
    PageRange range(0, 0);
    // Only the pages of the first record are searched.
    GetRunPageRange(range, RecordRange::FirstRecord);
    for (int k = 0; k < range.count(); ++k) {
        // A fresh table for each page lets the search stop at the first page that uses the colour.
        SColTable used;
        const int p = range.pageAt(k);
        tool_->fillColorTable(&used, p, p, InkOutput::Own);
        for (int i = 0; i < used.getCount(); ++i)
            if (used.at(i)->getName() && strcmp(used.at(i)->getName(), name) == 0)
                return true;
    }
    return false;
}

// Either snapshot is enough: the one in boxSet_, which ApplyBleed takes, or pagesSnapshot_.
bool GeometryData::HasUndo() const {
    return (boxSet_ && boxSet_->hasSnapshot()) || pagesSnapshot_ != nullptr;
}
