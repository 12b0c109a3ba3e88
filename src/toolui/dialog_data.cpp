// The settings-model base: binding, page selection, parameter-set list and run messages.
#include "toolui/dialog_data.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/checked_format.h"
#include "base/file_path.h"
#include "base/file_sys.h"
#include "base/text_convert.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/view_refresh.h"
#include "toolui/color_table_list.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

std::unique_ptr<ToolRunContext> g_batchRunContext;
// The value each bound model contributes to "KRVSDisableView".
std::map<const DialogData*, int> g_disableViewValues;

constexpr uint16_t kMsgDocProtected = 224; // "IDS_PDF_DOC_PROTECTED"
constexpr uint16_t kMsgDocReadOnly = 228;  // "IDS_PDF_DOC_READONLY"

// Whether the host refuses changes of the document (its read-only test).
bool dialogDataReadOnly(AVDoc doc) {
    if (!doc)
        return false;
    bool readOnly = false;
    DURING
    PDDoc pd = AVDocGetPDDoc(doc);
    readOnly =
        pd && PDDocPermRequest(pd, PDPermReqObjDoc, PDPermReqOprModify, nullptr) == PDPermReqDenied;
    HANDLER
    readOnly = false;
    END_HANDLER
    return readOnly;
}

// A set name that names a file of the set folder itself: no folder part, no "." or "..".
bool dialogDataPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

} // namespace

DialogData::DialogData() {
    const std::string& user = ToolEnvironment::Get()->UserDataFolder();
    if (!user.empty())
        logFolder = user + "Logs/";
}

DialogData::DialogData(const DialogData& other) : Object() {
    CopyFrom(other);
}

DialogData::~DialogData() {
    recordTree_.reset();
    // A model destroyed while bound takes its value away as a detach does.
    if (g_disableViewValues.count(this))
        setDisableView(0);
}

void DialogData::CopyFrom(const DialogData& other) {
    context_ = other.context_;
    doc_ = other.doc_;
    pageView_ = other.pageView_;
    range_ = other.range_;
    lengthUnit_ = other.lengthUnit_;
    resolutionUnit_ = other.resolutionUnit_;
    currentSet_ = other.currentSet_;
    setNames_ = other.setNames_;
    logDays = other.logDays;
    paperA4 = other.paperA4;
    logOn = other.logOn;
    logFolder = other.logFolder;
    annotations = other.annotations;
    refreshPending_ = true;
    _refCount = 1;
}

bool DialogData::SelectSetByName(const char* name) {
    if (TextsEqual(name, GetCurrentSetName().c_str()) || !name || !*name)
        return true;
    if (!dialogDataPlainName(name))
        return false;
    int index = FindSet(name);
    if (index == static_cast<int>(setNames_.size()))
        index = AddSetName(name);
    currentSet_ = index;
    return true;
}

bool DialogData::IsEqual(const DialogData& other) const {
    return range_ == other.range_ && lengthUnit_ == other.lengthUnit_ &&
           resolutionUnit_ == other.resolutionUnit_ && logDays == other.logDays &&
           paperA4 == other.paperA4 && logOn == other.logOn && annotations == other.annotations &&
           currentSet_ == other.currentSet_ &&
           TextsEqual(logFolder.c_str(), other.logFolder.c_str());
}

bool DialogData::SelectSet(int index) {
    if (index >= 0 && index < static_cast<int>(setNames_.size()))
        currentSet_ = index;
    return true;
}

bool DialogData::DeleteCurrentSet() {
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return false;
    // A name taken over from outside (SelectSetByName) may carry a folder part; only files of
    // the set folder itself are deleted.
    const std::string& name = setNames_[static_cast<size_t>(currentSet_)];
    if (!dialogDataPlainName(name) || IsInstalledSet(name.c_str()))
        return false; // the installation's sets are not the user's to delete
    const std::string path = std::string(GetSettingsFolder()) + name;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::remove(path, ec))
        return false;
    return SelectSet(RemoveSetName(currentSet_));
}

bool DialogData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    if (context_ && doc_) {
        setDisableView(3);
        return true;
    }
    context_ = context;
    doc_ = documentView;
    bool result = false;
    if (doc_) {
        pageView_ = AVDocGetPageView(doc_);
        if (pageView_) {
            int page = AVPageViewGetPageNum(pageView_);
            if (AVPageViewGetLayoutMode(pageView_) != PDLayoutSinglePage) {
                AVPageViewSetLayoutMode(pageView_, PDLayoutSinglePage);
                page = AVPageViewGetPageNum(pageView_);
            }
            range_.setCurrent(std::max(page, 0));
            result = true;
        }
    }
    if (doc_ && dialogDataReadOnly(doc_)) {
        if (context_)
            context_->info()->addMessage(kInfoWarning, kMsgDocProtected, nullptr, kInfoMergeEqual);
    } else if (result) {
        AVDocDidBindTool(doc_);
    }
    setDisableView(result ? 3 : 0);
    return result;
}

