// PDFColMatch: the document object of colour-matching runs: checks, temporary target profiles,
// progress over a page range, page records, output intents, timing and colour-control notes
// around the page colour engine, which the colour conversion layer above supplies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/doc/pdf_tool.h"

class CmmPara;
class PageRange;
class MadeSpaces;
class PageReach;

// The page colour engine over one document (the colour conversion layer above implements it).
class CMMPageEngine {
public:
    virtual ~CMMPageEngine();

    // The run's options, by name, so that a call says what it passes.
    // InkDefinitions: with Table, a colorant the ink table knows (with a colour space) takes
    // the ink's colour and the inks' trap values are written; with Document the page's own
    // definitions stay and the inks take the document's spaces.
    enum class InkDefinitions { Document, Table };
    // RunMode: Apply changes the document and reports the run; Analyse only reads it.
    enum class RunMode { Analyse, Apply };
    // InkLooks: Converted gives every ink of the table the target's look of its colour.
    enum class InkLooks { Kept, Converted };
    // GrayObjects: Kept leaves DeviceGray objects out of the set's gray-into-black overprint
    // rule (and a "Black"-only image is also judged by its resource name).
    enum class GrayObjects { PerSet, Kept };

    // Converts pages first..last; usedColours holds 4 bytes per page (C, M, Y, K used). The
    // options are a run's ColMatchSwitches (below), in the engine's order. Reports into the
    // tool's message list, polls its abort and moves its progress within its span.
    virtual bool matchPages(CmmPara* para, int32_t* usedInfo, int32_t first, int32_t last,
                            SColTable* inks, InkDefinitions inkOption, uint8_t* usedColours,
                            RunMode record, InkLooks inkTableOption, GrayObjects keepGray,
                            const char* targetProfile, const char* description) = 0;
    // Whether the last run converted anything: one that did not left the pages as they were,
    // and the run records nothing on them either.
    virtual bool convertedAny() const { return true; }
    // A record of what the pages reach that the engine keeps up to date between runs instead of
    // walking every page outside the range for each run (null: its own, per run).
    virtual void setPageReach(PageReach* reach) {}
    // The spaces earlier runs over the document made, kept by the caller between runs, so that
    // an equal space is named again instead of made anew for each page (null: none kept).
    virtual void setMadeSpaces(MadeSpaces* spaces) {}
    // What a step before the run changed on its pages (the inks the table leaves out, mapped to
    // None, or renames): the next run's report counts it with what the run converted itself.
    // The colour spaces go by their objects, so that one the run converts too counts once; the
    // content painting in them, found by what the spaces are now, counts too.
    struct ChangedBefore {
        std::vector<CosObj> colorSpaces;
        int distinctColorSpaces = 0; // by what they were before the step
        int shadings = 0;
        std::vector<CosObj> shadingObjects; // those counted among the shadings
        int images = 0;
        std::vector<CosObj> imageObjects;        // those counted among the images
        std::vector<std::string> renamedDigests; // the spaces as the step left them
        bool any() const { return !colorSpaces.empty() || shadings > 0 || images > 0; }
    };
    virtual void countChangedBefore(const ChangedBefore& changed) {}
};

// Makes the engine over a tool (temporary folder as 8-bit path, message list, abort, progress).
using CMMPageFactory = std::unique_ptr<CMMPageEngine> (*)(PDFTool& tool, const char* tempFolder,
                                                          AnyInfo* info, AnyAbort* abort,
                                                          AnyProgress* progress);
// Registered by the colour conversion layer; null unregisters.
void registerCMMPageFactory(CMMPageFactory factory);
CMMPageFactory cmmPageFactory();

// The four switches of a colour-matching run, in the order the run takes them. inkOption and
// inkTableOption go to the page engine as they are (its ink-table spots mapped and converted;
// the inks given their looks); keepGray too, and with PerSet the run also reports the trapped
// pages; record: with Apply a run with an output profile records the pages, may write the
// output intent and the control note, and reports its time.
struct ColMatchSwitches {
    CMMPageEngine::InkDefinitions inkOption;
    CMMPageEngine::GrayObjects keepGray;
    CMMPageEngine::RunMode record;
    CMMPageEngine::InkLooks inkTableOption;
};
// A whole colour match (the colour-management and spot-colour tools, the batch colour matching,
// the marks' inks), and the mapping of spot colours that trapping runs before it traps.
inline constexpr ColMatchSwitches kColourMatchSwitches{
    .inkOption = CMMPageEngine::InkDefinitions::Table,
    .keepGray = CMMPageEngine::GrayObjects::PerSet,
    .record = CMMPageEngine::RunMode::Apply,
    .inkTableOption = CMMPageEngine::InkLooks::Kept};
