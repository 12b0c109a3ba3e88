// The full-text font test over fonts of every kind.
#include <string>

#include <gtest/gtest.h>

#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/support/font_test_support.h"

using namespace costest;
using namespace fonttest;

TEST(PDFFont, FullTextFonts) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* label;
        const char* subtype;
        const char* base;
        const char* encoding;   // a name, "Differences" for an encoding dictionary, or none
        const char* descendant; // Type0: the descendant's subtype
        bool embedSubset;
        bool fullText;
    };
    const Case cases[] = {
        {"Type1 WinAnsi", "Type1", "Helvetica", "WinAnsiEncoding", nullptr, false, true},
        {"Type1 MacRoman", "Type1", "Times-Roman", "MacRomanEncoding", nullptr, false, true},
        {"Type1 MacExpert", "Type1", "Times-Roman", "MacExpertEncoding", nullptr, false, true},
        {"Type1 without encoding", "Type1", "Helvetica", nullptr, nullptr, false, true},
        {"Type1 Differences", "Type1", "Helvetica", "Differences", nullptr, false, true},
        {"Type1 StandardEncoding", "Type1", "Helvetica", "StandardEncoding", nullptr, false, false},
        {"TrueType subset", "TrueType", "ABCDEF+Arial", "WinAnsiEncoding", nullptr, true, false},
        {"Type0 Identity-H", "Type0", "Song", "Identity-H", "CIDFontType0", false, false},
        {"Type0 UCS-2 CMap", "Type0", "STSong-Light", "UniGB-UCS2-H", "CIDFontType0", false, true},
        {"Type0 Unicode font", "Type0", "ArialUnicodeMS", "Identity-H", "CIDFontType2", false,
         true},
        {"Type3", "Type3", nullptr, "WinAnsiEncoding", nullptr, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        FontDict f(c, k.subtype, k.base);
        if (k.encoding && std::string(k.encoding) == "Differences") {
            CosObj enc = dict(c);
            CosObj diffs = CosNewArray(c, false, 2);
            CosArrayPut(diffs, 0, integer(c, 65));
            CosArrayPut(diffs, 1, name(c, "Aring"));
            CosDictPutKeyString(enc, "Differences", diffs);
            f.put("Encoding", enc);
        } else if (k.encoding) {
            f.put("Encoding", name(c, k.encoding));
        }
        if (k.descendant)
            f.descendant(k.descendant, "GB1");
        if (k.embedSubset)
            CosDictPutKeyString(f.descriptor(), "FontFile2",
                                stream(c, std::string(40, 'x'), dict(c)));
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_EQ(font.isFullTextFont(), k.fullText);
    }
}
