// Colour questions and colour rewrites of the layers: which inks a layer puts on which plate,
// whether it knocks out or overprints, and removing inks from its colours (version plates).
#include "pdf/layers/pdf_layer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_layer_list.h"

using namespace cosnames;

namespace {

// Comparing atoms compares interned names, so no string work is done here. Only the four process
// inks match; "All", "None" and spot names do not.
bool isProcessName(ASAtom a) {
    return a == atom("Cyan") || a == atom("Magenta") || a == atom("Yellow") || a == atom("Black");
}

// An empty list matches nothing, so callers may pass a count of zero without testing it first.
bool inList(ASAtom a, const ASAtom* list, int count) {
    for (int i = 0; i < count; ++i)
        if (list[i] == a)
            return true;
    return false;
}

// Missing resources, a null name, an absent category and an absent entry all end as a null object,
// so callers need a single CosNull test to cover every way the lookup can fail.
CosObj patternObject(CosObj resources, ASAtom name) {
    if (CosObjGetType(resources) != CosDict || name == ASAtomNull)
        return CosNewNull();
    CosObj patterns = CosDictGetKeyString(resources, "Pattern");
    return CosObjGetType(patterns) == CosDict ? CosDictGet(patterns, name) : CosNewNull();
}

// This is the writing counterpart of the lookup in patternObject: a category that is missing is
// created in the resources, so it is for callers about to add an entry, not for mere questions.
CosObj categoryOf(CosObj resources, const char* key) {
    return pdfDictGetOrNewDict(CosObjGetDoc(resources), resources, atom(key), {.sizeHint = 4});
}

// The text of an atom joined to another's ("X" + "Name").
ASAtom joinedName(ASAtom prefix, ASAtom name, const char* suffix = "", int number = -1) {
    std::string text;
    if (prefix != ASAtomNull) {
        const char* p = ASAtomGetString(prefix);
        text += p ? p : "";
    }
    const char* n = ASAtomGetString(name);
    text += n ? n : "";
    text += suffix;
    // A negative number means no number at all. With a null prefix, the name "cs", the suffix "v"
    // and number 1 the result is "csv1"; with the default arguments only prefix and name are
    // joined.
    if (number >= 0)
        text += std::to_string(number);
    return atom(text.c_str());
}

// One colour of a layer: does it put ink of the list on a plate (Algorithms of usesColorants)?
bool colourUses(PDFCSpace& space, const ASFixed* values, ASAtom pattern, const ASAtom* list,
                int count, bool knockoutAware, bool overprint, bool opmOne, CosObj resources) {
    // An unset space stands for a side that does not paint, as colorsWith leaves it, so it must be
    // ruled out before the knockout test below would count it.
    if (space.kind() == PDFCSpace::kUnset)
        return false;
    if (knockoutAware && !overprint)
        return true; // an opaque colour knocks out every plate
    ASAtom names[PDFCSpace::kMaxComponents];
    ASFixed cmyk[4];
    const ASFixed* v = values;
    int n = space.components();
    // Overprint mode one lets a zero component leave its plate alone, but only for colours given
    // directly as CMYK. Gray below turns it off again, because its zero cyan, magenta and yellow
    // come from the conversion.
    bool modeOne = space.isCMYK() && opmOne;
    // Gray is additive, so it is turned into an amount of black in 16.16 fixed point: gray 16384
    // (0.25) becomes black 49152 (0.75). From here on it is examined like any set of named inks.
    if (space.isGray()) {
        cmyk[0] = cmyk[1] = cmyk[2] = 0;
        cmyk[3] = 65536 - values[0];
        names[0] = atom("Cyan");
        names[1] = atom("Magenta");
        names[2] = atom("Yellow");
        names[3] = atom("Black");
        v = cmyk;
        n = 4;
        modeOne = false;
    } else if (!space.getColorants(names)) {
        // A pattern space without components has no colour values of its own, so the answer has to
        // come from the pattern's object in the resources. Without that object the colour counts
        // as using nothing.
        if (space.kind() == PDFCSpace::kPattern && space.components() == 0) {
            CosObj p = patternObject(resources, pattern);
            if (pattern == ASAtomNull || CosObjGetType(p) == CosNull)
                return false;
            PDFPattern pat(pattern, p);
            if (pat.getPatternType() != 2)
                return false; // a tiling pattern never counts
            CosObj sh = pat.getShading();
            PDFCSpace s(ASAtomNull, CosDictGetKeyString(sh, "ColorSpace"));
            if (!s.usesAnyInk(list, count, PDFCSpace::AllColorant::Matches, CosNewNull()))
                return false;
            // Once the shading's space names a listed ink, its blank areas clear that plate too
            // when knockouts count. Otherwise the shading must really lay down ink, and one that
            // cannot be built is assumed to do so.
            if (knockoutAware)
                return true;
            std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, sh));
            return !shade || !shade->isWhite();
        }
        return space.usesAnyInk(list, count, PDFCSpace::AllColorant::Ignored, CosNewNull());
    }
    for (int i = 0; i < n && i < PDFCSpace::kMaxComponents; ++i) {
        if (!inList(names[i], list, count))
            continue;
        // With knockouts counted, only overprinting colours get this far, and a listed ink at zero
        // still clears its plate unless mode one spares it. CMYK 0 0 0 1 asked about Cyan gives
        // true in mode zero and false in mode one; without knockouts it gives false in both.
        if (v[i] > 0 || (knockoutAware && v[i] == 0 && !modeOne))
            return true;
    }
    return false;
}

bool isWhiteColour(PDFCSpace& space, const ASFixed* v, bool noneIsWhite) {
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    auto all = [&](ASFixed want) {
        for (int i = 0; i < n; ++i)
            if (v[i] != want)
                return false;
        return true;
    };
    // Ink spaces are white at zero in every component, while the RGB and gray test below needs
    // full value, 65536. A colour made only of None paints nothing, so the caller decides whether
    // that passes as white.
    if (space.isCMYK() || space.IsSeparationOrDeviceN())
        return all(0) || (noneIsWhite && space.isAllNone());
    if (space.isRGB() || space.isGray())
        return all(65536);
    // Lab is white at lightness 100 with both colour axes at zero. Spaces that match none of these
    // tests are reported as not white, even if they happen to look white.
    if (space.isLab())
        return n == 3 && v[0] == 100 * 65536 && v[1] == 0 && v[2] == 0;
    return false;
}

