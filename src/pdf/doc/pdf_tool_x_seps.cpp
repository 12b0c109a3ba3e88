// Composite to separations: each composite page becomes one page per ink it paints, carrying
// the separation information of pre-separated PDF and a label "<n> - <ink>".
#include "pdf/doc/pdf_tool_x.h"

#include <algorithm>
#include <cstring>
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
#include "pdf/doc/pdf_tool_util.h"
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

bool isOneComponentSpot(CosObj shading) {
    PDFCSpace space;
    space.read(ASAtomNull, dictGet(shading, "ColorSpace"));
    return space.kind() == PDFCSpace::kSeparation ||
           (space.kind() == PDFCSpace::kDeviceN && space.components() == 1);
}

} // namespace

int PDFToolX::CompDocToSeps(AnyProgress* progress, AnyAbort* abort) {
    return CompDocToSeps(progress, abort, false);
}

int PDFToolX::CompDocToSeps(AnyProgress* progress, AnyAbort* abort, bool keepComposite) {
    if (!getPDDoc())
        return 0;
    int made = 0;
    try {
        const int32_t n = numPages();
        // Each page of the document as it was gets its share of the span.
        ProgressSpan span(progress, n);
        if (n > 0)
            removePostScriptXObjects(0, n - 1);
        bool ok = true;
        bool aborted = false;
        int32_t offset = 0;
        for (int32_t i = 0; i < n && ok && !aborted; ++i) {
            const int32_t p = i + offset;
            span.enter(i, 1);
            if (progress)
                progress->setProgress(span.valueAt(i));
            int b = 0;
            if (hasSeparations(p)) {
                int32_t page = p;
                if (keepComposite) {
                    if (insertPage(this, p, p - 1) < 0) {
                        ok = false;
                        break;
                    }
                    unshareForms(p, p + 1);
                    unshareIndexedImages(p, p + 1);
                    page = p + 1;
                }
                b = splitSeparationForms(page, progress);
            } else if (!isSeparatedPage(p)) {
                b = separatePage(p, progress, keepComposite);
            }
            if (hasErrors()) {
                ok = false;
            } else if (b > 0) {
                made += b;
                offset += keepComposite ? b : b - 1;
            }
            if (progress)
                progress->setProgress(span.valueAt(i + 1));
            aborted = isAborted(abort);
        }
        if (!ok || aborted)
            return made;
        // Labels: a separation set takes the running number and its plate names; a page left
        // composite takes the number alone and shares it with the set after it.
        const int32_t count = numPages();
        std::vector<int32_t> set(static_cast<size_t>(std::max(count, 1)));
        int32_t g = 1;
        for (int32_t j = 0; j < count;) {
            if (isSeparatedPage(j)) {
                const int m = std::max(1, getSeparationPages(j, set.data(), true));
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

int PDFToolX::separatePage(int32_t a, AnyProgress* progress, bool keepComposite) {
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
        shadings.readPage(page.get(), false, true);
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
        ok = makeVersion(a + k + 1, a + k + 1, options, inks, false, nullptr, -1, nullptr, nullptr);
        ink->setLayer(0);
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
