// The generated bindings on the wire: canned answers from a stub peer cover the readers' edge
// cases; the requests pass xmllint and a Python check of names, xsi:types and arrayType.
#include "masterdata/soap_wrapper.h"

#include "infra/trace_recorder.h"
#include "masterdata/soap_peer.h"

#include "MDSH.h"
#include "MDSManagementH.h"

#include <gtest/gtest.h>

#include <cstring>

using fptest::envelope;

namespace {

const char kXMLData[] = "<dataVersion xsi:type=\"xsd:string\">1.0</dataVersion>"
                        "<privatServerInfo xsi:type=\"xsd:string\">p</privatServerInfo>"
                        "<dataTypeID xsi:type=\"xsd:string\">ColorBook</dataTypeID>"
                        "<XMLContent xsi:type=\"xsd:base64Binary\">PEIvPg==</XMLContent>"
                        "<dataAccessRights xsi:type=\"xsd:string\">{E}</dataAccessRights>"
                        "<userAccessRights xsi:type=\"xsd:string\">{D}</userAccessRights>";

class SoapBinding : public ::testing::Test {
protected:
    fptest::SoapStub stub;
    SoapWrapper wrapper{MDSNamespaceTable()};
    soap* ctx() { return wrapper.getSoap(); }
    MDS::xsd__base64Binary ticket() {
        static unsigned char bytes[] = "<T GUID=\"g\"/>";
        MDS::xsd__base64Binary t;
        t.__ptr = bytes;
        t.__size = static_cast<int>(sizeof bytes - 1);
        t.id = t.type = t.options = nullptr;
        return t;
    }
    std::string content(MDS::impl__XMLData* d) {
        return d && d->XMLContent ? std::string(reinterpret_cast<char*>(d->XMLContent->__ptr),
                                                d->XMLContent->__size)
                                  : std::string("<none>");
    }
    int getByID(MDS::impl__getByIDResponse& out) {
        MDS::xsd__base64Binary t = ticket();
        return MDS::soap_call_impl__getByID(ctx(), stub.url().c_str(), "", (char*)"ColorBook",
                                            (char*)"1.0", (char*)"42", &t, out);
    }
    int query(MDS::impl__queryResponse& out) {
        MDS::xsd__base64Binary t = ticket();
        return MDS::soap_call_impl__query(ctx(), stub.url().c_str(), "", (char*)"ColorBook",
                                          (char*)"1.0", &t, &t, out);
    }
    void checkRequest(int n, const std::string& args) {
        std::string out;
        EXPECT_EQ(fptest::runCommand("xmllint --noout " + stub.requestPath(n).string(), &out), 0)
            << out;
        EXPECT_EQ(fptest::runCommand(
                      "/usr/bin/python3 " +
                          (fptest::sourceDir() / "tests/masterdata/request_check.py").string() +
                          " " + stub.requestPath(n).string() + " " + args,
                      &out),
                  0)
            << out << stub.request(n);
    }
};

} // namespace

TEST_F(SoapBinding, ResultReferencesEitherSideOfTheirValues) {
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"in place", "<impl:getByIDResponse><getByIDReturn xsi:type=\"impl:XMLData\">" +
                         std::string(kXMLData) + "</getByIDReturn></impl:getByIDResponse>"},
        {"href before the value",
         "<impl:getByIDResponse><getByIDReturn href=\"#_1\"/></impl:getByIDResponse>"
         "<id id=\"_1\" xsi:type=\"impl:XMLData\">" +
             std::string(kXMLData) + "</id>"},
        {"another result name, unknown siblings",
         "<impl:getByIDResponse><result xsi:type=\"impl:XMLData\">" + std::string(kXMLData) +
             "<extra><deep/></extra></result><more/></impl:getByIDResponse>"},
        {"SOAP 1.2 envelope namespace", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body.empty())
            stub.answer(envelope("<impl:getByIDResponse><getByIDReturn xsi:type=\"impl:XMLData\">" +
                                     std::string(kXMLData) +
                                     "</getByIDReturn></impl:getByIDResponse>",
                                 "http://www.w3.org/2003/05/soap-envelope"),
                        200, "application/soap+xml; charset=utf-8");
        else
            stub.answer(envelope(c.body));
        MDS::impl__getByIDResponse out;
        ASSERT_EQ(getByID(out), SOAP_OK) << ctx()->error;
        ASSERT_TRUE(out.getByIDReturn);
        EXPECT_EQ(content(out.getByIDReturn), "<B/>");
        EXPECT_STREQ(out.getByIDReturn->dataTypeID, "ColorBook");
        EXPECT_STREQ(out.getByIDReturn->userAccessRights, "{D}");
    }
    checkRequest(1, "getByID dataTypeID=xsd:string dataVersion=xsd:string ID=xsd:string "
                    "sessionTicket=xsd:base64Binary");
}

