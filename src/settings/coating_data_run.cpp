// The coating tool's model: the engine and the contents history of the current page, coating
// forms made and removed on the bound document or on files, forms from a separation, templates,
// undo and redo.
#include "settings/coating_data.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_path.h"
#include "coating/varnish_handler.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/contents_history.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/unwritten_run.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"
#include "view/polygon_editor.h"

namespace {

constexpr int32_t kCoatHistoryDepth = 10;
// Room for the name of the coating ink a template brings.
constexpr size_t kCoatInkNameSize = 128;

// The selection is exactly the current page: the only case the page's history can record.
bool coatOnlyCurrentPage(const PageRange& range) {
    // The second test catches another kind of selection that comes down to the same page: first,
    // current and last all 4 with a count of 1 pass, while pages 4 to 5 fail on the count.
    return range.mode() == PageRange::kCurrentPage ||
           (range.count() == 1 && range.first() == range.current() &&
            range.last() == range.current());
}

} // namespace

// Engine and history go together because makeEngine creates both for one page. hovered_ is cleared
// with them, so no hovered item is carried over to the next engine.
void CoatingData::dropEngine() {
    hovered_ = nullptr;
    history_.reset();
    Object::Release(engine_);
    engine_ = nullptr;
}

// Rebuilds the engine and its history for the current page. Without a bound document both stay
// absent, and the other methods test engine_ and history_ for that.
void CoatingData::makeEngine() {
    dropEngine();
    if (!tool_ || !tool_->getPDDoc())
        return;
    // A negative current page, such as -1, falls back to 0, and engine and history get the same
    // index.
    const int32_t page = std::max(range_.current(), 0);
    engine_ = new VarnishHandler(tool_.get(), page, coatingInks_.get());
    history_ = std::make_unique<ContentsHistory>(tool_.get(), page, kCoatHistoryDepth);
}

// The polygon is cancelled before the page moves, while the page it was drawn on is still current.
// A changed page rebuilds the engine only if there was one; the history is new then too, so undo
// does not reach back across a page change.
bool CoatingData::SetCurrentPage(int n) {
    EndPolygon(EditEnd::Cancelled);
    const bool changed = DialogData::SetCurrentPage(n);
    if (changed && tool_ && engine_)
        makeEngine();
    return changed;
}

// Exactly 1 takes the singular text; 0 and 5 both take the one for several. The number is passed
// along in either case.
void CoatingData::ShowFormCount(FormsCount what, int32_t count) {
    if (!context_ || !context_->reportList)
        return;
    const bool created = what == FormsCount::Created;
    const char* one = created ? "IDS_VarnObjCreated" : "IDS_VarnObjRemoved";
    const char* many = created ? "IDS_VarnObjCreatedN" : "IDS_VarnObjRemovedN";
    context_->reportList->AddMessage(kReportInfo, count == 1 ? one : many,
                                     std::to_string(count).c_str());
}

