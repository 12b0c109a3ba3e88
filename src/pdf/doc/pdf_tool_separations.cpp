// Pre-separated pages: the separation information of a page, the pages of one separation set
// (also guessed for files without the information), logical page counts, and grouping pages
// into sets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/separation_sets.h"

namespace {

// An ink name with its CMYK values from 0 to 1, used when a page names its ink but has no usable
// colour space for it.
struct ProcessName {
    const char* name;
    double cmyk[4];
};

// The names are compared exactly, case included: "Cyan" is found, "cyan" is not. Two German names
// are listed beside the English ones.
const ProcessName kProcessNames[] = {
    {"Cyan", {1, 0, 0, 0}},          {"Process Cyan", {1, 0, 0, 0}},
    {"Magenta", {0, 1, 0, 0}},       {"Process Magenta", {0, 1, 0, 0}},
    {"Yellow", {0, 0, 1, 0}},        {"Process Yellow", {0, 0, 1, 0}},
    {"Gelb", {0, 0, 1, 0}},          {"Black", {0, 0, 0, 1}},
    {"Process Black", {0, 0, 0, 1}}, {"Schwarz", {0, 0, 0, 1}},
};

// A Separation over DeviceCMYK painting the name with these values at full tint.
CosObj separationSpace(CosDoc doc, const char* name, const double cmyk[4]) {
    // makeDeviceN takes one array per CMYK component with an element for each colorant. With a
    // single colorant, the address of each value serves as such an array. The result is a null
    // object when no Separation space came out, which callers test by type.
    const ASAtom colorant = ASAtomFromString(name);
    PDFCSpace space;
    space.makeDeviceN(doc, ASAtomNull, 1, &colorant, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
    return space.kind() == PDFCSpace::kSeparation ? space.object() : CosNewNull();
}

// The edges are compared exactly, without tolerance, so boxes that differ by the smallest
// fixed-point step count as different.
bool sameBox(const ASFixedRect& a, const ASFixedRect& b) {
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

} // namespace

// Indexed and Pattern spaces are followed to the space beneath them: an Indexed space over a
// Separation gives true on the second pass. The limit of eight levels ends the search in a space
// that refers back to itself.
bool isSeparationColorSpace(CosObj space) {
    PDFCSpace s(ASAtomNull, space);
    for (int depth = 0; depth < 8; ++depth) {
        if (s.IsSeparationOrDeviceN())
            return true;
        if (s.kind() != PDFCSpace::kIndexed && s.kind() != PDFCSpace::kPattern)
            return false;
        PDFCSpace base;
        if (!s.getAlternate(base))
            return false;
        s.CopyFrom(base);
    }
    return false;
}

// The PlateColor key counts whatever its value, while SeparationInfo must be a dictionary. A true
// result therefore does not promise that getPageSeparation finds a name.
bool PDFTool::isSeparatedPage(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool separated = false;
        PageHolder page(doc_, n);
        separated = CosObjGetType(dictGet(page.obj(), "SeparationInfo")) == CosDict ||
                    dictKnown(page.obj(), "PlateColor");
        return separated;
    });
}

