// The shading step of a conversion run: shading resources and shading patterns, their colour
// spaces and functions converted through the colour module.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <set>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_hdl_id.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cmm_workers.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_map_user.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cmmobjects;

namespace {

struct ShadeContext {
    CMMPage* page;
    int transform;
    int inputs;
    // Components the conversion gives, and those written after the dropped ones went.
    int outputs;
    bool throughCMYK;
    // Separation/DeviceN shadings: their colorants' conversion.
    CMMPage::ColorantPlan* plan;
    // The colorant map's split of the converted colours, or null.
    CSSplit* split;
    // A black-only CMYK shading read as gray: the sample is 1 - black.
    bool blackToGray;
    // Gray painted as black: every output becomes 1 - v.
    bool invert;
    // Positions of cyan, magenta, yellow and black in a Separation/DeviceN source, -1 absent.
    int positions[4];
    // The process colorants gathered into CMYK order (a missing one is 0).
    bool reorder;
    // A black-only Separation/DeviceN read as the gray 1 - black.
    bool grayFromPosition;
    // A DeviceN of all four process colorants and spots: the process values go through the
    // transform and back to their places, the spots stay as they are.
    bool processInPlace;
    // Output components flagged here are removed from every sample (null: none).
    const ASInt16* drop;
    int written;
};

void splitSample(ShadeContext* c, double* out) {
    if (c->split)
        c->split->convertValues(out, out);
}

void convertShadingSample(ShadeContext* c, const double* in, double* out) {
    double work[PDFCSpace::kMaxComponents] = {};
    if (c->plan) {
        if (!c->page->convertPlanned(*c->plan, in, work))
            std::fill(work, work + PDFCSpace::kMaxComponents, 0.0);
        splitSample(c, work);
        std::copy(work, work + c->outputs, out);
        return;
    }
    double src[PDFCSpace::kMaxComponents] = {};
    std::copy(in, in + std::min(c->inputs, int(PDFCSpace::kMaxComponents)), src);
    int inputs = c->inputs;
    if (c->blackToGray) {
        src[0] = 1 - in[3];
        inputs = 1;
    } else if (c->grayFromPosition) {
        src[0] = 1 - in[c->positions[3]];
        inputs = 1;
    } else if (c->reorder) {
        for (int p = 0; p < 4; ++p)
            src[p] = c->positions[p] >= 0 ? in[c->positions[p]] : 0;
        inputs = 4;
    }
    if (c->transform < 0) {
        std::copy(src, src + inputs, work);
        splitSample(c, work);
        for (int i = 0; i < c->outputs; ++i)
            out[i] = c->invert ? 1 - work[i] : work[i];
        return;
    }
    if (c->processInPlace) {
        double cmyk[4], res[PDFCSpace::kMaxComponents] = {};
        for (int p = 0; p < 4; ++p)
            cmyk[p] = in[c->positions[p]];
        if (!c->page->convertColor(c->transform, cmyk, res))
            std::copy(cmyk, cmyk + 4, res);
        for (int p = 0; p < 4; ++p)
            src[c->positions[p]] = std::clamp(res[p], 0.0, 1.0);
        splitSample(c, src);
        std::copy(src, src + c->outputs, out);
        return;
    }
    if (c->throughCMYK && inputs == 1) {
        src[3] = 1 - src[0];
        src[0] = src[1] = src[2] = 0;
    }
    double res[PDFCSpace::kMaxComponents] = {};
    if (!c->page->convertColor(c->transform, src, res))
        std::fill(res, res + PDFCSpace::kMaxComponents, 0.0);
    const int converted = c->page->target()->components();
    for (int i = 0; i < converted; ++i)
        res[i] = c->page->target()->isLab() ? res[i] : std::clamp(res[i], 0.0, 1.0);
    splitSample(c, res);
    std::copy(res, res + c->outputs, out);
}

void shadingSampleConverter(const double* in, double* out, ASInt32 user) {
    auto* c = static_cast<ShadeContext*>(PDFMapUser::get(user));
    if (!c)
        return;
    if (!c->drop) {
        convertShadingSample(c, in, out);
        return;
    }
    double full[PDFCSpace::kMaxComponents] = {};
    convertShadingSample(c, in, full);
    for (int i = 0, k = 0; i < c->outputs && k < c->written; ++i)
        if (!c->drop[i])
            out[k++] = full[i];
}

// A shading repainted in the colour of a plate at tint 0.
void zeroSampleConverter(const double*, double* out, ASInt32) {
    out[0] = 0;
}

} // namespace

