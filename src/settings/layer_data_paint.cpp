// LayerData: the colour list of the page, the fill, stroke and edit colours, paint on and off,
// fill rule, rendering intent, overprint, transparency and the line style with its dashes.
// Each change goes into the summary state and from there to every selected object.
#include "settings/layer_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_text_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// The colour-space order of the list: CMYK family, gray, RGB, Lab; device, calibrated, ICC.
int layerSpaceRank(PDFCSpace& s) {
    // The rank is family times 3 plus the kind within the family, so families never mix in the
    // sort: device gray gives 1 * 3 + 0 = 3 and ICC-based RGB gives 2 * 3 + 2 = 8. A space that
    // none of the tests recognises keeps family 4 and goes behind the rest.
    int family = 4;
    if (s.isCMYK())
        family = 0;
    else if (s.isGray())
        family = 1;
    else if (s.isRGB())
        family = 2;
    else if (s.isLab())
        family = 3;
    const int kind = s.kind();
    const int within = s.isDevice() ? 0 : kind == PDFCSpace::kICCBased ? 2 : 1;
    return family * 3 + within;
}

// Travels through the void pointer of forEachSelected to layerDataApplyState. It borrows the
// summary by pointer, so it is built on the stack for a single pass. A set bit in keep means that
// the object holds on to its own value for that part.
struct LayerApply {
    const PDFGState* summary;
    SummaryMasks keep;
    CosDoc doc;
};

// The object's own state in force with the summary's parts that are not kept.
bool layerDataApplyState(void* data, PDFLayer* l) {
    const auto* a = static_cast<const LayerApply*>(data);
    PDFGState g;
    // The object's full state is read first and written back whole at the end, so the parts named
    // in keep return unchanged.
    l->getGraphicsState(g);
    const PDFGState& s = *a->summary;
    // In the color mask 0x1 stands for the fill, 0x2 for the stroke and 0x4 for the rendering
    // intent. A keep value of 0x6 therefore replaces the fill alone.
    if (!(a->keep.color & 0x1))
        g.color.copyFill(s.color);
    if (!(a->keep.color & 0x2))
        g.color.copyStroke(s.color);
    if (!(a->keep.color & 0x4)) {
        g.color.intent = s.color.intent;
        g.color.intentNumber = s.color.intentNumber;
    }
    // Line and ext are taken or kept in one piece: any set bit in their mask keeps the whole part
    // of the object, and 0 replaces all of it.
    if (!a->keep.line)
        g.line = s.line;
    if (!a->keep.ext)
        g.ext = s.ext;
    l->setGraphicsState(g, a->doc);
    return true;
}

// Render modes when the fill or the stroke is switched on or off.
int layerRenderModeFor(int mode, bool fill, bool on) {
    // The numbers are PDF text render modes. Switching a side off turns its plain mode into the
    // other side's instead of into invisible text: fill off changes 0 to 1. Switching a side on
    // adds it, so 1 becomes 2 and 3, invisible, becomes 0. Modes without a case pass through
    // unchanged.
    if (fill)
        return on ? (mode == 3   ? 0
                     : mode == 1 ? 2
                     : mode == 5 ? 6
                                 : mode)
                  : (mode == 0   ? 1
                     : mode == 2 ? 1
                     : mode == 6 ? 5
                                 : mode);
    return on ? (mode == 3   ? 1
                 : mode == 0 ? 2
                 : mode == 4 ? 6
                             : mode)
              : (mode == 1   ? 0
                 : mode == 2 ? 0
                 : mode == 6 ? 4
                             : mode);
}

// The layer must be a text layer, since the cast is unchecked; setPaintSideOn tests the kind
// before it calls. The own text state has to be made before its pointer is fetched. False also
// covers the case where the mode was already right.
bool layerSetRenderMode(PDFLayer* l, int mode) {
    auto* text = static_cast<PDFTextLayer*>(l);
    if (!text->makeOwnTextState())
        return false;
    PDFTextState* ts = text->ownTextState();
    if (!ts || ts->renderMode == mode)
        return false;
    ts->renderMode = static_cast<ASInt16>(mode);
    return true;
}

} // namespace

