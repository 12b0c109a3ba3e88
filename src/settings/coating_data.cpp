// The coating tool's model: its coating inks and keys, the flag word and spread handed to the
// engine, the separation filter, the templates and the document binding with its inks.
#include "settings/coating_data.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/key_set_check.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "coating/varnish_handler.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/contents_history.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool_x.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/polygon_editor.h"

namespace {

// The coating batch command's read error of the ink table.
constexpr uint16_t kCoatInkFileReadError = 56;


// The order must match the flags arrays in ReadSettings and WriteSettings, which pair with it by
// index. Both loops run over the length of this table, so a key added here without a flag in both
// arrays reads past their end.
constexpr const char* kCoatFlagKeys[] = {"COAT_FULL_PAGE", "COAT_BACKGROUND", "COAT_TEXT",
                                         "COAT_GRAPHIC",   "COAT_BITMAP",     "COAT_IMAGE",
                                         "COAT_SHADE"};

bool coatReadLong(ConfigFile* settings, const char* key, int32_t& out) {
    return settings && settings->GetLong(key, out) == ConfigFile::kOk;
}

bool coatEndsWithSeparator(const std::string& s) {
    return !s.empty() && (s.back() == '/' || s.back() == ':' || s.back() == '\\');
}

} // namespace

// The defaults go first because ReadSettings overwrites just the fields whose keys it finds; a key
// missing from the settings leaves the default standing.
CoatingData::CoatingData() {
    initDefaults();
    ReadSettings();
}

// The clone gets ink tables of its own, so editing them leaves the source alone. Tool, engine,
// history, outline editor and hovered layer stay empty; a document comes through AttachDocument.
CoatingData::CoatingData(const CoatingData& other) : DialogData(other), GraphicHandler() {
    initDefaults();
    if (other.coatingInks_)
        coatingInks_ = std::make_unique<SColTable>(*other.coatingInks_);
    if (other.documentInks_)
        documentInks_ = std::make_unique<SColTable>(*other.documentInks_);
    coatingInk_ = other.coatingInk_;
    amount = other.amount;
    pageBox = other.pageBox;
    fullPage = other.fullPage;
    background = other.background;
    text = other.text;
    graphic = other.graphic;
    bitmap = other.bitmap;
    image = other.image;
    shade = other.shade;
    minimum = other.minimum;
    // Copied as it stands, and separation_ is assigned directly below: going through
    // SetSeparationName would reset a maximum that was changed by hand.
    maximum = other.maximum;
    separation_ = other.separation_;
    spread = other.spread;
    spreadType = other.spreadType;
    roundJoins = other.roundJoins;
    templateFolder_ = other.templateFolder_;
    templateFile_ = other.templateFile_;
}

// The outline editor was made with this object as its handler, so it goes first. engine_ is a
// plain pointer that no member destructor would release, so it is dropped here, before tool_ goes.
CoatingData::~CoatingData() {
    polygon_.reset();
    dropEngine();
}

// Amounts count in 1/10000: amount 10000 is 1.0 and maximum 99900 is 9.99, the value
// GetDefaultMaximum gives for no separation. The two must agree, since SetSeparationName returns
// early for an unchanged name and would leave a wrong maximum in place.
void CoatingData::initDefaults() {
    amount = 10000;
    pageBox = 2;
    fullPage = true;
    background = text = graphic = bitmap = image = shade = false;
    minimum = 0;
    maximum = 99900;
    spread = 0.25;
    spreadType = 0;
    roundJoins = true;
    coatingInks_ = std::make_unique<SColTable>(10);
}

PDFTool* CoatingData::GetPDFTool() const {
    return tool_.get();
}

std::string CoatingData::inkFilePath() const {
    return std::string(GetSettingsFolder()) + kInkFile;
}

// An object of another class compares unequal, since the cast gives null. The ink tables and the
// template folder and file take no part in the comparison.
bool CoatingData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const CoatingData*>(&other);
    return o && DialogData::IsEqual(other) && fullPage == o->fullPage &&
           background == o->background && text == o->text && graphic == o->graphic &&
           bitmap == o->bitmap && image == o->image && shade == o->shade && amount == o->amount &&
           minimum == o->minimum && maximum == o->maximum && spread == o->spread &&
           spreadType == o->spreadType && roundJoins == o->roundJoins && pageBox == o->pageBox &&
           coatingInk_ == o->coatingInk_ && separation_ == o->separation_;
}

std::string CoatingData::inkFileFound() const {
    return SetFileLookup().find(kInkFile);
}