TEST_F(SoapBinding, NilAndAbsentResults) {
    stub.answer(envelope("<impl:getByIDResponse><getByIDReturn xsi:nil=\"true\"/>"
                         "</impl:getByIDResponse>"));
    MDS::impl__getByIDResponse out;
    ASSERT_EQ(getByID(out), SOAP_OK);
    EXPECT_EQ(out.getByIDReturn, nullptr);
    stub.answer(envelope("<impl:getByIDResponse/>"));
    ASSERT_EQ(getByID(out), SOAP_OK);
    EXPECT_EQ(out.getByIDReturn, nullptr);
    // A record without content keeps a null content; an empty one has no bytes.
    stub.answer(envelope("<impl:getByIDResponse><r xsi:type=\"impl:XMLData\"><XMLContent "
                         "xsi:type=\"xsd:base64Binary\"></XMLContent></r></impl:getByIDResponse>"));
    ASSERT_EQ(getByID(out), SOAP_OK);
    ASSERT_TRUE(out.getByIDReturn && out.getByIDReturn->XMLContent);
    EXPECT_EQ(out.getByIDReturn->XMLContent->__size, 0);
}

TEST_F(SoapBinding, ArraysWithOffsetPositionAndLength) {
    const std::string item =
        "<item xsi:type=\"impl:XMLData\"><dataTypeID xsi:type=\"xsd:string\">%s</dataTypeID>"
        "</item>";
    auto itemOf = [&](const char* id, const char* attrs = "") {
        return "<item xsi:type=\"impl:XMLData\"" + std::string(attrs) +
               "><dataTypeID xsi:type=\"xsd:string\">" + id + "</dataTypeID></item>";
    };
    struct Case {
        const char* name;
        std::string array;
        int size;
        const char* first;
    } cases[] = {
        {"length 3, two items",
         "SOAP-ENC:arrayType=\"impl:XMLData[3]\">" + itemOf("a") + itemOf("b"), 3, "a"},
        {"length 0", "SOAP-ENC:arrayType=\"impl:XMLData[0]\">", 0, nullptr},
        {"no array type, five items",
         ">" + itemOf("a") + itemOf("b") + itemOf("c") + itemOf("d") + itemOf("e"), 5, "a"},
        {"position",
         "SOAP-ENC:arrayType=\"impl:XMLData[2]\">" + itemOf("second", " SOAP-ENC:position=\"[1]\""),
         2, nullptr},
        {"value before its href",
         "SOAP-ENC:arrayType=\"impl:XMLData[2]\">" + itemOf("shared", " id=\"_7\"") +
             "<item href=\"#_7\"/>",
         2, "shared"},
        {"offset",
         "SOAP-ENC:arrayType=\"impl:XMLData[3]\" SOAP-ENC:offset=\"[1]\">" + itemOf("b") +
             itemOf("c"),
         2, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub.answer(envelope("<impl:queryResponse><queryReturn xsi:type=\"SOAP-ENC:Array\" " +
                             c.array + "</queryReturn></impl:queryResponse>"));
        MDS::impl__queryResponse out;
        ASSERT_EQ(query(out), SOAP_OK) << ctx()->error;
        ASSERT_TRUE(out.queryReturn);
        EXPECT_EQ(out.queryReturn->__size, c.size);
        if (c.first) {
            EXPECT_STREQ(out.queryReturn->__ptr[0].dataTypeID, c.first);
            EXPECT_STREQ(out.queryReturn->__ptr[c.size - 1].dataTypeID,
                         c.size == 2 && std::string(c.name) != "offset" ? c.first
                         : c.size == 2                                  ? "c"
                         : c.size == 5                                  ? "e"
                                                                        : nullptr);
        }
    }
    // A position beyond the declared length fails the read.
    stub.answer(envelope("<impl:queryResponse><queryReturn xsi:type=\"SOAP-ENC:Array\" "
                         "SOAP-ENC:arrayType=\"impl:XMLData[2]\">" +
                         itemOf("x", " SOAP-ENC:position=\"[2]\"") +
                         "</queryReturn></impl:queryResponse>"));
    MDS::impl__queryResponse out;
    EXPECT_NE(query(out), SOAP_OK);
}

TEST_F(SoapBinding, BooleansNumbersAndTypes) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"true", true, true}, {"1", true, true},     {"false", true, false},
                 {"0", true, false},   {"yes", false, false}, {"TRUE", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stub.answer(envelope(std::string("<impl:checkUserResponse><checkUserReturn "
                                         "xsi:type=\"xsd:boolean\">") +
                             c.text + "</checkUserReturn></impl:checkUserResponse>"));
        MDS::impl__checkUserResponse out;
        MDS::xsd__base64Binary t = ticket();
        const int rc = MDS::soap_call_impl__checkUser(ctx(), stub.url().c_str(), "", (char*)"u",
                                                      (char*)"p", &t, out);
        EXPECT_EQ(rc == SOAP_OK, c.ok) << rc;
        if (c.ok) {
            EXPECT_EQ(out.checkUserReturn, c.value);
        }
    }
    stub.answer(envelope("<impl:getVersionResponse><v xsi:type=\"xsd:int\">65539</v>"
                         "</impl:getVersionResponse>"));
    MDS::impl__getVersionResponse v;
    ASSERT_EQ(MDS::soap_call_impl__getVersion(ctx(), stub.url().c_str(), "", v), SOAP_OK);
    EXPECT_EQ(v.getVersionReturn, 65539);
    checkRequest(stub.requestCount(), "getVersion");
    // The answer to another operation is neither the response nor a fault.
    stub.answer(envelope("<impl:createResponse/>"));
    EXPECT_NE(MDS::soap_call_impl__getVersion(ctx(), stub.url().c_str(), "", v), SOAP_OK);
}

