// PDFSheet: the document into which the marks replacer writes imposed sheets, one page per
// surface. Between two sheets the caller resets its inputs (setup), adds the surface's placed
// objects and the job's mark variables and sets a few options; the sheet keeps the source
// documents it opened across sheets, so a content file used on many sheets is opened once.
//
// Its copy caches (source object to sheet copy) belong to each sheet object, not to the
// process, so two sheets never share them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/obj_rect.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "marks_replacer/dynamic_mark.h"
#include "marks_replacer/placed_pdf.h"
#include "pdf/cos/made_spaces.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/placed_font_tags.h"

class AnyAbort;
class AnyProgress;
class Page;
class PDFXObject;
class Layer;
class LayerGroup;
class ObjText;

// The converter a composite font of a mark text is embedded through (see Page::embedCJKFont).
using PSToPDFConverter = bool (*)(const char* psPath, const char* pdfPath, void* value);

class PDFSheet : public PDFTool {
public:
    static constexpr int kContentCacheSlots = 16;
    static constexpr int kFrameKinds = 3;
    enum FrameKind { kTrimFrame = 0, kClipFrame = 1, kClipPathFrame = 2 };
    // Tint, line width (0 or less fills) and dash length (below 0.01 draws solid).
    struct FrameStyle {
        double tint = 0;
        double width = 0;
        double dash = 0;
    };

    // Opens the source (an empty source makes a new document).
    PDFSheet(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
             AnyInfo* info, const FilePath& resourceFolder, uint8_t flags);
    // Over a document the caller holds open.
    PDFSheet(PDDoc doc, const FilePath& tempFolder, AnyInfo* info, const FilePath& resourceFolder);
    ~PDFSheet() override;

    // Resets the sheet for a new surface: a copy of the inks (normalised: aliases resolved,
    // "None" dropped, the dark placeholder set up), the media box, room for the placed objects
    // (a hint: the list grows) and the frame colour. Null arguments leave the part empty.
    void setup(const SColTable* inks, const double* mediaBox, int capacity,
               const SColor* frameColor);
    // A copy is kept when the clip rectangle overlaps the media box strictly.
    void addPlacedObject(const PlacedPDF& object);
    void addDynamicMark(const DynamicMark& mark);
    void clearDynamicMarks();
    // Only pairs of two non-empty texts are kept.
    void addReplacedName(const char* oldName, const char* newName);
    void setTrimFrameStyle(const double* tint, const double* width, const double* dash);
    void setClipFrameStyle(const double* tint, const double* width, const double* dash);
    void setClipPathFrameStyle(const double* tint, const double* width, const double* dash);
    // Whether the resampled sheet also loses its images' view alternates.
    enum class ViewAlternates : bool { Kept, Removed };
    void setResampling(double x, double y, ViewAlternates viewAlternates);
    void clearResampling();
    // Null or empty, or font embedding switched off: no font folder.
    void setFontFolder(const char* folder);
    // The font provider of composite (CJK) mark fonts and its user data; none: such fonts stay
    // as the mark page names them.
    void setCJKFontOptions(PSToPDFConverter provider, void* data);
    // Frames on the last page in the frame colour; false without frame colour or page.
    struct FramedBoxes {
        bool mediaBox = false;
        bool trimBox = false;
    };
    bool drawSheetFrames(FramedBoxes boxes, FrameStyle style);
    // Which caches go: the cached content documents (with their copy dictionaries), the marks
    // document, the records kept from sheet to sheet (what the sheets reach, their font names,
    // the shared stream copies, the made colour spaces), which the sheet's last save no longer
    // reads.
    struct Caches {
        bool contents = false;
        bool marks = false;
        bool sheets = false;
    };
    void releaseCaches(Caches caches);
    // Drops the inks, the placed objects, the frame colour, the media box and the replaced
    // names.
    void clearContents();
    // The "KRVS_Tools" / "Sheet" record of the placed objects on page n.
    bool writeSheetRecord(int32_t n);
    // The inputs of the next sheet as a key file "DebugSheet<n>.tmp" in the temporary folder
    // (n: the page about to be made); false when it cannot be written.
    bool writeDebugFile(bool automaticMarks);

