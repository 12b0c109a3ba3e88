// The PDF/VT record control's model: reading the record tree at binding, page and record
// arithmetic over the records' page ranges, and building or removing the records.
#include "settings/pdfvt_data.h"

#include <algorithm>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_collector.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr const char* kPdfvtAutoKey = "PDFVT_AUTO";
constexpr const char* kPdfvtBadKey = "IDS_PDFR_DOCUI_PDFVT_BAD";
constexpr const char* kPdfvtRecordSizeKey = "IDS_PDFVT_RECORD_SIZE";

} // namespace

PDFVTData::PDFVTData() = default;

PDFVTData::~PDFVTData() {
    freeRecords();
    tool_.reset();
}

// records_ holds borrowed pointers into recordTree_, so both are emptied together and no pointer
// outlives its node. recordCount_ is left alone; ReadRecords and DetachDocument set it themselves.
void PDFVTData::freeRecords() {
    ranges_.clear();
    records_.clear();
    recordTree_.reset();
}

bool PDFVTData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    bool result = DialogData::AttachDocument(context, documentView);
    // An existing tool_ means the document was opened by an earlier call; it and its records are
    // then kept, and the base's answer is returned as it is.
    if (result && !tool_ && doc_ && context_) {
        ReportList* list = context_->reportList;
        if (list)
            list->AddNarrowText(kReportStatus, "IDS_SpotRescan", ReportRepeat::Add);
        AnyInfo* info = context_->info();
        tool_ = std::make_unique<PDFTool>(AVDocGetPDDoc(doc_), FilePath(DBG::tempFolder().c_str()),
                                          info, nullptr, nullptr,
                                          FilePath(ToolEnvironment::Get()->HostFolder().c_str()));
        InitPageRange(GetNumPages());
        ReadRecords();
        if (list)
            list->RemoveLastIfLevel(kReportStatus);
        if (recordTree_ && recordTree_->countPages() != tool_->numPages())
            info->addMessage(kInfoWarning, AnyInfo::kCodeKeyText, kPdfvtBadKey, kInfoMergeEqual);
        result = info->errors() == 0;
    }
    ShowMessages({.clearList = true});
    return result;
}

void PDFVTData::DetachDocument() {
    DialogData::DetachDocument();
    freeRecords();
    tool_.reset();
    recordCount_ = 0;
}

bool PDFVTData::RecordsCoverPages() const {
    return !tool_ || !recordTree_ || recordTree_->countPages() == tool_->numPages();
}

bool PDFVTData::IsPDFVT() const {
    return tool_ && tool_->isPDFVT();
}

void PDFVTData::ReadRecords() {
    freeRecords();
    // Set before the early returns below, so a document without a usable tree still counts as one
    // record.
    recordCount_ = 1;
    if (!IsPDFVT())
        return;
    std::unique_ptr<DPartNode> tree = tool_->readDPartTree();
    if (!tree)
        return;
    const int count = tree->countRecords();
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        DPartNode* record = tree->getRecord(i);
        // Null records are skipped, so an index into records_ can be lower than the tree's own
        // index; recordCount_ follows records_.
        if (!record)
            continue;
        records_.push_back(record);
        widest = std::max(widest, static_cast<int>(record->countRanges()));
    }
    if (records_.empty())
        return;
    recordCount_ = static_cast<int>(records_.size());
    // Two entries per range, sized for the record with the most: records of 1, 3 and 2 ranges give
    // 6 entries, which all lookups then share.
    ranges_.assign(static_cast<size_t>(widest) * 2, 0);
    // Moving the pointer hands over ownership but does not move the nodes, so the addresses in
    // records_ stay good.
    SetRecordTree(std::move(tree));
}

// The index is not checked here; callers pass one inside records_. Every call with ranges
// overwrites the shared buffer, so the pairs must be used before the next call.
int PDFVTData::listRanges(int record) const {
    const DPartNode* node = records_[static_cast<size_t>(record)];
    const size_t need = static_cast<size_t>(node->countRanges()) * 2;
    if (ranges_.size() < need)
        ranges_.resize(need);
    return need ? node->listPageRanges(ranges_.data()) : 0;
}

int PDFVTData::GetRecordPageCount(int record) const {
    if (records_.empty()) {
        if (record != 0 || !tool_)
            return 0;
        return tool_->numPages();
    }
    if (record < 0 || record >= static_cast<int>(records_.size()))
        return 0;
    return records_[static_cast<size_t>(record)]->countPages();
}

// Pairs are inclusive, and offset counts the pages of the ranges already passed. With ranges (4,5)
// and (10,12), page 11 skips 2 pages and gives 2 + 11 - 10 = 3.
int PDFVTData::documentPageInRecord(int record, int page) const {
    const int n = listRanges(record);
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        const int first = ranges_[static_cast<size_t>(i) * 2];
        const int last = ranges_[static_cast<size_t>(i) * 2 + 1];
        if (page >= first && page <= last)
            return offset + page - first;
        offset += last - first + 1;
    }
    return -1;
}

