// An ordered list of inks with the settings that govern them: default output mode, alias options
// and an optional process-colour table fixing the colour model of its inks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/key_set_check.h"
#include "color/s_color.h"

class ColorBookList;
class ConfigFile;
class FilePath;
class JSONObject;
class JSONDict;
class PDFObjSet;

class SColTable {
public:
    // capacity <= 0 means 10; the process-colour table is deep-copied.
    explicit SColTable(int capacity = 10, const SColTable* process = nullptr);
    // Deep copies of all inks (with their colour spaces), capacity count + 5, and the settings.
    SColTable(const SColTable& other);
    // From a JSON file (language index 99); ok is false for a missing or empty file, text
    // without a JSON dictionary or a table checkJSON refuses (fault, when given, says why), and
    // the table is then empty.
    SColTable(const FilePath& path, bool* ok, std::string* fault = nullptr);
    SColTable(const JSONObject* json, int langIndex);
    // From the SCT_/SPC_ keys of a key set (readConfig); ok tells success.
    SColTable(const ConfigFile& cfg, bool* ok);
    // How inks are taken from colour spaces: processOutput gives them the output mode Process,
    // includeProcessNames takes the process colorant names too.
    struct FromSpaces {
        bool processOutput = false;
        bool includeProcessNames = false;
    };
    // One ink per Separation colorant and DeviceN colorant of the spaces (addColorSpaces), the
    // table's output mode Process when processOutput is set.
    SColTable(PDFObjSet& spaces, FromSpaces from);
    SColTable& operator=(const SColTable&) = delete;
    virtual ~SColTable();

    int getCount() const { return static_cast<int>(inks_.size()); }
    int getCapacity() const { return capacity_; }
    // Null for an index outside the table.
    SColor* at(int i) const;
    void clear();

    // Adding and removing. insert/add take ownership of the ink, or store a copy without colour
    // space; the stored ink adopts the table's model. Return the position.
    enum class InkEntry : bool { Taken, Copied };
    int insert(SColor* ink, int position, InkEntry entry);
    int add(SColor* ink, InkEntry entry);
    int insert(std::unique_ptr<SColor> ink, int position);
    int add(std::unique_ptr<SColor> ink);
    int addUnique(const char* name, int modelIndex);
    void addProcessColors();
    void addProcessColorsOG();
    void addProcessColorsOGB();
    void addModelColors(int n, const SColTable* colorants);
    // Inks for the colorants of the set's Separation spaces, then of its DeviceN spaces (each
    // also as the base of an Indexed or Pattern space), skipping All, None, names already in the
    // table and, unless includeProcessNames, the process names; varnish, white, proof and tool
    // inks are classified by name.
    void addColorSpaces(PDFObjSet& spaces, FromSpaces from);
    // WithCreateColor: only the other table's inks whose create-colour flag is set.
    enum class Merged : bool { All, WithCreateColor };
    void merge(const SColTable& other, Merged which);
    void removeAt(int index);
    void remove(const char* name);
    void removeAll(const SColTable& other);
    void removeProcessColors();
    void keepType(int type);
    void swap(int i, int j);

    // Lookups by exact name; inks without a name never match.
    SColor* find(const char* name) const;
    int indexOf(const char* name) const;
    bool contains(const char* name) const { return indexOf(name) >= 0; }
    bool containsAlias(const char* alias) const;
    SColor* findPlateByAlias(const char* alias) const;
    int findContaining(const char* text, int start) const;

    // Settings.
    void copySettings(const SColTable& other);
    // What takeSettings copies from the other table's ink of the same name.
    struct Settings {
        bool values = false;
        bool typeAndPurpose = false;
        bool overprint = false;
        bool output = false;
        bool layer = false;
    };
    void takeSettings(const SColTable& other, Settings taken);
    void replaceFrom(const SColTable& other);
    // Completes every ink but the process inks from the books (found case-insensitively):
    // values, type and purpose, overprint as selected.
    struct BookSettings {
        bool values = false;
        bool typeAndPurpose = false;
        bool overprint = false;
    };
    void applyColorBook(const ColorBookList& books, BookSettings taken);
    void applyAliases();
    void setAllOutputs(int output);
    int clearAliases();
    void clearTintTables();
    int convertAll(int n, const SColTable* table, SColor::LabConvertFn fn, void* card,
                   SColor::RgbAndLab rgbAndLab);
    void adoptModel(SColor& ink);

    // JSON and XML forms. toJSON gives {"ColorTable": {...}}; fromJSON accepts the inner
    // dictionary with or without the wrapper and replaces the inks only when "Colors" is an
    // array. writeXML converts the inks to the table's model first.
    std::unique_ptr<JSONDict> toJSON(int langIndex) const;
    void fromJSON(const JSONObject* json, int langIndex);
    bool writeJSON(const FilePath& path) const;
    bool writeXML(const FilePath& path, SColor::XMLNames names);

