// A painting's sides before the colour rules: a colour the ink table replaces, the ink and
// black settings the overprint decision reads, an overprinting DeviceN without its colorants
// that paint nothing, and a Separation/DeviceN mapped through its colorant classes.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_names.h"

using namespace cmmvalues;
using namespace cosnames;

namespace {

const char* const kProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

} // namespace

bool CMMPage::matchInkTable(StreamRun& run, PaintSide paint) {
    const bool stroke = paint == PaintSide::Stroke;
    PDFGState& state = run.stack.current();
    PDFCSpace& space = stroke ? state.color.strokeSpace : state.color.fillSpace;
    ASFixed* values = stroke ? state.color.stroke : state.color.fill;
    if (space.kind() == PDFCSpace::kUnset)
        return false;
    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // An uncoloured pattern's colour is matched in its underlying space, and a match paints
    // the pattern through a Pattern space over the ink.
    PDFCSpace underlying;
    const bool pattern = space.kind() == PDFCSpace::kPattern;
    if (pattern && (n == 0 || !space.getAlternate(underlying) || underlying.components() != n))
        return false;
    PDFCSpace& colour = pattern ? underlying : space;
    double v[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; i < n; ++i)
        v[i] = fx(values[i]);
    for (int i = 0; inks_ && i < inks_->getCount(); ++i) {
        SColor* ink = inks_->at(i);
        SColor* create = ink->getCreateColor();
        PDFCSpace* inkSpace = ink->getColorSpace();
        double tint = 0;
        if (!create || !inkSpace || !create->matchValue(colour, v, &tint, 0.01))
            continue;
        create->setOutput(kOutputSeparate);
        if (pattern) {
            space.read(ASAtomNull, patternSpaceOver(*inkSpace));
            space.setComponents(1);
        } else {
            space.CopyFrom(*inkSpace);
        }
        values[0] = toFixed(std::clamp(tint, 0.0, 1.0));
        return true;
    }
    // A pattern's underlying colour never becomes the registration colour.
    if (pattern)
        return false;
    const bool cmyk =
        space.kind() == PDFCSpace::kDeviceCMYK || (space.kind() == PDFCSpace::kICCBased && n == 4);
    if (cmyk && allSeparation_ && v[0] == 1 && v[1] == 1 && v[2] == 1 && v[3] == 1) {
        space.CopyFrom(preservedSeparation(allSeparation_));
        values[0] = 0x10000;
        return true;
    }
    return false;
}

int CMMPage::inkOverprint(const char* name) const {
    const SColor* ink = inks_ && name ? inks_->find(name) : nullptr;
    if (!ink)
        return -1;
    const int setting = ink->getOverprint();
    return setting == 0 || setting == 1 ? setting : -1;
}

bool CMMPage::isBlackColorant(ASAtom name) const {
    if (name == ASAtomNull)
        return false;
    if (name == atom("Black"))
        return true;
    const ColorantMapEntry* mapped =
        para_ && para_->colorantMap ? para_->colorantMap->find("Black") : nullptr;
    const char* ink = mapped && mapped->target ? mapped->target->getName() : nullptr;
    return ink && *ink && std::strcmp(ink, "None") != 0 && name == atom(ink);
}

