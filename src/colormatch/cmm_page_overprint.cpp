// The overprint a painting's side is written with: the black-overprint rule, the knockout
// options, the ink table's settings of single inks, white that knocks out; and the shared
// ExtGStates that switch it.
#include <algorithm>
#include <cstring>

#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_names.h"

using namespace cmmvalues;
using namespace cosnames;

namespace {

// A black limit at or below this overprints every black, as one of 0 does.
constexpr double kLimitOfAnyBlack = 0.0019;

} // namespace

bool CMMPage::decideOverprint(StreamRun& run, PaintSide side, bool* blackFlag, bool blend,
                              int objectClass) {
    const bool stroke = side == PaintSide::Stroke;
    PDFGState& state = run.stack.current();
    *blackFlag = false;
    OverprintQuestion q;
    q.stroke = stroke;
    q.tints = run.tints;
    q.limit = para_->blackLimit / 10000.0 - 0.001;
    const int type = para_->blackType;
    const bool typeMatch = type == 4095 || (!stroke && (objectClass & type & ~4) != 0) ||
                           (stroke && (type & 4) != 0 && (objectClass & 4) != 0);
    q.start = stroke ? state.ext.strokeOverprint : state.ext.fillOverprint;
    if (blend || run.trapped)
        return q.start;
    PDFCSpace& space = q.space;
    space.CopyFrom(stroke ? state.color.strokeSpace : state.color.fillSpace);
    const ASFixed* src = stroke ? state.color.stroke : state.color.fill;
    q.n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // An uncoloured pattern's colour is decided in its underlying space.
    PDFCSpace underlying;
    if (space.kind() == PDFCSpace::kPattern && q.n > 0 && space.getAlternate(underlying) &&
        underlying.components() == q.n && underlying.kind() != PDFCSpace::kPattern)
        space.CopyFrom(underlying);
    for (int i = 0; i < q.n; ++i)
        q.v[i] = fx(src[i]);
    // The colour as the colorant map prints it: the inks it is split into decide.
    if (!splits_.empty() && space.kind() != PDFCSpace::kPattern &&
        space.kind() != PDFCSpace::kUnset) {
        CSSplit* split = findSplit(space, 15, q.v);
        if (split && split->finalTarget()) {
            q.splitCMYK = isCMYKDevice(space);
            split->convertValues(q.v, q.v);
            space.CopyFrom(*split->finalTarget());
            q.n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
        }
    }
    // A side mapped from its document colorants does not knock out as white.
    q.whiteKO =
        run.whiteKO && !keepGray_ && !(stroke ? run.strokeMapping.mapped : run.fillMapping.mapped);
    q.blackOvp = para_->blackOvp && typeMatch;
    if (space.IsSeparationOrDeviceN())
        return decideSeparationOverprint(run, q, blackFlag);
    if (space.isCMYK() && q.n >= 4)
        return decideCMYKOverprint(q, blackFlag);
    if (space.isGray() && q.n >= 1)
        return decideGrayOverprint(q, blackFlag);
    return decideOtherOverprint(run, q, blend, blackFlag);
}

bool CMMPage::decideSeparationOverprint(StreamRun& run, OverprintQuestion& q, bool* blackFlag) {
    PDFCSpace& space = q.space;
    const double* v = q.v;
    const int n = q.n;
    const double limit = q.limit;
    // The space's answers come from the page's memo of it.
    SeparationMemo* memo = &separationMemo(space, writtenIntentNumber(run.extras[0]));
    auto ask = [&](int8_t SeparationMemo::*field, auto question) {
        return SeparationMemo::answer(memo, field, question);
    };
    auto allNone = [&] { return ask(&SeparationMemo::allNone, [&] { return space.isAllNone(); }); };
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!SeparationMemo::colorants(memo, space, names))
        return q.start;
    // The colour table's black ink is black too: the colour went through its split.
    const ASAtom none = atom("None");
    bool black[PDFCSpace::kMaxComponents] = {};
    int blacks = 0, others = 0;
    bool hasBlack = false;
    for (int i = 0; i < n; ++i) {
        black[i] = isBlackColorant(names[i]);
        hasBlack = hasBlack || black[i];
        if (v[i] <= 0)
            continue;
        if (black[i])
            ++blacks;
        else if (names[i] != none)
            ++others;
    }
    bool result = q.start;
    if (others > 0)
        result = q.start && !para_->colorKO;
    else if (blacks > 0)
        result = q.start && !para_->grayKO;
    if (q.blackOvp) {
        if (limit <= kLimitOfAnyBlack) {
            // Every CMYK colour overprints as black, a split that leaves Black out too: what
            // the run writes of it is what a run over the output decides again.
            if (hasBlack || q.splitCMYK) {
                *blackFlag = true;
                return true;
            }
        } else {
            int first = -1;
            for (int i = 0; i < n && first < 0; ++i)
                if (names[i] != none && (v[i] > 0 || black[i]))
                    first = i;
            bool onlyBlack = first >= 0 && black[first] && v[first] >= limit;
            for (int i = first + 1; onlyBlack && i < n; ++i)
                if (names[i] != none && v[i] > 0)
                    onlyBlack = false;
            if (onlyBlack) {
                *blackFlag = true;
                return true;
            }
        }
    }
    if (result && ask(&SeparationMemo::allSeparation, [&] { return space.isAllSeparation(); }))
        return false;
    // The ink of a single real colorant decides with its own setting.
    int real = -1, reals = 0;
    for (int i = 0; i < n; ++i)
        if (names[i] != none) {
            real = i;
            ++reals;
        }
    if (reals == 1) {
        const SColor* ink = inks_ ? inks_->find(ASAtomGetString(names[real])) : nullptr;
        if (ink && run.inkIntent == 4)
            run.inkIntent = ink->getIntent();
        const char* inkName = ASAtomGetString(names[real]);
        const int setting = inkOverprint(inkName);
        if (setting == 1) {
            // A knocking-out ink still overprints text that names it (a plate caption).
            result = result && inkName && operands_.containsString(inkName, 0);
        } else if (setting == 0) {
            *blackFlag = black[real];
            result = true;
        }
    }
    // A white of process colorants knocks out where white knocks out.
    if (result && q.whiteKO && ask(&SeparationMemo::process, [&] { return space.isProcess(); }) &&
        !allNone()) {
        bool inked = false;
        for (int i = 0; i < n; ++i)
            inked = inked || v[i] > q.tints.noInk;
        result = inked;
        *blackFlag = *blackFlag && inked;
    }
    if (!result && para_->blackOvp && limit <= kLimitOfAnyBlack) {
        *blackFlag = allNone();
        result = *blackFlag;
    }
    // A space whose colorants were all mapped away says how it is to be painted.
    if (allNone()) {
        const int mapped = space.getMapped();
        if (mapped == 1)
            return true;
        if (mapped == 2)
            return false;
    }
    return result;
}