// The unflagged components moved to the front in order.
void compactValues(ASFixed* values, const ASInt16* flags, int n) {
    // Works in place because the write position never overtakes the read position. Values a b c d
    // with flags 0 1 0 1 become a c 0 0, which lines up with the space after removeColorants has
    // dropped the same flagged components.
    int to = 0;
    for (int i = 0; i < n; ++i)
        if (!flags[i])
            values[to++] = values[i];
    for (int i = to; i < n; ++i)
        values[i] = 0;
}

void zeroFor(ASFixed* values, PDFCSpace& target) {
    for (int i = 0; i < target.components() && i < PDFCSpace::kMaxComponents; ++i)
        values[i] = 0;
}

} // namespace

// The flags and their count drive the rewrites: a count equal to n means the whole colour goes, a
// smaller one means a reduced space. "None" is flagged along with the listed inks, since it would
// otherwise keep a colour alive that prints nothing. With an empty list all flags are cleared and
// not even "None" is marked.
int markMatchingColorants(const ASAtom* names, int n, const ASAtom* colorants, int count,
                          ASInt16* flags, const ASFixed* values, ZeroComponents zero) {
    int flagged = 0;
    for (int i = 0; i < n && i < PDFCSpace::kMaxComponents; ++i) {
        flags[i] = 0;
        if (count <= 0)
            continue;
        // Components at zero are flagged only on request and only if values are given. A shading
        // or a colour table has no single colour to look at, so its callers pass null.
        if (inList(names[i], colorants, count) || names[i] == atom("None") ||
            (zero == ZeroComponents::Flagged && values && values[i] == 0)) {
            flags[i] = 1;
            ++flagged;
        }
    }
    return flagged;
}

// These spaces have no ink names that could be taken out one at a time, so the callers either
// replace such a colour whole or leave it alone. DeviceGray is not among them because it is
// handled as black.
bool isNamelessProcessLike(ASInt32 kind) {
    return kind == PDFCSpace::kDeviceRGB || kind == PDFCSpace::kCalGray ||
           kind == PDFCSpace::kCalRGB || kind == PDFCSpace::kLab || kind == PDFCSpace::kICCBased;
}

// Callers read 0 as nothing to do, 1 to 3 as impossible and 4 as the whole colour going. For 4 to
// mean all of CMYK the list must not repeat a name, since each occurrence is counted.
int countProcessColorants(const ASAtom* colorants, int count) {
    int n = 0;
    for (int i = 0; i < count && n < 4; ++i)
        if (isProcessName(colorants[i]))
            ++n;
    return n;
}

// ---- Colour questions ----

ASAtom PDFLayer::getBlendMode() {
    const PDFGSExtParams* e = findGSExtParams();
    return e ? e->getBlendMode() : ASAtomNull;
}

// A TR entry decides alone when it is present: the names Default and Identity mean no transfer,
// and the halftone is then not consulted. Only without TR does a TransferFunction inside the
// halftone dictionary count.
bool PDFLayer::hasTransfer() {
    const PDFGSExtParams* e = findGSExtParams();
    if (!e)
        return false;
    CosObj tr = e->object(PDFGSExtParams::kTR);
    if (CosObjGetType(tr) == CosName)
        return CosNameValue(tr) != atom("Default") && CosNameValue(tr) != atom("Identity");
    if (CosObjGetType(tr) != CosNull)
        return true;
    CosObj ht = e->object(PDFGSExtParams::kHT);
    return (CosObjGetType(ht) == CosDict || CosObjGetType(ht) == CosStream) &&
           CosDictKnownKeyString(ht, "TransferFunction");
}

void PDFLayer::getOverprint(bool* overprints, bool* knocks, AllSeparation all) {
    bool f = isFilled(), s = isStroked();
    // A side painted in the All separation is dropped from both answers here, so a layer that
    // consists only of registration colour reports neither overprint nor knockout.
    if (all == AllSeparation::Ignored && (f || s)) {
        PDFColorState c;
        if (getColors(c)) {
            if (c.fillSpace.isAllSeparation())
                f = false;
            if (c.strokeSpace.isAllSeparation())
                s = false;
        }
    }
    const PDFGSExtParams* e = findGSExtParams();
    const bool op = e && e->getOverprint(PaintSide::Fill),
               OP = e && e->getOverprint(PaintSide::Stroke);
    // The two results are not opposites. A filled and stroked layer whose fill overprints and
    // whose stroke does not sets both, and an unpainted layer sets neither. Without graphics state
    // parameters each painted side knocks out.
    if (knocks)
        *knocks = (f && !op) || (s && !OP);
    if (overprints)
        *overprints = (f && op) || (s && OP);
}

// Counted asks whether the layer changes any listed plate, including by clearing it; Ignored asks
// whether it puts ink there. Layers with colours are judged by their component values, the others
// by their image's colour space alone.
bool PDFLayer::usesColorants(CosObj resources, const ASAtom* list, int count, Knockouts knockouts) {
    if (count <= 0 || !isPainted())
        return false;
    const bool knockout = knockouts == Knockouts::Counted;
    const PDFGSExtParams* e = findGSExtParams();
    const bool opmOne = e && e->isOverprintMode1();
    if (usesColorState()) {
        PDFColorState c;
        if (!getColors(c))
            return false;
        return colourUses(c.fillSpace, c.fill, c.fillPattern, list, count, knockout,
                          e && e->getOverprint(PaintSide::Fill), opmOne, resources) ||
               colourUses(c.strokeSpace, c.stroke, c.strokePattern, list, count, knockout,
                          e && e->getOverprint(PaintSide::Stroke), opmOne, resources);
    }
    PDFCSpace own;
    if (!getImageColorSpace(own) || own.kind() == PDFCSpace::kUnset)
        return false;
    // An image that does not overprint clears every plate under it, whatever inks its space names,
    // so the list no longer matters. Images follow the fill side's overprint setting.
    if (knockout && !(e && e->getOverprint(PaintSide::Fill)))
        return true;
    return own.usesAnyInk(list, count, PDFCSpace::AllColorant::Ignored, CosNewNull());
}

// Differs from usesColorants with knockouts counted in that a side must also be filled or stroked
// to be looked at; there a side drops out only when its space is unset. Layers without a colour
// state are passed on to that method unchanged.
bool PDFLayer::knocksOutInks(CosObj resources, const ASAtom* inks, int count) {
    if (count <= 0 || !isPainted())
        return false;
    if (!usesColorState())
        return usesColorants(resources, inks, count, Knockouts::Counted);
    PDFColorState c;
    if (!getColors(c))
        return false;
    const PDFGSExtParams* e = findGSExtParams();
    const bool opmOne = e && e->isOverprintMode1();
    return (isFilled() && colourUses(c.fillSpace, c.fill, c.fillPattern, inks, count, true,
                                     e && e->getOverprint(PaintSide::Fill), opmOne, resources)) ||
           (isStroked() && colourUses(c.strokeSpace, c.stroke, c.strokePattern, inks, count, true,
                                      e && e->getOverprint(PaintSide::Stroke), opmOne, resources));
}

