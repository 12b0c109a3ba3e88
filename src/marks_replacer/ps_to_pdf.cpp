/*
 * Turns a small PostScript job into a PDF by matching its text token by token instead of
 * interpreting it. The lexer splits the text, the reader consumes it with one token of lookahead,
 * and parseCJKFontJob accepts one fixed sequence and fills a CJKFontJob. convertCJKFontJob then
 * ranks the installed fonts, tries to build a subset from them in turn until one shows every code,
 * and writes a page that draws the same byte strings under the same CMap. Failure is reported as
 * plain false, without a reason.
 */
#include "marks_replacer/ps_to_pdf.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font_set.h"
#include "trapping/page.h"

namespace {

// A job is a few lines per string; anything larger is not one of the page's.
constexpr size_t kMaxJobBytes = 64u << 20;

// The default kind is kEnd, so an untouched token means the text is used up. kBad marks text the
// lexer does not accept; no reader method matches it, which makes the parse fail. The number
// counts for kNumber alone.
struct JobToken {
    enum Kind { kEnd, kName, kString, kNumber, kWord, kBad } kind = kEnd;
    std::string text;
    long number = 0;
};

class JobLexer {
public:
    explicit JobLexer(const std::string& s) : s_(s) {}

    JobToken next() {
        JobToken t;
        while (p_ < s_.size()) {
            // Comments are skipped like blanks up to the line end, which also removes the "%!"
            // header line.
            if (s_[p_] == '%') {
                while (p_ < s_.size() && s_[p_] != '\n')
                    ++p_;
            } else if (std::isspace(static_cast<unsigned char>(s_[p_]))) {
                ++p_;
            } else {
                break;
            }
        }
        if (p_ >= s_.size())
            return t;
        const char c = s_[p_];
        if (c == '(')
            return literal();
        // A single '<' opens a hex string, while "<<" falls through to the pair test below. A lone
        // '<' as the last character ends there as kBad.
        if (c == '<' && p_ + 1 < s_.size() && s_[p_ + 1] != '<')
            return hex();
        if (c == '<' || c == '>') {
            if (p_ + 1 >= s_.size() || s_[p_ + 1] != c) {
                t.kind = JobToken::kBad;
                return t;
            }
            p_ += 2;
            t.kind = JobToken::kWord;
            t.text = std::string(2, c);
            return t;
        }
        if (c == '[' || c == ']') {
            ++p_;
            t.kind = JobToken::kWord;
            t.text = std::string(1, c);
            return t;
        }
        if (c == '/') {
            ++p_;
            t.kind = JobToken::kName;
            t.text = regular();
            if (t.text.empty())
                t.kind = JobToken::kBad;
            return t;
        }
        t.text = regular();
        // An empty word means the character is a delimiter no branch above took, such as '{' or a
        // stray ')'. Returning kBad matters because the position has not moved.
        if (t.text.empty()) {
            t.kind = JobToken::kBad;
            return t;
        }
        char* end = nullptr;
        const long v = std::strtol(t.text.c_str(), &end, 10);
        // Only a word that strtol reads to its end is a number: "4950" is one, while "10.5" stops
        // at the point and stays a word.
        t.kind = end && *end == '\0' ? JobToken::kNumber : JobToken::kWord;
        t.number = v;
        return t;
    }

private:
    static bool isDelimiter(char c) {
        // A NUL byte counts as a delimiter too, since strchr also finds the terminator of its
        // string.
        return std::strchr("()<>[]{}/%", c) != nullptr;
    }

