// Building colour spaces as new Cos objects: Separations of one colorant, DeviceN spaces from
// CMYK contributions, process subsets, merges of two spaces, CIE and ICC spaces, uncoloured
// patterns, Indexed parts and NChannel attributes, with the exponential, calculator and sampled
// tint transforms they need.
#include "pdf/cos/pdf_cspace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/c_locale.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// The array and its integers are direct objects, so the result can be put straight into a
// dictionary.
CosObj intArray(CosDoc doc, std::initializer_list<int> values) {
    CosObj a = CosNewArray(doc, false, static_cast<ASTArraySize>(values.size()));
    int i = 0;
    for (int v : values)
        CosArrayPut(a, i++, CosNewInteger(doc, false, v));
    return a;
}

// Domain [0 1] for each of n inputs, integers.
CosObj unitDomain(CosDoc doc, int n) {
    // For n = 2 this is [0 1 0 1]. The tint builders also use it with 4 as the Range of their CMYK
    // outputs.
    CosObj a = CosNewArray(doc, false, 2 * n);
    for (int i = 0; i < n; ++i) {
        CosArrayPut(a, 2 * i, CosNewInteger(doc, false, 0));
        CosArrayPut(a, 2 * i + 1, CosNewInteger(doc, false, 1));
    }
    return a;
}

// An unfiltered indirect stream of the bytes with the dictionary as its attributes.
CosObj newDataStream(CosDoc doc, const void* bytes, size_t length, CosObj attrs, StreamBytes held) {
    // held has to agree with attrs. Callers that name a Filter pass plain bytes as Decoded; the
    // tint builders name no filter and pass their bytes as Encoded, to be stored as they stand.
    return pdfNewStreamFromBytes(doc, bytes, length, held, attrs);
}

// The alternate of a built space: the name of a device space, else a copy of its object.
CosObj alternateObj(CosDoc doc, PDFCSpace& alt) {
    // Device spaces go by name even when they carry an object. Other spaces are copied into doc,
    // so the new space does not point into the document of the old one.
    switch (alt.kind()) {
    case PDFCSpace::kDeviceCMYK:
        return newName(doc, "DeviceCMYK");
    case PDFCSpace::kDeviceRGB:
        return newName(doc, "DeviceRGB");
    case PDFCSpace::kDeviceGray:
        return newName(doc, "DeviceGray");
    default:
        break;
    }
    if (CosObjGetType(alt.object()) != CosNull)
        return pdfCopyObject(doc, alt.object());
    return CosNewName(doc, false, alt.name());
}

// A space's own object, or its name when it has none (device spaces).
CosObj spaceObj(CosDoc doc, PDFCSpace& s) {
    // The object comes first here, whereas alternateObj() looks at the kind first.
    if (CosObjGetType(s.object()) != CosNull)
        return pdfCopyObject(doc, s.object());
    return CosNewName(doc, false, s.name());
}

// Looks at the low four bits only: 11 is binary 1011 and gives 3.
int bitCount(int mask) {
    int n = 0;
    for (int b = 0; b < 4; ++b)
        n += (mask >> b) & 1;
    return n;
}

// CMYK of a space's values through its tint transform when that can be evaluated, else through
// the space itself.
void spaceToCMYK(PDFCSpace& s, const double* values, double cmyk[4]) {
    if (s.IsSeparationOrDeviceN()) {
        ASAtom names[PDFCSpace::kMaxComponents];
        PDFCSpace alt;
        PDFFunc* raw = nullptr;
        s.getTintTransform(names, alt, &raw);
        // getTintTransform() hands over the function, so it is owned from here on, on every way
        // out.
        std::unique_ptr<PDFFunc> f(raw);
        // Zeroed inputs give the function defined values beyond the components that are copied in.
        double in[kPDFFuncMaxValues] = {}, out[kPDFFuncMaxValues] = {};
        std::copy(values, values + std::clamp(s.components(), 1, kPDFFuncMaxValues), in);
        // The function's outputs are values of the alternate space, so they are of use only when
        // that space is known. If one of these tests fails, the space converts the values itself.
        if (f && f->validFlag() && f->evaluate(in, out) && alt.kind() != PDFCSpace::kUnset) {
            alt.toCMYK(out, cmyk);
            return;
        }
    }
    s.toCMYK(values, cmyk);
}

