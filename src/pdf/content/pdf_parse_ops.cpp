// The operator dispatch of the content interpreter: path construction, the operators of every
// mode (colour, line, text parameters, marked content), text objects and page description.
#include "pdf/content/pdf_parse.h"

#include <cstring>

#include "pdf/content/pdf_parse_ops.h"
#include "pdf/content/walker_resources.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

constexpr ASFixed kOne = 0x10000;

bool isName(const PDFToken& t) {
    return t.kind == PDFToken::kName && t.text.size() >= 1 && t.text[0] == '/';
}

bool namesColorSpace(CosObj resources, const char* key) {
    const CosObj spaces =
        pdfIsDictOrStream(resources) ? pdfDictGet(resources, "ColorSpace") : CosNewNull();
    return pdfIsDictOrStream(spaces) && CosObjGetType(pdfDictGet(spaces, key)) != CosNull;
}

} // namespace

bool PDFParse::executeOperator(ASStm stm, ASInt32* offset) {
    PDFToken& opToken = operands_.top();
    const ASAtom atom = static_cast<ASAtom>(opToken.value);
    const int op = atom < opTable_.size() ? int(opTable_[atom]) : int(kOpUnknown);
    if (++operatorCount_ > limits.maxOperators) {
        failOperator("limit reached");
        operands_.count = 0;
        return false;
    }
    // Too many operands are read by their last ones, missing numbers as 0, an operator missing
    // an operand of another kind is passed over (PDFTokenList::OperandFit); the page's walk
    // warns of them.
    if (operands_.fitOperands() == PDFTokenList::OperandFit::Short) {
        operands_.count = 0;
        return true;
    }
    if (strayPathPainted(op)) {
        operands_.count = 0;
        return false;
    }
    // A path carried into the text object goes on where it stands (a path begun inside it).
    if (pathCarried_ && mode_ == kTextMode && (isPaintOperator(op) || isPathConstruction(op))) {
        mode_ = kPathMode;
        pathInText_ = true;
    }
    // A clip set inside a text object after text was shown in it: MuPDF clips the text shown
    // before it too, Ghostscript only what follows.
    if ((op == kOp_W || op == kOp_WStar) && textShown_ && (mode_ == kTextMode || pathInText_)) {
        failOperator("not allowed here");
        operands_.count = 0;
        return false;
    }
    bool handled = false;
    bool ok = true;
    if (mode_ == kPathMode)
        ok = pathInText_ ? runTextPathOperator(op, &handled) : runPathOperator(op, &handled);
    if (!handled)
        ok = runGeneralOperator(op, &handled);
    if (!handled && mode_ == kPathMode && pathInText_)
        leaveTextPath();
    if (!handled) {
        if (mode_ == kTextMode)
            ok = runTextOperator(op, stm, offset, &handled);
        else
            ok = runPageOperator(op, stm, offset, &handled);
    }
    if (!handled) {
        // Inside BX ... EX an unknown operator is dropped with its operands.
        ok = compat_;
        if (!ok)
            failOperator(op == kOpUnknown ? "unknown operator" : "not allowed here");
    }
    if (ok && isPaintOperator(op))
        pathCarried_ = false;
    else if (ok && op == kOp_ET && pathCarried_)
        mode_ = kPathMode; // the path is still open after the text object
    if (!ok) {
        if (errorCode_ == 0)
            failOperator("operand count or type");
        if (errorCode_ == 3 && !state().text.font)
            std::snprintf(errorText_, sizeof errorText_, "No font defined for text command");
        if (!errorText_[0])
            std::snprintf(errorText_, sizeof errorText_, "Operator failed");
        operands_.count = 0;
        return false;
    }
    operands_.count = 0;
    return true;
}