// How one shading's colours convert, as convertShading decides it.
struct CMMPage::ShadingRoad {
    // The shading's space (its default space put in, ignored profiles read as device spaces).
    PDFCSpace space;
    bool replacedSpace = false;
    int intent = 5;
    bool blended = false;
    bool overprint = false;
    ColorantPlan plan;
    int transform = -1;
    bool throughCMYK = false;
    // A CMYK shading whose colours leave cyan, magenta and yellow empty, and that read as gray.
    bool blackOnly = false;
    bool blackAsGray = false;
    // Separation/DeviceN of process colorants: the positions of cyan, magenta, yellow and
    // black, and whether it reads as gray, is gathered into CMYK, or converts its process values
    // in place.
    int positions[4] = {-1, -1, -1, -1};
    bool grayFromPosition = false;
    bool reorder = false;
    bool processInPlace = false;
    PDFCSpace gray;
    PDFCSpace process;
};

bool CMMPage::convertShading(PDFShade& shade, CosObj pattern, CosObj* out, bool* patternOP) {
    *out = CosNewNull();
    *patternOP = false;
    PDFCSpace* source = shade.colorSpace();
    if (!source || !target_ || !apply_)
        return true;
    // One whose space an ink redefined where it stands is converted, whatever follows (one a
    // step before counted aside).
    auto same = [&](CosObj s) { return CosObjEqual(s, shade.object()); };
    if (inChangedSpace(*source) &&
        std::none_of(changedBefore_.shadingObjects.begin(), changedBefore_.shadingObjects.end(),
                     same) &&
        std::none_of(changedSpaceShadings_.begin(), changedSpaceShadings_.end(), same))
        changedSpaceShadings_.push_back(shade.object());
    ShadingRoad road;
    road.space.CopyFrom(*source);
    if (PDFCSpace* def = getDefaultSpace(road.space))
        road.space.CopyFrom(*def);
    // Under the set's ignore options calibrated and ICC-based spaces are read as device spaces.
    road.replacedSpace = replaceByDeviceSpace(road.space);
    const int kind = road.space.kind();
    if (kind == PDFCSpace::kIndexed || kind == PDFCSpace::kPattern || kind == PDFCSpace::kUnset) {
        convertShadingLookup(shade, pattern, road, out);
        return true;
    }
    readShadingMarks(shade, pattern, road);
    decideShadingRoad(shade, road);
    std::unique_ptr<PDFShade> fresh;
    if (!convertShadingColours(shade, road, fresh))
        return true;
    if (!fresh && road.replacedSpace) {
        CosObj copy = CosObjGetType(shade.object()) == CosStream
                          ? pdfCopyStream(cos_, shade.object())
                          : pdfCopyDict(cos_, shade.object());
        PDFCSpace& space = road.space;
        pdfDictPut(copy, "ColorSpace",
                   space.isDevice() ? deviceName(cos_, space.kind()) : space.object());
        fresh.reset(PDFShade::create(ASAtomNull, copy));
    }
    *patternOP = repaintInklessShading(shade, pattern, fresh);
    pdfDictRemove(shade.object(), "KRVS_OP");
    if (!fresh)
        return true;
    *out = fresh->object();
    countShading(shade.object());
    return true;
}

// A shading that a page names as a resource and through a shading pattern is one shading,
// converted for each: it counts once.
void CMMPage::countShading(CosObj source) {
    if (std::none_of(countedShadings_.begin(), countedShadings_.end(),
                     [&](CosObj s) { return CosObjEqual(s, source); })) {
        countedShadings_.push_back(source);
        ++shadingCount_;
    }
}

