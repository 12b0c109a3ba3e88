// The ticket document of KvPDF_Base: open, create, parse errors, analysis, cleanup, save, close.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "infra/dbg_client.h"
#include "jdf/jdf_parser.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

OSPath osPath(const fs::path& p) {
    return OSPath(p.wstring());
}

// A TCP listener on 127.0.0.1 that counts the connections it accepts.
class CountingListener {
public:
    // Binds with port 0, left by the empty initialiser, so the system picks a free port;
    // getsockname then reads back which one. The socket listens before the thread starts, so a
    // client that connects right after construction waits in the queue instead of being refused.
    CountingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 4);
        thread_ = std::thread([this] {
            for (;;) {
                int c = ::accept(fd_, nullptr, nullptr);
                // The stop flag is tested before the counter goes up. This keeps the destructor's
                // own connection out of the count.
                if (c < 0 || stop_)
                    break;
                ++connections_;
                ::close(c);
            }
        });
    }
    // The order matters. The flag has to be set before the connection that wakes the thread, or
    // the loop would count it and block in accept again. The join comes before fd_ is closed,
    // because the thread still uses that descriptor.
    ~CountingListener() {
        stop_ = true;
        // Wakes the accept with a connection of our own, which is not counted.
        int c = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port_);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        thread_.join();
        ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    int fd_ = -1;
    int port_ = 0;
    // Written by the accept thread and read by the test's thread while the former is still
    // running, hence atomic; stop_ crosses the other way.
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

// Takes one object through create, close and a failed open. The null checks after closeJT and
// after the failed open show that no document or table is carried over from the ticket before.
TEST(KvPDF_Base, CreatesAMissingTicketAndParsesItBack) {
    fptest::TempDir dir;
    const fs::path file = dir / "new.jdf";
    KvPDF_Base base;
    EXPECT_EQ(base.openJT(osPath(file), KvPDF_Base::IfMissing::Create), 1);
    ASSERT_NE(base.jdfDoc, nullptr);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(xmllintProblems(file), "");
    JDF::JDFNode root = base.jdfDoc->GetJDFRoot();
    EXPECT_TRUE(root.GetChildJDFNodes().empty());
    EXPECT_FALSE(root.HasAttribute("Type"));
    // A fresh root has no child nodes and so no links to resolve: the link list stays null,
    // whereas the page tables exist and are merely empty.
    EXPECT_EQ(base.resolvedLinks, nullptr);
    ASSERT_NE(base.pageDocTables, nullptr);
    EXPECT_EQ(base.pageDocTables->content.count(), 0);
    EXPECT_EQ(base.ticketPath, WString(file.string()));
    EXPECT_EQ(base.closeJT(), 1);
    EXPECT_EQ(base.jdfDoc, nullptr);
    EXPECT_EQ(base.pageDocTables, nullptr);
    EXPECT_TRUE(base.ticketPath.empty());
    // Without create a missing file is no ticket, and no exception.
    EXPECT_EQ(base.openJT(osPath(dir / "absent.jdf"), KvPDF_Base::IfMissing::Fail), 0);
    EXPECT_EQ(base.jdfDoc, nullptr);
}