void DialogData::DetachDocument() {
    setDisableView(0);
    recordTree_.reset();
    doc_ = nullptr;
    pageView_ = nullptr;
    context_ = nullptr;
    range_.setCurrent(0);
}

void DetachModelDocument(DialogData* model) {
    if (model && model->documentView())
        model->DetachDocument();
}

void DialogData::setDisableView(int value) {
    if (value)
        g_disableViewValues[this] = value;
    else
        g_disableViewValues.erase(this);
    int all = 0;
    for (const auto& [model, v] : g_disableViewValues)
        all |= v;
    DURING
    AVAppSetNamedValue("KRVSDisableView", all);
    HANDLER
    END_HANDLER
}

std::string DialogData::GetCurrentSetName() const {
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return std::string();
    return setNames_[static_cast<size_t>(currentSet_)];
}

bool DialogData::IsCurrentSetWritable() const {
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()) ||
        IsInstalledSet(setNames_[static_cast<size_t>(currentSet_)].c_str()))
        return false;
    return ToolEnvironment::Access(GetSettingsPath(), 6) == 0;
}

bool DialogData::SetPageRangeText(const char* text) {
    const PageRange before = range_;
    if (!range_.parse(text))
        return false;
    return range_ != before;
}

bool DialogData::SetPageRangeMode(int mode) {
    const PageRange before = range_;
    range_.setMode(mode);
    return range_ != before;
}

int DialogData::GetNumPages() const {
    if (!doc_)
        return 0;
    int pages = 0;
    DURING
    PDDoc pd = AVDocGetPDDoc(doc_);
    pages = pd ? PDDocGetNumPages(pd) : 0;
    HANDLER
    pages = 0;
    END_HANDLER
    return pages;
}

bool DialogData::SetPageInterval(int first, int last) {
    const int count = range_.pageCount();
    auto clamp = [&](int p) { return std::clamp(p, 0, std::max(count - 1, 0)); };
    const PageRange before = range_;
    const int mode = range_.mode();
    range_.setRange(mode, clamp(std::min(first, last)), clamp(std::max(first, last)));
    return range_ != before;
}

bool DialogData::SetCurrentPage(int n) {
    if ((range_.pageCount() == 0 || n >= range_.pageCount()) && doc_)
        range_.setNumPages(GetNumPages());
    const int count = range_.pageCount();
    if (n < 0)
        n = 0;
    if (n >= count)
        n = count - 1;
    if (n == range_.current())
        return false;
    range_.setCurrent(n);
    return true;
}

void DialogData::OnPagesChanged(int /*from*/, int /*to*/, int operation) {
    switch (operation) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9: {
        ToolRunContext* context = context_;
        AVDoc doc = doc_;
        DetachDocument();
        InitPageRange(0);
        AttachDocument(context, doc);
        break;
    }
    default:
        break;
    }
}

void DialogData::RunEachFile(
    const std::vector<std::string>& paths,
    const std::function<void(const char*, AnyProgress*, AnyAbort*)>& run) {
    if (!context_)
        return;
    context_->ClearMessageList();
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    const int64_t n = static_cast<int64_t>(paths.size());
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    for (int64_t i = 0; i < n; ++i) {
        const int32_t to = static_cast<int32_t>(begin + (end - begin) * (i + 1) / n);
        if (progress) {
            progress->spanBegin = static_cast<int32_t>(begin + (end - begin) * i / n);
            progress->spanEnd = to;
        }
        run(paths[static_cast<size_t>(i)].c_str(), progress.get(), abort.get());
        if (progress)
            progress->setProgress(to);
        if (abort && abort->isAborted())
            break;
    }
    if (progress) {
        progress->spanBegin = begin;
        progress->spanEnd = end;
    }
}

