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
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Parameter-set slot of each checked profile entry (entry 0 is the target) and the data colour
// space its profile must have (-1: the target's own rules).
constexpr int kEntrySlot[9] = {CmmPara::kOutput,      CmmPara::kCMYKImage,  CmmPara::kCMYKGraphic,
                               CmmPara::kRGBImage,    CmmPara::kRGBGraphic, CmmPara::kDevNImage,
                               CmmPara::kDevNGraphic, CmmPara::kGrayImage,  CmmPara::kGrayGraphic};
constexpr int kEntryKind[9] = {-1, 0, 0, 1, 1, 9, 9, 2, 2};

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

const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            name = p + 1;
    return name;
}

bool given(const char* text) {
    return text && *text;
}

// The ink layer of the version inks (the others print on the base).
constexpr int kLayerVersion = 1;

} // namespace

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
                         SColTable* inks, int a, uint8_t* usedColours, bool c, int d, bool b,
                         const char* targetProfile, const char* description) {
    return convertPages(para, usedInfo, first, last, inks, a != 0, usedColours, c, d != 0, b,
                        targetProfile, description);
}

bool CMMPage::convertedAny() const {
    return objectCount_ > 0 || imageCount_ > 0 || shadingCount_ > 0 || inkColorantCount_ > 0 ||
           colorSpaceCount_ > 0 || appearanceCount_ > 0;
}

void CMMPage::addError(int severity, int code, const char* text, bool merge) {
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
                           SColTable* inks, bool inkOption, uint8_t* pageFlags, bool apply,
                           bool inkTableOption, bool keepGray, const char* targetProfilePath,
                           const char* targetProfileName) {
    para_ = para;
    bool ok = false;
    uint8_t links[9] = {};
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
    if (!para_ || !doc_) {
        addError(kInfoError, 3, "CMMPage::convertPages");
        para_ = nullptr;
        return false;
    }
    ok = checkProfiles(first, last, links);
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
    // The preparations copy the range's resources and enter spaces into them: whatever stops
    // them, the run ends through the clean-up below, which puts the resources back.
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
        } catch (...) {
        }
    }
    formHelperUse_.clear();
    settlePatternGroups();
    settleUnconvertedGroups(ok && !aborted() &&
                            (objectCount_ > 0 || imageCount_ > 0 || shadingCount_ > 0 ||
                             inkColorantCount_ > 0 || colorSpaceCount_ > 0));
    if (progress)
        progress->finish();
    // The markers are run-local: whatever ended the run, none outlives it.
    removeMarkers(first, last);
    for (CosObj obj : marked_)
        pdfTry([&] { removeRunMarkers(obj); });
    marked_.clear();
    // Pages the content step did not convert lose what the run entered for them.
    undoEditsOfPagesNotConverted();
    formResources_.clear();
    paintsInTarget_.clear();
    const bool nothingConverted = objectCount_ == 0 && imageCount_ == 0 && shadingCount_ == 0 &&
                                  inkColorantCount_ == 0 && colorSpaceCount_ == 0;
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
    if (ok && !aborted() && apply_ && info_ && !info_->hasErrors() && target_)
        reportProfiles(links);
    if (aborted()) {
        addError(kInfoInformation, 1002, nullptr);
        // An aborted run did not do its work, whatever its last step answered.
        ok = false;
    } else if (info_ && !info_->hasErrors() && target_ && apply_) {
        char text[32];
        // What converted by kind (colours of content, shadings, colour spaces, annotations)
        // and the inks that stay on their own plates, ahead of the totals.
        const std::pair<int, int> kinds[] = {
            {1028, objectCount_},
            {1029, shadingCount_},
            {1030, colorSpaceCount_ + inkColorantCount_},
            {1031, appearanceCount_},
        };
        for (const auto& [code, count] : kinds)
            if (count > 0) {
                std::snprintf(text, sizeof text, "%d", count);
                addError(kInfoInformation, code, text, false);
            }
        for (const std::string& spot : keptSpots_)
            addError(kInfoInformation, 1032, spot.c_str(), false);
        if (objectCount_ > 0 || imageCount_ > 0 || shadingCount_ > 0 || inkColorantCount_ > 0 ||
            colorSpaceCount_ > 0) {
            std::snprintf(text, sizeof text, "%d",
                          colorSpaceCount_ + inkColorantCount_ + shadingCount_ + objectCount_);
            addError(kInfoInformation, 1005, text);
            std::snprintf(text, sizeof text, "%d", imageCount_);
            addError(kInfoInformation, 1004, text);
        } else {
            addError(kInfoInformation, 1006, nullptr);
        }
    }
    if (imageCount)
        *imageCount = imageCount_;
    para_ = nullptr;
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

