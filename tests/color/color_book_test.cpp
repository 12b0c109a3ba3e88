/*
 * Checks how books of named colours are read from XML, searched, saved and grouped in a list. Each
 * test writes small XML texts into its own temporary directory, loads them, and compares what the
 * book reports with the numbers in the text. Some tests go the other way: they write an ink table
 * as XML, read it back and use it to fill inks that have only a name. A loaded book keeps an
 * iteration position, so the order of the first and next calls decides which entry is checked. A
 * book handed to a list is moved, so whatever is needed from it has to be fetched before.
 */
#include "color/color_book_list.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "color/s_col_table.h"
#include "support/test_support.h"

namespace {

// Several tests depend on the exact entries, their order and their bytes: iteration expects six
// colours in this order, lookups expect 185 U to stand before 185 C, and the save test compares
// the whole text. Each entry brings its own case, such as Lab beside CMYK, "-" as Lab, "-0" as the
// first CMYK number, or RGB alone.
const char* const kPantoneBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ColorBook Name=\"PANTONE Test coated\" Prefix=\"PANTONE\" ChangeCount=\"7\" ID=\"pt-1\">\n"
    "<Color Name=\"185 U\" Lab=\"50 66 33\" CMYK=\"0 0.8 0.6 0\"/>\n"
    "<Color Name=\"185 C\" Lab=\"48 72 42\" CMYK=\"0 0.91 0.76 0\" Opacity=\"Opaque\" "
    "Overprint=\"Knockout\" Density=\"0.8\"/>\n"
    "<Color Name=\"1850 C\" CMYK=\"0.1 0.2 0.3 0.4\" RI=\"Absolute\"/>\n"
    "<Color Name=\"Warm Red C\" Lab=\"-\" CMYK=\"0 0.75 0.9 0\"/>\n"
    "<Color Name=\"Rubine Red C\" Lab=\"45 76 -3\" CMYK=\"-0 1 0 0\"/>\n"
    "<Color Name=\"Process Blue C\" RGB=\"0 0.5 0.8\"/>\n"
    "</ColorBook>\n";

// Returns the path as a string, so a caller can pass it on after the file is written. The file
// lies in the caller's directory object, which therefore has to outlive every use of the path.
std::string writeBook(const fptest::TempDir& dir, const char* name, const std::string& text) {
    const std::string path = (dir / name).string();
    fptest::writeFile(path, text);
    return path;
}

// For books that are expected to load. The status starts at -1, so a constructor that never sets
// it fails the check too. ASSERT_EQ cannot be used in a function that returns a value, so a failed
// load is reported and the book is still returned.
std::unique_ptr<ColorBookFile> load(const std::string& path) {
    int status = -1;
    auto book = std::make_unique<ColorBookFile>(path.c_str(), &status);
    EXPECT_EQ(status, 0) << path;
    return book;
}

} // namespace