// Each row is text the parser has to refuse. The refusal must arrive as a JDF_ERROR exception,
// unlike a missing file, which gives a plain 0, and it must leave the object without a document
// and the file on disk unchanged.
TEST(KvPDF_Base, ParserErrorsThrowAndLeaveNoTicketOpen) {
    fptest::TempDir dir;
    CountingListener listener;
    const std::string port = std::to_string(listener.port());
    // Nests 100000 elements and closes none, about 500000 characters. The row expects an ordinary
    // parser error from this depth, not an exhausted stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<JDF>";
    struct Case {
        const char* name;
        std::string text;
        const char* prefix;
    } cases[] = {
        {"local-entity",
         "<?xml version=\"1.0\"?><!DOCTYPE JDF [<!ENTITY x SYSTEM \"/etc/hostname\">]>"
         "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\">&x;</JDF>",
         "Fatal error in the Parser: "},
        {"url-dtd", "<!DOCTYPE JDF SYSTEM \"http://127.0.0.1:" + port + "/x.dtd\"><JDF/>",
         "Fatal error in the Parser: "},
        {"url-entity",
         "<!DOCTYPE JDF [<!ENTITY e SYSTEM \"http://127.0.0.1:" + port + "/e\">]><JDF>&e;</JDF>",
         "Fatal error in the Parser: "},
        {"nested-entities",
         "<!DOCTYPE JDF [<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]><JDF>&c;</JDF>",
         "Fatal error in the Parser: "},
        {"deep", deep, "Fatal error in the Parser: "},
        {"truncated", "<JDF><ResourcePool><Layout", "Fatal error in the Parser: "},
        {"unbound-prefix", "<JDF><X:Layout/></JDF>", "Fatal error in the Parser: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = writeTicket(dir.path(), std::string(c.name) + ".jdf", c.text);
        const std::string before = fptest::readFile(file);
        KvPDF_Base base;
        TraceCapture trace;
        try {
            base.openJT(osPath(file), KvPDF_Base::IfMissing::Fail);
            // ADD_FAILURE does not leave the test, so the checks after the catch block still run
            // for this row.
            ADD_FAILURE() << "no exception";
        } catch (const RIRI::UPException& e) {
            EXPECT_EQ(e.kind(), RIRI::UPException::JDF_ERROR);
            EXPECT_STREQ(e.typeName(), "RIRI::UPException::JDF_ERROR");
            EXPECT_STREQ(e.function(), "KvPDF_Base::openJDF");
            // With a start position of 0, rfind can match only at the very beginning. It gives 0
            // when the message starts with the prefix and npos otherwise, so this is a starts-with
            // test.
            EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
            EXPECT_TRUE(trace.has(WString(e.what()).getWide()));
        }
        EXPECT_EQ(base.jdfDoc, nullptr);
        EXPECT_EQ(base.pageDocTables, nullptr);
        EXPECT_EQ(fptest::readFile(file), before);
        // The path-text overload reports the same way.
        EXPECT_THROW(base.openJDF(WString(file.string())), RIRI::UPException);
    }
    // Two of the rows point at this port, one with a DTD and one with an entity. A count of 0
    // after the loop means that neither address was fetched while the text was parsed and refused.
    EXPECT_EQ(listener.connections(), 0);
}

// The two groups in a ticket differ only in their IDs and their Types lists, so each row ties the
// choice of working node to the types and their order. In the first row g2 wins although g1 comes
// first in the file; in the second row g1 wins.
TEST(KvPDF_Base, AnalysisFindsTheWorkingNodeAndItsResolvableLinks) {
    struct Case {
        const char* first;
        const char* second;
        const char* workingID; // the node whose links are taken
    } cases[] = {
        {"ConventionalPrinting", "LayoutPreparation Imposition DigitalPrinting", "g2"},
        {"ConventionalPrinting", "Imposition", "g1"},
        {"Imposition", "Cutting", "g2"},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workingID);
        // Gives each group three links: one to the shared Layout, one to an ID that no resource
        // has, and one to the shared RunList inside a child node. The child's ID is the group's
        // plus an x, such as g1x, which keeps the IDs in the ticket unique.
        auto group = [](const char* id, const char* types) {
            return std::string("<JDF ID=\"") + id + "\" Type=\"ProcessGroup\" Types=\"" + types +
                   "\"><ResourceLinkPool><LayoutLink rRef=\"L\" Usage=\"Input\"/>"
                   "<MediaLink rRef=\"missing\" Usage=\"Input\"/></ResourceLinkPool>"
                   "<JDF ID=\"" +
                   id +
                   "x\" Type=\"Imposition\"><ResourceLinkPool>"
                   "<RunListLink rRef=\"R\" Usage=\"Input\"/></ResourceLinkPool></JDF></JDF>";
        };
        const std::string text =
            ticket(std::string("<ResourcePool><Layout ID=\"L\" Class=\"Parameter\"/>"
                               "<RunList ID=\"R\" Class=\"Parameter\"/></ResourcePool>") +
                       group("g1", c.first) + group("g2", c.second),
                   "Type=\"Product\"");
        const fs::path file = writeTicket(dir.path(), "t.jdf", text);
        KvPDF_Base base;
        ASSERT_EQ(base.openJT(osPath(file), KvPDF_Base::IfMissing::Fail), 1);
        ASSERT_NE(base.resolvedLinks, nullptr);
        // The missing Media is left out; the node's child node's links come along.
        ASSERT_EQ(base.resolvedLinks->size(), 2u);
        const JDF::KElement first = (*base.resolvedLinks)[0];
        // Climbs from the link to its ResourceLinkPool and from there to the JDF node that owns
        // the pool. Both groups link to the same Layout, so only the owner's ID tells which group
        // was taken.
        EXPECT_EQ(first.GetParentNode().GetParentNode().GetAttribute("ID"), WString(c.workingID));
        EXPECT_EQ((*base.resolvedLinks)[1].GetNodeName(), WString("RunListLink"));
    }
}

