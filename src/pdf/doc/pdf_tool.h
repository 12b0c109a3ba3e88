// PDFTool: the document object through which the tools, engines and batch commands work on one
// PDF document of the host: opening, saving and closing, host errors as run messages, version
// handling and document tests, and the page operations of the document services (content
// appending, placement, geometry, page creation and copying, text, XObjects, paths).
//
// Every operation that calls the host brackets its calls in a host exception frame: a host
// error becomes message 204 (reportPDFLibError) and the operation answers its failure value.
// Pages are 0-based. The message list, abort and progress objects are borrowed; the tool owns
// its paths, its ink table and the document it opened or created.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/file_path.h"
#include "base/object.h"
#include "fpsdk/calls.h"
#include "pdf/cos/page_render.h"
#include "pdf/cos/pdf_optional_content.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/placed_font_tags.h"
#include "pdf/doc/view_refresh.h"
#include "pdf/layers/registration_text.h"

class AnyInfo;
class AnyAbort;
class PDFTool;
class PageHolder;

// One mark for PDFTool::mergePageContents: page `page` of `source`, clipped to clip (in the
// target page's space; not clipped unless x1 <= x2 and y1 <= y2) and placed by matrix.
struct MarkPlacement {
    PDFTool* source = nullptr;
    int32_t page = 0;
    double clip[4] = {0, 0, -1, -1};
    double matrix[6] = {1, 0, 0, 1, 0, 0};
};
class AnyProgress;
class HalftoneGroup;
class ScreeningParams;
class ConfigFile;
class DPartNode;
class PageRange;
class PageReach;
class SeparationSets;
class PressConversion;
class PDFObjSet;
class PDFFont;
class PDFParse;
class PDFViewImage;
class PDFPage;
class PDFXObject;
class SColor;
class SColTable;
struct TrapInk;

struct CropMarkParams {
    int32_t page;
    SColor* ink;
    double distance;
    double length;
    double lineWidth;
};

struct RegisterMarkParams {
    int32_t page;
    SColor* ink;
    double distance;
    double length;
    double lineWidth;
    bool leftRight;
    bool topBottom;
};

// What makeVersionViews prepares and renders: pages first..last, the box compared, the view
// images' resolution, the (242, 217, 230) background as key colour, images as placeholders.
struct VersionViewParams {
    int32_t first;
    int32_t last;
    const char* box;
    double resolution;
    bool background;
    bool placeholders;
    AnyProgress* progress;
    AnyAbort* abort;
};

// What filterPageContents keeps of a page (rect: x0 y0 x1 y1 in user space, or null).
struct PageFilterParams {
    int32_t page;
    bool keepColorants;
    bool clipToBox;
    const double* rect;
    bool noUnsharing;
    const char* colorant;
    bool filterFlag;
};

// How far a page cut from a sheet reaches beyond its box (left, right, bottom, top of the
// upright page), and whether the box is the trim box rather than the clip box.
struct SheetCutMargins {
    double m1;
    double m2;
    double m3;
    double m4;
    bool trimOnly;
};

// One piece of composePage: a clipped, transformed page of a source tool.
struct PagePiece {
    class PDFTool* source;
    int32_t page;
    double clip[4];
    double matrix[6];
};

// Reads up to `count` bytes into dest; answers the bytes delivered.
using ImageReaderProc = int64_t (*)(int64_t count, uint8_t* dest, void* context);

// The output mode inks read from a document's colour spaces take: their own, or Process.
enum class InkOutput { Own, Process };

class PDFTool {
public:
    // Opens the document from the source path (an empty path makes a new document).
    PDFTool(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
            AnyInfo* info, AnyAbort* abort, AnyProgress* progress, const FilePath& resourceFolder);
    PDFTool(const FilePath& source, AnyInfo* info);
    // Works on a document the caller holds open; a null document makes a new one.
    PDFTool(PDDoc doc, const FilePath& tempFolder, AnyInfo* info, AnyAbort* abort,
            AnyProgress* progress, const FilePath& resourceFolder);
    // A new document made of pages first..last of another tool (its temporary folder and
    // message list; abort and progress serve the insertion only).
    PDFTool(PDFTool& other, const FilePath& target, int32_t first, int32_t last, AnyAbort* abort,
            AnyProgress* progress, bool endCopyCache);
    virtual ~PDFTool();
    PDFTool(const PDFTool&) = delete;
    PDFTool& operator=(const PDFTool&) = delete;

    virtual void setProgress(AnyProgress* progress) { progress_ = progress; }
    virtual void setAbort(AnyAbort* abort) { abort_ = abort; }
    // Full writes the whole file anew; Incremental appends to the document's own file when the
    // save is in place. A tool without a target path always saves into its own file. LastFull
    // writes it whole for a caller that closes the document next and reads none of its objects
    // before: the objects are numbered in order as they are written, in one write.
    enum class Save : uint8_t { Full, Incremental, LastFull };
    virtual bool save(Save mode);
    virtual bool isSupportedVersion();

    void setTargetPath(const FilePath& path) { target_ = path; }
    // The file a failed save names while the document is saved into a working file that is then
    // renamed over it (empty: the file saved into). The working file's name means nothing to the
    // user.
    void setReportedTargetPath(const FilePath& path) { reportedTarget_ = path; }
    void closePDDoc();
    bool getPDFVersion(int16_t* major, int16_t* minor);
    bool raiseVersionTo(PDFTool& other);
    // What is asked of the host's permission handler: to modify the document and its pages,
    // to print it, to save it.
    struct Permissions {
        bool modify = false;
        bool print = false;
        bool save = false;
    };
    bool checkPermissions(Permissions asked);
    // Turns the host error into message 204 (severity 2, merged).
    void reportPDFLibError(ASErrorCode code);
    // Runs body in a host exception frame: what body answers, or failed once a host error has
    // become message 204. The frame of the operations whose body runs to its end.
    template <typename Body>
    std::invoke_result_t<Body&> hostFrame(std::invoke_result_t<Body&> failed, Body&& body) {
        DURING
        return body();
        HANDLER
        reportPDFLibError(ERRORCODE);
        END_HANDLER
        return failed;
    }
    // The same for a body that answers nothing: true, or false after a host error.
    template <typename Body>
    bool hostFrame(Body&& body) {
        static_assert(std::is_void_v<std::invoke_result_t<Body&>>);
        DURING
        body();
        HANDLER
        reportPDFLibError(ERRORCODE);
        return false;
        END_HANDLER
        return true;
    }
    // A walker that failed (ok false): a damaged page as the page's walk names it, else the
    // walker's code and text (reportParseError).
    void reportWalkerError(bool ok, const PDFParse& walker);
    // The page's walk (PageContentsRead) over each selected page, made before a run changes
    // any: false, with error 200 "page N: ..." for every page whose content does not read
    // whole, so a run over a damaged page refuses it as every command does and leaves the
    // document as it was.
    bool checkPagesRead(const PageRange& pages);
    // The same over pages first to last.
    bool checkPagesRead(int32_t first, int32_t last);
    // The nesting alone of pages first to last (PageContentsRead::checkNesting), made before a
    // run that hands them to the renderer changes any: false, with error 200 "page N: ...",
    // when what one draws cycles or nests too deep.
    bool checkPagesNesting(int32_t first, int32_t last);
    // Which of the pages' DefaultCMYK, DefaultGray and DefaultRGB go.
    struct DefaultSpaces {
        bool cmyk = false;
        bool gray = false;
        bool rgb = false;
    };
    int removeDefaultColorSpaces(int32_t first, int32_t last, DefaultSpaces which);
    int findVDPMarksOCG();
    bool usesLayers(int32_t first, int32_t last);
    bool usesTransparency(int32_t first, int32_t last);
    // Some page of first..last paints in CalGray, CalRGB, Lab or ICCBased colour (itself or as
    // the base of an Indexed or Pattern space), in its resources or those of its forms.
    bool usesDeviceIndependentColors(int32_t first, int32_t last);
    // Some colour space named in the resources of pages first..last (their own, their images'
    // and shadings') is of a family the colour-space model does not know.
    bool usesUnknownColorSpace(int32_t first, int32_t last);
    // The families asked for among the calibrated and ICC spaces (and the alternates of Indexed,
    // Pattern and process DeviceN spaces): four-component, one-component, RGB, Lab.
    struct SpaceKinds {
        bool cmykLike = false;
        bool grayLike = false;
        bool rgb = false;
        bool lab = false;
    };
    bool usesColorSpaceKinds(int32_t first, int32_t last, SpaceKinds kinds);
    bool usesNChannelNonCMYK(int32_t first, int32_t last);
    bool usesFullTextFonts(int32_t first, int32_t last);
    static bool initLibrary(const FilePath& resourceFolder);

