// The trapping tool's runs: colour matching before trapping, flattening of optional content,
// trapping and untrapping of the bound document or of files, and the trapping processing log.
#include "settings/trap_data.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_path.h"
#include "base/key_set_check.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_log.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/unwritten_run.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// One log serves all objects of the class. The pointer given out by TrapLog is no longer valid
// once the log is deleted, closed or opened anew.
std::unique_ptr<PDFLog> gTrapLog;

bool trapRunAborted(AnyAbort* abort) {
    return abort && abort->isAborted();
}

// Returns a pointer into the given path, behind its last separator: "in/a.pdf" gives "a.pdf", and
// a path ending in a separator gives an empty name. The path must live as long as the result.
const char* trapFileName(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':')
            name = c + 1;
    return name;
}

// What untrapping changes of a page (its contents, resources, private record and annotations),
// kept so that a run whose colour matching fails can give the page its traps back. Containers
// changed in place are kept as copies one level deep; the objects they hold stay shared.
class TrapUntrapBackup {
public:
    TrapUntrapBackup(PDDoc doc, int page) : doc_(doc), page_(page) {
        // An exception of the PDF library while copying leaves valid_ false, and restore then does
        // nothing rather than put back half a page.
        DURING {
            CosDoc cos = PDDocGetCosDoc(doc_);
            CosObj pageObj = PDPageGetCosObj(PDDocAcquirePage(doc_, page_));
            for (const char* key : kKeys) {
                CosObj value = pdfDictGet(pageObj, key);
                Entry e;
                e.key = key;
                // A missing key is recorded as well, so that restore can remove an entry which the
                // untrapping added.
                e.present = CosObjGetType(value) != CosNull;
                e.value = e.present ? shallowCopy(cos, value, key == std::string("Resources"))
                                    : CosNewNull();
                entries_.push_back(e);
            }
            valid_ = true;
        }
        HANDLER
        valid_ = false;
        END_HANDLER
    }

    // Puts the kept copies themselves into the page, so a backup is good for one restore. The
    // library is notified last, when all entries are back in place.
    void restore() {
        if (!valid_)
            return;
        DURING {
            PDPage page = PDDocAcquirePage(doc_, page_);
            CosObj pageObj = PDPageGetCosObj(page);
            for (const Entry& e : entries_) {
                if (e.present)
                    pdfDictPut(pageObj, e.key, e.value);
                else
                    pdfDictRemove(pageObj, e.key);
            }
            PDPageNotifyContentsDidChange(page);
        }
        HANDLER
        END_HANDLER
    }

private:
    static constexpr const char* kKeys[] = {"Contents", "Resources", "KRVS_Tools", "Annots"};
    struct Entry {
        const char* key = nullptr;
        bool present = false;
        CosObj value{};
    };

    // A new container with the same entries (for resources, their category dictionaries
    // copied too, as the untrapping merges into them).
    static CosObj shallowCopy(CosDoc cos, CosObj obj, bool deeper) {
        // Dictionaries and arrays become new containers; any other object is returned as it is and
        // stays shared with the page.
        const CosType type = CosObjGetType(obj);
        if (type == CosDict) {
            CosObj copy = CosNewDict(cos, false, pdfDictSize(obj) + 1);
            for (const PDFEntry& e : pdfEntries(obj)) {
                CosObj value = e.value;
                // The nested call passes false, so the copying stops at the category dictionaries
                // and the fonts, images and other resources in them are not duplicated.
                if (deeper && CosObjGetType(value) == CosDict)
                    value = shallowCopy(cos, value, false);
                CosDictPut(copy, CosNameValue(e.key), value);
            }
            return copy;
        }
        if (type == CosArray) {
            const ASInt32 n = CosArrayLength(obj);
            CosObj copy = CosNewArray(cos, false, n);
            for (ASInt32 i = 0; i < n; ++i)
                CosArrayPut(copy, i, CosArrayGet(obj, i));
            return copy;
        }
        return obj;
    }

    PDDoc doc_;
    int page_;
    bool valid_ = false;
    std::vector<Entry> entries_;
};

