// VarnishHandler: the coating (varnish) forms of one page of a document. It keeps two layer
// trees of the page: the object page, parsed from the page's content, and the coating page,
// which holds every coating layer of the page bottom to top. Coatings are made from page
// objects (by kind, colour, region, point, ink) or drawn as rectangles and outlines, spread or
// shrunk by an edge width, and written into the page as labelled content streams in a coating
// ink of their own ("KRVS_Varnish", with the page's "KRVS_Tools" record).
//
// Every operation takes page coordinates, rectangles and widths in points; the layer trees work
// in micrometres. Tints are fractions (1.0 = 100 %); a negative tint takes the tints over from
// the ink the colour filter names. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/object.h"
#include "fpsdk/pd_types.h"
#include "pdf/cos/page_views.h"
#include "pdf/doc/pdf_tool_util.h"

class AnyAbort;
class AnyProgress;
class Layer;
class LayerColor;
class ObjGraphic;
class ObjList;
class Page;
class PageRange;
class PDFTool;
class SColor;
class SColTable;

class VarnishHandler : public Object {
public:
    static constexpr double kMicrometresPerPoint = 25400.0 / 72.0;
    static constexpr double kPointsPerMicrometre = 72.0 / 25400.0;
    // Object kinds of the flag word.
    enum : int32_t {
        kKindBackground = 0x800,
        kKindFullPage = 4095,
    };
    static constexpr const char* kVersionText = "21.00.018";
    static constexpr const char* kLabelKey = "KRVS_Varnish";

    // Collects the page's coating inks (with the known inks taken where their names match);
    // a protected document records message 224 and leaves the handler idle.
    VarnishHandler(PDFTool* tool, int32_t pageIndex, const SColTable* knownInks);
    ~VarnishHandler() override;
    VarnishHandler(const VarnishHandler&) = delete;
    VarnishHandler& operator=(const VarnishHandler&) = delete;

    // What every coating run from page objects takes besides its pages.
    struct CoatingParams {
        SColor* ink = nullptr;
        double tint = 1.0;
        const char* boxName = "TrimBox";
        int32_t kinds = kKindFullPage;
        const char* filter = nullptr;
        double lower = 0.003;
        double upper = 9.999;
        double width = 0;
        bool roundJoin = true;
    };

    // --- generation over pages ---
    // Removed: a coating the page already has in the same ink goes before the new one is made;
    // a run over pages with it is all its command does (the batch command's run).
    enum class Existing : bool { Kept, Removed };
    int32_t createCoatingRange(const PageRange& range, const CoatingParams& params,
                               AnyProgress* progress, AnyAbort* abort, Existing existing,
                               double* cropBox);
    int32_t createCoatingPages(int32_t first, int32_t last, int32_t mode,
                               const CoatingParams& params, AnyProgress* progress, AnyAbort* abort,
                               Existing existing, double* cropBox);
    int32_t createCoating(const CoatingParams& params, Existing existing, double* cropBox);
    // A coating from a source ink copies the ink's tints, or is their inverse (full where the
    // ink is absent).
    enum class InkTints : bool { Copied, Inverted };
    int32_t createCoatingFromInkRange(const PageRange& range, SColor* ink, const char* boxName,
                                      const char* sourceInk, AnyProgress* progress, AnyAbort* abort,
                                      InkTints tints, double* cropBox);
    int32_t createCoatingFromInkPages(int32_t first, int32_t last, int32_t mode, SColor* ink,
                                      const char* boxName, const char* sourceInk,
                                      AnyProgress* progress, AnyAbort* abort, InkTints tints,
                                      double* cropBox);
    int32_t createCoatingFromInk(SColor* ink, const char* boxName, const char* sourceInk,
                                 InkTints tints, double* cropBox);
    int32_t removeCoatingRange(const PageRange& range, SColor* ink, AnyProgress* progress,
                               AnyAbort* abort, double* cropBox);
    int32_t removeCoatingPages(int32_t first, int32_t last, SColor* ink, AnyProgress* progress,
                               AnyAbort* abort, int32_t mode, double* cropBox);
    // Whether the ink itself leaves the page (renamed to None) beside its coating streams.
    enum class CoatingInk : bool { Kept, Removed };
    int32_t removeCoating(SColor* ink, CoatingInk inkUse, double* cropBox);
    void setClipBox(const char* boxName);
    void releasePages();

