/*
 * Finds or makes the colour spaces and graphics states that one page's trap output refers to, and
 * hands them out as borrowed spaces or resource names. Construction maps the process inks to table
 * positions, secures a Resources dictionary, picks up what it already holds and then fills the
 * gaps; without a page it stops after the ink mapping. Later colours go through colourSpaceFor,
 * which chooses a process, single-ink, joined or DeviceN space from the tints and builds one only
 * when no equal space is found. The members process_, inkSpaces_, names_ and pageSpaces_ are
 * caches over the same resources, so a new space has to be entered in both the dictionary and
 * pageSpaces_.
 */
#include "trapping/trap_enter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"

namespace {

// The position p in this array gives the mask bit 1 << p, so Yellow at 2 is mask 4. Reordering it
// would break scanResources and processSpaceFor.
const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The first name "<prefix><n>" the dictionary lacks, n counting from first.
ASAtom freeName(CosObj dict, const char* prefix, int first) {
    int counter = first;
    return pdfUniqueKey(dict, prefix, counter);
}

bool isBoolean(CosObj o) {
    return CosObjGetType(o) == CosBoolean;
}

} // namespace

TrapEnter::TrapEnter(PDPage page, TrapColor& table) : page_(page), table_(table) {
    // The bottom frame is never popped, so state(), lineState() and gstate() have a frame to
    // return at every depth.
    frames_.emplace_back();
    deviceN_ = table.udnFlag;
    cmykTable_ = table.isProcessSet();
    // Where the process inks lead the table in the usual order their positions are simply 0 to 3.
    // Otherwise each is looked up by name: a table of Black and Cyan gives Black 0 and Cyan 1, and
    // the absent inks get a negative position, which users of processIndex_ must test.
    if (cmykTable_) {
        for (int32_t i = 0; i < 4; ++i)
            processIndex_[i] = i;
    } else if (table.count() > 4 && std::strcmp(table.inkName(0), kProcess[0]) == 0 &&
               std::strcmp(table.inkName(1), kProcess[1]) == 0 &&
               std::strcmp(table.inkName(2), kProcess[2]) == 0 &&
               std::strcmp(table.inkName(3), kProcess[3]) == 0) {
        for (int32_t i = 0; i < 4; ++i)
            processIndex_[i] = i;
    } else {
        for (int32_t i = 0; i < 4; ++i)
            processIndex_[i] = table.indexOf(kProcess[i]);
    }
    // Sized before any resource is read, because scanResources and processSpaceFor index it by
    // ink.
    inkSpaces_.resize(size_t(table.count()));
    for (auto& s : scratch)
        s.assign(size_t(table.count()), 0);
    if (!page_)
        return;
    CosObj pageDict = PDPageGetCosObj(page_);
    doc_ = CosObjGetDoc(pageDict);
    resources_ = dictGet(pageDict, "Resources");
    if (CosObjGetType(resources_) != CosDict) {
        // What is written here must not reach other pages through an inherited dictionary.
        CosObj inherited = pdfGetInheritedKey(pageDict, ASAtomFromString("Resources"));
        resources_ = CosNewDict(doc_, false, 4);
        for (const PDFEntry& e : pdfEntries(inherited))
            CosDictPut(resources_, CosNameValue(e.key), e.value);
        pdfDictPut(pageDict, "Resources", resources_);
    }
    // Reuse comes before creation: the steps below skip each slot that the scan has filled, so a
    // page that already has a Cyan separation gets no second one. makeInkSpaces stands last
    // because it searches pageSpaces_, which readColorSpaces fills from the page.
    scanResources();
    for (int32_t m : {1, 2, 4, 8})
        processSpaceFor(m);
    // With this slot preset, processSpaceFor(15) answers from its cache and DeviceCMYK needs no
    // entry in the ColorSpace dictionary.
    process_[15] = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceCMYK);
    pageSpaces_.readColorSpaces(resources_);
    makeInkSpaces();
}

TrapEnter::~TrapEnter() = default;

