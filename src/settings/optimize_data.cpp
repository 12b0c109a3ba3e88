// The optimise tool's model: parameter sets, global keys, binding, and the runs over the bound
// document or a file list.
#include "settings/optimize_data.h"

#include <strings.h>

#include <algorithm>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/cos_snapshot.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool_x.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// Keeps one group of optimisation values in step with the file of the current set and runs them
// over the bound document or over files on disk. The constructor settles the current index but
// loads no values; SelectSet reads them, at the latest from AttachDocument or RunDocument.
// RunDocument chooses the document, RunRange cuts its pages into optimize calls, and the outcome
// comes back as a result and in lastRunFailed_ and lastRunAborted_. After a failed run the bound
// document is put back, while a file is not saved. userValuesHeld_ decides whether the held values
// may replace the file of "User".
constexpr const char* kOptSetKey = "OPT_SET";
constexpr const char* kOptLengthUnitKey = "OPTI_LenUnit";
constexpr const char* kOptResolutionUnitKey = "OPTI_ResUnit";
constexpr const char* kOptDefaultSet = "Default";
constexpr const char* kOptUserSet = "User";
constexpr uint16_t kOptReadError = 56;
constexpr uint16_t kOptWriteError = 57;

struct OptStepKey {
    int32_t code;
    const char* key;
};

// ReportStep searches this table by code; a step without a row here adds no line to the message
// list.
const OptStepKey kOptStepKeys[] = {
    {100100, "IDS_OPTI_RECALC_IMA"},      {100101, "IDS_OPTI_OPT_CONTENT"},
    {100102, "IDS_OPTI_GRA_RESTRICT"},    {100103, "IDS_OPTI_GRA_TO_BMP"},
    {100104, "IDS_OPTI_TEXT_TO_GRAPHIC"}, {100105, "IDS_OPTI_REM_COMMENTS"},
    {100106, "IDS_OPTI_REM_THUMBNAILS"},  {100107, "IDS_OPTI_REM_ALTERNATES"},
    {100108, "IDS_OPTI_REM_PRIVATE"},     {100109, "IDS_OPTI_REM_INTENT"},
};

// A sub-span of [begin, end]: part k of n equal parts when weights are equal, else from the
// pages done before to the pages done after.
void optSetSpan(AnyProgress* progress, int32_t begin, int32_t end, int64_t before, int64_t after,
                int64_t total) {
    if (!progress || total <= 0)
        return;
    // The products are formed in 64 bits and the division cuts off. With a span of 0 to 100 and
    // three equal parts the pieces are 0 to 33, 33 to 66 and 66 to 100, so they meet without gaps.
    progress->spanBegin = static_cast<int32_t>(begin + (end - begin) * before / total);
    progress->spanEnd = static_cast<int32_t>(begin + (end - begin) * after / total);
}

} // namespace

OptimizeData::OptimizeData() {
    // The names must be there before LoadDefaults, which looks up "Default", "User" and the stored
    // set in them.
    LoadSetNames(GetSetFolderName());
    LoadDefaults();
}

// The copy has no tool_, and its run flags start as false. It does take over userValuesHeld_, so a
// copy with edited "User" values still counts them as that set's own.
OptimizeData::OptimizeData(const OptimizeData& other)
    : DialogData(other),
      params_(other.params_ ? std::make_unique<OptimizePara>(*other.params_) : nullptr),
      userValuesHeld_(other.userValuesHeld_) {}

OptimizeData::~OptimizeData() = default;

bool OptimizeData::currentIsUser() const {
    return GetCurrentSetName() == kOptUserSet;
}

bool OptimizeData::IsFactorySet(const char* name) const {
    // A null name stands for the current set, while an empty string is taken as it is and gives
    // false.
    const std::string n = name ? std::string(name) : GetCurrentSetName();
    if (n.empty())
        return false;
    return strcasecmp(n.c_str(), kOptDefaultSet) == 0 || strcasecmp(n.c_str(), kOptUserSet) == 0;
}

PDFTool* OptimizeData::GetPDFTool() const {
    return tool_.get();
}

OptimizePara* OptimizeData::editParams() {
    if (!params_)
        params_ = std::make_unique<OptimizePara>();
    // Without this mark, SelectSet and DetachDocument would drop the edits to "User" instead of
    // writing them to its file.
    if (currentIsUser())
        userValuesHeld_ = true;
    return params_.get();
}

