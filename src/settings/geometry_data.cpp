// The geometry model: its settings with their defaults and global keys, the page-box sets, the
// binding to a document and the following of its pages, comparison and copying.
#include "settings/geometry_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "base/fp_string_table.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/cos_snapshot.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/fonts/pdf_font_set.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/layers/border_space.h"
#include "pdf/layers/pdf_page.h"
#include "settings/grid_data.h"
#include "settings/page_box_set.h"
#include "settings/split_data.h"
#include "trapping/page.h"
#include "settings/set_files.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// The set to fall back on: SetDefaults looks it up for the format and tile sets, and
// readStoredSetIndex takes it when a stored name no longer has a set.
constexpr const char* kGeoA4Set = "Din A4";
constexpr const char* kGeoProofFile = "ProofColor";
constexpr uint16_t kGeoReadError = 56;  // "IDS_FILE_READ_ERR"
constexpr uint16_t kGeoWriteError = 57; // "IDS_FILE_WRITE_ERR"
// Colour type of a colour known by name only.
constexpr int kGeoNamedColourType = 5;

// Integers of the settings file: key and field.
struct GeoIntKey {
    const char* key;
    int GeometryData::*field;
};
// LoadPrefs and SavePrefs both walk this table, so a key entered here is read and written without
// further code. Integers with rules of their own, such as clipBox or tileMode, are handled by hand
// there.
const GeoIntKey kGeoIntKeys[] = {
    {"GeoPDFBox", &GeometryData::boxKind},       {"GeoGridBox", &GeometryData::gridBox},
    {"GeoScaleMode", &GeometryData::scaleMode},  {"GeoScaleBox", &GeometryData::scaleBox},
    {"GeoRota", &GeometryData::rotation},        {"GeoSplitMode", &GeometryData::splitMode},
    {"GeoPagina", &GeometryData::sectionPages},  {"GeoContBox", &GeometryData::contentAnchorBox},
    {"GeoPosReM", &GeometryData::regMarkSides},
};

// Flags are written as 1 or 0, and a stored value other than 0 reads as true.
struct GeoFlagKey {
    const char* key;
    bool GeometryData::*field;
};
const GeoFlagKey kGeoFlagKeys[] = {
    {"GeoProofDash", &GeometryData::proofDash}, {"GeoProofUse", &GeometryData::proofLabels},
    {"GeoUseGrid", &GeometryData::useGrid},     {"GeoRoEn", &GeometryData::rotationOn},
    {"GeoCenter", &GeometryData::center},       {"GeoUseTrM", &GeometryData::useTrimMarks},
    {"GeoUseReM", &GeometryData::useRegMarks},  {"GeoAuOfM", &GeometryData::autoMarkOffset},
    {"GeoAExMB", &GeometryData::marksExtendMedia}, {"GeoRMks", &GeometryData::marksReplace},
    {"GeoBldU", &GeometryData::bleedUseBox},    {"GeoBldSI", &GeometryData::bleedScaleImages},
};

// Three tables share this type and differ in how the number is stored. Moving an entry from one
// table to another changes the meaning of values already saved.
struct GeoDoubleKey {
    const char* key;
    double GeometryData::*field;
};
// Stored as the value times 1000 ("%.4lf").
const GeoDoubleKey kGeoMilliKeys[] = {
    {"GeoProofWidth", &GeometryData::proofWidth}, {"GeoScalePageX", &GeometryData::pageScaleX},
    {"GeoScalePageY", &GeometryData::pageScaleY}, {"GeoScaleContX", &GeometryData::contentScaleX},
    {"GeoScaleContY", &GeometryData::contentScaleY},
};
// Stored as they are.
const GeoDoubleKey kGeoPlainKeys[] = {
    {"GeoProofSize", &GeometryData::proofSize},
    {"GeoFitPageX", &GeometryData::fitWidth},
    {"GeoFitPageY", &GeometryData::fitHeight},
};
// Lengths stored as integers of the length times 1000.
const GeoDoubleKey kGeoLengthKeys[] = {
    {"GeoTileW", &GeometryData::tileWidth},       {"GeoTileH", &GeometryData::tileHeight},
    {"GeoOffTrM", &GeometryData::trimMarkOffset}, {"GeoOffReM", &GeometryData::regMarkOffset},
    {"GeoLenTrM", &GeometryData::trimMarkLength}, {"GeoLenReM", &GeometryData::regMarkLength},
    {"GeoWidTrM", &GeometryData::trimMarkWidth},  {"GeoWidReM", &GeometryData::regMarkWidth},
    {"GeoBldL", &GeometryData::bleedLeft},        {"GeoBldR", &GeometryData::bleedRight},
    {"GeoBldB", &GeometryData::bleedBottom},      {"GeoBldT", &GeometryData::bleedTop},
};

// The single lengths that follow the unit.
double GeometryData::* const kGeoUnitLengths[] = {
    &GeometryData::proofWidth,     &GeometryData::fitWidth,       &GeometryData::fitHeight,
    &GeometryData::tileWidth,      &GeometryData::tileHeight,     &GeometryData::trimMarkOffset,
    &GeometryData::regMarkOffset,  &GeometryData::trimMarkLength, &GeometryData::regMarkLength,
    &GeometryData::trimMarkWidth,  &GeometryData::regMarkWidth,   &GeometryData::bleedLeft,
    &GeometryData::bleedRight,     &GeometryData::bleedBottom,    &GeometryData::bleedTop,
};

