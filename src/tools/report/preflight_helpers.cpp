// Helpers the preflight checks share: adding findings, the bleed box, the record of the colour
// spaces and process plates each page uses, PDF/X levels of a space, process plates of a
// space, name lists, information texts and the names of fonts in messages.
#include "tools/report/preflight_maker.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "colormatch/press_cmyk.h"
#include "pdf/content/cmyk_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// The index is the plate number used throughout: the plate flags, the integers of a check and the
// tints of a DeviceCMYK colour all run in this order. The comparison with colorant names is exact,
// so "black" is no plate.
const char* const kPlateNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The plate (0-3) a colorant name stands for, -1 for any other name.
int plateOfColorant(ASAtom name) {
    const char* text = name == ASAtomNull ? nullptr : ASAtomGetString(name);
    if (!text)
        return -1;
    for (int p = 0; p < 4; ++p)
        if (std::strcmp(text, kPlateNames[p]) == 0)
            return p;
    return -1;
}

// Given values decide first, and a flag can still mark a component whose value is at or under the
// threshold. Without values the flags decide alone, and with neither the component counts as
// inked, since nothing shows it to be empty.
bool componentInked(const int32_t* values, const uint8_t* flags, int i) {
    if (values)
        return values[i] > kInkThreshold || (flags && flags[i]);
    return !flags || flags[i];
}

// Changes ASCII letters and leaves other bytes as they are, so the result doesn't depend on the
// locale and the bytes of a multibyte character survive.
char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// The values are 16.16 fixed point: 65536 becomes 1.0 and 32768 becomes 0.5. The caller provides
// room for count doubles.
void fixedToDoubles(double* out, const int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = values[i] / 65536.0;
}

// Both arguments are changed in place. The value of an Indexed colour is a position in its lookup
// table, not an amount of ink, so it must not be read as a tint of the base. It is dropped even
// where no base can be had.
void judgeIndexedByBase(PDFCSpace& space, const int32_t*& values) {
    if (space.kind() != PDFCSpace::kIndexed)
        return;
    PDFCSpace base;
    if (space.getAlternate(base))
        space.CopyFrom(base);
    values = nullptr;
}

int PreflightMaker::addMessage(ReportMessageList& list, ReportMessage& scratch, int group,
                               int check, int severity, const char* text, const double* rect,
                               int page) {
    // Callers may pass text already formatted in the shared buffer. Printing a buffer onto itself
    // is undefined, so that case skips the copy. Other text is cut to the buffer's size, and null
    // becomes an empty message.
    if (text != textBuffer())
        std::snprintf(textBuffer(), kTextBufferSize, "%s", text ? text : "");
    scratch.set(severity, group, check, textBuffer(), "", rect, page);
    return list.add(scratch, ReportMessageList::Merge::IntoEqual, profile_.maxDetails);
}

// Page -1 and a null rectangle mark a finding that belongs to no page and no place.
void PreflightMaker::addDocumentMessage(ReportMessage& scratch, int group, int check,
                                        int severity, const char* text) {
    addMessage(store_->documentList(), scratch, group, check, severity, text, nullptr, -1);
}

void PreflightMaker::addPageMessage(ReportMessage& scratch, int page, int group, int check,
                                    int severity, const char* text) {
    addMessage(store_->pageList(page), scratch, group, check, severity, text, nullptr, page);
}

// Returns null for a page out of range, a failed read, a missing or malformed box, and a box that
// matches the trim box. Otherwise the pointer leads to storage that the next successful read
// overwrites, so a caller that needs two boxes must copy the first. The page's trim box has to be
// known beforehand.
const double* PreflightMaker::getBleedBox(PDFTool& doc, int page) {
    if (page < 0 || page >= pageCount_)
        return nullptr;
    bool present = false;
    if (!doc.hostFrame([&] {
            PageHolder holder(doc.getPDDoc(), page);
            CosObj box = pdfDictGet(holder.obj(), "BleedBox");
            if (CosObjGetType(box) == CosArray && CosArrayLength(box) == 4) {
                double r[4];
                pdfGetNumberArray(box, r);
                // A rectangle may name any two opposite corners, so the sides are sorted: [600 800
                // 0 0] becomes 0, 0, 600, 800.
                bleedBox[0] = std::fmin(r[0], r[2]);
                bleedBox[1] = std::fmin(r[1], r[3]);
                bleedBox[2] = std::fmax(r[0], r[2]);
                bleedBox[3] = std::fmax(r[1], r[3]);
                present = true;
            }
        }))
        return nullptr;
    if (!present)
        return nullptr;
    const auto& trim = trimBoxes[static_cast<size_t>(page)];
    bool same = true;
    // All four sides must lie within 0.2 of the trim box to count as the same. A left side of 10
    // against 9.9 agrees, against 9.5 it doesn't. The tiny extra keeps rounding from rejecting a
    // difference of just 0.2.
    for (int i = 0; i < 4; ++i)
        same = same && std::fabs(bleedBox[i] - trim[static_cast<size_t>(i)]) <= 0.2 + 1e-9;
    return same ? nullptr : bleedBox;
}