namespace {

// A shading pattern's copy whose shading is blank in space, entered in the resources under
// "<name>_KO"; its name, or ASAtomNull when the pattern is no shading pattern or cannot be
// blanked.
ASAtom blankShadingPattern(CosDoc doc, CosObj resources, ASAtom name, PDFCSpace& space) {
    CosObj pattern = patternObject(resources, name);
    if (!pdfIsDictOrStream(pattern))
        return ASAtomNull;
    // Only pattern type 2, a shading pattern, can be blanked. For anything else the null result
    // makes becomeKnockout fall back to a plain colour.
    PDFPattern source(name, pattern);
    if (source.getPatternType() != 2)
        return ASAtomNull;
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, source.getShading()));
    std::unique_ptr<PDFShade> blank(shade ? shade->makeBlank(space) : nullptr);
    if (!blank || CosObjGetType(blank->object()) == CosNull)
        return ASAtomNull;
    // A new dictionary: other users of the pattern keep its shading.
    CosObj copy = CosObjGetType(pattern) == CosStream ? pdfCopyStream(doc, pattern)
                                                      : pdfCopyDict(doc, pattern);
    CosDictPutKeyString(copy, "Shading", blank->object());
    const ASAtom fresh = joinedName(ASAtomNull, name, "_KO");
    CosDictPut(categoryOf(resources, "Pattern"), fresh, copy);
    return fresh;
}

} // namespace

// Both the fill and the stroke are rewritten, whether or not they paint. False means the layer has
// no colour state that could be changed.
bool PDFLayer::becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space) {
    if (!usesColorState())
        return false;
    // The layers after it that take their colours from it keep them as they were.
    if (next && !next->hasOwnColorState())
        next->setColorState(findColorState(), PDFLayer::OwnPart::IfGiven);
    if (!hasOwnColorState())
        setColorState(findColorState(), PDFLayer::OwnPart::Forced);
    PDFColorState* c = ownColorState();
    if (!c)
        return false;
    // A shading pattern paints only where its shading does: the knock-out is its blank copy.
    // Any other colour becomes the kept inks at zero over the whole shape.
    auto knockOut = [&](PDFCSpace& s, ASFixed* values, ASAtom& pattern) {
        if (s.kind() == PDFCSpace::kPattern) {
            const ASAtom blank = blankShadingPattern(doc, resources, pattern, space);
            if (blank != ASAtomNull) {
                pattern = blank;
                return;
            }
        }
        // Registration has to come before the copy, because it may give the space a new name and
        // the copy must carry the name under which the resources list it.
        registerColorSpace(doc, resources, space);
        s.CopyFrom(space);
        // The whole array is cleared, not just the components of the new space, so no value of a
        // longer old colour stays behind.
        std::fill(values, values + PDFColorState::kMaxComponents, 0);
        pattern = ASAtomNull;
    };
    knockOut(c->fillSpace, c->fill, c->fillPattern);
    knockOut(c->strokeSpace, c->stroke, c->strokePattern);
    return true;
}

// The ink question comes first, so the box is only asked for when the layer really puts one of the
// colorants down. Knocked out plates do not count here.
bool PDFLayer::getColorantBBox(double out[4], CosObj resources, const ASAtom* colorants, int count,
                               BBoxOptions which) {
    return usesColorants(resources, colorants, count, PDFLayer::Knockouts::Ignored) &&
           getBBox(out, which);
}

// A white colour lays down no ink but does clear plates, so the ink test must count knockouts:
// CMYK 0 0 0 0 without overprint matches any list. A count of zero skips the ink test and a null
// box skips the position test.
bool PDFLayer::isWhiteFor(CosObj resources, const ASAtom* list, int count, const ASFixed* box) {
    if (!isPainted())
        return false;
    if (count > 0 && !usesColorants(resources, list, count, PDFLayer::Knockouts::Counted))
        return false;
    if (box && !intersectsBox(box, PDFLayer::BoxTest::Bounds))
        return false;
    return paintsWhite(false) || isWhiteImage();
}

// A layer with colours but neither fill nor stroke passes both tests and counts as white, so
// callers that care must ask isPainted first, as isWhiteFor does.
bool PDFLayer::paintsWhite(bool noneIsWhite) {
    if (!usesColorState())
        return false;
    const PDFColorState* c = findColorState();
    if (!c)
        return false;
    PDFColorState copy(*c);
    if (isFilled() && !isWhiteColour(copy.fillSpace, copy.fill, noneIsWhite))
        return false;
    if (isStroked() && !isWhiteColour(copy.strokeSpace, copy.stroke, noneIsWhite))
        return false;
    return true;
}

// This is more than a question: when the line state needs repair, the layer's part is replaced by
// the repaired one, and true reports that change. A layer without its own line part is not
// examined, even if it inherits one.
bool PDFLayer::needsRepair() {
    if (!parts().line)
        return false;
    // Repaired on a copy: a shared part stays shared unless it needs the repair.
    PDFLineState repaired(*parts().line);
    if (!repaired.repair())
        return false;
    editParts().line.assign(repaired);
    return true;
}

// Answers by ink name alone and ignores the component values, so an ink at zero still counts. It
// is also wider than colourUses, since a tiling pattern counts as using any colorant and the All
// separation matches every ink.
bool PDFLayer::colorUsesColorant(PDFCSpace& space, ASAtom pattern, ASAtom colorant,
                                 CosObj resources) {
    if (space.kind() == PDFCSpace::kPattern && space.components() == 0 && pattern != ASAtomNull) {
        CosObj p = patternObject(resources, pattern);
        if (CosObjGetType(p) == CosNull)
            return false;
        CosObj sh = CosDictGetKeyString(p, "Shading");
        if (CosObjGetType(sh) == CosNull)
            return true; // a tiling pattern may paint anything
        PDFCSpace s(ASAtomNull, CosDictGetKeyString(sh, "ColorSpace"));
        // A shading in the All separation is left out here, although a plain colour in All is
        // counted by the last return.
        return !s.isAllSeparation() &&
               s.usesInk(colorant, PDFCSpace::AllColorant::Matches, CosNewNull());
    }
    return space.usesInk(colorant, PDFCSpace::AllColorant::Matches, CosNewNull());
}

