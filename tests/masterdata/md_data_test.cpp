// The master-data model: items, elements, queries, the registry and the colour-book types,
// judged by reading the written XML back with Xerces and by the fixed texts of the format.
#include "masterdata/md_color_book.h"
#include "masterdata/md_data_factory.h"
#include "masterdata/md_query.h"
#include "masterdata/mds_settings.h"
#include "masterdata/xml_utils.h"

#include "infra/trace_recorder.h"

#include <gtest/gtest.h>

namespace {

// Builds an item the way the factory's callers do: the text goes into an XMLData record whose
// version is fixed at "1.0", then the factory picks the class. The service argument is null, so no
// item made here has a service behind it. The handle comes back empty when the factory refuses the
// type, so a test must check it before use where that can happen.
MDDataPtr makeItem(const std::string& type, const std::string& content,
                   const std::string& userRights = "", const std::string& dataRights = "") {
    XMLDataPtr record(new XMLData(content, type, "1.0", "psi", userRights, dataRights));
    return MDDataFactory::getInstance()->createMDData(nullptr, record);
}

} // namespace

TEST(MDDataFactory, RegistersTheEightTypes) {
    auto* f = MDDataFactory::getInstance();
    for (const char* t : {"ColorBook", "ColorBookOrder", "Meta"}) {
        SCOPED_TRACE(t);
        // The root element X matches none of the three types: the record's type string selects the
        // class, not the name of the root.
        MDDataPtr item = makeItem(t, "<X/>");
        ASSERT_TRUE(item);
        EXPECT_EQ(f->getDataVersion(t), "1.0");
    }
    // The typed access shows which class was built, where a filled handle alone would only show
    // that something was.
    EXPECT_TRUE(makeItem("ColorBook", "<ColorBook/>").as<MDColorBook>());
    EXPECT_TRUE(makeItem("Meta", "<Meta/>").as<MDMeta>());
    // An element type asked for as an item gives an empty handle.
    EXPECT_FALSE(makeItem("Color", "<Color/>"));
    XMLViewPtr view(new XMLView("<ColorBookView ID=\"7\"/>", "ColorBookView", "1.0", ""));
    MDViewPtr v = f->createMDView(nullptr, view);
    ASSERT_TRUE(v.as<MDColorBookView>());
}

TEST(MDDataFactory, UnknownTypeLogsAndGivesEmptyHandle) {
    fptest::TraceRecorder trace;
    EXPECT_FALSE(makeItem("Nothing", "<X/>"));
    // An unknown type still reports "1.0", so the version cannot tell whether a type is
    // registered; only an empty handle does.
    EXPECT_EQ(MDDataFactory::getInstance()->getDataVersion("Nothing"), "1.0");
    // One message comes from the failed creation and one from the version lookup, so each lookup
    // logs once.
    EXPECT_EQ(trace.count(L"could not find Nothing in DataTypeRegistry"), 2u);
}

// A right counts only when the user's text and the data's text both hold it. With "{D}{E}" against
// "{E}" only {E} is shared, giving -1; both shared gives 1; {D} alone, or nothing, gives 0.
TEST(MDData, AccessLevelFollowsBothRightsTexts) {
    struct Case {
        const char* user;
        const char* data;
        int level;
    } cases[] = {{"{D}{E}", "{E}", -1}, {"{D}{E}", "{D}{E}", 1}, {"{D}", "{D}{E}", 0}, {"", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "|" + c.data);
        EXPECT_EQ(makeItem("ColorBook", "<B/>", c.user, c.data)->getAccessLevel(), c.level);
    }
}