void DialogData::LoadSetNames(const char* folderName) {
    setNames_.clear();
    installedNames_.clear();
    installedFolder_.clear();
    const std::string& user = ToolEnvironment::Get()->UserDataFolder();
    const std::string name = folderName ? folderName : GetSetFolderName();
    if (user.empty() || name.empty())
        return;
    const std::string folder = user + name;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        std::filesystem::create_directories(folder, ec);
    else
        setNames_ = FileSys::list(folder, FileSys::Entries::Files);
    // The installation's sets stand in for those the user has none of (as the batch commands
    // take them); a set the user saves under the same name is the user's from then on.
    installedFolder_ = InstalledSetFolder(name);
    if (installedFolder_.empty())
        return;
    for (const std::string& set : FileSys::list(installedFolder_, FileSys::Entries::Files))
        if (std::find(setNames_.begin(), setNames_.end(), set) == setNames_.end())
            installedNames_.push_back(set);
    setNames_.insert(setNames_.end(), installedNames_.begin(), installedNames_.end());
    std::sort(setNames_.begin(), setNames_.end(), &FileSys::compareNames);
}

std::string DialogData::InstalledSetFolder(const std::string& folderName) {
    const std::string plugin = ResourceFolder();
    // The page-box and preflight sets become the user's own at the first start (the tool
    // environment copies them); a set the user deleted there stays deleted.
    if (plugin.empty() || folderName.empty() || folderName == "PageBoxSets" ||
        folderName == "PreflightSets")
        return std::string();
    const std::string folder = plugin + (folderName == "ColorSets" ? "ColorManagement" : folderName);
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder + "/" : std::string();
}

bool DialogData::IsInstalledSet(const char* name) const {
    if (!name || !*name)
        return false;
    if (std::find(installedNames_.begin(), installedNames_.end(), name) == installedNames_.end())
        return false;
    std::error_code ec;
    return !std::filesystem::exists(std::string(GetSettingsFolder()) + name, ec);
}

std::string DialogData::SetFilePath(const std::string& name) const {
    if (IsInstalledSet(name.c_str()))
        return installedFolder_ + name;
    return std::string(GetSettingsFolder()) + name;
}

int DialogData::FindSet(const char* name) const {
    for (size_t i = 0; i < setNames_.size(); ++i)
        if (name && setNames_[i] == name)
            return static_cast<int>(i);
    return static_cast<int>(setNames_.size());
}

int DialogData::AddSetName(const char* name) {
    setNames_.push_back(name ? name : "");
    return static_cast<int>(setNames_.size()) - 1;
}

int DialogData::RemoveSetName(int index) {
    if (index < 0 || index >= static_cast<int>(setNames_.size()))
        return index;
    setNames_.erase(setNames_.begin() + index);
    return index == static_cast<int>(setNames_.size()) ? index - 1 : index;
}

FileLookup DialogData::SetFileLookup() const {
    std::string user = GetSettingsFolder();
    return FileLookup(std::move(user), InstalledSetFolder(GetSetFolderName()));
}

const char* DialogData::GetSettingsFolder() const {
    return CopyToTextBuffer(
        (ToolEnvironment::Get()->UserDataFolder() + GetSetFolderName() + "/").c_str());
}

const char* DialogData::GetSettingsPath() const {
    return CopyToTextBuffer(SetFilePath(GetCurrentSetName()).c_str());
}

void DialogData::InitPageRange(int numPages) {
    if (numPages > 1 && range_.pageCount() > 0 && range_.last() < numPages) {
        if (numPages != range_.pageCount())
            range_.setNumPages(numPages);
        return;
    }
    int current = range_.current();
    if (current >= numPages)
        current = numPages - 1;
    if (current < 0)
        current = 0;
    range_.reset(numPages, current);
}

bool DialogData::IsWholeDocumentSelected() const {
    return range_.count() == GetNumPages();
}

const char* DialogData::GetDocumentFilePath() const {
    FilePath path;
    if (!doc_ || !getHostDocPath(AVDocGetPDDoc(doc_), path))
        return CopyToTextBuffer("");
    return CopyToTextBuffer(path.getUtf8().c_str());
}

PDFTool* DialogData::OpenRunDocument(const char* path, PageRange& range, FileRange keep,
                                     std::unique_ptr<PDFToolX>& opened) {
    opened.reset();
    if (!path || !*path)
        return GetPDFTool();
    if (!context_)
        return nullptr;
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':')
            name = c + 1;
    if (context_->reportList)
        context_->reportList->AddNarrowText(kReportStatus, name, ReportRepeat::Add);
    AnyInfo* info = context_->info();
    ToolEnvironment* env = ToolEnvironment::Get();
    auto tool = std::make_unique<PDFToolX>(FilePath(path), FilePath(),
                                           FilePath(DBG::tempFolder().c_str()), info,
                                           env ? env->HostFolder() : std::string());
    if (info->errors() > 0) {
        ShowMessages({});
        return nullptr;
    }
    if (keep == FileRange::SelectionKept)
        range.setNumPages(tool->numPages());
    else
        range.reset(tool->numPages(), 0);
    info->clear();
    opened = std::move(tool);
    return opened.get();
}

