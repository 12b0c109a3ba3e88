/*
 * Steps through a content stream one operator at a time: next() pushes tokens onto the caller's
 * list until an operator other than true, false or null arrives. The caller empties the list
 * between calls, because an empty list is what marks where the next operator's bytes begin for
 * asRead().
 */
#include "pdf/content/content_operator_reader.h"

// The block must hold at least its closing NUL and must not be resized while the reader lives.
ContentOperatorReader::ContentOperatorReader(std::vector<char>& block, PDFTokenList& operands,
                                             std::string& scratch,
                                             const PageContentsRead::KeptStream* kept)
    : block_(block), operands_(operands), scratch_(scratch), kept_(kept),
      source_(ASMemStmRdOpen(block.data(), block.size() - 1)) {}

ContentOperatorReader::~ContentOperatorReader() {
    ASStmClose(source_);
}

ContentOperatorReader::Step ContentOperatorReader::next(ASAtom* op) {
    static const ASAtom kTrue = ASAtomFromString("true"), kFalse = ASAtomFromString("false"),
                        kNull = ASAtomFromString("null");
    for (;;) {
        if (operands_.count == 0)
            operatorStart_ = offset_;
        int n = 0;
        if (!kept_) {
            n = pdfPushContentToken(source_, here(), operands_, scratch_, end());
        } else if (keptAt_ < kept_->tokens.size()) {
            // Kept tokens bring their byte lengths along, so offset_ moves as it would by reading.
            operands_.pushCopy(kept_->tokens[keptAt_]);
            n = kept_->lengths[keptAt_++];
        }
        if (n <= 0)
            return n < 0 ? Step::Unreadable : Step::End;
        offset_ += n;
        const PDFToken& t = *operands_.last();
        if (t.kind != PDFToken::kOperator)
            continue;
        const ASAtom a = static_cast<ASAtom>(t.value);
        if (a == kTrue || a == kFalse || a == kNull)
            continue;
        *op = a;
        return Step::Operator;
    }
}

std::string ContentOperatorReader::asRead() const {
    return pdfOperatorAsRead(block_.data() + operatorStart_, block_.data() + offset_);
}
