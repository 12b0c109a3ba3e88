// Composite to separations: each composite page becomes one page per ink it paints, carrying
// the separation information of pre-separated PDF and a label "<n> - <ink>".
#include "pdf/doc/pdf_tool_x.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/separation_sets.h"
#include "pdf/doc/version_options.h"

namespace {

// Moves the progress object's span to the part done..done+part of total of the saved span.
class SubSpan {
public:
    SubSpan(AnyProgress* progress, int32_t begin, int32_t end)
        : progress_(progress), begin_(begin), end_(end) {}
    void at(int64_t done, int64_t total) const {
        if (progress_ && total > 0)
            progress_->setProgress(begin_ + static_cast<int32_t>((end_ - begin_) * done / total));
    }

private:
    AnyProgress* progress_;
    int32_t begin_;
    int32_t end_;
};

// The catalog entries that deleting pages reduces or drops (page labels, outlines, structure
// tree), kept as they were when the guard was made, and put back by restore().
class CatalogEntries {
public:
    explicit CatalogEntries(CosDoc doc) : doc_(doc) {
        if (!doc_)
            return;
        pdfTry([&] {
            CosObj root = CosDocGetRoot(doc_);
            for (const char* key : kKeys) {
                CosObj value = pdfDictGet(root, key);
                // The labels are edited in place: a deep copy keeps them as they were.
                if (!std::strcmp(key, "PageLabels") && CosObjGetType(value) != CosNull)
                    value = pdfCloneObject(doc_, value);
                values_.push_back(value);
            }
        });
    }
    void restore() {
        if (!doc_ || values_.size() != std::size(kKeys))
            return;
        pdfTry([&] {
            CosObj root = CosDocGetRoot(doc_);
            for (size_t k = 0; k < values_.size(); ++k) {
                if (CosObjGetType(values_[k]) == CosNull)
                    pdfDictRemove(root, kKeys[k]);
                else
                    pdfDictPut(root, kKeys[k], values_[k]);
            }
        });
    }

private:
    static constexpr const char* kKeys[] = {"PageLabels", "Outlines", "StructTreeRoot"};
    CosDoc doc_;
    std::vector<CosObj> values_;
};

bool isOneComponentSpot(CosObj shading) {
    PDFCSpace space;
    space.read(ASAtomNull, dictGet(shading, "ColorSpace"));
    return space.kind() == PDFCSpace::kSeparation ||
           (space.kind() == PDFCSpace::kDeviceN && space.components() == 1);
}

} // namespace

int PDFToolX::CompDocToSeps(AnyProgress* progress, AnyAbort* abort) {
    return CompDocToSeps(progress, abort, CompositePages::Replaced);
}