// The page intervals a run works through: those of a page list, single pages in the even and
// odd modes (so that the pages between are left alone), the current page.
std::vector<std::pair<int, int>> trapRunIntervals(const PageRange& selection) {
    std::vector<std::pair<int, int>> out;
    const int32_t mode = selection.mode();
    // Pages 1, 3 and 5 give the intervals (1,1), (3,3) and (5,5); a single interval from 1 to 5
    // would draw pages 2 and 4 into flattening and colour matching.
    if (mode == PageRange::kEvenPages || mode == PageRange::kOddPages) {
        for (int32_t p = selection.first(); p >= 0 && p < selection.pageCount();
             p = selection.nextPage(p))
            out.emplace_back(p, p);
    } else if (selection.intervalCount() > 1) {
        for (int32_t i = 0; i < selection.intervalCount(); ++i)
            out.emplace_back(selection.intervalStart(i), selection.intervalEnd(i));
    } else if (selection.count() > 0) {
        // An empty selection yields no interval at all, so loops over the result do nothing.
        out.emplace_back(selection.first(), selection.last());
    }
    return out;
}

} // namespace

PDFLog* TrapData::TrapLog() {
    return gTrapLog.get();
}

void TrapData::DeleteTrapLog() {
    gTrapLog.reset();
}

// An open log is kept while logging is on. In any other state the old one is dropped before the
// new one is built with the current folder, paper and age settings.
bool TrapData::OpenProcessingLog() {
    if (logOn && gTrapLog)
        return true;
    gTrapLog.reset();
    logOn = true;
    ToolEnvironment* env = ToolEnvironment::Get();
    const std::string config = env ? env->PluginFolder() + "Config/" : std::string();
    std::error_code ec;
    const std::string icons = config + "Icons.pdf";
    const std::string fonts = config + "CJKFonts.pdf";
    // The error code overload does not throw when the file is missing or unreadable; the log then
    // simply gets a null path for it. The font file below is treated the same way.
    const bool haveIcons = !config.empty() && std::filesystem::is_regular_file(icons, ec);
    const bool haveFonts = !config.empty() && std::filesystem::is_regular_file(fonts, ec);
    gTrapLog = std::make_unique<PDFLog>(
        FilePath(DBG::tempFolder().c_str()), FilePath(logFolder.c_str()), kLogTitle, kLogVersion,
        logDays, paperA4, GetHostLanguage(), haveIcons ? icons.c_str() : nullptr, false,
        haveFonts ? fonts.c_str() : nullptr);
    return logOn;
}

bool TrapData::CloseProcessingLog() {
    gTrapLog.reset();
    logOn = false;
    return true;
}

// Returns true when the run may go on, which includes having nothing to match: no tool, no
// parameters, no conversion asked for or no untrapped page.
bool TrapData::ColorMatchPages(PDFTool* tool, int first, int last) {
    CmmPara* para = colorMatching_.get();
    if (!tool || !para)
        return true;
    // Said while the default matching stands in unchanged for the refused set.
    if (!colourSetFault_.empty() && colourSetStandIn_ && para->isEqual(*colourSetStandIn_) &&
        tool->getInfo())
        tool->getInfo()->addMessageUTF8(
            kInfoWarning, KeySetCheck::kRefusedCode,
            KeySetCheck::refusal(TrapData::kColourSetFile,
                                 colourSetFault_ + "; the default colour matching is used")
                .c_str(),
            kInfoAddNew);
    // Without an output profile, a spot map or an ignored colour kind there is nothing to convert,
    // and the pages stay untouched.
    if (!para->profileNameOf(CmmPara::kOutput) && !para->spotMap && !para->ignoreCMYK &&
        !para->ignoreRGB && !para->ignoreGray)
        return true;
    // Trapped pages are trimmed from both ends only. In pages 2 to 6 with 2, 3 and 6 trapped, 4
    // and 5 remain; a trapped page between untrapped ones stays in the range. If all are trapped
    // the range becomes empty.
    while (first <= last && tool->isPageTrapped(first))
        ++first;
    while (last >= first && tool->isPageTrapped(last))
        --last;
    if (first > last)
        return true;
    // The status line must be taken off again by removeLine below, so no return may be placed
    // between the two.
    addLine(kReportStatus, uiText("IDS_CMM_Run"));
    AnyInfo* info = tool->getInfo();
    PDFColMatch matcher(tool->getPDDoc(), tool->getTempFolder(), info, tool->getAbort(),
                        tool->getProgress(), tool->getResourceFolder());
    int32_t used = 0;
    // An error in the message list counts as failure even when the matcher itself reports success.
    const bool ok = matcher.run(para, &used, first, last, kTrapSpotMappingSwitches, nullptr, 0) &&
                    !(info && info->hasErrors());
    reserveContentBuffer(0xA00000);
    removeLine();
    ShowMessages({});
    return ok;
}

