// Rewriting colour spaces so that a page keeps its look with fewer or different colorants:
// Indexed tables over black or process separations moved onto device spaces, tables passed
// through decode ranges and curves, colorants removed or redefined, ICC-wrapped Lab alternates
// unwrapped.
#include "pdf/cos/pdf_cspace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// Indexed tables hold at most 256 entries of at most 32 components.
constexpr int kTableRoom = 8192;

// Equal as a file holds them: numbers within the digits a saved file keeps (a tint function
// made from values read back from its own output differs from it in the last bits only).
bool sameAsWritten(CosObj a, CosObj b, int depth = 0) {
    // Integers and reals compare by value, so 1 matches 1.0 and 0.5 matches 0.5000004, while 0.5
    // and 0.50001 differ. Arrays must agree item by item in order, dictionaries key by key in
    // whatever order they are stored.
    const CosType ta = CosObjGetType(a), tb = CosObjGetType(b);
    const auto number = [](CosType t) { return t == CosInteger || t == CosReal; };
    if (number(ta) && number(tb))
        return std::fabs(pdfGetNumber(a) - pdfGetNumber(b)) <= 1e-6;
    // Names, strings and streams are left to pdfObjEqual. So is everything nested more than eight
    // levels down, which bounds the recursion here at the price of an exact comparison at that
    // depth.
    if (ta != tb || depth > 8 || (ta != CosArray && ta != CosDict))
        return pdfObjEqual(a, b);
    if (ta == CosArray) {
        const int n = CosArrayLength(a);
        if (n != CosArrayLength(b))
            return false;
        for (int i = 0; i < n; ++i)
            if (!sameAsWritten(CosArrayGet(a, i), CosArrayGet(b, i), depth + 1))
                return false;
        return true;
    }
    // Keys are unique within a dictionary, so with equal sizes it is enough to look up the keys of
    // a in b; b cannot then hold an extra one.
    if (pdfDictSize(a) != pdfDictSize(b))
        return false;
    for (const PDFEntry& e : pdfEntries(a))
        if (!sameAsWritten(e.value, CosDictGet(b, CosNameValue(e.key)), depth + 1))
            return false;
    return true;
}

// The stream made here becomes element 3 of an Indexed array, the lookup table, in remapLookup and
// removeColorants.
CosObj rawTableStream(CosDoc doc, const ASUns8* bytes, size_t length) {
    return pdfNewStreamFromBytes(doc, bytes, length, StreamBytes::Encoded, CosNewNull());
}

// The CMYK contribution of a process colorant at full tint; false for other names.
bool processUnit(ASAtom name, double cmyk[4]) {
    static const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // Magenta, for example, gives {0, 1, 0, 0}: the plate at the matching position is 1 and the
    // other three are written as 0.
    for (int p = 0; p < 4; ++p)
        if (atomIs(name, process[p])) {
            for (int j = 0; j < 4; ++j)
                cmyk[j] = j == p ? 1 : 0;
            return true;
        }
    // An unknown name leaves cmyk untouched. replaceColorant depends on this: it tests for None
    // next and expects its zeros to be still in place.
    return false;
}

} // namespace

// Reads the Black byte of each table entry, inverts it into a gray level and puts DeviceGray in
// place of the base. The pixels keep their indices, since entry i of the new table stands for
// entry i of the old one. The object is not touched until every check has passed.
bool PDFCSpace::blackIndexedToGray(CosDoc doc) {
    PDFCSpace base;
    if (kind_ != kIndexed || arrayLength() != 4 || !getAlternate(base) ||
        !base.IsSeparationOrDeviceN() || !base.isBlackOnly())
        return false;
    ASAtom names[kMaxComponents];
    if (!base.getColorants(names))
        return false;
    const int n = base.components_;
    int p = 0;
    while (p < n && !atomIs(names[p], "Black"))
        ++p;
    // Without a colorant named Black there is no channel to read, so the space stays as it is.
    if (p == n)
        return false;
    std::vector<ASUns8> table(kTableRoom);
    const int len = getLookup(table.data());
    std::vector<ASUns8> gray;
    // The bytes of an entry lie side by side, so stepping by n stays on the Black channel: with
    // two colorants and Black second, the offsets are 1, 3, 5. Tint counts ink and gray counts
    // light, hence the inversion: 255 (full ink) becomes 0 and 55 becomes 200. The size test stops
    // at the 256 entries an index can address.
    for (int at = p; at < len && gray.size() < 256; at += n)
        gray.push_back(static_cast<ASUns8>(255 - table[at]));
    // The edits go to a fresh copy of the array, so another holder of the old array keeps its
    // table and base. kind_ needs no update, because the space is still Indexed.
    object_ = pdfCopyArray(doc, object_);
    setLookup(doc, gray.data(), static_cast<int>(gray.size()));
    CosArrayPut(object_, 1, CosNewName(doc, false, atom("DeviceGray")));
    return true;
}