bool PDFParse::runPathOperator(int op, bool* handled) {
    const int n = operands_.count - 1;
    *handled = true;
    switch (op) {
    case kOp_m:
        return n == 2 && addSegment(kMoveTo, 2);
    case kOp_l:
        return n == 2 && addSegment(kLineTo, 2);
    case kOp_c:
        return n == 6 && addSegment(kCurveTo, 6);
    case kOp_v:
        return n == 4 && addSegment(kCurveV, 4);
    case kOp_y:
        return n == 4 && addSegment(kCurveY, 4);
    case kOp_h:
        return n == 0 && addSegment(kClosePath, 0);
    case kOp_re:
        return n == 4 && addSegment(kRectangle, 4);
    case kOp_f:
    case kOp_F:
        return n == 0 && endPath(kFillNonZero | pendingClip_);
    case kOp_fStar:
        return n == 0 && endPath(kFillEvenOdd | pendingClip_);
    case kOp_S:
        return n == 0 && endPath(kStroke | pendingClip_);
    case kOp_s:
        return n == 0 && addSegment(kClosePath, 0) && endPath(kStroke | pendingClip_);
    case kOp_B:
        return n == 0 && endPath(kStroke | kFillNonZero | pendingClip_);
    case kOp_b:
        return n == 0 && addSegment(kClosePath, 0) &&
               endPath(kStroke | kFillNonZero | pendingClip_);
    case kOp_BStar:
        return n == 0 && endPath(kStroke | kFillEvenOdd | pendingClip_);
    case kOp_bStar:
        return n == 0 && addSegment(kClosePath, 0) &&
               endPath(kStroke | kFillEvenOdd | pendingClip_);
    case kOp_n:
        return n == 0 && endPath(pendingClip_);
    case kOp_W:
        pendingClip_ = kClipNonZero;
        return n == 0;
    case kOp_WStar:
        pendingClip_ = kClipEvenOdd;
        return n == 0;
    default:
        *handled = false;
        return true;
    }
}

namespace {

// The text and line matrices of the open text object, kept across its end and new begin.
struct TextPosition {
    double tm[6], tlm[6];
    static TextPosition of(const PDFTextState& ts) {
        TextPosition p;
        std::memcpy(p.tm, ts.textMatrix, sizeof p.tm);
        std::memcpy(p.tlm, ts.lineMatrix, sizeof p.tlm);
        return p;
    }
    void putInto(PDFTextState& ts) const {
        std::memcpy(ts.textMatrix, tm, sizeof tm);
        std::memcpy(ts.lineMatrix, tlm, sizeof tlm);
    }
};

} // namespace

bool PDFParse::isPaintOperator(int op) {
    switch (op) {
    case kOp_f:
    case kOp_F:
    case kOp_fStar:
    case kOp_S:
    case kOp_s:
    case kOp_B:
    case kOp_b:
    case kOp_BStar:
    case kOp_bStar:
    case kOp_n:
        return true;
    default:
        return false;
    }
}

bool PDFParse::isPathConstruction(int op) {
    switch (op) {
    case kOp_m:
    case kOp_l:
    case kOp_c:
    case kOp_v:
    case kOp_y:
    case kOp_h:
    case kOp_re:
    case kOp_W:
    case kOp_WStar:
        return true;
    default:
        return false;
    }
}

bool PDFParse::strayPathPainted(int op) {
    // Renderers keep a path left unpainted in a text object and paint (or clip) it with the next
    // path that ends: that path cannot be written as they draw it.
    if (!isPaintOperator(op))
        return false;
    strayPoint_ = false; // the path painted now takes lone points along, drawing nothing
    if (!strayPath_)
        return false;
    if (op == kOp_n && !strayClip_ && !pendingClip_) {
        strayPath_ = false;
        return false;
    }
    failOperator("not allowed here");
    return true;
}

bool PDFParse::runTextPathOperator(int op, bool* handled) {
    if (!isPaintOperator(op))
        return runPathOperator(op, handled);
    *handled = true;
    if (operands_.count != 1)
        return false;
    if (op == kOp_n && !pendingClip_) {
        // Ended without painting or clipping: the path leaves no trace.
        kindCount_ = coordCount_ = 0;
        pathInText_ = false;
        mode_ = kTextMode;
        return true;
    }
    // Renderers paint a path inside a text object where it stands, and the text object goes on
    // after it: it is read as the text object ended before the path and begun again after it at
    // the same position. A clip from text shown before the path would then cut the path too.
    if (textClipShown_) {
        failOperator("not allowed here");
        return false;
    }
    const TextPosition at = TextPosition::of(state().text);
    const ASInt32 clip = pendingClip_;
    pathInText_ = false;
    if (!endText())
        return false;
    mode_ = kPathMode;
    pendingClip_ = clip;
    *handled = false;
    bool ok = runPathOperator(op, handled);
    if (!ok)
        return false;
    if (!beginText())
        return false;
    at.putInto(state().text);
    return true;
}

