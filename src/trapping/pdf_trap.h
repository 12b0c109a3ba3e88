// PDFTrap: the document tool through which pages of an open document are trapped. It keeps the
// working page model of the page last prepared, copies of the trap sets of the current run, and
// writes and reads the trap record ("KRVS_Tools" / "TrapInfo") that lets a trapped page be
// shown, edited and trapped again with the very sets it was trapped with.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/object.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/trap_ink.h"

class CosSnapshot;
class Layer;
class ObjGraphic;
class Page;
class SColTable;
class TrapColor;
class TrapParams;

// One named rule of a job ticket's rule sets, with the defaults of a rule that leaves keys out.
struct TicketTrapRule {
    struct InkLimits {
        std::string name;
        double SL = 0.25;
        double TCS = 1;
    };
    double BCL = 0.95;
    double BDL = 1.6;
    bool E = true;
    bool ITO = true;
    int32_t ITP = 2;
    double STL = 1;
    double SL = 0.25;
    double TCS = 1;
    double TW = 0.25;
    std::vector<InkLimits> inks;
};

class PDFTrap : public PDFTool {
public:
    static constexpr const char* kProgramVersion = "21.00.018";
    static constexpr int32_t kTrapVersion = 400;

    PDFTrap(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
            AnyInfo* info, AnyAbort* abort, AnyProgress* progress, const FilePath& resourceFolder);
    PDFTrap(PDDoc doc, const FilePath& tempFolder, AnyInfo* info, AnyAbort* abort,
            AnyProgress* progress, const FilePath& resourceFolder);
    ~PDFTrap() override;

    void setProgress(AnyProgress* progress) override;
    void setAbort(AnyAbort* abort) override;
    // The kept page model follows too.
    void setPageReach(PageReach* reach) override;

    // Whether the page model looks for fonts that are not embedded before it parses the page.
    enum class FontCheck : bool { Skipped, Checked };
    // Traps page `page` (0-based) with `count` caller-owned sets (copied); the font check goes
    // to the page model's constructor, `views` to its writer (the host is told of the new
    // contents either way; Redrawn also draws its views again at once); setName names the
    // information note (null or empty: none). True when the page was processed without error.
    bool run(TrapColor** colors, TrapParams** params, int32_t count, int32_t page, FontCheck fonts,
             PageViews views, const char* setName);
    bool runWithSet(TrapColor* color, TrapParams* params, int32_t page, FontCheck fonts,
                    PageViews views, const char* setName);
    void releaseTrapSets();
    // Sets whose zone is (nearly) the whole page apply to the whole page.
    void dropWholePageZones();

    // New copies of set `index`; both null when there is none.
    void getTrapSetCopy(std::unique_ptr<TrapColor>& color, std::unique_ptr<TrapParams>& params,
                        int32_t index) const;
    // The table holds exactly the inks of the ink table.
    bool fillTrapColorFromInks(TrapColor& color, const SColTable& inks);
    // Completes the table with the page's stored colour data and keeps only the inks the page
    // uses.
    bool fillTrapColorFromPage(TrapColor& color, int32_t page);
    // The default set of a page: its inks, 0.25 pt widths.
    void makeDefaultTrapSet(std::unique_ptr<TrapColor>& color,
                            std::unique_ptr<TrapParams>& params, int32_t page);
    bool addTrapInfoNote(int32_t page, const char* setName);
    bool removeTrapNotes(int32_t page);
    // The note's text (lines ended by "\r").
    std::string trapInfoNoteText(const char* setName) const;

    // The trap record of the page from the tool's sets and page model.
    bool writeTrapInfo(int32_t page, int32_t trapVersion);
    // Replaces the tool's sets by those of the page's record; true when the record is valid.
    bool readTrapInfo(int32_t page, int32_t* trapVersion, int32_t* layerCount);
    // The trap sets of page `page` from the job ticket in the document's catalog ("JT"): the
    // page's, the document's or the job's instructions, the most specific first; each region's
    // rule becomes one set, its zone the region's outlines. Replaces the tool's sets; false when
    // the ticket is missing, malformed or traps the layout. trap is cleared when the ticket asks
    // for no trapping.
    bool readJobTicketTrapSets(bool& trap, int32_t page);
    // The rule names of the regions (each must name one); false for a malformed region.
    bool readRuleNames(CosObj regions, std::vector<std::string>& names);
    // The rule of that name (the first rule when none has it) over the defaults in `rule`.
    bool readTrapRule(CosObj rules, const char* name, TicketTrapRule& rule);
    // The ticket's trap flag, ink order, types and densities into the table.
    bool readTrapColourSettings(CosObj settings, TrapColor& table, bool& trap);
    // The outlines of region `index` (null when it has none).
    bool readTrapZone(CosObj regions, int32_t index, ObjGraphic** zone);

    // The ink entries of the page's colour data (from the record when there is one).
    int32_t readTrapColors(int32_t page, std::vector<TrapInk>& inks);