// Covers text that parses but can't be used as a ticket. The result is 0 with a trace and no
// exception, so callers of openJT have to handle both the return value and the exception.
TEST(KvPDF_Base, AFailedAnalysisClosesTheTicketAndAnswersZero) {
    fptest::TempDir dir;
    // Well-formed XML, but no JDF node at its root.
    const fs::path file =
        writeTicket(dir.path(), "jmf.jdf", "<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"/>");
    KvPDF_Base base;
    TraceCapture trace;
    EXPECT_EQ(base.openJT(osPath(file), KvPDF_Base::IfMissing::Fail), 0);
    EXPECT_EQ(base.jdfDoc, nullptr);
    EXPECT_TRUE(trace.has(L"could not be analysed"));
    // An external document that is not a ticket: setJDFDoc's caller sees the 0.
    JDF::JDFDoc jmf(JDF::JDFDoc::kJMF);
    EXPECT_EQ(base.setJDFDoc(&jmf, OSPath(L"x.jdf")), 0);
    // The document belongs to the test. A refused setJDFDoc must leave it usable for its owner.
    EXPECT_FALSE(jmf.isNull());
}

TEST(KvPDF_Base, UsesTheLocalFileOfAShareOfThisComputer) {
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "t.jdf", ticket(""));
    // Maps the share name jobs to the temporary folder, so that //computer/jobs/t.jdf and the
    // local t.jdf name the same file.
    OSPath::setShareTable({{L"jobs", dir.path().wstring(), 0}});
    const std::wstring unc = L"//" + DBG::toWide(DBG::computerName()) + L"/jobs/t.jdf";
    KvPDF_Base base;
    TraceCapture trace;
    EXPECT_EQ(base.openJT(OSPath(unc), KvPDF_Base::IfMissing::Fail), 1);
    // The table is set through a static call and would outlive this test, so it is emptied as soon
    // as the ticket is open.
    OSPath::setShareTable({});
    EXPECT_EQ(trace.count(L"Using >", L"TEST"), 1) << trace.all();
    EXPECT_TRUE(trace.has(L"< instead of >" + unc + L"<"));
}

TEST(KvPDF_Base, NewTicketsWithAndWithoutAProcessGroup) {
    KvPDF_Base base;
    // newJDF answers 0 where openJT answers 1 for an opened ticket, so the two results can't be
    // checked the same way.
    EXPECT_EQ(base.newJDF(KvPDF_Base::NewTicket::WithProcessGroup), 0);
    JDF::JDFNode root = base.jdfDoc->GetJDFRoot();
    EXPECT_EQ(root.GetType(), WString("Product"));
    ASSERT_EQ(root.GetChildJDFNodes().size(), 1u);
    JDF::JDFNode combined = root.GetChildJDFNodes()[0];
    EXPECT_EQ(combined.GetType(), WString("Combined"));
    EXPECT_EQ(combined.GetAttribute("Types"),
              WString("LayoutPreparation Imposition DigitalPrinting"));
    EXPECT_EQ(combined.GetStatus(), WString("Waiting"));
    // A ticket made in memory gets no page tables, while openJT with Create sets up empty ones.
    EXPECT_EQ(base.pageDocTables, nullptr);
    // Called on the object that still holds the first ticket. The root without child nodes shows
    // that the new document replaces the old one and is not added to it.
    EXPECT_EQ(base.newJDF(KvPDF_Base::NewTicket::Empty), 0);
    EXPECT_TRUE(base.jdfDoc->GetJDFRoot().GetChildJDFNodes().empty());
}

