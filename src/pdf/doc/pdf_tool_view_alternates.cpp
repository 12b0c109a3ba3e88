// Low-resolution view and view alternates: images swapped for their smaller view alternates
// (the full-resolution image kept as the printing alternate) and back, replaced by them for
// good, or the view alternates stripped.
#include "pdf/doc/pdf_tool.h"

#include <cstring>
#include <memory>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cosnames;

namespace {

// Names an earlier form of the low-resolution view parked full-resolution images under.
constexpr const char* kParkedPrefix = "KRVSSav";
// Must equal the length of kParkedPrefix: restoreHighResImages cuts this many characters off to
// get the plain name back.
constexpr size_t kParkedPrefixLength = 7;

// The first key wins only if it holds a stream. Whatever the second key holds is answered as it
// is, so the caller has to test for a stream again.
CosObj viewAlternateOf(CosObj image) {
    CosObj alternate = dictGet(image, "KRVS_ViewAlternate");
    return isStream(alternate) ? alternate : dictGet(image, "DIRA_ViewAlternate");
}

// "Alternates" of exactly one dictionary holding "KRVSHighRes": a view alternate standing in.
CosObj highResEntry(CosObj image) {
    // The array must have exactly one entry, so an image with a longer list of alternates is not
    // taken for a swapped one. The null answer lets callers test the type alone.
    CosObj alternates = dictGet(image, "Alternates");
    if (CosObjGetType(alternates) != CosArray || CosArrayLength(alternates) != 1)
        return CosNewNull();
    CosObj entry = CosArrayGet(alternates, 0);
    return CosObjGetType(entry) == CosDict && dictKnown(entry, "KRVSHighRes") ? entry
                                                                              : CosNewNull();
}

// The page's images, in forms, patterns and Type 3 fonts too: the view reaches them there, so
// the way back must as well.
void readImages(PDFXObjSet& set, PDPage page) {
    set.readPage(page, {.recordUse = true});
}

using HeldPages = std::vector<std::unique_ptr<PageHolder>>;

// In a host frame: pages first..last held to the end, the images of those readPage(page) takes
// read into one set, then useImages(set, pages).
template <typename ReadPage, typename UseImages>
bool withPageImages(PDFTool& tool, PDDoc doc, int32_t first, int32_t last, ReadPage&& readPage,
                    UseImages&& useImages) {
    // The pages live in a vector declared before the set, so they outlast both the set and
    // useImages. A page that readPage refuses is still held and handed on in the list; only its
    // images are left out.
    return tool.hostFrame([&] {
        HeldPages pages;
        PDFXObjSet set(20);
        // Set before the first page is read, so that the set takes in images and no other
        // XObjects.
        set.filter = xobjIsImage;
        for (int32_t p = first; p <= last; ++p) {
            pages.push_back(std::make_unique<PageHolder>(doc, p));
            if (readPage(*pages.back()))
                readImages(set, pages.back()->get());
        }
        useImages(set, pages);
    });
}

} // namespace

// Looks at the first page only, so a view applied to later pages alone is not seen. A raised error
// counts as no.
bool PDFTool::hasLowResView() {
    if (!doc_)
        return false;
    bool has = false;
    DURING
    PageHolder page(doc_, 0);
    has = dictKnown(page.obj(), "KRVS_LowRes");
    HANDLER
    has = false;
    END_HANDLER
    return has;
}