bool CMMPage::decideCMYKOverprint(OverprintQuestion& q, bool* blackFlag) {
    const double* v = q.v;
    auto inked = [&](double x) { return x > q.tints.noInk; };
    const bool cmy = inked(v[0]) || inked(v[1]) || inked(v[2]);
    const bool result = q.start && !(cmy ? para_->colorKO : para_->grayKO);
    if (q.whiteKO && !cmy && !inked(v[3]))
        return false;
    if (q.blackOvp && (q.limit <= kLimitOfAnyBlack || (!cmy && v[3] >= q.limit))) {
        *blackFlag = true;
        return true;
    }
    // One process component alone: that ink's own setting decides.
    static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    int only = -1, count = 0;
    for (int i = 0; i < 4; ++i)
        if (inked(v[i])) {
            only = i;
            ++count;
        }
    if (count == 1) {
        const int setting = inkOverprint(kProcess[only]);
        if (setting == 1)
            return false;
        if (setting == 0) {
            *blackFlag = only == 3;
            return true;
        }
    }
    return result;
}

bool CMMPage::decideGrayOverprint(OverprintQuestion& q, bool* blackFlag) {
    const double gray = q.v[0];
    const bool white = gray >= q.tints.white;
    if (q.whiteKO && white)
        return false;
    if (q.blackOvp && q.limit <= 1 - gray) {
        *blackFlag = true;
        return true;
    }
    if (!white) {
        const int setting = inkOverprint("Black");
        if (setting == 1)
            return false;
        if (setting == 0) {
            *blackFlag = true;
            return true;
        }
    }
    return q.start && !para_->grayKO;
}

bool CMMPage::decideOtherOverprint(StreamRun& run, OverprintQuestion& q, bool blend,
                                   bool* blackFlag) {
    double* v = q.v;
    // A colour the neutral rule writes as gray is decided as an R = G = B of that gray: read
    // back, its gray is decided so again.
    PDFCSpace neutralSpace(q.space);
    if (PDFCSpace* def = getDefaultSpace(neutralSpace))
        neutralSpace.CopyFrom(*def);
    const SideMapping& mapping = q.stroke ? run.strokeMapping : run.fillMapping;
    const double neutral = neutralGray(neutralSpace, v, q.n, blend,
                                       writtenIntentNumber(run.extras[0]), mapping.inkConverted);
    if (neutral >= 0)
        v[0] = v[1] = v[2] = neutral;
    if ((neutral >= 0 || q.space.isRGB()) && q.n >= 3 && v[0] == v[1] && v[1] == v[2]) {
        if (q.whiteKO && v[0] >= q.tints.white)
            return false;
        if (q.blackOvp && q.limit <= 1 - v[0]) {
            *blackFlag = true;
            return true;
        }
        return q.start && !para_->grayKO;
    }
    return (q.start && !para_->colorKO) || (para_->blackOvp && q.limit <= kLimitOfAnyBlack);
}

ASAtom CMMPage::overprintGStateName(StreamRun& run, bool fill, bool stroke) {
    const int index = (fill ? 2 : 0) + (stroke ? 1 : 0);
    CosObj res =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    if (CosObjGetType(res) != CosDict)
        return ASAtomNull;
    ASAtom& known = overprintNames_[res.id].name[index];
    if (known != ASAtomNull)
        return known;
    if (CosObjGetType(overprintDicts_[index]) != CosDict) {
        CosObj d = CosNewDict(cos_, true, 3);
        CosDictPutKeyString(d, "Type", CosNewName(cos_, false, atom("ExtGState")));
        CosDictPutKeyString(d, "op", CosNewBoolean(cos_, false, fill));
        CosDictPutKeyString(d, "OP", CosNewBoolean(cos_, false, stroke));
        overprintDicts_[index] = d;
    }
    CosObj states = dictForPage(editPage_, res, atom("ExtGState"), CosStorage::Indirect);
    int counter = 1;
    const ASAtom key = pdfUniqueKey(states, "go", counter);
    putForPage(editPage_, states, key, overprintDicts_[index]);
    known = key;
    return key;
}
