// Page: the working model of one page of an open document: its boxes, the limits of its
// tidying passes, its own engine version and the tree of layers its content parses into. The
// trap run builds it with the trap constructor, traps it and writes it back; the tools that read
// or rebuild pages build it with the plain, tinted or colorant constructors.
//
// Geometry is in micrometres (25400/72 per point). Every operation runs under the page's own
// engine version, so pages of different versions can live side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "fpsdk/calls.h"
#include "graphics/obj_text.h"
#include "pdf/doc/view_refresh.h"
#include "trapping/layer_parts.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class Layer;
class LayerColor;
class LayerGroup;
class ObjFontSet;
class ObjList;
class ObjRect;
class ObjText;
class PageParse;
class PageReach;
class PDFCSpace;
class PDFContentBuf;
class PDFFont;
class PDFGState;
class TrapColor;
class TrapEnter;
class TrapParams;
class TrapParse;
struct TrapInk;

// The converter a CJK font embedding hands its PostScript job to: true when it wrote the PDF.
using PSToPDFConverter = bool (*)(const char* psPath, const char* pdfPath, void* value);

class Page : public Object {
public:
    static constexpr double kMicrometresPerPoint = 25400.0 / 72.0;

    // The widest choke a trap run's sets can give (micrometres, the black, line and ink scales
    // at their largest) and their largest line split. While the page tidies, a stroke or a
    // narrow fill that such a choke would take whole, or leave less than half of in its own
    // colour, keeps a layer of its own instead of joining a shape of its colour: in the union
    // no thinness test tells it from the thick shape, and the choke floods it. Widths of 2 or
    // less (the default): shapes merge as they come.
    struct ChokeReach {
        float widthX = 0;
        float widthY = 0;
        double lineSplit = 0;
        bool makesTraps() const { return widthX > 2 && widthY > 2; }
        bool operator==(const ChokeReach&) const = default;
    };
    static ChokeReach widestChoke(TrapColor* const* tables, TrapParams* const* sets, int32_t count);

    struct TrapOptions {
        const double* resolution = nullptr;
        bool readTraps = false;
        bool fromSaved = false;
        int32_t version = 400;
        bool transparency = false;
        bool checkFonts = false;
        const char* fontFolder = nullptr;
        bool embedFonts = false;
        bool traceImageMasks = false;
        bool addPaper = false;
        int32_t maxLeafCount = 0;
        ChokeReach widestChoke;
    };

    // The trap constructor: parses and tidies the page for trapping.
    Page(PDDoc doc, int32_t page, const char* tempFolder, AnyInfo* info, AnyAbort* abort,
         AnyProgress* progress, const TrapOptions& options);
    // The plain constructor's reading options. Whether image layers keep their reduced images in
    // the page's thumbnail dictionary (sheets do not).
    enum class Thumbs : bool { Unused, Kept };
    // Whether the contents are read into layers, or the page gets an empty root and no parser.
    enum class Contents : bool { Unread, Parsed };
    // Whether shapes are cut to the page and normalised against the geometry budget.
    enum class Shapes : bool { AsDrawn, CutToPage };
    // The plain constructor: one layer per painted object (mode 2 for tool pages, 3 for sheets).
    Page(PDDoc doc, int32_t page, AnyInfo* info, const char* tempFolder, const char* fontFolder,
         Thumbs thumbs, ObjText::Glyphs glyphs, Contents contents, Shapes shapes, int32_t mode);
    // A tinted copy of a source page (coating and varnish forms).
    Page(PDDoc doc, int32_t page, AnyInfo* info, const char* tempFolder, Page* source,
         LayerColor* first, LayerColor* second, int32_t tintFlags, const double* clipRect,
         double distance, uint8_t option, const char* ink, int64_t minimum, int64_t maximum);
    // Whether the colorant page starts with the space at full tint over the media box (the
    // inverse coating paints everywhere the colorant does not).
    enum class Background : bool { Omitted, FullTint };
    // One colorant of a source page.
    Page(PDDoc doc, int32_t page, AnyInfo* info, const char* tempFolder, Page* source,
         PDFCSpace& space, const char* colorant, const double* clipRect, Background background);
    ~Page() override;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    void readLimits();
    // The five limits as a new direct dictionary, or a null object.
    void writeLimits(CosObj* out);
    void setRoot(LayerGroup* group);
    // Whether a run with these options may trap the model again instead of reading the page
    // anew.
    bool isReusable(bool traceImageMasks, const ChokeReach& widestChoke) const;
    const ChokeReach& widestChoke() const { return widestChoke_; }
    int32_t countTraps();
    // Every layer prints on a PostScript Level 2 device: none is a smooth shading or paints in
    // a DeviceN space (both need Level 3).
    bool allLayersLevel2();
    bool allProcessColors();
    bool hasTraps();
    void releaseChangedFlags() { changedLayers_.clear(); }
    void clipToRect(const double rect[4]);

