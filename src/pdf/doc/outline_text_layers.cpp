/*
 * Replaces text-show layers by path layers that hold the same glyph shapes. The page's list goes
 * to outlineList, which calls itself for the lists inside open forms. One shared TextOutliner
 * gathers the glyphs of a text, or of a whole clip block: begin comes first, append may add to it,
 * and outline is read last. maskToPathLayer makes a layer of that outline, then the old text
 * layers go and the text block is closed and reopened around the path. createReportTextLayer takes
 * the same steps for a single text without touching a list.
 */
#include "pdf/doc/outline_text_layers.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_trfm.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_text_layer.h"

namespace {

// The three tests overlap as the PDF render modes do: mode 6 fills, strokes and clips, mode 7 only
// clips, and mode 3 (invisible) passes none of them.
bool fills(int mode) {
    return mode == 0 || mode == 2 || mode == 4 || mode == 6;
}
bool strokes(int mode) {
    return mode == 1 || mode == 2 || mode == 5 || mode == 6;
}
bool clips(int mode) {
    return mode >= 4 && mode <= 7;
}

// A null font never qualifies, so code that runs after this test may use the font without asking
// again.
bool qualifies(const PDFFont* font, const OutlineFontKinds& k) {
    return font && ((k.type1 && font->isType1Based()) || (k.trueType && font->isTrueTypeBased()) ||
                    (k.fontFile3 && fontEmbedsFontFile3(*font)));
}

std::string fontLabel(const PDFFont& font) {
    if (font.baseName)
        return font.baseName.get();
    return font.name() != ASAtomNull ? ASAtomGetString(font.name()) : "";
}

// Missing glyphs give 304 whatever the font is. Otherwise the embedding is asked first, so a Type
// 3 font that is not marked embedded gives 303 and not 305.
void reportFont(AnyInfo* info, const PDFFont& font, bool glyphsMissing) {
    if (!info)
        return;
    int code = 304;
    if (!glyphsMissing && !font.embedded)
        code = 303;
    else if (!glyphsMissing && font.isType3())
        code = 305;
    info->addMessage(kInfoWarning, uint16_t(code), fontLabel(font).c_str(), kInfoMergeEqual);
}

// Inverts an affine matrix; on false, out is left unwritten. For {2, 0, 0, 2, 10, 20} the
// determinant is 4 and the result {0.5, 0, 0, 0.5, -5, -10}. A scale of 1e-7 both ways gives 1e-14
// and is refused.
bool invert(const double m[6], double out[6]) {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return false;
    out[0] = m[3] / det;
    out[1] = -m[1] / det;
    out[2] = -m[2] / det;
    out[3] = m[0] / det;
    out[4] = (m[2] * m[5] - m[3] * m[4]) / det;
    out[5] = (m[1] * m[4] - m[0] * m[5]) / det;
    return true;
}

// A 10 micrometre square at the point (list space), in the user space of the matrix.
PagePath outsideSquare(const double at[2], const double* m) {
    // 10 micrometres are about 0.0283 points, at 72 points and 25400 micrometres to the inch.
    const double side = 10 * 72 / 25400.0;
    double x = at[0], y = at[1], s = side;
    double inv[6];
    if (m && invert(m, inv)) {
        x = inv[0] * at[0] + inv[2] * at[1] + inv[4];
        y = inv[1] * at[0] + inv[3] * at[1] + inv[5];
        // The side shrinks by the mean scale of the inverse, so the square keeps its area in list
        // space: under a matrix that doubles, s is about 0.0142. Without a usable matrix the point
        // and side stay in list space.
        s = side * std::sqrt(std::abs(inv[0] * inv[3] - inv[1] * inv[2]));
    }
    PagePath p;
    p.kinds = {6};
    p.coords = {x, y, s, s};
    return p;
}

// The layers of one text block from start on that join a clip-mode text: the text-show layers
// up to the block's end. Empty when one of them cannot be outlined with the others (another
// render mode, a font not of the kinds or without outlines).
std::vector<PDFTextLayer*> clipBlock(PDFTextLayer* start, int mode, TextOutliner& outliner,
                                     const OutlineFontKinds& kinds) {
    // The caller has already begun the outliner with the start layer, so only the texts after it
    // are appended here.
    std::vector<PDFTextLayer*> block{start};
    for (PDFLayer* n = start->next; n && n->getKind() != PDFLayer::kEndText; n = n->next) {
        // A painted layer between the texts rules the merge out; unpainted ones are passed over
        // and stay in the list.
        if (n->getKind() != PDFLayer::kText) {
            if (n->isPainted())
                return {};
            continue;
        }
        auto* t = static_cast<PDFTextLayer*>(n);
        PDFTextState s;
        t->textPosition(s);
        if (s.renderMode != mode || !qualifies(s.font, kinds) || !outliner.hasOutlines(s.font))
            return {};
        if (!outliner.append(s, t->bytes(), t->length()))
            return {};
        block.push_back(t);
    }
    return block;
}

// Answers the number of conversions, a merged clip block counting once, or -1 as soon as an
// outline cannot be written. pageList is true only for the outermost list.
int outlineList(PDFLayerList& list, AnyInfo* info, TextOutliner& outliner,
                const OutlineFontKinds& kinds, const double outside[2], bool pageList) {
    int count = 0;
    // Every text layer holds its own position, so layers around it can go.
    for (PDFLayer* l = list.first; l; l = l->next)
        if (l->getKind() == PDFLayer::kText)
            static_cast<PDFTextLayer*>(l)->makeOwnTextState();
    // The loop header does not advance, because layers are removed and inserted on the way; each
    // branch picks the next layer itself.
    for (PDFLayer* l = list.first; l;) {
        if (l->getKind() == PDFLayer::kForm) {
            auto* form = static_cast<PDFFormLayer*>(l);
            if (PDFLayerList* inner = form->innerList()) {
                const int n = outlineList(*inner, info, outliner, kinds, outside, false);
                // A failure inside a form ends the whole run at once, without marking the form.
                if (n < 0)
                    return n;
                if (n > 0)
                    form->markModified();
                count += n;
            }
            l = l->next;
            continue;
        }
        if (l->getKind() != PDFLayer::kText) {
            l = l->next;
            continue;
        }
        auto* text = static_cast<PDFTextLayer*>(l);
        PDFTextState state;
        text->textPosition(state);
        // Selection is asked only of the text that starts a conversion; clipBlock does not ask it
        // of the texts that join.
        if ((kinds.selectedOnly && !text->selected) || !qualifies(state.font, kinds)) {
            l = l->next;
            continue;
        }
        if (!outliner.hasOutlines(state.font)) {
            reportFont(info, *state.font, false);
            l = l->next;
            continue;
        }
        const int mode = state.renderMode;
        std::vector<PDFTextLayer*> merged{text};
        bool ok = outliner.begin(state, text->bytes(), text->length());
        if (ok && clips(mode)) {
            merged = clipBlock(text, mode, outliner, kinds);
            ok = !merged.empty();
        }
        // The text stays as it is when a glyph is missing, since a partial outline would lose
        // characters. The warning is given only when the outliner took the text.
        if (!ok || !outliner.hasAllGlyphs()) {
            if (ok)
                reportFont(info, *state.font, true);
            l = l->next;
            continue;
        }
        const double* m = text->findMatrix();
        // A copy, because the matrix is still needed for the layer after the path when the text
        // layers are gone.
        const std::array<double, 6> former = [&] {
            std::array<double, 6> a;
            std::copy(m ? m : kIdentityMatrix, (m ? m : kIdentityMatrix) + 6, a.begin());
            return a;
        }();
        // Outlines in page space keep their precision under any scale; stroked ones stay in
        // the text's space, where the line width is given.
        const bool applied = pageList && !strokes(mode) && !isIdentityMatrix(former.data());
        if (applied)
            outliner.transform(former.data());
        std::unique_ptr<PageArea> outline = outliner.outline();
        PagePath path;
        if (outline) {
            // The list is half converted now: the caller must not store it.
            if (!outline->toPath(path, info))
                return -1;
        } else if (clips(mode)) {
            // Nothing to clip to: a square outside the page hides what the clip governs.
            path = outsideSquare(outside, applied ? nullptr : former.data());
        }
        ++count;
        // Fetched before the removals below, which take the last merged layer out of the list.
        PDFLayer* after = merged.back()->next;
        if (path.empty() || !(fills(mode) || strokes(mode) || clips(mode))) {
            // Text without ink (spaces, invisible text) goes.
            for (PDFTextLayer* t : merged)
                list.remove(t);
            l = after;
            continue;
        }
        PDFPathLayer* p = maskToPathLayer(path, mode, nullptr, PageGraphics::FillRule::NonZero);
        // This reads the text layer, so it has to run before the text is removed.
        p->materializeFrom(text);
        p->selected = text->selected;
        if (applied)
            p->setMatrix(kIdentityMatrix, PDFLayer::OwnPart::Forced);
        // Asked before the list changes, so that the answer is about the layer as it stood after
        // the text.
        const bool afterOwnsMatrix = after && after->hasOwnMatrix();
        list.insert(p, text);
        for (PDFTextLayer* t : merged)
            list.remove(t);
        if (clips(mode))
            p->setPath(path.kinds.data(), int(path.kinds.size()), path.coords.data(),
                       int(path.coords.size()));
        // Paths stand outside text blocks: close the block before, open it again after.
        if (p->previous && p->previous->getKind() == PDFLayer::kBeginText)
            list.remove(p->previous);
        else
            list.insert(new PDFEndTextLayer(), p);
        // With two texts in one block, the first conversion leaves path, begin, text, end. The
        // second then finds the begin before it and the end after it and removes both, leaving two
        // paths and no empty block.
        if (p->next && p->next->getKind() == PDFLayer::kEndText)
            list.remove(p->next);
        else
            list.insert(new PDFBeginTextLayer(), p->next);
        // The path was given the identity, so the layer after it gets the former matrix back
        // unless it had its own; otherwise what follows would lose its scale and place.
        if (applied && p->next && !afterOwnsMatrix)
            p->next->setMatrix(former.data(), PDFLayer::OwnPart::Forced);
        l = p->next;
    }
    if (count > 0) {
        // Every text layer holds its own state: others keep theirs only for forms after them,
        // whose content may show text in an inherited font. The rest would keep fonts alive.
        bool formAfter = false;
        // Walked from the end, so that formAfter already tells whether a form follows the layer in
        // hand.
        for (PDFLayer* x = list.last; x; x = x->previous) {
            if (x->getKind() == PDFLayer::kForm)
                formAfter = true;
            else if (x->getKind() != PDFLayer::kText && !formAfter)
                x->dropTextState();
        }
    }
    return count;
}

} // namespace

