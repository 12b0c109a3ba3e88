/*
 * Holds the settings of the versioning window and turns its commands into calls on one VersEngine,
 * which owns the documents, parts and views. Settings go from InitSettings() through
 * LoadSettings() into the fields, and Options() packs them for the engine. AttachDocument() finds
 * the set, PrepareDocuments() opens it and fills inks_, and Compare(), Combine() and Split() need
 * both. The setters drop the parts or compare results that a change makes stale and call
 * RefreshView(), which hands the new inks and options to the engine and marks the view dirty.
 * fileType steers most of this: bit 1 stands for a base file, bit 2 for all versions in one file.
 */
#include "tools/versioning/version_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/file_sys.h"
#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/version_options.h"
#include "tools/versioning/vers_engine.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// The order is that of the stored compareBox index, so the default 3 means TrimBox. Reordering the
// names would change the meaning of saved settings.
constexpr const char* kVersBoxNames[5] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
// Counted in characters of the text, not in pages.
constexpr size_t kVersPageListLimit = 250;

int32_t versStoredLimit(double limit) {
    // Saturates: the record holds 16 bits.
    const double v = std::round(limit * 10000.0);
    return static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0));
}

// A missing key leaves `value` untouched, so the caller's default survives.
bool versReadInt(const ConfigFile& s, const char* key, int& value) {
    int32_t v = 0;
    if (s.GetLong(key, v) != ConfigFile::kOk)
        return false;
    value = v;
    return true;
}

// Any stored number other than 0 switches the flag on; a missing key keeps the present value.
void versReadFlag(const ConfigFile& s, const char* key, bool& value) {
    int v = 0;
    if (versReadInt(s, key, v))
        value = v != 0;
}

// Unlike numbers and flags, a missing text becomes empty and does not keep its default. This fits
// the writing side, where an empty text is stored by removing its key.
void versReadText(const ConfigFile& s, const char* key, std::string& value) {
    const char* v = nullptr;
    value = s.GetString(key, &v) == ConfigFile::kOk && v ? v : "";
}

void versStoreFlagOrRemove(ConfigFile& s, const char* key, bool on) {
    if (on)
        s.SetLong(key, 1);
    else
        s.Remove(key);
}

void versStoreTextOrRemove(ConfigFile& s, const char* key, const std::string& text) {
    if (text.empty())
        s.Remove(key);
    else
        s.SetString(key, text.c_str());
}

// How a setting is written: always, removed when empty or off, or written only when not empty.
enum class VersStore { Always, OrRemove, IfAny };

// One stored setting: its key, the field it fills (one of the three) and how it is written.
struct VersField {
    // Of the three member pointers exactly one is set. The helpers below see to that, and the
    // read, store and copy functions find the type of the field by testing them.
    const char* key;
    std::string VersionData::*text;
    int VersionData::*number;
    bool VersionData::*flag;
    VersStore store;
};

constexpr VersField versText(const char* key, std::string VersionData::*field, VersStore store) {
    return {key, field, nullptr, nullptr, store};
}

constexpr VersField versNumber(const char* key, int VersionData::*field) {
    return {key, nullptr, field, nullptr, VersStore::Always};
}

constexpr VersField versFlag(const char* key, bool VersionData::*field, VersStore store) {
    return {key, nullptr, nullptr, field, store};
}

// In the order they are written; the overprint limit is written after the first run of them.
const VersField kVersFields[] = {
    versText("VERS_DFLD", &VersionData::documentFolder, VersStore::IfAny),
    versText("VERS_SFLD", &VersionData::subfolder, VersStore::OrRemove),
    versText("VERS_BEXT", &VersionData::baseExtension, VersStore::OrRemove),
    versText("VERS_VEXT", &VersionData::versionExtension, VersStore::OrRemove),
    versNumber("VERS_VMODE", &VersionData::versionMode),
    versNumber("VERS_FTYP", &VersionData::fileType),
    versNumber("VERS_IRGB", &VersionData::highlightColourIndex),
    versNumber("VERS_IRES", &VersionData::resolutionIndex),
    versNumber("VERS_CBOX", &VersionData::compareBox),
    versFlag("VERS_OVP", &VersionData::overprint, VersStore::Always),
    versFlag("VERS_SFUSE", &VersionData::useSubfolder, VersStore::Always),
    versFlag("VERS_OPACR", &VersionData::openAfterWriting, VersStore::Always),
    versFlag("VERS_RZERO", &VersionData::removeZero, VersStore::OrRemove),
    versFlag("VERS_WHKO", &VersionData::whiteKnockout, VersStore::OrRemove),
    versFlag("VERS_MUL", &VersionData::multiply, VersStore::OrRemove),
    versFlag("VERS_IGNIMA", &VersionData::ignoreImages, VersStore::OrRemove),
    versFlag("VERS_UBASE", &VersionData::useBaseFile, VersStore::OrRemove),
};
// Index of the first entry written after the overprint limit, at present VERS_RZERO. An entry
// added or removed before it has to change this number too.
constexpr size_t kVersFieldsBeforeLimit = 12;

void versReadField(const ConfigFile& s, const VersField& f, VersionData& data) {
    if (f.text)
        versReadText(s, f.key, data.*f.text);
    else if (f.number)
        versReadInt(s, f.key, data.*f.number);
    else
        versReadFlag(s, f.key, data.*f.flag);
}

// With IfAny an empty text writes nothing, so a value stored earlier stays in the file. With
// OrRemove the key disappears.
void versStoreField(ConfigFile& s, const VersField& f, const VersionData& data) {
    if (f.text) {
        const std::string& text = data.*f.text;
        if (f.store == VersStore::OrRemove)
            versStoreTextOrRemove(s, f.key, text);
        else if (!text.empty())
            s.SetString(f.key, text.c_str());
    } else if (f.number) {
        s.SetLong(f.key, data.*f.number);
    } else if (f.store == VersStore::OrRemove) {
        versStoreFlagOrRemove(s, f.key, data.*f.flag);
    } else {
        // An explicit 0 matters for a flag whose default is on: if VERS_SFUSE were removed when
        // off, the next load would bring back useSubfolder as true.
        s.SetLong(f.key, data.*f.flag ? 1 : 0);
    }
}

void versCopyField(const VersField& f, const VersionData& from, VersionData& to) {
    if (f.text)
        to.*f.text = from.*f.text;
    else if (f.number)
        to.*f.number = from.*f.number;
    else
        to.*f.flag = from.*f.flag;
}

} // namespace