// A working process subset of several colorants (for reading and comparing) needs a calculator
// tint transform, a stream, and no document's table may keep a stream made only to be read. They
// are built once per mask in a document of their own, which lives as long as the program.
CosObj workingProcessSpace(int mask) {
    static std::mutex guard;
    static CosDoc spaces = nullptr;
    static CosObj made[16];
    static bool held[16] = {};
    // The lock covers both the creation of the document and the filling of the table, so two
    // threads cannot build the same mask twice.
    std::lock_guard<std::mutex> hold(guard);
    if (!spaces)
        spaces = PDDocGetCosDoc(PDDocCreate());
    if (!held[mask]) {
        PDFCSpace space;
        // Indirect is essential here: with Direct, makeProcess() would call back into this
        // function for a set of several colorants while the lock is held.
        space.makeProcess(spaces, ASAtomNull, mask, nullptr, CosStorage::Indirect);
        made[mask] = space.object();
        held[mask] = true;
    }
    return made[mask];
}

} // namespace

// The result of makeSeparation() is dropped, so the constructor cannot tell an exact tint from an
// estimated one. Call the method itself where that matters.
PDFCSpace::PDFCSpace(CosDoc doc, ASAtom name, PDFCSpace& source, int colorant) {
    makeSeparation(doc, name, source, colorant, CosStorage::Indirect);
}

// names may be null for the standard process names; otherwise it is indexed by mask bit, as in
// makeProcess().
PDFCSpace::PDFCSpace(CosDoc doc, ASAtom name, int mask, const ASAtom* names) {
    makeProcess(doc, name, mask, names, CosStorage::Indirect);
}

// Spaces that cannot be merged leave this one unset, so check the kind afterwards.
PDFCSpace::PDFCSpace(CosDoc doc, ASAtom name, PDFCSpace& first, PDFCSpace& second) {
    makeMerged(doc, name, first, second);
}

// Tries four ways in turn: the colorant's own Separation in the DeviceN attributes, a copy of a
// one-colorant source, the built-in process tint, and last a straight line read off the tint
// transform. False means either that nothing was built or that the tint is only an estimate; the
// kind tells which. source must be another object than this one, because unset() runs before
// source is read.
bool PDFCSpace::makeSeparation(CosDoc doc, ASAtom name, PDFCSpace& source, int i,
                               CosStorage storage) {
    const bool indirect = storage == CosStorage::Indirect;
    unset();
    name_ = name;
    if (i < 0 || i >= source.components_ || i >= kMaxComponents)
        return false;
    ASAtom names[kMaxComponents];
    PDFCSpace alt;
    PDFFunc* raw = nullptr;
    // A source whose tint transform cannot be had may still name its colorants, which is enough to
    // go on.
    if (!source.getTintTransform(names, alt, &raw) && !source.getColorants(names))
        return false;
    std::unique_ptr<PDFFunc> f(raw);
    const ASAtom colorant = names[i];
    // A DeviceN that carries the colorant's own Separation among its attributes.
    CosObj src = source.object_;
    // Element 4 of a DeviceN array is its optional attributes dictionary, so a length above 4 is
    // needed before it is read.
    if (CosObjGetType(src) == CosArray && CosArrayLength(src) > 4 && colorant != ASAtomNull) {
        CosObj attrs = CosArrayGet(src, 4);
        CosObj colorants = CosObjGetType(attrs) == CosDict ? CosDictGetKeyString(attrs, "Colorants")
                                                           : CosNewNull();
        if (CosObjGetType(colorants) == CosDict) {
            CosObj sep = CosDictGet(colorants, colorant);
            if (CosObjGetType(sep) == CosArray) {
                read(name, sep);
                if (kind_ == kSeparation)
                    return true;
                // An entry that does not read as a Separation is dropped, and the state is put
                // back as it was so the later ways start clean.
                unset();
                name_ = name;
            }
        }
    }
    if (colorant == ASAtomNull)
        return false;
    // One colorant needs no new tint: a one-component DeviceN and a Separation take the same
    // alternate and function, so elements 2 and 3 are copied and only the family name and the name
    // entry change.
    if (i == 0 && source.IsSeparationOrDeviceN() && source.components_ == 1 &&
        CosArrayLength(src) >= 4) {
        CosObj arr = CosNewArray(doc, indirect, 4);
        CosArrayPut(arr, 0, newName(doc, "Separation"));
        CosArrayPut(arr, 1, CosNewName(doc, false, colorant));
        CosArrayPut(arr, 2, pdfCopyObject(doc, CosArrayGet(src, 2)));
        CosArrayPut(arr, 3, pdfCopyObject(doc, CosArrayGet(src, 3)));
        object_ = arr;
        kind_ = kSeparation;
        components_ = 1;
        return true;
    }
    static const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // p is also the bit number makeProcess() expects: Yellow is p = 2, mask 4.
    for (int p = 0; p < 4; ++p)
        if (atomIs(colorant, process[p])) {
            makeProcess(doc, name, 1 << p, nullptr, storage);
            if (kind_ == kSeparation)
                return true;
        }
    // The colorant's own contribution, read off the tint transform at zero and at full tint.
    if (alt.kind_ == kUnset || alt.components_ < 1 || alt.kind_ == kSeparation ||
        alt.kind_ == kDeviceN || alt.kind_ == kIndexed || alt.kind_ == kPattern)
        alt.setDeviceSpace(kDeviceCMYK);
    const int n = alt.components_;
    double c0[kPDFFuncMaxValues] = {}, c1[kPDFFuncMaxValues] = {};
    bool exact = false;
    // The valid flag, not isValid(): a calculator transform evaluates exactly though no derived
    // function of it can be exact.
    if (f && f->validFlag() && f->inputs() == source.components_ &&
        f->outputs() <= kPDFFuncMaxValues) {
        double in[kPDFFuncMaxValues] = {};
        if (f->evaluate(in, c0)) {
            // Only the wanted colorant is raised to 1 while the others stay 0, so c1 holds its
            // contribution alone.
            in[i] = 1;
            exact = f->evaluate(in, c1);
        }
    }
    // Both ends are set again, since c0 may already hold a value when only the second evaluation
    // failed. The ramp from 0 to 0.5 is an estimate, which the false result reports.
    if (!exact)
        for (int j = 0; j < n; ++j) {
            c0[j] = 0;
            c1[j] = 0.5;
        }
    const double unit[2] = {0, 1};
    // The values are the file's, read through its tint transform (a calculator's in 16.16).
    PDFFunc2 tint(doc, unit, nullptr, c0, c1, n, 1.0, storage, NumberForm::Read);
    CosObj arr = CosNewArray(doc, indirect, 4);
    CosArrayPut(arr, 0, newName(doc, "Separation"));
    CosArrayPut(arr, 1, CosNewName(doc, false, colorant));
    CosArrayPut(arr, 2, alternateObj(doc, alt));
    CosArrayPut(arr, 3, tint.object());
    object_ = arr;
    kind_ = kSeparation;
    components_ = 1;
    return exact;
}