// Both lists are built anew, so list indices from before the call no longer hold. Without a tool
// the lists stay without spaces and document inks, and the list count still includes the Lab
// entry.
void LayerData::BuildColorLists() {
    spaces_.clear();
    inks_ = std::make_unique<SColTable>(20);
    if (!tool_)
        return;
    const int n = GetCurrentPage();
    PDFCSpaceSet found(20);
    PDPage pd = nullptr;
    // An exception raised while the resources are read ends the scan, and the list is then built
    // from whatever was found up to that point.
    DURING
    pd = PDDocAcquirePage(tool_->getPDDoc(), n);
    CosObj resources = CosDictGetKeyString(PDPageGetCosObj(pd), "Resources");
    found.scanResources(resources);
    HANDLER
    END_HANDLER
    if (pd)
        PDPageRelease(pd);
    inks_->addProcessColors();
    const int pages = tool_->numPages();
    if (pages > 0)
        tool_->fillColorTable(inks_.get(), 0, pages - 1, InkOutput::Own);
    inks_->sort();
    // All and None are added after the sort, so they are not sorted in among the other inks. The
    // contains tests avoid a second entry when the document already uses these names.
    const double all[4] = {1, 1, 1, 1};
    const double none[4] = {0, 0, 0, 0};
    if (!inks_->contains("All"))
        inks_->add(std::make_unique<SColor>("All", 0, 4, all, 0.0));
    if (!inks_->contains("None"))
        inks_->add(std::make_unique<SColor>("None", 0, 4, none, 0.0));
    // The three device spaces are offered whatever the page uses; the loop below adds just the
    // calibrated and ICC ones.
    spaces_.push_back(std::make_unique<PDFCSpace>(PDFCSpace::kDeviceCMYK));
    spaces_.push_back(std::make_unique<PDFCSpace>(PDFCSpace::kDeviceRGB));
    spaces_.push_back(std::make_unique<PDFCSpace>(PDFCSpace::kDeviceGray));
    for (int i = 0; i < found.count(); ++i) {
        PDFCSpace* s = found.space(i);
        if (!s)
            continue;
        // An indexed space stands for its base, because a palette index is no colour one could
        // pick. One whose base can't be read is passed over.
        PDFCSpace base;
        PDFCSpace* use = s;
        if (s->kind() == PDFCSpace::kIndexed) {
            if (!s->getAlternate(base) || base.kind() == PDFCSpace::kUnset)
                continue;
            use = &base;
        }
        const int kind = use->kind();
        // Device kinds are already in the list, and inks are offered through inks_, so both drop
        // out here along with patterns.
        if (kind != PDFCSpace::kCalGray && kind != PDFCSpace::kCalRGB && kind != PDFCSpace::kLab &&
            kind != PDFCSpace::kICCBased)
            continue;
        // Lab has one fixed entry of its own right after the spaces, so Lab spaces from the page
        // are not listed again.
        if (use->isLab())
            continue;
        bool listed = false;
        for (auto& have : spaces_)
            listed = listed || have->isSame(use->name(), use->object());
        if (listed)
            continue;
        // The entry needs an object of its own, because found and base are locals and go away
        // before the list is used.
        auto copy = std::make_unique<PDFCSpace>();
        copy->read(use->name(), use->object());
        spaces_.push_back(std::move(copy));
    }
    // The sort is stable, so spaces of equal rank, such as two ICC RGB profiles, stay in the order
    // in which they were found.
    std::stable_sort(spaces_.begin(), spaces_.end(),
                     [](const std::unique_ptr<PDFCSpace>& a, const std::unique_ptr<PDFCSpace>& b) {
                         return layerSpaceRank(*a) < layerSpaceRank(*b);
                     });
}

// The list is laid out as spaces, one Lab entry, then inks. With 4 spaces and 6 inks the count is
// 11: 0 to 3 are spaces, 4 is Lab and 5 to 10 are inks. GetColorListText and SetColorByIndex split
// the index in the same way, so the three must change together.
int LayerData::GetColorListCount() const {
    return static_cast<int>(spaces_.size()) + 1 + (inks_ ? inks_->getCount() : 0);
}

const char* LayerData::GetColorListText(int i) {
    const int c = colorSpaceCount();
    const int k = inks_ ? inks_->getCount() : 0;
    if (i < 0)
        return nullptr;
    if (i < c)
        return GetColorSpaceName(*spaces_[static_cast<size_t>(i)]);
    if (i == c) {
        const char* t = lookup("IDS_CMM_UsesLab");
        return CopyToTextBuffer(t ? t : "");
    }
    if (i <= c + k)
        return GetInkText(i - c - 1);
    return nullptr;
}

