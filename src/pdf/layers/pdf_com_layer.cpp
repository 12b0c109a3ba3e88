/*
 * Writes operators that paint nothing back into a content stream and keeps the tracked output
 * state equal to what a reader of the stream would hold after them. The state a layer carries is
 * written before its operator, except with Q, where it has to follow. q pushes the output stack, Q
 * pops it and BT resets the text matrices, so later layers are written against the right state.
 */
#include "pdf/layers/pdf_com_layer.h"

#include <cstring>

#include "pdf/cos/pdf_content_buf.h"

PDFComLayer::PDFComLayer(ASAtom op, const PDFTokenList* operands)
    : PDFLayer(nullptr, ClipFit::Bounds), op_(op),
      operands_(operands && operands->count > 0 ? std::make_unique<PDFTokenList>(*operands)
                                                : nullptr) {}

PDFLayer* PDFComLayer::clone() {
    return cloneAs<PDFComLayer>();
}

bool PDFComLayer::writeOperator(WriteContext& ctx) {
    PDFContentBuf& buf = *ctx.buffer;
    char text[512];
    for (int i = 0; operands_ && i < operands_->count; ++i) {
        const PDFToken& t = operands_->at(i);
        // The estimate decides where the token is formatted: a length of 112 needs 4 * 112 + 64 =
        // 512 and still fits the array, 113 needs 516 and goes to the heap.
        const int need = 4 * t.getLength() + 64;
        if (need <= static_cast<int>(sizeof text)) {
            const int n = t.format(text, sizeof text);
            if (n == 0 || !buf.Write(text, n))
                return false;
        } else {
            std::string big(static_cast<size_t>(need), '\0');
            const int n = t.format(big.data(), need);
            if (n == 0 || !buf.Write(big.data(), n))
                return false;
        }
    }
    const char* op = ASAtomGetString(op_);
    return buf.Write(op ? op : "") && buf.Write("\n");
}

bool PDFComLayer::write(WriteContext& ctx) {
    return writeState(ctx) && writeTextState(ctx, TextMatrix::Left) && writeOperator(ctx);
}

bool PDFSaveLayer::write(WriteContext& ctx) {
    if (!writeState(ctx) || !writeTextState(ctx, TextMatrix::Left) || !ctx.buffer->Write("q\n"))
        return false;
    ctx.output->push();
    return true;
}

bool PDFRestoreLayer::write(WriteContext& ctx) {
    if (!ctx.buffer->Write("Q\n"))
        return false;
    // Q undoes state written ahead of it, so the stack is popped first and the layer's state is
    // then written against the restored one.
    ctx.output->pop();
    return writeState(ctx) && writeTextState(ctx, TextMatrix::Left);
}

bool PDFBeginTextLayer::write(WriteContext& ctx) {
    if (!writeState(ctx) || !writeTextState(ctx, TextMatrix::Left) || !ctx.buffer->Write("BT\n"))
        return false;
    // BT sets the text and line matrices to identity, and the tracked ones must follow.
    ctx.output->current().text.resetMatrices();
    return true;
}

bool PDFSaveLayer::writeShape(WriteContext& ctx) {
    if (!writeMatrix(ctx) || !ctx.buffer->ensureRoom(2) || !ctx.buffer->Write("q\n"))
        return false;
    ctx.output->push();
    return true;
}

bool PDFRestoreLayer::writeShape(WriteContext& ctx) {
    ctx.output->pop();
    // Q brings back the matrix saved by q, so the layer's own matrix can take effect after it at
    // the earliest.
    return ctx.buffer->ensureRoom(2) && ctx.buffer->Write("Q\n") && writeMatrix(ctx);
}

bool PDFBeginTextLayer::writeWireframe(WriteContext& ctx) {
    if (!writeMatrix(ctx) || !ctx.buffer->ensureRoom(11) || !ctx.buffer->Write("BT\n"))
        return false;
    ctx.output->current().text.resetMatrices();
    return true;
}

// The matrix follows ET: cm is not allowed inside a text object.
bool PDFEndTextLayer::writeWireframe(WriteContext& ctx) {
    return ctx.buffer->ensureRoom(11) && ctx.buffer->Write("ET\n") && writeMatrix(ctx);
}

bool PDFMarkerLayer::write(WriteContext& ctx) {
    // writeState hands the marker's parts to the next layer.
    return writeState(ctx) && writeOperator(ctx);
}

bool PDFBeginMarkLayer::hasTagPrefix(const char* prefix) const {
    if (!operands_ || operands_->count < 1)
        return false;
    // The comparison covers as many characters as the prefix has: "/KRVS_Trap2" matches
    // "KRVS_Trap", while a shorter name such as "/KRVS" does not.
    const PDFToken& t = operands_->at(0);
    return t.kind == PDFToken::kName && t.text.size() > 1 && t.text[0] == '/' &&
           t.text.compare(1, std::strlen(prefix), prefix) == 0;
}