// The inverse walk: with ranges (4,5) and (10,12), record page 3 is past the first range, leaves 1
// and gives 10 + 1 = 11. A negative page ends the loop at once and gives -1.
int PDFVTData::recordPageToDocument(int record, int pageInRecord) const {
    const int n = listRanges(record);
    int rest = pageInRecord;
    for (int i = 0; i < n && rest >= 0; ++i) {
        const int first = ranges_[static_cast<size_t>(i) * 2];
        const int last = ranges_[static_cast<size_t>(i) * 2 + 1];
        if (rest <= last - first)
            return first + rest;
        rest -= last - first + 1;
    }
    return -1;
}

bool PDFVTData::FindRecordOfPage(int& outRecord, int& outPageInRecord) const {
    const int page = GetCurrentPage();
    outRecord = 0;
    outPageInRecord = page;
    if (records_.empty())
        return tool_ != nullptr;
    const int count = static_cast<int>(records_.size());
    // The guess assumes records of equal length; an empty document guesses record 0.
    const int pages = tool_ ? tool_->numPages() : 0;
    int guess = 0;
    // For page 37 of 100 with 10 records, 0.37 * 10 = 3.7 is cut to record 3, which spares the
    // full search when the records are even.
    if (pages > 0)
        guess = static_cast<int>(static_cast<double>(page) / pages * count);
    // Keeps the index valid for the unchecked listRanges, even when the current page lies outside
    // the document.
    guess = std::clamp(guess, 0, count - 1);
    int inRecord = documentPageInRecord(guess, page);
    if (inRecord >= 0) {
        outRecord = guess;
        outPageInRecord = inRecord;
        return true;
    }
    for (int r = 0; r < count; ++r) {
        inRecord = documentPageInRecord(r, page);
        if (inRecord >= 0) {
            outRecord = r;
            outPageInRecord = inRecord;
            return true;
        }
    }
    outRecord = -1;
    outPageInRecord = -1;
    return false;
}

void PDFVTData::GoToRecordPage(int record, int pageInRecord) {
    int page = pageInRecord;
    if (!records_.empty()) {
        if (record < 0 || record >= static_cast<int>(records_.size()) || pageInRecord < 0)
            return;
        page = recordPageToDocument(record, pageInRecord);
        if (page < 0)
            return;
    }
    // Checks the final document page as well, since a tree may name pages the document does not
    // have.
    if (page < 0 || page >= GetNumPages() || !pageView_)
        return;
    DURING
    if (AVPageViewGetPageNum(pageView_) != page)
        AVPageViewGoTo(pageView_, page);
    HANDLER
    END_HANDLER
}

bool PDFVTData::MakeRecords(int pagesPerRecord) {
    if (!tool_)
        return false;
    AnyInfo* info = tool_->getInfo();
    if (pagesPerRecord < 1) {
        // Would never advance past the first record.
        if (info)
            info->addMessage(kInfoError, AnyInfo::kCodeKeyText, kPdfvtRecordSizeKey,
                             kInfoMergeEqual);
        ShowMessages({.clearList = true});
        return false;
    }
    const int n = tool_->numPages();
    bool ok = true;
    if (pagesPerRecord < n) {
        PDFCollector collector(tool_->getPDDoc(), tool_->getTempFolder(), info);
        // An error already noted in info stops the work before the root is created.
        ok = !(info && info->errors() > 0) && collector.createDPartRoot();
        // Ten pages in records of 4 become 0-3, 4-7 and 8-9; the first range that fails ends the
        // loop.
        for (int first = 0; ok && first < n; first += pagesPerRecord)
            ok = collector.addDPartRange(first, std::min(first + pagesPerRecord, n) - 1);
    } else {
        ok = tool_->removePDFVTStructure();
    }
    // Read again even after a failure, because the document may have been changed halfway and the
    // records held here must match it.
    ReadRecords();
    ShowMessages({.clearList = true});
    return ok;
}

bool PDFVTData::GetAutoOpen() {
    int32_t value = 1;
    ConfigFile* settings = GlobalSettings();
    // On is the default: missing settings or a value that cannot be read give true.
    if (settings && settings->GetLong(kPdfvtAutoKey, value) == ConfigFile::kOk)
        return value != 0;
    return true;
}

void PDFVTData::SetAutoOpen(bool flag) {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    if (flag)
        settings->Remove(kPdfvtAutoKey);
    else
        settings->SetLong(kPdfvtAutoKey, 0);
}

bool IsPDFVTView(AVDoc view) {
    if (!view)
        return false;
    bool result = false;
    // No return inside this block: it would skip the removal of the exception handler, so the
    // answer goes through result.
    DURING
    if (!AVDocIsDead(view)) {
        PDDoc doc = AVDocGetPDDoc(view);
        if (doc) {
            CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc));
            if (CosObjGetType(catalog) == CosDict) {
                CosObj root = CosDictGet(catalog, ASAtomFromString("DPartRoot"));
                // CosDictGet gives a null object for a missing key, so the type test also covers a
                // missing DPartRoot and must come before CosDictKnown.
                result = CosObjGetType(root) == CosDict &&
                         CosDictKnown(root, ASAtomFromString("RecordLevel"));
            }
        }
    }
    HANDLER
    result = false;
    END_HANDLER
    return result;
}