// Entry i of cyan, magenta, yellow and black is what colorant i adds to that channel at full tint.
// forms may be null, or gives for each colorant how its numbers are to be written. An n out of
// range leaves the space unset.
void PDFCSpace::makeDeviceN(CosDoc doc, ASAtom name, int n, const ASAtom* colorants,
                            const double* cyan, const double* magenta, const double* yellow,
                            const double* black, const NumberForm* forms, CosStorage storage) {
    unset();
    name_ = name;
    if (n < 1 || n > kMaxComponents)
        return;
    // A DeviceN array is always made indirect; storage decides only for the single colorant.
    CosObj arr = CosNewArray(doc, n > 1 || storage == CosStorage::Indirect, 4);
    if (n == 1) {
        CosArrayPut(arr, 0, newName(doc, "Separation"));
        CosArrayPut(arr, 1, CosNewName(doc, false, colorants[0]));
        CosArrayPut(arr, 2, newName(doc, "DeviceCMYK"));
        // One colorant gets by with a function dictionary, while several need the stream that
        // makeCalculatorTint() writes.
        CosArrayPut(arr, 3,
                    makeExponentialTint(doc, storage, cyan, magenta, yellow, black,
                                        forms ? forms[0] : NumberForm::Fixed));
        kind_ = kSeparation;
    } else {
        CosObj names = CosNewArray(doc, false, n);
        for (int i = 0; i < n; ++i)
            CosArrayPut(names, i, CosNewName(doc, false, colorants[i]));
        CosArrayPut(arr, 0, newName(doc, "DeviceN"));
        CosArrayPut(arr, 1, names);
        CosArrayPut(arr, 2, newName(doc, "DeviceCMYK"));
        CosArrayPut(arr, 3, makeCalculatorTint(doc, n, cyan, magenta, yellow, black, forms));
        kind_ = kDeviceN;
    }
    object_ = arr;
    components_ = n;
}

// Bits 0 to 3 of mask pick Cyan, Magenta, Yellow and Black; higher bits are cut off, and an empty
// mask leaves the space unset.
void PDFCSpace::makeProcess(CosDoc doc, ASAtom name, int mask, const ASAtom* names,
                            CosStorage storage) {
    unset();
    name_ = name;
    mask &= 15;
    const int n = bitCount(mask);
    if (n == 0)
        return;
    static const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // names is indexed by bit, not by position in the result: mask 9 takes names[0] and names[3]
    // into set[0] and set[1].
    ASAtom set[4];
    int j = 0;
    for (int b = 0; b < 4; ++b)
        if (mask & (1 << b))
            set[j++] = names ? names[b] : atom(process[b]);
    // All four under their own names are DeviceCMYK itself. With names of the caller's a DeviceN
    // is still built, because the names would be lost otherwise.
    if (n == 4 && !names) {
        setDeviceSpace(kDeviceCMYK);
        return;
    }
    // The object read here is shared by everyone who asks for the same mask, so treat it as
    // read-only.
    if (n > 1 && !names && storage == CosStorage::Direct) {
        read(name, workingProcessSpace(mask));
        return;
    }
    CosObj arr = CosNewArray(doc, storage == CosStorage::Indirect, 4);
    if (n == 1) {
        CosArrayPut(arr, 0, newName(doc, "Separation"));
        CosArrayPut(arr, 1, CosNewName(doc, false, set[0]));
        kind_ = kSeparation;
    } else {
        CosObj list = CosNewArray(doc, false, n);
        for (int i = 0; i < n; ++i)
            CosArrayPut(list, i, CosNewName(doc, false, set[i]));
        CosArrayPut(arr, 0, newName(doc, "DeviceN"));
        CosArrayPut(arr, 1, list);
        kind_ = kDeviceN;
    }
    CosArrayPut(arr, 2, newName(doc, "DeviceCMYK"));
    // The function takes the colorants in mask order, the same order in which set was filled.
    CosArrayPut(arr, 3, makeProcessTint(doc, mask, storage));
    object_ = arr;
    components_ = n;
}

