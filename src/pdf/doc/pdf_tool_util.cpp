/*
 * Builds and reads the small PDF objects that page edits need: content streams, Contents arrays,
 * resource dictionaries, dates and string bytes. Lookups go through dictGet, which answers a wrong
 * container with a null object, so callers test the type of the result instead of guarding every
 * step. The largest part decides whether a page may write into its Resources: resourcesShared
 * searches the page's forms and then the other pages, and pdfPageOwnResources makes copies when it
 * finds a second user or the page only inherits them.
 */
#include "pdf/doc/pdf_tool_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "base/c_locale.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/page_reach.h"
#include "pdf/fonts/pdf_font.h"

CosObj pdfNewTextStream(CosDoc doc, const char* bytes, size_t length, StreamPacking packing) {
    const bool flate = packing == StreamPacking::Flate;
    CosObj attrs = CosNewDict(doc, false, 2);
    if (flate)
        CosDictPut(attrs, ASAtomFromString("Filter"),
                   CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    // With Flate the bytes go in as Decoded beside a Filter entry, so the host compresses them;
    // with Plain they go in as Encoded and without a Filter, so they are stored unchanged. The two
    // settings must agree, or a reader would decode bytes that were never compressed.
    return pdfNewStreamFromBytes(doc, bytes, length,
                                 flate ? StreamBytes::Decoded : StreamBytes::Encoded, attrs);
}

CosObj pdfContentsArray(CosDoc doc, CosObj page, int room) {
    CosObj contents = pdfDictGet(page, "Contents");
    // An existing array is returned itself, so what a caller inserts takes effect in the page at
    // once.
    if (CosObjGetType(contents) == CosArray)
        return contents;
    CosObj array = CosNewArray(doc, false, room);
    if (CosObjGetType(contents) == CosStream)
        CosArrayPut(array, 0, contents);
    pdfDictPut(page, "Contents", array);
    return array;
}

void appendFormat(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    appendFormatC(out, fmt, ap);
    va_end(ap);
}

CosObj dictGet(CosObj dict, const char* key) {
    const CosType t = CosObjGetType(dict);
    // Streams pass too, so that a form XObject can be asked for a key such as OC directly.
    if (t != CosDict && t != CosStream)
        return CosNewNull();
    return pdfDictGet(dict, key);
}

bool dictKnown(CosObj dict, const char* key) {
    const CosType t = CosObjGetType(dict);
    return (t == CosDict || t == CosStream) && pdfDictKnown(dict, key);
}

CosObj pdfPageResources(CosDoc doc, CosObj page) {
    CosObj resources = dictGet(page, "Resources");
    if (CosObjGetType(resources) == CosDict)
        return resources;
    // An inherited dictionary belongs to a parent node, so an entry added to it reaches sibling
    // pages as well; additions meant for one page go through pdfPageOwnResources.
    resources = pdfGetInheritedKey(page, ASAtomFromString("Resources"));
    if (CosObjGetType(resources) == CosDict)
        return resources;
    resources = CosNewDict(doc, true, 4);
    pdfDictPut(page, "Resources", resources);
    return resources;
}

namespace {

// Whether a resource dictionary the page names as its own (or one of its category dictionaries,
// when stored apart) serves other content too: another page, or a form the page draws (producers
// that write one Resources object for all pages and their transparency groups do that).
bool resourcesShared(CosDoc doc, CosObj page, CosObj resources, const OtherPages& others) {
    // Only indirect dictionaries are candidates: a direct one sits in a single place and nothing
    // else can refer to it. When there are none, the searches below are skipped.
    std::vector<CosObj> mine;
    if (CosObjIsIndirect(resources))
        mine.push_back(resources);
    for (const PDFEntry& e : pdfEntries(resources))
        if (CosObjGetType(e.value) == CosDict && CosObjIsIndirect(e.value))
            mine.push_back(e.value);
    if (mine.empty())
        return false;
    const auto named = [&](CosObj theirs) {
        if (CosObjGetType(theirs) != CosDict)
            return false;
        // Their categories are compared as well: two pages with separate Resources may still name
        // one Font dictionary, and a font added there would reach both.
        std::vector<CosObj> dicts = {theirs};
        for (const PDFEntry& e : pdfEntries(theirs))
            if (CosObjGetType(e.value) == CosDict)
                dicts.push_back(e.value);
        for (CosObj d : dicts)
            for (CosObj m : mine)
                if (CosObjEqual(m, d))
                    return true;
        return false;
    };
    // The forms the page's resources name, and the forms theirs name.
    std::set<ASUns64> seen;
    std::vector<CosObj> forms;
    const auto addForms = [&](CosObj from) {
        for (const PDFEntry& e : pdfEntries(dictGet(from, "XObject")))
            if (CosObjGetType(e.value) == CosStream && CosObjIsIndirect(e.value) &&
                seen.insert(e.value.id).second)
                forms.push_back(e.value);
    };
    addForms(resources);
    // addForms appends to the vector during the loop, so the loop runs by index and reads the size
    // anew; iterators would not survive the growth. The ids in seen end it when forms name each
    // other.
    for (size_t i = 0; i < forms.size(); ++i) {
        const CosObj theirs = dictGet(CosStreamDict(forms[i]), "Resources");
        if (named(theirs))
            return true;
        addForms(theirs);
    }
    if (others.reach) {
        for (CosObj m : mine)
            if (others.reach->heldByOtherPage(others.doc, m, others.page,
                                              PageReach::SamePage::ByDictionary))
                return true;
        return false;
    }
    const ASAtom resourcesKey = ASAtomFromString("Resources");
    seen.clear();
    // The tree is walked with a stack instead of recursion, and an indirect node met before is
    // skipped, so a loop in Kids ends.
    std::vector<CosObj> todo = {dictGet(CosDocGetRoot(doc), "Pages")};
    while (!todo.empty()) {
        const CosObj node = todo.back();
        todo.pop_back();
        if (CosObjGetType(node) != CosDict ||
            (CosObjIsIndirect(node) && !seen.insert(node.id).second))
            continue;
        const CosObj kids = dictGet(node, "Kids");
        if (CosObjGetType(kids) == CosArray) {
            for (int i = 0; i < CosArrayLength(kids); ++i)
                todo.push_back(CosArrayGet(kids, i));
            continue;
        }
        // The inherited lookup also catches a page without Resources of its own that gets one of
        // these dictionaries from a parent.
        if (!CosObjEqual(node, page) && named(pdfGetInheritedKey(node, resourcesKey)))
            return true;
    }
    return false;
}

} // namespace

CosObj pdfPageOwnResources(CosDoc doc, CosObj page, const OtherPages& others) {
    CosObj resources = dictGet(page, "Resources");
    const bool own = CosObjGetType(resources) == CosDict;
    if (own && !resourcesShared(doc, page, resources, others))
        return resources;
    // The inherited dictionary, or one other pages name too, and its categories serve other
    // pages: what this page adds goes into copies of them.
    CosObj from = own ? resources : pdfGetInheritedKey(page, ASAtomFromString("Resources"));
    const std::vector<PDFEntry> entries = pdfEntries(from);
    resources = CosNewDict(doc, false, int(entries.size()) + 1);
    for (const PDFEntry& e : entries) {
        CosObj value = e.value;
        // A Font category with F1 and F2 becomes a new dictionary with room for three entries, in
        // which both names lead to the same fonts as before. Values that are not dictionaries,
        // such as a ProcSet array, are put in as they are.
        if (CosObjGetType(value) == CosDict) {
            const std::vector<PDFEntry> names = pdfEntries(value);
            value = CosNewDict(doc, false, int(names.size()) + 1);
            for (const PDFEntry& n : names)
                CosDictPut(value, CosNameValue(n.key), n.value);
        }
        CosDictPut(resources, CosNameValue(e.key), value);
    }
    pdfDictPut(page, "Resources", resources);
    // The record is told only after the page holds its new dictionary; the early return above
    // changes nothing and reports nothing.
    if (others.reach)
        others.reach->pageChanged(others.page);
    return resources;
}

CosObj pdfNewTextStreamWith(CosDoc doc, const std::string& text, CosObj attrs) {
    return pdfNewStreamFromBytes(doc, text.data(), text.size(), StreamBytes::Encoded, attrs);
}

CosObj pdfContentsAfter(CosDoc doc, CosObj first, CosObj old, int extra) {
    const CosType type = CosObjGetType(old);
    if (type != CosStream && type != CosArray)
        return CosNewNull();
    // For old = [a, b] and extra = 1, count is 2, room is asked for 4 and the result is [first, a,
    // b]. The array is not stored here: the caller puts it into the page.
    const int count = type == CosArray ? CosArrayLength(old) : 1;
    CosObj array = CosNewArray(doc, false, count + 1 + extra);
    CosArrayPut(array, 0, first);
    if (type == CosStream)
        CosArrayPut(array, 1, old);
    else
        for (int i = 0; i < count; ++i)
            CosArrayPut(array, i + 1, CosArrayGet(old, i));
    return array;
}

std::string pdfLocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    std::string out;
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 print as 199901.
    appendFormat(out, "D:%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min);
    return out;
}

std::string pdfStringBytes(CosObj obj) {
    if (CosObjGetType(obj) != CosString)
        return {};
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(obj, &n);
    // Built from the length, so zero bytes inside the string, common in UTF-16 text, do not cut it
    // short.
    return std::string(bytes, n);
}

void forEachPostScriptXObject(PDDoc doc, int32_t first, int32_t last,
                              const std::function<void(PDFXObject*)>& visit) {
    for (int32_t p = first; p <= last; ++p) {
        // Holder and set live for one round, so visit should use the object it gets during the
        // call only. A range with last below first visits nothing.
        PageHolder page(doc, p);
        PDFXObjSet xs(20);
        xs.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < xs.count(); ++i) {
            PDFXObject* x = xs.xobject(i);
            if (pdfIsDictOrStream(x->object()) && x->isPostScript())
                visit(x);
        }
    }
}
