/*
 * Classifies a PDF colour space object into a kind and a component count, and answers questions
 * about it from these and the kept object: its alternate or base, colorants, CIE parameters, ICC
 * profile data, decode ranges, a CMYK approximation and equality. Control starts in read, which
 * reports no error but leaves kUnset with 0 components for a form it cannot take. Later methods go
 * back to the kept object through element and check types again, because read looks only at what
 * it needs for the count. Nested spaces become further PDFCSpace objects, usually through
 * getAlternate. Objects share a cache of profile digests and the nesting counter in read.
 */
#include "pdf/cos/pdf_cspace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <openssl/evp.h>

#include "base/fixed_point.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// The length must match exactly because pdfGetNumberArray is given no size and out has room for
// just the expected numbers. On -1 out is untouched, so defaults a caller put there survive.
int readNumbers(CosObj array, double* out, int expected) {
    if (CosObjGetType(array) != CosArray || CosArrayLength(array) != expected)
        return -1;
    pdfGetNumberArray(array, out);
    return expected;
}

// An optional entry of a CIE dictionary: absent, or not an array, it leaves the default in
// place; an array must hold exactly n numbers.
bool readOptionalNumbers(CosObj dict, const char* key, double* out, int n) {
    // With n = 3, an array of two numbers gives false, while a lone number in the array's place
    // gives true and keeps the default.
    CosObj v = CosDictGetKeyString(dict, key);
    return CosObjGetType(v) != CosArray || readNumbers(v, out, n) == n;
}

// Digests of profiles already read, by stream handle: a profile is digested once per run.
std::map<ASUns64, std::array<ASUns8, 16>>& digestCache() {
    // getProfileDigest adds an entry only once it has a digest, so a profile that could not be
    // read is tried again on the next call.
    static std::map<ASUns64, std::array<ASUns8, 16>> cache;
    return cache;
}

} // namespace

namespace {

// The device spaces' names, asked of the host once each (atoms live as long as the process):
// a crowded page's passes make a space for every colour they read.
ASAtom deviceGrayAtom() {
    static const ASAtom a = atom("DeviceGray");
    return a;
}

} // namespace

// A default-made space is DeviceGray, not unset. Locals handed to getAlternate rely on that call
// to overwrite them, with unset() where it fails.
PDFCSpace::PDFCSpace() : PDFResObj(deviceGrayAtom(), CosNewNull()) {
    kind_ = kDeviceGray;
    components_ = 1;
}

PDFCSpace::PDFCSpace(ASAtom name, CosObj obj) {
    read(name, obj);
}

PDFCSpace::PDFCSpace(ASInt32 kind) {
    setDeviceSpace(kind);
}

PDFCSpace::PDFCSpace(const PDFCSpace& other) : PDFResObj() {
    CopyFrom(other);
}

// object_ is a handle, so both spaces refer to one Cos object: what setMapped writes through one
// of them is seen through the other.
void PDFCSpace::CopyFrom(const PDFCSpace& other) {
    name_ = other.name_;
    object_ = other.object_;
    kind_ = other.kind_;
    components_ = other.components_;
}

// Describes the space by kind_ alone: object_ becomes null, so arrayLength gives -1 and element
// gives null afterwards. kPattern here means a pattern space without a base, hence 0 components.
void PDFCSpace::setDeviceSpace(ASInt32 kind) {
    kind_ = kind;
    object_ = CosNewNull();
    switch (kind) {
    case kDeviceCMYK: {
        static const ASAtom name = atom("DeviceCMYK");
        name_ = name;
        components_ = 4;
        break;
    }
    case kDeviceRGB: {
        static const ASAtom name = atom("DeviceRGB");
        name_ = name;
        components_ = 3;
        break;
    }
    case kDeviceGray:
        name_ = deviceGrayAtom();
        components_ = 1;
        break;
    case kPattern: {
        static const ASAtom name = atom("Pattern");
        name_ = name;
        components_ = 0;
        break;
    }
    default:
        name_ = ASAtomNull;
        components_ = 0;
        break;
    }
}

void PDFCSpace::unset() {
    kind_ = kUnset;
    components_ = 0;
    name_ = ASAtomNull;
    object_ = CosNewNull();
}

// A short array gives null for the elements it lacks, so callers can ask first and check the type
// of the answer. The index must not be negative.
CosObj PDFCSpace::element(int i) {
    if (CosObjGetType(object_) != CosArray || i >= CosArrayLength(object_))
        return CosNewNull();
    return CosArrayGet(object_, i);
}

// The -1 for a non-array lets one comparison, such as arrayLength() >= 4, test type and length
// together.
int PDFCSpace::arrayLength() {
    return CosObjGetType(object_) == CosArray ? CosArrayLength(object_) : -1;
}

namespace {

// Takes the full names only. G, RGB and CMYK are left out because a resource may carry one of
// these names and mean another space.
bool isDeviceSpaceName(ASAtom a) {
    return atomIs(a, "DeviceCMYK") || atomIs(a, "DeviceRGB") || atomIs(a, "DeviceGray");
}

} // namespace