    // Finishing a sheet page: CIP3 and colorant data of the last page; a back page merged
    // into its front (and turned when the target's name asks for it). True when data was
    // written. Texts are narrow and may be null.
    bool finishSheet(const char* jobName, const char* jobCode, const char* customer,
                     const char* sheetName);
    // Rewrites the page's "KRVS_CIP3Data" (admin values, paper box, separation names and one
    // placeholder block per separate ink); false when the page has none or a marker is
    // missing.
    bool writeCIP3Data(int32_t n, const char* jobName, const char* jobCode, const char* customer,
                       const char* sheetName);
    // "KRVS_COLORANT": the separate inks of the table; false when it has only placeholders.
    bool writeColorantInfo(int32_t n);
    bool mergeCIP3FrontBack(int32_t front, int32_t back);
    // The "Order" of the placed object nearest to a corner of the page (-1 when none), with
    // its rotation.
    struct Corner {
        bool left = false;   // else the right
        bool bottom = false; // else the top
    };
    int placedOrderAtCorner(int32_t n, Corner corner, int& rotation);
    bool turnBackIfRotated(int32_t front, int32_t back);
    // The die lines ("CFF2..." inks) as a CFF2 file beside the target; true when there are
    // none.
    bool writeCFF2(int32_t n);
    // The CIP3 text rewrite on its own (admin values, separation names, preview blocks), for
    // a given ink table; false when a marker is missing.
    static bool rewriteCIP3Text(const std::string& in, std::string& out, const char* jobName,
                                const char* jobCode, const char* customer,
                                const char* sheetName, const SColTable* inks);

    // What a sheet creation run is asked to do; whatever is not named is off.
    struct SheetOptions {
        bool placeMarks = false;
        // Content pages are placed anyway when the inks hold CFF2 die lines.
        bool placeContents = false;
        // Placed content pages show their low-resolution view alternates.
        bool lowResImages = false;
        AnyProgress* progress = nullptr;
        AnyAbort* abort = nullptr;
        const char* creator = nullptr;
        // The inks of the mark pages are mapped onto the sheet's.
        bool automaticMarks = false;
    };

    // The sheet of the placed objects as a new last page: mark pages (and content pages when
    // the inks hold CFF2 die lines, or when asked) placed as forms under their matrices and
    // clips, the "Sheet" record, frames, the ink table applied. The page stays even when the
    // run fails; errors are in the message list. Mark texts are resolved against the content
    // files, which are opened only when a mark page has variable texts.
    bool createSheet(const SheetOptions& options);

    // Mark and ink preparation around createSheet.
    // The inks of the mark page onto the sheet's: plate letters and placeholders take the
    // job's inks (process slots, then spare inks in table order), the rest is ignored.
    bool mapMarkInks(PDFTool& marks, int32_t page);
    // Whether the content pages of the sheet use all four process inks; used gets the ORed
    // usage of every content page with a document.
    bool processInksUsed(std::array<bool, 4>& used);
    // Combination marks take the variant that fits the sheet's inks best.
    bool selectCombiMarks(PDFTool& marks, int32_t page);
    void collectXObjectInks(PDFXObject& xobject);
    // Mark colours scaled by colorScale (below 9900 only).
    bool scaleMarkColors(PDFTool& marks, int32_t page);
    // Marks of the other print intent become empty forms; false after a host error.
    bool filterMarksByIntent(const PlacedPDF& mark);
    // What the run placed on the sheet page: its marks, the pages' contents.
    struct Placed {
        bool marks = false;
        bool contents = false;
    };
    // The ink table on the finished sheet page: renamed and ignored inks, then a colour match
    // of what is left.
    bool applyInkTable(int32_t n, Placed placed);
    // Die-line sheets keep only their separate inks.
    bool keepSeparateInks(int32_t n, Placed placed, bool notStanze);

    // Mark text variables of a placed mark page: the dynamic marks' values filled into the
    // page's texts (per ink where the variable names an ink) and the page written back.
    bool replaceMarkTexts(PlacedPDF& mark);
    // The composite fonts of a mark page's model that are not embedded, embedded through the
    // font provider (by the font's name, then by the alternative font name); a font that
    // stays as it was gives warning 211 with its name. Answers the number embedded.
    int embedMarkFonts(Page& model);
    // The folder a mark page's model reads fonts and CMaps from when the sheet names none:
    // the "Normalizer" folder beside the module (the plug-in's installation).
    static const std::string& defaultResourceFolder();
    static void setDefaultResourceFolder(const std::string& folder);
    // The content object under a point of the sheet (null when there is none).
    PlacedPDF* findPlacedObjectAt(double x, double y, int rotation);
    // Placed objects showing the same page of the same file, the object included.
    int countFilePlacements(const PlacedPDF& object) const;
    // The text of a geometry variable (types 2, 3, 7 to 13) for content object v.
    std::wstring formatGeometryText(const PlacedPDF& v, const DynamicMark& mark);
    // The sum over "$[ProductName]"'s characters (code - 32, odd positions three times).
    int productNameNumber() const;
    // "CMYK+2"-like code and the " / " list of the sheet's separate inks.
    void buildInkTexts(std::string& code, std::string& list) const;

