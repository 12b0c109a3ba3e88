// Annotation appearances: printable annotations and form fields print their normal appearance
// over the page, so the run converts those of its pages as forms the page paints. An appearance
// stream is never converted in place (other annotations, of pages outside the range too, may
// share it): the annotation gets an appearance dictionary of its own naming the copies.
#include <algorithm>
#include <vector>

#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

constexpr ASInt32 kAnnotHidden = 2;
constexpr ASInt32 kAnnotPrint = 4;

} // namespace

std::vector<CMMPage::Appearance> CMMPage::printedAppearances(CosObj pageObj) {
    std::vector<Appearance> out;
    pdfTry([&] {
        const CosObj annots = pdfDictGet(pageObj, "Annots");
        if (CosObjGetType(annots) != CosArray)
            return;
        for (ASTArraySize i = 0, n = CosArrayLength(annots); i < n; ++i) {
            const CosObj annot = CosArrayGet(annots, i);
            if (CosObjGetType(annot) != CosDict)
                continue;
            const ASInt32 flags = pdfGetInt(pdfDictGet(annot, "F"));
            if (!(flags & kAnnotPrint) || (flags & kAnnotHidden) ||
                pdfNameIs(pdfDictGet(annot, "Subtype"), "TrapNet"))
                continue;
            const CosObj normal = pdfDictGet(pdfDictGet(annot, "AP"), "N");
            if (CosObjGetType(normal) == CosStream) {
                out.push_back({annot, ASAtomNull, normal});
            } else if (CosObjGetType(normal) == CosDict) {
                for (const PDFEntry& e : pdfEntries(normal))
                    if (CosObjGetType(e.value) == CosStream)
                        out.push_back({annot, CosNameValue(e.key), e.value});
            }
        }
    });
    return out;
}

std::vector<CosObj> CMMPage::appearanceResources(CosObj pageObj) {
    std::vector<CosObj> out;
    for (const Appearance& a : printedAppearances(pageObj)) {
        const CosObj res = pdfDictGet(a.stream, "Resources");
        if (CosObjGetType(res) == CosDict &&
            std::none_of(out.begin(), out.end(), [&](CosObj o) { return CosObjEqual(o, res); }))
            out.push_back(res);
    }
    return out;
}

bool CMMPage::convertAppearances(int32_t index, CosObj pageObj) {
    const std::vector<Appearance> looks = printedAppearances(pageObj);
    const CosObj resources = pdfPageResources(cos_, pageObj);
    for (size_t i = 0; i < looks.size();) {
        // The appearances of one annotation: its dictionary of states is copied once.
        const CosObj annot = looks[i].annot;
        CosObj normal = CosNewNull();
        for (; i < looks.size() && CosObjEqual(looks[i].annot, annot); ++i) {
            const Appearance& a = looks[i];
            CosObj copy = CosNewNull();
            if (!convertOwnContent(a.stream, resources, Backdrop::Plain, index, &copy))
                return false;
            if (CosObjGetType(copy) != CosStream)
                continue;
            if (a.state == ASAtomNull) {
                normal = copy;
                continue;
            }
            if (CosObjGetType(normal) != CosDict)
                normal = pdfCopyDict(cos_, pdfDictGet(pdfDictGet(annot, "AP"), "N"));
            CosDictPut(normal, a.state, copy);
        }
        if (CosObjGetType(normal) == CosNull)
            continue;
        CosObj look = pdfCopyDict(cos_, pdfDictGet(annot, "AP"));
        CosDictPutKeyString(look, "N", normal);
        putForPage(index, annot, atom("AP"), look);
        ++appearanceCount_;
    }
    return true;
}
