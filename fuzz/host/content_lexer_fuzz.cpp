// libFuzzer target: any bytes lex as content tokens, host errors (a refused number, a broken
// inline image) or the end; the token record never overflows and every read makes progress.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"

using namespace fphost;

namespace {

void sink(const char*, ASInt32 n, void* total) {
    if (n < 0)
        std::abort();
    *static_cast<size_t*>(total) += static_cast<size_t>(n);
}

// Inline-image dictionaries live as long as their document: a fresh one now and then keeps
// the run's memory bounded.
CosDoc scratchDoc() {
    static PDDoc doc = nullptr;
    static int uses = 0;
    if (!doc || ++uses % 2000 == 0) {
        if (doc)
            PDDocClose(doc);
        doc = PDDocCreate();
    }
    return PDDocGetCosDoc(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CosDoc doc = scratchDoc();
    ASStm s = ASMemStmRdOpen(reinterpret_cast<const char*>(data), size);
    size_t consumed = 0, longs = 0;
    for (;;) {
        PDFLexToken t{};
        t.size = sizeof t;
        ASInt32 n = 0;
        try {
            n = CosLexReadToken(s, 1, &sink, &longs, &t);
        } catch (const ASHostError&) {
            continue; // a number outside the fixed range was consumed and refused
        }
        if (t.kind == kPDFLexNone)
            break;
        if (n <= 0 || t.length < 0 || t.length > static_cast<ASInt32>(sizeof t.text))
            std::abort();
        consumed += static_cast<size_t>(n);
        if (t.kind == kPDFLexName && std::strcmp(t.text, "BI") == 0) {
            CosObj dict;
            ASInt32 length = 0;
            try {
                consumed += static_cast<size_t>(
                    CosReadInlineImage(s, doc, CosNewNull(), &sink, &longs, &dict, &length));
            } catch (const ASHostError&) {
                break; // the rest of a broken image cannot be told from content
            }
        }
    }
    ASStmClose(s);
    if (consumed > size)
        std::abort();
    return 0;
}