    // Key-file form. readConfig gives false for another format version or a missing or broken
    // required key; the table then ends before the ink concerned (no empty entries).
    bool readConfig(const ConfigFile& cfg);
    bool writeConfig(ConfigFile& cfg) const;
    // What the keys of the key-file form may hold (KeySetCheck), the per-ink keys for the inks
    // the count names as far as the key set has pairs: ink tables are the user's files.
    static std::vector<KeyRule> configRules(const ConfigFile& cfg);
    // The JSON form checked with configRules before it is read: each ink's values under the
    // key-file keys they stand for (type, overprint, output, component count, density and
    // components; layer, intent, purpose, background), the table's output and switches; members
    // of another type than their reader takes, names it does not know and lists of another
    // length are refused too, in the process colours, colorant tables and create colours as
    // well. False, with fault naming the member ("Colors/2/DevN"), when one does not fit.
    static bool checkJSON(const JSONObject* json, std::string* fault);

    // Both tables screen their inks alike: every ink has a same-named ink in the other, an ink
    // with a screen of its own (not ignored, no alias) meets one within 0.1 degree, and the
    // aliases agree (the alias "Default" stands for none).
    bool sameScreening(const SColTable& other) const;

    // Alias rules over every ink; each returns how many inks changed.
    int escapeNonAsciiNames();
    int escapeReservedNames();
    int escapeUnmappableNames();
    int convertUtf8Names();
    int trimNames();
    int makeShortAliases();
    int convertMacRomanNames();
    // Normalises PANTONE, HKS and process names into the aliases by the rules chosen. Returns
    // the number of inks with an alias.
    struct NameRules {
        bool paperSuffixes = false;     // PANTONE paper suffixes reduced to C and U
        bool twoLetterSuffixes = false; // two-letter C suffixes reduced
        bool processNames = false;      // process names mapped
        bool alignVariants = true;      // variants of one colour aligned
    };
    int normalizeNames(NameRules rules);

    // The CGATS measurement file of a test chart: one patch per ink, its values over the
    // process colorants (the table gets the CMYK ones when it has none) and its Lab value.
    // Rewrites every alias (hex escapes, underscores for spaces). perRow <= 0: one row.
    bool writeCGATS(const FilePath& output, const FilePath& profile, int condition, int perRow);

    // Counts and tests.
    int countType(int type) const;
    int countOutput(int output) const;
    int countLayer(int layer) const;
    int countCFF2(int output) const;
    int countMatching(bool normal, bool other, bool transparent, bool dieline) const;
    int countMapped(bool all) const;
    int countPlates(SColor::LPlates lPlates) const;
    bool isProcessCMYK() const;
    bool isProcessCMYKOG() const;
    bool isProcessCMYKOGB() const;
    bool isEqual(const SColTable& other) const;
    bool hasSameOutputs(const SColTable& other) const;
    bool hasSameMatching(const SColTable& other, bool normal, bool otherTypes, bool transparent,
                         bool dieline) const;
    bool hasSameMapping(const SColTable& other) const;
    bool allHaveType(int type) const;
    bool hasSpecialSettings() const;
    bool hasIgnoredProcessColor() const;

    // Orders, choices and texts.
    void sort();
    void sortByPurpose();
    SColor* findDarkestInk() const;
    // One density per ink into densities (room for getCount()).
    void getNeutralDensities(double* densities) const;
    std::string getInkSummary() const;
    // Empty text for an empty table.
    std::string getShortNames() const;
    std::string getNameList() const;
    std::vector<std::string> getNames(bool aliases) const;

    const SColTable* getProcessTable() const { return process_.get(); }
    const std::shared_ptr<SColTable>& sharedProcessTable() const { return process_; }
    void setProcessTable(const SColTable* process);

    // Settings (keys of the JSON form).
    int output = 0;
    bool AutoAlias = false;
    bool UseTables = false;
    bool AliasLocale = true;
    bool AliasBadChar = true;
    bool AliasTrim = true;
    bool AliasMacWin = false;
    bool AliasASCII = false;

private:
    bool isNamedSequence(const char* const* names, int n) const;
    void addColorSpacesImpl(PDFObjSet& spaces, FromSpaces from, bool skipExisting);
    void makeRoom();

    std::vector<std::unique_ptr<SColor>> inks_;
    int capacity_ = 10;
    std::shared_ptr<SColTable> process_;
};

// The aligned texts when two or more texts are variants of one colour (same name up to case
// and paper suffix), else nothing.
std::optional<std::vector<std::string>> alignVariantAliases(const std::vector<std::string>& texts);
// Makes two variants of one colour name equal.
void reconcileVariantNames(std::string& name, std::string& other);

// find for a table that may be null.
SColor* findColorIn(const SColTable* table, const char* name);
// Ink orders of the sorts (negative: first before second).
int compareInks(const SColor& first, const SColor& second);
int compareInksByPurpose(const SColor& first, const SColor& second);
