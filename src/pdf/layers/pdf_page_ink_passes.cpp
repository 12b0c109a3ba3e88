// The ink passes of the page model: keeping only some inks (version plates) and separating
// inks by converting every layer's colours onto the kept inks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/rectangle_set.h"

namespace {

// Picks the layers that convertColors may put a knock-out square under.
bool isDrawingImage(PDFLayer* l) {
    const PDFLayer::Kind k = l->getKind();
    return k == PDFLayer::kXIma || k == PDFLayer::kIIma;
}

// The colour state in effect at the save layer that a restore layer closes.
const PDFColorState* colourAtMatchingSave(PDFLayer* restore) {
    // Counts the pairs nested in between. For save A, save B, restore B, restore A, the walk from
    // the last one meets restore B (depth 1), save B (back to 0) and then save A at depth 0, which
    // is the match. A restore without a save yields null.
    int depth = 0;
    for (PDFLayer* l = restore->previous; l; l = l->previous) {
        if (l->getKind() == PDFLayer::kRestore) {
            ++depth;
        } else if (l->getKind() == PDFLayer::kSave) {
            if (depth == 0)
                return l->findColorState();
            --depth;
        }
    }
    return nullptr;
}

// A filled unit square before an image, in the kept space at zero: the image's area knocks out
// the kept plates as the image did before its inks were removed.
void insertKnockout(PDFLayerList& list, PDFLayer* image, const PDFColorConversion& cv) {
    // An image fills the unit square of its own matrix, so the square 0 0 1 1 under that matrix
    // covers exactly the image's area.
    static const ASInt32 kinds[1] = {6};
    static const double square[4] = {0, 0, 1, 1};
    // The square is given the image's colour part and its fill is then overwritten, so the image
    // must have a part of its own to hand over.
    if (!image->hasOwnColorState())
        image->setColorState(image->findColorState(), PDFLayer::OwnPart::Forced);
    auto* rect =
        new PDFPathLayer(kinds, 1, square, 4, 4, image->clipBox(), PDFLayer::ClipFit::Exact);
    // Matrix and ExtGState parts are passed on only where the image sets them itself. Otherwise
    // the square, standing directly before the image, inherits the same values.
    if (image->hasOwnMatrix())
        rect->setMatrix(image->findMatrix(), PDFLayer::OwnPart::IfGiven);
    rect->setColorState(image->ownColorState(), PDFLayer::OwnPart::IfGiven);
    if (image->hasOwnGSExtParams())
        rect->setGSExtParams(image->ownGSExtParams(), PDFLayer::OwnPart::IfGiven);
    PDFCSpace& space = rect->ownColorState()->fillSpace;
    space.CopyFrom(*cv.keptSpace);
    rect->ownColorState()->fill.clear();
    PDFLayer::registerColorSpace(cv.doc, cv.resources, space);
    list.insert(rect, image);
}

} // namespace

// Runs from the topmost layer down, since later layers paint over earlier ones and the set is
// handed through the calls in that order. The set is null when coverage is not tracked.
void PDFLayerList::selectByMode(int mode, CosObj resources, const ASAtom* colorants, int n,
                                RectangleSet* set, PDFLayer::Selection selection) {
    for (PDFLayer* l = last; l; l = l->previous)
        l->selectByMode(mode, resources, colorants, n, set, selection);
}

