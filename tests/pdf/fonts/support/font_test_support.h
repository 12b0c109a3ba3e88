// Font dictionaries, pages with text and rendering checks for the font tests.
#pragma once

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"

namespace fonttest {

using namespace costest;

// A font dictionary built entry by entry.
struct FontDict {
    CosDoc doc;
    CosObj dict;
    explicit FontDict(CosDoc d, const char* subtype, const char* base = nullptr) : doc(d) {
        dict = CosNewDict(doc, true, 8);
        put("Type", name(doc, "Font"));
        if (subtype)
            put("Subtype", name(doc, subtype));
        if (base)
            put("BaseFont", name(doc, base));
    }
    FontDict& put(const char* key, CosObj value) {
        CosDictPutKeyString(dict, key, value);
        return *this;
    }
    CosObj descriptor(const char* sub = nullptr) {
        CosObj target = dict;
        if (sub) {
            CosObj kids = pdfDictGet(dict, "DescendantFonts");
            target = CosArrayGet(kids, 0);
        }
        CosObj d = pdfDictGet(target, "FontDescriptor");
        if (CosObjGetType(d) != CosDict) {
            d = CosNewDict(doc, true, 4);
            CosDictPutKeyString(d, "Type", name(doc, "FontDescriptor"));
            CosDictPutKeyString(target, "FontDescriptor", d);
        }
        return d;
    }
    // A Type0 font with one descendant dictionary (returned).
    CosObj descendant(const char* cidSubtype, const char* ordering) {
        CosObj kid = CosNewDict(doc, true, 6);
        CosDictPutKeyString(kid, "Type", name(doc, "Font"));
        CosDictPutKeyString(kid, "Subtype", name(doc, cidSubtype));
        CosObj info = CosNewDict(doc, false, 3);
        CosDictPutKeyString(info, "Registry", CosNewString(doc, false, "Adobe", 5));
        CosDictPutKeyString(
            info, "Ordering",
            CosNewString(doc, false, ordering, static_cast<ASTArraySize>(std::strlen(ordering))));
        CosDictPutKeyString(info, "Supplement", integer(doc, 2));
        CosDictPutKeyString(kid, "CIDSystemInfo", info);
        CosObj kids = CosNewArray(doc, false, 1);
        CosArrayPut(kids, 0, kid);
        put("DescendantFonts", kids);
        return kid;
    }
};

inline CosObj mixed(CosDoc doc, std::initializer_list<std::variant<int, const char*>> items) {
    CosObj a = CosNewArray(doc, false, 4);
    for (const auto& it : items) {
        if (std::holds_alternative<int>(it))
            CosArrayPut(a, CosArrayLength(a), integer(doc, std::get<int>(it)));
        else
            CosArrayPut(a, CosArrayLength(a), name(doc, std::get<const char*>(it)));
    }
    return a;
}

inline CosObj diffEncoding(CosDoc doc, const char* base, CosObj differences) {
    CosObj e = CosNewDict(doc, false, 3);
    CosDictPutKeyString(e, "Type", name(doc, "Encoding"));
    if (base)
        CosDictPutKeyString(e, "BaseEncoding", name(doc, base));
    if (CosObjGetType(differences) != CosNull)
        CosDictPutKeyString(e, "Differences", differences);
    return e;
}

// Puts the font under /F1 of the page's resources and the content as the page's Contents.
void setPageText(TestDoc& doc, CosObj font, const std::string& content);
// Renders the first page with pdftoppm (gray) and answers the box of its dark pixels in pixels
// (x0, y0, x1, y1; all -1 when the page is blank). resolution in dpi.
std::array<int, 4> inkBox(const std::filesystem::path& pdf, int resolution, const char* renderer);

} // namespace fonttest