TEST(ColorBookFile, HeadAndIteration) {
    fptest::TempDir dir;
    auto book = load(writeBook(dir, "pantone.xml", kPantoneBook));
    EXPECT_EQ(book->kind(), ColorBookFile::kPantone);
    // The head says "PANTONE" without a space; the book adds one, so that "PANTONE " and the entry
    // "185 U" join to "PANTONE 185 U".
    EXPECT_EQ(book->prefix(), "PANTONE ");
    EXPECT_EQ(book->suffix(), "C");
    EXPECT_EQ(book->fileName(), "pantone");
    EXPECT_EQ(book->getName(), "PANTONE Test coated");
    EXPECT_EQ(book->getChangeCount(), 7);
    std::string id;
    EXPECT_TRUE(book->getID(id));
    EXPECT_EQ(id, "pt-1");
    EXPECT_EQ(book->colorCount(), 6);
    EXPECT_TRUE(book->hasLabValues());
    EXPECT_TRUE(book->hasDeviceValues());
    EXPECT_FALSE(book->hasCustomerList());

    struct Want {
        const char* name;
        int count;
        double first;
    };
    // Rows follow the order of the entries in the book. Where an entry has both Lab and CMYK, the
    // count of 4 shows that iteration takes CMYK by default; Process Blue has RGB only and gives
    // 3.
    const Want want[] = {{"PANTONE 185 U", 4, 0},        {"PANTONE 185 C", 4, 0},
                         {"PANTONE 1850 C", 4, 0.1},     {"PANTONE Warm Red C", 4, 0},
                         {"PANTONE Rubine Red C", 4, 0}, {"PANTONE Process Blue C", 3, 0}};
    int i = 0;
    for (const SColor* c = book->firstColor({.decodeNames = true}); c;
         c = book->nextColor({.decodeNames = true}), ++i) {
        // Stops the test before want[i] is read past its end, should the iteration return more
        // than six colours.
        ASSERT_LT(i, 6);
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(c->getName(), want[i].name);
        EXPECT_EQ(c->getComponentCount(), want[i].count);
        EXPECT_NEAR(c->getComponent(0), want[i].first, 1e-9);
    }
    // Catches an iteration that ends early, which the checks inside the loop would not notice.
    EXPECT_EQ(i, 6);
    // Attributes and the Lab value beside CMYK; "-" is no Lab value; "-0" CMYK is read.
    const SColor* c = book->firstColor({.decodeNames = true});
    // firstColor went back to 185 U, so this step lands on 185 C, the entry with opacity,
    // overprint and density. The calls below each move on by one entry; adding or removing one
    // shifts every check after it.
    c = book->nextColor({.decodeNames = true});
    EXPECT_EQ(c->getType(), kColorOpaque);
    EXPECT_EQ(c->getOverprint(), 1);
    EXPECT_NEAR(c->getNeutralDensity(), 0.8, 1e-9);
    EXPECT_NEAR(c->getLabValue()[0], 48, 1e-9);
    c = book->nextColor({.decodeNames = true});
    EXPECT_EQ(c->getIntent(), 4); // intents only in plain books
    c = book->nextColor({.decodeNames = true});
    // A negative first Lab number marks the value as absent, since a real lightness is not below
    // 0.
    EXPECT_LT(c->getLabValue()[0], 0);
    c = book->nextColor({.decodeNames = true});
    EXPECT_NEAR(c->getComponent(1), 1, 1e-9);
    // Prefer Lab: the Lab entries become Lab colours.
    c = book->firstColor({.preferLab = true, .decodeNames = true});
    // 185 U has both kinds of value and came out as CMYK in the loop above, so only the preferLab
    // option can make the difference.
    EXPECT_TRUE(c->IsLab());

    auto table = book->makeTable({.decodeNames = true});
    EXPECT_EQ(table->getCount(), 6);
    // The head defines no inks of its own, so there is no process table.
    EXPECT_EQ(table->getProcessTable(), nullptr);
}

