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

namespace {

// A record that exists but names no release counts as the oldest one that wrote records.
constexpr int kCompareReleaseWithoutVersion = 17;

int compareReleaseOf(CosObj record) {
    CosObj version = CosDictGet(record, ASAtomFromString("Version"));
    if (CosObjGetType(version) != CosString)
        return kCompareReleaseWithoutVersion;
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(version, &n);
    int release = 0;
    // Nine digits at most: a longer run would not fit, and no release is that long.
    for (ASTArraySize i = 0; bytes && i < n && i < 9 && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        release = release * 10 + (bytes[i] - '0');
    return release > 0 ? release : kCompareReleaseWithoutVersion;
}

} // namespace

int GetCompareInfo(PDDoc doc) {
    if (!doc)
        return 0;
    int release = 0;
    PDPage page = nullptr;
    DURING
    if (PDDocGetNumPages(doc) > 0) {
        page = PDDocAcquirePage(doc, 0);
        CosObj tools = CosDictGet(PDPageGetCosObj(page), ASAtomFromString("KRVS_Tools"));
        if (CosObjGetType(tools) == CosDict) {
            CosObj record = CosDictGet(tools, ASAtomFromString("Compare"));
            if (CosObjGetType(record) == CosDict)
                release = compareReleaseOf(record);
        }
    }
    HANDLER
    release = 0;
    END_HANDLER
    if (page)
        PDPageRelease(page);
    return release;
}

int GetCompareInfo(AVDoc view) {
    if (!view)
        return 0;
    bool dead = true;
    DURING
    dead = AVDocIsDead(view);
    HANDLER
    dead = true;
    END_HANDLER
    return dead ? 0 : GetCompareInfo(AVDocGetPDDoc(view));
}

bool IsAutoCompareOn() {
    return AVAppGetNamedValue("KRVSAutoCompare", 0) == 2;
}

void SetAutoCompare(bool on) {
    AVAppSetNamedValue("KRVSAutoCompare", on ? 2 : 0);
}