    std::string regular() {
        std::string w;
        while (p_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[p_])) &&
               !isDelimiter(s_[p_]))
            w.push_back(s_[p_++]);
        return w;
    }

    // Reads a "(...)" string. Unescaped parentheses may nest and are kept in the text; the one
    // that closes at depth 0 ends the string. Escapes are resolved after the depth is updated, so
    // "\(" and "\)" add a character without changing the depth.
    JobToken literal() {
        JobToken t;
        t.kind = JobToken::kString;
        int depth = 0;
        ++p_;
        while (p_ < s_.size()) {
            char c = s_[p_++];
            if (c == ')' && depth == 0)
                return t;
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            if (c == '\\' && p_ < s_.size()) {
                c = s_[p_++];
                switch (c) {
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case '\r':
                    if (p_ < s_.size() && s_[p_] == '\n')
                        ++p_;
                    // A backslash before a line end joins the lines and adds nothing; this
                    // continues the while loop, past the push_back.
                    continue;
                case '\n':
                    continue;
                default:
                    // Up to three octal digits form one byte: "\051" gives 0, then 5, then 5 * 8 +
                    // 1 = 41, a ')'. Other escaped characters stand for themselves.
                    if (c >= '0' && c <= '7') {
                        int v = c - '0';
                        for (int i = 0; i < 2 && p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '7';
                             ++i)
                            v = v * 8 + (s_[p_++] - '0');
                        c = char(v & 0xFF);
                    }
                }
            }
            t.text.push_back(c);
        }
        t.kind = JobToken::kBad; // never closed
        return t;
    }

    JobToken hex() {
        JobToken t;
        t.kind = JobToken::kString;
        ++p_;
        // The first digit of a pair waits here; -1 means none is waiting.
        int hi = -1;
        while (p_ < s_.size() && s_[p_] != '>') {
            const char c = s_[p_++];
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                v = (c | 0x20) - 'a' + 10;
            else if (std::isspace(static_cast<unsigned char>(c)))
                continue;
            else {
                t.kind = JobToken::kBad;
                return t;
            }
            if (hi < 0) {
                hi = v;
            } else {
                t.text.push_back(char(hi * 16 + v));
                hi = -1;
            }
        }
        if (p_ >= s_.size()) {
            t.kind = JobToken::kBad;
            return t;
        }
        ++p_;
        // A missing last digit counts as 0, as in PostScript and PDF: "<414>" gives the bytes 0x41
        // and 0x40.
        if (hi >= 0)
            t.text.push_back(char(hi * 16));
        return t;
    }

    const std::string& s_;
    size_t p_ = 0;
};

// Reads the tokens in the order the job writes them.
class JobReader {
public:
    // The lexer keeps a reference to the text, so the string must outlive the reader. The first
    // token is read at once so that peek and atEnd are valid from the start.
    explicit JobReader(const std::string& text) : lex_(text) { t_ = lex_.next(); }

    const JobToken& peek() const { return t_; }
    bool word(const char* w) {
        if (t_.kind != JobToken::kWord || t_.text != w)
            return false;
        t_ = lex_.next();
        return true;
    }
    bool number(long* v) {
        if (t_.kind != JobToken::kNumber)
            return false;
        *v = t_.number;
        t_ = lex_.next();
        return true;
    }
    // A number of another value is consumed all the same, so a caller has to give up after false
    // rather than try an alternative.
    bool number(long want) {
        long v = 0;
        return number(&v) && v == want;
    }
    // "/Name", or "(text) cvn" for a name that holds delimiters.
    bool name(std::string* out) {
        if (t_.kind == JobToken::kName) {
            *out = t_.text;
            t_ = lex_.next();
            return true;
        }
        if (t_.kind != JobToken::kString)
            return false;
        *out = t_.text;
        t_ = lex_.next();
        return word("cvn");
    }
    bool string(std::string* out) {
        if (t_.kind != JobToken::kString)
            return false;
        *out = t_.text;
        t_ = lex_.next();
        return true;
    }
    bool atEnd() const { return t_.kind == JobToken::kEnd; }

private:
    JobLexer lex_;
    JobToken t_;
};

// The collection of a predefined CMap from the folder it lies in ("Adobe-Japan1" -> "Japan1").
std::string cmapCollection(const std::string& cmap) {
    namespace fs = std::filesystem;
    // The name comes from the job and is joined to a folder path below, so it has to pass this
    // check first.
    if (!isSafeResourceName(cmap.c_str(), cmap.size()))
        return {};
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop and so an empty
    // collection.
    for (const auto& e : fs::directory_iterator(defaultCMapFolder(), ec)) {
        const std::string folder = e.path().filename().string();
        if (folder.rfind("Adobe-", 0) == 0 && fs::is_regular_file(e.path() / cmap, ec))
            return folder.substr(6);
    }
    return {};
}

// Filled by collectFont during the enumeration. byName runs parallel to names and must have the
// same size before the enumeration starts.
struct FontSearch {
    std::vector<std::string> names; // wanted PostScript names, in order of preference
    std::string collection;
    std::vector<std::vector<PDSysFont>> byName;
    std::vector<PDSysFont> byCollection;
    std::vector<PDSysFont> others;
};

