// The private data of forms: printer's mark descriptions of imposition software, the tools'
// KRVS_Tools entries, tags and barcode data.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"

namespace {

bool isDict(CosObj obj) {
    return CosObjGetType(obj) == CosDict;
}

// Follows the keys through dictionaries; the null object when a step is missing.
CosObj path(CosObj obj, std::initializer_list<const char*> keys) {
    // The type is checked before each step, so a scalar in the middle of the chain ends the walk
    // with null. The last value is returned unchecked, and callers test its type themselves.
    for (const char* k : keys) {
        if (!pdfIsDictOrStream(obj))
            return CosNewNull();
        obj = pdfDictGet(obj, k);
    }
    return obj;
}

// A string's bytes, cut to the buffer; false for anything but a string.
bool copyString(CosObj s, char* buffer, size_t size) {
    if (CosObjGetType(s) != CosString)
        return false;
    // A null buffer turns the call into a plain test for a string.
    if (buffer && size > 0) {
        ASTArraySize n = 0;
        const char* t = CosStringValue(s, &n);
        // One byte is kept back for the terminator: a 20-byte string in an 8-byte buffer gives 7
        // bytes and the zero.
        const size_t m = std::min(static_cast<size_t>(n), size - 1);
        std::memcpy(buffer, t, m);
        buffer[m] = 0;
    }
    return true;
}

// The mark description D: the combined mark's nested VendraMarkInfo, else its Private.
CosObj markDescription(CosObj obj) {
    CosObj pi = pdfDictGet(obj, "PieceInfo");
    if (!isDict(pi))
        return CosNewNull();
    CosObj info = CosDictGetKeyString(pi, "KRVS_CombiMarkInfo");
    // The combined mark's record wins when a form carries both. The single mark's record is read
    // only when the first is no dictionary.
    if (!isDict(info))
        info = CosDictGetKeyString(pi, "KRVS_VendraMarkInfo");
    if (!isDict(info))
        return CosNewNull();
    CosObj p = CosDictGetKeyString(info, "Private");
    if (!isDict(p))
        return CosNewNull();
    CosObj nested = CosDictGetKeyString(p, "VendraMarkInfo");
    return isDict(nested) ? nested : p;
}

// Returns whatever the entry holds, so callers check isDict before they read from it. Nothing is
// created here, which is why the setters use this one when they remove an entry.
CosObj tools(CosObj obj) {
    return pdfDictGet(obj, "KRVS_Tools");
}

// Used by the setters just before they put a value, as the record may not exist yet.
CosObj toolsForWriting(CosObj obj) {
    return pdfToolsRecordMade(CosObjGetDoc(obj), obj, {.indirect = true, .sizeHint = 1});
}

// Looks at the first occurrence of key, skips digits that follow it directly and reads the number
// after the equals sign. "BCXOri12=2" gives 2. A missing key, a missing equals sign or an
// unreadable number gives 0.
int originCode(const char* text, const char* key) {
    const char* at = std::strstr(text, key);
    if (!at)
        return 0;
    at += std::strlen(key);
    while (*at >= '0' && *at <= '9')
        ++at;
    int v = 0;
    if (*at == '=')
        std::sscanf(at + 1, "%d", &v);
    return v;
}

} // namespace

// ---- printer's marks ----

bool PDFXObject::isCombiMark() {
    return isDict(path(object_, {"PieceInfo", "KRVS_CombiMarkInfo"}));
}

