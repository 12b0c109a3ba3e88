// The pages the versioning window shows: the master and compared views (base and version part
// of one page), the overlays of the display types and the highlight page of what a version
// paints at 0 %.
#include <algorithm>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/version_options.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_page.h"
#include "tools/versioning/vers_engine.h"

namespace {

// Display types 3 to 6 have one cached overlay each.
int versOverlaySlot(int type) {
    // Types 3, 4, 5 and 6 take slots 0 to 3, so type 5 lands in slot 2. Any other type gives -1,
    // which cachedOverlay() answers with null.
    return type >= 3 && type <= 6 ? type - 3 : -1;
}

// True unless the layer paints only white: every tint 0, every gray or RGB component 1, Lab
// L 100 with a and b 0; images and shadings by their own test.
bool versIsNotWhiteLayer(void*, PDFLayer* layer) {
    // The layers this test accepts are the ones buildHighlightPage() deletes, so false means that
    // a layer stays. An unpainted layer is therefore kept in the model.
    if (!layer || !layer->isPainted())
        return false;
    return !(layer->paintsWhite(false) || layer->isWhiteImage());
}

} // namespace

// Drops the views of the sides named in `which` together with the overlays that show those sides,
// so that a later request for the same page builds them anew. Pointers that getViewDocument() or
// getHighlightDocument() gave out for them are dead afterwards.
void VersEngine::freeViews(ViewPages which) {
    const auto [master, compared] = which;
    if (master) {
        masterView_.reset();
        masterViewPage_ = -1;
        for (int type : {3, 5})
            overlays_[versOverlaySlot(type)].reset();
        // Without a base file the type 4 overlay lays the compared version over the master's base
        // part, so it depends on both sides. With a base file the base page lies below instead,
        // and the overlay outlives a change of the master view.
        if (!hasBaseFile())
            overlays_[versOverlaySlot(4)].reset();
    }
    if (compared) {
        comparedView_.reset();
        comparedViewPage_ = -1;
        for (int type : {4, 6})
            overlays_[versOverlaySlot(type)].reset();
    }
    // Keeps the rule that an empty slot carries page -1, for the slots emptied above as well as
    // for those that were never filled.
    for (int k = 0; k < 4; ++k)
        if (!overlays_[k])
            overlayPages_[k] = -1;
}

// Makes a two-page document from one source page. Without a base file, page 0 is the base part and
// page 1 the version part. Each page is copied from a finished part if that part reaches this
// page, otherwise from the whole document. A page out of range, a failed copy or a failed
// reduction gives null.
std::unique_ptr<PDFTool> VersEngine::buildView(int source, int page, const char* target) {
    if (!isOpen(source))
        return nullptr;
    Entry& e = entries_[static_cast<size_t>(source)];
    PDFTool* doc = e.document;
    if (page < 0 || page >= doc->numPages())
        return nullptr;
    const bool separate = hasBaseFile();
    // With nothing built yet, `first` and `second` are both the whole document, and the two copies
    // differ only after makeVersion() below. With a base file, applied settings and no base part,
    // a finished version part serves for both pages.
    PDFTool* first = doc;
    if (e.basePart && page < e.basePart->numPages())
        first = e.basePart;
    else if (separate && applySettings_ && e.versionPart && page < e.versionPart->numPages())
        first = e.versionPart;
    PDFTool* second = first;
    const bool versionWanted = !separate || applySettings_;
    if (e.versionPart && versionWanted && page < e.versionPart->numPages())
        second = e.versionPart;
    else if (e.basePart || separate)
        second = doc;
    auto view = std::make_unique<PDFTool>(*first, FilePath(target), page, page, nullptr, nullptr,
                                          true);
    // The order of the copies fixes the page numbers the callers use: 0 for the first, 1 for the
    // second. Index 2 stays free for the page that buildHighlightPage() appends.
    bool ok = !errorPending() && view->numPages() == 1 &&
              view->addPage(second, page, page, nullptr, nullptr, PDFTool::kOwnCopyCache) &&
              view->numPages() == 2;
    // A part not built yet is made here for this page alone.
    if (ok && lastInks_ && lastOptions_) {
        // Needs inks and options from an earlier buildViewPages() call; without them the pages
        // stay as copied. A page taken from a finished part is not reduced again.
        PDFToolX reducer(*view);
        if (ok && first == doc && !e.basePart)
            ok = reducer.makeVersion(0, 0, *lastOptions_, *lastInks_, PDFToolX::VersionRole::Base,
                                     e.name.c_str(), -1, nullptr, nullptr);
        if (ok && second != e.versionPart && versionWanted && !e.versionPart)
            ok =
                reducer.makeVersion(1, 1, *lastOptions_, *lastInks_, PDFToolX::VersionRole::Version,
                                    e.name.c_str(), -1, nullptr, nullptr);
    }
    return ok && !errorPending() ? std::move(view) : nullptr;
}

