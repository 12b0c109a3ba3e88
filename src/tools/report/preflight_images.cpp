// The image checks of a preflight run: effective resolution against the class's limits, Indexed
// images, bit depths, missing data, compression and filters, OPI comments and alternates.
#include "tools/report/preflight_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// Effective resolution of an image drawn with the matrix.
void imageResolution(const ImageAttrs& attrs, const double* m, double& resX, double& resY) {
    static const double kUnit[6] = {1, 0, 0, 1, 0, 0};
    const double* t = m ? m : kUnit;
    const double sx = std::sqrt(t[0] * t[0] + t[1] * t[1]);
    const double sy = std::sqrt(t[2] * t[2] + t[3] * t[3]);
    resX = sx > 0 ? attrs.width / sx * 72 : 0;
    resY = sy > 0 ? attrs.height / sy * 72 : 0;
}

// Whether the filter entry (a name or an array of names) names the filter.
bool usesFilterName(CosObj filter, const char* name) {
    if (CosObjGetType(filter) == CosName)
        return std::strcmp(ASAtomGetString(CosNameValue(filter)), name) == 0;
    if (CosObjGetType(filter) == CosArray)
        for (ASTArraySize i = 0; i < CosArrayLength(filter); ++i) {
            CosObj f = CosArrayGet(filter, i);
            if (CosObjGetType(f) == CosName &&
                std::strcmp(ASAtomGetString(CosNameValue(f)), name) == 0)
                return true;
        }
    return false;
}

} // namespace

// One image under checkImage: what its checks read of it and where they report.
struct PreflightImageCheck {
    PDFLayer& layer;
    const ImageAttrs& attrs;
    int page;
    size_t slot;
    bool fix;
    bool report;
    const double* box;
    ReportMessage& scratch;
    bool isXObject;
    bool mask;
    bool hasSpace;
    PDFCSpace space;
    // The image XObject's stream (after the OPI and alternates step: the one its resources
    // name); null for an inline image.
    CosObj image;
};

bool PreflightMaker::imageCheckOn(PreflightImageCheck& c, int check) {
    return c.report && item(kGroupImage, check).severity != kSevIgnore;
}

void PreflightMaker::sayImage(PreflightImageCheck& c, int group, int check, int severity,
                              const char* message) {
    addObjectMessage(c.scratch, c.page, group, check, severity, message, c.box);
}

// The effective resolution against the class's limits (bitmap, gray, colour): the lower
// limit first, too high only where neither low one was given.
void PreflightMaker::checkImageResolution(PreflightImageCheck& c) {
    double resX = 0, resY = 0;
    imageResolution(c.attrs, c.layer.findMatrix(), resX, resY);
    const bool bitmap = c.mask || c.attrs.bits == 1;
    const bool grayImage = !bitmap && c.space.isGray();
    struct ImageClass {
        int low1, low2, high;
        const char* lowKey;
        const char* highKey;
        double d1, d2, dh;
    };
    static const ImageClass kBitmap = {Check::IBmpE,
                                       Check::IBmpW,
                                       Check::IBmpH,
                                       "IDS_PDFR_IMAGE_BMPRES_LOW",
                                       "IDS_PDFR_IMAGE_BMPRES_HIGH",
                                       600,
                                       1200,
                                       2400};
    static const ImageClass kGray = {Check::IGrayE,
                                     Check::IGrayW,
                                     Check::IGrayH,
                                     "IDS_PDFR_IMAGE_GRAYRES_LOW",
                                     "IDS_PDFR_IMAGE_GRAYRES_HIGH",
                                     150,
                                     250,
                                     500};
    static const ImageClass kColor = {Check::IColE,
                                      Check::IColW,
                                      Check::IColH,
                                      "IDS_PDFR_IMAGE_COLRES_LOW",
                                      "IDS_PDFR_IMAGE_COLRES_HIGH",
                                      150,
                                      250,
                                      500};
    const ImageClass& cls = bitmap ? kBitmap : grayImage ? kGray : kColor;
    const double low = std::min(resX, resY);
    auto threshold = [&](int check, double fallback) {
        return item(kGroupImage, check).getReal(0, fallback);
    };
    auto resolutionMessage = [&](int check, const char* key, double limit) {
        char found[32], wanted[32];
        formatResolution(low, found, sizeof found);
        formatResolution(limit, wanted, sizeof wanted);
        sayImage(c, kGroupImage, check, item(kGroupImage, check).severity,
                 format(key, {static_cast<const char*>(found), static_cast<const char*>(wanted)}));
    };
    const double t1 = threshold(cls.low1, cls.d1), t2 = threshold(cls.low2, cls.d2);
    const double th = threshold(cls.high, cls.dh);
    bool lowGiven = false;
    if (imageCheckOn(c, cls.low1) && (resX < t1 - 0.5 || resY < t1 - 0.5)) {
        resolutionMessage(cls.low1, cls.lowKey, t1);
        lowGiven = true;
    } else if (imageCheckOn(c, cls.low2) && (resX < t2 - 0.5 || resY < t2 - 0.5)) {
        resolutionMessage(cls.low2, cls.lowKey, t2);
        lowGiven = true;
    }
    if (!lowGiven && imageCheckOn(c, cls.high) && resX > th + 0.5 && resY > th + 0.5)
        resolutionMessage(cls.high, cls.highKey, th);
}