// Reads a page's ink name and, if cmyk is not null, its colour. name needs room for 128 bytes and
// is empty when there is no ink. The result depends on the call: without cmyk it says whether a
// name was found, with cmyk whether the colour is known. A false result can thus come with a valid
// name.
bool PDFTool::getPageSeparation(int32_t n, char* name, double* cmyk) {
    name[0] = 0;
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool found = false;
        PageHolder page(doc_, n);
        CosObj info = dictGet(page.obj(), "SeparationInfo");
        CosObj space = CosNewNull();
        CosObj ink;
        if (CosObjGetType(info) == CosDict) {
            space = dictGet(info, "ColorSpace");
            ink = dictGet(info, "DeviceColorant");
        } else {
            ink = dictGet(page.obj(), "PlateColor");
        }
        if (CosObjGetType(ink) == CosName || CosObjGetType(ink) == CosString) {
            pdfGetText(ink, name, 128);
            found = true;
        }
        if (cmyk) {
            // These values stand when no colour is found, so the caller has something to paint
            // with even after a false result.
            cmyk[0] = 1, cmyk[1] = 0, cmyk[2] = 1, cmyk[3] = 0;
            found = false;
            PDFCSpace s(ASAtomNull, space);
            if (name[0] && s.IsSeparationOrDeviceN()) {
                ASAtom names[PDFCSpace::kMaxComponents];
                double tints[PDFCSpace::kMaxComponents] = {};
                if (s.getColorants(names)) {
                    const ASAtom want = ASAtomFromString(name);
                    // The named ink gets full tint and the others none: for colorants Cyan and
                    // Gold and the name "Gold", the tints are 0 and 1. toCMYK then gives the
                    // colour of that ink alone.
                    for (int i = 0; i < s.components(); ++i)
                        tints[i] = names[i] == want ? 1 : 0;
                    s.toCMYK(tints, cmyk);
                    found = true;
                }
            } else {
                for (const ProcessName& p : kProcessNames)
                    if (std::strcmp(name, p.name) == 0) {
                        std::copy(p.cmyk, p.cmyk + 4, cmyk);
                        found = true;
                        break;
                    }
            }
            // The special names are changed after the lookups above, which need the name as the
            // file has it. Calls without cmyk get the name unchanged.
            if (std::strcmp(name, "All") == 0)
                std::strcpy(name, "_All_");
            else if (std::strcmp(name, "None") == 0)
                std::strcpy(name, "_None_");
        }
        return found;
    });
}