CosObj TrapEnter::colorSpaceDict() {
    return pdfDictGetOrNewDict(doc_, resources_, ASAtomFromString("ColorSpace"),
                               {.sizeHint = std::max<int32_t>(4, table_.count())});
}

CosObj TrapEnter::extGStateDict(int32_t room) {
    return pdfDictGetOrNewDict(doc_, resources_, ASAtomFromString("ExtGState"), {.sizeHint = room});
}

// Collects the names of overprint states and Separation spaces that the page already has. The
// first match takes a slot and later equal entries are passed over, so the result follows the
// dictionary's order.
void TrapEnter::scanResources() {
    CosObj states = dictGet(resources_, "ExtGState");
    if (CosObjGetType(states) == CosDict) {
        for (const PDFEntry& e : pdfEntries(states)) {
            // Only the four overprint slots count here; the fifth, the default state, is filled by
            // defaultStateName.
            if (names_[0] != ASAtomNull && names_[1] != ASAtomNull && names_[2] != ASAtomNull &&
                names_[3] != ASAtomNull)
                break;
            CosObj d = e.value;
            if (CosObjGetType(d) != CosDict || !dictKnown(d, "Type"))
                continue;
            const int size = pdfDictSize(d);
            CosObj op = dictGet(d, "op"), OP = dictGet(d, "OP");
            // The entry count proves that the state sets nothing else: Type, op and OP make three,
            // Type and OPM make two. A state that also held a line width, say, would change more
            // than overprint when selected.
            if (size == 3 && isBoolean(op) && isBoolean(OP) &&
                CosBooleanValue(op) == CosBooleanValue(OP)) {
                ASAtom& slot = names_[CosBooleanValue(op) ? 1 : 0];
                if (slot == ASAtomNull)
                    slot = CosNameValue(e.key);
                continue;
            }
            CosObj opm = dictGet(d, "OPM");
            if (size == 2 && CosObjGetType(opm) == CosInteger) {
                const ASInt32 v = CosIntegerValue(opm);
                // OPM 0 goes to slot 2 and OPM 1 to slot 3; other values match neither mode and
                // are ignored.
                if ((v == 0 || v == 1) && names_[2 + v] == ASAtomNull)
                    names_[2 + v] = CosNameValue(e.key);
            }
        }
    }
    CosObj spaces = dictGet(resources_, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return;
    for (const PDFEntry& e : pdfEntries(spaces)) {
        CosObj a = e.value;
        // A complete Separation array has four elements: the family name, the colorant, the
        // alternate space and the tint transform.
        if (CosObjGetType(a) != CosArray || CosArrayLength(a) != 4 ||
            !pdfNameIs(CosArrayGet(a, 0), "Separation"))
            continue;
        CosObj colorant = CosArrayGet(a, 1);
        if (CosObjGetType(colorant) != CosName)
            continue;
        const char* name = ASAtomGetString(CosNameValue(colorant));
        for (int32_t p = 0; p < 4; ++p)
            if (std::strcmp(name, kProcess[p]) == 0 && !process_[1 << p])
                process_[1 << p] = std::make_unique<PDFCSpace>(CosNameValue(e.key), a);
        // A process colorant can fill both tables. Each then owns its own wrapper around the same
        // array, so neither depends on the other's lifetime.
        const int32_t ink = table_.indexOf(name);
        if (ink >= 0 && !inkSpaces_[size_t(ink)])
            inkSpaces_[size_t(ink)] = std::make_unique<PDFCSpace>(CosNameValue(e.key), a);
    }
}

// The dictionary and the page set are served first, while space still owns the object, and
// ownership then moves to made_. The returned pointer stays valid as made_ grows, because only the
// owning pointers are moved, not the spaces.
PDFCSpace* TrapEnter::keep(std::unique_ptr<PDFCSpace> space) {
    CosDictPut(colorSpaceDict(), space->name(), space->object());
    pageSpaces_.add(space->name(), space->object(), PDFObjSet::Duplicates::Appended);
    made_.push_back(std::move(space));
    return made_.back().get();
}

// Looks in the cache, then for an entry named after the mask, and builds a space last. A failure
// leaves the slot empty, so a later call tries again.
PDFCSpace* TrapEnter::processSpaceFor(int32_t mask) {
    if (mask <= 0 || mask > 15)
        return nullptr;
    if (process_[mask])
        return process_[mask].get();
    if (!doc_)
        return nullptr;
    CosObj dict = colorSpaceDict();
    char key[16];
    // Mask 5, Cyan and Yellow, is looked up as "cs5".
    std::snprintf(key, sizeof key, "cs%d", mask);
    CosObj existing = dictGet(dict, key);
    // The key alone proves nothing, since the page may use "cs5" for something else; the entry is
    // taken only if its content matches the mask.
    if (CosObjGetType(existing) == CosArray) {
        auto s = std::make_unique<PDFCSpace>(ASAtomFromString(key), existing);
        if (mask == 15 ? s->kind() == PDFCSpace::kDeviceCMYK : s->isProcessSet(mask))
            process_[mask] = std::move(s);
    }
    if (!process_[mask]) {
        // Counting starts at the mask, so mask 5 gets cs5 when that is free and a later number
        // when an unrelated entry holds it. That number may be another mask's usual key, which the
        // content check above sorts out.
        const ASAtom name = freeName(dict, "cs", mask);
        // Each page is given the four process separations before anything is written; those
        // its content never names leave with the unused resources. Written directly into the
        // page's resources, they never reach the object table. (A space of several process
        // colorants is a stream, made only when a layer asks for it.)
        std::unique_ptr<PDFCSpace> s;
        if (mask == 1 || mask == 2 || mask == 4 || mask == 8) {
            s = std::make_unique<PDFCSpace>();
            s->makeProcess(doc_, name, mask, nullptr, CosStorage::Direct);
        } else {
            s = std::make_unique<PDFCSpace>(doc_, name, mask, nullptr);
        }
        // kUnset is how a failed build shows. Leaving here keeps the unusable object out of the
        // dictionary and the page set.
        if (s->kind() == PDFCSpace::kUnset)
            return nullptr;
        CosDictPut(dict, name, s->object());
        pageSpaces_.add(name, s->object(), PDFObjSet::Duplicates::Appended);
        process_[mask] = std::move(s);
    }
    // A single process colorant is also that ink's own space. The table gets a copy, since
    // process_ and inkSpaces_ each own their entries, and an ink that already has a space keeps
    // it.
    if (mask == 1 || mask == 2 || mask == 4 || mask == 8) {
        const int32_t p = mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : 3;
        const int32_t ink = processIndex_[p];
        if (ink >= 0 && ink < table_.count() && !inkSpaces_[size_t(ink)])
            inkSpaces_[size_t(ink)] = std::make_unique<PDFCSpace>(*process_[mask]);
    }
    return process_[mask].get();
}

// Gives each ink still without a space the best one available: a page space that paints it alone,
// then one component taken out of a page DeviceN, and last a new one-colorant DeviceN built from
// the table's CMYK values.
void TrapEnter::makeInkSpaces() {
    int counter = 1;
    for (int32_t i = 0; i < table_.count(); ++i) {
        if (inkSpaces_[size_t(i)])
            continue;
        const ASAtom ink = ASAtomFromString(table_.inkName(i));
        std::unique_ptr<PDFCSpace> found;
        for (int k = 0; k < pageSpaces_.count() && !found; ++k) {
            PDFCSpace s(*pageSpaces_.space(k));
            PDFCSpace base;
            PDFCSpace* look = &s;
            // Samples of an Indexed space are palette positions, not tints, so its base space is
            // examined and taken in its place.
            if (s.kind() == PDFCSpace::kIndexed && s.getAlternate(base))
                look = &base;
            if (!look->IsSeparationOrDeviceN())
                continue;
            ASAtom names[PDFCSpace::kMaxComponents];
            if (!look->getColorants(names))
                continue;
            if (look->components() == 1 && names[0] == ink)
                found = std::make_unique<PDFCSpace>(*look);
        }
        for (int k = 0; k < pageSpaces_.count() && !found; ++k) {
            PDFCSpace* s = pageSpaces_.space(k);
            if (s->kind() != PDFCSpace::kDeviceN || s->components() < 2)
                continue;
            const ASInt16 j = s->colorantIndex(ink);
            // The null name marks a space that is not in the dictionary yet, so the test for an
            // own entry fails below and it is given an "sp" name.
            if (j >= 0)
                found = std::make_unique<PDFCSpace>(doc_, ASAtomNull, *s, j);
        }
        if (!found) {
            const TrapInk& e = table_.ink(i);
            found = std::make_unique<PDFCSpace>();
            // makeDeviceN reads one CMYK array per process ink with an element for each colorant;
            // for a single colorant the address of each value serves as an array of length one.
            found->makeDeviceN(doc_, ASAtomNull, 1, &ink, &e.cmyk[0], &e.cmyk[1], &e.cmyk[2],
                               &e.cmyk[3]);
        }
        // The ink's slot stays null, which inkSpaceName and colourSpaceFor take to mean that it
        // cannot be painted alone.
        if (found->kind() == PDFCSpace::kUnset)
            continue;
        // An entry of this page's own dictionary keeps its name.
        CosObj dict = colorSpaceDict();
        // The object is compared as well as the name, because the same key in another dictionary
        // may stand for a different space.
        const bool own = found->name() != ASAtomNull &&
                         CosObjEqual(CosDictGet(dict, found->name()), found->object());
        if (!own) {
            // An object of another document has to be copied into this one before this page's
            // dictionary can hold it.
            if (CosObjGetDoc(found->object()) != doc_)
                found->setObject(pdfCopyObject(doc_, found->object()));
            const ASAtom name = pdfUniqueKey(dict, "sp", counter);
            found->setName(name);
            CosDictPut(dict, name, found->object());
            pageSpaces_.add(name, found->object(), PDFObjSet::Duplicates::Appended);
        }
        inkSpaces_[size_t(i)] = std::move(found);
    }
}

// The new level starts as a copy of the current one. References obtained earlier from state(),
// lineState() or gstate() may dangle afterwards, since the vector may move its frames.
bool TrapEnter::saveState() {
    // q and Q restore the text state as well.
    frames_.push_back(frames_.back());
    pushTextState();
    return true;
}

void TrapEnter::restoreState() {
    // A restore without a matching save is ignored for the text state too, which keeps both stacks
    // at the same depth.
    if (frames_.size() > 1) {
        frames_.pop_back();
        popTextState();
    }
}

int32_t TrapEnter::inkCount() const {
    return table_.count();
}

const char* TrapEnter::inkName(int32_t ink) const {
    return table_.inkName(ink);
}

const char* TrapEnter::inkSpaceName(int32_t ink) const {
    if (ink < 0 || ink >= int32_t(inkSpaces_.size()) || !inkSpaces_[size_t(ink)])
        return nullptr;
    return atomTextOrNull(inkSpaces_[size_t(ink)]->name());
}

void TrapEnter::processPositions(int32_t positions[4]) const {
    std::copy(processIndex_, processIndex_ + 4, positions);
}

bool TrapEnter::processOnly() const {
    return cmykTable_;
}

int32_t TrapEnter::inkIndex(const char* name) const {
    return table_.indexOf(name);
}

// Entries start at -1, so a null space, an unsupported kind or a failed colorant query reads as
// painting no ink. A gray space writes inks[0] whatever n is, so n must be at least 1 there, and
// it must not exceed kMaxComponents for named colorants.
void TrapEnter::componentInks(PDFCSpace* space, int32_t n, int32_t* inks) const {
    for (int32_t k = 0; k < n; ++k)
        inks[k] = -1;
    if (!space)
        return;
    if (space->kind() == PDFCSpace::kDeviceCMYK) {
        for (int32_t k = 0; k < 4 && k < n; ++k)
            inks[k] = inkIndex(kProcess[k]);
    } else if (space->kind() == PDFCSpace::kDeviceGray) {
        inks[0] = inkIndex("Black");
    } else if (space->kind() == PDFCSpace::kSeparation || space->kind() == PDFCSpace::kDeviceN) {
        ASAtom names[PDFCSpace::kMaxComponents] = {};
        if (space->getColorants(names))
            for (int32_t k = 0; k < n; ++k)
                inks[k] = names[k] == ASAtomNull ? -1 : inkIndex(ASAtomGetString(names[k]));
    }
}

// Weights and tints are in 1/100 %: a weight of 7500 and a tint of 2500 give factor 0.75 and
// offset 0.25. identity is only ever narrowed, so the caller sets it to true beforehand.
bool TrapEnter::componentTints(PDFCSpace* space, int32_t n, int32_t* inks, const int16_t* w,
                               int16_t* p, double* factor, double* offset, GrayTint gray,
                               bool* identity) const {
    componentInks(space, n, inks);
    bool all = n > 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = inks[k];
        if (i < 0) {
            // A component of no ink passes its value through unchanged. It makes the answer false
            // but leaves identity alone, since no ink is altered by it.
            factor[k] = 1, offset[k] = 0;
            all = false;
            continue;
        }
        factor[k] = w[i] / 10000.0;
        if (identity)
            *identity = *identity && factor[k] > 0.999;
        // The negative offset is the signal by which paintInksAlone skips this component.
        if (p[i] == -1) {
            offset[k] = -1;
            all = false;
        } else {
            offset[k] = p[i] / 10000.0;
            if (identity)
                *identity = *identity && offset[k] < 0.001;
            // Gray runs against ink, so the tint 0.25 + 0.75 * (1 - g) has to be restated for the
            // gray value g. The result is 0.75 * g, which is offset 1 - 0.75 - 0.25 = 0 with the
            // factor unchanged.
            if (gray == GrayTint::Inverted && space->kind() == PDFCSpace::kDeviceGray)
                offset[k] = 1 - factor[k] - offset[k];
        }
        // If a later component names the same ink again, it finds -1 here and counts as unpainted.
        p[i] = -1;
    }
    return all;
}