namespace {

// A ticket holding every resource cleanupJDF looks at, each with one link.
std::string cleanupTicket(const char* types) {
    const char* names[][2] = {{"LayoutPreparationParams", "LP"},
                              {"Layout", "L"},
                              {"RunList", "PP"},
                              {"RunList", "MK"},
                              {"RunList", "DOC"},
                              {"KVX:FoldingSchema", "FS"},
                              {"KVX:MasterPage", "MP"},
                              {"ColorSpaceConversionParams", "CS"},
                              {"InterpretingParams", "IP"},
                              {"RenderingParams", "RP"},
                              {"ScreeningParams", "SP"},
                              {"DigitalPrintingParams", "DP"}};
    std::string pool = "<ResourcePool>", links = "<ResourceLinkPool>";
    for (auto& n : names) {
        pool += std::string("<") + n[0] + " ID=\"" + n[1] + "\" Class=\"Parameter\"/>";
        // The marks list is the one resource linked as an output. The index test below expects its
        // link to read Input after the cleanup, so this value has to differ at the start.
        std::string usage = std::string(n[1]) == "MK" ? "Output" : "Input";
        links += std::string("<") + n[0] + "Link rRef=\"" + n[1] + "\" Usage=\"" + usage + "\"" +
                 (std::string(n[1]) == "MK" ? " ProcessUsage=\"Marks\"" : "") + "/>";
    }
    return ticket(pool + "</ResourcePool>" + links + "</ResourceLinkPool>",
                  std::string("Types=\"") + types + "\" Type=\"Combined\"");
}

JDF::JDFResource byID(KvPDF_Base& base, const char* id) {
    return base.jdfDoc->GetJDFRoot().GetResourceByID(id);
}

// Gives the first link that refers to the resource, or a null element when there is none. That is
// enough here because cleanupTicket writes one link per resource.
JDF::KElement linkOf(KvPDF_Base& base, const char* id) {
    std::vector<JDF::JDFResourceLink> v = byID(base, id).GetLinks();
    return v.empty() ? JDF::KElement() : v[0];
}

// Fills the resource handles by hand from the IDs that cleanupTicket assigns. The lookups go
// through base.jdfDoc, so a ticket has to be open first.
void cacheAll(KvPDF_Base& base) {
    base.layoutPreparationParams = byID(base, "LP");
    base.layout = JDF::JDFLayout(byID(base, "L"));
    base.pagePoolRunList = JDF::JDFRunList(byID(base, "PP"));
    base.marksRunList = JDF::JDFRunList(byID(base, "MK"));
    base.documentRunList = JDF::JDFRunList(byID(base, "DOC"));
    base.foldingSchema = byID(base, "FS");
    base.masterPage = byID(base, "MP");
    base.colorSpaceConversionParams = byID(base, "CS");
    base.interpretingParams = byID(base, "IP");
    base.renderingParams = byID(base, "RP");
    base.screeningParams = byID(base, "SP");
    base.digitalPrintingParams = byID(base, "DP");
}

} // namespace

