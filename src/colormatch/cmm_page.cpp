#include "colormatch/cmm_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/profile_inspection.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_hdl_id.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The private keys a run leaves on XObjects, shadings and patterns. Every run removes them when
// it ends and, for files that still hold some (saved mid-way by another build or tool), before
// it converts: a stale blend or overprint mark would steer the conversion.
constexpr const char* kRunMarkers[] = {"KRVSCMM", "KRVSCMYK", "KRVSCMMDone",
                                       "KRVS_RI", "KRVS_BM",  "KRVS_OP"};

void removeRunMarkers(CosObj obj) {
    if (CosObjGetType(obj) != CosDict && CosObjGetType(obj) != CosStream)
        return;
    for (const char* key : kRunMarkers)
        if (pdfDictKnown(obj, key))
            pdfDictRemove(obj, key);
}

} // namespace

using namespace cmmvalues;

CMMPage::CMMPage(PDFTool* tool, const char* name, AnyInfo* info, AnyAbort* abort,
                 AnyProgress* progress)
    : tool_(tool), name_(name ? name : ""), info_(info), abort_(abort), progress_(progress),
      doc_(tool ? tool->getPDDoc() : nullptr), cos_(doc_ ? PDDocGetCosDoc(doc_) : nullptr),
      defaultsFor_(CosNewNull()), operands_(20) {
    for (CosObj& d : overprintDicts_)
        d = CosNewNull();
}

CMMPage::~CMMPage() = default;

bool CMMPage::matchPages(CmmPara* para, int32_t* usedInfo, int32_t first, int32_t last,
                         SColTable* inks, InkDefinitions inkOption, uint8_t* usedColours,
                         RunMode apply, InkLooks inkTableOption, GrayObjects keepGray,
                         const char* targetProfile, const char* description) {
    return convertPages(para, usedInfo, first, last, inks, inkOption, usedColours, apply,
                        inkTableOption, keepGray, targetProfile, description);
}

bool CMMPage::convertedAny() const {
    return changedContent() || appearanceCount_ > 0;
}

void CMMPage::addError(int severity, int code, const char* text, AnyInfoMerge merge) {
    if (info_)
        info_->addMessage(severity, static_cast<uint16_t>(code), text, merge);
}

CMMPage::StepHook CMMPage::setStepHook(StepHook hook) {
    StepHook previous = stepHook_;
    stepHook_ = hook;
    return previous;
}

bool CMMPage::aborted() {
    if (!aborted_ && isAborted(abort_))
        aborted_ = true;
    return aborted_;
}

bool CMMPage::convertPages(CmmPara* para, int32_t* imageCount, int32_t first, int32_t last,
                           SColTable* inks, InkDefinitions inkOption, uint8_t* pageFlags,
                           RunMode apply, InkLooks inkTableOption, GrayObjects keepGray,
                           const char* targetProfilePath, const char* targetProfileName) {
    startRun(para, inks, pageFlags, apply == RunMode::Apply, inkTableOption == InkLooks::Converted,
             keepGray == GrayObjects::Kept, targetProfilePath, targetProfileName);
    if (!para_ || !doc_) {
        addError(kInfoError, 3, "CMMPage::convertPages");
        para_ = nullptr;
        return false;
    }
    uint8_t links[9] = {};
    bool ok = prepareRange(first, last, links);
    ok = runConversionSteps(first, last, inks, inkOption == InkDefinitions::Table, ok);
    endRun(first, last, ok);
    if (ok && !aborted() && apply_ && info_ && !info_->hasErrors() && target_)
        reportProfiles(links);
    ok = reportRun(ok);
    clearChangedSpaces();
    if (imageCount)
        *imageCount = imageCount_;
    para_ = nullptr;
    return ok;
}

bool CMMPage::changedContent() const {
    return objectCount_ > 0 || imageCount_ > 0 || shadingCount_ > 0 || inkColorantCount_ > 0 ||
           colorSpaceCount_ > 0;
}

