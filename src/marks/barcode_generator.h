// A barcode generator draws one barcode as a new last page of a document (or on a scratch page,
// or straight into a form): page and boxes from the barcode's geometry, background, frame and
// marks, the symbol in the mark colours, the human-readable text, and the barcode's settings
// stored in the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/cos/paint_side.h"

class BarcodeData;
class MarkColor;
class PDFContentBuf;
class PDFTool;
struct BarcodeElementRun;

// The resources of a form drawn straight into it, as the drawing puts them. They become a
// dictionary only at the end, and only when the run keeps no equal one: the records of a run
// then add no dictionaries of their own.
struct BarcodeFormResources {
    struct Entry {
        ASAtom category;
        ASAtom name;
        CosObj value;
    };
    // The procedure sets every drawing's resources start with.
    static constexpr const char* kProcSet[3] = {"PDF", "Text", "ImageC"};
    std::vector<Entry> entries; // in the order first put; a later put replaces the value

    void put(ASAtom category, ASAtom name, CosObj value);
    // A new indirect dictionary: the procedure sets, then the categories and their entries in
    // the order put, as a cleared scratch page's resources take the same puts.
    CosObj make(CosDoc cos) const;
};

class BarcodeGenerator {
public:
    // Holds a counted reference to the data.
    explicit BarcodeGenerator(BarcodeData* data);
    virtual ~BarcodeGenerator();
    BarcodeGenerator(const BarcodeGenerator&) = delete;
    BarcodeGenerator& operator=(const BarcodeGenerator&) = delete;

    // The generator of the data's type, none for a type without one.
    static BarcodeGenerator* Create(BarcodeData* data);
    // The barcode stored with a barcode page or placed form (its dictionary or stream), none
    // when it holds no barcode settings. The caller owns the result. With a tool, the form's
    // font, when the run read that object before, is taken from the run instead of read again.
    static BarcodeData* ReadSettings(CosObj dict, PDFTool* tool = nullptr);

    // Whether a drawing that does not fit the data's fixed width or height says so in the
    // tool's AnyInfo.
    enum class SizeWarnings { Omitted, Reported };

    virtual bool generate(PDFTool& tool, const char* fontPath, SizeWarnings warnings);
    // Draws on the given page of the document, cleared first, instead of a new last page: a run
    // of many barcodes keeps one scratch page rather than editing the page tree per barcode.
    void useScratchPage(int32_t page) { scratch_ = page; }
    // Draws the barcode straight into a new form instead, page being the run's scratch page
    // (which stays as it is): the form the drawing on that page would give made a form with the
    // matrix and the resources `share` gives for the drawing's (an equal dictionary kept
    // earlier, or one it makes of them). The null object on failure.
    using ShareResources = std::function<CosObj(const BarcodeFormResources& resources)>;
    CosObj generateForm(PDFTool& tool, int32_t page, const double matrix[6],
                        const ShareResources& share);
    // Whether generateForm draws this barcode: a picture's form and a mark finished on its page
    // are drawn on the scratch page.
    virtual bool drawsIntoForm() const;
    // Gives the page the state of a freshly created one with the media box (page, rotation and
    // an empty resource dictionary only); the page, -1 on failure.
    static int32_t ClearScratchPage(PDFTool& tool, int32_t page, const double media[4]);
    virtual int32_t beginDrawing(PDFTool& tool);
    virtual bool drawBackground(PDFTool& tool, int32_t page, PDFContentBuf& buf);
    virtual bool enterForeground(PDFTool& tool, int32_t page, PDFContentBuf& buf);
    virtual bool drawCode(PDFTool& tool, int32_t page, PDFContentBuf& buf, const char* text);
    virtual bool drawText(PDFTool& tool, int32_t page, PDFContentBuf& buf);
    virtual bool endDrawing(PDFTool& tool, int32_t page, PDFContentBuf& buf);
    virtual bool saveSettings(PDFTool& tool, int32_t page);

