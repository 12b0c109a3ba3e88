/*
 * Finds out which colours a range of pages uses: colour space families, inks, process plates, the
 * highest ink sum and special cases such as white set to overprint. scanInfo drives a ColorParse
 * over each page, and colours are counted in colorUsed, which calls itself for the space beneath a
 * pattern, an indexed or an NChannel space. The results gather in members across pages and scans
 * until clearStatistics empties them. Afterwards makeUsedInkTable, countSpaces and writeProfile
 * answer from those members, so they need a finished scan first.
 */
#include "tools/colour_management/cmm_col_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/press_cmyk.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/content/process_plates.h"
#include "pdf/content/walker_resources.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/profile_services.h"
#include "pdf/fonts/font_encodings.h"
#include "settings/list_press.h"
#include "tools/colour_management/color_parse.h"
#include "trapping/page.h"

using namespace cosnames;

namespace {

constexpr int64_t kScanContentBuffer = 0xA00000;

// An ASFixed has 16 fraction bits, so 32768 is 0.5 and 65536 is 1.0.
double colInfoFraction(ASFixed v) {
    return static_cast<double>(v) / 65536.0;
}

// The family index of an ICC-based space by its alternate.
int iccFamilyOf(PDFCSpace& space) {
    // The alternate stands for the profile's kind; a space without one, or with one that is not a
    // device space, counts as other.
    PDFCSpace alternate;
    if (space.getAlternate(alternate)) {
        switch (alternate.kind()) {
        case PDFCSpace::kDeviceCMYK:
            return CMMColInfo::kFamilyICCCMYK;
        case PDFCSpace::kDeviceRGB:
            return CMMColInfo::kFamilyICCRGB;
        case PDFCSpace::kDeviceGray:
            return CMMColInfo::kFamilyICCGray;
        default:
            return CMMColInfo::kFamilyICCOther;
        }
    }
    return CMMColInfo::kFamilyICCOther;
}

// The result indexes plateUsed_, whose order is cyan, magenta, yellow, black; -1 means the name is
// no process ink.
int processPlateOf(ASAtom name) {
    static const char* const plates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        if (atomIs(name, plates[i]))
            return i;
    return -1;
}

} // namespace

CMMColInfo::CMMColInfo(PDFTool* tool, const char* name, AnyInfo* info)
    : CMMPage(tool, tool ? tool->getTempFolder().osPath().c_str() : "", info, nullptr, nullptr),
      givenName_(name ? name : ""), profileSpaces_(std::make_unique<PDFCSpaceSet>(20)) {
    // Uses profileSpaces_, which therefore has to be created in the initializer list.
    clearStatistics();
    reserveContentBuffer(kScanContentBuffer);
    initFontEncodings();
    if (tool && !tool->checkPermissions({.modify = true}) && info)
        info->addMessage(kInfoError, 224, nullptr, kInfoMergeEqual);
}

CMMColInfo::~CMMColInfo() {
    releasePageModel();
    releaseColorModule();
    // pdfTry keeps a host error from PDDocClose inside the destructor.
    if (previewDoc_)
        pdfTry([&] { PDDocClose(previewDoc_); });
}

// scanInfo does not call this, so the results of several scans add up unless it is called between
// them. The ink tables and their use lists are paired by index and must be emptied together.
void CMMColInfo::clearStatistics() {
    familyUse_.fill(Use{});
    profileSpaces_->clear();
    pageInks_.reset();
    pageInkUse_.clear();
    matchInks_.reset();
    matchInkUse_.clear();
    plateUsed_.fill(0);
    maxInkSum_ = 0;
    neutralRGB_ = grayOverprint_ = whiteOverprint_ = 0;
}

