#include "pdf/fonts/pdf_cmap.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <unordered_map>

#include "infra/hex_digit.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/fonts/font_encodings.h"

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Cells a table may take at load before the CMap falls back to searching its entries.
constexpr size_t kTableBudget = size_t{1} << 24;

// Names of the CMaps being loaded, so that a usecmap chain that comes back ends.
std::vector<std::string>& loadingNames() {
    static std::vector<std::string> names;
    return names;
}

struct LoadingGuard {
    explicit LoadingGuard(const std::string& name) { loadingNames().push_back(name); }
    ~LoadingGuard() { loadingNames().pop_back(); }
};

bool isLoading(const std::string& name) {
    const auto& v = loadingNames();
    return std::find(v.begin(), v.end(), name) != v.end();
}

// Reads one code token: its byte count (1 to 4) and bytes; 0 when the token is not one.
int codeToken(const char* tok, size_t len, uint8_t out[4]) {
    if (len != 4 && len != 6 && len != 8 && len != 10)
        return 0;
    if (tok[0] != '<' || tok[len - 1] != '>')
        return 0;
    int n = static_cast<int>((len - 2) / 2);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(hexByteValue(tok + 1 + 2 * i));
    return n;
}

// Walks the entries of a section: calls f(entry) for each well-formed entry, at most count and
// not beyond the text; stops at the first malformed one.
template <typename F>
void forEachEntry(const char* text, size_t start, size_t bytes, int count, bool range, F&& f) {
    size_t pos = start;
    const size_t end = start + bytes;
    for (int i = 0; i < count; ++i) {
        PDFCMap::Entry e{};
        size_t len = 0;
        size_t at = pos + nextCMapToken(text + pos, end - pos, &len);
        if (!len)
            return;
        int n = codeToken(text + at, len, e.lo);
        if (!n)
            return;
        pos = at + len;
        e.n = static_cast<uint8_t>(n);
        if (range) {
            size_t len2 = 0;
            size_t at2 = pos + nextCMapToken(text + pos, end - pos, &len2);
            if (len2 != len || codeToken(text + at2, len2, e.hi) != n)
                return;
            pos = at2 + len2;
        } else {
            std::memcpy(e.hi, e.lo, 4);
        }
        size_t len3 = 0;
        size_t at3 = pos + nextCMapToken(text + pos, end - pos, &len3);
        if (!len3 || text[at3] < '0' || text[at3] > '9')
            return;
        e.cid = static_cast<uint32_t>(parseDecimal(text + at3, len3));
        pos = at3 + len3;
        if (!f(e))
            return;
    }
}

bool contains(const PDFCMap::Entry& e, const uint8_t* code, int n) {
    if (e.n != n)
        return false;
    for (int i = 0; i < n; ++i)
        if (code[i] < e.lo[i] || code[i] > e.hi[i])
            return false;
    return true;
}

uint16_t cidOf(const PDFCMap::Entry& e, const uint8_t* code) {
    if (!e.kind)
        return static_cast<uint16_t>(e.cid);
    uint32_t v = e.cid;
    for (int i = 0; i < e.n; ++i) {
        uint32_t weight = 1;
        for (int k = i + 1; k < e.n; ++k)
            weight *= static_cast<uint32_t>(e.hi[k] - e.lo[k] + 1);
        v += static_cast<uint32_t>(code[i] - e.lo[i]) * weight;
    }
    return static_cast<uint16_t>(v & 0xFFFF);
}

bool readFileLimited(const std::string& path, std::vector<char>& out, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<size_t>(size) > limit)
        return false;
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    in.read(out.data(), size);
    return static_cast<std::streamoff>(in.gcount()) == size;
}

} // namespace

// ---- text helpers ----