// An Indexed shading keeps its samples: its lookup converts. A copy names the converted or
// replaced space.
void CMMPage::convertShadingLookup(PDFShade& shade, CosObj pattern, ShadingRoad& road,
                                   CosObj* out) {
    PDFCSpace& space = road.space;
    bool indexedChanged = false;
    if (space.kind() == PDFCSpace::kIndexed) {
        const CosObj ri = pdfDictGet(shade.object(), "KRVS_RI");
        const int intent = CosObjGetType(ri) == CosName ? pdfIntentFromAtom(CosNameValue(ri)) : 5;
        convertIndexed(space, intent, kForGraphics, &indexedChanged, -1,
                       pdfDictKnown(shade.object(), "KRVS_BM") ||
                           (CosObjGetType(pattern) == CosDict && pdfDictKnown(pattern, "KRVS_BM")));
    }
    if (road.replacedSpace || indexedChanged) {
        *out = CosObjGetType(shade.object()) == CosStream ? pdfCopyStream(cos_, shade.object())
                                                          : pdfCopyDict(cos_, shade.object());
        pdfDictPut(*out, "ColorSpace", space.object());
        countShading(shade.object());
    }
}

// The intent, blending and overprint the content noted on the shading (painted by sh) or on
// its pattern; the notes come off.
void CMMPage::readShadingMarks(PDFShade& shade, CosObj pattern, ShadingRoad& road) {
    CosObj ri = pdfDictGet(shade.object(), "KRVS_RI");
    if (CosObjGetType(ri) == CosName)
        road.intent = pdfIntentFromAtom(CosNameValue(ri));
    const bool patternBlended =
        CosObjGetType(pattern) == CosDict && pdfDictKnown(pattern, "KRVS_BM");
    road.blended = patternBlended || pdfDictKnown(shade.object(), "KRVS_BM");
    if (pdfDictKnown(shade.object(), "KRVS_BM"))
        pdfDictRemove(shade.object(), "KRVS_BM");
    if (patternBlended)
        pdfDictRemove(pattern, "KRVS_BM");
    if (pdfDictKnown(shade.object(), "KRVS_RI"))
        pdfDictRemove(shade.object(), "KRVS_RI");
    road.overprint = !para_->ovpCMM && pdfDictKnown(shade.object(), "KRVS_OP");
}

// The transform or colorant plan the shading's colours take.
void CMMPage::decideShadingRoad(PDFShade& shade, ShadingRoad& road) {
    PDFCSpace& space = road.space;
    // A CMYK shading whose colours leave cyan, magenta and yellow empty is black-only: it stays
    // on the Black plate (no CMYK-to-CMYK transform adds the other inks) or, where gray has a
    // profile of its own or the target is gray, it is read as the gray 1 - black.
    const bool cmykLike =
        space.kind() == PDFCSpace::kDeviceCMYK || (para_->ignoreCMYK && space.isCMYK());
    road.blackOnly = cmykLike && shade.isBlackOnly(para_->ignoreCMYK);
    const bool grayProfile =
        para_->profileUse[CmmPara::kGrayGraphic] && para_->profileNameOf(CmmPara::kGrayGraphic);
    const bool grayTarget = target_->kind() == PDFCSpace::kDeviceGray;
    road.blackAsGray = road.blackOnly && ((grayTarget && !para_->grayGraUseCMYK) || grayProfile);
    road.gray.setDeviceSpace(PDFCSpace::kDeviceGray);
    road.process.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    const bool cmykToCMYK = road.blended ? para_->blendCMM : true;
    if (space.IsSeparationOrDeviceN() &&
        space.getProcessIndices(road.positions, PDFCSpace::ProcessColorants::Any))
        decideProcessShading(road, grayProfile);
    int& t = road.transform;
    if (road.grayFromPosition) {
        t = findTransform(road.gray, road.intent, kForGraphics, kCreate, &road.throughCMYK,
                          kCMYKToCMYK);
    } else if (road.reorder || road.processInPlace) {
        t = findTransform(road.process, road.intent, kForGraphics, kCreate, &road.throughCMYK,
                          cmykToCMYK);
        // Without a transform nothing changes: the process colorants stay on their plates.
        if (t < 0)
            road.reorder = road.processInPlace = false;
    } else if (space.IsSeparationOrDeviceN()) {
        // Spaces of process colorants alone stay on their plates.
        if (!space.isProcess() && road.plan.mode == 0)
            planColorants(space, road.intent, kForGraphics, road.plan);
    } else if (road.blackAsGray) {
        t = findTransform(road.gray, road.intent, kForGraphics, kCreate, &road.throughCMYK,
                          kCMYKToCMYK);
    } else if (!road.blackOnly || para_->grayGraUseCMYK) {
        t = findTransform(space, road.intent, kForGraphics, kCreate, &road.throughCMYK, cmykToCMYK);
    }
}

