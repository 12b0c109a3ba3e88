// PageParse: the content interpreter that turns the content of one page into the layer tree of
// a Page. Every painted object becomes a layer handed to Page::addLayer; clipping paths go into
// the clip state, kept in step with q and Q; the program's own marked content (trap, clip and
// layer markers) is recognised; resources used inside forms get page-wide names, since the
// layers are written back into the page's own content stream.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/clip_state.h"
#include "graphics/obj_graphic.h"
#include "pdf/content/pdf_parse.h"
#include "pdf/cos/paint_side.h"
#include "trapping/layer_parts.h"
#include "trapping/page.h"

class LayerColor;
class LayerGroup;
class ObjGraphic;
class ObjMask;
class ObjRect;
class ObjText;
class ObjTrfm;
class Page;
class PDFObjSet;
class PDFXObjSet;

class PageParse : public PDFParse {
public:
    // Modes: 0 trapping, 1 forms kept whole, 2 pages read as they are, 3 sheets with marks.
    // Shapes are split and merged as they are read, or read as they are (traps read back);
    // the thumbnails, glyphs and cutting to the page as the plain Page constructor takes them;
    // forms that use transparency are read as transparent groups when the page uses it.
    enum class Reading : bool { Tidied, AsIs };
    PageParse(Page* page, double resolution, Reading reading, Page::Thumbs thumbs,
              ObjText::Glyphs glyphs, Page::Shapes shapes, int32_t mode,
              Page::PageTransparency transparency);
    ~PageParse() override;

    // The resource prefix of the open form levels, or ASAtomNull.
    ASAtom formPrefix();
    bool mergeFormResources(CosObj pageResources, CosObj form, ASAtom prefix, PDFXObjSet& set);
    void registerColorSpaces(PDFGState& state);
    void registerExtGStates(PDFGState& state);
    CosObj thumbsDictionary();
    // Parses a form into a new group of its own (soft-mask groups), or null.
    LayerGroup* parseForm(CosObj form, int32_t mode, ObjText::Glyphs glyphs, Page::Shapes shapes);
    // Whether a form XObject stays one layer.
    bool isKeptWhole(CosObj form, const PDFGState* state);
    void flushText();

    // PDFParse
    ASAtom getResourcePrefix() override { return formPrefix(); }
    bool setPage(PDPage page) override;
    bool saveState() override;
    bool restoreState() override;
    bool endText() override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;
    bool XForm(const char* name, CosObj form) override;
    bool XObject(const char* name, CosObj obj) override;
    bool beginMarked(bool withProperties) override;
    bool endMarked() override;

    int32_t mode() const { return mode_; }
    bool asIs() const { return asIs_; }
    int32_t markCount() const { return markCount_; }
    ClipState& clipState() { return clipState_; }

private:
    // A page-wide name for obj of the category used under `name` at the current form level.
    ASAtom pageName(const char* category, ASAtom name, CosObj obj);
    bool atFormLevel() const { return formLevel() > 0 && !detached_; }
    // The interpreter's current matrix in micrometres.
    ObjTrfm currentTransform() const;
    // The layer's colour from the state's fill (or stroke) colour.
    LayerColor* newColor(bool fill);
    // Hands a new layer (the reference is taken) to the page.
    bool addLayer(class Layer* layer, LayerParts parts, PageBoxTest test);
    // Contents read as they are keep every object one layer where it stands; otherwise a layer
    // may be split and merged, and one outside the media box is dropped.
    LayerParts layerParts() const { return {.split = !asIs_, .merge = !asIs_}; }
    PageBoxTest pageBoxTest() const { return asIs_ ? PageBoxTest::Off : PageBoxTest::On; }
    bool makeShapeLayer(ObjMask* shape, PaintSide paint, LayerParts parts);
    // The square from (-10000, -10000) to (-9000, -9000): everything under it is clipped away.
    void addEmptyClip();
    // The steps of a path's end, as its paint flags ask: each false when the path cannot be made
    // an area (message 308).
    bool fillPath(const ObjTrfm& t, bool nonzero, bool alsoStroked);
    bool strokePath(const ObjTrfm& t);
    bool clipPath(const ObjTrfm& t, bool nonzero);
    // The path as a filled area (a new reference), or null when it cannot be made one.
    ObjGraphic* filledArea(const ObjTrfm& t, bool nonzero);
    // The page's media box within the current clip's box (a new reference), or null.
    ObjRect* pageClipBox();
    // toPage: the matrix from g's own space to the page when g is not in page space; the
    // page's box is then carried into g's space (its bounding box there) before the cut.
    bool cutToClipAndNormalize(ObjGraphic* g, ObjGraphic::NormalizeOptions options,
                               const ObjTrfm* toPage);
    bool parseFormContent(class FormLayer* layer, const char* name, CosObj form);

    ClipState clipState_;
    Page* page_;
    ObjText* pendingText_ = nullptr;
    PDFGState textState_;
    double resolution_;
    int32_t markCount_ = 0;
    int32_t mode_;
    int32_t inlineFormCount_ = 0;
    uint16_t markTextFlags_ = 0;
    bool keepThumbs_;
    bool skipContent_ = false;
    bool asIs_;
    bool loadGlyphs_;
    bool clipToPage_;
    bool transparentForms_;
    bool detached_ = false;
    // Forms kept whole whose content is being read into a group of their own.
    int32_t keptFormDepth_ = 0;
};

// The name hash of the resource prefixes: sum of (position + 1) × byte.
int32_t formNameHash(const std::string& text);