// ---- Profiles ----

bool CMMPage::readProfileKinds(const char* path, int* kind, int* pcs, bool* link) {
    if (!cmm_)
        return false;
    return cmm_->readProfileKinds(path, {}, kind, pcs, link);
}

const char* CMMPage::targetProfilePath() const {
    if (targetProfilePath_ && para_->pdfxTarget)
        return targetProfilePath_;
    return para_->profilePathOf(CmmPara::kOutput);
}

const char* CMMPage::cmykOverride() const {
    return targetProfilePath_ && para_->pdfxSource ? targetProfilePath_ : nullptr;
}

bool CMMPage::checkProfiles(int32_t first, int32_t last, uint8_t linkFlags[9]) {
    try {
        enterStep("CMMPage::checkProfiles");
        const char* paths[9] = {};
        paths[0] = targetProfilePath();
        for (int e = 1; e < 9; ++e) {
            const int slot = kEntrySlot[e];
            if (!para_->profileUse[slot])
                continue;
            paths[e] = (e <= 2 && cmykOverride()) ? cmykOverride() : para_->profilePathOf(slot);
        }
        for (int e = 0; e < 9; ++e)
            linkFlags[e] = 0;
        int kinds[9], pcs[9];
        for (int e = 0; e < 9; ++e)
            kinds[e] = pcs[e] = 12;
        bool ok = true;
        bool link = false;
        if (given(paths[0])) {
            ok = readProfileKinds(paths[0], &kinds[0], &pcs[0], &link);
            linkFlags[0] = link;
        } else {
            kinds[0] = para_->spotProfileOf() ? 5 : 12;
        }
        for (int e = 1; e < 9 && ok; ++e) {
            if (!given(paths[e]))
                continue;
            ok = readProfileKinds(paths[e], &kinds[e], &pcs[e], &link);
            linkFlags[e] = link;
        }
        if (ok && given(paths[0])) {
            const char* text = targetProfileName_ ? targetProfileName_ : paths[0];
            const int k = kinds[0];
            if (k != 0 && k != 1 && k != 2 && k != 5 && k != 9)
                addError(kInfoError, 83, text);
            else if (pcs[0] != 5 && pcs[0] != 11)
                addError(kInfoError, 86, text);
            else if (linkFlags[0])
                addError(kInfoError, 85, text);
            ok = !info_ || !info_->hasErrors();
            for (int e = 1; e < 9 && ok; ++e) {
                if (given(paths[e]) && !linkFlags[e] && kinds[e] != kEntryKind[e]) {
                    addError(kInfoError, 88, paths[e]);
                    ok = false;
                }
            }
            for (int e = 1; e < 9 && ok; ++e) {
                if (!given(paths[e]))
                    continue;
                if (linkFlags[e] ? pcs[e] != kinds[0] : (pcs[e] != 5 && pcs[e] != 11)) {
                    addError(kInfoError, linkFlags[e] ? 87 : 86, paths[e]);
                    ok = false;
                }
            }
        }
        if (!ok)
            return false;
        target_.reset();
        switch (kinds[0]) {
        case 5:
            makeLabTarget(first, last);
            break;
        case 0:
            target_ = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceCMYK);
            break;
        case 1:
            target_ = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceRGB);
            break;
        case 2:
            target_ = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceGray);
            break;
        case 9:
            makeDeviceNTarget(first, last);
            break;
        default:
            break;
        }
        if ((given(paths[5]) || given(paths[6])) && para_->devNColorants.empty() && cmm_) {
            const char* devN = given(paths[5]) ? paths[5] : paths[6];
            int count = 0;
            std::vector<std::string> names;
            if (!cmm_->getProfileColorants(devN, &count, names))
                addError(kInfoWarning, 90, devN);
            std::vector<const char*> texts;
            for (const std::string& n : names)
                texts.push_back(n.c_str());
            para_->setDevNColorants(static_cast<int>(texts.size()), texts.data());
        }
        if (target_)
            para_->targetCS = target_->kind();
        return true;
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::checkProfiles");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::checkProfiles");
    }
    return false;
}

void CMMPage::makeLabTarget(int32_t first, int32_t last) {
    double white[3] = {0.9642, 1.0, 0.8249};
    const char* path = para_->profilePathOf(CmmPara::kOutput);
    if (given(path))
        readICCProfileDesc(path, nullptr, 0, nullptr, white);
    const ASAtom name = newColorSpaceName(first, last);
    auto lab = std::make_unique<PDFCSpace>();
    double range[4] = {-128, 127, -128, 127};
    lab->makeCIEBased(cos_, PDFCSpace::kLab, white, range);
    lab->setName(name);
    addColorSpaceToResources(first, last, name, lab->object());
    target_ = std::move(lab);
}