bool CMMPage::reduceDeviceN(StreamRun& run, PaintSide paint) {
    const bool stroke = paint == PaintSide::Stroke;
    PDFGState& state = run.stack.current();
    PDFCSpace& space = stroke ? state.color.strokeSpace : state.color.fillSpace;
    ASFixed* values = stroke ? state.color.stroke : state.color.fill;
    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    if (space.kind() != PDFCSpace::kDeviceN || n < 2 || n > 32)
        return false;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return false;
    // Overprinting paints a DeviceN's zero colorants too (overprint mode 1 spares only
    // DeviceCMYK zeros): they go when a kept ink overprints and none knocks out.
    const ASAtom none = atom("None");
    const double limit = para_->blackLimit / 10000.0 - 0.001;
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    uint32_t dropped = 0;
    bool overprints = false, knocksOut = false;
    // A colorant named twice (inks aliased onto one plate) goes too: its tint joins the first's
    // as the stronger, as merging the space's colorants does.
    int into[PDFCSpace::kMaxComponents];
    for (int i = 0; i < n; ++i) {
        into[i] = i;
        for (int j = 0; j < i && into[i] == i; ++j)
            if (!drop[j] && names[j] == names[i])
                into[i] = j;
        if (values[i] <= 0 || names[i] == none || into[i] != i) {
            drop[i] = 1;
            dropped |= 1u << i;
            continue;
        }
        const int setting = inkOverprint(ASAtomGetString(names[i]));
        const bool black = isBlackColorant(names[i]);
        if (black && para_->blackOvp && fx(values[i]) >= limit)
            overprints = true;
        else if (setting == 0)
            overprints = true;
        if (setting == 1 || (black && para_->grayKO))
            knocksOut = true;
    }
    if (!overprints || knocksOut || dropped == 0 || dropped == (1u << n) - 1)
        return false;
    PDFCSpace* reduced = nullptr;
    for (const ReducedSpace& r : reducedSpaces_)
        if (r.dropped == dropped && CosObjEqual(r.source, space.object()))
            reduced = r.space.get();
    if (!reduced) {
        auto made = std::make_unique<PDFCSpace>(space);
        made->setName(ASAtomNull);
        if (!pdfTry([&] { made->removeColorants(cos_, drop); }) ||
            made->components() != n - std::popcount(dropped))
            return false;
        reducedSpaces_.push_back({space.object(), dropped, std::move(made)});
        reduced = reducedSpaces_.back().space.get();
    }
    // Named when it is written, found by value in the resources in force or entered under a
    // name made from the source's: later rules may still map, split or drop it.
    CosObj res =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    if (CosObjGetType(res) != CosDict)
        return false;
    const char* base = pdfNameString(space.name());
    (stroke ? run.strokeReducedKey : run.fillReducedKey) =
        base && space.name() != 0xFFFF ? base : "csr";
    (stroke ? run.strokeReduced : run.fillReduced) = reduced->object();
    for (int i = 0; i < n; ++i)
        if (into[i] != i)
            values[into[i]] = std::max(values[into[i]], values[i]);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (!drop[i])
            values[kept++] = values[i];
    space.CopyFrom(*reduced);
    space.setName(ASAtomNull);
    return true;
}