std::string DialogData::ResourceFolder() {
    ToolEnvironment* env = ToolEnvironment::Get();
    return env ? env->PluginFolder() : std::string();
}

void DialogData::ShowMessages(MessageDisplay how) {
    if (!context_)
        return;
    if (how.clearList)
        context_->ClearMessageList();
    if (context_->info()->count() > 0)
        context_->ShowMessages(how.page);
}

bool DialogData::TextsEqual(const char* first, const char* second) {
    return std::string(first ? first : "") == std::string(second ? second : "");
}

void CreateBatchRunContext(FPStringTable* textTable) {
    if (g_batchRunContext || !textTable)
        return;
    g_batchRunContext = std::make_unique<ToolRunContext>(textTable);
    g_batchRunContext->toolCode = 1;
}

void DeleteBatchRunContext() {
    g_batchRunContext.reset();
}

ToolRunContext* BatchRunContext() {
    return g_batchRunContext.get();
}

BatchHooks ModuleBatchHooks(BatchHooks::Dialog dialog, int32_t dialogUser,
                            BatchHooks::Describe describe, BatchHooks::StartEnd start,
                            BatchHooks::StartEnd end) {
    BatchHooks hooks;
    hooks.report = &ReportToHost;
    hooks.runContext = BatchRunContext();
    hooks.dialog = dialog;
    hooks.dialogUser = dialogUser;
    hooks.describe = describe;
    hooks.start = start;
    hooks.end = end;
    return hooks;
}

bool DialogData::IsToolReady(PDFTool* tool) const {
    if (!tool)
        tool = GetPDFTool();
    return !tool || tool->checkPermissions({.modify = true});
}

bool DialogData::IsDocBad() const {
    return doc_ && dialogDataReadOnly(doc_);
}

bool DialogData::CheckRun(PDFTool* tool) {
    if (!tool)
        tool = GetPDFTool();
    AnyInfo* info = context_ ? context_->info() : nullptr;
    AnyInfo local;
    if (!info)
        info = &local;
    if (!IsToolReady(tool)) {
        info->addMessage(kInfoError, kMsgDocProtected, nullptr, kInfoMergeEqual);
    } else if (tool && doc_ && dialogDataReadOnly(doc_)) {
        PDDoc bound = nullptr;
        DURING
        bound = AVDocGetPDDoc(doc_);
        HANDLER
        bound = nullptr;
        END_HANDLER
        if (bound && bound == tool->getPDDoc())
            info->addMessage(kInfoError, kMsgDocReadOnly, nullptr, kInfoMergeEqual);
    }
    return !info->hasErrors();
}

void DialogData::GetRunPageRange(PageRange& out, RecordRange records) const {
    out = range_;
    if (records == RecordRange::AsSelected || !recordTree_ || out.mode() == 0 ||
        out.intervalCount() != 1)
        return;
    if (out.first() != 0 || out.last() != out.pageCount() - 1)
        return;
    DPartNode* record = recordTree_->getRecord(0);
    if (!record)
        return;
    int32_t first = -1, last = -1;
    record->getRecordRange(&first, &last);
    if (first >= 0 && last >= first)
        out.setRange(out.mode(), first, last);
}

void DialogData::SetRecordTree(std::unique_ptr<DPartNode> tree) {
    recordTree_ = std::move(tree);
}

int32_t DialogData::TakeNewTool(PDFTool& tool) {
    const int32_t n = tool.numPages();
    if (tool.isPDFVT())
        SetRecordTree(tool.readDPartTree());
    ShowFullPages(tool, n);
    return n;
}

void DialogData::ShowFullPages(PDFTool& tool, int32_t pages) {
    if (tool.isWireFrame())
        tool.removeWireFrame(0, pages - 1, PageViews::Redrawn);
    if (tool.hasLowResView()) {
        int32_t count = 0;
        tool.restoreHighResImages(0, pages - 1, &count, PageViews::Redrawn);
    }
}

void DialogData::DeviceToPage(int x, int y, double& outX, double& outY) const {
    outX = outY = 0;
    if (!pageView_)
        return;
    ASFixedPoint p{};
    DURING
    AVPageViewDevicePointToPage(pageView_, x, y, &p);
    HANDLER
    return;
    END_HANDLER
    outX = p.h / 65536.0;
    outY = p.v / 65536.0;
}

