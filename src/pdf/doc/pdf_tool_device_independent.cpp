// Whether pages paint in device-independent colour (CalGray, CalRGB, Lab, ICCBased): the
// versioning tool warns about them, because its base and version parts separate by inks and
// such colours are not inks of their own.
#include <set>
#include <utility>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

bool deviceIndependentKind(ASInt32 kind) {
    return kind == PDFCSpace::kCalGray || kind == PDFCSpace::kCalRGB || kind == PDFCSpace::kLab ||
           kind == PDFCSpace::kICCBased;
}

// A colour space object (name or array): device independent itself, or the base of an Indexed
// or Pattern space is. Separation and DeviceN alternates do not count: they stand in for inks.
bool isDeviceIndependentSpace(CosObj obj) {
    if (CosObjGetType(obj) != CosName && CosObjGetType(obj) != CosArray)
        return false;
    PDFCSpace space(ASAtomNull, obj);
    if (deviceIndependentKind(space.kind()))
        return true;
    if (space.kind() == PDFCSpace::kIndexed || space.kind() == PDFCSpace::kPattern) {
        PDFCSpace base;
        return space.getAlternate(base) && deviceIndependentKind(base.kind());
    }
    return false;
}

// Resources of a page or form, forms followed once each (their own resources) to a depth that
// covers real nesting.
bool resourcesUseDeviceIndependentColour(CosObj resources, std::set<std::pair<int, int>>& seen,
                                         int depth) {
    if (CosObjGetType(resources) != CosDict || depth > 16)
        return false;
    for (const PDFEntry& e : pdfEntries(dictGet(resources, "ColorSpace")))
        if (isDeviceIndependentSpace(e.value))
            return true;
    for (const PDFEntry& e : pdfEntries(dictGet(resources, "Shading")))
        if (pdfIsDictOrStream(e.value) && isDeviceIndependentSpace(dictGet(e.value, "ColorSpace")))
            return true;
    for (const PDFEntry& e : pdfEntries(dictGet(resources, "Pattern"))) {
        if (!pdfIsDictOrStream(e.value))
            continue;
        CosObj shading = dictGet(e.value, "Shading");
        if (pdfIsDictOrStream(shading) && isDeviceIndependentSpace(dictGet(shading, "ColorSpace")))
            return true;
        if (CosObjGetType(e.value) == CosStream && CosObjIsIndirect(e.value) &&
            seen.insert({CosObjGetID(e.value), CosObjGetGeneration(e.value)}).second &&
            resourcesUseDeviceIndependentColour(dictGet(e.value, "Resources"), seen, depth + 1))
            return true;
    }
    for (const PDFEntry& e : pdfEntries(dictGet(resources, "XObject"))) {
        if (CosObjGetType(e.value) != CosStream)
            continue;
        if (isDeviceIndependentSpace(dictGet(e.value, "ColorSpace")))
            return true;
        CosObj group = dictGet(e.value, "Group");
        if (pdfIsDictOrStream(group) && isDeviceIndependentSpace(dictGet(group, "CS")))
            return true;
        if (CosObjIsIndirect(e.value) &&
            !seen.insert({CosObjGetID(e.value), CosObjGetGeneration(e.value)}).second)
            continue;
        if (resourcesUseDeviceIndependentColour(dictGet(e.value, "Resources"), seen, depth + 1))
            return true;
    }
    return false;
}

} // namespace

bool PDFTool::usesDeviceIndependentColors(int32_t first, int32_t last) {
    if (!doc_)
        return false;
    bool found = false;
    if (!hostFrame([&] {
            const int32_t pages = PDDocGetNumPages(doc_);
            for (int32_t n = first < 0 ? 0 : first; n <= last && n < pages && !found; ++n) {
                PageHolder page(doc_, n);
                std::set<std::pair<int, int>> seen;
                found =
                    resourcesUseDeviceIndependentColour(PDPageGetCosResources(page.get()), seen, 0);
            }
        }))
        found = false;
    return found;
}