// Takes an index into inks_, not into the whole list. All and None are reserved colorant names in
// PDF and are shown with a looked-up text; SetColorFromInk works with the raw name, so this text
// must not be used to find an ink.
const char* LayerData::GetInkText(int ink) {
    SColor* color = inks_ && ink >= 0 && ink < inks_->getCount() ? inks_->at(ink) : nullptr;
    const char* name = color ? color->getName() : nullptr;
    if (!name)
        return nullptr;
    if (std::strcmp(name, "All") == 0 || std::strcmp(name, "None") == 0) {
        const char* t = lookup(name[0] == 'A' ? "IDS_CMM_UsesAll" : "IDS_STAT_SPOT_NONE");
        return CopyToTextBuffer(t ? t : "");
    }
    return CopyToTextBuffer(name);
}

// Hands out pointers straight into the summary or the edit colour, so writing through them changes
// that state. For fill and stroke it also clears the side's bit in masks_, without which
// applyColor would keep each object's old colour. Target 2 has no mask bit.
bool LayerData::colorSpaceOfTarget(int target, PDFCSpace*& space, ASFixed*& values) {
    if (target == 0) {
        space = &summary_.color.fillSpace;
        values = summary_.color.fill;
        masks_.color &= ~0x1;
    } else if (target == 1) {
        space = &summary_.color.strokeSpace;
        values = summary_.color.stroke;
        masks_.color &= ~0x2;
    } else if (target == 2) {
        space = &editSpace_;
        values = editValues_;
    } else {
        return false;
    }
    return true;
}

// Only writes to the objects. beginChange, recordUndo and the redraw are up to the caller, as in
// storeSummary and setPaintSideOn.
void LayerData::applySummary(SummaryMasks keep) {
    PDFLayerList* list = layerList();
    if (!list || !tool_)
        return;
    LayerApply a{&summary_, keep, tool_->getCosDoc()};
    list->forEachSelected(layerDataApplyState, &a);
}

// A side that is switched off gets its new colour in the summary alone, and the objects stay as
// they are.
void LayerData::applyColor(int target) {
    if (!tool_ || selected_ <= 0 || !edit_)
        return;
    if ((target == 0 && !fillOn_) || (target == 1 && !strokeOn_))
        return;
    SummaryMasks keep;
    // The constant keeps the other side and the intent: 0x6 for the fill, 0x5 for the stroke. Bits
    // still set in masks_ are kept too, so the side's own bit must be cleared before this call.
    keep.color = static_cast<ASUns16>(masks_.color | (target == 0 ? 0x6 : 0x5));
    keep.line = 0x3f;
    keep.ext = 0x7f;
    keep.text = 0xff;
    storeSummary(keep);
}

// The order matters: the undo record is taken while the objects still have their old state, and
// the redraw follows the change. With nothing selected or editing off, the new value lives on in
// the summary only.
void LayerData::storeSummary(SummaryMasks keep) {
    if (selected_ > 0 && edit_ && beginChange()) {
        recordUndo(box_);
        applySummary(keep);
        RedrawSelection(box_, {.store = true});
    }
}

bool LayerData::SetColorByIndex(int target, int index) {
    const int c = colorSpaceCount();
    const int k = inks_ ? inks_->getCount() : 0;
    if (index < 0)
        return false;
    // With 4 spaces, index 4 selects Lab and index 5 becomes ink 0. No values are passed, so
    // SetColorSpace converts the present colour where it can.
    if (index < c)
        return SetColorSpace(target, *spaces_[static_cast<size_t>(index)], nullptr);
    if (index == c)
        return SetColorByKind(target, 5, nullptr, nullptr);
    if (index <= c + k)
        return SetColorFromInk(target, index - c - 1);
    return false;
}

// Kinds 0 to 2 go directly to the PDFCSpace constructor, 5 builds a Lab space and 8 looks up an
// ink by name; anything else is refused. Null values ask for a conversion of the present colour.
bool LayerData::SetColorByKind(int target, int kind, const char* inkName, const double* values) {
    if (kind >= 0 && kind <= 2) {
        PDFCSpace s(kind);
        return SetColorSpace(target, s, values);
    }
    if (kind == 5) {
        if (!tool_)
            return false;
        PDFCSpace lab;
        // The white point is D50, and a and b each run from -128 to 127.
        const double white[3] = {0.9642, 1.0, 0.8249};
        const double range[4] = {-128, 127, -128, 127};
        lab.makeCIEBased(tool_->getCosDoc(), PDFCSpace::kLab, white, range);
        return SetColorSpace(target, lab, values);
    }
    if (kind == 8 && inkName && *inkName && inks_ && tool_) {
        SColor* ink = inks_->find(inkName);
        // An unknown name is entered in the table first. The table takes ownership of the new ink,
        // so the pointer is fetched again with find. The ink's colour space is made on first use
        // and reused afterwards.
        if (!ink) {
            inks_->add(std::make_unique<SColor>(inkName, 0, 0, nullptr, 0.0));
            ink = inks_->find(inkName);
        }
        if (!ink || (!ink->getColorSpace() && !ink->makeColorSpace(tool_->getCosDoc())))
            return false;
        PDFCSpace* s = ink->getColorSpace();
        return s && SetColorSpace(target, *s, values);
    }
    return false;
}

