// Ink tables from the colour spaces of a document: one ink per Separation colorant and per
// colorant of a DeviceN space, classified as varnish, white, proof or tool inks by name.
#include "color/s_col_table.h"

#include <cstring>
#include <memory>
#include <strings.h>

#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_obj_set.h"

namespace {

// Whole names are compared without regard to case: "VARNISH" matches "Varnish", but "Varnish 2"
// does not.
bool isOneOf(const char* name, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (strcasecmp(name, w) == 0)
            return true;
    return false;
}

// The space itself, or the base of an Indexed or Pattern space, when it has the kind.
bool spaceOfKind(PDFCSpace& space, PDFCSpace::Kind kind, PDFCSpace& out) {
    if (space.kind() == kind) {
        out.CopyFrom(space);
        return true;
    }
    // Just one step down is taken: an Indexed space over a Separation yields that Separation,
    // while a base that is itself Indexed or Pattern fails the kind test. out may have been
    // written even when the result is false, so use it after true alone.
    if (space.kind() == PDFCSpace::kIndexed || space.kind() == PDFCSpace::kPattern)
        return space.getAlternate(out) && out.kind() == kind;
    return false;
}

// The colour-space imports leave the inks the table has already as they are.
constexpr bool kSkipExisting = true;

} // namespace

SColTable::SColTable(PDFObjSet& spaces, FromSpaces from)
    : capacity_(spaces.count() > 0 ? spaces.count() : 10) {
    inks_.reserve(capacity_);
    output = from.processOutput ? kOutputProcess : kOutputSeparate;
    addColorSpacesImpl(spaces, from, kSkipExisting);
}

// Unlike the constructor, this does not assign the table's own output; from.processOutput here
// sets the output of the added inks.
void SColTable::addColorSpaces(PDFObjSet& spaces, FromSpaces from) {
    addColorSpacesImpl(spaces, from, kSkipExisting);
}

void SColTable::addColorSpacesImpl(PDFObjSet& spaces, FromSpaces from, bool skipExisting) {
    const bool processOutput = from.processOutput, includeProcessNames = from.includeProcessNames;
    // Marks where the new inks begin, so that the last loop classifies these and leaves the type,
    // purpose and output of earlier inks alone. It counts on add appending at the end.
    const int first = getCount();
    auto skipped = [&](const char* name) {
        // In PDF, All and None are reserved colorant names, not inks of their own. Null and empty
        // names stop here too, so the name tests in the last loop need no check for them.
        if (!name || !*name || !strcmp(name, "All") || !strcmp(name, "None"))
            return true;
        if (!includeProcessNames && (!strcmp(name, "Cyan") || !strcmp(name, "Magenta") ||
                                     !strcmp(name, "Yellow") || !strcmp(name, "Black")))
            return true;
        // Asked anew for each colorant, so an ink added a moment ago from another space also
        // counts as existing.
        return skipExisting && contains(name);
    };
    auto addFrom = [&](const char* name, PDFCSpace& separation) {
        auto ink = std::make_unique<SColor>(name, kColorNormal, separation, -1.0);
        ink->setOutput(processOutput ? kOutputProcess : kOutputSeparate);
        add(std::move(ink));
    };

    // Separation spaces go first: a colorant found in both kinds keeps the space the document
    // defines for it, and the DeviceN pass then skips it.
    for (int i = 0; i < spaces.count(); ++i) {
        auto* space = dynamic_cast<PDFCSpace*>(spaces.at(i));
        PDFCSpace sep;
        if (!space || !spaceOfKind(*space, PDFCSpace::kSeparation, sep))
            continue;
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!sep.getColorants(names) || names[0] == ASAtomNull)
            continue;
        const char* name = ASAtomGetString(names[0]);
        if (!skipped(name))
            addFrom(name, sep);
    }
    for (int i = 0; i < spaces.count(); ++i) {
        auto* space = dynamic_cast<PDFCSpace*>(spaces.at(i));
        PDFCSpace deviceN;
        if (!space || !spaceOfKind(*space, PDFCSpace::kDeviceN, deviceN))
            continue;
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!deviceN.getColorants(names))
            continue;
        CosDoc doc = CosObjGetDoc(deviceN.object());
        for (int c = 0; c < deviceN.components(); ++c) {
            if (names[c] == ASAtomNull)
                continue;
            const char* name = ASAtomGetString(names[c]);
            if (skipped(name))
                continue;
            PDFCSpace sep;
            // Component c of the DeviceN space becomes a Separation of its own. The kind test
            // afterwards keeps a failed conversion from becoming an ink.
            sep.makeSeparation(doc, ASAtomNull, deviceN, c, CosStorage::Direct);
            if (sep.kind() == PDFCSpace::kSeparation)
                addFrom(name, sep);
        }
    }

    for (int i = first; i < getCount(); ++i) {
        SColor* ink = inks_[i].get();
        const char* name = ink->getName();
        // A type of -1 means that no rule matched and the ink stays as addFrom made it.
        // getColorPurposeName gives the purposes 3, 4 and 5 as Background, Proof and Tool.
        int type = -1, purpose = 0;
        if (isOneOf(name, {"Varnish", "Lack", "Vernis", "Vernice"})) {
            type = kColorTransparent;
            purpose = 3;
        } else if (isOneOf(name, {"White", "Weiss", "Blanc", "Bianco"})) {
            type = kColorOpaque;
            purpose = 3;
        } else if (!strcmp(name, "ProofColor") || ink->isInspectionColor()) {
            type = kColorDieline;
            purpose = 4;
        } else if (!strncmp(name, "CFF2", 4)) {
            type = kColorDieline;
            purpose = 5;
        }
        if (type < 0)
            continue;
        ink->setType(type);
        ink->setPurpose(purpose);
        // Varnish, white, proof and tool inks are put out separately even when processOutput is
        // set.
        ink->setOutput(kOutputSeparate);
    }
}
