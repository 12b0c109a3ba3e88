// PDFXObject: an XObject resource (form, PostScript XObject, tiling pattern stream, and the
// base of images) with the ways of creating forms in a document, showing a form as a page's
// content, and its box, matrix, type and transparency-group accessors. The object never owns
// its stream: a created stream belongs to the target document and outlives the object.
#pragma once

#include "pdf/cos/pdf_optional_content.h"
#include "pdf/cos/pdf_res_obj.h"

class PDFCSpace;
class PDFObjSet;
class PDFImageInfo;

class PDFXObject : public PDFResObj {
public:
    PDFXObject(ASAtom name, CosObj obj);
    // An empty form: BBox 0 0 1 1, content "q Q\n".
    explicit PDFXObject(CosDoc doc);
    // A form filling 0 0 width height with one colour of the space.
    PDFXObject(CosDoc doc, double width, double height, PDFCSpace& space, const double* values);
    // A form showing the page (its crop box, resources and content). Several content streams,
    // or one with a prefix, are joined through a private temporary file in tempFolder (in
    // memory when that fails), a line feed between streams either way.
    PDFXObject(CosDoc doc, PDPage page, const char* tempFolder, const char* prefix);
    // The same with the resources given (a dictionary of doc, taken as it is) instead of a copy
    // of the page's, a null object copying the page's, and the matrix given (6 values) instead
    // of the page's own, none taking the page's.
    PDFXObject(CosDoc doc, PDPage page, const char* tempFolder, const char* prefix,
               CosObj resources, const double* matrix);
    // A PostScript XObject holding the file; the object stays null when it cannot be opened.
    PDFXObject(CosDoc doc, const char* path);
    // A form from content bytes, or from the caller's stream when bytes is null (left open).
    PDFXObject(CosDoc doc, const char* bytes, ASInt64 length, CosObj resources,
               const double bbox[4], const double* matrix, ASStm source);
    ~PDFXObject() override;

    bool isForm() override;
    bool isIsolated() override;
    bool isKnockout() override;

    // The page's Contents become the form's content (own frame).
    bool writeToPage(PDPage page);
    bool getBBox(double box[4]);
    void setBBox(const double box[4]);
    void setMatrix(const double* m);
    bool isDegenerate(double tolerance);

    bool isImage();
    bool isImageMask();
    bool isPostScript();
    bool isPattern();
    bool hasGroup();
    bool isTiny();
    bool hasFilter(const ASAtom* filters, int count);

    // A transparency group's I and K.
    enum class GroupIsolation : bool { NonIsolated, Isolated };
    enum class GroupKnockout : bool { NonKnockout, Knockout };
    void setTransparencyGroup(ASAtom colorSpace, GroupIsolation isolation, GroupKnockout knockout);
    void removeSMaskAndGroup();
    bool recompress();
    bool adoptResources(CosObj resources);
    bool getRectangleSize(double* width, double* height);
    bool getRectangleFill(PDFCSpace& space, double* values);
    // The image this XObject is, or that a form shows as its only XObject with a cm before its
    // Do (content under 120 bytes), placed by matrix (null: identity); new, or null.
    PDFImageInfo* getImageInfo(const double* matrix);

    // Optional content. The walks through nested forms visit each form once, so a form that
    // reaches itself through its resources ends the walk.
    bool hasMatchingOCMD(OCMDPolicies wanted);
    bool registerOptionalContent(CosDoc doc, CosObj catalog);
    bool detachOptionalContent();
    bool attachOptionalContent(CosObj group);
    bool usesOptionalContent(CosObj group);

    // Form trees. Each walk visits a form once, so a form that reaches itself ends the walk.
    bool usesColorants(const ASAtom* names, int count);
    // The stream to use on the pages being changed: a copy when the XObject uses one of the
    // colorants and is listed in shared (by pdfObjIdAtom), with private resources for a tree
    // that uses them; the null object when nothing needs changing.
    CosObj copyForColorants(CosObj* out, const ASAtom* names, int count, CosObj shared);
    // A copy of the form whose tree shares no form or resource dictionary with this one's
    // (own frame); the null object for a form without resources.
    CosObj duplicateTree(CosObj* out);
    // Its own soft mask only, or also the ExtGStates and soft masks its resources reach.
    enum class TransparencyScan : bool { OwnMask, Resources };
    bool usesTransparency(TransparencyScan scan);

    // Printer's mark descriptions of imposition software (PieceInfo/KRVS_VendraMarkInfo and
    // KRVS_CombiMarkInfo). Texts are cut to the caller's buffer size.
    bool isCombiMark();
    int getMarkType(ASBool* inspectionControl);
    int getMarkIntent();
    int getMarkAlignment();
    bool isOnPaperOnly();
    bool getZEZVersion(char* buffer, size_t size);
    bool isRasterImageForm();
    bool getColorControlName(char* buffer, size_t size);
    CosObj getMarkProcessColors(CosObj* spots, ASBool flags[4]);
    int collectCombiMarks(PDFObjSet& set);
    bool matchMarkColors(const ASBool sheet[4], const ASAtom* names, int count, int* missing,
                         int* extra);
    void attachMarkFontInfo();

    // Tool data, tags and barcode data.
    bool getBarcodeOrigin(int* x, int* y);
    bool getBarcodeAnchor(double* x, double* y);
    bool getReplacer(char* buffer, size_t size);
    bool setReplacer(const char* bytes, int length);
    bool getTagName(char* buffer, size_t size);
    void setTagName(const char* name);
    ASAtom getAnnotType();
    ASInt32 getKRVSID();
    void setKRVSID(ASInt32 id);
    int getToolBlendMode();
    void setToolBlendMode(int mode);
    double getToolTransparency();
    void setToolTransparency(double alpha);
    bool isMontage();
    void setMontage(const char* text);
    bool isCFF2Form();
    bool isColorStrip();

protected:
    PDFXObject() = default;
    bool isStream() const;
};

// The barcode dictionary of a form (KRVS_Tools/Barcode, else the mark description's Barcode);
// holder receives the dictionary it was found in.
CosObj pdfGetBarcodeDict(CosObj obj, CosObj* holder);
// The tag (PieceInfo/KRVS_Tag/Private/Name), or "Barcode" for a barcode form; cut to size.
bool pdfGetTagName(CosObj obj, char* buffer, size_t size);
// Stamps the tag with the local time; a null or empty name removes it.
void pdfSetTagName(CosObj obj, const char* name);

// A 16.16 number written with the host's fixed constructor; beyond +-32767 exactly +-32767.0.
CosObj pdfNewFixedNumber(CosDoc doc, double value);
