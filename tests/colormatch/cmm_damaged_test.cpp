// Damaged content and images: a stream that ends early or whose filter fails, an image whose
// data is short, badly encoded or of the wrong size or depth. Content whose data cannot be
// decoded, the page's or a form's it draws, refuses the page as every run refuses it (200 with
// the page and the damage, said once), the page and the form left as they were; an image's
// short or damaged data are read padded with 0, an image the host cannot decode at all is named
// (1007 with its resource name) and left as it was, and one of sizes no reader takes refuses the
// page.
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

std::string rawData(CosObj s) {
    return streamData(s, cosOpenRaw);
}

// How a test stream's stored bytes are damaged.
enum class Damage {
    None,
    CutShort,      // Flate data cut in the middle: the good part decodes, then the data ends
    FilterFails,   // bytes that are no Flate data at all
    DecodesToNone, // Flate data whose first block is broken: nothing decodes
};

// A stream of data, Flate-encoded by the host and then damaged as asked; attrs get Filter.
CosObj damagedStream(CosDoc d, const std::string& data, CosObj attrs, Damage damage) {
    if (damage == Damage::None)
        return stream(d, data, attrs);
    CosObj encodedAttrs = dict(d);
    CosDictPutKeyString(encodedAttrs, "Filter", name(d, "FlateDecode"));
    ASStm mem = ASMemStmRdOpen(data.data(), data.size());
    CosObj encoded = CosNewStream(d, true, mem, 0, true, encodedAttrs, CosNewNull(), -1);
    ASStmClose(mem);
    std::string raw = rawData(encoded);
    switch (damage) {
    case Damage::CutShort:
        raw.resize(raw.size() / 2);
        break;
    case Damage::FilterFails:
        raw = std::string(raw.size(), 'x');
        break;
    case Damage::DecodesToNone:
        // The zlib header stays, the first deflate block gets a reserved block type.
        raw[2] = static_cast<char>(0x07);
        break;
    case Damage::None:
        break;
    }
    CosDictPutKeyString(attrs, "Filter", name(d, "FlateDecode"));
    return stream(d, raw, attrs);
}

// Enough content that half of its Flate data still decodes to whole operators.
std::string longContent() {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "1 0 0 rg " + std::to_string(i % 50) + " 0 1 1 re f\n";
    return text;
}

} // namespace

TEST(CMMDamaged, ContentThatEndsEarlyOrFailsItsFilterRefusesThePage) {
    struct Case {
        const char* label;
        Damage damage;
        bool inForm; // the damaged stream is a form's, drawn by sound page content
    };
    const Case cases[] = {
        {"page content cut short", Damage::CutShort, false},
        {"page content failing its filter", Damage::FilterFails, false},
        {"page content decoding to nothing", Damage::DecodesToNone, false},
        {"form content cut short", Damage::CutShort, true},
        {"form content failing its filter", Damage::FilterFails, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        CosObj damaged = damagedStream(d, longContent(), c.inForm ? [&] {
            CosObj attrs = dict(d);
            CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
            CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
            CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 100, 100}));
            return attrs;
        }() : dict(d), c.damage);
        const std::string raw = rawData(damaged);
        if (c.inForm) {
            resourcesWith(e.doc, 0, "XObject", "Fm0", damaged);
            setContents(e.doc, 0, "0 1 0 rg 0 0 5 5 re f /Fm0 Do\n");
        } else {
            CosDictPutKeyString(e.doc.page(0), "Contents", damaged);
        }
        CosObj contents = CosDictGetKeyString(e.doc.page(0), "Contents");
        const std::string before = c.inForm ? contentText(e.doc.page(0)) : "";
        e.run();
        EXPECT_TRUE(hasMessage(e.info, 200,
                               "page 1: A stream's data is damaged: it ends early or fails its "
                               "check."))
            << messages(e.info);
        EXPECT_EQ(e.info.count(), 1) << messages(e.info);
        CosObj now = CosDictGetKeyString(e.doc.page(0), "Contents");
        EXPECT_TRUE(CosObjEqual(now, contents));
        if (c.inForm) {
            // The form stays as it was, and so does the page that draws it.
            CosObj form = resourceOf(e.doc, 0, "XObject", "Fm0");
            EXPECT_TRUE(CosObjEqual(form, damaged));
            EXPECT_FALSE(pdfDictKnown(form, "KRVSCMM"));
            EXPECT_EQ(rawData(form), raw);
            EXPECT_EQ(contentText(e.doc.page(0)), before);
        } else {
            EXPECT_EQ(rawData(now), raw);
        }
    }
}

