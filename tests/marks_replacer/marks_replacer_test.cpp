/*
 * Sets up a MarksReplacer and calls its set-up, reset and lookup methods directly, without opening
 * a PDF. The results are read from return codes, from the object's own members and from captured
 * trace lines; a TraceCapture has to exist before the call whose lines it counts. The set-up tests
 * show in which order the arguments are handled and which stored values survive a failed call.
 * Each test builds its own objects, so the tests share no state and can run in any order. The last
 * test covers FileString, the text class with a narrow UTF-8 copy.
 */
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "color/s_color.h"
#include "jobticket/support/trace_capture.h"
#include "marks_replacer/file_string.h"
#include "support/test_support.h"

namespace {

// One call of init and its expected outcome. The flags come in pairs: one says whether an argument
// is given and the other whether its folder exists. A folder that is not given is passed as null,
// whatever its second flag says. A null message goes with XMR_OK.
struct InitCase {
    const char* label;
    bool normalizer, normalizerExists, tempGiven, tempExists, dynamicMarks, startEngine;
    int code;
    const wchar_t* message;
};

} // namespace

TEST(MarksReplacer, InitChecksItsArgumentsInOrder) {
    fptest::TempDir dir;
    const std::string temp = dir.path().string();
    const std::string missing = (dir.path() / "missing").string();
    const std::string marks = (dir / "DynamicMarks.xml").string();
    fptest::writeFile(marks, "<DynamicMarks><Xml_JobName Variable=\"$[job]\"/></DynamicMarks>");
    // Each failing row has just one cause, so its code shows which step stopped init. The last row
    // gets through all the path checks and ends at the start of the PDF engine, which is expected
    // to fail in this test.
    const InitCase cases[] = {
        {"plain", false, false, true, true, false, false, XMR_OK, nullptr},
        {"all set-up", true, true, true, true, true, false, XMR_OK, nullptr},
        {"no temp", false, false, false, false, false, false, XMR_ARGUMENT_MISSING,
         L"no temp directory given"},
        {"temp missing", false, false, true, false, false, false, XMR_DIRECTORY_NOT_ACCESSIBLE,
         L" is not accessible!"},
        {"normalizer missing", true, false, true, true, false, false,
         XMR_DIRECTORY_NOT_ACCESSIBLE, L"setting of Normalizer resource path failed, path = "},
        {"engine", true, true, true, true, true, true, XMR_PDF_ENGINE,
         L"Unable to initialize PDF library!"},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.label);
        jttest::TraceCapture trace;
        MarksReplacer mr;
        // The missing path lies inside the existing temporary folder and is never created.
        const std::string normalizer = c.normalizerExists ? temp : missing;
        const std::string tempDir = c.tempExists ? temp : missing;
        const int rc = mr.init(c.normalizer ? normalizer.c_str() : nullptr, "/fonts/roman",
                               c.tempGiven ? tempDir.c_str() : nullptr, "Tovanex Imposition Editor",
                               "Imposition Engine", c.dynamicMarks ? marks.c_str() : nullptr,
                               c.startEngine ? MarksReplacer::EngineStart::Asked
                                             : MarksReplacer::EngineStart::Skipped);
        EXPECT_EQ(rc, c.code);
        // A failed normalizer folder ends init before the later steps.
        const bool pastFirstStep = !c.normalizer || c.normalizerExists;
        // The font path and the creator are stored before the temp folder is checked. In the rows
        // "no temp" and "temp missing" init fails, yet both values are already set.
        EXPECT_EQ(mr.m_romanFontPath, pastFirstStep ? "/fonts/roman" : "");
        EXPECT_EQ(mr.m_creator, pastFirstStep ? "Tovanex Imposition Editor" : "");
        EXPECT_FALSE(mr.m_engineStarted);
        if (c.code == XMR_OK) {
            EXPECT_EQ(mr.m_tempDir, temp);
            EXPECT_FALSE(trace.has(L"initializing MarksReplacer failed"));
        } else {
            // A failure leaves two error lines: one naming the cause and a closing one with the
            // code.
            EXPECT_EQ(trace.count(c.message, L"ERROR"), 1) << trace.all();
            EXPECT_EQ(trace.count(L"initializing MarksReplacer failed, err = " +
                                      std::to_wstring(c.code),
                                  L"ERROR"),
                      1);
        }
        // This also covers the row "engine": the dynamic marks are read before the engine is
        // started, so the root is there although init fails.
        if (c.dynamicMarks && c.normalizerExists) {
            EXPECT_FALSE(mr.m_dynamicMarksRoot.isNull());
        }
    }
}

