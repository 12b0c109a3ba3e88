/*
 * Walks page content and reports the colour in force at each painting event to the owner, working
 * from the graphics state the base parser keeps. Paths, text, shadings and images report first and
 * then return the result of the same PDFParse method. Form XObjects instead open a level, parse
 * their contents and close it, so what is painted inside is reported in the form's own state.
 */
#include "tools/colour_management/color_parse.h"

#include <memory>

#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_res_obj.h"
#include "tools/colour_management/cmm_col_info.h"

ColorParse::ColorParse(CMMColInfo* owner) : owner_(owner) {
    // Only colours matter here: no path segments or rectangles are stored, short inline images
    // are read as far as they go, streams are read as they come, and device colours take the
    // default spaces of the level they are painted in.
    tolerateShortInlineImages = true;
    skipPathSegments = true;
    skipRectangles = true;
    useDefaultColorSpaces = true;
    decodeToMemory = false;
}

ColorParse::~ColorParse() = default;

void ColorParse::reportSide(PaintSide side, CountAs as) {
    const bool fill = side == PaintSide::Fill;
    PDFColorState& c = state().color;
    PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    // The pattern belongs to this call and is freed on return, so the owner gets a pointer that is
    // good only while colorUsed runs.
    std::unique_ptr<PDFPattern> pattern;
    if (space.kind() == PDFCSpace::kPattern)
        pattern = getPattern(fill);
    owner_->colorUsed(as, space, (state().ext.getOverprint(side) ? Overprint::On : Overprint::Off),
                      fill ? c.fill : c.stroke, pattern.get());
}

void ColorParse::reportImage(CountAs as) {
    const ImageAttrs& a = imageAttrs();
    // A stencil mask has no colours of its own and is painted with the fill colour, so it counts
    // as graphics even when XImage passed Images.
    if (a.imageMask) {
        reportSide(PaintSide::Fill, CountAs::Graphics);
        return;
    }
    PDFCSpace space;
    // An image whose colour space can't be determined is left out of the count.
    if (!pdfImageColorSpace(a, space))
        return;
    // An inline image has no resource of its own: it goes under the fill colour's name.
    if (as == CountAs::Graphics && space.name() == ASAtomNull)
        space.setName(state().color.fillSpace.name());
    // Only the space is reported: the two null arguments stand where reportSide passes colour
    // values and a pattern.
    owner_->colorUsed(as, space,
                      (state().ext.getOverprint(PaintSide::Fill) ? Overprint::On : Overprint::Off),
                      nullptr, nullptr);
}

bool ColorParse::endPath(ASInt32 flags) {
    // The tests are independent: a path both filled and stroked reports twice, one that only clips
    // or ends reports nothing.
    if (flags & (kFillNonZero | kFillEvenOdd))
        reportSide(PaintSide::Fill, CountAs::Graphics);
    if (flags & kStroke)
        reportSide(PaintSide::Stroke, CountAs::Graphics);
    return PDFParse::endPath(flags);
}

bool ColorParse::shading(PDFResObj* shade) {
    PDFCSpace space(shadingSpace());
    if (space.kind() != PDFCSpace::kUnset) {
        space.setName(state().color.fillSpace.name());
        owner_->shadingUsed(
            space, state().ext.getOverprint(PaintSide::Fill) ? Overprint::On : Overprint::Off,
            shade->object());
    }
    return PDFParse::shading(shade);
}

bool ColorParse::show(const unsigned char* bytes, int length) {
    const int m = state().text.renderMode;
    // Text render modes 4 to 6 repeat 0 to 2 with clipping added. Mode 2 thus reports fill and
    // stroke, mode 4 fill alone, and modes 3 (invisible) and 7 (clip only) nothing.
    if (m == 0 || m == 2 || m == 4 || m == 6)
        reportSide(PaintSide::Fill, CountAs::Graphics);
    if (m == 1 || m == 2 || m == 5 || m == 6)
        reportSide(PaintSide::Stroke, CountAs::Graphics);
    return PDFParse::show(bytes, length);
}

bool ColorParse::inlineImage() {
    reportImage(CountAs::Graphics);
    return PDFParse::inlineImage();
}

bool ColorParse::XImage(const char* name, CosObj image) {
    reportImage(CountAs::Images);
    return PDFParse::XImage(name, image);
}

bool ColorParse::XForm(const char* name, CosObj form) {
    bool ok = beginForm(name, form, FormClip::None);
    if (ok)
        ok = parseContents(form);
    // The level is closed even when opening or parsing failed, and a failure in any of the three
    // steps makes the result false.
    const bool closed = endForm();
    return ok && closed;
}