// A lexer that stops short of the data's end is no end of the content: with only blanks, NUL
// bytes and comments left the content is whole; otherwise nothing after the stop is lost.
TEST(CMMDamaged, ContentEndsOnlyAtItsEnd) {
    struct Case {
        const char* label;
        std::string content;
        int fills; // converted fills, -1: the page keeps its content
        // The reader's failure is reported as such (204 "Contents").
        bool readerFails = false;
        // The page's walk refuses it (said once); otherwise the rewrite names the operator and
        // that the content could not be converted.
        bool walkRefuses = true;
    };
    const std::string two = "1 0 0 rg 0 0 10 10 re f\n0 1 0 rg 20 20 5 5 re f\n";
    const Case cases[] = {
        {"plain", two, 2},
        {"NUL between operators",
         std::string("1 0 0 rg 0 0 10 10 re f\n") + std::string(1, '\0') +
             "0 1 0 rg 20 20 5 5 re f\n",
         2},
        {"comment between operators", "1 0 0 rg 0 0 10 10 re f\n% note\n0 1 0 rg 20 20 5 5 re f\n",
         2},
        {"trailing comment", two + "% note", 2},
        {"trailing NUL bytes", two + std::string(3, '\0'), 2},
        {"inline image shorter than its size",
         "1 0 0 rg 0 0 10 10 re f\nBI /W 4 /H 4 /BPC 8 /CS /RGB ID xyz EI\n0 1 0 rg 20 20 5 5 re "
         "f\n",
         -1},
        {"stray closing bracket", "1 0 0 rg 0 0 10 10 re f\n) 0 1 0 rg 20 20 5 5 re f\n", -1},
        {"number beyond the host's range",
         "1 0 0 rg 0 0 10 10 re f\n40000 0 m 0 1 0 rg 20 20 5 5 re f\n", 2},
        // The host refuses such a number after taking it with the NUL before it; the reader
        // takes it again from its own text over the same span, NUL for a blank.
        {"NUL before a number beyond the host's range",
         std::string("1 0 0 rg 0 0 10 10 re f\n") + std::string(1, '\0') +
             " 40000 0 m 0 1 0 rg 20 20 5 5 re f\n",
         2},
        {"NUL padding around a number beyond the host's range",
         std::string("1 0 0 rg 0 0 10 10 re f\n") + std::string(4, '\0') + "40000" +
             std::string(1, '\0') + "0 m\t0 1 0 rg 20 20 5 5 re f\n" + std::string(8, '\0'),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        CosObj contents = stream(d, c.content, CosNewNull());
        CosDictPutKeyString(e.doc.page(0), "Contents", contents);
        e.run();
        CosObj now = CosDictGetKeyString(e.doc.page(0), "Contents");
        if (c.fills < 0) {
            EXPECT_TRUE(hasMessage(e.info, 200)) << messages(e.info);
            EXPECT_EQ(hasMessage(e.info, 1007, "Contents"), !c.walkRefuses) << messages(e.info);
            EXPECT_EQ(hasMessage(e.info, 204, "Contents"), c.readerFails) << messages(e.info);
            EXPECT_TRUE(CosObjEqual(now, contents));
            EXPECT_EQ(streamData(now), c.content);
            continue;
        }
        EXPECT_FALSE(hasMessage(e.info, 1007, nullptr)) << messages(e.info);
        const std::string out = streamData(now);
        EXPECT_EQ(colours(out, "k").size(), size_t(c.fills)) << out;
        EXPECT_NE(out.find("20 20 5 5 re"), std::string::npos) << out;
        EXPECT_EQ(out.find("40000") != std::string::npos,
                  c.content.find("40000") != std::string::npos)
            << out;
    }
}

// An image whose data is cut short or holds fewer samples than its size is read padded with 0
// and converts as the image whose data hold those zeros; one whose data fail before their first
// byte, or whose filter the host does not know, is reported by its resource name and stays as
// it was; one whose sizes or depth no reader takes refuses the page (the page's walk, as every
// run refuses it). The page's other image converts wherever the page is done.
TEST(CMMDamaged, DamagedImagesAreReadPaddedNamedOrRefused) {
    enum class Verdict { Padded, Named, Refused };
    struct Case {
        const char* label;
        Damage damage;
        std::vector<std::pair<const char*, int>> keys; // set, or removed with -1
        Verdict verdict;
        const char* filter = nullptr;
    };
    const Case cases[] = {
        {"data cut short", Damage::CutShort, {}, Verdict::Padded},
        {"filter failing", Damage::FilterFails, {}, Verdict::Named},
        {"data decoding to nothing", Damage::DecodesToNone, {}, Verdict::Named},
        {"wider than its data", Damage::None, {{"Width", 40}}, Verdict::Padded},
        {"taller than its data", Damage::None, {{"Height", 400}}, Verdict::Padded},
        {"filter unknown to the host", Damage::None, {}, Verdict::Named, "FooDecode"},
        {"beyond any buffer",
         Damage::None,
         {{"Width", 100000}, {"Height", 100000}},
         Verdict::Refused},
        {"7 bits per component", Damage::None, {{"BitsPerComponent", 7}}, Verdict::Refused},
        {"no width", Damage::None, {{"Width", -1}}, Verdict::Refused},
        {"zero width", Damage::None, {{"Width", 0}}, Verdict::Refused},
    };
    std::string samples;
    for (int i = 0; i < 16 * 16; ++i)
        samples += std::string{char(i), char(255 - i), char(i * 7)};
    // The engine's run over the page with the image Im0 of the case's data beside a sound one.
    auto convert = [&](Engine& e, const Case& c, const std::string& data, CosObj* bad) {
        CosDoc d = e.doc.cos();
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(d, "Image"));
        CosDictPutKeyString(attrs, "Width", integer(d, 16));
        CosDictPutKeyString(attrs, "Height", integer(d, 16));
        CosDictPutKeyString(attrs, "BitsPerComponent", integer(d, 8));
        CosDictPutKeyString(attrs, "ColorSpace", name(d, "DeviceRGB"));
        for (auto [key, value] : c.keys) {
            if (value < 0)
                CosDictRemoveKeyString(attrs, key);
            else
                CosDictPutKeyString(attrs, key, integer(d, value));
        }
        if (c.filter)
            CosDictPutKeyString(attrs, "Filter", name(d, c.filter));
        *bad = damagedStream(d, data, attrs, c.damage);
        CosObj good = imageStream(d, 2, 1, "DeviceRGB", std::string(6, '\x80'));
        resourcesWith(e.doc, 0, "XObject", "Im0", *bad);
        resourcesWith(e.doc, 0, "XObject", "Im1", good);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q q 50 0 0 50 200 0 cm /Im1 Do Q\n");
        return e.run();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosObj bad;
        const bool ran = convert(e, c, samples, &bad);
        const std::string raw = rawData(bad);
        CosObj now = resourceOf(e.doc, 0, "XObject", "Im0");
        if (c.verdict == Verdict::Refused) {
            EXPECT_FALSE(ran);
            EXPECT_TRUE(hasMessage(e.info, 200)) << messages(e.info);
            EXPECT_TRUE(CosObjEqual(now, bad));
            continue;
        }
        EXPECT_TRUE(ran) << messages(e.info);
        EXPECT_TRUE(pdfNameIs(pdfDictGet(resourceOf(e.doc, 0, "XObject", "Im1"), "ColorSpace"),
                              "DeviceCMYK"));
        if (c.verdict == Verdict::Named) {
            EXPECT_TRUE(hasMessage(e.info, 1007, "Im0")) << messages(e.info);
            EXPECT_EQ(e.images, 1);
            EXPECT_TRUE(CosObjEqual(now, bad));
            EXPECT_EQ(rawData(now), raw);
            EXPECT_TRUE(pdfNameIs(pdfDictGet(now, "ColorSpace"), "DeviceRGB"));
            continue;
        }
        // Padded: as the image whose data hold its decoded bytes (zlib's) and zeros after them.
        EXPECT_FALSE(hasMessage(e.info, 1007, "Im0")) << messages(e.info);
        EXPECT_EQ(e.images, 2);
        EXPECT_TRUE(pdfNameIs(pdfDictGet(now, "ColorSpace"), "DeviceCMYK"));
        std::string held(200000, '\0');
        if (c.damage == Damage::None) {
            held = samples;
        } else {
            z_stream z{};
            inflateInit(&z);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
            z.avail_in = static_cast<uInt>(raw.size());
            z.next_out = reinterpret_cast<Bytef*>(held.data());
            z.avail_out = static_cast<uInt>(held.size());
            inflate(&z, Z_SYNC_FLUSH);
            held.resize(z.total_out);
            inflateEnd(&z);
        }
        Engine twin;
        const int w = c.keys.empty() ? 16 : c.keys[0].first == std::string("Width") ? 40 : 16;
        const int h = c.keys.empty() ? 16 : c.keys[0].first == std::string("Height") ? 400 : 16;
        held.resize(static_cast<size_t>(w) * h * 3, '\0');
        const Case whole{c.label, Damage::None, c.keys, Verdict::Padded};
        CosObj full;
        ASSERT_TRUE(convert(twin, whole, held, &full)) << messages(twin.info);
        EXPECT_EQ(streamData(now), streamData(resourceOf(twin.doc, 0, "XObject", "Im0")));
    }
}
