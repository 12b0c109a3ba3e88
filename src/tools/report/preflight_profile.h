// PreflightProfile: the checks of a preflight run (120 in seven groups), each with its severity,
// the correction it may apply and its limits, plus the report options; with its key-file form,
// its JSON form and the copy stored in a document.
//
// Reals are fixed point with four decimals: x is stored as x * 10000 rounded (halves away from
// zero) and read back as value / 10000. A value whose index is not below the check's count is
// absent; every reader supplies its own default. A copy is deep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

class ConfigFile;
class FilePath;
class JSONDict;
class JSONObject;
class PDFTool;
XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

// Severities of checks and findings.
enum PreflightSeverity : int32_t {
    kSevIgnore = 0,
    kSevFixed = 1,
    kSevInfo = 2,
    kSevWarning = 3,
    kSevError = 4,
};

// Check groups, in profile order.
enum PreflightGroup : int {
    kGroupDocument = 0,
    kGroupPDFX = 1,
    kGroupPage = 2,
    kGroupFont = 3,
    kGroupImage = 4,
    kGroupColor = 5,
    kGroupContent = 6,
    kGroupCount = 7,
};

// Corrections a check may be given.
enum PreflightAction : int32_t {
    kActNone = 0,
    kActRemove = 1,
    kActApply = 2,
    kActChange = 3,
    kActForce = 4,
};

class CheckItem {
public:
    // Values beyond this many are not kept: no check uses more than six.
    static constexpr int32_t kMaxValues = 16;

    CheckItem() = default;

    // n <= 0, or an item without values (a text included): values and text go, count 0.
    // Otherwise only the first n values are kept. Returns n.
    int32_t truncate(int32_t n);
    void assign(const CheckItem& other);
    bool equals(const CheckItem& other) const;

    void setReals(int32_t n, const double* reals);
    // Grows the values to max(minCount, index + 1) (new values 0, a text dropped) and stores x
    // at index; returns the stored integer.
    int32_t setReal(double x, int32_t index, int32_t minCount);
    int32_t setInt(int32_t v, int32_t index, int32_t minCount);
    void setInts(int32_t n, const int32_t* values);
    void setText(const char* text);

    int32_t getInt(int32_t index) const;
    double getReal(int32_t index, double defaultValue = 0) const;

    int32_t count() const { return static_cast<int32_t>(values_.size()); }
    bool hasValues() const { return !values_.empty(); }
    bool hasText() const { return hasText_; }
    // The list text; empty when the item holds none.
    const std::string& text() const { return text_; }
    const std::vector<int32_t>& values() const { return values_; }

    // The key-file form of check i of group g ("PC%d_%d" and "PD%d_%d").
    void read(const ConfigFile& file, int group, int index);
    void write(ConfigFile& file, int group, int index) const;

    static int32_t toFixed(double x);

    int32_t severity = 0;
    int32_t action = 0;

private:
    void grow(int32_t n);

    std::vector<int32_t> values_;
    std::string text_;
    bool hasText_ = false;
};

class CheckGroup {
public:
    explicit CheckGroup(int count);
    CheckGroup(const CheckGroup& other) = default;
    CheckGroup& operator=(const CheckGroup& other) = default;

    CheckItem* item(int index);
    const CheckItem* item(int index) const;
    int countActive() const;
    int count() const { return static_cast<int>(items_.size()); }

    void read(const ConfigFile& file, int group);
    void write(ConfigFile& file, int group) const;

private:
    std::vector<CheckItem> items_;
};

class PreflightProfile {
public:
    static constexpr int kGroupSizes[kGroupCount] = {11, 7, 11, 23, 17, 30, 21};
    // "PrefCmt" and "PrefName" hold at most this many bytes of UTF-8.
    static constexpr size_t kMaxTextBytes = 511;
    // What readFromDocument reads of the stored "Para" stream.
    static constexpr size_t kMaxStoredBytes = 16384;

    PreflightProfile();
    PreflightProfile(const PreflightProfile& other);
    PreflightProfile& operator=(const PreflightProfile& other);
    ~PreflightProfile();

    CheckGroup& group(int g) { return groups_[g]; }
    const CheckGroup& group(int g) const { return groups_[g]; }
    // Null when the group or index is out of range.
    CheckItem* item(int group, int index);
    const CheckItem* item(int group, int index) const;
    void resetChecks();

    // Key-file form. readKeys is false (no check, text or name read) without "PrefVers" 1.
    bool readKeys(const ConfigFile& file);
    void writeKeys(ConfigFile& file) const;
    // The copy in the first page's "KRVS_Tools"/"Informer"/"Para"; false on any failure.
    bool readFromDocument(PDFTool& tool);
    bool writeToDocument(PDFTool& tool) const;
    // The report options of the tool's settings file; always true.
    bool readReportOptions(const ConfigFile& file);

    // JSON form.
    std::unique_ptr<JSONDict> toJSON() const;
    bool writeJSON(const FilePath& file) const;
    bool readJSON(const FilePath& file);
    void fromJSON(const JSONObject* root);

    // Exchange XML form. readXML: false (the profile unchanged) when the file is missing, does
    // not parse or holds no profile element; a profile without a name takes the file's.
    // writeXML fills the template's profile element and saves it as target; false when the
    // template does not parse, holds no profile element or the save fails (nothing written).
    bool readXML(const FilePath& file);
    bool writeXML(const FilePath& target, const FilePath& templatePath) const;
    void fromXML(const xercesc::DOMElement* profile);
    void toXML(xercesc::DOMElement* profile) const;

