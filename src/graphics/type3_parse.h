// Type3Parse: runs one glyph procedure of a Type 3 font and collects what it paints into one
// filled outline in hundredths of glyph-space units: filled paths as they are, stroked paths as
// the outline of their stroke, image masks traced, all cut by the clips in force. What cannot
// become an outline (text, shadings, XObjects, images that are no mask, colour other than black
// in a coloured glyph) stops the parse: the glyph then fails.
#pragma once

#include "graphics/clip_state.h"
#include "pdf/content/pdf_parse.h"

class ObjGraphic;

class Type3Parse : public PDFParse {
public:
    Type3Parse(double tolerance, bool normalise);
    ~Type3Parse() override;

    bool saveState() override;
    bool restoreState() override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override { return false; }
    bool show(const unsigned char* bytes, int length) override { return false; }
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override { return false; }
    bool XForm(const char* name, CosObj form) override { return false; }
    bool XObject(const char* name, CosObj obj) override { return false; }
    // d0: a coloured glyph; d1: a shape only.
    bool setCharWidth(const double* w) override;
    bool setCacheDevice(const double* values) override;

    // Runs the procedure as a form whose resources are the font's; false when it cannot be set
    // up or a callback refused an operator.
    bool runProcedure(CosObj fontDict, CosObj procedure);

    // The collected outline (the parser keeps its reference), null when nothing was painted.
    ObjGraphic* outline() const { return _outline; }
    void releaseOutline();
    bool hasImage() const { return _hasImage; }

private:
    // Unites the shape (one reference, taken) into the outline.
    bool addToOutline(ObjGraphic* shape);
    bool isBlack(bool fill);

    ClipState _clip;
    ObjGraphic* _outline = nullptr;
    double _tolerance;
    bool _shapeOnly = false;
    bool _hasImage = false;
    bool _normalise;
};