// Compares with exact case; a null name gives false. SavePrefs uses it to decide whether the mark
// colour can be stored by its name.
bool geoIsProcessName(const char* name) {
    static const char* const names[] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (const char* n : names)
        if (name && strcmp(name, n) == 0)
            return true;
    return false;
}

std::unique_ptr<SColor> geoNamedColour(const char* name) {
    return std::make_unique<SColor>(name, kGeoNamedColourType, 0, nullptr, 0.0);
}

// Converts the four values in place, so a second call with the same units would scale them twice.
void geoConvertRect(double r[4], int from, int to) {
    for (int i = 0; i < 4; ++i)
        r[i] = ConvertLength(r[i], from, to);
}

// An exact test is enough here: SelectSet starts the automatic box at zeros and asks whether it is
// still so.
bool geoRectIsZero(const double r[4]) {
    return r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0;
}

// Folder and name are joined without a separator, so the folder has to end with one. Without an
// environment the path is empty, and both users of it then skip the file.
std::string geoProofColorPath() {
    const ToolEnvironment* env = ToolEnvironment::Get();
    return env ? env->ConfigFolder() + kGeoProofFile : std::string();
}

} // namespace

// The order matters: SetDefaults looks for the A4 set among the loaded names, and LoadPrefs then
// overwrites the defaults with whatever is stored.
GeometryData::GeometryData() {
    LoadSetNames("PageBoxSets");
    SetDefaults();
    LoadPrefs();
}

// Takes any DialogData. The defaults fill every setting first, so a source of another kind still
// gives a complete object; a GeometryData source then replaces them.
GeometryData::GeometryData(const DialogData& other) : DialogData(other) {
    SetDefaults();
    if (const auto* g = dynamic_cast<const GeometryData*>(&other))
        CopySettings(*g);
}

GeometryData::~GeometryData() = default;

// Lengths are given in their natural unit and converted to lengthUnit_, so the same default has
// another number in another unit: the 8 pt trim mark offset is about 2.82 in millimetres.
void GeometryData::SetDefaults() {
    const int u = lengthUnit_;
    auto pt = [u](double v) { return ConvertLength(v, kUnitPoint, u); };
    auto mm = [u](double v) { return ConvertLength(v, kUnitMM, u); };
    for (auto& box : pageBoxes)
        for (double& v : box)
            v = 0;
    for (double& v : editedBox)
        v = 0;
    for (double& v : contentBox)
        v = 0;
    mode = kModeNone;
    boxKind = 3;
    proofWidth = pt(2);
    proofDash = false;
    // Of the five boxes just number 3 is drawn, the same one that boxKind starts with.
    for (int i = 0; i < 5; ++i)
        proofDraw[i] = i == 3;
    proofSize = 12;
    proofFonts[0] = "Helvetica";
    proofFonts[1] = "Courier";
    proofFonts[2] = "Times-Roman";
    proofFont = 0;
    proofLabels = true;
    useGrid = false;
    gridBox = 3;
    scaleMode = 0;
    scaleBox = 3;
    fitWidth = fitHeight = 0;
    pageScaleX = pageScaleY = contentScaleX = contentScaleY = 1;
    rotation = 0;
    rotationOn = false;
    splitAcross = true;
    pairing = 0;
    splitMode = 0;
    tileMode = 0;
    tileMirror = 0;
    sectionPages = 1024;
    tileWidth = mm(210);
    tileHeight = mm(297);
    clipBox = optiBox = 0;
    contentAnchorBox = 3;
    center = clip = opti = true;
    trimMarkOffset = pt(8);
    regMarkOffset = pt(10);
    trimMarkLength = regMarkLength = pt(24);
    trimMarkWidth = regMarkWidth = pt(0.25);
    regMarkSides = 2;
    useTrimMarks = true;
    useRegMarks = false;
    autoMarkOffset = false;
    marksExtendMedia = true;
    marksReplace = false;
    bleedLeft = bleedRight = bleedBottom = bleedTop = mm(3);
    bleedUseBox = bleedScaleImages = true;
    for (auto& p : measurePoints)
        p[0] = p[1] = 0;
    // Below 1 there is no measurement to show, and SetLengthUnit then leaves the measure text
    // alone.
    measureCount = -1;
    measureContinuous = false;
    markColors_ = std::make_unique<SColTable>();
    markColors_->addProcessColors();
    markColor_ = geoNamedColour("All");
    // FindSet answers an index at or past the end for an unknown name. With 12 sets a result of 12
    // means not found, and the first set is taken instead.
    const int a4 = FindSet(kGeoA4Set);
    formatSet = a4 < static_cast<int>(setNames_.size()) ? a4 : 0;
    tileSet = formatSet;
}