namespace {

// Page coordinates as the host's 16.16 numbers: clamped to +-32767, rounded half away from 0.
ASFixed dialogDataToFixed(double v) {
    v = std::clamp(v, -32767.0, 32767.0) * 65536.0;
    return static_cast<ASFixed>(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace

void DialogData::PageToDevice(const double point[2], int& outX, int& outY) const {
    outX = outY = 0;
    if (!pageView_)
        return;
    const ASFixedPoint p{dialogDataToFixed(point[0]), dialogDataToFixed(point[1])};
    AVDevCoord x = 0, y = 0;
    DURING
    AVPageViewPointToDevice(pageView_, &p, &x, &y);
    HANDLER
    return;
    END_HANDLER
    outX = x;
    outY = y;
}

void DialogData::InvalidatePageRect(const double rect[4], int margin) const {
    if (!pageView_)
        return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PageToDevice(rect, x0, y0);
    PageToDevice(rect + 2, x1, y1);
    DURING
    invalidateGrownDeviceRect(pageView_, orderedDeviceRect(AVDevRect{x0, y0, x1, y1}), margin,
                              ViewRedraw::Later);
    HANDLER
    END_HANDLER
}

void DialogData::SetLogFolder(const char* path) {
    if (!IsExistingFolder(path) || TextsEqual(path, logFolder.c_str()))
        return;
    logFolder = WithFolderSeparator(path);
}

bool DialogData::SetMasterDataServer(const char* name) {
    return SetMasterDataServerSetting(name);
}

bool DialogData::SetMasterDataUse(bool flag) {
    return SetMasterDataUseSetting(flag);
}

void DialogData::SetColorPoolFolder(const char* path) {
    SetColorPoolSetting(path);
}

ColorBookList* DialogData::LoadColorTable() {
    ReportList* list = context_ ? context_->reportList : nullptr;
    bool announced = false;
    const std::string server = GetMasterDataServer();
    if (list && IsMasterDataUsed() && (!MasterDataSource() || MasterDataLoadFailed())) {
        const std::string line =
            FormatWithText(AppText("IDS_STAT_CONNECT_MDS").c_str(), server.c_str(), 1023);
        const int rows = list->GetRowCount();
        const bool repeated = rows > 0 && list->GetRowText(rows - 1) == utf8ToWide(line);
        if (!repeated) {
            list->AddText(kReportInfo, utf8ToWide(line).c_str(), ReportRepeat::Skip);
            announced = true;
        }
    }
    ColorBookList* tables = GetColorTableList();
    if (announced) {
        list->RemoveLastMessages(1);
        if (!IsMasterDataUsed())
            list->AddText(kReportInfo,
                          utf8ToWide(FormatWithText(AppText("IDS_STAT_CONNECT_MDS_FAILED").c_str(),
                                                    server.c_str(), 1023))
                              .c_str(),
                          ReportRepeat::Skip);
    }
    return tables;
}

void DialogData::ReportMasterDataFailure() {
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (!list)
        return;
    list->Clear();
    list->AddText(kReportError,
                  utf8ToWide(FormatWithText(AppText("IDS_STAT_CONNECT_MDS_FAILED").c_str(),
                                            GetMasterDataServer().c_str(), 1023))
                      .c_str(),
                  ReportRepeat::Add);
}

FPStringTable* DialogData::contextTable() const {
    return context_ ? context_->stringTable() : nullptr;
}

PDFColMatch* DialogData::OpenColorRunFile(const char* path, const FilePath& hostFolder,
                                          PageRange& range, FileRange keepRange,
                                          std::unique_ptr<PDFColMatch>& opened) {
    if (!context_)
        return nullptr;
    if (context_->reportList) {
        // The file name: after the path's last "/", "\" or ":".
        const std::string p = path;
        const size_t cut = p.find_last_of("/\\:");
        context_->reportList->AddNarrowText(
            kReportStatus, (cut == std::string::npos ? p : p.substr(cut + 1)).c_str(),
            ReportRepeat::Add);
    }
    AnyInfo* info = context_->info();
    auto document = std::make_unique<PDFColMatch>(FilePath(path), FilePath(),
                                                  FilePath(DBG::tempFolder().c_str()), info,
                                                  nullptr, nullptr, hostFolder);
    if (info->hasErrors() || !document->getPDDoc()) {
        ShowMessages({});
        return nullptr;
    }
    if (keepRange == FileRange::SelectionKept)
        range.setNumPages(document->numPages());
    else
        range.reset(document->numPages(), 0);
    info->clear();
    opened = std::move(document);
    return opened.get();
}
