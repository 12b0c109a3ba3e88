// Placeholders in shown text, filled in when marks and barcodes get their values: the sheet
// identification code, its details and text variables, all in the bytes of the run's font.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/obj_text_str.h"
#include "base/obj_trfm.h"
#include "base/obj_wstring.h"
#include "base/text_convert.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_text.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// The sheet identification placeholders under both names they go by: "DRUV" in the page
// model's texts, "ZIRA" in the sheets' dynamic marks (which fill text and barcodes alike).
enum SheetIdKind { kSheetCode, kDetailsC128, kDetailsI25 };
struct SheetIdName {
    std::u16string_view name;
    SheetIdKind kind;
    const char* prefix;
};
constexpr SheetIdName kSheetIdNames[] = {
    {u"$[DRUV]", kSheetCode, "$[DRUV:"},
    {u"$[ZIRA]", kSheetCode, "$[ZIRA:"},
    {u"$[DRUVDetailsC128]", kDetailsC128, "$[DRUVDetailsC128:"},
    {u"$[ZIRADetailsC128]", kDetailsC128, "$[ZIRADetailsC128:"},
    {u"$[DRUVDetailsI25]", kDetailsI25, "$[DRUVDetailsI25:"},
    {u"$[ZIRADetailsI25]", kDetailsI25, "$[ZIRADetailsI25:"},
};

const SheetIdName* sheetIdName(std::u16string_view name) {
    for (const SheetIdName& s : kSheetIdNames)
        if (s.name == name)
            return &s;
    return nullptr;
}

// The text in the font's codes; empty when the font cannot show it.
std::string encode(PDFFont& font, std::u16string_view text) {
    if (text.empty())
        return {};
    std::string out(4 * text.size() + 1, '\0');
    const int n = font.encodeUnicode(text.data(), int(text.size()), out.data());
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

// The marker characters as the font codes them (compared on the low byte of two-byte codes);
// the plain characters where the font has no code for them.
PlaceholderMarks marksOf(PDFFont& font) {
    PlaceholderMarks marks;
    auto code = [&](char16_t c, char& into) {
        const std::string b = encode(font, std::u16string_view(&c, 1));
        if (!b.empty())
            into = b.back();
    };
    code(u'$', marks.start[0]);
    code(u'[', marks.start[1]);
    code(u':', marks.separator);
    code(u']', marks.end);
    return marks;
}

bool isC128BarcodeFont(const PDFFont& font) {
    return font.isIDAutomationFont() && font.baseName &&
           std::strstr(font.baseName.get() + 12, "C128") != nullptr;
}

} // namespace