// Makes only the states that are absent from the requested pairs; false means that there is no
// document to write to.
bool TrapEnter::overprintStates(ExtGStatePairs pairs) {
    if (!doc_)
        return false;
    const bool missing =
        (pairs.overprint && (names_[0] == ASAtomNull || names_[1] == ASAtomNull)) ||
        (pairs.overprintMode && (names_[2] == ASAtomNull || names_[3] == ASAtomNull));
    if (!missing)
        return true;
    CosObj dict = extGStateDict(2);
    int counter = 1;
    auto make = [&](int32_t slot, const char* key, CosObj value) {
        if (names_[slot] != ASAtomNull)
            return;
        // Direct, like the process separations: the states no layer sets leave with the
        // unused resources and leave nothing behind.
        CosObj d = CosNewDict(doc_, false, 3);
        // Both shapes written here, Type with op and OP or Type with OPM, are what scanResources
        // recognises, so the states are found again when the page is read anew. An extra key would
        // break that.
        pdfDictPut(d, "Type", CosNewName(doc_, false, ASAtomFromString("ExtGState")));
        if (std::strcmp(key, "op") == 0) {
            pdfDictPut(d, "op", value);
            pdfDictPut(d, "OP", CosNewBoolean(doc_, false, CosBooleanValue(value)));
        } else {
            pdfDictPut(d, key, value);
        }
        const ASAtom name = pdfUniqueKey(dict, "go", counter);
        CosDictPut(dict, name, d);
        names_[slot] = name;
    };
    if (pairs.overprint) {
        // On a page with no "go" keys and none of these states, overprint on becomes go1 and off
        // go2; the modes follow with the next numbers.
        make(1, "op", CosNewBoolean(doc_, false, true));
        make(0, "op", CosNewBoolean(doc_, false, false));
    }
    if (pairs.overprintMode) {
        make(2, "OPM", CosNewInteger(doc_, false, 0));
        make(3, "OPM", CosNewInteger(doc_, false, 1));
    }
    return true;
}