void CMMPage::startRun(CmmPara* para, SColTable* inks, uint8_t* pageFlags, bool apply,
                       bool inkTableOption, bool keepGray, const char* targetProfilePath,
                       const char* targetProfileName) {
    para_ = para;
    // The transforms of an earlier run are cards of its handle (and of its set's profiles): a
    // new handle starts without them.
    transforms_.clear();
    separationMemos_.clear();
    inlineLookups_.clear();
    std::fill(std::begin(spotFileCards_), std::end(spotFileCards_), -2);
    try {
        cmm_ = ObjRef<CMM_Hdl>::adopt(new (std::nothrow) CMM_Hdl(info_, name_.c_str()));
    } catch (...) {
        cmm_ = ObjRef<CMM_Hdl>();
    }
    pageFlags_ = pageFlags;
    inks_ = inks;
    keepGray_ = keepGray;
    apply_ = apply;
    inkTableOption_ = inkTableOption;
    const bool takeProfile =
        para && (para->pdfxTarget || para->pdfxSource) && given(targetProfilePath);
    targetProfilePath_ = takeProfile ? targetProfilePath : nullptr;
    targetProfileName_ = takeProfile ? targetProfileName : nullptr;
}

bool CMMPage::prepareRange(int32_t first, int32_t last, uint8_t links[9]) {
    madeHelperObjects_.clear();
    askedInkSpaces_.clear();
    bool ok = checkProfiles(first, last, links);
    separated_.clear();
    resourceEdits_.clear();
    convertedPages_.clear();
    objectEdits_.clear();
    unconvertedGroups_.clear();
    patternGroups_.clear();
    cellAnswers_.clear();
    paintsInTarget_.clear();
    passedPages_.clear();
    rangeFirst_ = first;
    rangeLast_ = last;
    editPage_ = -1;
    if (ok)
        noteInputSpaces(first, last);
    // The preparations copy the range's resources and enter spaces into them: whatever stops
    // them, the run ends through the clean-up of endRun, which puts the resources back.
    try {
        if (ok)
            ok = separateRangeResources(first, last);
        blackSeparation_.reset();
        allSeparation_.reset();
        if (ok && (para_->blackOvp || para_->allCreate))
            preparePreservedSeparations(first, last);
        if (ok)
            prepareSplitColorSpaces(first, last);
        if (ok)
            prepareReplacementInks(first, last);
        if (ok)
            enterStep("CMMPage::convertPages");
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::convertPages");
        ok = false;
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::convertPages");
        ok = false;
    }
    return ok;
}

bool CMMPage::runConversionSteps(int32_t first, int32_t last, SColTable* inks, bool inkOption,
                                 bool ok) {
    // The steps before the images take the first quarter of the run's progress.
    AnyProgress* progress = progress_;
    int32_t spanEnd = 0, quarter = 0;
    if (progress) {
        spanEnd = progress->spanEnd;
        quarter = progress->spanBegin + (progress->spanEnd - progress->spanBegin) / 4;
        progress->spanEnd = quarter;
    }
    if (ok && !aborted())
        removeMarkers(first, last);
    if (ok && !aborted())
        ok = colorSpaces(first, last, inks, inkOption);
    if (ok && !aborted())
        ok = CMMContents(first, last);
    if (ok && !aborted())
        ok = Shadings(first, last);
    if (progress) {
        progress->finish();
        progress->spanBegin = quarter;
        progress->spanEnd = spanEnd;
    }
    if (ok && !aborted())
        ok = CMMXObjects(first, last);
    // A helper left unused is harmless: a failure to take it out does not fail the run.
    if (ok && !aborted()) {
        try {
            removeUnusedFormHelpers(first, last);
            removeUnnamedComposedSpaces();
        } catch (...) {
        }
    }
    return ok;
}

void CMMPage::endRun(int32_t first, int32_t last, bool ok) {
    formHelperUse_.clear();
    composedEntries_.clear();
    settlePatternGroups();
    settleUnconvertedGroups(ok && !aborted() && changedContent());
    if (progress_)
        progress_->finish();
    // The markers are run-local: whatever ended the run, none outlives it.
    removeMarkers(first, last);
    for (CosObj obj : marked_)
        pdfTry([&] { removeRunMarkers(obj); });
    marked_.clear();
    // Pages the content step did not convert lose what the run entered for them; the
    // companion spaces still entered after that become the document's objects.
    const std::vector<CompanionEntry> companions = enteredCompanions();
    undoEditsOfPagesNotConverted();
    settleCompanionSpaces(companions);
    formResources_.clear();
    formResourcesHeld_.clear();
    paintsInTarget_.clear();
    const bool nothingConverted = !changedContent();
    // A run that stopped before any content named the preserved separations takes them out of
    // the resources it entered them into; one it cannot take out is unused, not harmful.
    if (nothingConverted) {
        try {
            removeUnusedHelpers(first, last);
        } catch (...) {
        }
    }
    releaseSeparationColorSpaces();
    restoreRangeResources(nothingConverted);
    try {
        dropUnreachedRunSpaces(first, last);
    } catch (...) {
        // Left in place, they are unused, not harmful.
    }
}

