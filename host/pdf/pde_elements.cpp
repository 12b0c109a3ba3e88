// Entries of the "PDFEditRead", "PDFEditWrite" and "PagePDEContent" tables the plug-in uses:
// image elements over image XObjects with their colour spaces, fonts over font dictionaries,
// and a page's content record.
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/content_lexer.h"
#include "pdf/cos_doc.h"

// Hands out counted handles for images, colour spaces, fonts and page contents, each a snapshot of
// values read from the document's objects at creation. Handles are entered in live(), and the
// entries look a pointer up there before reading through it, so a stale handle is refused rather
// than followed. PDEAcquire and PDERelease move the count, and the last release deletes the
// object. Page contents differ: pageContents() shares one record per page, and it goes back
// through PDPageReleasePDEContent.
struct _t_PDEObject {
    // There is no virtual destructor, so this tag tells destroy which type to delete and check
    // which cast is valid.
    enum Kind { Image, ColorSpace, Font, Content } kind;
    // Starts at 1, the reference that belongs to whoever created the object.
    int refs = 1;
};

struct _t_PDEColorSpace : _t_PDEObject {
    CosObj obj;
    ASAtom family = ASAtomNull;
    // Stays 0 for families whose component count is not known.
    ASInt32 comps = 0;
};

struct _t_PDEImage : _t_PDEObject {
    CosObj obj;
    PDEImageAttrs attrs{};
    // The image holds one reference to its colour space and gives it back in destroy. Null for
    // masks and for images that name no colour space.
    _t_PDEColorSpace* space = nullptr;
};

struct _t_PDEFont : _t_PDEObject {
    CosObj obj;
    ASAtom baseName = ASAtomNull;
};

struct _t_PDEContent : _t_PDEObject {
    // Also the key of this record in pageContents().
    PDPage page = nullptr;
    ASUns32 flags = 0;
    CosObj resources;
};