    // Page content appending.
    static bool appendContentStream(CosDoc doc, PDPage page, const char* text, size_t length,
                                    const char* inkName, PageViews views);
    // The graphics-state name (empty on failure); sets the ink's colour-space resource name.
    static std::string prepareInkResources(CosDoc doc, PDPage page, SColor* ink);
    bool addPathToContents(int32_t page, SColor* ink, const char* path, const double* matrix,
                           const double* tint, const double* width, const double* dash);
    bool addRectToContents(int32_t page, SColor* ink, const double* rect, const double* matrix,
                           const double* tint, const double* width, const double* dash);
    bool addEllipseToContents(int32_t page, SColor* ink, const double* rect, const double* matrix,
                              const double* tint, const double* width, const double* dash);
    bool addCropMarks(CropMarkParams params);
    bool addRegisterMarks(RegisterMarkParams params);
    // Kept views: the page's needs-saving flag is restored as well when it was clear.
    bool fillPageBackground(int32_t page, int model, const double* values, PageViews views);
    // Covers the CropBox with each ink of output mode Ignore, overprinting at tint 0 (the ink's
    // plate is emptied, the others stay); true when every such ink was painted.
    bool addFullPageCoating(int32_t page, SColTable* inks, PageViews views);
    // Below 0.99: the page draws with that fill opacity (its own graphics states included).
    void setPageOpacity(int32_t page, double opacity);
    bool encloseContents(int32_t page);
    bool clipContentsToRect(int32_t page, const double* rect);

    // Variable-data marks layer: the mark forms with variable content (and then the free text
    // marks) of a page go into the group "Tovanex VDP Marks"; answers the forms in the group.
    int assignVDPMarksOCG(int32_t n);
    int assignVDPMarksOCGAll();
    // Removes the group and the optional content of every mark form that had some; answers
    // the forms cleared.
    int removeVDPMarksOCG();

    // CFF2 page export: the strokes of page n in the table's inks as a CFF2 file (line type
    // from the ink's die-line purpose, else the default). False without records; a file that
    // cannot be written adds error 57 and keeps any old file. rect: the box of what was
    // written, in points.
    bool writePageToFile(int32_t n, const SColTable& inks, const FilePath& file, double pointage,
                         int defaultLineType, const char* name);
    bool writePageCFF2(int32_t n, const SColTable& inks, const FilePath& file, double pointage,
                       int defaultLineType, const char* name, double rect[4]);

    // The copy cache keeps what a series of page copies and placements has copied, so that
    // what their pages share is copied once: a call opens it (the first of a series), closes
    // it (the last), both (a call on its own) or neither (inside a series, or no cache).
    struct CopyCache {
        bool open = false;
        bool close = false;
    };
    static constexpr CopyCache kOwnCopyCache{.open = true, .close = true};
    static constexpr CopyCache kCopyCacheAsIs{.open = false, .close = false};
    // Whether a placed page's form is looked up in this document's form cache (and kept there
    // when made), or made for this placement alone.
    enum class FormCache { Bypass, Use };
    // Whether a placed form is drawn over the page's content or beneath it.
    enum class Stacking { Beneath, OnTop };

    // Page placement as forms and the form cache.
    bool placePage(int32_t n, PDFTool* source, int32_t m, const double* rect, const double* matrix,
                   const char* clipPath, const char* prefix, const char* suffix, CopyCache cache,
                   const double* opacity, Stacking stacking, const char* formPrefix,
                   const char* blendMode, FormCache formCache);
    bool placePageDefault(int32_t n, PDFTool* source, int32_t m, const double* rect,
                          const double* matrix, const char* clipPath, const char* prefix,
                          const char* suffix, CopyCache cache, const double* opacity);
    bool placePageEx(int32_t n, PDFTool* source, int32_t m, const double* rect,
                     const double* matrix, const char* clipPath, const char* prefix,
                     const char* suffix, CopyCache cache, const double* opacity, Stacking stacking,
                     const char* formPrefix);
    bool placePageBlended(int32_t n, PDFTool* source, int32_t m, const double* rect,
                          const double* matrix, const char* clipPath, const char* prefix,
                          const char* suffix, CopyCache cache, const double* opacity,
                          Stacking stacking, const char* formPrefix, const char* blendMode);
    uint64_t formCacheKey(int32_t m);
    void cacheForm(uint64_t key, PDFXObject& form);
    std::unique_ptr<PDFXObject> getCachedForm(uint64_t key);
    void removeFormCache();
    static int retagSubsetFonts(PDDoc doc, CosObj resources, int position, int cycle,
                                RetaggedFonts fonts);
    int retagAllPagesFonts(RetaggedFonts fonts);
    // Previous: page n - 1's resources are merged into page n's first (its own entries kept).
    enum class MergedResources : bool { None, Previous };
    bool composePage(int32_t n, const PagePiece* pieces, int count, MergedResources merged);
    // Appends to page n, for each placement in order, "q", its clip, its matrix, the source
    // page's content and "Q". Each source page goes in as a form of its own, so that resource
    // names two mark pages share for different objects never meet. option with n > 0: page
    // n - 1's resources are merged into page n's first. False when an error interrupted it.
    bool mergePageContents(int32_t n, const MarkPlacement* placements, int count, int option);

    // Page geometry. A box inherited and normalised, falling back to the CropBox and then the
    // MediaBox; true when the page has the box itself.
    bool getPageBox(int32_t n, const char* box, double rect[4]);
    // The box as readers show it: getPageBox's box with each edge brought inside the MediaBox.
    // For what a user sees of a page (sizes, frames, checks); editors that set boxes beyond
    // the media during their own edits read them back with getPageBox.
    bool getShownPageBox(int32_t n, const char* box, double rect[4]);
    // Which of the two a caller reads, for helpers that serve both.
    enum class BoxAs : bool { Written, Shown };
    bool getPageBox(int32_t n, const char* box, double rect[4], BoxAs as) {
        return as == BoxAs::Shown ? getShownPageBox(n, box, rect) : getPageBox(n, box, rect);
    }
    bool setPageBox(int32_t n, const char* box, const double rect[4]);
    bool removePageKey(int32_t n, const char* key);
    bool removeRedundantBoxes(int32_t n);
    // The page's turn as readers take it: 0, 90, 180 or 270.
    int32_t getPageRotate(int32_t n);
    bool setPageRotate(int32_t n, int32_t degrees);
    bool applyPageRotation(int32_t n, int32_t* former);
    bool applyUserUnit(int32_t n);
    bool transformPage(int32_t n, const double matrix[6]);
    bool scalePage(int32_t n, const double* sx, const double* sy);
    // Kept: one scale for both axes.
    enum class Proportions : bool { Free, Kept };
    bool scalePageToSize(int32_t n, double width, double height, Proportions proportions,
                         const char* box);
    bool scalePageToBox(int32_t n, double width, double height, const char* box);
    // LeftRight mirrors x across the MediaBox, TopBottom y.
    enum class MirrorAxis : bool { LeftRight, TopBottom };
    bool mirrorPage(int32_t n, MirrorAxis axis);
    bool translatePage(int32_t n, const double* dx, const double* dy);
    bool getPageBBox(int32_t n, double rect[4], const char* resourceFolder);
    bool getPageBBoxes(int32_t n, double rect[4], double rect2[4], const char* resourceFolder);
    bool getPageBBoxEx(int32_t n, double rect[4], double rect2[4], const char* resourceFolder,
                       const SColTable* inks, int mode);
    static void transformReportRects(const double matrix[6], CosDoc doc, CosObj messages);