// Null until scanResources has found the state or overprintStates has made it.
const char* TrapEnter::overprintName(bool on) const {
    return atomTextOrNull(names_[on ? 1 : 0]);
}

const char* TrapEnter::overprintModeName(bool mode1) const {
    return atomTextOrNull(names_[mode1 ? 3 : 2]);
}

// One fixed key serves the whole page: percent counts only on the call that creates the state, and
// later calls return the name whatever value they pass.
ASAtom TrapEnter::transparencyStateName(int32_t percent) {
    const ASAtom name = ASAtomFromString("s7T");
    if (!doc_)
        return ASAtomNull;
    CosObj dict = pdfDictGetOrNewDict(doc_, resources_, ASAtomFromString("ExtGState"),
                                      {.indirect = true, .sizeHint = 5});
    if (CosObjGetType(CosDictGet(dict, name)) == CosDict)
        return name;
    // ASFixed is 16.16 fixed point in 32 bits, and the clamp keeps a * 65536 within that range.
    // For 50 percent a is 0.5 and 32768 is stored.
    const double a = std::clamp(percent / 100.0, -32767.0, 32767.0);
    CosObj d = CosNewDict(doc_, true, 5);
    pdfDictPut(d, "Type", CosNewName(doc_, false, ASAtomFromString("ExtGState")));
    const ASFixed f = ASFixed(std::lround(a * 65536));
    pdfDictPut(d, "CA", CosNewFixed(doc_, false, f));
    pdfDictPut(d, "ca", CosNewFixed(doc_, false, f));
    // Selecting this state also switches overprint off for strokes and fills, so the tracked
    // overprint setting no longer holds after it.
    pdfDictPut(d, "OP", CosNewBoolean(doc_, false, false));
    pdfDictPut(d, "op", CosNewBoolean(doc_, false, false));
    CosDictPut(dict, name, d);
    return name;
}