// Rearranges the table of an Indexed space over process colorants into four bytes per entry in C,
// M, Y, K order, then names DeviceCMYK as the base. As in blackIndexedToGray, pixel indices stay
// valid because the order of the entries does not change.
bool PDFCSpace::processIndexedToCMYK(CosDoc doc, BlackOnly blackOnly) {
    PDFCSpace base;
    if (kind_ != kIndexed || arrayLength() != 4 || !getAlternate(base) ||
        !base.IsSeparationOrDeviceN())
        return false;
    int indices[4];
    if (!base.getProcessIndices(indices, PDFCSpace::ProcessColorants::Any) || !base.isProcess())
        return false;
    // A negative index marks a process colorant the base lacks. With C, M and Y all missing only
    // Black is left, and BlackOnly::Kept asks for such a space to be left alone.
    if (blackOnly == BlackOnly::Kept && indices[0] < 0 && indices[1] < 0 && indices[2] < 0)
        return false;
    const int n = base.components_;
    std::vector<ASUns8> table(kTableRoom);
    // The division drops an incomplete last entry: 770 bytes over three colorants give 256
    // entries, and the two bytes left over are ignored.
    const int entries = std::min(getLookup(table.data()) / n, 256);
    std::vector<ASUns8> cmyk(static_cast<size_t>(entries) * 4 + 4);
    // The table is handed over as one row of 8-bit pixels with n channels, one pixel per entry. An
    // empty table skips the call and leaves a length of 0.
    const size_t written =
        entries > 0 ? pickChannels(table.data(), cmyk.data(), indices, entries, 1, 8, n) : 0;
    object_ = pdfCopyArray(doc, object_);
    setLookup(doc, cmyk.data(), static_cast<int>(written));
    CosArrayPut(object_, 1, CosNewName(doc, false, atom("DeviceCMYK")));
    return true;
}

// Bakes a decode range and tone curves into the lookup table, so the pixel data can stay as it is.
// Decode is applied first and the curves then see the decoded values; swapping the two steps would
// change the result. With neither given, the array and table are still copied and the result is
// true.
bool PDFCSpace::remapLookup(CosDoc doc, const ASUns8* const* curves, CurveSense sense,
                            const ASFixed* decode) {
    const bool invert = sense == CurveSense::Inverted;
    PDFCSpace base;
    if (kind_ != kIndexed || arrayLength() != 4 || !getAlternate(base) || base.kind_ == kUnset)
        return false;
    const int n = base.components_;
    if (n < 1 || n > kMaxComponents)
        return false;
    std::vector<ASUns8> table(kTableRoom);
    const int len = getLookup(table.data());
    if (decode) {
        for (int i = 0; i < n; ++i) {
            // decode holds a low and a high value per component in 16.16 fixed point on the 0 to
            // 255 scale. The raw value 8388608 is 128.0, for instance, and a pair of 255.0 and 0.0
            // describes a reversed component.
            const double lo = std::clamp(decode[2 * i] / 65536.0, 0.0, 255.0);
            const double hi = std::clamp(decode[2 * i + 1] / 65536.0, 0.0, 255.0);
            uint8_t map[256];
            decodeTable(8, lo, hi, map, 255);
            for (int at = i; at < len; at += n)
                table[at] = map[table[at]];
        }
    }
    if (curves) {
        for (int i = 0; i < n; ++i) {
            const ASUns8* curve = curves[i];
            // A null curve leaves its component as decode left it, so a caller can adjust a single
            // colorant.
            if (!curve)
                continue;
            // An inverted curve works on the complement of the byte, and its result is
            // complemented back. For a byte of 200 the curve is read at 55; if it holds 70 there,
            // the new byte is 185.
            for (int at = i; at < len; at += n)
                table[at] =
                    invert ? static_cast<ASUns8>(255 - curve[255 - table[at]]) : curve[table[at]];
        }
    }
    object_ = pdfCopyArray(doc, object_);
    CosArrayPut(object_, 3, rawTableStream(doc, table.data(), static_cast<size_t>(len)));
    return true;
}