// The defaults have to come first, as loading leaves alone each number and flag that has no stored
// key.
VersionData::VersionData() {
    InitSettings();
    if (ConfigFile* settings = GlobalSettings())
        LoadSettings(*settings);
}

// The body takes over settings only; it gives the copy no engine and no inks. The defaults are set
// first because CopySettings() does not cover viewDirty.
VersionData::VersionData(const VersionData& other) : DialogData(other) {
    InitSettings();
    CopySettings(other);
}

VersionData::~VersionData() = default;

void VersionData::InitSettings() {
    documentFolder.clear();
    subfolder = "Version";
    baseFileName.clear();
    baseExtension = ".Base";
    versionExtension = ".Vers";
    versionMode = 1;
    useSubfolder = true;
    fileType = 0;
    removeZero = whiteKnockout = multiply = overprint = ignoreImages = useBaseFile = false;
    overprintLimit = 1.0;
    highlightColourIndex = 0;
    compareBox = 3;
    resolutionIndex = 2;
    const int widths[4] = {165, 60, 70, 85};
    std::copy(widths, widths + 4, listColumnWidths);
    viewDirty = true;
    openAfterWriting = false;
}

// VERS_LUNIT doubles as the mark that settings were saved before, which is why SaveSettings()
// writes it in any case.
void VersionData::LoadSettings(const ConfigFile& s) {
    int unit = 0;
    // A first run (no unit stored yet) keeps every default.
    if (!versReadInt(s, "VERS_LUNIT", unit))
        return;
    SetLengthUnit(unit);
    int limit = 0;
    if (versReadInt(s, "VERS_OVPL", limit))
        overprintLimit = limit / 10000.0;
    // The older separation switch, which the file type and the zero switch override.
    int separate = 0;
    if (versReadInt(s, "VERS_SEPA", separate)) {
        removeZero = separate != 0;
        fileType = separate != 0 ? 1 : 0;
    }
    // Has to follow the older switch, so that VERS_FTYP and VERS_RZERO, where stored, replace what
    // it set.
    for (const VersField& f : kVersFields)
        versReadField(s, f, *this);
    // The widths are taken over only if all four numbers can be read; a damaged text leaves the
    // defaults as a whole.
    const char* widths = nullptr;
    int w[4];
    if (s.GetString("VersRSize", &widths) == ConfigFile::kOk && widths &&
        std::sscanf(widths, "%d %d %d %d", &w[0], &w[1], &w[2], &w[3]) == 4)
        std::copy(w, w + 4, listColumnWidths);
    // Read after VERS_LUNIT and therefore wins over it. Unit 0 is stored by removing this key, and
    // then the value of VERS_LUNIT stands.
    if (versReadInt(s, "VERS_LenUnit", unit))
        SetLengthUnit(unit);
    if (versReadInt(s, "VERS_ResUnit", unit))
        SetResolutionUnit(unit);
}

void VersionData::SaveSettings(ConfigFile& s) const {
    s.SetLong("VERS_LUNIT", lengthUnit());
    for (size_t i = 0; i < std::size(kVersFields); ++i) {
        if (i == kVersFieldsBeforeLimit)
            s.SetLong("VERS_OVPL", versStoredLimit(overprintLimit));
        versStoreField(s, kVersFields[i], *this);
    }
    // Four 32-bit numbers of at most 11 characters, three spaces and the end mark need 48 bytes,
    // so the text cannot be cut.
    char widths[64];
    std::snprintf(widths, sizeof widths, "%d %d %d %d", listColumnWidths[0], listColumnWidths[1],
                  listColumnWidths[2], listColumnWidths[3]);
    s.SetString("VersRSize", widths);
    if (lengthUnit() != 0)
        s.SetLong("VERS_LenUnit", lengthUnit());
    else
        s.Remove("VERS_LenUnit");
    if (resolutionUnit() != 0)
        s.SetLong("VERS_ResUnit", resolutionUnit());
    else
        s.Remove("VERS_ResUnit");
}

// Covers the stored fields and three more: baseFileName, which is not saved at all, and the limit
// and column widths, which are stored outside the table. It does not tell an existing engine about
// the new values.
void VersionData::CopySettings(const VersionData& o) {
    for (const VersField& f : kVersFields)
        versCopyField(f, o, *this);
    baseFileName = o.baseFileName;
    overprintLimit = o.overprintLimit;
    std::copy(o.listColumnWidths, o.listColumnWidths + 4, listColumnWidths);
}

// Compares the options, not the texts: folder, subfolder, extensions, base file name and column
// widths may differ in equal objects. The overprint limit has to match exactly.
bool VersionData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const VersionData*>(&other);
    return o && DialogData::IsEqual(other) && versionMode == o->versionMode &&
           fileType == o->fileType && removeZero == o->removeZero &&
           whiteKnockout == o->whiteKnockout && multiply == o->multiply &&
           ignoreImages == o->ignoreImages && useBaseFile == o->useBaseFile &&
           overprint == o->overprint && overprintLimit == o->overprintLimit &&
           useSubfolder == o->useSubfolder && resolutionIndex == o->resolutionIndex &&
           compareBox == o->compareBox && openAfterWriting == o->openAfterWriting &&
           highlightColourIndex == o->highlightColourIndex;
}

// Replaces any engine there was, with its open documents and results. Multiply is passed on as on
// only when the set has a base file.
void VersionData::CreateEngine() {
    engine_ = std::make_unique<VersEngine>(context_ ? context_->info() : nullptr,
                                           FilePath(getTempDir().c_str()));
    engine_->setMode(fileType);
    engine_->setMultiply(multiply && HasBaseFile());
    engine_->setFileOpener(fileOpener_);
}

// Kept here as well, so that an engine created later by CreateEngine() or Rescan() gets the same
// opener.
void VersionData::SetFileOpener(std::function<void(const FilePath&)> opener) {
    fileOpener_ = std::move(opener);
    if (engine_)
        engine_->setFileOpener(fileOpener_);
}

// Looks for the set in three places: the description file if there is one, then the folder of the
// open document, then the folder from the settings. Messages are shown on failure too.
bool VersionData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    DialogData::AttachDocument(context, documentView);
    if (!engine_)
        CreateEngine();
    bool ok = false;
    if (!descriptionPath_.empty() && descriptionPath_.exists()) {
        // The description also decides the file mode, so fileType follows the engine here instead
        // of the other way round.
        ok = engine_->readDescription(descriptionPath_);
        if (ok)
            fileType = engine_->mode();
    } else {
        PDDoc document = documentView ? AVDocGetPDDoc(documentView) : nullptr;
        ok = document && engine_->scanDocumentFolder(document);
        // The stored folder is tried only if the document gave no set. Whichever scan succeeds,
        // its folder becomes the new setting.
        if (!ok && !documentFolder.empty())
            ok = engine_->scanFolder(documentFolder, std::string());
        if (ok)
            documentFolder = engine_->folder();
    }
    ShowMessages({});
    return ok;
}