bool CMMPage::reportRun(bool ok) {
    if (aborted()) {
        addError(kInfoInformation, 1002, nullptr);
        // An aborted run did not do its work, whatever its last step answered.
        return false;
    }
    if (!info_ || info_->hasErrors() || !target_ || !apply_)
        return ok;
    char text[32];
    // What converted by kind (colours of content, shadings, colour spaces, annotations) and the
    // inks that stay on their own plates, ahead of the totals; with what the step before the run
    // changed (only the message counts it: the run's own steps go by what they converted).
    const ChangedBefore before = std::move(changedBefore_);
    changedBefore_ = {};
    // What paints in a space changed where it stands (an image's own space an ink redefined
    // included) converted only where that change is written: a run that converted nothing
    // else leaves the document as it read it, and counts none of it.
    const bool spacesWritten = convertedAny() || before.any();
    // The spaces the step before changed count by what they were (two inks left out make two
    // equal spaces of None); the run's own count keeps those it converted or redefined besides.
    int spacesBefore = 0;
    int runSpaces = colorSpaceCount_ + inkColorantCount_;
    if (!before.colorSpaces.empty()) {
        std::vector<std::string> digests;
        for (CosObj space : before.colorSpaces) {
            std::string digest;
            pdfTry([&] { pdfObjDigest(space, digest); });
            digests.push_back(digest);
        }
        runSpaces = 0;
        for (size_t index : countedSpaces_) {
            const InputSpace& s = inputSpaces_[index];
            // The run found it as the step before left it.
            bool changedBefore = std::find(before.renamedDigests.begin(),
                                           before.renamedDigests.end(),
                                           s.digest) != before.renamedDigests.end();
            for (size_t k = 0; k < digests.size() && !changedBefore; ++k)
                changedBefore = CosObjEqual(before.colorSpaces[k], s.object) ||
                                (!digests[k].empty() && digests[k] == s.digest);
            if (!changedBefore)
                ++runSpaces;
        }
        spacesBefore = before.distinctColorSpaces;
    }
    // The spaces an ink changed through another they hold, each once by what they were, but
    // those counted already.
    int inPlaceSpaces = 0;
    std::set<std::string> counted;
    for (size_t index : countedSpaces_)
        counted.insert(inputSpaces_[index].digest);
    counted.insert(before.renamedDigests.begin(), before.renamedDigests.end());
    for (size_t index : spacesChangedInPlace_)
        if (spacesWritten && counted.insert(inputSpaces_[index].digest).second)
            ++inPlaceSpaces;
    // A shading the step before changed and the run converted too is one shading, as is one
    // in a changed space the run converted.
    auto convertedShading = [&](CosObj s) {
        return std::any_of(countedShadings_.begin(), countedShadings_.end(),
                           [&](CosObj c) { return CosObjEqual(c, s); });
    };
    int shadingsBefore = before.shadings;
    for (CosObj s : before.shadingObjects)
        if (convertedShading(s))
            --shadingsBefore;
    int inSpaceShadings = 0;
    for (CosObj s : changedSpaceShadings_)
        if (spacesWritten && !convertedShading(s))
            ++inSpaceShadings;
    const int content = objectCount_ + (spacesWritten ? unwrittenChangeCount_ : 0);
    const int shadings = shadingCount_ + shadingsBefore + inSpaceShadings;
    const int spaces = runSpaces + spacesBefore + inPlaceSpaces;
    const int inSpaceImages =
        spacesWritten ? int(changedSpaceImages_.size()) + changedSpaceInlineImages_ : 0;
    // So is an image.
    int imagesBefore = before.images;
    for (CosObj i : before.imageObjects)
        if (replaced_.count(i.id) != 0)
            --imagesBefore;
    const int images = imageCount_ + imagesBefore + inSpaceImages;
    const std::pair<int, int> kinds[] = {
        {1028, content},
        {1029, shadings},
        {1030, spaces},
        {1031, appearanceCount_},
    };
    for (const auto& [code, count] : kinds)
        if (count > 0) {
            std::snprintf(text, sizeof text, "%d", count);
            addError(kInfoInformation, code, text, kInfoAddNew);
        }
    for (const std::string& spot : keptSpots_)
        addError(kInfoInformation, 1032, spot.c_str(), kInfoAddNew);
    if (changedContent() || content > 0 || spaces > 0 || shadings > 0 || images > 0) {
        std::snprintf(text, sizeof text, "%d", spaces + shadings + content);
        addError(kInfoInformation, 1005, text);
        std::snprintf(text, sizeof text, "%d", images);
        addError(kInfoInformation, 1004, text);
    } else {
        addError(kInfoInformation, 1006, nullptr);
    }
    return ok;
}