// Starts from a default for the kind of record, 1 for a combined mark and 10 for a single one, and
// refines it from the description's names. 0 means that the form has no mark record at all.
int PDFXObject::getMarkType(ASBool* inspection) {
    // Cleared before anything else because several returns below leave without reaching
    // InspectionControl.
    if (inspection)
        *inspection = 0;
    CosObj pi = pdfIsDictOrStream(object_) ? pdfDictGet(object_, "PieceInfo") : CosNewNull();
    if (!isDict(pi))
        return 0;
    CosObj info = CosDictGetKeyString(pi, "KRVS_CombiMarkInfo");
    const bool combi = isDict(info);
    int kind = 1;
    if (!combi) {
        info = CosDictGetKeyString(pi, "KRVS_VendraMarkInfo");
        if (!isDict(info))
            return 0;
        kind = 10;
    }
    CosObj p = CosDictGetKeyString(info, "Private");
    // Unlike markDescription, this does not fall back on Private for a combined mark. Without a
    // nested VendraMarkInfo there is no description, and the result stays 1.
    CosObj d = combi && isDict(p) ? CosDictGetKeyString(p, "VendraMarkInfo") : p;
    if (!isDict(d))
        return kind;
    static const struct {
        const char* name;
        int kind;
    } kSubTypes[] = {{"RegisterMark", 4}, {"ScavangerMark", 5},   {"ColorControlMark", 1},
                     {"TextMark", 6},     {"TextMarkStatic", 11}, {"PlateControlMark", 9},
                     {"BarcodeMark", 8}},
      kCreation[] = {
          {"ColorStrip", 2}, {"MarkImport", 7}, {"ColorControl", 3}, {"ColorControlSpecial", 3}};
    CosObj st = CosDictGetKeyString(d, "SubType");
    // CreationType counts only when SubType is a name that the first table does not list. SubType
    // TextMark gives 6 whatever CreationType says; an unlisted SubType with CreationType
    // MarkImport gives 7. Without a SubType name the default stands.
    if (CosObjGetType(st) == CosName) {
        bool found = false;
        for (const auto& e : kSubTypes)
            if (pdfNameIs(st, e.name)) {
                kind = e.kind;
                found = true;
                break;
            }
        CosObj ct = CosDictGetKeyString(d, "CreationType");
        if (!found && CosObjGetType(ct) == CosName)
            for (const auto& e : kCreation)
                if (pdfNameIs(ct, e.name)) {
                    kind = e.kind;
                    break;
                }
    }
    if (inspection) {
        CosObj ic = CosDictGetKeyString(d, "InspectionControl");
        *inspection = CosObjGetType(ic) == CosBoolean && CosBooleanValue(ic);
    }
    return kind;
}

// Plate gives 1, Proof gives 2 and any other name 0. The description comes from markDescription,
// so combined marks are covered too.
int PDFXObject::getMarkIntent() {
    CosObj d = markDescription(object_);
    CosObj intent = isDict(d) ? CosDictGetKeyString(d, "Intent") : CosNewNull();
    return pdfNameIs(intent, "Plate") ? 1 : pdfNameIs(intent, "Proof") ? 2 : 0;
}

// Reads the single mark's record only; a combined mark's nested description is not consulted.
// Center gives 1, RightAlign 2 and any other name 0.
int PDFXObject::getMarkAlignment() {
    CosObj a = path(object_, {"PieceInfo", "KRVS_VendraMarkInfo", "Private", "AlignmentType"});
    return pdfNameIs(a, "Center") ? 1 : pdfNameIs(a, "RightAlign") ? 2 : 0;
}

bool PDFXObject::isOnPaperOnly() {
    CosObj v = path(object_, {"PieceInfo", "KRVS_VendraMarkInfo", "Private", "OnPaperOnly"});
    return CosObjGetType(v) == CosBoolean && CosBooleanValue(v);
}

bool PDFXObject::getZEZVersion(char* buffer, size_t size) {
    // Emptied first so that the caller finds a terminated string even when the result is false.
    // With a null buffer the call just tells whether a version string exists.
    if (buffer && size > 0)
        buffer[0] = 0;
    CosObj d = markDescription(object_);
    return isDict(d) && copyString(CosDictGetKeyString(d, "ZEZVersion"), buffer, size);
}

bool PDFXObject::isRasterImageForm() {
    if (!pdfIsDictOrStream(object_) || !pdfNameIs(pdfDictGet(object_, "Subtype"), "Form"))
        return false;
    CosObj pi = pdfDictGet(object_, "PieceInfo");
    if (!isDict(pi))
        return false;
    CosObj dira = CosDictGetKeyString(pi, "DIRA_RasterImage");
    // A DIRA_RasterImage dictionary decides alone: both returns inside this block leave without a
    // look at KRVS_RasterImage.
    if (isDict(dira)) {
        CosObj attrs = path(dira, {"Private", "Attributes"});
        if (!isDict(attrs))
            return true;
        // Missing values count in favour of a raster image, and only explicit ones rule it out.
        // BitsPerSample 8 gives false, and so does IsAMScreened false with 1 bit; with neither
        // entry the result is true.
        CosObj bits = CosDictGetKeyString(attrs, "BitsPerSample");
        if (CosObjGetType(bits) == CosInteger && CosIntegerValue(bits) != 1)
            return false;
        CosObj screened = CosDictGetKeyString(attrs, "IsAMScreened");
        return !(CosObjGetType(screened) == CosBoolean && !CosBooleanValue(screened));
    }
    // The presence of the key is enough; its value is not examined.
    return CosDictKnownKeyString(pi, "KRVS_RasterImage");
}