// Works on copies and clears this space only after both have been resolved, so this space may
// itself be first or second. Names are listed as they come; canMerge() is what refuses spaces that
// share one.
void PDFCSpace::makeMerged(CosDoc doc, ASAtom name, PDFCSpace& first, PDFCSpace& second) {
    PDFCSpace p(first), q(second);
    // Indexed spaces merge through their bases; a base that is itself Indexed ends the walk.
    for (int guard = 0; guard < 4 && (p.kind_ == kIndexed || q.kind_ == kIndexed); ++guard) {
        PDFCSpace base;
        if (p.kind_ == kIndexed) {
            p.getAlternate(base);
            p.CopyFrom(base);
        }
        if (q.kind_ == kIndexed) {
            q.getAlternate(base);
            q.CopyFrom(base);
        }
    }
    unset();
    name_ = name;
    // DeviceCMYK already holds the process inks, so joining it with Black, or with another
    // DeviceCMYK, gives DeviceCMYK and no DeviceN.
    if ((p.kind_ == kDeviceCMYK && q.isProcess()) || (q.kind_ == kDeviceCMYK && p.isProcess())) {
        setDeviceSpace(kDeviceCMYK);
        return;
    }
    // With one side unset, the merge is simply the other side.
    if (p.kind_ == kUnset) {
        CopyFrom(q);
        return;
    }
    if (q.kind_ == kUnset) {
        CopyFrom(p);
        return;
    }
    // DeviceGray becomes a Separation of Black (mask 8), which gives it a colorant to list and
    // makes 1 mean full ink, as for the others.
    if (p.kind_ == kDeviceGray)
        p.makeProcess(doc, ASAtomNull, 8, nullptr, CosStorage::Direct);
    if (q.kind_ == kDeviceGray)
        q.makeProcess(doc, ASAtomNull, 8, nullptr, CosStorage::Direct);
    const int np = p.components_, nq = q.components_;
    // Twice the maximum, because the names of the second space are written behind those of the
    // first, starting at names + np.
    ASAtom names[2 * kMaxComponents];
    // Only spaces with colorant names can become one DeviceN.
    if (np + nq > kMaxComponents || np < 1 || nq < 1 || !p.getColorants(names) ||
        !q.getColorants(names + np))
        return;
    const int n = np + nq;
    CosObj tint;
    // A sampled table grows with each colorant: six at four steps would already take 4096 points
    // of 4 bytes. Above five the tint therefore adds up what each colorant gives on its own at
    // full strength.
    if (n > 5) {
        double c[kMaxComponents], m[kMaxComponents], y[kMaxComponents], k[kMaxComponents];
        for (int i = 0; i < n; ++i) {
            PDFCSpace& s = i < np ? p : q;
            double v[kMaxComponents] = {};
            // i runs over both spaces, so the second one's index is shifted back: with np = 4, i =
            // 5 sets component 1 of q.
            v[i < np ? i : i - np] = 1;
            double cmyk[4];
            s.toCMYK(v, cmyk);
            c[i] = cmyk[0];
            m[i] = cmyk[1];
            y[i] = cmyk[2];
            k[i] = cmyk[3];
        }
        tint = makeCalculatorTint(doc, n, c, m, y, k);
    } else {
        // Up to five colorants, the table can hold how the two spaces look printed together, which
        // a plain sum cannot.
        tint = makeSampledTint(doc, p, q);
    }
    CosObj list = CosNewArray(doc, false, n);
    for (int i = 0; i < n; ++i)
        CosArrayPut(list, i, CosNewName(doc, false, names[i]));
    CosObj arr = CosNewArray(doc, true, 4);
    CosArrayPut(arr, 0, newName(doc, "DeviceN"));
    CosArrayPut(arr, 1, list);
    CosArrayPut(arr, 2, newName(doc, "DeviceCMYK"));
    CosArrayPut(arr, 3, tint);
    object_ = arr;
    name_ = name;
    kind_ = kDeviceN;
    components_ = n;
}