// An Indexed image: its lookup table complete, and the finding of the space itself.
void PreflightMaker::checkIndexedImage(PreflightImageCheck& c) {
    if (imageCheckOn(c, Check::IData) && !c.space.isLookupComplete())
        sayImage(c, kGroupImage, Check::IData, item(kGroupImage, Check::IData).severity,
                 text("IDS_PDFR_IMAGE_DATA_MISSING").c_str());
    if (!imageCheckOn(c, Check::IIndex))
        return;
    const CheckItem& index = item(kGroupImage, Check::IIndex);
    PDFCSpace base;
    std::string message = text("IDS_PDFR_IMAGE_INDEXED");
    if (c.space.getAlternate(base)) {
        describeColorSpace(work, sizeof work, base);
        message += " - ";
        message += work;
    }
    // The document pass rebuilds 8-bit XObjects with a colour-key mask in their base space;
    // any other Indexed image stays as it is and keeps the finding.
    const bool rebuilt = c.fix && c.isXObject && index.action == kActChange &&
                         index.severity != kSevInfo && CosObjGetType(c.attrs.mask) == CosArray &&
                         c.attrs.bits == 8;
    sayImage(c, kGroupImage, Check::IIndex, rebuilt ? kSevFixed : index.severity, message.c_str());
}

// Bit depths other than 8: 16 bits leave PDF/X-4 only.
void PreflightMaker::checkImageBits(PreflightImageCheck& c) {
    if (c.mask || c.attrs.bits == 8)
        return;
    if (c.attrs.bits == 16)
        pdfxFlags[c.slot] &= kPDFX4;
    const int check = c.attrs.bits == 16 ? Check::IBit16 : Check::IBit124;
    if (imageCheckOn(c, check))
        sayImage(c, kGroupImage, check, item(kGroupImage, check).severity,
                 format("IDS_PDFR_IMAGE_BIT", {static_cast<int>(c.attrs.bits)}));
}

// Missing data of an image XObject: its decoded bytes counted a piece at a time, so a large
// image (a Flate bomb among them) is never held.
void PreflightMaker::checkImageData(PreflightImageCheck& c) {
    if (!imageCheckOn(c, Check::IData) || !c.isXObject || CosObjGetType(c.image) != CosStream)
        return;
    const size_t expected = c.attrs.length;
    ImageStreamReader reader(c.image, ImageStreamReader::Samples::AsStored);
    std::vector<char> piece(size_t(1) << 16);
    size_t got = 0;
    while (got < expected) {
        const size_t want = std::min(piece.size(), expected - got);
        const size_t n = reader.read(piece.data(), want);
        got += n;
        if (n < want)
            break;
    }
    if (expected > 0 && reader.ok() && !reader.failed() && got < expected)
        sayImage(c, kGroupImage, Check::IData, item(kGroupImage, Check::IData).severity,
                 text("IDS_PDFR_IMAGE_DATA_MISSING").c_str());
}