// Sorts one installed font into the search lists; returning true keeps the enumeration going. A
// font is filed under the first name it matches, so a name wanted twice does not make it a
// candidate twice. Fonts matched by name are taken whatever their type, the rest only when they
// are Type0.
ASBool collectFont(PDSysFont font, void* data) {
    auto* s = static_cast<FontSearch*>(data);
    PDSysFontAttrs attrs{};
    PDSysFontGetAttrs(font, &attrs, sizeof attrs);
    const char* ps = attrs.name != ASAtomNull ? ASAtomGetString(attrs.name) : "";
    for (size_t i = 0; i < s->names.size(); ++i)
        if (s->names[i] == ps) {
            s->byName[i].push_back(font);
            return true;
        }
    if (attrs.type != ASAtomFromString("Type0"))
        return true;
    ASAtom registry = ASAtomNull, ordering = ASAtomNull;
    ASInt32 supplement = 0;
    PDSysFontGetCIDSystemInfo(font, &registry, &ordering, &supplement);
    if (!s->collection.empty() && ordering == ASAtomFromString(s->collection.c_str()))
        s->byCollection.push_back(font);
    else
        s->others.push_back(font);
    return true;
}

// Hex form needs no escaping, so code bytes that happen to be parentheses or backslashes cannot
// break the content stream.
std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out + ">";
}

// The content showing every string at the job's start point in font /F1.
std::string pageContent(const CJKFontJob& job) {
    std::string out;
    // The same start points the parser demands of the job: near the left edge for horizontal text,
    // near the top of the 5000 high page for vertical text.
    const char* at = job.vertical ? "50 4950" : "50 50";
    for (const std::string& s : job.strings)
        out += std::string("BT /F1 10 Tf ") + at + " Td " + hexOf(s) + " Tj ET\n";
    return out;
}

} // namespace

bool parseCJKFontJob(const std::string& text, CJKFontJob& job) {
    // Clears strings of an earlier parse. After a false result the job may be partly filled and
    // should not be used.
    job = CJKFontJob();
    if (text.compare(0, 2, "%!") != 0)
        return false;
    JobReader r(text);
    std::string pageSize;
    long w = 0, h = 0;
    if (!r.word("<<") || !r.name(&pageSize) || pageSize != "PageSize" || !r.word("[") ||
        !r.number(&w) || !r.number(&h) || !r.word("]") || !r.word(">>") ||
        !r.word("setpagedevice"))
        return false;
    // The page shape is what tells the writing direction; other sizes are refused.
    if (w == 5000 && h == 100)
        job.vertical = false;
    else if (w == 100 && h == 5000)
        job.vertical = true;
    else
        return false;
    if (!r.name(&job.fontName) || !r.name(&job.cmapName) || !r.word("[") ||
        !r.name(&job.cidFontName) || !r.word("]") || !r.word("composefont") || !r.number(10) ||
        !r.word("scalefont") || !r.word("setfont"))
        return false;
    const long y = job.vertical ? 4950 : 50;
    if (!r.number(50) || !r.number(y) || !r.word("moveto"))
        return false;
    // Each string must be followed by a return to the start point. A job without strings still
    // parses; the converter is what refuses it.
    while (r.peek().kind == JobToken::kString) {
        std::string s;
        if (!r.string(&s) || !r.word("show") || !r.number(50) || !r.number(y) ||
            !r.word("moveto"))
            return false;
        job.strings.push_back(std::move(s));
    }
    return r.word("showpage") && r.atEnd() && !job.fontName.empty() && !job.cmapName.empty();
}