// Can be called again on a live object: the ink table starts empty, while a number or flag whose
// key is missing keeps its present value. A refused table leaves its reason in inkFault_, which
// AttachDocument reports and WriteSettings heeds.
void CoatingData::ReadSettings() {
    coatingInks_ = std::make_unique<SColTable>(10);
    inkFault_.clear();
    // The user's table, else the one the installation ships, as the batch command reads it.
    const std::string path = inkFileFound();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        // The table is the user's file: one damaged or with a value that does not fit its key
        // is refused whole, as the batch command refuses it, not read up to the damage.
        ConfigFile file;
        std::string fault;
        // Reading and checking both come before coatingInks_ is touched. The first that fails ends
        // the test and leaves its reason in fault, with a plain word used when it gave none.
        if (!KeySetCheck::read(path, file, {}, &fault) ||
            !KeySetCheck::check(file, SColTable::configRules(file), &fault)) {
            inkFault_ = fault.empty() ? "damaged" : fault;
        } else if (!coatingInks_->readConfig(file)) {
            // The failed read may have added some inks already, so an empty table takes its place.
            coatingInks_ = std::make_unique<SColTable>(10);
            inkFault_ = "damaged";
        } else {
            // Without the InkTypeSet mark the types are set from the ink itself: inspection
            // colours and an ink named ProofColor become dieline, the others transparent.
            // WriteSettings stores the mark as 1, so the types of a saved table are kept on later
            // reads.
            int32_t typed = 0;
            if (file.GetLong("InkTypeSet", typed) != ConfigFile::kOk || typed == 0) {
                for (int i = 0; i < coatingInks_->getCount(); ++i) {
                    SColor* ink = coatingInks_->at(i);
                    const bool dieline = ink->isInspectionColor() ||
                                         (ink->getName() && std::string(ink->getName()) == "ProofColor");
                    ink->setType(dieline ? kColorDieline : kColorTransparent);
                }
            }
        }
    }
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    int32_t v = 0;
    if (coatReadLong(settings, "COAT_LenUnit", v))
        lengthUnit_ = v;
    bool* flags[] = {&fullPage, &background, &text, &graphic, &bitmap, &image, &shade};
    for (size_t i = 0; i < std::size(kCoatFlagKeys); ++i)
        if (coatReadLong(settings, kCoatFlagKeys[i], v))
            *flags[i] = v != 0;
    if (coatReadLong(settings, "COAT_AMOUNT", v))
        amount = v;
    const char* s = nullptr;
    if (settings->GetString("COAT_VNAME", &s) == ConfigFile::kOk)
        SetCoatingInk(s);
    if (coatReadLong(settings, "COAT_BOX", v))
        pageBox = v;
    // This also sets the maximum, which has no key of its own: a stored "CMYK" gives 40000.
    if (settings->GetString("COAT_SNAME", &s) == ConfigFile::kOk)
        SetSeparationName(s);
    if (coatReadLong(settings, "COAT_SPREAD", v))
        spread = v / 10000.0;
    if (coatReadLong(settings, "COAT_STYPE", v))
        spreadType = v;
    if (coatReadLong(settings, "COAT_SROUND", v))
        roundJoins = v != 0;
    const char* folder = nullptr;
    const char* file = nullptr;
    if (settings->GetString("COAT_TEMPL", &folder) != ConfigFile::kOk)
        folder = nullptr;
    if (settings->GetString("COAT_FILE", &file) != ConfigFile::kOk)
        file = nullptr;
    const std::string f1 = folder ? folder : "";
    const std::string f2 = file ? file : "";
    SetTemplate(f1.empty() ? nullptr : f1.c_str(), f2.empty() ? nullptr : f2.c_str());
}

void CoatingData::WriteSettings() {
    // A refused table stays as the user has it, to be mended, never replaced by an empty one.
    if (coatingInks_ && inkFault_.empty()) {
        ConfigFile file;
        coatingInks_->writeConfig(file);
        file.SetLong("InkTypeSet", 1);
        file.Write(inkFilePath().c_str());
    }
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    settings->SetLong("COAT_LenUnit", lengthUnit_);
    const bool flags[] = {fullPage, background, text, graphic, bitmap, image, shade};
    for (size_t i = 0; i < std::size(kCoatFlagKeys); ++i)
        settings->SetLong(kCoatFlagKeys[i], flags[i] ? 1 : 0);
    // The default amount is left out; 0 is a value of its own and is kept.
    if (amount == 10000)
        settings->Remove("COAT_AMOUNT");
    else
        settings->SetLong("COAT_AMOUNT", amount);
    // An emptied text removes its key, so the old value does not come back at the next read.
    auto putText = [settings](const char* key, const std::string& value) {
        if (value.empty())
            settings->Remove(key);
        else
            settings->SetString(key, value.c_str());
    };
    putText("COAT_VNAME", coatingInk_);
    settings->SetLong("COAT_BOX", pageBox);
    putText("COAT_SNAME", separation_);
    // Stored as whole 1/10000 points, 0.25 as 2500. Rounding keeps a product that falls just under
    // a whole number from losing a step.
    settings->SetLong("COAT_SPREAD", static_cast<int32_t>(std::lround(spread * 10000)));
    settings->SetLong("COAT_STYPE", spreadType);
    settings->SetLong("COAT_SROUND", roundJoins ? 1 : 0);
    putText("COAT_TEMPL", templateFolder_);
    putText("COAT_FILE", templateFile_);
}