// Starts from true so that a host error reads as changed, and keepChangedMark then leaves the
// document's mark alone. Without a document the answer is false.
bool CMMColInfo::documentChanged() const {
    bool changed = true;
    pdfTry([&] { changed = doc_ && (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0; });
    return changed;
}

// Takes back a needs-save mark that appeared during the scan when the document was unmarked
// before, so that a mere inspection does not call for saving.
void CMMColInfo::keepChangedMark(bool hadChanges) {
    if (hadChanges || !doc_)
        return;
    pdfTry([&] { PDDocClearFlags(doc_, PDDocNeedsSave); });
}

// Plates are switched on and not off again here, so one colour on one page is enough to keep a
// plate marked.
void CMMColInfo::recordPlates(ProcessPlates plates) {
    const bool on[4] = {plates.cyan, plates.magenta, plates.yellow, plates.black};
    for (int i = 0; i < 4; ++i)
        if (on[i])
            plateUsed_[i] = 1;
}

// Returns false when a page cannot be read or parsed, and stops at that page. A cancelled scan
// returns true with what was counted so far, so the caller has to ask abort itself. Host errors
// are caught by pdfTry and C++ exceptions by the outer try, and each path reaches keepChangedMark.
bool CMMColInfo::scanInfo(const PageRange& range, AnyAbort* abort, AnyProgress* progress) {
    const bool hadChanges = documentChanged();
    ColorParse parser(this);
    // Default colour spaces belong to a page's resources, so those kept from an earlier scan are
    // forgotten here.
    defaultCMYK_.reset();
    defaultRGB_.reset();
    defaultGray_.reset();
    defaultsFor_ = CosNewNull();
    defaultsRead_ = false;
    if (inks_) {
        // Takes over the inks that have a create colour, the colour noteMatchedInks looks for on
        // the pages.
        for (int i = 0; i < inks_->getCount(); ++i) {
            SColor* ink = inks_->at(i);
            if (!ink->getCreateColor())
                continue;
            if (!matchInks_)
                matchInks_ = std::make_unique<SColTable>(std::max(inks_->getCount(), 1));
            matchInks_->add(ink, SColTable::InkEntry::Copied);
        }
        // An empty table is dropped, so that a non-null matchInks_ is enough to tell colorUsed
        // there is something to match. The use list is only lengthened, which keeps marks already
        // set.
        if (matchInks_ && matchInks_->getCount() == 0)
            matchInks_.reset();
        else if (matchInks_ && matchInkUse_.size() < static_cast<size_t>(matchInks_->getCount()))
            matchInkUse_.resize(static_cast<size_t>(matchInks_->getCount()));
    }
    bool ok = true;
    try {
        ASErrorCode hostError = 0;
        const bool frame = pdfTry(
            [&] {
                const int32_t begin = progress ? progress->spanBegin : 0;
                const int32_t end = progress ? progress->spanEnd : 100;
                const int32_t count = PDDocGetNumPages(doc_);
                const int32_t first = range.first(), last = range.last();
                // The holders are indexed by page number and the slots of pages outside the range
                // stay empty: pages 1 and 3 give four slots, with 0 and 2 empty. The loop below
                // counts upward and skips the empty ones.
                std::vector<std::unique_ptr<PageHolder>> pages;
                for (int32_t p = first; p >= 0 && p < count; p = range.nextPage(p)) {
                    if (pages.size() <= static_cast<size_t>(p))
                        pages.resize(static_cast<size_t>(p) + 1);
                    pages[static_cast<size_t>(p)] = std::make_unique<PageHolder>(doc_, p);
                }
                for (int32_t p = first; ok && p >= 0 && p <= last && p < count; ++p) {
                    if (static_cast<size_t>(p) >= pages.size() || !pages[static_cast<size_t>(p)])
                        continue;
                    PDPage page = pages[static_cast<size_t>(p)]->get();
                    if (!page)
                        continue;
                    std::string separation;
                    const bool separated = getPageSeparation(page, separation);
                    // A damaged page is named with its damage, as every run names it.
                    const bool read = PageContentsRead::checkPages(doc_, p, p, info_,
                                                                   PageContentsRead::Misfits::Warn);
                    PDFPtrnSet patterns(20);
                    if (read)
                        patterns.readPage(page, {});
                    // The inks are collected before parsing because inkColorUsed looks names up in
                    // pageInks_ and cannot mark an ink that is not there yet.
                    ok = read && collectPageInks(page) && parser.setPage(page);
                    if (ok) {
                        // Must come before the parsing, as colorUsed replaces a device space by
                        // the page's default space.
                        readDefaultColorSpaces(pdfPageResources(cos_, PDPageGetCosObj(page)));
                        ok = parser.parseContents(
                            CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
                    }
                    for (int i = 0; ok && i < patterns.count(); ++i) {
                        PDFPattern* pattern = patterns.pattern(i);
                        // Type 1 with paint type 1 is a coloured tiling pattern, which sets
                        // colours in its own content. patternColorUsed counts nothing inside it,
                        // so that content is walked here.
                        if (pattern->getPatternType() == 1 && pattern->getPaintType() == 1)
                            ok = parser.walkTilingPattern(pattern->object());
                    }
                    patterns.clear();
                    // Damage found by checkPages went to info_ already, so only a failure after a
                    // good read is reported. This has to precede the reset, since the report is
                    // drawn from the parser.
                    if (!ok && read)
                        reportParseError(parser);
                    parser.reset();
                    if (separated) {
                        char text[64];
                        // Page numbers in messages count from 1: index 2 with the colorant Cyan
                        // gives "3 (Cyan)".
                        std::snprintf(text, sizeof text, "%d (", p + 1);
                        const std::string message = text + separation + ")";
                        if (info_)
                            info_->addMessage(kInfoInformation, 216, message.c_str(), kInfoAddNew);
                    }
                    if (progress)
                        progress->setProgress(static_cast<int32_t>(
                            begin + int64_t(p - first + 1) * (end - begin) /
                                        std::max<int64_t>(int64_t(last) - first + 1, 1)));
                    if (abort && abort->isAborted())
                        break;
                }
            },
            &hostError);
        if (!frame) {
            reportHostError(hostError);
            ok = false;
        }
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMColInfo::scanInfo");
        ok = false;
    } catch (...) {
        addError(kInfoError, 3, "CMMColInfo::scanInfo");
        ok = false;
    }
    keepChangedMark(hadChanges);
    return ok;
}

// The inks to match that the graphics colour is a tint of.
void CMMColInfo::noteMatchedInks(PDFCSpace& space, const double* v) {
    // Needs a non-null matchInks_, which colorUsed checks. An ink found once is not compared
    // again, and one colour may mark several inks, since the loop goes on after a match.
    for (int i = 0; i < matchInks_->getCount(); ++i) {
        if (matchInkUse_[static_cast<size_t>(i)].graphics)
            continue;
        SColor* create = matchInks_->at(i)->getCreateColor();
        double tint = 0;
        if (create && create->matchValue(space, v, &tint, 0.01))
            matchInkUse_[static_cast<size_t>(i)].graphics = 1;
    }
}

// A shading pattern's space, or an uncoloured tiling pattern's underlying space, counted as
// used.
void CMMColInfo::patternColorUsed(CountAs as, PDFCSpace& space, Overprint overprint,
                                  const ASFixed* values, PDFPattern* pattern) {
    // Pattern type 2 is a shading. It has no single colour value, so null goes on as the values
    // and the plates are worked out from the shading itself.
    if (pattern && pattern->getPatternType() == 2) {
        CosObj shading = pattern->getShading();
        if (CosObjGetType(shading) == CosDict || CosObjGetType(shading) == CosStream) {
            PDFCSpace shadingSpace(ASAtomNull, CosDictGetKeyString(shading, "ColorSpace"));
            // Refusing a Pattern space here, and as the underlying space below, ends the mutual
            // calls with colorUsed after one step.
            if (shadingSpace.kind() != PDFCSpace::kUnset &&
                shadingSpace.kind() != PDFCSpace::kPattern) {
                const InkedPlates plates = shadingPlatesOf(shading, PlateTints{}, listPress());
                colorUsed(as, shadingSpace, overprint, nullptr, nullptr, &plates);
            }
        }
    } else if (pattern && pattern->getPaintType() == 2) {
        // Paint type 2 is an uncoloured tiling pattern: the values given with it are a colour of
        // the underlying space and are counted as such.
        PDFCSpace underlying;
        if (space.getAlternate(underlying) && underlying.kind() != PDFCSpace::kPattern)
            colorUsed(as, underlying, overprint, values, nullptr);
    }
}

// The inks of a Separation or DeviceN colour: page inks, process plates and their sum (into
// sum); an NChannel space's process components count as that process space's. The family
// (-1 without colorants).
int CMMColInfo::inkColorUsed(CountAs as, PDFCSpace& space, Overprint overprint,
                             const ASFixed* values, const double* v, int n, double& sum) {
    const bool forGraphics = as == CountAs::Graphics;
    int family = -1;
    addMissingAlternate(space);
    ASAtom names[PDFCSpace::kMaxComponents] = {};
    if (!space.getColorants(names))
        return family;
    // Marks components already counted as part of an NChannel process colour, so the ink loop does
    // not count them a second time.
    bool skip[PDFCSpace::kMaxComponents] = {};
    if (space.isProcess()) {
        family = kFamilyCMYK;
    } else if (space.kind() == PDFCSpace::kSeparation) {
        family = atomIs(names[0], "All") ? kFamilyAll : kFamilySeparation;
    } else {
        PDFCSpace process;
        ASAtom components[PDFCSpace::kMaxComponents] = {};
        // Other process spaces, such as RGB, cannot be counted by ink name, so their components
        // are put together and counted as one colour. With a CMYK process space the ink loop below
        // finds the plates by their names.
        if (space.getNChannelProcess(&process, components) &&
            process.kind() != PDFCSpace::kDeviceCMYK) {
            family = kFamilyNChannel;
            const int pn = std::min(process.components(), 4);
            ASFixed processValues[PDFCSpace::kMaxComponents] = {};
            bool found = true;
            for (int c = 0; c < pn; ++c) {
                const ASInt16 at = space.colorantIndex(components[c]);
                if (at < 0 || at >= n) {
                    found = false;
                    continue;
                }
                // Values are moved from the order of the colorants to that of the process space:
                // if its first component is colorant 2, values[2] goes to place 0.
                skip[at] = true;
                if (values)
                    processValues[c] = values[at];
            }
            // A colour value with a component missing would be wrong, so it is not counted;
            // without values the space alone is enough.
            if (found || !values)
                colorUsed(as, process, overprint, values ? processValues : nullptr, nullptr);
        } else {
            family = kFamilyDeviceN;
        }
    }
    for (int c = 0; c < n; ++c) {
        // A tint of 0 lays down no ink. Without values, as for an image, the tints are unknown and
        // every remaining colorant counts.
        if (skip[c] || (values && v[c] <= 0))
            continue;
        const char* ink = names[c] == ASAtomNull ? nullptr : ASAtomGetString(names[c]);
        // All and None are reserved names that do not stand for one particular ink.
        if (!ink || !*ink || !std::strcmp(ink, "All") || !std::strcmp(ink, "None"))
            continue;
        if (pageInks_) {
            const int at = pageInks_->indexOf(ink);
            if (at >= 0 && static_cast<size_t>(at) < pageInkUse_.size())
                (forGraphics ? pageInkUse_[static_cast<size_t>(at)].graphics
                             : pageInkUse_[static_cast<size_t>(at)].images) = 1;
        }
        const int plate = processPlateOf(names[c]);
        if (plate >= 0)
            plateUsed_[static_cast<size_t>(plate)] = 1;
        // Cyan at 0.5 with a spot ink at 0.8 makes 1.3. Components passed on as a process colour
        // are missing from this sum; the nested colorUsed compares theirs with the maximum itself.
        sum += values ? v[c] : 0;
    }
    // The test for an unset whiteOverprint_ matters because the assignment below can also write 0
    // and would erase an earlier finding.
    if (forGraphics && overprint == Overprint::On && values && !whiteOverprint_ &&
        space.isProcess() && !space.isAllNone()) {
        bool zero = true;
        for (int c = 0; c < n; ++c)
            zero = zero && v[c] == 0;
        whiteOverprint_ = zero ? 1 : 0;
    }
    return family;
}

// A shading covers many colours, so it is counted without values, with the plates found from its
// own data.
void CMMColInfo::shadingUsed(PDFCSpace& space, Overprint overprint, CosObj shading) {
    const InkedPlates plates = shadingPlatesOf(shading, PlateTints{}, listPress());
    colorUsed(CountAs::Graphics, space, overprint, nullptr, nullptr, &plates);
}

PressCMYK* CMMColInfo::listPress() {
    // Made at the first call and kept; a later change of name_ does not by itself give another
    // press.
    if (!press_)
        press_ = makeListPress(name_.c_str());
    return press_.get();
}

// Null values mean that the colour is not one known value, as in an image or a shading; value
// tests and sums are then left out. plates, when given, replaces the plates that would be worked
// out here. given is not changed, since the work is done on a copy.
void CMMColInfo::colorUsed(CountAs as, PDFCSpace& given, Overprint overprint, const ASFixed* values,
                           PDFPattern* pattern, const InkedPlates* plates) {
    const bool forGraphics = as == CountAs::Graphics;
    PDFCSpace space(given);
    // A default space takes the place of the device space before the family is chosen, so
    // DeviceRGB with an ICC-based default counts as ICC.
    if (space.isDevice())
        if (PDFCSpace* d = getDefaultSpace(space))
            space.CopyFrom(*d);
    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    double v[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; values && i < n; ++i)
        v[i] = colInfoFraction(values[i]);
    const bool spot = space.IsSeparationOrDeviceN();
    // Separation and DeviceN colours are left out, because inkColorUsed finds their inks by name.
    if (matchInks_ && forGraphics && values && !spot)
        noteMatchedInks(space, v);
    // The plates of a colour of the process and device-independent families, as every ink list
    // counts them (a grey image inks Black whatever its samples).
    auto platesOfColour = [&] {
        const bool anyColour = !values || (!forGraphics && space.isGray());
        const InkedPlates p = plates ? *plates
                                     : processPlatesOf(space, anyColour ? nullptr : v, nullptr,
                                                       PlateTints{}, listPress());
        recordPlates(
            {.cyan = p.plate[0], .magenta = p.plate[1], .yellow = p.plate[2], .black = p.plate[3]});
    };
    double sum = 0;
    int family = -1;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        family = kFamilyCMYK;
        platesOfColour();
        if (values) {
            // Sums are fractions, with 1.0 for one full ink: 1, 0.5, 0 and 0.25 give 1.75.
            sum = v[0] + v[1] + v[2] + v[3];
            if (forGraphics && overprint == Overprint::On && v[0] == 0 && v[1] == 0 && v[2] == 0 &&
                v[3] == 0)
                whiteOverprint_ = 1;
        }
        break;
    case PDFCSpace::kDeviceRGB:
        family = kFamilyRGB;
        if (values && v[0] == v[1] && v[1] == v[2])
            neutralRGB_ = 1;
        // RGB is additive, so the distance from white stands for ink: 0.2 in all three gives 2.4
        // and white gives 0.
        sum = values ? (1 - v[0]) + (1 - v[1]) + (1 - v[2]) : 0;
        platesOfColour();
        break;
    case PDFCSpace::kDeviceGray:
        family = kFamilyGray;
        if (overprint == Overprint::On)
            grayOverprint_ = 1;
        platesOfColour();
        sum = values ? 1 - v[0] : 0;
        break;
    case PDFCSpace::kCalGray:
        family = kFamilyCalGray;
        // Calibrated grey counts towards grey overprint only while ignoreGray is set; ignoreRGB
        // does the same for neutral colours of calibrated RGB below.
        if (para_ && para_->ignoreGray && overprint == Overprint::On)
            grayOverprint_ = 1;
        sum = values ? 1 - v[0] : 0;
        platesOfColour();
        break;
    case PDFCSpace::kCalRGB:
        family = kFamilyCalRGB;
        if (para_ && para_->ignoreRGB && values && v[0] == v[1] && v[1] == v[2])
            neutralRGB_ = 1;
        sum = values ? (1 - v[0]) + (1 - v[1]) + (1 - v[2]) : 0;
        platesOfColour();
        break;
    case PDFCSpace::kLab:
        family = kFamilyLab;
        platesOfColour();
        break;
    case PDFCSpace::kIndexed: {
        // The entry's colour in the base space, or the colours of the table (an image).
        PDFCSpace base;
        if (space.getAlternate(base) && base.kind() != PDFCSpace::kIndexed) {
            ASFixed entry[PDFCSpace::kMaxComponents] = {};
            // The single component is a table index, so it is rounded to a whole number. If the
            // lookup fails, the colour is treated like an image and the plates come from the whole
            // table.
            const bool one = values && space.getIndexedColor(int(std::lround(v[0])), entry);
            const InkedPlates table =
                plates || one ? InkedPlates{}
                              : processPlatesOf(space, nullptr, nullptr, PlateTints{}, listPress());
            colorUsed(as, base, overprint, one ? entry : nullptr, nullptr,
                      plates ? plates : (one ? nullptr : &table));
        }
        // The call for the base space has done the counting, so Indexed gets no family of its own.
        return;
    }
    case PDFCSpace::kPattern:
        family = kFamilyPattern;
        patternColorUsed(as, space, overprint, values, pattern);
        break;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        family = inkColorUsed(as, space, overprint, values, v, n, sum);
        break;
    case PDFCSpace::kICCBased:
        // Has to come before iccFamilyOf, which judges the profile by its alternate.
        addMissingAlternate(space);
        family = iccFamilyOf(space);
        // CMYK values add up as ink, RGB and grey count as distance from white, and the remaining
        // profiles leave the sum at 0.
        if (values && family == kFamilyICCCMYK)
            for (int c = 0; c < n; ++c)
                sum += v[c];
        else if (values && (family == kFamilyICCRGB || family == kFamilyICCGray))
            for (int c = 0; c < n; ++c)
                sum += 1 - v[c];
        platesOfColour();
        break;
    default:
        // With an unrecognised space the plates cannot be worked out from the colour, so neither a
        // family nor a sum is recorded.
        markAllPlates();
        return;
    }
    maxInkSum_ = std::max(maxInkSum_, sum);
    // inkColorUsed returns -1 for a space without colorants, which must not be used as an index.
    if (family >= 0)
        (forGraphics ? familyUse_[static_cast<size_t>(family)].graphics
                     : familyUse_[static_cast<size_t>(family)].images) = 1;
    // Looks at the space after the default was put in, so a profile that is reached only as a
    // page's default is kept too.
    switch (space.kind()) {
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
    case PDFCSpace::kICCBased:
        addProfileSpace(space);
        break;
    default:
        break;
    }
}

void CMMColInfo::addProfileSpace(PDFCSpace& space) {
    if (profileSpaces_->findEqual(space))
        return;
    // A copy is needed because the argument is a local of colorUsed that ends with the call.
    auto* copy = new PDFCSpace(space);
    profileSpaces_->append(copy);
}

// Adds the page's inks to those of earlier pages. Process inks are kept out, as plateUsed_ covers
// them. Spaces that were found are still used when readPage fails, but the failure is returned and
// ends the scan.
bool CMMColInfo::collectPageInks(PDPage page) {
    PDFCSpaceSet spaces(20);
    const bool ok = spaces.readPage(page, {});
    if (spaces.count() > 0) {
        if (!pageInks_)
            pageInks_ = std::make_unique<SColTable>(std::max(spaces.count(), 1));
        pageInks_->addColorSpaces(spaces, {.processOutput = false, .includeProcessNames = false});
        if (pageInks_->getCount() == 0)
            pageInks_.reset();
    }
    // Use marks go by table index, so the list grows along with the table and keeps the marks of
    // earlier pages.
    if (pageInks_ && pageInkUse_.size() < static_cast<size_t>(pageInks_->getCount()))
        pageInkUse_.resize(static_cast<size_t>(pageInks_->getCount()));
    return ok;
}

// Counts distinct spaces, not uses, since addProfileSpace leaves out equal ones. The comparisons
// add 1 for each match, and ICC spaces are sorted by iccFamilyOf just as in colorUsed.
int32_t CMMColInfo::countSpaces(int category) const {
    int32_t n = 0;
    for (int i = 0; i < profileSpaces_->count(); ++i) {
        PDFCSpace* s = profileSpaces_->space(i);
        switch (category) {
        case kFamilyLab:
            n += s->kind() == PDFCSpace::kLab;
            break;
        case kFamilyCalRGB:
            n += s->kind() == PDFCSpace::kCalRGB;
            break;
        case kFamilyCalGray:
            n += s->kind() == PDFCSpace::kCalGray;
            break;
        case kFamilyICCCMYK:
        case kFamilyICCRGB:
        case kFamilyICCGray:
        case kFamilyICCOther:
            n += s->kind() == PDFCSpace::kICCBased && iccFamilyOf(*s) == category;
            break;
        default:
            return 1;
        }
    }
    return n;
}

// index is a place in profileSpaces_. An index out of range, an empty path, a space that is not
// ICC-based or a profile that gives no bytes returns false before any file is opened.
bool CMMColInfo::writeProfile(int index, const char* path) {
    if (index < 0 || index >= profileSpaces_->count() || !path || !*path)
        return false;
    PDFCSpace* space = profileSpaces_->space(index);
    std::vector<ASUns8> bytes;
    if (space->kind() != PDFCSpace::kICCBased || !space->readProfile(bytes) || bytes.empty())
        return false;
    // A symbolic link at the path is replaced, never written through (FilePath::open).
    FileHandle f = FilePath(path).open(false);
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as well. release()
    // gives up the handle first, so it is not closed twice, and a file left incomplete is removed.
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) {
        std::remove(path);
        return false;
    }
    return true;
}