TEST(KvPDF_Base, CleanupWritesTheCombinedProcessIndexes) {
    fptest::TempDir dir;
    const fs::path file = writeTicket(
        dir.path(), "t.jdf", cleanupTicket("LayoutPreparation Imposition DigitalPrinting"));
    KvPDF_Base base;
    ASSERT_EQ(base.openJT(osPath(file), KvPDF_Base::IfMissing::Fail), 1);
    cacheAll(base);
    // Starts the indexes at -1, so that any other value found later was set by cleanupJDF. An
    // index is the position of the process in Types: LayoutPreparation 0, Imposition 1 and
    // DigitalPrinting 2. ColorSpaceConversion is not in the list and stays at -1.
    for (int32_t* i : {&base.layoutPreparationIndex, &base.impositionIndex,
                       &base.colorSpaceConversionIndex, &base.interpretingIndex,
                       &base.renderingIndex, &base.screeningIndex, &base.digitalPrintingIndex})
        *i = -1;
    base.cleanupJDF();
    EXPECT_EQ(base.layoutPreparationIndex, 0);
    EXPECT_EQ(base.impositionIndex, 1);
    EXPECT_EQ(base.digitalPrintingIndex, 2);
    EXPECT_EQ(base.colorSpaceConversionIndex, -1);
    struct Expect {
        const char* id;
        const char* cpi; // "" for absent
        const char* usage;
    } expected[] = {{"LP", "0", "Input"},  {"L", "1", "Input"},  {"MK", "", "Input"},
                    {"DOC", "1", "Input"}, {"PP", "0", "Input"}, {"FS", "0", "Input"},
                    {"DP", "2", "Input"},  {"CS", "", "Input"},  {"RP", "", "Input"}};
    // The link indexes follow the processes: LP, PP and FS carry the 0 of LayoutPreparation, L and
    // DOC the 1 of Imposition, DP the 2 of DigitalPrinting. CS and RP have no process in Types and
    // so get no index, and neither does the marks list.
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        JDF::KElement link = linkOf(base, e.id);
        // Stops the test for a resource without a link, since the attribute checks below would
        // then say nothing about the cleanup.
        ASSERT_FALSE(link.isNull());
        EXPECT_EQ(link.GetAttribute("CombinedProcessIndex"), WString(e.cpi));
        EXPECT_EQ(link.GetAttribute("Usage"), WString(e.usage));
    }
    EXPECT_EQ(base.jdfDoc->GetJDFRoot().GetAttribute("Types"),
              WString("LayoutPreparation Imposition DigitalPrinting"));
}

TEST(KvPDF_Base, CleanupRebuildsAnEmptyTypesList) {
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "t.jdf", cleanupTicket(""));
    KvPDF_Base base;
    ASSERT_EQ(base.openJT(osPath(file), KvPDF_Base::IfMissing::Fail), 1);
    // Only the Layout handle is set here. With Types empty, that is enough for the cleanup to give
    // Imposition the index 0 and write it on the Layout's link.
    base.layout = JDF::JDFLayout(byID(base, "L"));
    base.impositionIndex = -1;
    base.cleanupJDF();
    EXPECT_EQ(base.impositionIndex, 0);
    EXPECT_EQ(linkOf(base, "L").GetAttribute("CombinedProcessIndex"), WString("0"));
    EXPECT_EQ(base.jdfDoc->GetJDFRoot().GetAttribute("Types"), WString("Imposition Imposition"));

    // With an index below 0 the groups are taken out, and no handle keeps the freed elements.
    KvPDF_Base other;
    ASSERT_EQ(other.openJT(osPath(file), KvPDF_Base::IfMissing::Fail), 1);
    cacheAll(other);
    // Takes the attribute away altogether, whereas the first half of the test had it present but
    // empty.
    other.jdfDoc->GetJDFRoot().RemoveAttribute("Types");
    for (int32_t* i : {&other.layoutPreparationIndex, &other.impositionIndex})
        *i = -1;
    other.layout = JDF::JDFLayout();
    other.cleanupJDF();
    // Checks both sides of the removal: the cached handles must be null, and a fresh search by ID
    // must find nothing. A handle left set would point at an element that is gone from the tree.
    // FS was cached as well but stays in the ticket.
    EXPECT_TRUE(other.layoutPreparationParams.isNull());
    EXPECT_TRUE(other.pagePoolRunList.isNull());
    EXPECT_TRUE(byID(other, "LP").isNull());
    EXPECT_TRUE(byID(other, "PP").isNull());
    EXPECT_FALSE(byID(other, "FS").isNull());
    // Writing the ticket after the removal and running xmllint on it shows that the remaining tree
    // is still whole.
    EXPECT_EQ(other.saveJTas(WString((dir / "out.jdf").string())), 1);
    EXPECT_EQ(xmllintProblems(dir / "out.jdf"), "");
}