TEST(ColorBookFile, FindsWithPrefixSuffixAndTolerance) {
    fptest::TempDir dir;
    auto book = load(writeBook(dir, "pantone.xml", kPantoneBook));
    // A hit carries the name that was asked for, not the one in the book. If the two differ, the
    // alias holds the book's name; if they are equal, the alias is null.
    struct Case {
        const char* name;
        bool tolerant, caseSensitive;
        const char* found; // null: nothing
        const char* alias;
    };
    // With the paper suffix tolerated, "PANTONE 185 CVC" finds no entry of that name and settles
    // on 185 U, which becomes the alias. "PANTONE 185 C" has an exact entry, so it gets no alias
    // although 185 U comes first. Ignoring case covers "WARM RED" but not the suffix, so a final
    // "c" finds nothing.
    const Case cases[] = {
        {"PANTONE 185 C", false, true, "PANTONE 185 C", nullptr},
        {"PANTONE 185 CVC", true, true, "PANTONE 185 CVC", "PANTONE 185 U"},
        {"PANTONE 185", true, true, "PANTONE 185", "PANTONE 185 U"},
        {"PANTONE 185 U", false, true, nullptr, nullptr}, // the book's suffix is C
        {"PANTONE WARM RED C", false, false, "PANTONE WARM RED C", "PANTONE Warm Red C"},
        {"PANTONE WARM RED C", false, true, nullptr, nullptr},
        {"PANTONE warm red c", false, false, nullptr, nullptr},  // the suffix C is compared
        {"PANTONE 185 C", true, true, "PANTONE 185 C", nullptr}, // exact before a variant
        {"PANTONE Warm Red C", false, true, "PANTONE Warm Red C", nullptr},
        {"HKS 43 K", false, true, nullptr, nullptr},
        {"PANTONE ", false, true, nullptr, nullptr},
        {"", false, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = book->findColor(
            c.name, ColorBookFile::LabValues::InTurn,
            c.tolerant ? ColorBookFile::PaperSuffix::Tolerated : ColorBookFile::PaperSuffix::Exact,
            c.caseSensitive ? ColorBookFile::NameCase::Matched : ColorBookFile::NameCase::Ignored);
        // Nothing may be read from a null hit, so the round ends here.
        if (!c.found) {
            EXPECT_EQ(hit, nullptr);
            continue;
        }
        ASSERT_NE(hit, nullptr);
        EXPECT_STREQ(hit->getName(), c.found);
        if (c.alias)
            EXPECT_STREQ(hit->getAlias(), c.alias);
        else
            EXPECT_EQ(hit->getAlias(), nullptr);
        // This is the Name from the head of the book, not the file name "pantone".
        EXPECT_STREQ(hit->getTableName(), "PANTONE Test coated");
    }
    // A Lab value of "-" is missing in the lookup too; "-0" CMYK is missing there.
    auto warm =
        book->findColor("PANTONE Warm Red C", ColorBookFile::LabValues::First,
                        ColorBookFile::PaperSuffix::Exact, ColorBookFile::NameCase::Matched);
    ASSERT_NE(warm, nullptr);
    // Lab values were asked for first, but "-" counts as none, so the lookup falls back to CMYK.
    EXPECT_TRUE(warm->isCMYK());
    auto rubine =
        book->findColor("PANTONE Rubine Red C", ColorBookFile::LabValues::InTurn,
                        ColorBookFile::PaperSuffix::Exact, ColorBookFile::NameCase::Matched);
    ASSERT_NE(rubine, nullptr);
    // Iteration reads the CMYK "-0 1 0 0" of this entry, while the lookup passes over it and takes
    // the Lab value. The two ways of reading differ on purpose of this check, so a change to one
    // must not be copied blindly to the other.
    EXPECT_TRUE(rubine->IsLab());
    auto blue =
        book->findColor("PANTONE Process Blue C", ColorBookFile::LabValues::InTurn,
                        ColorBookFile::PaperSuffix::Exact, ColorBookFile::NameCase::Matched);
    ASSERT_NE(blue, nullptr);
    // The entry has neither Lab nor CMYK, so RGB is what remains.
    EXPECT_TRUE(blue->IsRGB());
}

TEST(ColorBookFile, LoadingFailuresAndSave) {
    fptest::TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        int status;
    };
    // Status 3 means that no colour table was found, which covers an unknown root element as well
    // as an empty file. Status 4 means that a table was found but holds no colours.
    const Case cases[] = {
        {"no table", "<Foo><Color Name=\"x\"/></Foo>", 3},
        {"no entry", "<ColorTable Name=\"x\"></ColorTable>", 4},
        {"empty", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        // The path string is a temporary that dies at the end of this declaration, while the book
        // is used further on. The book must not depend on that pointer after its constructor
        // returns.
        ColorBookFile book(writeBook(dir, "bad.xml", c.text).c_str(), &status);
        EXPECT_EQ(status, c.status);
        // A book that failed to load still answers calls: it counts zero colours, and iteration
        // and lookup return null.
        EXPECT_EQ(book.colorCount(), 0);
        EXPECT_EQ(book.firstColor({.decodeNames = true}), nullptr);
        EXPECT_EQ(book.findColor("x", ColorBookFile::LabValues::InTurn,
                                 ColorBookFile::PaperSuffix::Exact,
                                 ColorBookFile::NameCase::Matched),
                  nullptr);
    }
    // A book without colours keeps its head and is written back as read.
    const std::string emptyBook =
        "<ColorBook Name=\"Empty &amp; new\" ID=\"b-7\" ChangeCount=\"3\"/>";
    int status = -1;
    ColorBookFile empty(writeBook(dir, "empty.xml", emptyBook).c_str(), &status);
    // Status 4 does not make the book useless: its head can be read and it can be saved, as the
    // checks below show.
    EXPECT_EQ(status, 4);
    std::string text;
    EXPECT_TRUE(empty.getNameText(text));
    EXPECT_EQ(text, "Empty & new");
    EXPECT_TRUE(empty.getID(text));
    EXPECT_EQ(text, "b-7");
    EXPECT_EQ(empty.getChangeCount(), 3);
    EXPECT_EQ(empty.colorCount(), 0);
    EXPECT_EQ(empty.firstColor({.decodeNames = true}), nullptr);
    ASSERT_TRUE(empty.save((dir / "empty-saved.xml").c_str()));
    // The name was decoded to "Empty & new" for the caller, yet the saved file still has "&amp;",
    // because the comparison is byte for byte.
    EXPECT_EQ(fptest::readFile(dir / "empty-saved.xml"), emptyBook);

    ColorBookFile missing((dir / "none").c_str(), &status);
    // The variable still held 4 from the book before, so 1 must have been set by this constructor.
    EXPECT_EQ(status, 1);
    // ".xml" is tried when the path has no extension; save writes the file as read.
    const std::string path = writeBook(dir, "book.xml", kPantoneBook);
    ColorBookFile book((dir / "book").c_str(), &status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(book.save((dir / "saved.xml").c_str()));
    EXPECT_EQ(fptest::readFile(dir / "saved.xml"), kPantoneBook);
}

TEST(ColorBookFile, InkTablesWrittenAsXmlReadBack) {
    fptest::TempDir dir;
    SColTable table;
    // The three colours written below cover CMYK, RGB and Lab, each with a different ink type, so
    // the way there and back is tested for all of them.
    const double gold[4] = {0, 0.3, 1, 0.05}, rgb[3] = {0.2, 0.4, 0.6};
    const double white[3] = {0.9642, 1, 0.8249}, lab[3] = {62, -30, 45};
    // The name holds ü as the single byte FC. The writer is told to turn names into UTF-8, and the
    // ampersand, quotes and angle brackets have to be escaped in the attribute.
    table.add(std::make_unique<SColor>("Blau & Gr\xFCn", kColorNormal, 4, gold, -1));
    table.add(std::make_unique<SColor>("Quote \"Q\" <1>", kColorTransparent, 3, rgb, 0.4));
    table.add(
        std::make_unique<SColor>("Lab Green", white, lab, kColorOpaque, -1, nullptr, nullptr));
    // The path has no extension; the writer adds ".xml" and uses "inks" as the name of the table.
    ASSERT_TRUE(table.writeXML(FilePath((dir / "inks").c_str()), SColor::XMLNames::ToUtf8));
    const std::string file = (dir / "inks.xml").string();
    // The outside check is left out where xmllint is not installed; reading the file back below is
    // done in any case.
    if (fptest::haveProgram("xmllint")) {
        const auto r = fptest::runProgram({"xmllint", "--noout", file});
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    auto book = load(file);
    EXPECT_EQ(book->getName(), "inks");
    EXPECT_EQ(book->kind(), ColorBookFile::kPlain);
    // With decodeNames the names come back in the single-byte form of the original table, which is
    // why they can be compared directly. The table is made here because the book is moved into a
    // list further down.
    auto back = book->makeTable({.decodeNames = true});
    ASSERT_EQ(back->getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(back->at(i)->getName(), table.at(i)->getName());
        EXPECT_EQ(back->at(i)->getType(), table.at(i)->getType());
    }
    // The tolerances are wider than for a book loaded from fixed text, which leaves room for
    // rounding when the numbers are written.
    EXPECT_NEAR(back->at(0)->getComponent(2), 1, 1e-3);
    EXPECT_NEAR(back->at(1)->getNeutralDensity(), 0.4, 1e-4);
    // Lookups match the escaped names (the book holds UTF-8).
    SColTable inks;
    // These inks have a name but no components, so the values checked below can only come from the
    // book.
    inks.add(std::make_unique<SColor>("Blau & Gr\xFCn", kColorNormal, 0, nullptr, -1));
    inks.add(std::make_unique<SColor>("Quote \"Q\" <1>", kColorNormal, 0, nullptr, -1));
    ColorBookList books(2, false, false);
    books.add(std::move(book), ColorBookList::Use::Enabled);
    inks.applyColorBook(books, {.values = true, .typeAndPurpose = true});
    EXPECT_NEAR(inks.at(0)->getComponent(1), 0.3, 1e-3);
    // The ink began as kColorNormal; the typeAndPurpose option lets the book's type replace it.
    EXPECT_EQ(inks.at(1)->getType(), kColorTransparent);
    EXPECT_NEAR(inks.at(1)->getComponent(2), 0.6, 1e-3);
}

TEST(ColorBookFile, InkNamesWithControlCharactersWriteValidXmlThatReadsBack) {
    fptest::TempDir dir;
    SColTable table;
    const double cmyk[4] = {0.1, 0.2, 0.3, 0.4};
    // Control characters XML 1.0 cannot hold, line breaks and a tab an XML reader would blank,
    // beside markup, a non-ASCII letter and a picture of a control character typed as such.
    const std::vector<std::string> names = {"Gold\x01Leaf", "Bell\x07",   "Esc\x1b[0m",
                                            "\x1f",         "Tab\there",  "Two\nLines",
                                            "CR\rLF\n",     "A&B <\x02>", "Gr\xFCn\x0b"};
    // When adding names, remember that \x takes in every hex digit that follows: "\x01Leaf" ends
    // after 01, but "\x01Bell" would read on into the B.
    for (const std::string& n : names)
        table.add(std::make_unique<SColor>(n.c_str(), kColorNormal, 4, cmyk, -1));
    // The file name ends in a control character as well, so the table name in the head goes
    // through the same conversion as the ink names.
    ASSERT_TRUE(table.writeXML(FilePath((dir / "ctrl\x03").c_str()), SColor::XMLNames::ToUtf8));
    const std::string file = (dir / "ctrl\x03.xml").string();
    // This test runs xmllint without asking whether it exists, and the next step needs a Python
    // with lxml, so both have to be installed.
    const auto lint = fptest::runProgram({"xmllint", "--noout", file});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    // lxml gives the written names; their control pictures decode to the ink names (UTF-8).
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom lxml import etree\nroot = etree.parse(sys.argv[1]).getroot()\n"
         "def plain(s):\n"
         "    pictures = lambda c: 0x2401 <= ord(c) <= 0x241F\n"
         "    return ''.join(chr(ord(c) - 0x2400) if pictures(c) else c for c in s)\n"
         "for n in [root.get('Name')] + [c.get('Name') for c in root]:\n"
         "    sys.stdout.buffer.write(plain(n).encode('utf-8').hex().encode() + b'\\n')\n",
         file});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The script prints the table name and then each colour name as hex, one per line, after
    // turning the pictures U+2401 to U+241F back into the characters 01 to 1F. Hex keeps line
    // breaks inside names apart from those between them: "Bell\x07" gives 42656c6c07.
    std::string expected = "6374726c03\n"; // "ctrl\x03"
    for (const std::string& n : names) {
        // Only this name has a byte outside ASCII, so its UTF-8 form is spelled out by hand.
        // Another such name in the list needs the same treatment.
        std::string utf8 = n == "Gr\xFCn\x0b" ? std::string("Gr\xC3\xBCn\x0b") : n;
        // The bytes must be unsigned. As a signed char, C3 would be widened to ffffffc3, and the
        // three-byte buffer would keep only "ff".
        for (unsigned char c : utf8) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            expected += hex;
        }
        expected += "\n";
    }
    EXPECT_EQ(r.out, expected);
    // The project's reader gives every name back byte for byte, and lookups find them.
    auto book = load(file);
    EXPECT_EQ(book->getName(), "ctrl\x03");
    auto back = book->makeTable({.decodeNames = true});
    ASSERT_EQ(back->getCount(), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::string(back->at(int(i))->getName()), names[i]) << i;
    SColTable inks;
    for (const std::string& n : names)
        inks.add(std::make_unique<SColor>(n.c_str(), kColorNormal, 0, nullptr, -1));
    ColorBookList books(2, false, false);
    books.add(std::move(book), ColorBookList::Use::Enabled);
    inks.applyColorBook(books, {.values = true, .typeAndPurpose = true});
    for (int i = 0; i < inks.getCount(); ++i)
        EXPECT_NEAR(inks.at(i)->getComponent(3), 0.4, 1e-3) << names[size_t(i)];
    // A book of another writer with a tab as it stands in a name is still found by it.
    const std::string other = writeBook(dir, "other.xml",
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<ColorTable Name=\"other\">\n"
                                        "<Color Name=\"Tab\there\" CMYK=\"0 0 0 0.7\"/>\n"
                                        "</ColorTable>\n");
    // A fresh list is needed because the first book also holds "Tab\there", with 0.4 as its fourth
    // number; 0.7 can then only come from the other book.
    ColorBookList otherBooks(2, false, false);
    otherBooks.add(load(other), ColorBookList::Use::Enabled);
    SColTable tab;
    tab.add(std::make_unique<SColor>("Tab\there", kColorNormal, 0, nullptr, -1));
    tab.applyColorBook(otherBooks, {.values = true, .typeAndPurpose = true});
    EXPECT_NEAR(tab.at(0)->getComponent(3), 0.7, 1e-3);
}