    // Page creation, copying and deletion.
    int32_t numPages();
    int32_t createPage(const double box[4], int32_t after);
    // A page of the form's box after page `after`: the form's resources merged in, its stream
    // the contents. A font it brings whose name a different font of the document has takes a
    // fresh subset tag (another copy of the same font keeps its name). The page's index, or -1.
    int32_t createPageFromForm(PDFXObject& form, int32_t after);
    // The same on an existing page, fresh or cleared (a run's scratch page), whose media box
    // the caller set: the form's resources merged into the page's, its stream the contents.
    bool fillPageFromForm(PDFXObject& form, int32_t page);
    bool copyPage(PDFTool* source, int32_t m, int32_t position, CosObj sepList, int32_t sepIndex);
    bool copyPages(PDFTool* source, int32_t first, int32_t last, int32_t after,
                   AnyProgress* progress, AnyAbort* abort, CopyCache cache);
    int32_t insertPage(PDFTool* source, int32_t m, int32_t after);
    // Whether the source's document-level entries (optional content, output intents, piece
    // info, language, metadata, information texts) come along where this document has none.
    enum class DocumentEntries : bool { Left, Copied };
    bool insertPages(PDFTool* source, int32_t first, int32_t last, DocumentEntries entries,
                     AnyProgress* progress, AnyAbort* abort, CopyCache cache);
    bool addPage(PDFTool* source, int32_t first, int32_t last, AnyProgress* progress,
                 AnyAbort* abort, CopyCache cache);
    bool duplicatePage(int32_t n);
    bool duplicatePages(int count);
    bool isSingleFormPage(int32_t n);
    bool wrapContentsInForm(int32_t n);
    bool clearPage(int32_t n);
    bool clearPageResources(int32_t first, int32_t last);
    bool deletePages(int32_t first, int32_t last);
    // The pages, each as deletePages(p, p) deletes it, last first, and the destinations that
    // led to them swept once for all: a run that deletes many pages reads the others once.
    bool deletePageList(std::vector<int32_t> pages);
    bool notifyPageChanged(int32_t n, PageViews views);

    // Text appending and text fonts. Lines: NUL-terminated strings ended by an empty one.
    // The encoding a standard font is set up with: the lines' bytes are read in it, and its code
    // table gives the widths.
    enum class TextEncoding : bool { MacRoman, WinAnsi };
    // Whether the font's program is looked for in the font folders (the given ones, else the
    // resource folder's) and embedded when found.
    enum class FontEmbedding : bool { Off, FromFolders };
    bool addTextToContents(int32_t page, SColor* ink, const char* fontName, TextEncoding encoding,
                           const double* size, const char* lines, const double* x, const double* y,
                           const double* tint);
    bool addTextToContentsEx(int32_t page, SColor* ink, const char* fontName, TextEncoding encoding,
                             const double* size, const char* lines, const char* const* folders,
                             int folderCount, const double* x, const double* y, const double* tint,
                             const double* angle, FontEmbedding embedding);
    bool addCJKTextToContents(int32_t page, SColor* ink, int script, const FilePath& fontFile,
                              const double* size, const char* lines, const double* x,
                              const double* y, const double* tint);
    bool addCJKTextToContentsEx(int32_t page, SColor* ink, int script, const FilePath& fontFile,
                                const double* size, const char* lines, const double* x,
                                const double* y, const double* tint, const double* angle);
    static std::string addTextFont(CosDoc doc, PDPage page, const char* fontName,
                                   TextEncoding encoding, const char* const* folders,
                                   int folderCount, FontEmbedding embedding);
    static std::string addCJKFont(CosDoc doc, PDPage page, int script, const FilePath& fontFile,
                                  AnyInfo* info);
    static long double getTextWidth(const char* fontName, TextEncoding encoding, double size,
                                    const char* text);

    // XObject and image placement.
    static bool placeXObject(CosDoc doc, PDPage page, CosObj resources, PDFXObject& xobject,
                             const double* rect, const double* matrix, const char* clipPath,
                             const char* gsText, const char* prefix, const char* suffix,
                             Stacking stacking);
    bool addImage(int32_t page, const double* rect, const double* matrix, int32_t width,
                  int32_t height, int colorType, int32_t bits, const uint8_t* samples);
    // Whether the samples are stored as given or inverted (Decode [1 0]), and whether the image
    // overprints.
    enum class ImageSamples : bool { Inverted, Direct };
    enum class ImageOverprint : bool { Off, On };
    bool addImageEx(int32_t page, const double* rect, const double* matrix, int32_t width,
                    int32_t height, int32_t bits, ImageSamples samples, ImageReaderProc reader,
                    const void* samplesOrContext, const SColTable* inks, int compression,
                    int quality, ImageOverprint overprint, double opacity);
    bool placePostScriptFile(int32_t page, const FilePath& file, const double* rect,
                             const double* matrix, const char* clipPath);

    // Document paths, thumbnails and side files.
    bool getPath(FilePath& out);
    bool getPathText(std::string& out);
    bool getFileName(std::string* name, std::string* folder);
    static bool getDocFilePath(PDDoc doc, std::string* folder, std::string* name);
    // Old thumbnails: those of the pages go before the new ones are made, or stay; those of a
    // trap record go with the traps, or stay (untrapPage).
    enum class Thumbnails : bool { Kept, Removed };
    bool createThumbnails(int32_t first, int32_t last, Thumbnails old, AnyProgress* progress,
                          AnyAbort* abort);
    // A new settings object (null without data).
    ObjRef<ConfigFile> readSideSettings(const char* extension);

    // Pre-separated pages. Ink names: at least 128 bytes; cmyk: 4 doubles or null.
    bool isSeparatedPage(int32_t n);
    bool getPageSeparation(int32_t n, char* name, double* cmyk);
    // Declared: the pages the page's separation info names; MayGuess: without such a list, also
    // the following pages that look like the other plates of one set (warning 222).
    enum class PlateSet : bool { Declared, MayGuess };
    // out: room for the page count (null only when Declared); answers the set's size.
    int getSeparationPages(int32_t n, int32_t* out, PlateSet plates);
    int countSeparatedDocPages(PlateSet plates);
    bool setPageSeparation(int32_t n, const char* name, const double* cmyk);
    bool setPagesSeparations(int count, const int32_t* pages, const char* const* names,
                             const double* cmyks);
    bool separatePagesByInks(const SColTable& inks);
    bool regroupSeparationPages(int count, const int32_t* pages);
    // Replaces page n by one page per separation form it shows (each form's content in gray,
    // the pages one set); answers the number of pages made, 0 on failure.
    int splitSeparationForms(int32_t n, AnyProgress* progress);

    // Output intents, PDF/X marks and profiles.
    static CosObj getGTSOutputIntent(CosDoc doc);
    bool getOutputIntentInfo(bool* hasProfile, std::string* identifier, std::string* condition,
                             std::string* info, std::string* description);
    bool removeOutputIntents();
    bool removePDFXVersion();
    bool writeOutputIntentProfile(const FilePath& path);
    bool isRecombined();
    // description: at least 256 bytes or null; path: where the profile goes, or null.
    bool exportOutputIntentProfile(bool* found, char* description, const char* path);
    // Whether a PDF/X output intent the document has already stays (nothing is written) or is
    // replaced.
    enum class ExistingIntent : bool { Kept, Replaced };
    bool setOutputIntent(const char* profilePath, const char* identifier, ExistingIntent existing);
    bool storePrivateOutputIntent(const char* profilePath);

    // Ink reading and adaptation. The PageRange forms call the page forms per interval (per
    // page in the even and odd modes), stopping at the first false.
    bool adaptInks(SColTable* table, int32_t first, int32_t last);
    bool adaptInks(SColTable* table, const PageRange& range);
    // output: whether the inks take the output mode Process (SColTable::addColorSpaces).
    bool fillColorTable(SColTable* table, int32_t first, int32_t last, InkOutput output);
    bool fillColorTable(SColTable* table, const PageRange& range, InkOutput output);
    // Replaces the tool's ink table by a copy whose inks have colour spaces in this document.
    void setColorTable(const SColTable& table);
    // Records of Cyan, Magenta, Yellow, Black (those a colour-matched page uses) and the page's
    // spot inks; Completed adds missing inks to the tool's own table. False when the page's
    // inks did not read whole (a host error is reported as message 204).
    enum class OwnInkTable : bool { Kept, Completed };
    bool readInks(int32_t n, int32_t* count, std::vector<TrapInk>* inks, const double densities[4],
                  OwnInkTable ownTable);
    // Adds the inks pages first..last paint (process inks first); flags may be null.
    bool getUsedColors(SColTable* table, int32_t first, int32_t last, bool* overprint,
                       bool* knockout, bool* white, int mode);
    bool getUsedColors(SColTable* table, int32_t first, int32_t last, bool* overprint,
                       bool* knockout, int mode);
    bool getUsedColors(SColTable* table, int32_t first, int32_t last);
    // Whether page n paints Cyan, Magenta, Yellow, Black.
    bool getPageProcessInks(int32_t n, bool inks[4]);
    // The inks of page n: its colour table's with the process inks it uses, or those
    // getUsedColors finds.
    enum class InkCount : bool { ColorTable, UsedColors };
    int countPageInks(int32_t n, InkCount inkCount);
    // Empties table and fills it with the inks (process inks included) painted inside the named
    // page box of pages first..last; flags may be null. With layerFlag, inks get layer 1 when
    // white paint was met in the box.
    enum class WhiteLayer : bool { Unmarked, Marked };
    bool getInksInBox(int32_t first, int32_t last, SColTable* table, bool* overprint,
                      bool* knockout, bool* transparency, const char* box, WhiteLayer whiteLayer);