// JPEG compression, and the filters PDF/X forbids (LZW, Crypt: rewritten where the document
// pass can decode the stream whole) or allows in PDF/X-4 only (JBIG2, JPX).
void PreflightMaker::checkImageFilters(PreflightImageCheck& c) {
    CosObj filter = c.attrs.filter;
    if (CosObjGetType(filter) == CosNull && CosObjGetType(c.image) == CosStream)
        filter = pdfDictGet(CosStreamDict(c.image), "Filter");
    const bool pdfxFilter = usesFilterName(filter, "LZWDecode") || usesFilterName(filter, "Crypt");
    if (imageCheckOn(c, Check::IJpeg) &&
        (usesFilterName(filter, "DCTDecode") || usesFilterName(filter, "JPXDecode")))
        sayImage(c, kGroupImage, Check::IJpeg, item(kGroupImage, Check::IJpeg).severity,
                 text("IDS_PDFR_IMAGE_JPEG").c_str());
    if (pdfxFilter) {
        const CheckItem& xfilter = item(kGroupPDFX, Check::XFilter);
        int severity = xfilter.severity;
        const bool rewritable = !usesFilterName(filter, "DCTDecode") &&
                                !usesFilterName(filter, "JPXDecode") &&
                                !usesFilterName(filter, "JBIG2Decode") &&
                                !usesFilterName(filter, "CCITTFaxDecode");
        if (c.fix && c.isXObject && rewritable && xfilter.action != kActNone &&
            severity != kSevIgnore)
            severity = kSevFixed;
        if (c.report && xfilter.severity != kSevIgnore)
            sayImage(c, kGroupPDFX, Check::XFilter, severity, text("IDS_PDFR_PDFX_FILTER").c_str());
        if (severity != kSevFixed)
            pdfxFlags[c.slot] = 0;
    }
    if (usesFilterName(filter, "JBIG2Decode") || usesFilterName(filter, "JPXDecode"))
        pdfxFlags[c.slot] &= kPDFX4;
}

// OPI comments of an image XObject (dict: its dictionary); true where they were removed.
bool PreflightMaker::checkImageOPI(PreflightImageCheck& c, CosObj dict) {
    if (CosObjGetType(pdfDictGet(dict, "OPI")) == CosNull)
        return false;
    bool changed = false;
    const CheckItem& opi = item(kGroupImage, Check::IOPI);
    int severity = opi.severity;
    if (c.fix && opi.action == kActRemove && opi.severity != kSevInfo &&
        opi.severity != kSevIgnore) {
        pdfDictRemove(dict, "OPI");
        severity = kSevFixed;
        changed = true;
    }
    if (imageCheckOn(c, Check::IOPI))
        sayImage(c, kGroupImage, Check::IOPI, severity, text("IDS_PDFR_IMAGE_OPI").c_str());
    if (severity != kSevFixed)
        pdfxFlags[c.slot] = 0;
    return changed;
}