// A non-zero flag removes the component at that position, so flags needs one item per component.
// DeviceCMYK and DeviceN become a new DeviceN of what is kept. An Indexed space passes the work to
// its base and then drops the same channels from its table. Other kinds return false.
bool PDFCSpace::removeColorants(CosDoc doc, const ASInt16* flags, CosStorage storage) {
    if (kind_ == kDeviceCMYK) {
        static const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        ASAtom names[4];
        double c[4], m[4], y[4], k[4];
        int kept = 0;
        for (int p = 0; p < 4; ++p) {
            if (flags[p])
                continue;
            names[kept] = atom(process[p]);
            // Each kept plate is its own pure colour. With Yellow removed, the kept names are
            // Cyan, Magenta and Black, with c = {1, 0, 0}, m = {0, 1, 0}, y all zero and k = {0,
            // 0, 1}.
            c[kept] = p == 0;
            m[kept] = p == 1;
            y[kept] = p == 2;
            k[kept] = p == 3;
            ++kept;
        }
        // Removing every plate would leave a space that paints nothing.
        if (kept == 0)
            return false;
        makeDeviceN(doc, name_, kept, names, c, m, y, k, nullptr, storage);
        return true;
    }
    if (kind_ == kDeviceN) {
        ASAtom names[kMaxComponents], keptNames[kMaxComponents];
        if (!getColorants(names))
            return false;
        double c[kMaxComponents], m[kMaxComponents], y[kMaxComponents], k[kMaxComponents];
        int kept = 0;
        for (int j = 0; j < components_ && j < kMaxComponents; ++j) {
            if (flags[j])
                continue;
            // A temporary Separation for component j alone tells what that ink looks like in CMYK
            // at full tint. If it can't be made, the zeros set below stand and the colorant adds
            // no colour.
            PDFCSpace sep;
            sep.makeSeparation(doc, ASAtomNull, *this, j, CosStorage::Direct);
            double one = 1, cmyk[4] = {0, 0, 0, 0};
            if (sep.kind_ != kUnset)
                sep.toCMYK(&one, cmyk);
            keptNames[kept] = names[j];
            c[kept] = cmyk[0];
            m[kept] = cmyk[1];
            y[kept] = cmyk[2];
            k[kept] = cmyk[3];
            ++kept;
        }
        if (kept == 0)
            return false;
        // The kept colorants' values are the file's, read through its own tint transform.
        NumberForm forms[kMaxComponents];
        std::fill(forms, forms + kMaxComponents, NumberForm::Read);
        makeDeviceN(doc, name_, kept, keptNames, c, m, y, k, forms, storage);
        return true;
    }
    if (kind_ == kIndexed) {
        PDFCSpace base;
        if (arrayLength() != 4 || !getAlternate(base) || base.kind_ == kUnset)
            return false;
        // The old component count is the stride of the table, and the call below changes
        // base.components_, so it has to be saved first.
        const int before = base.components_;
        if (before < 1 || before > kMaxComponents)
            return false;
        std::vector<ASUns8> table(kTableRoom);
        const int len = getLookup(table.data());
        const bool done = base.removeColorants(doc, flags, storage);
        if (done && base.components_ != before) {
            std::vector<ASUns8> compact;
            // Entries are copied without the flagged bytes: with the second of four components
            // removed, 10 20 30 40 becomes 10 30 40. The bound leaves out an incomplete entry at
            // the end.
            for (int at = 0; at + before <= len; at += before)
                for (int i = 0; i < before; ++i)
                    if (!flags[i])
                        compact.push_back(table[at + i]);
            // A base without an object of its own is known by its name alone, so the name is what
            // goes into the array.
            CosArrayPut(object_, 1,
                        CosObjGetType(base.object_) != CosNull
                            ? base.object_
                            : CosNewName(doc, false, base.name_));
            CosArrayPut(object_, 3, rawTableStream(doc, compact.data(), compact.size()));
        }
        return done;
    }
    return false;
}

