// MDService against a canned peer: the retry rules with their WARNING lines and pauses, the
// error records, the version checks, the query text and the content transfers' headers.
#include "masterdata/md_color_book.h"
#include "masterdata/md_data_factory.h"
#include "masterdata/md_query.h"
#include "masterdata/md_service.h"
#include "masterdata/mds_settings.h"

#include "infra/trace_recorder.h"
#include "masterdata/soap_peer.h"

#include <gtest/gtest.h>

#include <sstream>

using fptest::envelope;

namespace {

// Pauses are counted, not waited for.
class CountingClock : public MDSClock {
public:
    std::uint32_t tickCount() override { return now; }
    // The fake time advances by the length of each pause, so code that measures elapsed time
    // through tickCount sees the wait without the test spending it.
    void sleep(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    std::uint32_t now = 1000;
    std::vector<std::uint32_t> sleeps;
};

// A non-zero number goes out as the errorNumber of an XMLServiceException in the fault's detail.
// With 0 the detail is left out altogether, so the client gets a fault that names no error number;
// three of those in a row end as errorID 3 in the tests below.
std::string fault(int number) {
    const std::string detail =
        number ? "<detail><impl:XMLServiceException><errorNumber>" + std::to_string(number) +
                     "</errorNumber><level>Error</level><detailErrorText>server says " +
                     std::to_string(number) +
                     "</detailErrorText></impl:XMLServiceException>"
                     "</detail>"
               : std::string();
    return envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>failed"
                    "</faultstring>" +
                    detail + "</SOAP-ENV:Fault>");
}

// The content is inserted as it stands and must already be base64. The type is not escaped either,
// so it has to be plain text without markup.
std::string record(const std::string& type, const std::string& content) {
    return "<dataVersion xsi:type=\"xsd:string\">1.0</dataVersion><dataTypeID "
           "xsi:type=\"xsd:string\">" +
           type + "</dataTypeID><XMLContent xsi:type=\"xsd:base64Binary\">" + content +
           "</XMLContent>";
}

// "<ColorBook ID="b1" Name="N"/>" in base64.
const char kBook[] = "PENvbG9yQm9vayBJRD0iYjEiIE5hbWU9Ik4iLz4=";

std::string getByIDAnswer() {
    return envelope("<impl:getByIDResponse><getByIDReturn xsi:type=\"impl:XMLData\">" +
                    record("ColorBook", kBook) + "</getByIDReturn></impl:getByIDResponse>");
}

// Member order matters: service takes its port from stub during construction, so stub must be
// declared first. The clock is handed over as a bare pointer, which is why TearDown takes it out
// again before the member is destroyed.
class MDServiceStub : public ::testing::Test {
protected:
    void SetUp() override { MDSSettings::setClock(&clock); }
    void TearDown() override {
        MDSSettings::setClock(nullptr);
        // Puts back the time-outs that ClosedPortAndSilentServer shortens, whichever way that test
        // ended.
        MDSSettings::setSoapTimeouts(10, 30);
    }
    CountingClock clock;
    fptest::SoapStub stub;
    fptest::TraceRecorder trace{0x3FFF};
    MDService service{"127.0.0.1", stub.port(), "KRVS:Folioprep21"};
};

} // namespace

// Each case scripts one answer per attempt and then checks four things against each other: the
// result, the number of requests, the WARNING lines and the pauses.
TEST_F(MDServiceStub, RepeatsAndTheErrorOneHundredFiveRule) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        int requests;
        int errorID;
        bool haveItem;
    } cases[] = {
        {"105 then success", {fault(105), getByIDAnswer()}, 2, 0, true},
        {"failure then 105: the answer had data, so 105 is no success",
         {fault(0), fault(105)},
         2,
         105,
         false},
        {"three failures", {fault(0), fault(0), fault(0)}, 3, 3, false},
        {"105 at once is repeated", {fault(105), fault(7), getByIDAnswer()}, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::SoapStub peer;
        MDService s("127.0.0.1", peer.port(), "KRVS:Folioprep21");
        // Attempts are numbered from 1. A scripted body containing "Fault" is sent with status 500
        // and any other with 200, so the cases need not list a status.
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            peer.answer(c.answers[i], c.answers[i].find("Fault") != std::string::npos ? 500 : 200,
                        "", static_cast<int>(i + 1));
        // Peer and service are new for each case, but the recorder and the clock belong to the
        // fixture and would carry over the previous case's lines and pauses.
        trace.clear();
        clock.sleeps.clear();
        MDDataPtr item;
        const MDS_SERVICE_ERROR e = s.getByID("ColorBook", "b1", item);
        EXPECT_EQ(e.errorID, c.errorID) << e.errorText;
        EXPECT_EQ(peer.requestCount(), c.requests);
        EXPECT_EQ(static_cast<bool>(item), c.haveItem);
        // The last request counts as failed unless the call succeeded. For "105 then success" that
        // is 2 - 1 = 1 failure, for "three failures" 3 - 0 = 3.
        const int failed = c.requests - (c.errorID == 0 ? 1 : 0);
        EXPECT_EQ(trace.count(L"RepeaterEvaluator: callPoint = 'soap_call_impl__getByID', "),
                  static_cast<std::size_t>(failed));
        // The attempt number in the line starts at 1 and goes up by one, so each number up to
        // failed must occur exactly once.
        for (int n = 1; n <= failed; ++n)
            EXPECT_EQ(trace.count(L"callCount = " + std::to_wstring(n)), 1u);
        // A pause follows every failed attempt but a repeated 105.
        const bool endedBy105 = c.errorID == 105;
        // Three plain failures give three pauses, the last one after the final attempt. A failure
        // followed by 105 gives 2 - 1 = 1 pause, because the repeated 105 ends the call at once.
        EXPECT_EQ(clock.sleeps.size(), static_cast<std::size_t>(failed - (endedBy105 ? 1 : 0)));
    }
}