bool CMMPage::mapSeparationColor(StreamRun& run, PaintSide paint) {
    const bool stroke = paint == PaintSide::Stroke;
    PDFGState& state = run.stack.current();
    PDFCSpace& side = stroke ? state.color.strokeSpace : state.color.fillSpace;
    ASFixed* values = stroke ? state.color.stroke : state.color.fill;
    SideMapping& mapping = stroke ? run.strokeMapping : run.fillMapping;
    mapping = SideMapping();
    if (!target_ || !apply_)
        return false;
    int n = std::min(side.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // An uncoloured pattern's colour is mapped in its underlying space and painted through a
    // Pattern space over the result.
    PDFCSpace space(side);
    const bool pattern = side.kind() == PDFCSpace::kPattern;
    if (pattern) {
        PDFCSpace underlying;
        if (n == 0 || !side.getAlternate(underlying) || underlying.components() != n)
            return false;
        if (!underlying.isDevice())
            underlying.setName(ASAtomNull);
        space.CopyFrom(underlying);
    }
    if (!space.IsSeparationOrDeviceN())
        return false;
    // A pattern's underlying space is asked afresh each time.
    SeparationMemo* memo =
        pattern ? nullptr : &separationMemo(space, writtenIntentNumber(run.extras[0]));
    auto ask = [&](int8_t SeparationMemo::*field, auto question) {
        return SeparationMemo::answer(memo, field, question);
    };
    if (ask(&SeparationMemo::allNone, [&] { return space.isAllNone(); }))
        return false;
    // Spaces of process colorants alone stay on their plates (the colour rules make them
    // CMYK); an overprinting black goes onto the kept black as it is.
    const bool overprint = stroke ? run.strokeOP : run.fillOP;
    const bool blackFlag = stroke ? run.strokeBlack : run.fillBlack;
    if ((overprint && blackFlag && blackSeparation_ && space.kind() == PDFCSpace::kSeparation &&
         ask(&SeparationMemo::blackOnly, [&] { return space.isBlackOnly(); })) ||
        (ask(&SeparationMemo::process, [&] { return space.isProcess(); }) &&
         ask(&SeparationMemo::noDuplicates, [&] { return space.countDuplicateColorants() == 0; })))
        return false;
    double v[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; i < n; ++i)
        v[i] = fx(values[i]);
    const int before = space.components();
    // A plan made afresh unless the memo holds one.
    std::unique_ptr<ColorantPlan> fresh;
    ColorantPlan* planned = nullptr;
    auto plans = [&] {
        if (memo && memo->planned >= 0) {
            planned = memo->plan.get();
            return memo->planned == 1;
        }
        fresh = std::make_unique<ColorantPlan>();
        planned = fresh.get();
        const int count = info_ ? info_->count() : 0, errors = info_ ? info_->errors() : 0,
                  warnings = info_ ? info_->warnings() : 0;
        const bool ok =
            planColorants(space, writtenIntentNumber(run.extras[0]), kForGraphics, *fresh);
        if (memo && (!info_ || (info_->count() == count && info_->errors() == errors &&
                                info_->warnings() == warnings))) {
            memo->planned = ok ? 1 : 0;
            memo->plan = std::move(fresh);
        }
        return ok;
    };
    if (para_->allMap &&
        ask(&SeparationMemo::allSeparation, [&] { return space.isAllSeparation(); })) {
        const double t = v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = t;
    } else if (plans() && planned->mode != 0) {
        ColorantPlan& plan = *planned;
        // The process plates the source paints.
        int plates = 0;
        ASAtom names[PDFCSpace::kMaxComponents];
        if (SeparationMemo::colorants(memo, space, names))
            for (int i = 0; i < n; ++i)
                for (int p = 0; p < 4; ++p)
                    if (v[i] > 0.0019 && names[i] == atom(kProcessNames[p]))
                        plates |= 1 << p;
        double out[PDFCSpace::kMaxComponents] = {};
        const bool done = plan.labSpots ? convertPlanned(plan, v, out)
                                        : convertColor(plan.classes, plan.components, plan.mode,
                                                       plan.alternate, plan.function.get(), v, out);
        if (!done)
            return false;
        mapping.inkConverted = plan.labSpots;
        space.CopyFrom(plan.space);
        n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
        for (int i = 0; i < n; ++i)
            v[i] = space.isLab() ? out[i] : std::clamp(out[i], 0.0, 1.0);
        // Converted whole into CMYK under overprint mode 1, it still knocks out the process
        // plates it painted: a zero would leave them to show through.
        if (plan.mode == 1 && before > 1 && isCMYKDevice(space) &&
            para_->targetCS != PDFCSpace::kDeviceGray &&
            (stroke ? state.ext.strokeOverprint : state.ext.fillOverprint) &&
            state.ext.overprintMode == 1)
            for (int p = 0; p < 4; ++p)
                if (plates & (1 << p))
                    v[p] = std::max(v[p], 0.002);
    } else {
        return false;
    }
    n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    if (pattern) {
        side.read(ASAtomNull, patternSpaceOver(space));
        side.setComponents(n);
    } else {
        side.CopyFrom(space);
    }
    for (int i = 0; i < n; ++i)
        values[i] = toFixed(v[i]);
    mapping.mapped = true;
    mapping.fromOne = before == 1;
    return true;
}

CMMPage::SeparationMemo& CMMPage::separationMemo(PDFCSpace& space, int intent) {
    const ASUns64 id = space.object().id;
    for (const std::unique_ptr<SeparationMemo>& m : separationMemos_)
        if (m->id == id && m->name == space.name() && m->kind == space.kind() &&
            m->components == space.components() && m->intent == intent)
            return *m;
    auto m = std::make_unique<SeparationMemo>();
    m->id = id;
    m->name = space.name();
    m->kind = space.kind();
    m->components = space.components();
    m->intent = intent;
    separationMemos_.push_back(std::move(m));
    return *separationMemos_.back();
}
