// Version views: pages prepared for the versioning tool's comparison (private dictionary parked
// as "KRVS_Save", the compared box as crop box, PDF/X information parked, images optionally as
// placeholders) and rendered into view images; and the readers of the version information that
// version documents write.
#include "pdf/doc/pdf_tool.h"

#include <array>
#include <cstring>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The dictionary the version information is read from: the parked one first.
CosObj versionSource(CosObj page) {
    CosObj saved = dictGet(page, "KRVS_Save");
    return CosObjGetType(saved) == CosDict ? saved : dictGet(page, "KRVS_Tools");
}

void markInks(CosObj names, SColTable* table, int layer) {
    if (CosObjGetType(names) != CosArray)
        return;
    for (ASTArraySize i = 0; i < CosArrayLength(names); ++i) {
        CosObj e = CosArrayGet(names, i);
        if (CosObjGetType(e) != CosName)
            continue;
        if (SColor* ink = table->find(ASAtomGetString(CosNameValue(e))))
            ink->setLayer(layer);
    }
}

} // namespace

bool PDFTool::makeVersionViews(VersionViewParams params) {
    if (!doc_)
        return false;
    static const uint8_t kBackground[3] = {242, 217, 230};
    const uint8_t* background = params.background ? kBackground : nullptr;
    const int32_t first = params.first;
    const int32_t last = params.last;
    const bool replaceBox = params.box && std::strcmp(params.box, "CropBox") != 0;
    struct KeptCrop {
        std::array<double, 4> box{};
        bool own = false;
    };
    std::vector<KeptCrop> crops;
    // A page the renderer must not be handed refuses the run before the boxes, the tools' data
    // and the reset states of the pages change.
    if (!checkPagesNesting(first, last))
        return false;
    bool ok = true;
    DURING
    for (int32_t n = first; n <= last && ok; ++n) {
        if (replaceBox) {
            // The named box with its fall-backs; a page without a crop box of its own gets none
            // back afterwards.
            double box[4];
            KeptCrop kept;
            // Cut to the media, as the renderer cuts the crop box it is given.
            getShownPageBox(n, params.box, box);
            {
                PageHolder page(doc_, n);
                kept.own = dictKnown(page.obj(), "CropBox");
            }
            getPageBox(n, "CropBox", kept.box.data());
            crops.push_back(kept);
            ok = setPageBox(n, "CropBox", box);
        }
        {
            PageHolder page(doc_, n);
            CosObj tools = dictGet(page.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict) {
                pdfDictRemove(page.obj(), "KRVS_Tools");
                pdfDictPut(page.obj(), "KRVS_Save", tools);
            }
        }
        // A page that overprints already has its reset state: nothing added is no failure
        // (an error is reported by the call itself).
        if (ok)
            addResetExtGState(n);
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    const bool parked = hidePDFXInfo();
    if (ok && params.placeholders)
        ok = parkResourceCategories(first, last, FormResources::Included, {.xobject = true}) &&
             replaceImagesByPlaceholders(first, last, PageViews::Kept) >= 0;
    bool result = false;
    if (ok) {
        int32_t count = 0;
        result = makeViewImages(first, last, &count, params.resolution, 4096, background,
                                params.progress, params.abort);
    }
    if (params.placeholders &&
        !restoreResourceCategories(first, last, FormResources::Included, PageViews::Kept))
        result = false;
    if (parked)
        restorePDFXInfo();
    for (size_t i = 0; i < crops.size(); ++i) {
        const int32_t n = first + static_cast<int32_t>(i);
        if (crops[i].own)
            setPageBox(n, "CropBox", crops[i].box.data());
        else
            removePageKey(n, "CropBox");
    }
    return result;
}

bool PDFTool::restoreSavedTools(int32_t first, int32_t last) {
    if (!doc_)
        return false;
    const bool removed = removeViewImages(first, last, {.images = true});
    const bool restored = eachPage(first, last, [](const PageHolder& page) {
        CosObj saved = dictGet(page.obj(), "KRVS_Save");
        if (CosObjGetType(saved) != CosDict)
            return;
        pdfDictRemove(page.obj(), "KRVS_Save");
        pdfDictPut(page.obj(), "KRVS_Tools", saved);
    });
    return removed && restored;
}

bool PDFTool::readVersionInfo(int32_t n, SColTable* table, int* textMode, bool* base) {
    if (base)
        *base = true;
    if (textMode)
        *textMode = 0;
    if (!doc_)
        return false;
    bool found = false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        if (!page.get())
            return false;
        CosObj version = dictGet(versionSource(page.obj()), "Version");
        if (CosObjGetType(version) == CosDict) {
            found = true;
            CosObj pos = dictGet(version, "Pos");
            if (base && CosObjGetType(pos) == CosInteger && CosIntegerValue(pos) != 0)
                *base = false;
            CosObj text = dictGet(version, "VText");
            if (textMode && CosObjGetType(text) == CosInteger)
                *textMode = CosIntegerValue(text);
            if (table) {
                markInks(dictGet(version, "BInks"), table, 0);
                markInks(dictGet(version, "VInks"), table, 1);
            }
        }
        return found;
    });
}

bool PDFTool::readVersionInfo(int32_t n, SColTable* table, bool* textModeOne, bool* base) {
    int mode = 0;
    const bool found = readVersionInfo(n, table, &mode, base);
    if (textModeOne)
        *textModeOne = mode == 1;
    return found;
}

bool PDFTool::hasVersionInfo(int32_t n, bool* base) {
    return readVersionInfo(n, nullptr, static_cast<int*>(nullptr), base);
}
