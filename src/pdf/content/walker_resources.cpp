/*
 * Looks up default colour spaces and patterns in resource dictionaries, treating a missing
 * dictionary or entry as nothing found.
 */
#include "pdf/content/walker_resources.h"

void readPageDefaultSpaces(PDPage page, std::unique_ptr<PDFCSpace>& cmyk,
                           std::unique_ptr<PDFCSpace>& rgb, std::unique_ptr<PDFCSpace>& gray) {
    // Clearing first means that an early return leaves no spaces from a previously read page.
    cmyk.reset();
    rgb.reset();
    gray.reset();
    CosObj res = PDPageGetCosResources(page);
    CosObj spaces =
        CosObjGetType(res) == CosDict ? CosDictGetKeyString(res, "ColorSpace") : CosNewNull();
    if (CosObjGetType(spaces) != CosDict)
        return;
    auto read = [&](const char* key, std::unique_ptr<PDFCSpace>& out) {
        CosObj obj = CosDictGetKeyString(spaces, key);
        // An absent key leaves its pointer empty, which is how callers can tell that the page has
        // no such default.
        if (CosObjGetType(obj) != CosNull)
            out = std::make_unique<PDFCSpace>(ASAtomFromString(key), obj);
    };
    read("DefaultCMYK", cmyk);
    read("DefaultRGB", rgb);
    read("DefaultGray", gray);
}

CosObj findPatternResource(const PDFParse& parser, ASAtom name) {
    if (name == ASAtomNull)
        return CosNewNull();
    for (CosObj res : {parser.getLevelResources(), parser.pageResources()}) {
        CosObj patterns =
            CosObjGetType(res) == CosDict ? CosDictGetKeyString(res, "Pattern") : CosNewNull();
        if (CosObjGetType(patterns) == CosDict) {
            CosObj p = CosDictGet(patterns, name);
            // A name missing at the inner level falls through to the page's resources instead of
            // ending the search.
            if (CosObjGetType(p) != CosNull)
                return p;
        }
    }
    return CosNewNull();
}