// Works in two passes: the first gives painted layers colours of their own, the second converts,
// removes and tidies up. The first must be complete before anything changes, or layers that
// inherit would pick up colours already converted. On false the list is left partly converted.
bool PDFLayerList::convertColors(const PDFColorConversion& cv, Coverage coverage) {
    const bool allInks = cv.allInks;
    PDFColorConversion layerCv = cv;
    // This list's own layers see the knock-out flag only when mapping onto "All"; nested content
    // gets cv as it came.
    layerCv.knockout = cv.knockout && allInks;
    // Every drawing layer whose colour may change alone carries its own colours.
    bool wantOwn = true;
    for (PDFLayer* l = first; l; l = l->next) {
        if (l->isPainted()) {
            // With Tracked every painted layer gets its own colours. With Ignored, of two fills in
            // a row under one colour setting, only the first does and the second inherits its
            // converted colours, unless it has an ExtGState part of its own.
            if (!l->hasOwnColorState() && (wantOwn || l->hasOwnGSExtParams()))
                l->setColorState(l->findColorState(), PDFLayer::OwnPart::IfGiven);
            wantOwn = coverage == Coverage::Tracked;
        } else if (l->hasOwnColorState() || l->hasOwnGSExtParams() ||
                   l->getKind() == PDFLayer::kRestore || l->getKind() == PDFLayer::kBeginText ||
                   l->getKind() == PDFLayer::kEndText) {
            // These layers can change the colours or how they apply, so the next painted layer
            // needs its own part again.
            wantOwn = true;
        }
    }
    bool ok = true;
    for (PDFLayer* l = first; l && ok;) {
        // Taken before the layer is handled, because it may be removed below. A knock-out square
        // goes in before l and is therefore not visited, so its colours are not converted a second
        // time.
        PDFLayer* after = l->next;
        // Nested content is converted whether or not the layer itself is selected.
        ok = l->convertNestedColors(cv);
        if (!ok)
            break;
        if (l->isPainted()) {
            if (l->selected) {
                // The square is needed only where inks are taken away and more than one component
                // is kept. An image that overprints its fill knocked nothing out, so it gets none.
                if (isDrawingImage(l) && !allInks && cv.keptSpace->components() > 1) {
                    const PDFGSExtParams* e = l->findGSExtParams();
                    if (!(e && e->getOverprint(PaintSide::Fill)))
                        insertKnockout(*this, l, cv);
                }
                ok = l->convertColors(layerCv);
            } else if (!allInks && l->getKind() != PDFLayer::kForm) {
                // Objects in none of the wanted inks go. A form stays, as its content was dealt
                // with by the nested call.
                remove(l);
            }
        } else if (l->hasOwnColorState()) {
            // Layers that paint nothing no longer need their colour settings, but the state they
            // pass on must fit the converted layers. Testing for the first layer before the others
            // also guarantees that a save handled below has a previous layer.
            if (l == first) {
                l->ownColorState()->reset();
            } else if (l->getKind() == PDFLayer::kRestore) {
                // The walk goes forward, so the matching save has already been given its final
                // colours. An unmatched restore falls back to the initial colours.
                const PDFColorState* saved = colourAtMatchingSave(l);
                if (saved)
                    l->setColorState(saved, PDFLayer::OwnPart::IfGiven);
                else
                    l->ownColorState()->reset();
            } else if (l->getKind() == PDFLayer::kSave) {
                // A save records the colours in effect just before it, which the matching restore
                // then brings back.
                l->setColorState(l->previous->findColorState(), PDFLayer::OwnPart::Forced);
            } else {
                l->dropColorState();
            }
        }
        l = after;
    }
    return ok;
}

// Goes from bottom to top and removes layers that put no wanted ink on the page, or turns them
// into knock-outs. keptBelow says whether kept paint already lies underneath; a form's list starts
// with the value reached outside it, since its content can cut into the paint below the form.
int PDFLayerList::keepOnlyColorants(CosObj resources, const PDFLayer::ColorantKeep& keep,
                                    bool keptBelow) {
    static const ASAtom any = ASAtomNull;
    int n = keep.count;
    const ASAtom* inks = keep.inks;
    const bool named = n > 0;
    // With no inks named, the null atom stands in as a single entry, and the test becomes whether
    // the layer paints any ink at all.
    if (!named) {
        inks = &any;
        n = 1;
    }
    // The kept inks at zero, made when the first knock-out needs it.
    PDFCSpace knockout;
    bool knockoutMade = false;
    auto knockoutSpace = [&]() -> PDFCSpace* {
        if (!knockoutMade) {
            // Set before the attempt, so a space that could not be made is not tried again. The
            // caller then gets null and removes the layer.
            knockoutMade = true;
            const std::vector<double> zero(static_cast<size_t>(n), 0.0);
            knockout.makeDeviceN(CosObjGetDoc(resources), ASAtomNull, n, inks, zero.data(),
                                 zero.data(), zero.data(), zero.data());
        }
        return knockout.kind() == PDFCSpace::kUnset ? nullptr : &knockout;
    };
    int removed = 0;
    for (PDFLayer* l = first; l;) {
        // Forms' lists read the inks as given: with none named, each keeps what paints any ink
        // and knocks nothing out, as this list does (a knock-out needs named inks).
        if (keep.deep)
            removed += l->keepOnlyColorants(resources, keep, keptBelow);
        bool stays = false;
        // One matching ink is enough to keep the layer.
        for (int i = 0; i < n && !stays; ++i)
            stays = l->putsInkOn(inks[i],
                                 keep.countAll ? AllSeparation::Counted : AllSeparation::Ignored,
                                 resources);
        // A layer that only clips is dropped unless the caller wants clips kept, even when it
        // passed the ink test.
        if (stays && !keep.keepClips && l->isClip() && !l->isPainted())
            stays = false;
        if (stays) {
            // Once true it stays true for the rest of the list. A kept form counts as paint
            // without looking at what it draws.
            keptBelow =
                keptBelow || (l->isPainted() && !l->isClip()) || l->getKind() == PDFLayer::kForm;
            l = l->next;
            continue;
        }
        // Paint of other inks over kept paint still cuts its hole into the kept plates.
        PDFCSpace* space = named && keptBelow && l->isPainted() && !l->isClip() &&
                                   CosObjGetType(resources) == CosDict &&
                                   l->knocksOutInks(resources, inks, n)
                               ? knockoutSpace()
                               : nullptr;
        // With only Cyan kept, a Magenta fill that knocks out over a kept Cyan area stays as a
        // hole at zero Cyan, while the same fill with no kept paint below is removed.
        if (space && l->becomeKnockout(CosObjGetDoc(resources), resources, *space)) {
            l = l->next;
        } else {
            // remove returns the layer to go on with, so the loop has no step of its own.
            l = remove(l);
        }
        // Layers turned into knock-outs count as well: their original paint is gone.
        ++removed;
    }
    return removed;
}