// Saves the settings before anything is released. A second AttachDocument() starts with a new
// engine.
void VersionData::DetachDocument() {
    if (ConfigFile* settings = GlobalSettings())
        SaveSettings(*settings);
    engine_.reset();
    inks_.reset();
    // The description file is deleted only if this object has taken it over; otherwise both the
    // file and its path are left alone.
    if (descriptionTaken_ && !descriptionPath_.empty() && descriptionPath_.exists())
        descriptionPath_.remove(3);
    if (descriptionTaken_)
        descriptionPath_ = FilePath();
    descriptionTaken_ = false;
    DialogData::DetachDocument();
}

// Null without an engine or an open master, so callers have to test it. The engine owns the
// document.
PDFTool* VersionData::GetPDFTool() const {
    return engine_ ? engine_->document(engine_->masterIndex()) : nullptr;
}

int VersionData::GetNumPages() const {
    PDFTool* master = GetPDFTool();
    return master ? master->numPages() : 0;
}

// In one-file mode the first version is the master and cannot be compared with itself. With 4
// pages per version a request for page 2 therefore goes to page 4, the first page of the second
// version.
bool VersionData::SetCurrentPage(int n) {
    const int ppv = GetPagesPerVersion();
    if ((fileType & 2) && n < ppv)
        n = ppv;
    const bool changed = DialogData::SetCurrentPage(n);
    if (changed)
        RefreshView(ViewRender::Anew);
    return changed;
}

// With a base file the version mode, the overprint switch and its limit are replaced by fixed
// values, so changing them there yields equal options and the engine keeps its views. The zero and
// white knockout switches count in both cases.
VersionOptions VersionData::Options() const {
    if (HasBaseFile())
        return VersionOptions(0, 0, 1.0, 1, removeZero ? 1 : 0, HasBlackInk() ? 1 : 0,
                              whiteKnockout ? 1 : 0);
    // Clamped before the cast to 8 bits: a stored mode of 300 becomes 255 and -1 becomes 0, where
    // a bare cast would wrap around to 44 and 255.
    return VersionOptions(static_cast<uint8_t>(std::clamp(versionMode, 0, 255)), overprint ? 1 : 0,
                          overprintLimit, 0, removeZero ? 1 : 0, HasBlackInk() ? 1 : 0,
                          whiteKnockout ? 1 : 0);
}

// False whenever removeZero is off, even if the set has a black ink.
bool VersionData::HasBlackInk() const {
    return removeZero && inks_ && inks_->find("Black") != nullptr;
}

// The four file types are 0 (separate files), 1 (separate files with a base file), 2 (one file)
// and 3 (one file with a base file).
bool VersionData::HasBaseFile() const {
    return fileType == 1 || fileType == 3;
}

bool VersionData::IsSeparateVersionFiles() const {
    return fileType == 0 || fileType == 1;
}

bool VersionData::HasSeparateFiles() const {
    return engine_ && fileType != 2;
}

bool VersionData::HasAnyCompareResult() const {
    return engine_ && engine_->hasCompareResults();
}

// Results alone are not enough: the document they are asked for, the master itself in one-file
// mode, has to exist as well.
bool VersionData::HasCompareResult() const {
    if (!engine_ || !engine_->hasCompareResults())
        return false;
    const int index = (fileType & 2) ? engine_->masterIndex() : engine_->comparedIndex();
    return index >= 0 && index < engine_->count();
}

// A comparison takes a master and one other version, hence two files, or three when one of them is
// the base. One-file modes give false here and are let through by the callers.
bool VersionData::HasVersionsToCompare() const {
    if (!engine_)
        return false;
    if (fileType == 0)
        return engine_->count() >= 2;
    return fileType == 1 && engine_->count() >= 3;
}

bool VersionData::HasEnoughDocuments() const {
    return engine_ && ((fileType & 2) || HasVersionsToCompare());
}

// False while results exist, so a new run becomes possible only after a change has freed them.
bool VersionData::CanCompare() const {
    return engine_ && !engine_->hasCompareResults() && ((fileType & 2) || HasVersionsToCompare());
}

int VersionData::GetBaseIndex() const {
    return engine_ ? engine_->baseIndex() : -1;
}

// The fallback is 1 and not 0, because callers divide by this number.
int VersionData::GetPagesPerVersion() const {
    return engine_ ? engine_->pagesPerVersion() : 1;
}

int VersionData::GetDisplayType() const {
    return engine_ ? engine_->displayType() : 1;
}

void VersionData::SetDisplayType(int type) {
    if (engine_)
        engine_->setDisplayType(type);
}

std::string VersionData::GetMasterPath() const {
    return engine_ && engine_->masterIndex() >= 0
               ? engine_->folder() + engine_->name(engine_->masterIndex())
               : std::string();
}

// For type 3 the index is ignored and the name of the base document is returned.
std::string VersionData::GetDocumentName(int index) const {
    if (!engine_)
        return std::string();
    return engine_->name(fileType == 3 ? engine_->baseIndex() : index);
}

int VersionData::GetDocumentPageCount(int index) const {
    PDFTool* d = engine_ ? engine_->document(index) : nullptr;
    return d ? d->numPages() : 0;
}

std::string VersionData::GetDocumentInkSummary(int index) const {
    SColTable* t = engine_ ? engine_->inksOf(index) : nullptr;
    return t ? t->getInkSummary() : std::string();
}

// A leading star marks a document for which getTrimSize() reports no uniform size. A page of
// 595.276 x 841.89 points in unit 0 (mm) gives "210.0 x 297.0 ", with the blank at the end.
std::string VersionData::GetDocumentSizeText(int index) const {
    if (!engine_ || !engine_->document(index))
        return std::string();
    double width = 0, height = 0;
    const bool uniform = engine_->getTrimSize(index, &width, &height);
    // Points to mm, cm, pt and inch.
    static const double kVersUnitFactors[4] = {25.4 / 72, 2.54 / 72, 1, 1.0 / 72};
    // A unit outside 0 to 3 would read past the table, so it is clamped.
    const double f = kVersUnitFactors[std::clamp(lengthUnit(), 0, 3)];
    char text[64];
    std::snprintf(text, sizeof text, "%s%.1f x %.1f ", uniform ? "" : "*", width * f, height * f);
    return text;
}

