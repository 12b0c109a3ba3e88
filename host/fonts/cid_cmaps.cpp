// Reading the predefined CMaps: the sections that map codes to CIDs (cidrange, cidchar), the
// ones that map CIDs to Unicode (bfrange, bfchar), codespace ranges, usecmap, WMode and the
// collection named in CIDSystemInfo.
#include "fonts/cid_cmaps.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fphost {

namespace {

// A name that can only name a file of the folder: letters, digits and "-_.+", not starting
// with a dot.
bool isPlainName(const std::string& name) {
    // The test for a leading dot rules out "." and "..", since dots are allowed further in. The
    // slash is not in the allowed set, so a name taken from a usecmap line cannot lead out of the
    // folder.
    if (name.empty() || name.size() > 100 || name[0] == '.')
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' &&
            c != '+')
            return false;
    return true;
}

// Looks in the folder itself first, then one level down in its subfolders. The empty string means
// not found; through ec, a folder that cannot be opened ends there too.
std::string findCMapFile(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(cmapFolder());
    if (fs::is_regular_file(root / name, ec))
        return (root / name).string();
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_directory(ec) && fs::is_regular_file(entry.path() / name, ec))
            return (entry.path() / name).string();
    return {};
}

// kind tells which field counts: bytes for kHex, number for kNumber, text for the others. A fresh
// token is kEnd, which is what next returns at the end of the input.
struct Token {
    enum Kind { kEnd, kHex, kNumber, kName, kString, kWord } kind = kEnd;
    std::string text;     // name without slash, keyword, string contents
    std::string bytes;    // hex string bytes
    long number = 0;
};

// Cuts CMap text, which is in PostScript syntax, into tokens. It holds a reference to the text, so
// the string must outlive it.
class Lexer {
public:
    explicit Lexer(const std::string& text) : s_(text) {}

    Token next() {
        Token t;
        skip();
        if (p_ >= s_.size())
            return t;
        const char c = s_[p_];
        // A single "<" opens a hex string, while "<<" is a dictionary mark and is left to a later
        // test.
        if (c == '<' && p_ + 1 < s_.size() && s_[p_ + 1] != '<') {
            ++p_;
            int hi = -1;
            while (p_ < s_.size() && s_[p_] != '>') {
                const int v = hexDigit(s_[p_++]);
                // Anything that is not a hex digit, such as a space or line break, is passed over
                // inside the string.
                if (v < 0)
                    continue;
                if (hi < 0) {
                    hi = v;
                } else {
                    t.bytes.push_back(char(hi * 16 + v));
                    hi = -1;
                }
            }
            // An odd last digit counts as the upper half of a byte: <814> gives 81 40.
            if (hi >= 0)
                t.bytes.push_back(char(hi * 16));
            // Steps over the closing ">". In an unclosed string this puts p_ past the end, which
            // the p_ >= size test on the next call allows for.
            ++p_;
            t.kind = Token::kHex;
            return t;
        }
        if (c == '(') {
            int depth = 0;
            ++p_;
            // Inner parentheses are balanced and kept, so (a(b)c) gives a(b)c. A backslash is
            // dropped and the character after it taken as it is, so \) does not close the string.
            while (p_ < s_.size() && !(s_[p_] == ')' && depth == 0)) {
                if (s_[p_] == '\\' && p_ + 1 < s_.size())
                    ++p_;
                else if (s_[p_] == '(')
                    ++depth;
                else if (s_[p_] == ')')
                    --depth;
                t.text.push_back(s_[p_++]);
            }
            ++p_;
            t.kind = Token::kString;
            return t;
        }
        if (c == '/') {
            ++p_;
            t.kind = Token::kName;
            t.text = word();
            return t;
        }
        if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++p_;
            t.kind = Token::kWord;
            t.text = std::string(1, c);
            return t;
        }
        if (c == '<' || c == '>') {
            p_ += 2;
            t.kind = Token::kWord;
            t.text = std::string(2, c);
            return t;
        }
        t.text = word();
        // A stray ")" gets here, since word stops in front of it. Without the step forward, next
        // would return the same empty word for ever.
        if (t.text.empty()) {
            ++p_;
            t.kind = Token::kWord;
            return t;
        }
        char* end = nullptr;
        const long v = std::strtol(t.text.c_str(), &end, 10);
        // A word is a number only when strtol used all of it: 12 is one, 12a and 1.5 stay words.
        if (end && *end == '\0') {
            t.kind = Token::kNumber;
            t.number = v;
        } else {
            t.kind = Token::kWord;
        }
        return t;
    }

