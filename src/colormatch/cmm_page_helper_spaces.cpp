// The run's helper colour spaces: the colorant map's splits, the inks that replace colours, the
// preserved Black and All separations, and their removal where the converted content does not
// name them.
#include "colormatch/cmm_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_set>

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
#include "pdf/cos/made_spaces.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cmmvalues;

// ---- Helper colour spaces ----

void CMMPage::prepareSplitColorSpaces(int32_t first, int32_t last) {
    splits_.clear();
    unsplitSpaces_.clear();
    PDFCSpaceSet set(20);
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (page.get() && pageSeparation(page.obj()) < 0)
            set.readPage(page.get(), {});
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
                return ObjRef<CSSplit>::adopt(
                    new CSSplit(cos_, cmyk, mask, map, name, &set, madeSpaces_));
            });
        add([&](ASAtom name) {
            return ObjRef<CSSplit>::adopt(
                new CSSplit(cos_, gray, 15, map, name, &set, madeSpaces_));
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
                    return ObjRef<CSSplit>::adopt(
                        new CSSplit(cos_, space, 15, map, name, &set, madeSpaces_));
                });
        }
    for (PDFCSpace& space : spaces)
        if (space.kind() == PDFCSpace::kDeviceN && space.countDuplicateColorants() > 0 &&
            once(merged, space))
            add([&](ASAtom name) {
                return ObjRef<CSSplit>::adopt(new CSSplit(cos_, space, name, &set, madeSpaces_));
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
                new CSSplit(cos_, space, block, block[4], block[5], name, &set, madeSpaces_));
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
            noteMadeHelper(ink->getColorSpace()->object());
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
    blackStandIn_ = {};
    allStandIn_ = {};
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
        installed.add(blackSeparation_->name(), preservedSeparation(blackSeparation_).object(),
                      PDFObjSet::Duplicates::Appended);
    for (const auto& s : splits_)
        if (PDFCSpace* t = s->finalTarget(); t && t->name() != ASAtomNull)
            installed.add(t->name(), t->object(), PDFObjSet::Duplicates::Appended);
    ObjRef<CSSplit> split;
    pdfTry([&] {
        split = ObjRef<CSSplit>::adopt(
            new CSSplit(cos_, space, 15, map, ASAtomNull, &installed, madeSpaces_));
    });
    if (!split || !split->finalTarget()) {
        unsplitSpaces_.push_back(space.object());
        return nullptr;
    }
    splits_.push_back(split);
    return split.get();
}

void CMMPage::noteMadeHelper(CosObj space) {
    if (CosObjGetType(space) != CosArray)
        return;
    if (CosObjIsIndirect(space))
        madeHelperObjects_.push_back(space);
    if (CosArrayLength(space) > 3)
        if (const CosObj tint = CosArrayGet(space, 3); CosObjIsIndirect(tint))
            madeHelperObjects_.push_back(tint);
}

void CMMPage::dropUnreachedRunSpaces(int32_t first, int32_t last) {
    std::vector<CosObj> made = std::move(madeHelperObjects_);
    madeHelperObjects_.clear();
    const std::vector<std::pair<SColor*, CosObj>> asked = std::move(askedInkSpaces_);
    askedInkSpaces_.clear();
    for (const auto& s : splits_)
        s->madeObjects(made);
    // A split's space the caller keeps for its later pages stays, unreached here or not, with
    // its tint function: a page after this one names it instead of making it again (its whole
    // save leaves out whatever no page reaches in the end).
    if (madeSpaces_) {
        std::vector<CosObj> kept;
        for (CosObj obj : made)
            if (CosObjGetType(obj) == CosArray && madeSpaces_->holds(obj)) {
                kept.push_back(obj);
                if (CosArrayLength(obj) > 3)
                    kept.push_back(CosArrayGet(obj, 3));
            }
        made.erase(std::remove_if(made.begin(), made.end(),
                                  [&](CosObj obj) {
                                      return std::any_of(kept.begin(), kept.end(), [&](CosObj k) {
                                          return CosObjEqual(k, obj);
                                      });
                                  }),
                   made.end());
    }
    // An ink's space lends its tint function to the spaces it redefines: the function goes
    // only where they went too.
    for (const auto& [ink, space] : asked) {
        made.push_back(space);
        if (CosObjGetType(space) == CosArray && CosArrayLength(space) > 3)
            if (const CosObj tint = CosArrayGet(space, 3); CosObjIsIndirect(tint))
                made.push_back(tint);
    }
    if (made.empty())
        return;
    // The run enters these spaces into the range's resources alone.
    const std::unordered_set<ASUns64> reached = reachedByPages(first, last);
    std::vector<CosObj> gone;
    for (CosObj obj : made)
        if (!reached.count(obj.id) &&
            std::none_of(gone.begin(), gone.end(), [&](CosObj g) { return CosObjEqual(g, obj); }))
            gone.push_back(obj);
    if (gone.empty())
        return;
    auto isGone = [&](CosObj obj) {
        return std::any_of(gone.begin(), gone.end(), [&](CosObj g) { return CosObjEqual(g, obj); });
    };
    // A split whose space goes is not applied again (to a selected object converted later).
    splits_.erase(std::remove_if(splits_.begin(), splits_.end(),
                                 [&](const ObjRef<CSSplit>& s) {
                                     const PDFCSpace* t = s->finalTarget();
                                     return t && isGone(t->object());
                                 }),
                  splits_.end());
    // An ink of the table whose space goes makes it anew when next asked for.
    for (int i = 0; inks_ && i < inks_->getCount(); ++i) {
        SColor* ink = inks_->at(i);
        if (ink->madeColorSpace() && isGone(ink->madeColorSpace()->object()))
            ink->deferColorSpace(cos_);
    }
    // Nor is a partial DeviceN that went chosen again, or an image copy that went taken for its
    // source.
    composedSpaces_.erase(std::remove_if(composedSpaces_.begin(), composedSpaces_.end(),
                                         [&](const std::unique_ptr<PDFCSpace>& c) {
                                             return isGone(c->object());
                                         }),
                          composedSpaces_.end());
    for (auto it = replaced_.begin(); it != replaced_.end();)
        it = isGone(it->second) ? replaced_.erase(it) : std::next(it);
    for (CosObj obj : gone) {
        if (madeSpaces_)
            madeSpaces_->forget(obj);
        CosObjDestroy(obj);
    }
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
        NumberForm form = NumberForm::Fixed;
        auto space = std::make_unique<PDFCSpace>();
        // Black that the colour table prints as another ink is kept on that ink's plate.
        const ColorantMapEntry* mapped = w.slot == &blackSeparation_ && para_->colorantMap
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
                form = NumberForm::AsGiven;
            } else {
                continue;
            }
        }
        // The splits of a colorant map read the installed spaces as the document's objects;
        // elsewhere the space stands in directly until a colour paints with it.
        const bool direct = !made && !(para_->colorantMap && para_->colorantMap->count() > 0);
        const CosStorage storage = direct ? CosStorage::Direct : CosStorage::Indirect;
        if (!made && !pdfTry([&] {
                space->makeDeviceN(cos_, name, 1, &colorant, &c, &m, &y, &k, &form, storage);
            }))
            continue;
        if (space->kind() != PDFCSpace::kSeparation)
            continue;
        space->setName(name);
        addColorSpaceToResources(first, last, name, space->object());
        StandIn& standIn = w.slot == &blackSeparation_ ? blackStandIn_ : allStandIn_;
        standIn = {.direct = direct, .colorant = colorant, .cmyk = {c, m, y, k}, .form = form};
        if (!direct)
            noteMadeHelper(space->object());
        *w.slot = std::move(space);
    }
}

