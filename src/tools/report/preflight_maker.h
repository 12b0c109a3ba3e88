// PreflightMaker: checks one document against a preflight profile, applies the profile's
// fix-ups and writes the PDF report. This header holds the maker's per-run state, the run's
// preparation (report options, per-page state, the document ink table), the helpers the checks
// share (messages, bleed boxes, the colour-space record, name lists, information texts) and the
// document and page geometry checks.
//
// State of a run is indexed by page; arrays "per page + 1" have a last slot (index pageCount)
// for the whole document. Colour values handed to the record are 16.16 fixed-point tints.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/paint_side.h"
#include "tools/report/pdf_report.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_message.h"

class AnyAbort;
class AnyProgress;
class BorderSpace;
class DPartNode;
class ObjFontSet;
class PDFContentBuf;
class PDFFontSet;
class PDFCSpace;
class PDFFont;
class PDFGStateStack;
class PDFLayer;
class PDFLayerList;
class PDFPage;
class PDFCSpaceSet;
class PDFTool;
struct PreflightImageCheck;
class SColor;
class SColTable;
class SepRaster;

// PDF/X levels a page or the document can still meet.
enum PDFXLevel : int {
    kPDFX3 = 1,
    kPDFX1a = 2,
    kPDFX4 = 4,
    kPDFXAll = 7,
};

// Tints are 16.16 fixed point: a component carries ink above about 1 %, a gray or neutral RGB
// value is white from about 99 % on.
constexpr int32_t kInkThreshold = 654;
constexpr int32_t kWhiteThreshold = 64882;

// The job data a run may print before the overview (texts may be absent).
struct ReportJobData {
    std::unique_ptr<std::u16string> jobName;
    std::unique_ptr<std::u16string> jobNumber;
    std::unique_ptr<std::u16string> customerName;
    std::unique_ptr<std::u16string> customerJobName;
    std::unique_ptr<std::u16string> customerJobNumber;
    int winding = 0;
};

// Looks an ink up in a colour book: a new definition, or null.
using ColorBookLookup = std::unique_ptr<SColor> (*)(const char* name, void* data);

class PressCMYK;

class PreflightMaker : public PDFReport {
public:
    static constexpr size_t kWorkSize = 1024;
    static constexpr size_t kInfoSlot = 256;

    // profile: copied; null takes a default profile.
    explicit PreflightMaker(const PreflightProfile* profile);
    ~PreflightMaker() override;

    PreflightProfile& profile() { return profile_; }

    // ---- the run ----
    // Loads the report texts of the language from the file; false when it cannot be read.
    bool loadLanguage(const char* file, int language);
    // Whether a run or a check may repair the document.
    enum class FixUps : bool { Off, Applied };
    // One run over the checked document; the report pages go into reportDoc (none: checks and
    // fix-ups only). pageMask: a byte per page (non-zero: selected) or null for all pages;
    // backgroundPath, cjkFontPath: installation files (null or missing: those of configFolder);
    // recordLimit: the PDF/VT records checked (below 1: all); fix: the run may apply fix-ups;
    // job: the job data block or null. False when the run failed.
    bool report(PDFTool& checked, PDFTool* reportDoc, AnyProgress* progress, AnyAbort* abort,
                const uint8_t* pageMask, const char* backgroundPath, const char* cjkFontPath,
                ColorBookLookup lookup, void* lookupData, int recordLimit, FixUps fix,
                const ReportJobData* job);
    // The "KRVS:Info" note of the checked document's first page.
    void addComment(PDFTool& doc, const char* title, const char* productName);
    // "Status" of the report document's "Informer"; false without one.
    bool writeStatus(const char* status);
    // Whether every compared page uses the plates and inks of the reference page.
    bool checkUniformColors(ReportMessage& scratch, DPartNode* records, int recordCount,
                            const uint8_t* selection);

    // The fonts of the counted pages (of the records below recordCount with a record tree).
    // With a glyph check active, also the glyph fonts of that set (programs from the
    // document or the tool's font folder).
    void collectDocumentFonts(PDFTool& doc, DPartNode* records, int recordCount);
    PDFFontSet* documentFonts() { return documentFonts_.get(); }
    ObjFontSet* glyphFonts() { return glyphFonts_; }
    // The selected text layers of the page model turned into outlines; the number turned.
    int outlineSelectedText(PDFTool& doc, PDFPage& model, const std::string& fonts,
                            const std::string& cmaps);
    // Font/UniqueID over the glyph fonts: different fonts under one identifier or one subset
    // tag; with fix, subsets sharing a tag get tags of their own.
    void checkFontUniqueIds(PDFTool& doc, ReportMessage& scratch, bool fix);