namespace fphost {

namespace {

std::set<PDEObject>& live() {
    static std::set<PDEObject> objects;
    return objects;
}

// The map's pointers are not counted as references, so an entry must be erased when its record is
// deleted.
std::map<PDPage, _t_PDEContent*>& pageContents() {
    static std::map<PDPage, _t_PDEContent*> contents;
    return contents;
}

template <typename T>
T* track(T* obj) {
    live().insert(obj);
    return obj;
}

// Declared ahead because release and destroy call each other when an image lets go of its colour
// space.
void destroy(PDEObject o);

// The order of the tests matters: kind may be read only once the pointer is known to be live.
template <typename T>
T* check(T* obj, _t_PDEObject::Kind kind) {
    if (!obj || !live().count(obj) || obj->kind != kind)
        raise(genErrBadParm);
    return obj;
}

void release(PDEObject o) {
    if (--o->refs == 0)
        destroy(o);
}

void destroy(PDEObject o) {
    // Leaves the registry first, so the handle is already invalid while its parts are being
    // released.
    live().erase(o);
    switch (o->kind) {
    case _t_PDEObject::Image: {
        auto* img = static_cast<_t_PDEImage*>(o);
        if (img->space)
            release(img->space);
        delete img;
        break;
    }
    case _t_PDEObject::ColorSpace:
        delete static_cast<_t_PDEColorSpace*>(o);
        break;
    case _t_PDEObject::Font:
        delete static_cast<_t_PDEFont*>(o);
        break;
    case _t_PDEObject::Content:
        delete static_cast<_t_PDEContent*>(o);
        break;
    }
}

const char* nameText(CosObj n) {
    return ASAtomGetString(CosNameValue(n));
}

// Accepts a plain name or an array that starts with the family name, and gives 0 for whatever it
// cannot count. The depth limit ends a chain of ICCBased spaces whose Alternate leads back to
// itself.
ASInt32 componentsOf(CosObj cs, int depth = 0) {
    if (depth > 4)
        return 0;
    CosType t = CosObjGetType(cs);
    std::string family;
    if (t == CosName)
        family = nameText(cs);
    else if (t == CosArray && CosArrayLength(cs) > 0 &&
             CosObjGetType(CosArrayGet(cs, 0)) == CosName)
        family = nameText(CosArrayGet(cs, 0));
    // Indexed has one component per pixel whatever its base space has. The short names are the
    // abbreviations that inline images use.
    if (family == "DeviceGray" || family == "CalGray" || family == "G" || family == "Indexed" ||
        family == "I" || family == "Separation")
        return 1;
    if (family == "DeviceRGB" || family == "CalRGB" || family == "RGB" || family == "Lab")
        return 3;
    if (family == "DeviceCMYK" || family == "CMYK")
        return 4;
    // The second element of a DeviceN array lists its colorants, so its length is the count.
    if (family == "DeviceN" && CosArrayLength(cs) > 1 &&
        CosObjGetType(CosArrayGet(cs, 1)) == CosArray)
        return CosArrayLength(CosArrayGet(cs, 1));
    // The profile stream's N entry decides, and Alternate is consulted when N is not an integer.
    if (family == "ICCBased" && CosArrayLength(cs) > 1) {
        CosObj n = CosDictGetKeyString(CosArrayGet(cs, 1), "N");
        if (CosObjGetType(n) == CosInteger)
            return CosIntegerValue(n);
        return componentsOf(CosDictGetKeyString(CosArrayGet(cs, 1), "Alternate"), depth + 1);
    }
    return 0; // Pattern and unknown families
}

_t_PDEColorSpace* newSpace(CosObj cs) {
    // The inner braces set the kind and leave refs at its default of 1.
    auto* s = new _t_PDEColorSpace{{_t_PDEObject::ColorSpace}, cs, ASAtomNull, componentsOf(cs)};
    if (CosObjGetType(cs) == CosName)
        s->family = CosNameValue(cs);
    else if (CosObjGetType(cs) == CosArray && CosArrayLength(cs) > 0)
        s->family = CosNameValue(CosArrayGet(cs, 0));
    return track(s);
}

// Converts to 16.16 fixed point, so 0.5 becomes 32768. Clamping to 32767 either way keeps the
// product within 32 bits, where 40000 would overflow.
ASFixed fixedOf(CosObj n) {
    double v = CosDoubleValue(n);
    v = v > 32767 ? 32767 : v < -32767 ? -32767 : v;
    return static_cast<ASFixed>(v * 65536.0);
}

// What the page's content paints, from its operators and the XObjects they name.
ASUns32 contentFlags(PDPage page, CosObj resources) {
    CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
    // Contents may be an array whose streams split the page between any two tokens, so they are
    // joined before reading. An operand and its operator can then come from different streams.
    std::string text;
    auto append = [&](CosObj s) {
        if (CosObjGetType(s) != CosStream)
            return;
        ASStm stm = CosStreamOpenStm(s, cosOpenFiltered);
        char buf[8192];
        ASTArraySize n;
        while ((n = ASStmRead(buf, 1, sizeof buf, stm)) > 0)
            text.append(buf, static_cast<size_t>(n));
        ASStmClose(stm);
        // Keeps the last token of one stream apart from the first of the next: "Q" followed by
        // "BT" would otherwise read as "QBT".
        text += '\n';
    };
    if (CosObjGetType(contents) == CosArray)
        for (ASTArraySize i = 0; i < CosArrayLength(contents); ++i)
            append(CosArrayGet(contents, i));
    else
        append(contents);
    ASUns32 flags = 0;
    // The stream reads from text, which therefore has to stay alive and unchanged until the stream
    // is closed.
    ASStm stm = ASMemStmRdOpen(text.data(), text.size());
    // Do takes its operand before the operator, as in "/Im0 Do", so the most recent name is the
    // XObject to look up.
    std::string lastName;
    try {
        for (;;) {
            LexToken tok;
            {
                StmCursor cur(stm);
                if (!lexToken(cur, tok))
                    break;
            }
            if (tok.kind == LexToken::Name) {
                lastName = tok.text;
            } else if (tok.kind == LexToken::Keyword) {
                // The flag is set by the start of a text object, even if no text is shown inside
                // it.
                if (tok.text == "BT")
                    flags |= kPDEContentHasText;
                else if (tok.text == "sh")
                    flags |= kPDEContentHasShading;
                else if (tok.text == "BI")
                    flags |= kPDEContentHasImages;
                else if (tok.text == "Do") {
                    // Names are looked up in the page's resources and forms are not entered, so an
                    // image used inside a form sets just the forms flag.
                    CosObj xo = CosDictGetKeyString(CosDictGetKeyString(resources, "XObject"),
                                                    lastName.c_str());
                    if (CosObjGetType(xo) == CosStream) {
                        CosObj sub = CosDictGetKeyString(xo, "Subtype");
                        if (CosObjGetType(sub) == CosName)
                            flags |= !std::strcmp(nameText(sub), "Image") ? kPDEContentHasImages
                                                                          : kPDEContentHasForms;
                    }
                }
            }
        }
    } catch (...) {
        ASStmClose(stm);
        throw;
    }
    ASStmClose(stm);
    return flags;
}

} // namespace

// ---- PDFEditWrite ----

PDEImage PDEImageCreateFromCosObj(const CosObj* imageObj, const ASFixedMatrix*, PDEColorSpace,
                                  void*) {
    if (!imageObj)
        raise(genErrBadParm);
    CosObj obj = *imageObj;
    if (CosObjGetType(obj) != CosStream)
        raise(cosErrExpectedStream);
    CosObj sub = CosDictGetKeyString(obj, "Subtype");
    if (CosObjGetType(sub) != CosName || std::strcmp(nameText(sub), "Image") != 0)
        raise(genErrBadParm);
    auto* img = new _t_PDEImage{{_t_PDEObject::Image}, obj};
    // Registered before the attributes are read, so that the handler below can undo everything
    // through destroy.
    track(img);
    try {
        PDEImageAttrs& a = img->attrs;
        a.width = CosIntegerValue(CosDictGetKeyString(obj, "Width"));
        a.height = CosIntegerValue(CosDictGetKeyString(obj, "Height"));
        CosObj mask = CosDictGetKeyString(obj, "ImageMask");
        bool isMask = CosObjGetType(mask) == CosBoolean && CosBooleanValue(mask);
        CosObj bpc = CosDictGetKeyString(obj, "BitsPerComponent");
        // A mask has 1 bit per pixel whatever its dictionary says. 0 means that no integer depth
        // was given.
        a.bitsPerComponent = isMask                             ? 1
                             : CosObjGetType(bpc) == CosInteger ? CosIntegerValue(bpc)
                                                                : 0;
        CosObj interp = CosDictGetKeyString(obj, "Interpolate");
        a.flags =
            (isMask ? kPDEImageIsMask : 0) |
            (CosObjGetType(interp) == CosBoolean && CosBooleanValue(interp) ? kPDEImageInterpolate
                                                                            : 0);
        CosObj decode = CosDictGetKeyString(obj, "Decode");
        // At most 64 entries are taken. The attributes start out zeroed, so unused places read as
        // 0.
        if (CosObjGetType(decode) == CosArray)
            for (ASTArraySize i = 0; i < CosArrayLength(decode) && i < 64; ++i)
                a.decode[i] = fixedOf(CosArrayGet(decode, i));
        CosObj intent = CosDictGetKeyString(obj, "Intent");
        a.intent = CosObjGetType(intent) == CosName ? CosNameValue(intent) : ASAtomNull;
        CosObj cs = CosDictGetKeyString(obj, "ColorSpace");
        if (!isMask && CosObjGetType(cs) != CosNull)
            img->space = newSpace(cs);
    } catch (...) {
        // No one else has the pointer yet, so it is destroyed without going through the count.
        destroy(img);
        throw;
    }
    return img;
}

PDEFont PDEFontCreateFromCosObj(const CosObj* fontObj) {
    if (!fontObj || CosObjGetType(*fontObj) != CosDict)
        raise(cosErrExpectedDict);
    CosObj type = CosDictGetKeyString(*fontObj, "Type");
    // A missing Type is accepted, while a name other than Font is refused.
    if (CosObjGetType(type) == CosName && std::strcmp(nameText(type), "Font") != 0)
        raise(fontErrBadFont);
    CosObj base = CosDictGetKeyString(*fontObj, "BaseFont");
    auto* f = new _t_PDEFont{{_t_PDEObject::Font},
                             *fontObj,
                             CosObjGetType(base) == CosName ? CosNameValue(base) : ASAtomNull};
    return track(f);
}

void PDEAcquire(PDEObject object) {
    if (!object || !live().count(object))
        raise(genErrBadParm);
    ++object->refs;
}

void PDERelease(PDEObject object) {
    // Null and handles that are no longer live are ignored here, whereas PDEAcquire raises for
    // them.
    if (!object || !live().count(object))
        return;
    // Deleting a content record here would leave its pointer behind in pageContents().
    if (object->kind == _t_PDEObject::Content)
        raise(genErrBadParm); // page contents go back through PDPageReleasePDEContent
    release(object);
}

// ---- PDFEditRead ----

void PDEImageGetAttrs(PDEImage image, PDEImageAttrs* attrs, ASUns32 attrsSize) {
    check(image, _t_PDEObject::Image);
    if (!attrs)
        raise(genErrBadParm);
    // Copies no more than the caller's structure holds, so a shorter one receives the leading
    // fields.
    std::memcpy(attrs, &image->attrs, std::min<size_t>(attrsSize, sizeof(PDEImageAttrs)));
}

CosObj PDEImageGetCosObj(PDEImage image) {
    return check(image, _t_PDEObject::Image)->obj;
}

// The result may be null and carries no new reference. A caller that needs it longer than the
// image must call PDEAcquire on it.
PDEColorSpace PDEImageGetColorSpace(PDEImage image) {
    return check(image, _t_PDEObject::Image)->space;
}

ASAtom PDEColorSpaceGetName(PDEColorSpace space) {
    return check(space, _t_PDEObject::ColorSpace)->family;
}

ASInt32 PDEColorSpaceGetNumComps(PDEColorSpace space) {
    return check(space, _t_PDEObject::ColorSpace)->comps;
}

CosObj PDEColorSpaceGetCosObj(PDEColorSpace space) {
    return check(space, _t_PDEObject::ColorSpace)->obj;
}

CosObj PDEFontGetCosObj(PDEFont font) {
    return check(font, _t_PDEObject::Font)->obj;
}

ASAtom PDEFontGetBaseName(PDEFont font) {
    return check(font, _t_PDEObject::Font)->baseName;
}

// ---- PagePDEContent ----

PDEContent PDPageAcquirePDEContent(PDPage page, ExtensionID) {
    checkPage(page);
    auto& map = pageContents();
    auto it = map.find(page);
    if (it != map.end()) {
        // Later callers share the record with the flags found the first time. A change to the
        // page's content shows up after the last holder has released it and the page is acquired
        // again.
        ++it->second->refs;
        return it->second;
    }
    CosObj res = PDPageGetCosResources(page);
    // Done before the record exists, so an error while reading the content leaves nothing
    // registered.
    ASUns32 flags = contentFlags(page, res);
    auto* c = new _t_PDEContent{{_t_PDEObject::Content}, page, flags, res};
    track(c);
    map[page] = c;
    return c;
}

// Returns how many references are left, 0 meaning that the record is gone. The page serves purely
// as a map key here, and one without a record raises.
ASInt32 PDPageReleasePDEContent(PDPage page, ExtensionID) {
    auto& map = pageContents();
    auto it = map.find(page);
    if (it == map.end())
        raise(genErrBadParm);
    _t_PDEContent* c = it->second;
    int left = --c->refs;
    if (left == 0) {
        // Removed from both registries before the delete, so neither keeps a pointer to freed
        // memory.
        map.erase(it);
        live().erase(c);
        delete c;
    }
    return left;
}

ASUns32 PDEContentGetFlags(PDEContent content) {
    return check(content, _t_PDEObject::Content)->flags;
}

CosObj PDEContentGetResources(PDEContent content) {
    return check(content, _t_PDEObject::Content)->resources;
}

} // namespace fphost