bool PDFXObject::getColorControlName(char* buffer, size_t size) {
    if (buffer && size > 0)
        buffer[0] = 0;
    CosObj p = path(object_, {"PieceInfo", "KRVS_CombiMarkInfo", "Private"});
    // The name is cut to 255 bytes and the terminator even when the buffer is larger.
    return isDict(p) && copyString(CosDictGetKeyString(p, "CIP3_ColorControlName"), buffer,
                                   std::min<size_t>(size, 256));
}

CosObj PDFXObject::getMarkProcessColors(CosObj* spots, ASBool flags[4]) {
    // Both outputs get a defined value before the first return, so callers may read them for a
    // form without a mark record. The flags stand in the order Cyan, Magenta, Yellow, Black.
    std::fill(flags, flags + 4, 0);
    *spots = CosNewNull();
    CosObj p = path(object_, {"PieceInfo", "KRVS_CombiMarkInfo", "Private"});
    if (!isDict(p))
        return *spots;
    CosObj process = CosDictGetKeyString(p, "MarkProcessColors");
    if (CosObjGetType(process) == CosArray) {
        static const char* const kNames[] = {"Cyan", "Magenta", "Yellow", "Black"};
        // The elements of an array are read from the entry's key here, not from its value. Names
        // other than the four are passed over.
        for (const PDFEntry& e : pdfEntries(process))
            for (int c = 0; c < 4; ++c)
                if (pdfNameIs(e.key, kNames[c]))
                    flags[c] = 1;
    }
    *spots = CosDictGetKeyString(p, "MarkSpotColors");
    // Returned as stored, with no type check, so a caller has to test for an array before it
    // indexes the result, as matchMarkColors does.
    return *spots;
}

// Adds the member streams of a combined mark to the caller's set, without names. The result counts
// the members that the set took in this call, not the size of the set or of the array.
int PDFXObject::collectCombiMarks(PDFObjSet& set) {
    CosObj members =
        path(object_, {"PieceInfo", "KRVS_CombiMarkInfo", "Private", "CombiMarkArray"});
    if (CosObjGetType(members) != CosArray)
        return 0;
    int added = 0;
    for (const PDFEntry& e : pdfEntries(members))
        if (CosObjGetType(e.key) == CosStream &&
            set.add(ASAtomNull, e.key, PDFObjSet::Duplicates::Appended))
            ++added;
    return added;
}

bool PDFXObject::matchMarkColors(const ASBool sheet[4], const ASAtom* names, int count,
                                 int* missingOut, int* extraOut) {
    // In the names list and among the mark's spot names, process colours go by these one-letter
    // names, Black as B. The long names are handled in getMarkProcessColors.
    const ASAtom shortAtoms[4] = {ASAtomFromString("C"), ASAtomFromString("M"),
                                  ASAtomFromString("Y"), ASAtomFromString("B")};
    int missing = 0;
    ASBool mark[4];
    CosObj spots;
    getMarkProcessColors(&spots, mark);
    ASAtom spotNames[32];
    int n = 0;
    if (CosObjGetType(spots) == CosArray) {
        // The local array holds 32 names, so spot colours after the 32nd take no part in the
        // comparison.
        n = std::min<int>(CosArrayLength(spots), 32);
        for (int i = 0; i < n; ++i) {
            CosObj e = CosArrayGet(spots, i);
            // An element that is not a name still takes its place as a null atom, and so it is
            // still counted in n.
            spotNames[i] = CosObjGetType(e) == CosName ? CosNameValue(e) : ASAtomNull;
            // A process colour may be listed among the spots. A spot named C sets the mark's Cyan
            // flag if the sheet prints Cyan, which keeps the channel loop below from reporting
            // Cyan as missing.
            for (int c = 0; c < 4; ++c)
                if (spotNames[i] == shortAtoms[c] && sheet[c])
                    mark[c] = 1;
        }
    }
    int byProcess = 0;
    for (int j = 0; j < count; ++j) {
        // Each name is first sought among the mark's spots and then, as a one-letter name, among
        // its process flags. Only a name found in neither is missing.
        if (std::find(spotNames, spotNames + n, names[j]) != spotNames + n)
            continue;
        bool matched = false;
        for (int c = 0; c < 4 && !matched; ++c)
            if (names[j] == shortAtoms[c] && mark[c])
                matched = true;
        if (matched)
            ++byProcess;
        else
            ++missing;
    }
    // Since count is the sum of names found as spots, byProcess and missing, this reduces to n
    // less the names found as spots. With 3 spots and 2 names, of which one is a spot and one is
    // missing, it gives 1 - 2 + 0 + 3 = 2.
    int extra = missing - count + byProcess + n;
    // The channels are compared last because they add to both totals, and the formula above needs
    // missing to count names alone.
    for (int c = 0; c < 4; ++c) {
        if (sheet[c] && !mark[c])
            ++missing;
        else if (!sheet[c] && mark[c])
            ++extra;
    }
    if (missingOut)
        *missingOut = missing;
    if (extraOut)
        *extraOut = extra;
    return missing == 0 && extra == 0;
}