    // Whether a page's findings are reported (a page outside the run's selection is only looked
    // at).
    enum class PageChecks : bool { Off, On };
    // Whether the host lets the document change.
    enum class Changes : bool { Refused, Permitted };

    // ---- content pass ----
    // Interprets the page, runs the object walker and the content findings, applies the
    // content repairs of a fix run and writes the page back. False when the page could not be
    // read or written.
    bool checkPageContent(PDFTool& doc, int page, FixUps fix, ReportMessage& scratch,
                          PageChecks checks);
    // The steps of checkPageContent, over the state of one page's pass.
    struct PageContentPass;
    void makeBleedZone(PageContentPass& pass);
    void readPageContent(PageContentPass& pass);
    void checkContentCounts(PageContentPass& pass);
    void applyPageTransfers(PageContentPass& pass);
    void checkPageBleed(PageContentPass& pass);
    void writePageContent(PageContentPass& pass, bool savedTrap);
    void measureInkCoverage(PageContentPass& pass);
    // The gaps of the bleed zone as findings; answers their number.
    int checkBleed(BorderSpace* space, int page, bool fix, ReportMessage& scratch);
    // Counters of one walk, shared through the forms.
    struct WalkCounts {
        int objects = 0;
        int images = 0;
        int shadings = 0;
        bool pageEmpty = true;
    };
    // Visits the layers of the list and of its forms; true when any layer was changed.
    bool walkPageObjects(PDFTool& doc, PDFLayerList& list, int page, bool fix,
                         ReportMessage& scratch, CosObj resources, BorderSpace* bleed, bool report,
                         WalkCounts& counts, bool& lineFixed);
    // The object checks the walker hands a layer to; each answers whether it changed it.
    bool checkImage(PDFTool& doc, PDFLayer& layer, int page, bool fix, const double box[4],
                    ReportMessage& scratch, CosObj resources, bool onPage, bool inOwnMarks,
                    bool report);
    // The steps of checkImage over one image (preflight_images.cpp).
    bool imageCheckOn(PreflightImageCheck& image, int check);
    void sayImage(PreflightImageCheck& image, int group, int check, int severity,
                  const char* message);
    void checkImageResolution(PreflightImageCheck& image);
    void checkIndexedImage(PreflightImageCheck& image);
    void checkImageBits(PreflightImageCheck& image);
    void checkImageData(PreflightImageCheck& image);
    void checkImageFilters(PreflightImageCheck& image);
    bool checkImageOPI(PreflightImageCheck& image, CosObj dict);
    bool checkImageAlternates(PreflightImageCheck& image, CosObj dict, CosObj xobjects, ASAtom key);
    // Color/All's fix-up of one side (tint: of a Separation All, or null); the finding's
    // severity.
    int fixRegistration(PDFLayer& layer, bool fill, bool fix, const int32_t* tint, bool* changed);
    bool checkObjectColors(PDFTool& doc, PDFLayer& layer, int page, bool fix, const double box[4],
                           ReportMessage& scratch, CosObj resources, bool visible, bool onPage,
                           bool inOwnMarks, bool report);
    // One colour of one object, its fill's or its stroke's: space, overprint, values (16.16, or
    // null) and ink flags (one byte per component, or null).
    bool checkColor(PDFTool& doc, PDFLayer& layer, PDFCSpace& space, int page, const double box[4],
                    ReportMessage& scratch, bool overprint, bool mode1, CosObj pattern,
                    const int32_t* values, const uint8_t* inkFlags, bool onPage, bool inOwnMarks,
                    bool fix, PaintSide side, bool report);
    // The steps of checkColor, over the state of one colour's checks (preflight_objects.cpp).
    struct ColorCheck;
    void checkCMYKColor(ColorCheck& cc);
    void checkRGBColor(ColorCheck& cc);
    void checkGrayColor(ColorCheck& cc);
    void checkSpotColor(ColorCheck& cc);
    void checkColorCoverage(ColorCheck& cc);
    // Font/NSeps and Font/BlackKO of a text object's colour.
    void checkTextColor(PDFLayer& layer, PDFCSpace& space, int page, const double box[4],
                        ReportMessage& scratch, bool overprint, const int32_t* values,
                        int32_t inkSum, bool sumKnown);
    bool checkContentObject(PDFTool& doc, PDFLayer& layer, int page, bool fix, const double box[4],
                            ReportMessage& scratch, bool visible, bool onPage, bool inOwnMarks,
                            BorderSpace* bleed, bool report, bool& lineFixed);
    // The steps of checkContentObject, over the state of one layer's content checks.
    struct ContentCheck;
    void checkContentTransparency(ContentCheck& cc);
    void checkContentPostScript(ContentCheck& cc);
    bool checkLineWidths(ContentCheck& cc, bool& lineFixed);
    void checkPathSizeAndShading(ContentCheck& cc);
    void checkTrimEdgeObjects(ContentCheck& cc);
    // Flatness and a shading's smoothness outside the profile's ranges, and the object's
    // halftone.
    bool checkHalftoneAndFlatness(PDFLayer& layer, int page, bool fix, const double box[4],
                                  ReportMessage& scratch, bool report);
    // The content check a halftone falls under (its description in the text buffer).
    int halftoneCheckOf(CosObj halftone, CosObj extGState, bool* own);
    // The fix-ups on shared resources of the selected pages (all without a selection).
    bool applyResourceFixes(PDFTool& doc, const uint8_t* selection);
    void checkFont(PDFTool& doc, PDFLayer& layer, int page, bool fix, const double box[4],
                   ReportMessage& scratch, bool visible, bool onPage, bool inOwnMarks, bool report);
    // The steps of checkFont, over the state of one text object's font checks
    // (preflight_fonts.cpp).
    struct FontCheck;
    void checkFontEmbedding(FontCheck& fc);
    void checkFontKind(FontCheck& fc);
    void checkFontNameAndEncoding(FontCheck& fc);
    void checkFontMetrics(FontCheck& fc);
    void checkFontGlyphs(FontCheck& fc, bool notdef);
    ReportMessageStore* store() { return store_.get(); }
    // A fresh store for a run of pageCount pages in the report language.
    void newStore(int pageCount);

