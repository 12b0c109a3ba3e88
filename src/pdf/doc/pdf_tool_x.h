// PDFToolX: the document object through which the tools do their heavier page work (CFF2 die
// lines on sheets, layers for CFF2 inks, separations, versions, screening, optimisation, CFF2
// export). It adds no data to PDFTool; what it adds is the shared scratch buffer for content
// streams (content_buffer.h) and the operations declared below, grouped by topic, each group
// defined in its own source file.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/doc/pdf_tool.h"

class PDFToolX : public PDFTool {
public:
    // Opens the source document like PDFTool's seven-argument constructor, without abort or
    // progress objects; tempFolder is the run's working folder.
    PDFToolX(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
             AnyInfo* info);
    // Shares the other tool's document, folders and message list. The document stays the other
    // tool's: this one never closes it.
    explicit PDFToolX(PDFTool& other);
    explicit PDFToolX(PDFToolX& other) : PDFToolX(static_cast<PDFTool&>(other)) {}
    // Works on a document the caller holds open (a null document makes a new one).
    PDFToolX(PDDoc doc, const FilePath& tempFolder, AnyInfo* info,
             const std::string& resourceFolder);
    ~PDFToolX() override;

    // --- Scratch buffer ---
    // Makes the shared scratch buffer hold at least `need` bytes. A need above its limit or a
    // failed allocation (the old block stays) adds error 4 with `operation` and answers false.
    bool reserveScratch(int64_t need, const char* operation);

private:
    // The part every constructor ends with: 10 MiB of scratch buffer and the shared
    // font-encoding tables.
    void initExtended();
};