// Returns the number of pages in the set of page n and writes their numbers to out, page n first.
// out may be null when only the recorded count is wanted; no guess is made then. A guess can run
// to the last page, so out needs room for that many numbers.
int PDFTool::getSeparationPages(int32_t n, int32_t* out, PlateSet plates) {
    const bool guess = plates == PlateSet::MayGuess;
    if (out)
        out[0] = n;
    if (!doc_)
        return 1;
    int count = 1;
    bool mayGuess = true;
    int32_t total = 0;
    DURING
    total = PDDocGetNumPages(doc_);
    PageHolder page(doc_, n);
    CosObj pages = dictGet(dictGet(page.obj(), "SeparationInfo"), "Pages");
    if (CosObjGetType(pages) == CosArray) {
        for (int i = 0; i < CosArrayLength(pages); ++i) {
            CosObj p = CosArrayGet(pages, i);
            // Page n is already out[0], so its own entry in the list is passed over, as are
            // entries that are not dictionaries.
            if (CosObjGetType(p) != CosDict || CosObjEqual(p, page.obj()))
                continue;
            const ASInt32 index = pdfPageNumber(doc_, p);
            // A listed page that is no longer part of the document is reported and left out of the
            // set.
            if (index < 0 || index >= total) {
                addMessage(kInfoWarning, 222, nullptr);
                continue;
            }
            if (out)
                out[count] = index;
            ++count;
        }
    }
    if (count > 1 || n == total - 1)
        return count;
    // Up to three pages after n are checked for a recorded list. A list whose length is not 1
    // shows that the file does record its sets, so guessing is off. A list of one page says
    // nothing about a set and does not count against it.
    for (int32_t e = n + 1; e <= std::min(n + 3, total - 1) && mayGuess; ++e) {
        PageHolder next(doc_, e);
        CosObj list = dictGet(dictGet(next.obj(), "SeparationInfo"), "Pages");
        if (CosObjGetType(list) == CosArray && CosArrayLength(list) != 1)
            mayGuess = false;
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    return count;
    END_HANDLER
    if (!guess || !mayGuess || !out)
        return count;
    char base[128];
    double baseCmyk[4];
    // A page whose media box the host cannot read ends the guess where it stands.
    auto readMediaBox = [&](int32_t page, ASFixedRect& box) {
        return pdfTry([&] {
            PageHolder held(doc_, page);
            pdfGetPageMediaBox(held.obj(), &box);
        });
    };
    ASFixedRect baseBox{};
    // The colour is asked for as well, so a page whose ink has no known colour is not the start of
    // a guessed set.
    if (!readMediaBox(n, baseBox) || !getPageSeparation(n, base, baseCmyk))
        return count;
    for (int32_t e = n + 1; e < total; ++e) {
        char name[128];
        double cmyk[4];
        ASFixedRect box{};
        if (!readMediaBox(e, box))
            break;
        if (!isSeparatedPage(e) || !getPageSeparation(e, name, cmyk) || !sameBox(box, baseBox))
            break;
        bool distinct = true;
        // The candidate is compared with the pages n to e - 1 already taken. Its name must differ,
        // ignoring case, and at least one CMYK value must differ by more than 0.01. For Cyan,
        // Magenta, Yellow, Black, Cyan, the fifth page repeats the first name and the set ends
        // with four pages.
        for (int32_t j = n; j < e && distinct; ++j) {
            char other[128];
            double otherCmyk[4];
            if (!getPageSeparation(j, other, otherCmyk) || strcasecmp(name, other) == 0) {
                distinct = false;
                break;
            }
            bool differs = false;
            for (int k = 0; k < 4; ++k)
                differs = differs || std::fabs(cmyk[k] - otherCmyk[k]) > 0.01;
            distinct = differs;
        }
        if (!distinct)
            break;
        out[count++] = e;
    }
    // A set that was guessed rather than read is reported to the user.
    if (count > 1)
        addMessage(kInfoWarning, 222, nullptr);
    return count;
}

// Counts a separation set as one page and other pages singly: six pages with one set of four and
// two plain pages give 3.
int PDFTool::countSeparatedDocPages(PlateSet plates) {
    const int32_t total = numPages();
    if (total < 2)
        return total;
    std::vector<uint8_t> seen(static_cast<size_t>(total), 0);
    std::vector<int32_t> set(static_cast<size_t>(total));
    int logical = 0;
    for (int32_t p = 0; p < total; ++p) {
        if (seen[static_cast<size_t>(p)])
            continue;
        ++logical;
        if (!isSeparatedPage(p))
            continue;
        const int n = getSeparationPages(p, set.data(), plates);
        // Marking the whole set keeps its later pages from being counted again. The range test
        // protects the index into seen.
        for (int i = 0; i < n; ++i)
            if (set[static_cast<size_t>(i)] >= 0 && set[static_cast<size_t>(i)] < total)
                seen[static_cast<size_t>(set[static_cast<size_t>(i)])] = 1;
    }
    return logical;
}

// Sets the ink name, the colour or both for one page. A null or empty name keeps the present one,
// and a null cmyk leaves the colour space alone. Returns false when the colour space could not be
// made; a new name is then already in place.
bool PDFTool::setPageSeparation(int32_t n, const char* name, const double* cmyk) {
    if (!doc_)
        return false;
    // The present name is read before PlateColor may be removed below. Passing no cmyk gives the
    // name as stored, not "_All_" or "_None_".
    char current[128] = {};
    getPageSeparation(n, current, nullptr);
    return hostFrame(false, [&] {
        bool ok = true;
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj info = dictGet(page.obj(), "SeparationInfo");
        std::string ink = name ? name : "";
        if (CosObjGetType(info) != CosDict) {
            info = CosNewDict(cos, false, 3);
            pdfDictPut(page.obj(), "SeparationInfo", info);
            pdfDictRemove(page.obj(), "PlateColor");
            // The new list holds this page alone. getSeparationPages treats such a list as no
            // obstacle to guessing a set.
            CosObj pages = CosNewArray(cos, true, 1);
            CosArrayPut(pages, 0, page.obj());
            pdfDictPut(info, "Pages", pages);
            if (ink.empty())
                ink = current;
        }
        if (name && *name)
            pdfDictPut(info, "DeviceColorant", CosNewName(cos, false, atom(name)));
        else if (cmyk)
            ink = current;
        if (cmyk && !ink.empty()) {
            CosObj space = separationSpace(cos, ink.c_str(), cmyk);
            ok = CosObjGetType(space) == CosArray;
            if (ok)
                pdfDictPut(info, "ColorSpace", space);
        }
        // The index of sets must hear of the change, or it would go on describing the page as it
        // was.
        if (sepSets_)
            sepSets_->pageChanged(page.obj());
        return ok;
    });
}

// Makes the given pages one separation set. cmyks holds four values per page, in the order of
// pages, and may be null. Existing SeparationInfo dictionaries are replaced, not merged.
bool PDFTool::setPagesSeparations(int count, const int32_t* pages, const char* const* names,
                                  const double* cmyks) {
    if (!doc_ || count <= 0)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        // One indirect array serves the whole set: the pages' dictionaries refer to the same list,
        // so a page added to it later in the loop shows up for the earlier ones too.
        CosObj shared = CosNewArray(cos, true, count);
        for (int i = 0; i < count; ++i) {
            PageHolder page(doc_, pages[i]);
            CosObj info = CosNewDict(cos, false, 3);
            pdfDictPut(info, "DeviceColorant",
                       CosNewName(cos, false, atom(names[i] ? names[i] : "")));
            if (cmyks && names[i]) {
                // A colour space that cannot be made is left out here and does not fail the call,
                // unlike in setPageSeparation.
                CosObj space = separationSpace(cos, names[i], cmyks + 4 * i);
                if (CosObjGetType(space) == CosArray)
                    pdfDictPut(info, "ColorSpace", space);
            }
            pdfDictPut(info, "Pages", shared);
            CosArrayPut(shared, i, page.obj());
            pdfDictPut(page.obj(), "SeparationInfo", info);
            if (sepSets_)
                sepSets_->pageChanged(page.obj());
        }
    });
}