private:
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        // Setting this bit turns an upper-case letter into lower case, so one range test covers
        // both.
        c = char(c | 0x20);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }
    void skip() {
        while (p_ < s_.size()) {
            if (s_[p_] == '%') {
                while (p_ < s_.size() && s_[p_] != '\n' && s_[p_] != '\r')
                    ++p_;
            } else if (std::isspace(static_cast<unsigned char>(s_[p_]))) {
                ++p_;
            } else {
                break;
            }
        }
    }
    // Stops in front of a delimiter without consuming it, so the next call sees it; the result may
    // be empty.
    std::string word() {
        std::string w;
        while (p_ < s_.size()) {
            const char c = s_[p_];
            if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '<' || c == '>' ||
                c == '[' || c == ']' || c == '(' || c == ')' || c == '{' || c == '}' || c == '%')
                break;
            w.push_back(c);
            ++p_;
        }
        return w;
    }

    const std::string& s_;
    size_t p_ = 0;
};

// Joins up to four bytes, the first being the highest: 81 40 gives 0x8140.
uint32_t bigEndian(const std::string& bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        v = (v << 8) | uint8_t(bytes[i]);
    return v;
}

// The first character of a UTF-16 value (a surrogate pair joined).
uint32_t firstCharacter(const std::string& utf16) {
    // Too short for one unit gives 0, which cidToUnicode takes as no character.
    if (utf16.size() < 2)
        return 0;
    const uint32_t a = (uint8_t(utf16[0]) << 8) | uint8_t(utf16[1]);
    if (a >= 0xD800 && a < 0xDC00 && utf16.size() >= 4) {
        const uint32_t b = (uint8_t(utf16[2]) << 8) | uint8_t(utf16[3]);
        if (b >= 0xDC00 && b < 0xE000)
            return 0x10000 + ((a - 0xD800) << 10) + (b - 0xDC00);
    }
    // Later characters are ignored: 0066 0069 gives 0x66 alone.
    return a;
}

} // namespace

const std::string& cmapFolder() {
    // The environment is read once, on the first call; later changes to it have no effect. An
    // empty variable counts as unset.
    static const std::string folder = [] {
        const char* own = std::getenv("FPHOST_CMAP_FOLDER");
        return std::string(own && *own ? own : "/usr/share/poppler/cMap");
    }();
    return folder;
}

// The members are cleared here and not in read, because read calls itself for usecmap and adds the
// included file's ranges to the same lists. After a failure they may hold part of a file.
bool HostCMap::load(const std::string& name) {
    spaces_.clear();
    cids_.clear();
    ordering_.clear();
    supplement_ = 0;
    writingMode_ = 0;
    return read(name, 0);
}

bool HostCMap::read(const std::string& name, int depth) {
    // The limit allows five files in a chain, depths 0 to 4, and so also ends a usecmap that leads
    // back to itself.
    if (depth > 4 || !isPlainName(name))
        return false;
    const std::string path = findCMapFile(name);
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof())
        return false;
    const std::string s = text.str();
    if (s.empty() || s.size() > (16u << 20))
        return false;
    Lexer lex(s);
    Token prev, t;
    bool any = false;
    while ((t = lex.next()).kind != Token::kEnd) {
        // The operator follows its operand, as in "/H usecmap", hence the look back at prev. The
        // included ranges go into the list at this point, ahead of those read later, and decode
        // searches from the end, so the including file's own mappings win.
        if (t.kind == Token::kWord && t.text == "usecmap" && prev.kind == Token::kName) {
            if (!read(prev.text, depth + 1))
                return false;
        } else if (t.kind == Token::kName && (t.text == "WMode" || t.text == "Supplement")) {
            const Token v = lex.next();
            if (v.kind == Token::kNumber) {
                if (t.text == "WMode")
                    writingMode_ = int(v.number);
                else if (ordering_.empty() || depth == 0)
                    supplement_ = int(v.number);
            }
        } else if (t.kind == Token::kName && t.text == "Ordering") {
            const Token v = lex.next();
            // An included file may set the ordering only while there is none; the file that was
            // asked for overrides it.
            if (v.kind == Token::kString && (ordering_.empty() || depth == 0))
                ordering_ = v.text;
        } else if (t.kind == Token::kWord && t.text == "begincodespacerange") {
            // The count written before the keyword is not used. Pairs are read until a token that
            // is not a hex string, normally the closing keyword, which is consumed.
            for (;;) {
                const Token lo = lex.next();
                if (lo.kind != Token::kHex)
                    break;
                const Token hi = lex.next();
                // Both ends need the same length of one to four bytes: inCodeSpace compares them
                // byte by byte, and bigEndian holds no more than four. A malformed pair fails the
                // whole load.
                if (hi.kind != Token::kHex || hi.bytes.size() != lo.bytes.size() ||
                    lo.bytes.empty() || lo.bytes.size() > 4)
                    return false;
                spaces_.push_back({int(lo.bytes.size()), bigEndian(lo.bytes), bigEndian(hi.bytes), 0});
            }
        } else if (t.kind == Token::kWord &&
                   (t.text == "begincidrange" || t.text == "begincidchar" ||
                    t.text == "beginbfrange" || t.text == "beginbfchar")) {
            const bool range = t.text == "begincidrange" || t.text == "beginbfrange";
            // Character 5 follows "begin": b for the Unicode sections, c for the CID ones.
            const bool bf = t.text[5] == 'b';
            for (;;) {
                const Token lo = lex.next();
                if (lo.kind != Token::kHex)
                    break;
                // A char section gives one code, kept as a range whose two ends are equal.
                Token hi = lo;
                if (range) {
                    hi = lex.next();
                    if (hi.kind != Token::kHex)
                        return false;
                }
                const Token value = lex.next();
                if (lo.bytes.empty() || lo.bytes.size() > 4)
                    return false;
                Range r{int(lo.bytes.size()), bigEndian(lo.bytes), bigEndian(hi.bytes), 0};
                if (bf && value.kind == Token::kWord && value.text == "[") {
                    // A list of values, one per code.
                    uint32_t code = r.lo;
                    // <0001> <0003> [<0041> <0042> <0043>] becomes three entries: 1 to 0x41, 2 to
                    // 0x42 and 3 to 0x43. The closing bracket ends the loop and is consumed by it.
                    for (Token e = lex.next(); e.kind == Token::kHex; e = lex.next(), ++code)
                        cids_.push_back({r.bytes, code, code, firstCharacter(e.bytes)});
                    continue;
                }
                // The value must suit the section: a hex string for Unicode, a number that is not
                // negative for CIDs. Any other pairing fails the load.
                if (bf && value.kind == Token::kHex)
                    r.value = firstCharacter(value.bytes);
                else if (!bf && value.kind == Token::kNumber && value.number >= 0)
                    r.value = uint32_t(value.number);
                else
                    return false;
                // decode and cidToUnicode subtract lo without a sign, so no reversed range may
                // enter the list.
                if (r.hi < r.lo)
                    return false;
                cids_.push_back(r);
                any = true;
            }
        }
        prev = t;
    }
    // A file that only includes another and changes the writing mode still succeeds, through the
    // mappings it took over.
    return any || !cids_.empty();
}