// Copies field by field, so a new setting has to be added here as well as in SetDefaults and
// IsEqual. Colour tables, grid and split are cloned, not shared, and later changes to one object
// do not show in the other.
void GeometryData::CopySettings(const GeometryData& o) {
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 4; ++i)
            pageBoxes[k][i] = o.pageBoxes[k][i];
    for (int i = 0; i < 4; ++i) {
        editedBox[i] = o.editedBox[i];
        contentBox[i] = o.contentBox[i];
    }
    mode = o.mode;
    boxKind = o.boxKind;
    proofWidth = o.proofWidth;
    proofDash = o.proofDash;
    for (int i = 0; i < 5; ++i)
        proofDraw[i] = o.proofDraw[i];
    proofSize = o.proofSize;
    for (int i = 0; i < 3; ++i)
        proofFonts[i] = o.proofFonts[i];
    proofFont = o.proofFont;
    proofLabels = o.proofLabels;
    useGrid = o.useGrid;
    gridBox = o.gridBox;
    scaleMode = o.scaleMode;
    scaleBox = o.scaleBox;
    formatSet = o.formatSet;
    fitWidth = o.fitWidth;
    fitHeight = o.fitHeight;
    pageScaleX = o.pageScaleX;
    pageScaleY = o.pageScaleY;
    contentScaleX = o.contentScaleX;
    contentScaleY = o.contentScaleY;
    rotation = o.rotation;
    rotationOn = o.rotationOn;
    splitAcross = o.splitAcross;
    pairing = o.pairing;
    splitMode = o.splitMode;
    tileMode = o.tileMode;
    tileMirror = o.tileMirror;
    tileSet = o.tileSet;
    sectionPages = o.sectionPages;
    tileWidth = o.tileWidth;
    tileHeight = o.tileHeight;
    clipBox = o.clipBox;
    optiBox = o.optiBox;
    contentAnchorBox = o.contentAnchorBox;
    center = o.center;
    clip = o.clip;
    opti = o.opti;
    trimMarkOffset = o.trimMarkOffset;
    regMarkOffset = o.regMarkOffset;
    trimMarkLength = o.trimMarkLength;
    regMarkLength = o.regMarkLength;
    trimMarkWidth = o.trimMarkWidth;
    regMarkWidth = o.regMarkWidth;
    regMarkSides = o.regMarkSides;
    useTrimMarks = o.useTrimMarks;
    useRegMarks = o.useRegMarks;
    autoMarkOffset = o.autoMarkOffset;
    marksExtendMedia = o.marksExtendMedia;
    marksReplace = o.marksReplace;
    bleedLeft = o.bleedLeft;
    bleedRight = o.bleedRight;
    bleedBottom = o.bleedBottom;
    bleedTop = o.bleedTop;
    bleedUseBox = o.bleedUseBox;
    bleedScaleImages = o.bleedScaleImages;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 2; ++i)
            measurePoints[p][i] = o.measurePoints[p][i];
    measureCount = o.measureCount;
    measureContinuous = o.measureContinuous;
    if (o.pageColors_)
        pageColors_ = std::make_unique<SColTable>(*o.pageColors_);
    if (o.proofColors_)
        proofColors_ = std::make_unique<SColTable>(*o.proofColors_);
    if (o.grid_)
        grid_ = std::make_unique<GridData>(*o.grid_);
    if (o.split_)
        split_ = std::make_unique<SplitData>(*o.split_);
    if (o.markColors_)
        markColors_ = std::make_unique<SColTable>(*o.markColors_);
    // The colour object is replaced only when the colours differ, so an equal one stays in place.
    if (o.markColor_ && (!markColor_ || !markColor_->isEqual(*o.markColor_)))
        markColor_ = std::make_unique<SColor>(*o.markColor_, true);
}

// The name is tried first because indexes shift when sets come and go. A name without a set falls
// to the A4 set and then to 0. With no name, a stored index from -1 up to the last set is
// accepted, where -1 stands for no set; -2 tells the caller that nothing usable was stored.
int GeometryData::readStoredSetIndex(const char* nameKey, const char* indexKey) {
    const int count = static_cast<int>(setNames_.size());
    std::string name;
    if (ReadStoredSetName(nameKey, name)) {
        int index = FindSet(name.c_str());
        if (index >= count)
            index = FindSet(kGeoA4Set);
        return index < count ? index : 0;
    }
    ConfigFile* settings = GlobalSettings();
    int32_t v = 0;
    if (settings && settings->GetLong(indexKey, v) == ConfigFile::kOk && v >= -1 && v < count)
        return v;
    return -2; // not stored: keep the default
}