// ---- Own colours and ExtGState ----

bool PDFLayer::setColor(PaintSide side, PDFCSpace& space, const ASFixed* values) {
    const bool fill = side == PaintSide::Fill;
    // The following layer takes over the old colours before this one changes. Done after the edit,
    // it would be handed the new colour instead and change its look as well.
    if (next && !next->parts().color) {
        if (const PDFColorState* old = findColorState())
            next->setColorState(old, PDFLayer::OwnPart::IfGiven);
    }
    if (!parts().color) {
        const PDFColorState* eff = findColorState();
        // The effective state may be null when no colours are set at all. The part is forced
        // because the edit below needs one to write to in that case too.
        setColorState(eff, PDFLayer::OwnPart::Forced);
    }
    PDFColorState* own = editParts().color.edit();
    PDFCSpace& target = fill ? own->fillSpace : own->strokeSpace;
    target.CopyFrom(space);
    (fill ? own->fill : own->stroke).setFirst(values, space.components());
    return true;
}

bool PDFLayer::addExtGState(ASAtom name, CosObj dict) {
    // Only the most recently applied name is compared. After A, B a second A is applied again,
    // since B may have overridden some of its settings; after B, A it would change nothing and is
    // refused with false.
    const PDFGSExtParams* e = findGSExtParams();
    if (e && e->appliedCount() > 0 && e->appliedName(e->appliedCount() - 1) == name)
        return false;
    if (next && !next->parts().ext && e)
        next->setGSExtParams(e, PDFLayer::OwnPart::IfGiven);
    if (!parts().ext)
        setGSExtParams(e, PDFLayer::OwnPart::Forced);
    editParts().ext.edit()->apply(name, dict, findMatrix());
    return true;
}

// ---- Colour rewrites ----

void PDFLayer::registerColorSpace(CosDoc doc, CosObj resources, PDFCSpace& space) {
    // Device spaces are written by their own names in the content and need no resource entry.
    // Without a dictionary or a space object there is nothing to enter, and the space keeps its
    // present name.
    if (CosObjGetType(resources) != CosDict || space.isDevice() ||
        CosObjGetType(space.object()) == CosNull)
        return;
    CosObj dict = CosDictGetKeyString(resources, "ColorSpace");
    if (CosObjGetType(dict) != CosDict) {
        dict = CosNewDict(doc, false, 4);
        CosDictPutKeyString(resources, "ColorSpace", dict);
    }
    ASAtom name = space.name();
    const char* text = name == ASAtomNull ? nullptr : ASAtomGetString(name);
    // A name beginning with "Device" would be read as a built-in space rather than looked up in
    // the resources, so such a space, like an unnamed one, starts from "cs".
    if (!text || std::strncmp(text, "Device", 6) == 0)
        name = atom("cs");
    CosObj there = CosDictGet(dict, name);
    if (CosObjGetType(there) != CosNull && pdfObjEqual(there, space.object())) {
        space.setName(name);
        return;
    }
    if (CosObjGetType(there) != CosNull) {
        // The search ends at the first name that is free or already bound to an equal space, so
        // registering the same space repeatedly does not pile up entries. If "cs" holds something
        // else, "csv1" is tried, then "csv2".
        for (int i = 1;; ++i) {
            const ASAtom tried = joinedName(ASAtomNull, name, "v", i);
            there = CosDictGet(dict, tried);
            if (CosObjGetType(there) == CosNull || pdfObjEqual(there, space.object())) {
                name = tried;
                break;
            }
        }
    }
    if (CosObjGetType(CosDictGet(dict, name)) == CosNull)
        CosDictPut(dict, name, space.object());
    space.setName(name);
}

namespace {

// A colour of a space with named inks: gray goes as CMYK black; a knockout that paints only
// removed inks (enough of them) becomes an overprint of None; the flagged inks leave the space
// (all of them: the target space); a knockout colour left in another space is mapped onto the
// kept space by ink names.
bool removeNamedColorants(const PDFColorConversion& cv, PDFCSpace& space, ASFixed* values,
                          bool overprint, bool opmOne, ASAtom* names) {
    PDFCSpace& kept = *cv.keptSpace;
    PDFCSpace* target = overprint ? cv.noneSpace : cv.keptSpace;
    ASInt16 flags[PDFCSpace::kMaxComponents];
    // Gray 16384 becomes CMYK 0 0 0 49152. The names are fetched again because those passed in
    // described gray, and mode one is dropped so the zeros created here are not taken for plates
    // to be left alone.
    if (space.isGray()) {
        const ASFixed k = 65536 - values[0];
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        values[0] = values[1] = values[2] = 0;
        values[3] = k;
        opmOne = false;
        space.getColorants(names);
    }
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    bool byKnockout = false;
    // Only colours that clear other plates are candidates: those without overprint, and
    // overprinting CMYK in mode zero, where zero components knock out too.
    if (cv.knockout && (!overprint || (!opmOne && space.isCMYK()))) {
        bool removedOnly = true;
        ASFixed sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += values[i];
            if (values[i] != 0 &&
                !(values[i] >= cv.threshold && inList(names[i], cv.inks, cv.count)))
                removedOnly = false;
        }
        // Every nonzero component must be a removed ink at or above the threshold. When removing
        // Magenta, CMYK 0 m 0 0 with m over the threshold stops knocking out. With a threshold
        // above zero, an all-zero colour has a sum of zero and therefore remains a knockout.
        if (removedOnly && sum >= cv.threshold) {
            overprint = true;
            target = cv.noneSpace;
            byKnockout = true;
        }
    }
    bool zero = false;
    if (byKnockout || (overprint && opmOne)) {
        bool allZero = true;
        for (int i = 0; i < n; ++i)
            allZero = allZero && values[i] == 0;
        // Zero components must leave with the removed inks because mode one protects them only in
        // direct CMYK; in the reduced space they would clear their plates. Removing Magenta from 0
        // 65536 0 32768 thus flags cyan, magenta and yellow and leaves black 32768. With the
        // option set, an all-zero colour keeps its unlisted components.
        zero = space.isCMYK() && !(cv.option && allZero);
    }
    const int flagged =
        markMatchingColorants(names, n, cv.inks, cv.count, flags, values,
                              zero ? ZeroComponents::Flagged : ZeroComponents::Kept);
    bool reduced = false;
    // With no component left, the colour becomes zero in the target space: None for an overprint,
    // the kept inks for a knockout, so that it still clears the plates that remain.
    if (flagged == n && n > 0) {
        zeroFor(values, *target);
        space.CopyFrom(*target);
    } else if (flagged > 0) {
        // The space is reduced before the values move, so a failure leaves the values in their old
        // order.
        if (!space.removeColorants(cv.doc, flags))
            return false;
        compactValues(values, flags, n);
        reduced = true;
    }
    ASAtom keptNames[PDFCSpace::kMaxComponents];
    // A knockout must address every kept plate, so its values are spread over the kept space by
    // name. A colour reduced to Black with value k, mapped onto Cyan and Black, becomes 0 k. An
    // overprint stays as it is, since extra zero components would start clearing plates.
    if (!overprint && !kept.isAllSeparation() && !space.isEqual(kept) &&
        space.getColorants(names) && kept.getColorants(keptNames)) {
        const int sn = std::min(space.components(), PDFCSpace::kMaxComponents);
        const int kn = std::min(kept.components(), PDFCSpace::kMaxComponents);
        ASFixed mapped[PDFCSpace::kMaxComponents] = {};
        const bool all = sn == 1 && names[0] == atom("All");
        for (int k = 0; k < kn; ++k) {
            // The single tint of the All separation stands for every plate, so each kept ink
            // receives it.
            if (all) {
                mapped[k] = values[0];
                continue;
            }
            for (int i = 0; i < sn; ++i)
                if (names[i] == keptNames[k])
                    mapped[k] = values[i];
        }
        std::copy(mapped, mapped + kn, values);
        space.CopyFrom(kept);
        PDFLayer::registerColorSpace(cv.doc, cv.resources, space);
    } else if (reduced) {
        PDFLayer::registerColorSpace(cv.doc, cv.resources, space);
    }
    return true;
}

