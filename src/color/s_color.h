// One ink: a named colour definition with its output mode, colour values in one colour model and
// the attributes the prepress tools read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

class FilePath;
class JSONObject;
class JSONDict;
class SColTable;
class ColorBookFile;
class PDFCSpace;
class PDFFunc;

// Colour types.
enum SColorType : int32_t {
    kColorNormal = 0,
    kColorTransparent = 1,
    kColorOpaque = 2,
    kColorOpaqueIgnore = 3,
    kColorOpacity = 4,
    kColorDieline = 5,
};

// Output modes; 3..6 print onto one process plate.
// Whether a colour-book prefix ("PANTONE", "HKS") is compared as written or in any case.
enum class PrefixCase : bool { Matched, Ignored };

enum SColorOutput : int32_t {
    kOutputSeparate = 0,
    kOutputProcess = 1,
    kOutputIgnore = 2,
    kOutputCyan = 3,
    kOutputMagenta = 4,
    kOutputYellow = 5,
    kOutputBlack = 6,
};

// The colour model follows from the component count, the Lab parameters and the colorant table:
// 1 gray, 3 RGB (3 with Lab parameters: Lab), 4 CMYK, 6 CMYKOG, 7 CMYKOGB, or DeviceN over the
// colorant table. Names are bytes as read (ANSI code page, another code page or UTF-8) and are
// compared exactly and case-sensitively. A colorant table is shared between the inks expressed
// over it (and the ink table that fixes the model); holding it keeps it alive.
class SColor {
public:
    static constexpr int kMaxComponents = 32;
    static constexpr int kLabParamCount = 16;

    SColor();
    // Copies n values; with n <= 0 the values come from the name (setDefaultValues).
    SColor(const char* name, int type, int n, const double* values, double neutralDensity);
    SColor(const char* name, const double whitePoint[3], const double lab[3], int type,
           double neutralDensity, const double range[4], const double blackPoint[3]);
    SColor(const char* name, int type, const double* values, const SColTable* colorants,
           double neutralDensity);
    // From a PDF colour space (setColorSpace).
    SColor(const char* name, int type, PDFCSpace& space, double neutralDensity);
    // From the JSON object of an ink (fromJSON).
    SColor(const JSONObject* json, int langIndex);
    // Deep copy; the cached colour space only when withColorSpace is set.
    SColor(const SColor& other, bool withColorSpace);
    SColor& operator=(const SColor&) = delete;
    ~SColor();

    // A new copy without the cached colour space.
    std::unique_ptr<SColor> clone() const;
    void clear();
    void copyValues(const SColor& other);

    // Texts (null when absent).
    const char* getName() const { return name_ ? name_->c_str() : nullptr; }
    const char* getAlias() const { return alias_ ? alias_->c_str() : nullptr; }
    const char* getTableName() const { return tableName_ ? tableName_->c_str() : nullptr; }
    const char* getScreening() const;
    const char* getCalibration() const;
    void setName(const char* name);
    void setAlias(const char* alias);
    void setTableName(const char* name);
    // The table name is the book's name.
    void setTableNameFromBook(const ColorBookFile& book);
    void setScreening(const char* text);
    void setCalibration(const char* text);

    // Attributes.
    int getType() const { return type_; }
    void setType(int type) { type_ = type; }
    int getOverprint() const { return overprint_; }
    void setOverprint(int overprint) { overprint_ = overprint; }
    int getOutput() const { return output_; }
    void setOutput(int code);
    double getNeutralDensity() const { return neutralDensity_; }
    void setNeutralDensity(double density) { neutralDensity_ = density; }
    int getLayer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    int getIntent() const { return intent_; }
    void setIntent(int intent) { intent_ = intent; }
    int getPurpose() const { return purpose_; }
    void setPurpose(int purpose) { purpose_ = purpose; }

    // Values.
    int getComponentCount() const { return count_; }
    const double* getComponents() const { return components_; }
    double getComponent(int i) const { return i >= 0 && i < count_ ? components_[i] : 0; }
    const double* getLabValue() const { return labValue_; }
    void setLabValue(const double lab[3]);
    const double* getLabParams() const { return labParams_ ? labParams_->data() : nullptr; }
    const SColTable* getColorants() const { return colorants_.get(); }
    const std::shared_ptr<SColTable>& sharedColorants() const { return colorants_; }

    void setGray(double gray);
    void setRGB(const double rgb[3]);
    void setCMYK(const double cmyk[4]);
    void setCMYKOG(const double values[6]);
    void setCMYKOGB(const double values[7]);
    // Count = the table's size capped at 32; a process table (CMYK, CMYKOG, CMYKOGB) is not kept.
    // The table is copied unless it is the one the ink already shares.
    void setDevN(const double* values, const SColTable* colorants);
    void setDevN(const double* values, std::shared_ptr<SColTable> colorants);
    void setLab(const double lab[3], const double* whitePoint = nullptr,
                const double* range = nullptr, const double* blackPoint = nullptr);
    void setLabCurve(double l0, double a0, double b0, double gl, double ga, double gb);
    void setComponents(const double* values);
    // Re-expresses the values over the table; true when changed.
    bool setColorants(const SColTable* colorants);
    // Returns 0 when the name was recognised; otherwise the ink gets the green substitute.
    int setDefaultValues();