// The definition is copied into inks_ before the call by name, so that SetColorByKind finds it
// instead of entering a bare ink with just the name. If an ink of that name is already listed, the
// listed one is used.
bool LayerData::SetColorFromDefinition(int target, const SColor& ink) {
    const char* name = ink.getName();
    if (!inks_ || !name || !*name || (target != 0 && target != 1))
        return false;
    if (!inks_->find(name))
        inks_->add(std::make_unique<SColor>(ink, false));
    return SetColorByKind(target, 8, name, nullptr);
}

bool LayerData::SetColorFromInk(int target, int index) {
    if (!inks_ || index < 0 || index >= inks_->getCount())
        return false;
    SColor* ink = inks_->at(index);
    if (!ink || !ink->getName())
        return false;
    return SetColorByKind(target, 8, ink->getName(), nullptr);
}

// Changes space and values of one target together. If v is given it must hold as many numbers as s
// has components; if it is null, the present colour is carried over. The result reports a fill or
// stroke change, so target 2 gets its new edit colour but returns false.
bool LayerData::SetColorSpace(int target, PDFCSpace& s, const double* v) {
    PDFCSpace* space = nullptr;
    ASFixed* values = nullptr;
    if (!colorSpaceOfTarget(target, space, values))
        return false;
    // A pattern is not replaced by a plain colour here. The same space without new values would
    // change nothing, so no undo step is made for it.
    if (space->kind() == PDFCSpace::kPattern || (!v && space->isEqual(s)))
        return false;
    // The old values are saved before put overwrites them. For the same reason each branch copies
    // the new space last, since toCMYK must still read the values by the old one.
    double current[32];
    for (int i = 0; i < 32; ++i)
        current[i] = LayerFixedValue(values[i]);
    auto put = [values](const double* src, int n) {
        for (int i = 0; i < n; ++i)
            values[i] = DoubleToFixed(src[i]);
    };
    double cmyk[4];
    // Separation and DeviceN spaces are held back even where isCMYK is true, so that their numbers
    // are treated as tints further down.
    if (s.isCMYK() && !s.IsSeparationOrDeviceN()) {
        if (v) {
            put(v, 4);
        } else if (!space->isCMYK() || space->IsSeparationOrDeviceN()) {
            space->toCMYK(current, cmyk);
            put(cmyk, 4);
        }
        space->CopyFrom(s);
    } else if (s.isRGB()) {
        // Within one family the numbers stay as they are: going from device RGB to an ICC RGB
        // space keeps all three components. Only a change of family converts.
        if (v) {
            put(v, 3);
        } else if (!space->isRGB()) {
            // CMYK is the common step between families, so a gray value goes to CMYK and from
            // there to RGB.
            double rgb[3];
            space->toCMYK(current, cmyk);
            cmykToRgb(cmyk, rgb);
            put(rgb, 3);
        }
        space->CopyFrom(s);
    } else if (s.isGray()) {
        if (v) {
            put(v, 1);
        } else if (!space->isGray()) {
            space->toCMYK(current, cmyk);
            const double g = cmykToGray(cmyk);
            put(&g, 1);
        }
        space->CopyFrom(s);
    } else if (s.IsSeparationOrDeviceN()) {
        const int n = std::min(s.components(), 32);
        // Tints can't be derived from another kind of colour, so a new ink starts at full
        // strength, 1.0 for each component. Between two ink spaces of equal size the tints stay:
        // 0.4 of one ink becomes 0.4 of the other.
        if (v || !space->IsSeparationOrDeviceN() || space->components() != s.components()) {
            for (int i = 0; i < n; ++i)
                values[i] = v ? DoubleToFixed(v[i]) : fixedOne;
        }
        space->CopyFrom(s);
    } else if (s.isLab()) {
        if (v) {
            put(v, 3);
        } else if (!space->isLab()) {
            // Lab is reached by the longest chain: old space to CMYK, to RGB, to XYZ, to Lab.
            double rgb[3], xyz[3], lab[3];
            space->toCMYK(current, cmyk);
            cmykToRgb(cmyk, rgb);
            rgbToXyz(rgb, xyz);
            xyzToLab(xyz, lab);
            put(lab, 3);
        }
        space->CopyFrom(s);
    } else {
        if (context_)
            ShowMessages({});
        return false;
    }
    if (target == 0 || target == 1)
        applyColor(target);
    if (context_)
        ShowMessages({});
    return target == 0 || target == 1;
}

