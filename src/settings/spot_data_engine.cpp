// SpotData with its engine: the binding of the document (document object, record tree, engine,
// undo store of picked objects), the sets and the table the engine works on, the page
// selection handed to it, the runs on the document and on files, the row edits, the picked
// objects and the conversion of the tables to an output profile.
#include "settings/spot_data.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/obj_rect.h"
#include "base/file_path.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/profile_services.h"
#include "settings/selection_history.h"
#include "settings/spot_handler.h"
#include "toolui/ink_set_names.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/page.h"

namespace {

// The number of picked-object changes passed to the undo store as its capacity.
constexpr int kSpotHistoryCapacity = 10;
constexpr uint16_t kSpotSetWriteError = 57;
constexpr uint16_t kSpotPoolMissing = 52;
constexpr uint16_t kSpotImageChanged = 1004;
constexpr uint16_t kSpotShadingChanged = 1005;

} // namespace

PDFTool* SpotData::GetPDFTool() const {
    // Null before a document is attached and after it is detached. Ownership stays with SpotData,
    // so the pointer must not be kept past DetachDocument().
    return tool_.get();
}

// Maps a set index to its table file. An index that is neither the local table nor a listed set,
// such as kNoSet, gives an empty path, which SelectSet() turns into "load no file".
std::string SpotData::tablePathOf(int index) const {
    if (index == kLocalTable)
        return GetLocalTablePath();
    if (index >= 0 && index < static_cast<int>(setNames_.size()))
        return SetFilePath(setNames_[size_t(index)]);
    return std::string();
}

void SpotData::engineStatus(StatusLine line) {
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (!list)
        return;
    if (line == StatusLine::Shown)
        list->AddNarrowText(kReportStatus, "IDS_SpotRescan", ReportRepeat::Add);
    else
        list->RemoveLastMessages(1);
}

// ---- binding ----

bool SpotData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    // The base class binds the view first, because doc_ is used to make the tool. Tool and engine
    // are built only if there is no tool yet; a repeated call goes straight on to the run check.
    const bool attached = DialogData::AttachDocument(context, documentView);
    ColorBookList* books = LoadColorTable();
    if (attached && !tool_ && context_) {
        context_->toolCode = 1;
        tool_ = std::make_unique<PDFColMatch>(AVDocGetPDDoc(doc_),
                                              FilePath(DBG::tempFolder().c_str()),
                                              context_->info(), nullptr, nullptr,
                                              FilePath(ResourceFolder().c_str()));
        // The return value sizes the page range, so the range must be set up before it is copied
        // into the engine below.
        const int32_t n = TakeNewTool(*tool_);
        InitPageRange(n);
        const std::string table = tablePathOf(currentSet_);
        engineStatus(StatusLine::Shown);
        // The engine receives bare pointers to the tool, the books and the local table, and a copy
        // of the page range. Later changes to range_ reach it only through setPageRange() or
        // setPages().
        engine_ = ObjRef<SpotHandler>::adopt(new SpotHandler(
            tool_.get(), books, table.c_str(), PageRange(range_), localTable_.get(),
            recordTree()));
        // Entries in the undo store refer to objects of the earlier document, so an existing store
        // is emptied before it is used again.
        if (history_)
            history_->clear();
        else
            history_ = std::make_unique<SelectionHistory>(kSpotHistoryCapacity);
        engineStatus(StatusLine::Removed);
        ScanColorSpaces();
        if (ConfigFile* settings = GlobalSettings()) {
            const char* pool = nullptr;
            std::error_code ec;
            // A configured pool folder that is missing is a warning, not a reason to refuse the
            // document.
            if (settings->GetString("COL_POOL", &pool) == ConfigFile::kOk && pool && *pool &&
                !std::filesystem::is_directory(pool, ec))
                context_->info()->addMessage(kInfoWarning, kSpotPoolMissing, pool, kInfoMergeEqual);
        }
    }
    const bool result = attached && CheckRun(nullptr);
    ShowMessages({});
    // This line is added after ShowMessages(), and only when the document is usable. Without a
    // current page, page 0 is checked.
    if (result && tool_ && context_ && context_->reportList &&
        tool_->isPageTrapped(std::max(range_.current(), 0)))
        context_->reportList->AddNarrowText(kReportWarning, "IDS_TRAP_PAGE_EDIT_TRAPPED",
                                            ReportRepeat::Add);
    return result;
}