TEST(MarksReplacer, SecondInitReplacesCreatorAndProducerAndLongPathsFit) {
    fptest::TempDir dir;
    // Longer than the 1023 characters the original buffers held.
    const std::string deep = (dir.path() / std::string(200, 'a') / std::string(200, 'b') /
                              std::string(200, 'c') / std::string(200, 'd') /
                              std::string(200, 'e') / std::string(200, 'f'))
                                 .string();
    std::filesystem::create_directories(deep);
    MarksReplacer mr;
    ASSERT_EQ(mr.init(deep.c_str(), deep.c_str(), deep.c_str(), "A", "B", nullptr,
                      MarksReplacer::EngineStart::Skipped),
              0);
    EXPECT_EQ(mr.m_normalizerResPath, deep);
    EXPECT_EQ(mr.m_tempDir, deep);
    // Null does not mean the same for all arguments in a second call: the font path keeps its
    // earlier value, while the creator becomes empty.
    ASSERT_EQ(mr.init(nullptr, nullptr, deep.c_str(), nullptr, "C", nullptr,
                      MarksReplacer::EngineStart::Skipped),
              0);
    EXPECT_EQ(mr.m_creator, "");
    EXPECT_EQ(mr.m_producer, "C");
    EXPECT_EQ(mr.m_romanFontPath, deep); // not given: kept
}

TEST(MarksReplacer, SetNormalizerWithoutPathKeepsTheStoredOne) {
    fptest::TempDir dir;
    MarksReplacer mr;
    ASSERT_EQ(mr.setNormalizerResPathName(dir.path().c_str()), 0);
    // The two failures have different codes, for no argument and for a folder that does not exist.
    // Neither may touch the path stored by the first call.
    EXPECT_EQ(mr.setNormalizerResPathName(nullptr), XMR_ARGUMENT_MISSING);
    EXPECT_EQ(mr.setNormalizerResPathName((dir / "none").c_str()), XMR_DIRECTORY_NOT_ACCESSIBLE);
    EXPECT_EQ(mr.m_normalizerResPath, dir.path().string());
}

