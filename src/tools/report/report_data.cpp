// The report tool's model: profile sets, preferences, binding and the report runs.
#include "tools/report/report_data.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/code_page.h"
#include "base/config_file.h"
#include "base/obj_list.h"
#include "base/text_convert.h"
#include "color/color_book_list.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"
#include "settings/page_box_format_list.h"
#include "settings/report_preferences.h"
#include "tools/report/preflight_maker.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_message.h"
#include "tools/report/report_navigator.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr uint16_t kRepOpenError = 53;   // "IDS_FILE_OPEN_ERR"
constexpr uint16_t kRepMissingFile = 51; // "IDS_FILE_ENOENT"
constexpr uint16_t kRepWriteError = 57;  // "IDS_FILE_WRITE_ERR"
constexpr uint16_t kRepFormatError = 61; // "IDS_FILE_FORMAT_ERR"
constexpr uint16_t kRepProtected = 224;  // "IDS_PDF_DOC_PROTECTED"
constexpr uint16_t kRepReadOnly = 228;   // "IDS_PDF_DOC_READONLY"
constexpr const char* kRepReportName = "Tovanex PDF Report";
// Without a stored "RepSet" that still exists, readPreferences looks for this set.
constexpr const char* kRepDefaultSet = "OffsetDefault.hpp";

// Compared as whole names with their extension, ignoring case: "pdfx-4.HPP" is reserved,
// "PDFX-4.json" is not.
const char* const kReservedSetNames[] = {
    "CMYKDefault Plus.hpp",  "CMYKDefault.hpp",  "OffsetDefault Plus.hpp", "OffsetDefault.hpp",
    "PDFX-1a-2003 Plus.hpp", "PDFX-1a-2003.hpp", "PDFX-3-2003 Plus.hpp",   "PDFX-3-2003.hpp",
    "PDFX-4 Plus.hpp",       "PDFX-4.hpp",       "NoContentChecks.hpp",
};

ConfigFile* repPrefs() {
    return ReportPreferences();
}

// False both without preferences and for a key that cannot be read. Callers use the value only on
// true, so a missing key leaves their default standing.
bool repGetLong(const char* key, int32_t& out) {
    ConfigFile* p = repPrefs();
    return p && p->GetLong(key, out) == ConfigFile::kOk;
}

// Without preferences the value is dropped silently. The setters still update the profile in that
// case.
void repSetLong(const char* key, int32_t value) {
    if (ConfigFile* p = repPrefs())
        p->SetLong(key, value);
}

// Six characters are the minimum, so at least one must stand before the ending: "a.json" counts as
// JSON, a bare ".json" does not.
bool repIsJSONName(const std::string& name) {
    return name.size() >= 6 && strcasecmp(name.c_str() + name.size() - 5, ".json") == 0;
}

// Cuts after the last slash, backslash or colon, so both path styles work: "C:\jobs\a.pdf" gives
// "a.pdf". A path that ends in a separator gives "".
std::string repFileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Answers "" when there is no environment or no configuration folder, rather than a bare name that
// would be looked up in the working directory.
std::string repConfigFile(const char* name) {
    ToolEnvironment* env = ToolEnvironment::Get();
    if (!env || env->ConfigFolder().empty())
        return std::string();
    return WithFolderSeparator(env->ConfigFolder()) + name;
}

bool repExists(const std::string& path) {
    return !path.empty() && ToolEnvironment::Access(path.c_str(), 0) == 0;
}

// The host's path of a document object, "" without one.
FilePath repHostPath(PDFTool* tool) {
    // Reset when the lookup fails, so that callers can rely on empty() to mean "the host has no
    // path".
    FilePath out;
    if (tool && !tool->getPath(out))
        out.reset();
    return out;
}

bool repOpenInHost(const FilePath& path) {
    if (path.empty() || !path.exists())
        return false;
    // The answer is kept in a local because a DURING block must not be left with a plain return:
    // that would skip the removal of the host's exception frame. It also lets both outcomes reach
    // the release of the path name below.
    bool opened = false;
    ASPathName name = pdfPathFromCString(ASGetDefaultFileSys(), path.osPath().c_str());
    if (!name)
        return false;
    // No title of its own: the window is the file's, titled by its name.
    DURING
    opened = AVDocOpenFromFile(name, ASGetDefaultFileSys(), nullptr) != nullptr;
    // A raise while opening lands here and counts as a refusal; it does not travel on to the
    // caller.
    HANDLER
    opened = false;
    END_HANDLER
    ASFileSysReleasePath(ASGetDefaultFileSys(), name);
    return opened;
}

// The host as it names itself in the documents it writes.
std::string repHostProducer() {
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    return "fphost " + std::to_string(major) + "." + std::to_string(minor);
}