// An array led by a name is classified by that family name; otherwise the resource name decides,
// or the object's own name. The fields are reset first because the branches set them only on
// success: a DeviceN without a usable names array stays kUnset with 0 components, with object_
// kept all the same.
void PDFCSpace::read(ASAtom name, CosObj obj) {
    kind_ = kUnset;
    components_ = 0;
    name_ = name;
    if (name == ASAtomNull && CosObjGetType(obj) == CosName)
        name_ = CosNameValue(obj);
    object_ = obj;
    const int len = arrayLength();
    if (len >= 1 && CosObjGetType(CosArrayGet(obj, 0)) == CosName) {
        const ASAtom f = CosNameValue(CosArrayGet(obj, 0));
        // Handles a device space written as an array, such as [/DeviceRGB]. A resource name given
        // by the caller stays in name_, and object_ keeps the array, unlike after setDeviceSpace.
        auto device = [&](ASInt32 k, int n) {
            kind_ = k;
            components_ = n;
            if (name_ == ASAtomNull)
                name_ = f;
        };
        // Only the family name is checked here. getColorants and getTintTransform ask for four
        // elements themselves before they read the rest.
        if (atomIs(f, "Separation")) {
            kind_ = kSeparation;
            components_ = 1;
        } else if (atomIs(f, "DeviceN")) {
            CosObj names = element(1);
            if (len >= 2 && CosObjGetType(names) == CosArray) {
                const int n = CosArrayLength(names);
                // More colorants than the program's tables hold cannot be handled: unset.
                if (n >= 1 && n <= kMaxComponents) {
                    kind_ = kDeviceN;
                    components_ = n;
                }
            }
        } else if (atomIs(f, "ICCBased")) {
            CosObj s = element(1);
            if (CosObjGetType(s) == CosStream) {
                // The count comes from N and not from the profile; profileFitsComponents compares
                // the two. An N that is missing, not an integer or out of range leaves the space
                // unset.
                CosObj n = CosDictGetKeyString(s, "N");
                if (CosObjGetType(n) == CosInteger) {
                    const int v = CosIntegerValue(n);
                    if (v >= 1 && v <= kMaxComponents) {
                        kind_ = kICCBased;
                        components_ = v;
                    }
                }
            }
        } else if (atomIs(f, "Indexed") || atomIs(f, "I")) {
            // A colour in an Indexed space is one number, the index. The base's count comes from
            // getBaseComponents.
            kind_ = kIndexed;
            components_ = 1;
        } else if (atomIs(f, "CalRGB")) {
            kind_ = kCalRGB;
            components_ = 3;
        } else if (atomIs(f, "Lab")) {
            kind_ = kLab;
            components_ = 3;
        } else if (atomIs(f, "CalGray")) {
            kind_ = kCalGray;
            components_ = 1;
        } else if (atomIs(f, "Pattern")) {
            // A pattern space takes over the component count of its base: [/Pattern /DeviceCMYK]
            // gets 4, [/Pattern] alone 0.
            kind_ = kPattern;
            components_ = 0;
            if (len >= 2) {
                // Bases that lead back to a pattern space would never end: past a depth no real
                // file reaches, the base reads as unset.
                static int depth = 0;
                // Every nested level is a new object, so the counter has to be static to span
                // them. The ninth pattern in a chain no longer reads its base and keeps 0
                // components, which is then passed up through the levels above.
                if (depth < 8) {
                    ++depth;
                    PDFCSpace b(ASAtomNull, element(1));
                    --depth;
                    components_ = b.components_;
                }
            }
        } else if (atomIs(f, "DeviceCMYK") || atomIs(f, "CMYK")) {
            device(kDeviceCMYK, 4);
        } else if (atomIs(f, "DeviceRGB") || atomIs(f, "RGB")) {
            device(kDeviceRGB, 3);
        } else if (atomIs(f, "DeviceGray") || atomIs(f, "G")) {
            device(kDeviceGray, 1);
        }
        // An unknown family ends here too. Falling through would let a resource named DeviceRGB
        // turn an array that was not recognised into a device space.
        return;
    }
    // Sets kind and count for a known name; for an unknown one it changes nothing and returns
    // false, so the caller can go on to the next source.
    auto byName = [&](ASAtom a) -> bool {
        if (atomIs(a, "DeviceCMYK") || atomIs(a, "CMYK")) {
            kind_ = kDeviceCMYK;
            components_ = 4;
        } else if (atomIs(a, "DeviceRGB") || atomIs(a, "RGB")) {
            kind_ = kDeviceRGB;
            components_ = 3;
        } else if (atomIs(a, "DeviceGray") || atomIs(a, "G")) {
            kind_ = kDeviceGray;
            components_ = 1;
        } else if (atomIs(a, "Pattern")) {
            kind_ = kPattern;
            components_ = 0;
        } else {
            return false;
        }
        return true;
    };
    // A resource's own name decides only for the device names, or when there is no resource:
    // /G, /RGB and /CMYK abbreviate device spaces in inline images, and a page may give a
    // colour-space resource one of those names.
    if ((CosObjGetType(obj) == CosNull || isDeviceSpaceName(name_)) && byName(name_))
        return;
    // A resource such as /CS0 whose value is the name /DeviceRGB arrives here: kind and name_ come
    // from the value, so name_ becomes DeviceRGB. For a value of /Pattern the resource's name
    // stays.
    if (CosObjGetType(obj) == CosName) {
        const ASAtom a = CosNameValue(obj);
        if (byName(a) && kind_ != kPattern)
            name_ = a;
    }
}

// Asks preferred first and resources only when that gives null. A name found in neither still goes
// to read, with a null object: Pattern is recognised there by name, an unknown name ends unset.
void PDFCSpace::readFromResources(ASAtom name, CosObj resources, CosObj preferred) {
    // Device names are never looked up. The abbreviations are: a resource of that name is what
    // the name means (as printers' readers take it), the device space only where none exists.
    const ASInt32 abbreviated = atomIs(name, "CMYK")  ? kDeviceCMYK
                                : atomIs(name, "RGB") ? kDeviceRGB
                                : atomIs(name, "G")   ? kDeviceGray
                                                      : kUnset;
    if (isDeviceSpaceName(name)) {
        setDeviceSpace(atomIs(name, "DeviceCMYK")  ? kDeviceCMYK
                       : atomIs(name, "DeviceRGB") ? kDeviceRGB
                                                   : kDeviceGray);
        return;
    }
    auto lookUp = [name](CosObj res) {
        CosObj cs =
            CosObjGetType(res) == CosDict ? CosDictGetKeyString(res, "ColorSpace") : CosNewNull();
        return CosObjGetType(cs) == CosDict ? CosDictGet(cs, name) : CosNewNull();
    };
    CosObj v = lookUp(preferred);
    if (CosObjGetType(v) == CosNull)
        v = lookUp(resources);
    if (CosObjGetType(v) == CosNull && abbreviated != kUnset) {
        setDeviceSpace(abbreviated);
        return;
    }
    read(name, v);
}