// Runs over the defaults and replaces just the values whose keys are found. The proof colour has
// its own file and is settled first, so it is there even when the global settings are not.
void GeometryData::LoadPrefs() {
    // The proof colour: the first colour of the key file, else a colour known by name only.
    {
        ConfigFile file;
        bool ok = false;
        const std::string path = geoProofColorPath();
        if (!path.empty() && file.Read(path.c_str()) == ConfigFile::kOk)
            proofColors_ = std::make_unique<SColTable>(file, &ok);
        if (!proofColors_)
            proofColors_ = std::make_unique<SColTable>();
        // After this the table has an entry to work with, even if the file was missing or empty.
        if (proofColors_->getCount() == 0)
            proofColors_->add(geoNamedColour("ProofColor"));
    }
    // The page's own box is the start; a stored set name further down can replace it.
    currentSet_ = kSetDocument;
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    int32_t v = 0;
    // Leaves the target untouched when the key is missing, which is how the defaults survive.
    auto readInt = [&](const char* key, int32_t& out) {
        int32_t value = 0;
        if (settings->GetLong(key, value) != ConfigFile::kOk)
            return false;
        out = value;
        return true;
    };
    // The unit first, with the defaults converted into it, so that lengths no key sets keep
    // their natural size.
    if (readInt("GeoLenUnit", v))
        SetLengthUnit(v);
    // Values are taken as stored, without a range check; pageBox, for one, catches a kind outside
    // 0 to 4 itself.
    for (const GeoIntKey& k : kGeoIntKeys)
        if (readInt(k.key, v))
            this->*k.field = v;
    if (readInt("GeoTileMode", v))
        tileMode = v;
    if (readInt("GeoTileMirror", v))
        tileMirror = v;
    // The clip box sets both fields and the next key may then correct the second. Settings with
    // GeoClipBox 2 and no GeoOptiBox give 2 for both, so the two reads must stay in this order.
    if (readInt("GeoClipBox", v))
        clipBox = optiBox = v;
    if (readInt("GeoOptiBox", v))
        optiBox = v;
    // Keeps the low 16 bits and reads them as signed: 65535 becomes -1.
    if (readInt("GeoProofFont", v))
        proofFont = static_cast<int16_t>(v & 0xFFFF);
    if (readInt("GeoSplitOpt", v))
        pairing = static_cast<int16_t>(v & 0xFFFF);
    for (const GeoFlagKey& k : kGeoFlagKeys)
        if (readInt(k.key, v))
            this->*k.field = v != 0;
    for (int i = 0; i < 5; ++i) {
        char key[24];
        snprintf(key, sizeof key, "GeoProofDraw%d", i);
        if (readInt(key, v))
            proofDraw[i] = v != 0;
    }
    // Works like the two boxes above: GeoClip speaks for both flags until GeoOpti says otherwise.
    if (readInt("GeoClip", v))
        clip = opti = v != 0;
    if (readInt("GeoOpti", v))
        opti = v != 0;
    double d = 0;
    // A stored 1000 is a page scale of 1, and a stored 2000 a proof line width of 2.
    for (const GeoDoubleKey& k : kGeoMilliKeys)
        if (settings->GetDouble(k.key, d) == ConfigFile::kOk)
            this->*k.field = d / 1000;
    for (const GeoDoubleKey& k : kGeoPlainKeys)
        if (settings->GetDouble(k.key, d) == ConfigFile::kOk)
            this->*k.field = d;
    // An integer of 250 gives 0.25 in the unit read above. The unit must be set by then, as
    // SetLengthUnit would convert these numbers again.
    for (const GeoDoubleKey& k : kGeoLengthKeys)
        if (readInt(k.key, v))
            this->*k.field = v / 1000.0;
    std::string name;
    if (ReadStoredSetName("GeoSetN", name)) {
        // A name whose set is gone leaves the document's own box selected; there is no fall back
        // to A4 here, unlike for the format and tile sets.
        const int index = FindSet(name.c_str());
        if (index < static_cast<int>(setNames_.size()))
            currentSet_ = index;
    }
    // The name alone restores the colour, which is why SavePrefs stores nothing but process colour
    // names.
    if (ReadStoredSetName("GeoTMCol", name))
        markColor_ = geoNamedColour(name.c_str());
    const int format = readStoredSetIndex("GeoScaleSetN", "GeoScaleSet");
    // -1 passes this test on purpose: it is a stored choice of no set, whereas -2 keeps the
    // default.
    if (format != -2)
        formatSet = format;
    const int tile = readStoredSetIndex("GeoTileSetN", "GeoTileSet");
    if (tile != -2)
        tileSet = tile;
}

// The counterpart of LoadPrefs, with the same tables and scales. Values that equal a default by
// their absence have their key removed, so an older entry cannot come back at the next load.
void GeometryData::SavePrefs() {
    if (proofColors_) {
        ConfigFile file;
        const std::string path = geoProofColorPath();
        if (!path.empty() && proofColors_->writeConfig(file))
            file.Write(path.c_str());
    }
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    // The adjustments live in the box set, which exists while a document is bound; DetachDocument
    // therefore saves before it drops the set.
    if (boxSet_)
        boxSet_->writeAdjustments(*settings);
    settings->SetLong("GeoLenUnit", lengthUnit_);
    for (const GeoIntKey& k : kGeoIntKeys)
        settings->SetLong(k.key, this->*k.field);
    settings->SetLong("GeoClipBox", clipBox);
    settings->SetLong("GeoOptiBox", optiBox);
    settings->SetLong("GeoProofFont", proofFont);
    settings->SetLong("GeoSplitOpt", pairing);
    for (const GeoFlagKey& k : kGeoFlagKeys)
        settings->SetLong(k.key, this->*k.field ? 1 : 0);
    for (int i = 0; i < 5; ++i) {
        char key[24];
        snprintf(key, sizeof key, "GeoProofDraw%d", i);
        settings->SetLong(key, proofDraw[i] ? 1 : 0);
    }
    settings->SetLong("GeoClip", clip ? 1 : 0);
    settings->SetLong("GeoOpti", opti ? 1 : 0);
    for (const GeoDoubleKey& k : kGeoMilliKeys)
        settings->SetDouble(k.key, this->*k.field * 1000);
    for (const GeoDoubleKey& k : kGeoPlainKeys)
        settings->SetDouble(k.key, this->*k.field);
    // Adding 0.5 before the cut rounds a positive length to the nearest thousandth: 2.8222 gives
    // 2822.2, then 2822.7, and is stored as 2822.
    for (const GeoDoubleKey& k : kGeoLengthKeys)
        settings->SetLong(k.key, static_cast<int32_t>(this->*k.field * 1000 + 0.5));
    const int count = static_cast<int>(setNames_.size());
    // Only a set with a file has a name to store. For the document's box, an automatic one or one
    // taken from a colour the key goes, and the next start uses the document's box.
    if (currentSet_ >= 0 && currentSet_ < count)
        settings->SetString("GeoSetN", setNames_[static_cast<size_t>(currentSet_)].c_str());
    else
        settings->Remove("GeoSetN");
    // Stores either a name or the index -1 and removes the other key, so the two cannot contradict
    // each other. readStoredSetIndex reads the name first and then the index.
    auto storeSet = [&](int index, const char* nameKey, const char* indexKey) {
        if (index >= 0 && index < count) {
            settings->SetString(nameKey, setNames_[static_cast<size_t>(index)].c_str());
            settings->Remove(indexKey);
        } else {
            settings->Remove(nameKey);
            settings->SetLong(indexKey, -1);
        }
    };
    storeSet(formatSet, "GeoScaleSetN", "GeoScaleSet");
    storeSet(tileSet, "GeoTileSetN", "GeoTileSet");
    // Zero is the default, so a missing key and a mode of 0 mean the same at the next load. The
    // mirror below follows the same rule.
    if (tileMode != 0)
        settings->SetLong("GeoTileMode", tileMode);
    else
        settings->Remove("GeoTileMode");
    if (tileMirror != 0)
        settings->SetLong("GeoTileMirror", tileMirror);
    else
        settings->Remove("GeoTileMirror");
    // Another colour, such as the default "All", removes the key, and the next start has the
    // default again.
    const char* colour = markColor_ ? markColor_->getName() : nullptr;
    if (geoIsProcessName(colour))
        settings->SetString("GeoTMCol", colour);
    else
        settings->Remove("GeoTMCol");
}