// An empty path fails without a message, since there is nothing to name. A path that the host
// refuses is reported, provided there is a context to report to.
bool repOpenEntry(const FilePath& path, ToolRunContext* context) {
    if (path.empty())
        return false;
    if (repOpenInHost(path))
        return true;
    if (context) {
        context->info()->addMessage(kInfoError, kRepOpenError, path.getUtf8().c_str(),
                                    kInfoMergeEqual);
        context->ClearMessageList();
        context->ShowMessages(-1);
    }
    return false;
}

} // namespace

// ---- ReportDetails ----

ReportDetails::ReportDetails(PDFTool* checked, PDFTool* report, ReportMessageStore* store)
    : documentPath(repHostPath(checked)), reportPath(repHostPath(report)) {
    documentText.bytes = documentPath.narrow();
    // Without a store the four counts stay at their initial 0, for which GetStatus answers 4.
    if (store) {
        errors = store->countSeverity(kSevError);
        warnings = store->countSeverity(kSevWarning);
        information = store->countSeverity(kSevInfo);
        fixed = store->countSeverity(kSevFixed);
    }
}

std::string ReportDetails::GetDocumentName() const {
    return repFileNameOf(documentPath.narrow());
}

// The tests run from the gravest down, so one error outweighs any number of warnings: 0 errors, 2
// warnings and 5 information give 1. Fix-ups count only when the other three are 0. showRunSummary
// uses the answer as an index into a table of five, so it must stay within 0 to 4.
int ReportDetails::GetStatus() const {
    if (errors > 0)
        return 2;
    if (warnings > 0)
        return 1;
    if (information > 0)
        return 0;
    return fixed == 0 ? 4 : 3;
}

bool ReportDetails::OpenDocument(ToolRunContext* context) const {
    return repOpenEntry(documentPath, context);
}

bool ReportDetails::OpenReport(ToolRunContext* context) const {
    return repOpenEntry(reportPath, context);
}

// ---- ReportData ----

ReportData::ReportData() {
    // The names must be loaded first, because readPreferences looks up the stored set among them
    // and turns it into an index. The virtual GetSetFolderName resolves to this class's version
    // even inside the constructor.
    LoadSetNames(GetSetFolderName());
    readPreferences();
}

// The profile is copied deeply, so editing the copy leaves the source alone. tool_, navigator_ and
// pageFormats_ start out null in the copy: each has a single owner, and the navigator is tied to
// its owner's document object.
ReportData::ReportData(const ReportData& other)
    : DialogData(other), autoZoom(other.autoZoom), thumbnail(other.thumbnail),
      reportOpened(other.reportOpened), openMode(other.openMode), recordLimit(other.recordLimit),
      profile_(other.profile_ ? std::make_unique<PreflightProfile>(*other.profile_) : nullptr) {
    std::memcpy(categories_, other.categories_, sizeof(categories_));
    std::memcpy(statuses_, other.statuses_, sizeof(statuses_));
}

// The navigator was built on the raw pointer of tool_, so it goes first. The destructor has to be
// defined here, where the member types are complete, as the header only declares them forward.
ReportData::~ReportData() {
    navigator_.reset();
    tool_.reset();
    pageFormats_.reset();
    profile_.reset();
}

// The caller owns the result. Values found in the preferences replace the copied set index, units,
// filters and options; the profile stays the copied one, since readPreferences loads no set.
DialogData* ReportData::Clone() const {
    auto* copy = new ReportData(*this);
    copy->readPreferences();
    return copy;
}

PDFTool* ReportData::GetPDFTool() const {
    return tool_.get();
}

// The reference survives a later SelectSet: loadProfile assigns into the existing object and
// creates a new one only when there is none.
PreflightProfile& ReportData::editProfile() {
    if (!profile_)
        profile_ = std::make_unique<PreflightProfile>();
    return *profile_;
}

bool ReportData::IsReservedSetName(const char* name) const {
    // Null stands for the current set, but an empty string is compared as it is and matches no
    // reserved name.
    const std::string n = name ? std::string(name) : GetCurrentSetName();
    for (const char* reserved : kReservedSetNames)
        if (strcasecmp(n.c_str(), reserved) == 0)
            return true;
    return false;
}