// Gives the space this one rests on: the base of Indexed and Pattern, the alternate of Separation,
// DeviceN and ICCBased. On false, out is unset; true does not promise a usable space, so callers
// also test kind_ against kUnset. The range test depends on the order of the kind constants, so
// reordering them changes which spaces get past it.
bool PDFCSpace::getAlternate(PDFCSpace& out) {
    if (kind_ < kIndexed || kind_ > kICCBased || arrayLength() < 2) {
        out.unset();
        return false;
    }
    // Separation and DeviceN hold their colorant names at 1 and the alternate at 2. The others
    // hold the base at 1, or for ICCBased the profile stream.
    const int idx = kind_ == kSeparation || kind_ == kDeviceN ? 2 : 1;
    CosObj e = element(idx);
    if (kind_ == kICCBased) {
        CosObj alt = CosDictGetKeyString(e, "Alternate");
        if (CosObjGetType(alt) == CosNull) {
            CosObj range = CosDictGetKeyString(e, "Range");
            // Without an Alternate, three components count as Lab when the first upper bound in
            // Range is at least 99: [0 100 -128 127 -128 127] qualifies, [0 1 0 1 0 1] goes on to
            // DeviceRGB below. The Lab space made here has a fixed white point and range, not the
            // numbers of the stream.
            if (components_ == 3 && CosObjGetType(range) == CosArray &&
                CosArrayLength(range) == 6 && pdfRealValue(CosArrayGet(range, 1)) >= 99) {
                // A direct array: reading a space adds nothing to the document.
                CosDoc doc = CosObjGetDoc(object_);
                CosObj dict = CosNewDict(doc, false, 2);
                const double white[3] = {0.9642, 1, 0.8249}, r[4] = {-128, 127, -128, 127};
                CosDictPutKeyString(dict, "WhitePoint",
                                    pdfNewNumberArray(doc, 3, white, CosStorage::Direct));
                CosDictPutKeyString(dict, "Range",
                                    pdfNewNumberArray(doc, 4, r, CosStorage::Direct));
                CosObj lab = CosNewArray(doc, false, 2);
                CosArrayPut(lab, 0, CosNewName(doc, false, atom("Lab")));
                CosArrayPut(lab, 1, dict);
                out.read(ASAtomNull, lab);
                return true;
            }
            switch (components_) {
            case 1:
                out.setDeviceSpace(kDeviceGray);
                break;
            case 3:
                out.setDeviceSpace(kDeviceRGB);
                break;
            case 4:
                out.setDeviceSpace(kDeviceCMYK);
                break;
            // No device space has 2 components or more than 4, so out is unset although the result
            // is still true.
            default:
                out.unset();
                break;
            }
            return true;
        }
        e = alt;
    }
    // A space given as its own alternate would send the methods that follow alternates round
    // without end.
    if (CosObjEqual(e, object_)) {
        out.unset();
        return false;
    }
    // No resources are at hand here, so a name other than Pattern and the device names, short or
    // full, leaves out unset while the result is true.
    if (CosObjGetType(e) == CosName)
        out.read(CosNameValue(e), CosNewNull());
    else
        out.read(ASAtomNull, e);
    return true;
}

// names needs room for components_ entries, and for at least one. CMYK and gray spaces, ICC ones
// included, answer with process names; RGB and Lab give false with the entries cleared.
bool PDFCSpace::getColorants(ASAtom* names) {
    if (isCMYK()) {
        const char* const cmyk[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int i = 0; i < 4; ++i)
            names[i] = atom(cmyk[i]);
        return true;
    }
    if (isGray()) {
        names[0] = atom("Black");
        return true;
    }
    // Cleared first, so that a DeviceN element that is not a name reads as ASAtomNull and not as
    // what the caller's array held before.
    for (int i = 0; i < components_ && i < kMaxComponents; ++i)
        names[i] = ASAtomNull;
    if ((kind_ == kSeparation || kind_ == kDeviceN) && arrayLength() >= 4) {
        CosObj n = element(1);
        if (CosObjGetType(n) == CosName) {
            names[0] = CosNameValue(n);
        } else if (CosObjGetType(n) == CosArray) {
            const int len = std::min(CosArrayLength(n), kMaxComponents);
            for (int i = 0; i < len; ++i) {
                CosObj e = CosArrayGet(n, i);
                if (CosObjGetType(e) == CosName)
                    names[i] = CosNameValue(e);
            }
        }
        return true;
    }
    return false;
}

// The caller owns the function, which is why toCMYK puts it into a unique_ptr, and has to test it
// before use even after true. On false the function is null and the alternate unset.
bool PDFCSpace::getTintTransform(ASAtom* names, PDFCSpace& alternate, PDFFunc** function) {
    *function = nullptr;
    if ((kind_ == kSeparation || kind_ == kDeviceN) && arrayLength() >= 4) {
        for (int i = 0; i < components_ && i < kMaxComponents; ++i)
            names[i] = ASAtomNull;
        CosObj n = element(1);
        if (CosObjGetType(n) == CosName) {
            names[0] = CosNameValue(n);
        } else if (CosObjGetType(n) == CosArray) {
            const int len = std::min(CosArrayLength(n), kMaxComponents);
            for (int i = 0; i < len; ++i)
                if (CosObjGetType(CosArrayGet(n, i)) == CosName)
                    names[i] = CosNameValue(CosArrayGet(n, i));
        }
        CosObj alt = element(2);
        if (CosObjEqual(alt, object_))
            alternate.unset();
        else
            alternate.read(ASAtomNull, alt);
        *function = PDFFunc::create(element(3));
        return true;
    }
    for (int i = 0; i < components_ && i < kMaxComponents; ++i)
        names[i] = ASAtomNull;
    alternate.unset();
    return false;
}

// An ICC space is judged by its component count alone here and in isGray; the profile is not read.
bool PDFCSpace::isCMYK() {
    return kind_ == kDeviceCMYK || (kind_ == kICCBased && components_ == 4);
}

bool PDFCSpace::isGray() {
    return kind_ == kDeviceGray || kind_ == kCalGray || (kind_ == kICCBased && components_ == 1);
}