bool CMMPage::prepareRun(CmmPara* para, int32_t first, int32_t last, SColTable* inks) {
    para_ = para;
    inks_ = inks;
    if (!cmm_) {
        try {
            cmm_ = ObjRef<CMM_Hdl>::adopt(new (std::nothrow) CMM_Hdl(info_, name_.c_str()));
        } catch (...) {
            cmm_ = ObjRef<CMM_Hdl>();
        }
    }
    uint8_t links[9] = {};
    return para_ && doc_ && checkProfiles(first, last, links);
}

// ---- Markers and page resources ----

void CMMPage::removeMarkers(int32_t first, int32_t last) {
    for (int32_t p = first; p <= last; ++p) {
        PDPage page = nullptr;
        DURING
        page = PDDocAcquirePage(doc_, p);
        PDFXObjSet xobjects(20);
        xobjects.readPage(page, {});
        for (int i = 0; i < xobjects.count(); ++i)
            removeRunMarkers(xobjects.at(i)->object());
        PDFShadeSet shadings(20);
        shadings.readPage(page, {});
        for (int i = 0; i < shadings.count(); ++i)
            removeRunMarkers(shadings.at(i)->object());
        PDFPtrnSet patterns(20);
        patterns.readPage(page, {});
        for (int i = 0; i < patterns.count(); ++i) {
            removeRunMarkers(patterns.at(i)->object());
            removeRunMarkers(pdfDictGet(patterns.at(i)->object(), "Shading"));
        }
        HANDLER
        END_HANDLER
        if (page)
            PDPageRelease(page);
    }
}

int CMMPage::pageSeparation(CosObj page) {
    CosObj sepInfo = dictGet(page, "SeparationInfo");
    CosObj colorant = CosObjGetType(sepInfo) == CosDict ? dictGet(sepInfo, "DeviceColorant")
                                                        : dictGet(page, "PlateColor");
    static const char* const kPlates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    if (CosObjGetType(colorant) == CosName || CosObjGetType(colorant) == CosString) {
        char text[128] = {};
        pdfGetText(colorant, text, sizeof text);
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(text, kPlates[i]) == 0)
                return i;
        return 4;
    }
    CosObj separations = dictGet(dictGet(page, "KRVS_Tools"), "Separations");
    if (CosObjGetType(separations) == CosArray)
        return 1000 + CosArrayLength(separations);
    return -1;
}

ASAtom CMMPage::newColorSpaceName(int32_t first, int32_t last) {
    std::vector<CosObj> dicts;
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (!page.get() || pageSeparation(page.obj()) >= 0)
            continue;
        // Only looked at: a page that takes no space gets no dictionary for one.
        dicts.push_back(pdfDictGet(PageReach::pageResources(page.obj()), "ColorSpace"));
        for (CosObj res : ownResources(page.get()))
            dicts.push_back(pdfDictGet(res, "ColorSpace"));
    }
    for (;;) {
        ++nameCounter_;
        char text[48];
        if (first == last)
            std::snprintf(text, sizeof text, "cM%d", nameCounter_);
        else
            std::snprintf(text, sizeof text, "c%d_%d", first, nameCounter_);
        const ASAtom candidate = atom(text);
        bool free = true;
        for (CosObj d : dicts)
            if (CosObjGetType(d) == CosDict && CosDictKnown(d, candidate))
                free = false;
        if (free)
            return candidate;
    }
}

