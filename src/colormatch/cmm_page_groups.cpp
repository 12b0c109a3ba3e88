// The conversion's ExtGStates and transparency groups: overprint states found and kept, the
// spaces a form shares with its page, and group colour spaces moved into the target where the
// content they blend is converted.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/doc/pdf_tool_util.h"

// Walks the resources' ExtGState entries once for two jobs: forcing the overprint mode the
// parameters ask for, and recording the names of states that findOverprintStates can offer for
// reuse. Resources or ExtGState of another type are left alone.
void CMMPage::setOverprintMode(CosObj resources) {
    if (CosObjGetType(resources) != CosDict)
        return;
    CosObj states = pdfDictGet(resources, "ExtGState");
    if (CosObjGetType(states) != CosDict)
        return;
    // Turns false once each overprint combination has a name. The loop still runs to the end,
    // because later entries may need their OPM set.
    bool looking = true;
    pdfTry([&] {
        for (const PDFEntry& e : pdfEntries(states)) {
            const char* key = ASAtomGetString(CosNameValue(e.key));
            if (!key || !pdfIsDictOrStream(e.value))
                continue;
            // The content rewrite's own states keep their overprint mode.
            if (apply_ && para_->cmykOPM != 0 && std::strncmp(key, "go", 2) != 0) {
                CosObj opm = pdfDictGet(e.value, "OPM");
                const bool hasOPM = CosObjGetType(opm) == CosInteger;
                if (pdfDictKnown(e.value, "OP") || pdfDictKnown(e.value, "op") || hasOPM) {
                    // -1 leaves the state as it is. With cmykOPM 2 the mode becomes 0 and with 3
                    // it becomes 1; any other nonzero setting only fills in a missing OPM with 1,
                    // so an existing OPM 0 survives.
                    int value = -1;
                    if (para_->cmykOPM == 2)
                        value = 0;
                    else if (para_->cmykOPM == 3 || !hasOPM)
                        value = 1;
                    if (value >= 0 && !(hasOPM && CosIntegerValue(opm) == value))
                        putForPage(editPage_, e.value, atom("OPM"),
                                   CosNewInteger(cos_, false, value));
                }
            }
            if (looking)
                looking = findOverprintStates(resources, CosNameValue(e.key), e.value);
        }
    });
}

namespace {

// An ExtGState that only switches overprint: "Type", "OP" and "op", perhaps "OPM".
bool isPureOverprintState(CosObj gs, bool checkTypes) {
    // With checkTypes the values must have the exact types, which findOverprintStates relies on
    // when it reads the booleans. Without it, any value that is not null will do.
    if (CosObjGetType(gs) != CosDict || !pdfDictKnown(gs, "Type"))
        return false;
    CosObj op = pdfDictGet(gs, "op"), OP = pdfDictGet(gs, "OP");
    if (checkTypes && (CosObjGetType(op) != CosBoolean || CosObjGetType(OP) != CosBoolean))
        return false;
    if (!checkTypes && (CosObjGetType(op) == CosNull || CosObjGetType(OP) == CosNull))
        return false;
    // The key count rules out other effects: with Type, op and OP known to be present, three keys
    // leave room for nothing else, and a fourth must be OPM. A state that also sets ca has four
    // keys but no OPM, so it fails.
    const int keys = pdfDictSize(gs);
    if (keys == 3)
        return true;
    CosObj opm = pdfDictGet(gs, "OPM");
    return keys == 4 &&
           (checkTypes ? CosObjGetType(opm) == CosInteger : CosObjGetType(opm) != CosNull);
}

} // namespace

