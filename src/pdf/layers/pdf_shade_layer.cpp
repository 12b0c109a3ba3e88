#include "pdf/layers/pdf_shade_layer.h"

#include <cstring>
#include <memory>
#include <string>

#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_shade.h"

PDFShadeLayer::PDFShadeLayer(ASAtom name, CosObj shading, const ASFixed area[4],
                             const ASFixed* clipBox, bool clipExact)
    : PDFLayer(clipBox, clipExact), name_(name), shading_(shading) {
    std::memcpy(area_, area, sizeof area_);
}

PDFLayer* PDFShadeLayer::clone() {
    auto* copy = new PDFShadeLayer(name_, shading_, area_, nullptr, false);
    copyBaseInto(copy);
    return copy;
}

bool PDFShadeLayer::write(WriteContext& ctx) {
    if (!writeState(ctx) || !writeTextState(ctx, false))
        return false;
    // pdfNameString's buffer is shared: the name is taken after the state is written.
    const char* name = pdfNameString(name_);
    return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
           ctx.buffer->Write(" sh\n");
}

bool PDFShadeLayer::getFixedBBox(ASFixed out[4], bool) {
    // A shading fills the clip; its own extent is the area unless the clip narrows it.
    std::memcpy(out, area_, sizeof area_);
    if (const ASFixed* clip = clipBox())
        intersectFixedRect(out, clip);
    return !isEmptyFixedRect(out);
}

int PDFShadeLayer::countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects,
                                     PDFObjSet* shadings, PDFObjSet* fonts, PDFObjSet* patterns,
                                     PDFObjSet* extGStates) {
    int n =
        PDFLayer::countResourceUses(colorSpaces, xobjects, shadings, fonts, patterns, extGStates);
    if (shadings && shadings->removeByName(name_))
        ++n;
    return n;
}

bool PDFShadeLayer::getImageColorSpace(PDFCSpace& out) {
    out.read(ASAtomNull, CosDictGetKeyString(shading_, "ColorSpace"));
    return out.kind() != PDFCSpace::kUnset;
}

bool PDFShadeLayer::isWhiteImage() {
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    return shade && shade->isWhite();
}

bool PDFShadeLayer::usesColorants(CosObj resources, const ASAtom* colorants, int count,
                                  bool knockoutAware) {
    return PDFLayer::usesColorants(resources, colorants, count, knockoutAware) &&
           (knockoutAware || !isWhiteImage());
}

bool PDFShadeLayer::paintsColorant(ASAtom colorant, bool countAll, CosObj) {
    PDFCSpace space;
    if (!getImageColorSpace(space))
        return false;
    if (space.isAllSeparation())
        return countAll && colorant == ASAtomNull;
    if (colorant == ASAtomNull)
        return !space.isAllNone();
    return space.usesInk(colorant, false, CosNewNull());
}

bool PDFShadeLayer::convertColors(const PDFColorConversion& cv) {
    bool result = PDFLayer::convertColors(cv);
    PDFCSpace space;
    if (!getImageColorSpace(space))
        return result;
    bool full = false;
    const ASInt32 kind = space.kind();
    if (kind == PDFCSpace::kDeviceRGB || kind == PDFCSpace::kCalGray ||
        kind == PDFCSpace::kCalRGB || kind == PDFCSpace::kLab || kind == PDFCSpace::kICCBased) {
        const int process = countProcessColorants(cv.inks, cv.count);
        if (process > 0 && process < 4)
            return false; // cannot be split into single process plates
        result = true;
        full = process == 4;
    } else if (!result) {
        return false;
    }
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!full && !space.getColorants(names))
        return result;
    const PDFGSExtParams* e = findGSExtParams();
    const bool toNone = !space.isAllSeparation() && e && e->getOverprint(true);
    PDFCSpace& target = toNone ? *cv.noneSpace : *cv.keptSpace;
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    if (!shade)
        return false;
    std::unique_ptr<PDFShade> fresh;
    bool changed = false;
    if (space.isGray() && !(toNone && cv.keptSpace->isAllSeparation())) {
        // A gray shading paints on the black plate: its tints are inverted into Black, in a
        // copy so that other users keep the gray one.
        shade.reset(PDFShade::create(name_, pdfCloneObject(cv.doc, shading_)));
        PDFCSpace black;
        black.makeProcess(cv.doc, ASAtomNull, 8, nullptr);
        if (!shade || !shade->convertGrayTint(black, true))
            return false;
        space.CopyFrom(black);
        space.getColorants(names);
        changed = true;
    }
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    ASInt16 flags[PDFCSpace::kMaxComponents] = {};
    const int flagged =
        full ? n : markMatchingColorants(names, n, cv.inks, cv.count, flags, nullptr, false);
    if (flagged == n && n > 0)
        fresh.reset(shade->makeBlank(target));
    else if (flagged > 0)
        fresh.reset(shade->removeColorants(flags));
    if (flagged > 0 && !fresh)
        return false;
    PDFShade* current = fresh ? fresh.get() : shade.get();
    if (!toNone && !cv.keptSpace->isAllSeparation()) {
        PDFCSpace now;
        now.read(ASAtomNull, CosDictGetKeyString(current->object(), "ColorSpace"));
        if (!now.isEqual(*cv.keptSpace)) {
            std::unique_ptr<PDFShade> mapped(current->mapColorants(*cv.keptSpace));
            if (!mapped)
                return result;
            fresh = std::move(mapped);
        }
    }
    if (!fresh && changed)
        fresh = std::move(shade);
    if (fresh && CosObjGetType(cv.resources) == CosDict) {
        CosObj dict =
            pdfDictGetOrNewDict(cv.doc, cv.resources, ASAtomFromString("Shading"), true, 2);
        const char* old = ASAtomGetString(name_);
        const std::string fresh_name = std::string(old ? old : "sh") + (toNone ? "_OP" : "_KO");
        name_ = ASAtomFromString(fresh_name.c_str());
        shading_ = fresh->object();
        CosDictPut(dict, name_, shading_);
    }
    return result;
}

bool PDFShadeLayer::mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                                   int& counter) {
    if (!PDFLayer::mergeResources(target, source, fonts, prefix, counter))
        return false;
    CosObj dict =
        pdfDictGetOrNewDict(CosObjGetDoc(target), target, ASAtomFromString("Shading"), true, 2);
    name_ = placeResource(dict, name_, shading_, prefix, counter);
    return true;
}