// Alternates of an image XObject: a printing alternate takes the image's place in the
// XObjects it is drawn from (key), other alternates are removed; true where either changed.
bool PreflightMaker::checkImageAlternates(PreflightImageCheck& c, CosObj dict, CosObj xobjects,
                                          ASAtom key) {
    CosObj alternates = pdfDictGet(dict, "Alternates");
    if (CosObjGetType(alternates) != CosArray)
        return false;
    bool changed = false;
    bool printing = false;
    for (ASTArraySize i = 0; i < CosArrayLength(alternates); ++i) {
        CosObj alt = CosArrayGet(alternates, i);
        CosObj flag =
            CosObjGetType(alt) == CosDict ? pdfDictGet(alt, "DefaultForPrinting") : CosNewNull();
        if (CosObjGetType(flag) == CosBoolean && CosBooleanValue(flag))
            printing = true;
    }
    const CheckItem& print = item(kGroupImage, Check::IPrint);
    const CheckItem& alt = item(kGroupImage, Check::IAlt);
    if (c.report && print.severity != kSevIgnore && printing) {
        int severity = print.severity;
        if (c.fix && print.action == kActChange && print.severity != kSevInfo &&
            CosObjGetType(xobjects) == CosDict && key != ASAtomNull) {
            CosObj chosen = pdfUsePrintingAlternate(key, c.image, xobjects, AlternateEntry::Stored);
            if (!CosObjEqual(chosen, c.image)) {
                severity = kSevFixed;
                changed = true;
                printing = false;
            }
        }
        sayImage(c, kGroupImage, Check::IPrint, severity,
                 text("IDS_PDFR_IMAGE_DEFAULT_ALTERNATE").c_str());
    } else if (imageCheckOn(c, Check::IAlt)) {
        int severity = alt.severity;
        if (c.fix && alt.action == kActRemove && alt.severity != kSevInfo) {
            pdfDictRemove(dict, "Alternates");
            severity = kSevFixed;
            changed = true;
            printing = false;
        }
        sayImage(c, kGroupImage, Check::IAlt, severity, text("IDS_PDFR_IMAGE_ALTERNATE").c_str());
    }
    if (printing)
        pdfxFlags[c.slot] = 0;
    return changed;
}

bool PreflightMaker::checkImage(PDFTool& doc, PDFLayer& layer, int page, bool fix,
                                const double box[4], ReportMessage& scratch, CosObj resources,
                                bool onPage, bool inOwnMarks, bool report) {
    (void)doc;
    if (inOwnMarks)
        return false;
    const ImageAttrs* attrs = layer.getImageInfo();
    if (!attrs)
        return false; // forms pass through without image data
    const PDFLayer::Kind kind = layer.getKind();
    const bool isXObject = kind == PDFLayer::kXIma || kind == PDFLayer::kXImaMask;
    const bool mask = attrs->imageMask != 0;
    PreflightImageCheck c{layer,
                          *attrs,
                          page,
                          static_cast<size_t>(page),
                          fix,
                          report,
                          box,
                          scratch,
                          isXObject,
                          mask,
                          !mask && CosObjGetType(attrs->colorSpace) != CosNull,
                          PDFCSpace(),
                          isXObject ? static_cast<PDFXObjLayer&>(layer).object() : CosNewNull()};
    if (c.hasSpace)
        c.space.read(attrs->colorSpaceAtom, attrs->colorSpace);
    else if (!mask && attrs->colorSpaceAtom != ASAtomNull)
        c.space.read(attrs->colorSpaceAtom, CosNewNull());

    // 1. Images of more than one sample.
    if (attrs->width > 1 || attrs->height > 1) {
        if (report && onPage)
            checkImageResolution(c);
        if (c.hasSpace && c.space.kind() == PDFCSpace::kIndexed && report)
            checkIndexedImage(c);
        checkImageBits(c);
        checkImageData(c);
    }
    // 2. Filters.
    checkImageFilters(c);
    // 3. OPI and alternates of image XObjects. The interpreter draws an image's printing
    // alternate: the resources hold the image that names it.
    CosObj xobjects = CosObjGetType(resources) == CosDict ? pdfDictGet(resources, "XObject")
                                                         : CosNewNull();
    const ASAtom key = isXObject ? static_cast<PDFXObjLayer&>(layer).name() : ASAtomNull;
    if (isXObject && CosObjGetType(xobjects) == CosDict && key != ASAtomNull) {
        CosObj named = pdfDictGet(xobjects, ASAtomGetString(key));
        if (CosObjGetType(named) == CosStream)
            c.image = named;
    }
    bool changed = false;
    if (isXObject && CosObjGetType(c.image) == CosStream) {
        CosObj dict = CosStreamDict(c.image);
        changed = checkImageOPI(c, dict) || changed;
        changed = checkImageAlternates(c, dict, xobjects, key) || changed;
    }
    return changed;
}