TEST(KvPDF_Base, EngineLayoutsAreReadOnlyFromLayoutFilesOrWithAncestors) {
    fptest::TempDir dir;
    // The Layout has a signature with a sheet in it, so it is not turned down as empty and the
    // answer depends on the file name, the ancestors and the tool type.
    auto body = [](const char* ancestors) {
        return std::string("<AncestorPool>") + ancestors +
               "</AncestorPool><ResourcePool><Layout ID=\"L\" Class=\"Parameter\" "
               "KVX:AgentVersion=\"1\" DescriptiveName=\"Job layout\" PartIDKeys=\"SignatureName "
               "SheetName\"><Layout SignatureName=\"S\"><Layout SheetName=\"A\"/></Layout>"
               "</Layout><LayoutPreparationParams ID=\"LP\" Class=\"Parameter\"/>"
               "<KVX:FoldingSchema ID=\"FS\" Class=\"Parameter\"/>"
               "<KVX:MasterPage ID=\"MP\" Class=\"Parameter\"/></ResourcePool>";
    };
    struct Case {
        const char* file;
        const char* ancestors;
        const char* tool;
        bool cacheFolding;
        bool expected;
    } cases[] = {
        {"t.jdf", "", "", true, false},
        {"t.lyt", "", "", true, true},
        {"t.LYT", "", "", true, false},
        {"a.jdf", "<Ancestor NodeID=\"x\"/>", "", true, true},
        {"p.jdf", "<Ancestor NodeID=\"x\"/>", "KVX:ToolType=\"PageProofer\"", false, false},
        {"p.lyt", "", "KVX:ToolType=\"PageProofer\"", false, true},
    };
    // The rows t.lyt and t.LYT differ only in case and give different answers, so the extension is
    // compared exactly. An ancestor is enough for a.jdf, but not for p.jdf with the page proofer
    // and no folding handles; p.lyt is accepted even so.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = writeTicket(dir.path(), c.file, ticket(body(c.ancestors), c.tool));
        KvPDF_Base base;
        ASSERT_EQ(base.openJT(osPath(file), KvPDF_Base::IfMissing::Fail), 1);
        base.layout = JDF::JDFLayout(byID(base, "L"));
        base.layoutPreparationParams = byID(base, "LP");
        // When these stay unset the handles are null although the ticket contains both resources,
        // so hasJT_Layout is tested against the handles and not the file's content.
        if (c.cacheFolding) {
            base.foldingSchema = byID(base, "FS");
            base.masterPage = byID(base, "MP");
        }
        WString name;
        EXPECT_EQ(base.hasJT_Layout(name), c.expected);
        // The name is filled in whatever the answer, so a caller must not take a name as a sign
        // that the layout was accepted.
        EXPECT_EQ(name, WString("Job layout"));
        // An accepted layout leaves a mark on the preparation parameters, the text false. For a
        // refused one the attribute is missing and reads as empty.
        EXPECT_EQ(base.layoutPreparationParams.GetAttribute("KVX:LayoutMatch"),
                  c.expected ? WString("false") : WString());
    }
}

TEST(KvPDF_Base, EmptyLayoutsAreIgnored) {
    struct Case {
        const char* layout;
        const wchar_t* message;
        bool expected;
    } cases[] = {
        {"<Layout ID=\"L\" Class=\"Parameter\"/>", L"found Layout without Signature!!", false},
        {"<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName\">"
         "<Layout SignatureName=\"S\"/></Layout>",
         L"found Layout first Signature without Sheet!!", false},
        {"<Layout ID=\"L\" Class=\"Parameter\"><Signature><Sheet/></Signature></Layout>",
         L"Working on existing Layout...", true},
    };
    for (const Case& c : cases) {
        KvPDF_Base base;
        // The document lives on the stack and is declared after base, so it is destroyed first.
        // The closeJT call at the end of the loop body makes base let go of its pointer before
        // that happens.
        JDF::JDFDoc doc = JDF::JDFParser().ParseString(
            ticket(std::string("<ResourcePool>") + c.layout + "</ResourcePool>"));
        ASSERT_EQ(base.setJDFDoc(&doc, OSPath(L"t.jdf")), 1);
        base.layout = JDF::JDFLayout(byID(base, "L"));
        // Capturing starts after setJDFDoc, so the expected message can only come from
        // hasJT_Layout.
        TraceCapture trace;
        WString name;
        EXPECT_EQ(base.hasJT_Layout(name), c.expected);
        EXPECT_TRUE(trace.has(c.message)) << trace.all();
        // Closing forgets the caller's document without freeing it.
        base.closeJT();
        EXPECT_FALSE(doc.GetJDFRoot().isNull());
    }
}