    // Process inks the contents leave unused: an ignored process ink gives its plate to the
    // plate letter ("C", "M", "Y", "B") of the marks, or takes that letter as its name.
    void substituteProcessPlates(const std::array<bool, 4>& used);
    // "B", "C", "M" or "Y".
    static bool isProcessPlateLetter(const SColor& ink);

    SColTable* inkTable() const { return inkTable_.get(); }
    const std::vector<std::unique_ptr<PlacedPDF>>& placedObjects() const { return placed_; }
    const std::vector<std::unique_ptr<DynamicMark>>& dynamicMarks() const { return marks_; }
    int dynamicMarkCapacity() const { return markCapacity_; }
    const std::vector<std::pair<std::string, std::string>>& replacedNames() const {
        return replacedNames_;
    }
    const SColor* frameColor() const { return frameColor_.get(); }
    const FrameStyle& frameStyle(FrameKind kind) const { return frames_[kind]; }
    const std::array<double, 4>& mediaBox() const { return mediaBox_; }
    const std::array<double, 2>& resampling() const { return resampling_; }
    bool removeViewAlternates() const { return removeViewAlternates_; }
    bool allDollar() const { return allDollar_; }
    // Null when there is none.
    const char* fontFolder() const { return fontFolder_.empty() ? nullptr : fontFolder_.c_str(); }
    PSToPDFConverter fontProvider() const { return fontProvider_; }
    void* fontProviderData() const { return fontProviderData_; }
    int highestMarksPage() const { return highestMarksPage_; }
    PDFTool* marksDocument() const { return marksDocument_.get(); }
    PDFTool* cachedContent(int slot) const { return contentCache_[slot].get(); }

    // Options the marks replacer sets directly.
    bool removeTraps = false;
    bool removePostScript = false;
    // 1/10000; below 9900 the mark pages are colour-matched.
    int colorScale = 10000;
    std::string alternativeFontName;
    bool inspectionControlMarks = false;
    // 0 all marks, 1 plate marks only, 2 proof marks only.
    int printIntent = 0;
    // A mark without file path stands for the page of its number in this document (the
    // replacement of the marks of an open document places its own pages).
    bool bindEmptyPathsToSheet = false;
    // Settings keys "DebugSheet" and "NoFontEmbedding" (off by default).
    bool debugSheet = false;
    bool noFontEmbedding = false;

protected:
    // What the variables of one text layer are computed from.
    struct TextContext {
        bool separated = false;
        std::string inkCode;
        std::string inkList;
        int productNumber = 0;
        std::string layerInk;
        bool formLayer = false;
        bool barcodeFont = false;
        // The mark page's TrimBox in micrometres, when it has one.
        bool hasTrim = false;
        ObjRect trim;
    };
    std::wstring markValue(const DynamicMark& mark, const PlacedPDF& owner, const PlacedPDF* v,
                           const TextContext& context, const SColor* ink);
    static int replaceInText(ObjText& text, const DynamicMark& mark, const std::wstring& value,
                             int productNumber);
    int replaceLayerTexts(const PlacedPDF& mark, LayerGroup& group, Layer& layer,
                          const TextContext& context);
    void addInkColorSpaces(PDFTool& doc, int32_t page);
    // The sheet's resource folder, else the default one.
    std::string markResourceFolder() const;
    // The Unicode CMap of Japanese replacement texts, for the first CJK font of the page.
    void loadMarkCMaps(Page& model, const std::string& resources);
    // The model written back into the mark page with the inks the page paints in (plainly
    // for a pre-separated page).
    bool writeMarkPage(PlacedPDF& mark, Page& model, bool separated);
    // Takes the colour spaces (and, with states, the graphics states) its content never names
    // out of the page's own resources, but for the names in kept (all when kept is null).
    void dropUnnamedEntries(PDFTool& doc, int32_t page, const std::vector<ASAtom>* kept,
                            bool states = true);
    // Barcode forms of the mark page whose content holds variables drawn again with the
    // values; answers the forms replaced.
    int replaceMarkBarcodes(PlacedPDF& mark, const TextContext& context);
    // Where a form is drawn on a mark page (the centre of its box, micrometres) and its turn.
    struct FormPlace {
        CosObj form;
        double x, y;
        int rotation;
    };
    // The content object under the form's place on the sheet; the mark page's form places are
    // read the first time one is asked for (read tells).
    const PlacedPDF* contentUnderForm(const PlacedPDF& mark, CosObj form,
                                      std::vector<FormPlace>& places, bool& read);
    // The inks a text or barcode naming an ink is repeated for, in table order: the separate
    // inks ("ProofColor" excepted), only those output per version when asked and any are.
    std::vector<const SColor*> inkCopyTargets(bool perVersion) const;
    void initSheetFields();
    // One entry of the "Sheet" record. Its file name is the one string of the sheet's entries
    // placing that file (in files, for the caller to let go of once the record is made).
    using EntryFiles = std::vector<std::pair<std::string, CosObj>>;
    CosObj newSheetEntry(CosDoc cos, const PlacedPDF& p, bool first, EntryFiles& files) const;
    static void letGoOfEntryFiles(EntryFiles& files);
    bool openMarkDocuments(std::vector<std::unique_ptr<PDFTool>>& opened, int32_t sheetPage);
    void openContentDocuments(std::vector<std::unique_ptr<PDFTool>>& opened, bool cff2);
    void groupPlacementsBySource();
    void drawObjectFrames(int32_t n, AnyAbort* abort);
    bool placeOneObject(int32_t n, size_t i, bool placeContentsNow, bool variableMarks,
                        bool lowResImages, int& bestIntent, int& bestIntentObject);
    // The steps of createSheet. The mark pages prepared for this sheet only (each once, kept in
    // prepared to be restored); the marks' combinations, colours, sides and CFF2 data
    // (variable: a mark shows variable texts); the contents' pages for the CFF2 layers (true
    // when one of them is trapped).
    bool prepareMarkPages(std::vector<std::pair<PDFTool*, int32_t>>& prepared);
    bool prepareMarks(int cff2Inks, bool& variable);
    bool prepareCFF2Contents();
    // What placing the objects found: how many were placed (the last of them), and the output
    // intent with the most components among the contents'.
    struct SheetPlacement {
        int placedCount = 0;
        int lastPlaced = -1;
        int bestIntent = 0;
        int bestIntentObject = -1;
    };
    // The sheet's "Sheet" record, and every object placed that the run places.
    bool placeObjects(int32_t n, bool placeMarks, bool placeContentsNow, bool variableMarks,
                      bool lowResImages, AnyAbort* abort, SheetPlacement& placement);
    // What the sheet takes once its objects are placed: a lone full-sheet form unwrapped, the
    // ink table, the die-line inks, the separation prologue, the frames, and from the contents
    // the output intent, the trapped key and the CFF2 data.
    struct SheetRun {
        bool placeMarks, placeContentsNow, dieLineSheet, notStanze, anyTrapped;
        int cff2Inks;
    };
    bool finishSheet(int32_t n, const SheetRun& run, const SheetPlacement& placement,
                     AnyAbort* abort);
    void setFrame(FrameKind kind, const double* tint, const double* width, const double* dash);