// An ICC space is Lab when getAlternate arrives at Lab, through its Alternate entry or the test on
// Range. Each call may build a space for this, so it costs more than a flag.
bool PDFCSpace::isLab() {
    if (kind_ == kLab)
        return true;
    if (kind_ != kICCBased || components_ != 3)
        return false;
    PDFCSpace alt;
    getAlternate(alt);
    return alt.kind_ == kLab;
}

// Three ICC components mean RGB unless isLab claims them, so a space is never both.
bool PDFCSpace::isRGB() {
    return kind_ == kDeviceRGB || kind_ == kCalRGB ||
           (kind_ == kICCBased && components_ == 3 && !isLab());
}

// This is the highest index, not the number of entries: 255 for a table of 256 colours. A negative
// value in the file comes back as it is, and callers treat anything below 0 as no table.
int PDFCSpace::getHival() {
    if (kind_ != kIndexed || arrayLength() != 4)
        return -1;
    CosObj h = element(2);
    return CosObjGetType(h) == CosInteger ? CosIntegerValue(h) : -1;
}

// buffer must have room for 8192 bytes whatever the table's real size. The result is the number of
// bytes copied, 0 when there is no readable table.
int PDFCSpace::getLookup(ASUns8* buffer) {
    if (kind_ != kIndexed || arrayLength() != 4)
        return 0;
    constexpr int kRoom = 8192;
    CosObj l = element(3);
    if (CosObjGetType(l) == CosString) {
        ASTArraySize len = 0;
        const char* data = CosStringValue(l, &len);
        // The string's own length counts here, not what hival and the base call for;
        // isLookupComplete compares the two.
        const int n = std::min<int>(len, kRoom);
        std::memcpy(buffer, data, n);
        return n;
    }
    if (CosObjGetType(l) == CosStream) {
        // kRoom is passed as the limit so that the copy below stays within the caller's buffer.
        std::vector<char> data;
        if (!pdfReadStreamData(l, data, kRoom))
            return 0;
        std::memcpy(buffer, data.data(), data.size());
        return static_cast<int>(data.size());
    }
    return 0;
}

// For [/Indexed /DeviceCMYK ...] this gives 4 where components_ is 1. A missing or unset base
// falls back to the space's own count.
int PDFCSpace::getBaseComponents() {
    if (kind_ == kIndexed || kind_ == kPattern) {
        PDFCSpace base;
        if (getAlternate(base) && base.kind_ != kUnset)
            return base.components_;
    }
    return components_;
}

// Each index from 0 to hival needs one byte per base component: hival 15 over DeviceRGB calls for
// 16 * 3 = 48 bytes.
bool PDFCSpace::isLookupComplete() {
    const int hival = getHival();
    PDFCSpace base;
    if (hival < 0 || !getAlternate(base) || base.kind_ == kUnset)
        return false;
    // The size has to match kRoom in getLookup, which is not told how large the buffer is.
    std::vector<ASUns8> lookup(8192);
    return getLookup(lookup.data()) >= (hival + 1) * base.components_;
}

// values needs room for the base's components. An index outside 0 to hival is clamped, not
// refused; false means there is no usable base or table, or the table ends before the entry.
bool PDFCSpace::getIndexedColor(int index, ASFixed* values) {
    PDFCSpace base;
    if (kind_ != kIndexed || !getAlternate(base) || base.kind_ == kUnset)
        return false;
    const int hival = getHival();
    if (hival < 0)
        return false;
    index = std::clamp(index, 0, hival);
    std::vector<ASUns8> lookup(8192);
    const int len = getLookup(lookup.data());
    const int n = base.components_;
    // Entry 2 of a three-component base takes bytes 6 to 8, so the table must hold at least (2 +
    // 1) * 3 = 9.
    if (n < 1 || (index + 1) * n > len)
        return false;
    const ASUns8* e = lookup.data() + index * n;
    // Lab bytes are stretched over each component's own range: with a range of -128 to 127, byte
    // 128 gives an L of about 50.2 and an a of 0. An ICC base that counts as Lab takes this path
    // too.
    if (base.isLab() && n == 3) {
        double range[4];
        base.getRange(range);
        values[0] = DoubleToFixed(e[0] / 255.0 * 100);
        values[1] = DoubleToFixed(e[1] / 255.0 * (range[1] - range[0]) + range[0]);
        values[2] = DoubleToFixed(e[2] / 255.0 * (range[3] - range[2]) + range[2]);
    } else {
        for (int i = 0; i < n; ++i)
            values[i] = DoubleToFixed(e[i] / 255.0);
    }
    return true;
}

CosObj PDFCSpace::cieDict() {
    CosObj d = element(1);
    return CosObjGetType(d) == CosDict ? d : CosNewNull();
}

// WhitePoint has no default, unlike the other CIE entries: if it is absent or not three numbers,
// the getters for the full parameter sets fail.
bool PDFCSpace::getWhitePoint(double white[3]) {
    CosObj d = cieDict();
    if (CosObjGetType(d) == CosNull)
        return false;
    return readNumbers(CosDictGetKeyString(d, "WhitePoint"), white, 3) == 3;
}

// black and gamma get their defaults before any test, so they hold usable numbers even on false;
// white may then be unwritten.
bool PDFCSpace::getCalGrayParams(double white[3], double black[3], double* gamma) {
    black[0] = black[1] = black[2] = 0;
    *gamma = 1;
    if (kind_ != kCalGray || !getWhitePoint(white))
        return false;
    CosObj d = cieDict();
    if (!readOptionalNumbers(d, "BlackPoint", black, 3))
        return false;
    CosObj g = CosDictGetKeyString(d, "Gamma");
    if (CosObjGetType(g) == CosReal)
        *gamma = pdfFixedValue(g) / 65536.0;
    else if (CosObjGetType(g) == CosInteger)
        *gamma = CosIntegerValue(g);
    return true;
}