    // Spot-name mapping: old name i becomes new name i; "None", "KRVSNoneOP" and "KRVSNoneKO"
    // remove the colorant. found (n flags, or null) tells which old names a colour space of the
    // pages carried.
    bool mapSpotNames(int n, const char* const* oldNames, const char* const* newNames,
                      int32_t first, int32_t last, std::vector<bool>* found = nullptr);
    bool mapSpotNames(int n, const char* const* oldNames, const char* const* newNames,
                      const PageRange& range, std::vector<bool>* found = nullptr);
    // Maps the inks with an alias or output Ignore; n receives the number of pairs. renamed (or
    // null) receives the inks of the pages that now carry another name: old name, new name.
    using SpotRenames = std::vector<std::pair<std::string, std::string>>;
    // The objects of the pages whose colour spaces name an ink the table leaves out or renames
    // (an alias): the ColorSpace resources, shadings and images the mapping changes, each once.
    struct LeftOutObjects {
        std::vector<CosObj> colorSpaces; // the resource entries' values
        int distinctColorSpaces = 0;     // equal spaces once
        int shadings = 0;
        std::vector<CosObj> shadingObjects; // those counted among the shadings
        int images = 0;
        std::vector<CosObj> imageObjects; // those counted among the images
        // The resource entries' values as the mapping left them: what the content names now.
        std::vector<std::string> renamedDigests;
    };
    bool mapSpotNamesForRange(const SColTable& table, int* n, const PageRange& range,
                              SpotRenames* renamed = nullptr, LeftOutObjects* leftOut = nullptr);
    // After a run over inks aliased onto one plate: takes out of the range's resources (the
    // pages' own and their forms') the colour spaces that name one colorant twice (a DeviceN,
    // or the base of an Indexed or Pattern space) where nothing the resources serve names
    // them. A DeviceN names each colorant once; what painted in such a space was converted
    // into one that merges the two. Answers how many entries went.
    int dropUnnamedRepeatedColorantSpaces(const PageRange& range);
    bool mapSpotColors(const SColTable& table, int* n, int32_t first, int32_t last);
    // Applies the table's outputs and aliases to the pages: spot inks take their aliases (a
    // process plate's name for the outputs printing onto one) or disappear when ignored
    // (mapSpotColors), and ignored process inks leave the pages' content. False after the
    // first failure; the caller restores a backup.
    bool applyInkTable(const SColTable& table, int32_t first, int32_t last);

    // Resource and content hygiene.
    bool addResetExtGState(int32_t n);
    bool removePageGroup(int32_t n);
    bool removePageGroupKey(int32_t n, const char* key);
    bool removeTransparency(int32_t n);
    // Kept: halftones carrying this program's screening description stay.
    enum class OwnScreening : bool { Removed, Kept };
    void removeScreening(int32_t first, int32_t last, OwnScreening own);
    int removePostScriptXObjects(int32_t first, int32_t last);
    // Puts the separation prologue of the ink table in front of every PostScript XObject (or
    // its form's PS stream) of the pages that does not carry it yet; returns the number of
    // streams changed.
    int addSeparationPrologue(int32_t first, int32_t last, const SColTable& table);

    // Font embedding. The locator (font kind 0 Type 1 based, 3 TrueType based; font name; path
    // found; context) names a font file for a font that nothing else could embed.
    using FontLocator = bool (*)(int kind, const char* fontName, std::string& path, void* context);
    // Embeds the fonts of the pages that have no program yet; returns the number embedded.
    int embedFonts(int32_t first, int32_t last, const char* const* folders, int folderCount,
                   FontLocator locator, void* context, const char* substitute);
    // Gives every embedded subset font of every page a subset tag of its own, made from the
    // page index and the font's place on the page (a font shared by pages is renamed once); a
    // Type 0 font's tag goes on its CIDFont's names too, as PDFFont::addCIDSubsetTag puts it
    // (a CIDFont two Type 0 fonts share takes one tag); returns the number renamed.
    int renameSubsetFonts();
    int embedFonts(int32_t first, int32_t last, const char* const* folders, int folderCount,
                   const char* substitute);
    bool removeMarks(int32_t n);
    // Puts the set's objects back under their names in their recorded parents.
    bool restoreResources(int32_t n, std::unique_ptr<PDFObjSet> set);
    // The page's content streams' lengths as stored (Encoded) or decoded.
    int64_t getContentsSize(int32_t n, StreamBytes bytes);
    int countImages(int32_t first, int32_t last, int* alternates);
    int countReplacerForms(int32_t first, int32_t last);

    // Trap state, notes and private resources.
    bool hasSavedTrapContents(int32_t n);
    bool isPageTrapped(int32_t n);
    bool hasTrapNetAnnot(int32_t n);
    // Another producer's traps; adds warning 325 when found.
    bool hasForeignTraps(int32_t n);
    // Whether the kept untrapped contents still belong to the trapped contents.
    bool checkTrapData(int32_t n);
    // False (page, trap notes and "Trapped" unchanged) when the traps cannot be taken off.
    // The trap record's thumbnails ("Thumbs") go with the traps or stay (Thumbnails, above).
    bool untrapPage(int32_t n, Thumbnails thumbnails, PageViews views);
    // The page shows its untrapped contents for a while (callers back it up around this); true
    // also when there are no traps of this program to take out.
    bool stripTrapLayers(int32_t n);
    // 0 False, 1 True, other values Unknown.
    bool setTrapped(int value);
    // "Trapped" from the pages' traps and inks, or from the state a run left them in.
    enum class TrappedFrom : bool { State, Pages };
    enum class PagesState : bool { Untrapped, Trapped };
    void updateTrapped(TrappedFrom from, PagesState state);
    // From the pages when the document has more than one.
    static TrappedFrom trappedFrom(int32_t pageCount) {
        return pageCount > 1 ? TrappedFrom::Pages : TrappedFrom::State;
    }
    // 0 /False, 1 /True, 2 anything else.
    int getTrapped();
    // Private page markers and document tests.
    bool hasSeparations(int32_t n);
    void removeSheetMarks(int32_t n);
    // An empty tag removes the page's tag.
    void setPageTag(int32_t n, const char* tag);
    bool setPageOPCData(int32_t n, const char* bytes, int length);
    bool hasCFF2Layers(int32_t n);
    bool hasInformer(bool* hasParameters);
    // The report file, relative to the document's folder when it has one; the links that named
    // the previous report file follow or are left.
    enum class ReportLinks : bool { Left, Followed };
    bool setInformerFile(const FilePath& report, ReportLinks links);
    // key: "DocID" when null or empty.
    bool setDocID(uint32_t id, const char* key);
    bool isPDFVT();
    bool getPDFXVersion(char text[32]);

    // Document metadata, PDF/X identification and output intents.
    bool setDocInfo(const char* creator, const char* producer, const char* title);
    // A "PieceInfo" dictionary loses its foreign entries (and goes when none stays), or goes.
    enum class PieceInfo : bool { Foreign, All };
    bool removeDocMetadata(PieceInfo pieceInfo);
    bool removePageMetadata(int32_t first, int32_t last, PieceInfo pieceInfo);
    bool hasOutputIntents();
    bool copyOutputIntents(PDFTool& source);
    // -1 without output intents, 0 when the PDF/X intent's profile tells nothing.
    int getOutputIntentComponents();
    // description: 256 bytes or null.
    bool getPrivateOutputIntent(char* description);
    // Parks the PDF/X keys under private names (and back); the needs-save flag stays.
    bool hidePDFXInfo();
    void restorePDFXInfo();
    // levels: 1 PDF/X-3, 2 PDF/X-1a, 4 PDF/X-4 allowed; true when the document conforms and is
    // labelled.
    bool makePDFX(int levels);
    int getPrivateDocInt(int defaultValue, const char* key);
    bool getPageTag(int32_t n, std::string& tag);
    bool getInformerFile(std::string& file);
    bool applyColorantInfo(int32_t n, SColTable& table);
    bool hasReport();
    bool hasColorMatch(int32_t n);

