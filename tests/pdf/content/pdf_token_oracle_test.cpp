// The tokens of the interpreter agree with pikepdf's parse_content_stream on real content:
// operators with their operand counts, kinds and values.
#include "pdf/cos/pdf_token_list.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/cos_access.h"
#include "support/test_support.h"

namespace {

// "op|kind:value|kind:value..." per operator: i integer, r real (6 decimals), n name, s string
// (hex bytes), b boolean, o other (arrays, dictionaries are flattened by both sides).
std::vector<std::string> ourTokens(const std::string& content) {
    std::vector<std::string> out;
    std::vector<char> block(content.begin(), content.end());
    // The extra zero byte ends the text for strtod, strstr and the loops that skip blanks and
    // comments, which all work on bare pointers. The stream and the end pointer are given
    // content.size(), so the zero is not part of what is lexed.
    block.push_back(0);
    ASStm stm = ASMemStmRdOpen(block.data(), content.size());
    PDFTokenList list(10);
    int offset = 0;
    std::string collected;
    auto collect = [](const char* d, ASInt32 n, void* c) {
        static_cast<std::string*>(c)->append(d, static_cast<size_t>(n));
    };
    for (;;) {
        PDFLexToken rec{};
        rec.size = sizeof rec;
        // offset counts the bytes consumed so far, so block.data() + offset is where the stream
        // stands. The two must move together, because the source text of a number is read back
        // from the block.
        const int n = pdfReadToken(stm, 0, collect, &collected, &rec, block.data() + offset,
                                   block.data() + content.size());
        if (n <= 0 || rec.kind == kPDFLexNone)
            break;
        const char* at = block.data() + offset;
        // Blanks and comments are skipped in turns, since more blanks may follow a comment. In "%
        // a comment\n 40000" the pointer stops at the line end, then passes it and the space and
        // reaches the 4.
        for (;;) { // the number's text starts after blanks and comments
            while (*at == ' ' || *at == '\n' || *at == '\r')
                ++at;
            if (*at != '%')
                break;
            while (*at && *at != '\n')
                ++at;
        }
        offset += n;
        PDFToken& t = list.push(rec);
        if (!collected.empty()) {
            t.text = collected;
            collected.clear();
        }
        // A real is read again from its source text. 40000 has no point, so it goes back to an
        // integer and prints as i:40000, while 50.5 stays a real.
        bool integral = false;
        if (t.kind == PDFToken::kReal) {
            char* end = nullptr;
            t.real = std::strtod(at, &end);
            integral =
                std::string(at, static_cast<const char*>(end)).find('.') == std::string::npos;
        }
        if (integral) // beyond the lexer's range the integer arrives as a real
            t.kind = PDFToken::kInteger, t.value = static_cast<ASInt32>(t.real);
        // These three words arrive as operator tokens but are operands, so they stay in the list
        // until a true operator comes: "true false null 3 d0" gives d0|k:true|k:false|k:null|i:3.
        if (t.kind != PDFToken::kOperator || t.text == "true" || t.text == "false" ||
            t.text == "null")
            continue;
        if (t.text == "BI") { // inline images: both sides skip to EI
            // The search starts right after BI and relies on no other EI and no zero byte coming
            // before the closing one, as holds for the content of the test.
            const char* ei = std::strstr(block.data() + offset, "EI");
            if (!ei)
                break;
            offset = static_cast<int>(ei - block.data()) + 2;
            ASStmClose(stm);
            // Reopening the stream on the rest of the block brings it level with offset again
            // after the jump over the image.
            stm = ASMemStmRdOpen(block.data() + offset, content.size() - size_t(offset));
            list.count = 0;
            out.push_back("INLINE IMAGE");
            continue;
        }
        std::ostringstream line;
        line << t.text;
        // The last entry is the operator itself, which already heads the line.
        for (int i = 0; i < list.count - 1; ++i) {
            const PDFToken& o = list.at(i);
            line << "|";
            switch (o.kind) {
            case PDFToken::kInteger:
                line << "i:" << o.value;
                break;
            case PDFToken::kReal: {
                char v[64];
                // The lines are compared as text, so the precision must equal that of the script:
                // -20.25 gives r:-20.2500 on both sides.
                std::snprintf(v, sizeof v, "%.4f", o.real);
                line << "r:" << v;
                break;
            }
            case PDFToken::kName:
                // A kName token without a slash is printed as a delimiter, such as d:[ or d:<<,
                // which is the form the script's flat gives to arrays and dictionaries.
                if (o.text[0] == '/')
                    line << "n:" << o.text.substr(1);
                else
                    line << "d:" << o.text;
                break;
            case PDFToken::kString:
            case PDFToken::kHexString: {
                line << "s:";
                char h[3];
                // With a signed char a byte such as 0x80 would be sign-extended and no longer fit
                // two hex digits.
                for (unsigned char c : o.text) {
                    std::snprintf(h, sizeof h, "%02x", c);
                    line << h;
                }
                break;
            }
            case PDFToken::kOperator:
                line << "k:" << o.text;
                break;
            default:
                line << "o";
            }
        }
        out.push_back(line.str());
        list.count = 0;
    }
    ASStmClose(stm);
    return out;
}

// flat writes nested operands in one row, so "[1 2.5 /N <0aff>] pop" becomes
// pop|d:[|i:1|r:2.5000|n:N|s:0aff|d:]. The bool test must stay ahead of the int test, because a
// Python bool is also an int and True would print as i:1.
const char* kOracle = R"PY(
import sys, pikepdf
from decimal import Decimal
def flat(o, out):
    if isinstance(o, pikepdf.Array):
        out.append('d:['); [flat(x, out) for x in o]; out.append('d:]')
    elif isinstance(o, pikepdf.Dictionary):
        out.append('d:<<')
        for k in o.keys():
            out.append('n:' + k[1:]); flat(o[k], out)
        out.append('d:>>')
    elif isinstance(o, pikepdf.Name): out.append('n:' + str(o)[1:])
    elif isinstance(o, pikepdf.String): out.append('s:' + bytes(o).hex())
    elif isinstance(o, bool): out.append('k:' + ('true' if o else 'false'))
    elif isinstance(o, int): out.append('i:%d' % o)
    elif isinstance(o, Decimal): out.append('r:%.4f' % float(o))
    elif o is None: out.append('k:null')
    else: out.append('o')
data = open(sys.argv[1], 'rb').read()
pdf = pikepdf.new()
s = pikepdf.Stream(pdf, data)
for item in pikepdf.parse_content_stream(s):
    if isinstance(item, pikepdf.ContentStreamInlineImage):
        print('INLINE IMAGE'); continue
    operands, op = item
    out = []
    for o in operands: flat(o, out)
    print('|'.join([str(op)] + out))
)PY";

} // namespace