// Takes over changed inks and options first, then builds the wanted views that are missing or show
// another page. With neither side wanted it only hands over the inks and options. True does not
// promise a compared view: if that document is not open the view stays null, so callers have to
// test it.
bool VersEngine::buildViewPages(int page, SColTable* inks, const VersionOptions* options,
                                ViewPages which) {
    const auto [buildMaster, buildCompared] = which;
    const bool oneFile = (mode_ & 2) != 0;
    // In one-file mode the versions follow each other in the master document. With 4 pages per
    // version, page 9 is compared with page 9 % 4 = 1 of the first version, and both come from the
    // master document.
    const int g = oneFile ? page % pagesPerVersion_ : page;
    const int side = oneFile ? masterIndex_ : comparedIndex_;
    // A view starts with an empty list; handing over inks and options alone (the settings
    // model does so in the middle of its runs) leaves the run's messages as they are.
    if (messages_ && (buildMaster || buildCompared))
        messages_->clear();
    // Own copies are kept, so that the next call can tell whether the caller's table or options
    // changed in the meantime. Both views were made with the old values and have to go.
    if (inks && (!lastInks_ || !inks->isEqual(*lastInks_))) {
        lastInks_ = std::make_unique<SColTable>(*inks);
        freeViews(kBothViews);
    }
    if (options && (!lastOptions_ || *options != *lastOptions_)) {
        lastOptions_ = std::make_unique<VersionOptions>(*options);
        freeViews(kBothViews);
    }
    if (!isOpen(masterIndex_))
        return false;
    // A page change drops just the side concerned. In one-file mode, stepping from page 5 to page
    // 9 with 4 pages per version leaves `g` at 1, so the master view is used again.
    if (buildMaster && masterView_ && masterViewPage_ != g)
        freeViews({.master = true});
    if (buildMaster && !masterView_) {
        masterView_ = buildView(masterIndex_, g, "Master");
        if (!masterView_)
            return false;
        masterViewPage_ = g;
    }
    if (buildCompared && comparedView_ && comparedViewPage_ != page)
        freeViews({.compared = true});
    if (buildCompared && !comparedView_ && isOpen(side)) {
        comparedView_ = buildView(side, page, "Version");
        if (!comparedView_)
            return false;
        comparedViewPage_ = page;
    }
    return true;
}

// Copies the lower page into a new one-page document and places the second page on top of it,
// moved by the matrix from trimAlignment(). The caller owns the result.
std::unique_ptr<PDFTool> VersEngine::overlayPages(PDFTool* document, int page, PDFTool* document2,
                                                  int page2, Spots spots) {
    if (!document || !document2 || page < 0 || page >= document->numPages() || page2 < 0 ||
        page2 >= document2->numPages())
        return nullptr;
    // Errors already in the list must not fail this overlay, so only an increase over this count
    // is taken as a failure.
    const int errorsBefore = messages_ ? messages_->errors() : 0;
    auto out = std::make_unique<PDFTool>(*document, FilePath(), page, page, nullptr, nullptr, true);
    double matrix[6];
    trimAlignment(*out, 0, *document2, page2, matrix);
    bool ok = out->numPages() == 1 && out->encloseContents(0) &&
              out->placePage(0, document2, page2, nullptr, matrix, nullptr, nullptr, nullptr,
                             PDFTool::kOwnCopyCache, nullptr, PDFTool::Stacking::OnTop, nullptr,
                             multiply_ && applySettings_ ? "Multiply" : nullptr,
                             PDFTool::FormCache::Bypass);
    // The mapping runs on the finished overlay, so it covers the inks of both pages in one go.
    if (ok && spots == Spots::Mapped && lastInks_ && lastInks_->countMapped(false) > 0) {
        int mapped = 0;
        ok = out->mapSpotColors(*lastInks_, &mapped, 0, 0);
    }
    if (!ok || (messages_ && messages_->errors() > errorsBefore))
        return nullptr;
    return out;
}