    // PDF/VT records. readDPartTree answers null for a document of one record (or none); the
    // document is never changed by reading except that empty parts leave the hierarchy.
    std::unique_ptr<DPartNode> readDPartTree();
    bool hasDPartIntent();
    // Takes the hierarchy, the pages' DPart entries and the XMP identification away (with a
    // CIP4 intent only RecordLevel and NodeNameList).
    bool removePDFVTStructure();
    bool createDPartRoot();
    bool addDPartRange(int32_t first, int32_t last);
    // ranges: count (first, last) pairs making one record.
    bool addDPartRanges(int count, const int32_t* ranges);
    bool splitIntoRecords(int32_t pagesPerRecord);
    bool writePDFVTMetadata();
    // The catalog's XMP metadata stream (/Type /Metadata /Subtype /XML).
    bool setMetadata(const char* text, size_t length);
    // The page form on the range, then on the same record-relative range of every further
    // record of the tree (null: the range only).
    bool removeRecordPageMetadata(DPartNode* tree, int32_t first, int32_t last,
                                  PieceInfo pieceInfo);
    bool removeRecordAnnots(DPartNode* tree, int32_t n, const char* prefix);

    // Navigation, labels and attachments. Attachment names and label prefixes are 8-bit
    // (ANSI) texts.
    bool embedFile(const FilePath& file, const char* name, const char* subtype, const char* created,
                   const char* modified);
    // False only on a host error or a cycle in the number tree; a page without label answers
    // number 0 and empty texts.
    bool getPageLabel(int32_t n, int32_t* number, std::string* style, std::string* prefix);
    bool getPageLabelText(int32_t n, std::wstring& text, size_t capacity);
    bool addPageLabel(int32_t start, int32_t firstNumber, const char* style, const char* prefix);
    bool setOpenActionFit(int32_t n);
    // targetDoc null or this: a link within the document, else a GoToR to its file.
    bool addLinkAnnot(int32_t n, const double rect[4], int32_t target, const double* targetRect,
                      PDFTool* targetDoc);
    // The same link showing exactly the target rectangle (x0 y0 x1 y1, rounded) as FitR.
    bool addFitRLink(int32_t n, const double rect[4], int32_t target, const double targetRect[4],
                     PDFTool* targetDoc);
    int setFieldValues(int32_t n, int count, const char* const* names,
                       const std::u16string* values);
    int64_t getFileSize();
    // The document's size when written, from the sizes of its objects.
    int64_t estimateFileSize();

    // Annotations and outlines.
    // UseOutlines: a catalog without a PageMode opens with the outlines shown.
    enum class OutlinePageMode : bool { Left, UseOutlines };
    bool addOutline(const char16_t* title, int32_t n, const double* color, OutlinePageMode mode);
    // Which annotations become page content.
    struct AnnotKinds {
        bool widgets = false;
        bool stamps = false;
        bool others = false;
    };
    int flattenAnnots(int32_t n, AnnotKinds kinds);
    bool addNote(int32_t n, const char* name, const char* title, const char* contents, int length,
                 const double color[3], const double rect[4]);
    bool addNoteBesideCropBox(int32_t n, const char* name, const char* title, const char* contents,
                              int length, int index, const double* color);
    bool removeAnnots(int32_t n, const char* prefix);
    bool makeResourcesUnique(int32_t first, int32_t last);

    // View images and thumbnails in the page's "KRVS_Tools" (RGB, rendered by the host).
    // Renders the page area rect (x0 y0 x1 y1, points) into width x height pixels of components
    // bytes (1, 3 or 4), rows packed, top row first.
    bool renderPageArea(int32_t n, const double rect[4], int width, int height, int components,
                        uint8_t* buffer, size_t size, PageDrawing drawing);
    // maxPix: longer side at most, 100 at least; background: 3 bytes r g b or null (white key).
    // True when every page of the range was rendered.
    bool makeViewImages(int32_t first, int32_t last, int32_t* count, double resolution, int maxPix,
                        const uint8_t* background, AnyProgress* progress, AnyAbort* abort);
    // Fresh "ViewThumb" images of at most 512 pixels; the view images stay as they were.
    // White: keyed out as on every view image; Tinted: the thumbnail colour as background.
    enum class ThumbBackground : bool { White, Tinted };
    // The older form's further switch, which nothing reads.
    enum class ThumbSwitch : bool { Off, On };
    bool makeThumbnails(int32_t first, int32_t last, int32_t* count, double resolution,
                        ThumbBackground background, ThumbSwitch ignored, AnyProgress* progress,
                        AnyAbort* abort);
    bool makeThumbnails(int32_t first, int32_t last, int32_t* count, double resolution,
                        ThumbBackground background, AnyProgress* progress, AnyAbort* abort);
    bool makeThumbnailImages(int32_t first, int32_t last, int32_t* count, double resolution,
                             const uint8_t* background, AnyProgress* progress, AnyAbort* abort);
    // The view images and the thumbnails of the pages.
    struct ViewImages {
        bool images = false;
        bool thumbnails = false;
    };
    bool removeViewImages(int32_t first, int32_t last, ViewImages which);
    // The separation images ("ViewSeps") apart from the composite view images.
    enum class SeparationImages : bool { Kept, Removed };
    bool removeViewImagesEx(int32_t first, int32_t last, ViewImages which,
                            SeparationImages separations);
    // Replaces the page's contents by its view image (else thumbnail); false without one.
    bool rasterisePage(int32_t n);

    // Rendered page comparison. True when the pages' view images and used colours are equal;
    // mismatches are messages 1800 (box size, then nothing else is compared), 1801 (colours,
    // always a warning) and 1802 (pixels); Errors makes 1800 and 1802 errors. With Stored the
    // differing pixels go to page n's "KRVS_Tools" "Difference" as a stencil image.
    enum class Mismatches : bool { Warnings, Errors };
    enum class DifferenceImage : bool { Skipped, Stored };
    bool compareRenderedPage(int32_t n, PDFTool& other, int32_t m, const char* box,
                             Mismatches mismatches, DifferenceImage difference);
    // The page's "ViewThumb", else "ViewImage", else "Thumb"; null without a readable one.
    std::unique_ptr<PDFViewImage> loadViewImage(int32_t n);
    static const uint8_t* getViewImageData(const PDFViewImage& image);
    static void getViewImageSize(const PDFViewImage& image, int16_t* width, int16_t* height);

    // Separations to composite. The lookup gives a new ink for a separation name whose colour
    // the page does not tell (null: none). Each set of separated pages becomes one page; count
    // receives the composite pages made. plates: as getSeparationPages.
    using InkLookup = std::function<std::unique_ptr<SColor>(const char* name)>;
    bool SepsToComp(int32_t* count, const InkLookup& lookup, PlateSet plates);

    // Low-resolution view and view alternates; count receives the images changed. The view
    // shows images' view alternates and keeps the full images as printing alternates. views says
    // whether the views of a changed page draw it again at once.
    bool hasLowResView();
    // tree: the range is relative to record 0 and is applied to every record (null: as is).
    // The view alternates replace the images for good, or make a low-resolution view: the pages
    // are marked and each image stays as the alternate's printing image, to be restored.
    enum class AlternateUse : bool { Replacement, LowResView };
    bool applyViewAlternates(DPartNode* tree, int32_t first, int32_t last, int32_t* count,
                             AlternateUse use, PageViews views);
    bool setLowResView(int32_t first, int32_t last, int32_t* count, AlternateUse use,
                       PageViews views);
    bool replaceByViewAlternates(int32_t first, int32_t last, int32_t* count);
    // The needs-save flag stays as it was.
    bool restoreHighResImages(int32_t first, int32_t last, int32_t* count, PageViews views);
    bool removeViewAlternates(int32_t first, int32_t last, int32_t* count);

    // Temporary page changes. Contents (and resources) are pushed on the page's "KRVSCR"
    // stack and popped again; restoring answers false when nothing was saved. Categories are
    // parked as copies under HX, HS, HF, HE, HC, HP. The needs-save flag stays as it was.
    // Saved: the resources are pushed too and the page goes on with a copy of them.
    enum class PageResources : bool { Left, Saved };
    bool saveContentsAndResources(int32_t n, PageResources withResources);
    bool restoreContentsAndResources(int32_t n, PageViews views);
    // The resource categories parked, and whether the resources of the pages' forms are
    // parked and restored too.
    struct ResourceCategories {
        bool xobject = false;
        bool shading = false;
        bool font = false;
        bool extGState = false;
        bool colorSpace = false;
        bool pattern = false;
    };
    enum class FormResources : bool { Skipped, Included };
    bool parkResourceCategories(int32_t first, int32_t last, FormResources forms,
                                ResourceCategories categories);
    bool restoreResourceCategories(int32_t first, int32_t last, FormResources forms,
                                   PageViews views);
    // alpha below 0.99: fill-overprinting graphics states of the page draw with that alpha (the
    // old "ca" kept under "KRVSBM"); 0.99 or more undoes it.
    bool simulateOverprint(int32_t n, double alpha);
    // Every image of the pages (not image masks) becomes a one-pixel placeholder of its kind
    // of colour space; returns the count, -1 on a host error.
    int replaceImagesByPlaceholders(int32_t first, int32_t last, PageViews views);
    // A full-page fill of tint 0 for every ink of the table that is not output; true when
    // every fill was made.
    bool addZeroTintInkFills(int32_t n, SColTable& table, PageViews views);