// The three lists shrink by the roles already given: with three files of type 1 there are 3
// choices for the base, 2 for the master and 1 for the compared version.
int VersionData::GetBaseChoiceCount() const {
    if (!engine_)
        return 0;
    return fileType == 1 ? engine_->count() : fileType == 3 ? 1 : 0;
}

int VersionData::GetMasterChoiceCount() const {
    if (!engine_)
        return 0;
    return fileType == 0 ? engine_->count() : fileType == 1 ? engine_->count() - 1 : 0;
}

int VersionData::GetSideChoiceCount() const {
    if (!engine_)
        return 0;
    return fileType == 0 ? engine_->count() - 1 : fileType == 1 ? engine_->count() - 2 : 0;
}

// The master list leaves out the base, so a master behind it moves up by one: base 0 and master 2
// give row 1. SelectMasterRow() is the way back.
int VersionData::GetMasterRow() const {
    if (!engine_)
        return -1;
    const int m = engine_->masterIndex();
    return HasBaseFile() && engine_->baseIndex() >= 0 && engine_->baseIndex() < m ? m - 1 : m;
}

// Counts the documents that are neither master nor base. With five files, base 0 and master 2,
// rows 0, 1 and 2 are documents 1, 3 and 4, and row 3 gives -1. In one-file mode the row is handed
// back unchanged.
int VersionData::RowToDocument(int row) const {
    if (!engine_ || (fileType & 2))
        return row;
    const int master = engine_->masterIndex(), base = engine_->baseIndex();
    for (int j = 0, r = 0; j < engine_->count(); ++j) {
        if (j == master || (fileType == 1 && j == base))
            continue;
        if (r++ == row)
            return j;
    }
    return -1;
}

// The reverse of RowToDocument(), found by trying each row. The master and the base have no row
// and give -1; in one-file mode there is just row 0.
int VersionData::DocumentToRow(int index) const {
    if (!engine_ || (fileType & 2))
        return 0;
    for (int row = 0; row < GetSideChoiceCount(); ++row)
        if (RowToDocument(row) == index)
            return row;
    return -1;
}

int VersionData::GetComparedRow() const {
    return engine_ ? DocumentToRow(engine_->comparedIndex()) : -1;
}

int VersionData::GetRowDiffCount(int row) const {
    if (!engine_)
        return 0;
    // In one-file mode the results of all versions are filed under the single document, the
    // master.
    return engine_->countDiffPages((fileType & 2) ? engine_->masterIndex() : RowToDocument(row));
}

std::string VersionData::GetDiffPageList(int row) const {
    if (!engine_)
        return "-";
    return engine_->getDiffPageList((fileType & 2) ? engine_->masterIndex() : RowToDocument(row));
}

// 0 means no result, 1 no difference and 2 a difference. In one-file mode the pages of the first
// version give 0, as they are what the others are measured against.
int VersionData::GetPageState(int page) const {
    if (!engine_ || !engine_->hasCompareResults() ||
        ((fileType & 2) && page < GetPagesPerVersion()))
        return 0;
    const int index = (fileType & 2) ? engine_->masterIndex() : engine_->comparedIndex();
    return engine_->pageDiffers(index, page) ? 2 : 1;
}

// A missing or empty table text falls back to the key itself, so the window shows something in any
// case.
std::string VersionData::TableText(const char* key) const {
    FPStringTable* table = contextTable();
    const char* t = table ? table->GetString(key) : nullptr;
    return std::string(t && *t ? t : key);
}

std::string VersionData::GetMasterChoiceText(int row) const {
    if (!engine_)
        return std::string();
    if (IsSeparateVersionFiles()) {
        // `j` runs over the documents and `r` over the rows; skipping the base without counting it
        // keeps the two in step with GetMasterRow().
        for (int j = 0, r = 0; j < engine_->count(); ++j) {
            if (fileType == 1 && j == engine_->baseIndex())
                continue;
            if (r++ == row)
                return engine_->name(j);
        }
        return std::string();
    }
    if (row != 0)
        return std::string();
    const int ppv = GetPagesPerVersion();
    char tail[160];
    if (ppv == 1)
        std::snprintf(tail, sizeof tail, " 1  (%s 1)", TableText("IDS_STAT_PAGE").c_str());
    else
        std::snprintf(tail, sizeof tail, " 1  (%s 1 - %d)", TableText("IDS_STAT_PAGES").c_str(),
                      ppv);
    return TableText("IDS_STAT_VERSION") + tail;
}

std::string VersionData::GetSideChoiceText(int row) const {
    if (!engine_)
        return std::string();
    if (IsSeparateVersionFiles()) {
        const int index = RowToDocument(row);
        return index >= 0 && index < engine_->count() ? engine_->name(index) : std::string();
    }
    if (row != 0)
        return std::string();
    // With 4 pages per version and current page 9, `v` is 2 and the text ends in " 3", followed by
    // the page range 9 - 12. The current page can be negative when none is set, hence the lower
    // bound of 0.
    const int ppv = GetPagesPerVersion();
    const int page = std::max(0, GetCurrentPage());
    const int v = page / ppv;
    char tail[160];
    if (ppv == 1)
        std::snprintf(tail, sizeof tail, " %d  (%s %d)", v + 1, TableText("IDS_STAT_PAGE").c_str(),
                      page + 1);
    else
        std::snprintf(tail, sizeof tail, " %d  (%s %d - %d)", v + 1,
                      TableText("IDS_STAT_PAGES").c_str(), v * ppv + 1, (v + 1) * ppv);
    return TableText("IDS_STAT_VERSION") + tail;
}

int VersionData::GetFirstDiffPage() const {
    return engine_ ? engine_->firstDiffPage() : -1;
}

int VersionData::GetLastDiffPage() const {
    return engine_ ? engine_->lastDiffPage() : -1;
}

// Without an engine these queries give -1, as there is no page to go to.
int VersionData::GetNextDiffPage() const {
    return engine_ ? engine_->nextDiffPage(GetCurrentPage()) : -1;
}

int VersionData::GetPreviousDiffPage() const {
    return engine_ ? engine_->previousDiffPage(GetCurrentPage()) : -1;
}

const char* VersionData::GetCompareBoxName() const {
    return compareBox >= 0 && compareBox < 5 ? kVersBoxNames[compareBox] : "";
}