// Carries the font details kept in the mark's private data over to the form's fonts, matched by
// resource name. Nothing happens unless PieceInfo, Resources and FontInfo are all dictionaries.
void PDFXObject::attachMarkFontInfo() {
    CosObj pi = pdfDictGet(object_, "PieceInfo");
    CosObj res = pdfDictGet(object_, "Resources");
    CosObj fontInfo = path(pi, {"KRVS_VendraMarkInfo", "Private", "FontInfo"});
    if (!isDict(pi) || !isDict(res) || !isDict(fontInfo))
        return;
    PDFObjSet fonts(ASAtomFromString("Font"), 10);
    fonts.readCategory(res);
    CosDoc doc = CosObjGetDoc(object_);
    for (int i = 0; i < fonts.count(); ++i) {
        PDFResObj* f = fonts.at(i);
        CosObj info = CosDictGet(fontInfo, f->name());
        // Fonts without an entry in FontInfo stay as they are and are not copied.
        if (CosObjGetType(info) == CosNull)
            continue;
        // The entry goes into a copy of the font dictionary, so other users of the original font
        // do not receive it. The references are then moved to the copy.
        CosObj copy = pdfCopyDict(doc, f->object());
        f->setObject(copy);
        f->replaceInParents(copy);
        CosDictPutKeyString(copy, "VendraInfo", pdfCopyObject(doc, info));
    }
}

// ---- tool data, tags and barcodes ----

CosObj pdfGetBarcodeDict(CosObj obj, CosObj* holderOut) {
    // The tools record comes first and the single mark's Private second. The steps are written out
    // instead of using path because the caller may want the dictionary that holds Barcode as well.
    CosObj holder = pdfIsDictOrStream(obj) ? pdfDictGet(obj, "KRVS_Tools") : CosNewNull();
    CosObj b = isDict(holder) ? CosDictGetKeyString(holder, "Barcode") : CosNewNull();
    if (!isDict(b)) {
        holder = pdfIsDictOrStream(obj) ? pdfDictGet(obj, "PieceInfo") : CosNewNull();
        if (isDict(holder)) {
            holder = CosDictGetKeyString(holder, "KRVS_VendraMarkInfo");
            if (isDict(holder)) {
                holder = CosDictGetKeyString(holder, "Private");
                if (isDict(holder))
                    b = CosDictGetKeyString(holder, "Barcode");
            }
        }
    }
    // The holder is meaningful only when the result is a dictionary. After a failed search it is
    // simply the last object reached, of any type.
    if (holderOut)
        *holderOut = holder;
    return b;
}

bool PDFXObject::getBarcodeOrigin(int* x, int* y) {
    // On false x and y stay untouched, which getBarcodeAnchor relies on for its presets. A barcode
    // without a Data stream gives true with both codes 0.
    CosObj b = pdfGetBarcodeDict(object_, nullptr);
    if (!isDict(b))
        return false;
    *x = *y = 0;
    CosObj data = CosDictGetKeyString(b, "Data");
    if (CosObjGetType(data) == CosStream) {
        std::vector<char> text;
        // At most 8191 bytes are read. The zero added after them ends the text for the string
        // search in originCode.
        pdfReadStreamData(data, text, 8191);
        text.push_back(0);
        *x = originCode(text.data(), "BCXOri");
        *y = originCode(text.data(), "BCYOri");
    }
    return true;
}