TEST(PDFTokenOracle, TokensAgreeWithPikepdf) {
    costest::bindHost();
    const std::string content =
        "q 1 0 0 1 50.5 -20.25 cm 0.2 0.4 0.6 0.1 k 0 0 100 80 re f /GS0 gs [6 3.5] 0 d "
        "/Tag <</Alt (a\\(b\\))>> BDC [1 2.5 /N <0aff>] pop BT /F1 12 Tf "
        "[(Hello) -120 <576f726c64>] TJ (it's) ' 1 2 (q) \" ET EMC true false null 3 d0 "
        "% a comment\n 40000 -50000 m 0.001 .5 l S BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI "
        "/P1 scn 1 0 0 RG";
    fptest::TempDir dir;
    const auto file = dir / "content.bin";
    fptest::writeFile(file, content);
    const auto script = dir / "oracle.py";
    fptest::writeFile(script, kOracle);
    const auto r = fptest::runProgram({fptest::python3(), script.string(), file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> theirs;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        theirs.push_back(line);
    const std::vector<std::string> ours = ourTokens(content);
    std::string all;
    for (size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i)
        all += (i < ours.size() ? ours[i] : "-") + "   " + (i < theirs.size() ? theirs[i] : "-") +
               "\n";
    // Equal sizes are required before the loop, which indexes both lists. On a mismatch the
    // side-by-side listing shows where they part, with "-" for a line that one side lacks.
    ASSERT_EQ(ours.size(), theirs.size()) << all;
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << "operator " << i;
}