    // Control characters of the description become blanks; an empty text leaves none.
    void setDescription(const std::u16string& text);
    void setDescription(const char* utf8);
    // A name ending in ".hpp" or ".HPP" (5 characters at least) loses it.
    void setName(const std::u16string& text);
    void setName(const char* utf8);
    const std::u16string& description() const { return description_; }
    const std::u16string& name() const { return name_; }

    bool hasFixups() const;
    bool isFontEmbedChange() const;
    double getTrimExtra(double defaultValue) const;
    void setTrimExtra(double x);
    double getMediaCropPrecision(double defaultValue) const;
    void setMediaCropPrecision(double x);

    double paperWidth = 595.275;
    double paperHeight = 841.89;
    int32_t resolutionUnit = 0;
    int32_t lengthUnit = 0;
    int32_t maxDetails = 5;
    int32_t maxAnnots = 0;
    uint16_t reportFlags = 0x3E;
    uint16_t coverageResolution = 7200;

    // Report flag bits.
    enum : uint16_t {
        kFlagFolder = 1,
        kFlagSetName = 2,
        kFlagSeparations = 4,
        kFlagColors = 8,
        kFlagFonts = 16,
        kFlagHalftone = 32,
        kFlagInkCov = 64,
        kFlagsSummary = 0x3E,
    };

private:
    void readJSONGeneral(const JSONObject* general);

    std::vector<CheckGroup> groups_;
    std::u16string description_;
    std::u16string name_;
};

// Check numbers of the groups, named by their JSON keys.
namespace Check {
enum Document : int {
    PDFMin = 0,
    PDFMax = 1,
    ProducerIs = 2,
    ProducerNot = 3,
    ProducerUnknown = 4,
    DocChanges = 5,
    DocSave = 6,
    DocPrint = 7,
    DocSize = 8,
    PDFVTBad = 9,
    PDFVTSize = 10,
};
enum PDFX : int {
    XVersion = 0,
    XNoOI = 1,
    XTrapped = 2,
    XTitle = 3,
    XDate = 4,
    XFilter = 5,
    XOINot = 6,
};
enum Page : int {
    PRotate = 0,
    PTrimSet = 1,
    PTrimSize = 2,
    PTrimSame = 3,
    POrientation = 4,
    PMediaCrop = 5,
    PPDFXBox = 6,
    PEmpty = 7,
    PSeparated = 8,
    PNumber = 9,
    PScale = 10,
};
enum Font : int {
    FEmbed = 0,
    FCourier = 1,
    FEncode = 2,
    FUniqueID = 3,
    FSmall = 4,
    FNSeps = 5,
    FBlackKO = 6,
    FMMType1 = 7,
    FOpenType = 8,
    FType3Old = 9,
    FTrueType = 10,
    FCIDTrueType = 11,
    FType1 = 12,
    FCIDType1 = 13,
    FWidthZero = 14,
    FNotdef = 15,
    FMultiGlyph = 16,
    FBadGlyph = 17,
    FNameIs = 18,
    FEmpty = 19,
    FType3Gra = 20,
    FType3Bmp = 21,
    FStemW = 22,
};
enum Image : int {
    IColW = 0,
    IColE = 1,
    IColH = 2,
    IGrayW = 3,
    IGrayE = 4,
    IGrayH = 5,
    IBmpW = 6,
    IBmpE = 7,
    IBmpH = 8,
    IJpeg = 9,
    IBit16 = 10,
    IBit124 = 11,
    IOPI = 12,
    IAlt = 13,
    IPrint = 14,
    IData = 15,
    IIndex = 16,
};
enum Color : int {
    CDevRGB = 0,
    CLabRGB = 1,
    CICCCMYK = 2,
    CICCGray = 3,
    CNChannel = 4,
    CAll = 5,
    CGrayCol = 6,
    CDotArea = 7,
    CSpotConflict = 8,
    CSpotMultiple = 9,
    CSpotNumber = 10,
    CPANOld = 11,
    CPANBad = 12,
    CHKSBad = 13,
    COPCMYK = 14,
    COPGray = 15,
    COPSpot = 16,
    COPAny = 17,
    COPZero = 18,
    COPICC = 19,
    CNone = 20,
    CUsesCMYK = 21,
    CICCIsOI = 22,
    CPattern = 23,
    CKOSpot = 24,
    CASCII = 25,
    CNameNot = 26,
    CUniform = 27,
    CTable = 28,
    CCMYKBlk = 29,
};
enum Content : int {
    OTransp = 0,
    OLayers = 1,
    OTransfer = 2,
    OPS = 3,
    OFlatness = 4,
    OSmoothness = 5,
    OHairline = 6,
    OAnnot = 7,
    ONonPDFXHT = 8,
    OPDFXHT = 9,
    OKRVSHT = 10,
    OPS3 = 11,
    OBleed = 12,
    OBlend = 13,
    OInBleed = 14,
    ONumBytes = 15,
    ONumObj = 16,
    ONumPts = 17,
    ONumIma = 18,
    ONumShade = 19,
    OZeroline = 20,
};
} // namespace Check