// The index comes from the settings file and is clamped to the five entries.
double VersionData::Resolution() const {
    return resolutions[std::clamp(resolutionIndex, 0, 4)];
}

void VersionData::RefreshView(ViewRender flag) {
    if (!engine_ || GetCurrentPage() < 0)
        return;
    // The engine takes the current inks and options; a change of either drops its views.
    const VersionOptions options = Options();
    // The empty side selection builds no view; the pages are made when the engine is next asked
    // for a document to show.
    engine_->buildViewPages(GetCurrentPage(), inks_.get(), &options, {});
    // The mark is only ever set here, so a call with AsBefore does not take back a redraw that is
    // still due.
    viewDirty = viewDirty || flag == ViewRender::Anew;
}

// A changed setting shows in the view only while the settings are applied; otherwise the old
// render can stay.
VersionData::ViewRender VersionData::SettingsRender() const {
    return engine_ && engine_->applySettings() ? ViewRender::Anew : ViewRender::AsBefore;
}

void VersionData::ShowRunMessages(bool clearFirst) {
    ShowMessages({.clearList = clearFirst});
}

void VersionData::FreeAllParts() {
    if (engine_)
        engine_->freeParts(VersEngine::kAllParts);
}

// Writes runs of flagged pages, counted from 1: the flags 1, 1, 1, 0, 1 give "1-3,5". Page 0
// starts a run and writes "1", page 1 lies inside and writes nothing, page 2 ends it with "-3",
// page 4 adds ",5". No flagged page gives "-".
std::string VersionData::FormatPageList(const bool* flags, int count) {
    std::string text;
    char buf[24];
    for (int p = 0; p < count; ++p) {
        // Tested before each page, so the text can pass the limit by one entry and the closing
        // ",..".
        if (text.size() >= kVersPageListLimit) {
            text += ",..";
            return text;
        }
        if (!flags[p])
            continue;
        const bool starts = p == 0 || !flags[p - 1];
        const bool ends = p + 1 >= count || !flags[p + 1];
        // A run of a single page both starts and ends here; testing the start first writes it
        // once, without a dash.
        if (starts) {
            std::snprintf(buf, sizeof buf, text.empty() ? "%d" : ",%d", p + 1);
            text += buf;
        } else if (ends) {
            std::snprintf(buf, sizeof buf, "-%d", p + 1);
            text += buf;
        }
    }
    return text.empty() ? "-" : text;
}

void VersionData::UpdateBaseFileName() {
    if (!engine_)
        return;
    if (HasBaseFile()) {
        baseFileName = engine_->name(engine_->baseIndex());
        return;
    }
    // The extension goes in front of the file ending: "Job.pdf" with ".Base" becomes
    // "Job.Base.pdf". A name without a dot, or with its only dot at the start, gets it at the end.
    const std::string master = engine_->name(engine_->masterIndex());
    const size_t dot = master.find_last_of('.');
    if (dot == std::string::npos || dot < 1)
        baseFileName = master + baseExtension;
    else
        baseFileName = master.substr(0, dot) + baseExtension + master.substr(dot);
}

// Gives at most one warning of each kind for the whole set. Once a kind is found, the remaining
// documents are not searched for it.
void VersionData::CheckColourWarnings(bool selectedOnly) {
    AnyInfo* info = context_ ? context_->info() : nullptr;
    if (!engine_ || !info)
        return;
    bool transparency = false, deviceIndependent = false;
    for (int j = 0; j < engine_->count(); ++j) {
        PDFTool* d = engine_->document(j);
        if (!d || (selectedOnly && !engine_->isSelected(j)))
            continue;
        transparency = transparency || d->usesTransparency(0, d->numPages() - 1);
        deviceIndependent =
            deviceIndependent || d->usesDeviceIndependentColors(0, d->numPages() - 1);
    }
    if (transparency)
        info->addMessage(kInfoWarning, 225, nullptr, kInfoAddNew);
    if (deviceIndependent)
        info->addMessage(kInfoWarning, 229, nullptr, kInfoAddNew);
}

// Warns about three things in a version document that is used with a base file: base inks,
// overprint and version inks at 0 %. Whole-document tests come first, and the slow walk over the
// pages is made only if one of them hits.
void VersionData::CheckVersionDocument(int index) {
    AnyInfo* info = context_ ? context_->info() : nullptr;
    PDFTool* d = engine_ ? engine_->document(index) : nullptr;
    SColTable* own = engine_ ? engine_->inksOf(index) : nullptr;
    if (!info || !d || !own || !inks_ || d->numPages() <= 0)
        return;
    bool usedBase = false;
    for (int k = 0; k < own->getCount() && !usedBase; ++k) {
        // What counts is the layer of the ink in the set's table, not in the document's own one.
        // An ink without a name cannot be looked up and is passed over.
        const SColor* set = own->at(k)->getName() ? inks_->find(own->at(k)->getName()) : nullptr;
        usedBase = set && set->getLayer() == 0;
    }
    const bool overprints = engine_->usesOverprint(index);
    const bool zero = engine_->usesZeroInk(index);
    if (!usedBase && !overprints && !zero)
        return;
    const int pages = d->numPages();
    std::vector<char> baseInks(static_cast<size_t>(pages), 0),
        overprinted(static_cast<size_t>(pages), 0), zeroInks(static_cast<size_t>(pages), 0);
    for (int p = 0; p < pages; ++p) {
        // A new table for each page keeps the inks of one page from being counted for the next.
        SColTable used(20);
        bool op = false, knockout = false, transparency = false;
        d->getInksInBox(p, p, &used, &op, &knockout, &transparency, GetCompareBoxName(),
                        PDFTool::WhiteLayer::Marked);
        overprinted[static_cast<size_t>(p)] = op;
        // With overprint as the only finding, the ink lists need no look.
        if (!usedBase && !zero)
            continue;
        for (int k = 0; k < used.getCount(); ++k) {
            const SColor* ink = used.at(k);
            const SColor* set = ink->getName() ? inks_->find(ink->getName()) : nullptr;
            if (set && set->getLayer() == 0)
                baseInks[static_cast<size_t>(p)] = 1;
            // Painted white (layer flag) in a version ink: an object at 0 %.
            if (set && set->getLayer() == 1 && ink->getLayer() == 1)
                zeroInks[static_cast<size_t>(p)] = 1;
        }
    }
    const std::string& name = engine_->name(index);
    FPStringTable* table = contextTable();
    // Shows a message only if at least one page is flagged. The flags are copied because
    // FormatPageList() takes an array of bool.
    auto warn = [&](const char* key, const std::vector<char>& flags) {
        if (std::find(flags.begin(), flags.end(), 1) == flags.end())
            return;
        std::unique_ptr<bool[]> raw(new bool[flags.size()]);
        for (size_t i = 0; i < flags.size(); ++i)
            raw[i] = flags[i] != 0;
        const std::string pagesText = pages == 1 ? "1" : FormatPageList(raw.get(), pages);
        const char* format = table ? table->GetString(key) : nullptr;
        // The language text is outside input: used as a format only when it takes two texts.
        const std::string text = checkedFormat(format && *format ? format : key, {name, pagesText});
        info->addMessageUTF8(kInfoWarning, 0, text.c_str(), kInfoAddNew);
    };
    warn("IDS_VER_MSG_USEDCOLORS", baseInks);
    if (overprints)
        warn("IDS_VER_MSG_OVPRINT", overprinted);
    warn("IDS_VER_MSG_USEDZERO", zeroInks);
}