TEST(ColorBookList, CustomersNormalisationAndOrder) {
    fptest::TempDir dir;
    const std::string hks = "<ColorBook Name=\"HKS K\" Prefix=\"HKS\">\n"
                            "<Color Name=\"43 K\" CMYK=\"1 0.6 0 0\"/>\n</ColorBook>\n";
    const std::string customer =
        "<ColorBook Name=\"PANTONE House coated\" Prefix=\"PANTONE\" CustomerList=\"Acme Beta\">\n"
        "<Color Name=\"185 C\" CMYK=\"0 1 1 0\"/>\n</ColorBook>\n";
    const std::string plain = "<ColorTable Name=\"Spots\">\n"
                              "<Color Name=\"Gold\" CMYK=\"0 0.3 1 0\" Purpose=\"Coating\"/>\n"
                              "</ColorTable>\n";
    // The order of adding gives the positions used below: pantone 0, hks 1, house 2 and spots 3.
    ColorBookList list(2, false, false);
    list.add(load(writeBook(dir, "pantone.xml", kPantoneBook)), ColorBookList::Use::Enabled);
    list.add(load(writeBook(dir, "hks.xml", hks)), ColorBookList::Use::Enabled);
    list.add(load(writeBook(dir, "house.xml", customer)), ColorBookList::Use::Enabled);
    list.add(load(writeBook(dir, "spots.xml", plain)), ColorBookList::Use::Disabled);
    EXPECT_EQ(list.countKind(ColorBookFile::kPantone), 2);
    // The search goes by file name, since the Name in this book's head is "HKS K".
    EXPECT_EQ(list.indexOf("hks"), 1);

    SColor probe;
    probe.setName("PANTONE 185 C");
    auto general =
        list.findColorFiltered(probe, ColorBookFile::NameCase::Matched, 0, nullptr, nullptr);
    ASSERT_NE(general, nullptr);
    // Both PANTONE books have a 185 C, and the second component tells them apart: 0.91 in the
    // general book, 1 in the customer's. Without a customer, the customer's book is passed over.
    EXPECT_NEAR(general->getComponent(1), 0.91, 1e-9);
    auto forAcme =
        list.findColorFiltered(probe, ColorBookFile::NameCase::Matched, 0, nullptr, "Acme");
    ASSERT_NE(forAcme, nullptr);
    // For a customer in its list, the house book wins although it was added after the general one.
    EXPECT_NEAR(forAcme->getComponent(1), 1, 1e-9);
    auto forAc = list.findColorFiltered(probe, ColorBookFile::NameCase::Matched, 0, nullptr, "Ac");
    ASSERT_NE(forAc, nullptr);
    // "Ac" is only the beginning of "Acme". Customer names are compared as whole words of the
    // list, so the general book answers.
    EXPECT_NEAR(forAc->getComponent(1), 0.91, 1e-9);
    // A disabled book is not searched; an alias is searched and kept.
    SColor gold;
    gold.setName("Gold");
    EXPECT_EQ(list.findColor(gold, ColorBookFile::NameCase::Matched), nullptr);
    SColor aliased;
    aliased.setName("Ink 7");
    aliased.setAlias("HKS 43 K");
    auto viaAlias = list.findColor(aliased, ColorBookFile::NameCase::Matched);
    ASSERT_NE(viaAlias, nullptr);
    // No book knows "Ink 7", so the hit came through the alias, and still it bears the ink's own
    // name.
    EXPECT_STREQ(viaAlias->getName(), "Ink 7");
    EXPECT_STREQ(viaAlias->getAlias(), "HKS 43 K");

    // Names normalised before a second search.
    struct Case {
        const char* name;
        bool found;
    };
    // Case, spacing, a missing prefix and a missing suffix are all made up for: "Hks43" can only
    // have reached "43 K", the one entry of the HKS book. "Gold" stays unfound because its book is
    // disabled, so this loop has to run before the sort, which enables it.
    for (Case c : {Case{"pantone 185c", true}, Case{"hks 43", true}, Case{"185 C", true},
                   Case{"Hks43", true}, Case{"Gold", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.findColorByName(c.name, ColorBookList::NameOutput::Separate, 0, nullptr,
                                       nullptr) != nullptr,
                  c.found);
    }

    // Plain books first, then PANTONE, then HKS; all enabled.
    list.sort();
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i) {
        names.push_back(list.at(i)->getName());
        // Spots was added as disabled, so this shows that sorting also switches books on.
        EXPECT_TRUE(list.isEnabled(i));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Spots", "PANTONE House coated",
                                               "PANTONE Test coated", "HKS K"}));
    // The first argument is the old position and the second the new one. The other way round,
    // Spots would go to the end and a PANTONE book would stand first.
    list.move(3, 0);
    EXPECT_EQ(list.at(0)->getName(), "HKS K");
    list.remove(0);
    EXPECT_EQ(list.count(), 3);
}