// Separation/DeviceN shadings that hold process colorants: a black-only one reads as gray,
// one of process colorants alone is gathered into CMYK for the CMYK profile, and one with all
// four process colorants beside spots converts its process values in place, so that its spots
// keep their plates.
void CMMPage::decideProcessShading(ShadingRoad& road, bool grayProfile) {
    PDFCSpace& space = road.space;
    const int* positions = road.positions;
    const bool grayTarget = target_->kind() == PDFCSpace::kDeviceGray;
    const bool blackSpace = space.isBlackOnly();
    const bool all4 =
        positions[0] >= 0 && positions[1] >= 0 && positions[2] >= 0 && positions[3] >= 0;
    if (blackSpace &&
        ((grayTarget && !para_->grayGraUseCMYK) || (grayProfile && !road.overprint))) {
        road.grayFromPosition = true;
        return;
    }
    if (!para_->profileUse[CmmPara::kCMYKGraphic] || (blackSpace && !para_->grayGraUseCMYK))
        return;
    bool wanted = (para_->partCMM && !road.overprint) || all4 || grayTarget ||
                  target_->kind() == PDFCSpace::kDeviceRGB;
    PDFCSpace named;
    if (wanted && space.kind() == PDFCSpace::kDeviceN &&
        space.getNChannelProcess(&named, nullptr) && named.kind() != PDFCSpace::kUnset) {
        if (named.isCMYK() && named.components() == 4)
            road.process.CopyFrom(named);
        else
            wanted = false;
    }
    if (wanted && space.isProcess()) {
        road.reorder = true;
    } else if (wanted && all4 && target_->isCMYK() && target_->components() == 4) {
        // Spots the set converts go with the rest through their tint transform.
        ColorantPlan& plan = road.plan;
        planColorants(space, road.intent, kForGraphics, plan);
        road.processInPlace = plan.mode != 1;
        if (road.processInPlace) {
            plan.mode = 0;
            plan.transform = -1;
        }
    }
}

