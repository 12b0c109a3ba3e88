// The text layer's edits: render-mode changes, sizes and spacing that keep the rest of the line
// in place, splitting into words or characters, widths, and writing runs of strings that
// continue one line as one TJ array.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/obj_trfm.h"
#include "pdf/content/info_parse.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_text_layer.h"

namespace {

// The tolerance is absolute and the same for the four scale entries and the two offsets.
bool matrixNear(const double* a, const double* b) {
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4)
            return false;
    return true;
}

// Starts after the given layer and passes over operator layers; null in, or nothing left to draw,
// gives null.
PDFLayer* nextDrawing(PDFLayer* l) {
    for (l = l ? l->next : nullptr; l && l->isOperatorLayer(); l = l->next) {
    }
    return l;
}

// Both boxes are ordered minimum x, minimum y, maximum x, maximum y. The box is a running union
// that never shrinks, and a null box means the caller does not want it.
void growBox(double* box, const double b[4]) {
    if (!box)
        return;
    box[0] = std::min(box[0], b[0]);
    box[1] = std::min(box[1], b[1]);
    box[2] = std::max(box[2], b[2]);
    box[3] = std::max(box[3], b[3]);
}

// The effective text state (a copy of the nearest owner's, advanced to the layer); false when
// no layer up to this one owns a text state.
bool effectiveState(const PDFLayer& layer, PDFTextState& out) {
    const PDFLayer* owner = &layer;
    while (owner && !owner->hasOwnTextState())
        owner = owner->previous;
    if (!owner)
        return false;
    layer.textPosition(out);
    return true;
}

// The layer's own state parts and text state, as the output needs them before its string.
bool writeStateAndText(PDFTextLayer& layer, PDFLayer::WriteContext& ctx) {
    // The graphics state goes out before the text state, and a failure here stops before any text
    // operator is written.
    if (!layer.writeState(ctx))
        return false;
    // Without a part of its own the layer continues where the text before it ended, which is
    // where the output position already stands.
    const PDFTextState* own = layer.ownTextState();
    return !own || ctx.output->current().text.write(*ctx.buffer, *own,
                                                    {.matrix = true, .renderMode = true});
}

} // namespace

// Edits of the text state go through here first. A layer without a state of its own gets the
// effective one; if no layer up to it owns one there is nothing to copy and the result is false.
bool PDFTextLayer::makeOwnTextState() {
    if (!parts().text) {
        PDFTextState s;
        if (!effectiveState(*this, s))
            return false;
        setTextState(&s, PDFLayer::OwnPart::Forced);
    }
    // The next layer would otherwise derive its position from this one, so a later change of font,
    // size or spacing here would shift it unasked. It is pinned to where this string ends now.
    // Layers after it need no pin, since their walk back stops there at the latest.
    if (next && !next->hasOwnTextState()) {
        PDFTextState after = *parts().text;
        after.showText(bytes(), length());
        next->setTextState(&after, PDFLayer::OwnPart::Forced);
    }
    return true;
}

// The point is the offset of the text matrix, before the layer's own matrix is applied. Without a
// text state it is 0, 0.
void PDFTextLayer::startPosition(double out[2]) {
    out[0] = out[1] = 0;
    PDFTextState s;
    if (!effectiveState(*this, s))
        return;
    out[0] = s.textMatrix[4];
    out[1] = s.textMatrix[5];
}

void PDFTextLayer::endPosition(double out[2]) {
    out[0] = out[1] = 0;
    PDFTextState s;
    if (!effectiveState(*this, s))
        return;
    // The advance is made on a local copy, so asking for the end does not move the layer.
    s.showText(bytes(), length());
    out[0] = s.textMatrix[4];
    out[1] = s.textMatrix[5];
}

// ---- Render modes ----

void PDFTextLayer::removeFill() {
    if (!makeOwnTextState())
        return;
    // Modes 0 to 3 are fill, stroke, both and invisible, and 4 to 7 are the same with clipping.
    // Taking the fill away turns 2 into 1 and 0 into 3, while the clip stays: 6 becomes 5 and 4
    // becomes 7.
    static const ASInt16 map[8] = {3, 1, 1, 3, 7, 5, 5, 7};
    PDFTextState* own = editParts().text.edit();
    own->renderMode = map[std::clamp<int>(own->renderMode, 0, 7)];
}

