/*
 * Builds the extended tool on a document of its own, another tool's or the caller's, and gives
 * each the same start: scratch memory and the font encodings. Later work calls reserveScratch for
 * more before it fills the buffer.
 */
#include "pdf/doc/pdf_tool_x.h"

#include <string>

#include "base/any_info.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/fonts/font_encodings.h"

PDFToolX::PDFToolX(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                   AnyInfo* info, const std::string& resourceFolder)
    : PDFTool(source, target, tempFolder, info, nullptr, nullptr,
              resourceFolder.empty() ? FilePath() : FilePath(resourceFolder.c_str())) {
    initExtended();
}

// Source and target stay empty: the PDFTool destructor closes only a document its tool opened
// or made, and this one belongs to the other tool.
PDFToolX::PDFToolX(PDFTool& other)
    : PDFTool(other.getPDDoc(), other.getTempFolder(), other.getInfo(), nullptr, nullptr,
              other.getResourceFolder()) {
    initExtended();
}

PDFToolX::PDFToolX(PDDoc doc, const FilePath& tempFolder, AnyInfo* info,
                   const std::string& resourceFolder)
    : PDFTool(doc, tempFolder, info, nullptr, nullptr, FilePath(resourceFolder.c_str())) {
    initExtended();
}

PDFToolX::~PDFToolX() = default;

void PDFToolX::initExtended() {
    // The answer is not looked at: if the allocation fails, the tool still exists and the error
    // waits in its message list.
    reserveScratch(CONTENT_BUFFER_STEP, "PDFToolX::PDFToolX");
    initFontEncodings();
}

bool PDFToolX::reserveScratch(int64_t need, const char* operation) {
    if (ensureContentBuffer(need))
        return true;
    // Both causes share error 4; the text tells a need above the limit from memory that could not
    // be had.
    const std::string text = std::string(operation) + ": " +
                             (need > CONTENT_BUFFER_LIMIT ? "content above 640 MiB"
                                                          : "content buffer allocation failed");
    addMessage(kInfoError, 4, text.c_str());
    return false;
}