// The same answers, a failure and then 105, make getByID fail in the test above. A removal has no
// data to miss, so here they yield errorID 0 and the handle is reset.
TEST_F(MDServiceStub, OperationsWithoutResultTakeARepeated105AsDone) {
    stub.answer(fault(0), 500, "", 1);
    stub.answer(fault(105), 500, "", 2);
    XMLDataPtr rec(new XMLData("<ColorBook ID=\"b1\"/>", "ColorBook", "1.0", "", "", ""));
    // The item is made locally from a record, without a request, so both scripted answers are left
    // for remove.
    MDDataPtr item = MDDataFactory::getInstance()->createMDData(&service, rec);
    EXPECT_EQ(service.remove(item).errorID, 0);
    EXPECT_FALSE(item);
    EXPECT_EQ(stub.requestCount(), 2);
}

// A server that was reached may already have created the item, and a second attempt could then
// create another. Both forms of create are tried, the single one and the one with a count.
TEST_F(MDServiceStub, CreateIsNotRepeatedOnceTheServerWasReached) {
    for (const char* answer : {"fault", "DROP"}) {
        SCOPED_TRACE(answer);
        fptest::SoapStub peer;
        MDService s("127.0.0.1", peer.port(), "KRVS:Folioprep21");
        peer.answer(std::string(answer) == "DROP" ? std::string("DROP") : fault(0), 500);
        MDDataPtr item;
        EXPECT_NE(s.create("ColorBook", item).errorID, 0);
        std::vector<MDDataPtr> items;
        EXPECT_NE(s.create("ColorBook", 2, items).errorID, 0);
        // Two calls, one request each. A repeat in either form would raise the count.
        EXPECT_EQ(peer.requestCount(), 2);
    }
}

TEST_F(MDServiceStub, ClosedPortAndSilentServer) {
    int port = 0;
    {
        // The stub lives only for this block. Its port number is kept, and once the stub is gone
        // nothing listens there.
        fptest::SoapStub gone;
        port = gone.port();
    }
    MDService closed("127.0.0.1", port, "c");
    int version = 0;
    MDS_SERVICE_ERROR e = closed.getVersion(version);
    EXPECT_EQ(e.errorID, 2);
    // Three attempts with a pause of 100 after each, the last included. The comparison covers the
    // whole list, so it must come before any other call that pauses.
    EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{100, 100, 100}));
    // A create that made no connection is repeated.
    MDDataPtr item;
    EXPECT_EQ(closed.create("ColorBook", item).errorID, 2);
    // Shortened so that the unanswered attempts end soon; TearDown restores the usual values.
    MDSSettings::setSoapTimeouts(2, 1);
    stub.answer("HANG");
    e = service.getVersion(version);
    EXPECT_NE(e.errorID, 0);
    // The silent server was asked three times: a version query changes nothing and may be repeated
    // even after a connection was made. The calls to the closed port never reached this stub.
    EXPECT_EQ(stub.requestCount(), 3);
}

