#include "pdf/fonts/pdf_cmap.h"

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/font_encodings.h"
#include "support/test_support.h"

using namespace costest;

namespace {

const char* const kPoppler = "/usr/share/poppler/cMap";

std::string cmapText(const std::string& body, const std::string& head = "") {
    return "%!PS-Adobe-3.0 Resource-CMap\n%%EndComments\n/CIDInit /ProcSet findresource begin\n"
           "12 dict begin\nbegincmap\n" +
           head + "/CMapName /Test def\n" + body + "endcmap\nend\nend\n";
}

const std::string kSimple = cmapText("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                                     "1 begincidrange\n<20> <7e> 1\nendcidrange\n");

uint16_t map1(const PDFCMap& c, uint8_t b) {
    return c.mapCode(&b, 1);
}

uint16_t map2(const PDFCMap& c, unsigned code) {
    const uint8_t b[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    return c.mapCode(b, 2);
}

// A CMap from text that the test owns (not cached).
struct TextCMap {
    int result = -1;
    std::unique_ptr<PDFCMap> cmap;
    explicit TextCMap(const std::string& text, PDFCMap* parent = nullptr,
                      const char* folder = nullptr) {
        cmap = std::make_unique<PDFCMap>(folder, "Test", text.data(), text.size(), parent, &result);
    }
};

} // namespace

TEST(PDFCMap, SimpleRangeAndLengths) {
    TextCMap t(kSimple);
    ASSERT_EQ(t.result, 0);
    const uint8_t a = 0x41;
    EXPECT_EQ(t.cmap->getCodeLength(&a, 1), 1);
    EXPECT_EQ(map1(*t.cmap, 0x41), 34);
    EXPECT_EQ(map1(*t.cmap, 0x1F), 0);
    EXPECT_EQ(t.cmap->scanMapCode(&a, 1), 34);
    EXPECT_TRUE(t.cmap->hasTable(1));
    // CR LF line ends load the same.
    std::string crlf;
    for (char c : kSimple) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    TextCMap t2(crlf);
    ASSERT_EQ(t2.result, 0);
    EXPECT_EQ(map1(*t2.cmap, 0x41), 34);
}

TEST(PDFCMap, ParseResults) {
    struct Case {
        const char* what;
        std::string text;
        int result;
    };
    const Case cases[] = {
        {"one line",
         "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange "
         "<20> <7e> 1 endcidrange endcmap",
         2},
        {"no begincmap", "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n", 2},
        {"little after begincmap", "begincmap\n endcmap\n", 2},
        {"bfrange",
         cmapText("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                  "1 begincidrange\n<20> <7e> 1\nendcidrange\n"
                  "1 beginbfrange\n<20> <20> <0020>\nendbfrange\n"),
         2},
        {"count missing", cmapText("begincodespacerange\n<00> <FF>\nendcodespacerange\n"), 2},
        {"no cid section", cmapText("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"), 2},
        {"usecmap without name", cmapText("usecmap\n"), 2},
        {"usecmap missing", cmapText("/NoSuchCMap-H usecmap\n"), 1},
        {"good", kSimple, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextCMap t(c.text, nullptr, kPoppler);
        EXPECT_EQ(t.result, c.result);
    }
}

TEST(PDFCMap, RangesSectionsAndNotdef) {
    TextCMap two(cmapText("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                          "2 begincidrange\n<8140> <84FC> 633\n<0000> <00FF> 0\nendcidrange\n"));
    ASSERT_EQ(two.result, 0);
    EXPECT_EQ(map2(*two.cmap, 0x8240), 822);
    EXPECT_EQ(map1(*two.cmap, 0x40), 0); // only two-byte entries
    TextCMap full(cmapText("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                           "1 begincidrange\n<0000> <FFFF> 0\nendcidrange\n"));
    EXPECT_EQ(map2(*full.cmap, 0x0102), 258);
    TextCMap sections(cmapText("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                               "2 begincidchar\n<41> 5\n<41> 6\nendcidchar\n"
                               "1 begincidchar\n<41> 9\nendcidchar\n"
                               "1 beginnotdefrange\n<00> <1f> 1\nendnotdefrange\n"
                               "1 begincidchar\n<42> 0\nendcidchar\n"
                               "2 begincidchar\n<42> 3\n<42> 4\nendcidchar\n"));
    ASSERT_EQ(sections.result, 0);
    EXPECT_EQ(map1(*sections.cmap, 0x41), 9); // the later section
    EXPECT_EQ(map1(*sections.cmap, 0x42), 4); // a section answering 0 gives way to earlier ones
    for (int b = 0; b < 0x20; ++b)
        EXPECT_EQ(map1(*sections.cmap, static_cast<uint8_t>(b)), 1);
    TextCMap last(cmapText("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                           "2 begincidrange\n<40> <50> 100\n<45> <46> 7\nendcidrange\n"));
    EXPECT_EQ(map1(*last.cmap, 0x45), 7); // the later entry of a section
    EXPECT_EQ(map1(*last.cmap, 0x47), 107);
    TextCMap vertical(cmapText("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                               "1 begincidrange\n<20> <7e> 1\nendcidrange\n",
                               "/WMode 1 def\n"));
    EXPECT_EQ(vertical.cmap->writingMode(), 1);
    EXPECT_EQ(TextCMap(kSimple).cmap->writingMode(), 0);
}

TEST(PDFCMap, UsecmapParentGivesLengthsAndCodes) {
    TextCMap child(cmapText("/UniJIS-UCS2-HW-H usecmap\n"
                            "1 begincidchar\n<0041> 7\nendcidchar\n"),
                   nullptr, kPoppler);
    ASSERT_EQ(child.result, 0);
    ASSERT_NE(child.cmap->parent(), nullptr);
    const uint8_t a[2] = {0x00, 0x41}, kanji[2] = {0x4E, 0x00};
    EXPECT_EQ(child.cmap->getCodeLength(a, 2), 2);
    EXPECT_EQ(child.cmap->mapCode(a, 2), 7);
    EXPECT_EQ(child.cmap->mapCode(kanji, 2), child.cmap->parent()->mapCode(kanji, 2));
    EXPECT_NE(child.cmap->mapCode(kanji, 2), 0);
    EXPECT_EQ(initFontEncodings().findCMap("UniJIS-UCS2-HW-H"), child.cmap->parent());
}

TEST(PDFCMap, CacheGrowsByFive) {
    FontEncodings fe;
    EXPECT_EQ(fe.findCMap("x"), nullptr);
    for (int i = 0; i < 6; ++i) {
        int r = -1;
        const std::string name = "Cached" + std::to_string(i);
        auto* c = new PDFCMap(nullptr, name.c_str(), kSimple.data(), kSimple.size(), nullptr, &r);
        ASSERT_EQ(r, 0);
        fe.addCMap(c);
        EXPECT_EQ(fe.cmapCapacity(), i < 5 ? 5 : 10);
    }
    EXPECT_NE(fe.findCMap("Cached3"), nullptr);
}

// Faults: cycles end with 2, names never choose a path.
TEST(PDFCMap, CyclesAndUnsafeNamesAreRefused) {
    fptest::TempDir dir;
    const std::string body = "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                             "1 begincidrange\n<20> <7e> 1\nendcidrange\n";
    fptest::writeFile(dir / "CycSelf-H", cmapText("/CycSelf-H usecmap\n" + body));
    fptest::writeFile(dir / "CycA-H", cmapText("/CycB-H usecmap\n" + body));
    fptest::writeFile(dir / "CycB-H", cmapText("/CycA-H usecmap\n" + body));
    std::filesystem::create_directories(dir / "sub");
    fptest::writeFile(dir / "sub" / "Nested-H", cmapText(body));
    fptest::writeFile(dir.path().parent_path() / "i19-outside-H", cmapText(body));
    const std::string folder = dir.path().string();
    struct Case {
        std::string name;
        int result;
    };
    const Case cases[] = {
        {"CycSelf-H", 2},
        {"CycA-H", 2},
        {"CycB-H", 2},
        {"Nested-H", 0}, // one level down, found in the listing
        {"../i19-outside-H", 1},
        {"sub/Nested-H", 1},
        {"..", 1},
        {std::string("Nested-H\x01", 9), 1},
        {std::string(1 << 20, 'A'), 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        int r = -1;
        PDFCMap* m = loadPredefinedCMap(folder.c_str(), c.name.c_str(), &r);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(m != nullptr, c.result == 0);
    }
    // A usecmap naming a path inside a text.
    TextCMap t(cmapText("/../i19-outside-H usecmap\n" + body), nullptr, folder.c_str());
    EXPECT_EQ(t.result, 1);
    std::filesystem::remove(dir.path().parent_path() / "i19-outside-H");
}

TEST(PDFCMap, EmbeddedStreamsWithCyclesAndParents) {
    TestDoc d;
    const std::string body = "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                             "1 begincidrange\n<20> <7e> 1\nendcidrange\n";
    CosObj attrs = dict(d.cos());
    CosDictPutKeyString(attrs, "CMapName", name(d.cos(), "EmbeddedSelf"));
    CosObj self = stream(d.cos(), cmapText(body), attrs);
    CosDictPutKeyString(self, "UseCMap", self); // a stream using itself
    int r = -1;
    EXPECT_EQ(loadEmbeddedCMap(kPoppler, self, "F", &r), nullptr);
    EXPECT_EQ(r, 2);
    CosObj a = stream(d.cos(), cmapText(body), dict(d.cos()));
    CosObj b = stream(d.cos(), cmapText(body), dict(d.cos()));
    CosDictPutKeyString(a, "UseCMap", b);
    CosDictPutKeyString(b, "UseCMap", a);
    EXPECT_EQ(loadEmbeddedCMap(kPoppler, a, "F", &r), nullptr);
    EXPECT_EQ(r, 2);
    CosObj good =
        stream(d.cos(), cmapText("1 begincidchar\n<0041> 7\nendcidchar\n"), dict(d.cos()));
    CosDictPutKeyString(good, "UseCMap", name(d.cos(), "UniJIS-UCS2-HW-H"));
    PDFCMap* m = loadEmbeddedCMap(kPoppler, good, "Font", &r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::string(m->name()).rfind("Font", 0), 0u);
    EXPECT_EQ(loadEmbeddedCMap(kPoppler, good, "Font", &r), m); // cached
    const uint8_t code[2] = {0x00, 0x41};
    EXPECT_EQ(m->mapCode(code, 2), 7);
}

// Every one- and two-byte code of poppler-data's CMaps against pdfminer's CMap parser.
TEST(PDFCMap, PopplerCMapsAgreeWithPdfminer) {
    const char* script = R"(
import sys, glob
from pdfminer.cmapdb import CMap, CMapParser, CMapDB
ROOT = '/usr/share/poppler/cMap'
class Capture(CMap):
    def add_cid2unichr(self, cid, code):
        if not isinstance(code, bytes) or not code: return
        d = self.code2cid
        for c in code[:-1]:
            if not isinstance(d.get(c), dict): d[c] = {}
            d = d[c]
        d[code[-1]] = cid
def load(name):
    path = glob.glob(ROOT + '/*/' + name)[0]
    cmap = Capture()
    with open(path, 'rb') as f:
        CMapParser(cmap, f).run()
    return cmap
CMapDB.get_cmap = staticmethod(load)
m = load(sys.argv[1])
for b0, v in sorted(m.code2cid.items()):
    if isinstance(v, int):
        print(1, b0, v)
    else:
        for b1, cid in sorted(v.items()):
            if isinstance(cid, int): print(2, (b0 << 8) | b1, cid)
)";
    for (const char* name :
         {"90ms-RKSJ-H", "GBK-EUC-H", "KSCms-UHC-H", "ETenms-B5-H", "UniJIS-UCS2-HW-H"}) {
        SCOPED_TRACE(name);
        auto run = fptest::runProgram({fptest::python3(), "-c", script, name});
        ASSERT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
        std::unordered_map<unsigned, unsigned> one, two;
        std::istringstream in(run.out);
        unsigned n, code, cid;
        while (in >> n >> code >> cid)
            (n == 1 ? one : two)[code] = cid;
        ASSERT_GT(one.size() + two.size(), 1000u);
        int r = -1;
        PDFCMap* m = loadPredefinedCMap(kPoppler, name, &r);
        ASSERT_EQ(r, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->hasTable(2) || m->parent()->hasTable(2));
        // Codes that only a notdef range maps are rows of their own: pdfminer skips notdef.
        auto notdefOnly = [&](const uint8_t* b, int len) {
            for (const PDFCMap* c = m; c; c = c->parent())
                for (const CMapCIDRange* s = c->cidRanges(); s; s = s->next.get())
                    if (s->notdef && s->lookup(c->text(), b, len))
                        return true;
            return false;
        };
        int mismatches = 0;
        for (unsigned b = 0; b < 256; ++b) {
            const uint8_t byte = static_cast<uint8_t>(b);
            const unsigned want = one.count(b) ? one[b] : 0;
            const unsigned got = m->mapCode(&byte, 1);
            if (got != want && !(want == 0 && notdefOnly(&byte, 1)) && ++mismatches < 10)
                ADD_FAILURE() << "1-byte " << b << ": " << got << " vs " << want;
            if (want) {
                EXPECT_EQ(m->getCodeLength(&byte, 1), 1) << b;
            }
        }
        for (unsigned c = 0; c < 65536; ++c) {
            const uint8_t bytes[2] = {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
            const unsigned want = two.count(c) ? two[c] : 0;
            const unsigned got = m->mapCode(bytes, 2);
            if (got != want && !(want == 0 && notdefOnly(bytes, 2)) && ++mismatches < 10)
                ADD_FAILURE() << "2-byte " << c << ": " << got << " vs " << want;
            if (want && m->getCodeLength(bytes, 2) != 2 && ++mismatches < 10)
                ADD_FAILURE() << "length of " << c;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// The tables answer as the text scan does, on real and on crafted CMaps.
TEST(PDFCMap, TablesAgreeWithTheScan) {
    std::mt19937 rng(19);
    TextCMap crafted(
        cmapText("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                 "3 begincidrange\n<8140> <85FC> 633\n<8150> <8160> 0\n"
                 "<0000> <00FF> 65500\nendcidrange\n"
                 "2 beginnotdefrange\n<8100> <81FF> 1\n<2000> <20FF> 0\nendnotdefrange\n"
                 "1 begincidchar\n<8155> 9\nendcidchar\n"));
    ASSERT_EQ(crafted.result, 0);
    std::vector<const PDFCMap*> maps = {crafted.cmap.get()};
    for (const char* name : {"90ms-RKSJ-H", "UniJIS-UCS2-H", "ETenms-B5-H"}) {
        int r = -1;
        maps.push_back(loadPredefinedCMap(kPoppler, name, &r));
        ASSERT_EQ(r, 0) << name;
    }
    for (const PDFCMap* m : maps) {
        SCOPED_TRACE(m->name());
        for (unsigned b = 0; b < 256; ++b) {
            const uint8_t byte = static_cast<uint8_t>(b);
            ASSERT_EQ(m->mapCode(&byte, 1), m->scanMapCode(&byte, 1)) << b;
        }
        const int samples = m == crafted.cmap.get() ? 65536 : 3000;
        for (int i = 0; i < samples; ++i) {
            const unsigned c = m == crafted.cmap.get() ? static_cast<unsigned>(i) : rng() & 0xFFFF;
            const uint8_t bytes[2] = {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
            ASSERT_EQ(m->mapCode(bytes, 2), m->scanMapCode(bytes, 2)) << c;
        }
    }
}