// Fills the members from the preferences key by key; a key that is missing leaves the member
// unchanged. It sets currentSet_ but does not load that set, which is SelectSet's work.
void ReportData::readPreferences() {
    ConfigFile* p = repPrefs();
    const int count = static_cast<int>(setNames_.size());
    const char* stored = nullptr;
    int candidate = FindSet(kRepDefaultSet);
    if (p && p->GetString("RepSet", &stored) == ConfigFile::kOk && stored &&
        FindSet(stored) < count)
        candidate = FindSet(stored);
    // The order of choice is the stored set, the default set, then the middle of the list: with 5
    // names and neither found, index 2. An index from FindSet at or beyond the count means "not
    // found". An empty list gives 0, which the range checks in SelectSet and loadProfile reject.
    currentSet_ = candidate < count ? candidate : count / 2;
    int32_t v = 0;
    if (repGetLong("LenUnit", v))
        lengthUnit_ = v;
    if (repGetLong("ResUnit", v))
        resolutionUnit_ = v;
    // Bit 2 speaks for groups 0, 1 and 2 together, and bits 3 to 6 for one group each. A value of
    // 20 (4 + 16) switches on groups 0, 1, 2 and 4 and switches off 3, 5 and 6.
    if (repGetLong("CatFilt", v)) {
        categories_[0] = categories_[1] = categories_[2] = (v >> 2) & 1;
        for (int g = 3; g < 7; ++g)
            categories_[g] = (v >> g) & 1;
    }
    if (repGetLong("StatFilt", v))
        for (int s = 0; s < 5; ++s)
            statuses_[s] = (v >> s) & 1;
    if (repGetLong("AutoZoom", v))
        autoZoom = v != 0;
    if (repGetLong("Thumb", v))
        thumbnail = v != 0;
    // Taken over without a range check. A value outside the enum matches none of the tests in Run
    // and so acts like kOpenNever.
    if (repGetLong("RepOpen", v))
        openMode = v;
    if (repGetLong("MaxRec", v))
        recordLimit = v;
}

// Counterpart of readPreferences, called when the document is detached. The two units are missing
// here because their setters store them at once.
void ReportData::writePreferences() const {
    ConfigFile* p = repPrefs();
    if (!p)
        return;
    // An index without a name behind it, as with an empty list, leaves the stored set name
    // untouched.
    if (currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size()))
        p->SetString("RepSet", setNames_[static_cast<size_t>(currentSet_)].c_str());
    int32_t cat = 0;
    // Starts at 2 because groups 0 and 1 have no bit of their own. With all groups on the value is
    // 4 + 8 + 16 + 32 + 64 = 124.
    for (int g = 2; g < 7; ++g)
        cat |= categories_[g] ? (1 << g) : 0;
    p->SetLong("CatFilt", cat);
    int32_t stat = 0;
    // One bit for each severity; the initial filter, with only 3 and 4 on, is stored as 8 + 16 =
    // 24.
    for (int s = 0; s < 5; ++s)
        stat |= statuses_[s] ? (1 << s) : 0;
    p->SetLong("StatFilt", stat);
    p->SetLong("AutoZoom", autoZoom ? 1 : 0);
    p->SetLong("Thumb", thumbnail ? 1 : 0);
    p->SetLong("RepOpen", openMode);
    p->SetLong("MaxRec", recordLimit);
    // Comes last, after the values above have been set.
    WriteReportPreferences();
}

std::string ReportData::templatePath() const {
    return repConfigFile("PfProfile.xml");
}

// The ending of the file name picks the format, and only the XML form needs the template. A
// missing profile or an empty path ends in the same error as a failed write. The message is only
// added here; showing it is up to the caller.
bool ReportData::writeProfile(const std::string& path) {
    bool ok = false;
    if (profile_ && !path.empty()) {
        if (repIsJSONName(repFileNameOf(path)))
            ok = profile_->writeJSON(FilePath(path.c_str()));
        else
            ok = profile_->writeXML(FilePath(path.c_str()), FilePath(templatePath().c_str()));
    }
    if (!ok && context_)
        context_->info()->addMessage(kInfoError, kRepWriteError, path.c_str(), kInfoMergeEqual);
    return ok;
}

bool ReportData::SelectSetByName(const char* name) {
    // The base class must switch sets first, since GetSettingsPath is asked below for the path to
    // write to.
    if (!DialogData::SelectSetByName(name))
        return false;
    // With no profile there is nothing to write, so the selection alone counts as success.
    if (!profile_)
        return true;
    if (name && *name)
        profile_->setName(name);
    const bool ok = writeProfile(GetSettingsPath());
    if (!ok)
        ShowMessages({});
    return ok;
}

bool ReportData::loadProfile() {
    // Created before anything can fail: SelectSet uses profile_ without a check after this call,
    // whatever the answer.
    if (!profile_)
        profile_ = std::make_unique<PreflightProfile>();
    // A profile stored in the bound document takes precedence over the selected set. If it cannot
    // be read, the set's file is tried instead.
    if (DocumentHasProfile() && profile_->readFromDocument(*tool_))
        return true;
    // Guards the access to setNames_ below, as currentSet_ can be 0 while the list is empty.
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return false;
    const std::string path = GetSettingsPath();
    const FilePath file(path.c_str());
    const bool json = repIsJSONName(setNames_[static_cast<size_t>(currentSet_)]);
    // A file that does not read leaves the profile as it was and says why.
    PreflightProfile read(*profile_);
    const bool ok = json ? read.readJSON(file) : read.readXML(file);
    if (ok)
        *profile_ = read;
    else if (context_)
        context_->info()->addMessage(kInfoError, file.exists() ? kRepFormatError : kRepMissingFile,
                                     path.c_str(), kInfoMergeEqual);
    return ok;
}

