// ContentOperatorReader: a content stream read operator by operator, as the writers that
// rewrite one walk it. The operands gather on the caller's list up to the operator that takes
// them (true, false and null stay operands), and the bytes an operator took with its operands
// stay at hand, for a writer that puts it back as the file had it.
#pragma once

#include <string>
#include <vector>

#include "pdf/content/page_contents_read.h"
#include "pdf/cos/pdf_token_list.h"

class ContentOperatorReader {
public:
    // block: the stream's bytes and a NUL after them, where the tokens' reading stops. kept: the
    // tokens the page's check read from the same bytes, taken in their stead (null: read).
    ContentOperatorReader(std::vector<char>& block, PDFTokenList& operands, std::string& scratch,
                          const PageContentsRead::KeptStream* kept = nullptr);
    ~ContentOperatorReader();
    ContentOperatorReader(const ContentOperatorReader&) = delete;
    ContentOperatorReader& operator=(const ContentOperatorReader&) = delete;

    enum class Step { Operator, End, Unreadable };
    // Reads on to the next operator, its atom in *op. End where nothing but blanks (NUL among
    // them) and comments is left; Unreadable where what is left is no token.
    Step next(ASAtom* op);
    // The bytes the operator last read took with its operands (pdfOperatorAsRead).
    std::string asRead() const;

    // The stream read and where the reading stands in block: an inline image's reader moves
    // both on past the image's data.
    ASStm source() const { return source_; }
    ASInt32& offset() { return offset_; }
    char* here() const { return block_.data() + offset_; }
    char* end() const { return block_.data() + block_.size() - 1; }

private:
    std::vector<char>& block_;
    PDFTokenList& operands_;
    std::string& scratch_;
    const PageContentsRead::KeptStream* kept_;
    ASStm source_;
    ASInt32 offset_ = 0;
    // Where the operands of the operator being read begin.
    ASInt32 operatorStart_ = 0;
    size_t keptAt_ = 0;
};