int PDFToolX::CompDocToSeps(AnyProgress* progress, AnyAbort* abort, CompositePages composite) {
    const bool keepComposite = composite == CompositePages::Kept;
    if (!getPDDoc())
        return 0;
    int made = 0;
    // Each composite page's plates become one set: the sets are read once for the run.
    SeparationSetsRun sets(*this);
    // What each plate's resources share with the other pages is read once for the run too,
    // the record following the pages the run inserts and deletes; each page a step worked on
    // is read again when next asked.
    PageReachRun reach(*this);
    // What deleting pages takes from the catalog, given back when the run is refused.
    CatalogEntries catalog(getCosDoc());
    try {
        const int32_t n = numPages();
        // A damaged page refuses the run before any page changes.
        if (n > 0 && !checkPagesRead(0, n - 1))
            return 0;
        // Each page of the document as it was gets its share of the span.
        ProgressSpan span(progress, n);
        if (n > 0)
            removePostScriptXObjects(0, n - 1);
        // Every composite page stays where it is while the run goes on; its separation pages
        // follow it. Only a run that succeeds (or stops at an abort) removes the composites
        // it separated, so a refused run can take back exactly the pages it made.
        struct Done {
            int32_t page;  // where the composite page stands now
            int32_t added; // pages after it that the run made
            bool separated;
        };
        std::vector<Done> done;
        bool ok = true;
        bool aborted = false;
        int32_t offset = 0;
        for (int32_t i = 0; i < n && ok && !aborted; ++i) {
            const int32_t p = i + offset;
            span.enter(i, 1);
            if (progress)
                progress->setProgress(span.valueAt(i));
            const int32_t before = numPages();
            // The step may edit the composite page before it copies it.
            reach.pageDone(p);
            int b = 0;
            if (hasSeparations(p)) {
                // The split deletes the page it splits: it splits a copy behind the page.
                ok = insertPage(this, p, p) >= 0;
                if (ok) {
                    unshareForms(p, p + 1);
                    unshareIndexedImages(p, p + 1);
                    b = splitSeparationForms(p + 1, progress);
                }
            } else if (!isSeparatedPage(p)) {
                b = separatePage(p, progress, CompositePages::Kept);
            }
            const int32_t added = numPages() - before;
            for (int32_t k = p; k <= p + added; ++k)
                reach.pageDone(k);
            done.push_back({p, added, b > 0});
            offset += added;
            if (!ok || hasErrors())
                ok = false;
            else if (b > 0)
                made += b;
            if (progress)
                progress->setProgress(span.valueAt(i + 1));
            aborted = isAborted(abort);
        }
        if (!ok) {
            // Refused: the pages made go again, the composites were never touched.
            std::vector<std::pair<int32_t, int32_t>> made;
            for (auto d = done.rbegin(); d != done.rend(); ++d)
                if (d->added > 0)
                    made.emplace_back(d->page + 1, d->page + d->added);
            deletePageRuns(made);
            catalog.restore();
            return 0;
        }
        if (!keepComposite) {
            std::vector<int32_t> composites;
            for (const Done& d : done)
                if (d.separated)
                    composites.push_back(d.page);
            deletePageList(composites);
        }
        if (aborted)
            return made;
        // Labels: a separation set takes the running number and its plate names; a page left
        // composite takes the number alone and shares it with the set after it.
        const int32_t count = numPages();
        std::vector<int32_t> set(static_cast<size_t>(std::max(count, 1)));
        int32_t g = 1;
        for (int32_t j = 0; j < count;) {
            if (isSeparatedPage(j)) {
                const int m =
                    std::max(1, getSeparationPages(j, set.data(), PDFTool::PlateSet::MayGuess));
                for (int32_t k = j; k < j + m && k < count; ++k) {
                    char plate[256] = "";
                    getPageSeparation(k, plate, nullptr);
                    const std::string label = std::to_string(g) + " - " + plate;
                    addPageLabel(k, 0, "", label.c_str());
                }
                j += m;
                ++g;
            } else {
                addPageLabel(j, 0, "", std::to_string(g).c_str());
                ++j;
            }
        }
    } catch (const ASHostError& e) {
        reportPDFLibError(e.code());
    } catch (...) {
        addMessage(kInfoError, 3, "PDFToolX::CompDocToSeps");
    }
    return made;
}

void PDFToolX::dropVersionFailureNote() {
    AnyInfo* info = getInfo();
    const int n = info ? info->count() : 0;
    if (n < 2)
        return;
    uint16_t last = 0, before = 0;
    info->getMessage(n - 1, nullptr, &last);
    info->getMessage(n - 2, nullptr, &before);
    // The codes of "device-independent or RGB colours are used" and "version creation failed".
    if (last == 1810 && before == 229)
        info->removeLast();
}

