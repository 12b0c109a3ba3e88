// PDFToolX: the document object through which the tools do their heavier page work (CFF2 die
// lines on sheets, layers for CFF2 inks, separations, versions, screening, optimisation, CFF2
// export). It adds no data to PDFTool; what it adds is the shared scratch buffer for content
// streams (content_buffer.h) and the operations declared below, grouped by topic, each group
// defined in its own source file.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/doc/outline_text_layers.h"
#include "pdf/doc/pdf_tool.h"

class AnyAbort;
class AnyProgress;
class DPartNode;
struct OptimizePara;
class VersionOptions;

// Receives the code of each optimise step before it runs, with the caller's data.
using OptimizeStepCallback = void (*)(int32_t step, void* data);

class PDFToolX : public PDFTool {
public:
    // Opens the source document like PDFTool's seven-argument constructor, without abort or
    // progress objects; tempFolder is the run's working folder.
    PDFToolX(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
             AnyInfo* info, const std::string& resourceFolder = std::string());
    // Shares the other tool's document, folders and message list. The document stays the other
    // tool's: this one never closes it.
    explicit PDFToolX(PDFTool& other);
    explicit PDFToolX(PDFToolX& other) : PDFToolX(static_cast<PDFTool&>(other)) {}
    // Works on a document the caller holds open (a null document makes a new one).
    PDFToolX(PDDoc doc, const FilePath& tempFolder, AnyInfo* info,
             const std::string& resourceFolder);
    ~PDFToolX() override;

    // --- Scratch buffer ---
    // Makes the shared scratch buffer hold at least `need` bytes. A need above its limit or a
    // failed allocation (the old block stays) adds error 4 with `operation` and answers false.
    bool reserveScratch(int64_t need, const char* operation);

    // --- Optimisation page operations (pdf_tool_x_optimize.cpp) ---
    // They need the registered PageGraphics; without one they add error 3 and change nothing.
    // Text of the chosen font kinds (Type 1 based, TrueType based, with a FontFile3 program)
    // becomes glyph outlines on pages first..last (0-based, last -1: to the end), each page
    // given its own resources first. True when a page changed and the run ended without errors
    // or abort (abort and progress may be null: the tool's own are used). A page run takes all
    // the text of the kinds: the kinds' selectedOnly is not read.
    bool outlineText(int32_t first, int32_t last, const OutlineFontKinds& kinds, AnyAbort* abort,
                     AnyProgress* progress);
    // One page; fontFolder and cmapFolder: where programs of fonts that are not embedded and
    // predefined CMaps are found (null: the defaults). True when the page changed.
    bool outlinePageText(int32_t page, const char* fontFolder, const char* cmapFolder,
                         const OutlineFontKinds& kinds);
    // Filled shapes (fill only) whose subpaths are all within maxWidth x maxHeight points and
    // whose fill colour reaches the density (with an ink table and a threshold above 0.001)
    // become 1-bit image masks "HIM<n>" at the resolution (dots per inch) in the same colour.
    // Returns the number of shapes converted.
    int32_t rasterizeSmallFills(int32_t page, double densityThreshold, const SColTable* inks,
                                double maxWidth, double maxHeight, double resolution);
    // Dark strokes lose `amount` points of width, dark filled paths are shrunk by half of it on
    // every side. Returns the number of layers changed.
    int32_t thinDarkObjects(int32_t first, int32_t last, double amount, double densityThreshold,
                            const SColTable& inks, AnyAbort* abort, AnyProgress* progress);
    int32_t thinPageDarkObjects(int32_t page, double amount, double densityThreshold,
                                const SColTable& inks);