int32_t ObjTextStr::replacePlaceholder(std::u16string_view name, std::u16string_view value,
                                       int defaultNumber, SheetIdVariant variant) {
    ObjFont* f = objFont();
    PDFFont* font = f ? f->font() : nullptr;
    if (!font || name.empty())
        return 0;
    const CharCodes twoByte = font->isIdentityEncoded() ? CharCodes::TwoByte : CharCodes::OneByte;
    int32_t count = 0;
    const SheetIdName* sheetId = sheetIdName(name);
    if (sheetId && sheetId->kind == kSheetCode) {
        const std::string prefix = sheetId->prefix;
        int n[4] = {0, 0, 0, 0};
        if (bytes.compare(0, prefix.size(), prefix) != 0 ||
            scanInts(4, n, 0, int32_t(prefix.size())) < 3)
            return 0;
        const std::string encoded = encode(*font, value);
        if (encoded.empty())
            return 0;
        bytes = encoded;
        if (n[1] == -2)
            n[1] = defaultNumber;
        makeSheetIdCode(n[0], n[1], n[3], sheetIdFlagOf(n[2]),
                        isC128BarcodeFont(*font) ? SheetIdDigits::Six : SheetIdDigits::Five,
                        variant);
        count = 1;
    } else if (sheetId) {
        const bool c128 = sheetId->kind == kDetailsC128;
        const std::string prefix = sheetId->prefix;
        const size_t at = bytes.find(prefix);
        if (at == std::string::npos)
            return 0;
        const size_t close = bytes.find(']', at);
        const std::string placeholder =
            bytes.substr(at, close == std::string::npos ? std::string::npos : close + 1 - at);
        int n[4] = {0, 0, 0, 0};
        if (ObjTextStr(placeholder).scanInts(4, n, 0, int32_t(prefix.size())) < 3)
            return 0;
        const std::string encoded = encode(*font, value);
        if (encoded.empty())
            return 0;
        ObjTextStr details(encoded);
        if (n[1] == -2)
            n[1] = defaultNumber;
        details.makeSheetIdDetails(n[0], n[1], n[3], sheetIdFlagOf(n[2]),
                                   c128 ? SheetIdDigits::Six : SheetIdDigits::Five, variant);
        count = replaceAll(placeholder.data(), int32_t(placeholder.size()), details.bytes.data(),
                           int32_t(details.bytes.size()), twoByte);
    } else {
        const PlaceholderMarks marks = marksOf(*font);
        const std::wstring wideName = utf16ToWide(name);
        const std::wstring wideValue = utf16ToWide(value);
        // The name's closing bracket: where a format part would begin.
        const int32_t formatAt = int32_t(wideName.size()) - 1;
        // A value holding its own placeholder cannot loop: ten replacements end the passes.
        while (count < 10) {
            const std::string pattern = encode(*font, name);
            if (pattern.empty())
                break;
            int32_t length = int32_t(pattern.size());
            const int32_t pos = findPlaceholder(pattern.data(), length, twoByte, &marks);
            if (pos < 0 || length <= 0)
                break;
            const std::string matched = bytes.substr(size_t(pos), size_t(length));
            ObjRef<ObjWString> formatted;
            if (length > int32_t(pattern.size())) {
                std::u16string decoded(matched.size() + 1, u'\0');
                const int units =
                    font->decodeToUnicode(reinterpret_cast<const unsigned char*>(matched.data()),
                                          int(matched.size()), decoded.data());
                decoded.resize(units > 0 ? size_t(units) : 0);
                formatted = ObjWString::applyFormat(utf16ToWide(decoded), formatAt, wideValue);
            } else {
                formatted = ObjWString::applyFormat(wideName, formatAt, wideValue);
            }
            const std::u16string shown =
                formatted ? wideToUtf16(formatted->text) : std::u16string();
            const std::string replacement =
                encode(*font, formatted ? std::u16string_view(shown) : value);
            const int32_t replaced =
                replacement.empty()
                    ? 0
                    : replaceAll(matched.data(), int32_t(matched.size()), replacement.data(),
                                 int32_t(replacement.size()), twoByte);
            if (replaced == 0)
                break;
            count += replaced;
        }
    }
    if (count > 0 && hasGlyphs)
        releaseGlyphs();
    return count;
}

int32_t ObjText::replacePlaceholder(std::u16string_view name, std::u16string_view value,
                                    int defaultNumber, ObjTextStr::SheetIdVariant variant) {
    int32_t count = 0;
    if (name.empty()) {
        count = -1;
    } else {
        const int alignment = textFlags & 3;
        PDFTextState before = state, after = state;
        for (int32_t i = 0; i < _strings.count(); ++i) {
            ObjTextStr* s = stringAt(i);
            if (alignment) {
                before.kern(s->adjustment);
                before.showText(reinterpret_cast<const unsigned char*>(s->bytes.data()),
                                int(s->bytes.size()));
            }
            count += s->replacePlaceholder(name, value, defaultNumber, variant);
            if (alignment) {
                after.kern(s->adjustment);
                after.showText(reinterpret_cast<const unsigned char*>(s->bytes.data()),
                               int(s->bytes.size()));
            }
        }
        if (count > 0 && alignment) {
            const double growth = after.textMatrix[4] - before.textMatrix[4];
            state.textMatrix[4] -= alignment == 2 ? growth : growth / 2;
            state.lineMatrix[4] = state.textMatrix[4];
        }
    }
    return count + (_next ? _next->replacePlaceholder(name, value, defaultNumber, variant) : 0);
}

int32_t ObjText::refreshText(int32_t mode) {
    int32_t count = 0;
    for (ObjText* t = this; t; t = t->_next)
        for (int32_t i = 0; i < t->_strings.count(); ++i) {
            ObjTextStr* s = t->stringAt(i);
            if (mode == 0 && s->hasGlyphs)
                continue;
            s->collectGlyphs();
            ++count;
        }
    if (count == 0)
        return 0;
    // The outlines were made from the glyphs the runs showed before.
    for (ObjText* t = this; t; t = t->_next) {
        Object::Release(t->_outline);
        t->_outline = nullptr;
    }
    updateBounds();
    return count;
}