TEST(MDData, GetXMLDataWritesChangesOnce) {
    MDDataPtr item = makeItem("ColorBook", "<ColorBook ID=\"1\"/>");
    // Without a change the record's own text comes back as it was given, with no XML declaration
    // put in front.
    EXPECT_EQ(item->getXMLData()->content, "<ColorBook ID=\"1\"/>");
    item->setAttribute("Name", "N\xc3\xa4me");
    EXPECT_TRUE(item->isModified());
    // Asking for the record is what writes the changed document into its content and clears the
    // modified flag, so the flag has to be checked before this call.
    const std::string written = item->getXMLData()->content;
    EXPECT_NE(written.find("Name=\"N\xc3\xa4me\""), std::string::npos);
    EXPECT_FALSE(item->isModified());
    // setXMLData on a changed item discards the change.
    item->setAttribute("Name", "x");
    item->setXMLData(XMLDataPtr(new XMLData("<ColorBook/>", "ColorBook", "1.0", "", "", "")));
    EXPECT_FALSE(item->isModified());
    std::string name;
    // The attribute set before the replacement must be gone from the document too, not only from
    // the flag.
    EXPECT_FALSE(item->getAttribute("Name", name));
}

// The last text is well-formed XML, yet its DOCTYPE with an entity declaration leaves the item
// without a document just like the broken ones.
TEST(MDData, ContentThatIsNotXMLLeavesNoRoot) {
    for (const char* content :
         {"", "not xml", "<a><b></a>", "<!DOCTYPE a [<!ENTITY e 'x'>]><a/>"}) {
        SCOPED_TRACE(content);
        MDDataPtr item = makeItem("ColorBook", content);
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->hasDocument());
        std::string id;
        EXPECT_FALSE(item->getID(id));
        // Writing to an item without a root does nothing, and creating an element gives an empty
        // handle. The content check at the end shows that the original text survives both calls.
        item->setAttribute("A", "b");
        MDElementPtr color;
        MDS_SERVICE_ERROR e;
        item->createElement(e, "Color", color);
        EXPECT_FALSE(color);
        EXPECT_EQ(item->getXMLData()->content, content);
    }
}