// A shading pattern's shading without the inks (all of them: blank in None or the kept space),
// entered as a copy of the pattern under a fresh name, which pattern takes.
bool removeShadingColorants(const PDFColorConversion& cv, ASAtom& pattern, CosObj p,
                            PDFPattern& pat) {
    PDFCSpace& kept = *cv.keptSpace;
    ASAtom names[PDFCSpace::kMaxComponents];
    ASInt16 flags[PDFCSpace::kMaxComponents];
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, pat.getShading()));
    PDFCSpace shadeSpace(ASAtomNull, CosDictGetKeyString(pat.getShading(), "ColorSpace"));
    // A shading that cannot be built is left as it is and reported as success; only a shading that
    // must change and cannot returns false.
    if (!shade)
        return true;
    int n = 0, flagged = 0;
    if (isNamelessProcessLike(shadeSpace.kind())) {
        // As fills of such a space: whole or not at all.
        const int process = countProcessColorants(cv.inks, cv.count);
        if (process == 0)
            return true;
        if (process < 4)
            return false;
        // Equal counts of at least one steer the code into the blank branch below, since such a
        // space has no flags that could remove single inks.
        n = flagged = std::max(shadeSpace.components(), 1);
    } else if (shadeSpace.getColorants(names)) {
        n = std::min(shadeSpace.components(), PDFCSpace::kMaxComponents);
        flagged = markMatchingColorants(names, n, cv.inks, cv.count, flags, nullptr,
                                        ZeroComponents::Kept);
    } else {
        return true;
    }
    std::unique_ptr<PDFShade> fresh;
    // The choice between None and the kept space follows the pattern's own fill overprint, not the
    // overprint of the layer that draws it.
    if (flagged == n && n > 0)
        fresh.reset(shade->makeBlank(pat.getOverprint(PaintSide::Fill) ? *cv.noneSpace : kept));
    else if (flagged > 0)
        fresh.reset(shade->removeColorants(flags));
    if (flagged > 0) {
        if (!fresh)
            return false;
        // Other pages and forms may draw the pattern: the new shading goes into a copy.
        CosObj copy = pdfCopyDict(cv.doc, p);
        CosDictPutKeyString(copy, "Shading", fresh->object());
        PDFResObj entry(pattern, copy);
        entry.enterInResources(categoryOf(cv.resources, "Pattern"), "x");
        // The name is read back only after the entry is in the resources, so the layer refers to
        // the name the copy was actually entered under.
        pattern = entry.name();
    }
    return true;
}

// An uncoloured tiling pattern: its underlying space loses the inks.
bool removeTilingColorants(const PDFColorConversion& cv, PDFCSpace& space, ASFixed* values,
                           bool overprint, bool opmOne, PDFCSpace* target) {
    ASAtom names[PDFCSpace::kMaxComponents];
    ASInt16 flags[PDFCSpace::kMaxComponents];
    PDFCSpace base;
    // A coloured tiling pattern has no underlying space and carries its colours in its own
    // content, so it passes through unchanged.
    if (!space.getAlternate(base) || !base.getColorants(names))
        return true;
    const int n = std::min(base.components(), PDFCSpace::kMaxComponents);
    bool zero = false;
    if (overprint && opmOne && base.isCMYK()) {
        bool allZero = true;
        for (int i = 0; i < n; ++i)
            allZero = allZero && values[i] == 0;
        // The same rule as for named colours: under mode one the zero components leave with the
        // removed inks, unless the option keeps an all-zero colour whole.
        zero = !(cv.option && allZero);
    }
    const int flagged =
        markMatchingColorants(names, n, cv.inks, cv.count, flags, values,
                              zero ? ZeroComponents::Flagged : ZeroComponents::Kept);
    if (flagged == 0)
        return true;
    if (flagged == n) {
        zeroFor(values, *target);
        base.CopyFrom(*target);
    } else {
        if (!base.removeColorants(cv.doc, flags))
            return false;
        compactValues(values, flags, n);
    }
    // The pattern space is rebuilt around the changed base and its component count set to match,
    // then registered, because the values now have as many components as the new base. The pattern
    // itself and its name stay the same.
    space.makePattern(cv.doc, base);
    space.setComponents(base.components());
    PDFLayer::registerColorSpace(cv.doc, cv.resources, space);
    return true;
}

} // namespace