    // Gives the page its content from before trapping (the saved content when the page is
    // unchanged since, else the page rebuilt without its traps). An interactive removal also
    // reports the warnings about a changed page and tells the views the content changed.
    enum class Removal : bool { Quiet, Interactive };
    bool removeTraps(int32_t page, Removal removal);

    // The editing of a page's traps: opens the page (its traps read from their marks, or the
    // given set applied to a page without traps); true when it can be edited. A page left
    // showing a preview gets its real contents back first.
    bool beginTrapEdit(void* editorHandle, TrapColor* color, TrapParams* params, int32_t page,
                       FontCheck fontCheck);
    // The given set becomes the only set of the edit; refused (314) when its inks differ.
    bool setTrapEditSet(TrapColor& color, TrapParams& params);
    // Writes the page model's traps into the page with a fresh record (none when no trap is
    // left).
    bool saveEditedTraps(PageViews views);
    void endTrapEdit();
    // Shows the page with its traps in the highlight colour (r g b, 0 to 1) in place of its
    // contents, the real contents kept under "TrapSave"; with every option off (and no layer)
    // ends the preview and puts them back. The document's modified mark stays as it was.
    // While the page is edited a save never writes the preview: the real contents go back
    // before it and the preview is drawn anew after it; closing the document ends the preview
    // and the editing.
    struct Preview {
        bool traps = false;
        bool transparentInks = false;
        bool trapHighlight = false;
        bool highlight = false;
        const double* rgb = nullptr; // three components, or none for red
        bool notify = false;
        Layer* layer = nullptr;
        int32_t percent = 100;
    };
    void showTrapPreview(TrapColor* color, TrapParams* params, const Preview& preview);
    bool isPreviewShown() const;

    Page* pageModel() const { return pageModel_; }
    int32_t pageModelIndex() const { return pageModelIndex_; }
    int32_t setCount() const { return int32_t(trapColors_.size()); }
    TrapColor* trapColor(int32_t i) const { return trapColors_[size_t(i)].get(); }
    TrapParams* trapParams(int32_t i) const { return trapParams_[size_t(i)].get(); }
    int64_t contentsLength() const { return contentsLength_; }
    void* editor = nullptr;

private:
    // What the preview on the page was made with, to draw it again after a save.
    struct PreviewState {
        std::unique_ptr<TrapColor> color;
        std::unique_ptr<TrapParams> params;
        bool traps = false;
        bool transparentInks = false;
        bool trapHighlight = false;
        bool highlight = false;
        double rgb[3] = {1, 0, 0};
        Layer* layer = nullptr;
        int32_t percent = 100;
    };

    void init();
    void watchDocument(bool on);
    void endPreview(bool notify);
    static void previewWillSave(PDDoc doc, void* data);
    static void previewDidSave(PDDoc doc, ASInt32 error, void* data);
    static void documentWillClose(PDDoc doc, void* data);
    void releasePageModel();
    // A run that wrote no trap (or failed): the page as it was before its model was read, and
    // the document's save flag as it was then.
    void putPageBack(CosSnapshot& before, bool neededSave);
    void recordContentsLength(int32_t page);
    bool runOnSheet(TrapColor** colors, TrapParams** params, int32_t count, int32_t page,
                    FontCheck fonts, const char* setName);
    bool runOnPage(TrapColor** colors, TrapParams** params, int32_t count, int32_t page,
                   FontCheck fonts, PageViews views, const char* setName);
    // The steps of one page's run.
    struct PageRun;
    // May the page be changed; the warnings of what it uses that the traps may not meet.
    void checkBeforeTrapping(PageRun& r);
    bool isLeftUntrapped(const PageRun& r);
    void readPageModel(PageRun& r);
    void trapPageModel(PageRun& r);
    void report(int severity, uint16_t code, const char* text, AnyInfoMerge merge);

    Page* pageModel_ = nullptr;
    int32_t pageModelIndex_ = -1;
    // A sheet's placed page is being trapped: the document's state waits for its sheet.
    bool placedRun_ = false;
    // The document's font names over the sheets of a run that keeps a record of its pages.
    std::unique_ptr<PlacedFontNamesScope> sheetFontNames_;
    // The records of the pages the placed pages' runs keep, by count of placed pages (see
    // runOnSheet), as long as the run's own record.
    std::map<int32_t, std::unique_ptr<PageReach>> placedReaches_;
    std::vector<std::unique_ptr<TrapColor>> trapColors_;
    std::vector<std::unique_ptr<TrapParams>> trapParams_;
    int64_t contentsLength_ = 0;
    std::unique_ptr<PreviewState> preview_;
    std::unique_ptr<PreviewState> heldForSave_;
    ASCallback willSaveProc_ = nullptr;
    ASCallback didSaveProc_ = nullptr;
    ASCallback willCloseProc_ = nullptr;
};

// The ink entries of a record's print order and colour data.
int32_t readTrapColorData(CosObj order, CosObj colorData, std::vector<TrapInk>& inks);