inline constexpr ColMatchSwitches kTrapSpotMappingSwitches{
    .inkOption = CMMPageEngine::InkDefinitions::Document,
    .keepGray = CMMPageEngine::GrayObjects::PerSet,
    .record = CMMPageEngine::RunMode::Apply,
    .inkTableOption = CMMPageEngine::InkLooks::Converted};

class PDFColMatch : public PDFTool {
public:
    // The scratch content buffer a run reserves.
    static constexpr size_t kContentBufferSize = 0xA00000;

    PDFColMatch(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                AnyInfo* info, AnyAbort* abort, AnyProgress* progress,
                const FilePath& resourceFolder);
    PDFColMatch(PDDoc doc, const FilePath& tempFolder, AnyInfo* info, AnyAbort* abort,
                AnyProgress* progress, const FilePath& resourceFolder);
    ~PDFColMatch() override;

    bool runRange(CmmPara* para, int32_t* usedInfo, const PageRange& range,
                  const ColMatchSwitches& switches, const char* reportName, int reportIndex);
    // What the next run's report counts beside its own conversions (CMMPageEngine).
    void countChangedBefore(const CMMPageEngine::ChangedBefore& changed) {
        changedBefore_ = changed;
    }
    // The spaces earlier runs made for the document, for the next run to name again (the
    // caller keeps them for as long as it runs over the document; null: none).
    void setMadeSpaces(MadeSpaces* spaces) { madeSpaces_ = spaces; }
    bool run(CmmPara* para, int32_t* usedInfo, int32_t first, int32_t last,
             const ColMatchSwitches& switches, const char* reportName, int reportIndex);
    // Matches pages first..last to the inks of the table (spot names mapped after its aliases,
    // inks printed onto another ink take that ink's values) with a default parameter set.
    bool matchToInkTable(const SColTable& table, int32_t first, int32_t last);

    // Measurement charts for the automatic chart reader: new pages after the document's, and per
    // chart page a CGATS measurement file and a chart definition file beside the document.
    // Lengths in points; unit: the unit of the page texts (0 mm, 1 cm, 2 pt, 3 inch, 4 um).
    // How the patches are painted: colours with a Lab value in Lab, or in their own values;
    // each colour through a colour space of its own ("CS1", ...) or in the shared ones. A wide
    // chart may be 318 mm wide instead of 218 mm.
    enum class PatchValues : bool { AsDefined, Lab };
    enum class PatchSpaces : bool { Shared, PerColour };
    enum class ChartWidth : bool { Standard, Wide };
    bool createTestChart(const SColTable& colors, const char* title, const char* outputProfile,
                         double width, double height, double patch, int unit, PatchValues values,
                         PatchSpaces spaces, ChartWidth widthLimit);
    // Colour sheets: the colours as labelled patches on new pages after the document's, with
    // their names and their values as asked.
    enum class NameLabels : bool { Omitted, Written };
    enum class ValueLabels : bool { Omitted, Written };
    bool createColorSheet(const SColTable& colors, const char* title, double width, double height,
                          double patch, double gap, double labelSize, int unit, PatchValues values,
                          PatchSpaces spaces, NameLabels names, ValueLabels valueTexts);

    // The page record "KRVS_Tools"/"ColorMatch" (the thumbnails "Thumbs" beside it kept or
    // removed); false when the page does not exist.
    bool writePageColorMatch(int32_t page, const CmmPara* para, const uint8_t* used,
                             const char* outputIntent, Thumbnails thumbnails);
    bool removeControlReport(int32_t page);
    bool writeControlReport(int32_t page, const char* reportName, const CmmPara* para,
                            const char* description, int reportIndex);
    // The text of the colour-control note.
    static std::string controlReportText(const char* reportName, const CmmPara& para,
                                         const char* description);

    // Seconds of the clock the run reads for its timing (replaceable for tests).
    using Clock = long (*)();
    static void setClock(Clock clock);

private:
    CMMPageEngine::ChangedBefore changedBefore_;
    MadeSpaces* madeSpaces_ = nullptr;
    // The steps of run: the notes on the document's version and features, the PDF/X target
    // profile exported from its output intent, the pages matched by the engine, the run's time
    // and the trapped pages noted.
    struct MatchRun;
    void noteDocumentFeatures(int32_t first, int32_t last);
    void exportTargetProfile(MatchRun& run);
    void matchWithEngine(MatchRun& run);
    void noteRunTime(const MatchRun& run);
    void noteTrappedPages(MatchRun& run);
};
