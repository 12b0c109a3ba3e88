// The screening tool model: settings, catalogue, document binding, runs and object screening.
#include "settings/screening_data.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/key_set_check.h"
#include "color/s_col_table.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/screening_params.h"
#include "settings/screen_handler.h"
#include "settings/screen_list_file.h"
#include "settings/screen_selection.h"
#include "settings/xml_screenings.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

bool scrFileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string scrConfigFile(const char* name) {
    ToolEnvironment* env = ToolEnvironment::Get();
    return env ? WithFolderSeparator(env->ConfigFolder()) + name : std::string(name);
}

std::string scrKey(const char* prefix, int n) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, n);
    return key;
}

} // namespace

ScreeningData::ScreeningData() {
    InitDefaults();
    LoadSetNames();
    LoadSettings();
}

ScreeningData::ScreeningData(const ScreeningData& other) : DialogData(other) {
    InitDefaults();
    CopySettings(other);
}

ScreeningData::~ScreeningData() = default;

void ScreeningData::InitDefaults() {
    handler_.reset();
    catalogue_.reset();
    tool_.reset();
    selection_.reset();
    for (int& s : sets_)
        s = -1;
    for (bool& f : flags_)
        f = false;
    recorderFilter_.reset();
    resolutionFilter = 0;
    const std::string list = scrConfigFile("ScreenList.xml");
    const std::string master = scrConfigFile("MD_ScreenList.xml");
    cataloguePath_ = scrFileExists(list) || !scrFileExists(master) ? list : master;
}

void ScreeningData::CopySettings(const ScreeningData& other) {
    for (int i = 0; i < kSetPlaces; ++i)
        sets_[i] = other.sets_[i];
    for (int i = 0; i < kKindFlags; ++i)
        flags_[i] = other.flags_[i];
    SetRecorderFilter(other.recorderFilter_ ? other.recorderFilter_->c_str() : nullptr);
    resolutionFilter = other.resolutionFilter;
    frequencyUnit = other.frequencyUnit;
    cataloguePath_ = other.cataloguePath_;
}

void ScreeningData::LoadSettings() {
    ConfigFile* cfg = GlobalSettings();
    if (!cfg)
        return;
    const char* text = nullptr;
    for (int i = 0; i < kSetPlaces; ++i)
        if (cfg->GetString(scrKey("SCREEN_SET", i).c_str(), &text) == ConfigFile::kOk) {
            const int index = FindSet(text);
            sets_[i] = index < static_cast<int>(setNames_.size()) ? index : -1;
        }
    int32_t value = 0;
    for (int i = 0; i < kKindFlags; ++i)
        if (cfg->GetLong(scrKey("SCREEN_FLAG", i).c_str(), value) == ConfigFile::kOk)
            flags_[i] = value != 0;
    if (cfg->GetLong("SCREEN_LPI", value) == ConfigFile::kOk)
        frequencyUnit = value;
    if (cfg->GetString("SCREEN_SCFILT", &text) == ConfigFile::kOk)
        SetRecorderFilter(text);
    if (cfg->GetLong("SCREEN_RSFILT", value) == ConfigFile::kOk)
        resolutionFilter = value;
    if (cfg->GetString("SCREEN_LIST", &text) == ConfigFile::kOk && scrFileExists(text))
        cataloguePath_ = text;
}

void ScreeningData::SaveSettings() const {
    ConfigFile* cfg = GlobalSettings();
    if (!cfg)
        return;
    if (handler_)
        for (int i = 0; i < kSetPlaces; ++i) {
            const std::string key = scrKey("SCREEN_SET", i);
            if (sets_[i] >= 0 && sets_[i] < handler_->count())
                cfg->SetString(key.c_str(), handler_->name(sets_[i]).c_str());
            else
                cfg->Remove(key.c_str());
        }
    // A flag is kept only while it is on: an absent key reads as off.
    for (int i = 0; i < kKindFlags; ++i) {
        const std::string key = scrKey("SCREEN_FLAG", i);
        if (flags_[i])
            cfg->SetLong(key.c_str(), 1);
        else
            cfg->Remove(key.c_str());
    }
    cfg->SetLong("SCREEN_LPI", frequencyUnit);
    if (recorderFilter_)
        cfg->SetString("SCREEN_SCFILT", recorderFilter_->c_str());
    else
        cfg->Remove("SCREEN_SCFILT");
    if (resolutionFilter != 0)
        cfg->SetLong("SCREEN_RSFILT", resolutionFilter);
    else
        cfg->Remove("SCREEN_RSFILT");
    cfg->SetString("SCREEN_LIST", cataloguePath_.c_str());
}