void PDFParse::leaveTextPath() {
    if (pathCarried_) {
        // Still the path from before the text object: it stays open.
        pathInText_ = false;
        mode_ = kTextMode;
        return;
    }
    // A text operator ends a path begun in the text object without painting it. Lone points
    // (m with nothing drawn from them) add nothing to the next path painted, unless an h
    // closes them first.
    if (!pathDraws_ && !pendingClip_)
        strayPoint_ = true;
    else
        strayPath_ = true;
    strayClip_ = strayClip_ || pendingClip_;
    kindCount_ = coordCount_ = 0;
    pendingClip_ = 0;
    pathInText_ = false;
    mode_ = kTextMode;
}

bool PDFParse::settledPosition(UsedMatrix used) {
    const bool showing = used == UsedMatrix::Text;
    if (!(showing ? textMatrixUnsettled_ : lineMatrixUnsettled_)) {
        if (!showing)
            textMatrixUnsettled_ = false; // the move sets the text matrix from the line matrix
        return true;
    }
    // Renderers differ on whether Q brings back the text position of its q: mutool keeps the
    // current one, gs restores the saved one.
    failOperator("not allowed here");
    return false;
}

bool PDFParse::saveInText() {
    // Renderers save the graphics state inside a text object and go on with the text object
    // (its matrices are no part of the saved state): it is read as the text object ended
    // before the q and begun again after it at the same position. A clip of text shown before
    // would then apply outside the save.
    if (textClipShown_ || (stack_.limit > 0 && stack_.depth >= stack_.limit)) {
        failOperator(textClipShown_ ? "not allowed here" : "limit reached");
        return false;
    }
    const TextPosition at = TextPosition::of(state().text);
    if (!endText() || !saveState() || !beginText())
        return false;
    at.putInto(state().text);
    return true;
}

bool PDFParse::restoreInText() {
    // A state saved before the text object began cannot come back inside it (renderers differ
    // on the text position it brings); neither can a clip of text shown in it.
    if (stack_.depth <= textSaveBase_ || textClipShown_) {
        failOperator("not allowed here");
        return false;
    }
    const TextPosition at = TextPosition::of(state().text);
    if (!endText() || !restoreState())
        return false;
    // The text position goes on as mutool keeps it; until a Tm sets it anew, text placed from
    // a matrix that differs from the saved one is refused (gs would take the saved one).
    const PDFTextState& saved = state().text;
    textMatrixUnsettled_ =
        textMatrixUnsettled_ || std::memcmp(at.tm, saved.textMatrix, sizeof at.tm) != 0;
    lineMatrixUnsettled_ =
        lineMatrixUnsettled_ || std::memcmp(at.tlm, saved.lineMatrix, sizeof at.tlm) != 0;
    if (!beginText())
        return false;
    at.putInto(state().text);
    return true;
}

bool PDFParse::drawInText(int op, ASStm stm, ASInt32* offset) {
    // Renderers draw a form or an image inside a text object where it stands, and the text
    // object goes on after it (its matrices are no part of what is drawn): it is read as the
    // text object ended before it and begun again after it at the same position. A clip of
    // text shown before, or a path open since before the text object, each ends elsewhere; so
    // does text shown before a form (MuPDF draws it inside the form's clip).
    bool form = false;
    if (op == kOp_Do && isName(operands_.at(0))) {
        DURING
        form =
            pdfNameIs(pdfDictGet(findXObject(operands_.at(0).text.c_str() + 1), "Subtype"), "Form");
        HANDLER
        END_HANDLER
    }
    if (textClipShown_ || pathCarried_ || (form && textShown_)) {
        failOperator("not allowed here");
        return false;
    }
    const TextPosition at = TextPosition::of(state().text);
    const int textBase = textSaveBase_;
    const bool tmUnsettled = textMatrixUnsettled_, tlmUnsettled = lineMatrixUnsettled_;
    const bool shown = textShown_;
    if (!endText())
        return false;
    const bool ok = op == kOp_Do ? doXObject() : readInlineImage(stm, offset);
    if (!ok)
        return false;
    textSaveBase_ = textBase;
    textMatrixUnsettled_ = tmUnsettled;
    lineMatrixUnsettled_ = tlmUnsettled;
    textClipShown_ = false;
    textShown_ = shown;
    if (!beginText())
        return false;
    at.putInto(state().text);
    return true;
}