// Runs over the main list and then the pattern list, which are independent: kept paint in one does
// not count as lying below the other.
int PDFPage::keepOnlyColorants(const PDFLayer::ColorantKeep& keep) {
    int removed = 0;
    CosObj resources = pageResources_;
    removed += main_->keepOnlyColorants(resources, keep);
    if (patterns_)
        removed += patterns_->keepOnlyColorants(resources, keep);
    // With no inks named only layers without effect go, so the page prints as before and its
    // cached data still fits.
    if (keep.count > 0 && page_) {
        // The page's cached data no longer matches what it prints.
        CosObj pageObj = PDPageGetCosObj(page_);
        CosDictRemoveKeyString(pageObj, "Thumb");
        CosObj tools = CosDictGetKeyString(pageObj, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict) {
            // Only these entries are dropped; the rest of the dictionary stays as it is.
            for (const char* key :
                 {"TO", "CD", "ColorMatch", "TrapInfo", "TrapMagicNumber", "SaveContents",
                  "SaveResource", "ViewImage", "ViewThumb", "Thumbs", "Varnish"})
                CosDictRemoveKeyString(tools, key);
        }
    }
    return removed;
}

// Sorts the inks, builds the target space, selects the affected layers, converts both lists and
// finally sets overprint. Selection has to come first, because it looks for the removed inks that
// conversion takes out.
bool PDFPage::separateInks(CosDoc doc, PDPage page, const char* data, const ASAtom* inks,
                           const ASInt16* keep, const double* alternates, int count,
                           Knockout knockout, double threshold, int mode, KeptSpace target,
                           PDFLayerList::Coverage coverage, int option) {
    const bool allInks = target == KeptSpace::All;
    // The arrays below have kMaxComponents entries, so a larger count must be refused before they
    // are filled.
    if (count < 0 || count > PDFCSpace::kMaxComponents)
        return false;
    CosObj resources = writableResources(page);
    const ASAtom none = ASAtomFromString("None");
    const double zero[1] = {0};
    PDFCSpace noneSpace, keptSpace;
    // A colorant named "None" leaves no marks on any plate, which makes this the space for paint
    // that must vanish.
    noneSpace.makeDeviceN(doc, ASAtomNull, 1, &none, zero, zero, zero, zero);
    ASAtom removed[PDFCSpace::kMaxComponents], kept[PDFCSpace::kMaxComponents];
    double c[PDFCSpace::kMaxComponents], m[PDFCSpace::kMaxComponents], y[PDFCSpace::kMaxComponents],
        k[PDFCSpace::kMaxComponents];
    int nr = 0, nk = 0;
    for (int i = 0; i < count; ++i) {
        // Both groups keep the caller's order. The kept inks move together with their CMYK values:
        // ink 2 reads alternates 8 to 11 whatever its new index nk is.
        if (!keep[i]) {
            removed[nr++] = inks[i];
            continue;
        }
        kept[nk] = inks[i];
        c[nk] = alternates[4 * i];
        m[nk] = alternates[4 * i + 1];
        y[nk] = alternates[4 * i + 2];
        k[nk] = alternates[4 * i + 3];
        ++nk;
    }
    if (allInks) {
        const ASAtom all = ASAtomFromString("All");
        const double one[1] = {1};
        keptSpace.makeDeviceN(doc, ASAtomNull, 1, &all, one, one, one, one);
    } else if (nk == 0) {
        // A DeviceN space needs at least one colorant, so with nothing kept "None" takes the
        // place.
        keptSpace.makeDeviceN(doc, ASAtomNull, 1, &none, zero, zero, zero, zero);
    } else {
        keptSpace.makeDeviceN(doc, ASAtomNull, nk, kept, c, m, y, k);
    }
    std::unique_ptr<RectangleSet> set;
    if (coverage == PDFLayerList::Coverage::Tracked) {
        // The page box is in 16.16 fixed point, where 65536 is one point. Its second and fourth
        // values change places for the set.
        const double area[4] = {pageBox_[0] / 65536.0, pageBox_[3] / 65536.0, pageBox_[2] / 65536.0,
                                pageBox_[1] / 65536.0};
        set = std::make_unique<RectangleSet>(area, 100);
    }
    main_->selectByMode(mode, resources, removed, nr, set.get(), PDFLayer::Selection::ByMode);
    // Converts to fixed point with a slack of 163, about 0.0025, so tints just under the threshold
    // through rounding still pass: 0.5 gives 32768 - 163 = 32605. A threshold of 0 would turn
    // negative and is clamped to 0.
    long t = std::lround(threshold * 65536.0) - 163;
    const ASFixed fixedThreshold = static_cast<ASFixed>(std::clamp(t, 0L, 65536L));
    const bool knockOut = knockout == Knockout::FromThreshold;
    // The ink list handed on depends on the target: the kept inks when mapping onto "All", the
    // removed ones otherwise.
    PDFColorConversion cv{
        doc,        resources,  data,     allInks ? kept : removed, allInks ? nk : nr,
        &noneSpace, &keptSpace, knockOut, fixedThreshold,           option,
        allInks};
    bool ok = true;
    // Failures up to pdfEndCopyCache are carried in ok instead of returned at once, so that the
    // cache opened here is closed again.
    pdfBeginCopyCache(doc);
    if (main_->first)
        ok = main_->convertColors(cv, coverage);
    if (ok && patterns_ && patterns_->first) {
        // Pattern cells have coordinates of their own, so the page's coverage set is not used for
        // them.
        patterns_->selectByMode(mode, resources, removed, nr, nullptr, PDFLayer::Selection::ByMode);
        ok = patterns_->convertColors(cv, PDFLayerList::Coverage::Ignored);
    }
    if (ok && !allInks) {
        // The resources change from here on: the page's own, so other pages keep theirs.
        DURING
        resources = ownResources(page);
        // An exception while copying the resources becomes a false result and does not skip the
        // closing of the cache.
        HANDLER
        ok = false;
        END_HANDLER
    }
    if (ok && !allInks) {
        // This must follow the conversion: convertColors inserts knock-out squares only under
        // images that do not overprint, and setting overprint earlier would suppress them. When
        // mapping onto "All" no plate loses its ink, so neither step runs.
        overprintConverted(doc, resources, coverage);
        overprintShadingPatterns(doc, resources);
    }
    pdfEndCopyCache();
    return ok;
}