TEST(KvPDF_Base, SavesWholeFilesOrLeavesTheOldOne) {
    fptest::TempDir dir;
    const fs::path file = dir / "job.jdf";
    runTickets({"layout", file.string(), "--sheets", "3"});
    // Taken before the ticket is opened, so the comparison is with the generator's own output and
    // not with anything the class has touched.
    const std::string source = canonicalForm(file);
    KvPDF_Base base;
    ASSERT_EQ(base.openJT(osPath(file), KvPDF_Base::IfMissing::Fail), 1);
    base.layout = JDF::JDFLayout(byID(base, "L1"));
    const fs::path out = dir / "saved.jdf";
    EXPECT_EQ(base.saveJTas(WString(out.string())), 1);
    EXPECT_EQ(xmllintProblems(out), "");
    // The saved ticket differs from the source only by the bookkeeping of the save.
    EXPECT_EQ(canonicalForm(out, {"//j:LayoutLink/@CombinedProcessIndex"}), source);
    const std::string first = fptest::readFile(out);
    // A second save of the same ticket must give the same bytes, so saving may not add to the
    // ticket each time.
    EXPECT_EQ(base.saveJTas(WString(out.string())), 1);
    EXPECT_EQ(fptest::readFile(out), first);
    // A target that cannot be written: 0, an ERROR trace, and the old file whole.
    TraceCapture trace;
    fs::create_directory(dir / "folder.jdf");
    // Two ways for a write to fail: the target name is taken by a folder, and the target's parent
    // folder does not exist. Each has to leave its own trace, hence the count of 2.
    EXPECT_EQ(base.saveJTas(WString((dir / "folder.jdf").string())), 0);
    EXPECT_EQ(base.saveJTas(WString((dir / "missing" / "x.jdf").string())), 0);
    EXPECT_EQ(trace.count(L"Failed to write the job ticket", L"ERROR"), 2);
    EXPECT_EQ(fptest::readFile(out), first);
    EXPECT_EQ(base.saveJT(), 1);
    EXPECT_EQ(xmllintProblems(file), "");
    base.closeJT();
    // With no ticket open there is nothing to write, and saveJT reports that as success, not as a
    // failure.
    EXPECT_EQ(base.saveJT(), 1);
}

TEST(KvPDF_Base, DebugLevelNamesTheApplication) {
    KvPDF_Base base;
    // The debug client is shared by the whole process. Its level is kept here and put back at the
    // end, so later tests run with the level they expect.
    const std::uint32_t saved = DBG::DBG_Client2::instance().getLevel();
    // The name NATIVE is replaced by KvPDF, while another name, as in the second call, is used as
    // given.
    base.SetDebugLevel(0x0E, "NATIVE");
    EXPECT_EQ(DBG::DBG_Client2::instance().applicationName(), "KvPDF");
    EXPECT_EQ(base.debugLevel, 0x0E);
    // Masked because getLevel may return further bits beside those that SetDebugLevel sets.
    EXPECT_EQ(DBG::DBG_Client2::instance().getLevel() & DBG::SETLEVEL_BITS, 0x0Eu);
    base.SetDebugLevel(0x0E, "Imposition Engine");
    EXPECT_EQ(DBG::DBG_Client2::instance().applicationName(), "Imposition Engine");
    DBG::DBG_Client2::instance().deleteLoggers();
    DBG::DBG_Client2::instance().setLevelMask(saved);
}

TEST(KvPDF_Base, ForeignExceptionsBecomeUnspecified) {
    KvPDF_Base base;
    TraceCapture trace;
    try {
        // Called with no exception in flight, so the helper has to build and throw its own and
        // can't rely on passing on a current one.
        base.UnifyUnknownException("KvPDF_Base::saveJDF");
        FAIL();
    } catch (const RIRI::UPException& e) {
        EXPECT_EQ(e.kind(), 12);
        EXPECT_STREQ(e.typeName(), "RIRI::UPException::UNSPECIFIED_EX");
        EXPECT_STREQ(e.what(), "Unknown Exception caught in Method \"KvPDF_Base::saveJDF\" \n");
        // The exception names the helper as its function; the method that was passed in appears
        // only in the message text.
        EXPECT_STREQ(e.function(), "KvPDF_Base::UnifyUnknownException");
    }
    EXPECT_EQ(trace.count(L"Unknown Exception caught in Method", L"ERROR"), 1);
}
