// KvPDFTool: the small PDF facade of the job-ticket code over the document services
// (PDFTool): open a PDF or an image (TIFF, Scitex CT) as a document, read page boxes and
// rotations, create pages, draw text in a named colour, save. Paths are UTF-8. A document that
// cannot be opened, converted or saved is reported into the facade's message list (ok() turns
// false); the facade raises nothing. The host must be bound.
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <vector>

class AnyInfo;
struct ImpoColorant;
struct ImpoOutputRec;
struct _t_PDDoc;
class PDFColMatch;

class KvPDFTool {
public:
    // The PDF at path, which save writes back.
    explicit KvPDFTool(const std::wstring& path);
    // source with target as the document's target. A TIFF or CT source becomes a PDF document
    // of one page as large as the image (its resolution, 72 ppi without one), written to
    // target at once; a PDF source is opened and later saved to target.
    KvPDFTool(const char* source, const char* target);
    // A new document that save writes to path (parent is not used).
    KvPDFTool(KvPDFTool* parent, const char* path);
    // The marks layer of an imposition result: one page per surface that carries marks
    // (signature by signature, sheet by sheet, the front, then the back when sidesCode is 3),
    // as large as that surface's contents box, holding its marks copied out of the mark
    // documents of vFiles (entry i open in memory when its documentHandle is set, else the
    // file Details.texts[2] / texts[1], else its localPath), each clipped and placed. Each such
    // surface's marks become one reference to its page (the content objects all stay) as soon
    // as the page is made, so the marks are let go while the layer grows; the layer is saved to
    // path and the mark documents held in memory are closed, their handles cleared (Kept: they
    // stay open, as a save keeps them that writes from a copy of the result, whose records
    // name them still). The page
    // count, or -1 and no file at path: with the result unchanged when a mark document is
    // missing or cannot be opened, a mark names no document or page of one, no surface has
    // marks or no file can be made in path's folder; when the host fails while the pages are
    // made or saved, the surfaces made so far keep only their references.
    enum class HeldDocuments : bool { Closed, Kept };
    static int createMarksPDF(ImpoOutputRec& result, const char* path,
                              HeldDocuments held = HeldDocuments::Closed);
    // A new, empty document of the host that is never saved and outlives the facade.
    static std::unique_ptr<KvPDFTool> newHostDocument();
    // The PDF at source opened through the host; like a new host document it is never saved
    // and outlives the facade (memory mode). Not ok() when it cannot be opened.
    static std::unique_ptr<KvPDFTool> openHostDocument(const char* source);
    virtual ~KvPDFTool();
    KvPDFTool(const KvPDFTool&) = delete;
    KvPDFTool& operator=(const KvPDFTool&) = delete;

