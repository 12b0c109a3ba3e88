/*
 * Walks the tokens of a content stream held in memory and passes each, with its byte range, to a
 * callback. One user of this walk collects names, the other cuts out graphics state settings. Both
 * learn from the result whether the data could be read, and the cutting relies on that before it
 * changes anything.
 */
#include "pdf/cos/content_scan.h"

#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_token_list.h"

namespace {

bool scanIsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// strchr also finds the terminator, so a zero byte counts as a delimiter.
bool scanIsDelimiter(char c) {
    return std::strchr("()<>[]{}/%", c) != nullptr;
}

bool scanIsRestBlank(const char* at, const char* end) {
    while (at < end) {
        if (*at == '%') {
            while (at < end && *at != '\r' && *at != '\n')
                ++at;
        } else if (!scanIsBlank(*at)) {
            return false;
        } else {
            ++at;
        }
    }
    return true;
}

// Discards string data; the scan needs only tokens and their extents.
void scanSkipString(const char*, ASInt32, void*) {}

// The bytes an inline image takes after its operator, 0 when it cannot be read.
ASInt32 scanInlineImage(ASStm source, CosDoc doc) {
    ASInt32 taken = 0;
    DURING
    CosObj dict = CosNewNull();
    ASInt32 length = 0;
    taken = CosReadInlineImage(source, doc, CosNewNull(), &scanSkipString, nullptr, &dict, &length);
    HANDLER
    taken = 0;
    END_HANDLER
    return taken;
}

} // namespace

bool pdfScanContent(CosDoc doc, const std::vector<char>& data,
                    const std::function<bool(const PDFToken&, size_t, size_t)>& visit) {
    if (data.empty())
        return true;
    std::vector<char> text(data);
    text.push_back(0);
    const char* end = text.data() + data.size();
    ASStm source = ASMemStmRdOpen(text.data(), data.size());
    const ASAtom inlineImage = ASAtomFromString("BI");
    PDFLexToken record;
    record.size = sizeof record;
    bool whole = true;
    size_t offset = 0;
    DURING
    for (;;) {
        const int n = pdfReadToken(source, 0, &scanSkipString, nullptr, &record,
                                   text.data() + offset, end);
        if (n < 0) {
            // The reader answers the end of the data as a failed token: only blanks and
            // comments left is the end.
            whole = scanIsRestBlank(text.data() + offset, end);
            break;
        }
        if (n == 0 || record.kind == kPDFLexNone)
            break;
        // A range starts where the previous token ended, so it takes in the blanks before the
        // token.
        const size_t begin = offset;
        offset += static_cast<size_t>(n);
        PDFToken t;
        t.setFromRecord(record);
        if (t.isOperator(inlineImage)) {
            const ASInt32 taken = scanInlineImage(source, doc);
            if (taken <= 0) {
                // The operator stands even when its samples cannot be read; the scan ends at it.
                whole = false;
                visit(t, begin, offset);
                break;
            }
            // The stream has already moved past the image, so offset must follow or later ranges
            // would be wrong. The range reported for BI thereby spans the whole image.
            offset += static_cast<size_t>(taken);
        }
        // A callback that stops early does not make the scan count as incomplete.
        if (!visit(t, begin, offset))
            break;
    }
    HANDLER
    whole = false;
    END_HANDLER
    ASStmClose(source);
    return whole;
}

// Takes name tokens whichever operator they belong to, without the slash. Names found before an
// unreadable place stay in the set even when the result is false.
bool pdfContentNames(CosDoc doc, const std::vector<char>& data, std::set<std::string>& names) {
    return pdfScanContent(doc, data, [&](const PDFToken& t, size_t, size_t) {
        if (t.kind == PDFToken::kName && t.text.size() > 1 && t.text[0] == '/')
            names.insert(t.text.substr(1));
        return true;
    });
}

int pdfRemoveGStateOps(CosDoc doc, std::vector<char>& data, const std::set<std::string>& names) {
    struct Span {
        size_t begin, end;
    };
    std::vector<Span> cuts;
    const ASAtom gs = ASAtomFromString("gs");
    bool named = false;
    size_t nameBegin = 0;
    const bool whole = pdfScanContent(doc, data, [&](const PDFToken& t, size_t begin, size_t end) {
        // Tested before named is updated, so it still speaks of the token just before: only a
        // listed name directly followed by gs is cut, from the start of the name's range to the
        // end of the operator.
        if (named && t.isOperator(gs))
            cuts.push_back({nameBegin, end});
        named = t.kind == PDFToken::kName && t.text.size() > 1 && t.text[0] == '/' &&
                names.count(t.text.substr(1)) > 0;
        nameBegin = begin;
        return true;
    });
    // A content the lexer cannot read to its end stays as it is.
    if (!whole)
        return -1;
    if (cuts.empty())
        return 0;
    std::vector<char> out;
    out.reserve(data.size());
    size_t at = 0;
    for (const Span& c : cuts) {
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(c.begin));
        at = c.end;
        // Without a separator the neighbours of a cut could run together, "q" and "Q" becoming
        // "qQ". A blank or delimiter on either side is enough.
        const bool before = !out.empty() && !scanIsBlank(out.back()) && !scanIsDelimiter(out.back());
        const bool after = at < data.size() && !scanIsBlank(data[at]) && !scanIsDelimiter(data[at]);
        if (before && after)
            out.push_back('\n');
    }
    out.insert(out.end(), data.begin() + long(at), data.end());
    // The data is replaced only here, once the new content is complete.
    data.swap(out);
    return static_cast<int>(cuts.size());
}