void CMMPage::makeDeviceNTarget(int32_t first, int32_t last) {
    const char* path = targetProfilePath();
    // The profile that shows how the target's inks look: a CMYK one when the set has it, else
    // an RGB one.
    const char* process = nullptr;
    bool processRGB = false;
    auto usable = [&](int slot, int kind) {
        const char* p = para_->profilePathOf(slot);
        int k = 12, pcs = 12;
        bool link = false;
        return given(p) && cmm_ && cmm_->readProfileKinds(p, {}, &k, &pcs, &link) && k == kind &&
               !link;
    };
    if (!para_->defaultProfile.empty()) {
        process = para_->defaultProfile.c_str();
    } else if (usable(CmmPara::kCMYKGraphic, 0)) {
        process = para_->profilePathOf(CmmPara::kCMYKGraphic);
    } else if (usable(CmmPara::kCMYKImage, 0)) {
        process = para_->profilePathOf(CmmPara::kCMYKImage);
    } else if (usable(CmmPara::kRGBGraphic, 1)) {
        process = para_->profilePathOf(CmmPara::kRGBGraphic);
        processRGB = true;
    } else if (usable(CmmPara::kRGBImage, 1)) {
        process = para_->profilePathOf(CmmPara::kRGBImage);
        processRGB = true;
    }
    const ASAtom name = newColorSpaceName(first, last);
    int count = 0;
    std::vector<std::string> names;
    if (!cmm_ || !cmm_->getProfileColorants(path, &count, names))
        addError(kInfoWarning, 90, path);
    const int n = std::min(static_cast<int>(names.size()), 32);
    if (n <= 0)
        return;
    int card = -1;
    if (process && cmm_)
        card = cmm_->addCard(9, n, processRGB ? 1 : 0, processRGB ? 3 : 4, 1, path, {}, process, {},
                             0, nullptr, {});
    struct Look {
        const char* name;
        double cmyk[4];
    };
    static const Look kLooks[] = {
        {"Cyan", {1, 0, 0, 0}},
        {"Magenta", {0, 1, 0, 0}},
        {"Yellow", {0, 0, 1, 0}},
        {"Black", {0, 0, 0, 1}},
        {"Red", {0, 1, 1, 0}},
        {"Green", {1, 0, 1, 0}},
        {"Blue", {1, 1, 0, 0}},
        {"Orange", {0, 0.6, 1, 0}},
        {"LightCyan", {0.5, 0, 0, 0}},
        {"NSpaceProcessColor_LightCyan", {0.5, 0, 0, 0}},
        {"LightMagenta", {0, 0.5, 0, 0}},
        {"NSpaceProcessColor_LightMagenta", {0, 0.5, 0, 0}},
        {"LightYellow", {0, 0, 0.5, 0}},
        {"NSpaceProcessColor_LightYellow", {0, 0, 0.5, 0}},
    };
    std::vector<double> c(n), m(n), y(n), k(n);
    std::vector<ASAtom> atoms(n);
    std::vector<const char*> texts(n);
    for (int i = 0; i < n; ++i) {
        atoms[i] = atom(names[i].c_str());
        texts[i] = names[i].c_str();
        double look[4] = {0, 0, 0, 0};
        bool known = false;
        for (const Look& l : kLooks)
            if (names[i] == l.name) {
                std::copy(l.cmyk, l.cmyk + 4, look);
                known = true;
            }
        if (!known && card >= 0) {
            double in[32] = {}, out[32] = {};
            in[i] = 1;
            if (cmm_->transformColor(card, in, out) == 0) {
                if (processRGB) {
                    look[0] = 1 - out[0], look[1] = 1 - out[1], look[2] = 1 - out[2];
                    if (std::fabs(look[0] - look[1]) <= 0.01 &&
                        std::fabs(look[1] - look[2]) <= 0.01) {
                        look[3] = look[0];
                        look[0] = look[1] = look[2] = 0;
                    }
                } else {
                    std::copy(out, out + 4, look);
                }
                known = true;
            }
        }
        if (!known)
            look[i % 4] = 1;
        c[i] = look[0], m[i] = look[1], y[i] = look[2], k[i] = look[3];
    }
    auto space = std::make_unique<PDFCSpace>();
    if (!pdfTry([&] {
            space->makeDeviceN(cos_, name, n, atoms.data(), c.data(), m.data(), y.data(), k.data());
        }) ||
        !space->IsSeparationOrDeviceN())
        return;
    space->setName(name);
    para_->setTargetColorants(n, texts.data());
    addColorSpaceToResources(first, last, name, space->object());
    target_ = std::move(space);
}

