// Checked filling of a language text's one printf conversion.
#include "base/checked_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/c_locale.h"

namespace {

// One conversion of a format: its text (from '%' to the conversion letter), the letter and
// the length modifier.
struct FormatConversion {
    size_t at = 0;    // offset of the '%'
    std::string head; // from the '%' to the length modifier
    char letter = 0;
    std::string length;
};

// Splits the format into literal text and conversions; false when it holds something the
// checks cannot vouch for ('*' widths, positional arguments, an unfinished conversion).
bool checkedFormatScan(const char* format, std::vector<FormatConversion>& conversions) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        FormatConversion c;
        const char* q = p + 1;
        while (*q && strchr("-+ #0'", *q))
            ++q;
        while (*q >= '0' && *q <= '9')
            ++q;
        if (*q == '$' || *q == '*')
            return false;
        if (*q == '.') {
            ++q;
            if (*q == '*')
                return false;
            while (*q >= '0' && *q <= '9')
                ++q;
        }
        const char* lengthStart = q;
        while (*q && strchr("hlLqjzt", *q))
            ++q;
        if (!*q)
            return false;
        c.at = static_cast<size_t>(p - format);
        c.length.assign(lengthStart, q);
        c.letter = *q;
        c.head.assign(p, lengthStart);
        conversions.push_back(c);
        p = q;
    }
    return true;
}