    // Page labels, info dates, page groups and sheet pages, which the operations above call.
    bool reducePageLabels(bool removeAll);
    bool getInfoDates(std::string& creation, std::string* modification);
    bool setPageGroup(int32_t page, const char* colorSpace, PDFXObject::GroupIsolation isolation,
                      PDFXObject::GroupKnockout knockout);
    int isSheetPage(int32_t page);

    // Wire-frame view of one page. While "KRVS_Wire" holds the page's real Contents and
    // Resources, the page shows its objects as black hairlines. Each switch tells the host of the
    // changed page; views says whether its views draw it again at once.
    bool isWireFramePage(int32_t n);
    // Stashes the real Contents and Resources and writes the parsed model's layers as the
    // wire frame. True also when there was nothing to do (no Contents, already a wire frame);
    // a failed write puts the real page back at once.
    bool putWireFrameOn(int32_t n, PDFPage& model, PageViews views);
    // Puts the stashed Contents and Resources back; nothing when the page is no wire frame.
    bool takeWireFrameOff(int32_t n, PageViews views);
    // The document-wide view: page n parsed and shown as wire frame, the first page marked
    // "KRVS_WireDoc" (also when there was nothing to switch). A page that cannot be parsed is
    // put back and the mark is not set.
    bool makeWireFrame(int32_t n, PageViews views);
    // Puts pages first..last back; over the whole document the mark goes too.
    bool removeWireFrame(int32_t first, int32_t last, PageViews views);
    bool isWireFrame();

    // Optional content flattening and object unsharing. flattenOptionalContent flattens the
    // layers as they print, or into one page per layer of the default configuration's order;
    // the catalog's "OCProperties" goes only when the run ended well.
    enum class LayerPages : bool { AsPrinted, OnePerLayer };
    bool flattenOptionalContent(LayerPages layerPages, int32_t* pageCount, AnyProgress* progress,
                                AnyAbort* abort);
    // The host's flattening under the current states; false when nothing was to be done.
    bool flattenPageOC(int32_t n);
    bool usesOCMembership(int32_t n, OCMDPolicies wanted);
    bool separateOCXObjects(int32_t first, int32_t last);
    // Answer the number of copies made.
    int unshareForms(int32_t first, int32_t last);
    int unshareIndexedImages(int32_t first, int32_t last);
    int countPageXObjects();
    // A page whose content only calls its one form (identity matrix, no PostScript XObject)
    // takes the form's content and resources; any other page stays as it is (true).
    bool unwrapSingleFormPage(int32_t n);

    // Screening. The six groups are Default, Image, Bitmap, Blend, Graphic and Text; a null
    // parameter pointer leaves the group out. Answers the painting operations screened.
    int applyScreening(int32_t first, int32_t last, const ScreeningParams* const params[6],
                       const SColTable* const tables[6], AnyAbort* abort, AnyProgress* progress);
    // Parses the page (the tool's resource folder gives fonts and CMaps) and applies the group;
    // 0 with error 200 when the page does not parse.
    int screenPage(int32_t n, const HalftoneGroup& group);
    bool writeScreeningInfo(int32_t n, const ScreeningParams* const params[6],
                            const SColTable* const tables[6]);

    // Version views: the page's "KRVS_Tools" is parked as "KRVS_Save" while the versioning
    // tool compares view images of the named box; restoreSavedTools puts it back.
    bool makeVersionViews(VersionViewParams params);
    bool restoreSavedTools(int32_t first, int32_t last);
    // True when the page has a "Version" dictionary (in "KRVS_Save", else "KRVS_Tools"); the
    // table's inks named in "BInks" get layer 0, those in "VInks" layer 1.
    bool readVersionInfo(int32_t n, SColTable* table, int* textMode, bool* base);
    bool readVersionInfo(int32_t n, SColTable* table, bool* textModeOne, bool* base);
    bool hasVersionInfo(int32_t n, bool* base);

    // Page contents rewrite through the page model. Counts are of objects removed (0 also on
    // failure; the page is then unchanged). Rectangles: x0 y0 x1 y1 in user space, or null.
    struct ContentRewrite {
        // Drops what paints none of the colorants (none named: what paints nothing), then what
        // lies outside the page.
        bool keepColorants = false;
        // Drops what lies outside the MediaBox narrowed to the bound.
        bool clipToBox = false;
        const double* clip = nullptr;
        const double* bound = nullptr;
        // The page's resources stay shared with other pages (no copy for this page first).
        bool noUnsharing = false;
        // With keepColorants: paint in "All" paints every colorant; clips that paint nothing
        // stay.
        bool countAll = false;
        bool keepClips = false;
        int colorantCount = 0;
        const char* const* colorants = nullptr;
    };
    int rewritePageContents(int32_t n, const ContentRewrite& how);
    int filterPageContents(PageFilterParams params);
    // The clip rectangle is the bound too.
    int filterPageContentsInRect(int32_t n, ContentRewrite how);
    // Paint in "All" everywhere or only where it lies outside the TrimBox; texts in "All" keep
    // their paint or lose it too.
    enum class RegistrationArea : bool { OutsideTrim, Everywhere };
    using RegistrationText = ::RegistrationText;
    int removeRegistrationMarks(int32_t n, RegistrationArea area, RegistrationText text);
    // Drops the painting of paths in the colour "All" that lie outside the TrimBox (inside forms
    // too) and rewrites the page when something went; answers the paintings removed.
    int removeOutsideRegistrationPaths(int32_t n);
    int removeSelectedObjects(int32_t n, bool flag);
    // Barcode forms leave the page's content and are called again by a trailing content stream
    // ("BC1", "BC2" ...); the rest of the page becomes a single form call.
    bool moveBarcodeFormsToEnd(int32_t n);

    // Sheet order and sheet queries. The outputs of getSheetOrder hold the page number when
    // the page has no usable "SheetOrder".
    bool getSheetOrder(int32_t n, int32_t* first, int32_t* second);
    bool getSheetInfo(int32_t n, int32_t* count, int32_t* negative, int32_t* lowest,
                      int32_t* highest, bool* front, int32_t* fold);
    bool getSheetInfo(int32_t n, int32_t* count, int32_t* lowest, int32_t* highest, bool* front);
    bool sheetSideHasContent(int32_t n);
    bool sheetHasTransparency(int32_t n, int32_t lowestLayer);
    // Empty backs (the front's MediaBox and TrimBox) after pages whose next page is not their
    // back by sheet order.
    bool insertBlankBacks();
    // Nothing is sorted (false) when a page has no "SheetOrder".
    bool sortPagesBySheetOrder();
    bool sortSheetPages();

    // Spreads and page pairs. Joined pages are placed as forms onto a new page that takes
    // their place; the sources are deleted.
    // Sheet orders: pairs are joined only where the pages' orders make a pair. Stacked: the first
    // page above the second.
    enum class SheetOrders : bool { Ignored, Checked };
    enum class PairLayout : bool { SideBySide, Stacked };
    bool joinPagePairs(int32_t first, int32_t last, SheetOrders sheetOrders, PairLayout layout);
    bool joinAllPagePairs();
    // Runs of pages in sheet order joined outside-in (FourUp: runs of four, the narrower spread
    // widened to the wider). kind: the pairing kind of the sheets the pages were cut from (2
    // without one).
    enum class SheetUps : bool { TwoUp, FourUp };
    bool joinPagesBySheetOrder(PairLayout layout, SheetUps ups, int32_t largestGroup, int kind);
    bool joinPagesBySheetOrder(PairLayout layout, SheetUps ups, int32_t largestGroup);
    // Cuts the page spread at cut points from the TrimBox's x0 (a vertical cut) or y0 (a
    // horizontal one); false, nothing changed, closer than 5 points to its far edge.
    enum class SpreadCut : bool { Horizontal, Vertical };
    bool splitSpread(int32_t spread, double cut, SpreadCut direction);
    bool reorderFromBooklet();
    // 1 L2R, 2 R2L, 0 neither.
    int getReadingDirection();