bool ReportData::SelectSet(int index) {
    // The range is tested before the base class is asked, so a bad index does not reach it. Even
    // on this failing way out a profile is made, so that profile() is not null afterwards.
    if (index < 0 || index >= static_cast<int>(setNames_.size()) || !DialogData::SelectSet(index)) {
        if (!profile_)
            profile_ = std::make_unique<PreflightProfile>();
        ShowMessages({});
        return false;
    }
    const bool ok = loadProfile();
    // Read after the load, so that the report options in the preferences win over those that came
    // with the profile. This happens after a failed load too.
    if (ConfigFile* p = repPrefs())
        profile_->readReportOptions(*p);
    ShowMessages({});
    return ok;
}

// Both answers are needed: the document object must report an informer and must also set the
// parameter flag.
bool ReportData::DocumentHasProfile() const {
    bool hasParameters = false;
    return tool_ && tool_->hasInformer(&hasParameters) && hasParameters;
}

bool ReportData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const ReportData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    // The negations turn the pointers into booleans; the test is true when just one side has a
    // profile. Past it, both have one or neither has, so the block below may dereference both.
    if (!profile_ != !o->profile_)
        return false;
    // Compares every item of every group, then the description and the two limits. The profile's
    // name is not compared, nor are reportOpened, the bound document or the navigator.
    if (profile_) {
        for (int g = 0; g < kGroupCount; ++g)
            for (int i = 0; i < PreflightProfile::kGroupSizes[g]; ++i)
                if (!profile_->item(g, i)->equals(*o->profile_->item(g, i)))
                    return false;
        if (profile_->description() != o->profile_->description() ||
            profile_->maxDetails != o->profile_->maxDetails ||
            profile_->maxAnnots != o->profile_->maxAnnots)
            return false;
    }
    // Comparing bytes is valid because the filters are stored strictly as 0 or 1, both by the
    // setters and by readPreferences. Another non-zero value for "on" would make equal filters
    // look different.
    return std::memcmp(categories_, o->categories_, sizeof(categories_)) == 0 &&
           std::memcmp(statuses_, o->statuses_, sizeof(statuses_)) == 0 &&
           autoZoom == o->autoZoom && thumbnail == o->thumbnail && openMode == o->openMode &&
           recordLimit == o->recordLimit;
}

bool ReportData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool result = DialogData::AttachDocument(context, documentView);
    // The report tool keeps the host's page view drawing.
    setDisableView(0);
    ToolEnvironment* env = ToolEnvironment::Get();
    // Made once and kept when the document is detached, so later attachments reuse it.
    if (!pageFormats_)
        pageFormats_ = std::make_unique<PageBoxFormatList>(
            env ? WithFolderSeparator(env->UserDataFolder()) + "PageBoxSets" : std::string());
    // An existing document object is kept; DetachDocument is what clears it. The page range is set
    // up before the navigator is built, because buildNavigator starts from the current page.
    if (result && !tool_ && context_) {
        tool_ =
            std::make_unique<PDFToolX>(AVDocGetPDDoc(doc_), FilePath(DBG::tempFolder().c_str()),
                                       context_->info(), env ? env->HostFolder() : std::string());
        InitPageRange(tool_->numPages());
        buildNavigator();
    }
    // At most one of the two warnings is added, and protection is tested first. Neither stops the
    // attachment.
    if (doc_ && context_ && tool_) {
        if (!IsToolReady(tool_.get()))
            context_->info()->addMessage(kInfoWarning, kRepProtected, nullptr, kInfoMergeEqual);
        else if (IsDocBad())
            context_->info()->addMessage(kInfoWarning, kRepReadOnly, nullptr, kInfoMergeEqual);
    }
    // Must follow the creation of tool_, since loadProfile asks it for a profile stored in the
    // document. Its success does not enter the result, which is the base class's alone.
    SelectSet(currentSet_);
    return result;
}