// Files a pure overprint state under its resources' id and returns whether searching on is
// worthwhile, which is true while a combination still lacks a name.
bool CMMPage::findOverprintStates(CosObj resources, ASAtom name, CosObj gs) {
    if (name != ASAtomNull && isPureOverprintState(gs, true)) {
        const bool fill = CosBooleanValue(pdfDictGet(gs, "op"));
        const bool stroke = CosBooleanValue(pdfDictGet(gs, "OP"));
        // Fill counts 2 and stroke 1, so op true with OP false gives slot 2, and both false gives
        // slot 0.
        int index = (fill ? 2 : 0) + (stroke ? 1 : 0);
        // With a mode of its own it serves only to switch everything off under mode 0.
        CosObj opm = pdfDictGet(gs, "OPM");
        // Both switches off with OPM 0 keeps slot 0; op true with OPM 0 is rejected, since
        // selecting it would change the mode as well.
        if (CosObjGetType(opm) == CosInteger && (index != 0 || CosIntegerValue(opm) != 0))
            index = -1;
        if (index >= 0) {
            // The first name found for a combination stays; later states that do the same are
            // ignored.
            ASAtom& known = overprintNames_[resources.id].name[index];
            if (known == ASAtomNull)
                known = name;
        }
    }
    auto it = overprintNames_.find(resources.id);
    return it == overprintNames_.end() ||
           std::find(std::begin(it->second.name), std::end(it->second.name), ASAtomNull) !=
               std::end(it->second.name);
}

void CMMPage::copySharedFormSpaces(CosObj source, CosObj target) {
    if (sharedFormSpaces_.empty() || CosObjGetType(source) != CosDict ||
        CosObjGetType(target) != CosDict)
        return;
    CosObj from = pdfDictGet(source, "ColorSpace");
    if (CosObjGetType(from) != CosDict)
        return;
    pdfTry([&] {
        CosObj to = CosNewNull();
        for (const ASAtom name : sharedFormSpaces_) {
            const char* key = ASAtomGetString(name);
            if (!key || !pdfDictKnown(from, key))
                continue;
            // Fetched only when a listed space is really present in the source, so a target that
            // needs none is not touched.
            if (CosObjGetType(to) != CosDict)
                to = dictForPage(editPage_, target, atom("ColorSpace"), CosStorage::Direct);
            // A name the target already defines keeps its own meaning, as its content may paint
            // with it.
            if (!pdfDictKnown(to, key))
                putForPage(editPage_, to, name, pdfCopyObject(cos_, pdfDictGet(from, key)));
        }
    });
}

void CMMPage::copyOverprintExtGStates(CosObj source, CosObj target) {
    if (CosObjGetType(source) != CosDict || CosObjGetType(target) != CosDict)
        return;
    CosObj from = pdfDictGet(source, "ExtGState");
    if (CosObjGetType(from) != CosDict)
        return;
    pdfTry([&] {
        CosObj to = dictForPage(editPage_, target, atom("ExtGState"), CosStorage::Direct);
        for (const PDFEntry& e : pdfEntries(from))
            if (CosObjGetType(e.key) == CosName &&
                !pdfDictKnown(to, ASAtomGetString(CosNameValue(e.key))) &&
                isPureOverprintState(e.value, false))
                putForPage(editPage_, to, CosNameValue(e.key), pdfCopyObject(cos_, e.value));
    });
}

// Content not yet known to paint in the target's space, but using tiling patterns, has to wait for
// the patterns' answers, so its group is queued for settlePatternGroups. Otherwise the run alone
// decides.
void CMMPage::retargetAfterContent(const StreamRun& run, CosObj resources, CosObj holder) {
    if (!run.inTarget && !run.cellPatterns.empty())
        patternGroups_.push_back({holder, resources, false, run.keptForeign, run.cellPatterns});
    else if (run.groupMovesToTarget())
        retargetGroupSpaces(resources, holder);
}