namespace {

// Bases and alternates are followed a few levels deep at most: a hostile file may nest them.
int pdfxLevelsOfSpace(PDFCSpace& space, int depth) {
    // The result is a mask of the PDF/X levels that still admit the space, with 0 for none. Spaces
    // built on another take the answer of what lies beneath: Indexed over Separation over
    // DeviceRGB goes two steps down and returns 0.
    switch (space.kind()) {
    case PDFCSpace::kDeviceRGB:
        return 0;
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
    case PDFCSpace::kICCBased:
        return kPDFX3 | kPDFX4;
    case PDFCSpace::kIndexed:
    case PDFCSpace::kPattern:
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        PDFCSpace base;
        // A pattern space without a base counts as DeviceGray.
        if (depth >= 4 || !space.getAlternate(base) || base.kind() == PDFCSpace::kUnset)
            return kPDFXAll;
        return pdfxLevelsOfSpace(base, depth + 1);
    }
    // DeviceCMYK and DeviceGray end here and restrict nothing.
    default:
        return kPDFXAll;
    }
}

} // namespace

// The font's name for messages: BaseFont without its subset tag, else "Type3" or "No name".
std::string fontNameOf(const PDFFont& font) {
    if (font.baseName && font.baseName[0]) {
        std::string name = font.baseName.get();
        // "ABCDEF+Helvetica" becomes "Helvetica". A name of exactly seven characters is kept
        // whole, so stripping can't leave an empty name.
        if (name.size() > 7 && name[6] == '+')
            name = name.substr(7);
        return name;
    }
    return font.isType3() ? "Type3" : "No name";
}

int PreflightMaker::pdfxLevelsOf(PDFCSpace& space) {
    return pdfxLevelsOfSpace(space, 0);
}

// Lists the plates that the colour paints and that the check's integer of the same index turns on.
// With all four on, DeviceCMYK values 0, 32768, 0, 65536 give "Magenta, Black". Null values mean
// the tint is unknown, and the components then count as painting.
bool listProcessPlates(char* out, size_t size, PDFCSpace& space, const CheckItem& check,
                       const int32_t* values, const ASAtom* colorants) {
    if (size == 0)
        return false;
    out[0] = 0;
    bool paints[4] = {false, false, false, false};
    const int n = space.components();
    switch (space.kind()) {
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        // Without colorant names a Separation or DeviceN space lists no plate. Spot names have no
        // plate number and are passed over.
        if (colorants)
            for (int i = 0; i < n && i < PDFCSpace::kMaxComponents; ++i) {
                const int p = plateOfColorant(colorants[i]);
                if (p >= 0 && (!values || values[i] > 0))
                    paints[p] = true;
            }
        break;
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kICCBased:
        // An ICC profile with one component is treated as grey and paints black unless it is full
        // white, 65536. Other counts, such as the three of RGB, are taken to need all four plates.
        if (space.kind() == PDFCSpace::kICCBased && n != 4) {
            if (n == 1)
                paints[3] = !values || values[0] < 65536;
            else
                paints[0] = paints[1] = paints[2] = paints[3] = true;
            break;
        }
        for (int p = 0; p < 4; ++p)
            paints[p] = !values || values[p] > 0;
        break;
    case PDFCSpace::kDeviceGray:
    case PDFCSpace::kCalGray:
        paints[3] = !values || values[0] < 65536;
        break;
    case PDFCSpace::kLab:
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kCalRGB:
        // These colours are not converted here, so all four plates count whatever the values are.
        paints[0] = paints[1] = paints[2] = paints[3] = true;
        break;
    // Indexed and Pattern spaces list nothing, so a caller has to pass the space they paint in.
    default:
        break;
    }
    std::string names;
    for (int p = 0; p < 4; ++p) {
        if (!paints[p] || check.getInt(p) <= 0)
            continue;
        if (!names.empty())
            names += ", ";
        names += kPlateNames[p];
    }
    // A small buffer cuts the list short, but the result still tells whether any plate was found.
    std::snprintf(out, size, "%s", names.c_str());
    return !names.empty();
}