TEST(MDElement, AttributeReadersFollowTheTextRules) {
    MDDataPtr item = makeItem("ColorBook", "<B T=\"TRUE\" t=\"true\" I=\"1 2 3\" J=\"1 x 3\" "
                                           "E=\"\" W=\"a  b\" N=\"12\" NX=\"12x\" D=\" 2.5\"/>");
    // Starts as true so that the false below proves the reader wrote it. "TRUE" is read
    // successfully but as false: the comparison respects case.
    bool b = true;
    EXPECT_TRUE(item->getBoolAttribute("T", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(item->getBoolAttribute("t", b));
    EXPECT_TRUE(b);
    std::vector<int> ints;
    EXPECT_TRUE(item->getIntListAttribute("I", ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));
    // Reading stops at the first item that is no number. "1 x 3" returns false and leaves {1}: the
    // items before the fault are kept, and the previous {1, 2, 3} is replaced, not extended.
    EXPECT_FALSE(item->getIntListAttribute("J", ints));
    EXPECT_EQ(ints, (std::vector<int>{1}));
    // An empty text is a valid list of no integers, while the string reader below turns the same
    // text into one empty word.
    EXPECT_TRUE(item->getIntListAttribute("E", ints));
    EXPECT_TRUE(ints.empty());
    std::vector<std::string> words;
    // Every single blank separates, so the two blanks in "a  b" enclose an empty word.
    EXPECT_TRUE(item->getStringListAttribute("W", words));
    EXPECT_EQ(words, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(item->getStringListAttribute("E", words));
    EXPECT_EQ(words, (std::vector<std::string>{""}));
    int n = 0;
    EXPECT_TRUE(item->getIntAttribute("N", n));
    EXPECT_EQ(n, 12);
    // The whole text must be a number: trailing letters make the read fail. A leading blank, as in
    // D, is accepted.
    EXPECT_FALSE(item->getIntAttribute("NX", n));
    double d = 0;
    EXPECT_TRUE(item->getDoubleAttribute("D", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(item->getDoubleAttribute("Missing", d));
    // Items count from 0, so index 3 lies just past the three items of "1 2 3". After the failed
    // reads d is 0, no longer 2.5.
    EXPECT_FALSE(item->getDoubleListItem("I", 3, d));
    EXPECT_EQ(d, 0);
}

TEST(MDElement, ListWritersAndItems) {
    MDDataPtr item = makeItem("ColorBook", "<B/>");
    // An empty list writes the attribute with an empty text; it neither removes it nor leaves it
    // out.
    item->setDoubleListAttribute("L", std::vector<double>{});
    std::string text = "x";
    EXPECT_TRUE(item->getAttribute("L", text));
    EXPECT_EQ(text, "");
    // The value comes before the index. Setting item 2 of a missing list fills items 0 and 1 with
    // 0.
    item->setDoubleListItem("P", 5, 2);
    item->getAttribute("P", text);
    EXPECT_EQ(text, "0 0 5");
    item->setDoubleListItem("P", 0.1, 1);
    item->getAttribute("P", text);
    // Doubles are written with up to 18 significant digits, so 0.1 shows its binary rounding while
    // 5 stays short. Another precision would change the written documents.
    EXPECT_EQ(text, "0 0.100000000000000006 5");
    item->setStringListAttribute("S", {"a", "b"});
    item->getAttribute("S", text);
    EXPECT_EQ(text, "a b");
}

TEST(MDElement, ReferencesAddAndRemoveIDs) {
    MDDataPtr item = makeItem("ColorBookOrder", "<O/>");
    MDDataPtr a = makeItem("ColorBook", "<B ID=\"a1\"/>");
    MDDataPtr b = makeItem("ColorBook", "<B ID=\"b2\"/>");
    MDDataPtr c = makeItem("ColorBook", "<B ID=\"c3\"/>");
    item->addReference("R", a);
    // Adding the same ID again has no effect: a1 appears once in the list below.
    item->addReference("R", a);
    item->addReference("R", b);
    item->addReference("R", c);
    std::string text;
    item->getAttribute("R", text);
    EXPECT_EQ(text, "a1 b2 c3");
    item->removeReference("R", b);
    item->getAttribute("R", text);
    EXPECT_EQ(text, "a1 c3");
    item->setReference("One", c);
    item->getAttribute("One", text);
    EXPECT_EQ(text, "c3");
    // An empty handle removes the attribute altogether, unlike an empty list, which leaves an
    // empty text.
    item->setReference("One", MDDataPtr());
    EXPECT_FALSE(item->getAttribute("One", text));
    // Without a service a reference reads as none.
    MDDataPtr out = a;
    // Starts at 5 so that the 0 below shows getReference resets the error, and that a missing
    // service is not reported as one.
    MDS_SERVICE_ERROR e(5);
    item->getReference(e, "R", "ColorBook", out);
    EXPECT_EQ(e.errorID, 0);
}

TEST(MDElement, ElementsNumbersAndRemoval) {
    MDDataPtr book = makeItem("ColorBook", "<ColorBook><G><Color Name=\"deep\"/></G></ColorBook>");
    auto* cb = book.as<MDColorBook>();
    ASSERT_TRUE(cb);
    MDS_SERVICE_ERROR e;
    std::vector<MDElementPtr> colors;
    cb->getColors(e, colors);
    ASSERT_EQ(colors.size(), 1u); // grandchildren count
    EXPECT_TRUE(colors[0].as<MDColor>());
    MDElementPtr space, again;
    cb->addDeviceNSpace(e, space);
    ASSERT_TRUE(space);
    // A book takes one DeviceNSpace. The second call reports no error and signals the refusal only
    // by the empty handle, so callers must test the handle.
    cb->addDeviceNSpace(e, again);
    EXPECT_EQ(e.errorID, 0);
    EXPECT_FALSE(again);
    auto* dn = space.as<MDDeviceNSpace>();
    ASSERT_TRUE(dn);
    MDElementPtr separation;
    // Each call numbers the new element in NR and updates the count N on the parent. The handle is
    // overwritten each time, so it ends on the third element, with NR, N and the last number all
    // 3.
    for (int i = 0; i < 3; ++i)
        dn->addSeparationSpec(e, separation);
    std::string text;
    separation->getAttribute("NR", text);
    EXPECT_EQ(text, "3");
    dn->getAttribute("N", text);
    EXPECT_EQ(text, "3");
    EXPECT_EQ(dn->getLastNumber("SeparationSpec"), 3);
    // Only a direct child is removed.
    cb->removeColor(colors[0]);
    cb->getColors(e, colors);
    EXPECT_EQ(colors.size(), 1u);
    MDElementPtr added;
    cb->addColor(e, added);
    // The vector is refilled, not appended to: one nested colour and one added give 2, although it
    // already held an entry.
    cb->getColors(e, colors);
    EXPECT_EQ(colors.size(), 2u);
    cb->removeColor(added);
    cb->getColors(e, colors);
    EXPECT_EQ(colors.size(), 1u);
    // An unregistered element type gives an empty handle but stays in the document.
    MDElementPtr odd;
    cb->createElement(e, "Odd", odd);
    EXPECT_FALSE(odd);
    EXPECT_NE(book->getXMLData()->content.find("<Odd/>"), std::string::npos);
}

// The operator number selects both the Range's op text and the outer type: 12 compares as NUM, 0
// and 7 as STR. Number 15 has no text, so both attributes are left out while the value is still
// written. The expected texts are compared exactly, including attribute order and spelling.
TEST(MDAttributeQuery, ElementsOfTheQueryLanguage) {
    struct Case {
        int op;
        const char* value;
        const char* expected;
    } cases[] = {
        {0, "v",
         "<AttributeQuery name=\"ID\" op=\"OR\" type=\"STR\"><Range hi=\"\" lo=\"v\" "
         "op=\"EQUVAL\" type=\"INCLUDE\"/></AttributeQuery>"},
        {7, "",
         "<AttributeQuery name=\"ID\" op=\"OR\" type=\"STR\"><Range hi=\"\" lo=\"\" "
         "op=\"CONTAINS\" type=\"INCLUDE\"/></AttributeQuery>"},
        {12, "3",
         "<AttributeQuery name=\"ID\" op=\"OR\" type=\"NUM\"><Range hi=\"\" lo=\"3\" "
         "op=\"GREATER_EQUVAL\" type=\"INCLUDE\"/></AttributeQuery>"},
        {15, "v",
         "<AttributeQuery name=\"ID\" op=\"OR\"><Range hi=\"\" lo=\"v\" "
         "type=\"INCLUDE\"/></AttributeQuery>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        const std::string text =
            makeQueryText(MDQueryPtr(new MDAttributeQuery("ID", c.op, c.value)));
        EXPECT_NE(text.find(std::string("<XMLQuery Version=\"1.1\">") + c.expected + "</XMLQuery>"),
                  std::string::npos)
            << text;
    }
    // An empty query handle still gives a complete document, with an XMLQuery root that has no
    // children.
    const std::string plain = makeQueryText(MDQueryPtr());
    EXPECT_EQ(plain.rfind("<?xml", 0), 0u);
    EXPECT_NE(plain.find("<XMLQuery Version=\"1.1\"/>"), std::string::npos);
}

// {E} in DataAccess makes a view editable and {D} makes it deletable. A missing attribute grants
// neither, and unparsable content still gives a view, with no rights and no ID.
TEST(MDView, RightsAndIDFromTheRoot) {
    struct Case {
        const char* content;
        bool editable, deletable, hasID;
    } cases[] = {{"<V DataAccess=\"{E}\" ID=\"1\"/>", true, false, true},
                 {"<V DataAccess=\"{D}{E}\"/>", true, true, false},
                 {"<V/>", false, false, false},
                 {"garbage", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        XMLViewPtr record(new XMLView(c.content, "ColorBookView", "1.0", "p"));
        MDViewPtr v = MDDataFactory::getInstance()->createMDView(nullptr, record);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->isEditable(), c.editable);
        EXPECT_EQ(v->isDeletable(), c.deletable);
        std::string id;
        EXPECT_EQ(v->getID(id), c.hasID);
        // The view holds the caller's record through the same counter block, not a copy of it.
        EXPECT_TRUE(v->getXMLView().sharesBlockWith(record));
    }
}

TEST(CountedPtr, LastHandleDeletesOnce) {
    // Static because a local class cannot use its function's automatic variables; it is set to 0
    // below so that a repeated run starts afresh.
    static int deleted = 0;
    struct Counted {
        virtual ~Counted() { ++deleted; }
    };
    deleted = 0;
    {
        CountedPtr<Counted> a(new Counted);
        CountedPtr<Counted> b = a;
        EXPECT_EQ(a.useCount(), 2);
        // Assigning a handle that already shares the object must leave the count at 2, neither
        // raising it nor dropping the object on the way.
        b = a;
        EXPECT_EQ(a.useCount(), 2);
        // b still holds the object here, so deletion waits until the scope ends.
        a.reset();
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(XMLUtils, SerializesWithDeclarationAndWithoutIndentation) {
    JDF::XercesPtr<xercesc::DOMDocument> doc(
        XMLUtils::createDOM("clientinfo"));
    doc->getDocumentElement()->setAttribute(XMLChBuffer("Version"), XMLChBuffer("1.0"));
    const std::string text = XMLUtils::serializeDOM(doc.get());
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<clientinfo Version=\"1.0\"/>"), std::string::npos);
    // No line break may stand between the declaration and the root.
    EXPECT_EQ(text.find("\n<clientinfo"), std::string::npos);
    // A failed parse still returns a parser; the failure shows in its error count, not in an empty
    // handle.
    XMLParserPtr empty = XMLUtils::parseDOM("");
    ASSERT_TRUE(empty);
    EXPECT_GT(empty->getErrorCount(), 0);
    EXPECT_EQ(xmlChToUTF8(nullptr), "");
    const std::string long25 = "abcdefghijklmnopqrstuvwxy";
    EXPECT_EQ(xmlChToUTF8(XMLChBuffer(long25)), long25);
    // The three bytes are the euro sign, which must survive the way to UTF-16 and back.
    EXPECT_EQ(xmlChToUTF8(XMLChBuffer("\xe2\x82\xac")), "\xe2\x82\xac");
}

// Peer text beyond the settings' bounds is refused as one error before the parser sees it;
// within them it parses as before.
TEST(XMLUtils, RefusesTextsBeyondTheBounds) {
    // The bounds are shared by the whole process, so they are put back at the end for the tests
    // that follow.
    const JDF::XMLBounds saved = MDSSettings::xmlBounds();
    MDSSettings::setXMLBounds({4096, 8, 50});
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    // 61 elements in 247 bytes at depth 2: within the first two bounds, so only the limit of 50
    // can refuse it. Likewise nested(9) breaks only the depth limit of 8, and the 5000-character
    // attribute only the 4096 size limit.
    std::string many = "<a>";
    for (int i = 0; i < 60; ++i)
        many += "<b/>";
    many += "</a>";
    struct Case {
        std::string text;
        bool wellFormed;
    } cases[] = {
        {nested(8), true},
        {nested(9), false},
        {nested(100000), false},
        {many, false},
        {"<a x='" + std::string(5000, 'y') + "'/>", false},
    };
    fptest::TraceRecorder trace{0x3FFF};
    for (const Case& c : cases) {
        // The label is cut because the deepest text is 700,000 characters long.
        SCOPED_TRACE(c.text.substr(0, 40));
        XMLParserPtr parser = XMLUtils::parseDOM(c.text);
        ASSERT_TRUE(parser);
        EXPECT_EQ(parser->isWellFormed(), c.wellFormed);
        if (!c.wellFormed) {
            EXPECT_EQ(parser->getErrorCount(), 1);
            EXPECT_EQ(parser->getDocument(), nullptr);
        }
    }
    // One message for each of the four refused texts and none for nested(8), which sits exactly on
    // the depth limit.
    EXPECT_EQ(trace.count(L"XML refused: "), 4u);
    MDSSettings::setXMLBounds(saved);
}

TEST(ToUTF8, SystemCodePageToUTF8) {
    std::string out = "x";
    // The output is replaced, not appended to, so an empty input clears the "x".
    toUTF8("", out);
    EXPECT_EQ(out, "");
    toUTF8("Gr\xfcn", out); // Windows-1252
    EXPECT_EQ(out, "Gr\xc3\xbcn");
}
