// libFuzzer target: any bytes open as a repaired document or fail with a host error; an opened
// document is walked (every indirect object, its entries and decoded stream data in bounded
// pieces), its first pages' boxes and resources read, the first page's content lexed and the
// page drawn small. Nothing may crash, hang or grow without bound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/pd_render.h"

using namespace fphost;

namespace {

struct Walk {
    int objects = 0;
    int depth = 0;
};

void walk(CosObj obj, Walk& w);

ASBool walkEntry(CosObj a, CosObj b, void* data) {
    auto& w = *static_cast<Walk*>(data);
    walk(a, w);
    walk(b, w);
    return w.objects < 20000;
}

// Direct containers only: indirect ones come once through the document's enumeration.
void walk(CosObj obj, Walk& w) {
    ++w.objects;
    CosType t = CosObjGetType(obj);
    if ((t == CosDict || t == CosArray) && !CosObjIsIndirect(obj) && w.depth < 50) {
        ++w.depth;
        CosObjEnum(obj, &walkEntry, &w);
        --w.depth;
    }
}

void readStream(CosObj obj) {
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

ASBool walkIndirect(CosObj obj, CosObj, void* data) {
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

void lexContents(PDDoc doc, PDPage page) {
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
            } catch (const ASHostError&) {
                continue; // a refused number; the stream stands behind it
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

void exercise(const std::string& path) {
    ASPathName p = newPathName(path);
    PDDoc doc = nullptr;
    try {
        doc = PDDocOpen(p, nullptr, nullptr, true);
    } catch (const ASHostError&) {
        delete p;
        return;
    }
    delete p;
    try {
        Walk w;
        CosDocEnumIndirect(PDDocGetCosDoc(doc), &walkIndirect, &w);
        ASInt32 pages = PDDocGetNumPages(doc);
        for (ASInt32 i = 0; i < pages && i < 3; ++i) {
            PDPage page = PDDocAcquirePage(doc, i);
            try {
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
                    req.width = req.height = 32;
                    req.stride = 96;
                    req.matrix[0] = req.matrix[3] = 0.04;
                    std::vector<unsigned char> buf(96 * 32, 255);
                    renderPage(page, req, buf.data());
                }
            } catch (const ASHostError&) {
            }
            PDPageRelease(page);
        }
    } catch (const ASHostError&) {
    }
    PDDocClose(doc);
}

std::string scratchPath() {
    char name[] = "/tmp/fp_pdf_fuzz_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratchPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    exercise(path);
    return 0;
}
