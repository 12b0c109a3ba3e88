// InfoParse: what a page paints - its images with their placement, the colour spaces, fonts and
// forms used, the process plates touched and four kinds of overprint, the thinnest stroke and
// smallest filled feature on the device, flatness and (on request) the largest ink coverage -
// and the PDF/X verdict on the page built from that.
#pragma once

#include <memory>
#include <vector>

#include "pdf/content/pdf_parse.h"
#include "pdf/cos/paint_side.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/fonts/pdf_font_set.h"

// Whether a PDF/X check only judges or also repairs what it can (the ExtGStates' halftones and
// transfers, the annotations' Print flags).
enum class PDFXRepair : bool { CheckOnly, Fix };

class InfoParse : public PDFParse {
public:
    // PDF/X reason codes of checkPDFX.
    enum Reason : ASInt32 {
        kNoReason = 0,
        kPreSeparated = 1,
        kPostScript = 2,
        kPageBoxes = 3,
        kOPI = 4,
        kActions = 5,
        kAnnotationInTrim = 6,
        kNotEmbedded = 7,
        kHalftone = 8,
        kTransfer = 9,
        kTransparency = 10,
        kAlternateForPrinting = 11,
        kLZW = 12,
        kDeviceRGB = 13,
    };

    explicit InfoParse(bool coverageMode);
    ~InfoParse() override;

    bool setPage(PDPage page) override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;
    bool XForm(const char* name, CosObj form) override;
    bool XObject(const char* name, CosObj obj) override;
    bool beginMarked(bool withProperties) override;
    bool endMarked() override;
    bool postScript(const char* bytes, int length) override;

    // 2: only device CMYK and gray; 1: calibrated, Lab or ICC-based colour too; 0: not for
    // PDF/X, with reason set. Run after setPage and parseContents of the same page; Fix drops
    // halftones and transfer functions of the page's ExtGStates.
    int checkPDFX(PDPage page, PDFXRepair repair);
    int checkColorSpace(PDFCSpace& space);
    enum class XObjectKind : bool { Form, Image };
    int checkXObject(CosObj stream, XObjectKind kind);
    // checkAnnotations inside a host frame: 6 and error 11 when the host raises.
    int checkAnnotationsGuarded(CosObj pageDict, const double box[4], PDFXRepair repair);

    void classifyColor(const PDFCSpace& space, bool overprint, CosObj pattern,
                       const ASFixed* values);
    bool recordImage(CosObj image);
    void recordFont(PDFFont* font);
    void measureFill();
    void measureStroke();
    void growImages(int n);

    const PDFImageInfo& image(int i) const { return *images[i]; }

    std::vector<std::unique_ptr<PDFImageInfo>> images;
    int imageCount = 0;
    std::unique_ptr<PDFCSpaceSet> colorSpaces;
    std::unique_ptr<PDFFontSet> usedFonts;
    std::unique_ptr<PDFXObjSet> forms;
    double minFillFeature = 10000.0;
    double minStrokeWidth = 10000.0;
    ASFixed minFlatness;
    ASFixed maxFlatness = 0;
    ASFixed maxCoverage = 0;
    bool coverageMode;
    bool usesCyan = false, usesMagenta = false, usesYellow = false, usesBlack = false;
    bool whiteOverprint = false, grayOverprint = false, blackOverprint = false,
         colorOverprint = false;
    bool hasPostScript = false;
    bool inTrapContent = false;
    std::unique_ptr<PDFCSpace> defaultCMYK, defaultRGB, defaultGray;
    ASInt32 reason = kNoReason;

private:
    CosObj patternOf(ASAtom name);
    // Steps of classifyColor: the space that paints (an indexed or uncoloured pattern's base, a
    // shading pattern's space, a page default in place of a device space; values only where
    // they are the space's own), and the inks its values use, answering their sum for the
    // coverage; the process inks of CMYK values and those a Separation or DeviceN names.
    void resolvePaintedSpace(PDFCSpace& space, CosObj pattern, const ASFixed*& values);
    // The process plates of a colour of a space other than Separation and DeviceN.
    void notePlates(PDFCSpace& space, const ASFixed* v);
    double noteInks(PDFCSpace& space, bool overprint, const ASFixed* values);
    double noteProcessInks(const ASFixed* values, bool overprint);
    double noteColorantInks(PDFCSpace& space, int n, bool overprint, const ASFixed* values);
    // Classifies the fill or stroke colour; a coloured tiling pattern is returned instead.
    void classifySide(PaintSide side, CosObj* tiling);
    // Walks a tiling pattern's cell as a form. A cell painted by text is walked in page mode,
    // and the text operator's operands are kept for it.
    enum class PaintedBy : bool { Graphics, Text };
    bool walkPattern(CosObj pattern, PaintedBy paintedBy);
    void takeFlatness();
    bool measuresWidths(const PDFCSpace& space) const;
    int checkExtGStates(PDPage page, PDFXRepair repair);

    // Marked-content sequences open inside the current trap section (its own included).
    int trapDepth_ = 0;
};

// 0 (no action or annotation in the box), 5 (actions) or 6 (an annotation other than a Popup
// overlaps the box). box: llx lly urx ury. With Fix, Print flags are cleared and every
// annotation is looked at.
int checkAnnotations(CosObj pageDict, const double box[4], PDFXRepair repair);

// The smallest filled feature of a path in device space (segment kinds and coordinates as in
// the parser's path buffers; ctm may be null); 10000 when nothing was measured.
double pathMinFeature(int segmentCount, const ASInt32* kinds, int coordCount, const double* coords,
                      const double* ctm);
// A line width on the device (at least 0.0001).
double deviceLineWidth(double width, const double* ctm);
// The user-space width that reaches at least the device minimum.
double minUserLineWidth(double width, const double* ctm, double deviceMinimum);