// Both creating and removing run through here: open the document, check it, choose an engine, take
// a snapshot if the history can record the run, let the engine work, then close and report. A
// refused run skips the whole middle part and reports 0 forms.
int32_t CoatingData::runForms(const char* file, AnyProgress* progress, AnyAbort* abort,
                              FileRange keepRange, FormsRun forms) {
    const bool remove = forms == FormsRun::Remove;
    // The run works on a copy, so range_ keeps the user's choice whatever the opened document
    // needs.
    PageRange range(range_);
    std::unique_ptr<PDFToolX> opened;
    PDFTool* run = OpenRunDocument(file, range, keepRange, opened);
    // The documents themselves are compared, not the file argument. A foreign run must not touch
    // engine_ or take a snapshot, since both belong to the bound document.
    const bool foreign = run && (!tool_ || run->getPDDoc() != tool_->getPDDoc());
    SColor* ink = currentInk();
    int32_t result = 0;
    // A damaged page refuses the run before any page is coated.
    if (run && context_ && CheckRun(run) && ink && range.count() > 0 &&
        run->checkPagesRead(range)) {
        OwnRunFeedback own;
        // Without a file there is no caller that brings progress and abort for each file, so the
        // run takes its own from the context.
        if (!file) {
            own.take(*context_, abort, progress);
            if (!remove && context_->reportList)
                context_->reportList->AddMessage(kReportStatus, "IDS_MSG_ParaApply", nullptr);
        }
        // The bound engine is used when it fits; a foreign document, or a model without an engine,
        // gets one that lives for this run. It shares coatingInks_ and is released at the end of
        // this block, before the opened document is.
        ObjRef<VarnishHandler> temporary;
        VarnishHandler* engine = foreign ? nullptr : engine_;
        if (!engine) {
            temporary = ObjRef<VarnishHandler>::adopt(new VarnishHandler(
                run, foreign ? 0 : std::max(range.current(), 0), coatingInks_.get()));
            engine = temporary.get();
        }
        // Three conditions must hold: there is a history, the document is the bound one, and the
        // range is just the current page. closeRun gets the same flag, so a snapshot taken here is
        // also pushed or dropped there.
        const bool snapshot = history_ && !foreign && coatOnlyCurrentPage(range);
        if (snapshot)
            history_->snapshot(remove ? ink->getName() : nullptr);
        double changed[4] = {0, 0, 0, 0};
        // A run that coats or removes nothing leaves the document as it read it.
        std::optional<UnwrittenRun> unwritten(std::in_place, run->getPDDoc());
        if (remove) {
            result = engine->removeCoatingRange(range, ink, progress, abort, changed);
        } else {
            VarnishHandler::CoatingParams p;
            p.ink = ink;
            // The settings hold ten-thousandths, the engine takes fractions: 2500 becomes 0.25 and
            // 10000 becomes 1.0. The two limits below are scaled alike.
            p.tint = amount / 10000.0;
            p.boxName = GetPageBoxName();
            p.kinds = ObjectFlags();
            p.filter = separation_.c_str();
            p.lower = minimum / 10000.0;
            p.upper = maximum / 10000.0;
            p.width = SpreadValue();
            p.roundJoin = roundJoins;
            result = engine->createCoatingRange(range, p, progress, abort,
                                                VarnishHandler::Existing::Kept, changed);
        }
        // This must come before the document is saved or closed, because it ends the UnwrittenRun
        // that watches it.
        closeRun(unwritten, result, snapshot, changed);
        // A temporary engine means the ink did not go through the bound engine, so the ink list of
        // the document is left alone. The contains test keeps a second run from entering the same
        // name twice.
        if (!temporary && documentInks_ && !documentInks_->contains(ink->getName()))
            documentInks_->add(ink, SColTable::InkEntry::Copied);
        if (!file && context_->reportList)
            context_->reportList->RemoveLastMessages(1);
        // An error reported during the run keeps the file on disk as it was.
        if (foreign && opened && !context_->info()->hasErrors())
            opened->save(PDFTool::Save::Full);
    }
    opened.reset();
    // The messages go out first because clearing the list afterwards would wipe the count. Runs on
    // files do not clear it, so the results of several files add up in one list.
    ShowMessages({.clearList = file == nullptr});
    ShowFormCount(remove ? FormsCount::Removed : FormsCount::Created, result);
    return result;
}

int32_t CoatingData::CreateForms(const char* file, AnyProgress* progress, AnyAbort* abort,
                                 FileRange keepRange) {
    return runForms(file, progress, abort, keepRange, FormsRun::Create);
}

int32_t CoatingData::RemoveForms(const char* file, AnyProgress* progress, AnyAbort* abort,
                                 FileRange keepRange) {
    return runForms(file, progress, abort, keepRange, FormsRun::Remove);
}

int32_t CoatingData::CreateFormsInFiles(const std::vector<std::string>& files,
                                        FileRange keepRange) {
    int32_t total = 0;
    // Each file is a full run with its own report; the counts are summed here, and a refused file
    // adds 0.
    RunEachFile(files, [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
        total += CreateForms(path, progress, abort, keepRange);
    });
    return total;
}

int32_t CoatingData::RemoveFormsInFiles(const std::vector<std::string>& files,
                                        FileRange keepRange) {
    int32_t total = 0;
    RunEachFile(files, [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
        total += RemoveForms(path, progress, abort, keepRange);
    });
    return total;
}

// Ends what the run began, in a fixed order: first the unwritten state, then the history. A run
// that took a snapshot must pass here so that the snapshot is either kept or dropped. A run
// without one empties the history, as its older steps know nothing of what came since.
void CoatingData::closeRun(std::optional<UnwrittenRun>& unwritten, int32_t result, bool snapshot,
                           const double changed[4]) {
    // Must be said before the reset below, which destroys the object that is told.
    if (result == 0)
        unwritten->madeNothing();
    unwritten.reset();
    if (snapshot)
        history_->push(result == 0 ? ContentsHistory::Snapshot::Drop
                                   : ContentsHistory::Snapshot::Keep,
                       changed);
    else if (history_)
        history_->clear();
}