// Equal messages are merged, so the same failure repeated on several page changes does not fill
// the list. Without a context the message is dropped.
void GeometryData::addInfo(int severity, uint16_t code, const char* text) {
    if (context_)
        context_->info()->addMessage(severity, code, text, kInfoMergeEqual);
}

// After the base has settled on the set, the box set is written to that set's file. A failed write
// is reported with the path and turns the answer to false, although the set stays selected.
bool GeometryData::SelectSetByName(const char* name) {
    bool ok = DialogData::SelectSetByName(name);
    if (ok && boxSet_ && currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size())) {
        const std::string path = GetSettingsPath();
        if (!boxSet_->save(path.c_str())) {
            addInfo(kInfoError, kGeoWriteError, path.c_str());
            ok = false;
        }
    }
    ShowMessages({.clearList = true});
    return ok;
}

// Answers for the given name, or for the current set when the name is null. Case is ignored
// throughout, and the translated names of the special entries count as well.
bool GeometryData::IsFactorySet(const char* name) const {
    std::string n = name ? std::string(name) : GetCurrentSetName();
    // Six characters with a last digit from 0 to 8: "Din A4" passes, "Din A9" and "Din A10" do
    // not.
    if (n.size() == 6 && strncasecmp(n.c_str(), "DIN A", 5) == 0 && n[5] >= '0' && n[5] <= '8')
        return true;
    if (strcasecmp(n.c_str(), "US-LEGAL") == 0 || strcasecmp(n.c_str(), "US-LETTER") == 0)
        return true;
    // Without a string table the special names cannot be compared, and just the fixed names above
    // are known.
    FPStringTable* table = contextTable();
    if (!table)
        return false;
    static const char* const specials[] = {"IDS_STAT_CUSTOMER", "IDS_STAT_CT_BOX",
                                           "IDS_STAT_AUTOMATIC", "IDS_STAT_DOC"};
    for (const char* key : specials) {
        const char* text = table->GetString(key);
        if (text && *text && strcasecmp(n.c_str(), text) == 0)
            return true;
    }
    return false;
}

bool GeometryData::DeleteCurrentSet() {
    // Index and count are noted first because the base method changes both.
    const int deleted = currentSet_;
    const size_t before = setNames_.size();
    // The base answers the selection of the neighbouring set, which needs a bound document;
    // the name is gone all the same.
    const bool result = DialogData::DeleteCurrentSet();
    if (setNames_.size() == before)
        return result;
    // The format and tile sets keep naming the same files.
    auto follow = [deleted](int& index) {
        if (index == deleted)
            index = -1;
        else if (index > deleted)
            --index;
    };
    follow(formatSet);
    follow(tileSet);
    return result;
}

// Compares settings, not the state of the moment: mode, page boxes, the edited and content boxes
// and the measurement are left out. Lengths are compared as numbers, so the base's answer is asked
// for first.
bool GeometryData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const GeometryData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    const bool same =
        boxKind == o->boxKind && proofWidth == o->proofWidth && proofDash == o->proofDash &&
        proofSize == o->proofSize && proofFont == o->proofFont &&
        proofLabels == o->proofLabels && useGrid == o->useGrid && gridBox == o->gridBox &&
        scaleMode == o->scaleMode && scaleBox == o->scaleBox && formatSet == o->formatSet &&
        fitWidth == o->fitWidth && fitHeight == o->fitHeight && pageScaleX == o->pageScaleX &&
        pageScaleY == o->pageScaleY && contentScaleX == o->contentScaleX &&
        contentScaleY == o->contentScaleY && rotation == o->rotation &&
        rotationOn == o->rotationOn && pairing == o->pairing && splitAcross == o->splitAcross &&
        splitMode == o->splitMode && tileMode == o->tileMode && tileMirror == o->tileMirror &&
        tileSet == o->tileSet && sectionPages == o->sectionPages && tileWidth == o->tileWidth &&
        tileHeight == o->tileHeight && contentAnchorBox == o->contentAnchorBox &&
        clipBox == o->clipBox && optiBox == o->optiBox && center == o->center &&
        clip == o->clip && opti == o->opti && trimMarkOffset == o->trimMarkOffset &&
        regMarkOffset == o->regMarkOffset && trimMarkLength == o->trimMarkLength &&
        regMarkLength == o->regMarkLength && trimMarkWidth == o->trimMarkWidth &&
        regMarkWidth == o->regMarkWidth && regMarkSides == o->regMarkSides &&
        useTrimMarks == o->useTrimMarks && useRegMarks == o->useRegMarks &&
        autoMarkOffset == o->autoMarkOffset && marksExtendMedia == o->marksExtendMedia &&
        marksReplace == o->marksReplace && bleedLeft == o->bleedLeft &&
        bleedRight == o->bleedRight && bleedBottom == o->bleedBottom &&
        bleedTop == o->bleedTop && bleedUseBox == o->bleedUseBox &&
        bleedScaleImages == o->bleedScaleImages;
    if (!same)
        return false;
    for (int i = 0; i < 5; ++i)
        if (proofDraw[i] != o->proofDraw[i])
            return false;
    // The two negations turn the pointers into yes or no: one present and one absent is a
    // difference, both absent is not. Contents are compared only when both exist. The parts below
    // are tested in the same way.
    if (!proofColors_ != !o->proofColors_ ||
        (proofColors_ && !proofColors_->isEqual(*o->proofColors_)))
        return false;
    if (!grid_ != !o->grid_ || (grid_ && !grid_->IsEqual(*o->grid_)))
        return false;
    if (!split_ != !o->split_ || (split_ && !split_->IsEqual(*o->split_)))
        return false;
    if (!markColor_ != !o->markColor_ || (markColor_ && !markColor_->isEqual(*o->markColor_)))
        return false;
    return true;
}