// Each byte must lie within its own bounds; comparing whole numbers is not enough. For <8140> to
// <9FFC>, the code 8220 lies between the two as a number but is outside, since 20 is below 40. The
// caller makes sure that n bytes can be read.
bool HostCMap::inCodeSpace(const uint8_t* code, int n) const {
    for (const Range& r : spaces_) {
        if (r.bytes != n)
            continue;
        bool inside = true;
        for (int i = 0; i < n && inside; ++i) {
            const int shift = 8 * (n - 1 - i);
            const uint8_t b = code[i], lo = uint8_t(r.lo >> shift), hi = uint8_t(r.hi >> shift);
            inside = b >= lo && b <= hi;
        }
        if (inside)
            return true;
    }
    return false;
}

// Gives one CID per code. A byte that starts no code is used up alone and gives CID 0; a code
// inside the code space but without a mapping gives 0 as well.
std::vector<uint32_t> HostCMap::decode(const uint8_t* bytes, size_t length) const {
    std::vector<uint32_t> out;
    size_t p = 0;
    while (p < length) {
        int n = 0;
        // The shortest length that fits a codespace range wins, and the bound on p + k keeps the
        // test inside the input.
        for (int k = 1; k <= 4 && p + size_t(k) <= length && n == 0; ++k)
            if (inCodeSpace(bytes + p, k))
                n = k;
        if (n == 0) {
            out.push_back(0);
            ++p;
            continue;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | bytes[p + size_t(i)];
        uint32_t cid = 0;
        // Searched from the end, so that a later mapping overrides an earlier one. The length must
        // match too: <20> and <0020> are different codes. With <20> to <7e> starting at CID 1,
        // code 0x41 gives 1 + 0x21 = 34.
        for (auto it = cids_.rbegin(); it != cids_.rend(); ++it)
            if (it->bytes == n && v >= it->lo && v <= it->hi) {
                cid = it->value + (v - it->lo);
                break;
            }
        out.push_back(cid);
        p += size_t(n);
    }
    return out;
}

const std::unordered_map<uint32_t, uint32_t>& cidToUnicode(const std::string& ordering) {
    static std::map<std::string, std::unordered_map<uint32_t, uint32_t>> cache;
    auto found = cache.find(ordering);
    if (found != cache.end())
        return found->second;
    // The empty table goes into the cache before loading, so an ordering whose CMap cannot be
    // loaded is not tried again. Entries of a std::map do not move, so returned references stay
    // valid as others are added.
    auto& table = cache[ordering];
    HostCMap map;
    if (!map.load("Adobe-" + ordering + "-UCS2"))
        return table;
    for (const HostCMap::Range& r : map.entries()) {
        // In these files the codes are CIDs of two bytes. The limit on the span bounds the loop
        // below and keeps cid from wrapping round.
        if (r.bytes != 2 || r.hi - r.lo > 65535)
            continue;
        for (uint32_t cid = r.lo; cid <= r.hi; ++cid) {
            const uint32_t u = r.value + (cid - r.lo);
            // 0 and U+FFFD mean no character. Erasing, and not just skipping, lets a later range
            // withdraw what an earlier one had set.
            if (u != 0 && u != 0xFFFD)
                table[cid] = u;
            else
                table.erase(cid);
        }
    }
    return table;
}

} // namespace fphost