    // Content loading (the parser hands every painted object to addLayer).
    // Reads the contents as the options' reading part asks (read traps, from the saved copy,
    // the font check with its folder and embedding, soft-mask groups).
    bool create(const TrapOptions& reading);
    bool addLayer(Layer* layer, const PDFGState& state, CosObj resources, LayerParts parts,
                  PageBoxTest test);
    void resolveSoftMasks(LayerGroup* group);
    void resolveSoftMask(Layer* layer);

    // Tidying.
    // Merges layers into earlier ones where the painting stays the same, and splits layers too
    // complex, as the parts allow.
    void mergeLayers(LayerParts parts);
    void extractBlends(bool removeHidden);
    void checkImageMasks(bool trace);

    // Trap runs.
    bool autoTrapSets(TrapColor** colors, TrapParams** params, int32_t count, bool* written,
                      PageViews views);
    int32_t autoTrap(TrapColor** colors, TrapParams** params, int32_t count);
    void prepareTrapSets(std::vector<std::unique_ptr<TrapColor>>& colors,
                         std::vector<std::unique_ptr<TrapParams>>& params);
    void buildTrapRelations(TrapColor& table, TrapParams& params);

    // Reading traps back. The layers that own the traps: those parsed now, or those of the page
    // read again from its saved contents and matched with them. Whether the page uses
    // transparency (the saved contents are read with its forms as transparent groups then).
    enum class TrapOwners : bool { SavedContents, AsParsed };
    enum class PageTransparency : bool { None, Used };
    bool createTraps(TrapColor& table, TrapParams& params, TrapOwners owners, int32_t expected,
                     PageTransparency transparency);
    void createTrapInfo(TrapColor& table, TrapParams& params);
    int32_t matchLayers(Page& other, std::vector<int32_t>& index);

    // Writing back.
    // `views` goes with the host's notice that the page's contents were replaced.
    bool writeContents(PageViews views);
    // Where writePDF puts the traps: each after the layer it belongs to, or all of them after
    // all the content.
    enum class TrapPlacement : bool { WithLayers, OnTop };
    // Whether the traps of the model are written, or left out (the page as it was untrapped,
    // its contents still saved for a later run).
    enum class TrapOutput : bool { Included, LeftOut };
    // The placement a trap set asks for with its traps-on-top flag.
    static TrapPlacement placementOf(const TrapParams& params);
    bool writePDF(TrapColor& table, TrapPlacement placement, PageViews views, TrapOutput traps);
    // Whether trap colours of several inks other than the process ones may be painted in a
    // DeviceN (the ink table's "TC_UDN").
    enum class DeviceNTraps : bool { Refused, Allowed };
    bool writePDFWithColor(DeviceNTraps deviceN, int32_t inkCount, const TrapInk* inks,
                           TrapPlacement placement, PageViews views, TrapOutput traps);
    // A new content stream of the page's document that paints the page with its traps and, in
    // the highlight colour (when given), every trap's outline on top, grown by the percentage
    // beyond 100; the layer `layer` (when given) painted in the second colour. Traps are
    // computed first when the page holds none. Null when writing fails.
    CosObj writeTrapPreview(TrapColor& table, TrapParams& params, LayerColor* highlight,
                            LayerColor* second, Layer* layer, int32_t percent);
    ASAtom addTrapPattern();
    void makeTrapPattern(CosObj* out);
    ObjRect* patternBounds();
    void removeUnusedXObjects(bool copyOnWrite);
    void removeUnusedTrapImages();

    // CJK composite fonts: embeds the font through a PostScript round trip.
    bool embedCJKFont(PDFFont& font, PSToPDFConverter converter, void* value,
                      const char* preferredName);

    // The topmost leaf below `below` (from the top of the page when null) that paints at the
    // point in micrometres within its own clips and those of the forms around it; null for none.
    Layer* topmostHit(double x, double y, double tolerance, Layer* below) const;

