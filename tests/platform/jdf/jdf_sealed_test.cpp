// Finished parts sealed out of a document's tree: the file is the one the whole tree gives, the
// parts come back for readers, and what the text cannot stand for stays in the tree.
#include "jdf/jdf_doc.h"

#include "jdf/jdf_node.h"
#include "jdf/jdf_parser.h"
#include "support/test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <xercesc/dom/DOM.hpp>

using namespace JDF;

namespace {

const WString kKVX("http://www.korvantis.com/schema/KVX");

WString number(long long n) {
    return WString::valueOf(n);
}

// A layout of sheets with two sides of placed objects each, as the imposition writer makes it;
// finished is called with each side once its objects are in.
JDFDoc ticketLike(int sheets, const std::function<void(KElement&)>& finished) {
    JDFDoc doc(JDFDoc::kJDF);
    JDFNode root = doc.GetJDFRoot();
    root.SetAttribute("xmlns:KVX", kKVX, "http://www.w3.org/2000/xmlns/");
    JDFResource media = root.AddResource("Media", "Consumable", "Input");
    JDFResource layout = root.AddResource("Layout", "Parameter", "Input");
    layout.SetAttribute("PartIDKeys", "SignatureName SheetName Side");
    JDFResource signature = layout.AddPartition("SignatureName", "SIG001");
    for (int i = 0; i < sheets; ++i) {
        JDFResource sheet = signature.GetCreatePartition("SheetName", "FB" + number(i));
        sheet.SetAttribute("KVX:SheetNumber", number(i + 1), kKVX);
        sheet.RefElement(media);
        for (const char* side : {"Front", "Back"}) {
            KElement s = sheet.GetCreatePartition("Side", side);
            s.SetAttribute("KVX:CMMBox", "0 0 1300 950", kKVX);
            for (int k = 0; k < 3; ++k) {
                KElement o = s.AppendElement(k == 2 ? "MarkObject" : "ContentObject");
                o.SetAttribute("CTM", "1 0 0 1 " + number(45 + 595 * k) + " 44");
                o.SetAttribute("Ord", number(4 * i + k));
                o.SetAttribute("DescriptiveName", "Seite \u00e4\u20ac\U0001F600 " + number(k));
            }
            KElement empty = s.AppendElement("Empty");
            (void)empty;
            finished(s);
        }
    }
    return doc;
}

std::string written(const JDFDoc& doc, const fptest::TempDir& dir, const char* name) {
    const std::string path = (dir / name).string();
    EXPECT_TRUE(doc.Write2File(WString(path)));
    return fptest::readFile(path);
}

std::string xpath(const std::string& path, const std::string& expression) {
    return fptest::runProgram({"xmllint", "--nonet", "--xpath", expression, path}).out;
}

} // namespace

TEST(JDFSealed, SealedPartsWriteTheFileOfTheWholeTree) {
    fptest::TempDir dir;
    const JDFDoc whole = ticketLike(3000, [](KElement&) {});
    int sealed = 0;
    const JDFDoc parted = ticketLike(3000, [&](KElement& side) {
        if (side.Seal()) {
            EXPECT_TRUE(side.isNull());
            ++sealed;
        }
    });
    EXPECT_EQ(sealed, 6000);
    // Thousands of stand-ins, so that some fall across the serialiser's writes.
    const std::string expected = written(whole, dir, "whole.jdf");
    ASSERT_GT(expected.size(), std::size_t{1} << 20);
    EXPECT_EQ(written(parted, dir, "parted.jdf"), expected);
    EXPECT_EQ(parted.Write2String(true), expected);
    const std::string path = (dir / "parted.jdf").string();
    EXPECT_EQ(xpath(path, "count(//*[local-name()='ContentObject'])"), "12000\n");
    EXPECT_EQ(xpath(path, "string((//*[local-name()='MarkObject'])[6000]/@DescriptiveName)"),
              "Seite \u00e4\u20ac\U0001F600 2\n");
    EXPECT_EQ(xpath(path, "count(//processing-instruction())"), "0\n");
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", "--nonet", path}).exitCode, 0);
}