bool PDFCSpace::removeNoneColorants(CosDoc doc, CosStorage storage) {
    if (!IsSeparationOrDeviceN() || components_ < 2)
        return false;
    ASAtom names[kMaxComponents];
    if (!getColorants(names))
        return false;
    ASInt16 flags[kMaxComponents] = {};
    int flagged = 0;
    for (int i = 0; i < components_; ++i)
        if (atomIs(names[i], "None")) {
            flags[i] = 1;
            ++flagged;
        }
    // If every colorant is None, the first is kept, because removeColorants refuses to empty a
    // space. Two None colorants thus become one.
    if (flagged == components_) {
        flags[0] = 0;
        --flagged;
    }
    return flagged > 0 && removeColorants(doc, flags, storage);
}

// Keeps the first use of each colorant name and drops later duplicates, None and unnamed ones,
// then rebuilds the DeviceN from the full-tint CMYK of what is left. Names A, None, B, A come out
// as A, B.
bool PDFCSpace::removeRedundantColorants(CosDoc doc) {
    if (kind_ != kDeviceN || components_ < 2)
        return false;
    ASAtom names[kMaxComponents];
    if (!getColorants(names))
        return false;
    const int n = components_;
    bool keep[kMaxComponents];
    for (int i = 0; i < n; ++i)
        keep[i] = names[i] != ASAtomNull && !atomIs(names[i], "None");
    for (int i = 0; i < n; ++i)
        if (keep[i])
            for (int j = i + 1; j < n; ++j)
                if (names[j] == names[i])
                    keep[j] = false;
    ASAtom kept[kMaxComponents];
    double c[kMaxComponents], m[kMaxComponents], y[kMaxComponents], k[kMaxComponents];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!keep[i])
            continue;
        // Only component i is at full tint, and the whole space converts the tuple, so the result
        // is this ink alone as the space's own tint transform shows it.
        double v[kMaxComponents] = {};
        v[i] = 1;
        double cmyk[4];
        toCMYK(v, cmyk);
        kept[count] = names[i];
        c[count] = cmyk[0];
        m[count] = cmyk[1];
        y[count] = cmyk[2];
        k[count] = cmyk[3];
        ++count;
    }
    // Nothing usable is left when the names are all None or null; removeNoneColorants then cuts a
    // run of None down to one.
    if (count == 0)
        return removeNoneColorants(doc);
    if (count == n)
        return false;
    NumberForm forms[kMaxComponents];
    std::fill(forms, forms + kMaxComponents, NumberForm::Read);
    makeDeviceN(doc, name_, count, kept, c, m, y, k, forms);
    return true;
}