// Changes the numbers and keeps the real sizes: a bleed of 3 mm becomes about 8.5 when the unit
// turns to points. The same unit returns at once, so nothing is rounded for no reason.
void GeometryData::SetLengthUnit(int code) {
    if (code == lengthUnit_)
        return;
    for (auto& box : pageBoxes)
        geoConvertRect(box, lengthUnit_, code);
    geoConvertRect(editedBox, lengthUnit_, code);
    geoConvertRect(contentBox, lengthUnit_, code);
    // A length missing from this table would keep its number and so change its real size. Scales
    // are factors and are rightly not in it.
    for (double GeometryData::*field : kGeoUnitLengths)
        this->*field = ConvertLength(this->*field, lengthUnit_, code);
    // Grid and split keep a unit of their own and have to follow. They may not exist yet;
    // EnsureGrid and EnsureSplit give them the unit when they are made.
    if (grid_)
        grid_->SetLengthUnit(code);
    if (split_)
        split_->SetLengthUnit(code);
    // Set after the conversions, which still need the former unit as their source.
    lengthUnit_ = code;
    if (measureCount >= 1)
        ShowMeasureText();
}

// A kind outside 0 to 4 gives box 0, so the pointer returned can be read without a test. It points
// into pageBoxes and shows new values after a refresh.
const double* GeometryData::pageBox(int kind) const {
    return pageBoxes[kind >= 0 && kind < 5 ? kind : 0];
}

// Reads the five boxes of the current page in points and turns them into the length unit at the
// end. Call it again when the page or its boxes change, before SelectSet, which copies from
// pageBoxes.
void GeometryData::RefreshPageBoxes() {
    if (!tool_)
        return;
    const int page = GetCurrentPage();
    for (int k = 0; k < 5; ++k) {
        double r[4] = {0, 0, 0, 0};
        tool_->getPageBox(page, GetPageBoxName(k), r);
        for (int i = 0; i < 4; ++i)
            pageBoxes[k][i] = r[i];
    }
    // Must come before the conversion below, so that the box set gets its reference rectangle in
    // points.
    if (boxSet_)
        boxSet_->setReferenceRect(pageBoxes[0]);
    for (auto& box : pageBoxes)
        geoConvertRect(box, kUnitPoint, lengthUnit_);
}

// Both rectangles are converted even when the parse fails, so the caller should pass them filled.
// An empty font folder is passed on as null.
bool GeometryData::parseContentBoxes(double content[4], double automatic[4]) {
    if (!tool_)
        return false;
    std::string fonts, cmaps;
    const std::string base = tool_->getResourceFolder().osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    const bool ok = tool_->getPageBBoxes(GetCurrentPage(), content, automatic,
                                         fonts.empty() ? nullptr : fonts.c_str());
    geoConvertRect(content, kUnitPoint, lengthUnit_);
    geoConvertRect(automatic, kUnitPoint, lengthUnit_);
    return ok;
}

// Fills editedBox from the source the index names. From 0 to count - 1 it is a set file, from
// count on a colour of the page, and the negative constants stand for the page's box, the
// automatic box, the content or a custom box. A custom index matches no branch and leaves
// editedBox as it was.
bool GeometryData::SelectSet(int index) {
    if (!boxSet_)
        return false;
    // The automatic box is offered for box kind 3 alone; for the others the choice becomes the
    // page's own box.
    if (index == kSetAutomatic && boxKind != 3)
        index = kSetDocument;
    // Kept for the way back, because currentSet_ has to change first: GetSettingsPath builds the
    // path of the set to be read.
    const int previous = currentSet_;
    currentSet_ = index;
    bool result = true;
    const int count = static_cast<int>(setNames_.size());
    auto takePageBox = [this]() {
        const double* box = pageBox(boxKind);
        for (int i = 0; i < 4; ++i)
            editedBox[i] = box[i];
    };
    if (index >= 0 && index < count) {
        const std::string path = GetSettingsPath();
        result = boxSet_->load(path.c_str());
        if (!result) {
            // A set file that cannot be read is reported and gives no rectangle: the source
            // before it stays, or the page's own box when there was none to go back to.
            addInfo(kInfoError, kGeoReadError, path.c_str());
            // When a page change selects the same set again, previous equals index and there is
            // nothing to return to, so the page's own box is used. Otherwise the earlier source
            // comes back and editedBox still holds its rectangle.
            if (previous != index && previous >= kSetCustom) {
                currentSet_ = previous;
            } else {
                currentSet_ = kSetDocument;
                takePageBox();
            }
        } else if (tool_) {
            boxSet_->computeFormatBox(tool_.get(), GetCurrentPage(), lengthUnit_, editedBox);
        }
    } else if (index == kSetDocument) {
        takePageBox();
    } else if (index == kSetAutomatic || index == kSetContent) {
        double automatic[4] = {0, 0, 0, 0};
        // One parse fills contentBox for both choices, so the content rectangle is up to date even
        // when the automatic one is wanted.
        parseContentBoxes(contentBox, automatic);
        if (index == kSetContent) {
            for (int i = 0; i < 4; ++i)
                editedBox[i] = contentBox[i];
        } else if (!geoRectIsZero(automatic)) {
            for (int i = 0; i < 4; ++i)
                editedBox[i] = automatic[i];
        } else {
            // No automatic box was found on this page. currentSet_ stays automatic, and the next
            // page gets its own try.
            takePageBox();
        }
    } else if (index >= count) {
        // Colours are numbered after the sets: with 12 sets an index of 14 is colour 2. A page
        // without that colour, or without marks in it, falls back to the document's box.
        if (!BoxFromColor(index - count)) {
            takePageBox();
            currentSet_ = kSetDocument;
        }
    }
    ShowMessages({});
    return result;
}