    int numPages();
    // Fills rect (llx lly urx ury, points) with the named box, falling back to the CropBox and
    // then the MediaBox; true when the named box itself exists.
    bool getPageBox(int page, const char* box, double rect[4]);
    // The same box cut to the MediaBox edge by edge, as readers show the page.
    bool getShownPageBox(int page, const char* box, double rect[4]);
    // The bounding box of the page's visible content (llx lly urx ury, points); layerFilter is
    // not used (every caller passes none). False without a document or page.
    bool getPageBBox(int page, double rect[4], const char* layerFilter = nullptr);
    // Empties values and fills it from the page's finishing numbers: per entry of the
    // "PieceInfo" /KVX_HeaderInfo /Private /KVX_FmsInfo array that is an array of more than
    // four elements, its first four numbers (0 for what is no number) and, when its fifth
    // element is an array, that array's length times values[2]. True when any were found.
    bool getPieceInfo(int page, std::vector<double>& values);
    // The width of text (bytes of the ANSI code page) in a standard PDF font at fontSize:
    // fontSize / 1000 times the sum of its WinAnsi glyph widths, as addTextToContents draws
    // them. For the CJK font names (text UTF-8) one em a character, half of one for ASCII.
    static double getTextWidth(const char* fontName, int option, double fontSize,
                               const char* text);
    // Sorts used colorants into the order of the colour tables (SColTable::sort: by type, the
    // process inks first, HKS and PANTONE names last, ...). The entries themselves stay as
    // they are; only their order changes.
    static void sortUsedColors(std::vector<ImpoColorant>& colors);
    // 0, 90, 180 or 270.
    int getPageRotate(int page);
    // The index of a new page with the media box, -1 on failure; after -1 inserts first.
    int createPage(const double box[4], int after);
    // Draws one line of text at (x, y) points in the process colour named ("Cyan", "Magenta",
    // "Yellow", "Black") or a spot colour of those component values (model 4: CMYK).
    // The font names "Chinese", "Japanese" and "Korean" draw CJK text (UTF-8) from the CJK
    // font file; any other name a standard font, text in the ANSI code page.
    bool addTextToContents(int page, const char* colorName, int model, const double* values,
                           const char* fontName, int fontOption, const double* fontSize,
                           const char* text, const double* x, const double* y, const double* scale);
    // CJK text (UTF-8) in the font of script 1 Chinese, 2 Japanese or 3 Korean of the CJK
    // font file. True (a failed draw leaves the page without the text).
    bool addCJKTextToContents(int page, const char* colorName, int model, const double* values,
                              int script, const double* fontSize, const char* text,
                              const double* x, const double* y, const double* tint);
    // The PDF file whose pages hold the CJK fonts ("CJKFonts.pdf").
    void setCJKFontFile(std::wstring file) { cjkFontFile_ = std::move(file); }
    // 1 Chinese, 2 Japanese or 3 Korean for those exact font names, else 0.
    static int cjkScript(const char* fontName);
    // Reads the page's contents and the forms it draws whole. A damaged content stream is
    // replaced by what could be read of it (the host marks the document repaired); false
    // when anything was damaged.
    bool keepReadableContents(int page);
    // The same, reading only: the document stays as it is.
    bool contentsReadable(int page);
    // Appends pages first..last of source; true on success.
    bool addPage(KvPDFTool* source, int first, int last);
    // Recolours pages first..last of a PDF mark for a surface: spot colours the page uses
    // take the surface's spot colours (an earlier mapping of markColours wins), process
    // colours the surface lacks are left out. The mappings made anew, to be added to
    // markColours. The switches: the process colours the surface lacks are dropped, the
    // spot colours mapped, the surface's colours sorted first.
    struct Recolouring {
        bool dropProcess = false;
        bool mapSpots = false;
        bool sort = false;
    };
    std::vector<ImpoColorant> handleUsedColors(int first, int last,
                                               const std::vector<ImpoColorant>& surfaceColours,
                                               const std::vector<ImpoColorant>& markColours,
                                               Recolouring recolouring);
    // Shapes in a named colour (one of model 4's component values each, tint 0..1): a
    // rectangle filled when width is 0, else stroked (a degenerate one is a line); the ellipse
    // inscribed in rect, stroked. dash 0 draws solid.
    bool addRectToContents(int page, const char* colorName, const double values[4],
                           const double rect[4], double tint, double width, double dash);
    bool addEllipseToContents(int page, const char* colorName, const double values[4],
                              const double rect[4], double tint, double width, double dash);
    // A filled rectangle in a colour of count components (a spot's own), moved by matrix.
    bool addRectToContents(int page, const char* colorName, int count, const double* values,
                           const double rect[4], const double* matrix, double tint);
    bool save(int option = 0);
    // The Info dictionary's entry (empty when none or without a document).
    std::string getInfoValue(const char* key);
    void setInfoValue(const char* key, const std::string& value);
    // The host document; one made without source and target outlives the facade (memory
    // mode) and is closed with closeHostDocument, which clears the handle.
    _t_PDDoc* getPDDoc() const;
    static void closeHostDocument(_t_PDDoc*& doc);
    // Destroys the facade, then closes the host document it was over (memory mode).
    static void closeWithHostDocument(std::unique_ptr<KvPDFTool>& tool);
    // No error in the message list.
    bool ok() const;
    const AnyInfo& info() const { return *info_; }

private:
    KvPDFTool();
    bool convertImage(const char* source, const char* target);
    // Whether a content stream that fails to decode is stored anew as what could be read of it.
    enum class DamagedStreams : bool { Left, Rewritten };
    bool readContents(int page, DamagedStreams damaged);

    std::unique_ptr<AnyInfo> info_;
    std::unique_ptr<PDFColMatch> tool_;
    std::wstring cjkFontFile_;
};