// The chain stops at the first malformed entry. On false the outputs can therefore mix numbers
// already read with defaults, and should not be used as a set.
bool PDFCSpace::getCalRGBParams(double white[3], double black[3], double gamma[3],
                                double matrix[9]) {
    static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        black[i] = 0;
        gamma[i] = 1;
    }
    std::memcpy(matrix, identity, sizeof identity);
    if (kind_ != kCalRGB || !getWhitePoint(white))
        return false;
    CosObj d = cieDict();
    return readOptionalNumbers(d, "BlackPoint", black, 3) &&
           readOptionalNumbers(d, "Gamma", gamma, 3) && readOptionalNumbers(d, "Matrix", matrix, 9);
}

// For an ICC space the numbers come from its Lab alternate. The nested call goes no deeper,
// because alt.kind_ is kLab by then.
bool PDFCSpace::getLabParams(double white[3], double black[3], double range[4]) {
    black[0] = black[1] = black[2] = 0;
    const double def[4] = {-100, 100, -100, 100};
    std::memcpy(range, def, sizeof def);
    if (kind_ == kICCBased && components_ == 3) {
        PDFCSpace alt;
        return getAlternate(alt) && alt.kind_ == kLab && alt.getLabParams(white, black, range);
    }
    if (kind_ != kLab || !getWhitePoint(white))
        return false;
    CosObj d = cieDict();
    return readOptionalNumbers(d, "BlackPoint", black, 3) &&
           readOptionalNumbers(d, "Range", range, 4);
}

// range holds four usable numbers whatever the result, which is why getIndexedColor and
// clampValues ignore it. A Lab dictionary without Range gives true with the defaults; one with a
// malformed Range gives false, also with the defaults.
bool PDFCSpace::getRange(double range[4]) {
    const double def[4] = {-100, 100, -100, 100};
    std::memcpy(range, def, sizeof def);
    if (kind_ == kICCBased && components_ == 3) {
        PDFCSpace alt;
        return getAlternate(alt) && alt.kind_ == kLab && alt.getRange(range);
    }
    CosObj d = cieDict();
    if (kind_ != kLab || CosObjGetType(d) == CosNull)
        return false;
    CosObj r = CosDictGetKeyString(d, "Range");
    if (CosObjGetType(r) == CosNull)
        return true;
    if (CosObjGetType(r) != CosArray || CosArrayLength(r) != 4)
        return false;
    pdfGetNumberArray(r, range);
    return true;
}

// Null for every kind but ICCBased, so the callers' test for CosStream covers the kind as well.
CosObj PDFCSpace::getProfileStream() {
    if (kind_ != kICCBased || arrayLength() < 2)
        return CosNewNull();
    return element(1);
}

bool PDFCSpace::readProfile(std::vector<ASUns8>& out) {
    out.clear();
    CosObj s = getProfileStream();
    if (CosObjGetType(s) != CosStream)
        return false;
    // Read as far as the stream goes; no length read from the file sizes the buffer.
    std::vector<char> data;
    if (!pdfReadStreamData(s, data))
        return false;
    out.assign(data.begin(), data.end());
    return true;
}

// The limit of 128 spares reading a whole profile for its header. A stream that yields fewer bytes
// counts as having none.
bool PDFCSpace::readProfileHeader(ASUns8 header[128]) {
    CosObj s = getProfileStream();
    if (CosObjGetType(s) != CosStream)
        return false;
    std::vector<char> data;
    if (!pdfReadStreamData(s, data, 128) || data.size() != 128)
        return false;
    std::memcpy(header, data.data(), 128);
    return true;
}

// Compares the colour space signature at bytes 16 to 19 of the header with the count from N. Doubt
// counts as a fit: another kind of space, an unreadable header or an unknown signature gives true,
// while a GRAY profile under an N of 3 gives false.
bool PDFCSpace::profileFitsComponents() {
    ASUns8 header[128];
    if (kind_ != kICCBased || !readProfileHeader(header))
        return true;
    const std::string sig(reinterpret_cast<const char*>(header) + 16, 4);
    // Stays 0 for an unknown signature. The xCLR ones carry their count as a hexadecimal digit:
    // 6CLR gives 6, ACLR gives 10.
    int n = 0;
    if (sig == "GRAY")
        n = 1;
    else if (sig == "CMYK")
        n = 4;
    else if (sig == "RGB " || sig == "Lab " || sig == "XYZ " || sig == "Luv " || sig == "YCbr" ||
             sig == "Yxy " || sig == "HSV " || sig == "HLS " || sig == "CMY ")
        n = 3;
    else if (sig.size() == 4 && sig.compare(1, 3, "CLR") == 0)
        n = sig[0] >= '2' && sig[0] <= '9'   ? sig[0] - '0'
            : sig[0] >= 'A' && sig[0] <= 'F' ? sig[0] - 'A' + 10
                                             : 0;
    return n == 0 || n == components_;
}

// Takes the profile ID stored in bytes 84 to 99 of the header when any of them is set, otherwise
// an MD5 of the whole profile. isEqual and getProfileId build on the result.
bool PDFCSpace::getProfileDigest(ASUns8 digest[16]) {
    CosObj s = getProfileStream();
    if (CosObjGetType(s) != CosStream)
        return false;
    auto& cache = digestCache();
    auto it = cache.find(s.id);
    if (it != cache.end()) {
        std::memcpy(digest, it->second.data(), 16);
        return true;
    }
    std::vector<ASUns8> profile;
    // Anything under 128 bytes lacks a full header, and the loop below reads up to byte 99.
    if (!readProfile(profile) || profile.size() < 128)
        return false;
    bool idSet = false;
    for (int i = 84; i < 100; ++i)
        idSet = idSet || profile[i] != 0;
    std::array<ASUns8, 16> d{};
    if (idSet) {
        std::memcpy(d.data(), profile.data() + 84, 16);
    } else {
        // MD5 writes 16 bytes, exactly the size of d. The call can fail, for instance where the
        // library is configured without MD5, and then nothing is cached.
        unsigned int len = 0;
        if (!EVP_Digest(profile.data(), profile.size(), d.data(), &len, EVP_md5(), nullptr))
            return false;
    }
    cache[s.id] = d;
    std::memcpy(digest, d.data(), 16);
    return true;
}