size_t skipCommentLines(const char* text, size_t length) {
    size_t pos = 0;
    while (pos < length && text[pos] == '%') {
        while (pos < length && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        if (pos < length)
            ++pos;
    }
    return pos;
}

size_t skipLines(const char* text, size_t length, int n) {
    size_t pos = 0;
    for (int i = 0; i < n && pos < length; ++i) {
        while (pos < length && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        if (pos < length)
            ++pos;
    }
    return pos;
}

size_t nextCMapToken(const char* text, size_t length, size_t* tokenLength) {
    size_t pos = 0;
    while (pos < length && isWhite(text[pos]))
        ++pos;
    size_t end = pos;
    while (end < length && !isWhite(text[end])) {
        ++end;
        if (text[end - 1] == '>')
            break;
    }
    *tokenLength = end - pos;
    return pos;
}

size_t findCMapToken(const char* text, size_t length, const char* word, size_t wordLength) {
    size_t pos = 0;
    while (pos < length) {
        size_t len = 0;
        size_t at = pos + nextCMapToken(text + pos, length - pos, &len);
        if (!len)
            break;
        if (len == wordLength && std::memcmp(text + at, word, len) == 0)
            return at;
        pos = at + len;
    }
    return length;
}

long parseDecimal(const char* text, size_t length) {
    long v = 0;
    for (size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 0x7FFFFFFFL)
            v = 0x7FFFFFFFL; // saturate: CIDs are taken modulo 65536 later
    }
    return v;
}

int hexByteValue(const char* two) {
    auto nibble = [](char c) { return std::max(0, hexDigitValue(static_cast<unsigned char>(c))); };
    return nibble(two[0]) * 16 + nibble(two[1]);
}

// ---- names and the folder index ----

bool isSafeResourceName(const char* name, size_t length) {
    if (!name || length == 0 || length > 255)
        return false;
    std::string_view n(name, length);
    if (n.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

std::string findResourceFile(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    static std::map<std::string, std::unordered_map<std::string, std::string>> indexes;
    auto it = indexes.find(folder);
    if (it == indexes.end()) {
        std::unordered_map<std::string, std::string> index;
        std::error_code ec;
        fs::path root = folder.empty() ? fs::path(".") : fs::path(folder);
        std::vector<fs::path> subfolders;
        for (fs::directory_iterator d(root, ec), end; !ec && d != end; d.increment(ec)) {
            if (d->is_directory(ec))
                subfolders.push_back(d->path());
            else if (d->is_regular_file(ec))
                index.emplace(d->path().filename().string(), d->path().string());
        }
        std::sort(subfolders.begin(), subfolders.end());
        for (const fs::path& sub : subfolders)
            for (fs::directory_iterator d(sub, ec), end; !ec && d != end; d.increment(ec))
                if (d->is_regular_file(ec))
                    index.emplace(d->path().filename().string(), d->path().string());
        it = indexes.emplace(folder, std::move(index)).first;
    }
    auto found = it->second.find(name);
    return found == it->second.end() ? std::string() : found->second;
}

// ---- sections ----

int CMapCodeSpace::codeLength(const char* text, const uint8_t* code, size_t avail) const {
    int answer = 0;
    size_t pos = start;
    const size_t end = start + bytes;
    for (int i = 0; i < count && !answer; ++i) {
        uint8_t lo[4], hi[4];
        size_t len = 0, len2 = 0;
        size_t at = pos + nextCMapToken(text + pos, end - pos, &len);
        size_t at2 = at + len + nextCMapToken(text + at + len, end - at - len, &len2);
        pos = at2 + len2;
        if (!len || len != len2)
            continue;
        int n = codeToken(text + at, len, lo);
        if (!n || codeToken(text + at2, len2, hi) != n || static_cast<size_t>(n) > avail)
            continue;
        bool in = true;
        for (int k = 0; k < n && in; ++k)
            in = code[k] >= lo[k] && code[k] <= hi[k];
        if (in)
            answer = n;
    }
    return answer;
}

uint16_t CMapCIDRange::lookup(const char* text, const uint8_t* code, int n) const {
    uint16_t answer = 0;
    forEachEntry(text, start, bytes, count, range, [&](PDFCMap::Entry e) {
        e.kind = range && !notdef ? 1 : 0;
        if (contains(e, code, n))
            answer = cidOf(e, code);
        return true;
    });
    return answer;
}

// ---- PDFCMap ----

PDFCMap::PDFCMap(const char* folder, const char* name, int* result) {
    int r = 1;
    setName(name);
    std::string path;
    if (name && isSafeResourceName(name, std::strlen(name)))
        path = findResourceFile(folder ? folder : "", name);
    if (!path.empty() && readFileLimited(path, text_, kMaxCMapBytes)) {
        length_ = text_.size();
        text_.push_back('\0');
        LoadingGuard guard(name_);
        r = parse(folder);
    }
    if (result)
        *result = r;
}

PDFCMap::PDFCMap(const char* folder, const char* name, const char* text, size_t length,
                 PDFCMap* parent, int* result)
    : PDFCMap(folder, name, std::vector<char>(text, text + length), parent, result) {}

PDFCMap::PDFCMap(const char* folder, const char* name, std::vector<char>&& text, PDFCMap* parent,
                 int* result) {
    setName(name);
    text_ = std::move(text);
    length_ = text_.size();
    text_.push_back('\0');
    parent_ = parent;
    int r = 2;
    if (length_ <= kMaxCMapBytes) {
        LoadingGuard guard(name_);
        r = parse(folder);
    }
    if (result)
        *result = r;
}

PDFCMap::~PDFCMap() = default;

void PDFCMap::setName(const char* name) {
    parent_ = nullptr;
    text_.clear();
    length_ = 0;
    name_ = name ? name : "";
    writingMode_ = 0;
    codeSpaces_.reset();
    cidRanges_.reset();
    spaces_.clear();
    entries_.clear();
    sectionEnds_.clear();
    table1_.clear();
    table2_.clear();
}

int PDFCMap::parse(const char* folder) {
    const char* text = text_.data();
    const size_t length = length_;
    size_t pos = skipCommentLines(text, length);
    size_t begin = pos + findCMapToken(text + pos, length - pos, "begincmap", 9);
    if (begin >= length || length - (begin + 9) <= 20)
        return 2;
    pos = begin + 9;
    std::string_view prev;
    bool afterWMode = false;
    CMapCodeSpace* lastSpace = nullptr;
    CMapCIDRange* lastRange = nullptr;
    while (pos < length) {
        size_t len = 0;
        size_t at = pos + nextCMapToken(text + pos, length - pos, &len);
        if (!len)
            break;
        std::string_view tok(text + at, len);
        pos = at + len;
        if (afterWMode) {
            if (tok[0] == '0' || tok[0] == '1')
                writingMode_ = static_cast<int16_t>(tok[0] - '0');
            afterWMode = false;
        }
        if (tok == "usecmap") {
            if (!parent_) {
                if (prev.size() < 2 || prev[0] != '/')
                    return 2;
                std::string used(prev.substr(1));
                if (isLoading(used))
                    return 2; // the chain comes back to a CMap still loading
                FontEncodings& enc = initFontEncodings();
                PDFCMap* found = enc.findCMap(used.c_str());
                if (!found) {
                    int r = 0;
                    found = loadPredefinedCMap(folder, used.c_str(), &r);
                    if (!found)
                        return r ? r : 1;
                }
                parent_ = found;
            }
            prev = {};
            continue;
        }
        const bool space = tok == "begincodespacerange";
        const bool cidRange = tok == "begincidrange", cidChar = tok == "begincidchar";
        const bool ndRange = tok == "beginnotdefrange", ndChar = tok == "beginnotdefchar";
        if (space || cidRange || cidChar || ndRange || ndChar) {
            if (prev.empty() || prev[0] < '0' || prev[0] > '9')
                return 2;
            int n = static_cast<int>(
                std::min<long>(parseDecimal(prev.data(), prev.size()), 0x7FFFFFFF));
            if (space) {
                auto s = std::make_unique<CMapCodeSpace>();
                s->start = pos;
                s->bytes = length - pos;
                s->count = n;
                CMapCodeSpace* raw = s.get();
                (lastSpace ? lastSpace->next : codeSpaces_) = std::move(s);
                lastSpace = raw;
            } else {
                auto s = std::make_unique<CMapCIDRange>();
                s->start = pos;
                s->bytes = length - pos;
                s->count = n;
                s->range = cidRange || ndRange;
                s->notdef = ndRange || ndChar;
                CMapCIDRange* raw = s.get();
                (lastRange ? lastRange->next : cidRanges_) = std::move(s);
                lastRange = raw;
            }
            pos += skipLines(text + pos, length - pos, n);
            prev = {};
            continue;
        }
        if (tok == "beginbfchar" || tok == "beginbfrange")
            return 2;
        if (tok == "/WMode")
            afterWMode = true;
        prev = tok;
    }
    if (!parent_ && (!codeSpaces_ || !cidRanges_))
        return 2;

    // Parse the entries once for the lookups.
    for (const CMapCodeSpace* s = codeSpaces_.get(); s; s = s->next.get()) {
        size_t p = s->start;
        const size_t end = s->start + s->bytes;
        for (int i = 0; i < s->count; ++i) {
            size_t l1 = 0, l2 = 0;
            size_t a1 = p + nextCMapToken(text + p, end - p, &l1);
            size_t a2 = a1 + l1 + nextCMapToken(text + a1 + l1, end - a1 - l1, &l2);
            p = a2 + l2;
            if (!l1 || !l2)
                break;
            Entry e{};
            int n = l1 == l2 ? codeToken(text + a1, l1, e.lo) : 0;
            if (n && codeToken(text + a2, l2, e.hi) == n) {
                e.n = static_cast<uint8_t>(n);
                spaces_.push_back(e);
            }
        }
    }
    for (const CMapCIDRange* s = cidRanges_.get(); s; s = s->next.get()) {
        const uint8_t kind = s->range && !s->notdef ? 1 : 0;
        forEachEntry(text, s->start, s->bytes, s->count, s->range, [&](Entry e) {
            e.kind = kind;
            entries_.push_back(e);
            return true;
        });
        sectionEnds_.push_back(entries_.size());
    }
    buildTables();
    return 0;
}

void PDFCMap::buildTables() {
    for (int n = 1; n <= 2; ++n) {
        size_t cells = 0;
        bool any = false;
        for (const Entry& e : entries_) {
            if (e.n != n)
                continue;
            any = true;
            size_t c = 1;
            for (int i = 0; i < n; ++i)
                c *= e.hi[i] >= e.lo[i] ? static_cast<size_t>(e.hi[i] - e.lo[i] + 1) : 0;
            cells += c;
        }
        if (!any || cells > kTableBudget)
            continue;
        const size_t size = n == 1 ? 256 : 65536;
        std::vector<uint16_t> table(size, 0);
        std::vector<uint32_t> stamp(size, 0);
        size_t first = 0;
        for (size_t s = 0; s < sectionEnds_.size(); ++s) {
            const uint32_t id = static_cast<uint32_t>(s + 1);
            // Last entry of the section first: the first to reach a code is the section's answer.
            for (size_t i = sectionEnds_[s]; i-- > first;) {
                const Entry& e = entries_[i];
                if (e.n != n)
                    continue;
                uint8_t code[2];
                for (int b0 = e.lo[0]; b0 <= e.hi[0]; ++b0) {
                    code[0] = static_cast<uint8_t>(b0);
                    int lo1 = n == 2 ? e.lo[1] : 0, hi1 = n == 2 ? e.hi[1] : 0;
                    for (int b1 = lo1; b1 <= hi1; ++b1) {
                        code[1] = static_cast<uint8_t>(b1);
                        size_t idx = n == 1 ? code[0] : (size_t{code[0]} << 8) | code[1];
                        if (stamp[idx] == id)
                            continue;
                        stamp[idx] = id;
                        uint16_t cid = cidOf(e, code);
                        if (cid)
                            table[idx] = cid;
                    }
                }
            }
            first = sectionEnds_[s];
        }
        (n == 1 ? table1_ : table2_) = std::move(table);
    }
}

bool PDFCMap::hasTable(int n) const {
    return n == 1 ? !table1_.empty() : n == 2 ? !table2_.empty() : false;
}

uint16_t PDFCMap::searchEntries(const uint8_t* bytes, int n) const {
    size_t end = entries_.size();
    for (size_t s = sectionEnds_.size(); s-- > 0;) {
        size_t first = s ? sectionEnds_[s - 1] : 0;
        for (size_t i = end; i-- > first;) {
            if (contains(entries_[i], bytes, n)) {
                uint16_t cid = cidOf(entries_[i], bytes);
                if (cid)
                    return cid;
                break; // the section answered 0: earlier sections are asked
            }
        }
        end = first;
    }
    return 0;
}

uint16_t PDFCMap::mapCode(const uint8_t* bytes, int n) const {
    uint16_t cid = 0;
    if (n == 1 && !table1_.empty())
        cid = table1_[bytes[0]];
    else if (n == 2 && !table2_.empty())
        cid = table2_[(size_t{bytes[0]} << 8) | bytes[1]];
    else if (n >= 1 && n <= 4)
        cid = searchEntries(bytes, n);
    if (!cid && parent_)
        cid = parent_->mapCode(bytes, n);
    return cid;
}

uint16_t PDFCMap::scanMapCode(const uint8_t* bytes, int n) const {
    std::vector<const CMapCIDRange*> sections;
    for (const CMapCIDRange* s = cidRanges_.get(); s; s = s->next.get())
        sections.push_back(s);
    for (size_t i = sections.size(); i-- > 0;)
        if (uint16_t cid = sections[i]->lookup(text_.data(), bytes, n))
            return cid;
    return parent_ ? parent_->scanMapCode(bytes, n) : 0;
}

int PDFCMap::getCodeLength(const uint8_t* bytes, size_t avail) const {
    if (parent_)
        return parent_->getCodeLength(bytes, avail);
    for (const Entry& e : spaces_)
        if (static_cast<size_t>(e.n) <= avail && contains(e, bytes, e.n))
            return e.n;
    return 1;
}

// ---- loading ----

PDFCMap* loadPredefinedCMap(const char* folder, const char* name, int* result) {
    int r = 1;
    FontEncodings& enc = initFontEncodings();
    if (PDFCMap* cached = enc.findCMap(name)) {
        if (result)
            *result = 0;
        return cached;
    }
    PDFCMap* cmap = nullptr;
    if (name && isSafeResourceName(name, std::strlen(name)) && !isLoading(name)) {
        auto fresh = std::make_unique<PDFCMap>(folder, name, &r);
        if (r == 0) {
            cmap = fresh.release();
            enc.addCMap(cmap);
        }
    } else if (name && isLoading(name)) {
        r = 2;
    }
    if (result)
        *result = r;
    return cmap;
}

PDFCMap* loadEmbeddedCMap(const char* folder, CosObj stream, const char* fontName, int* result) {
    int r = 2;
    PDFCMap* answer = nullptr;
    std::string key;
    bool ok = pdfTry([&] {
        if (CosObjGetType(stream) != CosStream)
            return;
        CosObj cmapName = pdfDictGet(stream, "CMapName");
        if (CosObjGetType(cmapName) == CosName)
            key = ASAtomGetString(CosNameValue(cmapName));
        else
            key = fontName ? fontName : "";
        key += pdfObjIdString(stream);
        FontEncodings& enc = initFontEncodings();
        if ((answer = enc.findCMap(key.c_str()))) {
            r = 0;
            return;
        }
        if (isLoading(key))
            return; // a UseCMap chain back to this stream
        LoadingGuard guard(key);
        PDFCMap* parent = nullptr;
        CosObj use = pdfDictGet(stream, "UseCMap");
        if (CosObjGetType(use) == CosName) {
            parent = loadPredefinedCMap(folder, ASAtomGetString(CosNameValue(use)), &r);
            if (!parent)
                return;
        } else if (CosObjGetType(use) == CosStream) {
            parent = loadEmbeddedCMap(folder, use, fontName, &r);
            if (!parent)
                return;
        }
        std::vector<char> data;
        r = 2;
        if (!pdfReadStreamData(stream, data, kMaxCMapBytes + 1) || data.size() > kMaxCMapBytes)
            return;
        auto fresh = std::make_unique<PDFCMap>(folder, key.c_str(), std::move(data), parent, &r);
        if (r == 0) {
            answer = fresh.release();
            enc.addCMap(answer);
        }
    });
    if (!ok) {
        answer = nullptr;
        r = 2;
    }
    if (result)
        *result = answer ? 0 : r;
    return answer;
}