bool OptimizeData::writeCurrentSet(const OptimizePara& values) {
    // An index outside the list gives false without a message; error 57 is kept for a file that
    // could not be written.
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return false;
    const std::string path = GetSettingsPath();
    if (values.writeFile(FilePath(path.c_str())))
        return true;
    if (context_)
        context_->info()->addMessage(kInfoError, kOptWriteError, path.c_str(), kInfoMergeEqual);
    return false;
}

bool OptimizeData::SelectSetByName(const char* name) {
    bool ok = DialogData::SelectSetByName(name);
    if (ok) {
        const OptimizePara fresh;
        // The base call has already changed the current set, so the values go to the file of the
        // new name. With no values loaded the file gets the defaults, but params_ stays null and
        // userValuesHeld_ false, which is how LoadDefaults makes missing sets.
        ok = writeCurrentSet(params_ ? *params_ : fresh);
        // What "User"'s file now holds is what the model holds.
        userValuesHeld_ = ok && currentIsUser() && params_;
    }
    ShowMessages({.clearList = true});
    return ok;
}

bool OptimizeData::SelectSet(int index) {
    // This has to come before the base call: writeCurrentSet takes its path from the current set,
    // and after the switch the "User" values would land in the file of the set just chosen.
    if (params_ && currentIsUser() && userValuesHeld_)
        writeCurrentSet(*params_);
    if (!DialogData::SelectSet(index)) {
        ShowMessages({.clearList = true});
        return false;
    }
    if (!params_)
        params_ = std::make_unique<OptimizePara>();
    // The steps are switched off before reading, so a file that fails to read cannot leave the
    // steps of the previous set active. userValuesHeld_ is cleared as well and comes back only
    // after a successful read.
    params_->clearFlags();
    userValuesHeld_ = false;
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return false;
    const std::string path = GetSettingsPath();
    std::string why;
    if (params_->readFile(FilePath(path.c_str()), &why)) {
        userValuesHeld_ = currentIsUser();
        return true;
    }
    // The file stays as it was: a damaged "User" is not overwritten with these values.
    if (context_) {
        const std::string text = path + " (" + why + ")";
        context_->info()->addMessage(kInfoError, kOptReadError, text.c_str(), kInfoMergeEqual);
    }
    ShowMessages({.clearList = true});
    return false;
}

bool OptimizeData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const OptimizeData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    // Two models without values are equal, one with and one without are not. The document object
    // and userValuesHeld_ take no part in the comparison.
    if (!params_ || !o->params_)
        return !params_ && !o->params_;
    return *params_ == *o->params_;
}

void OptimizeData::LoadDefaults() {
    for (const char* name : {kOptDefaultSet, kOptUserSet})
        if (FindSet(name) == static_cast<int>(setNames_.size()))
            SelectSetByName(name);
    int candidate = FindSet(kOptDefaultSet);
    ConfigFile* settings = GlobalSettings();
    const char* stored = nullptr;
    if (settings && settings->GetString(kOptSetKey, &stored) == ConfigFile::kOk && stored) {
        const int found = FindSet(stored);
        if (found < static_cast<int>(setNames_.size()))
            candidate = found;
    }
    const int count = static_cast<int>(setNames_.size());
    // The index is set last because SelectSetByName above may have moved it. If "Default" is still
    // not listed, the middle entry is taken, for example index 2 of 5; an empty list gives 0,
    // which the range checks elsewhere turn away.
    currentSet_ = candidate >= 0 && candidate < count ? candidate : count / 2;
    if (settings) {
        int32_t value = 0;
        // A unit whose key cannot be read keeps the value it had.
        if (settings->GetLong(kOptLengthUnitKey, value) == ConfigFile::kOk)
            lengthUnit_ = value;
        if (settings->GetLong(kOptResolutionUnitKey, value) == ConfigFile::kOk)
            resolutionUnit_ = value;
    }
}

void OptimizeData::SaveSettings() const {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    if (currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size()))
        settings->SetString(kOptSetKey, setNames_[static_cast<size_t>(currentSet_)].c_str());
    settings->SetLong(kOptLengthUnitKey, lengthUnit_);
    settings->SetLong(kOptResolutionUnitKey, resolutionUnit_);
}