// Makes the forms from the separation named by separation_, so an empty name is refused like a
// missing engine or ink. Unlike runForms it works on the bound document and engine only.
int32_t CoatingData::CreateBoxForms(bool invert) {
    SColor* ink = currentInk();
    if (!context_ || !tool_ || !engine_ || !CheckRun(nullptr) || !ink || separation_.empty()) {
        ShowMessages({.clearList = true});
        ShowFormCount(FormsCount::Created, 0);
        return 0;
    }
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    const bool snapshot = history_ && coatOnlyCurrentPage(range_);
    if (snapshot)
        history_->snapshot(ink->getName());
    double changed[4] = {0, 0, 0, 0};
    std::optional<UnwrittenRun> unwritten(std::in_place, tool_->getPDDoc());
    const int32_t result = engine_->createCoatingFromInkRange(
        range_, ink, GetPageBoxName(), separation_.c_str(), progress.get(), abort.get(),
        invert ? VarnishHandler::InkTints::Inverted : VarnishHandler::InkTints::Copied, changed);
    closeRun(unwritten, result, snapshot, changed);
    if (documentInks_ && !documentInks_->contains(ink->getName()))
        documentInks_->add(ink, SColTable::InkEntry::Copied);
    ShowMessages({.clearList = true});
    ShowFormCount(FormsCount::Created, result);
    return result;
}

// Merges the template's coating into the chosen pages, then takes over its inks and selects the
// ink it brought. The template becomes the current one only after a successful merge.
bool CoatingData::LoadTemplate(const char* folder, const char* file) {
    if (!folder || !file || !context_ || !tool_ || !engine_ || !CheckRun(nullptr)) {
        ShowMessages({.clearList = true});
        return false;
    }
    const std::string path = TemplatePath(folder, file);
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    // Starts empty, so a template that names no ink leaves the present choice as it is.
    char inkName[kCoatInkNameSize] = "";
    std::optional<UnwrittenRun> unwritten(std::in_place, tool_->getPDDoc());
    const bool ok =
        engine_->mergeCoatingFile(path.c_str(), range_.first(), range_.last(), range_.mode(),
                                  inkName, sizeof inkName, progress.get(), abort.get());
    unwritten.reset();
    if (ok) {
        // The inks are merged before the selection below, which looks the new name up in
        // coatingInks_.
        coatingInks_->merge(*engine_->inks(), SColTable::Merged::All);
        coatingInks_->sort();
        if (documentInks_)
            documentInks_->merge(*engine_->inks(), SColTable::Merged::All);
        if (*inkName && coatingInks_->contains(inkName))
            SetCoatingInk(inkName);
        SetTemplate(folder, file);
    }
    // Cleared even after a failed merge, since the merge is not recorded as a step and may have
    // got part of the way.
    if (history_)
        history_->clear();
    ShowMessages({.clearList = true});
    return ok;
}

// Exports the current ink's coating from the chosen pages to the template file. It opens no
// UnwrittenRun and leaves the history as it is, as it makes no step to undo.
bool CoatingData::SaveTemplate(const char* folder, const char* file) {
    SColor* ink = currentInk();
    if (!folder || !file || !context_ || !tool_ || !engine_ || !ink || !CheckRun(nullptr)) {
        ShowMessages({.clearList = true});
        return false;
    }
    const std::string path = TemplatePath(folder, file);
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    const bool ok =
        engine_->exportCoatingSeparation(path.c_str(), range_.first(), range_.last(), range_.mode(),
                                         ink, progress.get(), abort.get());
    if (ok)
        SetTemplate(folder, file);
    ShowMessages({.clearList = true});
    return ok;
}

// Undo and redo differ in one call. After a step the engine lets go of its pages, because what it
// read from them is from before the contents were put back.
bool CoatingData::stepHistory(HistoryStep step) {
    if (!history_ ||
        !(step == HistoryStep::Undo ? history_->undo(pageView_) : history_->redo(pageView_)))
        return false;
    if (engine_)
        engine_->releasePages();
    return true;
}

bool CoatingData::Undo() {
    return stepHistory(HistoryStep::Undo);
}

bool CoatingData::Redo() {
    return stepHistory(HistoryStep::Redo);
}

// Without an engine there is no history either, and the answer is false.
bool CoatingData::CanUndo() const {
    return history_ && history_->canUndo();
}

bool CoatingData::CanRedo() const {
    return history_ && history_->canRedo();
}