// The order of the cases matters. Spaces with ink names go first, except that a named pattern must
// reach the pattern code and an indexed space has its inks in a table. Then come spaces without
// ink names, then patterns. An indexed colour falls through and returns true untouched; its table
// is the business of removeIndexedColorants.
bool PDFLayer::removeColorants(const PDFColorConversion& cv, PDFCSpace& space, ASFixed* values,
                               ASAtom& pattern, Overprint op, OverprintMode mode) {
    const bool overprint = op == Overprint::On;
    const bool opmOne = mode == OverprintMode::One;
    PDFCSpace* target = overprint ? cv.noneSpace : cv.keptSpace;
    ASAtom names[PDFCSpace::kMaxComponents];
    const bool namedPattern = space.kind() == PDFCSpace::kPattern && pattern != ASAtomNull;
    if (!namedPattern && space.kind() != PDFCSpace::kIndexed && space.getColorants(names))
        return removeNamedColorants(cv, space, values, overprint, opmOne, names);
    if (isNamelessProcessLike(space.kind())) {
        const int process = countProcessColorants(cv.inks, cv.count);
        if (process == 0)
            return true;
        if (process < 4)
            return false; // such a colour cannot lose single process plates
        // With all four process inks removed nothing of the colour can print, so it is replaced as
        // a whole by zero in None or the kept space.
        zeroFor(values, *target);
        space.CopyFrom(*target);
        registerColorSpace(cv.doc, cv.resources, space);
        return true;
    }
    if (!namedPattern)
        return true;
    CosObj p = patternObject(cv.resources, pattern);
    if (CosObjGetType(p) == CosNull)
        return true;
    PDFPattern pat(pattern, p);
    if (pat.getPatternType() == 2)
        return removeShadingColorants(cv, pattern, p, pat);
    return removeTilingColorants(cv, space, values, overprint, opmOne, target);
}

bool PDFLayer::convertColors(const PDFColorConversion& cv) {
    // A layer without its own colours inherits them, so there is nothing to rewrite here and the
    // result is success.
    if (!parts().color)
        return true;
    const PDFGSExtParams* e = findGSExtParams();
    const OverprintMode mode =
        e && e->isOverprintMode1() ? OverprintMode::One : OverprintMode::Zero;
    const auto overprintOf = [e](PaintSide side) {
        return e && e->getOverprint(side) ? Overprint::On : Overprint::Off;
    };
    // The fill and stroke are changed in place one after the other. If the stroke fails, the fill
    // has already been rewritten, so false does not mean an unchanged layer.
    PDFColorState& c = *editParts().color.edit();
    if (!removeColorants(cv, c.fillSpace, c.fill, c.fillPattern, overprintOf(PaintSide::Fill),
                         mode))
        return false;
    return removeColorants(cv, c.strokeSpace, c.stroke, c.strokePattern,
                           overprintOf(PaintSide::Stroke), mode);
}

// True also covers the case where no listed ink occurs, and then the space is untouched. False
// means it is not a usable indexed space or cannot lose just these inks; the given space is
// replaced only at the very end, so it survives a failure.
bool PDFLayer::removeIndexedColorants(CosDoc doc, PDFCSpace& indexed, const ASAtom* colorants,
                                      int count, PDFCSpace& replacement) {
    PDFCSpace base;
    if (indexed.kind() != PDFCSpace::kIndexed || CosObjGetType(indexed.object()) != CosArray ||
        CosArrayLength(indexed.object()) != 4 || !indexed.getAlternate(base))
        return false;
    const int hival = indexed.getHival();
    const int nb = base.components();
    // An indexed space has at most 256 entries, numbered 0 to hival. The checks also keep the
    // component count within the name and flag arrays below.
    if (hival < 0 || hival > 255 || nb < 1 || nb > PDFCSpace::kMaxComponents)
        return false;
    ASAtom names[PDFCSpace::kMaxComponents];
    ASInt16 flags[PDFCSpace::kMaxComponents] = {};
    bool all = false;
    if (isNamelessProcessLike(base.kind())) {
        const int process = countProcessColorants(colorants, count);
        if (process == 0)
            return true;
        if (process < 4)
            return false;
        all = true;
    } else if (base.getColorants(names)) {
        const int flagged = markMatchingColorants(names, nb, colorants, count, flags, nullptr,
                                                  ZeroComponents::Kept);
        if (flagged == 0)
            return true;
        all = flagged == nb;
    } else {
        return true;
    }
    const size_t entries = static_cast<size_t>(hival) + 1;
    std::vector<ASUns8> table;
    if (all) {
        // Every index must stay valid because the image data is not changed, so the table keeps
        // its number of entries and each becomes zero in the replacement. With hival 3 and a
        // one-component replacement that is four zero bytes.
        table.assign(entries * static_cast<size_t>(replacement.components()), 0);
        base.CopyFrom(replacement);
    } else {
        // The table must hold every entry before any byte of it is read.
        std::vector<ASUns8> old(8192 + 16);
        const int len = indexed.getLookup(old.data());
        if (len < 0 || static_cast<size_t>(len) < entries * nb)
            return false;
        // Entries stay in order and each loses its flagged bytes. With hival 1, a CMYK base and
        // magenta and yellow removed, eight bytes shrink to four: c0 k0 c1 k1.
        for (size_t e = 0; e < entries; ++e)
            for (int i = 0; i < nb; ++i)
                if (!flags[i])
                    table.push_back(old[e * nb + i]);
        if (!base.removeColorants(doc, flags))
            return false;
    }
    // A new array: other users of the old space keep it.
    CosObj array = CosNewArray(doc, false, 4);
    for (int i = 0; i < 4; ++i)
        CosArrayPut(array, i, CosArrayGet(indexed.object(), i));
    PDFCSpace fresh(ASAtomNull, array);
    fresh.setBase(doc, base);
    fresh.setLookup(doc, table.data(), static_cast<int>(table.size()));
    // The caller's space is read again from the new array only after base and table are both in
    // place, since the two must agree on the number of bytes per entry.
    indexed.read(ASAtomNull, array);
    return true;
}

// ---- Resource moves ----

ASAtom placeResource(CosObj category, ASAtom name, CosObj obj, ASAtom prefix, int& counter) {
    // Keeping the old name is possible only if the category already binds it to an equal object;
    // in other cases the prefixed name is tried even when the old one is free.
    CosObj there = CosDictGet(category, name);
    if (CosObjGetType(there) != CosNull && pdfObjEqual(there, obj))
        return name;
    ASAtom fresh = joinedName(prefix, name);
    there = CosDictGet(category, fresh);
    // A name bound to another object never points a layer at that object.
    while (CosObjGetType(there) != CosNull && !pdfObjEqual(there, obj)) {
        // With prefix "A", name "F1" and a counter of 1, a taken "AF1" leads to "AF1N1", then
        // "AF1N2". The counter belongs to the caller and runs on between calls, so later names do
        // not start over.
        fresh = joinedName(prefix, name, "N", counter++);
        there = CosDictGet(category, fresh);
    }
    // Copied into the category's own document, because the object may come from another one. An
    // equal object found under the name is reused without a copy.
    if (CosObjGetType(there) == CosNull)
        CosDictPut(category, fresh, pdfCopyObject(CosObjGetDoc(category), obj));
    return fresh;
}

