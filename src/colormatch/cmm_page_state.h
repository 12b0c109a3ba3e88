// The content rewrite's working records: what the conversion keeps beside each graphics state,
// and one stream run (output, state stack, resources, counters) of a page or a form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_token_list.h"

class PDFContentBuf;

// Per graphics state, copied by q and restored by Q with it.
struct ConvState {
    // Colours set but not yet written: bit 0 fill, bit 1 stroke.
    int pending = 0;
    // Of those, colours written already and pending again only to be decided anew (an
    // overprint change): replacing them drops nothing of the content.
    int redecide = 0;
    // Of those, colours a state inside this one (between q and Q) has written already: the
    // content painted them there, so replacing them here drops nothing of it either.
    int painted = 0;
    // Colours the content set itself, bit 0 fill, bit 1 stroke (a form's others are those of
    // wherever it is drawn, written and decided there).
    int own = 3;
    // Painting that must not reach the plates: bit 0 fill, bit 1 stroke.
    int suppress = 0;
    int textMode = 0;
    int writtenTextMode = -1;
    // The content set its text render mode itself (a form's own Tr, written again before its
    // text): no mode line is added for it.
    bool textModeGiven = false;
    // The atom of the last written rendering intent, -1 none.
    int writtenIntent = -1;
    // The overprint pair in force in the output.
    bool writtenFillOP = false;
    bool writtenStrokeOP = false;
    // Form content, no overprint line written yet in this state (nor a state of the form's that
    // sets both sides): the pair in force is that of wherever the converted form is drawn.
    bool formPair = false;
};

// The content's 16.16 numbers and the doubles the colour rules work in.
namespace cmmvalues {
inline double fx(ASFixed f) {
    return f / 65536.0;
}
inline ASFixed toFixed(double v) {
    return PDFTokenList::doubleToFixed(v);
}
inline bool isCMYKDevice(const PDFCSpace& s) {
    return s.kind() == PDFCSpace::kDeviceCMYK;
}
// The intent the new content last set, as an intent number; 4 (the document's) before any.
inline int writtenIntentNumber(const ConvState& conv) {
    return conv.writtenIntent >= 0 ? pdfIntentFromAtom(static_cast<ASAtom>(conv.writtenIntent)) : 4;
}
// A text that is there and not empty.
inline bool given(const char* text) {
    return text && *text;
}
} // namespace cmmvalues

// Colour-space objects the object steps write.
namespace cmmobjects {
// The name or array that stands for the target in a new object.
inline CosObj targetSpaceObject(CosDoc doc, PDFCSpace& target) {
    if (target.isDevice())
        return CosNewName(doc, false,
                          cosnames::atom(target.kind() == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                                         : target.kind() == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                                  : "DeviceGray"));
    return target.object();
}
inline CosObj deviceName(CosDoc doc, ASInt32 kind) {
    return CosNewName(doc, false,
                      cosnames::atom(kind == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                                     : kind == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                     : "DeviceGray"));
}
// A new array holding the elements of array, element i replaced by value.
inline CosObj arrayWith(CosDoc doc, CosObj array, int i, CosObj value) {
    const int n = CosArrayLength(array);
    CosObj copy = CosNewArray(doc, false, n);
    for (int k = 0; k < n; ++k)
        CosArrayPut(copy, k, k == i ? value : CosArrayGet(array, k));
    return copy;
}
} // namespace cmmobjects

// The process family a space paints in: 1 gray, 3 RGB, 4 CMYK, 0 any other (spots, Lab,
// patterns).
inline int processFamily(PDFCSpace& s) {
    return s.isGray() ? 1 : s.isRGB() ? 3 : s.isCMYK() ? 4 : 0;
}