// Gives the colorant at index the look of the single-colorant space r. Names in the array stay as
// they are; only the alternate, the tint function and the matching Colorants entry change. A
// Separation takes both parts straight from r, while a DeviceN needs a new function covering all
// its colorants, built in a scratch space.
bool PDFCSpace::replaceColorant(CosDoc doc, int index, PDFCSpace& r) {
    if (!IsSeparationOrDeviceN() || index < 0 || index >= components_ || arrayLength() < 4)
        return false;
    if (!r.IsSeparationOrDeviceN() || r.components_ != 1 || r.arrayLength() < 4)
        return false;
    PDFCSpace scratch;
    PDFCSpace* source = &r;
    PDFCSpace rAlt;
    const bool haveAlt = r.getAlternate(rAlt);
    if (kind_ == kDeviceN) {
        ASAtom names[kMaxComponents];
        if (!getColorants(names))
            return false;
        double c[kMaxComponents], m[kMaxComponents], y[kMaxComponents], k[kMaxComponents];
        for (int j = 0; j < components_; ++j) {
            double cmyk[4] = {0, 0, 0, 0};
            const double one = 1;
            if (j == index) {
                r.toCMYK(&one, cmyk);
            } else if (processUnit(names[j], cmyk) || atomIs(names[j], "None")) {
                // process colours keep their plate, None paints nothing
            } else {
                PDFCSpace sep;
                if (!sep.makeSeparation(doc, ASAtomNull, *this, j, CosStorage::Direct))
                    return false;
                sep.toCMYK(&one, cmyk);
            }
            c[j] = cmyk[0];
            m[j] = cmyk[1];
            y[j] = cmyk[2];
            k[j] = cmyk[3];
        }
        // The values of an ink that states its CMYK (an exponential tint over DeviceCMYK) as it
        // gives them; the other colorants', and a CMYK computed from another model or
        // function, to three decimals as before.
        CosObj rTint = r.element(3);
        NumberForm forms[kMaxComponents];
        std::fill(forms, forms + kMaxComponents, NumberForm::Read);
        if (haveAlt && rAlt.kind_ == kDeviceCMYK && CosObjGetType(rTint) == CosDict &&
            pdfGetInt(CosDictGetKeyString(rTint, "FunctionType")) == 2)
            forms[index] = NumberForm::AsGiven;
        scratch.makeDeviceN(doc, ASAtomNull, components_, names, c, m, y, k, forms);
        source = &scratch;
    }
    // The scratch space lends its alternate and tint function; the array itself, and the
    // function where it is not taken, are named nowhere and leave the document.
    auto dropScratch = [&](bool tintToo) {
        if (source != &scratch || CosObjGetType(scratch.object_) != CosArray)
            return;
        // The tint is fetched through the scratch array, so it has to be destroyed before the
        // array is.
        if (tintToo && scratch.arrayLength() > 3)
            if (const CosObj t = scratch.element(3); CosObjIsIndirect(t))
                CosObjDestroy(t);
        if (CosObjIsIndirect(scratch.object_))
            CosObjDestroy(scratch.object_);
    };
    if (source == &scratch && scratch.kind_ != kDeviceN) {
        dropScratch(true);
        return false;
    }
    CosObj alt = source->element(2);
    // An equal alternate is left in place, so an object shared with other spaces stays shared.
    if (!pdfObjEqual(alt, element(2)))
        CosArrayPut(object_, 2, pdfCopyObject(doc, alt));
    CosObj tint = source->element(3);
    if (sameAsWritten(tint, element(3))) {
        dropScratch(true);
        return false;
    }
    CosArrayPut(object_, 3, pdfCopyObject(doc, tint));
    // The tint function was taken just above, so only the scratch array goes.
    dropScratch(false);
    // The Colorants dictionary describes each ink as a Separation of its own. The entry for the
    // replaced ink has to follow the new look, or it would disagree with the tint function just
    // written.
    if (kind_ == kDeviceN && arrayLength() > 4 && haveAlt) {
        CosObj attrs = element(4);
        CosObj colorants = CosObjGetType(attrs) == CosDict ? CosDictGetKeyString(attrs, "Colorants")
                                                           : CosNewNull();
        ASAtom names[kMaxComponents];
        if (CosObjGetType(colorants) == CosDict && getColorants(names) &&
            names[index] != ASAtomNull) {
            CosObj entry = CosDictGet(colorants, names[index]);
            if (CosObjGetType(entry) == CosArray) {
                // When r's alternate is itself a Separation or DeviceN space, the whole attributes
                // dictionary is removed instead of the entry being updated.
                if (rAlt.IsSeparationOrDeviceN()) {
                    CosArrayRemoveNth(object_, 4);
                } else if (CosArrayLength(entry) >= 4) {
                    if (!pdfObjEqual(CosArrayGet(entry, 2), r.element(2)))
                        CosArrayPut(entry, 2, pdfCopyObject(doc, r.element(2)));
                    if (!pdfObjEqual(CosArrayGet(entry, 3), r.element(3)))
                        CosArrayPut(entry, 3, pdfCopyObject(doc, r.element(3)));
                }
            }
        }
    }
    return true;
}

// Applies when the alternate is a three-component ICCBased space whose own alternate is Lab; that
// Lab space then becomes the direct alternate. Both take three components, so the tint function
// still has the right number of outputs and is not touched.
bool PDFCSpace::replaceICCLabAlternate(CosDoc doc) {
    PDFCSpace alt, lab;
    if (!IsSeparationOrDeviceN() || arrayLength() < 4 || !getAlternate(alt) ||
        alt.kind_ != kICCBased || alt.components_ != 3 || !alt.getAlternate(lab) ||
        lab.kind_ != kLab || CosObjGetType(lab.object_) == CosNull)
        return false;
    CosArrayPut(object_, 2, pdfCopyObject(doc, lab.object_));
    return true;
}