// Collects the images of the wanted pages first, then puts each view alternate in its image's
// place, and last marks and notifies the pages. LowResView leaves a way back to the full image;
// the other use cuts it.
bool PDFTool::applyViewAlternates(DPartNode* tree, int32_t first, int32_t last, int32_t* count,
                                  AlternateUse use, PageViews views) {
    const bool view = use == AlternateUse::LowResView;
    // Takes the count when the caller wants none, so the code below can write through one
    // reference.
    int32_t ignored = 0;
    int32_t& changed = count ? *count : ignored;
    changed = 0;
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        const int32_t total = PDDocGetNumPages(doc_);
        // Indexed by page number. With a tree, records may lie anywhere in the document, so every
        // page gets a slot; without one, slots up to last are enough. Unused slots stay null.
        std::vector<std::unique_ptr<PageHolder>> table(
            static_cast<size_t>(tree ? total : std::max(last + 1, 0)));
        // Skips numbers outside the document and pages already held, so overlapping records do not
        // open a page twice.
        auto acquire = [&](int32_t p) {
            if (p >= 0 && p < static_cast<int32_t>(table.size()) && p < total && !table[p])
                table[p] = std::make_unique<PageHolder>(doc_, p);
        };
        for (int32_t p = first; p <= last; ++p)
            acquire(p);
        if (tree && tree->countRecords() >= 2) {
            // The range is relative to record 0; the same pages of every further record follow.
            int32_t base = 0, end = 0;
            if (DPartNode* record = tree->getRecord(0))
                record->getRecordRange(&base, &end);
            for (int32_t r = 1; r < tree->countRecords(); ++r) {
                DPartNode* record = tree->getRecord(r);
                int32_t start = -1, stop = -1;
                if (record)
                    record->getRecordRange(&start, &stop);
                if (start < 0)
                    continue;
                // With first 2, last 3, base 0 and a record starting at page 10, this takes pages
                // 12 and 13.
                for (int32_t i = first - base; i <= last - base; ++i)
                    acquire(start + i);
            }
        }
        PDFXObjSet set(20);
        set.filter = xobjIsImage;
        // Pages already showing the low-resolution view are passed over, since their images have
        // been swapped before.
        for (const auto& page : table)
            if (page && page->get() && !dictKnown(page->obj(), "KRVS_LowRes"))
                set.readPage(page->get(), {.saveResources = !view, .recordUse = true});
        for (int i = 0; i < set.count(); ++i) {
            PDFXObject* image = set.xobject(i);
            CosObj substitute = viewAlternateOf(image->object());
            if (!isStream(substitute))
                continue;
            CosObj attrs = CosStreamDict(substitute);
            if (!view) {
                // For good means without a link back: an entry left here could keep the full image
                // in the file and have it used for printing.
                pdfDictRemove(attrs, "Alternates");
            } else if (!dictKnown(attrs, "Alternates")) {
                // The full image is entered here before the swap below takes it out of its
                // parents, since restoreHighResImages finds it through this entry.
                CosObj entry = CosNewDict(cos, false, 3);
                CosDictPutKeyString(entry, "Image", image->object());
                // By the PDF standard, a viewer prints this alternate instead of the image shown
                // on screen.
                CosDictPutKeyString(entry, "DefaultForPrinting", CosNewBoolean(cos, false, true));
                // The mark highResEntry looks for; without it the way back would not recognise the
                // swap.
                CosDictPutKeyString(entry, "KRVSHighRes", CosNewBoolean(cos, false, true));
                CosObj alternates = CosNewArray(cos, false, 1);
                CosArrayPut(alternates, 0, entry);
                CosDictPutKeyString(attrs, "Alternates", alternates);
            }
            image->replaceInParents(substitute);
            ++changed;
        }
        for (const auto& page : table) {
            // The count is that of the whole run: one swapped image is enough for each held page
            // to be marked and notified, and with none no page is touched.
            if (!page || !page->get() || changed == 0)
                continue;
            // Only the view can be undone, so only the view leaves the mark that
            // restoreHighResImages asks for.
            if (view)
                CosDictPutKeyString(page->obj(), "KRVS_LowRes", CosNewBoolean(cos, false, true));
            PDPageNotifyContentsDidChangeEx(page->get(), views == PageViews::Redrawn);
        }
    });
}

bool PDFTool::setLowResView(int32_t first, int32_t last, int32_t* count, AlternateUse use,
                            PageViews views) {
    return applyViewAlternates(nullptr, first, last, count, use, views);
}

// Not to be undone by restoreHighResImages: the substitutes lose their "Alternates" and the pages
// get no mark.
bool PDFTool::replaceByViewAlternates(int32_t first, int32_t last, int32_t* count) {
    return applyViewAlternates(nullptr, first, last, count, AlternateUse::Replacement,
                               PageViews::Kept);
}