struct CMMPage::StreamRun {
    StreamRun(PDFContentBuf& contentBuffer, PDFGStateStack& states,
              std::vector<ConvState>& stateExtras)
        : buffer(contentBuffer), stack(states), extras(stateExtras) {}
    PDFContentBuf& buffer;
    PDFGStateStack& stack;
    // extras[0] belongs to the current state, extras[i] to saved state i.
    std::vector<ConvState>& extras;
    CosObj pageResources;
    CosObj formResources;
    uint8_t* plates = nullptr;
    int changes = 0;
    int stateLines = 0;
    // Paintings converted though nothing is written for them: their colour is written as it
    // was but their space changed where it stands, or a text mode written before suppresses
    // them. Only the report counts them. An annotation's appearance keeps its own spaces as the
    // document has them: no painting in a changed space there.
    int unwrittenChanges = 0;
    bool countsSpaceUsers = true;
    // The path being built already counted among the changes (its colours written anew): a
    // painting whose operator is replaced too is still one object.
    bool pathCounted = false;
    // Changes of the content that count elsewhere, not as colour operators: inline images (as
    // images) and forms now drawn as their converted copies (by the forms' own colours).
    int countedApart = 0;
    // Something of the content now paints in the target's space: a colour converted or moved
    // into it (in its forms too), or an image, shading or pattern that its own step converts.
    bool inTarget = false;
    // A colour stays in a process family other than the target's (an RGB the set leaves).
    bool keptForeign = false;
    // The coloured tiling patterns it painted with: their cells are converted after the
    // content, and only then is it known what they paint in.
    std::vector<CosObj> cellPatterns;
    void addCells(const std::vector<CosObj>& cells) {
        for (CosObj p : cells)
            if (std::none_of(cellPatterns.begin(), cellPatterns.end(),
                             [&](CosObj q) { return CosObjEqual(p, q); }))
                cellPatterns.push_back(p);
    }
    // Content that keeps colours in their own spaces and moves none into the target's keeps
    // its group's space, and so its look.
    bool groupMovesToTarget() const { return inTarget || !keptForeign; }
    bool visible = false;
    bool blended = false;
    // The tints the overprint decision takes for no ink and for white.
    OverprintTints tints = kRunOverprintTints;
    bool trapped = false;
    bool whiteKO = false;
    // The overprint decisions of the painting being written.
    bool fillOP = false;
    bool strokeOP = false;
    bool fillBlack = false;
    bool strokeBlack = false;
    // What mapSeparationColor did to each side of the painting being written.
    SideMapping fillMapping;
    SideMapping strokeMapping;
    // The reduced DeviceN each side of the painting took (null object: none) and the key its
    // resource name is made from.
    CosObj fillReduced = CosNewNull();
    CosObj strokeReduced = CosNewNull();
    std::string fillReducedKey;
    std::string strokeReducedKey;
    // The rendering intent an ink of the ink table gives the painting, 4 none.
    int inkIntent = 4;
    // The content painted with the preserved separations.
    bool usedBlack = false;
    bool usedAll = false;
    // A form kept its old content (its colour spaces are still named).
    bool formFailed = false;
    // A form without resources whose names resolve in the page's: converted once, it draws
    // on other pages too.
    bool sharedForm = false;
    // The operator being rewritten as the file had it, where it goes back so (empty: as read).
    std::string asRead;
    // The content's bytes after the operator being rewritten (to the end of its stream).
    const char* next = nullptr;
    const char* end = nullptr;
    // What the path being built paints (see pathPaints), read once for all its subpaths: the
    // bytes up to pathEnd hold no painting operator.
    const char* pathEnd = nullptr;
    int pathPaint = 3;
    // The content of a form or pattern (drawn in a state the conversion does not know).
    bool form = false;
    // The content of a pattern's cell, or drawn from one: MuPDF draws it in the render mode of
    // where the pattern paints, the others in none, so a mode it sets stays where it stands.
    bool cell = false;
    // Content drawn from the initial graphics state (an annotation's appearance) is converted
    // as a page's: its first painting writes the colours in force, so the state the run writes
    // (overprint among it) meets them on a later run as it does on this one; its overprint pair
    // and text mode need no line of their own.
    bool initialState = false;
};

// One side of a painting as the colour rules decide it (decideColor): what the run decided for
// it, the colour as the rules take it on, and what is written.
struct CMMPage::ColorDecision {
    bool stroke = false;
    // The overprint the side is painted with, the state's own before the decision, the mode.
    bool overprint = false;
    bool sideOverprint = false;
    int opm = 0;
    // The side is a black that overprints (decideOverprint).
    bool blackFlag = false;
    bool blend = false;
    // The intent the new content last set.
    int intent = 4;
    SideMapping mapping;
    PDFCSpace space;
    double v[PDFCSpace::kMaxComponents] = {};
    int n = 0;
    // Something of the colour changed; the transform converted it.
    bool change = false;
    bool converted = false;
    int sourceFamily = 0;
    // An uncoloured pattern's colour: its Pattern space, the underlying space and the pattern.
    bool underPattern = false;
    PDFCSpace patternSpace;
    PDFCSpace underlying;
    ASAtom patternName = ASAtomNull;
    // The components written and whether the side paints nothing at all.
    ASFixed written[PDFCSpace::kMaxComponents] = {};
    bool suppressed = false;
};

// What the overprint decision of one side reads: the colour as the colorant map prints it, the
// overprint in force and the set's black and white rules as they apply to it.
struct CMMPage::OverprintQuestion {
    bool stroke = false;
    bool start = false;
    bool whiteKO = false;
    bool blackOvp = false;
    // A CMYK colour, asked about through the colorant map's split.
    bool splitCMYK = false;
    double limit = 0;
    OverprintTints tints = kRunOverprintTints;
    PDFCSpace space;
    double v[PDFCSpace::kMaxComponents] = {};
    int n = 0;
};