bool TrapData::PrepareTrapping(PDFTool* tool, int first, int last) {
    if (!tool)
        return true;
    // Results 0 and 2 need no flattening. Result 3 has the marks taken out of the way first, and
    // they are assigned again after the flattening if there were any.
    const int layers = tool->findVDPMarksOCG();
    if (layers == 0 || layers == 2)
        return true;
    // Equal messages are merged, so calling this for several intervals does not repeat the
    // warning.
    tool->getInfo()->addMessage(kInfoWarning, 226, nullptr, kInfoMergeEqual);
    const int setAside = layers == 3 ? tool->removeVDPMarksOCG() : 0;
    const int pages = tool->numPages();
    // The whole document is flattened in one call, a part of it page by page: of 10 pages, 0 to 9
    // takes the first way and 0 to 8 the second. The loop also keeps to pages that exist.
    if (first <= 0 && last >= pages - 1) {
        int32_t count = 0;
        tool->flattenOptionalContent(PDFTool::LayerPages::AsPrinted, &count, tool->getProgress(),
                                     tool->getAbort());
    } else {
        for (int p = std::max(first, 0); p <= last && p < pages; ++p)
            tool->flattenPageOC(p);
    }
    if (setAside > 0)
        tool->assignVDPMarksOCGAll();
    ShowMessages({});
    return true;
}

// Without a path the bound tool is returned and opened stays empty; with one, opened owns the new
// tool and the result is valid only as long as it lives. Callers tell the two cases apart by
// opened. Null means there is nothing to work on.
PDFTrap* TrapData::OpenFileTool(const char* path, PageRange& selection, FileRange keepSelection,
                                std::unique_ptr<PDFTrap>& opened) {
    opened.reset();
    if (!path || !*path)
        return tool_.get();
    if (!context_)
        return nullptr;
    if (context_->reportList)
        context_->reportList->AddNarrowText(kReportStatus, trapFileName(path), ReportRepeat::Add);
    AnyInfo* info = context_->info();
    auto tool = std::make_unique<PDFTrap>(FilePath(path), FilePath(),
                                          FilePath(DBG::tempFolder().c_str()), info, nullptr,
                                          nullptr, FilePath(ResourceFolder().c_str()));
    // A failed opening shows only in the message list, which the new tool shares with the context.
    if (info->hasErrors()) {
        ShowMessages({});
        return nullptr;
    }
    // A kept selection is fitted to the page count of this file; otherwise it is set up anew for
    // it.
    if (keepSelection == FileRange::SelectionKept)
        selection.setNumPages(tool->numPages());
    else
        selection.reset(tool->numPages(), 0);
    // Messages left from the opening are dropped, so that the list starts empty for the work
    // itself.
    info->clear();
    opened = std::move(tool);
    return opened.get();
}

bool TrapData::untrapPage(PDFTrap& tool, int page, bool ownDocument) {
    // The current page number belongs to the bound document, so it means nothing for a file opened
    // by path.
    const bool current = ownDocument && page == range_.current();
    const bool ok =
        tool.removeTraps(page, current ? PDFTrap::Removal::Interactive : PDFTrap::Removal::Quiet);
    // The messages name the page as the user counts it, from 1.
    if (context_ && context_->info()->count() > 0)
        ShowMessages({.page = page + 1});
    return ok;
}