// One painter in the target's space is enough to move the group; without one, it moves only if
// nothing kept a foreign space. A run that kept foreign colours, with one cell answering false to
// both, stays; add a cell without an answer and it moves.
bool CMMPage::groupMoves(bool inTarget, bool keptForeign, const std::vector<CosObj>& cells) const {
    for (CosObj p : cells) {
        auto it = cellAnswers_.find(p.id);
        // A pattern the step did not convert counts as painting in the target's space.
        inTarget = inTarget || it == cellAnswers_.end() || it->second.inTarget;
        keptForeign = keptForeign || (it != cellAnswers_.end() && it->second.keptForeign);
    }
    return inTarget || !keptForeign;
}

// Has to run before settleUnconvertedGroups, which clears the cell answers read here: with them
// gone, every pattern would count as painting in the target's space. Each group has its own
// pdfTry, so one that fails does not stop the rest.
void CMMPage::settlePatternGroups() {
    for (const PendingGroup& g : patternGroups_)
        if (groupMoves(g.inTarget, g.keptForeign, g.cells))
            pdfTry([&] { retargetGroupSpaces(g.resources, g.holder); });
    patternGroups_.clear();
}

void CMMPage::settleUnconvertedGroups(bool convertedAny) {
    if (convertedAny)
        for (const PendingGroup& g : unconvertedGroups_)
            pdfTry([&] {
                // On a copy: other pages may share the group.
                const CosObj group = pdfDictGet(g.holder, "Group");
                // The knockout entry goes even if the group then keeps its space. The copy is
                // stored in the holder first, so retargetGroupSpaces reads the group without K.
                if (CosObjGetType(group) == CosDict && pdfDictKnown(group, "K")) {
                    CosObj copy = pdfCopyDict(cos_, group);
                    pdfDictRemove(copy, "K");
                    pdfDictPut(g.holder, "Group", copy);
                }
                if (groupMoves(g.inTarget, g.keptForeign, g.cells))
                    retargetGroupSpaces(g.resources, g.holder);
            });
    unconvertedGroups_.clear();
    cellAnswers_.clear();
}

void CMMPage::retargetGroupSpaces(CosObj resources, CosObj holder) {
    // A Lab target has no device space to blend in: groups keep theirs.
    if (!apply_ || !target_ || target_->isLab())
        return;
    const char* device = target_->isGray()  ? "DeviceGray"
                         : target_->isRGB() ? "DeviceRGB"
                                            : "DeviceCMYK";
    // A soft mask's backdrop holds one value per component of its group's space.
    int components = target_->isGray() ? 1 : target_->isRGB() ? 3 : 4;
    pdfTry([&] {
        CosObj group = pdfDictGet(holder, "Group");
        if (CosObjGetType(group) == CosDict && pdfDictKnown(group, "CS")) {
            PDFCSpace cs(ASAtomNull, pdfDictGet(group, "CS"));
            // A gray group stays gray, and its soft masks with it.
            if (cs.isGray() && components != 1) {
                // Changes the values the soft masks below use too, so the group must be handled
                // before them. With a CMYK target, a gray group gives its masks DeviceGray and one
                // component instead of four.
                device = "DeviceGray";
                components = 1;
            }
            // A group already in DeviceGray or in the chosen device space is not copied again.
            if (cs.kind() != PDFCSpace::kDeviceGray &&
                !pdfNameIs(pdfDictGet(group, "CS"), device)) {
                // A new dictionary even for a shared (indirect) group: others keep theirs.
                CosObj copy = pdfCopyDict(cos_, group);
                CosDictPutKeyString(copy, "CS", CosNewName(cos_, false, atom(device)));
                pdfDictPut(holder, "Group", copy);
            }
        }
        CosObj states = pdfDictGet(resources, "ExtGState");
        // Leaves only the lambda; the group's new space, if any, is already stored.
        if (CosObjGetType(states) != CosDict)
            return;
        // Each state is looked at alone: one without a soft mask ends nothing.
        for (const PDFEntry& e : pdfEntries(states))
            if (pdfIsDictOrStream(e.value))
                PDFExtGSObject(ASAtomNull, e.value)
                    .params()
                    .convertSoftMaskGroup(cos_, atom(device), components);
    });
}