// The page's shading patterns overprint. Other pages may draw the same patterns: the page's
// Pattern dictionary and the patterns in it (with their ExtGStates) become copies of its own.
void PDFPage::overprintShadingPatterns(CosDoc doc, CosObj resources) {
    CosObj patterns = CosObjGetType(resources) == CosDict
                          ? CosDictGetKeyString(resources, "Pattern")
                          : CosNewNull();
    if (CosObjGetType(patterns) != CosDict)
        return;
    // The new dictionary is direct or indirect like the old one and is filled completely before it
    // replaces it.
    CosObj own = CosNewDict(doc, CosObjIsIndirect(patterns), pdfDictSize(patterns));
    for (const PDFEntry& e : pdfEntries(patterns)) {
        CosObj value = e.value;
        // Pattern type 2 is a shading pattern. Tiling patterns are entered unchanged and stay
        // shared.
        if (PDFPattern(CosNameValue(e.key), value).getPatternType() == 2 &&
            CosObjGetType(value) == CosDict) {
            value = pdfCopyDict(doc, value);
            CosObj gs = CosDictGetKeyString(value, "ExtGState");
            // Copying the pattern leaves an indirect ExtGState shared with the original, and
            // setOverprint would then change both.
            if (CosObjGetType(gs) == CosDict && CosObjIsIndirect(gs))
                CosDictPutKeyString(value, "ExtGState", pdfCopyDict(doc, gs));
            PDFPattern(CosNameValue(e.key), value).setOverprint(Overprint::On, Overprint::On);
        }
        CosDictPut(own, CosNameValue(e.key), value);
    }
    CosDictPutKeyString(resources, "Pattern", own);
}

