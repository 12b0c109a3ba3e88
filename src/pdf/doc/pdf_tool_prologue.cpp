// The separation prologue in front of PostScript XObjects of a page range.
#include "pdf/doc/pdf_tool.h"

#include <map>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/ps_separation_prologue.h"

namespace {

// Marks a stream that already carries the prologue.
constexpr const char* kPrologueMark = "KRVSPS";

// The stream with the prologue in front and "restore" behind the stream's decoded data, under
// a copy of its attributes; null when the stream cannot be read.
CosObj makePrologueStream(CosDoc doc, CosObj stream, const std::string& prologue) {
    std::vector<char> data;
    if (!pdfReadStreamData(stream, data))
        return CosNewNull();
    std::string text;
    text.reserve(prologue.size() + data.size() + 16);
    text = prologue;
    text.append(data.data(), data.size());
    text += "\nrestore\n";
    // The data is written decoded, so the stored-form keys go with Length.
    CosObj attrs = pdfStreamAttrsForRewrite(doc, CosStreamDict(stream), 1);
    pdfDictPut(attrs, kPrologueMark, CosNewBoolean(doc, false, true));
    return pdfNewTextStreamWith(doc, text, attrs);
}

} // namespace

int PDFTool::addSeparationPrologue(int32_t first, int32_t last, const SColTable& table) {
    if (!doc_)
        return 0;
    int changed = 0;
    std::string prologue;
    // A stream shared by pages of the range gets one replacement, whichever page finds it.
    std::map<ASUns64, CosObj> replaced;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    forEachPostScriptXObject(doc_, first, last, [&](PDFXObject* x) {
        CosObj ps = pdfDictGet(x->object(), "PS");
        const bool formPS = CosObjGetType(ps) == CosStream;
        CosObj stream = formPS ? ps : x->object();
        if (!formPS) {
            auto done = replaced.find(stream.id);
            if (done != replaced.end()) {
                x->replaceInParents(done->second);
                return;
            }
        }
        if (CosObjGetType(stream) != CosStream ||
            pdfDictKnown(CosStreamDict(stream), kPrologueMark))
            return;
        if (prologue.empty())
            writeSeparationPrologue(prologue, table);
        CosObj replacement = makePrologueStream(cos, stream, prologue);
        if (CosObjGetType(replacement) != CosStream)
            return;
        if (formPS)
            pdfDictPut(x->object(), "PS", replacement);
        else {
            replaced.emplace(stream.id, replacement);
            x->replaceInParents(replacement);
        }
        ++changed;
    });
    HANDLER
    reportPDFLibError(ERRORCODE);
    END_HANDLER
    return changed;
}