TEST_F(SoapBinding, MustUnderstandHeaderFailsTheCall) {
    stub.answer(envelope("<impl:getVersionResponse><r xsi:type=\"xsd:int\">1</r>"
                         "</impl:getVersionResponse>",
                         "http://schemas.xmlsoap.org/soap/envelope/",
                         "<SOAP-ENV:Header><impl:Session SOAP-ENV:mustUnderstand=\"1\">x"
                         "</impl:Session></SOAP-ENV:Header>"));
    MDS::impl__getVersionResponse v;
    EXPECT_EQ(MDS::soap_call_impl__getVersion(ctx(), stub.url().c_str(), "", v),
              SOAP_MUSTUNDERSTAND);
}

TEST_F(SoapBinding, FaultsBecomeErrorRecords) {
    struct Case {
        const char* name;
        std::string fault;
        int id;
        const char* level;
        const char* detail;
        const char* textHas;
    } cases[] = {
        {"server number",
         "<detail><impl:XMLServiceException><errorNumber>105</errorNumber><level>Warning</level>"
         "<detailErrorText>exists</detailErrorText></impl:XMLServiceException></detail>",
         105, "Warning", "exists", "SOAP-ENV:Server\r\nnot done\r\n"},
        {"number with letters",
         "<detail><e><errorNumber>12x</errorNumber><level>L</level></e></detail>", 3, "L", nullptr,
         "<errorNumber>12x</errorNumber>"},
        {"empty number", "<detail><e><errorNumber></errorNumber></e></detail>", 3, "Error", nullptr,
         "<errorNumber"},
        {"no detail", "", 3, "Error", "Soap-Error 2", "SOAP-ENV:Server\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub.answer(envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                             "<faultstring>not done</faultstring>" +
                             c.fault + "</SOAP-ENV:Fault>"),
                    500);
        SoapWrapper w(MDSNamespaceTable());
        MDS::impl__getVersionResponse v;
        ASSERT_EQ(MDS::soap_call_impl__getVersion(w.getSoap(), stub.url().c_str(), "", v),
                  SOAP_SVR_FAULT);
        const char* rawDetail = soap_fault_detail(w.getSoap());
        const MDS_SERVICE_ERROR e = w.createErrorInfo();
        SCOPED_TRACE(rawDetail ? rawDetail : "(no detail)");
        EXPECT_EQ(e.errorID, c.id);
        EXPECT_EQ(e.level, c.level);
        if (c.detail) {
            EXPECT_EQ(e.detailText, c.detail);
        }
        EXPECT_NE(e.errorText.find(c.textHas), std::string::npos) << e.errorText;
    }
}

TEST_F(SoapBinding, ClosedPortIsNoConnection) {
    int port = 0;
    {
        fptest::SoapStub gone;
        port = gone.port();
    }
    MDS::impl__getVersionResponse v;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    EXPECT_EQ(MDS::soap_call_impl__getVersion(ctx(), url.c_str(), "", v), SOAP_TCP_ERROR);
    EXPECT_EQ(wrapper.createErrorInfo().errorID, 2);
}

