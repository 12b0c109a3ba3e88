// The preflight report tool's settings model: the current profile and its set files
// ("PreflightSets", JSON or exchange XML), the navigator's filters and the report options of
// the report preferences, and the runs that check the bound document or a list of files and
// write their reports into the report folder. ReportDetails is one entry of the report
// history the plug-in keeps while it is loaded. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/obj_string.h"
#include "toolui/dialog_data.h"

class AnyAbort;
class AnyProgress;
class PageBoxFormatList;
class ObjList;
class PDFTool;
class PDFToolX;
class PreflightMaker;
class PreflightProfile;
class ReportMessageStore;
class ReportNavigator;
class SColor;

class ReportDetails : public Object {
public:
    // The paths the host knows for both documents (empty without one) and the store's counts.
    ReportDetails(PDFTool* checked, PDFTool* report, ReportMessageStore* store);

    // The file name of the checked document (ANSI form).
    std::string GetDocumentName() const;
    // 2 errors, else 1 warnings, else 0 information, else 4 nothing fixed, else 3.
    int GetStatus() const;
    // Opens the file in a host window; false for an empty path or a file the host refuses
    // (then error 53 with the path is shown).
    bool OpenDocument(ToolRunContext* context) const;
    bool OpenReport(ToolRunContext* context) const;

    FilePath documentPath;
    FilePath reportPath;
    ObjString documentText;
    int errors = 0;
    int warnings = 0;
    int information = 0;
    int fixed = 0;
};

class ReportData : public DialogData {
public:
    // Open modes of the report after a run.
    enum OpenMode : int { kOpenAlways = 0, kOpenNever = 1, kOpenOnProblems = 2, kOpenOnErrors = 3 };

    ReportData();
    ReportData(const ReportData& other);
    ReportData& operator=(const ReportData&) = delete;
    ~ReportData() override;

    // A copy whose settings are then read from the preferences again.
    DialogData* Clone() const override;
    // Selects the named set and writes the profile into its file (JSON for ".json", exchange
    // XML otherwise); error 57 with the path when that fails.
    bool SelectSetByName(const char* name) override;
    bool IsEqual(const DialogData& other) const override;
    // Loads the set's profile: the document's stored one when it carries one, else the file;
    // then the report options of the preferences.
    bool SelectSet(int index) override;
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    // Writes the preferences, frees the document object.
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "PreflightSets"; }
    bool IsFactorySet(const char* name) const override { return IsReservedSetName(name); }
    PDFTool* GetPDFTool() const override;
    bool SetCurrentPage(int n) override;
    void SetLengthUnit(int code) override;
    void SetResolutionUnit(int code) override;

    // The names no user may save a set under (none: the current set's name).
    bool IsReservedSetName(const char* name) const;
    // One report run over the bound document (no path) or a file, the checks only reporting
    // or allowed to fix. False when there was no document, no report language, or the report
    // was not saved.
    enum class FixUps : bool { Off, Allowed };
    bool Run(FixUps fix, const char* path, AnyProgress* progress, AnyAbort* abort,
             FileRange keepRange);
    void RunFiles(const std::vector<std::string>& paths, FixUps fix, FileRange keepRange);
    // The profile as exchange XML in folder + name (none: the current set's name); "PrPath"
    // keeps the folder. Error 57 with the path when that fails.
    bool ExportProfileXML(const char* folder, const char* name);
    bool DocumentHasProfile() const;

    // Navigator filters: groups 0..6 (group 2 stands for 0 and 1 as well), severities 0..4.
    void SetCategoryFilter(int group, bool on);
    void SetStatusFilter(int severity, bool on);
    bool categoryFilter(int group) const;
    bool statusFilter(int severity) const;
    // The navigator over the bound document's stored report (none without one).
    ReportNavigator* navigator() const { return navigator_.get(); }
    // Shows the navigator's current problem in the host view (zooming when autoZoom is on);
    // its page becomes the current page.
    void ShowCurrentProblem();
    // Whether the bound document carries a stored report (its first page's "KRVS_Tools" has a
    // "Report" dictionary).
    bool DocumentHasReport() const;

    // Report options in the preferences; the setters copy what the profile holds too.
    bool GetAttach() const;
    void SetAttach(bool on);
    bool GetShowFolder() const;
    void SetShowFolder(bool on);
    bool HasAdditionalInfo() const;
    void SetAdditionalInfo(bool on);
    int GetMaxAnnots() const;
    void SetMaxAnnots(int n);
    int GetMaxDetails() const;
    void SetMaxDetails(int n);
    // A4 595.28 x 841.89 points, else Letter 612 x 792.
    void SetPaperSize(bool a4);

    // The name of the report beside the checked file's name in the folder: a final ".pdf" (any
    // case) gives way to "_rep<n>.pdf", another name gets it appended; n is the first number
    // without a file.
    static std::string ReportPathFor(const std::string& folder, const std::string& fileName);

    PreflightProfile* profile() const { return profile_.get(); }
    // The profile for editing (a default one is made when none is loaded).
    PreflightProfile& editProfile();
    const PageBoxFormatList* pageFormats() const { return pageFormats_.get(); }

    bool autoZoom = true;
    bool thumbnail = true;
    bool reportOpened = false;
    int openMode = kOpenAlways;
    int recordLimit = 10;

private:
    void readPreferences();
    void writePreferences() const;
    bool loadProfile();
    bool writeProfile(const std::string& path);
    std::string templatePath() const;
    // A new navigator over the bound document when it carries a stored report; one that cannot
    // read it adds warning "IDS_ERR_READ_REPORT".
    void buildNavigator();
    // The steps of Run: the report saved (its thumbnail, title and the attachment to the
    // checked file), the run's entry put first in the history (answering the first entry) and
    // the summary line of the messages.
    bool saveReport(PreflightMaker& maker, PDFTool& checked, PDFTool& report,
                    const std::string& checkedName, const std::string& reportPath);
    const ReportDetails& addHistoryEntry(ObjList& history, PDFTool* checked, PDFTool* savedReport,
                                         PreflightMaker& maker, const std::string& reportPath);
    void showRunSummary(const ReportDetails& entry);

    std::unique_ptr<PreflightProfile> profile_;
    std::unique_ptr<PageBoxFormatList> pageFormats_;
    std::unique_ptr<PDFToolX> tool_;
    std::unique_ptr<ReportNavigator> navigator_;
    uint8_t categories_[7] = {1, 1, 1, 1, 1, 1, 1};
    uint8_t statuses_[5] = {0, 0, 0, 1, 1};
};

// The colour lookup of a run: the colour books of the model (data: a ReportData) asked for the
// colour of that name; a new colour or null.
std::unique_ptr<SColor> FindColorBookColor(const char* name, void* data);