    // --- Image resampling and the optimise run (pdf_tool_x_optimize_run.cpp) ---
    // Lowers the resolution of the images of pages first..last (every record's pages with a
    // PDF/VT tree) and, in optimise mode, re-encodes and replaces them; in view mode the new
    // images become view alternates. count receives the images given a new stream. Through
    // the registered image resampler; without one: error, false.
    enum class ResampleMode : bool { Optimise, View };
    bool resampleImages(DPartNode* tree, int32_t first, int32_t last, ResampleMode mode,
                        int32_t* count, int32_t colorMode, int32_t grayMode, int32_t bitmapMode,
                        double colorTarget, double colorThreshold, double grayTarget,
                        double grayThreshold, double bitmapTarget, double bitmapThreshold,
                        int32_t colorCompression, int32_t colorQuality, int32_t grayCompression,
                        int32_t grayQuality, int32_t bitmapCompression, AnyAbort* abort,
                        AnyProgress* progress);
    bool resampleImages(int32_t first, int32_t last, ResampleMode mode, int32_t* count,
                        int32_t colorMode, int32_t grayMode, int32_t bitmapMode, double colorTarget,
                        double colorThreshold, double grayTarget, double grayThreshold,
                        double bitmapTarget, double bitmapThreshold, int32_t colorCompression,
                        int32_t colorQuality, int32_t grayCompression, int32_t grayQuality,
                        int32_t bitmapCompression, AnyAbort* abort, AnyProgress* progress);
    // The optimise tool's settings on pages first..last; step receives each step's code before
    // it runs. True when no step left an error.
    bool optimize(int32_t first, int32_t last, const OptimizePara& para, AnyProgress* progress,
                  AnyAbort* abort, DPartNode* tree, OptimizeStepCallback step, void* data);

    // --- CFF2 die lines on sheets and their layers ---
    // Places the CFF2 streams stored in page n's "PieceInfo" "KRVS_Vendra" "Private" "CFF2"
    // (one or an array) onto the page and moves the entry to "CFFX".
    bool importSheetCFF2(int32_t n);
    // Converts one stored CFF2 stream and places its main page onto page n by the stream's
    // Matrix; every page the conversion made is deleted again. An invalid stream is skipped.
    bool placeCFF2Stream(int32_t n, CosObj stream);
    // Puts the drawing in each CFF2 ink of page n into a layer of its own ("cff1", ...).
    // A page without CFF2 inks is kept or emptied.
    enum class PageWithoutCFF2 : bool { Kept, Emptied };
    bool assignCFF2Layers(int32_t n, PageWithoutCFF2 withoutInks);

    // --- Version documents (pdf_tool_x_version.cpp) ---
    // Pages first..last become version pages or base pages of the table: inks
    // whose layer is 1 are the version inks, the others base inks. A version page keeps its
    // version inks, in the text modes (1, 2) the base inks as well; a base page keeps the base
    // inks; what a page loses knocks out what it covered unless overprint is set. Inks with an
    // alias are renamed and matched to the table afterwards. order -1: no "Ord".
    enum class VersionRole : bool { Version, Base };
    bool makeVersion(int32_t first, int32_t last, const VersionOptions& options, SColTable& table,
                     VersionRole role, const char* versionName, int order, AnyAbort* abort,
                     AnyProgress* progress);
    bool makeVersionWithOptions(int32_t first, int32_t last, SColTable& table, uint8_t mode,
                                VersionRole role, const char* versionName, int order,
                                AnyAbort* abort, AnyProgress* progress);
    bool makeVersionPage(int32_t n, const VersionOptions& options, SColTable& table,
                         VersionRole role, const char* versionName, int order);

    // --- Composite to separations (pdf_tool_x_seps.cpp) ---
    // Each composite page is replaced (or, composite kept, followed) by one page per ink it
    // paints, the pages one separation set labelled "<n> - <ink>"; answers the pages made.
    enum class CompositePages : bool { Replaced, Kept };
    int CompDocToSeps(AnyProgress* progress, AnyAbort* abort, CompositePages composite);
    int CompDocToSeps(AnyProgress* progress, AnyAbort* abort);
    int separatePage(int32_t n, AnyProgress* progress, CompositePages composite);
    // Takes back the version's closing failure note after its reason, where a plate failed.
    void dropVersionFailureNote();

private:
    // The part every constructor ends with: 10 MiB of scratch buffer and the shared
    // font-encoding tables.
    void initExtended();
};