ASAtom TrapEnter::extGStateName(CosObj state) {
    if (!doc_)
        return ASAtomNull;
    CosObj dict = pdfDictGetOrNewDict(doc_, resources_, ASAtomFromString("ExtGState"),
                                      {.indirect = true, .sizeHint = 1});
    // An equal entry is reused under its present name, so asking repeatedly for a state of this
    // document adds it once.
    for (const PDFEntry& e : pdfEntries(dict))
        if (CosObjEqual(e.value, state))
            return CosNameValue(e.key);
    CosObj value = CosObjGetDoc(state) == doc_ ? state : pdfCopyObject(doc_, state);
    const ASAtom name = freeName(dict, "es", 1);
    CosDictPut(dict, name, value);
    return name;
}

// The state is added on first use and its name kept in slot 4; without a document the answer stays
// ASAtomNull.
ASAtom TrapEnter::defaultStateName() {
    if (names_[4] == ASAtomNull && doc_)
        names_[4] = addDefaultExtGStateResource(doc_, resources_);
    return names_[4];
}

PDFCSpace* TrapEnter::findDeviceN(int32_t count, const ASAtom* colorants) {
    // The search runs from the back, so the spaces appended most recently are tried first. The
    // result is borrowed from the page set.
    for (int k = pageSpaces_.count() - 1; k >= 0; --k) {
        PDFCSpace* s = pageSpaces_.space(k);
        if (s->kind() == PDFCSpace::kDeviceN && s->hasColorants(count, colorants))
            return s;
    }
    return nullptr;
}

