/*
 * Fills an image attribute record from an image XObject's or inline image's dictionary and writes
 * such a record out again as a new image dictionary or as inline image text. The colour space sits
 * in the record twice, as an atom and as an object; component counting and both writers test the
 * atom first, so the two must be kept in step. Names from the resources are resolved during
 * reading, and an inline record has its abbreviations spelled out before it becomes an XObject.
 * The byte length worked out by the reader decides how many sample bytes the inline writer
 * encodes.
 */
#include "pdf/cos/image_attrs.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "pdf/cos/ascii85_codec.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_writer.h"

using namespace cosnames;

namespace {

// A key under its full name, for inline images also under its short name.
CosObj get(CosObj dict, const char* full, const char* abbrev, bool inlineImage) {
    CosObj v = CosDictGetKeyString(dict, full);
    // The full key wins when both are present; the short one is tried when the full key yields
    // null.
    if (inlineImage && abbrev && CosObjGetType(v) == CosNull)
        v = CosDictGetKeyString(dict, abbrev);
    return v;
}

// Accepts long and short device names alike, so that neither is looked up in the resources as if
// it were a named space.
bool isDeviceName(ASAtom a) {
    return atomIs(a, "DeviceCMYK") || atomIs(a, "CMYK") || atomIs(a, "DeviceRGB") || atomIs(a, "RGB") ||
           atomIs(a, "DeviceGray") || atomIs(a, "G");
}

// The abbreviations of an inline image's names, which only its own dictionary may use.
constexpr const char* kAbbreviations[][2] = {
    {"G", "DeviceGray"},       {"RGB", "DeviceRGB"},      {"CMYK", "DeviceCMYK"},
    {"I", "Indexed"},          {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},
    {"LZW", "LZWDecode"},      {"Fl", "FlateDecode"},     {"RL", "RunLengthDecode"},
    {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"},
};
// Where each kind of abbreviation ends in the table: device spaces, then Indexed, then filters.
constexpr int kDeviceAbbreviations = 3, kSpaceAbbreviations = 4;

// Searches table rows first to end - 1, so a caller picks which kinds of abbreviation apply. An
// unmatched name comes back as the same atom, which lets callers detect a change by comparing
// atoms.
ASAtom spelledFrom(ASAtom name, int first, int end) {
    for (int i = first; i < end; ++i)
        if (atomIs(name, kAbbreviations[i][0]))
            return ASAtomFromString(kAbbreviations[i][1]);
    return name;
}

ASAtom spelledFilter(ASAtom f) {
    return spelledFrom(f, kSpaceAbbreviations, int(std::size(kAbbreviations)));
}

// True for G, RGB, CMYK and I. A full name such as DeviceRGB maps to itself and gives false.
bool abbreviatedSpaceName(CosObj e) {
    return CosObjGetType(e) == CosName &&
           spelledFrom(CosNameValue(e), 0, kSpaceAbbreviations) != CosNameValue(e);
}

// Chooses the filter that stands for the old one once the data are encoded anew: the two ASCII
// filters become ASCII85Decode, while FlateDecode, LZWDecode, DCTDecode and JPXDecode become
// FlateDecode. The rest, such as CCITTFaxDecode and RunLengthDecode, give the null atom, which
// callers take as no filter. Abbreviations are spelled out first, so Fl and FlateDecode behave
// alike.
ASAtom translateFilter(ASAtom f) {
    f = spelledFilter(f);
    if (atomIs(f, "ASCII85Decode") || atomIs(f, "ASCIIHexDecode"))
        return ASAtomFromString("ASCII85Decode");
    if (atomIs(f, "FlateDecode") || atomIs(f, "LZWDecode") || atomIs(f, "DCTDecode") || atomIs(f, "JPXDecode"))
        return ASAtomFromString("FlateDecode");
    return ASAtomNull;
}

} // namespace

void pdfInitImageAttrs(ImageAttrs* a) {
    std::memset(a, 0, sizeof *a);
    // Null atoms and null objects are assigned explicitly, so the later null tests do not depend
    // on their being all zero bytes.
    a->intent = ASAtomNull;
    a->colorSpaceAtom = ASAtomNull;
    a->colorSpace = a->opi = a->filter = a->decodeParms = a->mask = a->alternates = a->softMask =
        CosNewNull();
}

// Leaves the colour space, mask fields and length as they were, so a caller that needs the length
// for the new size has to set it.
void pdfOneSampleImageAttrs(ImageAttrs* a) {
    a->width = a->height = 1;
    a->bits = 8;
    a->hasDecode = 0;
    for (int i = 0; i < 32; ++i) {
        a->decode[2 * i] = 0;
        // 0x10000 is 1.0 as a 16.16 number, so each pair is the range 0 to 1.
        a->decode[2 * i + 1] = 0x10000;
    }
}

// Tries the atom first, then the family name of an array space. Returns 0 for a space it does not
// know, which the reader turns into a length of 0 rather than a failure.
int pdfImageComponents(ASAtom atom, CosObj cs) {
    if (atom == ASAtomNull && CosObjGetType(cs) == CosName)
        atom = CosNameValue(cs);
    if (atomIs(atom, "DeviceCMYK") || atomIs(atom, "CMYK"))
        return 4;
    if (atomIs(atom, "DeviceRGB") || atomIs(atom, "RGB"))
        return 3;
    if (atomIs(atom, "DeviceGray") || atomIs(atom, "G"))
        return 1;
    if (CosObjGetType(cs) == CosArray && CosArrayLength(cs) > 0 &&
        CosObjGetType(CosArrayGet(cs, 0)) == CosName) {
        const ASAtom f = CosNameValue(CosArrayGet(cs, 0));
        // An array holding just its family name gets a null second element here, so the type tests
        // below yield 0 instead of reading past the end.
        CosObj e1 = CosArrayLength(cs) > 1 ? CosArrayGet(cs, 1) : CosNewNull();
        if (atomIs(f, "DeviceRGB") || atomIs(f, "CalRGB") || atomIs(f, "Lab"))
            return 3;
        // An Indexed sample is a single table index, so the count is 1 whatever the base space
        // has.
        if (atomIs(f, "DeviceGray") || atomIs(f, "CalGray") || atomIs(f, "Separation") || atomIs(f, "Indexed") ||
            atomIs(f, "I"))
            return 1;
        // The second element lists the colorant names, so [/DeviceN [/Cyan /Spot] ...] counts 2.
        if (atomIs(f, "DeviceN"))
            return CosObjGetType(e1) == CosArray ? CosArrayLength(e1) : 0;
        if (atomIs(f, "ICCBased")) {
            if (CosObjGetType(e1) != CosStream)
                return 0;
            CosObj n = CosDictGetKeyString(e1, "N");
            return CosObjGetType(n) == CosInteger ? CosIntegerValue(n) : 0;
        }
        if (atomIs(f, "DeviceCMYK"))
            return 4;
        return 0;
    }
    // Reached when the atom is no device name and the object is a different name. The second call
    // passes a null object, so this recurses at most once.
    if (CosObjGetType(cs) == CosName && atom != CosNameValue(cs))
        return pdfImageComponents(CosNameValue(cs), CosNewNull());
    return 0;
}

// Resets the record first, then reads every field even when Width or Height is bad, so a false
// result can still leave a partly filled record. The length stays 0 in that case.
bool pdfReadImageAttrs(CosObj image, CosObj res1, CosObj res2, ImageDict dict, ImageAttrs* a) {
    const bool inl = dict == ImageDict::Inline;
    pdfInitImageAttrs(a);
    bool ok = true;
    CosObj w = get(image, "Width", "W", inl), h = get(image, "Height", "H", inl);
    if (CosObjGetType(w) == CosInteger)
        a->width = CosIntegerValue(w);
    else
        ok = false;
    if (CosObjGetType(h) == CosInteger)
        a->height = CosIntegerValue(h);
    else
        ok = false;
    CosObj bpc = get(image, "BitsPerComponent", "BPC", inl);
    // A missing or non-integer depth becomes 1, the depth of a stencil mask.
    a->bits = CosObjGetType(bpc) == CosInteger ? CosIntegerValue(bpc) : 1;
    CosObj im = get(image, "ImageMask", "IM", inl);
    a->imageMask = CosObjGetType(im) == CosBoolean && CosBooleanValue(im);
    a->colorSpace = get(image, "ColorSpace", "CS", inl);
    if (inl && CosObjGetType(a->colorSpace) != CosNull)
        a->colorSpace = pdfCopyObject(CosObjGetDoc(image), a->colorSpace);
    if (CosObjGetType(a->colorSpace) == CosName)
        a->colorSpaceAtom = CosNameValue(a->colorSpace);
    CosObj interp = get(image, "Interpolate", "I", inl);
    a->interpolate = CosObjGetType(interp) == CosBoolean && CosBooleanValue(interp);
    // The default ranges go in before Decode is read, so entries that are absent or not numbers
    // keep 0 or 1.
    for (int i = 0; i < 32; ++i) {
        a->decode[2 * i] = 0;
        a->decode[2 * i + 1] = fixedOne;
    }
    CosObj dec = get(image, "Decode", "D", inl);
    if (CosObjGetType(dec) == CosArray) {
        a->hasDecode = true;
        // The record holds 64 numbers, enough for 32 components; further entries are dropped.
        const int n = std::min(CosArrayLength(dec), 64);
        for (int i = 0; i < n; ++i) {
            CosObj e = CosArrayGet(dec, i);
            if (CosObjGetType(e) == CosReal) {
                a->decode[i] = pdfFixedValue(e);
            } else if (CosObjGetType(e) == CosInteger) {
                const ASInt32 v = CosIntegerValue(e);
                // Integers are scaled to 16.16 and clamped, since the product must fit 32 bits:
                // 255 becomes 16711680, 40000 becomes 0x7FFFFFFF, and anything below -32767
                // becomes the lowest value.
                a->decode[i] = v < -32767 ? static_cast<ASFixed>(0x80000000u)
                                          : (v >= 32768 ? 0x7FFFFFFF : v * 65536);
            }
        }
    }
    CosObj intent = CosDictGetKeyString(image, "Intent");
    if (CosObjGetType(intent) == CosNull)
        intent = CosDictGetKeyString(image, "KRVS_RI");
    a->intent = CosObjGetType(intent) == CosName ? CosNameValue(intent) : ASAtomNull;
    // These keys are read for XObjects alone; for an inline image the fields keep the null objects
    // set at the start.
    if (!inl) {
        a->opi = CosDictGetKeyString(image, "OPI");
        a->mask = CosDictGetKeyString(image, "Mask");
        a->softMask = CosDictGetKeyString(image, "SMask");
        a->alternates = CosDictGetKeyString(image, "Alternates");
        a->filter = CosDictGetKeyString(image, "Filter");
        a->decodeParms = CosDictGetKeyString(image, "DecodeParms");
    }
    if (ok && !a->imageMask && a->colorSpaceAtom != ASAtomNull &&
        !isDeviceName(a->colorSpaceAtom) && CosObjGetType(a->colorSpace) == CosName) {
        // The second resources take precedence over the first, and the first entry that is not
        // null ends the search. A name found in neither stays in the record as it is.
        for (CosObj res : {res2, res1}) {
            if (CosObjGetType(res) != CosDict)
                continue;
            CosObj csd = CosDictGetKeyString(res, "ColorSpace");
            if (CosObjGetType(csd) != CosDict)
                continue;
            CosObj v = CosDictGet(csd, a->colorSpaceAtom);
            if (CosObjGetType(v) != CosNull) {
                a->colorSpace = v;
                // When the entry is itself a name, the atom follows it, say from CS0 to DeviceRGB.
                // For an array the atom keeps the resource name and the component count comes from
                // the array.
                if (CosObjGetType(v) == CosName)
                    a->colorSpaceAtom = CosNameValue(v);
                break;
            }
        }
    }
    if (ok) {
        const int comps = a->imageMask ? 1 : pdfImageComponents(a->colorSpaceAtom, a->colorSpace);
        // Sizes come from the file: refuse what would not fit the record's 32-bit length.
        if (a->width < 0 || a->height < 0 || a->width > kMaxImageSide ||
            a->height > kMaxImageSide || a->bits < 0 || a->bits > 32) {
            a->length = 0;
            return false;
        }
        // Each row is padded to whole bytes: 10 pixels of a 1 bit mask give (10 + 7) / 8 = 2
        // bytes, and 10 pixels of 8 bit RGB give 247 / 8 = 30.
        const unsigned long long row =
            (static_cast<unsigned long long>(comps) * a->width * a->bits + 7) / 8;
        const unsigned long long total = row * static_cast<unsigned long long>(a->height);
        // The side limit alone is not enough: 65536 by 65536 pixels of 8 bit gray make 4294967296
        // bytes, one more than 32 bits can hold.
        if (total > 0xFFFFFFFFull) {
            a->length = 0;
            return false;
        }
        a->length = static_cast<ASUns32>(total);
    }
    return ok;
}

ASAtom pdfSpelledOutSpaceName(ASAtom name) {
    return spelledFrom(name, 0, kDeviceAbbreviations);
}

// For example, [/I /RGB 255 table] becomes [/Indexed /DeviceRGB 255 table]. A name that needs no
// change is returned as the same object, while an array always yields a new one.
CosObj pdfSpelledOutColorSpace(CosDoc doc, CosObj space, CosObj resources, CosObj pageResources) {
    if (CosObjGetType(space) == CosName) {
        const ASAtom full = pdfSpelledOutSpaceName(CosNameValue(space));
        return full == CosNameValue(space) ? space : CosNewName(doc, false, full);
    }
    if (CosObjGetType(space) != CosArray)
        return space;
    const int n = CosArrayLength(space);
    CosObj out = CosNewArray(doc, false, n);
    // Only an Indexed array has a base; a colorant's name stays as it is.
    const bool indexed = n > 0 && (pdfNameIs(CosArrayGet(space, 0), "I") ||
                                   pdfNameIs(CosArrayGet(space, 0), "Indexed"));
    for (int i = 0; i < n; ++i) {
        CosObj e = CosArrayGet(space, i);
        if (indexed && i < 2 && abbreviatedSpaceName(e)) {
            e = CosNewName(doc, false, spelledFrom(CosNameValue(e), 0, kSpaceAbbreviations));
        } else if (indexed && i == 1 && CosObjGetType(e) == CosName &&
                   !isDeviceName(CosNameValue(e))) {
            // A base named in the resources has no name outside the content: its space goes in.
            for (CosObj res : {resources, pageResources}) {
                // Null resources are allowed: the type tests skip them, and a base that is found
                // nowhere keeps its name.
                CosObj dict =
                    CosObjGetType(res) == CosDict ? pdfDictGet(res, "ColorSpace") : CosNewNull();
                CosObj named = CosObjGetType(dict) == CosDict ? CosDictGet(dict, CosNameValue(e))
                                                              : CosNewNull();
                if (CosObjGetType(named) != CosNull) {
                    e = pdfCloneObject(doc, named);
                    break;
                }
            }
        }
        CosArrayPut(out, i, e);
    }
    return out;
}

// Updates the atom and the object together, because the dictionary writer takes the atom whenever
// it is set.
void pdfSpellOutImageRecord(CosDoc doc, ImageAttrs* a, CosObj resources, CosObj pageResources) {
    a->colorSpaceAtom = pdfSpelledOutSpaceName(a->colorSpaceAtom);
    a->colorSpace = pdfSpelledOutColorSpace(doc, a->colorSpace, resources, pageResources);
    if (CosObjGetType(a->filter) == CosName) {
        a->filter = CosNewName(doc, false, spelledFilter(CosNameValue(a->filter)));
    } else if (CosObjGetType(a->filter) == CosArray) {
        const int n = CosArrayLength(a->filter);
        CosObj out = CosNewArray(doc, false, n);
        // The order of the filters is kept, as it is the order of decoding; entries that are not
        // names pass through.
        for (int i = 0; i < n; ++i) {
            CosObj e = CosArrayGet(a->filter, i);
            CosArrayPut(out, i,
                        CosObjGetType(e) == CosName
                            ? CosNewName(doc, false, spelledFilter(CosNameValue(e)))
                            : e);
        }
        a->filter = out;
    }
}

// Builds a direct dictionary that the caller has to place. The component count serves to size
// Decode, and the record's decodeParms are not written.
CosObj pdfNewImageDict(CosDoc doc, const ImageAttrs* a, ASAtom name, int components,
                       ImageFilter filter) {
    const bool withFilter = filter == ImageFilter::Translated;
    auto nameObj = [doc](const char* t) { return CosNewName(doc, false, ASAtomFromString(t)); };
    CosObj d = CosNewDict(doc, false, 12);
    CosDictPutKeyString(d, "Type", nameObj("XObject"));
    CosDictPutKeyString(d, "Subtype", nameObj("Image"));
    if (name != ASAtomNull)
        CosDictPutKeyString(d, "Name", CosNewName(doc, false, name));
    CosDictPutKeyString(d, "Width", CosNewInteger(doc, false, a->width));
    CosDictPutKeyString(d, "Height", CosNewInteger(doc, false, a->height));
    CosDictPutKeyString(d, "BitsPerComponent", CosNewInteger(doc, false, a->bits));
    if (a->imageMask) {
        CosDictPutKeyString(d, "ImageMask", CosNewBoolean(doc, false, true));
        // A stencil mask carries no ColorSpace and has one component, so its Decode gets two
        // numbers whatever count was passed.
        components = 1;
    } else if (a->colorSpaceAtom != ASAtomNull) {
        CosDictPutKeyString(d, "ColorSpace",
                            CosNewName(doc, false, pdfSpelledOutSpaceName(a->colorSpaceAtom)));
    } else {
        // An inline image's array may abbreviate its family and base, which no XObject may.
        CosObj space = a->colorSpace;
        // No resources are at hand here, so a base named in them would stay a bare name. Running
        // pdfSpellOutImageRecord beforehand puts the space itself in.
        if (CosObjGetType(space) == CosArray && CosArrayLength(space) > 1 &&
            (pdfNameIs(CosArrayGet(space, 0), "I") ||
             (pdfNameIs(CosArrayGet(space, 0), "Indexed") &&
              abbreviatedSpaceName(CosArrayGet(space, 1)))))
            space = pdfSpelledOutColorSpace(doc, space, CosNewNull(), CosNewNull());
        CosDictPutKeyString(d, "ColorSpace", pdfCopyObject(doc, space));
    }
    if (a->hasDecode) {
        // Two numbers for each component, 8 for CMYK, capped at the size of the record's array.
        const int n = std::min(2 * components, 64);
        CosObj dec = CosNewArray(doc, false, n);
        for (int i = 0; i < n; ++i)
            CosArrayPut(dec, i, CosNewFixed(doc, false, a->decode[i]));
        CosDictPutKeyString(d, "Decode", dec);
    }
    if (a->interpolate)
        CosDictPutKeyString(d, "Interpolate", CosNewBoolean(doc, false, true));
    if (a->intent != ASAtomNull && !a->imageMask && !atomIs(a->colorSpaceAtom, "DeviceCMYK") &&
        !atomIs(a->colorSpaceAtom, "DeviceRGB") && !atomIs(a->colorSpaceAtom, "DeviceGray"))
        CosDictPutKeyString(d, "Intent", CosNewName(doc, false, a->intent));
    if (withFilter) {
        if (CosObjGetType(a->filter) == CosName) {
            const ASAtom f = translateFilter(CosNameValue(a->filter));
            // A filter without a translation leaves the dictionary with no Filter key.
            if (f != ASAtomNull)
                CosDictPutKeyString(d, "Filter", CosNewName(doc, false, f));
        } else if (CosObjGetType(a->filter) == CosArray && CosArrayLength(a->filter) <= 2) {
            // Two slots suffice because longer filter arrays are left out by the test above.
            ASAtom kept[2];
            int n = 0;
            for (int i = 0; i < CosArrayLength(a->filter); ++i) {
                CosObj e = CosArrayGet(a->filter, i);
                const ASAtom f =
                    CosObjGetType(e) == CosName ? translateFilter(CosNameValue(e)) : ASAtomNull;
                if (f != ASAtomNull)
                    kept[n++] = f;
            }
            // Filters that translate to the same one are written once: [/FlateDecode /DCTDecode]
            // becomes the single name FlateDecode, whereas [/ASCII85Decode /DCTDecode] stays a
            // pair, ASCII85Decode then FlateDecode.
            if (n == 1 || (n == 2 && kept[0] == kept[1])) {
                CosDictPutKeyString(d, "Filter", CosNewName(doc, false, kept[0]));
            } else if (n == 2) {
                CosObj arr = CosNewArray(doc, false, 2);
                CosArrayPut(arr, 0, CosNewName(doc, false, kept[0]));
                CosArrayPut(arr, 1, CosNewName(doc, false, kept[1]));
                CosDictPutKeyString(d, "Filter", arr);
            }
        }
    }
    const struct {
        const char* key;
        CosObj obj;
    } extras[] = {
        {"OPI", a->opi}, {"Mask", a->mask}, {"SMask", a->softMask}, {"Alternates", a->alternates}};
    for (const auto& e : extras)
        if (CosObjGetType(e.obj) != CosNull)
            CosDictPutKeyString(d, e.key, pdfCopyObject(doc, e.obj));
    return d;
}

// The data must be plain samples, as they are encoded as ASCII85 here whatever filter the record
// names. Each failure returns 0 before the buffer is touched.
size_t pdfWriteInlineImage(const ImageAttrs* a, int components, DecodeValues decodeValues,
                           const unsigned char* data, size_t dataSize, char* buffer, size_t size) {
    if (dataSize < a->length)
        return 0;
    // ASCII85 turns 4 bytes into 5, and the 8192 leaves room for the header: a length of 1000
    // gives 1250 + 8192 = 9442, so the buffer needs at least 9443 bytes.
    const size_t bound = static_cast<size_t>(a->length / 4) * 5 + 8192;
    // The second test also keeps the unsigned subtraction further down from wrapping below zero.
    if (size <= bound || size < ascii85EncodedBound(a->length, 60) + 1024)
        return 0;
    std::string head;
    char line[128];
    std::snprintf(line, sizeof line, "BI\n/W %d /H %d\n/BPC %d\n", a->width, a->height, a->bits);
    head += line;
    if (a->imageMask) {
        head += "/IM true\n";
        components = 1;
    } else if (atomIs(a->colorSpaceAtom, "DeviceCMYK") || atomIs(a->colorSpaceAtom, "CMYK")) {
        head += "/CS /CMYK\n";
    } else if (atomIs(a->colorSpaceAtom, "DeviceRGB") || atomIs(a->colorSpaceAtom, "RGB")) {
        head += "/CS /RGB\n";
    } else if (atomIs(a->colorSpaceAtom, "DeviceGray") || atomIs(a->colorSpaceAtom, "G")) {
        head += "/CS /G\n";
    } else if (a->colorSpaceAtom != ASAtomNull) {
        // Any other name is written as it stands, so it has to be defined in the resources of the
        // content that receives the text.
        const char* n = pdfNameString(a->colorSpaceAtom);
        head += "/CS /";
        head += n ? n : "";
        head += "\n";
    } else {
        // A space without a name is written out in full; if the object writer returns 0, the whole
        // image is given up.
        std::string cs(4096, '\0');
        const size_t n = pdfWriteObject(a->colorSpace, cs.data(), cs.size());
        if (n == 0)
            return 0;
        head += "/CS " + cs.substr(0, n) + "\n";
    }
    if (a->intent != ASAtomNull) {
        const char* t = ASAtomGetString(a->intent);
        head += "/Intent /";
        head += t ? t : "";
        head += "\n";
    }
    if (a->hasDecode) {
        head += "/D [ ";
        const int n = std::min(2 * components, 64);
        for (int i = 0; i < n; ++i) {
            if (decodeValues == DecodeValues::Integers) {
                // Adding 32768, half of 1.0, before the shift rounds to the nearest integer: 0.5
                // becomes 1 and 0.25 becomes 0.
                std::snprintf(line, sizeof line, "%d ", (a->decode[i] + 32768) >> 16);
            } else {
                ASFixedToCString(a->decode[i], line, sizeof line, 3);
                std::strcat(line, " ");
            }
            head += line;
        }
        head += "]\n";
    }
    head += "/F [/ASCII85Decode]\nID\n";
    // The header's real size is known now, so it is checked against what the encoded data leave
    // over. The 16 spare bytes cover the tail, which takes 7 with its terminating zero.
    if (head.size() + 16 >= size - ascii85EncodedBound(a->length, 60))
        return 0;
    std::memcpy(buffer, head.data(), head.size());
    size_t pos = head.size();
    pos += ascii85Encode(a->length, data, buffer + pos, 60);
    const char tail[] = "~>\nEI\n";
    // The terminating zero is copied too, so the buffer can be used as a C string, but the
    // returned length leaves it out.
    std::memcpy(buffer + pos, tail, sizeof tail);
    return pos + sizeof tail - 1;
}

// The device branches serve records that carry an atom and a null object. When the object is set,
// even to a device name, the colour space class reads it. For a mask, out is left untouched.
bool pdfImageColorSpace(const ImageAttrs& attrs, PDFCSpace& out) {
    if (attrs.imageMask)
        return false;
    // An array space leaves the name unset; the host refuses to spell the null atom.
    const char* n =
        attrs.colorSpaceAtom != ASAtomNull ? ASAtomGetString(attrs.colorSpaceAtom) : nullptr;
    const std::string name = n ? n : "";
    if (CosObjGetType(attrs.colorSpace) == CosNull && (name == "G" || name == "DeviceGray"))
        out.setDeviceSpace(PDFCSpace::kDeviceGray);
    else if (CosObjGetType(attrs.colorSpace) == CosNull && (name == "RGB" || name == "DeviceRGB"))
        out.setDeviceSpace(PDFCSpace::kDeviceRGB);
    else if (CosObjGetType(attrs.colorSpace) == CosNull && (name == "CMYK" || name == "DeviceCMYK"))
        out.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    else
        out.read(attrs.colorSpaceAtom, attrs.colorSpace);
    return out.kind() != PDFCSpace::kUnset;
}
