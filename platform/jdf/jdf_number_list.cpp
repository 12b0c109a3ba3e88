/*
 * Turns the blank-separated number texts of JDF attributes into lists and back. A double list read
 * from text throws at the first token that does not parse, so it either holds the whole text or is
 * not built. Values handed over as doubles pass checkedFinite instead, and the fixed-size forms
 * only add a token count. Integer ranges keep their ends as written; a negative end gets a meaning
 * once GetElementCount is given a list length.
 */
#include "jdf/jdf_number_list.h"

#include "jdf/exception.h"

#include <cmath>

namespace JDF {

namespace {

const WString kBlanks(" \t\r\n");

// Returns its argument, so Append and Set can check and store in one expression; the throw comes
// before the list changes.
double checkedFinite(double v) {
    if (!std::isfinite(v))
        throw IllegalArgumentException("a number of a JDF value is not finite");
    return v;
}

WString joinNumbers(const std::vector<double>& v) {
    std::u16string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i)
            out += u' ';
        WString::appendNumber(out, v[i]);
    }
    return WString(std::move(out));
}

// Has to accept the same four characters as kBlanks, or double lists and integer lists would split
// one text differently.
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

JDFNumberList::JDFNumberList(const WString& text) {
    // Read in place: layout transforms read every CTM and clip box of a ticket.
    const std::u16string_view t(text.str());
    for (std::size_t i = 0; i < t.size();) {
        if (isBlank(t[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < t.size() && !isBlank(t[j]))
            ++j;
        double v = 0;
        if (!WString::parseNumber(t.substr(i, j - i), v))
            throw IllegalArgumentException("not a number: \"" + WString(t.substr(i, j - i)) + "\"",
                                           text);
        v_.push_back(v);
        i = j;
    }
}

JDFNumberList::JDFNumberList(std::vector<double> values) : v_(std::move(values)) {
    for (double v : v_)
        checkedFinite(v);
}

// The delegated constructor has already read every token, so here only the count can fail: "1 2 3"
// is a good number list but no XY pair.
JDFNumberList::JDFNumberList(const WString& text, std::size_t count, const char* kind)
    : JDFNumberList(text) {
    if (v_.size() != count)
        throw IllegalArgumentException(WString("not a ") + kind + ": \"" + text + "\"", text);
}

void JDFNumberList::Append(double v) {
    v_.push_back(checkedFinite(v));
}

void JDFNumberList::Set(std::size_t i, double v) {
    v_.at(i) = checkedFinite(v);
}

WString JDFNumberList::GetString() const {
    return joinNumbers(v_);
}

JDFXYPair::JDFXYPair(double x, double y) : JDFNumberList(std::vector<double>{x, y}) {}

JDFRectangle::JDFRectangle(double llx, double lly, double urx, double ury)
    : JDFNumberList(std::vector<double>{llx, lly, urx, ury}) {}

JDFMatrix::JDFMatrix(double a, double b, double c, double d, double e, double f)
    : JDFNumberList(std::vector<double>{a, b, c, d, e, f}) {}

JDFIntegerList::JDFIntegerList(const WString& text) {
    for (const WString& t : text.tokenize(kBlanks))
        v_.push_back(t.toIntegerStrict());
}

bool JDFIntegerList::Contains(int v) const {
    for (int x : v_)
        if (x == v)
            return true;
    return false;
}

WString JDFIntegerList::GetString() const {
    WString out;
    for (std::size_t i = 0; i < v_.size(); ++i) {
        if (i)
            out += u' ';
        out += WString::valueOf(v_[i]);
    }
    return out;
}

JDFIntegerRange::JDFIntegerRange(const WString& text) {
    WString t = text.trim();
    // The search starts at index 1, so a tilde in first place is not taken as the separator.
    // "-3~-1" splits at index 2 into -3 and -1.
    long tilde = t.indexOf(u'~', 1);
    if (tilde < 0) {
        left_ = right_ = t.toIntegerStrict();
        return;
    }
    left_ = t.substring(0, static_cast<std::size_t>(tilde)).toIntegerStrict();
    right_ = t.substring(static_cast<std::size_t>(tilde) + 1).toIntegerStrict();
}

WString JDFIntegerRange::GetString() const {
    if (left_ == right_)
        return WString::valueOf(left_);
    return WString::valueOf(left_) + "~" + WString::valueOf(right_);
}

JDFIntegerRangeList::JDFIntegerRangeList(const WString& text) {
    // The format lets blanks surround the tilde ("0 ~ 3 6"), so a lone "~" token joins its
    // neighbours into one range.
    const std::vector<WString> tokens = text.tokenize(kBlanks);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        WString t = tokens[i];
        // With "0 ~ 3 6", "0" takes in "~", the resulting "0~" takes in "3", and "6" starts a
        // range of its own.
        while (i + 1 < tokens.size() &&
               (t.endsWith(u"~") || tokens[i + 1].startsWith(u"~")))
            t += tokens[++i];
        v_.emplace_back(t);
    }
}

long long JDFIntegerRangeList::GetElementCount(int def) const {
    long long n = 0;
    for (const JDFIntegerRange& r : v_) {
        // The 64-bit ends keep the difference and the + 1 from overflowing int. With def 10,
        // "0~-1" becomes 0 to 9 and counts 10, as does "-1~0"; elements that two ranges share are
        // counted twice.
        long long a = r.GetLeft(), b = r.GetRight();
        if (def > 0) {
            if (a < 0)
                a += def;
            if (b < 0)
                b += def;
        } else if (a < 0 || b < 0) {
            ++n;
            continue;
        }
        n += (a <= b ? b - a : a - b) + 1;
    }
    return n;
}

WString JDFIntegerRangeList::GetString() const {
    WString out;
    for (std::size_t i = 0; i < v_.size(); ++i) {
        if (i)
            out += u' ';
        out += v_[i].GetString();
    }
    return out;
}

} // namespace JDF