TEST_F(SoapBinding, RequestsAreWellFormedAndTyped) {
    stub.answer(envelope("<impl:updateResponse/>"));
    unsigned char c1[] = "<A/>";
    MDS::xsd__base64Binary content{};
    content.__ptr = c1;
    content.__size = 4;
    MDS::impl__XMLData items[2];
    for (auto& d : items) {
        d.soap_default(ctx());
        d.dataTypeID = (char*)"ColorBook";
        d.XMLContent = &content;
    }
    MDS::ArrayOfXMLData array;
    array.soap_default(ctx());
    array.__ptr = items;
    array.__size = 2;
    MDS::xsd__base64Binary t = ticket();
    MDS::impl__updateResponse out;
    ASSERT_EQ(MDS::soap_call_impl__update(ctx(), stub.url().c_str(), "", &array, &t, out), SOAP_OK);
    checkRequest(1, "update changedDatas=array:XMLData:2 sessionTicket=xsd:base64Binary");
    EXPECT_EQ(out.updateReturn, nullptr);
    // A null text leaves its element out; the same text twice is written once and referred to.
    char same[] = "ColorBook";
    MDS::impl__getByIDResponse byId;
    stub.answer(envelope("<impl:getByIDResponse/>"));
    ASSERT_EQ(
        MDS::soap_call_impl__getByID(ctx(), stub.url().c_str(), "", same, same, nullptr, &t, byId),
        SOAP_OK);
    const std::string request = stub.request(2);
    EXPECT_EQ(request.find("<ID"), std::string::npos);
    std::string lint;
    EXPECT_EQ(fptest::runCommand("xmllint --noout " + stub.requestPath(2).string(), &lint), 0);
    // A 64-bit time keeps its digits.
    stub.answer(envelope("<impl:shutdownResponse/>"));
    MDS::impl__shutdownResponse sd;
    ASSERT_EQ(MDS::soap_call_impl__shutdown(ctx(), stub.url().c_str(), "", &t, (char*)"c",
                                            4294967296LL, sd),
              SOAP_OK);
    EXPECT_NE(stub.request(3).find(">4294967296<"), std::string::npos);
    checkRequest(3, "shutdown sessionTicket=xsd:base64Binary strComment=xsd:string lTime=xsd:long");
    // The head: a POST to the path with an empty quoted action.
    const std::string head = stub.requestHead(1);
    EXPECT_EQ(head.rfind("POST /MasterDataService-J/services/XMLService", 0), 0u);
    EXPECT_NE(head.find("SOAPAction: \"\""), std::string::npos) << head;
}

TEST_F(SoapBinding, ManagementLockAndUnlock) {
    SoapWrapper w(MDSManagementNamespaceTable());
    stub.answer(envelope("<impl:lockServerResponse><lockServerReturn xsi:type=\"xsd:boolean\">"
                         "true</lockServerReturn></impl:lockServerResponse>"));
    MDSManagement::xsd__base64Binary t{};
    unsigned char b[] = "tk";
    t.__ptr = b;
    t.__size = 2;
    MDSManagement::impl__lockServerResponse out;
    const std::string url = stub.url("/MasterDataService-J/services/XMLManagementService");
    ASSERT_EQ(MDSManagement::soap_call_impl__lockServer(w.getSoap(), url.c_str(), "", &t, out),
              SOAP_OK);
    EXPECT_TRUE(out.lockServerReturn);
    checkRequest(1, "lockServer in0=xsd:base64Binary");
    // A boolean result typed otherwise fails.
    stub.answer(envelope("<impl:unlockServerResponse><r xsi:type=\"xsd:string\">true</r>"
                         "</impl:unlockServerResponse>"));
    MDSManagement::impl__unlockServerResponse un;
    EXPECT_NE(MDSManagement::soap_call_impl__unlockServer(w.getSoap(), url.c_str(), "", &t, un),
              SOAP_OK);
}

