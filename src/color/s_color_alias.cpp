// SColor: the alias rules that clean up separation names. Each works on the alias when there is
// one, else on the name, and stores its result as the alias; the name never changes.

#include "color/s_color.h"

#include <cctype>
#include <cstring>

#include "base/code_page.h"
#include "base/mac_roman.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& out, unsigned code) {
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

bool isPlainText(const std::string& s) {
    return isPlainAscii(std::string_view(s));
}

} // namespace

std::string SColor::workingText() const {
    if (alias_)
        return *alias_;
    return name_ ? *name_ : std::string();
}

bool SColor::escapeNonAscii() {
    std::string text = workingText(), out;
    bool changed = false;
    for (unsigned char c : text) {
        if (c < 32 || c > 127) {
            appendHex(out, c);
            changed = true;
        } else {
            out += char(c);
        }
    }
    if (changed)
        setAlias(out.c_str());
    return changed;
}

// The rules read a name in its own encoding (UTF-8 when it is UTF-8, else the ANSI code page,
// as nameToWide says) and write their result back in it: a name read as Ghostscript writes a
// UTF-8 name, or as an ANSI producer writes Latin-1, keeps its bytes wherever a rule leaves
// its characters alone, and the plate keeps its name.
bool SColor::escapeReservedChars() {
    const std::string text = workingText();
    std::wstring wide = nameToWide(text), out;
    static const wchar_t kReserved[] = L"`\"&'*/:<>?\\^{|}";
    for (wchar_t c : wide) {
        if (c < 32 || (c && wcschr(kReserved, c))) {
            std::string hex;
            appendHex(hex, unsigned(c) & 0xFF);
            out += wchar_t(hex[0]);
            out += wchar_t(hex[1]);
        } else {
            out += c;
        }
    }
    if (out.size() <= wide.size())
        return false;
    std::string narrow = wideToNameLike(out, text);
    if (narrow.empty())
        return false;
    setAlias(narrow.c_str());
    return true;
}

bool SColor::escapeUnmappable() {
    std::string text = workingText();
    if (isPlainText(text))
        return false;
    // UTF-8, the current locale here, holds every character.
    if (isValidUTF8(text.c_str(), text.size()) || wideToAnsi(ansiToWide(text)) == text)
        return false;
    return escapeNonAscii();
}

// UTF-8 is the code page of the program's narrow texts: a UTF-8 name is recognised and keeps
// its bytes (re-encoded in Windows-1252 it named another separation, and the plate of the
// name read was lost).
bool SColor::convertUtf8() {
    std::string text = workingText();
    if (text.empty() || (!isPlainText(text) && !isValidUTF8(text.c_str(), text.size())))
        return false;
    return true;
}

bool SColor::trimName() {
    const std::string text = workingText();
    std::wstring wide = nameToWide(text);
    size_t first = wide.find_first_not_of(L' ');
    size_t last = wide.find_last_not_of(L' ');
    std::wstring trimmed = first == std::wstring::npos ? L"" : wide.substr(first, last - first + 1);
    if (trimmed.size() == wide.size())
        return false;
    setAlias(wideToNameLike(trimmed, text).c_str());
    return true;
}

bool SColor::replaceSpaces(char replacement) {
    if (!alias_)
        alias_ = name_ ? *name_ : std::string();
    bool found = false;
    for (char& c : *alias_)
        if (c == ' ') {
            c = replacement;
            found = true;
        }
    if (!found && name_ && *alias_ == *name_)
        alias_.reset();
    if (alias_ && !name_ && alias_->empty())
        alias_.reset();
    return found;
}

bool SColor::makeShortAlias() {
    if (!name_)
        return false;
    std::string text = *name_;
    const bool pantone = text.size() > 8 && strncasecmp(text.c_str(), "PANTONE", 7) == 0;
    const bool hks = text.size() > 4 && strncasecmp(text.c_str(), "HKS", 3) == 0;
    if (pantone || hks)
        while (text.size() > 3 && isupper(static_cast<unsigned char>(text.back())))
            text.pop_back();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    static const char* const kWords[] = {"cyan",       "magenta", "yellow",  "black",  "orange",
                                         "red",        "green",   "blue",    "violet", "white",
                                         "hexachrome", "process", "pantone", "hks"};
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        if (word.empty())
            continue;
        bool whole = false;
        for (unsigned char c : word)
            if (isdigit(c) || c < 0x20 || c > 0x7F)
                whole = true;
        if (whole) {
            out += word;
        } else if (word.size() == 1) {
            out += word;
        } else {
            bool known = false;
            for (const char* w : kWords)
                if (strncasecmp(word.c_str(), w, strlen(w)) == 0)
                    known = true;
            out += known ? word.substr(0, 1) : word.substr(0, 2);
        }
    }
    if (out.size() > 131)
        out.resize(131);
    setAlias(out.empty() ? nullptr : out.c_str());
    return alias_.has_value();
}

bool SColor::convertMacRoman() {
    const std::string text = workingText();
    // A UTF-8 name is the current locale's multi-byte text, never Mac Roman.
    if (text.empty() || isPlainText(text) || isMultiByteText(text.c_str()) ||
        isValidUTF8(text.c_str(), text.size()) || !looksLikeMacRoman(text.c_str(), text.size()))
        return false;
    std::string out(text.size(), '\0');
    macRomanToAnsi(text.c_str(), out.data(), text.size());
    setAlias(out.c_str());
    return true;
}

// ---- table forms

namespace {

template <class F>
int countChanged(SColTable& table, F rule) {
    int n = 0;
    for (int i = 0; i < table.getCount(); ++i)
        if (rule(*table.at(i)))
            ++n;
    return n;
}

} // namespace

int SColTable::escapeNonAsciiNames() {
    return countChanged(*this, [](SColor& c) { return c.escapeNonAscii(); });
}

int SColTable::escapeReservedNames() {
    return countChanged(*this, [](SColor& c) { return c.escapeReservedChars(); });
}

int SColTable::escapeUnmappableNames() {
    return countChanged(*this, [](SColor& c) { return c.escapeUnmappable(); });
}

int SColTable::convertUtf8Names() {
    return countChanged(*this, [](SColor& c) { return c.convertUtf8(); });
}

int SColTable::trimNames() {
    return countChanged(*this, [](SColor& c) { return c.trimName(); });
}

int SColTable::makeShortAliases() {
    return countChanged(*this, [](SColor& c) { return c.makeShortAlias(); });
}

int SColTable::convertMacRomanNames() {
    return countChanged(*this, [](SColor& c) { return c.convertMacRoman(); });
}
