// PDFCSpace: one PDF colour space as a resource object: its family (kind) and component count,
// read from a name or an array (directly or through a ColorSpace resource dictionary), its
// parameters, conversion of values to CMYK for previews and decisions, and comparison.
// Malformed spaces read as unset (kind 12, 0 components); reading never changes the document.
#pragma once

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_res_obj.h"

class PDFFunc;

class PDFCSpace : public PDFResObj {
public:
    enum Kind : ASInt32 {
        kDeviceCMYK = 0,
        kDeviceRGB = 1,
        kDeviceGray = 2,
        kCalGray = 3,
        kCalRGB = 4,
        kLab = 5,
        kIndexed = 6,
        kPattern = 7,
        kSeparation = 8,
        kDeviceN = 9,
        kICCBased = 10,
        kUnset = 12,
    };
    static constexpr int kMaxComponents = 32;

    // DeviceGray.
    PDFCSpace();
    PDFCSpace(ASAtom name, CosObj obj);
    explicit PDFCSpace(ASInt32 kind);
    // Name, object, kind and components; the parent and page lists are not copied.
    PDFCSpace(const PDFCSpace& other);
    PDFCSpace& operator=(const PDFCSpace&) = delete;
    void CopyFrom(const PDFCSpace& other);
    void setDeviceSpace(ASInt32 kind);

    void read(ASAtom name, CosObj obj);
    void readFromResources(ASAtom name, CosObj resources, CosObj preferred);
    bool getAlternate(PDFCSpace& out);
    // names: room for 32 atoms.
    bool getColorants(ASAtom* names);
    // The caller owns the function (null when none).
    bool getTintTransform(ASAtom* names, PDFCSpace& alternate, PDFFunc** function);

    bool isCMYK();
    bool isGray();
    bool isRGB();
    bool isLab();
    bool isDevice() const { return kind_ >= kDeviceCMYK && kind_ <= kDeviceGray; }
    // Range of a colour component as 16.16: Indexed 0..255, Lab -128..127, others 0..1.
    ASFixed getMinValue();
    ASFixed getMaxValue();

    int getHival();
    // buffer: room for 8,192 bytes.
    int getLookup(ASUns8* buffer);
    bool isLookupComplete();
    bool getIndexedColor(int index, ASFixed* values);
    int getBaseComponents();

    bool getWhitePoint(double white[3]);
    bool getCalGrayParams(double white[3], double black[3], double* gamma);
    bool getCalRGBParams(double white[3], double black[3], double gamma[3], double matrix[9]);
    bool getLabParams(double white[3], double black[3], double range[4]);
    bool getRange(double range[4]);

    CosObj getProfileStream();
    bool readProfile(std::vector<ASUns8>& out);
    bool readProfileHeader(ASUns8 header[128]);
    // Whether the embedded profile is of the space's N components. A profile of another count
    // (an RGB profile under N 1, say) is no profile of the space: every reader then takes the
    // samples as N says, in the device space of N, as the renderers draw them. True when the
    // header cannot be read or names no count (the readers of the profile judge it).
    bool profileFitsComponents();
    // A number of the profile's identity: from the profile ID in its header, or from a digest
    // of the whole profile when the ID is empty. 0 when not ICCBased or unreadable.
    ASInt32 getProfileId();
    // 16 bytes telling profiles apart by their whole data: the header's profile ID, or the MD5
    // of the whole profile when the ID is empty.
    bool getProfileDigest(ASUns8 digest[16]);
    bool getICCRange(double* range);

    void getDefaultDecode(ASFixed* decode, int bitsPerComponent);
    void getInitialColor(ASFixed* values);

    void toCMYK(const double* values, double cmyk[4]);
    void clampValues(double* values);
    bool isEqual(PDFCSpace& other);
    bool isEquivalent(PDFCSpace& other);
    bool isSame(ASAtom name, CosObj obj) override;