bool ScreeningData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const ScreeningData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    for (int i = 0; i < kSetPlaces; ++i)
        if (sets_[i] != o->sets_[i])
            return false;
    for (int i = 0; i < kKindFlags; ++i)
        if (flags_[i] != o->flags_[i])
            return false;
    return resolutionFilter == o->resolutionFilter &&
           TextsEqual(recorderFilter_ ? recorderFilter_->c_str() : nullptr,
                      o->recorderFilter_ ? o->recorderFilter_->c_str() : nullptr) &&
           cataloguePath_ == o->cataloguePath_;
}

PDFTool* ScreeningData::GetPDFTool() const {
    return tool_.get();
}

XMLScreenings* ScreeningData::catalogue() const {
    return catalogue_ ? catalogue_->screenings() : nullptr;
}

bool ScreeningData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    bool result = DialogData::AttachDocument(context, documentView);
    if (result && !tool_ && context_) {
        ToolEnvironment* env = ToolEnvironment::Get();
        tool_ = std::make_unique<PDFToolX>(AVDocGetPDDoc(doc_), FilePath(DBG::tempFolder().c_str()),
                                           context_->info(),
                                           env ? env->HostFolder() : std::string());
        const int32_t n = tool_->numPages();
        if (tool_->isPDFVT())
            SetRecordTree(tool_->readDPartTree());
        if (tool_->hasLowResView()) {
            int32_t count = 0;
            tool_->restoreHighResImages(0, n - 1, &count, PageViews::Redrawn);
        }
        if (tool_->isWireFrame())
            tool_->removeWireFrame(0, n - 1, PageViews::Redrawn);
    }
    if (result && tool_ && !handler_) {
        if (!scrFileExists(cataloguePath_)) {
            result = false;
            if (context_ && context_->info())
                context_->info()->addMessage(kInfoError, kMissingCatalogue, cataloguePath_.c_str(),
                                             kInfoAddNew);
        } else {
            if (context_ && context_->reportList)
                context_->reportList->AddNarrowText(kReportStatus, "IDS_SpotRescan",
                                                    ReportRepeat::Add);
            catalogue_ = std::make_unique<ScreenListFile>(cataloguePath_.c_str());
            handler_ = std::make_unique<ScreenHandler>(tool_.get(), GetSettingsFolder(),
                                                       catalogue(), recordTree());
            // Sets refused for a value that does not fit are named; they are not offered.
            if (context_ && context_->info())
                for (const auto& [name, fault] : handler_->refusals())
                    context_->info()->addMessageUTF8(kInfoError, KeySetCheck::kRefusedCode,
                                                     KeySetCheck::refusal(name, fault).c_str(),
                                                     kInfoAddNew);
            ClampSetIndices();
            if (context_ && context_->reportList)
                context_->reportList->RemoveLastIfLevel(kReportStatus);
            UpdateView(ViewRedraw::Now);
        }
    }
    if (tool_)
        InitPageRange(tool_->numPages());
    ShowMessages({.clearList = true});
    return result;
}