TEST(JDFSealed, UnindentedTextAndReadersGetThePartsBack) {
    const JDFDoc whole = ticketLike(40, [](KElement&) {});
    const std::string compact = whole.Write2String(false);
    const std::string indented = whole.Write2String(true);
    struct Case {
        const char* name;
        std::function<void(JDFDoc&)> read;
    };
    const std::vector<Case> cases = {
        {"unindented text", [&](JDFDoc& d) { EXPECT_EQ(d.Write2String(false), compact); }},
        {"restored for readers",
         [&](JDFDoc& d) {
             d.RestoreSealed();
             std::vector<KElement> objects = d.GetRoot().GetChildrenByTagName(
                 "ContentObject", WString(), JDFAttributeMap{{"Ord", "9"}});
             ASSERT_EQ(objects.size(), 2u); // front and back
             EXPECT_EQ(objects[0].GetAttribute("CTM"), WString("1 0 0 1 640 44"));
             EXPECT_EQ(objects[0].GetParentNode().GetAttribute("KVX:CMMBox", kKVX),
                       WString("0 0 1300 950"));
             EXPECT_EQ(objects[1].GetParentNode().GetAttribute("Side"), WString("Back"));
         }},
        {"a copy",
         [&](JDFDoc& d) {
             JDFDoc other(JDFDoc::kJDF);
             KElement copy = other.GetRoot().CopyElement(d.GetRoot().GetElement("ResourcePool"));
             EXPECT_EQ(copy.GetChildrenByTagName("MarkObject", WString(), {}).size(), 80u);
         }},
        {"a comparison",
         [&](JDFDoc& d) { EXPECT_TRUE(d.GetRoot().IsEqual(whole.GetRoot())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JDFDoc parted = ticketLike(40, [](KElement& side) { EXPECT_TRUE(side.Seal()); });
        c.read(parted);
        EXPECT_EQ(parted.Write2String(true), indented);
        EXPECT_EQ(parted.Write2String(false), compact);
    }
    // Links out of restored parts are found again.
    JDFDoc parted = ticketLike(2, [](KElement& side) {
        side.AppendElement("MediaRef").SetAttribute("rRef", "r1");
        EXPECT_TRUE(side.Seal());
    });
    JDFResource media(parted.GetRoot().GetElement("ResourcePool").GetElement("Media"));
    EXPECT_EQ(media.GetLinks("MediaRef").size(), 2u);
    parted.RestoreSealed();
    EXPECT_EQ(media.GetLinks("MediaRef").size(), 6u);
}

TEST(JDFSealed, WhatTheTextCannotStandForStaysInTheTree) {
    struct Case {
        const char* name;
        std::function<KElement(KElement& side)> edit; // the element to seal
    };
    const std::vector<Case> cases = {
        {"text in it", [](KElement& s) { s.SetText("words"); return s; }},
        {"a text child below",
         [](KElement& s) {
             s.GetElement("Empty").SetText("x");
             return s;
         }},
        {"an ampersand", [](KElement& s) { s.SetAttribute("Name", "a&b"); return s; }},
        {"a less-than sign", [](KElement& s) { s.SetAttribute("Name", "a<b"); return s; }},
        {"a greater-than sign", [](KElement& s) { s.SetAttribute("Name", "a>b"); return s; }},
        {"a quote", [](KElement& s) { s.SetAttribute("Name", "a\"b"); return s; }},
        {"a line end", [](KElement& s) { s.SetAttribute("Name", "a\nb"); return s; }},
        {"a tab", [](KElement& s) { s.SetAttribute("Name", "a\tb"); return s; }},
        {"a prefix the root does not declare",
         [](KElement& s) {
             s.SetAttribute("X:Name", "v", "urn:x");
             return s;
         }},
        {"an element of another namespace",
         [](KElement& s) {
             s.AppendElement("Other", "urn:x");
             return s;
         }},
        {"a declaration of its own",
         [](KElement& s) {
             s.SetAttribute("xmlns:Y", "urn:y", "http://www.w3.org/2000/xmlns/");
             return s;
         }},
        {"a child of the document element",
         [](KElement& s) { return s.GetDocRoot().GetElement("ResourcePool"); }},
        {"the document element", [](KElement& s) { return s.GetDocRoot(); }},
        {"a detached element",
         [](KElement& s) {
             KElement detached = s.CloneDetached();
             return detached;
         }},
        {"a sealed part below",
         [](KElement& s) {
             KElement holder = s.GetParentNode();
             EXPECT_TRUE(s.Seal());
             return holder;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        KElement target;
        JDFDoc doc = ticketLike(2, [&](KElement& side) {
            if (done)
                return;
            done = true;
            target = c.edit(side);
        });
        const std::string before = doc.Write2String(true);
        xercesc::DOMElement* e = target.GetDOMElement();
        EXPECT_FALSE(target.Seal());
        EXPECT_EQ(target.GetDOMElement(), e);
        EXPECT_EQ(doc.Write2String(true), before);
    }
}

TEST(JDFSealed, ATicketsOwnInstructionsAreWrittenAsTheyStand) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" "
        "xmlns:KVX=\"http://www.korvantis.com/schema/KVX\" ID=\"root\">"
        "<ResourcePool><Layout ID=\"r1\"><?fp-sealed 0?><?fp-sealed-1-1 0?>"
        "<Layout SheetName=\"A\"><Layout Side=\"Front\" KVX:CMMBox=\"0 0 1 1\"/></Layout>"
        "</Layout></ResourcePool></JDF>";
    JDFDoc doc = JDFParser().ParseString(xml);
    const std::string before = doc.Write2String(true);
    ASSERT_NE(before.find("<?fp-sealed 0?>"), std::string::npos);
    KElement side = doc.GetRoot()
                        .GetElement("ResourcePool")
                        .GetElement("Layout")
                        .GetElement("Layout")
                        .GetElement("Layout");
    ASSERT_TRUE(side.Seal());
    EXPECT_EQ(doc.Write2String(true), before);
    doc.RestoreSealed();
    EXPECT_EQ(doc.Write2String(true), before);
}
