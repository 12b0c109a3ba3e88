// The montage inside a document ("DocMontage" in the first page's "KRVS_Tools") and the
// assembled document.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/host_window.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"

using namespace cosnames;

namespace {

// A montage text beyond this is no montage this tool wrote; reading stops there.
constexpr size_t kDAMaxMontageText = size_t{64} << 20;

class DAPageHold {
public:
    DAPageHold(PDDoc doc, int32_t n) : page_(PDDocAcquirePage(doc, n)) {}
    ~DAPageHold() {
        DURING
        PDPageRelease(page_);
        HANDLER
        END_HANDLER
    }
    DAPageHold(const DAPageHold&) = delete;
    DAPageHold& operator=(const DAPageHold&) = delete;
    CosObj obj() const { return PDPageGetCosObj(page_); }

private:
    PDPage page_;
};

// The decoded bytes of the stream, read whole; false on a host error or beyond the limit.
bool daReadDecoded(CosObj stream, std::vector<char>& out) {
    return pdfReadStreamData(stream, out, kDAMaxMontageText + 1) &&
           out.size() <= kDAMaxMontageText;
}

} // namespace

bool DAMontage::WriteToDocument(PDDoc doc) const {
    ConfigFile text;
    if (!doc || !WriteSettings(text))
        return false;
    // Sized by the text itself: a long part (a paper list of hundreds of pages) still fits.
    size_t need = 16;
    for (int32_t i = 0; i < text.Count(); ++i)
        need += ConfigFile::LineNeed(text.Key(i), text.Value(i));
    std::vector<char> buf(need + 1);
    int32_t length = static_cast<int32_t>(need);
    if (text.Format(buf.data(), length) != ConfigFile::kOk)
        return false;
    bool ok = true;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc);
    DAPageHold page(doc, 0);
    CosObj tools = pdfToolsRecordMade(cos, page.obj(), {.indirect = true, .sizeHint = 4});
    CosObj attrs = CosNewDict(cos, false, 5);
    CosDictPut(attrs, atom("Filter"), newName(cos, "FlateDecode"));
    CosDictPut(attrs, atom("Version"), newString(cos, "21.00.018"));
    CosDictPut(attrs, atom("Vers"), CosNewInteger(cos, false, 1));
    CosDictPut(attrs, atom("Layout"), newName(cos, oneSided_ ? "Single" : "Double"));
    CosDictPut(attrs, atom("KRVSLen"), CosNewInteger(cos, false, length));
    ASStm source = ASMemStmRdOpen(buf.data(), static_cast<ASSize_t>(length));
    CosObj stream = CosNewNull();
    try {
        stream = CosNewStream(cos, true, source, 0, true, attrs, CosNewNull(), length);
    } catch (...) {
        ASStmClose(source);
        throw;
    }
    ASStmClose(source);
    CosDictPut(tools, atom("DocMontage"), stream);
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool DAMontage::ReadFromDocument(PDDoc doc) {
    if (!doc)
        return false;
    std::vector<char> data;
    bool found = false;
    DURING
    if (PDDocGetNumPages(doc) > 0) {
        DAPageHold page(doc, 0);
        CosObj tools = CosDictGet(page.obj(), atom("KRVS_Tools"));
        if (CosObjGetType(tools) == CosDict) {
            CosObj stream = CosDictGet(tools, atom("DocMontage"));
            // The decoded stream is its own length: a stored "KRVSLen" sizes nothing.
            found = CosObjGetType(stream) == CosStream && daReadDecoded(stream, data);
        }
    }
    HANDLER
    found = false;
    END_HANDLER
    if (!found)
        return false;
    const int32_t length = static_cast<int32_t>(data.size());
    data.push_back(0);
    ConfigFile text;
    text.Parse(data.data(), length);
    return ReadSettings(text);
}

bool DAMontage::CreateDocument(const FilePath& output, AnyProgress* progress, AnyAbort* abort) {
    if (parts_.empty())
        return false;
    PDDoc doc = nullptr;
    DURING
    doc = PDDocCreate();
    HANDLER
    doc = nullptr;
    END_HANDLER
    if (!doc)
        return false;
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    bool ok = !info_.hasErrors();
    bool aborted = false;
    {
        PDFTool tool(doc, folder_, &info_, nullptr, nullptr, FilePath());
        const int64_t count = Count();
        for (int64_t i = 0; i < count && ok && !aborted; ++i) {
            if (progress) {
                progress->spanBegin = static_cast<int32_t>(begin + i * (end - begin) / count);
                progress->spanEnd = static_cast<int32_t>(begin + (i + 1) * (end - begin) / count);
            }
            ok = parts_[static_cast<size_t>(i)]->AppendPages(tool, progress, abort);
            if (abort && abort->isAborted())
                aborted = true;
        }
        if (progress) {
            progress->spanBegin = begin;
            progress->spanEnd = end;
        }
    }
    // An aborted run keeps no partial document.
    if (ok && !aborted)
        ok = WriteToDocument(doc);
    if (!ok || aborted) {
        DURING
        PDDocClose(doc);
        HANDLER
        END_HANDLER
        return false;
    }
    if (!output.empty()) {
        // The saver holds the one reference the document has besides a view: a failed save
        // closes the document with it.
        PDFTool saver(doc, folder_, &info_, nullptr, nullptr, FilePath());
        saver.setTargetPath(output);
        const bool saved = saver.save(PDFTool::Save::Full);
        if (saved) {
            DURING
            AVDocOpenFromPDDoc(doc, nullptr);
            HANDLER
            END_HANDLER
        }
        return saved;
    }
    const std::string title = NextUntitledName();
    const bool shown = openInHostWindow(doc, title) != nullptr;
    // The view holds its own reference.
    DURING
    PDDocClose(doc);
    HANDLER
    END_HANDLER
    return shown;
}