    // Imposed sheets cut into pages (pages 0 .. n - 1 are the sheets; the cut pages replace
    // them). Margins m1..m4 grow a cut page's MediaBox (left, right, bottom, top of the upright
    // page); trimOnly starts from the trim box instead of the clip box. A failed cut deletes
    // the pages it made and keeps the sheets. Double-sided sheets get blank backs where a page
    // has none; missing orders can be filled with blank pages; a trim box can be moved inside
    // its clip box.
    enum class CutFrom : bool { ClipBox, TrimBox };
    enum class Sides : bool { Single, Double };
    enum class MissingPages : bool { Skipped, Blank };
    enum class CutTrim : bool { AsPlaced, InsideClip };
    bool splitSheetsIntoSpreads(double m1, double m2, double m3, double m4, Sides sides,
                                CutFrom from);
    bool splitSheetsByFold(const SheetCutMargins& margins);
    bool splitSheetsByOrder(double m1, double m2, double m3, double m4, MissingPages missing,
                            CutFrom from, CutTrim trim);
    // A copy of the sheet at the end with the boxes, turned upright by the rotation and
    // filtered to its MediaBox; its index, or -1.
    int32_t cutSheetPage(int32_t sheet, const double clip[4], const double trim[4], int rotation,
                         const SheetCutMargins& margins, bool withBleed);
    bool shapeSheetPage(int32_t page, const double clip[4], const double trim[4], int rotation,
                        const SheetCutMargins& margins, bool withBleed);

    // Imposed sheets (pages 0 .. sheetCount - 1) taken apart into one page per placed form, in
    // placement order, and put back. The caller's arrays: sheetCount sheet dictionaries;
    // placedCount in: the capacity of sheetIndex and names, out: the pages made. Errors 1640 and
    // 1641; a failed or aborted run deletes the pages it made.
    bool extractImposedPages(int32_t sheetCount, CosObj* sheetDicts, int32_t* placedCount,
                             int32_t* sheetIndex, ASAtom* names, AnyProgress* progress,
                             AnyAbort* abort);
    // putBack: one flag per placed page, or null for all. entries: how many placed pages the
    // tables (sheetIndex, names, putBack) describe, -1 for placedCount; pages were deleted since
    // the extraction when placedCount is fewer. A page beyond the tables (inserted since) has no
    // place on a sheet: the call fails with 1641 and changes nothing.
    bool replaceImposedPages(int32_t sheetCount, const CosObj* sheetDicts, int32_t placedCount,
                             const int32_t* sheetIndex, const ASAtom* names, const bool* putBack,
                             AnyProgress* progress, AnyAbort* abort, int32_t entries = -1);
    // The sheets as they were taken apart: the forms of the placed pages (originals, one per
    // placed page, as the sheet dictionaries held them) back in the sheets' resources, the
    // sheets rebuilt from their dictionaries and the placedCount placed pages (all the
    // document's pages) dropped. For a put-back that failed or was aborted.
    bool restoreImposedSheets(int32_t sheetCount, const CosObj* sheetDicts, int32_t placedCount,
                              const int32_t* sheetIndex, const ASAtom* names,
                              const CosObj* originals);
    // The forms the sheet dictionaries hold under the placed pages' names (null objects where
    // there is none), to give back with restoreImposedSheets.
    void keepImposedForms(int32_t sheetCount, const CosObj* sheetDicts, int32_t placedCount,
                          const int32_t* sheetIndex, const ASAtom* names, CosObj* originals);
    // One sheet's placed forms as pages of their own after the document's last page, in
    // placement order, the sheets left where they are: what a run over one sheet needs, so that
    // a run over every sheet reads each sheet once. Error 1640; a failed or aborted extraction
    // deletes the pages it made.
    struct SheetPages {
        int32_t sheet = -1;
        int32_t first = -1; // the first placed page
        std::vector<ASAtom> names;
        int32_t count() const { return int32_t(names.size()); }
    };
    bool extractSheetPages(int32_t sheet, SheetPages& placed, AnyProgress* progress,
                           AnyAbort* abort);
    // The flagged placed pages made forms again and stored under their names in that sheet's
    // resources (a sheet that inherits its resources gets its own copy first), then every
    // placed page deleted. A page that gives no form, or an abort, changes no sheet (1641).
    bool replaceSheetPages(const SheetPages& placed, const std::vector<char>& putBack,
                           AnyProgress* progress, AnyAbort* abort);
    // The last count pages, made by extractSheetPages, deleted and nothing else touched.
    bool dropSheetPages(int32_t first, int32_t count);
    // Whether the forms a sheet places carry traps: it places none, every one, some or none does.
    enum class PlacedTraps { NoForms, All, Some, None };
    PlacedTraps placedFormsTrapped(int32_t sheet);
    // An imposed sheet whose every placed form holds its traps: a run passes over it as over
    // a trapped page, from the window as from the batch command.
    bool isSheetTrapped(int32_t page) {
        return isSheetPage(page) > 0 && placedFormsTrapped(page) == PlacedTraps::All;
    }
    // The source page's PieceInfo merged into page n's; the imposition entries (KRVS_Vendra,
    // KRVS_COLORANT) come along or are dropped.
    enum class ImpositionInfo : bool { Dropped, Kept };
    bool copyPagePieceInfo(int32_t n, PDFTool& source, int32_t m, ImpositionInfo imposition);
    // Which side of a sheet a CIP3 text part is for.
    enum class SheetSide : bool { Back, Front };
    // The front's or the back's part of the sheet's CIP3 text ("KRVS_CIP3Orig" keeps the whole
    // one); true when new data was written.
    bool splitSheetCIP3(int32_t p, SheetSide side);
    // A mark page placed on one side of a sheet keeps only that side's part of its CIP3 text;
    // "KRVS_CIP3Orig" keeps the whole one, so a later call may pick the other side. False when
    // the page has no CIP3 text with both sides.
    bool selectMarkCIP3Side(int32_t n, SheetSide side);
    // Inspection-control sheets: every mark form of the page whose mark information does not
    // say "InspectionControl" true becomes an empty form. Answers the forms emptied.
    int keepInspectionControlMarks(int32_t n);

    PDDoc getPDDoc() const { return doc_; }
    CosDoc getCosDoc() const;
    AnyInfo* getInfo() const { return info_; }
    AnyAbort* getAbort() const { return abort_; }
    AnyProgress* getProgress() const { return progress_; }
    const FilePath& getSourcePath() const { return source_; }
    const FilePath& getTargetPath() const { return target_; }
    const FilePath& getTempFolder() const { return tempFolder_; }
    const FilePath& getResourceFolder() const { return resourceFolder_; }
    SColTable* getColorTable() const { return inks_.get(); }
    void setColorTable(std::unique_ptr<SColTable> table);
    // What the pages reach, kept by a caller that works through the document page by page and
    // tells it which pages changed (borrowed; null: every run reads the other pages itself).
    virtual void setPageReach(PageReach* reach) { pageReach_ = reach; }
    PageReach* pageReach() const { return pageReach_; }
    // The separation sets of the pages, kept while a run groups pages more than once
    // (SeparationSetsRun; borrowed; null: each grouping reads every page).
    void setSeparationSets(SeparationSets* sets) { sepSets_ = sets; }
    SeparationSets* separationSets() const { return sepSets_; }
    // The press the ink lists convert RGB and Lab colours for, to tell the plates they ink
    // (getUsedColors, getPageProcessInks; borrowed; null: such colours count for every plate).
    void setPressConversion(PressConversion* press) { press_ = press; }
    PressConversion* pressConversion() const { return press_; }
    // Objects a run puts alike on many of the pages it makes (the barcodes' colour spaces,
    // graphics states, group and font), kept under a key their maker derives from what it
    // would write, so each is made once per run. Null once the object is no longer one of the
    // document's of the type it had (an undo removed it).
    CosObj runResource(const std::string& key) const;
    void keepRunResource(const std::string& key, CosObj obj);
    // A font is kept with the name its maker ended with (a stand-in's, when the name asked for
    // is not installed), given back through name when asked.
    std::shared_ptr<PDFFont> runFont(const std::string& key, std::string* name = nullptr) const;
    void keepRunFont(const std::string& key, std::shared_ptr<PDFFont> font, std::string name = {});

protected:
    // The page's /Rotate as written (inherited; 0 when it is no integer), unreduced.
    int32_t rotateEntry(int32_t n);
    // One imposed sheet made again as page `index` from its kept dictionary (left whole).
    bool appendSheetPage(CosDoc cos, CosObj kept, int32_t index);
    void initFields(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                    AnyInfo* info, AnyAbort* abort, AnyProgress* progress,
                    const FilePath& resourceFolder);
    void open();
    // A runtime exception of a constructor, the destructor or save as messages 4 or 3.
    void reportRuntimeError(const char* operation);
    // Whether `has` finds what it looks for in the resources of some page of first..last, asked
    // page by page until one has it; pages outside the document are not asked. A library error
    // is reported and answers no.
    bool anyPageResources(int32_t first, int32_t last,
                          const std::function<bool(CosObj resources)>& has);
    // Each page from first to last in one host exception frame, held while step works on it.
    // A host error is reported and ends the walk: false then, and without a document.
    bool eachPage(int32_t first, int32_t last,
                  const std::function<void(const PageHolder& page)>& step);
    void addMessage(int severity, int code, const char* text);
    void addMessageW(int severity, int code, const std::wstring& text);
    // Gives the range pages' own copies of forms and shadings that use one of the colorants
    // and are shown by pages outside first..last as well.
    void unshareRenamedResources(int32_t first, int32_t last, int n, const ASAtom* names);
    // Deletes the runs of pages (first, last), in the order given, each run as one deletion;
    // then the destinations that led to any of them.
    bool deletePageRuns(const std::vector<std::pair<int32_t, int32_t>>& runs);
    // makeResourcesUnique for page n alone; keys name the page's resource slots 1..8.
    void unshareOnePage(int32_t n, const char* const* keys);
    bool hasErrors() const;
    // Optional content: whether a page shows a hidden group; the host's flattening (warning
    // 1734 when hidden content stayed) followed by the removal of the layer markings, which
    // goes through the page model.
    bool flattensHiddenContent(int32_t n);
    bool flattenPageOCReported(int32_t n);
    bool removePageOCMarkings(int32_t n);
    // The lowest PDF/X content level of the pages (2 PDF/X-1a, 1 PDF/X-3); conforms is cleared
    // at the first page that cannot be read or fits neither.
    int pdfxContentLevel(bool* conforms);