// "Cyan", "Magenta", "Yellow" or "Black".
bool isProcessColorant(ASAtom name);
// A DeviceN paints nothing with its None and unnamed colorants, nor with a colorant named again
// (the first of a name paints): their flags, one per component. False when there are none, and
// for a space that paints nothing at all.
bool colorantsToDrop(PDFCSpace& space, ASInt16* flags);

struct CMMPage::ColorantPlan {
    // 0 the space stays, 1 every colorant converts, 2 some spots keep their plates.
    int mode = 0;
    int components = 0;
    int classes[PDFCSpace::kMaxComponents] = {};
    PDFCSpace alternate;
    std::unique_ptr<PDFFunc> function;
    // The colours after the tint transform: the alternate (mode 1) or the partial DeviceN.
    PDFCSpace space;
    // Onward from the alternate into the target (mode 1), -1 none; with labSpots the spot
    // engine's transform of the source colorants themselves into space.
    int transform = -1;
    bool throughCMYK = false;
    // Converted spots are inks defined by Lab values: the spot engine converts the colours.
    bool labSpots = false;
    // Inks whose Process values are already recipes of the target's own inks: per colorant
    // one row of recipeWidth target values (zero for None and kept spots); the tints scale
    // their rows, which add up on the target's plates.
    std::vector<double> recipe;
    int recipeWidth = 0;
    // The space the converted colours end in.
    PDFCSpace& output(PDFCSpace& target) { return transform >= 0 && !labSpots ? target : space; }
};

// How one image's samples convert, as convertImageSamples decides it: the image's space (its
// default space put in), the colorant plan or the transform, the colorant map's split, and the
// space the converted 8-bit samples are of (a process plate's page: its gray).
struct CMMPage::ImageRoad {
    ImageAttrs rec;
    int plate = -1;
    int intent = 5;
    PDFCSpace space;
    ColorantPlan plan;
    int transform = -1;
    bool throughCMYK = false;
    // The samples change colour (a transform or a plan), not only their colorants' names.
    bool converts = false;
    CSSplit* split = nullptr;
    // A process plate's page takes the plate's channel of the CMYK result, stored as gray.
    bool plateChannel = false;
    PDFCSpace plateGray;
    PDFCSpace* output = nullptr;
    int components = 0;
    int bits = 0;
    double decode[2 * PDFCSpace::kMaxComponents] = {};
    const double* decodePtr = nullptr;
    int64_t rowBytes = 0;
    int64_t outRow = 0;
    int64_t total = 0;
    // One 8-bit component: the converted colours of its 256 values (empty when not made).
    std::vector<uint8_t> byValue;
    bool byValueFailed = false;
};

// One space's answers, each asked the first time it is needed, as the mapping asks them. A
// space is the same while its array handle, name, kind and component count are: the rewrite of
// a page changes no colour space array it reads. The plan is kept only when planning it added
// no message, so that a repeated plan could add none either.
struct CMMPage::SeparationMemo {
    ASUns64 id = 0;
    ASAtom name = ASAtomNull;
    ASInt32 kind = 0;
    int components = 0;
    int intent = 0;
    // The space's answers: -1 not asked yet, else 0 or 1.
    int8_t allNone = -1;
    int8_t blackOnly = -1;
    int8_t process = -1;
    int8_t noDuplicates = -1;
    int8_t allSeparation = -1;
    int8_t planned = -1; // planColorants' answer, with plan
    std::unique_ptr<ColorantPlan> plan;
    int8_t named = -1; // getColorants' answer, with names
    ASAtom names[PDFCSpace::kMaxComponents] = {};

    // The answer kept in field, asked once; without a memo, asked every time.
    template <class Question>
    static bool answer(SeparationMemo* memo, int8_t SeparationMemo::*field, Question question) {
        if (!memo)
            return question();
        int8_t& a = memo->*field;
        if (a < 0)
            a = question() ? 1 : 0;
        return a == 1;
    }
    // getColorants through the memo: names gets the space's colorants.
    static bool colorants(SeparationMemo* memo, PDFCSpace& space, ASAtom* names) {
        if (!memo)
            return space.getColorants(names);
        if (memo->named < 0)
            memo->named = space.getColorants(memo->names) ? 1 : 0;
        std::copy(memo->names, memo->names + PDFCSpace::kMaxComponents, names);
        return memo->named == 1;
    }
};

// A run of its own that writes nothing, in the state of a page's first painting with the
// overprint given; the objects it paints are decided as the content step decides them.
struct CMMPage::LoneRun {
    LoneRun(const CMMPage& page, bool overprint)
        : buffer(page.name_.c_str(), 256), stack(1), extras(stack.capacity()),
          run(buffer, stack, extras) {
        run.whiteKO = page.para_->whiteKO;
        run.pageResources = run.formResources = CosNewNull();
        stack.current().ext.fillOverprint = overprint;
        stack.current().ext.strokeOverprint = overprint;
    }
    PDFContentBuf buffer;
    PDFGStateStack stack;
    std::vector<ConvState> extras;
    StreamRun run;
};