// The preferences are saved while the model is still complete. The navigator goes before the
// document object it points to, and the base class lets go of the document last.
void ReportData::DetachDocument() {
    writePreferences();
    navigator_.reset();
    tool_.reset();
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

bool ReportData::SetCurrentPage(int n) {
    const bool changed = DialogData::SetCurrentPage(n);
    // The navigator reloads only on a real change, and it gets the page the base class settled on
    // instead of the requested n.
    if (changed && navigator_)
        navigator_->loadPage(GetCurrentPage());
    return changed;
}

bool ReportData::DocumentHasReport() const {
    if (!tool_ || tool_->numPages() < 1)
        return false;
    // Stays false when reading the page raises inside pdfTry, so a damaged first page counts as
    // having no report. Page index 0 is the first page, and "Report" is looked up only once
    // "KRVS_Tools" has proved to be a dictionary.
    bool found = false;
    pdfTry([&] {
        PageHolder page(tool_->getPDDoc(), 0);
        CosObj tools = pdfDictGet(page.obj(), "KRVS_Tools");
        found = CosObjGetType(tools) == CosDict &&
                CosObjGetType(pdfDictGet(tools, "Report")) == CosDict;
    });
    return found;
}

void ReportData::buildNavigator() {
    // The old navigator is dropped before the test, so a document without a report does not keep
    // one from an earlier state.
    navigator_.reset();
    if (!DocumentHasReport())
        return;
    bool ok = false;
    navigator_ = std::make_unique<ReportNavigator>(tool_.get(), GetCurrentPage(), &ok, categories_,
                                                   statuses_);
    // The navigator stays, without problems, so the page can say why it shows none.
    if (!ok && context_)
        context_->info()->addMessage(kInfoWarning, AnyInfo::kCodeKeyText, "IDS_ERR_READ_REPORT",
                                     kInfoMergeEqual);
}

void ReportData::ShowCurrentProblem() {
    if (!navigator_)
        return;
    navigator_->showCurrent(pageView_, autoZoom ? ReportNavigator::MarkZoom::ToMark
                                                : ReportNavigator::MarkZoom::Kept);
    // Calls the base class's version on purpose: the override above would make the navigator load
    // a page it is already showing.
    DialogData::SetCurrentPage(navigator_->page());
}

// The code is stored at once, not at detaching. The profile then receives both units from the base
// class's members, so the pair stays in step whichever of the two setters was called.
void ReportData::SetLengthUnit(int code) {
    DialogData::SetLengthUnit(code);
    repSetLong("LenUnit", code);
    if (profile_) {
        profile_->lengthUnit = lengthUnit_;
        profile_->resolutionUnit = resolutionUnit_;
    }
}

void ReportData::SetResolutionUnit(int code) {
    DialogData::SetResolutionUnit(code);
    repSetLong("ResUnit", code);
    if (profile_) {
        profile_->lengthUnit = lengthUnit_;
        profile_->resolutionUnit = resolutionUnit_;
    }
}

// ---- filters and report options ----

void ReportData::SetCategoryFilter(int group, bool on) {
    if (group < 0 || group > 6)
        return;
    categories_[group] = on ? 1 : 0;
    // Switching group 2 carries groups 0 and 1 along. Switching 0 or 1 alone affects just that
    // group, and only until the preferences are read again, because "CatFilt" keeps one bit for
    // all three.
    if (group == 2)
        categories_[0] = categories_[1] = categories_[2];
    // All seven are passed on, since one call can change three of them; the page is then reloaded
    // once.
    if (navigator_) {
        for (int g = 0; g < 7; ++g)
            navigator_->setGroupFilter(g, categories_[g] != 0);
        navigator_->reloadPage();
    }
}

void ReportData::SetStatusFilter(int severity, bool on) {
    if (severity < 0 || severity >= 5)
        return;
    statuses_[severity] = on ? 1 : 0;
    if (navigator_) {
        navigator_->setSeverityFilter(severity, on);
        navigator_->reloadPage();
    }
}

// An out-of-range group answers false and is not used as an index.
bool ReportData::categoryFilter(int group) const {
    return group >= 0 && group < 7 && categories_[group] != 0;
}

bool ReportData::statusFilter(int severity) const {
    return severity >= 0 && severity < 5 && statuses_[severity] != 0;
}

bool ReportData::GetAttach() const {
    int32_t v = 0;
    return repGetLong("Attach", v) && v != 0;
}

void ReportData::SetAttach(bool on) {
    repSetLong("Attach", on ? 1 : 0);
}

// Bit 0 of "RepFlags" decides whenever that key exists, and "FolderLoca" counts only without it.
// With "RepFlags" at 62 the answer is false even if "FolderLoca" is 1.
bool ReportData::GetShowFolder() const {
    int32_t v = 0;
    if (repGetLong("RepFlags", v))
        return (v & 1) != 0;
    return repGetLong("FolderLoca", v) && v != 0;
}

void ReportData::SetShowFolder(bool on) {
    int32_t v = 0;
    // "RepFlags" is changed only where it already exists. Creating it here with the value 1 would
    // turn HasAdditionalInfo from its default true to false.
    if (repGetLong("RepFlags", v))
        repSetLong("RepFlags", on ? (v | 1) : (v & ~1));
    repSetLong("FolderLoca", on ? 1 : 0);
    if (profile_)
        profile_->reportFlags =
            static_cast<uint16_t>(on ? (profile_->reportFlags | PreflightProfile::kFlagFolder)
                                     : (profile_->reportFlags & ~PreflightProfile::kFlagFolder));
}

bool ReportData::HasAdditionalInfo() const {
    int32_t v = 0;
    // Any bit besides bit 0 counts: 0 and 1 give false, 62 and 63 give true. The unsigned cast
    // makes a negative value count as set as well.
    if (repGetLong("RepFlags", v))
        return static_cast<uint32_t>(v) > 1;
    return true;
}

void ReportData::SetAdditionalInfo(bool on) {
    // 62 is bits 1 to 5. The folder bit is read before the key is overwritten, so it survives: on
    // with the folder shown stores 63, off with it shown stores 1. From here on the key exists and
    // also decides GetShowFolder.
    repSetLong("RepFlags", (GetShowFolder() ? 1 : 0) | (on ? 62 : 0));
    if (profile_)
        profile_->reportFlags =
            static_cast<uint16_t>(on ? (profile_->reportFlags | PreflightProfile::kFlagsSummary)
                                     : (profile_->reportFlags & ~PreflightProfile::kFlagsSummary));
}

// The preference comes first, then the loaded profile, then 0.
int ReportData::GetMaxAnnots() const {
    int32_t v = 0;
    if (repGetLong("MaxAnnots", v))
        return v;
    return profile_ ? profile_->maxAnnots : 0;
}

void ReportData::SetMaxAnnots(int n) {
    repSetLong("MaxAnnots", n);
    if (profile_)
        profile_->maxAnnots = n;
}

int ReportData::GetMaxDetails() const {
    int32_t v = 0;
    if (repGetLong("MaxDetails", v))
        return v;
    // With neither a preference nor a profile the limit is 10.
    return profile_ ? profile_->maxDetails : 10;
}

void ReportData::SetMaxDetails(int n) {
    repSetLong("MaxDetails", n);
    if (profile_)
        profile_->maxDetails = n;
}

void ReportData::SetPaperSize(bool a4) {
    // Points at 72 to the inch: 210 mm / 25.4 * 72 = 595.28 and 297 mm / 25.4 * 72 = 841.89.
    const double w = a4 ? 595.28 : 612, h = a4 ? 841.89 : 792;
    if (ConfigFile* p = repPrefs()) {
        p->SetDouble("PaperWidth", w);
        p->SetDouble("PaperHeight", h);
    }
    if (profile_) {
        profile_->paperWidth = w;
        profile_->paperHeight = h;
    }
}

bool ReportData::ExportProfileXML(const char* folder, const char* name) {
    const std::string setName = name && *name ? std::string(name) : GetCurrentSetName();
    const std::string path = WithFolderSeparator(folder ? folder : "") + setName;
    // Writes XML whatever the name ends in, unlike writeProfile, which switches to JSON for
    // ".json".
    const bool ok = profile_ && !setName.empty() &&
                    profile_->writeXML(FilePath(path.c_str()), FilePath(templatePath().c_str()));
    if (ok) {
        // The folder is remembered only after a successful write, so a failed export does not
        // replace the last one that worked.
        if (ConfigFile* p = repPrefs())
            p->SetString("PrPath", folder ? folder : "");
        return true;
    }
    if (context_) {
        context_->info()->addMessage(kInfoError, kRepWriteError, path.c_str(), kInfoMergeEqual);
        ShowMessages({});
    }
    return false;
}

// ---- runs ----

std::string ReportData::ReportPathFor(const std::string& folder, const std::string& fileName) {
    std::string stem = fileName;
    // "Job.PDF" becomes "Job", while "Job.tif" stays whole and leads to "Job.tif_rep1.pdf".
    if (stem.size() >= 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".pdf") == 0)
        stem.resize(stem.size() - 4);
    const std::string base = WithFolderSeparator(folder) + stem;
    // Takes the first gap, not the number after the highest: with _rep1 and _rep3 present the
    // answer is _rep2. No file is created here, so the name is free only as of this test.
    for (int n = 1;; ++n) {
        const std::string path = base + "_rep" + std::to_string(n) + ".pdf";
        if (!repExists(path))
            return path;
    }
}

