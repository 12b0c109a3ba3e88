// ColorParse: the read-only content walker of the colour-usage scan. At every painting event it
// hands the colour being painted to its owner, which records spaces, colorants and values; the
// walker itself changes nothing and keeps no geometry.
#pragma once

#include "pdf/content/pdf_parse.h"
#include "pdf/cos/paint_side.h"
#include "tools/colour_management/count_as.h"

class CMMColInfo;

class ColorParse : public PDFParse {
public:
    explicit ColorParse(CMMColInfo* owner);
    ~ColorParse() override;

    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;
    bool XForm(const char* name, CosObj form) override;

private:
    // The fill or stroke colour of the graphics state, with its pattern for a Pattern space.
    void reportSide(PaintSide side, CountAs as);
    // An image's own space, or the fill colour for a stencil mask.
    void reportImage(CountAs as);

    CMMColInfo* owner_;
};
