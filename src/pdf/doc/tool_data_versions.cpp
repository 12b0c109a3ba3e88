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
        if (CosObjGetType(node) == CosInteger)
            version = CosIntegerValue(node);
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