void SpotData::DetachDocument() {
    // The settings are written while everything is still in place. The engine goes before the tool
    // because it was built on the tool's pointer, and the base class lets go of the document last.
    WriteSettings();
    history_.reset();
    engine_ = ObjRef<SpotHandler>();
    tool_.reset();
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

// Reports the multi-ink DeviceN spaces and, once, the presence of RGB or device-independent
// colour. With a record tree only the pages of the first record are read, otherwise the whole
// document. Nothing in the document is changed.
void SpotData::ScanColorSpaces() {
    if (!tool_ || !context_)
        return;
    AnyInfo* info = context_->info();
    int32_t first = 0, last = tool_->numPages() - 1;
    if (DPartNode* records = recordTree())
        if (DPartNode* record = records->getRecord(0))
            record->getRecordRange(&first, &last);
    bool deviceIndependent = false;
    DURING
    PDDoc doc = tool_->getPDDoc();
    // An empty document gives last = -1 and the loop does not start.
    for (int32_t p = first; p <= last && p >= 0; ++p) {
        PDFCSpaceSet set(20);
        PageHolder page(doc, p);
        set.readPage(page.get(), {});
        for (int i = 0; i < set.count(); ++i) {
            auto* space = dynamic_cast<PDFCSpace*>(set.at(i));
            if (!space)
                continue;
            PDFCSpace base;
            PDFCSpace* s = space;
            // Indexed and Pattern spaces are judged by the space beneath them. base is declared
            // outside the condition because s may point to it for the rest of this pass.
            if ((s->kind() == PDFCSpace::kIndexed || s->kind() == PDFCSpace::kPattern) &&
                s->getAlternate(base))
                s = &base;
            const ASInt32 kind = s->kind();
            if (kind == PDFCSpace::kDeviceN && s->components() > 1 && !s->isProcess()) {
                ASAtom names[PDFCSpace::kMaxComponents] = {};
                if (!s->getColorants(names))
                    continue;
                // The count is capped to the size of the names array before it is used as an index
                // limit.
                const int n = std::min(s->components(), PDFCSpace::kMaxComponents);
                std::string text = "(" + std::to_string(n) + ") ";
                int listed = 0;
                for (int k = 0; k < n; ++k) {
                    // The text stops growing once it has passed 200 characters. With eight
                    // colorants of which five fit, it ends in " + 3"; a short list reads like "(3)
                    // A - B - C".
                    if (text.size() > 200)
                        break;
                    text += ASAtomGetString(names[k]);
                    text += " - ";
                    ++listed;
                }
                // Cuts the trailing " - " left by the last name, three characters.
                if (text.size() >= 3)
                    text.resize(text.size() - 3);
                if (listed < n)
                    text += " + " + std::to_string(n - listed);
                const std::string line =
                    FormatWithText(AppText("IDS_STAT_DEVICEN_USED").c_str(), text.c_str(), 1023);
                info->addMessageUTF8(kInfoInformation, 0, line.c_str(), kInfoMergeEqual);
            } else if (kind == PDFCSpace::kDeviceRGB || kind == PDFCSpace::kCalGray ||
                       kind == PDFCSpace::kCalRGB || kind == PDFCSpace::kLab ||
                       kind == PDFCSpace::kICCBased) {
                // Only noted here, so that many such spaces on many pages lead to a single warning
                // after the loop. An exception during the scan ends it, and what was found until
                // then still counts.
                deviceIndependent = true;
            }
        }
    }
    HANDLER
    END_HANDLER
    if (deviceIndependent)
        info->addMessage(kInfoWarning, 50000, "IDS_STAT_DEV_INDEP", kInfoMergeEqual);
}

// ---- sets ----

bool SpotData::SelectSet(int index) {
    // kNoSet is the lowest index accepted and means working without a set file. A refused index
    // leaves the current set as it was.
    if (!engine_ || index < kNoSet || index >= static_cast<int>(setNames_.size())) {
        ShowMessages({.clearList = true});
        return false;
    }
    // Edits to the local table are stored before the selection moves away, while currentSet_ still
    // names it.
    if (currentSet_ == kLocalTable)
        WriteSettings();
    currentSet_ = index;
    const std::string path = tablePathOf(index);
    // The local table is passed along for each choice; a null path tells the engine that there is
    // no set file to load.
    engine_->loadTable(path.empty() ? nullptr : path.c_str(), localTable_.get());
    ShowMessages({.clearList = true});
    return true;
}

// Unlike SelectSet(), this loads nothing: it selects the named set through the base class and then
// saves the engine's present table into that set's file.
bool SpotData::SelectSetByName(const char* name) {
    if (!engine_ || !DialogData::SelectSetByName(name)) {
        ShowMessages({.clearList = true});
        return false;
    }
    // The local table and "no set" have no set file to save to, so the selection alone is the
    // result.
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return true;
    const std::string path = tablePathOf(currentSet_);
    if (!engine_->saveTable(path.c_str())) {
        if (context_)
            context_->info()->addMessage(kInfoError, kSpotSetWriteError, path.c_str(),
                                         kInfoMergeEqual);
        ShowMessages({.clearList = true});
        return false;
    }
    return true;
}

bool SpotData::ResetTable() {
    // Only the local table is emptied and stored. With a named set selected, its file stays
    // untouched and just the engine goes back to a table without a file.
    if (currentSet_ == kLocalTable) {
        editLocalTable()->clear();
        WriteSettings();
    }
    if (engine_)
        engine_->loadTable(nullptr, localTable_.get());
    ShowMessages({.clearList = true});
    return true;
}

// ---- page selection ----

bool SpotData::SetPageRangeText(const char* text) {
    // The base class checks and stores the selection first. A refused text leaves the engine on
    // its present pages and skips the rescan.
    if (!DialogData::SetPageRangeText(text))
        return false;
    if (engine_) {
        engineStatus(StatusLine::Shown);
        engine_->setPageRange(range_);
        engineStatus(StatusLine::Removed);
    }
    return true;
}

bool SpotData::SetPageRangeMode(int mode) {
    if (!DialogData::SetPageRangeMode(mode))
        return false;
    if (engine_) {
        engineStatus(StatusLine::Shown);
        engine_->setPageRange(PageRange(range_));
        engineStatus(StatusLine::Removed);
    }
    return true;
}

bool SpotData::SetPageInterval(int first, int last) {
    if (!DialogData::SetPageInterval(first, last))
        return false;
    // While the current-page mode is on, the engine works on that single page, so a new interval
    // does not start a rescan.
    if (engine_ && range_.mode() != PageRange::kCurrentPage) {
        engineStatus(StatusLine::Shown);
        engine_->setPageRange(PageRange(range_));
        engineStatus(StatusLine::Removed);
    }
    return true;
}

bool SpotData::SetCurrentPage(int n) {
    if (!DialogData::SetCurrentPage(n))
        return false;
    if (engine_) {
        // The engine's working page belongs to the page being left, so it is released in every
        // mode; the rescan below is needed only when the selection follows the current page.
        engine_->releasePage();
        if (range_.mode() == PageRange::kCurrentPage) {
            engineStatus(StatusLine::Shown);
            engine_->setPages(range_.current(), range_.current());
            // The stored object changes belong to the page just left, so they cannot be undone
            // from the new one.
            if (history_)
                history_->clear();
            engineStatus(StatusLine::Removed);
        }
    }
    return true;
}

// Master data decides which books apply. The engine is given the result of LoadColorTable() even
// if the base class reports failure, so both keep working with the same list.
bool SpotData::SetMasterDataServer(const char* name) {
    const bool ok = DialogData::SetMasterDataServer(name);
    if (engine_)
        engine_->setColorBooks(LoadColorTable());
    return ok;
}

bool SpotData::SetMasterDataUse(bool flag) {
    const bool ok = DialogData::SetMasterDataUse(flag);
    if (engine_)
        engine_->setColorBooks(LoadColorTable());
    return ok;
}

void SpotData::SetColorPoolFolder(const char* path) {
    DialogData::SetColorPoolFolder(path);
    if (engine_)
        engine_->setColorBooks(LoadColorTable());
}

bool SpotData::ReloadColorBooks() {
    if (!engine_)
        return false;
    ColorBookList* books = LoadColorTable();
    // An unchanged list pointer means the engine already holds the books and only has to evaluate
    // its rows again; a different pointer has to be handed over.
    if (books == engine_->books())
        engine_->refresh();
    else
        engine_->setColorBooks(books);
    return true;
}

// ---- runs ----

PDFColMatch* SpotData::OpenRunTool(const char* file, PageRange& range, FileRange keepRange,
                                   std::unique_ptr<PDFColMatch>& opened) {
    // A null file means the attached document: the result is then borrowed from tool_ and opened
    // stays empty. For a named file opened receives the tool, and range is passed by reference for
    // the opening code to adapt.
    opened.reset();
    if (!file)
        return tool_.get();
    return OpenColorRunFile(file, FilePath(), range, keepRange, opened);
}

// Applies the colours to the attached document (file null) or to a file. The attached document
// uses the long-lived engine, while another document gets a temporary one. The page range is a
// copy, so adapting it to a file leaves the dialog's selection alone.
bool SpotData::Run(const char* file, AnyProgress* progress, AnyAbort* abort, FileRange keepRange,
                   RunKind kind) {
    const bool multicolor = kind == RunKind::Multicolor;
    PageRange range(range_);
    std::unique_ptr<PDFColMatch> opened;
    PDFColMatch* document = OpenRunTool(file, range, keepRange, opened);
    // Documents are compared, not paths: a file that turns out to be the attached document is run
    // through the existing engine and is not saved here.
    const bool foreign = document && (!tool_ || document->getPDDoc() != tool_->getPDDoc());
    bool result = false;
    // A damaged page refuses the run before any page is changed.
    if (document && context_ && CheckRun(document) && document->checkPagesRead(range)) {
        // An empty selection is a success with nothing to do.
        if (range.count() <= 0) {
            result = true;
        } else {
            // Declared outside the condition so that it lives to the end of the run; it is filled
            // only for a run on the attached document.
            OwnRunFeedback own;
            if (!file) {
                own.take(*context_, abort, progress);
                if (context_->reportList)
                    context_->reportList->AddNarrowText(kReportStatus, "IDS_MSG_ParaApply",
                                                        ReportRepeat::Add);
            }
            ObjRef<SpotHandler> temporary;
            SpotHandler* engine = engine_.get();
            if (foreign || !engine) {
                // With an engine at hand its copy carries the present table over to the other
                // document. Without one, a new engine is built from the current set's file and the
                // local table.
                if (engine)
                    temporary = ObjRef<SpotHandler>::adopt(new SpotHandler(*engine, document,
                                                                           range));
                else
                    temporary = ObjRef<SpotHandler>::adopt(
                        new SpotHandler(document, LoadColorTable(),
                                        tablePathOf(currentSet_).c_str(), range,
                                        localTable_.get(), nullptr));
                engine = temporary.get();
            }
            // A multicolour run prints the applied recipes on the analysis profile's own inks:
            // into the default CMYK press their extra inks would be lost.
            if (multicolor && !analysis_.profilePath().empty())
                engine->outputProfile = FilePath(analysis_.profilePath().c_str());
            // The flag of this class and the engine's member share a name but differ: here it is a
            // switch, there a folder path. Intent and black point come from the analysis.
            if (spotContainer) {
                engine->spotContainer =
                    FilePath((GetICCProfileFolder() + "SpotcolorContainer/").c_str());
                engine->intent = analysis_.intent;
                engine->blackPoint = analysis_.blackPointCompensation;
            }
            if (temporary) {
                // A further file runs on its own engine; its outcome is in the messages.
                engine->Execute(progress, abort);
                result = true;
            } else {
                // The long-lived engine may still be on another selection, so it gets the run's
                // range before it executes.
                engine->setPageRange(range);
                result = engine->Execute(progress, abort);
            }
            // The engine of the attached document outlives this run. Clearing both paths keeps a
            // later standard run from using this run's profile or container.
            if (spotContainer || multicolor) {
                engine->outputProfile = FilePath();
                engine->spotContainer = FilePath();
            }
            // Die-line documents keep only their separate die-line inks on the pages.
            const SColTable* inks = document->getColorTable();
            if (inks && inks->getCount() > 0 && inks->allHaveType(kColorDieline)) {
                // The pointers are borrowed from the document's colour table, which has to stay
                // unchanged until the filter calls below are finished.
                std::vector<const char*> names;
                for (int i = 0; i < inks->getCount(); ++i) {
                    const SColor* ink = inks->at(i);
                    // Aliases and inks without separate output are left out, so their content is
                    // not on the list of colorants to keep.
                    if (ink->getOutput() == kOutputSeparate && !ink->getAlias() && ink->getName())
                        names.push_back(ink->getName());
                }
                // An empty list must not reach the filter, because there would be no colorant to
                // keep. A selection of several intervals is filtered only after a successful run,
                // a single interval in either case.
                if ((range.intervalCount() == 1 || result) && !names.empty())
                    for (int32_t k = 0; k < range.count(); ++k)
                        document->filterPageContentsInRect(
                            range.pageAt(k), {.keepColorants = true,
                                              .colorantCount = static_cast<int>(names.size()),
                                              .colorants = names.data()});
            }
            // The progress and abort objects may end with this run while the tool of the attached
            // document lives on, so it must not hold on to them.
            document->setProgress(nullptr);
            document->setAbort(nullptr);
            if (!file && context_->reportList)
                context_->reportList->RemoveLastMessages(1);
            // Only a document opened for this run is saved, and not if any error was recorded. The
            // attached document stays open with its changes unsaved.
            if (foreign && opened && !context_->info()->hasErrors())
                result = document->save(PDFTool::Save::Full) && result;
        }
    }
    // Closes the file before the messages are shown. The temporary engine, which used this tool,
    // has already gone out of scope.
    opened.reset();
    ShowMessages({.clearList = file == nullptr});
    // After a run the stored objects may no longer match the pages, so undoing across it is ruled
    // out, even if the run failed.
    if (history_)
        history_->clear();
    return result;
}

void SpotData::RunFiles(const std::vector<std::string>& files, FileRange keepRange) {
    // The result of each run is not looked at, so one failing file does not stop the others from
    // here; failures show up in the messages.
    RunEachFile(files, [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
        Run(path, progress, abort, keepRange, RunKind::Standard);
    });
}

// ---- row edits ----

bool SpotData::ConvertRow(int row, int model) {
    SColor* c = engine_ ? engine_->rowColor(row) : nullptr;
    if (!c)
        return false;
    bool ok = false;
    const SColTable* process = localTable_ ? localTable_->getProcessTable() : nullptr;
    // With a process table, model 8 means assigning its inks. A colour that cannot take them but
    // already has colorants counts as converted; without a process table the model goes to
    // convertTo() like the others.
    if (model == 8 && process)
        ok = c->setColorants(process) || c->getColorants() != nullptr;
    else
        ok = c->convertTo(model);
    // The engine is told even after a failure, so the row is evaluated again in either case.
    engine_->colorChanged(row);
    return ok;
}

bool SpotData::SetRowComponent(int row, int index, double value) {
    SColor* c = engine_ ? engine_->rowColor(row) : nullptr;
    if (!c || index < 0 || index >= SColor::kMaxComponents)
        return false;
    // The components are set as a whole, so the present ones are copied and one is replaced. An
    // index past the colour's own count is accepted up to the array size, with zeros in between.
    double values[SColor::kMaxComponents] = {};
    std::copy(c->getComponents(), c->getComponents() + c->getComponentCount(), values);
    values[index] = value;
    c->setComponents(values);
    engine_->colorChanged(row);
    return true;
}

bool SpotData::SetRowBackground(int row, int index, double value) {
    SColor* c = engine_ ? engine_->rowColor(row) : nullptr;
    const double* block = c ? c->getCMYKBG() : nullptr;
    if (!block || index < 0 || index >= 6)
        return false;
    // Works on a copy, since block points to the colour's own values. The first four go in as an
    // array and the last two as separate arguments: index 5 changes the third argument.
    double values[6];
    std::copy(block, block + 6, values);
    values[index] = value;
    c->setCMYKBG(values, values[4], values[5]);
    engine_->colorChanged(row);
    return true;
}

bool SpotData::ConvertRowCreateColor(int row, int model) {
    SColor* c = engine_ ? engine_->rowColor(row) : nullptr;
    // The create colour hangs on the row's colour and has no row number of its own, so the engine
    // is told about the row that holds it. A row without one returns false.
    SColor* create = c ? c->getCreateColor() : nullptr;
    if (!create)
        return false;
    const bool ok = create->convertTo(model);
    engine_->colorChanged(row);
    return ok;
}

bool SpotData::SetRowCreateComponent(int row, int index, double value) {
    SColor* c = engine_ ? engine_->rowColor(row) : nullptr;
    SColor* create = c ? c->getCreateColor() : nullptr;
    if (!create || index < 0 || index >= SColor::kMaxComponents)
        return false;
    double values[SColor::kMaxComponents] = {};
    std::copy(create->getComponents(), create->getComponents() + create->getComponentCount(),
              values);
    values[index] = value;
    create->setComponents(values);
    engine_->colorChanged(row);
    return true;
}

// ---- picked objects ----

bool SpotData::CanConvertPickedObject() const {
    return engine_ && engine_->canConvertSelection();
}

bool SpotData::ConvertPickedObject() {
    if (!CheckRun(nullptr) || !engine_ || !engine_->pickedLayer()) {
        ShowMessages({.clearList = true});
        return false;
    }
    Layer* layer = engine_->pickedLayer();
    const bool image = layer->isImageLayer();
    // The old object and its colour space are taken before the conversion, because the picked
    // layer may refer to a new object afterwards and undo needs both states.
    const CosObj oldObject = layer->getCosObject();
    const CosObj oldSpace = dictGet(oldObject, "ColorSpace");
    double rect[4] = {0, 0, 0, 0};
    // The box is converted from micrometres to points. It comes with a reference that has to be
    // released here; a layer without a box leaves the rectangle at zeros.
    if (ObjRect* box = layer->getBBox()) {
        const double k = 1.0 / Page::kMicrometresPerPoint;
        rect[0] = box->x0 * k;
        rect[1] = box->y0 * k;
        rect[2] = box->x1 * k;
        rect[3] = box->y1 * k;
        Object::Release(box);
    }
    const bool ok = engine_->convertSelection();
    if (ok) {
        // The layer is fetched again because the conversion may have replaced or dropped it. If
        // none is picked any more, the change stands but cannot be undone.
        if (history_ && engine_->pickedLayer()) {
            const CosObj newObject = engine_->pickedLayer()->getCosObject();
            history_->push(oldObject, oldSpace, newObject, dictGet(newObject, "ColorSpace"),
                           ASAtomFromString(image ? "XObject" : "Shading"), rect);
        }
        if (context_)
            context_->info()->addMessage(kInfoInformation,
                                         image ? kSpotImageChanged : kSpotShadingChanged, "1",
                                         kInfoMergeEqual);
    }
    ShowMessages({.clearList = true});
    return ok;
}

bool SpotData::CanUndoObjectChange() const {
    return history_ && history_->canUndo();
}

bool SpotData::CanRedoObjectChange() const {
    return history_ && history_->canRedo();
}

bool SpotData::UndoObjectChange() {
    // Undo works through the page view, so without one nothing happens and the store keeps its
    // position.
    if (!history_ || !pageView_ || !history_->undo(pageView_))
        return false;
    // The page object has changed beneath the engine, so the colour spaces of its working page are
    // brought up to date.
    if (engine_ && engine_->workingPage())
        updatePageColorSpaces(*engine_->workingPage());
    return true;
}

bool SpotData::RedoObjectChange() {
    if (!history_ || !pageView_ || !history_->redo(pageView_))
        return false;
    if (engine_ && engine_->workingPage())
        updatePageColorSpaces(*engine_->workingPage());
    return true;
}

// ---- profile conversion ----

bool SpotData::ConvertTableToProfile(int channels) {
    // Any count other than 6 or 7 takes the default CMYK profile, while the number itself is still
    // passed on to the conversion as given.
    const char* target = channels == 6   ? GetMulticolor6ProfilePath()
                         : channels == 7 ? GetMulticolor7ProfilePath()
                                         : GetDefaultCMYKProfilePath();
    const std::string targetPath = target ? target : "";
    const std::string cmyk = GetDefaultCMYKProfilePath() ? GetDefaultCMYKProfilePath() : "";
    AnyInfo local;
    // Without a context the messages go to a local object and end with this call.
    AnyInfo* info = context_ ? context_->info() : &local;
    // The six- and seven-colour sets name their process inks; CMYK needs no set.
    SColTable set(8);
    if (channels == 6)
        set.addProcessColorsOG();
    else if (channels == 7)
        set.addProcessColorsOGB();
    const SColTable* colorants = channels == 6 || channels == 7 ? &set : nullptr;
    // Lab and RGB inks are spot colours of the table too: they convert with the others.
    bool ok = convertSpotColorsToProfile(*editLocalTable(), targetPath.c_str(), cmyk.c_str(), info,
                                         channels, colorants, SColor::RgbAndLab::Converted);
    // The table remembers the set its recipes are made of (the preferences show it).
    if (ok)
        localTable_->setProcessTable(colorants);
    // The engine follows only after the local table has converted, so a failure there leaves the
    // engine's rows as they were. If the engine itself fails, the local table stays converted and
    // the result is false.
    if (ok && engine_)
        ok = engine_->convertToProfile(cmyk.c_str(), targetPath.c_str(), channels, colorants);
    ShowMessages({.clearList = true});
    return ok;
}

bool SpotData::ConvertTableToProfileFile(const char* path) {
    AnyInfo local;
    AnyInfo* info = context_ ? context_->info() : &local;
    SColTable inks(8);
    // The inks are read from the profile itself, and their number serves as the channel count
    // below. A null path, an unreadable profile or one that yields no inks ends here, before any
    // table is changed.
    bool ok = path && fillInksFromProfile(inks, path, DBG::tempFolder().c_str(), info) &&
              inks.getCount() > 0;
    if (ok) {
        const std::string cmyk = GetDefaultCMYKProfilePath() ? GetDefaultCMYKProfilePath() : "";
        ok = convertSpotColorsToProfile(*editLocalTable(), path, cmyk.c_str(), info,
                                        inks.getCount(), &inks, SColor::RgbAndLab::Converted);
        if (ok)
            localTable_->setProcessTable(&inks);
        if (ok && engine_)
            ok = engine_->convertToProfile(cmyk.c_str(), path, inks.getCount(), &inks);
    }
    ShowMessages({.clearList = true});
    return ok;
}
