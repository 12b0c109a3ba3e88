// Splitting a composite page that holds its separations as separation forms.
#include "pdf/doc/pdf_tool.h"

#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/pdf_sep_writer.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool_util.h"

// Turns each separation form of page n into a page of its own, groups the new pages as a set and
// deletes the composite page. Returns the number of pages made, 0 on failure or when the page has
// no such forms; without forms the document is unchanged.
int PDFTool::splitSeparationForms(int32_t n, AnyProgress* progress) {
    if (!doc_ || n < 0 || n >= numPages())
        return 0;
    std::vector<int32_t> made;
    bool ok = true;
    // A host error ends the split like any other failure: the pages made so far stay, the
    // composite page too.
    DURING
    double media[4], trim[4];
    if (!getPageBox(n, "MediaBox", media))
        E_RETURN(0);
    bool hasTrim = false;
    std::vector<PDFEntry> forms;
    {
        PageHolder page(doc_, n);
        // The plates' forms are rewritten by a reader of their own.
        if (!PageContentsRead::checkNesting(page.obj(), n, info_))
            E_RETURN(0);
        // The trim box is carried over only if the page has the key itself.
        hasTrim = dictKnown(page.obj(), "TrimBox") && getPageBox(n, "TrimBox", trim);
        // The entries are copied to a vector, so the loop below does not depend on the page being
        // held while new pages are created.
        forms = pdfEntries(pdfDictGet(pdfPageResources(getCosDoc(), page.obj()), "XObject"));
    }
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    const std::string folder = tempFolder_.osPath();
    const int64_t total = static_cast<int64_t>(forms.size());
    for (size_t k = 0; k < forms.size() && ok; ++k) {
        CosObj obj = forms[k].value;
        char name[128];
        double cmyk[4];
        if (CosObjGetType(obj) != CosStream ||
            !PDFSepWriter::getSeparationInfo(obj, name, sizeof name, cmyk))
            continue;
        // The position moves on with the pages already made: for n = 5 the calls pass 5, 6, 7,
        // which keeps the plates in the order of the forms.
        const int32_t at = createPage(media, n + static_cast<int32_t>(made.size()));
        ok = at >= 0 && (!hasTrim || setPageBox(at, "TrimBox", trim)) &&
             setPageSeparation(at, name, cmyk);
        PDFXObject form(CosNameValue(forms[k].key), obj);
        PDFSepWriter gray(folder.c_str(), nullptr);
        if (ok && !gray.convertToSeparation(form)) {
            // The form's own content refused (the page's walk reads only what the page draws).
            const char* key = pdfNameString(CosNameValue(forms[k].key));
            const std::string text =
                "page " + std::to_string(n + 1) + ": /" + (key ? key : "") + " " + gray.errorText();
            if (gray.errorText()[0])
                addMessage(kInfoError, 200, text.c_str());
            ok = false;
        }
        if (!ok)
            break;
        // The stream is taken from form after the conversion, not from obj, so that the converted
        // content is used.
        CosObj stream = form.object();
        // Resources is fetched before the form's keys are removed from the stream. Page content
        // looks up its resources in the page dictionary, so they move there.
        CosObj resources = pdfDictGet(stream, "Resources");
        PDFSepWriter::removeFormKeys(stream);
        {
            PageHolder page(doc_, at);
            if (CosObjGetType(resources) == CosDict)
                pdfDictPut(page.obj(), "Resources", resources);
            else
                pdfDictRemove(page.obj(), "Resources");
            pdfDictPut(page.obj(), "Contents", stream);
        }
        notifyPageChanged(at, PageViews::Kept);
        made.push_back(at);
        // Progress counts all XObjects, skipped ones included: with a span of 0 to 100 and four
        // entries, the first gives 25. The 64-bit product cannot overflow as a 32-bit one could.
        if (progress)
            progress->setProgress(
                static_cast<int32_t>(begin + (int64_t(end) - begin) * int64_t(k + 1) / total));
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok || made.empty())
        return 0;
    // The numbers in made hold only while the composite page is still there. Deleting page n first
    // would shift them, so the grouping comes first.
    if (!regroupSeparationPages(static_cast<int>(made.size()), made.data()) || !deletePages(n, n))
        return 0;
    return static_cast<int>(made.size());
}