void CMMPage::prepareSplitColorSpaces(int32_t first, int32_t last) {
    splits_.clear();
    unsplitSpaces_.clear();
    PDFCSpaceSet set(20);
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (page.get() && pageSeparation(page.obj()) < 0)
            set.readPage(page.get(), false, false);
    }
    const int read = set.count();
    auto add = [&](auto make) {
        const ASAtom name = newColorSpaceName(first, last);
        ObjRef<CSSplit> split = make(name);
        PDFCSpace* space = split ? split->finalTarget() : nullptr;
        if (!space)
            return;
        for (const auto& s : splits_)
            if (s.get() == split.get())
                return;
        if (space->name() == name)
            addColorSpaceToResources(first, last, name, space->object());
        splits_.push_back(split);
    };
    const ColorantMap* map = para_->colorantMap ? &*para_->colorantMap : nullptr;
    if (map && map->count() > 0) {
        PDFCSpace cmyk(PDFCSpace::kDeviceCMYK), gray(PDFCSpace::kDeviceGray);
        for (int mask = 1; mask <= 15; ++mask)
            add([&](ASAtom name) {
                return ObjRef<CSSplit>::adopt(new CSSplit(cos_, cmyk, mask, map, name, &set));
            });
        add([&](ASAtom name) {
            return ObjRef<CSSplit>::adopt(new CSSplit(cos_, gray, 15, map, name, &set));
        });
    }
    // The pages' spaces (an Indexed space through its base).
    std::vector<PDFCSpace> spaces;
    for (int i = 0; i < read; ++i) {
        PDFCSpace space(*set.space(i));
        if (space.kind() == PDFCSpace::kIndexed) {
            PDFCSpace base;
            if (!space.getAlternate(base))
                continue;
            space.CopyFrom(base);
        }
        spaces.push_back(space);
    }
    // Splits are found in the order they are made: the colorant map's first, then the merges of
    // repeated colorants, then the background blocks. Each kind is made once per space.
    auto once = [](std::vector<PDFCSpace*>& done, PDFCSpace& space) {
        for (PDFCSpace* s : done)
            if (s->isEqual(space))
                return false;
        done.push_back(&space);
        return true;
    };
    std::vector<PDFCSpace*> mapped, merged, blocked;
    if (map && map->count() > 0)
        for (PDFCSpace& space : spaces) {
            if (space.kind() != PDFCSpace::kDeviceCMYK && !space.IsSeparationOrDeviceN())
                continue;
            bool known = false;
            for (const auto& s : splits_)
                known = known || (s->source().kind() == PDFCSpace::kDeviceCMYK &&
                                  space.kind() == PDFCSpace::kDeviceCMYK && s->mask() == 15);
            if (!known && once(mapped, space))
                add([&](ASAtom name) {
                    return ObjRef<CSSplit>::adopt(new CSSplit(cos_, space, 15, map, name, &set));
                });
        }
    for (PDFCSpace& space : spaces)
        if (space.kind() == PDFCSpace::kDeviceN && space.countDuplicateColorants() > 0 &&
            once(merged, space))
            add([&](ASAtom name) {
                return ObjRef<CSSplit>::adopt(new CSSplit(cos_, space, name, &set));
            });
    // Spots of the ink table with a background block paint that CMYK beside themselves within
    // the block's tint range.
    for (PDFCSpace& space : spaces) {
        ASAtom colorant;
        if (!inks_ || !space.IsSeparationOrDeviceN() || space.components() != 1 ||
            !space.getColorants(&colorant))
            continue;
        const SColor* ink = inks_->find(ASAtomGetString(colorant));
        const double* block = ink ? ink->getCMYKBG() : nullptr;
        if (!block || !once(blocked, space))
            continue;
        add([&](ASAtom name) {
            return ObjRef<CSSplit>::adopt(
                new CSSplit(cos_, space, block, block[4], block[5], name, &set));
        });
    }
}