// 0 means there is no readable header. Writing the digest over the ID bytes of the local copy lets
// profiles that store no ID get different numbers; without a digest, the header is used as it
// stands.
ASInt32 PDFCSpace::getProfileId() {
    ASUns8 header[128];
    if (!readProfileHeader(header))
        return 0;
    ASUns8 digest[16];
    if (!getProfileDigest(digest))
        return iccProfileIdNumber(header);
    // The same weighted sum the header rule uses, over the identity bytes.
    std::memcpy(header + 84, digest, 16);
    return iccProfileIdNumber(header);
}

// range needs 2 * components_ entries, as lower and upper bounds in turn. The stream's Range
// serves only if its length fits; otherwise the bounds come from the alternate's default decode.
bool PDFCSpace::getICCRange(double* range) {
    CosObj s = getProfileStream();
    if (kind_ != kICCBased || CosObjGetType(s) != CosStream)
        return false;
    CosObj r = CosDictGetKeyString(s, "Range");
    if (CosObjGetType(r) == CosArray && CosArrayLength(r) == 2 * components_) {
        pdfGetNumberArray(r, range);
        return true;
    }
    PDFCSpace alt;
    getAlternate(alt);
    ASFixed decode[2 * kMaxComponents];
    alt.getDefaultDecode(decode, 8);
    // Pairs beyond the alternate's components become 0 and 1 through i % 2. With N = 2 and neither
    // Range nor Alternate, alt is unset and fills one pair, so the result is 0 1 0 1.
    for (int i = 0; i < 2 * components_; ++i)
        range[i] = i < 2 * std::max(alt.components_, 1) ? decode[i] / 65536.0 : (i % 2);
    return true;
}

// Writes a lower and an upper bound per component and at least one pair, even for a space with 0
// components. 0 to 1 is the start for every kind; Lab, Indexed and ICC spaces then replace it.
// bits matters to Indexed only.
void PDFCSpace::getDefaultDecode(ASFixed* decode, int bits) {
    const int n = std::max(components_, 1);
    for (int i = 0; i < n; ++i) {
        decode[2 * i] = 0;
        decode[2 * i + 1] = fixedOne;
    }
    if (kind_ == kLab) {
        double range[4];
        if (getRange(range)) {
            decode[0] = 0;
            decode[1] = DoubleToFixed(100);
            for (int i = 0; i < 4; ++i)
                decode[2 + i] = DoubleToFixed(range[i]);
        }
    } else if (kind_ == kIndexed) {
        // The upper bound is the largest sample: 15 for 4 bits, 255 for 8. From 15 bits on it
        // stays at 32767, since 65535 does not fit a signed 16.16 number.
        const double top = bits >= 15 ? 32767 : (1 << bits) - 1;
        decode[0] = 0;
        decode[1] = DoubleToFixed(top);
    } else if (kind_ == kICCBased) {
        double range[2 * kMaxComponents];
        // getICCRange may call getDefaultDecode on the alternate, so the two call each other down
        // the chain of alternates.
        if (getICCRange(range))
            for (int i = 0; i < 2 * components_; ++i)
                decode[i] = DoubleToFixed(range[i]);
    }
}

// Tints start at 1, full colorant, and other spaces at 0. DeviceCMYK starts at 0 0 0 1, black; an
// ICC space with four components keeps 0 in all of them.
void PDFCSpace::getInitialColor(ASFixed* values) {
    const int n = std::max(components_, 1);
    const ASFixed v = kind_ == kSeparation || kind_ == kDeviceN ? fixedOne : 0;
    for (int i = 0; i < n; ++i)
        values[i] = v;
    if (kind_ == kDeviceCMYK)
        values[3] = fixedOne;
}

// v holds the space's own units: 0 to 1 for tints and device colours, L up to 100 for Lab, the
// index for Indexed. ICC profiles are not applied; their spaces are treated by component count. A
// space no branch handles, such as Pattern, gives 0 0 0 0.
void PDFCSpace::toCMYK(const double* v, double cmyk[4]) {
    cmyk[0] = cmyk[1] = cmyk[2] = cmyk[3] = 0;
    if (kind_ == kDeviceCMYK || (kind_ == kICCBased && components_ == 4)) {
        std::memcpy(cmyk, v, 4 * sizeof(double));
        return;
    }
    // Has to come before the RGB test, which takes every ICC space of three components and would
    // read Lab values as RGB.
    if (isLab()) {
        double xyz[3], rgb[3];
        labToXyz(v, xyz);
        xyzToRgb(xyz, rgb);
        rgbToCmyk(rgb, cmyk);
        return;
    }
    if (kind_ == kDeviceRGB || kind_ == kCalRGB || (kind_ == kICCBased && components_ == 3)) {
        rgbToCmyk(v, cmyk);
        return;
    }
    if (kind_ == kDeviceGray || kind_ == kCalGray || (kind_ == kICCBased && components_ == 1)) {
        grayToCmyk(v[0], cmyk);
        return;
    }
    if (kind_ == kIndexed) {
        // The value is an index: convert the table's entry, as every Indexed conversion does.
        PDFCSpace base;
        ASFixed entry[kMaxComponents];
        // Refusing an Indexed or Pattern base keeps the recursion from running through a chain of
        // such spaces. The index is rounded and kept within int range here; getIndexedColor limits
        // it to hival.
        if (!getAlternate(base) || base.kind_ == kIndexed || base.kind_ == kPattern ||
            !getIndexedColor(static_cast<int>(std::lround(std::clamp(v[0], 0.0, 32767.0))), entry))
            return;
        double values[kMaxComponents] = {};
        for (int i = 0; i < base.components_ && i < kMaxComponents; ++i)
            values[i] = entry[i] / 65536.0;
        base.toCMYK(values, cmyk);
        return;
    }
    if (kind_ == kSeparation || kind_ == kDeviceN) {
        ASAtom names[kMaxComponents];
        PDFCSpace alt;
        PDFFunc* raw = nullptr;
        getTintTransform(names, alt, &raw);
        std::unique_ptr<PDFFunc> f(raw);
        // A transform may take more inputs than the space has components; those read as 0.
        double in[kPDFFuncMaxValues] = {}, out[kPDFFuncMaxValues] = {};
        std::copy(v, v + std::clamp(components_, 1, kPDFFuncMaxValues), in);
        // The transform's output is in the alternate's components. Turning away Separation,
        // DeviceN, Indexed and Pattern alternates means the nested toCMYK ends without a further
        // one.
        if (f && f->validFlag() && f->evaluate(in, out) && alt.kind_ != kSeparation &&
            alt.kind_ != kDeviceN && alt.kind_ != kIndexed && alt.kind_ != kPattern) {
            alt.toCMYK(out, cmyk);
            return;
        }
        // Estimates the colour when no transform can be used. A process name goes to its own
        // channel, so Cyan at 0.7 gives 0.7 0 0 0.
        if (components_ == 1) {
            const double t = v[0];
            const ASAtom n = names[0];
            if (atomIs(n, "Cyan"))
                cmyk[0] = t;
            else if (atomIs(n, "Magenta"))
                cmyk[1] = t;
            else if (atomIs(n, "Yellow"))
                cmyk[2] = t;
            else if (atomIs(n, "Black"))
                cmyk[3] = t;
            else if (alt.kind_ == kDeviceGray)
                cmyk[3] = 1 - t;
            else
                cmyk[3] = t * 0.5;
        } else {
            // With several colorants only the first tint counts, as half black: tints 0.8 and 0.4
            // give 0 0 0 0.4.
            cmyk[3] = v[0] * 0.5;
        }
    }
}

