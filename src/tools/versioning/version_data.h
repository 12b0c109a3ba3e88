// The versioning tool's settings model: the tool's settings with their keys in the settings
// file, the document set (VersEngine) and its ink table, and the runs of the tool (preparing the
// set, compare, combine, split), which report through the run context's message list.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "tools/versioning/vers_engine.h"
#include "toolui/compare_report_service.h"
#include "toolui/dialog_data.h"

class AnyAbort;
class AnyProgress;
class ConfigFile;
class SColTable;
class VersionOptions;

class VersionData : public DialogData {
public:
    VersionData();
    VersionData(const VersionData& other);
    VersionData& operator=(const VersionData&) = delete;
    ~VersionData() override;

    DialogData* Clone() const override { return new VersionData(*this); }
    bool IsEqual(const DialogData& other) const override;
    // Makes the engine and fills it: from the description file when one was handed over, else
    // from the folder of the document (or the stored document folder).
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    // Saves the settings and lets go of the set; the description file is deleted once its job
    // reached the versioning window (MarkDescriptionTaken), never otherwise.
    void DetachDocument() override;
    PDFTool* GetPDFTool() const override;
    int GetNumPages() const override;
    bool SetCurrentPage(int n) override;

    void InitSettings();
    void LoadSettings(const ConfigFile& settings);
    void SaveSettings(ConfigFile& settings) const;
    void CopySettings(const VersionData& other);

    // Runs; each answers true on success.
    bool PrepareDocuments();
    bool OpenAllDocuments();
    bool Compare();
    bool Combine();
    bool Split();
    // Writes the changed version parts back into their source files, then the cleanup report
    // beside the description file (its extension replaced by ".ptr").
    bool CleanUp(AnyProgress* progress, AnyAbort* abort);
    bool CanCleanUp() const;
    // One versioning report per compared version ("<entry>_rep.pdf" in the versioning report
    // folder), only while compare results exist; each written report is opened through the
    // file opener.
    bool WriteReports();
    // Page size, units, language table and the report tool's files of the reports.
    CompareReportOptions ReportOptions() const;
    // How a written file is opened in the host (none: written files stay closed).
    void SetFileOpener(std::function<void(const FilePath&)> opener);

    // The options of a run: the user's in the separate-version layouts, fixed ones with a base
    // file.
    VersionOptions Options() const;
    bool HasBlackInk() const;
    void CheckColourWarnings(bool selectedOnly);
    void CheckVersionDocument(int index);
    // 1-based page numbers of the flagged pages ("2,4-6"; "-" for none), at most about 250
    // characters, then ",..".
    static std::string FormatPageList(const bool* flags, int count);
    void UpdateBaseFileName();

    // The set.
    bool HasBaseFile() const;
    bool IsSeparateVersionFiles() const;
    bool HasDocumentSet() const { return engine_ != nullptr; }
    bool HasSeparateFiles() const;
    bool HasAnyCompareResult() const;
    // Results for the master (all versions in one file) or for the compared version.
    bool HasCompareResult() const;
    bool HasEnoughDocuments() const;
    bool HasVersionsToCompare() const;
    bool CanCompare() const;
    int GetBaseIndex() const;
    int GetPagesPerVersion() const;
    int GetDisplayType() const;
    void SetDisplayType(int type);
    std::string GetMasterPath() const;
    std::string GetDocumentName(int index) const;
    int GetDocumentPageCount(int index) const;
    std::string GetDocumentInkSummary(int index) const;
    // "%.1lf x %.1lf " of the entry's TrimBox in the length unit, "*" first when its pages
    // differ in size; empty for an entry not read.
    std::string GetDocumentSizeText(int index) const;
    int GetBaseChoiceCount() const;
    int GetMasterChoiceCount() const;
    int GetSideChoiceCount() const;
    int GetMasterRow() const;
    int GetComparedRow() const;
    int RowToDocument(int row) const;
    int DocumentToRow(int index) const;
    int GetRowDiffCount(int row) const;
    std::string GetDiffPageList(int row) const;
    // 0 no compare result, 1 compared without difference, 2 difference.
    int GetPageState(int page) const;
    // The texts of the window's master and side lists (rows as in RowToDocument).
    std::string GetMasterChoiceText(int row) const;
    std::string GetSideChoiceText(int row) const;
    // Pages with differences from the current page on; -1 when there is none.
    int GetFirstDiffPage() const;
    int GetLastDiffPage() const;
    int GetNextDiffPage() const;
    int GetPreviousDiffPage() const;
    const char* GetCompareBoxName() const;

