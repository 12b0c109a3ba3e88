#include "pdf/cos/pdf_optional_content.h"

#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"

using namespace cosnames;

namespace {

void appendUnique(CosObj a1, CosObj a2, CosObj a3, CosObj ocgs, CosObj group) {
    if (pdfArrayContains(ocgs, group))
        return;
    for (CosObj a : {a1, a2, a3})
        CosArrayInsert(a, CosArrayLength(a), group);
}

bool formMatches(CosObj form, OCMDPolicies wanted, std::set<ASUns64>& seen) {
    if (!pdfIsDictOrStream(form) || !seen.insert(form.id).second)
        return false;
    CosObj oc = pdfDictGet(form, "OC");
    if (CosObjGetType(oc) == CosDict && pdfIsMatchingOCMD(oc, wanted))
        return true;
    return pdfHasMatchingOCMDIn(pdfDictGet(form, "Resources"), wanted, seen);
}

void registerForm(CosDoc doc, CosObj catalog, CosObj form, std::set<ASUns64>& seen) {
    if (!pdfIsDictOrStream(form) || !seen.insert(form.id).second)
        return;
    CosObj oc = pdfDictGet(form, "OC");
    if (CosObjGetType(oc) == CosDict)
        pdfRegisterOptionalContent(doc, catalog, oc);
    CosObj res = pdfDictGet(form, "Resources");
    if (CosObjGetType(res) == CosDict)
        pdfRegisterResourceOptionalContentIn(doc, catalog, res, seen);
}

} // namespace

bool pdfFindOrMakeOCG(CosDoc doc, CosObj resources, ASAtom groupName, ASAtom stepType, ASAtom key) {
    return pdfTry([&] {
        const char* n = ASAtomGetString(groupName);
        const size_t length = std::strlen(n);
        CosObj catalog = CosDocGetRoot(doc);
        CosObj props = pdfDictGetOrNewDict(doc, catalog, ASAtomFromString("OCProperties"),
                                           {.indirect = true, .sizeHint = 2});
        CosObj ocgs = pdfDictGetOrNewArray(doc, props, ASAtomFromString("OCGs"),
                                           {.indirect = true, .sizeHint = 2});
        CosObj group = CosNewNull();
        for (ASTArraySize i = 0; i < CosArrayLength(ocgs); ++i) {
            CosObj g = CosArrayGet(ocgs, i);
            if (CosObjGetType(g) != CosDict)
                continue;
            CosObj nm = CosDictGetKeyString(g, "Name");
            if (CosObjGetType(nm) != CosString)
                continue;
            ASTArraySize len = 0;
            const char* text = CosStringValue(nm, &len);
            if (static_cast<size_t>(len) == length && std::memcmp(text, n, length) == 0) {
                group = g;
                break;
            }
        }
        if (CosObjGetType(group) == CosNull) {
            group = CosNewDict(doc, true, 3);
            CosDictPutKeyString(group, "Type", newName(doc, "OCG"));
            CosDictPutKeyString(group, "Name",
                                CosNewString(doc, false, n, static_cast<ASTArraySize>(length)));
            if (stepType != ASAtomNull) {
                const char* t = ASAtomGetString(stepType);
                if (std::strncmp(t, "Unknown", 7) != 0 && std::strncmp(t, "Color", 5) != 0) {
                    CosObj meta = CosNewDict(doc, false, 2);
                    CosDictPutKeyString(meta, "GTS_ProcStepsGroup", newName(doc, "Structural"));
                    CosDictPutKeyString(meta, "GTS_ProcStepsType",
                                        CosNewName(doc, false, stepType));
                    CosDictPutKeyString(group, "GTS_Metadata", meta);
                }
            }
            CosArrayInsert(ocgs, CosArrayLength(ocgs), group);
            CosObj d = pdfDictGetOrNewDict(doc, props, ASAtomFromString("D"), {.sizeHint = 1});
            for (const char* k : {"ON", "Order"}) {
                CosObj a = pdfDictGetOrNewArray(doc, d, ASAtomFromString(k), {.sizeHint = 1});
                CosArrayInsert(a, CosArrayLength(a), group);
            }
        }
        CosObj properties = pdfDictGetOrNewDict(doc, resources, ASAtomFromString("Properties"),
                                                {.indirect = true, .sizeHint = 1});
        CosDictPut(properties, key, group);
    });
}

bool pdfIsMatchingOCMD(CosObj dict, OCMDPolicies wanted) {
    const auto [on, off] = wanted;
    if (!pdfIsDictOrStream(dict) || !pdfNameIs(pdfDictGet(dict, "Type"), "OCMD"))
        return false;
    if (CosObjGetType(pdfDictGet(dict, "VE")) != CosNull)
        return on || off;
    if (CosObjGetType(pdfDictGet(dict, "OCGs")) == CosNull)
        return false;
    CosObj p = pdfDictGet(dict, "P");
    if (CosObjGetType(p) != CosName || pdfNameIs(p, "AnyOn") || pdfNameIs(p, "AllOn"))
        return on;
    return off;
}

bool pdfHasMatchingOCMDIn(CosObj resources, OCMDPolicies wanted, std::set<ASUns64>& seen) {
    if (CosObjGetType(resources) != CosDict)
        return false;
    CosObj props = CosDictGetKeyString(resources, "Properties");
    if (CosObjGetType(props) == CosDict)
        for (const PDFEntry& e : pdfEntries(props))
            if (pdfIsMatchingOCMD(e.value, wanted))
                return true;
    CosObj xobjects = CosDictGetKeyString(resources, "XObject");
    if (CosObjGetType(xobjects) == CosDict)
        for (const PDFEntry& e : pdfEntries(xobjects))
            if (formMatches(e.value, wanted, seen))
                return true;
    return false;
}

