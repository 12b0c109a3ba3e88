/*
 * Checks how XMLDomFile loads a file into a Xerces DOM tree, lets the caller edit the tree, and
 * writes it back as indented UTF-8. A save goes through a ".tmp" file beside the target, which is
 * gone after success and stays when the target can't be replaced. The tests work on real files in
 * a temporary directory and compare bytes, with xmllint as an outside reader where it is
 * installed.
 */
#include "pdf/doc/xml_dom_file.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include "support/test_support.h"

using namespace xercesc;

namespace {

// Passes UTF-16 text to Xerces without conversion. The pointer lives only as long as the string: a
// literal argument makes a temporary that ends with the full expression, so the result may be used
// inside a call but not stored.
const XMLCh* x(const std::u16string& s) {
    return reinterpret_cast<const XMLCh*>(s.c_str());
}

FilePath pathOf(const std::filesystem::path& p) {
    return FilePath(p.string().c_str());
}

// The literal is split after \x9f because the letter e that follows is a hex digit and would be
// read as part of the escape.
const char* kSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<settings><ink name=\"Cyan\" angle=\"15\"/><text>Gr\xc3\xbc\xc3\x9f"
                        "e &amp; more</text></settings>\n";

// xmllint exits with 0 when the file is well formed. Callers ask haveProgram first, so a machine
// without it skips the check.
bool xmllintAccepts(const std::filesystem::path& p) {
    return fptest::runProgram({"xmllint", "--noout", p.string()}).exitCode == 0;
}

} // namespace

TEST(XMLDomFile, LoadsEditsAndSavesPrettyUtf8) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "a.xml", kSettings);
    XMLDomFile file;
    ASSERT_TRUE(file.load(pathOf(dir / "a.xml")));
    ASSERT_NE(file.document(), nullptr);
    DOMElement* root = file.document()->getDocumentElement();
    DOMElement* added = file.document()->createElement(x(u"profile"));
    // One value tests two conversions: the accented letter must come out as the two bytes C3 A9,
    // and "<" as "&lt;" while ">" stays as it is.
    added->setAttribute(x(u"name"), x(u"Fogra \u00e9 <39>"));
    root->appendChild(added);
    // An empty path writes back to the loaded file.
    ASSERT_TRUE(file.save(FilePath()));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.xml.tmp"));
    const std::string saved = fptest::readFile(dir / "a.xml");
    // rfind with position 0 can match only at the start of the text. The pattern stops before
    // "?>", leaving room for further attributes in the declaration.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << saved;
    EXPECT_NE(saved.find("\n  <ink"), std::string::npos) << "pretty printed: " << saved;
    EXPECT_NE(saved.find("Fogra \xc3\xa9 &lt;39>"), std::string::npos) << saved;
    if (fptest::haveProgram("xmllint")) {
        EXPECT_TRUE(xmllintAccepts(dir / "a.xml"));
    }
    // It reads back with the change, and saves under a new name.
    XMLDomFile again;
    ASSERT_TRUE(again.load(pathOf(dir / "a.xml")));
    EXPECT_EQ(again.document()->getElementsByTagName(x(u"profile"))->getLength(), 1u);
    ASSERT_TRUE(again.save(pathOf(dir / "b.xml")));
    // Saving under another name makes that name the object's path.
    EXPECT_EQ(again.path().osPath(), (dir / "b.xml").string());
    // Equal bytes show that indenting is stable: loading an indented file and saving it adds no
    // further blank space.
    EXPECT_EQ(fptest::readFile(dir / "b.xml"), saved);
}

TEST(XMLDomFile, BadFilesDoNotLoad) {
    fptest::TempDir dir;
    // The file exists and can be read, so the external entity row isn't refused merely because its
    // target is missing.
    fptest::writeFile(dir / "secret.txt", "SECRET");
    struct Case {
        const char* name;
        std::string text;
    };
    // Each level repeats the one below ten times, so lol9 stands for 10^9 copies of "lol", three
    // billion characters. The load has to fail without building that text.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
        "]>\n<lolz>&lol9;</lolz>\n";
    const Case cases[] = {
        {"malformed", "<settings><ink></settings>"},
        {"not xml", "\x89PNG\r\n\x1a\n"},
        {"empty", ""},
        {"external entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE s [<!ENTITY e SYSTEM \"file://" +
                                (dir / "secret.txt").string() + "\">]>\n<s>&e;</s>\n"},
        {"billion laughs", laughs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::writeFile(dir / "bad.xml", c.text);
        XMLDomFile file;
        // The object has no document before either load, so after both fail document() is still
        // null.
        ASSERT_TRUE(file.load(pathOf(dir / "a-missing.xml")) == false);
        EXPECT_FALSE(file.load(pathOf(dir / "bad.xml")));
        EXPECT_EQ(file.document(), nullptr);
        // Without a document, save() returns false and doesn't create the target.
        EXPECT_FALSE(file.save(pathOf(dir / "out.xml")));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.xml"));
    }
    // An external DTD is not fetched: the document loads without it.
    fptest::writeFile(dir / "dtd.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE s SYSTEM \"" +
                                           (dir / "missing.dtd").string() + "\">\n<s/>\n");
    XMLDomFile withDtd;
    EXPECT_TRUE(withDtd.load(pathOf(dir / "dtd.xml")));
}

// A load that finds no file changes nothing: the same DOMDocument pointer stays valid and the path
// still names the first file.
TEST(XMLDomFile, MissingFileKeepsTheEarlierDocument) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "a.xml", kSettings);
    XMLDomFile file;
    ASSERT_TRUE(file.load(pathOf(dir / "a.xml")));
    DOMDocument* doc = file.document();
    EXPECT_FALSE(file.load(pathOf(dir / "none.xml")));
    EXPECT_EQ(file.document(), doc);
    EXPECT_EQ(file.path().osPath(), (dir / "a.xml").string());
}

TEST(XMLDomFile, ReadOnlyTargetIsLeftAlone) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "a.xml", kSettings);
    XMLDomFile file;
    ASSERT_TRUE(file.load(pathOf(dir / "a.xml")));
    // The edit makes the tree differ from the disk, so the checks below can tell the old text from
    // the new.
    file.document()->getDocumentElement()->setAttribute(x(u"changed"), x(u"1"));
    // The directory stays writable, so a plain rename over the file would still be allowed; save()
    // must respect the mode of the target itself.
    ASSERT_EQ(::chmod((dir / "a.xml").c_str(), 0444), 0);
    EXPECT_FALSE(file.save(FilePath()));
    EXPECT_EQ(fptest::readFile(dir / "a.xml"), kSettings);
    // The refused save leaves the edited text complete in the ".tmp" file, so the change isn't
    // lost.
    ASSERT_TRUE(std::filesystem::exists(dir / "a.xml.tmp"));
    EXPECT_NE(fptest::readFile(dir / "a.xml.tmp").find("changed=\"1\""), std::string::npos);
    if (fptest::haveProgram("xmllint")) {
        EXPECT_TRUE(xmllintAccepts(dir / "a.xml.tmp"));
    }
    // Writable again: the save replaces it.
    ASSERT_EQ(::chmod((dir / "a.xml").c_str(), 0644), 0);
    // This save starts with the ".tmp" file of the refused one still in place and must cope with
    // it.
    EXPECT_TRUE(file.save(FilePath()));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.xml.tmp"));
    EXPECT_NE(fptest::readFile(dir / "a.xml").find("changed=\"1\""), std::string::npos);
}