    // Colorant queries (read-only).
    bool IsSeparationOrDeviceN() const { return kind_ == kSeparation || kind_ == kDeviceN; }
    bool isProcess();
    bool isFullColor();
    bool isBlackOnly();
    bool isAllNone();
    bool isSingleColorant(const char* name);
    bool isAllSeparation() { return isSingleColorant("All"); }
    bool isDeviceNCMYK();
    bool isCMYKOG();
    bool isCMYKOGB();
    bool isInspectionColor();
    bool isProcessSet(int mask);
    bool hasColorants(int count, const ASAtom* atoms);
    ASInt16 colorantIndex(ASAtom colorant);
    ASInt16 indexOfColorantOf(PDFCSpace& other);
    // Whether getProcessIndices answers true only when all four process colorants are found, or
    // when any is.
    enum class ProcessColorants : bool { Any, All };
    bool getProcessIndices(int indices[4], ProcessColorants wanted);
    int countLeadingNone();
    int countNoneColorants();
    int countDuplicateColorants();
    // A DeviceN's None colorants are misplaced after one that is not, or, unless allowed, when
    // some but not all are None.
    enum class MixedNone : bool { Misplaced, Allowed };
    bool hasMisplacedNone(ASInt16* flags, MixedNone mixed);
    bool usesColorant(const char* name);
    // Whether a Separation or DeviceN colorant named "All" puts ink on every plate asked about.
    enum class AllColorant : bool { Ignored, Matches };
    bool usesInk(ASAtom plate, AllColorant all, CosObj pattern);
    bool usesAnyInk(const ASAtom* plates, int count, AllColorant all, CosObj pattern);
    bool isBlackValue(const ASFixed* values, ASFixed threshold);
    bool isMergeOf(PDFCSpace& first, PDFCSpace& second);
    // Which gray sources a gray-to-separation swap takes: DeviceGray alone, or any gray space
    // (CalGray, a one-component ICCBased).
    enum class GraySpaces : bool { DeviceGrayOnly, Any };
    // Whether an Indexed space is compared as it stands or looked through to its base space.
    enum class IndexedSpaces : bool { AsTheyAre, ThroughBase };
    bool canMerge(PDFCSpace& other, int limit, IndexedSpaces indexed);

    // The private Mapped key of a Separation or DeviceN tint transform (element 3).
    int getMapped();
    bool hasMapped();
    void setMappedFlag(bool on);
    void setMapped(int value);

    // Builders. Each writes new Cos objects into doc and overwrites this space's name, kind,
    // component count and object; the objects they replace stay in the document. Spaces of more
    // than 32 colorants in all are refused (the space is left unset). Where a storage is given,
    // Direct builds a working space to read or compare: its array and functions stay out of the
    // document's object table (a run that then fails leaves the document as it was), so it is
    // never written; Indirect builds one to be written.
    //
    // The Separation of one colorant of source (see makeSeparation).
    PDFCSpace(CosDoc doc, ASAtom name, PDFCSpace& source, int colorant);
    // The process subset of mask (see makeProcess).
    PDFCSpace(CosDoc doc, ASAtom name, int mask, const ASAtom* names);
    // The merge of two spaces (see makeMerged).
    PDFCSpace(CosDoc doc, ASAtom name, PDFCSpace& first, PDFCSpace& second);
    // True when the colorant's own definition was used; false when its tint transform could not
    // be evaluated and a tint of 0.5 on every alternate component stands in for it.
    bool makeSeparation(CosDoc doc, ASAtom name, PDFCSpace& source, int colorant,
                        CosStorage storage);
    // A Separation (n = 1) or DeviceN over DeviceCMYK whose colorant i contributes cyan[i],
    // magenta[i], yellow[i], black[i] at full tint; forms (n, or null: all Fixed) says how
    // colorant i's values are written: AsGiven for an ink's own values, Read for values read
    // off the file's own functions (makeCalculatorTint). A direct Separation keeps its tint
    // function direct too; a DeviceN's calculator function is a stream, so its space is always
    // indirect.
    void makeDeviceN(CosDoc doc, ASAtom name, int n, const ASAtom* colorants, const double* cyan,
                     const double* magenta, const double* yellow, const double* black,
                     const NumberForm* forms = nullptr, CosStorage storage = CosStorage::Indirect);
    // mask bits: 1 Cyan, 2 Magenta, 4 Yellow, 8 Black; names: four atoms for C, M, Y, K or null.
    // A working space of more than one colorant (names null) is read from a document of the
    // program's own: its calculator tint transform is a stream, which no table keeps directly.
    void makeProcess(CosDoc doc, ASAtom name, int mask, const ASAtom* names, CosStorage storage);
    void makeMerged(CosDoc doc, ASAtom name, PDFCSpace& first, PDFCSpace& second);
    // The CIE spaces: a new indirect [/CalGray|/CalRGB|/Lab dict] in the document.
    void makeCIEBased(CosDoc doc, ASInt32 kind, const double* white, const double* labRange);
    // Whether makeICCBased writes into the space's own array when it is one of the document's
    // (so every user of that array sees the new profile), or makes a new array.
    enum class SpaceArray : bool { New, Reused };
    // profileClass 0: 4 components, 2: 1, other: 3. False (space unchanged) when the file cannot
    // be read.
    bool makeICCBased(CosDoc doc, const char* profilePath, int profileClass, ASAtom name,
                      SpaceArray array);
    void makePattern(CosDoc doc, PDFCSpace& base);
    void setBase(CosDoc doc, PDFCSpace& base);
    void setLookup(CosDoc doc, const ASUns8* bytes, int length);
    // process and components may be null.
    bool getNChannelProcess(PDFCSpace* process, ASAtom* components);
    bool setNChannelProcess(CosDoc doc, PDFCSpace* process, const ASAtom* components);

