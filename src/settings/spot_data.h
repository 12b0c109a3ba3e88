// The model of the spot-colour tool, its settings half: the local spot-colour table
// ("SpotTable21.prefs" of the configuration folder), the "Spot*", "MultiSeps", "MultiSort" and
// "SPOT_LenUnit" keys of the global settings, the set list of "SpotSets" with the current set
// (-2 none, -1 the local table, 0 and above a set file), the table options, the column widths
// of its lists and the multicolour analysis with its options. Host thread only.
//
// While a document is bound the model owns its colour-matching document object, the document's
// spot-colour engine (SpotHandler: the ink rows, runs, picked objects) and the undo store of
// picked objects; it hands the engine the table of the current set and the page selection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/multicolor_analysis.h"
#include "toolui/dialog_data.h"

class AnyAbort;
class AnyProgress;
class ColorBookList;
class CS_IndexCard;
class PDFColMatch;
class SColor;
class SColTable;
class SelectionHistory;
class SpotHandler;

class SpotData : public DialogData {
public:
    static constexpr const char* kSetFolder = "SpotSets";
    static constexpr const char* kLocalTableFile = "SpotTable21.prefs";
    static constexpr int kNoSet = -2;
    static constexpr int kLocalTable = -1;

    // Defaults, the set list of "SpotSets", then ReadSettings.
    SpotData();
    // The settings, the local table and the analysis (with its tables).
    SpotData(const SpotData& other);
    SpotData& operator=(const SpotData&) = delete;
    ~SpotData() override;

    DialogData* Clone() const override { return new SpotData(*this); }
    // The base comparison and equal local tables (colours and order).
    bool IsEqual(const DialogData& other) const override;
    const char* GetSetFolderName() const override { return kSetFolder; }
    // Stores the flag and "SpotREFR" at once.
    void SetRefreshView(bool flag) override;

    // --- the bound document and its engine ---
    // Binds the document: its document object, record tree, page selection and engine over the
    // current set's table; the colour-space statistics go to the messages.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    // Writes the settings, then drops the engine and the document object.
    void DetachDocument() override;
    PDFTool* GetPDFTool() const override;
    SpotHandler* engine() const { return engine_.get(); }
    // -2 no table, -1 the local table, 0.. a set file; leaving -1 writes the local table.
    bool SelectSet(int index) override;
    // Adds or selects the set; a set file then receives the engine's table (error 57).
    bool SelectSetByName(const char* name) override;
    // Empties the local table when it is current; the engine starts from no table.
    bool ResetTable();
    // The page selection reaches the engine, which rescans the inks' use.
    bool SetPageRangeText(const char* text) override;
    bool SetPageRangeMode(int mode) override;
    bool SetPageInterval(int first, int last) override;
    bool SetCurrentPage(int n) override;
    bool SetMasterDataServer(const char* name) override;
    bool SetMasterDataUse(bool flag) override;
    void SetColorPoolFolder(const char* path) override;
    // The engine takes the colour-table list anew; false without an engine.
    bool ReloadColorBooks();
    // The information line per DeviceN space of the bound pages and the device-independence
    // warning (50000).
    void ScanColorSpaces();

    // The processing on the bound document (file null) or on one file, which is saved when the
    // run left no error. A selection of no pages is a success that changes nothing.
    // A multicolour run converts into the multicolour output profile.
    enum class RunKind : bool { Standard, Multicolor };
    bool Run(const char* file, AnyProgress* progress, AnyAbort* abort, FileRange keepRange,
             RunKind multicolor);
    void RunFiles(const std::vector<std::string>& files, FileRange keepRange);
    // The document object of a run: the bound one for a null file, else a new one on the file
    // (through `opened`; null when it does not open).
    PDFColMatch* OpenRunTool(const char* file, PageRange& range, FileRange keepRange,
                             std::unique_ptr<PDFColMatch>& opened);

    // Row edits of the engine's rows (false for a row that does not exist).
    bool ConvertRow(int row, int model);
    bool SetRowComponent(int row, int index, double value);
    bool SetRowBackground(int row, int index, double value);
    bool ConvertRowCreateColor(int row, int model);
    bool SetRowCreateComponent(int row, int index, double value);

    // The picked image or shading and the undo of its changes.
    bool CanConvertPickedObject() const;
    bool ConvertPickedObject();
    bool CanUndoObjectChange() const;
    bool CanRedoObjectChange() const;
    bool UndoObjectChange();
    bool RedoObjectChange();

    // The local table (and the engine's) converted to the six-, seven-channel or CMYK profile.
    bool ConvertTableToProfile(int channels);
    bool ConvertTableToProfileFile(const char* path);

    // The CFF2 die lines of the rows a dialog flagged (used and added): their purposes from the
    // CFF2 table, type Dieline; the export of the current page's die-line colours.
    bool MarkCFF2Dielines();
    bool ExportCFF2Page(const char* outputPath);