void CMMPage::addColorSpaceToResources(int32_t first, int32_t last, ASAtom name, CosObj space) {
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (!page.get() || pageSeparation(page.obj()) >= 0)
            continue;
        // A dictionary made here is direct: where the run takes the space out again (a page
        // left unconverted, a form whose content names none), nothing is left behind.
        CosObj resources = pageResourcesFor(p, page.obj());
        putForPage(p, dictForPage(p, resources, atom("ColorSpace"), CosStorage::Direct), name,
                   space);
        for (CosObj res : ownResources(page.get()))
            putForPage(p, dictForPage(p, res, atom("ColorSpace"), CosStorage::Direct), name,
                       space);
    }
}

std::vector<CosObj> CMMPage::ownResources(PDPage page) {
    // The content of forms and coloured tiling patterns with resources of their own names
    // colour spaces there.
    std::vector<CosObj> out;
    PDFXObjSet forms(10);
    forms.filter = xobjHasResources;
    forms.readPage(page, {});
    for (int i = 0; i < forms.count(); ++i) {
        CosObj res = pdfDictGet(forms.at(i)->object(), "Resources");
        if (CosObjGetType(res) == CosDict)
            out.push_back(res);
    }
    PDFPtrnSet patterns(10);
    patterns.readPage(page, {});
    for (int i = 0; i < patterns.count(); ++i) {
        CosObj res = pdfDictGet(patterns.at(i)->object(), "Resources");
        if (CosObjGetType(res) == CosDict)
            out.push_back(res);
    }
    for (CosObj res : appearanceResources(PDPageGetCosObj(page)))
        if (std::none_of(out.begin(), out.end(), [&](CosObj o) { return CosObjEqual(o, res); }))
            out.push_back(res);
    return out;
}

void CMMPage::readDefaultColorSpaces(CosObj resources) {
    if (defaultsRead_ && CosObjEqual(resources, defaultsFor_))
        return;
    defaultCMYK_.reset();
    defaultRGB_.reset();
    defaultGray_.reset();
    // A plan may have taken a default space's transform.
    separationMemos_.clear();
    defaultsFor_ = resources;
    defaultsRead_ = true;
    CosObj spaces = resources;
    if (CosObjGetType(resources) == CosDict && CosDictKnown(resources, atom("ColorSpace")))
        spaces = CosDictGet(resources, atom("ColorSpace"));
    if (CosObjGetType(spaces) != CosDict)
        return;
    struct Entry {
        const char* key;
        int components;
        ASInt32 device;
        std::unique_ptr<PDFCSpace>* slot;
    };
    const Entry entries[3] = {{"DefaultCMYK", 4, PDFCSpace::kDeviceCMYK, &defaultCMYK_},
                              {"DefaultRGB", 3, PDFCSpace::kDeviceRGB, &defaultRGB_},
                              {"DefaultGray", 1, PDFCSpace::kDeviceGray, &defaultGray_}};
    for (const Entry& e : entries) {
        CosObj obj = CosDictGet(spaces, atom(e.key));
        if (CosObjGetType(obj) == CosNull)
            continue;
        auto space = std::make_unique<PDFCSpace>(atom(e.key), obj);
        if (space->components() == e.components && space->kind() != e.device)
            *e.slot = std::move(space);
    }
}

PDFCSpace* CMMPage::getDefaultSpace(PDFCSpace& space) {
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        return para_ && para_->ignoreCMYK ? nullptr : defaultCMYK_.get();
    case PDFCSpace::kDeviceRGB:
        return para_ && para_->ignoreRGB ? nullptr : defaultRGB_.get();
    case PDFCSpace::kDeviceGray:
        return para_ && para_->ignoreGray ? nullptr : defaultGray_.get();
    default:
        return nullptr;
    }
}

// ---- Registration ----

std::unique_ptr<CMMPageEngine> makeCMMPage(PDFTool& tool, const char* tempFolder, AnyInfo* info,
                                           AnyAbort* abort, AnyProgress* progress) {
    return std::make_unique<CMMPage>(&tool, tempFolder, info, abort, progress);
}

void registerColorMatchEngine() {
    registerCMMPageFactory(makeCMMPage);
}

namespace {
// The plug-in links every library whole: loading it makes the engine known to the run.
const bool gRegistered = (registerColorMatchEngine(), true);
} // namespace