    // Tint transforms; each returns the new function object.
    CosObj makeExponentialTint(CosDoc doc, CosStorage storage, const double* cyan,
                               const double* magenta, const double* yellow, const double* black,
                               NumberForm form = NumberForm::Fixed);
    // forms (n, or null): colorants whose contributions are an ink's own values (AsGiven),
    // written as given rather than to three decimals, or read off the file (Read), written
    // to the four places pdfDecimalOfFixed finds where three do not hold them.
    CosObj makeCalculatorTint(CosDoc doc, int n, const double* cyan, const double* magenta,
                              const double* yellow, const double* black,
                              const NumberForm* forms = nullptr);
    CosObj makeProcessTint(CosDoc doc, int mask, CosStorage storage);
    CosObj makeSampledTint(CosDoc doc, PDFCSpace& first, PDFCSpace& second);

    // Rewriting in place; each answers true when the space was rewritten. Tables and tint
    // transforms that are replaced stay in the document unreferenced.
    bool blackIndexedToGray(CosDoc doc);
    // Whether a process space without Cyan, Magenta and Yellow (black alone) is converted to
    // CMYK too, or kept as it is.
    enum class BlackOnly : bool { Kept, Converted };
    bool processIndexedToCMYK(CosDoc doc, BlackOnly blackOnly);
    // Whether a curve maps a value itself (additive spaces) or its complement (subtractive ones:
    // 255 - curve[255 - v]).
    enum class CurveSense : bool { Direct, Inverted };
    // curves: one 256-byte table per base component (null entries leave it), or null;
    // decode: a 16.16 pair per base component on the 0..255 scale, or null.
    bool remapLookup(CosDoc doc, const ASUns8* const* curves, CurveSense sense,
                     const ASFixed* decode);
    // flags: one per component (of the base for Indexed), non-zero = remove. The space made
    // for what is kept is stored as makeDeviceN stores it.
    bool removeColorants(CosDoc doc, const ASInt16* flags,
                         CosStorage storage = CosStorage::Indirect);
    bool removeNoneColorants(CosDoc doc, CosStorage storage = CosStorage::Indirect);
    bool removeRedundantColorants(CosDoc doc);
    bool replaceColorant(CosDoc doc, int index, PDFCSpace& replacement);
    bool replaceICCLabAlternate(CosDoc doc);

    ASInt32 kind() const { return kind_; }
    int components() const { return components_; }
    // The content interpreter sets the component count of a Pattern space from the operands of
    // scn (uncoloured patterns carry their colour there).
    void setComponents(int n) { components_ = n; }

private:
    void unset();
    CosObj element(int i);
    int arrayLength();
    CosObj cieDict();

    ASInt32 kind_ = kUnset;
    int components_ = 0;
};
