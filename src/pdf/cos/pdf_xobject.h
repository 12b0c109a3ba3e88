// PDFXObject: an XObject resource (form, PostScript XObject, tiling pattern stream, and the
// base of images) with the ways of creating forms in a document, showing a form as a page's
// content, and its box, matrix, type and transparency-group accessors. The object never owns
// its stream: a created stream belongs to the target document and outlives the object.
#pragma once

#include "pdf/cos/pdf_res_obj.h"

class PDFCSpace;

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

    void setTransparencyGroup(ASAtom colorSpace, bool isolated, bool knockout);
    void removeSMaskAndGroup();
    bool recompress();
    bool adoptResources(CosObj resources);
    bool getRectangleSize(double* width, double* height);
    bool getRectangleFill(PDFCSpace& space, double* values);

protected:
    PDFXObject() = default;
    bool isStream() const;
};

// A 16.16 number written with the host's fixed constructor; beyond +-32767 exactly +-32767.0.
CosObj pdfNewFixedNumber(CosDoc doc, double value);