// Embeds the profile at path and turns this space into an ICCBased one. Until the file has been
// read in full nothing is changed, so a false result leaves the space as it was.
bool PDFCSpace::makeICCBased(CosDoc doc, const char* path, int profileClass, ASAtom name,
                             SpaceArray array) {
    if (!path)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    // Class 0 has 4 components, class 2 has 1 and any other value has 3. The number must suit the
    // profile, since it is written as N without a look at the data.
    const int n = profileClass == 0 ? 4 : (profileClass == 2 ? 1 : 3);
    CosObj attrs = CosNewDict(doc, false, 3);
    CosDictPutKeyString(attrs, "N", CosNewInteger(doc, false, n));
    CosDictPutKeyString(attrs, "Filter", newName(doc, "FlateDecode"));
    CosObj stream = newDataStream(doc, data.data(), data.size(), attrs, StreamBytes::Decoded);
    // Reusing the array lets everything that refers to it see the new profile. That works only
    // within one document, so an array from another one is replaced by a new one.
    CosObj arr = array == SpaceArray::Reused && CosObjGetType(object_) == CosArray &&
                         CosObjGetDoc(object_) == doc
                     ? object_
                     : CosNewArray(doc, false, 2);
    CosArrayPut(arr, 0, newName(doc, "ICCBased"));
    CosArrayPut(arr, 1, stream);
    object_ = arr;
    name_ = name;
    kind_ = kICCBased;
    components_ = n;
    return true;
}

// Adds an underlying space to a space that is already a Pattern; in other cases nothing happens. A
// Pattern cannot be the base of a Pattern.
void PDFCSpace::makePattern(CosDoc doc, PDFCSpace& base) {
    if (kind_ != kPattern || base.kind_ == kUnset || base.kind_ == kPattern)
        return;
    CosObj arr = CosNewArray(doc, false, 2);
    CosArrayPut(arr, 0, newName(doc, "Pattern"));
    CosArrayPut(arr, 1, spaceObj(doc, base));
    object_ = arr;
    // The count taken from the base marks the pattern as uncoloured: usesInk() then asks the base
    // and not the pattern.
    components_ = base.components_;
}

// Changes the array in place, so all who share it see the new base. The highest index and the
// lookup bytes stay, and setLookup() has to follow if they no longer suit the base.
void PDFCSpace::setBase(CosDoc doc, PDFCSpace& base) {
    if (kind_ != kIndexed || base.kind_ == kUnset || arrayLength() < 2)
        return;
    CosArrayPut(object_, 1, spaceObj(doc, base));
}

void PDFCSpace::setLookup(CosDoc doc, const ASUns8* bytes, int length) {
    if (kind_ != kIndexed || arrayLength() != 4 || length < 0)
        return;
    CosObj attrs = CosNewNull();
    // Short tables stay plain, as compression gains little there: 16 RGB entries are 48 bytes and
    // are stored as they are, 22 are 66 bytes and get FlateDecode.
    if (length > 64) {
        attrs = CosNewDict(doc, false, 1);
        CosDictPutKeyString(attrs, "Filter", newName(doc, "FlateDecode"));
    }
    CosArrayPut(
        object_, 3,
        newDataStream(doc, bytes, static_cast<size_t>(length), attrs, StreamBytes::Decoded));
}