int PDFToolX::separatePage(int32_t a, AnyProgress* progress, CompositePages composite) {
    const bool keepComposite = composite == CompositePages::Kept;
    VersionOptions options(0, 0, 1.0);
    options.option7 = 0;
    SColTable inks;
    if (!applyColorantInfo(a, inks) || inks.getCount() == 0) {
        inks.clear();
        getUsedColors(&inks, a, a);
    }
    // Inks that paint nothing of their own ("All", "None") make no plate.
    for (int i = inks.getCount() - 1; i >= 0; --i) {
        const char* name = inks.at(i)->getName();
        if (!name || !std::strcmp(name, "All") || !std::strcmp(name, "None") ||
            inks.at(i)->getOutput() == kOutputIgnore)
            inks.removeAt(i);
    }
    const int count = inks.getCount();
    ProgressSpan span(progress, 100);
    SubSpan sub(progress, span.begin(), span.end());

    DURING
    if (a < numPages() - 1) {
        // Later pages keep the shadings they had.
        CosDoc cos = PDDocGetCosDoc(getPDDoc());
        PageHolder page(getPDDoc(), a);
        PDFObjSet shadings(atom("Shading"), 10);
        shadings.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < shadings.count(); ++i) {
            CosObj s = shadings.at(i)->object();
            if (!isOneComponentSpot(s))
                continue;
            shadings.at(i)->replaceInParents(CosObjGetType(s) == CosStream ? pdfCopyStream(cos, s)
                                                                           : pdfCopyDict(cos, s));
        }
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    return 0;
    END_HANDLER

    int copies = 0;
    bool ok = true;
    for (int k = 0; k < count && ok; ++k) {
        ok = insertPage(this, a, a) >= 0;
        if (ok)
            ++copies;
    }
    if (ok) {
        unshareForms(a, a + count);
        unshareIndexedImages(a, a + count);
    }
    for (int k = 0; k < count && ok; ++k) {
        SColor* ink = inks.at(k);
        ink->setLayer(1);
        ok = makeVersion(a + k + 1, a + k + 1, options, inks, VersionRole::Version, nullptr, -1,
                         nullptr, nullptr);
        ink->setLayer(0);
        // A plate is made as a version of the page: the version's own closing note ("the
        // version could not be created") names nothing the user asked for; the reason before
        // it stays.
        if (!ok)
            dropVersionFailureNote();
        sub.at(3 * (k + 1), 4 * count);
    }
    std::vector<int32_t> pages;
    for (int k = 0; k < count && ok; ++k) {
        const int32_t p = a + k + 1;
        DURING
        CosDoc cos = PDDocGetCosDoc(getPDDoc());
        PageHolder page(getPDDoc(), p);
        const std::string temp = getTempFolder().osPath();
        PDFXObject form(cos, page.get(), temp.empty() ? nullptr : temp.c_str(), nullptr);
        CosObj stream = form.object();
        if (CosObjGetType(stream) != CosStream) {
            ok = false;
        } else {
            CosObj resources = dictGet(stream, "Resources");
            for (const char* key : {"Matrix", "BBox", "Type", "Subtype", "FormType", "KRVS_Sep",
                                    "KRVS_Tools", "Resources"})
                pdfDictRemove(stream, key);
            if (CosObjGetType(resources) == CosDict)
                pdfDictPut(page.obj(), "Resources", resources);
            pdfDictPut(page.obj(), "Contents", stream);
            PDPageNotifyContentsDidChangeEx(page.get(), true);
        }
        HANDLER
        reportPDFLibError(ERRORCODE);
        ok = false;
        END_HANDLER
        if (ok) {
            double cmyk[4] = {0, 0, 0, 0};
            inks.at(k)->getCMYK(cmyk);
            ok = setPageSeparation(p, inks.at(k)->getName(), cmyk);
        }
        if (ok)
            pages.push_back(p);
        sub.at(3 * count + k + 1, 4 * count);
    }
    if (ok && !pages.empty()) {
        ok = regroupSeparationPages(static_cast<int>(pages.size()), pages.data());
        if (ok && !keepComposite)
            ok = deletePages(a, a);
    }
    if (!ok) {
        if (copies > 0)
            deletePages(a + 1, a + copies);
        return 0;
    }
    return static_cast<int>(pages.size());
}