    std::unique_ptr<SColTable> inkTable_;
    std::vector<std::unique_ptr<PlacedPDF>> placed_;
    std::unique_ptr<SColor> frameColor_;
    std::array<FrameStyle, kFrameKinds> frames_{};
    std::vector<std::unique_ptr<DynamicMark>> marks_;
    int markCapacity_ = 100;
    std::array<double, 4> mediaBox_ = {0, 0, 0, 0};
    std::array<double, 2> resampling_ = {0, 0};
    bool removeViewAlternates_ = false;
    std::vector<std::pair<std::string, std::string>> replacedNames_;
    bool allDollar_ = true;
    std::string fontFolder_;
    PSToPDFConverter fontProvider_ = nullptr;
    void* fontProviderData_ = nullptr;
    int highestMarksPage_ = -1;
    std::array<std::unique_ptr<PDFTool>, kContentCacheSlots> contentCache_;
    std::array<CosObj, kContentCacheSlots> copyCaches_{};
    std::unique_ptr<PDFTool> marksDocument_;
    // The sheet document's font names, read once for all the sheets this object makes.
    std::unique_ptr<PlacedFontNamesScope> fontNames_;
    // The font programs, profiles and images the mark pages bring, copied once for all the
    // sheets this object makes while the sheets' copies of them stay as they came.
    std::unique_ptr<SharedStreamCopiesScope> sharedStreams_;
    // What the sheets reach, kept from sheet to sheet (the record follows the pages made), so
    // that each sheet's ink mapping asks it instead of reading every sheet made before. Each
    // sheet reads again the pages from sheetsReadFrom_ on: the previous sheet, which the job
    // finishes after it was made, and the one before it, which its back merges with.
    std::unique_ptr<PageReach> sheetsReach_;
    int32_t sheetsReadFrom_ = 0;
    // The helper colour spaces the sheets' ink runs made (the mapped ink's DeviceN spaces and
    // their tint functions), kept for the document so that every sheet names the same ones.
    std::unique_ptr<MadeSpaces> madeSpaces_;
};