// Sets new numbers in the present fill space, so v must hold as many values as that space has
// components. The mask bit is cleared before applyColor, which would otherwise keep each object's
// own fill.
bool LayerData::SetFillValues(const double* v) {
    const int n = std::clamp(summary_.color.fillSpace.components(), 0, 32);
    for (int i = 0; i < n; ++i)
        summary_.color.fill.edit()[i] = DoubleToFixed(v[i]);
    masks_.color &= ~0x1;
    applyColor(0);
    return true;
}

bool LayerData::SetStrokeValues(const double* v) {
    const int n = std::clamp(summary_.color.strokeSpace.components(), 0, 32);
    for (int i = 0; i < n; ++i)
        summary_.color.stroke.edit()[i] = DoubleToFixed(v[i]);
    masks_.color &= ~0x2;
    applyColor(1);
    return true;
}

// Returns the number of components written, at most 32, so a buffer of 32 fits any space.
int LayerData::GetFillValues(double* out) const {
    const int n = std::clamp(summary_.color.fillSpace.components(), 0, 32);
    for (int i = 0; i < n; ++i)
        out[i] = LayerFixedValue(summary_.color.fill[i]);
    return n;
}

int LayerData::GetStrokeValues(double* out) const {
    const int n = std::clamp(summary_.color.strokeSpace.components(), 0, 32);
    for (int i = 0; i < n; ++i)
        out[i] = LayerFixedValue(summary_.color.stroke[i]);
    return n;
}

int LayerData::GetEditValues(double* out) const {
    const int n = std::clamp(editSpace_.components(), 0, 32);
    for (int i = 0; i < n; ++i)
        out[i] = LayerFixedValue(editValues_[i]);
    return n;
}

// The caller owns the result, which has an empty name. Lab and RGB keep their own numbers;
// everything else, gray and inks included, is turned into CMYK, so the ink itself is not carried
// along.
std::unique_ptr<SColor> LayerData::MakeColor(bool fill) {
    PDFCSpace& space = fill ? summary_.color.fillSpace : summary_.color.strokeSpace;
    const ASFixed* fixed = fill ? summary_.color.fill : summary_.color.stroke;
    double v[32] = {};
    const int n = std::clamp(space.components(), 0, 32);
    for (int i = 0; i < n; ++i)
        v[i] = LayerFixedValue(fixed[i]);
    auto color = std::make_unique<SColor>();
    if (space.isLab()) {
        double white[3] = {0.9505, 1, 1.089}, black[3] = {0, 0, 0},
               range[4] = {-100, 100, -100, 100};
        space.getLabParams(white, black, range);
        color->setLab(v, white, range, black);
    } else if (space.isRGB()) {
        color->setRGB(v);
    } else {
        double cmyk[4] = {0, 0, 0, 0};
        space.toCMYK(v, cmyk);
        color->setCMYK(cmyk);
    }
    color->setName("");
    return color;
}

// Shared by SetFillOn and SetStrokeOn, which supply just the change of the path flags. The on flag
// is stored before the checks, so it also changes with nothing selected; in the early return the
// result says whether there is a selection.
bool LayerData::setPaintSideOn(PaintSide side, bool on,
                               const std::function<void(PDFPathLayer& path)>& paintPath) {
    const bool fill = side == PaintSide::Fill;
    (fill ? fillOn_ : strokeOn_) = on;
    PDFLayerList* list = layerList();
    if (!list || selected_ <= 0 || !edit_)
        return selected_ > 0;
    if (!beginChange())
        return false;
    recordUndo(box_);
    const std::vector<PDFLayer*> chosen = selectedLayers();
    for (PDFLayer* l : chosen) {
        // Objects that already paint this side as wanted are left alone, so their fill rule or
        // render mode is not rewritten.
        if ((fill ? l->isFilled() : l->isStroked()) == on)
            continue;
        if (l->getKind() == PDFLayer::kPath) {
            paintPath(*static_cast<PDFPathLayer*>(l));
        } else if (l->getKind() == PDFLayer::kText) {
            const PDFTextState* ts = l->findTextState();
            if (ts)
                layerSetRenderMode(l, layerRenderModeFor(ts->renderMode, fill, on));
        }
    }
    // A side turned on over several objects takes the summary's paint of that side.
    if (fill) {
        masks_.color &= ~0x1;
        // With the fill bit just cleared, the keep mask lets the fill colour through and holds the
        // stroke and the intent. A single object is left with its own fill.
        if (on && selected_ > 1)
            applySummary(SummaryMasks{static_cast<ASUns16>(masks_.color | 0x6), 0x3f, 0x7f, 0xff});
    } else {
        masks_.color &= ~0x2;
        // A stroke brings its line style along, so the line mask is 0 here, and width, joins and
        // dashes of the summary go to the objects with the colour.
        masks_.line = 0;
        if (on && selected_ > 1)
            applySummary(SummaryMasks{static_cast<ASUns16>(masks_.color | 0x5), 0, 0x7f, 0xff});
    }
    RedrawSelection(box_, {.store = true});
    return true;
}