// Either pointer may be null. components needs room for kMaxComponents atoms, since a file may
// list that many.
bool PDFCSpace::getNChannelProcess(PDFCSpace* process, ASAtom* components) {
    static const char* const cmyk[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // The defaults are written before any test, so a caller gets DeviceCMYK and its four names
    // even when the result is false.
    if (process)
        process->setDeviceSpace(kDeviceCMYK);
    if (components)
        for (int i = 0; i < 4; ++i)
            components[i] = atom(cmyk[i]);
    if (kind_ != kDeviceN || arrayLength() <= 4)
        return false;
    CosObj attrs = element(4);
    if (CosObjGetType(attrs) != CosDict)
        return false;
    CosObj subtype = CosDictGetKeyString(attrs, "Subtype");
    CosObj proc = CosDictGetKeyString(attrs, "Process");
    // Process counts only in a DeviceN whose Subtype is NChannel; without that mark it is passed
    // over.
    if (CosObjGetType(subtype) != CosName || !atomIs(CosNameValue(subtype), "NChannel") ||
        CosObjGetType(proc) != CosDict)
        return false;
    CosObj cs = CosDictGetKeyString(proc, "ColorSpace");
    if (process && CosObjGetType(cs) != CosNull) {
        // A device space is given by name alone, the others by an object, and read() takes the two
        // in different arguments.
        if (CosObjGetType(cs) == CosName)
            process->read(CosNameValue(cs), CosNewNull());
        else
            process->read(ASAtomNull, cs);
    }
    CosObj comps = CosDictGetKeyString(proc, "Components");
    if (components && CosObjGetType(comps) == CosArray) {
        // A list shorter than four leaves the default names in the entries behind it, so the
        // caller should go by the component count of the process space. Entries that are not names
        // become ASAtomNull.
        const int len = std::min(CosArrayLength(comps), kMaxComponents);
        for (int i = 0; i < len; ++i) {
            CosObj e = CosArrayGet(comps, i);
            components[i] = CosObjGetType(e) == CosName ? CosNameValue(e) : ASAtomNull;
        }
    }
    return true;
}

// components may be null, and the names are then chosen by the sort of process space; otherwise it
// must hold one atom for each component.
bool PDFCSpace::setNChannelProcess(CosDoc doc, PDFCSpace* process, const ASAtom* components) {
    if (kind_ != kDeviceN || arrayLength() < 4)
        return false;
    // DeviceCMYK is what getNChannelProcess() assumes by default, so it is expressed by removing
    // both entries. The rest of the attributes stays.
    if (!process || process->kind_ == kDeviceCMYK) {
        CosObj attrs = element(4);
        if (CosObjGetType(attrs) == CosDict) {
            CosDictRemoveKeyString(attrs, "Subtype");
            CosDictRemoveKeyString(attrs, "Process");
        }
        return true;
    }
    CosObj attrs = element(4);
    if (CosObjGetType(attrs) != CosDict) {
        // A DeviceN of four elements has no attributes yet, so the new dictionary becomes its
        // fifth.
        attrs = CosNewDict(doc, false, 2);
        CosArrayPut(object_, 4, attrs);
    }
    CosObj proc = CosNewDict(doc, false, 2);
    CosDictPutKeyString(proc, "ColorSpace", alternateObj(doc, *process));
    const int n = std::min(process->components_, kMaxComponents);
    CosObj list = CosNewArray(doc, false, n);
    for (int i = 0; i < n; ++i) {
        ASAtom a;
        if (components) {
            a = components[i];
        } else if (process->isCMYK()) {
            static const char* const cmyk[4] = {"Cyan", "Magenta", "Yellow", "Black"};
            a = atom(cmyk[i]);
        } else if (process->isLab()) {
            static const char* const lab[3] = {"L", "a", "b"};
            a = atom(lab[i]);
        } else if (process->isRGB()) {
            static const char* const rgb[3] = {"Red", "Green", "Blue"};
            a = atom(rgb[i]);
        } else if (process->isGray()) {
            a = atom("Gray");
        } else {
            char text[32];
            // Other spaces have no standard names, so their components are numbered from zero:
            // Color0, Color1.
            std::snprintf(text, sizeof text, "Color%d", i);
            a = atom(text);
        }
        CosArrayPut(list, i, CosNewName(doc, false, a));
    }
    CosDictPutKeyString(proc, "Components", list);
    // Subtype is written together with Process, because getNChannelProcess() ignores one without
    // the other.
    CosDictPutKeyString(attrs, "Subtype", newName(doc, "NChannel"));
    CosDictPutKeyString(attrs, "Process", proc);
    return true;
}

// Reads only entry 0 of each array. No tint gives no ink and the exponent is 1, so a magenta of
// 0.8 gives 0.4 at half tint.
CosObj PDFCSpace::makeExponentialTint(CosDoc doc, CosStorage storage, const double* cyan,
                                      const double* magenta, const double* yellow,
                                      const double* black, NumberForm form) {
    const double unit[2] = {0, 1}, c0[4] = {0, 0, 0, 0};
    const double c1[4] = {cyan[0], magenta[0], yellow[0], black[0]};
    PDFFunc2 f(doc, unit, nullptr, c0, c1, 4, 1.0, storage, form);
    return f.object();
}

// Writes a PostScript calculator program that computes each CMYK channel as the sum of tint times
// contribution. An n out of range gives a null object.
CosObj PDFCSpace::makeCalculatorTint(CosDoc doc, int n, const double* cyan, const double* magenta,
                                     const double* yellow, const double* black,
                                     const NumberForm* forms) {
    if (n < 1 || n > kMaxComponents)
        return CosNewNull();
    const double* const channels[4] = {cyan, magenta, yellow, black};
    // A contribution to three decimals. A given one keeps more where it has them (0.1234
    // stays 0.1234), in the shortest text that reads back to the value as the file holds
    // reals (single precision); three decimals still where they hold it to half a step of the
    // fixed precision values are read with (0.2 as 0.200, 0.8999939 read off 0.9 as 0.900).
    // One read off the file keeps a fourth place its 16.16 reading still tells (0.1234).
    auto isGiven = [forms](int j) { return forms && forms[j] == NumberForm::AsGiven; };
    auto isRead = [forms](int j) { return forms && forms[j] == NumberForm::Read; };
    // A contribution of 0.005 or less is left out of the program, and below one of 0.995 or more
    // needs no multiplication. Given values are held to exactly 0 and 1, in single precision, so
    // that 0.003 is not lost.
    auto none = [&](int j, double v) {
        return isGiven(j) ? !(static_cast<float>(v) > 0) : v <= 0.005;
    };
    auto full = [&](int j, double v) {
        return isGiven(j) ? static_cast<float>(v) >= 1 : v >= 0.995;
    };
    auto factor = [&](int j, double v) {
        char text[48];
        double decimal = v;
        // The fourth place is used only when three decimals cannot hold the number: 0.1234 is
        // written with four, 0.9 goes on to the three-decimal form.
        if (isRead(j) && pdfDecimalOfFixed(v, &decimal) &&
            std::fabs(decimal - std::round(decimal * 1000) / 1000) > 1e-9)
            return std::string(text,
                               static_cast<size_t>(formatC(text, sizeof text, "%.4lf", decimal)));
        // 1/131072 is about 0.0000076. 0.8999939 lies 0.0000061 from 0.900 and is written so,
        // while 0.1234 lies 0.0004 from 0.123 and keeps its digits.
        if (!isGiven(j) || std::fabs(v - std::round(v * 1000) / 1000) <= 1.0 / 131072)
            return std::string(text, static_cast<size_t>(formatC(text, sizeof text, "%.3lf", v)));
        // Fixed notation is forced because PDF numbers have no exponent form, which the shortest
        // text could otherwise use for small values.
        const auto r = std::to_chars(text, text + sizeof text, static_cast<float>(v),
                                     std::chars_format::fixed);
        return std::string(text, r.ptr);
    };
    // The tints stay on the stack while the four channels are pushed on top. Two colorants, the
    // first pure magenta and the second 0.5 yellow, give { 0 2 index 2 index 0.500 mul 0 6 4 roll
    // pop pop }.
    std::string code = "{ ";
    char piece[64];
    for (int h = 0; h < 4; ++h) {
        const double* v = channels[h];
        int first = 0;
        // The first tint that contributes starts the sum and needs no add; the ones after it are
        // added to it.
        while (first < n && none(first, v[first]))
            ++first;
        // An empty channel still pushes a 0, because the roll at the end counts on four results.
        if (first == n) {
            code += "0 ";
            continue;
        }
        // Tint `first` lies below the h channel values already pushed.
        int depth = n + h - first - 1;
        std::snprintf(piece, sizeof piece, "%d index ", depth);
        code += piece;
        if (!full(first, v[first]))
            code += factor(first, v[first]) + " mul ";
        // The running sum puts every tint one place deeper, while the next tint lies one place
        // higher. The two cancel out, so depth starts unchanged and then falls by one for each j,
        // also for those skipped.
        for (int j = first + 1; j < n; ++j, --depth) {
            if (none(j, v[j]))
                continue;
            std::snprintf(piece, sizeof piece, "%d index ", depth);
            code += piece;
            if (!full(j, v[j]))
                code += factor(j, v[j]) + " mul ";
            code += "add ";
        }
    }
    // Rolling n + 4 entries by 4 moves the results beneath the tints, which then lie on top and
    // can be popped.
    std::snprintf(piece, sizeof piece, "%d %d roll ", n + 4, 4);
    code += piece;
    for (int i = 0; i < n; ++i)
        code += "pop ";
    code += "}";
    CosObj attrs = CosNewDict(doc, false, 4);
    CosDictPutKeyString(attrs, "FunctionType", CosNewInteger(doc, false, 4));
    CosDictPutKeyString(attrs, "Domain", unitDomain(doc, n));
    // The Range also limits the sums: contributions of 0.7 and 0.6 at full tint make 1.3, which
    // comes out as 1.
    CosDictPutKeyString(attrs, "Range", unitDomain(doc, 4));
    return newDataStream(doc, code.data(), code.size(), attrs, StreamBytes::Encoded);
}

// Spreads the tints of a process subset over the four CMYK channels unchanged. One colorant gets a
// function dictionary, several get a calculator stream, and an empty mask gives a null object.
CosObj PDFCSpace::makeProcessTint(CosDoc doc, int mask, CosStorage storage) {
    mask &= 15;
    if (bitCount(mask) == 1) {
        // storage matters only in this branch, because a stream is an indirect object in any case.
        CosObj dict = CosNewDict(doc, storage == CosStorage::Indirect, 5);
        CosDictPutKeyString(dict, "FunctionType", CosNewInteger(doc, false, 2));
        CosDictPutKeyString(dict, "Domain", intArray(doc, {0, 1}));
        CosDictPutKeyString(dict, "C0", intArray(doc, {0, 0, 0, 0}));
        // The single bit chooses the channel that reaches 1: mask 4 gives [0 0 1 0].
        CosDictPutKeyString(dict, "C1",
                            intArray(doc, {mask == 1 ? 1 : 0, mask == 2 ? 1 : 0, mask == 4 ? 1 : 0,
                                           mask == 8 ? 1 : 0}));
        CosDictPutKeyString(dict, "N", CosNewInteger(doc, false, 1));
        return dict;
    }
    // The inputs arrive in C, M, Y, K order; zeros fill the channels of absent colorants.
    static const char* const codes[16] = {nullptr,
                                          nullptr,
                                          nullptr,
                                          "{ 0 0 }",
                                          nullptr,
                                          "{ 0 0 3 1 roll }",
                                          "{ 0 0 4 1 roll }",
                                          "{ 0 }",
                                          nullptr,
                                          "{ 0 0 3 2 roll }",
                                          "{ 0 exch 0 4 1 roll }",
                                          "{ 0 exch }",
                                          "{ 0 0 4 2 roll }",
                                          "{ 0 3 1 roll }",
                                          "{ 0 4 1 roll }",
                                          "{ }"};
    const char* code = codes[mask];
    if (!code)
        return CosNewNull();
    const int n = bitCount(mask);
    CosObj attrs = CosNewDict(doc, false, 4);
    CosDictPutKeyString(attrs, "FunctionType", CosNewInteger(doc, false, 4));
    CosDictPutKeyString(attrs, "Domain", unitDomain(doc, n));
    CosDictPutKeyString(attrs, "Range", unitDomain(doc, 4));
    return newDataStream(doc, code, std::strlen(code), attrs, StreamBytes::Encoded);
}

// Tabulates the second space printed over the first at evenly spaced tints, as a sampled function
// with CMYK output. It takes two to five inputs in all and gives a null object otherwise.
CosObj PDFCSpace::makeSampledTint(CosDoc doc, PDFCSpace& first, PDFCSpace& second) {
    const int np = first.components_, nq = second.components_, n = np + nq;
    if (np < 1 || nq < 1 || n < 2 || n > 5)
        return CosNewNull();
    // Fewer steps for more inputs keep the table small: three inputs take 5 * 5 * 5 = 125 points,
    // five take 4 to the power 5, or 1024 points and 4096 bytes.
    const int size = n < 4 ? 5 : 4;
    const double step = 1.0 / (size - 1);
    long points = 1;
    for (int i = 0; i < n; ++i)
        points *= size;
    std::vector<ASUns8> data(static_cast<size_t>(points) * 4);
    static const double weights[3] = {0.41, 0.46, 0.13};
    int index[5] = {};
    for (long p = 0; p < points; ++p) {
        double v[5];
        for (int i = 0; i < n; ++i)
            v[i] = index[i] * step;
        // target starts as the colour of the first space, ink is that of the second, and
        // overprintInk() leaves the combined colour in target. v + np is where the second space's
        // tints begin.
        double target[4], ink[4];
        spaceToCMYK(first, v, target);
        spaceToCMYK(second, v + np, ink);
        overprintInk(target, ink, 1, 0, weights);
        // Each point takes four bytes, one per channel. Adding 0.5 rounds to the nearest step, so
        // 0.5 becomes 128, and the clamp keeps the conversion within a byte.
        for (int j = 0; j < 4; ++j)
            data[static_cast<size_t>(p) * 4 + j] =
                static_cast<ASUns8>(std::clamp(target[j], 0.0, 1.0) * 255 + 0.5);
        // Counts like an odometer whose first wheel turns fastest, the sample order that sampled
        // functions require. A wheel that reaches size goes back to 0 and moves the next one on.
        for (int i = 0; i < n && ++index[i] == size; ++i)
            index[i] = 0;
    }
    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "FunctionType", CosNewInteger(doc, false, 0));
    CosDictPutKeyString(attrs, "Domain", unitDomain(doc, n));
    CosDictPutKeyString(attrs, "Range", unitDomain(doc, 4));
    // One entry per input, each equal to size; the reader needs them to find a point in the flat
    // data.
    CosObj sizes = CosNewArray(doc, false, n);
    for (int i = 0; i < n; ++i)
        CosArrayPut(sizes, i, CosNewInteger(doc, false, size));
    CosDictPutKeyString(attrs, "Size", sizes);
    // Must agree with the table, which stores one byte per sample.
    CosDictPutKeyString(attrs, "BitsPerSample", CosNewInteger(doc, false, 8));
    return newDataStream(doc, data.data(), data.size(), attrs, StreamBytes::Encoded);
}