bool OptimizeData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool result = DialogData::AttachDocument(context, documentView);
    // The document object is made once per binding; a second call while tool_ exists leaves it and
    // the page range alone. It reports into the info of context_, so it is not made without a
    // context.
    if (result && !tool_ && context_) {
        PDDoc document = AVDocGetPDDoc(doc_);
        ToolEnvironment* env = ToolEnvironment::Get();
        tool_ =
            std::make_unique<PDFToolX>(document, FilePath(DBG::tempFolder().c_str()),
                                       context_->info(), env ? env->HostFolder() : std::string());
        const int32_t n = TakeNewTool(*tool_);
        InitPageRange(n);
    }
    // params_ is null here, so SelectSet has no "User" values to write back first. Whether the set
    // could be read does not change the result, which tells about the binding alone.
    if (!params_)
        SelectSet(currentSet_);
    ShowMessages({.clearList = true});
    return result;
}

void OptimizeData::DetachDocument() {
    SaveSettings();
    // Writing needs the values and the current set, and its error message needs context_, so it
    // comes before the resets and before the base detaches. With params_ null afterwards, the next
    // AttachDocument reads the set from its file again.
    if (params_ && currentIsUser() && userValuesHeld_)
        writeCurrentSet(*params_);
    params_.reset();
    userValuesHeld_ = false;
    tool_.reset();
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

void OptimizeData::ReportStep(int32_t step, void* data) {
    auto* context = static_cast<ToolRunContext*>(data);
    // RunRange hands over context_ as data, and that may be null.
    if (!context || !context->reportList || !context->stringTable())
        return;
    for (const OptStepKey& s : kOptStepKeys) {
        if (s.code != step)
            continue;
        const std::wstring text = context->stringTable()->Lookup(s.key);
        if (!text.empty())
            context->reportList->AddText(kReportStatus, (text + L"...").c_str(), ReportRepeat::Add);
        return;
    }
}

bool OptimizeData::RunRange(PDFToolX* document, DPartNode* tree, const PageRange& range,
                            AnyProgress* progress, AnyAbort* abort) {
    lastRunFailed_ = false;
    lastRunAborted_ = false;
    if (!document || !params_)
        return false;
    const int32_t first = range.first();
    const int32_t last = range.last();
    const int32_t count = range.count();
    // The caller's span is kept because optSetSpan overwrites it for each piece; the pieces are
    // always computed from these two values.
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    // A file of a list keeps the lines of the files before it.
    if (context_ && document == tool_.get())
        context_->ClearMessageList();
    bool result = true;
    bool aborted = false;
    // Gives false when optimize failed or the user cancelled, which ends the loops below. The two
    // reasons stay apart in result and aborted.
    auto call = [&](int32_t from, int32_t to) {
        result = document->optimize(from, to, *params_, progress, abort, tree,
                                    &OptimizeData::ReportStep, context_);
        aborted = abort && abort->isAborted();
        return result && !aborted;
    };
    const int32_t intervals = range.intervalCount();
    const int32_t mode = range.mode();
    if (intervals <= 1 && (mode == PageRange::kEvenPages || mode == PageRange::kOddPages)) {
        int64_t f = 0;
        // Steps by two from the first page, so range.first() must already be a page of the wanted
        // parity. Pages 1, 3, 5 and 7 make a count of 4, and each page gets a quarter of the span.
        for (int32_t page = first; page <= last; page += 2, ++f) {
            optSetSpan(progress, begin, end, f, f + 1, count);
            if (!call(page, page))
                break;
        }
    } else if (intervals <= 1) {
        optSetSpan(progress, begin, end, 0, 1, 1);
        call(first, last);
    } else {
        int64_t done = 0;
        for (int32_t i = 0; i < intervals; ++i) {
            const int32_t a = range.intervalStart(i);
            const int32_t b = range.intervalEnd(i);
            // Both ends of an interval belong to it. Intervals of 4 and 6 pages share a span of 0
            // to 100 as 0 to 40 and 40 to 100.
            optSetSpan(progress, begin, end, done, done + (b - a + 1), count);
            done += b - a + 1;
            if (!call(a, b))
                break;
        }
    }
    // Reached after a break too, so the caller gets its span back whatever the outcome.
    if (progress) {
        progress->spanBegin = begin;
        progress->spanEnd = end;
    }
    lastRunAborted_ = aborted;
    if (context_) {
        // Errors count even when optimize returned true. Without a context the flag stays false
        // and the return value alone tells of a failure.
        lastRunFailed_ = context_->info()->errors() > 0;
        if (aborted) {
            if (context_->reportList)
                context_->reportList->AddNarrowText(kReportError, "IDS_EXECUTION_ABORTED",
                                                    ReportRepeat::Add);
        } else {
            ShowMessages({});
        }
    }
    // This is optimize's own answer and does not include a cancel, which is why RunDocument also
    // looks at lastRunAborted_.
    return result;
}

bool OptimizeData::RunDocument(const char* path, AnyProgress* progress, AnyAbort* abort,
                               FileRange keepRange) {
    // A copy, because fitting it to a file's pages must not alter the selection of the model.
    PageRange range = range_;
    std::unique_ptr<PDFToolX> opened;
    OpenRunDocument(path, range, keepRange, opened);
    PDFToolX* document = opened ? opened.get() : tool_.get();
    // A path that did not open ends here; otherwise the run would fall back to the bound document.
    if ((path && *path && !opened) || !document || !context_)
        return false;
    if (!opened)
        context_->ClearMessageList();
    if (!params_)
        SelectSet(currentSet_);
    bool ok = true;
    bool failed = false;
    if (range.count() > 0) {
        OwnRunFeedback own;
        // The bound document as it was, to be put back when the run does not end well.
        CosSnapshot before;
        // Stays null for a file, so no snapshot is taken: its safeguard is that it is not saved
        // after a failure.
        PDDoc bound = opened ? nullptr : document->getPDDoc();
        const ASInt32 flagsBefore = bound ? PDDocGetFlags(bound) : 0;
        if (!opened) {
            own.take(*context_, abort, progress);
            if (bound)
                before.take(PDDocGetCosDoc(bound));
        }
        std::unique_ptr<DPartNode> fileTree;
        // The record tree of the bound document must not be used for a file. A file gets its own
        // tree, or null when it is not PDF/VT, and fileTree keeps that tree alive during the run.
        DPartNode* tree = recordTree_.get();
        if (opened) {
            if (opened->isPDFVT())
                fileTree = opened->readDPartTree();
            tree = fileTree.get();
        }
        ok = RunRange(document, tree, range, progress, abort);
        failed = lastRunFailed_ || lastRunAborted_ || !ok;
        if (bound && failed && before.taken())
            PutBack(before, bound, flagsBefore, range);
    }
    bool saved = false;
    if (opened && !failed && !opened->getInfo()->hasErrors()) {
        // A full save in place of the file.
        opened->setTargetPath(FilePath(path));
        saved = opened->save(PDFTool::Save::Full);
        ok = saved && ok;
        if (opened->getInfo()->count() > 0)
            ShowMessages({});
    }
    // ok stays true when the save was skipped because of errors in the file's info, so saved is
    // asked too. An empty page range gets no closing line, since nothing was run.
    if (range.count() > 0 && ok && !failed && (!opened || saved))
        ReportDone(*document, range.count(), saved);
    return ok && !failed;
}

void OptimizeData::ReportDone(PDFToolX& document, int32_t pages, bool saved) {
    if (!context_ || !context_->reportList)
        return;
    // The run's steps said what they began; the last line says what was done, to how many
    // pages of which document, and whether the file was written.
    std::string name;
    if (!document.getFileName(&name, nullptr) || name.empty())
        name = AppText("IDS_OPTI_TheDocument");
    const std::string text = checkedFormat(
        AppText(saved ? "IDS_OPTI_DoneSaved" : "IDS_OPTI_Done").c_str(), {pages, name});
    context_->reportList->AddNarrowText(kReportInfo, text.c_str(), ReportRepeat::Add);
}

void OptimizeData::PutBack(CosSnapshot& before, PDDoc document, int32_t flagsBefore,
                           const PageRange& range) {
    int changed = 0;
    const bool whole = before.restore(&changed);
    // Also done after a partial restore, as pages may have changed then too. The loop covers each
    // page from first to last, including those an odd, even or interval selection passes over.
    if (changed > 0) {
        // Views and caches of the pages drop what they drew of the run's changes.
        for (int32_t n = range.first(); n <= range.last(); ++n)
            pdfTry([&] {
                PDPage page = PDDocAcquirePage(document, n);
                PDPageNotifyContentsDidChange(page);
                PDPageRelease(page);
            });
    }
    // Unchanged again: the marks of a change that were not there before go.
    if (whole)
        PDDocClearFlags(document, (PDDocNeedsSave | PDDocIsModified) & ~flagsBefore);
    if (whole && context_ && context_->reportList)
        context_->reportList->AddNarrowText(kReportInfo, "IDS_OPTI_RunUndone", ReportRepeat::Add);
}

void OptimizeData::RunFiles(const std::vector<std::string>& paths, FileRange keepRange) {
    RunEachFile(paths, [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
        // The result is dropped, so a file that fails does not by itself end the list here.
        RunDocument(path, progress, abort, keepRange);
    });
}