bool LayerData::SetFillOn(bool on) {
    return setPaintSideOn(PaintSide::Fill, on, [on](PDFPathLayer& path) {
        ASInt32 f = path.paintFlags();
        // 0x02 is the stroke, 0x04 and 0x08 are the two fill bits. Switching the fill off clears
        // both and sets the stroke, so that the path is still painted: 0x08 becomes 0x02.
        f = on ? (f | 0x08) : ((f & ~0x0c) | 0x02);
        path.setPaintFlags(f);
    });
}

bool LayerData::SetStrokeOn(bool on) {
    return setPaintSideOn(PaintSide::Stroke, on, [on](PDFPathLayer& path) {
        if (on) {
            // In PDF the matrix in force also scales the line width, so a matrix other than
            // identity is absorbed into the path before it gains a stroke.
            const double* m = path.findMatrix();
            if (m && !isIdentityMatrix(m))
                path.absorbMatrix();
            path.setPaintFlags(path.paintFlags() | 0x02);
        } else {
            ASInt32 f = path.paintFlags() & ~0x02;
            // A path that had only a stroke gets a fill instead of ending up unpainted: 0x02
            // becomes 0x08, while 0x06 becomes 0x04.
            if (!(f & 0x0c))
                f |= 0x08;
            path.setPaintFlags(f);
        }
    });
}

// The rule comes back through out; the result says whether a fill rule applies to the selection.
// For a single path that is so if it is filled or used as a clip.
bool LayerData::GetEvenOdd(int* out) {
    refreshEvenOdd();
    if (out)
        *out = evenOdd_;
    if (selected_ == 0)
        return true;
    if (selected_ == 1 && first_ && first_->getKind() == PDFLayer::kPath)
        return first_->isFilled() || first_->isClip();
    if (!first_)
        return fillOn_;
    return false;
}

bool LayerData::SetEvenOdd(bool evenOdd) {
    evenOdd_ = evenOdd ? 1 : 0;
    if (selected_ != 1 || !first_ || first_->getKind() != PDFLayer::kPath || !edit_)
        return false;
    auto* path = static_cast<PDFPathLayer*>(first_);
    const ASInt32 old = path->paintFlags();
    ASInt32 f = old;
    // Fill and clip each have a pair of bits, 0x04 and 0x08 for the fill, 0x10 and 0x20 for the
    // clip, the higher one meaning even-odd. A path with 0x14 becomes 0x28, and bits outside the
    // pairs stay.
    if (evenOdd) {
        if (f & 0x04)
            f = (f & ~0x04) | 0x08;
        if (f & 0x10)
            f = (f & ~0x10) | 0x20;
    } else {
        if (f & 0x08)
            f = (f & ~0x08) | 0x04;
        if (f & 0x20)
            f = (f & ~0x20) | 0x10;
    }
    // The comparison comes first, so an unchanged rule starts no change. first_ is tested and read
    // again after beginChange, as the pointer taken before may no longer be current.
    if (f == old || !beginChange() || !first_)
        return false;
    path = static_cast<PDFPathLayer*>(first_);
    recordUndo(box_);
    path->setPaintFlags(f);
    RedrawSelection(box_, {.store = true});
    return true;
}

int LayerData::GetRenderingIntent() {
    return summary_.color.intentNumber;
}

bool LayerData::SetRenderingIntent(int intent) {
    if (intent == GetRenderingIntent())
        return false;
    // Number and name are set together, because layerDataApplyState copies both to the objects.
    summary_.color.intentNumber = intent;
    summary_.color.intent = pdfIntentAtom(intent);
    masks_.color &= ~0x4;
    storeSummary(SummaryMasks{static_cast<ASUns16>(masks_.color | 0x3), 0x3f, 0x7f, 0xff});
    return true;
}