void PDFCSpace::clampValues(double* v) {
    if (isLab() && components_ == 3) {
        double range[4];
        getRange(range);
        v[0] = std::clamp(v[0], 0.0, 100.0);
        v[1] = std::clamp(v[1], range[0], range[1]);
        v[2] = std::clamp(v[2], range[2], range[3]);
        return;
    }
    // For Indexed the limit is the largest byte value, not hival; getIndexedColor does that
    // narrower clamp.
    const double top = kind_ == kIndexed ? 255 : 1;
    for (int i = 0; i < components_; ++i)
        v[i] = std::clamp(v[i], 0.0, top);
}

// Goes from cheap tests to costly ones: same object, kind and count, device kind, same Cos object,
// and only then content by family. name_ plays no part, so one space under two resource names is
// equal.
bool PDFCSpace::isEqual(PDFCSpace& other) {
    if (this == &other)
        return true;
    if (kind_ != other.kind_ || components_ != other.components_)
        return false;
    if (isDevice())
        return true;
    if (CosObjEqual(object_, other.object_))
        return true;
    switch (kind_) {
    case kSeparation:
    case kDeviceN: {
        // Names and tint transforms are compared by content, so copies in two documents match. The
        // alternates are compared as spaces instead, which lets ICC alternates match by profile
        // digest.
        if (!pdfObjEqual(element(1), other.element(1)) ||
            !pdfObjEqual(element(3), other.element(3)))
            return false;
        PDFCSpace a(ASAtomNull, element(2)), b(ASAtomNull, other.element(2));
        // A space that is its own alternate counts as unequal, since comparing the alternates
        // would lead back here without end.
        if (CosObjEqual(element(2), object_) || CosObjEqual(other.element(2), other.object_))
            return false;
        if (!a.isEqual(b))
            return false;
        if (kind_ == kSeparation)
            return true;
        if (arrayLength() != other.arrayLength())
            return false;
        if (arrayLength() <= 4)
            return true;
        CosObj da = element(4), db = other.element(4);
        if (CosObjEqual(da, db))
            return true;
        if (CosObjGetType(da) != CosDict || CosObjGetType(db) != CosDict)
            return false;
        // Of the DeviceN attributes only Process is compared, by its colour space and Components.
        // Other entries may differ without making the spaces unequal.
        CosObj pa = CosDictGetKeyString(da, "Process"), pb = CosDictGetKeyString(db, "Process");
        if (!CosObjEqual(pa, pb)) {
            if (CosObjGetType(pa) != CosDict || CosObjGetType(pb) != CosDict)
                return false;
            CosObj ca = CosDictGetKeyString(pa, "ColorSpace");
            CosObj cb = CosDictGetKeyString(pb, "ColorSpace");
            if (!CosObjEqual(ca, cb)) {
                if (CosObjGetType(ca) == CosNull || CosObjGetType(cb) == CosNull)
                    return false;
                PDFCSpace sa(ASAtomNull, ca), sb(ASAtomNull, cb);
                if (!sa.isEqual(sb))
                    return false;
            }
            return pdfObjEqual(CosDictGetKeyString(pa, "Components"),
                               CosDictGetKeyString(pb, "Components"));
        }
        return true;
    }
    case kIndexed: {
        // The comparison includes the type, so a table held as a string differs from the same
        // bytes held as a stream.
        if (!pdfObjEqual(element(2), other.element(2)) ||
            !pdfObjEqual(element(3), other.element(3)))
            return false;
        PDFCSpace a, b;
        getAlternate(a);
        other.getAlternate(b);
        return a.isEqual(b);
    }
    case kPattern: {
        PDFCSpace a, b;
        // Two patterns without a base are equal; one with a base never equals one without.
        const bool ha = getAlternate(a), hb = other.getAlternate(b);
        if (ha && hb)
            return a.isEqual(b);
        return !ha && !hb;
    }
    case kICCBased: {
        CosObj sa = getProfileStream(), sb = other.getProfileStream();
        if (CosObjEqual(sa, sb))
            return true;
        // Copies of one profile in different streams are equal by digest. If either digest cannot
        // be had, the answer is false.
        ASUns8 da[16], db[16];
        return getProfileDigest(da) && other.getProfileDigest(db) && std::memcmp(da, db, 16) == 0;
    }
    // CIE spaces are compared entry by entry, so a dictionary that spells out a default differs
    // from one that leaves it out.
    default:
        return pdfObjEqual(object_, other.object_);
    }
}