    // --- editing on the page shown ---
    // The joins of a spread or shrunk edge.
    enum class EdgeJoin : bool { Mitred, Round };
    static EdgeJoin edgeJoinOf(bool round) { return round ? EdgeJoin::Round : EdgeJoin::Mitred; }
    int32_t addRegionCoating(double x1, double y1, double x2, double y2, SColor* ink, double tint,
                             const char* boxName, double width, EdgeJoin join, const char* filter,
                             double lower, double upper, double* redraw);
    bool addObjectCoating(double x, double y, SColor* ink, double tint, const char* boxName,
                          double width, EdgeJoin join, double* redraw, const char* filter,
                          double lower, double upper);
    // outline: an outline in micrometres (not taken over).
    bool addShapeCoating(ObjGraphic* outline, SColor* ink, double tint, double width, EdgeJoin join,
                         double* redraw);
    bool addRectCoating(double x1, double y1, double x2, double y2, SColor* ink, double tint,
                        double width, EdgeJoin join, double* redraw);
    // Borrowed from the object or coating page; null for none.
    Layer* findLayerAt(double x, double y, const char* filter, double lower, double upper);
    bool deleteCoatingAt(double x, double y, double* redraw);
    int32_t deleteCoatingInRect(double x1, double y1, double x2, double y2, double* redraw);
    // views: what the host's notice of the changed page does to the views showing it.
    bool rewriteCoating(PageViews views);

    // --- coating-form files ---
    // inkName: room for `inkNameSize` bytes; receives the first coating ink of the file (cut at
    // a character boundary), empty when there is none.
    bool mergeCoatingFile(const char* path, int32_t first, int32_t last, int32_t mode,
                          char* inkName, size_t inkNameSize, AnyProgress* progress,
                          AnyAbort* abort);
    bool exportCoatingSeparation(const char* target, int32_t first, int32_t last, int32_t mode,
                                 SColor* ink, AnyProgress* progress, AnyAbort* abort);

    // --- page storage ---
    bool writeCoating(Page* page, SColTable* table, SColor* ink, PageViews views);
    // Makes every layer of made overprint and writes them as the coating in ink; true also when
    // made holds nothing, with the layers written in *written.
    bool writeOverprinting(Page* made, SColor* ink, int32_t* written);
    bool removeCoatingStreams(PageViews views);
    bool registerColorSpace(SColor* ink);

    // The coating inks of the page.
    SColTable* inks() const { return inks_.get(); }
    Page* objectPage() const { return objectPage_; }
    Page* coatingPage() const { return coatingPage_; }
    int32_t pageIndex() const { return pageIndex_; }
    PDFTool* tool() const { return tool_; }
    // The number of coating layers of the coating page (0 without one).
    int32_t coatingLayerCount() const;

private:
    int32_t collectInks(const SColTable* knownInks);
    bool preparePages();
    bool mayModify();
    void reportProtected();
    // The page box grown by the width; false when the page lacks it.
    bool coatingBox(const char* boxName, double width, double box[4]);
    // The page box grown by a positive width with round joins (round corners), in micrometres;
    // null when the width is none, the box is the whole page or the page lacks it.
    ObjRef<ObjGraphic> roundSpreadBox(const char* boxName, double width);
    void fillCropBox(double* cropBox);
    // A colour of the ink's space at the fixed-point tint.
    LayerColor* inkColor(SColor* ink, int32_t fixedTint);
    // Puts the new layer on top of the coating page (made when missing) and drops older copies
    // of it from `start` down.
    void appendCoatingLayer(Layer* layer, Layer* start);
    void dropDuplicateLayers(Page* page, Layer* layer, Layer* start);
    void addInk(SColor* ink);
    // False (error 200 with the page) when the page's content does not read whole.
    bool contentsRead();
    // Replaces the page's coating streams by one for all of the page's coating inks.
    bool replaceCoatingStreams(PageViews views);
    void applyClip(Layer* layer);
    // Whether this handler's own page runs on this handler or, like every other page, on a
    // fresh handler of its own (given the crop box all the same).
    enum class OwnPage : bool { ThisHandler, FreshHandler };
    template <typename PageRun>
    int32_t runPages(int32_t first, int32_t last, int32_t mode, AnyProgress* progress,
                     AnyAbort* abort, double* cropBox, OwnPage ownPage, PageRun&& run);
    template <typename LoopRun>
    int32_t runRange(const PageRange& range, AnyProgress* progress, AnyAbort* abort,
                     LoopRun&& loop);

    PDFTool* tool_ = nullptr;
    Page* objectPage_ = nullptr;
    Page* coatingPage_ = nullptr;
    int32_t pageIndex_ = 0;
    std::unique_ptr<SColTable> inks_;
    ObjList* clipList_ = nullptr;
    std::string clipBoxName_;
};

// A tint fraction as a 16.16 component, clamped to -32767..32767, halves away from zero.
int32_t varnishFixedTint(double tint);

// The page's resource keys a coating stream may add, each as "Category/Name".
std::set<std::string> varnishResourceKeys(CosObj page);
// Takes out of the page's resources the keys not in before that none of its content streams
// names, so that a coating adds only what it paints with. Nothing goes when a stream's names
// cannot all be read.
void varnishDropUnnamedAdditions(CosDoc doc, CosObj page, const std::set<std::string>& before);
// The page's own resources for a coating to add to (pdfPageOwnResources). Where they are made
// as a copy of inherited or shared ones, the coating record keeps what was shared ("Shared": the
// inherited or shared dictionary, and each shared category), so that a removal can give it back.
CosObj varnishOwnResources(CosDoc doc, CosObj page, const OtherPages& others);
