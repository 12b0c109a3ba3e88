// Separations to composite: every set of pre-separated pages becomes one page that paints the
// separations as forms in Separation colour spaces of their inks, one over the other, with the
// record of which form belongs to which ink under "KRVS_Tools" "Separations".
#include "pdf/doc/pdf_tool.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/s_color.h"
#include "pdf/content/pdf_sep_writer.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/separation_sets.h"

namespace {

// The string is written with a fixed length of 9 further down; a version of another length needs
// that number changed too.
constexpr const char* kSeparationsVersion = "21.00.018";

std::string numbered(const char* prefix, int32_t n) {
    return prefix + std::to_string(n);
}

} // namespace

// Makes one composite page from each separation set, in page order. First the separated pages are
// checked, then for each set the plates become forms, the surplus pages are deleted and the
// remaining page is rebuilt. count may be null and counts finished sets; sets finished before a
// failure stay composite. A document without separated pages gives true and 0.
bool PDFTool::SepsToComp(int32_t* count, const InkLookup& lookup, PlateSet plates) {
    if (count)
        *count = 0;
    if (!doc_)
        return false;
    bool ok = true;
    try {
        DURING
        CosDoc cos = PDDocGetCosDoc(doc_);
        int32_t n = PDDocGetNumPages(doc_);
        std::vector<int32_t> list(static_cast<size_t>(n) + 1);
        // Four CMYK values per plate of the current set, reused for the next set. The composed
        // thumbnail reads them by the same index as the views.
        std::vector<double> colours(4 * (static_cast<size_t>(n) + 1));
        // A plate whose content the page's walk refuses (damaged, cycling, nesting too deep)
        // refuses the run before any set is made composite.
        for (int32_t p = 0; p < n; ++p)
            if (isSeparatedPage(p) && !checkPagesRead(p, p))
                E_RETURN(false);
        bool found = false;
        for (int32_t p = 0; p < n && ok; ++p) {
            if (!isSeparatedPage(p))
                continue;
            const int k = getSeparationPages(p, list.data(), plates);
            found = true;
            std::string content;
            std::vector<std::unique_ptr<PDFViewImage>> views(k);
            CosObj resources = CosNewDict(cos, true, 2);
            CosObj procSet = CosNewArray(cos, false, 1);
            CosArrayPut(procSet, 0, CosNewName(cos, false, atom("PDF")));
            CosDictPutKeyString(resources, "ProcSet", procSet);
            CosObj xobjects = CosNewDict(cos, true, k);
            CosDictPutKeyString(resources, "XObject", xobjects);
            CosObj separations = CosNewArray(cos, false, k);
            for (int i = 0; i < k && ok; ++i) {
                const int32_t s = list[i];
                double* cmyk = &colours[4 * static_cast<size_t>(i)];
                char name[128];
                const bool known = getPageSeparation(s, name, cmyk);
                std::unique_ptr<SColor> ink;
                // The lookup is asked only when the page has a name without a known colour.
                if (!known && lookup && name[0])
                    ink = lookup(name);
                // With neither source, the ink is made from the fallback values of
                // getPageSeparation and the user is warned.
                if (!known && !ink)
                    addMessage(kInfoWarning, 221, name);
                if (!ink) {
                    ink = std::make_unique<SColor>(name, 0, 4, cmyk, -1.0);
                } else if (ink->getComponentCount() >= 5) {
                    // An ink with five or more components is reduced to its CMYK values, which
                    // also go to the thumbnail's colours.
                    ink->getCMYK(cmyk);
                    ink->setCMYK(cmyk);
                }
                if (!ink->makeColorSpace(cos) || !ink->getColorSpace()) {
                    ok = false;
                    break;
                }
                PDFCSpace* space = ink->getColorSpace();
                space->setName(atom(numbered("csp", s).c_str()));
                // The page's thumbnail has to exist before the view is read from it. A plate
                // without one leaves its slot in views null, and the set then gets no composed
                // thumbnail.
                createThumbnails(s, s, Thumbnails::Kept, nullptr, nullptr);
                PageHolder page(doc_, s);
                bool hasView = false;
                auto view = std::make_unique<PDFViewImage>(page.obj(), &hasView, false);
                if (hasView)
                    views[i] = std::move(view);
                PDFSepWriter writer(tempFolder_.getUtf8().c_str(), space);
                CosObj form = writer.makePageForm(page.get());
                ok = CosObjGetType(form) == CosStream;
                if (!ok) {
                    if (writer.errorText()[0]) {
                        const std::string text =
                            "page " + std::to_string(s + 1) + ": " + writer.errorText();
                        addMessage(kInfoError, 200, text.c_str());
                    }
                    break;
                }
                // The page number makes the name unique within the set: page 3 gives "Fm3". It is
                // the number before the deletions below.
                const std::string formName = numbered("Fm", s);
                CosDictPutKeyString(xobjects, formName.c_str(), form);
                // The forms are drawn in the order of the list, so a later plate is painted over
                // the earlier ones.
                content += "/" + pdfNameSyntax(formName.c_str()) + " Do\n";
                CosObj entry = CosNewDict(cos, false, i == 0 ? 3 : 2);
                CosDictPutKeyString(entry, "ColorSpace", pdfCopyObject(cos, space->object()));
                CosDictPutKeyString(entry, "XObject",
                                    CosNewName(cos, false, atom(formName.c_str())));
                // Only the first entry of the record carries the version.
                if (i == 0)
                    CosDictPutKeyString(entry, "Version",
                                        CosNewString(cos, false, kSeparationsVersion, 9));
                CosArrayPut(separations, i, entry);
            }
            if (!ok)
                break;
            // The other separation pages go, run by run of consecutive numbers; later entries
            // follow each deletion down.
            int32_t composite = p;
            // For the list 0, 4, 5, 8 the first pass deletes 4 to 5 and lowers 8 to 6, and the
            // second deletes 6. Entry 0 is the page that stays. A set can also list pages before
            // it, and deleting those moves the composite page down as well.
            for (int i = 1; i < k;) {
                int j = i;
                while (j + 1 < k && list[j + 1] == list[j] + 1)
                    ++j;
                const int32_t a = list[i], b = list[j];
                if (!deletePages(a, b)) {
                    ok = false;
                    break;
                }
                const int32_t removed = b - a + 1;
                for (int r = j + 1; r < k; ++r)
                    if (list[r] > b)
                        list[r] -= removed;
                if (composite > b)
                    composite -= removed;
                i = j + 1;
            }
            if (!ok)
                break;
            // The total shrinks by the deleted pages, and p is set to the composite page so that
            // the loop goes on with the page behind it. Eight pages less a set of four leave 5.
            n -= k - 1;
            p = composite;
            PageHolder page(doc_, p);
            CosObj pageObj = page.obj();
            // Without these keys isSeparatedPage no longer reports the page, so another run does
            // not take it for a plate.
            pdfDictRemove(pageObj, "SeparationInfo");
            pdfDictRemove(pageObj, "PlateColor");
            if (sepSets_)
                sepSets_->pageChanged(pageObj);
            // The old thumbnail shows a single plate and goes even if no new one can be composed.
            pdfDictRemove(pageObj, "Thumb");
            bool allViews = k > 0;
            std::vector<PDFViewImage*> viewList;
            for (const auto& v : views) {
                allViews = allViews && v;
                viewList.push_back(v.get());
            }
            if (allViews) {
                // The first view is copied as the base of the result, and composeRGB combines the
                // plates with their colours in it.
                PDFViewImage thumb(*views[0]);
                thumb.composeRGB(k, viewList.data(), colours.data());
                CosObj image = thumb.write(cos);
                if (CosObjGetType(image) == CosStream)
                    CosDictPutKeyString(pageObj, "Thumb", image);
            }
            CosDictPutKeyString(pageObj, "Resources", resources);
            // The tools record is new, so whatever the plate had under "KRVS_Tools", such as
            // "Screening", is dropped.
            CosObj tools = CosNewDict(cos, true, 1);
            CosDictPutKeyString(tools, "Separations", separations);
            CosDictPutKeyString(pageObj, "KRVS_Tools", tools);
            CosDictPutKeyString(pageObj, "Contents",
                                pdfNewTextStream(cos, content, StreamPacking::Plain));
            // The host is told last, when the resources, record and content of the page are in
            // place.
            PDPageNotifyContentsDidChangeEx(page.get(), true);
            if (count)
                ++*count;
        }
        if (ok && found) {
            CosObj root = CosDocGetRoot(cos);
            if (CosObjGetType(root) == CosDict) {
                // Page labels are tied to page indexes, which the deletions have shifted. The keys
                // are removed only after a complete run that found at least one set.
                pdfDictRemove(root, "PageLabels");
                pdfDictRemove(root, "JT");
            }
        }
        HANDLER
        reportPDFLibError(ERRORCODE);
        return false;
        END_HANDLER
    } catch (const std::exception&) {
        // C++ exceptions, such as a failed allocation, do not pass through the host's handler
        // above and are reported here.
        addMessage(kInfoError, 3, "PDFTool::SepsToComp");
        return false;
    }
    return ok;
}