    PDDoc doc_ = nullptr;
    // This tool's number among the process's tools, which tells apart documents that have no
    // file (the form cache's keys).
    uint64_t serial_ = 0;
    PageReach* pageReach_ = nullptr;
    SeparationSets* sepSets_ = nullptr;
    PressConversion* press_ = nullptr;
    FilePath source_;
    FilePath target_;
    FilePath reportedTarget_;
    // The folder of the private copy the document was opened from, when the source file was
    // open elsewhere in the host; removed when the document is closed.
    std::string privateCopy_;
    uint8_t flag_ = 0;
    FilePath tempFolder_;
    FilePath resourceFolder_;
    AnyInfo* info_ = nullptr;
    AnyAbort* abort_ = nullptr;
    AnyProgress* progress_ = nullptr;
    std::unique_ptr<SColTable> inks_;
    std::unordered_map<std::string, std::pair<CosObj, CosType>> runResources_;
    std::unordered_map<std::string, std::pair<std::shared_ptr<PDFFont>, std::string>> runFonts_;
};

// Frees the state the document services share across documents: the scratch content buffer,
// the font-encoding tables, the geometry block (through the registered hook) and the copy cache.
void releaseDocumentServiceGlobals();
// The hook that frees the geometry settings block; registered by the layer that owns it.
void setGeometryReleaseHook(void (*hook)());

// The host document's local file path (its location must be a "file://" one).
bool getHostDocPath(PDDoc doc, FilePath& out);
// The 256 RGB entries of page thumbnails: a gray ramp for separated pages, else 46 grays and the
// colours of the 6 x 6 x 6 cube without its grays.
enum class ThumbPalette : bool { Colour, Gray };
void pdfThumbnailPalette(ThumbPalette kind, uint8_t palette[768]);
// Separation or DeviceN (Indexed and Pattern spaces judged by their base).
bool isSeparationColorSpace(CosObj space);
// A note's border (kinds other than Text): solid, or dashed at three line widths.
enum class NoteBorder : bool { Solid, Dashed };
// Whether a note prints (its "F" 4).
enum class NotePrint : bool { Off, On };
// A note annotation added after the page's others: kind 0 Text, 1 Square, 2 Circle, else
// PolyLine.
void pdfAddNoteAnnot(PDPage page, int kind, const char* name, const char* title, int titleLength,
                     const char* contents, int contentsLength, const double rect[4],
                     int vertexCount, const double* xs, const double* ys, const double color[3],
                     double lineWidth, NoteBorder border, NotePrint print);
// The header of an ICC profile: data colour space (0 CMYK, 1 RGB, 2 gray, 5 Lab, 9 n-colour,
// -1 other), class (0 output, 1 display, 2 input, 3 other) and whether it is a device link.
bool readICCProfileInfo(const char* path, int* colorSpace, int* profileClass, bool* deviceLink);
// Host cancel procedure over an AnyAbort (data may be null).
ASBool abortCancelProc(void* abort);
// The ellipse inscribed in the radii around the centre as path text; answers its length.
int makeEllipsePath(char* buffer, double cx, double cy, double rx, double ry);
// Renders the page's crop box and stores it as the page's "KRVS_Tools" "ViewImage"; the
// background colour is keyed out when one is given, or always (white without one). False, with
// warning 223 in the list, when the host could not render.
enum class BackgroundKey : bool { WhenGiven, Always };
bool pdfRenderViewImage(CosDoc doc, PDPage page, double resolution, int maxPix,
                        const uint8_t* background, AnyInfo* info, BackgroundKey key);
// Parks the selected categories of a resources dictionary as copies under HX, HS, HF, HE, HC,
// HP (other values and objects are left alone); restoring puts the copies back.
void pdfParkResourceCategories(CosDoc doc, CosObj resources,
                               PDFTool::ResourceCategories categories);
void pdfRestoreResourceCategories(CosObj resources);
// True when the rendering result is above 0; else warning 223 naming the failure (list may be
// null).
bool pdfReportDrawResult(AnyInfo* info, int32_t result);
// Replaces the rectangle by the bounds of its corners transformed by the matrix.
void pdfTransformRectBounds(double rect[4], const double matrix[6]);
// Sets the document's "Trapped" (True, False or Unknown); Unknown, and hosts of major version 8
// below minor 256, write the information dictionary directly. False after a host error.
bool pdfSetTrapped(PDDoc doc, const char* name);
// The length of a colorant name without its PANTONE or HKS book suffix.
int pdfColorantNameLength(const char* name);
// Whether the array holds the name, both compared without book suffix and case.
bool pdfInDottedNameList(CosObj array, const char* name);
// A piece-info key not of this program (not beginning with "KRVS").
bool pdfIsForeignKey(ASAtom key);
// The middle element of a three-element array, a new array without the outer elements of a
// longer one, anything else unchanged.
CosObj pdfStripOuterArrayItems(CosObj obj);
// A record's document part: a leaf for one range, a node of leaves for several, null for none.
CosObj pdfNewDPartRecord(PDFTool& tool, int count, const int32_t* ranges, CosObj parent);
CosObj pdfNewDPartLeaf(PDFTool& tool, int32_t first, int32_t last, CosObj parent);

// The CIP3 text with only the front's or the back's part (the sheet name marked "#F" or
// "#B"); false when the text lacks the front, back or end markers.
bool pdfCIP3SideText(const std::string& text, bool isFront, std::string& out);

// Replaces a name tree's Kids by one Names array of all its leaves' entries (throws
// std::runtime_error on a cycle).
void pdfFlattenNameTree(CosDoc doc, CosObj node);
// The Nums array holding the key's range, or null (throws std::runtime_error on a cycle).
CosObj pdfFindNumberTreeNums(CosObj node, int32_t key);
// The label text of a number in the style (D, R, r, A, a) after the prefix.
int pdfFormatPageLabel(int32_t number, ASAtom style, const char* prefix, std::wstring& out,
                       size_t capacity);

// The document's groups that its default configuration's "Order" lists (nested arrays
// included), in the host's order; null without groups. Free with ASfree.
PDOCG* pdfGetOrderedOCGs(PDDoc doc, int* count);
bool pdfArrayContainsDeep(CosObj array, CosObj obj);

// Narrows the host fixed rectangle (left, top, right, bottom) to its intersection with the
// rectangle x0 y0 x1 y1 in points.
void intersectFixedRect(ASFixed fixed[4], const double rect[4]);