// Only parts the layer owns are handled; inherited ones are dealt with at the layer that owns
// them. Names are chosen by placeResource and written back, so the layer keeps finding the same
// objects in the target.
bool PDFLayer::mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                              int& counter) {
    if (CosObjGetType(target) != CosDict)
        return false;
    if (parts().color) {
        PDFColorState* own = editParts().color.edit();
        for (PDFCSpace* s : {&own->fillSpace, &own->strokeSpace}) {
            if (s->isDevice() || s->name() == ASAtomNull || CosObjGetType(s->object()) == CosNull)
                continue;
            s->setName(placeResource(categoryOf(target, "ColorSpace"), s->name(), s->object(),
                                     prefix, counter));
        }
        for (ASAtom* p : {&own->fillPattern, &own->strokePattern}) {
            // A layer holds just the name of its pattern, so the object must be fetched from the
            // source resources, whereas colour spaces, fonts and graphics states bring their
            // objects with them.
            CosObj obj = patternObject(source, *p);
            if (*p == ASAtomNull || CosObjGetType(obj) == CosNull)
                continue;
            *p = placeResource(categoryOf(target, "Pattern"), *p, obj, prefix, counter);
        }
    }
    if (parts().ext) {
        CosObj gs = categoryOf(target, "ExtGState");
        PDFGSExtParams* own = editParts().ext.edit();
        for (int i = 0; i < own->appliedCount(); ++i) {
            const ASAtom name = own->appliedName(i);
            if (name != ASAtomNull)
                own->setAppliedName(i, placeResource(gs, name, own->applied(i), prefix, counter));
        }
    }
    PDFFont* font = parts().text ? parts().text->font : nullptr;
    if (font && fonts && CosObjGetType(font->object()) != CosNull) {
        CosObj dict = categoryOf(target, "Font");
        const ASAtom name = placeResource(dict, font->name(), font->object(), prefix, counter);
        // If the name is unchanged the layer keeps its font object. Otherwise it needs one
        // carrying the new name, taken from the set if present so that layers share it.
        if (name != font->name()) {
            CosObj obj = CosDictGet(dict, name);
            PDFResObj* found = fonts->find(name, obj);
            if (!found)
                found = fonts->add(name, obj, PDFObjSet::Duplicates::Appended);
            if (found)
                editParts().text.edit()->font = static_cast<PDFFont*>(found);
        }
    }
    return true;
}

// ---- Layers painted with the colour state ----

bool PDFLayer::colorsWith(PaintSides painted, PDFColorState& out) {
    const bool filled = painted.fill, stroked = painted.stroke;
    const PDFColorState* c = findColorState();
    if (c)
        out.copy(*c);
    else
        out.reset();
    // The unpainted sides are marked unset, which colourUses answers with false at once. Without
    // this a leftover stroke colour of a filled shape would count as used ink. The result is true
    // even when no colours are found and the defaults are used.
    if (!filled) {
        out.fillSpace.setDeviceSpace(PDFCSpace::kUnset);
        out.fillPattern = ASAtomNull;
    }
    if (!stroked) {
        out.strokeSpace.setDeviceSpace(PDFCSpace::kUnset);
        out.strokePattern = ASAtomNull;
    }
    return true;
}

bool PDFLayer::paintsColorantWith(PaintSides painted, ASAtom colorant, AllSeparation all,
                                  CosObj resources) {
    const bool filled = painted.fill, stroked = painted.stroke;
    // Without any colour state the layer paints in the default colour, so the cautious answer is
    // that it does paint the colorant.
    const PDFColorState* found = findColorState();
    if (!found)
        return true;
    PDFColorState c(*found);
    if ((!filled || c.fillSpace.isAllNone()) && (!stroked || c.strokeSpace.isAllNone()))
        return false;
    // A null colorant asks about any ink at all, so every colour qualifies that is not None on all
    // painted sides.
    bool qualifies = colorant == ASAtomNull;
    bool notAll = false;
    if (filled) {
        qualifies = qualifies || colorUsesColorant(c.fillSpace, c.fillPattern, colorant, resources);
        notAll = notAll || !c.fillSpace.isAllSeparation();
    }
    if (stroked) {
        qualifies =
            qualifies || colorUsesColorant(c.strokeSpace, c.strokePattern, colorant, resources);
        notAll = notAll || !c.strokeSpace.isAllSeparation();
    }
    // With the All separation ignored, at least one painted side must be in some other space; a
    // layer of pure registration colour then gives false.
    return qualifies && (all == AllSeparation::Counted || notAll);
}

int PDFLayer::removeRegistrationWith(PaintSides painted, const ASFixed* box) {
    const bool filled = painted.fill, stroked = painted.stroke;
    const PDFColorState* found = findColorState();
    if (!found)
        return 0;
    PDFColorState c(*found);
    const bool fillAll = filled && c.fillSpace.isAllSeparation();
    const bool strokeAll = stroked && c.strokeSpace.isAllSeparation();
    if (!fillAll && !strokeAll)
        return 0;
    // Registration marks are taken away only where they stay clear of the box. The test goes
    // subpath by subpath, so a layer with marks around the box is not held to touch it merely
    // because its overall bounds do. Without a box they are removed wherever they lie.
    if (box && intersectsBox(box, PDFLayer::BoxTest::PerSubpath))
        return 0;
    int removed = 0;
    if (fillAll) {
        removeFill();
        ++removed;
    }
    if (strokeAll) {
        removeStroke();
        ++removed;
    }
    return removed;
}

// The caller provides room for one flag per component. On false nothing is written, so the flags
// must not be read then.
bool PDFLayer::usedComponentsWith(PaintSides painted, PaintSide side, ASUns8* flags) {
    const bool fill = side == PaintSide::Fill;
    if (!(fill ? painted.fill : painted.stroke))
        return false;
    const PDFColorState* found = findColorState();
    if (!found)
        return false;
    PDFColorState c(*found);
    PDFCSpace& s = fill ? c.fillSpace : c.strokeSpace;
    const ASFixed* v = fill ? c.fill : c.stroke;
    const int n = std::min(s.components(), PDFCSpace::kMaxComponents);
    for (int i = 0; i < n; ++i) {
        // Amounts up to 655 of 65536, just under one percent, count as unused. For inks 655 gives
        // 0 and 656 gives 1; gray is turned round, so 64880 is used and 64881 (65536 minus 655) is
        // not. Other spaces have no component that means ink by itself, so all are flagged.
        if (s.IsSeparationOrDeviceN() || s.isCMYK())
            flags[i] = v[i] > 655;
        else if (s.isGray())
            flags[i] = v[i] < 64881;
        else
            flags[i] = 1;
    }
    return true;
}