// The words of a count: a "{one|many}" group in a text takes its first word when the
// conversion before it was given the count 1 ("%d {page|pages} turned."), else the second. A
// group before any conversion, or one that is not of that form, stays as it stands.
std::string checkedFormatCountWords(const char* format, const std::vector<bool>& isOne) {
    std::string out;
    int conversion = -1;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += "%%";
            ++p;
            continue;
        }
        if (*p == '%')
            ++conversion;
        if (*p == '{' && conversion >= 0) {
            const char* bar = strchr(p, '|');
            const char* end = strchr(p, '}');
            if (bar && end && bar < end && !memchr(p, '%', size_t(end - p)) &&
                !memchr(bar + 1, '|', size_t(end - bar - 1))) {
                const bool one = size_t(conversion) < isOne.size() && isOne[size_t(conversion)];
                if (one)
                    out.append(p + 1, bar);
                else
                    out.append(bar + 1, end);
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool checkedFormatIsOne(const char* text) {
    return text && strcmp(text, "1") == 0;
}

void checkedFormatFallback(char* out, size_t size, const char* format, const char* argument) {
    snprintf(out, size, "%s %s", format, argument);
}

// A format without conversions, as printf writes it.
void checkedFormatLiteral(char* out, size_t size, const char* format) {
    size_t n = 0;
    for (const char* p = format; *p && n + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == '%')
            ++p;
        out[n++] = *p;
    }
    out[n] = 0;
}

// A result cut by its bytes can end inside a UTF-8 character, and then none of it decodes as
// UTF-8 (every accented character of a name would show as two): the split character goes too.
// Returns the length kept.
size_t checkedFormatWholeCharacters(char* out, size_t size) {
    const size_t length = strlen(out);
    if (length + 1 < size)
        return length;
    size_t lead = length;
    while (lead > 0 && length - lead < 3 &&
           (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return length;
    const unsigned char first = static_cast<unsigned char>(out[lead - 1]);
    const size_t whole = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    if (first < 0xC0 || length - (lead - 1) >= whole)
        return length;
    out[lead - 1] = 0;
    return lead - 1;
}

bool checkedFormatFillText(char* out, size_t size, const char* format, const char* argument) {
    if (!out || size == 0)
        return false;
    if (!format)
        format = "";
    if (!argument)
        argument = "";
    const std::string worded = checkedFormatCountWords(format, {checkedFormatIsOne(argument)});
    format = worded.c_str();
    std::vector<FormatConversion> conversions;
    if (!checkedFormatScan(format, conversions) || conversions.size() > 1 ||
        (conversions.size() == 1 &&
         (conversions[0].letter != 's' || !conversions[0].length.empty()))) {
        checkedFormatFallback(out, size, format, argument);
        return false;
    }
    if (conversions.empty()) {
        checkedFormatLiteral(out, size, format);
        return true;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(out, size, format, argument);
#pragma GCC diagnostic pop
    return true;
}

bool checkedFormatFillInteger(char* out, size_t size, const char* format, long long argument) {
    if (!out || size == 0)
        return false;
    if (!format)
        format = "";
    const std::string worded = checkedFormatCountWords(format, {argument == 1});
    format = worded.c_str();
    const std::string asText = std::to_string(argument);
    std::vector<FormatConversion> conversions;
    if (!checkedFormatScan(format, conversions) || conversions.size() > 1 ||
        (conversions.size() == 1 && !strchr("diuxXoc", conversions[0].letter))) {
        checkedFormatFallback(out, size, format, asText.c_str());
        return false;
    }
    if (conversions.empty()) {
        checkedFormatLiteral(out, size, format);
        return true;
    }
    // The conversion is rebuilt with the length of the argument that is passed.
    const FormatConversion& c = conversions[0];
    const char* at = format + c.at;
    std::string rebuilt(format, at);
    rebuilt += c.head;
    rebuilt += c.letter == 'c' ? "" : "ll";
    rebuilt += c.letter;
    rebuilt += at + c.head.size() + c.length.size() + 1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (c.letter == 'c')
        snprintf(out, size, rebuilt.c_str(), static_cast<int>(argument));
    else
        snprintf(out, size, rebuilt.c_str(), argument);
#pragma GCC diagnostic pop
    return true;
}

} // namespace

bool FormatWithText(char* out, size_t size, const char* format, const char* argument) {
    const bool used = checkedFormatFillText(out, size, format, argument);
    if (out && size > 0)
        checkedFormatWholeCharacters(out, size);
    return used;
}

bool FormatWithInteger(char* out, size_t size, const char* format, long long argument) {
    const bool used = checkedFormatFillInteger(out, size, format, argument);
    if (out && size > 0)
        checkedFormatWholeCharacters(out, size);
    return used;
}

std::string FormatWithText(const char* format, const char* argument, size_t maxLength) {
    std::vector<char> buffer(maxLength + 1);
    FormatWithText(buffer.data(), buffer.size(), format, argument);
    return buffer.data();
}

std::string FormatWithInteger(const char* format, long long argument, size_t maxLength) {
    std::vector<char> buffer(maxLength + 1);
    FormatWithInteger(buffer.data(), buffer.size(), format, argument);
    return buffer.data();
}

namespace {

// The kind of argument a conversion letter takes: 'd', 'f', 's', or 0 for none we accept.
char checkedFormatKind(char letter) {
    if (strchr("diuxXoc", letter))
        return 'd';
    if (strchr("feEgG", letter))
        return 'f';
    return letter == 's' ? 's' : 0;
}

bool checkedFormatFits(const char* format, const char* kinds,
                       std::vector<FormatConversion>& conversions) {
    if (!format || !checkedFormatScan(format, conversions))
        return false;
    if (conversions.size() != strlen(kinds))
        return false;
    for (size_t i = 0; i < conversions.size(); ++i)
        if (checkedFormatKind(conversions[i].letter) != kinds[i])
            return false;
    return true;
}

// Appends n bytes of text to out, keeping room for the terminator.
void checkedFormatAppend(char* out, size_t size, size_t& pos, const char* text, size_t n) {
    if (pos + 1 >= size)
        return;
    n = std::min(n, size - 1 - pos);
    memcpy(out + pos, text, n);
    pos += n;
}

} // namespace

bool formatMatches(const char* format, const char* kinds) {
    std::vector<FormatConversion> conversions;
    return checkedFormatFits(format, kinds ? kinds : "", conversions);
}

size_t checkedFormat(char* out, size_t size, const char* format,
                     std::initializer_list<FormatArg> args) {
    return checkedFormat(out, size, format, args.begin(), args.size());
}

size_t checkedFormat(char* out, size_t size, const char* format, const FormatArg* args,
                     size_t count) {
    if (!out || size == 0)
        return 0;
    out[0] = 0;
    if (!format)
        return 0;
    std::string kinds;
    std::vector<bool> isOne;
    for (const FormatArg& a : std::vector<FormatArg>(args, args + count)) {
        kinds.push_back(a.kind);
        isOne.push_back(a.kind == FormatArg::kInt ? a.i == 1 : a.kind == FormatArg::kText && checkedFormatIsOne(a.s));
    }
    const std::string worded = checkedFormatCountWords(format, isOne);
    format = worded.c_str();
    std::vector<FormatConversion> conversions;
    size_t pos = 0;
    if (!checkedFormatFits(format, kinds.c_str(), conversions)) {
        checkedFormatAppend(out, size, pos, format, strlen(format));
        out[pos] = 0;
        return checkedFormatWholeCharacters(out, size);
    }
    const FormatArg* arg = args;
    size_t from = 0;
    for (size_t i = 0; i < conversions.size(); ++i) {
        const FormatConversion& c = conversions[i];
        // The text before the conversion, with "%%" as one percent sign.
        for (size_t k = from; k < c.at; ++k) {
            if (format[k] == '%' && format[k + 1] == '%')
                ++k;
            checkedFormatAppend(out, size, pos, format + k, 1);
        }
        const size_t room = size - pos;
        int n = 0;
        if (c.letter == 'c') {
            const char ch = static_cast<char>(arg[i].i);
            checkedFormatAppend(out, size, pos, &ch, 1);
        } else if (arg[i].kind == FormatArg::kInt) {
            n = formatC(out + pos, room, (c.head + "ll" + c.letter).c_str(), arg[i].i);
        } else if (arg[i].kind == FormatArg::kReal) {
            n = formatC(out + pos, room, (c.head + c.letter).c_str(), arg[i].f);
        } else {
            n = formatC(out + pos, room, (c.head + 's').c_str(), arg[i].s);
        }
        if (n > 0)
            pos += std::min(static_cast<size_t>(n), room - 1);
        from = c.at + c.head.size() + c.length.size() + 1;
    }
    for (size_t k = from; format[k]; ++k) {
        if (format[k] == '%' && format[k + 1] == '%')
            ++k;
        checkedFormatAppend(out, size, pos, format + k, 1);
    }
    out[pos] = 0;
    return checkedFormatWholeCharacters(out, size);
}

std::string checkedFormat(const char* format, std::initializer_list<FormatArg> args) {
    std::vector<char> buffer(4096);
    const size_t n = checkedFormat(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), n);
}