const PDFCSpace& CMMPage::preservedSeparation(std::unique_ptr<PDFCSpace>& slot) {
    StandIn& standIn = &slot == &blackSeparation_ ? blackStandIn_ : allStandIn_;
    if (!standIn.direct)
        return *slot;
    standIn.direct = false;
    const CosObj held = slot->object();
    const ASAtom name = slot->name();
    PDFCSpace made;
    const double* v = standIn.cmyk;
    if (!pdfTry([&] {
            made.makeDeviceN(cos_, name, 1, &standIn.colorant, &v[0], &v[1], &v[2], &v[3],
                             &standIn.form);
        }) ||
        made.kind() != PDFCSpace::kSeparation)
        return *slot; // the direct copy paints as well
    made.setName(name);
    const CosObj object = made.object();
    noteMadeHelper(object);
    // The entries the run made keep their places, and their undo records the new value.
    for (ResourceEdit& edit : resourceEdits_) {
        if (!CosObjEqual(edit.after, held))
            continue;
        pdfTry([&] {
            if (CosObjEqual(CosDictGet(edit.holder, edit.key), held))
                CosDictPut(edit.holder, edit.key, object);
        });
        edit.after = object;
    }
    slot->CopyFrom(made);
    return *slot;
}

void CMMPage::removeHelperColorSpaces(CosObj resources, HelperUse used) {
    if (!apply_ || CosObjGetType(resources) != CosDict)
        return;
    CosObj spaces = pdfDictGet(resources, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return;
    // Forms without resources of their own may name them on pages that did not.
    if (blackSeparation_ && !used.black && CosDictKnown(spaces, blackSeparation_->name()) &&
        !sharedFormSpaces_.count(blackSeparation_->name()))
        CosDictRemove(spaces, blackSeparation_->name());
    if (allSeparation_ && !used.all && CosDictKnown(spaces, allSeparation_->name()) &&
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
        removeHelperColorSpaces(dictGet(page.obj(), "Resources"), HelperUse{});
        for (CosObj res : ownResources(page.get()))
            removeHelperColorSpaces(res, HelperUse{});
    }
}

void CMMPage::removeUnnamedComposedSpaces() {
    const std::vector<ComposedEntry> entries = std::move(composedEntries_);
    composedEntries_.clear();
    // Without a colorant map the space is what its objects paint in, named or not.
    if (splits_.empty())
        return;
    for (const ComposedEntry& e : entries) {
        if (e.key == ASAtomNull || writtenSpaces_.count(e.key) ||
            CosObjGetType(e.spaces) != CosDict ||
            !CosObjEqual(CosDictGet(e.spaces, e.key), e.space))
            continue;
        CosDictRemove(e.spaces, e.key);
        noteMadeHelper(e.space);
    }
}

void CMMPage::removeUnusedFormHelpers(int32_t first, int32_t last) {
    // The preserved separations went into every form and pattern of the range; each keeps them
    // only where its converted content paints with them. The pages' own dictionaries were
    // cleaned after their contents.
    std::unordered_set<ASUns64> pageResources;
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (page.get())
            pageResources.insert(pdfPageResources(cos_, page.obj()).id);
    }
    auto isPages = [&](CosObj res) { return pageResources.count(res.id) != 0; };
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        if (!page.get() || pageSeparation(page.obj()) >= 0)
            continue;
        for (CosObj res : ownResources(page.get())) {
            if (isPages(res))
                continue;
            HelperUse used;
            if (auto c = formHelperUse_.find(res.id); c != formHelperUse_.end())
                used = {.black = c->second.usedBlack, .all = c->second.usedAll};
            removeHelperColorSpaces(res, used);
        }
    }
}