// Works in three steps: find the space that really paints, record it for the page and the
// document, then mark the process plates it inks. Values and flags may each be null. The given
// space is copied, so the caller's object keeps its kind.
void PreflightMaker::noteColorSpace(PDFTool& doc, int page, PDFCSpace& given, Overprint overprinted,
                                    OverprintMode overprintMode, CosObj pattern,
                                    const int32_t* values, const uint8_t* inkFlags,
                                    Placement placement) {
    (void)overprintMode;
    (void)placement;
    const bool overprint = overprinted == Overprint::On;
    if (page < 0 || page >= pageCount_)
        return;
    // The slot after the last page holds the totals of the document, so the arrays need pageCount_
    // + 1 entries.
    const size_t slot = static_cast<size_t>(page), docSlot = static_cast<size_t>(pageCount_);
    if (!colorSpaceSets[slot])
        colorSpaceSets[slot] = std::make_unique<PDFCSpaceSet>(20);
    if (!colorSpaceSets[docSlot])
        colorSpaceSets[docSlot] = std::make_unique<PDFCSpaceSet>(20);

    // The space that paints: Indexed paints in its base, patterns in their shading's space or
    // (uncoloured) in the pattern space's base.
    PDFCSpace space(given);
    judgeIndexedByBase(space, values);
    if (space.kind() == PDFCSpace::kPattern && CosObjGetType(pattern) != CosNull) {
        bool dropPattern = false;
        DURING
        if (pdfGetInt(pdfDictGet(pattern, "PatternType")) == 2) {
            CosObj shading = pdfDictGet(pattern, "Shading");
            CosObj cs = pdfIsDictOrStream(shading) ? pdfDictGet(shading, "ColorSpace") : CosNewNull();
            if (CosObjGetType(cs) != CosNull) {
                space.read(ASAtomNull, cs);
                dropPattern = true;
            }
        } else if (pdfGetInt(pdfDictGet(pattern, "PaintType")) == 2) {
            PDFCSpace base;
            if (space.getAlternate(base)) {
                space.CopyFrom(base);
            } else {
                space.setDeviceSpace(PDFCSpace::kDeviceGray);
            }
            dropPattern = true;
        }
        HANDLER
        doc.reportPDFLibError(ERRORCODE);
        return;
        END_HANDLER
        values = nullptr;
        // A null pattern sends the call on to the plate step instead of to the pattern's content.
        if (dropPattern)
            pattern = CosNewNull();
    }
    // The space taken from a shading or a pattern's base may itself be Indexed, and the earlier
    // step ran before it was known.
    if (space.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (space.getAlternate(base))
            space.CopyFrom(base);
    }

    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    ASAtom colorants[PDFCSpace::kMaxComponents] = {};
    const bool separation = space.IsSeparationOrDeviceN();
    if (separation)
        space.getColorants(colorants);

    PDFCSpaceSet& pageSet = *colorSpaceSets[slot];
    bool isNew = pageSet.findEqual(space) == nullptr;
    // A Separation or DeviceN space used without ink is left out, except when it overprints and
    // names a spot colour. Separation Black at tint 0 is not recorded, while an overprinting spot
    // at tint 0 is. With neither values nor flags there is no evidence, and the space is recorded.
    if (isNew && separation && (values || inkFlags)) {
        bool processOnly = true;
        for (int i = 0; i < n; ++i)
            processOnly = processOnly && plateOfColorant(colorants[i]) >= 0;
        if (!overprint || processOnly) {
            bool inked = false;
            for (int i = 0; i < n && !inked; ++i)
                inked = (values && values[i] > kInkThreshold) || (inkFlags && inkFlags[i]);
            isNew = inked;
        }
    }
    if (isNew) {
        // The page and the document each get their own copy. The document's set is searched first
        // because another page may have added the space already.
        pageSet.append(new PDFCSpace(space));
        PDFCSpaceSet& docSet = *colorSpaceSets[docSlot];
        if (!docSet.findEqual(space))
            docSet.append(new PDFCSpace(space));
    }
    // What a coloured tiling inks depends on its content. The calls made from there pass a null
    // pattern, so they reach the plate step and update the document's totals themselves.
    if (CosObjGetType(pattern) != CosNull) {
        notePatternColors(doc, page, pattern);
        return;
    }

    auto& plates = inkedPlates[slot];
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
    case PDFCSpace::kICCBased:
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kDeviceGray: {
        // The ink lists' rule, at the report's thresholds; an image's samples say per
        // component whether it inks (a grey's sample inks as it is below paper).
        const int m = std::min(n, int(PDFCSpace::kMaxComponents));
        double v[PDFCSpace::kMaxComponents] = {};
        bool inked[PDFCSpace::kMaxComponents] = {};
        for (int i = 0; i < m; ++i) {
            // Values and thresholds share the fixed-point scale and are divided by the same 65536,
            // so they stay comparable. Missing flags count each component as inked.
            v[i] = values ? values[i] / 65536.0 : 0;
            inked[i] = !inkFlags || inkFlags[i];
        }
        // For a flagged grey the values are withheld, so that the flag and not the sample's value
        // decides.
        const bool grayFlagged = values && inkFlags && inkFlags[0] && space.isGray();
        const InkedPlates found = processPlatesOf(
            space, values && !grayFlagged ? v : nullptr, inked,
            {.noInk = kInkThreshold / 65536.0, .white = kWhiteThreshold / 65536.0}, press.get());
        // Plates are set here and not cleared, so the record of a page grows over its calls.
        for (size_t p = 0; p < 4; ++p)
            if (found.plate[p])
                plates[p] = 1;
        break;
    }
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        // A DeviceN space of Cyan and Orange can mark Cyan alone, as Orange has no process plate.
        for (int i = 0; i < n; ++i) {
            const int p = plateOfColorant(colorants[i]);
            if (p >= 0 && componentInked(values, inkFlags, i))
                plates[static_cast<size_t>(p)] = 1;
        }
        break;
    default:
        break;
    }
    auto& all = inkedPlates[docSlot];
    for (size_t p = 0; p < 4; ++p)
        all[p] = all[p] | plates[p];
}