    // Setters.
    bool SetDocumentFolder(const char* path);
    void SetOneFileMode(bool on);
    void SetSeparateBase(bool on);
    void SetBase(int index);
    void SetMaster(int index);
    void SetCompared(int index);
    // The window's choices: entry of the base choice, row of the master choice (the base
    // left out with a base file), row of the side list.
    void SelectBase(int entry);
    void SelectMasterRow(int row);
    void SelectComparedRow(int row);
    void SetHideVersionInks(bool on);
    void SetHighlight(bool on);
    void SetApplySettings(bool on);
    void SetMultiply(bool on);
    // Drops the parts and views of those kinds (after an ink changed its layer).
    void FreeParts(VersEngine::PartKinds kinds);
    void SetPagesPerVersion(int n);
    void SetIgnoreImages(bool on);
    void SetUseBaseFile(bool on);
    void SetOverprint(bool on);
    void SetVersionMode(int mode);
    void SetOverprintLimit(double value);
    void SetRemoveZero(bool on);
    void SetWhiteKnockout(bool on);
    void SetSubfolder(const char* text);
    void SetVersionExtension(const char* text);
    void SetBaseFileName(const char* name);
    void Rescan();

    // The description file a ".ptv" job started with, and its hand-over to the window.
    void SetDescriptionPath(const FilePath& path) { descriptionPath_ = path; }
    const FilePath& descriptionPath() const { return descriptionPath_; }
    void MarkDescriptionTaken() { descriptionTaken_ = true; }

    VersEngine* engine() const { return engine_.get(); }
    SColTable* inks() const { return inks_.get(); }

    // Settings (keys of the settings file in the comments).
    std::string documentFolder;                 // VERS_DFLD
    std::string subfolder = "Version";          // VERS_SFLD
    std::string baseFileName;
    std::string baseExtension = ".Base";        // VERS_BEXT
    std::string versionExtension = ".Vers";     // VERS_VEXT
    int versionMode = 1;                        // VERS_VMODE
    bool useSubfolder = true;                   // VERS_SFUSE
    int fileType = 0;                           // VERS_FTYP
    bool removeZero = false;                    // VERS_RZERO
    bool whiteKnockout = false;                 // VERS_WHKO
    bool multiply = false;                      // VERS_MUL
    bool overprint = false;                     // VERS_OVP
    bool ignoreImages = false;                  // VERS_IGNIMA
    bool useBaseFile = false;                   // VERS_UBASE
    double overprintLimit = 1.0;                // VERS_OVPL (x 10000)
    double highlightColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                     {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    int highlightColourIndex = 0;               // VERS_IRGB
    int compareBox = 3;                         // VERS_CBOX
    int resolutionIndex = 2;                    // VERS_IRES
    double resolutions[5] = {36, 54, 72, 90, 108};
    int listColumnWidths[4] = {165, 60, 70, 85}; // VersRSize
    bool viewDirty = true;
    bool openAfterWriting = false;              // VERS_OPACR

private:
    void CreateEngine();
    // A writing run (combine, split) between its running line and its end line.
    bool RunWriting(const char* beginKey, const char* endKey,
                    const std::function<bool(AnyProgress*, AnyAbort*, const std::string&)>& run);
    void SetModeBit(int bit, bool on);
    // A setting the compare depends on, or one the parts are built with.
    void SetCompareFlag(bool& flag, bool on);
    void SetPartsFlag(bool& flag, bool on);
    // A setting the parts are built with when no base file holds them.
    template <typename T>
    void SetBuildSetting(T& setting, T value);
    // Whether the view must be rendered anew (viewDirty), or only when it already had to be.
    enum class ViewRender : bool { AsBefore, Anew };
    void RefreshView(ViewRender flag);
    // The settings the engine applies to its views render them anew.
    ViewRender SettingsRender() const;
    void ShowRunMessages(bool clearFirst);
    void FreeAllParts();
    double Resolution() const;
    // The language text of a key (the key itself when the table has none).
    std::string TableText(const char* key) const;

    std::unique_ptr<VersEngine> engine_;
    std::unique_ptr<SColTable> inks_;
    FilePath descriptionPath_;
    bool descriptionTaken_ = false;
    std::function<void(const FilePath&)> fileOpener_;
};
