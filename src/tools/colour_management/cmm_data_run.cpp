// The colour-management model's runs: binding the host document, converting it or document
// files with the current set, rescanning the colours after every change, and the tool's one
// processing log.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/cmm_para.h"
#include "color/color_book_list.h"
#include "color/profile_inspection.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_log.h"
#include "settings/selection_history.h"
#include "tools/colour_management/cmm_col_info.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/ink_set_names.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// The processing log of the tool: shared by every model and the batch command.
std::unique_ptr<PDFLog> g_cmmProcessLog;

constexpr uint16_t kCmmMissingFolder = 52;

std::string cmmRunText(FPStringTable* table, const char* key) {
    return table ? InkText(table, key, "") : std::string();
}

std::string cmmHostFolder() {
    ToolEnvironment* env = ToolEnvironment::Get();
    return env ? env->HostFolder() : std::string();
}

// The spot colours used on the range of a document, typed after the tool set's colour table,
// with the outputs a mapped run gives them (transparent and dieline inks stay separations).
void cmmCollectSpots(PDFTool& document, ColorBookList* books, int32_t first, int32_t last,
                     SColTable& table) {
    // The order matters: the document supplies the inks, the colour book then settles their types,
    // and the loop below chooses each output by type. Without books the types stay as the document
    // gave them.
    document.fillColorTable(&table, first, last, InkOutput::Own);
    if (books)
        table.applyColorBook(*books, {.typeAndPurpose = true, .overprint = true});
    if (table.getCount() > 0 && document.adaptInks(&table, first, last))
        for (int i = 0; i < table.getCount(); ++i) {
            SColor* ink = table.at(i);
            const int type = ink->getType();
            ink->setOutput(type == kColorTransparent || type == kColorDieline ? kOutputSeparate
                                                                              : kOutputProcess);
        }
}

} // namespace

// The context's table comes first; the general one serves while no context supplies any.
FPStringTable* CmmData::textTable() const {
    FPStringTable* table = contextTable();
    return table ? table : GetStringTable();
}

// Keeps spotTable_ in step with the document and the set. Without a tool, or with a set that maps
// no spots, the table is dropped, which GetOutputInks takes as "no mapped spots". Otherwise it is
// refilled from the run range and handed to the set, which Run then uses unchanged for the bound
// document.
void CmmData::UpdateSpotTable() {
    if (!tool_ || !paraSet_ || !paraSet_->spotMap) {
        spotTable_.reset();
        return;
    }
    ColorBookList* books = LoadColorTable();
    PageRange range(0, 0);
    GetRunPageRange(range, RecordRange::FirstRecord);
    if (spotTable_)
        spotTable_->clear();
    else
        spotTable_ = std::make_unique<SColTable>(20);
    cmmCollectSpots(*tool_, books, range.first(), range.last(), *spotTable_);
    paraSet_->setColorTable(*spotTable_);
}

// May be called again for a document already bound: the tool, colour information and history are
// set up only while tool_ is empty, which DetachDocument restores. The run check and the warning
// about a trapped page are repeated each time. Without a bound document a set is still selected,
// so that the settings can be shown.
bool CmmData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool bound = DialogData::AttachDocument(context, documentView);
    bool result = bound;
    bool firstAttach = false;
    if (!bound) {
        if (!paraSet_)
            SelectSet(currentSet_);
    } else if (!tool_ && context_) {
        firstAttach = true;
        if (context_->reportList)
            context_->reportList->AddNarrowText(kReportStatus, "IDS_SpotRescan", ReportRepeat::Add);
        tool_ = std::make_unique<PDFColMatch>(AVDocGetPDDoc(doc_),
                                              FilePath(DBG::tempFolder().c_str()), context_->info(),
                                              nullptr, nullptr, FilePath(cmmHostFolder().c_str()));
        const int32_t n = TakeNewTool(*tool_);
        // Holds a plain pointer to tool_, so the tool has to be created before it and outlive it.
        colorInfo_ =
            std::make_unique<CMMColInfo>(tool_.get(), cmmHostFolder().c_str(), context_->info());
        if (history_)
            history_->clear();
        else
            history_ = std::make_unique<SelectionHistory>(10);
        // The page range and the set have to be in place before Rescan, which reads the range and
        // fills the statistics and the profile list.
        InitPageRange(n);
        SelectSet(currentSet_);
        result = Rescan(ScanMessages::Shown);
        // A stored profile folder that no longer exists only adds a warning; it does not make the
        // attaching fail.
        const char* stored = nullptr;
        if (ConfigFile* settings = GlobalSettings())
            if (settings->GetString("CMM_ICC", &stored) == ConfigFile::kOk && stored && *stored &&
                !IsExistingFolder(stored))
                context_->info()->addMessage(kInfoWarning, kCmmMissingFolder, stored, kInfoAddNew);
    }
    // CheckRun stands on the left so that it runs even after a failed scan.
    if (bound && context_)
        result = CheckRun(tool_.get()) && result;
    if (firstAttach)
        ReportOutputIntent();
    ShowMessages({});
    if (result && tool_ && tool_->isPageTrapped(range_.current()) && context_ &&
        context_->reportList)
        context_->reportList->AddNarrowText(kReportWarning, "IDS_TRAP_PAGE_EDIT_TRAPPED",
                                            ReportRepeat::Add);
    return result;
}