namespace {

// The report texts of the report language, English when they are missing.
bool loadReportTexts(PreflightMaker& maker, int language, const std::string& plugin) {
    // Room for a three-letter code such as the "ENU" used below, plus the terminating zero.
    char code[4] = {0};
    GetLanguageCode(static_cast<unsigned>(language), code);
    bool loaded =
        maker.loadLanguage((plugin + "Locale/Report_" + code + ".properties").c_str(), language);
    // Language 0 is the English one, so the second attempt is skipped when it has already failed.
    if (!loaded && language != 0)
        loaded = maker.loadLanguage((plugin + "Locale/Report_ENU.properties").c_str(), 0);
    return loaded;
}

// The pages a run checks among the document's, where it checks only some of them (a PDF/VT
// document is always checked whole); empty for all.
std::vector<uint8_t> checkedPageMask(const PageRange& range, int32_t pages, PDFTool& checked) {
    std::vector<uint8_t> mask;
    // An empty mask means "all pages", and Run passes it on as a null pointer. A one-page document
    // needs none.
    if (pages > 1 && range.count() < pages && !checked.isPDFVT()) {
        mask.assign(static_cast<size_t>(pages), 0);
        // Page numbers outside the document are skipped. For 4 pages and a range that yields 1 and
        // 2, the mask is 0, 1, 1, 0.
        for (int32_t k = 0; k < range.count(); ++k) {
            const int32_t p = range.pageAt(k);
            if (p >= 0 && p < pages)
                mask[static_cast<size_t>(p)] = 1;
        }
    }
    return mask;
}

} // namespace