    // --- the colour-table list of the pool (or of the master-data server): its XML files are
    // copied, deleted and renamed; no file of a "Master Data" folder is touched ---
    // A copy "<name>_<n>" of the table at the position, inserted after it.
    bool DuplicateTable(int position);
    // With master data in use the server decides; else the file (name or name.xml) goes.
    bool DeleteTable(int index);
    // The file gets the new name (a plain file name; an existing one is never replaced).
    bool RenameTable(int index, const char* newFileName);
    bool MoveTable(int from, int to);
    // Forwarding to the master-data server; false (and the failure line) when it is not used
    // or does not answer.
    bool ServerStoreTables(const int* positions, int count, bool flag);
    bool ServerInsertTable(int position);
    bool ServerUpdateTable(int position);
    bool ServerMoveTable(int from, int to);
    bool ServerDeleteTable(int position);
    // With master data in use, the server's list counts as changed: the next load asks the
    // server again. Nothing (and no message) otherwise.
    void MarkServerListChanged();

    // The defaults of every option; the current set becomes -2.
    void InitDefaults();
    // The path of the local table file, in the shared text buffer.
    const char* GetLocalTablePath() const;
    void ReadSettings();
    // The local table (unless it did not read and was not changed since) and the keys.
    void WriteSettings();

    // The table options of the local table (see SColTable); nothing when equal.
    void SetAliasASCII(bool on);
    void SetAliasBadChar(bool on);
    void SetAliasMacWin(bool on);
    void SetAliasTrim(bool on);
    void SetAutoAlias(bool on);
    void SetUseTables(bool on);
    // 0 Separate, 1 Process, 2 Ignore, 3..6 onto Cyan, Magenta, Yellow, Black.
    void SetOutput(int mode);
    // The local table for edits; counts as a change (it is then written back).
    SColTable* editLocalTable();
    const SColTable* localTable() const { return localTable_.get(); }

    // Each column becomes the nearest integer of column x width / sum (width <= 0: defaults).
    void ScaleColorColumns(int width);
    void ScaleTableColumns(int width);
    void ScaleAnalysisColumns(int width);

    // --- test charts and the multicolour test form (each getter reads the settings anew,
    // each setter writes them; lengths in points, clamped to the layout's limits) ---
    bool UsesISISLayout() const;
    // Switching removes "SpotPhW"; switching on clamps the page size to the ISIS limits.
    void SetISISLayout(bool on);
    double GetPageWidth() const;
    void SetPageWidth(double points);
    double GetPageHeight() const;
    void SetPageHeight(double points);
    double GetPatchWidth() const;
    void SetPatchWidth(double points);
    double GetPatchDistance() const;
    void SetPatchDistance(double points);
    double GetLabelSize() const;
    void SetLabelSize(double size);
    // 0 none, 1 short name, 2 name, 3 recipe, 4 short name and recipe, 5 name and recipe.
    int GetNameOption() const;
    void SetNameOption(int option);
    bool UsesLab() const;
    void SetUseLab(bool on);
    bool OpensTestChart() const;
    void SetOpenTestChart(bool on);
    int GetLabMeasureMode() const;
    std::string GetTestFormPath() const;
    // The chart file name of table `index` of the colour-table list ("Testchart.pdf" when the
    // name gives none), in the shared text buffer.
    const char* GetTestChartFileName(int index);
    // "SpotTcFd" when it exists, else "$KV_STD_USERDATA/Marvelle/FolioprepExport" (created
    // when "Marvelle" exists), else "".
    std::string GetTestChartFolder() const;
    // The chart of table `index` written as a new document to the path; the keep-spot flag
    // comes from the file's own name only.
    bool CreateTestChart(const char* outputPath, int index);
    // The marked result colours (and the paper as "Substrate") as a CGATS file.
    bool ExportMulticolorTestForm(const char* outputPath, int labMode);

    // --- the multicolour report ---
    // The report of the analysis as a new PDF in the report folder, opened in the host when
    // saved; false without a bound document, profile inks or results. written: its path.
    // Whether each colour's target Lab values are listed.
    enum class LabValues : bool { Left, Listed };
    bool WriteMulticolorReport(LabValues labValues, std::string* written = nullptr);
    // folder + the document name without its last four characters (a name shorter than that
    // whole) + "_rep<n>.pdf" with the smallest n from 1 that names no file.
    static std::string ReportFilePath(const std::string& folder, const std::string& documentName);
    // The fill colour of a difference: green up to the lower limit, amber up to the upper, red.
    static void DifferenceColour(double x, double lower, double upper, double rgb[3]);

    // --- the CFF2 colour table ("CFF2Table.json" of the configuration folder): the die-line
    // purpose remembered per colour name ---
    // A file that does not read gives an empty table, error 56 with the path and the parser's
    // line and column, and stays on disk as it was until the table changes.
    void ReadCFF2Table();
    // Only a table holding colours (and read well or changed since).
    void WriteCFF2Table();
    SColTable* cff2Table();
    // The purpose a die-line colour of that name gets: the remembered one when it is a CFF2
    // purpose (above 100), else 101 (CFF2-Cutting).
    int CFF2PurposeFor(const char* name);
    // The colour's purpose is remembered under its name (a new name is added as a copy).
    void LearnCFF2Colour(const SColor& colour);
    // The purpose a CFF2 colour name stands for: 101..104, 144, 145, 147, 192 for the named
    // kinds, 100 + n for "CFF2...n" (n 1..98), 199 for other "CFF2" names, 0 for other names.
    static int CFF2PurposeOfName(const char* name);
    // The folder of the last export unless Shift is held; when that names nothing, the bound
    // document's path.
    void GetCFF2Folder(std::string& path) const;