    // Access.
    LayerGroup* root() const { return root_; }
    PageParse* parser() const { return parser_.get(); }
    PDPage pdPage() const { return pdPage_; }
    const ObjRect* mediaBox() const { return mediaBox_; }
    const ObjRect* cropBox() const { return cropBox_; }
    ObjFontSet* fontSet() const { return fontSet_; }
    ObjList* keptImageMasks() const { return keptImageMasks_; }
    ObjList* tracedImageMasks() const { return tracedImageMasks_; }
    // Text that paints nothing (render mode 3): no layer of the model, yet its words belong to
    // the page (a scan's recognised text). The parser keeps it here (retained); the writer
    // writes it after the layers, where it stood on the page.
    void keepInvisibleText(ObjText* text);
    // The words of clip-only text (render mode 7), kept beside the clip they were copied from:
    // written invisibly only where no layer wrote that clip as text.
    void keepClipWords(ObjText* words, ObjText* clip);
    const std::vector<uint8_t>& changedLayers() const { return changedLayers_; }
    AnyInfo* info() const { return info_; }
    AnyAbort* abort() const { return abort_; }
    AnyProgress* progress() const { return progress_; }
    const std::string& tempFolder() const { return tempFolder_; }
    int32_t engineVersion() const { return version_; }
    CosObj resources() const;
    // The page's media box in micrometres within which the parser clips (the form parser
    // widens it while a group is parsed on its own).
    void setMediaBox(const ObjRect& box);
    // What the document's pages hold, kept by the document run (borrowed, may be null): the
    // writer asks it which other pages share the page's resources instead of reading them all.
    void setPageReach(PageReach* reach) { pageReach_ = reach; }

    // A resource the parser entered into the page's own resources while it read the page (a
    // form's font, state or image under its prefixed name, a category made for them): the
    // layers written back name it, the page's former contents do not.
    struct ParsedResource {
        ASAtom category = ASAtomNull;
        ASAtom name = ASAtomNull;
        CosObj value{};
    };
    // Sorted by category and name.
    const std::vector<ParsedResource>& parsedResources() const { return parsedResources_; }

    int32_t blendMinCount = 0;
    int16_t blendColorDelta = 0;
    int32_t maxMergeDepth = 0;
    int32_t maxGeometry = 0;
    int32_t maxPoints = 0;

private:
    void init(PDDoc doc, int32_t page, const char* tempFolder, AnyInfo* info, AnyAbort* abort,
              AnyProgress* progress);
    void addPaperLayer();
    void reportError(uint16_t code, const char* text);
    // The entries of the page's resources that are not among `before` (category, name pairs
    // read before the parser ran) become parsedResources_.
    void noteParsedResources(const std::vector<std::pair<ASAtom, ASAtom>>& before);
    // Puts back a parsed resource that the page's resources lost since (a removal of the
    // page's traps takes them out while the model is kept).
    void reenterParsedResources();
    // Every writer of the layers (the page untrapped, trapped, the editor's preview) goes this
    // way: `layers` writes them, then the text that paints nothing follows invisibly, once.
    template <typename WriteLayers>
    bool writeLayersAndWords(PDFContentBuf& buffer, TrapEnter& writer, WriteLayers layers) {
        clearClipMarks();
        return layers() && writeInvisibleText(buffer, writer);
    }
    void clearClipMarks();
    bool writeInvisibleText(PDFContentBuf& buffer, TrapEnter& writer);

    AnyInfo* info_ = nullptr;
    AnyAbort* abort_ = nullptr;
    AnyProgress* progress_ = nullptr;
    std::string tempFolder_;
    PDPage pdPage_ = nullptr;
    LayerGroup* root_ = nullptr;
    ObjRect* mediaBox_ = nullptr;
    ObjRect* cropBox_ = nullptr;
    ObjFontSet* fontSet_ = nullptr;
    ObjList* keptImageMasks_ = nullptr;
    ObjList* tracedImageMasks_ = nullptr;
    ObjList* invisibleText_ = nullptr;
    // Pairs, one entry each: a copy of clip-only text and the clip it was copied from.
    ObjList* clipWords_ = nullptr;
    ObjList* clipTexts_ = nullptr;
    std::vector<uint8_t> changedLayers_;
    std::unique_ptr<PageParse> parser_;
    std::unique_ptr<TrapParse> trapParser_;
    int32_t version_ = 100000;
    ChokeReach widestChoke_;
    PageReach* pageReach_ = nullptr;
    std::vector<ParsedResource> parsedResources_;
};

// The widest choke of the trap run whose page is tidying its layers (set by the page while it
// merges shapes and gathers runs of one colour; none outside), and whether it would take the
// layer whole.
const Page::ChokeReach& tidyChokeReach();
bool tidyChokeTakesWhole(Layer* layer);
class TidyChokeScope {
public:
    explicit TidyChokeScope(const Page::ChokeReach& reach);
    ~TidyChokeScope();
    TidyChokeScope(const TidyChokeScope&) = delete;
    TidyChokeScope& operator=(const TidyChokeScope&) = delete;

private:
    Page::ChokeReach previous_;
};

// Takes the page's resources and lets every top-level layer update its colour space from them;
// true when any changed.
bool updatePageColorSpaces(Page& page);
