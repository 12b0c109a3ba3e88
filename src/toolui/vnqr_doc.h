// VNQRDoc: one host document with a PDFTool over it, for code that builds an output PDF page
// by page (sheet output, job documents, the page-properties box readout). It forwards the page
// operations and turns the codes the document services collect into readable trace lines.
// The document is not owned: its maker closes it after deleting the builder.
#pragma once

#include <memory>
#include <string>

#include "fpsdk/pd_types.h"
#include "pdf/doc/pdf_tool.h"

class AnyInfo;
class SColTable;

class VNQRDoc {
public:
    explicit VNQRDoc(PDDoc doc);
    virtual ~VNQRDoc();
    VNQRDoc(const VNQRDoc&) = delete;
    VNQRDoc& operator=(const VNQRDoc&) = delete;

    // The new page's index (after `after`; -1 puts it first), or -1.
    int32_t CreatePage(const double media[4], int32_t after);
    // With the form cache, a page placed again takes the form of its first placement in this
    // document (a mark page repeated on every sheet is copied once).
    bool AddPageContent(VNQRDoc& source, int32_t sourcePage, int32_t targetPage, const double* rect,
                        const double* matrix, PDFTool::CopyCache cache,
                        PDFTool::FormCache formCache = PDFTool::FormCache::Bypass);
    // The rectangle in "ProofColor" at the tint, line width and dash.
    bool AddProofRect(int32_t page, const double* rect, const double* matrix, double tint,
                      double width, double dash);
    // False when this document has output intents already.
    bool CopyOutputIntents(VNQRDoc& source);
    bool SetDocInfo(const std::wstring& creator, const std::wstring& producer,
                    const std::wstring& title);
    // The box as written (the editors of boxes) or as readers show it, cut to the media.
    bool GetPageBox(int32_t page, const char* box, double rect[4], PDFTool::BoxAs as);
    bool CheckPermissions(PDFTool::Permissions asked);
    bool GetUsedColors(int32_t page, SColTable* inks);
    void SetPageOpacity(int32_t page, double opacity);
    // Traces the collected messages (the collector keeps them).
    void LogMessages();

    PDDoc document() const { return doc_; }
    PDFTool* tool() const { return tool_.get(); }
    AnyInfo* messages() const { return info_.get(); }

private:
    PDDoc doc_;
    std::unique_ptr<AnyInfo> info_;
    std::unique_ptr<PDFTool> tool_;
};