// Hostile answers: an unknown element nested a million levels (skipped in one pass, the
// record read), arrays past the runtime's entry bound, answers past its size bound, and a
// record whose content nests 100,000 levels (refused by the XML bounds, so the item has no
// document).
TEST_F(MDServiceStub, HostileAnswersAreRefusedAtTheirBounds) {
    // An unknown element the runtime skips, nested deeper than its level bound.
    std::string deep;
    // A million start and end tags come to about 7 MB, well below the size bound set further down,
    // so size cannot be what decides this case.
    for (int i = 0; i < 1000000; ++i)
        deep += "<x>";
    for (int i = 0; i < 1000000; ++i)
        deep += "</x>";
    struct Case {
        const char* name;
        std::string answer;
        bool fails;
        bool document;
    };
    std::string items;
    for (int i = 0; i < 20; ++i)
        items += "<item xsi:type=\"impl:XMLData\">" + record("ColorBook", kBook) + "</item>";
    // Only start tags follow and none is closed. The depth bound has to stop the parser long
    // before it could notice the missing end tags.
    std::string deepContent = "<ColorBook ID=\"b1\">";
    for (int i = 0; i < 100000; ++i)
        deepContent += "<a>";
    const std::string deepBase64 = fptest::base64(deepContent);
    const Case cases[] = {
        {"nested unknown element",
         envelope("<impl:getByIDListResponse><getByIDListReturn xsi:type=\"SOAP-ENC:Array\" "
                  "SOAP-ENC:arrayType=\"impl:XMLData[1]\"><item xsi:type=\"impl:XMLData\">" +
                  record("ColorBook", kBook) + deep +
                  "</item></getByIDListReturn></impl:getByIDListResponse>"),
         false, true},
        {"too many entries",
         envelope("<impl:getByIDListResponse><getByIDListReturn xsi:type=\"SOAP-ENC:Array\" "
                  "SOAP-ENC:arrayType=\"impl:XMLData[20]\">" +
                  items + "</getByIDListReturn></impl:getByIDListResponse>"),
         true, false},
        {"content nested 100,000 levels",
         envelope("<impl:getByIDListResponse><getByIDListReturn xsi:type=\"SOAP-ENC:Array\" "
                  "SOAP-ENC:arrayType=\"impl:XMLData[1]\"><item xsi:type=\"impl:XMLData\">" +
                  record("ColorBook", deepBase64) +
                  "</item></getByIDListReturn></impl:getByIDListResponse>"),
         false, false},
    };
    // The first value bounds the answer's size and the last the number of array entries. With 10
    // entries allowed, the array of 20 is refused while the arrays of one pass.
    MDSSettings::setSoapBounds(256u << 20, 64, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub.answer(c.answer);
        std::vector<MDDataPtr> found;
        MDS_SERVICE_ERROR e = service.getByIDList("ColorBook", "b1", found);
        if (c.fails) {
            EXPECT_NE(e.errorID, 0);
            EXPECT_TRUE(found.empty());
        } else {
            EXPECT_EQ(e.errorID, 0);
            ASSERT_EQ(found.size(), 1u);
            // Content that cannot be parsed does not fail the call: the item is still delivered
            // with errorID 0, only without a document. Callers have to ask hasDocument.
            EXPECT_EQ(found[0]->hasDocument(), c.document);
        }
    }
    EXPECT_GE(trace.count(L"XML refused: elements nested deeper than 256 levels"), 1u);
    // An answer past the size bound.
    MDSSettings::setSoapBounds(4096, 64, 100000);
    stub.answer(envelope("<impl:getServiceStatusResponse><getServiceStatusReturn>" +
                         std::string(10000, 'a') +
                         "</getServiceStatusReturn></impl:getServiceStatusResponse>"));
    // The preset text shows that a failed call leaves the caller's variable alone.
    std::string status = "unchanged";
    EXPECT_NE(service.getServiceStatus(status).errorID, 0);
    EXPECT_EQ(status, "unchanged");
    // TearDown does not touch the bounds, so they are widened again here for the tests that
    // follow.
    MDSSettings::setSoapBounds(256u << 20, 64, 100000);
}