// A new shading (fresh) whose functions sample the converted colours, in the colorant map's
// split and without the DeviceN colorants that do not paint; fresh stays empty where nothing
// changes. False when the shading stays as it is (reported).
bool CMMPage::convertShadingColours(PDFShade& shade, ShadingRoad& road,
                                    std::unique_ptr<PDFShade>& fresh) {
    PDFCSpace& space = road.space;
    ColorantPlan& plan = road.plan;
    const int t = road.transform;
    PDFCSpace* request = road.blackAsGray || road.grayFromPosition ? &road.gray : &space;
    bool converts = t >= 0 || plan.mode != 0 || road.blackAsGray || road.grayFromPosition;
    PDFCSpace& converted = plan.mode != 0        ? plan.output(*target_)
                           : road.processInPlace ? space
                           : t >= 0              ? *target_
                                                 : *request;
    CSSplit* split = splits_.empty() ? nullptr : findSplit(converted, 15, nullptr);
    // Gray that no transform or split takes paints the Black plate alone (of a printing
    // target: gray, RGB and Lab targets have no plates).
    const bool grayAsBlack = !keepGray_ && space.kind() == PDFCSpace::kDeviceGray &&
                             para_->ovpGray && !converts && !split && !target_->isGray() &&
                             !target_->isRGB() && !target_->isLab();
    converts = converts || grayAsBlack;
    // A DeviceN result keeps only the colorants that paint: the others leave every sample.
    PDFCSpace target(split ? *split->finalTarget() : converted);
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    const bool dropping = !grayAsBlack && colorantsToDrop(target, drop);
    // The spot tool's run leaves the colours it does not change in their space, None
    // colorants and all: they paint the same plates.
    if (!converts && !split && (!dropping || para_->keepUnmappedSpaces))
        return true;
    auto refused = [&] {
        const char* text = pdfNameString(shade.name());
        addError(kInfoWarning, 1007, text ? text : "Shading");
        pdfDictRemove(shade.object(), "KRVS_OP");
        return false;
    };
    const int full = target.components();
    if (grayAsBlack) {
        const ASAtom black = atom("Black");
        const double zero[1] = {0}, one[1] = {1};
        target.makeDeviceN(cos_, ASAtomNull, 1, &black, zero, zero, zero, one);
    } else if (dropping) {
        target.setName(ASAtomNull);
        if (!target.removeColorants(cos_, drop))
            return refused();
    }
    const int* positions = road.positions;
    ShadeContext context{this,
                         t,
                         space.components(),
                         grayAsBlack ? 1 : full,
                         road.throughCMYK,
                         plan.mode != 0 ? &plan : nullptr,
                         split,
                         road.blackAsGray,
                         grayAsBlack,
                         {positions[0], positions[1], positions[2], positions[3]},
                         road.reorder,
                         road.grayFromPosition,
                         road.processInPlace,
                         dropping ? drop : nullptr,
                         target.components()};
    PDFMapUser user(&context);
    if (target.isDevice())
        target.read(ASAtomNull, targetSpaceObject(cos_, target));
    // Colour transforms are not linear: the new functions sample the converted colours rather
    // than joining converted end points.
    fresh.reset(
        shade.convert(&target, shadingSampleConverter, user.value(), PDFFunc::Mapping::Exact));
    if (!fresh || CosObjGetType(fresh->object()) == CosNull)
        return refused();
    return true;
}

// Shadings that paint no ink (all None, or process colours the colorant map drops) are
// painted again at tint 0 of one plate, so that they still knock out what lies below. Answers
// whether the shading's pattern is to overprint.
bool CMMPage::repaintInklessShading(PDFShade& shade, CosObj pattern,
                                    std::unique_ptr<PDFShade>& fresh) {
    PDFShade* current = fresh ? fresh.get() : &shade;
    PDFCSpace painted(*current->colorSpace());
    // One in None that the spot tool's run does not change paints nothing as it is.
    if (para_->keepUnmappedSpaces && !fresh && painted.IsSeparationOrDeviceN() &&
        painted.isAllNone())
        return false;
    bool decision = false, own = false;
    if (pdfIsDictOrStream(pattern)) {
        PDFPattern p(ASAtomNull, pattern);
        own = p.getOverprint(PaintSide::Fill);
        decision = !own && para_->blackOvp && para_->blackLimit < 150 &&
                   painted.IsSeparationOrDeviceN() &&
                   (painted.isBlackOnly() || painted.isAllNone());
    }
    const bool dropsProcess =
        para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
        (painted.isRGB() || painted.isLab() || painted.isGray() || painted.isCMYK());
    if ((painted.IsSeparationOrDeviceN() && painted.isAllNone()) || dropsProcess) {
        if (pdfIsDictOrStream(pattern) && (decision || decision != own)) {
            pdfDictPut(shade.object(), "KRVS_OP", CosNewBoolean(cos_, false, decision));
            marked_.push_back(shade.object());
        }
        PDFCSpace ink;
        if (chooseOverprintInk(painted, shade.object(), ink)) {
            std::unique_ptr<PDFShade> blank(
                current->convert(&ink, zeroSampleConverter, 0, PDFFunc::Mapping::Approximate));
            if (blank && CosObjGetType(blank->object()) != CosNull)
                fresh = std::move(blank);
        }
    }
    return decision;
}

