// Damaged input, seeded: files of real producers mutated with a fixed seed are opened, walked,
// their streams decoded, their content lexed and a page drawn. Every outcome is a document or a
// host error; nothing crashes or hangs. (The long fuzzing run lives apart from the tests.)
#include <cstring>
#include <random>

#include "damaged_pdf_walk.h"
#include "pdf/pd_render.h"
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

// Opening may fail with a host error (counted as refused); what opened is walked.
void exercise(const std::string& path) {
    PDDoc doc = open(path);
    struct Close {
        PDDoc d;
        ~Close() { PDDocClose(d); }
    } close{doc};
    damaged_pdf::exerciseDocument(doc);
}

std::string mutate(const std::string& in, std::mt19937& rng) {
    std::string s = in;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        size_t at = rng() % s.size();
        switch (rng() % 6) {
        case 0: // random byte
            s[at] = static_cast<char>(rng() & 0xFF);
            break;
        case 1: // a digit changed: offsets, lengths, counts, object numbers
            for (size_t i = at; i < s.size() && i < at + 200; ++i)
                if (isdigit(static_cast<unsigned char>(s[i]))) {
                    s[i] = static_cast<char>('0' + rng() % 10);
                    break;
                }
            break;
        case 2: // truncated
            s.resize(at);
            break;
        case 3: // a run removed
            s.erase(at, rng() % 64);
            break;
        case 4: // a run duplicated
            s.insert(at, s.substr(at, rng() % 128));
            break;
        case 5: // a keyword broken
            for (const char* k : {"endstream", "endobj", "xref", "/Length", "/Kids", "R"}) {
                size_t f = s.find(k, at);
                if (f != std::string::npos) {
                    s[f] = 'X';
                    break;
                }
            }
            break;
        }
    }
    return s;
}

} // namespace

TEST(PdfMutation, DamagedFilesGiveDocumentsOrHostErrors) {
    Host::reset();
    fptest::TempDir t;
    std::vector<std::string> seeds;
    {
        // The host's own file: content with an inline image, a Flate image, an annotation.
        PDDoc doc =
            makeDoc(2, "q 0 0 1 rg 10 10 100 100 re f BI /W 2 /H 1 /BPC 8 /CS /G ID \x10\x20 EI Q"
                       " BT /F1 12 Tf 10 10 Td (Hi) Tj ET\n");
        CosDoc cd = PDDocGetCosDoc(doc);
        CosObj attrs = CosNewDict(cd, false, 4);
        CosDictPutKeyString(attrs, "Filter", CosNewName(cd, false, atom("FlateDecode")));
        CosObj img = newStream(cd, std::string(3000, 'z'), attrs, true);
        CosDictPutKeyString(CosDocGetRoot(cd), "Extra", img);
        saveAs(doc, (t / "host.pdf").string());
        PDDocClose(doc);
        seeds.push_back(fptest::readFile(t / "host.pdf"));
    }
    {
        // A page tree too large to walk at open: its damage is met on the way to a page.
        PDDoc doc = makeDoc(90, "0 0 1 rg 10 10 100 100 re f\n");
        saveAs(doc, (t / "pages.pdf").string());
        PDDocClose(doc);
        seeds.push_back(fptest::readFile(t / "pages.pdf"));
    }
    ASSERT_TRUE(ghostscriptPdf("/Helvetica findfont 20 scalefont setfont 72 700 moveto (Seed) show "
                               "0 1 0 setrgbcolor 100 100 200 200 rectfill showpage\n"
                               "72 600 moveto (Two) show showpage\n",
                               (t / "gs.pdf").string()));
    seeds.push_back(fptest::readFile(t / "gs.pdf"));
    // The same file as other writers lay it out: object streams with a cross-reference
    // stream, and encrypted (AES) without a user password.
    const std::string gs = (t / "gs.pdf").string();
    const std::vector<std::string> rewrites[] = {
        {"qpdf", "--object-streams=generate", gs, (t / "objstm.pdf").string()},
        {"qpdf", "--encrypt", "", "owner", "256", "--", gs, (t / "aes.pdf").string()},
    };
    for (const auto& argv : rewrites) {
        ASSERT_EQ(fptest::runProgram(argv).exitCode, 0) << argv[1];
        seeds.push_back(fptest::readFile(argv.back()));
    }

    std::mt19937 rng(20261216);
    int opened = 0, refused = 0;
    const std::string path = (t / "mutant.pdf").string();
    for (int i = 0; i < 400; ++i) {
        std::string m = mutate(seeds[static_cast<size_t>(i) % seeds.size()], rng);
        fptest::writeFile(path, m);
        SCOPED_TRACE(i);
        try {
            exercise(path);
            ++opened;
        } catch (const ASHostError&) {
            ++refused;
        }
    }
    EXPECT_EQ(opened + refused, 400);
    EXPECT_GT(opened, 130) << "most damage is repaired";
}