bool PDFParse::setColor(PaintSide side, int op) {
    const bool fill = side == PaintSide::Fill;
    PDFColorState& c = state().color;
    PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    ASFixed* values = fill ? c.fill : c.stroke;
    ASAtom& pattern = fill ? c.fillPattern : c.strokePattern;
    const int n = operands_.count - 1;
    Level& lv = levels_[level_];
    const PDFCSpace* def = nullptr;
    int want = 0;
    switch (op) {
    case kOp_k:
    case kOp_K:
        def = &lv.defaultCMYK;
        want = 4;
        break;
    case kOp_g:
    case kOp_G:
        def = &lv.defaultGray;
        want = 1;
        break;
    case kOp_rg:
    case kOp_RG:
        def = &lv.defaultRGB;
        want = 3;
        break;
    default:
        break;
    }
    if (def) {
        ASFixed v[4];
        if (n != want || !operands_.getColorValues(v, want, 0, 0, kOne))
            return false;
        space.CopyFrom(*def);
        // A default space may have other components than the device operator gives.
        const int comps =
            space.components() > 0 && space.components() <= 32 ? space.components() : want;
        for (int i = 0; i < comps; ++i)
            values[i] = i < want ? v[i] : 0;
        pattern = ASAtomNull;
        c.unsetMask &= ~(fill ? PDFColorState::kUnsetFill : PDFColorState::kUnsetStroke);
        return true;
    }
    // sc, scn, SC, SCN. Outside a Pattern space the values fit the space's components as the
    // operands of the fixed operators fit theirs: the last of too many, missing ones as 0.
    int count = n;
    if (space.kind() != PDFCSpace::kPattern && space.components() > 0 &&
        space.components() <= PDFColorState::kMaxComponents) {
        if (operands_.fitOperands(space.components(), PDFTokenList::Operands::Numbers) ==
            PDFTokenList::OperandFit::Short)
            return true;
        count = operands_.count - 1;
    }
    if (space.kind() == PDFCSpace::kPattern && n >= 1) {
        const PDFToken& last = operands_.at(n - 1);
        if (isName(last))
            pattern = ASAtomFromString(last.text.c_str() + 1);
        --count;
        // The component count follows the operands (uncoloured patterns give their colour).
        space.setComponents(count);
    }
    if (count > PDFColorState::kMaxComponents) {
        failOperator("more than 32 colour components");
        return false;
    }
    if (count != space.components())
        return false;
    if (!operands_.getColorValues(values, count, 0, space.getMinValue(), space.getMaxValue()))
        return false;
    c.unsetMask &= ~(fill ? PDFColorState::kUnsetFill : PDFColorState::kUnsetStroke);
    return true;
}

const char* const kPDFParseOpNames[kOpCount] = {
    "",   "m",   "l",  "c",   "v",   "y",   "h",  "re", "f",  "F",  "f*", "S",  "s",  "B",  "b",
    "B*", "b*",  "n",  "W",   "W*",  "k",   "K",  "g",  "G",  "rg", "RG", "cs", "CS", "sc", "scn",
    "SC", "SCN", "ri", "sh",  "j",   "J",   "w",  "M",  "i",  "d",  "gs", "Tf", "Tc", "Tw", "TL",
    "Ts", "Tz",  "Tr", "BMC", "BDC", "EMC", "MP", "DP", "BX", "EX", "ET", "Td", "TD", "Tm", "T*",
    "Tj", "'",   "\"", "TJ",  "cm",  "q",   "Q",  "BT", "BI", "Do", "d0", "d1", "PS"};