// Keeps one overlay for each type and compares nothing but the page. Other documents, inks or
// settings for the same page do not cause a rebuild; they need the slot emptied first, as
// freeViews() does. A failed build leaves page -1, so the next request tries again.
PDFTool* VersEngine::cachedOverlay(int type, int page, PDFTool* under, int underPage, PDFTool* top,
                                   int topPage, Spots spots) {
    const int slot = versOverlaySlot(type);
    if (slot < 0)
        return nullptr;
    if (!overlays_[slot] || overlayPages_[slot] != page) {
        overlays_[slot] = overlayPages(under, underPage, top, topPage, spots);
        overlayPages_[slot] = overlays_[slot] ? page : -1;
    }
    return overlays_[slot].get();
}

// `page` goes in as the page of the set and comes out as the page within the returned document.
// The engine keeps ownership of that document. A null result can leave `page` already changed, so
// its value counts only together with a document.
PDFTool* VersEngine::getViewDocument(int displayType, int* page) {
    if (!page)
        return nullptr;
    const int requested = *page;
    const bool oneFile = (mode_ & 2) != 0;
    const int c = oneFile ? requested % pagesPerVersion_ : requested;
    const int side = oneFile ? masterIndex_ : comparedIndex_;
    PDFTool* master = document(masterIndex_);
    if (!hasBaseFile()) {
        if (!master)
            return nullptr;
        const bool needsMaster = displayType == 3 || displayType == 4 || displayType == 5;
        const bool needsCompared = displayType == 4 || displayType == 6;
        if (displayType == 1) {
            *page = c;
            return master;
        }
        // The compared side is addressed by its real page number, so `page` stays as it came, in
        // one-file mode too.
        if (displayType == 2)
            return document(side);
        if (displayType >= 3 && displayType <= 6 &&
            !buildViewPages(requested, nullptr, nullptr,
                            {.master = needsMaster, .compared = needsCompared}))
            return nullptr;
        *page = 0;
        switch (displayType) {
        case 3:
            // Both layers come from the same two-page view: its version part, page 1, over its own
            // base part, page 0.
            return masterView_ ? cachedOverlay(3, requested, masterView_.get(), 0,
                                               masterView_.get(), 1, Spots::Kept)
                               : nullptr;
        case 4:
            return masterView_ && comparedView_ ? cachedOverlay(4, requested, masterView_.get(), 0,
                                                                comparedView_.get(), 1, Spots::Kept)
                                                : nullptr;
        case 5:
            return masterView_.get();
        case 6:
            return comparedView_.get();
        default:
            return comparedView_.get();
        }
    }
    // A set with a base file shows the version parts over the base file's page.
    PDFTool* base = document(baseIndex_);
    if (!base)
        return nullptr;
    // Here the lower page is page `c` of the base file, not a base part cut out of a version.
    switch (displayType) {
    case 1:
        *page = c;
        return master;
    case 2:
        return document(side);
    case 3:
    case 4: {
        const int source = displayType == 3 ? masterIndex_ : side;
        const int sourcePage = displayType == 3 ? c : requested;
        PDFTool* doc = document(source);
        if (!doc)
            return nullptr;
        PDFTool* top = doc;
        int topPage = sourcePage;
        const Spots spots = applySettings_ ? Spots::Kept : Spots::Mapped;
        if (applySettings_) {
            if (versionPart(source)) {
                // A finished version part is addressed with the page number of its document, so
                // `topPage` stands. The view built in the other branch holds one source page only,
                // with the version part at index 1.
                top = versionPart(source);
            } else {
                if (!buildViewPages(requested, nullptr, nullptr,
                                    {.master = displayType == 3, .compared = displayType == 4}))
                    return nullptr;
                top = displayType == 3 ? masterView_.get() : comparedView_.get();
                topPage = 1;
            }
        }
        *page = 0;
        return top ? cachedOverlay(displayType, requested, base, c, top, topPage, spots) : nullptr;
    }
    case 5:
    case 6: {
        if (!buildViewPages(requested, nullptr, nullptr,
                            {.master = displayType == 5, .compared = displayType == 6}))
            return nullptr;
        PDFTool* view = displayType == 5 ? masterView_.get() : comparedView_.get();
        *page = 0;
        return view ? cachedOverlay(displayType, requested, base, c, view, 0, Spots::Kept)
                    : nullptr;
    }
    default:
        return nullptr;
    }
}