// Undoes the low-resolution view in either of its two forms: images parked under a prefixed name
// get their name back, and view alternates give way to the full image in their "Alternates".
bool PDFTool::restoreHighResImages(int32_t first, int32_t last, int32_t* count, PageViews views) {
    int32_t ignored = 0;
    int32_t& changed = count ? *count : ignored;
    changed = 0;
    if (!doc_)
        return false;
    // Switching the view back is no change of the document.
    NeedsSaveKept kept(doc_);
    // Decides whether a page is read and clears its mark in the same step, so the mark goes even
    // if no image comes back.
    auto lowRes = [](PageHolder& page) {
        if (!dictKnown(page.obj(), "KRVS_LowRes"))
            return false;
        pdfDictRemove(page.obj(), "KRVS_LowRes");
        return true;
    };
    return withPageImages(*this, doc_, first, last, lowRes, [&](PDFXObjSet& set, HeldPages& pages) {
        for (int i = 0; i < set.count(); ++i) {
            PDFXObject* image = set.xobject(i);
            const char* name = ASAtomGetString(image->name());
            // "KRVSSavIm3" becomes "Im3". The length test keeps a name that is nothing but the
            // prefix from turning into an empty one.
            if (std::strncmp(name, kParkedPrefix, kParkedPrefixLength) == 0 &&
                std::strlen(name) > kParkedPrefixLength) {
                const ASAtom plain = atom(name + kParkedPrefixLength);
                // Each dictionary naming the parked image is changed: the plain name is set first,
                // replacing the low-resolution image there, then the parked name goes.
                for (CosObj parent : image->parents()) {
                    CosDictPut(parent, plain, image->object());
                    CosDictRemove(parent, image->name());
                }
                ++changed;
                continue;
            }
            CosObj entry = highResEntry(image->object());
            CosObj full = dictGet(entry, "Image");
            if (isStream(full)) {
                image->replaceInParents(full);
                ++changed;
            }
        }
        if (changed > 0) {
            // A separate pass, because dropping "Alternates" during the swaps would hide the full
            // image from another entry of the set with the same substitute.
            for (int i = 0; i < set.count(); ++i) {
                PDFXObject* image = set.xobject(i);
                // The substitute returns to a plain view alternate.
                if (CosObjGetType(highResEntry(image->object())) == CosDict)
                    pdfDictRemove(image->object(), "Alternates");
            }
            // Goes to all held pages once something changed, including those that did not carry
            // the mark.
            for (const auto& page : pages)
                PDPageNotifyContentsDidChangeEx(page->get(), views == PageViews::Redrawn);
        }
    });
}

// Strips the links to smaller versions from images on all pages of the range, marked or not, then
// settles "Alternates" so that one image remains.
bool PDFTool::removeViewAlternates(int32_t first, int32_t last, int32_t* count) {
    int32_t ignored = 0;
    int32_t& changed = count ? *count : ignored;
    changed = 0;
    if (!doc_)
        return false;
    auto every = [](PageHolder&) { return true; };
    return withPageImages(*this, doc_, first, last, every, [&](PDFXObjSet& set, HeldPages&) {
        for (int i = 0; i < set.count(); ++i) {
            PDFXObject* image = set.xobject(i);
            CosObj obj = image->object();
            // Either key may be present. An image with both adds two to the count.
            for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate"}) {
                if (dictKnown(obj, key)) {
                    pdfDictRemove(obj, key);
                    ++changed;
                }
            }
            if (!dictKnown(obj, "Alternates"))
                continue;
            CosObj printing =
                pdfUsePrintingAlternate(image->name(), obj, CosNewNull(), AlternateEntry::Left);
            // No printing alternate, or the image itself as one: the image stays and only its list
            // goes.
            if (CosObjGetType(printing) == CosNull || CosObjEqual(printing, obj)) {
                pdfDictRemove(obj, "Alternates");
                ++changed;
            } else {
                image->replaceInParents(printing);
                // Keeps the set's entry in step with the object its parents now name.
                image->setObject(printing);
            }
        }
    });
}
