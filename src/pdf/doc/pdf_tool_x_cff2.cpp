// CFF2 die lines on imposed sheets: the die-line streams the imposition stored with a sheet are
// converted and placed onto it, and the drawing in CFF2 inks is put into layers of its own.
#include "pdf/doc/pdf_tool_x.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_optional_content.h"
#include "pdf/doc/cff2_converter.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"

// Moves the CFF2 entry of the page's private imposition data to CFFX, then places what it held, be
// it one stream or an array of them. A page without such data is no failure and gives true, and
// the result of a single placement does not affect the return value.
bool PDFToolX::importSheetCFF2(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        CosObj vendra = dictGet(dictGet(page.obj(), "PieceInfo"), "KRVS_Vendra");
        CosObj data = dictGet(vendra, "Private");
        if (CosObjGetType(dictGet(page.obj(), "PieceInfo")) != CosDict ||
            CosObjGetType(vendra) != CosDict || CosObjGetType(data) != CosDict ||
            !dictKnown(data, "CFF2"))
            return true;
        CosObj streams = dictGet(data, "CFF2");
        // Moved first, so a later import does not find it again.
        pdfDictRemove(data, "CFF2");
        // The handle was fetched before the removal, so the same streams are stored under the new
        // key and placed below.
        pdfDictPut(data, "CFFX", streams);
        if (CosObjGetType(streams) == CosArray) {
            const int count = CosArrayLength(streams);
            for (int i = 0; i < count; ++i)
                placeCFF2Stream(n, CosArrayGet(streams, i));
        } else if (CosObjGetType(streams) == CosStream) {
            placeCFF2Stream(n, streams);
        }
        return true;
    });
}

// Takes a detour over helper pages: the converter makes them from the stream, its main page is
// placed on page n through the matrix, and they are deleted afterwards. Anything but a stream is
// turned down.
bool PDFToolX::placeCFF2Stream(int32_t n, CosObj stream) {
    if (!doc_ || CosObjGetType(stream) != CosStream)
        return false;
    bool placed = false;
    std::vector<int32_t> made;
    DURING
    double matrix[6];
    CFF2Converter converter(stream, matrix);
    if (!converter.isValid())
        return false;
    const bool converted = converter.convert(*this, -1);
    made = converter.madePages();
    if (converted)
        placed = placePageDefault(n, this, converter.mainPage(), nullptr, matrix, nullptr, nullptr,
                                  nullptr, kCopyCacheAsIs, nullptr);
    HANDLER
    reportPDFLibError(ERRORCODE);
    END_HANDLER
    // The main page and the subroutines' pages served the placement only.
    std::sort(made.rbegin(), made.rend());
    // Runs from the highest number down, because deleting a page lowers the numbers behind it.
    // Pages 5, 7 and 6 go as 7, 6, 5, so no number still to come is shifted.
    for (int32_t page : made)
        deletePages(page, page);
    return placed;
}

// Collects the page's CFF2 inks first and parses the page only if there are some and it has no
// CFF2 layers yet, so a second run changes nothing.
bool PDFToolX::assignCFF2Layers(int32_t n, PageWithoutCFF2 withoutInks) {
    const bool clearIfNone = withoutInks == PageWithoutCFF2::Emptied;
    if (!doc_)
        return false;
    SColTable inks;
    if (!fillColorTable(&inks, n, n, InkOutput::Own))
        return false;
    std::vector<ASAtom> names, types, keys, groups;
    // Fills four lists that must stay the same length, as they are read by one index later. The
    // first match "CFF2-Cut" gives type "Cut", key "cff1" and group "Tovanex CFF2 - Cut"; a
    // second, "CFF2", gives no type, key "cff2" and group "Tovanex - CFF2".
    for (int i = 0; i < inks.getCount(); ++i) {
        const char* name = inks.at(i)->getName();
        if (!name || std::strncmp(name, "CFF2", 4) != 0)
            continue;
        const int k = int(names.size()) + 1;
        const bool typed = std::strncmp(name, "CFF2-", 5) == 0;
        char key[16];
        std::snprintf(key, sizeof key, "cff%d", k);
        const std::string group =
            typed ? std::string("Tovanex CFF2 - ") + (name + 5) : std::string("Tovanex - ") + name;
        names.push_back(atom(name));
        types.push_back(typed ? atom(name + 5) : ASAtomNull);
        keys.push_back(atom(key));
        groups.push_back(atom(group.c_str()));
    }
    if (names.empty())
        return clearIfNone ? clearPage(n) : true;
    if (hasCFF2Layers(n))
        return true;
    bool ok = false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
        if (!model.setPage(page.get()) || !model.parseContents(dictGet(page.obj(), "Contents"))) {
            model.reset();
            return false; // a page that does not parse stays as it was
        }
        // The marked content names each group by its key "cff%d".
        const int count = int(names.size());
        const int wrapped = model.layers()->wrapInOptionalContent(
            names.data(), count, keys.data(), PDFLayerList::UnwrappedLayers::Kept);
        ok = true;
        if (wrapped > 0 || clearIfNone) {
            CosObj resources = PDPageGetCosResources(page.get());
            // Uses the keys already written into the marked content; without these entries in the
            // page's resources the marks would refer to nothing.
            for (int i = 0; i < count && wrapped > 0; ++i)
                pdfFindOrMakeOCG(cos, resources, groups[i], types[i], keys[i]);
            model.reset();
            ok = reserveScratch(CONTENT_BUFFER_STEP, "PDFToolX::assignCFF2Layers");
            if (ok) {
                // The buffer size is capped at the largest 32-bit value, since a larger one would
                // not survive the cast to ASInt32.
                PDFContentBuf buffer(tempFolder_.osPath().c_str(),
                                     reinterpret_cast<char*>(contentBuffer()),
                                     ASInt32(std::min<int64_t>(contentBufferSize(), 0x7FFFFFFF)));
                PDFGStateStack output(20);
                ok = model.storeContents(cos, page.get(), buffer, output);
            }
            // Waits for a successful store: until then the old contents are still the page's and
            // may need those resources.
            if (ok)
                model.removeUnusedResources(page.get(), {.deep = true});
        }
        model.reset();
        return ok;
    });
}
