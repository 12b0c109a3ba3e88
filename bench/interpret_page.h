// The program's own content interpreter over one page, as the tools' benchmarks set it beside
// their own work on the same page.
#pragma once

#include <benchmark/benchmark.h>

#include "fpsdk/calls.h"
#include "pdf/content/pdf_parse.h"
#include "pdf/cos/cos_access.h"

namespace fpbench {

// Interprets the page's content once per iteration; the benchmark stops with an error when it
// does not interpret.
inline void interpretPageEachIteration(benchmark::State& state, PDDoc doc, int pageIndex) {
    PDPage page = PDDocAcquirePage(doc, pageIndex);
    CosObj contents = pdfDictGet(PDPageGetCosObj(page), "Contents");
    for (auto _ : state) {
        PDFParse walker;
        walker.setPage(page);
        if (!walker.parseContents(contents)) {
            state.SkipWithError("the page did not interpret");
            break;
        }
    }
    PDPageRelease(page);
}

} // namespace fpbench