void PDFTextLayer::removeStroke() {
    if (!makeOwnTextState())
        return;
    // The counterpart for strokes: 2 becomes 0 and 1 becomes 3; with clipping, 6 becomes 4 and 5
    // becomes 7.
    static const ASInt16 map[8] = {0, 3, 0, 3, 4, 7, 4, 7};
    PDFTextState* own = editParts().text.edit();
    own->renderMode = map[std::clamp<int>(own->renderMode, 0, 7)];
}

void PDFTextLayer::removeClip() {
    if (!makeOwnTextState())
        return;
    // Dropping the clip subtracts 4 from modes 4 to 7, so 6 becomes 2. The clamp keeps a mode
    // outside 0 to 7 from indexing past the table.
    static const ASInt16 map[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    PDFTextState* own = editParts().text.edit();
    own->renderMode = map[std::clamp<int>(own->renderMode, 0, 7)];
}

int PDFTextLayer::removeRegistrationPaint(const ASFixed* box, RegistrationText text) {
    return text == RegistrationText::Removed ? removeRegistrationWith(paintedSides(), box) : 0;
}

// ---- Sizes and widths ----

double PDFTextLayer::getFontSize() {
    PDFTextState s;
    textPosition(s);
    // Invisible text reports size 0, which also makes setFontSize refuse it and getStemWidth
    // return 0.
    if (s.renderMode == 3)
        return 0;
    // The size is the length of an upright vector as high as the font size, sent through the text
    // matrix and then the layer's matrix, offsets left out. Font size 1 under a text matrix
    // scaling by 12 and a layer matrix scaling by 0.5 gives (0, 12), then (0, 6), so 6. Rotation
    // does not change the result, because the length is taken at the end.
    double x = 0, y = s.fontSize;
    if (!matrixNearIdentity(s.textMatrix)) {
        const double nx = s.textMatrix[2] * y;
        y = s.textMatrix[3] * y;
        x = nx;
    }
    const double* m = findMatrix();
    if (!matrixNearIdentity(m)) {
        const double nx = m[0] * x + m[2] * y;
        y = m[1] * x + m[3] * y;
        x = nx;
    }
    return std::hypot(x, y);
}

double PDFTextLayer::getStemWidth() {
    PDFTextState s;
    textPosition(s);
    if (!s.font || s.font->isType3())
        return 0;
    // The font states its stem in thousandths of the font size: a stem of 80 at size 12 gives
    // 0.96.
    return s.font->getStemV() / 1000.0 * getFontSize();
}

double PDFTextLayer::getThinnestLine() {
    // 10000 is the answer for text without a line to judge, larger than any real width so that it
    // does not win a search for the thinnest.
    if (!isStroked())
        return 10000;
    const PDFColorState* c = findColorState();
    // A stroke in the colour of the fill only thickens the filled glyph and is not seen as a line
    // by itself.
    if (isFilled() && c && c->isFillSameAsStroke())
        return 10000;
    const PDFLineState* l = findLineState();
    return deviceLineWidth(l ? l->width : 1.0, findMatrix());
}

bool PDFTextLayer::setMinLineWidth(double minimum) {
    return isStroked() && raiseLineWidth(minimum);
}

bool PDFTextLayer::removeThinLines(double) {
    removeStroke();
    return true;
}

// ---- Keeping the line in place ----

template <typename Change>
bool PDFTextLayer::changeKeepingLine(Change change, double* box) {
    // The shared path of the size, spacing and font setters. Making the own state first pins the
    // next layer at the old end; then the end is measured before and after the change, and the
    // difference is handed to the next drawing layer. With no font scaling, one more unit of
    // character spacing on a five-character string moves the end from 100 to 105, and the text
    // after it is asked to move by 5.
    if (!makeOwnTextState())
        return false;
    double e0[2], e1[2];
    endPosition(e0);
    change(*editParts().text.edit());
    // The next layer keeps the old end until it follows the move itself.
    endPosition(e1);
    if (PDFLayer* after = nextDrawing(this))
        after->followTextMove(e0, e1, box);
    return true;
}

bool PDFTextLayer::setFontSize(double size, double* box) {
    const double k = getFontSize();
    // Invisible text has size 0 and is refused, which also keeps the division below valid. A
    // difference up to 0.02 counts as no change.
    if (k <= 0 || size <= 0 || std::fabs(size - k) <= 0.02)
        return false;
    // The measured size includes the matrices, so the stored size is scaled by the ratio instead
    // of being replaced: stored 1, measured 12 and wanted 18 stores 1.5.
    return changeKeepingLine([&](PDFTextState& s) { s.fontSize *= size / k; }, box);
}

bool PDFTextLayer::setCharSpacing(double spacing, double* box) {
    return changeKeepingLine([&](PDFTextState& s) { s.charSpacing = spacing; }, box);
}

bool PDFTextLayer::setWordSpacing(double spacing, double* box) {
    return changeKeepingLine([&](PDFTextState& s) { s.wordSpacing = spacing; }, box);
}

bool PDFTextLayer::setFont(PDFFont* font, double* box) {
    return changeKeepingLine([&](PDFTextState& s) { s.font = font; }, box);
}

// Moves this layer along when the text before it ends at a new point, provided it belongs to the
// same line. The first two points are the old and the new end of that text; the result is false
// when the layer stays where it is.
bool PDFTextLayer::followTextMove(const double from[2], const double to[2], double* box) {
    const double dx = to[0] - from[0], dy = to[1] - from[1];
    const double k = getFontSize();
    // For a move along one axis the start may lie this far from the old end. With ends (100, 700)
    // and (106, 700) and size 12 the reach is 18, so a start from x 82 to 118 at y 700 follows.
    const double r = std::fabs(dx) + k + std::fabs(dy);
    double s[2];
    startPosition(s);
    bool follows;
    if (std::fabs(from[1] - to[1]) <= 0.1)
        follows = std::fabs(s[1] - to[1]) <= 0.1 && std::fabs(s[0] - from[0]) <= r;
    else if (std::fabs(from[0] - to[0]) <= 0.1)
        follows = std::fabs(s[0] - to[0]) <= 0.1 && std::fabs(s[1] - from[1]) <= r;
    else
        follows = std::fabs(s[0] - from[0]) <= k && std::fabs(s[1] - from[1]) <= k;
    if (!follows)
        return false;
    double e[2];
    // The end is taken before the shift because the next layer is judged against the old one.
    endPosition(e);
    // This also pins the layer after this one. Left unpinned, it would move with the shift below
    // and then once more when it follows.
    if (!makeOwnTextState())
        return false;
    double b[4];
    // The box takes in the text before the move and again after it, so it covers both places.
    if (getBBox(b, {.clipped = true, .withLineWidth = true}))
        growBox(box, b);
    const double move[6] = {1, 0, 0, 1, dx, dy};
    editParts().text.edit()->transform(move);
    const double moved[2] = {e[0] + dx, e[1] + dy};
    // The move is passed on from layer to layer. A text layer that does not belong to the line
    // returns early, and the chain ends there.
    if (PDFLayer* after = nextDrawing(this))
        after->followTextMove(e, moved, box);
    if (getBBox(b, {.clipped = true, .withLineWidth = true}))
        growBox(box, b);
    return true;
}

// ---- Splitting ----

bool PDFTextLayer::canSplit() {
    PDFTextState s;
    textPosition(s);
    if (!s.font || s.renderMode >= 4)
        return false;
    // An identity-encoded Type 0 font uses two bytes for each character, so two characters need at
    // least four bytes. For one-byte codes two bytes are enough.
    if (s.font->isType0() && s.font->isIdentityEncoded())
        return length() > 3;
    if (!s.font->hasPredefinedCMap())
        return length() > 1;
    return false;
}

// Turns the bytes from the first offset up to the second into a layer of its own in front of this
// one, which keeps the tail of the string.
void PDFTextLayer::splitOff(PDFLayerList& list, int from, int to, bool first) {
    const bool hex = string_.kind == PDFToken::kHexString;
    auto* piece = new PDFTextLayer(bytes() + from, to - from, hex, clipBox(), clipFit());
    piece->selected = selected;
    if (first) {
        piece->takeStateParts(this, TextPart::Left);
        // The first piece owns the text state; the rest follow it by the walk.
        if (parts().text)
            piece->editParts().text = std::move(editParts().text);
    }
    list.insert(piece, this);
}

bool PDFTextLayer::split(PDFLayerList& list) {
    PDFTextState s;
    textPosition(s);
    PDFFont* font = s.font;
    const int n = length();
    if (!font)
        return false;
    const bool identity = font->isType0() && font->isIdentityEncoded();
    const int width = identity ? 2 : 1;
    const unsigned char* b = bytes();
    std::vector<int> cuts; // ends of pieces
    const bool words = n > 2 && width == 1 && (font->isType1Based() || font->isTrueTypeBased()) &&
                       (font->isWinAnsi() || font->hasMacRomanEuro());
    if (words) {
        // Leading blanks stay with the first word, and a cut falls after the last blank of a run.
        // In "ab  cd" the only cut is at 4, giving "ab  " and "cd". A string with a single word
        // gets no cut and is not split into characters instead.
        int i = 0;
        while (i < n && b[i] == ' ')
            ++i;
        for (int j = i + 1; j + 1 < n; ++j)
            if (b[j] == ' ' && b[j + 1] != ' ')
                cuts.push_back(j + 1);
    } else if (n > width && !font->hasPredefinedCMap()) {
        // Cuts fall on whole codes: six bytes at width 2 give cuts 2 and 4, so three pieces.
        for (int j = width; j + width <= n && j < n; j += width)
            cuts.push_back(j);
        if (!cuts.empty() && cuts.back() >= n)
            cuts.pop_back();
    } else {
        return false;
    }
    if (cuts.empty())
        return false;
    // The first piece takes over this state, and the pin on the next layer holds the rest of the
    // line while the string is cut.
    if (!makeOwnTextState())
        return false;
    int start = 0;
    for (size_t c = 0; c < cuts.size(); ++c) {
        splitOff(list, start, cuts[c], c == 0);
        start = cuts[c];
    }
    // The cuts are offsets into the whole string, so the front is removed only after the last
    // piece has been taken.
    string_.text.erase(0, static_cast<size_t>(start));
    string_.value = length();
    return true;
}

// ---- Near a box edge ----

bool PDFTextLayer::touchesBoxEdge(const double box[4], double d) {
    if (!isPainted() || !paintsColorant(ASAtomNull, AllSeparation::Counted, CosNewNull()))
        return false;
    ASFixed f[4];
    if (!getFixedBBox(f, LineWidth::Included))
        return false;
    // The fixed box runs left, top, right, bottom in 16.16, so the top takes the smaller value and
    // the bottom the larger. Text clipped away entirely touches nothing.
    if (const ASFixed* clip = clipBox()) {
        f[0] = std::max(f[0], clip[0]);
        f[2] = std::min(f[2], clip[2]);
        f[3] = std::max(f[3], clip[3]);
        f[1] = std::min(f[1], clip[1]);
        if (f[0] >= f[2] || f[3] >= f[1])
            return false;
    }
    const double left = f[0] / 65536.0, top = f[1] / 65536.0, right = f[2] / 65536.0,
                 bottom = f[3] / 65536.0;
    const double c = 0.1 * d;
    const double cx = (left + right) / 2, cy = (bottom + top) / 2;
    // The centre must lie inside the box by a tenth of the distance. With a box from 0 to 600 and
    // distance 10, text from 3 to 50 counts as near the left edge, but text from -40 to 38 has its
    // centre at -1 and does not.
    if (cx < box[0] + c || cx > box[2] - c || cy < box[1] + c || cy > box[3] - c)
        return false;
    return left < box[0] + d || right > box[2] - d || bottom < box[1] + d || top > box[3] - d;
}

// ---- Runs of one line as one TJ ----

bool PDFTextLayer::canJoinPrevious() {
    // Both layers need a text state of their own, as the test below compares the two positions
    // directly.
    if (!previous || previous->getKind() != kText || !parts().text || !previous->hasOwnTextState())
        return false;
    auto* p = static_cast<PDFTextLayer*>(previous);
    // For each state part, only one the layer owns can differ; a part it lacks is inherited from
    // the layers before it.
    if (parts().ext) {
        const PDFGSExtParams* e = p->findGSExtParams();
        if (!e || !e->isEqual(*parts().ext, {}))
            return false;
    }
    if (parts().color) {
        const PDFColorState* c = p->findColorState();
        if (!c || !c->isEqual(*parts().color))
            return false;
    }
    if (parts().line) {
        const PDFLineState* l = p->findLineState();
        if (!l || !l->isEqual(*parts().line))
            return false;
    }
    if (parts().matrix) {
        const double* m = p->findMatrix();
        static const double identity[6] = {1, 0, 0, 1, 0, 0};
        if (!matrixNear(m ? m : identity, parts().matrix->data()))
            return false;
    }
    const PDFTextState& ps = *p->ownTextState();
    if (!ps.hasSameParams(*parts().text, PDFTextState::RenderModeCheck::Compared) ||
        !matrixNear(ps.lineMatrix, parts().text->lineMatrix))
        return false;
    // The previous string is advanced, this layer's adjustment is applied, and the result must
    // land on this layer's text matrix. At size 10, a string from 100 that is 50 wide ends at 150;
    // an adjustment of -200 adds 2, so this layer must start at 152.
    PDFTextState advanced = ps;
    if (!advanced.showText(p->bytes(), p->length()))
        return false;
    advanced.kern(parts().text->pendingAdjustment);
    return matrixNear(advanced.textMatrix, parts().text->textMatrix);
}

// Returns the first layer that is not part of the run, or null at the end of the list. Each layer
// is tested against its direct predecessor.
PDFLayer* PDFTextLayer::runEnd() {
    PDFLayer* l = next;
    while (l && l->getKind() == kText && static_cast<PDFTextLayer*>(l)->canJoinPrevious())
        l = l->next;
    return l;
}

bool PDFTextLayer::write(WriteContext& ctx) {
    return writeStateAndText(*this, ctx) && writeShowText(ctx, next);
}

bool PDFTextLayer::writeAndAdvance(WriteContext& ctx, PDFLayer** nextLayer) {
    // The caller goes on from the stop layer; continuing with the plain next one would write the
    // joined strings twice.
    PDFLayer* stop = runEnd();
    *nextLayer = stop;
    return writeStateAndText(*this, ctx) && writeShowText(ctx, stop);
}

bool PDFTextLayer::writeShowText(WriteContext& ctx) {
    return writeShowText(ctx, next);
}

bool PDFTextLayer::writeShowText(WriteContext& ctx, PDFLayer* stop) {
    PDFContentBuf& buf = *ctx.buffer;
    PDFTextState& out = ctx.output->current().text;
    PDFTextState effective;
    textPosition(effective);
    // The largest of the four scale entries picks the format code for the adjustments: 12 gives 5
    // and 0.01 gives 8. The offsets play no part.
    double k = 0;
    for (int i = 0; i < 4; ++i)
        k = std::max(k, std::fabs(effective.textMatrix[i]));
    if (!hasOwnTextState() && !previous)
        k = 1;
    const int code = k >= 0.5 ? 5 : 8;
    const bool several = next != stop;
    if (!buf.ensureRoom(32) || (several && !buf.Write("[")))
        return false;
    // The cast holds because the layers from this one up to the stop are text layers, as runEnd
    // ensures.
    for (PDFLayer* l = this; l && l != stop; l = l->next) {
        auto* t = static_cast<PDFTextLayer*>(l);
        const PDFToken& token = t->string_;
        // Four characters for each byte leave room for an octal escape such as \053; the rest is
        // for brackets and the number.
        if (!buf.ensureRoom(4 * t->length() + 20))
            return false;
        // The first string gets no number, since its position was settled by the text state
        // written before the array.
        if (l != this) {
            const double adjustment = t->ownTextState() ? t->ownTextState()->pendingAdjustment : 0;
            if (adjustment != 0) {
                char number[48];
                const int n = formatReal(number, adjustment, code, TrailingBlank::Omitted);
                if (!buf.Write(number, n))
                    return false;
                out.kern(adjustment);
            }
        }
        std::string text(static_cast<size_t>(4 * token.getLength() + 64), '\0');
        int n = token.format(text.data(), static_cast<int>(text.size()));
        if (n == 0)
            return false;
        // In an array no blank separates a string from the number after it.
        if (several && text[n - 1] == ' ')
            --n;
        if (!buf.Write(text.data(), n))
            return false;
        // The output state advances with each string and adjustment written. The next layer's text
        // state is written against it, so a missed step would put the following text in the wrong
        // place.
        out.showText(t->bytes(), t->length());
    }
    if (!buf.ensureRoom(32))
        return false;
    return buf.Write(several ? "] TJ\n" : "Tj\n");
}