bool pdfHasMatchingOCMD(CosObj resources, OCMDPolicies wanted) {
    std::set<ASUns64> seen;
    return pdfHasMatchingOCMDIn(resources, wanted, seen);
}

void pdfRegisterOptionalContent(CosDoc doc, CosObj catalog, CosObj obj) {
    CosObj type = pdfDictGet(obj, "Type");
    if (CosObjGetType(type) != CosName)
        return;
    CosObj props = pdfDictGetOrNewDict(doc, catalog, ASAtomFromString("OCProperties"),
                                       {.indirect = true, .sizeHint = 2});
    CosObj ocgs = pdfDictGetOrNewArray(doc, props, ASAtomFromString("OCGs"),
                                       {.indirect = true, .sizeHint = 2});
    CosObj d =
        pdfDictGetOrNewDict(doc, props, ASAtomFromString("D"), {.indirect = true, .sizeHint = 2});
    CosObj order =
        pdfDictGetOrNewArray(doc, d, ASAtomFromString("Order"), {.indirect = true, .sizeHint = 2});
    CosObj on =
        pdfDictGetOrNewArray(doc, d, ASAtomFromString("ON"), {.indirect = true, .sizeHint = 2});
    if (pdfNameIs(type, "OCG")) {
        appendUnique(ocgs, order, on, ocgs, obj);
    } else if (pdfNameIs(type, "OCMD")) {
        CosObj groups = pdfDictGet(obj, "OCGs");
        if (CosObjGetType(groups) == CosArray) {
            for (const PDFEntry& e : pdfEntries(groups))
                if (CosObjGetType(e.key) == CosDict)
                    appendUnique(ocgs, order, on, ocgs, e.key);
        } else if (CosObjGetType(groups) == CosDict) {
            appendUnique(ocgs, order, on, ocgs, groups);
        }
    }
}

void pdfRegisterResourceOptionalContentIn(CosDoc doc, CosObj catalog, CosObj resources,
                                          std::set<ASUns64>& seen) {
    if (CosObjGetType(resources) != CosDict)
        return;
    CosObj xobjects = CosDictGetKeyString(resources, "XObject");
    if (CosObjGetType(xobjects) == CosDict)
        for (const PDFEntry& e : pdfEntries(xobjects))
            registerForm(doc, catalog, e.value, seen);
    CosObj props = CosDictGetKeyString(resources, "Properties");
    if (CosObjGetType(props) == CosDict)
        for (const PDFEntry& e : pdfEntries(props))
            pdfRegisterOptionalContent(doc, catalog, e.value);
}

void pdfRegisterResourceOptionalContent(CosDoc doc, CosObj catalog, CosObj resources) {
    std::set<ASUns64> seen;
    pdfRegisterResourceOptionalContentIn(doc, catalog, resources, seen);
}

bool PDFXObject::hasMatchingOCMD(OCMDPolicies wanted) {
    std::set<ASUns64> seen;
    return formMatches(object_, wanted, seen);
}

bool PDFXObject::registerOptionalContent(CosDoc doc, CosObj catalog) {
    return pdfTry([&] {
        if (CosObjGetType(catalog) != CosDict)
            return;
        std::set<ASUns64> seen;
        registerForm(doc, catalog, object_, seen);
    });
}

bool PDFXObject::detachOptionalContent() {
    if (!pdfIsDictOrStream(object_))
        return false;
    if (pdfDictKnown(object_, "OC")) {
        pdfDictRemove(object_, "OC");
        return true;
    }
    CosObj res = pdfDictGet(object_, "Resources");
    CosObj props = CosObjGetType(res) == CosDict ? CosDictGetKeyString(res, "Properties") : res;
    if (CosObjGetType(res) == CosDict && CosObjGetType(props) == CosDict &&
        CosDictKnownKeyString(props, "ocb")) {
        CosDoc doc = CosObjGetDoc(object_);
        CosObj g = CosNewDict(doc, true, 2);
        CosDictPutKeyString(g, "Type", newName(doc, "OCG"));
        CosDictPutKeyString(g, "Name", CosNewString(doc, false, "Tovanex VDP", 11));
        CosDictPutKeyString(props, "ocb", g);
        return true;
    }
    return false;
}

bool PDFXObject::attachOptionalContent(CosObj group) {
    CosObj res = pdfDictGet(object_, "Resources");
    if (CosObjGetType(res) == CosDict) {
        CosObj props = CosDictGetKeyString(res, "Properties");
        if (CosObjGetType(props) == CosDict && CosDictKnownKeyString(props, "ocb")) {
            CosDictPutKeyString(props, "ocb", group);
            return true;
        }
    }
    pdfDictPut(object_, "OC", group);
    return true;
}

bool PDFXObject::usesOptionalContent(CosObj group) {
    if (!pdfIsDictOrStream(object_))
        return false;
    if (CosObjEqual(pdfDictGet(object_, "OC"), group))
        return true;
    CosObj res = pdfDictGet(object_, "Resources");
    if (CosObjGetType(res) != CosDict)
        return false;
    CosObj props = CosDictGetKeyString(res, "Properties");
    return CosObjGetType(props) == CosDict && CosObjEqual(CosDictGetKeyString(props, "ocb"), group);
}