bool PDFParse::setColorSpace(PaintSide side) {
    const bool fill = side == PaintSide::Fill;
    if (operands_.count != 2 || !isName(operands_.at(0)))
        return false;
    const PDFToken& t = operands_.at(0);
    PDFColorState& c = state().color;
    PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    // The short device names stand for device spaces in inline images only: as an operand of
    // cs or CS without a resource of that name MuPDF refuses them and keeps the space in
    // force, where poppler and Ghostscript take the device space.
    const char* key = t.text.c_str() + 1;
    const bool shortName =
        !std::strcmp(key, "G") || !std::strcmp(key, "RGB") || !std::strcmp(key, "CMYK");
    if (shortName && !namesColorSpace(getLevelResources(), key) &&
        !namesColorSpace(pageResources_, key)) {
        setError(5, "ColorSpace Resource %s missing", t.text.c_str());
        return false;
    }
    space.readFromResources(ASAtomFromString(key), pageResources_, getLevelResources());
    if (space.kind() == PDFCSpace::kUnset) {
        setError(5, "ColorSpace Resource %s missing", t.text.c_str());
        return false;
    }
    if (space.components() > PDFColorState::kMaxComponents) {
        failOperator("more than 32 colour components");
        return false;
    }
    useDefaultSpace(space);
    space.getInitialColor(fill ? c.fill : c.stroke);
    (fill ? c.fillPattern : c.strokePattern) = ASAtomNull;
    c.unsetMask &= ~(fill ? PDFColorState::kUnsetFill : PDFColorState::kUnsetStroke);
    return true;
}

void PDFParse::useDefaultSpace(PDFCSpace& space) {
    if (!useDefaultColorSpaces)
        return;
    Level& lv = levels_[level_];
    const PDFCSpace* def = space.kind() == PDFCSpace::kDeviceCMYK   ? &lv.defaultCMYK
                           : space.kind() == PDFCSpace::kDeviceRGB  ? &lv.defaultRGB
                           : space.kind() == PDFCSpace::kDeviceGray ? &lv.defaultGray
                                                                    : nullptr;
    if (def && def->kind() != space.kind())
        space.CopyFrom(*def);
}