// Odd display types ask for the master side, even ones for the compared side. The highlight page
// is appended to the view at index 2 on first use and is dropped with it. While the view still has
// two pages the result is null, and the next call tries again.
PDFTool* VersEngine::getHighlightDocument(int displayType, int* page) {
    if (!highlight_ || !page)
        return nullptr;
    const bool forMaster = (displayType & 1) != 0;
    if (!buildViewPages(*page, nullptr, nullptr, {.master = forMaster, .compared = !forMaster}))
        return nullptr;
    PDFTool* view = forMaster ? masterView_.get() : comparedView_.get();
    if (!view)
        return nullptr;
    if (view->numPages() == 2)
        buildHighlightPage(forMaster, *page);
    if (view->numPages() <= 2)
        return nullptr;
    *page = 2;
    return view;
}

// Reads the source page into a layer model, removes what paints visibly and writes the rest in the
// highlight colour on a new page of the view. Without a version ink (layer 1) in the inks taken
// over there is nothing to look for.
bool VersEngine::buildHighlightPage(bool forMaster, int page) {
    PDFTool* target = forMaster ? masterView_.get() : comparedView_.get();
    const bool oneFile = (mode_ & 2) != 0;
    const int index = forMaster || oneFile ? masterIndex_ : comparedIndex_;
    const int sourcePage = oneFile ? page % pagesPerVersion_ : page;
    PDFTool* source = !hasBaseFile() && versionPart(index) ? versionPart(index) : document(index);
    if (!target || !source || sourcePage < 0 || sourcePage >= source->numPages() || !lastInks_ ||
        lastInks_->countLayer(1) <= 0)
        return false;
    bool ok = false;
    // An exception raised by the PDF library in this block ends in HANDLER and becomes a plain
    // false.
    DURING
    PageHolder from(source->getPDDoc(), sourcePage);
    PDFPage model(target->getResourceFolder().osPath().c_str(), 1, 1);
    ok = model.setPage(from.get()) && model.parseContents(dictGet(from.obj(), "Contents"));
    if (ok) {
        // What remains paints at 0 %: the objects a version would knock out unseen.
        if (model.layers()->selectIf(versIsNotWhiteLayer, nullptr, PDFLayer::ClipLayers::Skipped))
            model.layers()->removeSelected(true);
        model.removeEmptyGroups(PDFLayer::InnerLists::Cleaned);
        double media[4] = {0, 0, 0, 0}, trim[4] = {0, 0, 0, 0};
        source->getPageBox(sourcePage, "MediaBox", media);
        source->getPageBox(sourcePage, "TrimBox", trim);
        // The new page takes the boxes of the source page, so that both cover the same area. It
        // has to land at index 2, where getHighlightDocument() points its caller.
        const int32_t made = target->createPage(media, 1);
        ok = made == 2 && target->setPageBox(made, "TrimBox", trim);
        // If no layer is left, the page stays blank and still counts as built.
        if (ok && model.layers()->first) {
            PageHolder into(target->getPDDoc(), made);
            ok = model.writeLayersInColour(into.get(), target->getResourceFolder().osPath().c_str(),
                                           highlightColour_, 3, PageViews::Kept);
        }
    }
    model.reset();
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

// Adds a copy of each version ink, set to be ignored in output, to the caller's table. The copies
// belong to that table, and the engine's own inks keep their output setting.
void VersEngine::addHiddenInks(SColTable* table) const {
    if (!table || !hideVersionInks_ || !lastInks_)
        return;
    for (int k = 0; k < lastInks_->getCount(); ++k) {
        const SColor* ink = lastInks_->at(k);
        if (!ink || ink->getLayer() != 1)
            continue;
        auto hidden = std::make_unique<SColor>(*ink, true);
        hidden->setOutput(kOutputIgnore);
        table->add(std::move(hidden));
    }
}
