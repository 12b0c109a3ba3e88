// What the damaged-input tests and the open fuzzer do with a document that opened: every
// indirect object walked with its entries, stream data decoded in bounded pieces, the boxes
// and resources of the first pages, a middle one and the last read, the first page's content
// lexed (inline images included) and the page drawn small. Host errors on the way are expected;
// anything else is a fault.
#pragma once

#include <cstring>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/pd_render.h"

namespace damaged_pdf {

using namespace fphost;

struct Walk {
    int objects = 0;
    int depth = 0;
};

inline void walk(CosObj obj, Walk& w);

inline ASBool walkEntry(CosObj a, CosObj b, void* data) {
    auto& w = *static_cast<Walk*>(data);
    walk(a, w);
    walk(b, w);
    return w.objects < 20000;
}

// Direct containers only: indirect ones come once through the document's enumeration.
inline void walk(CosObj obj, Walk& w) {
    ++w.objects;
    CosType t = CosObjGetType(obj);
    if ((t == CosDict || t == CosArray) && !CosObjIsIndirect(obj) && w.depth < 50) {
        ++w.depth;
        CosObjEnum(obj, &walkEntry, &w);
        --w.depth;
    }
}

// Decoded data is read in bounded pieces, never whole.
inline void readStream(CosObj obj) {
    ASStm s = CosStreamOpenStm(obj, cosOpenFiltered);
    char buf[8192];
    size_t total = 0;
    try {
        while (total < (1u << 20)) {
            ASTArraySize n = ASStmRead(buf, 1, sizeof buf, s);
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
    } catch (...) {
        ASStmClose(s);
        throw;
    }
    ASStmClose(s);
}

inline ASBool walkIndirect(CosObj obj, CosObj, void* data) {
    auto& w = *static_cast<Walk*>(data);
    try {
        CosType t = CosObjGetType(obj);
        if (t == CosDict || t == CosArray)
            CosObjEnum(obj, &walkEntry, &w);
        if (t == CosStream) {
            CosObjEnum(CosStreamDict(obj), &walkEntry, &w);
            readStream(obj);
        }
    } catch (const ASHostError&) {
    }
    return w.objects < 20000;
}

inline void lexContents(PDDoc doc, PDPage page) {
    CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
    if (CosObjGetType(contents) != CosStream)
        return;
    ASStm s = CosStreamOpenStm(contents, cosOpenFiltered);
    try {
        for (int i = 0; i < 100000; ++i) {
            PDFLexToken t{};
            t.size = sizeof t;
            try {
                CosLexReadToken(s, 1, nullptr, nullptr, &t);
            } catch (const ASHostError& e) {
                if (e.code() == cosSynErrNumberRange)
                    continue; // a refused number; the stream stands behind it
                break;        // the data end in damage: every later read would say so again
            }
            if (t.kind == kPDFLexNone)
                break;
            if (t.kind == kPDFLexName && std::strcmp(t.text, "BI") == 0) {
                CosObj dict;
                ASInt32 n = 0;
                CosReadInlineImage(s, PDDocGetCosDoc(doc), PDPageGetCosResources(page), nullptr,
                                   nullptr, &dict, &n);
            }
        }
    } catch (...) {
        ASStmClose(s);
        throw;
    }
    ASStmClose(s);
}

// Walks, lexes and draws an opened document; host errors end only the step they stop.
inline void exerciseDocument(PDDoc doc) {
    try {
        Walk w;
        CosDocEnumIndirect(PDDocGetCosDoc(doc), &walkIndirect, &w);
        // The first pages, one in the middle and the last (the paths to them hold damage a
        // large tree shows only when they are reached); a repair found on the way may leave
        // fewer pages.
        ASInt32 pages = PDDocGetNumPages(doc);
        std::vector<ASInt32> visit;
        for (ASInt32 i = 0; i < pages && i < 5; ++i)
            visit.push_back(i);
        if (pages > 5)
            visit.insert(visit.end(), {pages / 2, pages - 1});
        for (ASInt32 i : visit) {
            if (i >= PDDocGetNumPages(doc))
                break;
            PDPage page = PDDocAcquirePage(doc, i);
            try {
                PDPageGetNumber(page);
                ASFixedRect r;
                PDPageGetMediaBox(page, &r);
                PDPageGetCropBox(page, &r);
                Walk rw;
                CosObj res = PDPageGetCosResources(page);
                if (CosObjGetType(res) == CosDict)
                    CosObjEnum(res, &walkEntry, &rw);
                if (i == 0) {
                    try {
                        lexContents(doc, page);
                    } catch (const ASHostError&) {
                    }
                    PageRenderRequest req;
                    req.width = req.height = 40;
                    req.stride = 120;
                    req.matrix[0] = req.matrix[3] = 0.05;
                    std::vector<unsigned char> buf(120 * 40, 255);
                    renderPage(page, req, buf.data());
                }
            } catch (const ASHostError&) {
            }
            PDPageRelease(page);
        }
    } catch (const ASHostError&) {
    }
}

} // namespace damaged_pdf
