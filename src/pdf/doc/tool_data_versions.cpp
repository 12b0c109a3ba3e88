#include "pdf/doc/tool_data_versions.h"

#include <initializer_list>

int ToolDataVersion(PDDoc doc, const char* tool) {
    if (!doc || !tool)
        return 0;
    int version = 0;
    PDPage page = nullptr;
    DURING
    if (PDDocGetNumPages(doc) > 0) {
        page = PDDocAcquirePage(doc, 0);
        CosObj node = PDPageGetCosObj(page);
        for (const char* key : {"KRVS_Tools", tool, "Version"}) {
            if (CosObjGetType(node) != CosDict) {
                node = CosNewNull();
                break;
            }
            node = CosDictGet(node, ASAtomFromString(key));
        }
        if (CosObjGetType(node) == CosInteger) {
            version = CosIntegerValue(node);
        } else if (CosObjGetType(node) == CosString) {
            // The tools write their release ("21.00.018"): its major number is the version.
            ASTArraySize n = 0;
            const char* bytes = CosStringValue(node, &n);
            for (ASTArraySize i = 0; bytes && i < n && i < 6 && bytes[i] >= '0' && bytes[i] <= '9';
                 ++i)
                version = version * 10 + (bytes[i] - '0');
        }
    }
    HANDLER
    version = 0;
    END_HANDLER
    if (page)
        PDPageRelease(page);
    return version;
}

int GetCompareInfo(PDDoc doc) {
    return ToolDataVersion(doc, "Compare");
}

bool IsAutoCompareOn() {
    return AVAppGetNamedValue("KRVSAutoCompare", 0) == 2;
}