    // Which colours of the content the mark colour sets.
    bool enterColor(PDFTool& tool, int32_t page, PDFContentBuf& buf, const MarkColor& color,
                    const char* name, PaintSides sides);
    // The graphics state of the bars ("fgs") or of the background ("bgs").
    enum class StateSide : bool { Back, Front };
    bool enterEState(PDFTool& tool, int32_t page, PDFContentBuf& buf, StateSide side);
    // One stroked line per bar, centred on it, the reduction taken half from each edge.
    bool drawRun(PDFContentBuf& buf, int count, const double* widths, bool firstIsBar,
                 double height, double& x, double& y);
    bool drawFrame(PDFContentBuf& buf);
    bool drawCornerMarks(PDFContentBuf& buf);
    bool drawMarginIndicators(PDFContentBuf& buf);
    bool addFontResource(PDFTool& tool, int32_t page, const char* name);

    BarcodeData* data() const { return data_; }
    const double* artBox() const { return art_; }
    const double* trimBox() const { return trim_; }

protected:
    // Prints one formatted line after making sure of more than `room` free bytes.
    static bool print(PDFContentBuf& buf, int room, const char* fmt, ...)
        __attribute__((format(printf, 3, 4)));
    // A three-point line of the given width with butt caps and a miter join, written as the
    // closed outline that fills the same area.
    static bool fillPolyline(PDFContentBuf& buf, const double (&p)[3][2], double width);
    // Draws runs of elements from the ArtBox's left edge; guard runs reach down (or up) by
    // guardExtra, two-track bars take their half.
    bool drawRuns(PDFContentBuf& buf, const BarcodeElementRun* runs, size_t count,
                  double guardExtra, double guardY);
    // The text block's lines in a multi-byte character set (1 to 5), as hexadecimal strings of
    // the font's codes; fs font size, ls line spacing, B and D the block's width and height.
    bool drawMultiByteLines(PDFContentBuf& buf, int set, const std::string& text, double fs,
                            double ls, double B, double D);
    // The page the barcode is drawn on: the scratch page cleared, or a new last page.
    int32_t newPage(PDFTool& tool, const double media[4]);
    // A resource every symbol of the run takes alike (a colour space, a graphics state, the
    // group): the run's object under key, else the one make builds (told whether to share it
    // with the document's cache), kept for the run's later symbols. Page 0 keeps its own.
    static CosObj runShared(PDFTool& tool, int32_t page, const std::string& key,
                            const std::function<CosObj(bool share)>& make);
    // The text font: the run's font of the same settings when it has one, else loaded (and
    // checked against the document's fonts) and kept for the run, so a run's symbols draw with
    // one copy of it.
    void loadFont(PDFTool& tool, const char* fontPath);
    // A font the load brought into the document (kept: the run's, loaded for an earlier
    // symbol), checked against the fonts there as placed fonts are (placeLoadedFont): the very
    // same font already there is taken instead, a font whose name a different one has takes a
    // fresh tag.
    enum class LoadedFont : bool { Fresh, Kept };
    void checkLoadedFont(PDFTool& tool, LoadedFont loaded);
    // "x y w h re f" with three decimals, as the bars and modules are written.
    static bool fillRect(PDFContentBuf& buf, double x, double y, double w, double h);

    // Puts a resource of the drawing: into the form's list while generateForm draws, else
    // into the page's resources.
    void putResource(PDFTool& tool, int32_t page, ASAtom category, ASAtom name, CosObj value);
    // The form of generateForm: its dictionary (without the stream's keys) from the media box,
    // and then the stream of the drawing.
    bool beginForm(PDFTool& tool, const double media[4]);
    bool endForm(PDFTool& tool, PDFContentBuf& buf);
    // The barcode's settings into the tool dictionary of a page or form.
    bool writeSettings(PDFTool& tool, CosObj tools);

    BarcodeData* data_;
    int32_t scratch_ = -1;
    // While generateForm draws: the form's matrix, the share of its resources, the drawing's
    // resources and the form's dictionary, then the form.
    struct FormTarget {
        const double* matrix = nullptr;
        const ShareResources* share = nullptr;
        BarcodeFormResources resources;
        CosObj dict = CosNewNull();
        CosObj form = CosNewNull();
    };
    FormTarget* form_ = nullptr;
    double trim_[4] = {0, 0, 0, 0};
    double art_[4] = {0, 0, 0, 0};
};

// The symbologies' generators.
class BarcodeGeneratorLinear : public BarcodeGenerator {
public:
    using BarcodeGenerator::BarcodeGenerator;
    bool drawCode(PDFTool& tool, int32_t page, PDFContentBuf& buf, const char* text) override;
};