bool PDFXObject::getBarcodeAnchor(double* x, double* y) {
    double box[4];
    if (isPostScript() || !getBBox(box))
        return false;
    // Code 1 means the middle, so a form without a barcode is anchored at the centre of its box.
    // The result of the next call can therefore be ignored.
    int cx = 1, cy = 1;
    getBarcodeOrigin(&cx, &cy);
    // Code 0 lies a fifth of the way in from the low edge, 2 a fifth in from the high edge, and
    // any other code in the middle. An edge pair of 0 and 100 gives 20, 80 and 50.
    auto at = [](int code, double lo, double hi) {
        return code == 0 ? 0.8 * lo + 0.2 * hi : code == 2 ? 0.2 * lo + 0.8 * hi : 0.5 * (lo + hi);
    };
    const double px = at(cx, box[0], box[2]), py = at(cy, box[1], box[3]);
    // The point is still in the form's own space, like the box. The matrix takes it to the space
    // in which the form is placed.
    double m[6];
    getMatrix(m);
    *x = m[0] * px + m[2] * py + m[4];
    *y = m[1] * px + m[3] * py + m[5];
    return true;
}

// True means that a barcode dictionary exists, even if no replacement text was found; the buffer
// is then an empty string. The text beside the barcode has precedence over Replacer inside it.
bool PDFXObject::getReplacer(char* buffer, size_t size) {
    if (buffer && size > 0)
        buffer[0] = 0;
    CosObj holder;
    CosObj b = pdfGetBarcodeDict(object_, &holder);
    if (!isDict(b))
        return false;
    if (buffer) {
        CosObj text =
            isDict(holder) ? CosDictGetKeyString(holder, "BarcodeMarkReplacer") : CosNewNull();
        if (CosObjGetType(text) != CosString)
            text = CosDictGetKeyString(b, "Replacer");
        copyString(text, buffer, size);
    }
    return true;
}

bool PDFXObject::setReplacer(const char* bytes, int length) {
    // Writes to the mark's Private if there is one, else to the tools record. If neither exists
    // the call returns false and creates nothing.
    CosObj holder = path(object_, {"PieceInfo", "KRVS_VendraMarkInfo", "Private"});
    if (!isDict(holder))
        holder = pdfIsDictOrStream(object_) ? tools(object_) : CosNewNull();
    if (!isDict(holder) || length < 0)
        return false;
    CosDictPutKeyString(holder, "BarcodeMarkReplacer",
                        CosNewString(CosObjGetDoc(object_), false, bytes, length));
    return true;
}

bool pdfGetTagName(CosObj obj, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    buffer[0] = 0;
    CosObj n = path(obj, {"PieceInfo", "KRVS_Tag", "Private", "Name"});
    // A tag name that does not fit is cut by snprintf and still terminated.
    if (CosObjGetType(n) == CosName)
        std::snprintf(buffer, size, "%s", ASAtomGetString(CosNameValue(n)));
    if (!buffer[0]) {
        CosObj b = pdfGetBarcodeDict(obj, nullptr);
        CosObj type = isDict(b) ? CosDictGetKeyString(b, "Type") : CosNewNull();
        // An untagged object with a barcode is reported as Barcode, but only for integer types
        // below 60. A stored tag name always comes first.
        if (CosObjGetType(type) == CosInteger && CosIntegerValue(type) < 60)
            std::snprintf(buffer, size, "%s", "Barcode");
    }
    return buffer[0] != 0;
}

void pdfSetTagName(CosObj obj, const char* name) {
    CosDoc doc = CosObjGetDoc(obj);
    // A null or empty name removes the tag. PieceInfo itself stays, as other records may live in
    // it.
    if (!name || !*name) {
        CosObj pi = pdfDictGet(obj, "PieceInfo");
        if (isDict(pi))
            CosDictRemoveKeyString(pi, "KRVS_Tag");
        return;
    }
    // An existing PieceInfo is reused so that its other entries survive; anything but a dictionary
    // is replaced by a new one.
    CosObj pi = isDict(pdfDictGet(obj, "PieceInfo")) ? pdfDictGet(obj, "PieceInfo")
                                                     : CosNewDict(doc, true, 1);
    pdfDictPut(obj, "PieceInfo", pi);
    CosObj tag = pdfDictGetOrNewDict(doc, pi, ASAtomFromString("KRVS_Tag"), {.sizeHint = 1});
    const std::time_t now = std::time(nullptr);
    std::tm local;
    // If the local time cannot be had, the tag is written without touching LastModified. The
    // fields of tm count years from 1900 and months from 0, so tm_year 99 and tm_mon 0 print as
    // 199901.
    if (localtime_r(&now, &local)) {
        char stamp[64]; // room for any int the fields hold
        std::snprintf(stamp, sizeof stamp, "D:%04ld%02ld%02ld%02ld%02ld",
                      static_cast<long>(local.tm_year + 1900), static_cast<long>(local.tm_mon + 1),
                      static_cast<long>(local.tm_mday), static_cast<long>(local.tm_hour),
                      static_cast<long>(local.tm_min));
        CosDictPutKeyString(
            tag, "LastModified",
            CosNewString(doc, false, stamp, static_cast<ASTArraySize>(std::strlen(stamp))));
    }
    CosObj priv = pdfDictGetOrNewDict(doc, tag, ASAtomFromString("Private"), {.sizeHint = 1});
    CosDictPutKeyString(priv, "Name", CosNewName(doc, false, ASAtomFromString(name)));
}