// The converted objects overprint, so that the removed inks' plates keep what lies under them.
void PDFPage::overprintConverted(CosDoc doc, CosObj resources, PDFLayerList::Coverage coverage) {
    if (CosObjGetType(resources) != CosDict)
        return;
    CosObj gsDict = CosDictGetKeyString(resources, "ExtGState");
    if (CosObjGetType(gsDict) == CosDict && CosObjIsIndirect(gsDict)) {
        // An indirect ExtGState dictionary may be other pages' too: the page takes a copy.
        CosObj copy = CosNewDict(doc, true, pdfDictSize(gsDict) + 1);
        for (const PDFEntry& e : pdfEntries(gsDict))
            CosDictPut(copy, CosNameValue(e.key), e.value);
        CosDictPutKeyString(resources, "ExtGState", copy);
    }
    // Either finds the dictionary, by now the page's own, or makes one for a page that had none.
    gsDict = pdfDictGetOrNewDict(doc, resources, ASAtomFromString("ExtGState"),
                                 {.indirect = true, .sizeHint = 4});
    if (coverage == PDFLayerList::Coverage::Tracked) {
        static const char* const kTransparency[] = {"SMask", "ca", "CA", "BM"};
        std::vector<std::pair<ASAtom, CosObj>> entries;
        // The entries are listed first because the loop below replaces values in the same
        // dictionary.
        for (const PDFEntry& e : pdfEntries(gsDict))
            entries.emplace_back(CosNameValue(e.key), e.value);
        for (const auto& [key, value] : entries) {
            if (CosObjGetType(value) != CosDict)
                continue;
            bool has = false;
            for (const char* k : kTransparency)
                has = has || CosDictKnownKeyString(value, k);
            if (!has)
                continue;
            // The dictionary may be shared with other pages: the page's entry becomes a copy
            // without the transparency, and the layers applying it point at the copy.
            CosObj stripped = pdfCopyDict(doc, value);
            for (const char* k : kTransparency)
                CosDictRemoveKeyString(stripped, k);
            CosDictPut(gsDict, key, stripped);
            // Layers in both lists may have applied this setting. Matching is by object, not by
            // name, and the name is kept, so the content's operators still find the entry.
            for (PDFLayerList* list : {main_.get(), patterns_.get()}) {
                for (PDFLayer* l = list ? list->first : nullptr; l; l = l->next) {
                    if (!l->hasOwnGSExtParams())
                        continue;
                    const PDFGSExtParams* part = l->findGSExtParams();
                    for (int i = 0; i < part->appliedCount(); ++i)
                        if (CosObjEqual(part->applied(i), value))
                            l->ownGSExtParams()->setApplied(i, part->appliedName(i), stripped);
                }
            }
        }
    }
    CosObj gs = CosNewDict(doc, true, 3);
    // OP governs stroking and op the other painting operations, so both are needed to cover
    // strokes and fills.
    CosDictPutKeyString(gs, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    CosDictPutKeyString(gs, "OP", CosNewBoolean(doc, false, true));
    CosDictPutKeyString(gs, "op", CosNewBoolean(doc, false, true));
    int counter = 1;
    // The key is chosen against the entries present, so no existing setting is overwritten.
    const ASAtom key = pdfUniqueKey(gsDict, "go", counter);
    CosDictPut(gsDict, key, gs);
    // Applied last, on top of the settings a layer already has, so an earlier overprint entry does
    // not win. Layers without an ExtGState part inherit it from the ones before them.
    for (PDFLayer* l = main_->first; l; l = l->next)
        if (l->hasOwnGSExtParams())
            l->ownGSExtParams()->apply(key, gs, l->findMatrix());
}