bool fontEmbedsFontFile3(const PDFFont& font) {
    // A composite font keeps its descriptor in the descendant, a simple font in its own
    // dictionary; an owner that is no dictionary is skipped.
    for (CosObj owner : {font.descendant, font.object()}) {
        if (CosObjGetType(owner) != CosDict)
            continue;
        CosObj desc = pdfDictGet(owner, "FontDescriptor");
        if (CosObjGetType(desc) == CosDict &&
            CosObjGetType(pdfDictGet(desc, "FontFile3")) == CosStream)
            return true;
    }
    return false;
}

int outlineTextLayers(PDFLayerList& list, AnyInfo* info, TextOutliner& outliner,
                      const OutlineFontKinds& kinds, const double outsideClip[2]) {
    return outlineList(list, info, outliner, kinds, outsideClip, true);
}

// The flags add up by mode: mode 6 gives 4 + 2 + 16 = 22 with the nonzero rule and 8 + 2 + 32 = 42
// with even-odd. Mode 3 gives 0, a path that neither paints nor clips.
PDFPathLayer* maskToPathLayer(const PagePath& outline, int renderMode, const double* matrix,
                              PageGraphics::FillRule rule) {
    const bool evenOdd = rule == PageGraphics::FillRule::EvenOdd;
    ASInt32 flags = 0;
    if (fills(renderMode))
        flags |= evenOdd ? 8 : 4;
    if (strokes(renderMode))
        flags |= 2;
    if (clips(renderMode))
        flags |= evenOdd ? 32 : 16;
    auto* p =
        new PDFPathLayer(outline.kinds.data(), int(outline.kinds.size()), outline.coords.data(),
                         int(outline.coords.size()), flags, nullptr, PDFLayer::ClipFit::Bounds);
    if (matrix)
        p->setMatrix(matrix, PDFLayer::OwnPart::Forced);
    return p;
}

// The tests run in this order because begin needs a font that has outlines. A text without any
// outline, such as one of spaces, gives null too.
PDFPathLayer* createReportTextLayer(TextOutliner& outliner, const unsigned char* text, int length,
                                    const PDFTextState& state, AnyInfo* info) {
    if (!state.font || !outliner.hasOutlines(state.font) || !outliner.begin(state, text, length))
        return nullptr;
    std::unique_ptr<PageArea> outline = outliner.outline();
    PagePath path;
    if (!outline || !outline->toPath(path, info))
        return nullptr;
    return maskToPathLayer(path, state.renderMode, nullptr, PageGraphics::FillRule::EvenOdd);
}