bool ReportData::Run(FixUps fixUps, const char* path, AnyProgress* progress, AnyAbort* abort,
                     FileRange keepRange) {
    const bool fix = fixUps == FixUps::Allowed;
    if (!context_)
        return false;
    const bool fromPath = path && *path;
    // A copy, so that whatever OpenRunDocument does to the range leaves the model's own one as it
    // is.
    PageRange range = range_;
    // Owns the document of a listed file, while checked is just a pointer to it or to tool_. It
    // must therefore outlive every use of checked below.
    std::unique_ptr<PDFToolX> opened;
    PDFTool* checked = OpenRunDocument(path, range, keepRange, opened);
    if (!checked) {
        // A failed listed file keeps the message list, so what earlier files reported stays
        // visible.
        ShowMessages({.clearList = !fromPath});
        return false;
    }
    const bool attached = checked == tool_.get();
    // No pages to check is a success without a report: nothing is written and the history gets no
    // entry.
    if (range.count() <= 0) {
        ShowMessages({.clearList = attached});
        return true;
    }
    const int32_t pages = checked->numPages();
    if (attached)
        ShowFullPages(*tool_, pages);
    ToolEnvironment* env = ToolEnvironment::Get();
    PreflightMaker maker(profile_.get());
    maker.iconsPath = repConfigFile("Icons.pdf");
    maker.configFolder = env ? env->ConfigFolder() : std::string();
    const std::string plugin = env ? WithFolderSeparator(env->PluginFolder()) : std::string();
    if (!loadReportTexts(maker, GetReportLanguage(), plugin)) {
        ShowMessages({.clearList = attached});
        return false;
    }

    // Used just for the bound document, where the run needs its own abort and progress; a listed
    // file uses the ones it was called with. It has to be taken before maker.report receives both
    // pointers.
    OwnRunFeedback own;
    if (attached) {
        own.take(*context_, abort, progress);
        // The list starts afresh here, so that the summary line stays after the run.
        context_->ClearMessageList();
        if (context_->reportList)
            context_->reportList->AddNarrowText(kReportStatus, "IDS_MSG_DocExamine",
                                                ReportRepeat::Add);
    }

    std::string checkedName;
    checked->getFileName(&checkedName, nullptr);
    // A document without a file name still needs one for the report path and the report's title.
    if (checkedName.empty())
        checkedName = fromPath ? repFileNameOf(path) : "document.pdf";
    const std::string reportPath = ReportPathFor(GetReportDirectory(), checkedName);
    PDFTool report(FilePath(), FilePath(reportPath.c_str()), FilePath(DBG::tempFolder().c_str()),
                   context_->info(), nullptr, nullptr, FilePath(ResourceFolder().c_str()));

    // These locals are handed over as raw pointers, so they must live until maker.report returns.
    const std::vector<uint8_t> mask = checkedPageMask(range, pages, *checked);
    const std::string background = GetReportBackgroundPDF();
    const std::string cjk = repConfigFile("CJKFonts.pdf");
    // The model passes itself as the data argument of FindColorBookColor, which casts it back to
    // ReportData.
    bool result =
        maker.report(*checked, &report, progress, abort, mask.empty() ? nullptr : mask.data(),
                     background.c_str(), cjk.c_str(), &FindColorBookColor, this, recordLimit,
                     fix ? PreflightMaker::FixUps::Applied : PreflightMaker::FixUps::Off, nullptr);
    // Tested apart from the result: a run that was stopped is not saved even if maker.report
    // answers true.
    const bool aborted = abort && abort->isAborted();
    bool saved = false;
    if (result && !aborted) {
        saved = saveReport(maker, *checked, report, checkedName, reportPath);
        result = saved;
    } else {
        result = false;
    }

    // The history entry, newest first.
    if (ObjList* history = ReportHistory()) {
        // Failed and stopped runs are entered too, with a null report and therefore an empty
        // report path.
        const ReportDetails& entry =
            addHistoryEntry(*history, checked, saved ? &report : nullptr, maker, reportPath);
        reportOpened = false;
        if (attached) {
            // Takes back the "examining" line added before the run, so nothing may add a line to
            // the list after it in between.
            if (context_->reportList)
                context_->reportList->RemoveLastMessages(1);
            const bool problems = entry.errors > 0 || entry.warnings > 0;
            // Only a run over the bound document opens its report. With 0 errors and 2 warnings,
            // kOpenOnProblems opens it and kOpenOnErrors does not.
            reportOpened = openMode == kOpenAlways || (openMode == kOpenOnProblems && problems) ||
                           (openMode == kOpenOnErrors && entry.errors > 0);
        }
        if (!reportOpened && context_->reportList)
            showRunSummary(entry);
        // The findings now stored in the bound document are walked afresh.
        if (!reportOpened && attached)
            buildNavigator();
        // The window is the report file's, titled by it: a title of the checked document's name
        // would have its close question and Save As name the source.
        if (result && reportOpened)
            repOpenInHost(FilePath(reportPath.c_str()));
    }
    own.release();
    // Fix-ups and the stored findings reach a listed file only through a full save.
    if (opened && !aborted && !opened->getInfo()->hasErrors()) {
        opened->setTargetPath(FilePath(path));
        opened->save(PDFTool::Save::Full);
    }
    // The file is closed before the messages are shown.
    opened.reset();
    ShowMessages({});
    return result;
}