ObjTextLayout ObjText::layout() const {
    ObjTextLayout out;
    for (const ObjText* t = this; t; t = t->_next) {
        for (int32_t i = 0; i < t->_strings.count(); ++i)
            out.runs.push_back(t->stringAt(i)->bytes);
        out.boxes.push_back(ObjRef<ObjRect>::adopt(t->textBounds()));
    }
    return out;
}

int32_t ObjText::layOutAgain(const ObjTextLayout& before, double angle, bool sheetIdCode) {
    int32_t changes = 0;
    size_t run = 0;
    for (ObjText* t = this; t; t = t->_next) {
        const bool barcode = t->isBarcodeFont();
        for (int32_t i = 0; i < t->_strings.count(); ++i, ++run) {
            ObjTextStr* s = t->stringAt(i);
            const bool changed = run >= before.runs.size() || before.runs[run] != s->bytes;
            bool dataMatrix = false;
            if (barcode && changed && s->encodeBarcode(&dataMatrix, sheetIdCode))
                ++changes;
        }
    }
    // Distances along the line: start and end of a box projected on the text's direction.
    const double rad = angle * 3.14159265358979323846 / 180.0;
    const double dx = std::cos(rad), dy = std::sin(rad);
    const auto along = [&](const ObjRect& b, bool end) {
        const double xs[2] = {b.x0, b.x1}, ys[2] = {b.y0, b.y1};
        double lo = 1e300, hi = -1e300;
        for (double x : xs)
            for (double y : ys) {
                const double p = x * dx + y * dy;
                lo = std::min(lo, p);
                hi = std::max(hi, p);
            }
        return end ? hi : lo;
    };
    const auto across = [&](const ObjRect& b, double& lo, double& hi) {
        const double xs[2] = {b.x0, b.x1}, ys[2] = {b.y0, b.y1};
        lo = 1e300;
        hi = -1e300;
        for (double x : xs)
            for (double y : ys) {
                const double p = -x * dy + y * dx;
                lo = std::min(lo, p);
                hi = std::max(hi, p);
            }
    };
    size_t k = 1;
    ObjText* previous = this;
    for (ObjText* t = _next; t; previous = t, t = t->_next, ++k) {
        const ObjRect* was = k < before.boxes.size() ? before.boxes[k].get() : nullptr;
        const ObjRect* wasBefore = k - 1 < before.boxes.size() ? before.boxes[k - 1].get() : nullptr;
        ObjRef<ObjRect> now = ObjRef<ObjRect>::adopt(t->textBounds());
        ObjRef<ObjRect> prevNow = ObjRef<ObjRect>::adopt(previous->textBounds());
        if (!was || !wasBefore || !now || !prevNow)
            continue;
        double a0, a1, b0, b1;
        across(*was, a0, a1);
        across(*wasBefore, b0, b1);
        if (!(a0 < b1 && b0 < a1) || along(*was, false) < along(*wasBefore, false))
            continue;
        const double gap = along(*was, false) - along(*wasBefore, true);
        const double shift = along(*prevNow, true) + gap - along(*now, false);
        if (std::fabs(shift) > 0.01 && t->moveOnPage(shift * dx, shift * dy))
            ++changes;
    }
    updateBounds();
    return changes;
}

bool ObjText::moveOnPage(double x, double y) {
    // The bounds follow the text matrix through the page's matrices: one probe per axis gives
    // the map from a move of the text's start to the move of its bounds on the page.
    ObjRef<ObjRect> at = ObjRef<ObjRect>::adopt(textBounds());
    if (!at)
        return false;
    const auto moved = [&](double u, double v, double& mx, double& my) {
        state.textMatrix[4] += u;
        state.textMatrix[5] += v;
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(textBounds());
        state.textMatrix[4] -= u;
        state.textMatrix[5] -= v;
        mx = b ? b->x0 - at->x0 : 0;
        my = b ? b->y0 - at->y0 : 0;
    };
    double ax, ay, bx, by;
    moved(1, 0, ax, ay);
    moved(0, 1, bx, by);
    const double det = ax * by - bx * ay;
    if (std::fabs(det) < 1e-9)
        return false;
    const double u = (x * by - bx * y) / det;
    const double v = (ax * y - x * ay) / det;
    state.textMatrix[4] += u;
    state.textMatrix[5] += v;
    state.lineMatrix[4] += u;
    state.lineMatrix[5] += v;
    return true;
}