// A file can end in three ways. A readable DynamicMarks document replaces the root, a file that
// cannot be opened or parsed leaves the earlier root in place, and a well-formed document with
// another root clears it.
TEST(MarksReplacer, DynamicMarksFileResults) {
    fptest::TempDir dir;
    const auto write = [&](const char* name, const char* text) {
        fptest::writeFile(dir / name, text);
        return (dir / name).string();
    };
    const std::string good = write("good.xml", "<DynamicMarks><Xml_JobName Variable=\"$[a]\"/>"
                                               "</DynamicMarks>");
    const std::string good2 = write("good2.xml", "<DynamicMarks><Xml_Sheet/></DynamicMarks>");
    const std::string broken = write("broken.xml", "<DynamicMarks><Xml_JobName></DynamicMarks>");
    const std::string other = write("other.xml", "<Marks/>");
    // The local name is right, but the prefix makes it a different root for this check.
    const std::string prefixed =
        write("prefixed.xml", "<k:DynamicMarks xmlns:k=\"urn:k\"/>");
    const std::string doctype = write(
        "doctype.xml", "<!DOCTYPE DynamicMarks [<!ENTITY x SYSTEM \"/etc/passwd\">]>"
                       "<DynamicMarks a=\"&x;\"/>");
    // A folder with the name of an XML file exists but cannot be read as one, and gives the same
    // code as a missing file.
    std::filesystem::create_directory(dir / "folder.xml");

    MarksReplacer mr;
    jttest::TraceCapture trace;
    EXPECT_EQ(mr.setDynamicMarksXML(nullptr), XMR_ARGUMENT_MISSING);
    ASSERT_EQ(mr.setDynamicMarksXML(good.c_str()), XMR_OK);
    // Kept to show after each failed load that the root is still this element.
    const JDF::KElement first = mr.m_dynamicMarksRoot;
    EXPECT_EQ(first.GetElement(u"Xml_JobName").GetAttribute(u"Variable"), "$[a]");

    // Unreadable, missing and unparsable files keep the earlier root.
    struct Case {
        std::string path;
        int code;
    } keep[] = {{(dir / "none.xml").string(), XMR_FILE_MISSING},
                {(dir / "folder.xml").string(), XMR_FILE_MISSING},
                {broken, XMR_DYNAMIC_MARKS_FILE},
                {doctype, XMR_DYNAMIC_MARKS_FILE}};
    for (const Case& c : keep) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mr.setDynamicMarksXML(c.path.c_str()), c.code);
        EXPECT_TRUE(mr.m_dynamicMarksRoot == first);
    }
    // The two lines come from none.xml and folder.xml. The files that could be opened but not
    // parsed do not add to this count.
    EXPECT_EQ(trace.count(L"Unable to open file: " + std::wstring(L"") , L"ERROR"), 2);

    ASSERT_EQ(mr.setDynamicMarksXML(good2.c_str()), XMR_OK);
    // Xml_Sheet occurs only in the second file, so finding it proves that the root was exchanged.
    EXPECT_FALSE(mr.m_dynamicMarksRoot.GetElement(u"Xml_Sheet").isNull());

    // Another root (also a prefixed one) leaves no dynamic marks at all.
    for (const std::string& path : {other, prefixed}) {
        SCOPED_TRACE(path);
        // Loaded again for each path, so that there is a root that the failing call can clear.
        ASSERT_EQ(mr.setDynamicMarksXML(good.c_str()), XMR_OK);
        EXPECT_EQ(mr.setDynamicMarksXML(path.c_str()), XMR_DYNAMIC_MARKS_FILE);
        EXPECT_TRUE(mr.m_dynamicMarksRoot.isNull());
        // The document goes together with its root, so neither is left without the other.
        EXPECT_EQ(mr.m_dynamicMarksDoc, nullptr);
    }
    EXPECT_EQ(trace.count(L"does not contain a 'DynamicMarks' element!", L"ERROR"), 2);
}