bool PDFParse::runGeneralOperator(int op, bool* handled) {
    const int n = operands_.count - 1;
    PDFGState& s = state();
    *handled = true;
    double d[2];
    switch (op) {
    case kOp_k:
    case kOp_g:
    case kOp_rg:
    case kOp_sc:
    case kOp_scn:
        return setColor(PaintSide::Fill, op);
    case kOp_K:
    case kOp_G:
    case kOp_RG:
    case kOp_SC:
    case kOp_SCN:
        return setColor(PaintSide::Stroke, op);
    case kOp_cs:
        return setColorSpace(PaintSide::Fill);
    case kOp_CS:
        return setColorSpace(PaintSide::Stroke);
    case kOp_ri: {
        if (n != 1 || !isName(operands_.at(0)))
            return false;
        if (operands_.at(0).text != "/Disabled") {
            s.color.setIntent(ASAtomFromString(operands_.at(0).text.c_str() + 1));
            s.color.unsetMask &= ~PDFColorState::kUnsetIntent;
        }
        return true;
    }
    case kOp_sh:
        return doShading();
    case kOp_j:
    case kOp_J: {
        if (n != 1 || operands_.at(0).kind != PDFToken::kInteger)
            return false;
        const ASInt16 v = static_cast<ASInt16>(operands_.at(0).value);
        if (op == kOp_j) {
            s.line.join = v;
            s.line.unsetMask &= ~PDFLineState::kUnsetJoin;
        } else {
            s.line.cap = v;
            s.line.unsetMask &= ~PDFLineState::kUnsetCap;
        }
        return true;
    }
    case kOp_w:
        if (n != 1 || !operands_.getDoubles(d, 1, 0))
            return false;
        s.line.width = d[0];
        s.line.unsetMask &= ~PDFLineState::kUnsetWidth;
        return true;
    case kOp_M:
    case kOp_i: {
        ASFixed f;
        if (n != 1 || !operands_.getFixedArray(&f, 1, 0))
            return false;
        if (op == kOp_M) {
            s.line.miterLimit = f;
            s.line.unsetMask &= ~PDFLineState::kUnsetMiter;
        } else {
            s.line.flatness = f;
            s.line.unsetMask &= ~PDFLineState::kUnsetFlatness;
        }
        return true;
    }
    case kOp_d:
        if (!readDash())
            return false;
        s.line.unsetMask &= ~PDFLineState::kUnsetDash;
        return true;
    case kOp_gs: {
        if (n != 1 || !isName(operands_.at(0)))
            return false;
        const char* name = operands_.at(0).text.c_str();
        if (!s.ext.applyNamed(name, pageResources_, getLevelResources(), s.matrix,
                              copyExtGStateIntoForms)) {
            setError(6, "GraphicState Resource %s missing", name);
            return false;
        }
        s.takeExtGStateValues();
        return true;
    }
    case kOp_Tf:
        return setFontOp();
    case kOp_Tc:
    case kOp_Tw:
    case kOp_TL:
    case kOp_Ts:
    case kOp_Tz:
        if (n != 1 || !operands_.getDoubles(d, 1, 0))
            return false;
        switch (op) {
        case kOp_Tc:
            s.text.charSpacing = d[0];
            s.text.unsetMask &= ~PDFTextState::kUnsetCharSpacing;
            break;
        case kOp_Tw:
            s.text.wordSpacing = d[0];
            s.text.unsetMask &= ~PDFTextState::kUnsetWordSpacing;
            break;
        case kOp_TL:
            s.text.leading = d[0];
            s.text.unsetMask &= ~PDFTextState::kUnsetLeading;
            break;
        case kOp_Ts:
            s.text.rise = d[0];
            s.text.unsetMask &= ~PDFTextState::kUnsetRise;
            break;
        default:
            s.text.scaling = d[0];
            s.text.unsetMask &= ~PDFTextState::kUnsetScaling;
            break;
        }
        return true;
    case kOp_Tr:
        if (n != 1 || operands_.at(0).kind != PDFToken::kInteger)
            return false;
        s.text.renderMode = static_cast<ASInt16>(operands_.at(0).value);
        s.text.unsetMask &= ~PDFTextState::kUnsetRender;
        return true;
    case kOp_BMC:
    case kOp_BDC:
        return beginMarked(op == kOp_BDC);
    case kOp_EMC:
        return n == 0 && endMarked();
    case kOp_MP:
    case kOp_DP:
        return markPoint(op == kOp_DP);
    case kOp_BX:
        return n == 0 && beginCompat();
    case kOp_EX:
        return n == 0 && endCompat();
    default:
        *handled = false;
        return true;
    }
}

bool PDFParse::showString(const PDFToken& t) {
    if (!t.isString())
        return false;
    return show(reinterpret_cast<const unsigned char*>(t.text.data()),
                static_cast<int>(t.text.size()));
}

bool PDFParse::paintWithoutPath(int op) {
    // Renderers close a lone point left in a text object and paint it with the next path.
    if (op == kOp_h)
        strayPath_ = strayPath_ || strayPoint_;
    return operands_.count == 1;
}