PDFCSpace* TrapEnter::findCombined(PDFCSpace& first, PDFCSpace& second) {
    for (int k = pageSpaces_.count() - 1; k >= 0; --k) {
        PDFCSpace* s = pageSpaces_.space(k);
        if (s->isMergeOf(first, second))
            return s;
    }
    return nullptr;
}

// Splits the colour into process inks, when processFirst says the table begins with them, and the
// other inks, then takes the simplest space that holds both parts. Components follow the order of
// the space's colorants. Callers must test the pointer rather than count, which can be set even
// when null is returned.
PDFCSpace* TrapEnter::colourSpaceFor(const int16_t* tints, int16_t* components, int32_t* count,
                                     bool processFirst, bool skipZero) {
    *count = 0;
    const int32_t n = table_.count();
    // A negative tint is an ink left unpainted. A tint of 0 is painted, as a knockout, unless
    // skipZero drops it.
    auto used = [&](int16_t t) { return t >= 1 || (t == 0 && !skipZero); };
    int32_t mask = 0;
    bool processUsed = false;
    if (processFirst && n >= 4) {
        for (int32_t p = 0; p < 4; ++p)
            processUsed = processUsed || used(tints[p]);
        // With skipZero the process part is always full CMYK with four components, and processUsed
        // alone remembers whether any of them is above zero.
        if (skipZero) {
            mask = 15;
            for (int32_t p = 0; p < 4; ++p)
                components[(*count)++] = tints[p];
        } else {
            // Only the set process inks take part: tints 5000, -1, 0, -1 give mask 1 + 4 = 5 and
            // the components 5000 and 0.
            for (int32_t p = 0; p < 4; ++p)
                if (tints[p] >= 0) {
                    mask |= 1 << p;
                    components[(*count)++] = tints[p];
                }
        }
    }
    const int32_t firstOther = processFirst ? std::min<int32_t>(4, n) : 0;
    std::vector<int32_t> others;
    for (int32_t i = firstOther; i < n; ++i)
        if (used(tints[i]))
            others.push_back(i);
    // A process-only table never needs another space. Called without processFirst it leaves the
    // mask at 0, and the colour is refused.
    if (cmykTable_ || (processFirst && others.empty())) {
        if (mask == 0) {
            *count = 0;
            return nullptr;
        }
        return processSpaceFor(mask);
    }
    if (others.size() == 1 && !processUsed) {
        PDFCSpace* s = inkSpaces_[size_t(others[0])].get();
        *count = 1;
        components[0] = tints[others[0]];
        return s;
    }
    // Everything from here on needs a space of several colorants with a spot ink among them, which
    // the table's flag may forbid.
    if (!deviceN_)
        return nullptr;
    // Two existing spaces can be joined: a process combination with one other ink, or two other
    // inks. Larger sets go to the general DeviceN below.
    if ((others.size() == 1 && processUsed && mask != 0) || (others.size() == 2 && !processUsed)) {
        PDFCSpace* a =
            others.size() == 1 ? processSpaceFor(mask) : inkSpaces_[size_t(others[0])].get();
        PDFCSpace* b = inkSpaces_[size_t(others.back())].get();
        if (!a || !b)
            return nullptr;
        PDFCSpace* joined = findCombined(*a, *b);
        if (!joined) {
            auto nameOf = [](PDFCSpace& s) -> std::string {
                if (s.IsSeparationOrDeviceN() && s.name() != ASAtomNull)
                    return ASAtomGetString(s.name());
                return "CMYK";
            };
            // Joining cs1 with sp1 gives the prefix "cs1sp1_" and, where free, the name cs1sp1_1.
            const std::string prefix = nameOf(*a) + nameOf(*b) + "_";
            const ASAtom name = freeName(colorSpaceDict(), prefix.c_str(), 1);
            auto s = std::make_unique<PDFCSpace>(doc_, name, *a, *b);
            if (s->kind() == PDFCSpace::kUnset)
                return nullptr;
            joined = keep(std::move(s));
        }
        // Two other inks are written from index 0, over process tints that skipZero may have put
        // there. One other ink goes after the process tints, matching the order a, b: Cyan 5000
        // and a spot at 3000 give 5000, 0, 0, 0, 3000 under skipZero.
        if (others.size() == 2) {
            *count = 2;
            components[0] = tints[others[0]];
            components[1] = tints[others[1]];
        } else {
            components[(*count)++] = tints[others[0]];
        }
        return joined;
    }
    std::vector<int32_t> all;
    if (processFirst)
        for (int32_t p = 0; p < 4 && p < n; ++p)
            if (used(tints[p]))
                all.push_back(p);
    all.insert(all.end(), others.begin(), others.end());
    std::sort(all.begin(), all.end());
    // The list is empty when no ink is painted at all. The upper bound is the length of the arrays
    // below.
    if (all.size() < 2 || all.size() > 32)
        return nullptr;
    ASAtom names[32];
    double c[32], m[32], y[32], k[32];
    for (size_t j = 0; j < all.size(); ++j) {
        const int32_t i = all[j];
        names[j] = ASAtomFromString(table_.inkName(i));
        // The colorant name of the ink's own space takes precedence over the table's, so the new
        // space names the ink as the page does and findDeviceN can match spaces already there.
        if (PDFCSpace* own = inkSpaces_[size_t(i)].get()) {
            ASAtom colorants[PDFCSpace::kMaxComponents];
            if (own->IsSeparationOrDeviceN() && own->getColorants(colorants) &&
                colorants[0] != ASAtomNull)
                names[j] = colorants[0];
        }
        const TrapInk& e = table_.ink(i);
        c[j] = e.cmyk[0];
        m[j] = e.cmyk[1];
        y[j] = e.cmyk[2];
        k[j] = e.cmyk[3];
    }
    const int32_t used32 = int32_t(all.size());
    PDFCSpace* space = findDeviceN(used32, names);
    if (!space) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "c%ds", used32);
        const ASAtom name = freeName(colorSpaceDict(), prefix, 1);
        auto s = std::make_unique<PDFCSpace>();
        s->makeDeviceN(doc_, name, used32, names, c, m, y, k);
        if (s->kind() == PDFCSpace::kUnset)
            return nullptr;
        space = keep(std::move(s));
    }
    *count = used32;
    // Components are rewritten from index 0 in table order, replacing what the process step
    // stored.
    for (int32_t j = 0; j < used32; ++j)
        components[j] = tints[all[size_t(j)]];
    return space;
}