bool CMMPage::prepareReplacementInks(int32_t first, int32_t last) {
    spotsMapped_ = allSeparation_ != nullptr;
    for (int i = 0; inks_ && i < inks_->getCount(); ++i) {
        SColor* ink = inks_->at(i);
        if (!ink->getCreateColor())
            continue;
        if (!ink->getColorSpace()) {
            if (!ink->makeColorSpace(cos_))
                continue;
            madeInkSpaces_.push_back(ink);
        } else {
            namedInkSpaces_.emplace_back(ink, ink->getColorSpace()->name());
        }
        PDFCSpace* space = ink->getColorSpace();
        const ASAtom name = newColorSpaceName(first, last);
        space->setName(name);
        addColorSpaceToResources(first, last, name, space->object());
        spotsMapped_ = true;
    }
    return spotsMapped_;
}

void CMMPage::releaseSeparationColorSpaces() {
    // The Separations made here belong to this document; the ink table outlives it. The
    // colour-space step may have replaced an ink by the document's copy: only inks still in
    // the table are touched.
    auto held = [&](const SColor* ink) {
        for (int i = 0; inks_ && i < inks_->getCount(); ++i)
            if (inks_->at(i) == ink)
                return true;
        return false;
    };
    for (SColor* ink : madeInkSpaces_)
        if (held(ink))
            ink->setColorSpaceCache(nullptr);
    for (auto& [ink, name] : namedInkSpaces_)
        if (held(ink) && ink->getColorSpace())
            ink->getColorSpace()->setName(name);
    madeInkSpaces_.clear();
    namedInkSpaces_.clear();
    spotsMapped_ = false;
    blackSeparation_.reset();
    allSeparation_.reset();
}

CSSplit* CMMPage::findSplit(PDFCSpace& space, int mask, const double* values) {
    for (const auto& s : splits_) {
        if (s->mask() != mask)
            continue;
        if (!s->source().isEqual(space))
            continue;
        double low = 0, high = 1;
        if (!s->tintRange(&low, &high))
            return s.get();
        if (!values ? low < 0.99 : values[0] >= low - 0.001 && values[0] <= high + 0.001)
            return s.get();
    }
    // Spaces the run makes (partial and reduced DeviceN spaces) and those of forms follow the
    // colour table as the pages' spaces do: split on first use, onto the spaces the run
    // installed where they fit.
    const ColorantMap* map = para_ && para_->colorantMap ? &*para_->colorantMap : nullptr;
    if (mask != 15 || !map || map->count() == 0 || !space.IsSeparationOrDeviceN())
        return nullptr;
    for (CosObj tried : unsplitSpaces_)
        if (CosObjEqual(tried, space.object()))
            return nullptr;
    PDFCSpaceSet installed(8);
    if (blackSeparation_)
        installed.add(blackSeparation_->name(), blackSeparation_->object(), false);
    for (const auto& s : splits_)
        if (PDFCSpace* t = s->finalTarget(); t && t->name() != ASAtomNull)
            installed.add(t->name(), t->object(), false);
    ObjRef<CSSplit> split;
    pdfTry([&] {
        split = ObjRef<CSSplit>::adopt(new CSSplit(cos_, space, 15, map, ASAtomNull, &installed));
    });
    if (!split || !split->finalTarget()) {
        unsplitSpaces_.push_back(space.object());
        return nullptr;
    }
    splits_.push_back(split);
    return split.get();
}

void CMMPage::preparePreservedSeparations(int32_t first, int32_t last) {
    struct Wanted {
        bool on;
        const char* colorant;
        std::unique_ptr<PDFCSpace>* slot;
        double cmy;
    };
    const Wanted wanted[2] = {{para_->blackOvp, "Black", &blackSeparation_, 0.0},
                              {para_->allCreate, "All", &allSeparation_, 1.0}};
    for (const Wanted& w : wanted) {
        if (!w.on)
            continue;
        const ASAtom name = newColorSpaceName(first, last);
        ASAtom colorant = atom(w.colorant);
        double c = w.cmy, m = w.cmy, y = w.cmy, k = 1.0;
        auto space = std::make_unique<PDFCSpace>();
        // Black that the colour table prints as another ink is kept on that ink's plate.
        const ColorantMapEntry* mapped =
            w.slot == &blackSeparation_ && para_->colorantMap
                ? para_->colorantMap->find(w.colorant)
                : nullptr;
        bool made = false;
        if (mapped && mapped->target) {
            // The ink's own definition, else its CMYK look under its name.
            std::unique_ptr<SColor> ink = mapped->target->clone();
            double cmyk[4] = {0, 0, 0, 0};
            if (!ink->getName())
                continue;
            if (ink->makeColorSpace(cos_) && ink->getColorSpace()) {
                space->CopyFrom(*ink->getColorSpace());
                made = true;
            } else if (ink->getCMYK(cmyk)) {
                colorant = atom(ink->getName());
                c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
            } else {
                continue;
            }
        }
        if (!made &&
            !pdfTry([&] { space->makeDeviceN(cos_, name, 1, &colorant, &c, &m, &y, &k); }))
            continue;
        if (space->kind() != PDFCSpace::kSeparation)
            continue;
        space->setName(name);
        addColorSpaceToResources(first, last, name, space->object());
        *w.slot = std::move(space);
    }
}