// The settings are written while everything still exists. Then the parts go in reverse order of
// creation: colorInfo_ points to tool_ and therefore has to be gone before it.
void CmmData::DetachDocument() {
    WriteSettings();
    spotTable_.reset();
    history_.reset();
    colorInfo_.reset();
    tool_.reset();
    profiles_.clear();
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

void CmmData::ReportOutputIntent() {
    if (!context_ || !tool_ || !context_->reportList)
        return;
    FPStringTable* table = textTable();
    std::string line = cmmRunText(table, "IDS_CMM_OutIntents") + ": ";
    // The profile goes to a scratch file of its own, only to read its description.
    std::string scratch = DBG::tempFolder();
    if (!scratch.empty() && scratch.back() != '/')
        scratch += '/';
    scratch += "cmmintentXXXXXX";
    // mkstemp replaces the six X in place and creates the file, so parallel sessions never share a
    // name. The descriptor is closed at once because the export writes by path. If no file can be
    // created, the line reports that no intent is available.
    const int fd = mkstemp(scratch.data());
    bool found = false;
    char description[512] = {};
    if (fd >= 0) {
        close(fd);
        tool_->exportOutputIntentProfile(&found, description, scratch.c_str());
        std::remove(scratch.c_str());
    }
    line += found && description[0] ? std::string(description)
                                    : cmmRunText(table, "IDS_CMM_OutIntentsNotAvail");
    context_->reportList->AddNarrowText(kReportInfo, line.c_str(), ReportRepeat::Add);
}

void CmmData::rebuildProfileList() {
    profiles_.clear();
    if (!colorInfo_)
        return;
    FPStringTable* table = textTable();
    PDFCSpaceSet& spaces = colorInfo_->profileSpaces();
    profiles_.reserve(static_cast<size_t>(spaces.count()));
    for (int i = 0; i < spaces.count(); ++i) {
        PDFCSpace* space = spaces.space(i);
        // Only ICC based spaces whose profile can be read and is not empty get a row; the others
        // are skipped without a message.
        if (!space || space->kind() != PDFCSpace::kICCBased)
            continue;
        std::vector<ASUns8> data;
        if (!space->readProfile(data) || data.empty())
            continue;
        ProfileEntry entry;
        PDFCSpace alternate;
        // If the alternate space cannot be read, the row is labelled as gray.
        const int alternateKind =
            space->getAlternate(alternate) ? alternate.kind() : PDFCSpace::kDeviceGray;
        entry.kindText = GetColorSpaceTypeText(alternateKind, table);
        char description[512] = {};
        if (readICCProfileDesc(nullptr, data.data(), static_cast<uint32_t>(data.size()),
                               description, nullptr) &&
            description[0])
            entry.description = description;
        else
            entry.description = cmmRunText(table, "IDS_CMM_DescrMissing");
        // The position in the scanned set, not the row number: with profiles at 1 and 4, rows 0
        // and 1 carry 1 and 4. Changing and exporting profiles address the space through it, so it
        // holds only until the next scan.
        entry.spaceIndex = i;
        profiles_.push_back(std::move(entry));
    }
}

// Collects the colours of the run range again and rebuilds the profile list. A quiet scan shows no
// progress, cannot be aborted, and keeps messages already listed, so the result of the operation
// before it stays readable. False without colour information or when the scan fails.
bool CmmData::Rescan(ScanMessages messages) {
    const bool quiet = messages == ScanMessages::Quiet;
    if (!colorInfo_)
        return false;
    std::unique_ptr<AnyAbort> abort;
    std::unique_ptr<AnyProgress> progress;
    if (!quiet && context_) {
        abort.reset(context_->CreateAbort());
        progress.reset(context_->CreateProgress());
    }
    PageRange range(0, 0);
    GetRunPageRange(range, RecordRange::FirstRecord);
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (list)
        list->AddNarrowText(kReportStatus, "IDS_CMM_Scan", ReportRepeat::Add);
    // Without this the new scan would add to the figures of the previous one.
    colorInfo_->clearStatistics();
    const bool ok = colorInfo_->scanInfo(range, abort.get(), progress.get());
    // Takes away the status line only if it is still last; a message added during the scan stays.
    if (list)
        list->RemoveLastIfLevel(kReportStatus);
    abort.reset();
    progress.reset();
    // Done after a failed scan too, so that no row refers to a space of the old scan.
    rebuildProfileList();
    if (context_ && context_->info()->count() > 0)
        ShowMessages({.clearList = !quiet});
    return ok;
}

// A null path means the bound document: its tool is returned and opened stays empty. For a file,
// opened takes ownership and has to be kept as long as the returned pointer is used.
PDFColMatch* CmmData::OpenColorRunDocument(const char* path, PageRange& range, FileRange keepRange,
                                           std::unique_ptr<PDFColMatch>& opened) {
    opened.reset();
    if (!path)
        return tool_.get();
    return OpenColorRunFile(path, FilePath(cmmHostFolder().c_str()), range, keepRange, opened);
}

// Converts the bound document for a null path, or a file of its own. The log start and end are
// written around the run even when it is refused. An empty page range counts as success as long as
// the run may start.
bool CmmData::Run(const char* path, AnyProgress* progress, AnyAbort* abort, FileRange keepRange) {
    PageRange range = range_;
    ColorBookList* books = LoadColorTable();
    std::unique_ptr<PDFColMatch> opened;
    PDFColMatch* document = OpenColorRunDocument(path, range, keepRange, opened);
    // Compares the documents and not the tools, because a path can lead to the document already
    // bound. In that case the parsed page is released and the colours are rescanned, as in a run
    // without a path.
    const bool otherDocument = document && (!tool_ || document->getPDDoc() != tool_->getPDDoc());
    // A damaged page refuses the run before any page is converted.
    const bool mayStart =
        document && context_ && CheckRun(document) && document->checkPagesRead(range);
    if (logOn && !g_cmmProcessLog)
        OpenLog();
    PDFLog* log = g_cmmProcessLog.get();
    if (log && document) {
        const std::string start = FormatSetNameForLog(GetCurrentSetName(), textTable());
        log->writeStart(document->getPDDoc(), start.c_str());
    }
    if (context_)
        context_->processingLog = log;
    bool result = mayStart;
    if (mayStart && range.count() > 0) {
        if (!paraSet_)
            SelectSet(currentSet_);
        const char* annotation = annotations ? kToolTitle : nullptr;
        if (!otherDocument && colorInfo_)
            colorInfo_->releasePageModel();
        std::unique_ptr<AnyAbort> ownAbort;
        std::unique_ptr<AnyProgress> ownProgress;
        ReportList* list = context_->reportList;
        // Runs over files get progress and abort from the caller; a run on the bound document
        // creates its own and shows a status line.
        if (!path) {
            ownAbort.reset(context_->CreateAbort());
            ownProgress.reset(context_->CreateProgress());
            abort = ownAbort.get();
            progress = ownProgress.get();
            if (list)
                list->AddNarrowText(kReportStatus, "IDS_CMM_Running", ReportRepeat::Add);
        }
        CmmPara* set = paraSet_.get();
        std::unique_ptr<CmmPara> runSet;
        // Another document uses other spots, so its own are collected into a copy of the set.
        // paraSet_ keeps the table of the bound document.
        if (set && set->spotMap && document != tool_.get()) {
            SColTable inks(20);
            cmmCollectSpots(*document, books, range.first(), range.last(), inks);
            runSet = std::make_unique<CmmPara>(*set);
            runSet->setColorTable(inks);
            set = runSet.get();
        }
        document->setProgress(progress);
        document->setAbort(abort);
        int32_t used = 0;
        result = document->runRange(set, &used, range, kColourMatchSwitches, annotation, 0);
        // The tool may be the bound one, which outlives this run, so it must not keep pointers to
        // objects freed below.
        document->setProgress(nullptr);
        document->setAbort(nullptr);
        runSet.reset();
        if (!path) {
            if (list)
                list->RemoveLastIfLevel(kReportStatus);
            ownAbort.reset();
            ownProgress.reset();
        }
        // Only a file opened here is saved, and only without errors. Saving stands left of result,
        // so it also happens when runRange returned false. With used at 0 an incremental save is
        // enough.
        if (otherDocument && opened && !context_->info()->hasErrors())
            result = document->save(used == 0 ? PDFTool::Save::Incremental : PDFTool::Save::Full) &&
                     result;
        if (tool_ && !otherDocument)
            Rescan(path != nullptr ? ScanMessages::Quiet : ScanMessages::Shown);
    }
    if (context_)
        ShowMessages({});
    if (log && document)
        log->writeEnd(BatchLog::LogPage::Closed, nullptr);
    // The context only borrows the log, which CloseLog can destroy later, so the pointer does not
    // outlast the run.
    if (context_)
        context_->processingLog = nullptr;
    opened.reset();
    // The recorded objects date from before the conversion; undoing one afterwards would mix old
    // and converted states.
    if (history_)
        history_->clear();
    return result;
}

// The result of each run is dropped here, so a failing file shows only through its messages.
void CmmData::RunFiles(const std::vector<std::string>& paths, FileRange keepRange) {
    RunEachFile(paths, [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
        Run(path, progress, abort, keepRange);
    });
}

// Creates the shared log, or keeps the existing one if logging is already on. With logging off, a
// log left over is dropped first, so the new one starts with the current folder, paper and day
// settings.
bool CmmData::OpenLog() {
    if (logOn && g_cmmProcessLog)
        return true;
    if (!logOn)
        g_cmmProcessLog.reset();
    logOn = true;
    ToolEnvironment* env = ToolEnvironment::Get();
    const std::string config = env ? env->PluginFolder() + "Config/" : std::string();
    const std::string icons = config + "Icons.pdf";
    const std::string fonts = config + "CJKFonts.pdf";
    std::error_code ec;
    // The two PDFs are optional: a missing one is passed as null and does not prevent the log.
    const bool haveIcons = !config.empty() && std::filesystem::is_regular_file(icons, ec);
    const bool haveFonts = !config.empty() && std::filesystem::is_regular_file(fonts, ec);
    if (!logFolder.empty())
        std::filesystem::create_directories(logFolder, ec);
    g_cmmProcessLog = std::make_unique<PDFLog>(
        FilePath(DBG::tempFolder().c_str()), FilePath(logFolder.c_str()), kToolTitle, kToolVersion,
        logDays, paperA4, GetHostLanguage(), haveIcons ? icons.c_str() : nullptr, false,
        haveFonts ? fonts.c_str() : nullptr);
    return logOn;
}

// Ends the log for every model, as it is shared, but switches logging off only in this one.
bool CmmData::CloseLog() {
    g_cmmProcessLog.reset();
    logOn = false;
    return true;
}

// Borrowed pointer, null while no log is open; invalid after CloseLog or ReleaseProcessLog.
PDFLog* CmmData::ProcessLog() {
    return g_cmmProcessLog.get();
}

// Unlike CloseLog this leaves logOn alone, so the next Run with logging on opens a new log.
void CmmData::ReleaseProcessLog() {
    g_cmmProcessLog.reset();
}

// Label, colon and set name; an empty name is replaced by the text for "none". Without a table the
// label is empty and only the colon and the name remain.
std::string CmmData::FormatSetNameForLog(const std::string& setName, FPStringTable* table) {
    return cmmRunText(table, "IDS_STAT_LOCAL_SET") + ": " +
           (setName.empty() ? cmmRunText(table, "IDS_CMM_NONE") : setName);
}