const char* TrapEnter::colourSpaceFor(const int16_t* inks, double* components, int32_t* count,
                                      bool inOrder, bool allPositive, bool allNonPositive,
                                      bool* cmyk) {
    int16_t comps[32];
    // The components are copied as they are and stay in 1/100 %; on null they are left untouched.
    // DeviceCMYK is reported by its own name because it has no resource key.
    PDFCSpace* s = colourSpaceFor(inks, comps, count, inOrder, allPositive && !allNonPositive);
    *cmyk = s && s->kind() == PDFCSpace::kDeviceCMYK;
    if (!s)
        return nullptr;
    for (int32_t i = 0; i < *count; ++i)
        components[i] = comps[i];
    return *cmyk ? "DeviceCMYK" : atomTextOrNull(s->name());
}

const char* TrapEnter::processSpace(int32_t flags) {
    PDFCSpace* s = processSpaceFor(flags);
    if (!s)
        return nullptr;
    return s->kind() == PDFCSpace::kDeviceCMYK ? "DeviceCMYK" : atomTextOrNull(s->name());
}

bool paintInksAlone(int32_t n, const int32_t* inks, const double* factor, const double* offset,
                    int16_t* p, const std::function<bool(int32_t)>& paint) {
    for (int32_t k = 0; k < n; ++k) {
        if (inks[k] < 0 || offset[k] < 0)
            continue;
        // Below 1 % the object's own tint hardly matters and the ink is as good as constant, so
        // its offset goes back to p in 1/100 %, rounded to nearest: 0.25 becomes 2500.
        // componentTints had taken the ink from p.
        if (factor[k] < 0.01) {
            p[inks[k]] = int16_t(std::trunc(offset[k] * 10000 + 0.5));
            continue;
        }
        // Stopping here means that tints of later components are not handed back to p either.
        if (!paint(k))
            return false;
    }
    return true;
}