// The version number holds the major part above the low 16 bits and the minor part in them:
// 0x10002 is 1.2. A client of 1.3 accepts 1.3 and 1.7, but neither an older minor version nor
// another major one.
TEST_F(MDServiceStub, InterfaceAndSchemaVersions) {
    struct Case {
        int version;
        int id;
        const char* text;
    } cases[] = {{0x10002, 130,
                  "Client/Server version conflict. Server version is 1.2, Client version is 1.3!"},
                 {0x20000, 130,
                  "Client/Server version conflict. Server version is 2.0, Client version is 1.3!"},
                 {0x10003, 0, ""},
                 {0x10007, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        stub.answer(envelope("<impl:getVersionResponse><getVersionReturn xsi:type=\"xsd:int\">" +
                             std::to_string(c.version) +
                             "</getVersionReturn></impl:getVersionResponse>"));
        const MDS_SERVICE_ERROR e = service.checkInterfaceVersion();
        EXPECT_EQ(e.errorID, c.id);
        EXPECT_EQ(e.errorText, c.text);
    }
    std::string items;
    // Builds a server that describes every client type but two. The check must then name just
    // those two.
    for (const std::string& t : MDService::clientDataTypes()) {
        if (t == "Paper" || t == "User")
            continue;
        const std::string content = "<Meta DataTypeID=\"" + t + "\"/>";
        std::string b64;
        // The content is passed to the shell in single quotes, so a type name must not contain
        // one. The option -w0 keeps the base64 on a single line.
        fptest::runCommand("printf '%s' '" + content + "' | base64 -w0", &b64);
        items += "<item xsi:type=\"impl:XMLData\">" + record("Meta", b64) + "</item>";
    }
    stub.answer(envelope("<impl:queryResponse><queryReturn xsi:type=\"SOAP-ENC:Array\">" + items +
                         "</queryReturn></impl:queryResponse>"));
    const MDS_SERVICE_ERROR e = service.checkSchemaVersion();
    EXPECT_EQ(e.errorID, 130);
    EXPECT_EQ(e.errorText, "Client/Server version conflict. Not all client types are supported "
                           "by server [ Paper User ]");
}

TEST_F(MDServiceStub, QueryWithoutCriterionSendsAPlainQueryDocument) {
    stub.answer(envelope("<impl:queryResponse><queryReturn xsi:type=\"SOAP-ENC:Array\" "
                         "SOAP-ENC:arrayType=\"impl:XMLData[0]\"/></impl:queryResponse>"));
    // Starts with two empty handles to show that query replaces the vector's contents; appending
    // would leave them in it.
    std::vector<MDDataPtr> results(2);
    EXPECT_EQ(service.query("ColorBook", MDQueryPtr(), results).errorID, 0);
    EXPECT_TRUE(results.empty());
    const std::string request = stub.request(1);
    const std::size_t at = request.find("<query");
    ASSERT_NE(at, std::string::npos);
    // Takes the text between the end of the query element's start tag and the next '<'. Base64
    // contains no '<', so this is the whole value.
    const std::size_t start = request.find('>', at) + 1;
    const std::string b64 = request.substr(start, request.find('<', start) - start);
    std::string decoded;
    fptest::runCommand("printf '%s' '" + b64 + "' | base64 -d", &decoded);
    EXPECT_NE(decoded.find("<XMLQuery Version=\"1.1\"/>"), std::string::npos) << decoded;
}

TEST_F(MDServiceStub, ContentTransfersCarryTheNineHeaders) {
    // Line breaks are put into the content, the version and the third text on purpose. In a header
    // a line break would end the line, so each CR or LF must arrive as one space: "1.\r\n0"
    // becomes "1.  0" with two.
    XMLDataPtr rec(new XMLData("<ColorBook ID=\"b1\"\n Name=\"N\"/>", "ColorBook", "1.\r\n0",
                               "p\nsi", "", ""));
    MDDataPtr item = MDDataFactory::getInstance()->createMDData(&service, rec);
    ASSERT_TRUE(item) << "registered type";
    // putContent makes two requests: the upload, and then a getByID that refreshes the item. Both
    // answers must be scripted beforehand.
    stub.answer("", 200, "application/octetstream", 1);
    stub.answer(getByIDAnswer(), 200, "", 2);
    // The length is given because the first byte is NUL, which would otherwise end the string at
    // once.
    std::istringstream body(std::string("\x00\x01\xff", 3));
    EXPECT_EQ(service.putContent(item.get(), body).errorID, 0);
    const std::string head = stub.requestHead(1);
    EXPECT_EQ(head.rfind("PUT /MasterDataService-J/Content/Put", 0), 0u) << head;
    for (const char* h :
         {"connection: close", "MIME-Version: 1.0", "Content-type: application/octetstream",
          "Content-transfer-encoding: binary", "DataTypeID: ColorBook", "DataVersion: 1.  0",
          "MDData: <ColorBook ID=\"b1\"  Name=\"N\"/>",
          "SessionTicket: ", "PrivatServerInfo: p si"})
        EXPECT_NE(head.find(h), std::string::npos) << h << "\n" << head;
    EXPECT_EQ(stub.request(1), std::string("\x00\x01\xff", 3));
    // The item now holds the record read back.
    std::string name;
    EXPECT_TRUE(item->getAttribute("Name", name));
    // A download answered 404 writes nothing.
    stub.answer("missing", 404, "text/plain");
    std::ostringstream out;
    // A content transfer reports an HTTP failure as errorID 2 with the status line's reason as its
    // text.
    const MDS_SERVICE_ERROR e = service.getContent(item.get(), out);
    EXPECT_EQ(e.errorID, 2);
    EXPECT_EQ(e.errorText, "Not Found");
    EXPECT_TRUE(out.str().empty());
    // Status 201 is no success either.
    stub.answer("", 201);
    std::istringstream empty;
    EXPECT_EQ(service.putContent(item.get(), empty).errorID, 2);
}