// Collected on first use and kept until dropPageCaches, since it means a scan of the page. The
// table still belongs to this object, so the pointer must not be held across a page change.
SColTable* GeometryData::GetPageColors() {
    if (!tool_)
        return nullptr;
    if (!pageColors_) {
        pageColors_ = std::make_unique<SColTable>();
        const int page = GetCurrentPage();
        tool_->fillColorTable(pageColors_.get(), page, page, InkOutput::Own);
        pageColors_->sort();
    }
    // An empty table is kept but answered as null, so callers have one test for no colours and the
    // scan is not repeated.
    return pageColors_->getCount() > 0 ? pageColors_.get() : nullptr;
}

// Measures what is painted in one colour of the page. editedBox is written at the very end, so a
// failure leaves it as it was.
bool GeometryData::BoxFromColor(int i) {
    SColTable* colours = GetPageColors();
    if (!colours || i < 0 || i >= colours->getCount())
        return false;
    // A table with a single ink limits the measurement to that colour. The entry is a copy, and
    // the page's own table keeps its colour.
    SColTable one;
    one.add(colours->at(i), SColTable::InkEntry::Copied);
    std::string fonts, cmaps;
    const std::string base = tool_->getResourceFolder().osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    double box[4], unused[4];
    // A box without width or height is refused like a failed call: left and right both at 100 give
    // nothing to edit.
    if (!tool_->getPageBBoxEx(GetCurrentPage(), box, unused,
                              fonts.empty() ? nullptr : fonts.c_str(), &one, 1) ||
        !(box[2] > box[0] && box[3] > box[1]))
        return false;
    geoConvertRect(box, kUnitPoint, lengthUnit_);
    for (int k = 0; k < 4; ++k)
        editedBox[k] = box[k];
    return true;
}

// Brings user unit and rotation of the pages, first to last inclusive, into the page itself, so
// that boxes read later need no correction for them. The former rotation is not needed here. An
// empty document gives last -1 and no pass.
void GeometryData::normalizePages(PDFTool* document, int first, int last) {
    for (int p = first; p <= last; ++p) {
        document->applyUserUnit(p);
        int32_t former = 0;
        document->applyPageRotation(p, &former);
    }
}

// Binds a document and prepares it before anything is read from it: wire frames off, pages
// normalized, needless crop boxes removed, then the boxes read and the stored set applied.
// Changing that order would show boxes from before the preparation.
bool GeometryData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool result = DialogData::AttachDocument(context, documentView);
    setDisableView(result ? 2 : 0);
    // With a tool already there the preparation is done, and a repeated call must not build it
    // again.
    if (!result || tool_)
        return result;
    ReportList* list = context_ ? context_->reportList : nullptr;
    // The status line stands for the time of the scan and is taken away again below, by level.
    if (list)
        list->AddNarrowText(kReportStatus, "IDS_SpotRescan", ReportRepeat::Add);
    AnyInfo* info = context_ ? context_->info() : nullptr;
    tool_ = std::make_unique<PDFTool>(AVDocGetPDDoc(doc_), FilePath(DBG::tempFolder().c_str()),
                                      info, nullptr, nullptr,
                                      FilePath(ToolEnvironment::Get()->HostFolder().c_str()));
    const int pages = tool_->numPages();
    if (tool_->isPDFVT())
        SetRecordTree(tool_->readDPartTree());
    if (tool_->isWireFrame())
        tool_->removeWireFrame(0, pages - 1, PageViews::Redrawn);
    normalizePages(tool_.get(), 0, pages - 1);
    boxSet_ = std::make_unique<PageBoxSet>();
    // The adjustments saved by SavePrefs must be back before SelectSet computes a format box with
    // them.
    if (ConfigFile* settings = GlobalSettings())
        boxSet_->readAdjustments(*settings);
    boxSet_->removeRedundantCropBoxes(tool_.get());
    RefreshPageBoxes();
    SelectSet(currentSet_);
    InitPageRange(pages);
    if (list)
        list->RemoveLastIfLevel(kReportStatus);
    ShowPageLabel();
    return result;
}

// Everything here was derived from one page and is built again when asked for. Leaving any of it
// over a page change would show the former page's data.
void GeometryData::dropPageCaches() {
    pageColors_.reset();
    bleedPage_.reset();
    trapPage_ = ObjRef<Page>();
}

