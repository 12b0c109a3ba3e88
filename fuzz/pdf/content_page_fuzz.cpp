// libFuzzer target: any bytes as a page's content are parsed into the page model; a page the
// interpreter accepts is stored and its stored content must parse again. Refusals carry an
// error code and text. Nothing may crash, hang or grow without bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fpsdk/calls.h"
#include "fuzz_host_binding.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bindHost();
    PDDoc doc = PDDocCreate();
    const ASFixedRect box{0, 792 << 16, 612 << 16, 0};
    PDPage page = PDDocCreatePage(doc, -1, box);
    CosDoc cd = PDDocGetCosDoc(doc);
    CosObj pageObj = PDPageGetCosObj(page);
    ASStm stm = ASMemStmRdOpen(reinterpret_cast<const char*>(data), size);
    CosObj attrs = CosNewDict(cd, false, 1);
    CosDictPutKeyString(pageObj, "Contents",
                        CosNewStream(cd, true, stm, 0, false, attrs, CosNewNull(), -1));
    ASStmClose(stm);
    {
        PDFPage model(nullptr, 1, 1);
        model.limits.maxFormEntries = 1000;
        model.limits.maxOperators = 200000;
        if (model.setPage(page) && model.parseContents(CosDictGetKeyString(pageObj, "Contents"))) {
            model.reset();
            PDFContentBuf buffer(nullptr, 1 << 16);
            PDFGStateStack output(20);
            if (model.storeContents(cd, page, buffer, output)) {
                PDFPage again(nullptr, 1, 1);
                if (!again.setPage(page) ||
                    !again.parseContents(CosDictGetKeyString(pageObj, "Contents")))
                    std::abort(); // what was stored must read back
            }
        } else if (model.errorCode() == 0 || model.errorText()[0] == 0) {
            std::abort(); // every refusal names its cause
        }
    }
    PDPageRelease(page);
    PDDocClose(doc);
    return 0;
}
