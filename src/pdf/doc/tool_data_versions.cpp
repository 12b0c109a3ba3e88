#include "pdf/doc/tool_data_versions.h"

#include <initializer_list>

namespace {

// What `read` finds in the dictionary of the document's first page; 0 without a page or when
// the host raises on the way (the page is released either way).
template <class Read>
int readFirstPage(PDDoc doc, Read&& read) {
    int value = 0;
    PDPage page = nullptr;
    DURING
    if (PDDocGetNumPages(doc) > 0) {
        page = PDDocAcquirePage(doc, 0);
        value = read(PDPageGetCosObj(page));
    }
    HANDLER
    value = 0;
    END_HANDLER
    if (page)
        PDPageRelease(page);
    return value;
}

// The value of a text's leading digits, `most` of them at the most.
int leadingNumber(CosObj text, ASTArraySize most) {
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(text, &n);
    int value = 0;
    for (ASTArraySize i = 0; bytes && i < n && i < most && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = value * 10 + (bytes[i] - '0');
    return value;
}

// A record that exists but names no release counts as the oldest one that wrote records.
constexpr int kCompareReleaseWithoutVersion = 17;

int compareReleaseOf(CosObj record) {
    CosObj version = CosDictGet(record, ASAtomFromString("Version"));
    if (CosObjGetType(version) != CosString)
        return kCompareReleaseWithoutVersion;
    // Nine digits at most: a longer run would not fit, and no release is that long.
    const int release = leadingNumber(version, 9);
    return release > 0 ? release : kCompareReleaseWithoutVersion;
}

} // namespace

int ToolDataVersion(PDDoc doc, const char* tool) {
    if (!doc || !tool)
        return 0;
    return readFirstPage(doc, [tool](CosObj node) {
        for (const char* key : {"KRVS_Tools", tool, "Version"}) {
            if (CosObjGetType(node) != CosDict)
                return 0;
            node = CosDictGet(node, ASAtomFromString(key));
        }
        if (CosObjGetType(node) == CosInteger)
            return static_cast<int>(CosIntegerValue(node));
        // The tools write their release ("21.00.018"): its major number is the version.
        if (CosObjGetType(node) == CosString)
            return leadingNumber(node, 6);
        return 0;
    });
}

int GetCompareInfo(PDDoc doc) {
    if (!doc)
        return 0;
    return readFirstPage(doc, [](CosObj page) {
        CosObj tools = CosDictGet(page, ASAtomFromString("KRVS_Tools"));
        if (CosObjGetType(tools) != CosDict)
            return 0;
        CosObj record = CosDictGet(tools, ASAtomFromString("Compare"));
        return CosObjGetType(record) == CosDict ? compareReleaseOf(record) : 0;
    });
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