bool PDFXObject::getTagName(char* buffer, size_t size) {
    return pdfGetTagName(object_, buffer, size);
}

void PDFXObject::setTagName(const char* name) {
    pdfSetTagName(object_, name);
}

// Answers for streams only; for a plain dictionary the result is the null atom even if it has the
// entry.
ASAtom PDFXObject::getAnnotType() {
    if (CosObjGetType(object_) != CosStream)
        return ASAtomNull;
    CosObj t = pdfDictGet(object_, "KRVSAnnotType");
    return CosObjGetType(t) == CosName ? CosNameValue(t) : ASAtomNull;
}

// 0 also stands for a missing or non-integer entry, so a stored 0 cannot be told from none.
ASInt32 PDFXObject::getKRVSID() {
    CosObj v = pdfIsDictOrStream(object_) ? pdfDictGet(object_, "KRVSID") : CosNewNull();
    return CosObjGetType(v) == CosInteger ? CosIntegerValue(v) : 0;
}

void PDFXObject::setKRVSID(ASInt32 id) {
    pdfDictPut(object_, "KRVSID", CosNewInteger(CosObjGetDoc(object_), false, id));
}

int PDFXObject::getToolBlendMode() {
    CosObj t = tools(object_);
    CosObj bm = isDict(t) ? CosDictGetKeyString(t, "BlendMode") : CosNewNull();
    return CosObjGetType(bm) == CosName ? blendModeFromName(ASAtomGetString(CosNameValue(bm))) : 0;
}

void PDFXObject::setToolBlendMode(int mode) {
    // Mode 0 is kept as the absence of the entry, which getToolBlendMode reads back as 0. Removal
    // does not create a tools record just to clear it.
    if (mode == 0) {
        CosObj t = tools(object_);
        if (isDict(t))
            CosDictRemoveKeyString(t, "BlendMode");
        return;
    }
    CosObj t = toolsForWriting(object_);
    CosDictPutKeyString(
        t, "BlendMode",
        CosNewName(CosObjGetDoc(object_), false, ASAtomFromString(blendModeName(mode))));
}

double PDFXObject::getToolTransparency() {
    CosObj t = tools(object_);
    CosObj v = isDict(t) ? CosDictGetKeyString(t, "Transparency") : CosNewNull();
    // A missing entry means fully opaque, matching setToolTransparency, which removes the entry
    // for opaque values.
    return CosObjGetType(v) != CosNull ? pdfGetNumber(v) : 1.0;
}

void PDFXObject::setToolTransparency(double alpha) {
    // Values from 0.99 up count as opaque: 0.995 is not stored and reads back as 1.0, while 0.98
    // is stored as a fixed-point number.
    if (alpha >= 0.99) {
        CosObj t = tools(object_);
        if (isDict(t))
            CosDictRemoveKeyString(t, "Transparency");
        return;
    }
    CosDictPutKeyString(toolsForWriting(object_), "Transparency",
                        CosNewFixed(CosObjGetDoc(object_), false, DoubleToFixed(alpha)));
}

bool PDFXObject::isMontage() {
    CosObj t = tools(object_);
    // Only the key is tested, not its text, so after setMontage with a null text the form still
    // counts as a montage.
    return isDict(t) && CosDictKnownKeyString(t, "Montage");
}

void PDFXObject::setMontage(const char* text) {
    const char* s = text ? text : "";
    CosDictPutKeyString(
        toolsForWriting(object_), "Montage",
        CosNewString(CosObjGetDoc(object_), false, s, static_cast<ASTArraySize>(std::strlen(s))));
}

bool PDFXObject::isCFF2Form() {
    CosObj t = tools(object_);
    return isDict(t) && CosDictKnownKeyString(t, "CFF2");
}

bool PDFXObject::isColorStrip() {
    CosObj t = tools(object_);
    // Unlike the Montage and CFF2 tests, this one needs the entry to be a dictionary.
    return isDict(t) && isDict(CosDictGetKeyString(t, "ColorStrip"));
}