    // --- the multicolour analysis page: the analysis lives only while the page is current ---
    // Needs a bound document, a run context and the engine (else the messages are shown and
    // the answer is false). The sources from the engine's rows, the press profile's inks, the
    // recipes of every row forward and back, and the display transform (opened once). True when
    // the profile read and every row converted.
    bool StartAnalysis();
    // The three tables go (recipes that were not applied are lost); the display transform stays.
    void ReleaseAnalysis();
    // The press profile: "SpotICC", else the installation's CMYK press profile.
    std::string GetSpotProfile() const;
    double GetDeltaE(int row) const { return analysis_.GetColorDifference(row); }
    // 0 the colour order, 1 ascending, 2 descending difference (both tables together).
    void SortByDeltaE(int mode) { analysis_.SortByDifference(mode); }
    void ClearMarks() { analysis_.ClearResultMarks(); }
    // Lab to screen RGB 0..1 through the display transform, else the plain Lab-to-sRGB
    // conversion; false when the colour lay outside the screen's range (then clamped).
    bool LabToRGB(const double lab[3], double rgb[3]) const;
    // Each stored width becomes its share of the total (total <= 0: the defaults).
    void FitAnalysisColumns(int total) { ScaleAnalysisColumns(total); }
    // Each stores its value and computes every recipe anew; false when a conversion failed.
    bool SetRenderingIntent(int index);
    bool SetBlackPointCompensation(bool on);
    void SetSeparations(int count);
    // Stores "SpotICC", reads the inks again and computes every recipe anew.
    // Shown: the difference sum and any failure go to the message list, else the sum goes to
    // the status line.
    enum class ProfileMessages : bool { Quiet, Shown };
    bool SetPressProfile(const char* path, ProfileMessages messages);
    // One path: SetPressProfile; several: the one of the fewest bad, then middling rows, then
    // the smallest sum becomes the press profile. False when a profile failed.
    bool ChoosePressProfile(const std::vector<std::string>& paths);
    // The simulated Lab of rows first..last after typed ink values.
    bool RecomputeRows(int first, int last);
    // Forward and back anew for the marked rows (all: every row).
    bool ResetMulticolor(MulticolorAnalysis::Rows rows);
    // The grid refinement of the marked rows (all: every row), the sum line after it.
    bool OptimizeMulticolor(MulticolorAnalysis::Rows rows);
    // The marked recipes become the engine's rows of the same names (output Process, every
    // other row Separate); those colours leave the analysis; then the run on the document.
    bool ApplyMulticolor();
    // The report of the analysis, opened in the host when saved.
    bool ReportMulticolor(LabValues labValues) { return WriteMulticolorReport(labValues); }
    // The marked recipes as a CGATS file for the measuring product (ExportMulticolorTestForm).
    bool ExportMulticolor(const char* outputPath, int condition) {
        return ExportMulticolorTestForm(outputPath, condition);
    }

    MulticolorAnalysis& analysis() { return analysis_; }
    const MulticolorAnalysis& analysis() const { return analysis_; }
    void setCurrentSetIndex(int index) { currentSet_ = index; }

    bool spotContainer = true;
    int colorColumns[7] = {105, 77, 45, 67, 67, 45, 0};
    int tableColumns[4] = {200, 95, 70, 70};
    int analysisColumns[4] = {110, 135, 165, 35};

private:
    // A run's difference sum on that line when it went well, else its messages.
    void reportConversion(bool ok, MulticolorAnalysis::SumLine line);
    // True when the value changed.
    bool setOption(bool SColTable::*option, bool on);
    // The table file of a set index ("" for none).
    std::string tablePathOf(int index) const;
    // The pool folder the list operations may change ("" for none or a master-data folder).
    std::string writablePool() const;
    bool serverFailed();
    // A status line while the engine rescans: shown before, removed after.
    enum class StatusLine : bool { Removed, Shown };
    void engineStatus(StatusLine line);

    std::unique_ptr<PDFColMatch> tool_;
    ObjRef<SpotHandler> engine_;
    std::unique_ptr<SelectionHistory> history_;

    std::unique_ptr<SColTable> localTable_;
    // The file was there but did not read: it is written again only after a change.
    bool localTableUnread_ = false;
    bool localTableChanged_ = false;
    MulticolorAnalysis analysis_;
    // Lab to the screen's RGB for the analysis preview; null until first needed.
    ObjRef<CS_IndexCard> displayCard_;
    std::unique_ptr<SColTable> cff2_;
    bool cff2Unread_ = false;
    bool cff2Changed_ = false;
};
