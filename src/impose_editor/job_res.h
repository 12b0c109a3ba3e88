// JobRes: the resource set of one imposition job apart from its windows: the job ticket's path
// and title, the job-ticket and imposition records read from it, the page metadata of its
// content, the mark documents opened for the preview and the resolver through which content and
// mark files named in the ticket are found. JobResStd and JobResPrt complete it.
//
// Everything runs on the host's user-interface thread. Failures of reading throw IVException;
// files that cannot be found are asked for through ImpoAlert::AskMissingFile.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "infra/os_path.h"
#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_output_rec.h"
#include "jobticket/impo_sheet_rec.h"

class VVURIResolver;
class wxWindow;
struct _t_PDDoc;

// One content document as the job content opens it.
struct ContentDocRec {
    // The local file; "Undef" when the document is not available (a placeholder).
    std::wstring path;
    std::wstring version;
    // 1-based page numbers; the single value -1 means all pages.
    std::vector<int32_t> pages;
    // For a placeholder of a document the job names: its URL as the job names it.
    std::wstring missing;
};

class JobRes {
public:
    static constexpr const wchar_t* kUndefined = L"Undef";

    JobRes();
    virtual ~JobRes();
    JobRes(const JobRes&) = delete;
    JobRes& operator=(const JobRes&) = delete;

    virtual void SetStateFlag(bool flag) { stateFlag = flag ? 1 : 0; }
    virtual OSPath GetJTPath() const { return jtPath; }
    // With print-range mode 3: appends the 0-based indices of the print ranges for a document
    // of pageCount pages; otherwise empties the list.
    virtual void GetSelectedPages(std::vector<int32_t>& out, int32_t pageCount) const;
    virtual bool CanSaveJT() const { return true; }
    virtual void SaveJT(ImpoOutputRec* /*result*/) {}
    virtual void SaveJTAs(const OSPath& /*path*/, ImpoOutputRec* /*result*/) {}
    virtual VVURIResolver* GetURIResolver() { return nullptr; }
    virtual bool IsStandardJob() const { return false; }
    // Where an assigned ticket comes from: a ticket file the user chooses, or the defaults.
    enum class TicketSource : bool { ChosenFile, Defaults };
    virtual bool AssignParams(wxWindow* /*parent*/, TicketSource /*useDefaults*/) { return false; }
    virtual bool UsesStandardTicket() const { return false; }
    virtual bool IsParameterFileJob() const { return false; }
    virtual bool ResolveMissingNKBFiles(const std::vector<std::wstring>& /*names*/) {
        return false;
    }

    // The editor's starting imposition (a new job, or before assigning a standard ticket).
    void setDefault();
    // Reads the ticket into impoData and jobData; IVException USER_MESSAGE when it is missing,
    // the handler's exceptions otherwise. The job's own ticket (jtPath) is kept as read.
    void ReadJT(const OSPath& path);
    // The records as the job's ticket (jtPath) states them: as read from it, as the editor
    // completed them on opening, or as last saved into it; empty while they come from
    // elsewhere (the defaults, a host document, an assigned ticket). A save leaves what is as
    // read as the ticket states it.
    struct TicketRecords {
        ImpoDataRec impo;
        JobDataRec job;
    };
    std::optional<TicketRecords> asRead;
    void KeepAsRead() { asRead = TicketRecords{impoData, jobData}; }
    // Resolves the PDF marks, then completes and validates the parameters.
    void UpdateJT();
    // One record per content document of jobData. A document that cannot be found is asked
    // for until the user locates one or cancels; a cancelled or not located document becomes
    // a placeholder ("Undef") and stays in the job, and the documents after it are resolved as
    // usual.
    void GetContentDocuments(std::vector<ContentDocRec>& out);
    // Resolves the file of every PDF mark of the print layout.
    void CheckPDFMarks();
    // The local file of a content or mark file the job names, found as the job finds its
    // files (the files the user located included); false when it is not found. Asks nothing.
    bool FindFile(const std::wstring& uri, std::wstring& local) { return resolve(uri, local); }
    // Opens (template jobs) or collects (the mark writer's documents) the mark documents. A
    // template job holds one document per file record of its template, in their order (none
    // for a file that did not open), replacing those of an earlier call.
    void UpdMarkDocVec();
    // Opens the file and appends its document; a damaged file is opened repaired. A file
    // that cannot be opened at all is traced and named to the user once for the job's life.
    void OpenAndAddPDDoc(const OSPath& path);
    void CloseMarkDocs();
    // Tells the user of each mark file the host found damaged (a mark document opened from it,
    // or one made from it), once per file for the job's life: the mark documents are opened
    // afresh for every calculation.
    void ReportMarkDamage();
    // The page count of a placeholder document.
    int32_t GetNumPagesWithoutDocument() const;
    // A component parameter file of key=value lines; null when it cannot be opened. The first
    // of two equal keys wins.
    static std::unique_ptr<std::map<std::wstring, std::wstring>>
    ReadParameterFile(const OSPath& path);

    uint8_t stateFlag = 0;
    uint8_t modified = 0;
    OSPath jtPath;
    std::wstring title;
    int32_t jobNumber = 0;
    int32_t sheetNumber = -1;
    int32_t pageNumber = -1;
    uint8_t valid = 1;
    JobDataRec jobData;
    ImpoDataRec impoData;
    PagesMetaDataRec pagesMetaData;
    std::vector<_t_PDDoc*> markDocs;
    std::set<std::wstring> damagedMarksNamed;
    std::set<std::wstring> unopenedMarksNamed;
    std::unique_ptr<VVURIResolver> uriResolver;

protected:
    static void closeDocuments(std::vector<_t_PDDoc*>& docs);
    // Resolves uri through the job's resolver into a canonical local path; false when unfound.
    bool resolve(const std::wstring& uri, std::wstring& local);
};

// The decoded name of a URI as the missing-file question shows it ("" when it cannot be
// decoded, with the trace "Invalid URI ").
std::wstring JobResDisplayName(const std::wstring& uri);
// The file a document was opened from; empty when the host has none.
std::wstring JobResDocumentPath(_t_PDDoc* doc);