    // ---- run preparation ----
    void applyProfileSettings();
    // Per-page state for pageCount pages, every PDF/X slot at initialFlags.
    void allocPageState(int pageCount, int initialFlags);
    // The run's document ink table (null without a document). records: the record count of a
    // PDF/VT tree (root null: one range over all pages).
    SColTable* buildDocumentInkTable(PDFTool* doc, DPartNode* root, int records,
                                     ColorBookLookup lookup, void* lookupData);
    // Whether the page's die-line inks are marked as such in the table.
    enum class DieLines : bool { Unmarked, Marked };
    void collectPageInks(SColTable& table, int page, DieLines dieLines);
    void readOutputProfileFingerprint(PDFTool& doc);
    // 0 nothing to report, 5 an action, 6 an annotation over the TrimBox. clearPrint takes the
    // print flag off every annotation of the page.
    int checkAnnotations(PDFTool& doc, int page, bool clearPrint);

    // ---- check helpers ----
    int addMessage(ReportMessageList& list, ReportMessage& scratch, int group, int check,
                   int severity, const char* text, const double* rect, int page);
    // The page's BleedBox into bleedBox; null without one or when it lies within 0.2 pt of the
    // TrimBox of the run.
    const double* getBleedBox(PDFTool& doc, int page);
    // How the noted colour paints: overprinted or not, under overprint mode 1 or 0, and from an
    // object on the page or only near it.
    enum class Overprint : bool { Off, On };
    enum class OverprintMode : bool { Zero, One };
    enum class Placement : bool { Near, OnPage };
    void noteColorSpace(PDFTool& doc, int page, PDFCSpace& space, Overprint overprint,
                        OverprintMode overprintMode, CosObj pattern, const int32_t* values,
                        const uint8_t* inkFlags, Placement placement);
    void notePatternColors(PDFTool& doc, int page, CosObj pattern);
    static int pdfxLevelsOf(PDFCSpace& space);
    enum class LetterCase : bool { Ignored, Matched };
    static bool matchesList(const char* name, const char* list, LetterCase letterCase);
    // The dictionary's text entry (a name, or a string as report text) into out; 0 when missing.
    int getInfoText(CosObj dict, char* out, size_t size, const char* key);
    void resetAnalysis();