// Content text, seeded: operators, strings, names, dictionaries and inline images mutated with
// a fixed seed. Every read gives a token, a host error or the end; reads make progress, the
// token record is never overrun, and no more is consumed than the text holds.
TEST(PdfMutation, MutatedContentGivesTokensOrHostErrors) {
    Host::reset();
    PDDoc doc = PDDocCreate();
    CosDoc cd = PDDocGetCosDoc(doc);
    const std::string seeds[] = {
        "q 1 0 0 1 72 72 cm 0 0 1 rg 10 10 100 100 re f Q\nBT /F1 12 Tf 72 700 Td "
        "(Hello \\(world\\) \\101\\n) Tj [(A) -120 (B)] TJ ET\n",
        "/GS1 gs /CS0 cs 0.2 0.4 0.6 sc <</MCID 3>> BDC /Im1 Do EMC\n% comment\n<48656C6C6F> Tj "
        "1.5 -.5 +7 32767.99998 40000 -40000.5 /Name#20With#23Hex {1 2 add}\n",
        std::string("q BI /W 4 /H 2 /BPC 8 /CS /G ID ") +
            std::string("\0\x10\x20\x30\x40\x50\x60\x70", 8) +
            " EI Q\nBI /W 2 /H 2 /BPC 1 /IM true /F /AHx ID 80C0> EI\n"
            "BI /W 3 /H 1 /BPC 8 /CS /RGB /F [/A85] ID 9jqo^~> EI 1 0 0 RG\n",
        "((nested (parens)) and \\) escapes) <</A [1 2 [3 4]] /B <</C (x)>>>> " +
            std::string(300, 'a') + " (" + std::string(400, 'b') + ") ET\n",
    };
    const char alphabet[] = "()<>[]{}/%\\ \n\r0123456789.+-eEBIDQq#\x80\xff";
    std::mt19937 rng(20261216);
    long tokens = 0, refused = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        std::string text = seeds[static_cast<size_t>(iter) % std::size(seeds)];
        int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            size_t at = rng() % text.size();
            switch (rng() % 4) {
            case 0:
                text[at] = alphabet[rng() % (sizeof alphabet - 1)];
                break;
            case 1:
                text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
                break;
            case 2:
                text.erase(at, 1 + rng() % 16);
                break;
            case 3:
                text.resize(at);
                break;
            }
        }
        SCOPED_TRACE(text);
        ASStm s = ASMemStmRdOpen(text.data(), text.size());
        size_t consumed = 0;
        size_t longs = 0;
        bool done = false;
        for (int reads = 0; !done; ++reads) {
            ASSERT_LT(reads, 10000) << "the lexer makes no progress";
            PDFLexToken t{};
            t.size = sizeof t;
            ASInt32 n = 0;
            try {
                n = CosLexReadToken(
                    s, 1,
                    [](const char*, ASInt32 len, void* total) {
                        *static_cast<size_t*>(total) += static_cast<size_t>(len);
                    },
                    &longs, &t);
            } catch (const ASHostError&) {
                ++refused;
                continue;
            }
            if (t.kind == kPDFLexNone) {
                done = true;
                break;
            }
            ++tokens;
            ASSERT_GT(n, 0);
            ASSERT_GE(t.length, 0);
            ASSERT_LE(t.length, static_cast<ASInt32>(sizeof t.text));
            consumed += static_cast<size_t>(n);
            if (t.kind == kPDFLexName && std::strcmp(t.text, "BI") == 0) {
                CosObj dict;
                ASInt32 length = 0;
                try {
                    consumed += static_cast<size_t>(
                        CosReadInlineImage(s, cd, CosNewNull(), nullptr, nullptr, &dict, &length));
                } catch (const ASHostError&) {
                    ++refused;
                    done = true;
                }
            }
        }
        ASStmClose(s);
        ASSERT_LE(consumed, text.size());
    }
    PDDocClose(doc);
    EXPECT_GT(tokens, 30000);
    EXPECT_GT(refused, 10);
}