void CMMPage::removeHelperColorSpaces(CosObj resources, bool usedBlack, bool usedAll) {
    if (!apply_ || CosObjGetType(resources) != CosDict)
        return;
    CosObj spaces = pdfDictGet(resources, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return;
    // Forms without resources of their own may name them on pages that did not.
    if (blackSeparation_ && !usedBlack && CosDictKnown(spaces, blackSeparation_->name()) &&
        !sharedFormSpaces_.count(blackSeparation_->name()))
        CosDictRemove(spaces, blackSeparation_->name());
    if (allSeparation_ && !usedAll && CosDictKnown(spaces, allSeparation_->name()) &&
        !sharedFormSpaces_.count(allSeparation_->name()))
        CosDictRemove(spaces, allSeparation_->name());
    // Replacement inks that no colour of the run has matched so far.
    for (int i = 0; spotsMapped_ && inks_ && i < inks_->getCount(); ++i) {
        SColor* ink = inks_->at(i);
        const SColor* create = ink->getCreateColor();
        PDFCSpace* space = ink->getColorSpace();
        if (create && space && create->getOutput() == kOutputIgnore &&
            CosDictKnown(spaces, space->name()) && !sharedFormSpaces_.count(space->name()))
            CosDictRemove(spaces, space->name());
    }
    // A dictionary made only for them goes with them.
    if (pdfDictSize(spaces) == 0)
        pdfDictRemove(resources, "ColorSpace");
}

void CMMPage::removeUnusedHelpers(int32_t first, int32_t last) {
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (!page.get() || pageSeparation(page.obj()) >= 0)
            continue;
        removeHelperColorSpaces(dictGet(page.obj(), "Resources"), false, false);
        for (CosObj res : ownResources(page.get()))
            removeHelperColorSpaces(res, false, false);
    }
}

void CMMPage::removeUnusedFormHelpers(int32_t first, int32_t last) {
    // The preserved separations went into every form and pattern of the range; each keeps them
    // only where its converted content paints with them. The pages' own dictionaries were
    // cleaned after their contents.
    std::vector<CosObj> pageResources;
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (page.get())
            pageResources.push_back(pdfPageResources(cos_, page.obj()));
    }
    auto isPages = [&](CosObj res) {
        return std::any_of(pageResources.begin(), pageResources.end(),
                           [&](CosObj r) { return CosObjEqual(r, res); });
    };
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (!page.get() || pageSeparation(page.obj()) >= 0)
            continue;
        for (CosObj res : ownResources(page.get())) {
            if (isPages(res))
                continue;
            bool black = false, all = false;
            for (const ResourceCleanup& c : formHelperUse_)
                if (CosObjEqual(c.resources, res)) {
                    black = c.usedBlack;
                    all = c.usedAll;
                }
            removeHelperColorSpaces(res, black, all);
        }
    }
}

void CMMPage::reportProfiles(const uint8_t linkFlags[9]) {
    const char* names[9] = {};
    names[0] = (para_->pdfxTarget && targetProfileName_) ? targetProfileName_
                                                         : para_->profileNameOf(CmmPara::kOutput);
    for (int e = 1; e < 9; ++e) {
        const int slot = kEntrySlot[e];
        if (para_->profileUse[slot] && linkFlags[e])
            names[e] = (e <= 2 && cmykOverride()) ? targetProfileName_ : para_->profileNameOf(slot);
    }
    bool used[9] = {};
    for (const auto& t : transforms_) {
        int entry = -1;
        switch (t->space().kind()) {
        case PDFCSpace::kDeviceCMYK:
            entry = 1;
            break;
        case PDFCSpace::kDeviceRGB:
            entry = 3;
            break;
        case PDFCSpace::kDeviceN:
            entry = 5;
            break;
        case PDFCSpace::kDeviceGray:
            entry = 7;
            break;
        default:
            break;
        }
        bool marked = false;
        if (entry > 0) {
            for (int c = 0; c < 2; ++c) {
                if (!(t->classBits() & (c == 0 ? 1 : 2)))
                    continue;
                if (names[entry + c]) {
                    used[entry + c] = true;
                    marked = true;
                }
            }
        }
        if (!marked)
            used[0] = true;
    }
    for (int e = 1; e < 9; e += 2)
        if (used[e] && used[e + 1] && names[e] && names[e + 1] &&
            std::strcmp(names[e], names[e + 1]) == 0)
            used[e + 1] = false;
    const char* csText = "Unknown CS";
    switch (target_->kind()) {
    case PDFCSpace::kDeviceCMYK:
        csText = "CMYK";
        break;
    case PDFCSpace::kDeviceRGB:
        csText = "RGB";
        break;
    case PDFCSpace::kDeviceGray:
        csText = "Gray";
        break;
    case PDFCSpace::kDeviceN:
        csText = "DeviceN";
        break;
    case PDFCSpace::kLab:
        csText = "CIE L*a*b";
        break;
    default:
        break;
    }
    for (int e = 0; e < 9; ++e) {
        if (!used[e] || !names[e])
            continue;
        addError(kInfoInformation, 1000, csText, false);
        addError(kInfoInformation, e > 0 ? 1017 : 1015, fileNameOf(names[e]), false);
    }
}