// Opens the selected documents, checks that they fit together and sets up everything the other
// commands rely on: inks_, the roles, the file type, the base file name and the page range.
bool VersionData::PrepareDocuments() {
    AnyInfo* info = context_ ? context_->info() : nullptr;
    if (!engine_)
        return false;
    std::unique_ptr<AnyAbort> abort(context_ ? context_->CreateAbort() : nullptr);
    std::unique_ptr<AnyProgress> progress(context_ ? context_->CreateProgress() : nullptr);
    engine_->setMultiply(multiply && HasBaseFile());
    bool ok = engine_->openDocuments(VersEngine::Entries::Selected, progress.get(), abort.get());
    if (ok) {
        // The formats are checked only if the page counts agree, so one mismatch at most is
        // reported.
        const char* mismatch = !engine_->checkPageCounts()    ? "IDS_VER_MSG_PAGE_COUNT"
                               : !engine_->checkPageFormats() ? "IDS_VER_MSG_PAGE_FORMAT"
                                                              : nullptr;
        if (mismatch && info)
            info->addMessage(kInfoError, AnyInfo::kCodeKeyText, mismatch, kInfoAddNew);
        ok = !mismatch && !(info && info->hasErrors());
        if (!inks_)
            inks_ = std::make_unique<SColTable>(20);
        // Emptied, not replaced: the table object stays the same, but inks read from it earlier
        // are gone.
        inks_->clear();
    }
    if (ok) {
        // The inks are collected before the unselected documents are dropped, and the roles are
        // given after that, when the set has its final members. The file type is then read back
        // from the engine, and the base file name needs both.
        engine_->collectInks(inks_.get());
        engine_->dropUnselected();
        engine_->assignRoles();
        fileType = engine_->mode();
        UpdateBaseFileName();
        InitPageRange(GetNumPages());
        const int ppv = GetPagesPerVersion();
        // Moves the page out of the first version and keeps its place within a version: with 4
        // pages per version, page 1 becomes 4 + 1 = 5.
        if ((fileType & 2) && GetCurrentPage() < ppv)
            DialogData::SetCurrentPage(ppv + GetCurrentPage() % ppv);
        else
            RefreshView(ViewRender::Anew);
    }
    // The list is cleared here, before the warnings below are added, so that they stay visible.
    ShowMessages({.clearList = true});
    if (ok) {
        CheckColourWarnings(true);
        ShowMessages({});
        if (HasBaseFile())
            for (int j = 0; j < engine_->count(); ++j)
                if (j != engine_->baseIndex() && engine_->isSelected(j) && engine_->document(j))
                    CheckVersionDocument(j);
    }
    return ok;
}

bool VersionData::OpenAllDocuments() {
    if (!engine_)
        return false;
    const bool ok = engine_->openDocuments(VersEngine::Entries::All, nullptr, nullptr);
    if (ok)
        CheckColourWarnings(false);
    ShowMessages({});
    return ok;
}

// True means that the comparison was carried out, whether or not it found differences. These are
// reported as messages and kept in the engine.
bool VersionData::Compare() {
    AnyInfo* info = context_ ? context_->info() : nullptr;
    if (!engine_ || !inks_ || !info)
        return false;
    // The two switches exclude each other. Images can be ignored only without a base file and with
    // a version mode other than 0, and the base file can take part only if there is one.
    const bool ignore = !HasBaseFile() && versionMode != 0 && ignoreImages;
    const bool withBase = HasBaseFile() && useBaseFile;
    ShowMessages({});
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    if (HasBaseFile())
        for (int j = 0; j < engine_->count(); ++j)
            if (j != engine_->baseIndex() && engine_->isSelected(j) && engine_->document(j))
                CheckVersionDocument(j);
    // The compare empties the list page by page: the warnings are shown first.
    ShowMessages({});
    // The running line, taken away once the compare ended: the message list shows it at its
    // status level.
    info->addMessage(kReportStatus, AnyInfo::kCodeKeyText, "IDS_VER_COMPARE_BEG", kInfoAddNew);
    // Remembers the place of the running line, which is the last entry at this moment.
    const int runningAt = info->count() - 1;
    const int differing = engine_->compare(
        inks_.get(), Options(), Resolution(), GetCompareBoxName(),
        {.ignoreImages = ignore, .useBaseFile = withBase}, progress.get(), abort.get());
    // The compare may have emptied or refilled the list, so the entry is removed only if it is
    // still the last one and still carries the key. Otherwise a real message would be lost.
    if (info->count() > runningAt) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info->getMessage(runningAt, &severity, &code);
        if (runningAt == info->count() - 1 && code == AnyInfo::kCodeKeyText && text &&
            std::strcmp(text, "IDS_VER_COMPARE_BEG") == 0)
            info->removeLast();
    }
    const bool ok = !info->hasErrors() && engine_->hasCompareResults();
    ShowMessages({});
    if (!ok)
        return false;
    FPStringTable* table = contextTable();
    auto text = [&](const char* key) {
        const char* t = table ? table->GetString(key) : nullptr;
        return std::string(t && *t ? t : key);
    };
    if (differing > 0) {
        // One file gives a single line with its differing pages. Separate files get a line for
        // each compared document, as an error if it differs and as information if not.
        if (fileType & 2) {
            const int index = engine_->masterIndex();
            info->addMessageUTF8(
                kInfoError, 0,
                (text(engine_->countDiffPages(index) == 1 ? "IDS_STAT_PAGE" : "IDS_STAT_PAGES") +
                 " " + engine_->getDiffPageList(index))
                    .c_str(),
                kInfoAddNew);
        } else {
            for (int row = 0; row < GetSideChoiceCount(); ++row) {
                const int j = RowToDocument(row);
                info->addMessageUTF8(
                    engine_->countDiffPages(j) > 0 ? kInfoError : kInfoInformation, 0,
                    (engine_->name(j) + "  " + engine_->getDiffPageList(j)).c_str(), kInfoAddNew);
            }
        }
    } else {
        info->addMessage(kInfoInformation, AnyInfo::kCodeKeyText, "IDS_VER_MSG_COMPARE",
                         kInfoAddNew);
    }
    ShowMessages({});
    return true;
}