// The phases run in a fixed order: old traps are removed if asked for, layers flattened, colours
// matched, pages trapped, and a file is saved at the end. A refused run returns false, while an
// allowed run with no selected pages returns true.
bool TrapData::Run(const char* path, AnyProgress* progress, AnyAbort* abort,
                   FileRange keepSelection) {
    // The work is done on a copy, as OpenFileTool fits the selection to the file and the user's
    // own range must stay as it is.
    PageRange selection = range_;
    LoadColorTable();
    const char* title = annotations ? kLogTitle : nullptr;
    std::unique_ptr<PDFTrap> opened;
    PDFTrap* tool = OpenFileTool(path, selection, keepSelection, opened);
    const bool onFile = opened != nullptr;
    // The current set is read only when none is loaded yet and its index is within the list of
    // names.
    if (!setColors_ && currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size()))
        loadTrapSet(GetSettingsPath(), setColors_, setParams_);
    // A damaged page refuses the run before any page is changed.
    const bool mayRun = tool && context_ && CheckRun(tool) && setColors_ && setParams_ &&
                        tool->checkPagesRead(selection);
    if (logOn && !gTrapLog)
        OpenProcessingLog();
    if (gTrapLog && tool) {
        const std::string setName = isFromPdfSet() ? uiText("IDS_FromFile") : GetCurrentSetName();
        const std::string text = uiText("IDS_STAT_LOCAL_SET") + ": " + setName;
        // The log entry opened here is closed by writeEnd at the bottom, also for a refused run.
        // The context holds the log only between the two.
        gTrapLog->writeStart(tool->getPDDoc(), text.c_str());
        if (context_)
            context_->processingLog = gTrapLog.get();
    }
    bool result = mayRun;
    if (mayRun && selection.count() > 0) {
        // A run that traps nothing (its pages hold their traps) leaves the document's objects
        // as they were, the spaces its spot mapping named anew among them.
        UnwrittenRun unwritten(tool->getPDDoc());
        // The pages are listed once so that the later loops can share the index with the array of
        // trapped states.
        std::vector<int> pages;
        for (int32_t p = selection.first(); p >= 0 && p < selection.pageCount();
             p = selection.nextPage(p))
            pages.push_back(p);
        std::unique_ptr<AnyAbort> ownAbort;
        std::unique_ptr<AnyProgress> ownProgress;
        // For the bound document the caller's progress and abort objects are replaced by own ones,
        // which live only to the end of this block.
        if (!onFile) {
            context_->ClearMessageList();
            ownAbort.reset(context_->CreateAbort());
            ownProgress.reset(context_->CreateProgress());
            abort = ownAbort.get();
            progress = ownProgress.get();
        }
        tool->setProgress(progress);
        tool->setAbort(abort);
        // Pages untrapped here get their traps back when the colour matching fails.
        std::vector<TrapUntrapBackup> kept;
        std::vector<bool> trapped(pages.size(), false);
        // Read before any page is untrapped, because the page backups do not cover this state of
        // the document.
        const int32_t trappedState = tool->getTrapped();
        {
            // Each page untrapped asks what the other pages hold: read once for them all.
            PageReachRun reach(*tool);
            for (size_t k = 0; k < pages.size(); ++k) {
                trapped[k] = tool->isPageTrapped(pages[k]);
                // A sheet whose placed forms hold their traps is passed over, as the batch
                // command passes over it.
                if (!removeTrapsFirst && !trapped[k])
                    trapped[k] = tool->isSheetTrapped(pages[k]);
                if (!removeTrapsFirst || !trapped[k])
                    continue;
                // Only the bound document needs backups: a file is written after a successful run
                // alone, so a failed one leaves it on disk as it was.
                if (!onFile)
                    kept.emplace_back(tool->getPDDoc(), pages[k]);
                reach.pageDone(pages[k]);
                // A page whose traps could not be removed still counts as trapped, and the
                // trapping loop then leaves it out.
                trapped[k] = !untrapPage(*tool, pages[k], !onFile);
                reach.pageDone(pages[k]);
            }
        }
        bool matched = true;
        const std::vector<std::pair<int, int>> intervals = trapRunIntervals(selection);
        // All intervals are flattened before the first is matched. The matching stops at the first
        // interval that fails.
        for (const auto& [a, b] : intervals)
            PrepareTrapping(tool, a, b);
        for (size_t i = 0; i < intervals.size() && matched; ++i)
            matched = ColorMatchPages(tool, intervals[i].first, intervals[i].second);
        // Pages get their contents back first, then the document its trapped state, and that only
        // if a page was really untrapped. The trapping loop is skipped, but the cleanup below
        // still runs.
        if (!matched) {
            for (TrapUntrapBackup& b : kept)
                b.restore();
            if (!kept.empty())
                tool->setTrapped(trappedState);
            result = false;
        }
        const int32_t begin = progress ? progress->spanBegin : 0;
        const int32_t end = progress ? progress->spanEnd : 100;
        const int count = static_cast<int>(pages.size());
        // The pages go one by one, as the batch command takes them: what the other pages hold
        // is read once, not again for every page.
        PageReachRun reach(*tool);
        for (int k = 0; k < count && matched && result && !trapRunAborted(abort); ++k) {
            const int page = pages[static_cast<size_t>(k)];
            if (k > 0)
                reach.pageDone(pages[static_cast<size_t>(k - 1)]);
            reach.pageDone(page);
            if (progress) {
                // Each page gets its share of the caller's span. With 0 to 100 and four pages, the
                // second runs from 25 to 50; the end of one page is the start of the next, so
                // rounding leaves no gaps.
                progress->spanBegin = begin + (end - begin) * k / count;
                progress->spanEnd = begin + (end - begin) * (k + 1) / count;
            }
            addLine(kReportStatus, uiText("IDS_Trap_Run"));
            // The page is asked again because the array was filled before flattening, matching and
            // the trapping of earlier pages.
            if (!trapped[static_cast<size_t>(k)] && !tool->isPageTrapped(page)) {
                // The table is fitted to what the page itself uses (its process inks with it),
                // as the batch command fits it: the scanned ink list leaves out process inks a
                // page does not paint, and the traps would then be painted in another space.
                TrapColor colors(*setColors_);
                tool->fillTrapColorFromPage(colors, page);
                // Fonts are checked on every page, as the batch command checks them; the host
                // redraws its view of the page the user looks at.
                const bool current = !onFile && page == range_.current();
                const bool ok =
                    tool->runWithSet(&colors, setParams_.get(), page, PDFTrap::FontCheck::Checked,
                                     current ? PageViews::Redrawn : PageViews::Kept, title);
                if (!ok || tool->getInfo()->hasErrors())
                    result = false;
            }
            removeLine();
            ShowMessages({.page = page + 1});
        }
        if (progress) {
            progress->spanBegin = begin;
            progress->spanEnd = end;
            progress->setProgress(end);
        }
        // The tool must let go of these pointers before the objects made above are destroyed at
        // the end of the block.
        tool->setProgress(nullptr);
        tool->setAbort(nullptr);
        // Comes before the save, so that the file is written in the state this leaves.
        unwritten.finish();
        // A file is written over its own path only when every step went through; after a failure
        // or an error message it stays unchanged on disk.
        if (onFile && result && !tool->getInfo()->hasErrors()) {
            tool->setTargetPath(FilePath(path));
            result = tool->save(PDFTool::Save::Full) && result;
        }
        ShowMessages({});
    } else if (!mayRun) {
        // For the bound document the list is cleared after showing; for a file run it is kept.
        ShowMessages({.clearList = !onFile});
    }
    if (gTrapLog && tool) {
        gTrapLog->writeEnd(BatchLog::LogPage::Continued, nullptr);
        if (context_)
            context_->processingLog = nullptr;
    }
    return result;
}