// Collects the spot colours that the pattern's resources name, parses its content to see which
// inks it uses, and hands the findings back to noteColorSpace. Shading patterns are dictionaries,
// not streams, and return at once.
void PreflightMaker::notePatternColors(PDFTool& doc, int page, CosObj pattern) {
    if (page < 0 || page >= pageCount_ || CosObjGetType(pattern) != CosStream)
        return;
    PDFCSpaceSet spaces(20);
    std::vector<ASAtom> spots;
    std::vector<std::unique_ptr<PDFCSpace>> spotSpaces;
    if (!doc.hostFrame([&] {
            CosObj resources = pdfDictGet(pattern, "Resources");
            if (pdfIsDictOrStream(resources))
                spaces.readColorSpaces(resources);
        }))
        return;
    for (int i = 0; i < spaces.count(); ++i) {
        PDFCSpace* s = spaces.space(i);
        if (!s || !s->IsSeparationOrDeviceN())
            continue;
        ASAtom names[PDFCSpace::kMaxComponents] = {};
        s->getColorants(names);
        for (int c = 0; c < s->components() && c < PDFCSpace::kMaxComponents; ++c) {
            const char* text = names[c] == ASAtomNull ? nullptr : ASAtomGetString(names[c]);
            // "All" and "None" are reserved colorant names rather than inks of their own, so
            // neither is looked for as a spot.
            if (!text || plateOfColorant(names[c]) >= 0 || std::strcmp(text, "All") == 0 ||
                std::strcmp(text, "None") == 0)
                continue;
            bool known = false;
            for (ASAtom a : spots)
                known = known || a == names[c];
            if (known)
                continue;
            // Both lists grow together: the space at an index is the first one found to name the
            // spot at that index. The loop over the parse's results relies on this.
            spots.push_back(names[c]);
            spotSpaces.push_back(std::make_unique<PDFCSpace>(*s));
        }
    }
    const auto& plates = inkedPlates[static_cast<size_t>(page)];
    const bool allPlates = plates[0] && plates[1] && plates[2] && plates[3];
    // With all four plates marked and no spot to look for, the parse could add no ink.
    if (allPlates && spots.empty())
        return;
    CMYKParse parse(spots.data(), static_cast<int>(spots.size()), false);
    parse.press = press.get();
    bool parsed = false;
    doc.hostFrame([&] {
        PageHolder holder(doc.getPDDoc(), page);
        parse.setPage(holder.get());
        parse.XForm("/Pattern", pattern);
        // Set last, so a parse that breaks off midway leaves it false and its partial findings are
        // not used.
        parsed = true;
    });
    if (!parsed)
        return;
    if (!allPlates) {
        const bool used[4] = {parse.usesCyan, parse.usesMagenta, parse.usesYellow,
                              parse.usesBlack};
        // The plates found become full tints: a pattern using cyan and black passes 65536, 0, 0,
        // 65536.
        int32_t tints[4];
        for (int p = 0; p < 4; ++p)
            tints[p] = used[p] ? 65536 : 0;
        PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
        noteColorSpace(doc, page, cmyk, Overprint::On, OverprintMode::Zero, CosNewNull(), tints,
                       nullptr, Placement::OnPage);
    }
    // Null values make the components count as inked, so a found DeviceN space of Orange and Black
    // also marks the black plate.
    for (size_t i = 0; i < spots.size() && i < parse.watchedFound.size(); ++i)
        if (parse.watchedFound[i])
            noteColorSpace(doc, page, *spotSpaces[i], Overprint::Off, OverprintMode::Zero,
                           CosNewNull(), nullptr, nullptr, Placement::OnPage);
}