bool PDFTool::separatePagesByInks(const SColTable& inks) {
    const int k = inks.getCount();
    // Grouping by an empty ink table would make groups of no page: refused.
    if (k <= 0)
        return false;
    const int32_t total = numPages();
    // Pages are taken in groups of k, and page j of a group gets ink j. Ten pages and four inks
    // give the groups 0 to 3, 4 to 7 and 8 to 9, the last with the first two inks only.
    for (int32_t start = 0; start < total; start += k) {
        const int n = std::min<int32_t>(k, total - start);
        std::vector<int32_t> pages;
        std::vector<const char*> names;
        std::vector<double> cmyks;
        for (int j = 0; j < n; ++j) {
            pages.push_back(start + j);
            names.push_back(inks.at(j)->getName());
            double c[4] = {0, 0, 0, 0};
            inks.at(j)->getCMYK(c);
            cmyks.insert(cmyks.end(), c, c + 4);
        }
        // The first group that fails ends the run; groups handled before it keep their new
        // information.
        if (!setPagesSeparations(n, pages.data(), names.data(), cmyks.data()))
            return false;
    }
    return true;
}

// The page numbers are turned into page objects first, because the grouping works on objects.
bool PDFTool::regroupSeparationPages(int count, const int32_t* pages) {
    if (!doc_ || count <= 0)
        return false;
    return hostFrame([&] {
        std::vector<CosObj> given;
        for (int i = 0; i < count; ++i) {
            PageHolder page(doc_, pages[i]);
            given.push_back(page.obj());
        }
        // Without a run's index, this grouping reads the pages itself.
        SeparationSets once;
        (sepSets_ ? *sepSets_ : once).regroup(doc_, given);
    });
}