    // Background block: four CMYK values and two numbers; null removes it.
    void setCMYKBG(const double* cmyk, double v1, double v2);
    const double* getCMYKBG() const { return background_ ? background_->data() : nullptr; }

    const SColor* getCreateColor() const { return createColor_.get(); }
    SColor* getCreateColor() { return createColor_.get(); }
    // How a colour handed in is kept: the object itself, owned from then on, or a deep copy (with
    // its colour space) while the caller keeps the one it passed.
    enum class Kept : bool { Adopted, Copied };
    // Null leaves no create colour.
    void setCreateColor(SColor* color, Kept kept);

    // Tint table: steps × component-count bytes.
    void setTintTable(const uint8_t* bytes, int steps);
    void clearTintTable();
    int getTintSteps() const { return tintSteps_; }
    const uint8_t* getTintTable() const { return tintTable_.empty() ? nullptr : tintTable_.data(); }

    // Made for the document deferColorSpace named when first asked for.
    PDFCSpace* getColorSpace() const;
    // Whether getColorSpace has a space, or one to make when first asked (made now by none).
    bool hasColorSpace() const { return colorSpace_ || (deferredDoc_ && count_ > 0 && name_); }
    // The space made so far (none made here).
    const PDFCSpace* madeColorSpace() const { return colorSpace_.get(); }
    // Takes ownership of a colour space cache (null discards it).
    void setColorSpaceCache(std::unique_ptr<PDFCSpace> space);

    // The ink as a PDF colour space of doc: a Separation of its name over an alternate that
    // reproduces its values, cached (getColorSpace) until its values change. False for an ink
    // without components or name, or when no valid tint transform could be made (a Lab range
    // of no width among them).
    bool makeColorSpace(CosDoc doc);
    // makeColorSpace(doc) on the first getColorSpace: an ink nothing paints with leaves no
    // object in the document. Anything that discards the space drops the deferral too.
    void deferColorSpace(CosDoc doc);
    // The tint transform of that Separation, written into doc; null when not valid.
    std::unique_ptr<PDFFunc> makeTintTransform(CosDoc doc) const;
    // The ink's values from a Separation (or other) colour space, which is kept as the cache.
    void setColorSpace(PDFCSpace& space);
    // True when values (in space) are this ink at some tint; the tint, scaled by the neutral
    // density when set, goes to tint.
    bool matchValue(PDFCSpace& space, const double* values, double* tint, double tolerance) const;

    // Name tests.
    bool isAll() const { return hasName("All"); }
    bool isNone() const { return hasName("None"); }
    bool isProofColor() const { return hasName("ProofColor"); }
    bool isDarkColor() const { return hasName("KVX_DarkColor"); }
    bool IsBlack() const { return hasName("Black"); }
    bool IsMagenta() const { return hasName("Magenta"); }
    bool IsYellow() const { return hasName("Yellow"); }
    bool isOrange() const { return hasName("Orange"); }
    bool isGreen() const { return hasName("Green"); }
    bool isBlue() const { return hasName("Blue"); }
    bool isRed() const { return hasName("Red"); }
    bool isViolet() const { return hasName("Violet"); }
    bool isWhite() const { return hasName("White"); }
    bool IsProcessColor() const;
    bool isProcessNameOG() const;
    bool isProcessName() const;
    bool hasName(const char* text) const;
    bool isInspectionColor() const;
    // Whether the short plate names take in L1 to L8 beside S1 to S8 and the one-letter plates.
    enum class LPlates : bool { Excluded, Included };
    bool isShortPlateName(LPlates lPlates = LPlates::Excluded) const;
    bool isPantone(PrefixCase prefixCase = PrefixCase::Matched) const;
    bool isHKS(PrefixCase prefixCase = PrefixCase::Matched) const;

    // Model tests.
    bool isGray() const { return count_ == 1 && !colorants_; }
    bool IsRGB() const { return count_ == 3 && !labParams_ && !colorants_; }
    bool IsLab() const { return count_ == 3 && labParams_ && !colorants_; }
    bool isCMYK() const { return count_ == 4 && !colorants_; }
    // Its components are inks of a colorant table, or more than the four process inks.
    bool hasDeviceNComponents() const { return colorants_ || count_ > 4; }
    bool isCMYKOG() const;
    bool isCMYKOGB() const;
    bool hasLab() const { return labParams_ || labValue_[0] >= 0; }
    bool hasSpecialSettings() const;
    bool matchesModel(int n, const SColTable* table) const;
    bool selectByType(bool normal, bool other, bool transparent, bool dieline) const;

