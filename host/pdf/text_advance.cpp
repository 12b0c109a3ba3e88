/*
 * Works out how far a text-showing operator moves the text position and writes a TJ holding only
 * offsets that makes the same move without drawing. The caller passes operators in content order
 * to apply, which keeps the font, size, spacing and scaling that moveFor then reads. For the
 * double-quote operator apply must come first, because moveFor takes its spacing from that state
 * and not from the operands. Fonts are loaded when first measured and kept by name until the
 * object is destroyed.
 */
#include "pdf/text_advance.h"

#include <cmath>
#include <cstdio>

#include "core/host.h"

namespace fphost {

namespace {

bool isNumber(const LexToken& t) {
    return t.kind == LexToken::Integer || t.kind == LexToken::Real;
}

// C locale, no exponent, no trailing zeros.
std::string formatNumber(double v, int decimals = 4) {
    // Room for the largest double: 309 digits, a sign, the point and the decimals asked for.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    // Trimming counts on a decimal point being there, so decimals must be above 0: "100.0000"
    // becomes "100." and then "100", but a bare "100" would shrink to "1".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A small negative such as -0.00001 prints as "-0.0000" and is trimmed to "-0".
    return s == "-0" ? "0" : s;
}

// Writes a name so that it reads back as the same bytes: "A B" becomes "/A#20B". The # itself is
// escaped too, or it would be read as the start of an escape.
std::string nameText(const std::string& name) {
    std::string out = "/";
    for (unsigned char ch : name) {
        if (ch <= 32 || ch >= 127 || ch == '#' || isPdfDelimiter(ch)) {
            char esc[4];
            std::snprintf(esc, sizeof esc, "#%02X", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// A TJ offset beyond the lexer's range of numbers is written as several.
constexpr double kLargestOffset = 30000;
// Together with the largest offset this limits one move to 1,920,000 thousandths, and so the
// length of the text written.
constexpr int kMostOffsets = 64;

} // namespace

// No reference is taken to either, so both must outlive this object.
TextAdvance::TextAdvance(pdf_document* doc, pdf_obj* resources)
    : doc_(doc), resources_(resources) {}

TextAdvance::~TextAdvance() {
    // A null entry is a font that could not be loaded.
    for (auto& entry : fonts_)
        if (entry.second)
            pdf_drop_font(fzContext(), entry.second);
}

// Operands of the wrong number or kind leave the state as it was.
void TextAdvance::apply(const std::string& op, const std::vector<LexToken>& operands) {
    const size_t n = operands.size();
    if (op == "q") {
        saved_.push_back(params_);
    } else if (op == "Q") {
        // A Q without its q is ignored.
        if (!saved_.empty()) {
            params_ = saved_.back();
            saved_.pop_back();
        }
    } else if (op == "BT") {
        inText_ = true;
    } else if (op == "ET") {
        inText_ = false;
    } else if (op == "Tf") {
        if (n == 2 && operands[0].kind == LexToken::Name && isNumber(operands[1])) {
            params_.font = operands[0].text;
            params_.size = operands[1].number;
            params_.fontSet = true;
        }
    } else if (op == "Tc" || op == "Tw" || op == "Tz") {
        // Tz is given in percent: 80 is kept as a scale of 0.8.
        if (n == 1 && isNumber(operands[0])) {
            const double v = operands[0].number;
            if (op == "Tc")
                params_.charSpace = v;
            else if (op == "Tw")
                params_.wordSpace = v;
            else
                params_.scale = v / 100;
        }
    } else if (op == "\"") {
        if (n == 3 && isNumber(operands[0]) && isNumber(operands[1])) {
            params_.wordSpace = operands[0].number;
            params_.charSpace = operands[1].number;
        }
    }
}

// Failures are kept as null as well, so a font that cannot be read is tried once, not for each
// string.
pdf_font_desc* TextAdvance::font(const std::string& name) {
    auto it = fonts_.find(name);
    if (it != fonts_.end())
        return it->second;
    pdf_font_desc* desc = nullptr;
    try {
        fzCall(cosErrGeneral, [&] {
            fz_context* c = fzContext();
            pdf_obj* dict =
                pdf_dict_gets(c, pdf_dict_get(c, resources_, PDF_NAME(Font)), name.c_str());
            if (pdf_is_dict(c, dict))
                desc = pdf_load_font(c, doc_, resources_, dict);
        });
    } catch (const ASHostError&) {
        desc = nullptr; // a font the engine cannot read: its strings are not measured
    }
    fonts_[name] = desc;
    return desc;
}

// An empty answer means either that there is no move or that it could not be measured.
std::string TextAdvance::moveFor(const std::string& op, const std::vector<LexToken>& operands) {
    if (!inText_ || !params_.fontSet)
        return {};
    std::vector<const LexToken*> items; // strings and, in a TJ, offsets
    // Only strings and numbers count; other tokens among the operands are passed over.
    if (op == "TJ") {
        for (const LexToken& t : operands)
            if (t.kind == LexToken::String || isNumber(t))
                items.push_back(&t);
    } else if ((op == "Tj" || op == "'" || (op == "\"" && operands.size() == 3)) &&
               !operands.empty() && operands.back().kind == LexToken::String) {
        items.push_back(&operands.back());
    } else {
        return {};
    }
    pdf_font_desc* f = font(params_.font);
    if (!f || !f->encoding)
        return {};
    const Params p = params_;
    const bool vertical = f->wmode != 0;
    // Horizontal scaling applies across a horizontal line only.
    const double across = vertical ? 1 : p.scale;
    double along = 0; // in text space
    try {
        fzCall(cosErrGeneral, [&] {
            fz_context* c = fzContext();
            for (const LexToken* t : items) {
                if (t->kind != LexToken::String) {
                    // Offsets are subtracted: 200 at size 10, unscaled, moves back by 2.
                    along -= t->number / 1000 * p.size * across;
                    continue;
                }
                auto* s = reinterpret_cast<unsigned char*>(const_cast<char*>(t->text.data()));
                unsigned char* end = s + t->text.size();
                while (s < end) {
                    unsigned int code = 0;
                    int length = pdf_decode_cmap(f->encoding, s, end, &code);
                    // At least one byte is taken each time, so the loop ends on codes the encoding
                    // does not know.
                    if (length < 1)
                        length = 1;
                    s += length;
                    const int cid = pdf_lookup_cmap(f->encoding, code);
                    if (cid >= 0) {
                        const double w =
                            vertical ? pdf_lookup_vmtx(c, f, cid).w : pdf_lookup_hmtx(c, f, cid).w;
                        // A width of 500 at size 10 with character spacing 1 and scale 0.8 adds (5
                        // + 1) * 0.8 = 4.8.
                        along += (w / 1000 * p.size + p.charSpace) * across;
                    }
                    // Word spacing goes with the single-byte code 32 only.
                    if (code == 32 && length == 1)
                        along += p.wordSpace * across;
                }
            }
        });
    } catch (const ASHostError&) {
        return {};
    }
    if (along == 0 || !std::isfinite(along))
        return {};
    // A TJ offset is in thousandths of the font size (and the scaling, across a horizontal
    // line); where the size is zero or the offset would be too large, a size of 1 is set for it.
    auto offsetFor = [&](double size) {
        // The inverse of the sum above: a move of 4.8 at size 10 and scale 0.8 gives -1000 * 4.8 /
        // 8 = -600.
        const double unit = size * across;
        return unit == 0 ? HUGE_VAL : -1000 * along / unit;
    };
    double offset = offsetFor(p.size);
    std::string before, after;
    // Written as a negated test so that a NaN fails it as well as an offset too large.
    if (!(std::fabs(offset) <= kLargestOffset * kMostOffsets)) {
        offset = offsetFor(1);
        if (!(std::fabs(offset) <= kLargestOffset * kMostOffsets))
            return {};
        // Size 0 with character spacing 2 and one unscaled character moves by 2, written as size
        // 1, offset -2000, then size 0 again. Setting the size back keeps later operators in step
        // with params_, and ten decimals keep a very small size from becoming 0.
        before = nameText(p.font) + " 1 Tf ";
        after = " " + nameText(p.font) + " " + formatNumber(p.size, 10) + " Tf";
    }
    std::string out = before + "[";
    double left = offset;
    do {
        // An offset of 70000 is written as 30000 30000 10000. The last piece is the remainder
        // itself, so the subtraction gives exactly 0 and the loop ends.
        const double piece =
            std::fabs(left) > kLargestOffset ? std::copysign(kLargestOffset, left) : left;
        if (out.back() != '[')
            out += ' ';
        out += formatNumber(piece);
        left -= piece;
    } while (left != 0);
    return out + "] TJ" + after;
}

} // namespace fphost