// An item matches when it occurs anywhere in the name: the list "Arial; Times" matches
// "TimesNewRoman". A lone "*" matches any name, even null, but within a longer list it is an
// ordinary character. An empty list matches nothing.
bool PreflightMaker::matchesList(const char* name, const char* list, LetterCase letterCase) {
    const bool caseSensitive = letterCase == LetterCase::Matched;
    if (!list || !*list)
        return false;
    if (std::strcmp(list, "*") == 0)
        return true;
    std::string subject = name ? name : "";
    if (!caseSensitive)
        for (char& c : subject)
            c = upperAscii(c);
    const char* p = list;
    while (*p) {
        while (*p == ' ' || *p == ',' || *p == ';')
            ++p;
        const char* start = p;
        while (*p && *p != ',' && *p != ';')
            ++p;
        const char* end = p;
        // Spaces around an item are dropped and those inside it kept, so "Times New ; Arial" holds
        // "Times New" and "Arial".
        while (end > start && end[-1] == ' ')
            --end;
        // Separators at the end of the list leave an empty item. It must be skipped, because an
        // empty string is found in every name.
        if (end == start)
            continue;
        std::string itemText(start, end);
        if (!caseSensitive)
            for (char& c : itemText)
                c = upperAscii(c);
        if (subject.find(itemText) != std::string::npos)
            return true;
    }
    return false;
}

// A positive result means there is text, but it is no dependable length: a name gives 1 however
// long it is. Entries of other types give 0 and leave out empty.
int PreflightMaker::getInfoText(CosObj dict, char* out, size_t size, const char* key) {
    if (size == 0)
        return 0;
    out[0] = 0;
    if (!pdfIsDictOrStream(dict))
        return 0;
    CosObj entry = pdfDictGet(dict, key);
    const CosType type = CosObjGetType(entry);
    if (type == CosName) {
        pdfGetText(entry, out, size);
        return out[0] ? 1 : 0;
    }
    if (type != CosString)
        return 0;
    ASTArraySize length = 0;
    // The length is taken from the string object because PDF text may hold zero bytes, as UTF-16
    // does.
    const char* bytes = CosStringValue(entry, &length);
    if (!bytes || length <= 0)
        return 0;
    const int n =
        convertPDFText(bytes, static_cast<int>(length), out, size, PDFReport::TextKind::Plain);
    // Text in the buffer counts as found even when the converter returns no positive number.
    return n > 0 ? n : (out[0] ? 1 : 0);
}