// Looser than isEqual for Separation and DeviceN: the same colorant names in the same order are
// enough, whatever the alternates and transforms. An unset space is equivalent to nothing, itself
// included.
bool PDFCSpace::isEquivalent(PDFCSpace& other) {
    if (components_ != other.components_ || kind_ == kUnset || other.kind_ == kUnset)
        return false;
    if (isDevice() || other.isDevice())
        return kind_ == other.kind_;
    const bool spot = kind_ == kSeparation || kind_ == kDeviceN;
    const bool otherSpot = other.kind_ == kSeparation || other.kind_ == kDeviceN;
    if (spot || otherSpot) {
        if (!spot || !otherSpot)
            return false;
        ASAtom a[kMaxComponents], b[kMaxComponents];
        if (!getColorants(a) || !other.getColorants(b))
            return false;
        for (int i = 0; i < components_; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    return isEqual(other);
}

// Compares names and object identity without reading content. When the names match, a null object
// on either side is enough.
bool PDFCSpace::isSame(ASAtom name, CosObj obj) {
    if (name != ASAtomNull && name == name_) {
        if (CosObjGetType(object_) == CosNull || CosObjGetType(obj) == CosNull ||
            CosObjEqual(obj, object_))
            return true;
    }
    // Adds the unnamed case: both names are ASAtomNull and the object alone decides.
    if (name == name_ && CosObjEqual(obj, object_))
        return true;
    // After /CS0 was read as the name /DeviceRGB, name_ is DeviceRGB, and a later /DeviceRGB
    // object matches here.
    if (CosObjGetType(obj) == CosName && CosNameValue(obj) == name_)
        return true;
    return false;
}

// kind must be kCalGray, kCalRGB or kLab. A null white or labRange selects the built-in values,
// and labRange counts for Lab only. Each call adds an indirect array to doc, unlike the direct one
// getAlternate makes. No Gamma is written, so the getters read it back as 1.
void PDFCSpace::makeCIEBased(CosDoc doc, ASInt32 kind, const double* white,
                             const double* labRange) {
    static const double d50[3] = {0.9642, 1, 0.8249};
    static const double labDefault[4] = {-128, 127, -128, 127};
    // One XYZ triple each for red, green and blue. They add up to the d50 white: 0.6097 + 0.20531
    // + 0.1492 is about 0.9642.
    static const double matrix[9] = {0.6097, 0.3111, 0.0195, 0.20531, 0.6257,
                                     0.0609, 0.1492, 0.0632, 0.7446};
    name_ = ASAtomNull;
    kind_ = kind;
    components_ = kind == kCalGray ? 1 : 3;
    CosObj dict = CosNewDict(doc, false, 2);
    CosDictPutKeyString(dict, "WhitePoint",
                        pdfNewNumberArray(doc, 3, white ? white : d50, CosStorage::Direct));
    if (kind == kLab)
        CosDictPutKeyString(
            dict, "Range",
            pdfNewNumberArray(doc, 4, labRange ? labRange : labDefault, CosStorage::Direct));
    if (kind == kCalRGB)
        CosDictPutKeyString(dict, "Matrix", pdfNewNumberArray(doc, 9, matrix, CosStorage::Direct));
    CosObj arr = CosNewArray(doc, true, 2);
    CosArrayPut(arr, 0,
                CosNewName(doc, false,
                           atom(kind == kLab ? "Lab" : (kind == kCalRGB ? "CalRGB" : "CalGray"))));
    CosArrayPut(arr, 1, dict);
    object_ = arr;
}

namespace {

// A tint transform is a function, held as a dictionary or a stream, and Mapped is kept in it.
// Anything else, such as the name Identity, gives null and has no place for the key.
CosObj tintDict(CosObj tint) {
    const CosType t = CosObjGetType(tint);
    return t == CosDict || t == CosStream ? tint : CosNewNull();
}

} // namespace

// 0 stands for a missing key, a value that is not an integer and a stored 0 alike; hasMapped tells
// whether the key is there.
int PDFCSpace::getMapped() {
    if (!IsSeparationOrDeviceN())
        return 0;
    CosObj d = tintDict(element(3));
    if (CosObjGetType(d) == CosNull)
        return 0;
    CosObj v = CosDictGetKeyString(d, "Mapped");
    return CosObjGetType(v) == CosInteger ? CosIntegerValue(v) : 0;
}

bool PDFCSpace::hasMapped() {
    if (!IsSeparationOrDeviceN())
        return false;
    CosObj d = tintDict(element(3));
    return CosObjGetType(d) != CosNull && CosDictKnownKeyString(d, "Mapped");
}

// Turning the flag on writes 0, also over a number setMapped stored before. The key goes into the
// transform itself, so every space sharing that function sees it, and isEqual, which compares
// transforms by content, tells it from a copy without the key.
void PDFCSpace::setMappedFlag(bool on) {
    if (!IsSeparationOrDeviceN())
        return;
    CosObj d = tintDict(element(3));
    if (CosObjGetType(d) == CosNull)
        return;
    if (on)
        CosDictPutKeyString(d, "Mapped", CosNewInteger(CosObjGetDoc(d), false, 0));
    else
        CosDictRemoveKeyString(d, "Mapped");
}

// Without a dictionary to write to, this does nothing and reports nothing, so hasMapped still
// gives false afterwards.
void PDFCSpace::setMapped(int value) {
    if (!IsSeparationOrDeviceN())
        return;
    CosObj d = tintDict(element(3));
    if (CosObjGetType(d) != CosNull)
        CosDictPutKeyString(d, "Mapped", CosNewInteger(CosObjGetDoc(d), false, value));
}

// One fixed-point bound for all components: the -128 suits a and b of Lab, while L starts at 0.
// getDefaultDecode gives bounds per component.
ASFixed PDFCSpace::getMinValue() {
    return kind_ == kLab || (kind_ == kICCBased && isLab()) ? -128 * fixedOne : 0;
}

// 255 for Indexed holds whatever hival is, and 127 for Lab is below the 100-based L scale only in
// appearance: it is again one bound for all three components.
ASFixed PDFCSpace::getMaxValue() {
    if (kind_ == kIndexed)
        return 255 * fixedOne;
    return kind_ == kLab || (kind_ == kICCBased && isLab()) ? 127 * fixedOne : fixedOne;
}