TEST(ColorBookFile, ProcessTablesOfDeviceNAndHexachromeBooks) {
    fptest::TempDir dir;
    const std::string devN =
        "<ColorTable Name=\"Duo\" DeviceNName1=\"Cyan\" DeviceNCMYK1=\"1 0 0 0\" "
        "DeviceNName2=\"Gold\" DeviceNCMYK2=\"0 0.3 1\">\n"
        "<Color Name=\"Mix\" DeviceN=\"0.5 1\" Lab=\"70 -10 40\"/>\n</ColorTable>\n";
    auto book = load(writeBook(dir, "duo.xml", devN));
    ASSERT_NE(book->processTable(), nullptr);
    // Ends the test before at(1) is called on a table that is too short.
    ASSERT_EQ(book->processTable()->getCount(), 2);
    double cmyk[4];
    book->processTable()->at(1)->getCMYK(cmyk);
    EXPECT_EQ(cmyk[3], 0); // a missing fourth number defaults to 0
    const SColor* mix = book->firstColor({.decodeNames = true});
    ASSERT_NE(mix, nullptr);
    // One amount for each ink defined in the head: 0.5 of Cyan and 1 of Gold.
    EXPECT_EQ(mix->getComponentCount(), 2);
    EXPECT_NEAR(mix->getLabValue()[0], 70, 1e-9);
    EXPECT_FALSE(book->isHexachromeBook());

    const std::string hexa = "<ColorBook Name=\"x\" Space=\"Hexachrome\">\n"
                             "<Color Name=\"H1\" DeviceN=\"0 0 0 0 1 0\"/>\n</ColorBook>\n";
    auto hexBook = load(writeBook(dir, "hexa.xml", hexa));
    EXPECT_TRUE(hexBook->isHexachromeBook());
    const SColor* h1 = hexBook->firstColor({.decodeNames = true});
    ASSERT_NE(h1, nullptr);
    // Six DeviceN numbers in a book whose Space is Hexachrome are taken as a CMYKOG colour,
    // although the head names no inks.
    EXPECT_TRUE(h1->isCMYKOG());

    // Here the inks are defined by child elements instead of numbered attributes. The second has
    // no name and is given in Lab, to show that it still takes its place in the process table.
    const std::string separationBook =
        "<ColorTable Name=\"S\"><DeviceNSpace><SeparationSpec Name=\"Silver\" CMYK=\"0 0 0 0.4\"/>"
        "<SeparationSpec Lab=\"50 10 10\"/></DeviceNSpace>\n"
        "<Color Name=\"A\" DeviceN=\"1 0\"/>\n</ColorTable>\n";
    auto specBook = load(writeBook(dir, "separationBook.xml", separationBook));
    ASSERT_NE(specBook->processTable(), nullptr);
    ASSERT_EQ(specBook->processTable()->getCount(), 2);
    EXPECT_STREQ(specBook->processTable()->at(0)->getName(), "Silver");
    // The number in the made-up name counts from 1, so the ink at index 1 becomes "Unknown2".
    EXPECT_STREQ(specBook->processTable()->at(1)->getName(), "Unknown2");
}