void LayerData::GetOverprint(bool* fill, bool* stroke, bool* mode1) const {
    if (fill)
        *fill = summary_.ext.getOverprint(PaintSide::Fill);
    if (stroke)
        *stroke = summary_.ext.getOverprint(PaintSide::Stroke);
    if (mode1)
        *mode1 = summary_.ext.isOverprintMode1();
}

bool LayerData::SetOverprint(Overprint fill, Overprint stroke, OverprintMode mode) {
    bool f, s, m;
    GetOverprint(&f, &s, &m);
    if (f == (fill == Overprint::On) && s == (stroke == Overprint::On) &&
        m == (mode == OverprintMode::One))
        return false;
    if (!tool_)
        return false;
    summary_.ext.setOverprint(tool_->getCosDoc(), fill, stroke, mode);
    // The ext part is handed over in one piece, so the objects receive the summary's transparency
    // together with the new overprint.
    masks_.ext = 0;
    storeSummary(SummaryMasks{0x7, 0x3f, 0, 0xff});
    return true;
}

void LayerData::GetTransparency(double* ca, double* CA, bool* softMask, int* blendMode) {
    if (ca)
        *ca = summary_.ext.getAlpha(PaintSide::Fill);
    if (CA)
        *CA = summary_.ext.getAlpha(PaintSide::Stroke);
    if (softMask) {
        *softMask = summary_.ext.hasSoftMask();
        // If the graphics state has no soft mask, an image can still carry one in its own
        // dictionary as SMask. The type test comes first because CosStreamDict needs a stream.
        if (!*softMask && first_) {
            const int k = first_->getKind();
            if (k == PDFLayer::kXIma) {
                CosObj obj = CosNewNull();
                if (auto* x = dynamic_cast<PDFXObjLayer*>(first_))
                    obj = x->object();
                *softMask =
                    CosObjGetType(obj) == CosStream &&
                    CosObjGetType(CosDictGetKeyString(CosStreamDict(obj), "SMask")) == CosStream;
            }
        }
    }
    if (blendMode) {
        // No blend mode, a negative lookup result and an unknown mode all end up as 0.
        const ASAtom bm = summary_.ext.getBlendMode();
        *blendMode = bm != ASAtomNull ? std::max(blendModeFromName(ASAtomGetString(bm)), 0) : 0;
        if (*blendMode == kBlendModeUnknown)
            *blendMode = 0;
    }
}

bool LayerData::SetTransparency(double ca, double CA, int blendMode) {
    // NaN is refused up front, since clamp would let it through. Finite values outside the range
    // are limited, so 1.3 becomes 1.
    if (!tool_ || !std::isfinite(ca) || !std::isfinite(CA))
        return false;
    summary_.ext.setTransparency(tool_->getCosDoc(), DoubleToFixed(std::clamp(ca, 0.0, 1.0)),
                                 DoubleToFixed(std::clamp(CA, 0.0, 1.0)), blendMode,
                                 PDFGSExtParams::SoftMaskKey::Omitted);
    masks_.ext = 0;
    storeSummary(SummaryMasks{0x7, 0x3f, 0, 0xff});
    return true;
}

// Takes the longer of the two axis vectors: a matrix of 2 0 0 3 gives 3. A zero or non-finite
// result becomes 1, so SetLineStyle and SetDash can divide by it.
bool LayerData::matrixScale(double& s) const {
    const double* m = summary_.matrix;
    s = std::max(std::hypot(m[0], m[1]), std::hypot(m[2], m[3]));
    if (!(s > 0) || !std::isfinite(s))
        s = 1;
    return true;
}

// Widths are stored in the object's own units and reported as they appear on the page: a stored 2
// at scale 3 is 6 points, then converted by FromPoints. SetLineStyle divides by the same scale, so
// a value read here can be written back.
bool LayerData::GetLineStyle(double* width, int* join, int* cap, double* miter) {
    double s = 1;
    matrixScale(s);
    if (width)
        *width = FromPoints(summary_.line.width * s);
    if (join)
        *join = summary_.line.join;
    if (cap)
        *cap = summary_.line.cap;
    if (miter)
        *miter = LayerFixedValue(summary_.line.miterLimit);
    return HasStroke();
}