// The common frame of Combine() and Split(): begin message, subfolder, the writing itself, end
// message. `run` gets the name of the subfolder, or an empty text for writing without one.
bool VersionData::RunWriting(
    const char* beginKey, const char* endKey,
    const std::function<bool(AnyProgress*, AnyAbort*, const std::string&)>& run) {
    AnyInfo* info = context_ ? context_->info() : nullptr;
    if (!engine_ || !inks_ || !info)
        return false;
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    info->addMessage(kReportStatus, AnyInfo::kCodeKeyText, beginKey, kInfoAddNew);
    std::string folder;
    if (useSubfolder && !subfolder.empty()) {
        folder = subfolder;
        FileSys::makeDir(engine_->folder() + subfolder);
    }
    const bool ok = run(progress.get(), abort.get(), folder);
    // Clearing takes away the begin message. On failure the messages shown here are the last word,
    // since the end message follows only on success.
    ShowMessages({.clearList = true});
    if (ok) {
        info->addMessage(kInfoInformation, AnyInfo::kCodeKeyText, endKey, kInfoAddNew);
        ShowMessages({});
    }
    return ok;
}

bool VersionData::Combine() {
    return RunWriting("IDS_VER_COMBINE_BEG", "IDS_VER_COMBINE_END",
                      [this](AnyProgress* progress, AnyAbort* abort, const std::string& folder) {
                          return engine_->combine(
                              versionExtension, inks_.get(), Options(), progress, abort, folder,
                              openAfterWriting ? VersEngine::WrittenFiles::Opened
                                               : VersEngine::WrittenFiles::Closed);
                      });
}

bool VersionData::Split() {
    return RunWriting(HasBaseFile() ? "IDS_VER_SPLIT2_BEG" : "IDS_VER_SPLIT_BEG",
                      HasBaseFile() ? "IDS_VER_SPLIT2_END" : "IDS_VER_SPLIT_END",
                      [this](AnyProgress* progress, AnyAbort* abort, const std::string& folder) {
                          const bool ok =
                              engine_->split(baseFileName, versionExtension, inks_.get(), Options(),
                                             progress, abort, folder,
                                             openAfterWriting ? VersEngine::WrittenFiles::Opened
                                                              : VersEngine::WrittenFiles::Closed);
                          // Hands the current inks and options to the engine after the files are
                          // written. The view is drawn anew only if it shows the settings applied.
                          if (ok)
                              RefreshView(SettingsRender());
                          return ok;
                      });
}

// False can mean that nothing was done, because the path is no folder or is the present one, as
// well as that the scan found no set. The paths are compared as plain text.
bool VersionData::SetDocumentFolder(const char* path) {
    if (!path || !IsExistingFolder(path) || documentFolder == path)
        return false;
    documentFolder = path;
    if (!engine_)
        CreateEngine();
    // An existing engine is emptied and used again, so the documents of the old folder are gone
    // even if the scan fails.
    engine_->reset();
    return engine_->scanFolder(documentFolder, std::string());
}

// Changes one bit and keeps the other: type 1 with bit 2 switched on becomes 3, and switching bit
// 1 off then leaves 2. The engine hears of it only if the type really changed.
void VersionData::SetModeBit(int bit, bool on) {
    const int was = fileType;
    fileType = on ? (fileType | bit) : (fileType & ~bit);
    if (engine_ && fileType != was)
        engine_->setMode(fileType);
}

void VersionData::SetOneFileMode(bool on) {
    SetModeBit(2, on);
}

void VersionData::SetSeparateBase(bool on) {
    SetModeBit(1, on);
}

void VersionData::SetBase(int index) {
    if (!engine_ || fileType != 1 || index == engine_->baseIndex())
        return;
    const int oldBase = engine_->baseIndex();
    // Both roles are read before the base is moved. If the new base was the master or the compared
    // version, the old base takes over that role: with base 0 and master 1, SetBase(1) makes
    // document 0 the master.
    const bool wasMaster = index == engine_->masterIndex();
    const bool wasCompared = index == engine_->comparedIndex();
    engine_->setBase(index);
    if (wasMaster)
        engine_->setMaster(oldBase);
    if (wasCompared)
        engine_->setCompared(oldBase);
    UpdateBaseFileName();
    RefreshView(ViewRender::Anew);
    if (context_)
        context_->ClearMessageList();
    // The checks compare against the roles just set, so the old warnings were cleared and each
    // remaining version is looked at again.
    for (int j = 0; j < engine_->count(); ++j)
        if (j != engine_->baseIndex() && engine_->isSelected(j) && engine_->document(j))
            CheckVersionDocument(j);
}

void VersionData::SetMaster(int index) {
    if (!engine_ || index == engine_->masterIndex())
        return;
    engine_->setMaster(index);
    if (HasBaseFile() && index == engine_->baseIndex())
        SetBase(index == 0 ? 1 : 0);
    else if (!HasBaseFile())
        UpdateBaseFileName();
    // The results measure the other versions against the old master and mean nothing for the new
    // one.
    engine_->freeCompareResults();
    RefreshView(ViewRender::Anew);
}

// The compare results stay, as they are kept for each document and the new choice just shows
// another one of them.
void VersionData::SetCompared(int index) {
    if (!engine_)
        return;
    engine_->setCompared(index);
    RefreshView(ViewRender::Anew);
}

void VersionData::SelectBase(int entry) {
    SetBase(entry);
}

void VersionData::SelectMasterRow(int row) {
    if (!engine_)
        return;
    // With a base file the master list leaves the base out.
    int index = row;
    // With base 1, row 0 is document 0 and row 1 is document 2.
    if (fileType == 1 && engine_->baseIndex() >= 0 && row >= engine_->baseIndex())
        ++index;
    if (index >= 0 && index < engine_->count())
        SetMaster(index);
}