void ScreeningData::DetachDocument() {
    SaveSettings();
    CommitPage();
    selection_.reset();
    handler_.reset();
    catalogue_.reset();
    tool_.reset();
    SetRecordTree(nullptr);
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

bool ScreeningData::LoadCatalogue(const char* path) {
    if (!path || !*path)
        return false;
    auto file = std::make_unique<ScreenListFile>(path);
    if (!file->screenings())
        return false;
    cataloguePath_ = path;
    catalogue_ = std::move(file);
    return true;
}

void ScreeningData::ClampSetIndices() {
    if (!handler_)
        return;
    const int n = handler_->count();
    for (int& s : sets_)
        if (s >= n)
            s = n - 1;
    if (n > 0 && sets_[kDefaultSet] < 0)
        sets_[kDefaultSet] = 0;
    for (int place = kTextSet; place < kSetPlaces; ++place) {
        int& s = sets_[place];
        if (s == sets_[kDefaultSet]) {
            s = -1;
            flags_[place - 1] = false;
        }
        if (n > 1 && s < 0)
            s = sets_[kDefaultSet] == 0 ? 1 : 0;
    }
    if (n <= 1)
        for (bool& f : flags_)
            f = false;
}

bool ScreeningData::RemoveSet(int index) {
    if (!handler_ || index < 0 || index >= handler_->count())
        return false;
    CommitPage();
    if (!handler_->removeEntry(index))
        return false;
    for (int& s : sets_) {
        if (s > index || (s == index && s >= 0))
            --s;
    }
    ClampSetIndices();
    return true;
}

int ScreeningData::ApplyToDocument(const char* path, AnyProgress* progress, AnyAbort* abort,
                                   FileRange keepRange) {
    PageRange range = range_;
    CommitPage();
    std::unique_ptr<PDFToolX> opened;
    const bool onFile = path && *path;
    if (onFile)
        OpenRunDocument(path, range, keepRange, opened);
    PDFTool* document = onFile ? static_cast<PDFTool*>(opened.get()) : tool_.get();
    if (!document || !context_ || range.count() <= 0 || !handler_)
        return 0;
    OwnRunFeedback own;
    if (!onFile) {
        own.take(*context_, abort, progress);
        if (context_->reportList)
            context_->reportList->AddNarrowText(kReportStatus, "IDS_MSG_ParaApply",
                                                ReportRepeat::Add);
    }
    // The places in the handler's order: default, image, bitmap, blend, graphic, text.
    static const int kPlaces[6] = {kDefaultSet, kImageSet, kBitmapSet,
                                   kBlendSet,   kGraphicSet, kTextSet};
    int indices[6];
    for (int g = 0; g < 6; ++g) {
        const int place = kPlaces[g];
        indices[g] = (place == kDefaultSet || flag(place)) ? sets_[place] : -1;
    }
    int count = 0;
    if (onFile) {
        // The file's own handler: the model's sets are found there by name; a set the folder
        // does not hold (a document's own, a new one) is handed over as it is.
        ScreenHandler fileHandler(document, GetSettingsFolder(), nullptr, nullptr);
        int mapped[6];
        for (int g = 0; g < 6; ++g) {
            mapped[g] = -1;
            const int i = indices[g];
            if (i < 0 || i >= handler_->count() || !handler_->params(i) || !handler_->inks(i))
                continue;
            const std::string& name = handler_->name(i);
            int j = name.empty() || ScreenHandler::isDocumentName(name)
                        ? -1
                        : fileHandler.findName(name.c_str());
            if (j < 0)
                j = fileHandler.addEntry(*handler_->params(i), *handler_->inks(i), name.c_str());
            mapped[g] = j;
        }
        count = fileHandler.apply(range, mapped[0], mapped[1], mapped[2], mapped[3], mapped[4],
                                  mapped[5], abort, progress);
        if (!document->getInfo() || !document->getInfo()->hasErrors()) {
            opened->setTargetPath(FilePath(path));
            opened->save(PDFTool::Save::Full);
        }
        opened.reset();
    } else {
        count = handler_->apply(range, indices[0], indices[1], indices[2], indices[3], indices[4],
                                indices[5], abort, progress);
        // The document's own entries are gone: the indices must name entries still there.
        ClampSetIndices();
        if (context_->reportList)
            context_->reportList->RemoveLastIfLevel(kReportStatus);
        UpdateView(ViewRedraw::Now);
    }
    ShowMessages({.clearList = !onFile});
    if (count > 0 && context_->reportList)
        context_->reportList->AddFormatted(kReportStatus, "IDS_SCR_OBJ_CREATED", count);
    return count;
}

void ScreeningData::ApplyToFiles(const std::vector<std::string>& paths, FileRange keepRange) {
    RunEachFile(paths, [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
        ApplyToDocument(path, progress, abort, keepRange);
    });
}

int ScreeningData::RemoveAllScreening() {
    CommitPage();
    int removed = 0;
    if (handler_) {
        removed = handler_->removeScreeningRange(range_, ScreenHandler::OwnScreening::Removed);
        ClampSetIndices();
        UpdateView(ViewRedraw::Now);
    }
    ShowMessages({});
    return removed;
}

void ScreeningData::syncSelection() {
    if (!selection_ || !handler_)
        return;
    selection_->clearParameterSets();
    for (int i = 0; i < handler_->count(); ++i)
        selection_->addParameterSet(handler_->params(i) ? *handler_->params(i) : ScreeningParams(),
                                    handler_->inks(i));
    if (PDFObjSet* halftones = handler_->halftones())
        for (int i = 0; i < halftones->count(); ++i)
            selection_->addKnownHalftone(halftones->at(i)->object());
}

void ScreeningData::OpenSelectionPage() {
    if (!pageView_ || !handler_ || !tool_)
        return;
    if (!selection_)
        selection_ = std::make_unique<ScreenSelection>(tool_.get());
    syncSelection();
    if (!selection_->page())
        selection_->loadPage(pageView_);
}

int ScreeningData::ApplyToSelection(int index) {
    int count = 0;
    if (IsObjectEditOpen()) {
        syncSelection();
        count = selection_->applyParameterSet(index);
    }
    ShowMessages({});
    return count;
}

bool ScreeningData::IsObjectEditOpen() const {
    return handler_ && selection_ && selection_->page();
}

bool ScreeningData::CommitPage() {
    if (!handler_ || !selection_ || !selection_->page())
        return false;
    bool result = true;
    if (selection_->changed())
        result = selection_->pageView() && selection_->writePage();
    selection_->closePage();
    if (result)
        handler_->scanDocument(ScreenHandler::UnknownHalftones::Left, nullptr);
    return result;
}

bool ScreeningData::SetCurrentPage(int n) {
    const bool changed = DialogData::SetCurrentPage(n);
    if (changed)
        CommitPage();
    ShowMessages({.clearList = true});
    return changed;
}

void ScreeningData::SetRecorderFilter(const char* text) {
    if (text)
        recorderFilter_ = std::make_unique<std::string>(text);
    else
        recorderFilter_.reset();
}