bool LayerData::SetLineStyle(double width, int join, int cap, double miter) {
    if (!std::isfinite(width) || width < 0 || !std::isfinite(miter))
        return false;
    double s = 1;
    matrixScale(s);
    summary_.line.width = ToPoints(width) / s;
    summary_.line.join = static_cast<ASInt16>(std::clamp(join, 0, 2));
    summary_.line.cap = static_cast<ASInt16>(std::clamp(cap, 0, 2));
    // PDF requires a miter limit of at least 1, and joins and caps run from 0 to 2, so values out
    // of range are moved to the nearest limit.
    summary_.line.miterLimit = DoubleToFixed(std::max(miter, 1.0));
    summary_.line.unsetMask = 0;
    masks_.line = 0;
    if (HasStroke())
        storeSummary(SummaryMasks{0x7, 0, 0x7f, 0xff});
    return true;
}

// Returns the number of dashes, 0 for a solid line. entries needs room for PDFLineState::kMaxDash
// values, which are scaled like the line width.
int LayerData::GetDash(double* phase, double* entries) const {
    double s = 1;
    matrixScale(s);
    const int n = std::clamp<int>(summary_.line.dashCount, 0, PDFLineState::kMaxDash);
    if (phase)
        *phase = FromPoints(summary_.line.dashPhase * s);
    if (entries)
        for (int i = 0; i < n; ++i)
            entries[i] = FromPoints(summary_.line.dash[i] * s);
    return n;
}

bool LayerData::SetDash(int count, double phase, const double* entries) {
    int n = std::clamp(count, 0, PDFLineState::kMaxDash);
    if (entries) {
        // A value that is not finite, or a negative entry anywhere, makes no valid dash
        // array: refused before anything is written.
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(entries[i]))
                return false;
        // Trailing zeros are cut off, so 3 2 0 0 becomes 3 2. If nothing is left, n is 0 and the
        // line becomes solid.
        while (n > 0 && entries[n - 1] <= 0)
            --n;
        for (int i = 0; i < n; ++i)
            if (entries[i] < 0)
                return false;
    }
    if (n > 0 && !std::isfinite(phase))
        return false;
    double s = 1;
    matrixScale(s);
    double dash[PDFLineState::kMaxDash];
    // A count without entries asks for a default: one dash of twice the line width, which PDF
    // repeats as the gap. The width is already in stored units, so it is not divided by the scale.
    if (n >= 1 && !entries) {
        n = 1;
        dash[0] = 2 * summary_.line.width;
    } else {
        for (int i = 0; i < n; ++i)
            dash[i] = ToPoints(entries[i]) / s;
    }
    const double p = n > 0 ? ToPoints(phase) / s : 0;
    // Tested before setDash, so a refused phase leaves the summary as it was. Without dashes the
    // phase is set to 0 and the argument is not used.
    if (n > 0 && p < 0)
        return false;
    summary_.line.setDash(p, n, dash);
    masks_.line = 0;
    if (HasStroke())
        storeSummary(SummaryMasks{0x7, 0, 0x7f, 0xff});
    return true;
}

// An image mask is painted with the fill colour, so it counts as filled whatever fillOn_ says. A
// path or text answers for itself, and other kinds go by fillOn_. A set fill bit in masks_ rules
// editing out.
bool LayerData::IsFillEditable() {
    bool fill = fillOn_;
    if (first_) {
        const int k = first_->getKind();
        if (k == PDFLayer::kXImaMask || k == PDFLayer::kIImaMask)
            fill = true;
        else if (k == PDFLayer::kPath || k == PDFLayer::kText)
            fill = first_->isFilled();
    }
    return fill && !(masks_.color & 0x1);
}

bool LayerData::IsStrokeEditable() {
    return HasStroke() && !(masks_.color & 0x2);
}

bool LayerData::IsLineEditable() {
    return HasStroke() && masks_.line == 0;
}

bool LayerData::IsIntentEditable() const {
    // A selection without first_ is refused. With nothing selected the intent can be edited, and
    // the change then stays in the summary.
    return !(selected_ > 0 && !first_) && !(masks_.color & 0x4);
}

bool LayerData::IsTransparencyEditable() const {
    return !(selected_ > 0 && !first_) && masks_.ext == 0;
}

// Image masks count here because they take a fill colour; IsPathOrTextObject leaves them out. With
// nothing selected both return true, so the summary can be set up in advance.
bool LayerData::IsColorObject() {
    if (selected_ == 0)
        return true;
    const int c = GetObjectClass();
    return c == kClassPath || c == kClassText || c == kClassImageMask;
}

bool LayerData::IsPathOrTextObject() {
    if (selected_ == 0)
        return true;
    const int c = GetObjectClass();
    return c == kClassPath || c == kClassText;
}