bool CMMColInfo::getPageSeparation(PDPage page, std::string& name) {
    name.clear();
    bool ok = false;
    pdfTry([&] {
        CosObj pageObj = PDPageGetCosObj(page);
        CosObj value = CosNewNull();
        // A SeparationInfo dictionary takes precedence; PlateColor is looked at only when there is
        // none, not when the dictionary lacks its colorant.
        CosObj info = CosDictGetKeyString(pageObj, "SeparationInfo");
        if (CosObjGetType(info) == CosDict)
            value = CosDictGetKeyString(info, "DeviceColorant");
        else
            value = CosDictGetKeyString(pageObj, "PlateColor");
        if (CosObjGetType(value) == CosName) {
            const char* text = ASAtomGetString(CosNameValue(value));
            name = text ? text : "";
            ok = true;
        } else if (CosObjGetType(value) == CosString) {
            ASTArraySize length = 0;
            const char* bytes = CosStringValue(value, &length);
            // A PDF string may contain zero bytes, so it is copied by its length.
            name.assign(bytes ? bytes : "", bytes ? static_cast<size_t>(length) : 0);
            ok = true;
        }
    });
    return ok;
}

// Builds a new table that the caller must delete: first the process inks whose plates were used,
// then the used page inks, then those of inks_, and last the inks found by matching. Entries are
// added as copies, so changes to them do not reach the tables of the scan.
SColTable*
CMMColInfo::makeUsedInkTable(const std::vector<std::pair<std::string, std::string>>* aliases) {
    // Room for both ink tables and the four process inks: 2 matched and 3 page inks give 9.
    const int room =
        (matchInks_ ? matchInks_->getCount() : 0) + (pageInks_ ? pageInks_->getCount() : 0) + 4;
    auto table = std::make_unique<SColTable>(room);
    SColTable process(4);
    process.addProcessColors();
    for (int i = 0; i < process.getCount(); ++i)
        if (SColor* ink = process.at(i); ink->getName())
            if (const int plate = processPlateOf(atom(ink->getName()));
                plate >= 0 && plateUsed_[static_cast<size_t>(plate)])
                table->add(ink, SColTable::InkEntry::Copied);
    const int output = inks_ ? inks_->output : (para_ && para_->spotMap ? 1 : 0);
    for (int i = 0; pageInks_ && i < pageInks_->getCount(); ++i) {
        const Use& use = pageInkUse_[static_cast<size_t>(i)];
        SColor* ink = pageInks_->at(i);
        // An ink that was listed by a page but not painted with is left out, as is one already in
        // the table under the same name.
        if ((!use.graphics && !use.images) || ink->IsProcessColor() ||
            table->contains(ink->getName()))
            continue;
        const int at = table->add(ink, SColTable::InkEntry::Copied);
        // Set on the copy inside the new table; the page's own ink keeps its output.
        if (at >= 0)
            table->at(at)->setOutput(output);
    }
    if (aliases)
        for (const auto& [inkName, alias] : *aliases)
            if (!alias.empty())
                if (SColor* ink = table->find(inkName.c_str()))
                    ink->setAlias(alias.c_str());
    if (inks_)
        table->merge(*inks_, SColTable::Merged::All);
    // Colour spaces cached for another document or older values are made again on use.
    for (int i = 0; i < table->getCount(); ++i)
        table->at(i)->setColorSpaceCache(nullptr);
    for (int i = 0; matchInks_ && i < matchInks_->getCount(); ++i)
        if (matchInkUse_[static_cast<size_t>(i)].graphics)
            table->add(matchInks_->at(i), SColTable::InkEntry::Copied);
    return table.release();
}

// The leading :: picks the free function, which this member would otherwise hide.
void CMMColInfo::reportParseError(const PDFParse& parser) {
    ::reportParseError(parser, info_);
}

void CMMColInfo::reportHostError(ASErrorCode code) {
    addHostError(code);
}