// ---- Copying resources, optional content, overprint mode ----

ASAtom layerFindOrCopyInto(CosObj category, CosObj obj, const char* prefix, int& counter,
                           CosObj* placed) {
    // The search goes by object and not by name, so an object already in the category is reused
    // under whatever key it has. Only a new one is copied and given a fresh key; in both cases
    // placed is the object the category holds.
    CosObj found = CosNewNull();
    ASAtom key = pdfDictKeyOfValue(category, obj, &found);
    if (key != ASAtomNull) {
        *placed = found;
        return key;
    }
    *placed = pdfCopyObject(CosObjGetDoc(category), obj);
    key = pdfUniqueKey(category, prefix, counter);
    CosDictPut(category, key, *placed);
    return key;
}

bool PDFLayer::copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) {
    if (CosObjGetType(target) != CosDict)
        return false;
    // One counter serves all categories of this call, so the numbers in the generated keys run on
    // from one kind of resource to the next.
    int counter = 1;
    if (parts().color) {
        PDFColorState* own = editParts().color.edit();
        for (PDFCSpace* s : {&own->fillSpace, &own->strokeSpace}) {
            if (s->isDevice() || CosObjGetType(s->object()) == CosNull)
                continue;
            CosObj placed;
            const ASAtom key = layerFindOrCopyInto(categoryOf(target, "ColorSpace"), s->object(),
                                                   "cc", counter, &placed);
            // The space is read again from the placed object, so that both its name and its object
            // belong to the target and no longer to the source.
            s->read(key, placed);
        }
        for (ASAtom* p : {&own->fillPattern, &own->strokePattern}) {
            CosObj obj = patternObject(source, *p);
            if (*p == ASAtomNull || CosObjGetType(obj) == CosNull)
                continue;
            CosObj placed;
            *p = layerFindOrCopyInto(categoryOf(target, "Pattern"), obj, "pc", counter, &placed);
        }
    }
    PDFFont* font = parts().text ? parts().text->font : nullptr;
    if (font && fonts && CosObjGetType(font->object()) != CosNull) {
        CosObj dict = categoryOf(target, "Font");
        CosObj placed;
        const ASAtom key = layerFindOrCopyInto(dict, font->object(), "fc", counter, &placed);
        PDFResObj* found = fonts->find(key, placed);
        // A font new to the set is made from the placed object and appended, so the next layer
        // with the same font finds it instead of creating another.
        if (!found) {
            auto* made = new PDFFont(key, placed);
            made->addParent(dict);
            fonts->append(made);
            found = made;
        }
        editParts().text.edit()->font = static_cast<PDFFont*>(found);
    }
    if (parts().ext) {
        CosObj gs = categoryOf(target, "ExtGState");
        PDFGSExtParams* own = editParts().ext.edit();
        for (int i = 0; i < own->appliedCount(); ++i) {
            CosObj placed;
            const ASAtom key = layerFindOrCopyInto(gs, own->applied(i), "ce", counter, &placed);
            // Name and dictionary are replaced together, unlike in mergeResources, which changes
            // only the name.
            own->setApplied(i, key, placed);
        }
    }
    return true;
}

// At most one group is put around a layer: the first colorant in list order that it uses decides,
// and groupNames must run parallel to the colorants. The result is the number of groups added.
int PDFLayer::wrapInOptionalContent(PDFLayerList& list, const ASAtom* colorants, int count,
                                    const ASAtom* groupNames) {
    if (!isPainted() || isMarker() || isOperatorLayer())
        return 0;
    for (int i = 0; i < count; ++i) {
        // Null resources are passed, so colours that depend on a pattern's object cannot be
        // resolved and do not count as using the colorant.
        if (!usesColorants(CosNewNull(), colorants + i, 1, PDFLayer::Knockouts::Ignored))
            continue;
        PDFTokenList operands(20);
        operands.pushName(atom("OC"));
        operands.pushName(groupNames[i]);
        // The opening marker goes before this layer and the closing one before its successor, so
        // the pair encloses exactly this layer. The operands follow the order of the BDC operator:
        // tag first, then the property name.
        list.insert(new PDFBeginMarkLayer(atom("BDC"), &operands), this);
        list.insert(new PDFEndMarkLayer(), next);
        return 1;
    }
    return 0;
}

bool PDFLayer::setOverprintMode(CosObj resources, int mode) {
    const PDFGSExtParams* effective = findGSExtParams();
    // Any nonzero mode is taken as one. False reports that nothing was changed, either because the
    // mode already applies or because no graphics state is in force.
    if (!effective || effective->overprintMode == (mode != 0 ? 1 : 0))
        return false;
    if (getKind() == kText && CosObjGetType(effective->object(PDFGSExtParams::kTK)) == CosBoolean)
        return false;
    // A copy is needed because the effective parameters may be the very part that is changed
    // below, while the next layer must still receive the old values.
    const PDFGSExtParams old(*effective);
    if (!parts().ext)
        setGSExtParams(&old, PDFLayer::OwnPart::IfGiven);
    if (next && !next->hasOwnGSExtParams())
        next->setGSExtParams(&old, PDFLayer::OwnPart::IfGiven);
    // Where the next layer does not set the mode itself, every later layer that writes its own
    // ExtGState part states its present mode, so the change ends here.
    if (next) {
        const PDFGSExtParams* n = next->ownGSExtParams();
        if (CosObjGetType(n->object(PDFGSExtParams::kOPM)) != CosInteger ||
            (n->unsetMask() & PDFGSExtParams::kUnsetOPM))
            for (PDFLayer* l = next; l; l = l->next)
                if (l->hasOwnGSExtParams())
                    l->ownGSExtParams()->useOverprintModeState(resources);
    }
    // This layer changes last, once the layers behind it have the old mode secured.
    PDFGSExtParams* own = editParts().ext.edit();
    own->overprintMode = mode != 0 ? 1 : 0;
    own->useOverprintModeState(resources);
    return true;
}