    // Comparisons and keys.
    bool isEqual(const SColor& other) const;
    bool hasSameValues(const SColor& other) const;
    int getOrderKey() const;
    // Into a buffer of at least the name's length + 1 bytes; returns the length.
    int getShortName(char* out, size_t size) const;
    std::string getShortName() const;
    int getPlateIndex(bool allPlates) const;

    // Conversions between colour models (false when not possible).
    bool getCMYK(double cmyk[4]) const;
    bool getRGB(double rgb[3]) const;
    bool getLab(double lab[3]) const;
    bool getGray(double* gray) const;
    bool getCMYKOG(double values[6]) const;
    bool getCMYKOGB(double values[7]) const;
    // One value per colour of the table (at most 32).
    bool mapToColorants(const SColTable& table, double* values) const;
    void mixInto(double cmyk[4], double tint) const;
    bool convertTo(int model);
    bool convertByCode(int selector);
    // Lab conversion function of the colour module: (card, Lab, out values) -> success.
    using LabConvertFn = bool (*)(void* card, const double lab[3], double* out);
    // Whether RGB and Lab inks are converted too, or left as they are.
    enum class RgbAndLab : bool { Kept, Converted };
    bool convertToTable(int n, const SColTable* table, LabConvertFn fn, void* card,
                        RgbAndLab rgbAndLab);
    bool makeLab();
    std::string getChannelName(int i) const;
    void getChannelRGB(int i, double rgb[3]) const;
    int keepStrongest(int n, double threshold);
    // Every combination of the varied channels as a sample of component-count 16-bit entries;
    // capacity counts 16-bit entries. Returns the number of samples, -1 when they would not fit.
    int makeSampleGrid(int maxDims, uint16_t* out, size_t capacity, double radius, int steps) const;

    // JSON and XML forms. Names and aliases convert through the language's code page (99: the
    // ANSI code page). fromJSON skips what is missing or of the wrong type; nothing for null.
    std::unique_ptr<JSONDict> toJSON(int langIndex) const;
    void fromJSON(const JSONObject* json, int langIndex);
    // One <Color .../> line; names are escaped for XML and, unless left unchanged, a name that
    // is neither ASCII nor UTF-8 is converted from the ANSI code page to UTF-8.
    enum class XMLNames : bool { ToUtf8, Unchanged };
    std::string toXML(XMLNames names) const;

    // Alias rules: each works on the alias (else the name) and stores its result as the alias;
    // true when they changed something (makeShortAlias: when an alias exists afterwards).
    bool escapeNonAscii();
    bool escapeReservedChars();
    bool escapeUnmappable();
    bool convertUtf8();
    // True when the text was taken for Mac Roman (and translated to Windows-1252).
    bool convertMacRoman();
    bool trimName();
    bool replaceSpaces(char replacement);
    bool makeShortAlias();

    // Drops the colour space made for a document (it belongs to that document) and gives a
    // colour without components its CMYK values; callers that drew with the colour call it.
    void validate();

private:
    std::string workingText() const;
    bool paintsThroughCMYK() const;
    void setModel(int n, const double* values);
    void discardColorSpace();
    bool labFromData(double lab[3]) const;

    std::optional<std::string> name_;
    std::optional<std::string> alias_;
    int32_t type_ = kColorNormal;
    int32_t overprint_ = 2;
    int32_t output_ = kOutputSeparate;
    double neutralDensity_ = -1;
    double components_[kMaxComponents] = {};
    double labValue_[3] = {-1000, -1000, -1000};
    int32_t count_ = 0;
    std::unique_ptr<std::array<double, kLabParamCount>> labParams_;
    std::unique_ptr<PDFCSpace> colorSpace_;
    mutable CosDoc deferredDoc_ = nullptr;
    std::unique_ptr<SColor> createColor_;
    int32_t layer_ = 0;
    std::unique_ptr<std::array<double, 6>> background_;
    std::unique_ptr<std::array<char, 256>> texts_;
    int32_t intent_ = 4;
    int32_t purpose_ = 0;
    std::shared_ptr<SColTable> colorants_;
    std::vector<uint8_t> tintTable_;
    int32_t tintSteps_ = 0;
    std::optional<std::string> tableName_;
};

// Colour type and purpose names and their parsers.
const char* getColorTypeName(int type);
int parseColorType(const char* text);
const char* getColorPurposeName(int purpose);
int parseColorPurpose(const char* text);
// The text after the last space, the empty text when there is none.
const char* lastWord(const char* text);
// Colour-book names: "PANTONE" followed by more (longer than 7 characters), "HKS" followed by
// more (longer than 3); the prefix compared as written or without regard to case.
bool isPantoneName(const char* name, PrefixCase prefixCase);
bool isHKSName(const char* name, PrefixCase prefixCase);