void CoatingData::WriteLengthUnit() {
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong("COAT_LenUnit", lengthUnit_);
}

void CoatingData::SetCoatingInk(const char* name) {
    coatingInk_ = name ? name : "";
}

double CoatingData::GetDefaultMaximum(const char* separation) {
    if (!separation || !*separation)
        return 9.99;
    return std::string(separation) == "CMYK" ? 4 : 1;
}

// Setting the name it already has changes nothing, so a maximum altered since then survives. A new
// name recomputes it: going from none to "CMYK" takes maximum from 99900 to 40000, and a single
// ink name gives 10000.
void CoatingData::SetSeparationName(const char* name) {
    const std::string next = name ? name : "";
    if (next == separation_)
        return;
    separation_ = next;
    maximum = static_cast<int>(std::lround(GetDefaultMaximum(separation_.c_str()) * 10000));
}

std::string CoatingData::TemplatePath(const std::string& folder, const std::string& file) {
    return coatEndsWithSeparator(folder) ? folder + file : folder + "/" + file;
}

// The folder is the given one if it exists, else the present one if it is still there, else the
// default under the user data folder. The file is the given name if that folder has it, else the
// present name, else the first file by name, else kDefaultTemplate.
void CoatingData::SetTemplate(const char* folder, const char* file) {
    std::error_code ec;
    if (folder && *folder && std::filesystem::is_directory(folder, ec)) {
        templateFolder_ = folder;
        if (!coatEndsWithSeparator(templateFolder_))
            templateFolder_ += "/";
    } else if (templateFolder_.empty() || !std::filesystem::is_directory(templateFolder_, ec)) {
        ToolEnvironment* env = ToolEnvironment::Get();
        const std::string user = env ? env->UserDataFolder() : std::string();
        templateFolder_ = user + kTemplateFolder + "/";
        std::filesystem::create_directories(templateFolder_, ec);
    }
    // Only a plain file name of the template folder is taken.
    const std::string name = file ? file : "";
    if (!name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." &&
        name != ".." && std::filesystem::is_regular_file(templateFolder_ + name, ec)) {
        templateFile_ = name;
        return;
    }
    if (!templateFile_.empty())
        return;
    // Sorted because a directory lists its files in no fixed order: with b.pdf and a.pdf present,
    // a.pdf is taken each time. A folder that cannot be opened leaves the list empty.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(templateFolder_, ec))
        if (e.is_regular_file(ec))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    templateFile_ = names.empty() ? std::string(kDefaultTemplate) : names.front();
}

// Full page wins over the single kinds. Its 4095 has more bits than the six kinds together, which
// make 2175, so switching on all six is not the same as full page. Text and image alone give 2 |
// 32 = 34.
int32_t CoatingData::ObjectFlags() const {
    if (fullPage)
        return kAllKinds;
    int32_t flags = 0;
    if (background)
        flags |= kKindBackground;
    if (text)
        flags |= kKindText;
    if (graphic)
        flags |= kKindGraphic;
    if (bitmap)
        flags |= kKindBitmap;
    if (image)
        flags |= kKindImage;
    if (shade)
        flags |= kKindShade;
    return flags;
}

// With a spread of 0.25, type 1 gives -0.25, type 2 gives 0.25, and type 0 or an unknown type
// gives 0.
double CoatingData::SpreadValue() const {
    return spreadType == 1 ? -spread : spreadType == 2 ? spread : 0;
}

// ReadSettings takes COAT_BOX without a range check, so an index outside 0 to 4 has to be caught
// here before it reaches the table.
const char* CoatingData::GetPageBoxName() const {
    static const char* const kBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    return pageBox >= 0 && pageBox < 5 ? kBoxes[pageBox] : "BleedBox";
}