bool convertCJKFontJob(const char* psPath, const char* pdfPath, void* value) {
    if (!psPath || !pdfPath)
        return false;
    const auto* options = static_cast<const PSToPDFOptions*>(value);
    std::string text;
    {
        std::ifstream in(psPath, std::ios::binary);
        if (!in)
            return false;
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    CJKFontJob job;
    if (text.size() > kMaxJobBytes || !parseCJKFontJob(text, job) || job.strings.empty())
        return false;
    // One font has to serve all strings, so the candidates are tested against all codes together.
    std::string codes;
    for (const std::string& s : job.strings)
        codes += s;

    FontSearch search;
    if (options && options->fontName && *options->fontName)
        search.names.push_back(options->fontName);
    // Order sets preference: the caller's font, then the descendant's name, then the composite
    // font's name.
    search.names.push_back(job.cidFontName);
    search.names.push_back(job.fontName);
    search.byName.resize(search.names.size());
    search.collection = cmapCollection(job.cmapName);
    if (search.collection.empty())
        return false;
    if (!pdfTry([&] { PDEnumSysFonts(collectFont, &search); }))
        return false;
    // Named fonts come first, then those of the CMap's collection, then the remaining Type0 fonts
    // as a last resort.
    std::vector<PDSysFont> candidates;
    for (const auto& list : search.byName)
        candidates.insert(candidates.end(), list.begin(), list.end());
    candidates.insert(candidates.end(), search.byCollection.begin(), search.byCollection.end());
    candidates.insert(candidates.end(), search.others.begin(), search.others.end());

    // Declared outside the lambda so that the document can still be closed when a call inside it
    // fails.
    PDDoc doc = nullptr;
    bool written = false;
    const bool ok = pdfTry([&] {
        doc = PDDocCreate();
        // ASFixed has 16 fraction bits, so 5000 points are 5000 << 16 = 327680000, which fits 32
        // bits.
        const ASFixed pw = ASFixed((job.vertical ? 100 : 5000) << 16);
        const ASFixed ph = ASFixed((job.vertical ? 5000 : 100) << 16);
        const ASFixedRect box{0, ph, pw, 0};
        PDPage page = PDDocCreatePage(doc, -1, box);
        CosDoc cos = PDDocGetCosDoc(doc);
        // The font that shows every code, else the one that misses the fewest.
        CosObj best = CosNewNull();
        ASInt32 fewest = -1;
        const ASAtom cmap = ASAtomFromString(job.cmapName.c_str());
        for (PDSysFont f : candidates) {
            PDEFont font = nullptr;
            ASInt32 missing = 0;
            // Each candidate has its own pdfTry, so a font that cannot be subset leaves font null
            // and the loop moves on.
            pdfTry([&] {
                font = PDEFontCreateCIDSubsetFromSysFont(
                    f, cos, cmap, reinterpret_cast<const ASUns8*>(codes.data()),
                    ASInt32(codes.size()), &missing);
            });
            if (!font)
                continue;
            // Strictly fewer, so a tie keeps the earlier, preferred font: with 3, 1 and 1 codes
            // missing the second wins.
            if (fewest < 0 || missing < fewest) {
                best = PDEFontGetCosObj(font);
                fewest = missing;
            }
            PDERelease(reinterpret_cast<PDEObject>(font));
            if (missing == 0)
                break;
        }
        if (CosObjGetType(best) == CosDict) {
            CosObj fonts = CosNewDict(cos, false, 1);
            pdfDictPut(fonts, "F1", best);
            CosObj resources = CosNewDict(cos, false, 1);
            pdfDictPut(resources, "Font", fonts);
            CosObj dict = PDPageGetCosObj(page);
            pdfDictPut(dict, "Resources", resources);
            const std::string content = pageContent(job);
            ASStm stm = ASMemStmRdOpen(content.data(), content.size());
            // Created as an indirect object, which PDF requires of streams.
            CosObj contents = CosNewStream(cos, true, stm, 0, true, CosNewDict(cos, false, 1),
                                           CosNewNull(), -1);
            ASStmClose(stm);
            pdfDictPut(dict, "Contents", contents);
            ASFileSys fs = ASGetDefaultFileSys();
            ASPathName path =
                ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), pdfPath, nullptr);
            PDDocSaveParams params{};
            params.size = sizeof params;
            // Collecting garbage drops the font objects of candidates that were tried but not
            // chosen, since nothing refers to them.
            params.saveFlags = PDSaveFull | PDSaveCollectGarbage;
            params.newPath = path;
            params.fileSys = fs;
            // written is set only after the save has returned, and the inner pdfTry lets the path
            // be released when saving fails.
            pdfTry([&] { PDDocSaveWithParams(doc, &params); written = true; });
            ASFileSysReleasePath(fs, path);
        }
        PDPageRelease(page);
    });
    if (doc)
        pdfTry([&] { PDDocClose(doc); });
    std::error_code ec;
    // On error file_size returns the largest value, which passes the > 0 test, so ec must be
    // checked as well, and after the call.
    return ok && written && std::filesystem::file_size(pdfPath, ec) > 0 && !ec;
}

static_assert(std::is_same_v<decltype(&convertCJKFontJob), PSToPDFConverter>,
              "the converter is the page's kind of converter");