class BarcodeGeneratorEAN : public BarcodeGeneratorLinear {
public:
    using BarcodeGeneratorLinear::BarcodeGeneratorLinear;
    bool drawCode(PDFTool& tool, int32_t page, PDFContentBuf& buf, const char* text) override;
    bool drawText(PDFTool& tool, int32_t page, PDFContentBuf& buf) override;
    bool drawAddOnText(PDFTool& tool, int32_t page, PDFContentBuf& buf);
};

class BarcodeGeneratorBinary : public BarcodeGenerator {
public:
    using BarcodeGenerator::BarcodeGenerator;
    bool drawCode(PDFTool& tool, int32_t page, PDFContentBuf& buf, const char* text) override;
    bool drawTriangles(PDFContentBuf& buf);
};

class BarcodeGenerator2D : public BarcodeGenerator {
public:
    using BarcodeGenerator::BarcodeGenerator;
    bool drawCode(PDFTool& tool, int32_t page, PDFContentBuf& buf, const char* text) override;
};

class BarcodeGeneratorText : public BarcodeGenerator {
public:
    using BarcodeGenerator::BarcodeGenerator;
    bool drawCode(PDFTool&, int32_t, PDFContentBuf&, const char*) override { return true; }
};

// Image marks: the picture's form becomes the barcode page, with the stored settings.
class BarcodeGeneratorXObject : public BarcodeGenerator {
public:
    using BarcodeGenerator::BarcodeGenerator;
    bool generate(PDFTool& tool, const char* fontPath, SizeWarnings warnings) override;
    bool drawsIntoForm() const override { return false; }
};

// The generator classes of the type table; the element sequences tell the symbologies apart.
class BarcodeGeneratorEAN_8 : public BarcodeGeneratorEAN {
    using BarcodeGeneratorEAN::BarcodeGeneratorEAN;
};
class BarcodeGeneratorEAN_13 : public BarcodeGeneratorEAN {
    using BarcodeGeneratorEAN::BarcodeGeneratorEAN;
};
class BarcodeGeneratorUPC_A : public BarcodeGeneratorEAN {
    using BarcodeGeneratorEAN::BarcodeGeneratorEAN;
};
class BarcodeGeneratorUPC_E : public BarcodeGeneratorEAN {
    using BarcodeGeneratorEAN::BarcodeGeneratorEAN;
};
class BarcodeGeneratorCode39 : public BarcodeGeneratorLinear {
    using BarcodeGeneratorLinear::BarcodeGeneratorLinear;
};
class BarcodeGeneratorPZN : public BarcodeGeneratorCode39 {
    using BarcodeGeneratorCode39::BarcodeGeneratorCode39;
};
class BarcodeGeneratorCode128 : public BarcodeGeneratorLinear {
    using BarcodeGeneratorLinear::BarcodeGeneratorLinear;
};
class BarcodeGeneratorGS1_128 : public BarcodeGeneratorCode128 {
    using BarcodeGeneratorCode128::BarcodeGeneratorCode128;
};
class BarcodeGeneratorI25 : public BarcodeGeneratorLinear {
    using BarcodeGeneratorLinear::BarcodeGeneratorLinear;
};
class BarcodeGeneratorCodabar : public BarcodeGeneratorLinear {
    using BarcodeGeneratorLinear::BarcodeGeneratorLinear;
};
class BarcodeGeneratorSICK : public BarcodeGeneratorBinary {
    using BarcodeGeneratorBinary::BarcodeGeneratorBinary;
};
class BarcodeGeneratorKlebrand : public BarcodeGeneratorBinary {
    using BarcodeGeneratorBinary::BarcodeGeneratorBinary;
};
class BarcodeGeneratorEberle : public BarcodeGeneratorBinary {
    using BarcodeGeneratorBinary::BarcodeGeneratorBinary;
};
class BarcodeGeneratorLaetus : public BarcodeGeneratorBinary {
    using BarcodeGeneratorBinary::BarcodeGeneratorBinary;
};
class BarcodeGeneratorLaetus2Line : public BarcodeGeneratorBinary {
    using BarcodeGeneratorBinary::BarcodeGeneratorBinary;
};