bool PDFParse::runTextOperator(int op, ASStm stm, ASInt32* offset, bool* handled) {
    const int n = operands_.count - 1;
    PDFTextState& ts = state().text;
    *handled = true;
    double d[6];
    bool ok = true;
    if (isPaintOperator(op) || op == kOp_h)
        return paintWithoutPath(op);
    switch (op) {
    case kOp_ET:
        textMatrixUnsettled_ = lineMatrixUnsettled_ = false;
        return n == 0 && endText();
    case kOp_q:
        return n == 0 && saveInText();
    case kOp_Q:
        return n == 0 && restoreInText();
    case kOp_m:
    case kOp_re:
        if (n != (op == kOp_m ? 2 : 4) || !beginPath())
            return false;
        pathInText_ = true;
        return addSegment(op == kOp_m ? kMoveTo : kRectangle, n);
    case kOp_Td:
    case kOp_TD:
        if (n != 2 || !operands_.getDoubles(d, 2, 0))
            return false;
        if (!settledPosition(UsedMatrix::Line))
            return false;
        if (op == kOp_TD) {
            ts.moveTextSetLeading(d[0], d[1]);
            ts.unsetMask &= ~PDFTextState::kUnsetLeading;
        } else {
            ts.moveText(d[0], d[1]);
        }
        return true;
    case kOp_Tm:
        if (n != 6 || !operands_.getDoubles(d, 6, 0))
            return false;
        ts.setMatrix(d);
        textMatrixUnsettled_ = lineMatrixUnsettled_ = false;
        return true;
    case kOp_TStar:
        if (n != 0 || !settledPosition(UsedMatrix::Line))
            return false;
        ts.nextLine();
        return true;
    case kOp_Tj:
        ok = n == 1 && settledPosition(UsedMatrix::Text) && showString(operands_.at(0));
        break;
    case kOp_Quote:
        if (n != 1 || !settledPosition(UsedMatrix::Line))
            return false;
        ts.nextLine();
        ok = showString(operands_.at(0));
        break;
    case kOp_DoubleQuote:
        if (n != 3 || !operands_.getDoubles(d, 2, 0) || !settledPosition(UsedMatrix::Line))
            return false;
        ts.wordSpacing = d[0];
        ts.charSpacing = d[1];
        ts.unsetMask &= ~(PDFTextState::kUnsetWordSpacing | PDFTextState::kUnsetCharSpacing);
        ts.nextLine();
        ok = showString(operands_.at(2));
        break;
    case kOp_TJ:
        ok = settledPosition(UsedMatrix::Text) && showArray();
        break;
    case kOp_cm:
        if (n != 6 || !operands_.getDoubles(d, 6, 0))
            return false;
        state().concat(d);
        return true;
    case kOp_Do:
        return n == 1 && drawInText(op, nullptr, nullptr);
    case kOp_BI:
        return n == 0 && drawInText(op, stm, offset);
    case kOp_d0:
    case kOp_d1:
    case kOp_PS:
        // MuPDF, poppler and Ghostscript pass these over inside a text object as they do
        // outside a glyph's procedure: read as there.
        return runPageOperator(op, stm, offset, handled);
    default:
        *handled = false;
        return true;
    }
    if (!ok && !state().text.font && errorCode_ == 0)
        errorCode_ = 3;
    textShown_ = textShown_ || ok;
    if (ok && ts.renderMode >= 4)
        textClipShown_ = true;
    return ok;
}

bool PDFParse::runPageOperator(int op, ASStm stm, ASInt32* offset, bool* handled) {
    const int n = operands_.count - 1;
    *handled = true;
    double d[6];
    if (isPaintOperator(op) || op == kOp_h)
        return paintWithoutPath(op);
    switch (op) {
    case kOp_q:
        if (n != 0)
            return false;
        if (stack_.limit > 0 && stack_.depth >= stack_.limit) {
            failOperator("limit reached");
            return false;
        }
        return saveState();
    case kOp_Q:
        return n == 0 && restoreState();
    case kOp_cm:
        if (n != 6 || !operands_.getDoubles(d, 6, 0))
            return false;
        state().concat(d);
        return true;
    case kOp_m:
        return n == 2 && beginPath() && addSegment(kMoveTo, 2);
    case kOp_re:
        return n == 4 && beginPath() && addSegment(kRectangle, 4);
    case kOp_BT:
        if (mode_ == kPathMode)
            pathCarried_ = true;
        textClipShown_ = textShown_ = textMatrixUnsettled_ = lineMatrixUnsettled_ = false;
        textSaveBase_ = stack_.depth;
        return n == 0 && beginText();
    case kOp_ET:
        return n == 0; // no text object is open (a path may be): renderers pass over it
    case kOp_BI:
        return n == 0 && readInlineImage(stm, offset);
    case kOp_Do:
        return n == 1 && doXObject();
    case kOp_d0:
        return n == 2 && operands_.getDoubles(d, 2, 0) && setCharWidth(d);
    case kOp_d1:
        return n == 6 && operands_.getDoubles(d, 6, 0) && setCacheDevice(d);
    case kOp_PS:
        return doPostScript();
    case kOp_l:
    case kOp_c:
    case kOp_v:
    case kOp_y:
        // No current point: renderers pass the segment over, unless a lone point left in a
        // text object is one for them.
        if (strayPoint_ || strayPath_) {
            failOperator("not allowed here");
            return false;
        }
        return n == (op == kOp_l ? 2 : op == kOp_c ? 6 : 4) && operands_.getDoubles(d, n, 0);
    case kOp_W:
        pendingClip_ = kClipNonZero;
        return n == 0;
    case kOp_WStar:
        pendingClip_ = kClipEvenOdd;
        return n == 0;
    default:
        *handled = false;
        return true;
    }
}