bool CMMPage::Shadings(int32_t first, int32_t last) {
    try {
        enterStep("CMMPage::Shadings");
        const bool grayTarget = target_ && target_->kind() == PDFCSpace::kDeviceGray;
        for (int32_t p = first; p <= last && !aborted(); ++p) {
            PageHolder page(doc_, p);
            if (!page.get() || (pageSeparation(page.obj()) >= 0 && !grayTarget))
                continue;
            // The plates the page's shadings paint, in the spaces they end in.
            auto notePlates = [&](CosObj shading) {
                if (!pageFlags_)
                    return;
                std::unique_ptr<PDFShade> s(PDFShade::create(ASAtomNull, shading));
                if (s && s->colorSpace())
                    noteUsedPlates(pageFlags_ + 4 * static_cast<size_t>(p), *s->colorSpace(),
                                   nullptr);
            };
            readDefaultColorSpaces(pdfPageResources(cos_, page.obj()));
            PDFShadeSet shades(20);
            shades.readPage(page.get(), {.recordUse = true});
            for (CosObj res : appearanceResources(page.obj()))
                shades.scanResources(res);
            for (int i = 0; i < shades.count(); ++i) {
                PDFShade* shade = shades.shade(i);
                if (pdfDictKnown(shade->object(), "KRVSCMMDone")) {
                    notePlates(shade->object());
                    continue;
                }
                if (CosObj done = replacementOf(shade->object()); CosObjGetType(done) != CosNull) {
                    shade->replaceInParents(done);
                    notePlates(done);
                    continue;
                }
                CosObj converted;
                bool overprint = false;
                if (convertShading(*shade, CosNewNull(), &converted, &overprint) &&
                    CosObjGetType(converted) != CosNull) {
                    markDone(converted);
                    shade->replaceInParents(converted);
                    replaced_.emplace(shade->object().id, converted);
                    notePlates(converted);
                } else {
                    notePlates(shade->object());
                }
            }
            PDFPtrnSet patterns(20);
            patterns.readPage(page.get(), {.recordUse = true});
            for (CosObj res : appearanceResources(page.obj()))
                patterns.scanResources(res);
            for (int i = 0; i < patterns.count(); ++i) {
                CosObj pattern = patterns.at(i)->object();
                if (pdfDictKnown(pattern, "KRVSCMMDone")) {
                    notePlates(pdfDictGet(pattern, "Shading"));
                    continue;
                }
                if (CosObj done = replacementOf(pattern); CosObjGetType(done) != CosNull) {
                    patterns.at(i)->replaceInParents(done);
                    notePlates(pdfDictGet(done, "Shading"));
                    continue;
                }
                if (pdfGetInt(pdfDictGet(pattern, "PatternType")) == 1) {
                    if (CosObjGetType(pattern) != CosStream ||
                        pdfGetInt(pdfDictGet(pattern, "PaintType")) != 1)
                        continue;
                    CosObj converted = CosNewNull();
                    if (!convertTilingPattern(pattern, pdfPageResources(cos_, page.obj()),
                                              &converted))
                        return false;
                    if (CosObjGetType(converted) == CosStream) {
                        markDone(converted);
                        patterns.at(i)->replaceInParents(converted);
                        replaced_.emplace(pattern.id, converted);
                    }
                    continue;
                }
                if (pdfGetInt(pdfDictGet(pattern, "PatternType")) != 2)
                    continue;
                CosObj shadingObj = pdfDictGet(pattern, "Shading");
                std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, shadingObj));
                if (!shade)
                    continue;
                CosObj converted;
                bool overprint = false;
                if (!convertShading(*shade, pattern, &converted, &overprint) ||
                    (CosObjGetType(converted) == CosNull && !overprint)) {
                    notePlates(shadingObj);
                    continue;
                }
                notePlates(CosObjGetType(converted) != CosNull ? converted : shadingObj);
                // A pattern that pages outside the run share keeps its own shading. The copy
                // takes the converted shading in the old one's place (the old one is not copied
                // to be dropped) and a copy of its own of the overprint state.
                CosObj copy = CosObjGetType(converted) != CosNull
                                  ? pdfCloneDictWith(cos_, pattern, atom("Shading"), converted)
                                  : pdfCloneObject(cos_, pattern);
                if (overprint)
                    PDFPattern(ASAtomNull, copy).setOverprint(Overprint::On, Overprint::On);
                markDone(copy);
                patterns.at(i)->replaceInParents(copy);
                replaced_.emplace(pattern.id, copy);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::Shadings");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::Shadings");
    }
    return false;
}