void VersionData::SelectComparedRow(int row) {
    const int index = RowToDocument(row);
    if (engine_ && index >= 0 && index < engine_->count())
        SetCompared(index);
}

void VersionData::SetHideVersionInks(bool on) {
    if (engine_ && engine_->setHideVersionInks(on))
        viewDirty = true;
}

void VersionData::SetHighlight(bool on) {
    // The index comes from the settings file, so it is brought into the range of the colour table
    // first.
    const int h = std::clamp(highlightColourIndex, 0, 5);
    if (engine_ && engine_->setHighlight(on, highlightColours[h]))
        viewDirty = true;
}

void VersionData::SetApplySettings(bool on) {
    if (engine_)
        engine_->setApplySettings(on);
    RefreshView(ViewRender::Anew);
}

// The setting is remembered in any mode, but the engine gets it only with a base file.
// PrepareDocuments() passes it on again with the same condition.
void VersionData::SetMultiply(bool on) {
    multiply = on;
    if (engine_ && HasBaseFile())
        engine_->setMultiply(on);
    RefreshView(SettingsRender());
}

void VersionData::FreeParts(VersEngine::PartKinds kinds) {
    if (!engine_)
        return;
    engine_->freeParts(kinds);
    // Both views hold base and version parts.
    engine_->freeViews(VersEngine::kBothViews);
    RefreshView(ViewRender::Anew);
}

void VersionData::SetPagesPerVersion(int n) {
    const int pages = GetNumPages();
    // A version length has to divide the page count and leave room for two versions or more. With
    // 12 pages, 4 is taken, while 5 (does not divide) and 8 (more than half) become 1.
    if (n < 1 || n > pages / 2 || (n > 0 && pages % n != 0))
        n = 1;
    if (!engine_)
        return;
    engine_->setPagesPerVersion(n);
    if ((fileType & 2) && GetCurrentPage() < n)
        DialogData::SetCurrentPage(n + GetCurrentPage() % n);
    else
        RefreshView(ViewRender::Anew);
}

// Results made with the old value no longer answer the question, so they are dropped and
// CanCompare() allows a new run. The view does not depend on these flags and is left alone.
void VersionData::SetCompareFlag(bool& flag, bool on) {
    if (on == flag)
        return;
    flag = on;
    if (engine_)
        engine_->freeCompareResults();
}

void VersionData::SetIgnoreImages(bool on) {
    SetCompareFlag(ignoreImages, on);
}

void VersionData::SetUseBaseFile(bool on) {
    SetCompareFlag(useBaseFile, on);
}

// For settings that Options() ignores with a base file, so the parts are freed only without one.
// The views need no call here: RefreshView() hands over the new options, and the engine drops its
// views when they differ.
template <typename T>
void VersionData::SetBuildSetting(T& setting, T value) {
    if (value == setting)
        return;
    setting = value;
    if (!HasBaseFile())
        FreeAllParts();
    RefreshView(SettingsRender());
}

void VersionData::SetOverprint(bool on) {
    SetBuildSetting(overprint, on);
}

void VersionData::SetVersionMode(int mode) {
    SetBuildSetting(versionMode, mode);
}

void VersionData::SetOverprintLimit(double value) {
    // Steps up to 0.001 count as no change: going from 1.0 to 1.0005 leaves the old limit in place
    // and saves rebuilding the parts.
    if (std::fabs(value - overprintLimit) <= 0.001)
        return;
    overprintLimit = value;
    // The limit affects the parts only while overprint is on.
    if (!HasBaseFile() && overprint)
        FreeAllParts();
    RefreshView(SettingsRender());
}

// Unlike SetBuildSetting() this frees the parts in each file mode, because Options() passes these
// two flags on with a base file as well.
void VersionData::SetPartsFlag(bool& flag, bool on) {
    if (on == flag)
        return;
    flag = on;
    FreeAllParts();
    RefreshView(SettingsRender());
}

void VersionData::SetRemoveZero(bool on) {
    SetPartsFlag(removeZero, on);
}

void VersionData::SetWhiteKnockout(bool on) {
    SetPartsFlag(whiteKnockout, on);
}

void VersionData::SetSubfolder(const char* text) {
    subfolder = text ? text : "";
}

// Null keeps the present extension, whereas SetSubfolder() takes null as empty.
void VersionData::SetVersionExtension(const char* text) {
    if (text)
        versionExtension = text;
}

// Takes the name typed by the user and derives the extension from it, so that later names follow
// the same pattern. With the engine's name "Job.pdf", the input "Job.Ground.pdf" gives the
// extension ".Ground".
void VersionData::SetBaseFileName(const char* name) {
    if (!name)
        return;
    baseFileName = name;
    if (baseFileName.find('.') == std::string::npos)
        baseFileName += ".pdf";
    if (!engine_)
        return;
    std::string stem = engine_->name(engine_->baseIndex());
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos)
        stem.resize(dot);
    // The extension is what lies between the stem and the last dot: in the example the stem is 3
    // long and the last dot is at 10, so 7 characters are taken. A name that does not begin with
    // the stem leaves the extension as it was.
    const size_t last = baseFileName.find_last_of('.');
    if (!stem.empty() && baseFileName.compare(0, stem.size(), stem) == 0 &&
        last != std::string::npos && last >= stem.size())
        baseExtension = baseFileName.substr(stem.size(), last - stem.size());
}

// Starts over with a new engine that gets the old selection and the opener, but no open documents;
// PrepareDocuments() opens them again. The old engine has to live until its selection is copied.
void VersionData::Rescan() {
    if (!engine_)
        return;
    if (inks_)
        inks_->clear();
    auto fresh = std::make_unique<VersEngine>(context_ ? context_->info() : nullptr,
                                              FilePath(getTempDir().c_str()));
    fresh->copySelection(*engine_);
    fresh->setFileOpener(fileOpener_);
    engine_ = std::move(fresh);
}

bool VersionData::CanCleanUp() const {
    return engine_ && engine_->canCleanUp();
}

// The report is written only after the version parts have been written back. It goes beside the
// description file, with the ending replaced by .ptr; the path is a copy, so descriptionPath_
// itself keeps its ending.
bool VersionData::CleanUp(AnyProgress* progress, AnyAbort* abort) {
    if (!engine_ || !inks_ || !engine_->writeBackVersionParts(progress, abort))
        return false;
    FilePath report(descriptionPath_);
    report.removeExtension();
    report.appendUtf8(".ptr");
    return engine_->writeCleanupReport(report, *inks_);
}
