// The optional-content group of the variable-data marks: placed mark forms whose content
// changes per record (and then the free text marks beside them) are put into the group
// "Tovanex VDP Marks", so a viewer or a print run can hide them; removing the group clears the
// forms' optional content again.
#include "pdf/doc/pdf_tool.h"

#include <cstring>
#include <set>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/mark_form_reader.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

constexpr char kVDPMarksName[] = "Tovanex VDP Marks";
// Characters of the name without the terminating zero: 7 + 1 + 3 + 1 + 5. It must change together
// with the name, since the comparison and the new group both use it.
constexpr int kVDPMarksLength = 17;

// The first match wins; a missing or wrong array gives null, so callers test the result for
// CosDict.
CosObj findVDPGroup(CosObj groups) {
    const int n = CosObjGetType(groups) == CosArray ? CosArrayLength(groups) : 0;
    for (int i = 0; i < n; ++i)
        if (isVDPMarksGroup(CosArrayGet(groups, i)))
            return CosArrayGet(groups, i);
    return CosNewNull();
}

void appendToArray(CosDoc cos, CosObj dict, const char* key, CosObj value) {
    CosObj array = pdfDictGetOrNewArray(cos, dict, atom(key), {.sizeHint = 1});
    // The check keeps a value from being listed twice when the array already holds it.
    if (!pdfArrayContains(array, value))
        CosArrayInsert(array, CosArrayLength(array), value);
}

} // namespace

bool isVDPMarksGroup(CosObj group) {
    if (CosObjGetType(group) != CosDict)
        return false;
    CosObj name = dictGet(group, "Name");
    if (CosObjGetType(name) != CosString)
        return false;
    ASTArraySize length = 0;
    const char* bytes = CosStringValue(name, &length);
    // The length is compared first, so memcmp reads no further than the string goes. The match is
    // bytewise: the same name stored as UTF-16 with a byte order mark has 36 bytes and does not
    // match.
    return length == kVDPMarksLength && std::memcmp(bytes, kVDPMarksName, kVDPMarksLength) == 0;
}

int PDFTool::assignVDPMarksOCG(int32_t n) {
    if (!doc_)
        return 0;
    int count = 0;
    return hostFrame(0, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj catalog = CosDocGetRoot(cos);
        if (CosObjGetType(catalog) != CosDict)
            return 0;
        PageHolder page(doc_, n);
        PDFXObjSet xs(20);
        xs.readPage(page.get(), {.recordUse = true});
        if (xs.count() == 0)
            return 0;
        // A plain lookup that creates nothing; without OCProperties or OCGs, group is null and no
        // form counts as a member yet.
        CosObj group = findVDPGroup(dictGet(dictGet(catalog, "OCProperties"), "OCGs"));
        // First the marks whose content varies; free text marks join them only when there are any.
        // The group is made only when a form joins it: a page without such marks is left as it is.
        std::set<ASInt32> counted;
        std::vector<CosObj> joining;
        // With three varying marks and two free text marks, count is 3 after the first pass and 5
        // after the second. With free text marks alone it stays 0, the second pass is not run and
        // the page is left unchanged.
        for (int pass = 0; pass < 2 && (pass == 0 || count > 0); ++pass) {
            for (int i = 0; i < xs.count(); ++i) {
                CosObj form = xs.at(i)->object();
                // A form already counted, in the first pass or under another name on the page, is
                // not counted again.
                if (!pdfIsDictOrStream(form) || counted.count(CosObjGetID(form)))
                    continue;
                MarkFormInfo info;
                // A form already in the group counts without being read or put again, so a
                // repeated run gives the same count and then returns early because nothing is
                // joining.
                const bool member =
                    CosObjGetType(group) == CosDict && CosObjEqual(dictGet(form, "OC"), group);
                if (member ||
                    (readMarkForm(form, info) && (pass == 0 ? info.variable : info.freeText))) {
                    if (!member)
                        joining.push_back(form);
                    counted.insert(CosObjGetID(form));
                    ++count;
                }
            }
        }
        if (joining.empty())
            return count;
        CosObj properties =
            pdfDictGetOrNewDict(cos, catalog, atom("OCProperties"), {.sizeHint = 3});
        CosObj groups = pdfDictGetOrNewArray(cos, properties, atom("OCGs"), {.sizeHint = 1});
        if (CosObjGetType(group) != CosDict) {
            // The group is indirect because OCGs, ON, Order and the OC entry of each form must all
            // refer to one object; the member test above compares against it.
            group = CosNewDict(cos, true, 2);
            CosDictPutKeyString(group, "Type", CosNewName(cos, false, atom("OCG")));
            CosDictPutKeyString(group, "Name",
                                CosNewString(cos, false, kVDPMarksName, kVDPMarksLength));
            CosArrayInsert(groups, CosArrayLength(groups), group);
            // ON makes the group visible by default and Order lists it in a viewer's layer panel.
            // A group that was found skips this, so a default state set for it since then is kept.
            CosObj defaults = pdfDictGetOrNewDict(cos, properties, atom("D"), {.sizeHint = 2});
            appendToArray(cos, defaults, "ON", group);
            appendToArray(cos, defaults, "Order", group);
        }
        // The forms are changed last, when the group they point to is already registered in the
        // catalog.
        for (CosObj form : joining)
            pdfDictPut(form, "OC", group);
        return count;
    });
}

int PDFTool::assignVDPMarksOCGAll() {
    int sum = 0;
    const int32_t pages = numPages();
    // The first page with such marks creates the group and later pages find it by name. The sum is
    // per page: a form drawn on two pages adds 2.
    for (int32_t n = 0; n < pages; ++n)
        sum += assignVDPMarksOCG(n);
    return sum;
}

int PDFTool::removeVDPMarksOCG() {
    if (!doc_)
        return 0;
    int cleared = 0;
    hostFrame([&] {
        CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc_));
        CosObj properties = dictGet(catalog, "OCProperties");
        CosObj groups = dictGet(properties, "OCGs");
        CosObj group = findVDPGroup(groups);
        if (CosObjGetType(group) == CosDict) {
            pdfArrayRemoveAll(groups, group);
            // If this was the only group, the whole OCProperties entry goes, and ON and Order with
            // it. Otherwise the group is taken out of both lists, so that neither refers to a
            // group missing from OCGs.
            if (CosArrayLength(groups) == 0) {
                pdfDictRemove(catalog, "OCProperties");
            } else {
                CosObj defaults = dictGet(properties, "D");
                for (const char* key : {"ON", "Order"}) {
                    CosObj array = dictGet(defaults, key);
                    if (CosObjGetType(array) == CosArray)
                        pdfArrayRemoveAll(array, group);
                }
            }
        }
        const int32_t pages = numPages();
        for (int32_t n = 0; n < pages; ++n) {
            PageHolder page(doc_, n);
            PDFXObjSet xs(20);
            xs.readPage(page.get(), {.recordUse = true});
            for (int i = 0; i < xs.count(); ++i) {
                CosObj form = xs.at(i)->object();
                MarkFormInfo info;
                // The tests run from cheap to costly, and the removal comes last because it
                // changes the form. A form that readMarkForm does not accept keeps its OC entry,
                // and only a positive result of the removal is counted.
                if (pdfIsDictOrStream(form) && dictKnown(form, "OC") && readMarkForm(form, info) &&
                    xs.at(i)->removeOptionalContent() > 0)
                    ++cleared;
            }
        }
    });
    return cleared;
}