bool ReportData::saveReport(PreflightMaker& maker, PDFTool& checked, PDFTool& report,
                            const std::string& checkedName, const std::string& reportPath) {
    // The thumbnail has to be placed before the report is saved. If no image can be made, the
    // report goes out without one.
    if (thumbnail) {
        int32_t count = 0;
        if (checked.makeViewImages(0, 0, &count, 20, 512, nullptr, nullptr, nullptr))
            maker.placeThumbnail(checked, report);
    }
    const std::string title = repFileNameOf(checkedName);
    report.setDocInfo(kRepReportName, repHostProducer().c_str(), title.c_str());
    std::string created;
    report.getInfoDates(created, nullptr);
    // The attachment is read back from the report's path, so it must follow a successful save. A
    // failed attachment only omits the comment; the answer still tells whether the report was
    // saved.
    const bool saved = report.save(PDFTool::Save::Full);
    if (saved && GetAttach() &&
        checked.embedFile(FilePath(reportPath.c_str()), repFileNameOf(reportPath).c_str(),
                          "application/PDF", created.c_str(), nullptr))
        maker.addComment(checked, kRepReportName, kRepReportName);
    return saved;
}

const ReportDetails& ReportData::addHistoryEntry(ObjList& history, PDFTool* checked,
                                                 PDFTool* savedReport, PreflightMaker& maker,
                                                 const std::string& reportPath) {
    auto* entry = new ReportDetails(checked, savedReport, maker.store());
    // A report that the host knows no path for gets the path it was saved under, so that the entry
    // can open it later.
    if (savedReport && entry->reportPath.empty())
        entry->reportPath = FilePath(reportPath.c_str());
    history.first();
    // If the list refuses the entry, it is released here, as nothing else holds it. The function
    // then answers whatever entry comes first, so the list must not be empty.
    if (!history.insertBeforeCursor(entry))
        Object::Release(entry);
    return *static_cast<ReportDetails*>(history.first());
}

// The caller makes sure that context_->reportList exists.
void ReportData::showRunSummary(const ReportDetails& entry) {
    char line[1024];
    const std::string format = AppText("IDS_PDFR_GENUI_SUMMARY");
    // The text resource serves as the format, so its conversions must take four int values in this
    // order. A longer line is cut to fit the buffer.
    std::snprintf(line, sizeof(line), format.c_str(), entry.errors, entry.warnings,
                  entry.information, entry.fixed);
    // Indexed by GetStatus, so the order is fixed: 0 information, 1 warnings, 2 errors, 3 only
    // fix-ups, 4 nothing found.
    static const int kLevels[5] = {kReportInfo, kReportWarning, kReportError, kReportResult,
                                   kReportStatus};
    context_->reportList->AddText(kLevels[entry.GetStatus()], utf8ToWide(line).c_str(),
                                  ReportRepeat::Add);
}

void ReportData::RunFiles(const std::vector<std::string>& paths, FixUps fix, FileRange keepRange) {
    // Run's answer is dropped for each file; failures show through the messages.
    RunEachFile(paths, [&](const char* path, AnyProgress* progress, AnyAbort* abort) {
        Run(fix, path, progress, abort, keepRange);
    });
}

std::unique_ptr<SColor> FindColorBookColor(const char* name, void* data) {
    // The pointer must have been passed as a ReportData*, as Run does. A null model or missing
    // colour books give null, the same answer as for an unknown name.
    auto* model = static_cast<ReportData*>(data);
    ColorBookList* books = model ? model->LoadColorTable() : nullptr;
    return books ? books->findColorByName(name, ColorBookList::NameOutput::Separate, 0, nullptr,
                                          nullptr)
                 : nullptr;
}