    // ---- checks ----
    bool checkDocument(PDFTool& doc, Changes changes, FixUps fix, ReportMessage& scratch,
                       DPartNode* records);
    // The steps of checkDocument.
    void checkDocumentVersion(PDFTool& doc, ReportMessage& scratch, DPartNode* records);
    void checkDocumentProducer(PDFTool& doc, ReportMessage& scratch);
    void checkDocumentPermissions(PDFTool& doc, bool mayModify, ReportMessage& scratch);
    void checkPageCount(ReportMessage& scratch);
    void checkOptionalContent(PDFTool& doc, ReportMessage& scratch);
    void checkOutputIntent(PDFTool& doc, ReportMessage& scratch);
    void checkDocumentTitle(PDFTool& doc, bool repair, ReportMessage& scratch);
    bool checkPageGeometry(PDFTool& doc, int page, FixUps fix, ReportMessage& scratch,
                           PageChecks checks);
    // The document-wide spot checks over the document ink table and colour-space record:
    // number of spot inks, aliases naming another ink, Separations defined more than once.
    void checkDocumentSpots(ReportMessage& scratch);

    // ---- summary, problem lists, ink coverage, job data, thumbnail ----
    // summaryRect: the row's line rectangle (x1 y1 x2 y2, first report page) or null.
    bool writeGroupSummary(int group, const char* nameKey, double summaryRect[4]);
    bool writeGroupDetails(int group, const char* nameKey, PDFTool& report, PDFTool& checked,
                           const double summaryRect[4]);
    bool writeInkCoverage(PDFTool& report);
    bool writeJobData(const ReportJobData& job);
    // The checked document's first-page view image on the report's first page, its bottom
    // edge at thumbnailBottom.
    bool placeThumbnail(PDFTool& checked, PDFTool& report);

    // ---- state the checks and the report read ----
    std::string iconsPath;
    // The installation's Config folder: the fall-back report background, icons and CJK fonts.
    std::string configFolder;
    // The PrfID the last successful run gave both documents.
    uint32_t lastRunId = 0;
    double thumbnailBottom = 0;
    int pageCount() const { return pageCount_; }
    int countedPages = 0;
    int fixCount = 0;
    int separatedPageCount = 0;
    int32_t outputProfileFingerprint = 0;
    std::vector<std::array<double, 4>> mediaBoxes;
    std::vector<std::array<double, 4>> trimBoxes;
    std::vector<int> pdfxFlags;
    std::vector<uint8_t> separatedPages;
    std::vector<std::unique_ptr<SColTable>> pageInks;
    std::vector<std::unique_ptr<PDFCSpaceSet>> colorSpaceSets;
    std::vector<std::array<uint8_t, 4>> inkedPlates;
    // The press RGB and Lab colours are converted for to tell the plates they ink (made for the
    // run).
    std::unique_ptr<PressCMYK> press;
    std::vector<std::unique_ptr<SepRaster>> coverage;
    std::unique_ptr<SColTable> documentInks;
    double bleedBox[4] = {0, 0, 0, 0};
    // The DefaultCMYK, DefaultRGB and DefaultGray spaces of the layer list being walked.
    std::unique_ptr<PDFCSpace> defaultCMYK;
    std::unique_ptr<PDFCSpace> defaultRGB;
    std::unique_ptr<PDFCSpace> defaultGray;
    char work[kWorkSize] = {};

private:
    // The steps of walkPageObjects over one list: the list's default spaces taken, where a layer
    // lies, a form's notes and its inner list walked, a rectangle far beyond the media box cut
    // back, and the object checks of a layer; the last three answer whether they changed it.
    struct LayerWalk;
    struct WalkedLayer;
    void takeDefaultSpaces(CosObj resources);
    void locateLayer(const LayerWalk& walk, WalkedLayer& layer);
    bool walkFormLayer(LayerWalk& walk, WalkedLayer& layer);
    bool cropFarRectangle(const LayerWalk& walk, WalkedLayer& layer);
    bool checkWalkedLayer(LayerWalk& walk, WalkedLayer& layer, bool inOwnMarks);