TEST(MarksReplacer, ResetSetsJobValuesBackAndKeepsTheSetUp) {
    fptest::TempDir dir;
    MarksReplacer mr;
    ASSERT_EQ(mr.init(nullptr, "/f", dir.path().c_str(), "c", "p", nullptr,
                      MarksReplacer::EngineStart::Skipped),
              0);
    // Each job value is set to something other than its default, as a reset that missed one would
    // not be noticed otherwise. That is why m_useBlankPages is set to false: its default is true.
    mr.m_transparencyPolicy = u"Error";
    mr.m_marksDotArea = 12;
    mr.m_pageClipLineWidth = 3;
    mr.m_pageClipDashed = 0;
    mr.m_pageSize = {100, 200};
    mr.m_offsetBack = {1, 2};
    mr.m_productName = u"Job";
    mr.m_surfaceIDList = u"a,b,";
    mr.m_paperGrade = 3;
    mr.m_variants = {u"", u"V1"};
    mr.m_placedOnSheet = 4;
    mr.m_previewMode = true;
    mr.m_sourceJobFlag = true;
    mr.m_useBlankPages = false;
    mr.m_colorMarkSummary = true;
    mr.m_processInksUsed = {true, false, true, false};
    mr.m_imageResolution = 300;
    mr.resetParams();
    EXPECT_EQ(mr.m_transparencyPolicy, "OK");
    EXPECT_EQ(mr.m_marksDotArea, -1);
    // The exact comparison works because 0.2 is assigned and not calculated.
    EXPECT_EQ(mr.m_pageClipLineWidth, 0.2);
    EXPECT_EQ(mr.m_pageClipDashed, 2.0);
    EXPECT_EQ(mr.m_pageSize, (std::array<double, 2>{-1, -1}));
    EXPECT_EQ(mr.m_offsetBack, (std::array<double, 2>{0, 0}));
    EXPECT_TRUE(mr.m_productName.empty() && mr.m_surfaceIDList.empty());
    EXPECT_EQ(mr.m_paperGrade, 0);
    EXPECT_TRUE(mr.m_variants.empty());
    EXPECT_EQ(mr.m_placedOnSheet, 0);
    EXPECT_FALSE(mr.m_previewMode || mr.m_sourceJobFlag || mr.m_colorMarkSummary);
    EXPECT_TRUE(mr.m_useBlankPages);
    EXPECT_EQ(mr.m_imageResolution, 0);
    // Kept: set-up values and the process inks of the placed content.
    EXPECT_EQ(mr.m_tempDir, dir.path().string());
    EXPECT_EQ(mr.m_romanFontPath, "/f");
    EXPECT_EQ(mr.m_creator, "c");
    EXPECT_EQ(mr.m_processInksUsed, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(mr.m_colorTable.getCapacity(), MarksReplacer::kInkCapacity);
}

namespace {

// The ink is given its output and alias before it is added, because the move hands it over to the
// table and leaves the local pointer empty. An output of 0 stands for a separate ink in the cases
// below.
void addInk(SColTable& table, const char* name, int output, const char* alias = nullptr) {
    auto ink = std::make_unique<SColor>(name, kColorNormal, 0, nullptr, 0.5);
    ink->setOutput(output);
    if (alias)
        ink->setAlias(alias);
    table.add(std::move(ink));
}

} // namespace

TEST(MarksReplacer, ProofColorMarkNeedsSixQualifyingSeparateInksOfAProof) {
    // Six inks must be left after those that do not count are taken away. "one processed", "proof
    // colour does not count" and "aliased does not count" each list six and keep five, so the
    // answer is false. The row with seven inks loses one to its alias and still has six. The
    // sequence must be a proof or an imposed print: ImpositionOutput fails even with seven inks.
    // The summary flag overrides both conditions, even for a PagePrint with no inks.
    struct Case {
        const char* label;
        const char* sequence;
        bool summary;
        std::vector<std::pair<const char*, int>> inks; // name, output
        // The ink of this name is given the alias "Other"; null means that no ink has one.
        const char* aliasedName;
        bool expected;
    } cases[] = {
        {"summary forces", "PagePrint", true, {}, nullptr, true},
        {"other sequence", "ImpositionOutput", false,
         {{"C", 0}, {"M", 0}, {"Y", 0}, {"K", 0}, {"S1", 0}, {"S2", 0}, {"S3", 0}}, nullptr,
         false},
        {"five inks", "ImpositionProof", false,
         {{"C", 0}, {"M", 0}, {"Y", 0}, {"K", 0}, {"S1", 0}}, nullptr, false},
        {"six separate", "ImposedPrint", false,
         {{"C", 0}, {"M", 0}, {"Y", 0}, {"K", 0}, {"S1", 0}, {"S2", 0}}, nullptr, true},
        {"one processed", "ImpositionProof", false,
         {{"C", 0}, {"M", 0}, {"Y", 0}, {"K", 0}, {"S1", 0}, {"S2", kOutputProcess}}, nullptr,
         false},
        {"proof colour does not count", "ImpositionProof", false,
         {{"C", 0}, {"M", 0}, {"Y", 0}, {"K", 0}, {"S1", 0}, {"ProofColor", 0}}, nullptr, false},
        {"aliased does not count", "ImpositionProof", false,
         {{"C", 0}, {"M", 0}, {"Y", 0}, {"K", 0}, {"S1", 0}, {"S2", 0}}, "S2", false},
        {"seven with one aliased", "ImpositionProof", false,
         {{"C", 0}, {"M", 0}, {"Y", 0}, {"K", 0}, {"S1", 0}, {"S2", 0}, {"S3", 0}}, "S2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarksReplacer mr;
        mr.m_sequenceType = c.sequence;
        mr.m_colorMarkSummary = c.summary;
        // The null test comes first, as a std::string must not be built from or compared with a
        // null pointer. Comparing as strings looks at the text and not at the addresses of the
        // literals.
        for (const auto& [name, output] : c.inks)
            addInk(mr.m_colorTable, name, output,
                   c.aliasedName && std::string(name) == c.aliasedName ? "Other" : nullptr);
        EXPECT_EQ(mr.useProofColorMark(), c.expected);
    }
}

TEST(MarksReplacer, MessagesComeFromTheCallbackInTheJobsLanguage) {
    MarksReplacer mr;
    // Without a callback the second argument comes back as the text.
    EXPECT_EQ(mr.getMessageText(u"Front", u"Front"), "Front");
    struct Seen {
        JDF::WString language;
    } seen;
    // The lambda captures nothing, so what it sees goes out through the data pointer. seen must
    // therefore exist as long as messages are asked for.
    mr.setGetMessageCallback(
        [](const JDF::WString& id, JDF::WString& message, const JDF::WString& language,
           void* data) {
            static_cast<Seen*>(data)->language = language;
            if (id != "Front")
                return false;
            message = u"Vorderseite";
            return true;
        },
        &seen);
    mr.m_naturalLang = u"deu";
    EXPECT_EQ(mr.getMessageText(u"Front", u"Front"), "Vorderseite");
    EXPECT_EQ(seen.language, "deu");
    // The callback returns false for this id, which leads to the default text. Id and default
    // differ here, so the result shows which of the two is returned.
    EXPECT_EQ(mr.getMessageText(u"Back", u"Back side"), "Back side");
}

TEST(MarksReplacer, UrlToPathReportsAMissingMapping) {
    MarksReplacer mr;
    jttest::TraceCapture trace;
    JDF::WString path;
    // No callback is set yet, and this counts as a missing mapping just like a callback that
    // refuses the URL. Together with the http URL below that makes the two error lines.
    EXPECT_FALSE(mr.urlToPath(u"file:///a.pdf", path));
    mr.setURL2PathCallback(
        [](const JDF::WString& url, JDF::WString& out, void*) {
            out = url.substr(7);
            return url.startsWith(u"file://");
        },
        nullptr);
    EXPECT_TRUE(mr.urlToPath(u"file:///a.pdf", path));
    EXPECT_EQ(path, "/a.pdf");
    EXPECT_FALSE(mr.urlToPath(u"http://x/a.pdf", path));
    EXPECT_EQ(trace.count(L"No URL2Path mapping!", L"ERROR"), 2);
}

TEST(FileString, NarrowCopyIsUtf8AndLoneSurrogatesTakeTheReplacement) {
    FileString s(JDF::WString(u"Bogen_\u00e4\u6f22"));
    // The two characters outside ASCII become two and three bytes: U+00E4 is C3 A4 and U+6F22 is
    // E6 BC A2.
    EXPECT_STREQ(s.narrow(), "Bogen_\xc3\xa4\xe6\xbc\xa2");
    EXPECT_EQ(s.replacementChar(), '_');
    // The b between the high and the low surrogate keeps them from forming a pair, so each is
    // replaced on its own: a_b_.
    FileString odd(JDF::WString(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}));
    EXPECT_STREQ(odd.narrow(), "a_b_");
    // A narrow copy has been made already; the next call must use the new character and not return
    // the earlier text.
    odd.setReplacementChar('#');
    EXPECT_STREQ(odd.narrow(), "a#b#");
    // A text changed through the base class is seen by the next narrow copy.
    s.append(u"x");
    // The last hex escape ends before the x, which is no hex digit, so the appended letter is a
    // character of its own.
    EXPECT_STREQ(s.narrow(), "Bogen_\xc3\xa4\xe6\xbc\xa2x");
    // The copy has to take over the replacement character along with the text; with the default it
    // would give a_b_.
    const FileString copy(odd);
    EXPECT_STREQ(copy.narrow(), "a#b#");
}