// A negative count is taken as zero, which gives an empty list. The result of each run is not
// passed on; what went wrong shows in the messages.
void TrapData::RunFiles(const char* const* paths, int count, FileRange keepSelection) {
    RunEachFile(std::vector<std::string>(paths, paths + std::max(count, 0)),
                [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
                    Run(path, progress, abort, keepSelection);
                });
}

// Works through the selected pages that hold traps and skips the rest. A failure on one page makes
// the result false but does not stop the others.
bool TrapData::RemoveTraps(const char* path, FileRange keepSelection) {
    PageRange selection = range_;
    std::unique_ptr<PDFTrap> opened;
    PDFTrap* tool = OpenFileTool(path, selection, keepSelection, opened);
    const bool onFile = opened != nullptr;
    if (!tool || !context_ || !CheckRun(tool)) {
        ShowMessages({.clearList = !onFile});
        return false;
    }
    bool ok = true;
    PageReachRun reach(*tool);
    for (int32_t p = selection.first(); p >= 0 && p < selection.pageCount();
         p = selection.nextPage(p)) {
        if (!tool->isPageTrapped(p))
            continue;
        int32_t version = 0, layers = 0;
        // Trap information that cannot be read although trap contents are saved marks the result
        // as failed; the removal is tried all the same.
        if (!tool->readTrapInfo(p, &version, &layers) && tool->hasSavedTrapContents(p))
            ok = false;
        reach.pageDone(p);
        if (!untrapPage(*tool, p, !onFile))
            ok = false;
        reach.pageDone(p);
    }
    if (onFile) {
        if (!tool->getInfo()->hasErrors()) {
            tool->setTargetPath(FilePath(path));
            // The save stands first in the condition, so it runs even when a page failed before;
            // the failure stays in the result. Only errors in the message list keep the file from
            // being written.
            ok = tool->save(PDFTool::Save::Full) && ok;
        } else {
            ok = false;
        }
    } else if (isFromPdfSet() && !IsCurrentPageTrapped()) {
        SelectSet(storedSetIndex());
    }
    // The closing message appears only when every page was handled and, for a file, the save
    // succeeded.
    if (ok)
        context_->info()->addMessage(kInfoInformation, AnyInfo::kCodeKeyText,
                                     "IDS_TRAP_INFO_REMOVE", kInfoAddNew);
    ShowMessages({});
    return ok;
}

// The removal takes no progress or abort object, so those offered for each file are left unused.
void TrapData::RemoveTrapsFiles(const char* const* paths, int count, FileRange keepSelection) {
    RunEachFile(
        std::vector<std::string>(paths, paths + std::max(count, 0)),
        [&](const char* path, AnyProgress*, AnyAbort*) { RemoveTraps(path, keepSelection); });
}