    // The steps of report in their order, over the state of the run (preflight_run.cpp).
    struct Run;
    void prepareRun(Run& run, ColorBookLookup lookup, void* lookupData);
    void checkRunPageGeometry(Run& run);
    void checkRunPageContent(Run& run);
    void collectRunPageInks(Run& run);
    void judgeRunPDFX(Run& run);
    // The number of ink names the normalisation changed.
    int checkRunInkNames(Run& run);
    void writeRunReport(Run& run, int nameChanges, bool uniform);
    void writeRunOverview(Run& run, const std::string& path);
    void writeRunResult(Run& run);
    void writeRunAdditionalInfo(Run& run, int nameChanges, bool uniform);

    // The severity of a check when it is active (0 otherwise).
    const CheckItem& item(int group, int check) const { return *profile_.item(group, check); }
    bool fixable(bool fix, const CheckItem& check) const {
        return fix && check.action != kActNone && check.severity != kSevInfo;
    }
    void addDocumentMessage(ReportMessage& scratch, int group, int check, int severity,
                            const char* text);
    void addPageMessage(ReportMessage& scratch, int page, int group, int check, int severity,
                        const char* text);
    // " (Page 3-5,7)" for a run of equal findings sorted by page, " (300 x)" when too long.
    std::string pageListOf(ReportMessage* const* run, int count);
    bool drawWindingPicture(int winding, double left, double top);
    void checkTrimBoxes(PDFTool& doc, int page, bool fix, ReportMessage& scratch, bool checks,
                        bool& hasTrim);
    // The steps of checkTrimBoxes.
    bool automaticTrimBox(PDFTool& doc, int page, const std::array<double, 4>& media,
                          std::array<double, 4>& candidate);
    void checkTrimSet(PDFTool& doc, int page, bool fix, ReportMessage& scratch, bool ownTrim,
                      bool& hasTrim);
    void checkTrimSize(PDFTool& doc, int page, bool fix, ReportMessage& scratch, double tol,
                       bool& hasTrim, double& w, double& h);
    void checkPageOrientation(PDFTool& doc, int page, bool fix, ReportMessage& scratch, double tol,
                              bool& hasTrim, double w, double h, double w1, double h1);
    void checkPDFXBoxes(PDFTool& doc, int page, bool fix, ReportMessage& scratch, bool checks,
                        bool hasTrim);
    void checkPageAnnotations(PDFTool& doc, int page, bool fix, ReportMessage& scratch,
                              bool checks);

    void releaseContentPass();
    void keepUnappliedFixSeverities();
    void addObjectMessage(ReportMessage& scratch, int page, int group, int check, int severity,
                          const char* text, const double* rect);

    PreflightProfile profile_;
    std::unique_ptr<ReportMessageStore> store_;
    // The content pass's interpreter and output, made on first use and kept for the run.
    std::unique_ptr<PDFPage> contentPage_;
    std::unique_ptr<PDFContentBuf> contentBuffer_;
    std::unique_ptr<PDFGStateStack> contentStates_;
    bool contentWalked_ = false;
    std::unique_ptr<PDFFontSet> documentFonts_;
    // Refers to the fonts of documentFonts_: released before them (dropFontSets).
    ObjFontSet* glyphFonts_ = nullptr;
    void dropFontSets();
    // The bleed gaps of the page a fix run may fill (x0 y0 x1 y1 each).
    std::vector<double> bleedGaps_;
    // Pages whose transfer functions the content pass baked into their colours.
    std::vector<uint8_t> transfersApplied_;
    int pageCount_ = 0;
};

// 1 to 4 as they are, anything else 0.
inline int severityOrZero(int code) {
    return code >= 1 && code <= 4 ? code : 0;
}
void fixedToDoubles(double* out, const int32_t* values, int count);
// An Indexed space is judged by its base, whose values its own index values are not: space
// becomes the base (when it has one) and values null.
void judgeIndexedByBase(PDFCSpace& space, const int32_t*& values);
// The process colorants ("Cyan, Magenta") the space paints and the check's values flag (one int
// per plate, C M Y K, above 0); values: 16.16 tints or null; colorants: the names of a
// Separation or DeviceN or null. False when no name was written.
bool listProcessPlates(char* out, size_t size, PDFCSpace& space, const CheckItem& check,
                       const int32_t* values, const ASAtom* colorants);
// The font's name for messages: BaseFont without its subset tag, else "Type3" or "No name".
std::string fontNameOf(const PDFFont& font);