// Saves the settings, leaves the mode and drops what hangs on the document, then lets the base end
// the binding. The tool goes after the caches and the bleed results.
void GeometryData::DetachDocument() {
    pagesSnapshot_.reset();
    SavePrefs();
    LeaveMode();
    dropPageCaches();
    ClearBleedResults();
    boxSet_.reset();
    tool_.reset();
    // A custom rectangle was drawn for this document and means nothing for the next. This follows
    // SavePrefs, which stores no name for it anyway.
    if (currentSet_ == kSetCustom)
        currentSet_ = kSetDocument;
    for (auto& box : pageBoxes)
        for (double& v : box)
            v = 0;
    for (int i = 0; i < 4; ++i)
        editedBox[i] = contentBox[i] = 0;
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

// Operations 0 to 3 and 6 to 9 bind the document afresh, because the prepared state no longer fits
// its pages. Operation 4 normalizes the pages named, and the remaining ones refresh the view if
// the current page is among them.
void GeometryData::OnPagesChanged(int from, int to, int operation) {
    if ((operation >= 0 && operation <= 3) || (operation >= 6 && operation <= 9)) {
        // Context and document are noted first, so that attaching again does not depend on what
        // detaching leaves in the members.
        ToolRunContext* context = context_;
        AVDoc doc = doc_;
        // The same document comes back: a split's undo stays with it.
        std::unique_ptr<CosSnapshot> kept = std::move(pagesSnapshot_);
        DetachDocument();
        InitPageRange(0);
        AttachDocument(context, doc);
        // Given back only if the binding succeeded for that same document; otherwise the snapshot
        // is released with the local.
        if (tool_ && doc_ == doc)
            pagesSnapshot_ = std::move(kept);
        return;
    }
    // The range is checked because from and to come from outside; a page past the end would be
    // handed to the tool.
    if (operation == 4 && tool_ && from >= 0 && to < tool_->numPages())
        normalizePages(tool_.get(), from, to);
    const int page = GetCurrentPage();
    // Pages count from 0 and both ends are included: a change of pages 2 to 4 concerns current
    // page 4, but not page 5.
    if (page >= from && page <= to) {
        dropPageCaches();
        RefreshPageBoxes();
        SelectSet(currentSet_);
        if (mode != kModeNone)
            SelectMode(mode);
        ShowPageLabel();
    }
}

// Follows the base in the order the data needs: caches away, boxes read, set applied to them, then
// the mode entered again for the new page.
bool GeometryData::SetCurrentPage(int n) {
    const bool changed = DialogData::SetCurrentPage(n);
    if (changed && doc_ && boxSet_) {
        dropPageCaches();
        RefreshPageBoxes();
        SelectSet(currentSet_);
        if (mode != kModeNone)
            SelectMode(mode);
        // In bleed mode the label is left out, since ShowPageLabel would remove the last message
        // of the list.
        if (mode != kModeBleed)
            ShowPageLabel();
    }
    return changed;
}

// Shows the page's label when it says more than its number. The old label is removed before the
// tool is asked for, so it also goes when no document is bound.
void GeometryData::ShowPageLabel() {
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (!list)
        return;
    list->RemoveLastIfLevel(kReportInfo);
    list->RemoveLastIfLevel(kReportWarning);
    if (!tool_)
        return;
    const int page = GetCurrentPage();
    std::wstring label;
    if (!tool_->getPageLabelText(page, label, 128) || label.empty())
        return;
    // Page index 4 with the label "5" shows nothing, while the label "v" is shown.
    if (label == std::to_wstring(page + 1))
        return;
    FPStringTable* table = contextTable();
    std::wstring text = table ? table->Lookup("IDS_GeoPageLabel") : std::wstring();
    text += L" ";
    text += label;
    list->AddText(kReportWarning, text.c_str(), ReportRepeat::Add);
}

// A bound tool answers at once. Otherwise a short-lived one is made for the active document; no
// document, or an exception raised on the way, gives false.
bool GeometryData::HasLowResView() const {
    if (tool_)
        return tool_->hasLowResView();
    bool result = false;
    DURING
    AVDoc active = AVAppGetActiveDoc();
    PDDoc pd = active ? AVDocGetPDDoc(active) : nullptr;
    if (pd) {
        PDFTool probe(pd, FilePath(DBG::tempFolder().c_str()), nullptr, nullptr, nullptr,
                      FilePath());
        result = probe.hasLowResView();
    }
    HANDLER
    result = false;
    // The return stands after this line because a plain return between DURING and HANDLER would
    // leave the exception frame in place.
    END_HANDLER
    return result;
}

// Made on first use, with the present unit; later changes reach it through SetLengthUnit. The
// object stays the owner, and IsEqual counts a grid on one side alone as a difference.
GridData* GeometryData::EnsureGrid() {
    if (!grid_) {
        grid_ = std::make_unique<GridData>();
        grid_->SetLengthUnit(lengthUnit_);
    }
    return grid_.get();
}

// Follows EnsureGrid: without the unit set here, the new object would not share the unit of the
// lengths around it.
SplitData* GeometryData::EnsureSplit() {
    if (!split_) {
        split_ = std::make_unique<SplitData>(0);
        split_->SetLengthUnit(lengthUnit_);
    }
    return split_.get();
}

// Indexed by the unit code, so the order of the names is fixed. A code outside 0 to 4 gives an
// empty text, not null, and the pointer stays valid for the whole run.
const char* GeometryData::UnitName(int unit) {
    static const char* const names[] = {"mm", "cm", "pt", "inch", "um"};
    return unit >= 0 && unit < 5 ? names[unit] : "";
}