// Tool, document inks and engine are built once per binding; a later call while tool_ exists skips
// that and repeats the check. The order matters: the tool gives the page count, the pages give the
// document inks, and the engine then adds its inks to the coating list.
bool CoatingData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool attached = DialogData::AttachDocument(context, documentView);
    if (attached && !tool_ && context_) {
        ColorBookList* books = LoadColorTable();
        context_->toolCode = 1;
        if (context_->reportList)
            context_->reportList->AddMessage(kReportStatus, "IDS_SpotRescan", nullptr);
        tool_ = std::make_unique<PDFToolX>(AVDocGetPDDoc(doc_), FilePath(DBG::tempFolder().c_str()),
                                           context_->info(), ResourceFolder());
        // A refused ink table is named as the batch command names it: its read error, then the
        // table and the key.
        if (!inkFault_.empty() && context_->info()) {
            const std::string path = inkFileFound();
            context_->info()->addMessage(kInfoError, kCoatInkFileReadError, path.c_str(),
                                         kInfoMergeEqual);
            context_->info()->addMessageUTF8(
                kInfoError, KeySetCheck::kRefusedCode,
                KeySetCheck::refusal(std::filesystem::path(path).filename().string(), inkFault_)
                    .c_str(),
                kInfoAddNew);
        }
        // n is the page count. Inks are read from the whole document unless the range of record 0
        // lies inside it. With n = 10, a record on pages 0 to 3 narrows the scan to those, while a
        // range of 0 to 12 is ignored and pages 0 to 9 are read.
        const int32_t n = TakeNewTool(*tool_);
        int32_t first = 0, last = n - 1;
        if (DPartNode* tree = recordTree_.get())
            if (DPartNode* record = tree->getRecord(0)) {
                int32_t a = 0, b = 0;
                record->getRecordRange(&a, &b);
                if (a >= 0 && b >= a && b < n) {
                    first = a;
                    last = b;
                }
            }
        documentInks_ = std::make_unique<SColTable>(20);
        documentInks_->addProcessColors();
        tool_->fillColorTable(documentInks_.get(), first, last, InkOutput::Own);
        if (books)
            documentInks_->applyColorBook(*books, {.values = true, .typeAndPurpose = true});
        tool_->adaptInks(documentInks_.get(), first, last);
        documentInks_->sort();
        makeEngine();
        // The coating inks the page already carries join the tool's, the first becoming current.
        if (engine_ && engine_->inks()->getCount() > 0) {
            coatingInks_->merge(*engine_->inks(), SColTable::Merged::All);
            coatingInks_->sort();
            SetCoatingInk(engine_->inks()->at(0)->getName());
        }
        // After this step the table has at least one ink, which the at(0) below depends on.
        if (coatingInks_->getCount() == 0) {
            const double cmyk[4] = {1, 0, 1, 0};
            coatingInks_->add(std::make_unique<SColor>(kDefaultInk, kColorTransparent, 4,
                                                       cmyk, -1));
        }
        if (coatingInk_.empty() || !coatingInks_->contains(coatingInk_.c_str()))
            SetCoatingInk(coatingInks_->at(0)->getName());
        // A filter kept from an earlier document may name an ink this one lacks; clearing it also
        // puts the maximum back to 99900.
        if (!separation_.empty() && separation_ != "CMYK" &&
            !documentInks_->contains(separation_.c_str()))
            SetSeparationName(nullptr);
        InitPageRange(n);
        if (context_->reportList)
            context_->reportList->RemoveLastMessages(1);
    }
    // CheckRun stands first so that it runs even when the binding failed.
    const bool result = CheckRun(nullptr) && attached;
    ShowMessages({.clearList = true});
    if (result && tool_ && tool_->isPageTrapped(std::max(range_.current(), 0)) && context_ &&
        context_->reportList)
        context_->reportList->AddMessage(kReportWarning, "IDS_TRAP_PAGE_EDIT_TRAPPED", nullptr);
    return result;
}

// The settings are saved while everything is still in place. The outline editor goes before the
// engine, which also clears the hovered layer that the engine found, and the engine goes before
// the tool. The base class lets go of its binding last.
void CoatingData::DetachDocument() {
    WriteSettings();
    EndPolygon(EditEnd::Cancelled);
    dropEngine();
    documentInks_.reset();
    tool_.reset();
    for (int i = 0; coatingInks_ && i < coatingInks_->getCount(); ++i)
        coatingInks_->at(i)->validate();
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

// Reads the inks one page at a time and stops at the first hit, so the whole selection is scanned
// only when the ink is absent or on its last page. Without a bound document or a current ink the
// answer is false.
bool CoatingData::HasCoatingInk() const {
    if (!tool_ || coatingInk_.empty())
        return false;
    PageRange range(0, 0);
    GetRunPageRange(range, RecordRange::FirstRecord);
    for (int32_t p = range.first(); p >= 0 && p < range.pageCount(); p = range.nextPage(p)) {
        SColTable scratch(20);
        tool_->fillColorTable(&scratch, p, p, InkOutput::Own);
        if (scratch.contains(coatingInk_.c_str()))
            return true;
    }
    return false;
}