bool PDFParse::readDash() {
    const int n = operands_.count - 1;
    PDFLineState& line = state().line;
    if (n < 3)
        return false;
    const int count = n - 3;
    if (count > PDFLineState::kMaxDash) {
        failOperator("more than 20 dash values");
        return false;
    }
    if (!operands_.at(0).isDelimiter("[") || !operands_.at(n - 2).isDelimiter("]"))
        return false;
    double values[PDFLineState::kMaxDash];
    double phase;
    if (!operands_.getDoubles(values, count, 1) || !operands_.getDoubles(&phase, 1, n - 1))
        return false; // a refused d keeps the old dash
    line.setDash(phase, count, values);
    return true;
}

bool PDFParse::showArray() {
    const int n = operands_.count - 1;
    if (n < 2 || !operands_.at(0).isDelimiter("[") || !operands_.at(n - 1).isDelimiter("]"))
        return false;
    for (int i = 1; i < n - 1; ++i) {
        const PDFToken& t = operands_.at(i);
        if (t.isNumber())
            state().text.kern(t.getDouble());
        else if (!showString(t))
            return false;
    }
    return true;
}

bool PDFParse::doPostScript() {
    const int n = operands_.count - 1;
    if (n < 1 || !operands_.at(0).isString())
        return false;
    if (n == 1)
        return postScript(operands_.at(0).text.data(),
                          static_cast<int>(operands_.at(0).text.size()));
    std::string joined;
    for (int i = 0; i < n; ++i) {
        if (!operands_.at(i).isString())
            return false;
        joined += operands_.at(i).text;
    }
    if (joined.empty())
        return true;
    return postScript(joined.data(), static_cast<int>(joined.size()));
}

bool PDFParse::setFontOp() {
    const int n = operands_.count - 1;
    double size;
    if (n != 2 || !isName(operands_.at(0)) || !operands_.getDoubles(&size, 1, 1))
        return false;
    const char* name = operands_.at(0).text.c_str();
    PDFResObj* font = findResource(fonts_.get(), "Font", name);
    if (!font) {
        setError(3, "Font Resource %s missing", name);
        return false;
    }
    state().text.setFont(size, static_cast<PDFFont*>(font));
    state().text.unsetMask &= ~(PDFTextState::kUnsetFont | PDFTextState::kUnsetFontSize);
    return true;
}

std::unique_ptr<PDFPattern> PDFParse::getPattern(bool fill) const {
    const PDFColorState& c = stack_.current().color;
    const PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    const ASAtom name = fill ? c.fillPattern : c.strokePattern;
    if (space.kind() != PDFCSpace::kPattern)
        return nullptr;
    CosObj pattern = findPatternResource(*this, name);
    if (CosObjGetType(pattern) != CosDict && CosObjGetType(pattern) != CosStream)
        return nullptr;
    return std::make_unique<PDFPattern>(name, pattern);
}

bool PDFParse::doShading() {
    const int n = operands_.count - 1;
    if (n != 1 || !isName(operands_.at(0)))
        return false;
    const char* name = operands_.at(0).text.c_str();
    PDFResObj* shade = findResource(shadings_.get(), "Shading", name);
    if (!shade) {
        setError(4, "Shading Resource %s missing", name);
        return false;
    }
    shadingSpace_.read(ASAtomNull, pdfDictGet(shade->object(), "ColorSpace"));
    useDefaultSpace(shadingSpace_);
    return shading(shade);
}