namespace {

// One DIME record: flags MB/ME, type format (0x10 media type, 0x20 absolute URI), id, type and
// data, each padded to four bytes.
std::string dimeRecord(bool first, bool last, int typeFormat, const std::string& id,
                       const std::string& type, const std::string& data) {
    std::string r;
    r += static_cast<char>(0x08 | (first ? 0x04 : 0) | (last ? 0x02 : 0));
    r += static_cast<char>(typeFormat);
    auto be16 = [&](std::size_t v) {
        r += static_cast<char>((v >> 8) & 0xFF);
        r += static_cast<char>(v & 0xFF);
    };
    be16(0);
    be16(id.size());
    be16(type.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        r += static_cast<char>((data.size() >> shift) & 0xFF);
    auto padded = [&](const std::string& s) {
        r += s;
        r.append((4 - s.size() % 4) % 4, '\0');
    };
    padded(id);
    padded(type);
    padded(data);
    return r;
}

} // namespace

TEST_F(SoapBinding, DIMEAttachmentBindsToItsReference) {
    const std::string ticketBytes = "<SessionTicket GUID=\"d1m3\"/>";
    const std::string message =
        dimeRecord(true, false, 0x20, "", "http://schemas.xmlsoap.org/soap/envelope/",
                   envelope("<impl:logonMDSResponse><logonMDSReturn href=\"cid:ticket\"/>"
                            "</impl:logonMDSResponse>")) +
        dimeRecord(false, true, 0x10, "cid:ticket", "application/octet-stream", ticketBytes);
    stub.answer(message, 200, "application/dime");
    MDS::impl__logonMDSResponse out;
    MDS::xsd__base64Binary info = ticket();
    ASSERT_EQ(MDS::soap_call_impl__logonMDS(ctx(), stub.url().c_str(), "", &info, (char*)"u",
                                            (char*)"p", out),
              SOAP_OK)
        << ctx()->error;
    ASSERT_TRUE(out.logonMDSReturn && out.logonMDSReturn->__ptr);
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(out.logonMDSReturn->__ptr), out.logonMDSReturn->__size),
        ticketBytes);
}

TEST_F(SoapBinding, UnknownElementsAreTracedAtTestLevel) {
    stub.answer(envelope("<impl:getVersionResponse><r xsi:type=\"xsd:int\">7</r><extra><deep/>"
                         "</extra></impl:getVersionResponse>"));
    MDS::impl__getVersionResponse v;
    {
        fptest::TraceRecorder trace{DBG::DEFAULT_LEVEL_MASK | DBG::LEVEL_TEST};
        ASSERT_EQ(MDS::soap_call_impl__getVersion(ctx(), stub.url().c_str(), "", v), SOAP_OK);
        EXPECT_EQ(v.getVersionReturn, 7);
        EXPECT_EQ(trace.count(L"TEST: Unknown element 'extra' (level="), 1u);
        EXPECT_EQ(trace.count(L"TEST: IGNORING element 'extra"), 1u);
    }
    fptest::TraceRecorder quiet;
    ASSERT_EQ(MDS::soap_call_impl__getVersion(ctx(), stub.url().c_str(), "", v), SOAP_OK);
    EXPECT_EQ(quiet.count(L"TEST:"), 0u);
}

TEST_F(SoapBinding, InstantiationsAndIdsAreTracedAtTestLevel) {
    const std::string body = "<impl:getByIDResponse><getByIDReturn href=\"#_1\"/>"
                             "</impl:getByIDResponse><id id=\"_1\" xsi:type=\"impl:XMLData\">" +
                             std::string(kXMLData) + "</id>";
    MDS::impl__getByIDResponse out;
    {
        fptest::TraceRecorder trace{DBG::DEFAULT_LEVEL_MASK | DBG::LEVEL_TEST};
        stub.answer(envelope(body));
        ASSERT_EQ(getByID(out), SOAP_OK) << ctx()->error;
        EXPECT_EQ(content(out.getByIDReturn), "<B/>");
        EXPECT_GE(trace.count(L"TEST: soap_instantiate_impl__XMLData(-1, impl:XMLData, )"), 1u);
        // The reference enters the id before the value it names is read.
        EXPECT_EQ(trace.count(L"TEST: Class id enter id='#_1' t="), 1u);
        EXPECT_GE(trace.count(L"type='impl:XMLData' arrayType=''"), 1u);

        // The management binding: every class but the debug-level answer.
        const std::size_t before = trace.count(L"TEST: soap_instantiate_");
        soap* s = ctx();
        ASSERT_TRUE(MDSManagement::soap_instantiate_impl__getDebugLevelResponse(s, -1, nullptr,
                                                                                nullptr, nullptr));
        EXPECT_EQ(trace.count(L"TEST: soap_instantiate_"), before);
        ASSERT_TRUE(MDSManagement::soap_instantiate_impl__lockServerResponse(s, -1, nullptr,
                                                                             nullptr, nullptr));
        EXPECT_EQ(trace.count(L"TEST: soap_instantiate_impl__lockServerResponse(-1, , )"), 1u);
    }
    // With TEST off no record is made.
    fptest::TraceRecorder quiet;
    stub.answer(envelope(body));
    ASSERT_EQ(getByID(out), SOAP_OK) << ctx()->error;
    EXPECT_EQ(quiet.count(L"TEST:"), 0u);
}
