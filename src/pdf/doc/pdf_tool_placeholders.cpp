// Changes made only for a rendering: images shown as one-pixel placeholders, and full-page
// fills of tint 0 for inks that are not output (so that a renderer lists their plates).
#include "pdf/doc/pdf_tool.h"

#include <string>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// A 1 x 1 image of 8 bits per component with every sample 127, in the space.
CosObj newPlaceholder(CosDoc doc, CosObj space, int components) {
    CosObj attrs = CosNewDict(doc, false, 7);
    CosDictPutKeyString(attrs, "Type", CosNewName(doc, false, atom("XObject")));
    CosDictPutKeyString(attrs, "Subtype", CosNewName(doc, false, atom("Image")));
    CosDictPutKeyString(attrs, "Width", CosNewInteger(doc, false, 1));
    CosDictPutKeyString(attrs, "Height", CosNewInteger(doc, false, 1));
    CosDictPutKeyString(attrs, "BitsPerComponent", CosNewInteger(doc, false, 8));
    CosDictPutKeyString(attrs, "ColorSpace", space);
    // One pixel at 8 bits takes one byte per component, so a four-component space gets four bytes
    // of 0x7f, and the length has to match the ColorSpace entry.
    return pdfNewTextStreamWith(doc, std::string(static_cast<size_t>(components), '\x7f'), attrs);
}

CosObj deviceSpace(CosDoc doc, const char* name) {
    return CosNewName(doc, false, atom(name));
}

bool isImageMask(CosObj image) {
    // The type is tested before the value is read, so an image without this entry counts as an
    // ordinary image.
    CosObj mask = dictGet(image, "ImageMask");
    return CosObjGetType(mask) == CosBoolean && CosBooleanValue(mask);
}

// Keeps one placeholder per device space, made on first need and shared by later images of the
// same walk. Each flag tells whether its slot has been filled.
struct Placeholders {
    CosObj cmyk, gray, rgb;
    bool haveCMYK = false, haveGray = false, haveRGB = false;

    // The slot and flag must be a matching pair, and n must be the component count of the named
    // space.
    CosObj device(CosDoc doc, const char* name, int n, CosObj& slot, bool& have) {
        if (!have) {
            slot = newPlaceholder(doc, deviceSpace(doc, name), n);
            have = true;
        }
        return slot;
    }

    // The placeholder standing for an image of the colour space.
    CosObj forSpace(CosDoc doc, PDFCSpace& space) {
        // Declared outside the test because s may point to it until the return. An Indexed space
        // gives way to its base, since a sample of 127 would otherwise be a palette index.
        PDFCSpace base;
        PDFCSpace* s = &space;
        if (space.kind() == PDFCSpace::kIndexed && space.getAlternate(base))
            s = &base;
        // These spaces are kept, so the placeholder still names the image's own inks. Their names
        // and component counts vary, so a new one is made each time.
        if (s->IsSeparationOrDeviceN())
            return newPlaceholder(doc, pdfCopyObject(doc, s->object()), s->components());
        const int kind = s->kind();
        const int n = s->components();
        // ICC profiles are sorted by component count: 4 goes to CMYK, 1 to gray, and 3 falls
        // through to RGB.
        if (kind == PDFCSpace::kDeviceCMYK || (kind == PDFCSpace::kICCBased && n == 4))
            return device(doc, "DeviceCMYK", 4, cmyk, haveCMYK);
        if (kind == PDFCSpace::kDeviceGray || kind == PDFCSpace::kCalGray ||
            (kind == PDFCSpace::kICCBased && n == 1))
            return device(doc, "DeviceGray", 1, gray, haveGray);
        // Also takes whatever matched nothing above, such as Lab or an Indexed space whose base
        // could not be had.
        return device(doc, "DeviceRGB", 3, rgb, haveRGB);
    }
};

} // namespace

// Returns the number of images replaced, 0 if there were none, or -1 if the page walk did not
// succeed.
int PDFTool::replaceImagesByPlaceholders(int32_t first, int32_t last, PageViews views) {
    int replaced = 0;
    Placeholders placeholders;
    const bool walked = eachPage(first, last, [&](const PageHolder& page) {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PDFXObjSet images(20);
        images.filter = xobjIsImage;
        images.scanResources(PDPageGetCosResources(page.get()));
        int onPage = 0;
        for (int i = 0; i < images.count(); ++i) {
            PDFXObject* image = images.xobject(i);
            // Masks are left alone: they paint in the current colour and have no colour space to
            // stand for.
            if (CosObjGetType(image->object()) != CosStream || isImageMask(image->object()))
                continue;
            PDFCSpace space;
            space.read(ASAtomNull, dictGet(image->object(), "ColorSpace"));
            image->replaceInParents(placeholders.forSpace(cos, space));
            ++onPage;
        }
        // Notifies once per page, after its last replacement, and not at all for an unchanged
        // page.
        if (onPage > 0 && views == PageViews::Redrawn)
            PDPageNotifyContentsDidChangeEx(page.get(), true);
        replaced += onPage;
    });
    return walked ? replaced : -1;
}

// Returns true also when no ink is set to be ignored; nothing is then drawn or notified.
bool PDFTool::addZeroTintInkFills(int32_t n, SColTable& table, PageViews views) {
    if (!doc_)
        return false;
    NeedsSaveKept kept(doc_);
    bool ok = true;
    int made = 0;
    if (!encloseContents(n))
        return false;
    // The answer tells whether the page has a box of its own; the rectangle falls back.
    double crop[4];
    getPageBox(n, "CropBox", crop);
    // A box without positive width and height leaves no area to fill.
    if (crop[2] <= crop[0] || crop[3] <= crop[1])
        return false;
    const double tint = 0, width = 0, dash = 2;
    // Stops at the first fill that fails; those already added stay in the page.
    for (int i = 0; i < table.getCount() && ok; ++i) {
        SColor* ink = table.at(i);
        if (!ink || ink->getOutput() != kOutputIgnore)
            continue;
        // The ink belongs to the caller's table, so its overprint is cleared just for this fill
        // and put back even if the fill fails.
        const int overprint = ink->getOverprint();
        ink->setOverprint(0);
        ok = addRectToContents(n, ink, crop, nullptr, &tint, &width, &dash);
        ink->setOverprint(overprint);
        // The space's resource name belongs to this page only.
        if (ink->getColorSpace())
            ink->getColorSpace()->setName(ASAtomNull);
        made += ok;
    }
    if (ok && made > 0 && views == PageViews::Redrawn) {
        if (!hostFrame([&] {
                PageHolder page(doc_, n);
                PDPageNotifyContentsDidChangeEx(page.get(), true);
            }))
            return false;
    }
    return ok;
}