// ---- Markers and page resources ----

void CMMPage::removeMarkers(int32_t first, int32_t last) {
    for (int32_t p = first; p <= last; ++p) {
        PDPage page = nullptr;
        DURING
        page = PDDocAcquirePage(doc_, p);
        PDFXObjSet xobjects(20);
        xobjects.readPage(page, false, false);
        for (int i = 0; i < xobjects.count(); ++i)
            removeRunMarkers(xobjects.at(i)->object());
        PDFShadeSet shadings(20);
        shadings.readPage(page, false, false);
        for (int i = 0; i < shadings.count(); ++i)
            removeRunMarkers(shadings.at(i)->object());
        PDFPtrnSet patterns(20);
        patterns.readPage(page, false, false);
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
        CosObj resources = pageResourcesFor(p, page.obj());
        dicts.push_back(dictForPage(p, resources, atom("ColorSpace"), true));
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
        CosObj resources = pageResourcesFor(p, page.obj());
        putForPage(p, dictForPage(p, resources, atom("ColorSpace"), true), name, space);
        for (CosObj res : ownResources(page.get()))
            putForPage(p, dictForPage(p, res, atom("ColorSpace"), true), name, space);
    }
}

std::vector<CosObj> CMMPage::ownResources(PDPage page) {
    // The content of forms and coloured tiling patterns with resources of their own names
    // colour spaces there.
    std::vector<CosObj> out;
    PDFXObjSet forms(10);
    forms.filter = xobjHasResources;
    forms.readPage(page, false, false);
    for (int i = 0; i < forms.count(); ++i) {
        CosObj res = pdfDictGet(forms.at(i)->object(), "Resources");
        if (CosObjGetType(res) == CosDict)
            out.push_back(res);
    }
    PDFPtrnSet patterns(10);
    patterns.readPage(page, false, false);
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

// ---- Transforms ----

int CMMPage::findTransform(PDFCSpace& space, int intent, bool image, bool create, bool* throughCMYK,
                           bool cmykToCMYK, const int* classes, int spotUse,
                           const ASAtom* colorants, int* positions) {
    if (throughCMYK)
        *throughCMYK = false;
    if (positions)
        std::fill(positions, positions + 4, -1);
    if (!para_ || !target_)
        return -1;
    // The spot engine converts the colorants of a Separation/DeviceN as inks by their Lab values.
    const bool spotEngine = classes && para_->spotProfileOf() && space.IsSeparationOrDeviceN();
    // The colours of spots (their alternates) go from one CMYK to another only as the set's spot
    // mode says: never with 0; with 2 a single ink of the run's table only on a version layer.
    if (spotUse > 0 && !spotEngine) {
        const SColor* ink = spotUse == 1 && inks_ && para_->spotCMM == 2 && colorants
                                ? inks_->find(ASAtomGetString(colorants[0]))
                                : nullptr;
        if (ink)
            cmykToCMYK = cmykToCMYK && ink->getLayer() == kLayerVersion;
        else
            cmykToCMYK = cmykToCMYK && para_->spotCMM != 0;
    }
    int use = para_->getIntent(space, image, spotUse > 0 || spotEngine);
    if (use == 4 || use == 5) {
        use = intent;
        if (use == 4 || use == 5)
            use = para_->defaultIntent;
    }
    if (use >= 1 && use <= 3 && para_->getBPC(space, image, spotUse > 0 || spotEngine))
        use += 5;
    const char* sourceProfile = nullptr;
    bool viaCMYK = false;
    const bool targetCMYK = target_->kind() == PDFCSpace::kDeviceCMYK;
    // The space whose transform is asked for: a DeviceN whose process colorants are painted
    // through a CMYK alternate converts them as that CMYK, at their plate positions.
    PDFCSpace* request = &space;
    PDFCSpace processAlternate;
    bool platesFound = false;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kDeviceGray:
        if (cmykToCMYK || !targetCMYK)
            sourceProfile = para_->getSourceProfile(space, image, &viaCMYK, cmykOverride());
        break;
    case PDFCSpace::kDeviceRGB:
        sourceProfile = para_->getSourceProfile(space, image, &viaCMYK, cmykOverride());
        break;
    case PDFCSpace::kDeviceN:
        if (spotEngine)
            break;
        sourceProfile = para_->getSourceProfile(space, image, &viaCMYK, nullptr);
        if (!sourceProfile && positions && targetCMYK && cmykToCMYK) {
            int at[4];
            PDFCSpace alternate;
            const bool read = space.getAlternate(alternate);
            if (space.getProcessIndices(at, false) && at[0] >= 0 && at[1] >= 0 && at[2] >= 0 &&
                (!read || alternate.kind() == PDFCSpace::kDeviceCMYK)) {
                processAlternate.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                sourceProfile =
                    para_->getSourceProfile(processAlternate, image, &viaCMYK, cmykOverride());
                request = &processAlternate;
                std::copy(at, at + 4, positions);
                platesFound = true;
            }
        }
        break;
    default:
        break;
    }
    if (spotEngine)
        sourceProfile = nullptr;
    if (use == 9)
        return -1;
    const ASInt32 kind = request->kind();
    if (!sourceProfile && kind != PDFCSpace::kCalGray && kind != PDFCSpace::kCalRGB &&
        kind != PDFCSpace::kLab && kind != PDFCSpace::kICCBased && !spotEngine)
        return -1;
    if (request->isLab() && target_->isLab())
        return -1;
    if (throughCMYK)
        *throughCMYK = viaCMYK;
    const int requestClass = image ? CMM_Hdl_ID::kImages : CMM_Hdl_ID::kGraphics;
    const int searchIntent = use == 5 ? 1 : use;
    for (size_t i = 0; i < transforms_.size(); ++i) {
        CMM_Hdl_ID& t = *transforms_[i];
        if (!(t.classBits() & requestClass) || t.intent() != searchIntent)
            continue;
        const ASInt32 made = t.space().kind();
        bool match;
        if (made == PDFCSpace::kDeviceCMYK && kind == PDFCSpace::kDeviceCMYK)
            match = true;
        else if (made == PDFCSpace::kDeviceCMYK && viaCMYK && kind == PDFCSpace::kDeviceGray)
            match = true;
        else if (made == PDFCSpace::kDeviceRGB && kind == PDFCSpace::kDeviceRGB)
            match = true;
        else if (made == PDFCSpace::kDeviceGray && kind == PDFCSpace::kDeviceGray && !viaCMYK)
            match = true;
        else if (made <= PDFCSpace::kDeviceGray || kind <= PDFCSpace::kDeviceGray)
            match = false;
        else
            match = t.space().isEqual(*request);
        if (match)
            return t.transform();
    }
    if (!create || !cmm_)
        return -1;
    const char* targetProfile = targetProfilePath();
    if (!given(targetProfile) && !spotEngine)
        return -1;
    const int classBits =
        para_->sameForImageAndGraphics(*request, spotEngine) ? CMM_Hdl_ID::kBoth : requestClass;
    // Without a run ink table the spot engine still knows the colorants by name.
    SColTable empty(1);
    auto record = ObjRef<CMM_Hdl_ID>::adopt(new CMM_Hdl_ID(
        info_, *request, *target_, searchIntent, classBits, platesFound, sourceProfile,
        targetProfile, cmm_.get(), image ? para_->kisKIma : para_->kisKGra, viaCMYK,
        para_->profileUse[CmmPara::kLab] ? para_->profilePathOf(CmmPara::kLab) : nullptr,
        spotEngine ? (inks_ ? inks_ : &empty) : nullptr,
        spotEngine ? para_->spotProfileOf() : nullptr, spotEngine ? classes : nullptr));
    const int number = record->transform();
    transforms_.push_back(std::move(record));
    return number;
}

bool CMMPage::convertColor(int transform, const double* in, double* out, bool report) {
    if (!cmm_ || transform < 0)
        return false;
    // Lab comes back from the colour handle as L 0..100, a and b -128..127.
    if (!report) {
        CS_IndexCard* card = cmm_->card(transform);
        return card && card->transformColor(in, out) == 0;
    }
    return cmm_->transformColor(transform, in, out) == 0;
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
