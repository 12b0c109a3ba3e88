// Job tickets as order systems write them, not as the editor does: another prefix for the JDF
// namespace, xsi attributes, partitioned resources with Part elements in their links, links
// with CombinedProcessIndex, a process node whose links name resources of an ancestor node,
// numbers written with the MIS's habits, and the layout as a StrippingParams with a
// BinderySignature. Each is imposed as the same ticket in the plain form is (the same words at
// the same places, pdftotext -bbox; the same sheets, pdfinfo -box), or refused naming what is
// wrong, before a sheet is written. xmllint reads every ticket here as well-formed XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/job_res_std.h"
#include "imposition/impo_data_sets.h"
#include "infra/dbg_client.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

const char* const kJdfNs = "http://www.CIP4.org/JDFSchema_1_1";
// The namespace of the editor's own extensions, as its tickets bind it to "KVX".
const char* const kKvxNs = "http://www.korvantis.com/schema/KVX";

// The parts of a ticket: the root's attributes and children, written with a prefix P for the
// JDF namespace ("" for the default namespace). $P stands for "P:" (or nothing), $URL for the
// content file's URL.
std::string ticketText(const std::string& prefix, const std::string& rootAttrs,
                       const std::string& body, const std::string& url) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<$PJDF xmlns" +
                       (prefix.empty() ? std::string() : ":" + prefix) + "=\"" + kJdfNs + "\" " +
                       rootAttrs + ">\n" + body + "</$PJDF>\n";
    const std::string p = prefix.empty() ? "" : prefix + ":";
    text = std::regex_replace(text, std::regex("\\$P"), p);
    return std::regex_replace(text, std::regex("\\$URL"), url);
}

const char* const kRoot =
    "ID=\"n0\" Version=\"1.3\" Status=\"Ready\" JobID=\"H1\" Type=\"Combined\" "
    "Types=\"LayoutPreparation Imposition\"";

// The content RunList of eight pages.
const char* const kRunList =
    "<$PRunList ID=\"r3\" Class=\"Parameter\" Status=\"Available\" Pages=\"0~7\" "
    "LogicalPage=\"0\" NPage=\"8\"><$PLayoutElement><$PFileSpec URL=\"$URL\" "
    "MimeType=\"application/pdf\"/></$PLayoutElement></$PRunList>\n";

// Two-up perfect-bound work on a 1300 x 950 pt sheet, as the plain ticket has it.
std::string plainBody(const std::string& prepAttrs = "NumberUp=\"2 1\"",
                      const std::string& media = "Dimension=\"1300 950\"",
                      const std::string& linkExtra = "") {
    return "<$PResourcePool>\n"
           "<$PLayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
           "PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\" " +
           prepAttrs +
           "/>\n"
           "<$PMedia ID=\"r2\" Class=\"Consumable\" Status=\"Available\" " +
           media + "/>\n" + kRunList +
           "</$PResourcePool>\n<$PResourceLinkPool>\n"
           "<$PLayoutPreparationParamsLink rRef=\"r1\" Usage=\"Input\"" +
           linkExtra + "/>\n<$PMediaLink rRef=\"r2\" Usage=\"Input\"" + linkExtra +
           "/>\n<$PRunListLink rRef=\"r3\" Usage=\"Input\" ProcessUsage=\"Document\"" + linkExtra +
           "/>\n</$PResourceLinkPool>\n";
}

// The second job: the plain job with the information line at the top of the sheet carrying a
// comment and the pages shifted by the signature's margin, written with the extension prefix
// E ("KVX", or another one the root binds), the marks and the shift either on the one
// LayoutPreparationParams or, partitioned, on its outer partition ($E stands for "E:"; dflt
// puts the MarkParams element in the extension namespace by a default namespace instead).
std::string marksBody(const std::string& e, bool partitioned, bool dflt = false) {
    const std::string p = e + ":";
    const std::string markParams = dflt ? "<MarkParams xmlns=\"" + std::string(kKvxNs) + "\" " + p +
                                              "Type=\"JobField\" " + p + "Mode=\"Top\" " + p +
                                              "UserText=\"MISNOTE\"/>"
                                        : "<" + p + "MarkParams " + p + "Type=\"JobField\" " + p +
                                              "Mode=\"Top\" " + p + "UserText=\"MISNOTE\"/>";
    const std::string shared =
        markParams + "<$PImageShift ShiftFront=\"40 30\" PositionX=\"None\" PositionY=\"None\"/>";
    const std::string prep =
        std::string(
            "<$PLayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" ") +
        (partitioned ? "PartIDKeys=\"SignatureName\" " : "") +
        "PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\" FrontMarkList=\"JobField\"" +
        (partitioned ? ">" + shared +
                           "<$PLayoutPreparationParams SignatureName=\"Sig001\" NumberUp=\"2 1\"/>"
                     : " NumberUp=\"2 1\">" + shared) +
        "</$PLayoutPreparationParams>\n";
    return "<$PResourcePool>\n" + prep +
           "<$PMedia ID=\"r2\" Class=\"Consumable\" Status=\"Available\" Dimension=\"1300 "
           "950\"/>\n" +
           kRunList +
           "</$PResourcePool>\n<$PResourceLinkPool>\n<$PLayoutPreparationParamsLink rRef=\"r1\" "
           "Usage=\"Input\">" +
           (partitioned ? "<$PPart SignatureName=\"Sig001\"/>" : "") +
           "</$PLayoutPreparationParamsLink>\n<$PMediaLink rRef=\"r2\" Usage=\"Input\"/>\n"
           "<$PRunListLink rRef=\"r3\" Usage=\"Input\" ProcessUsage=\"Document\"/>\n"
           "</$PResourceLinkPool>\n";
}

// The root's attributes binding the extension namespace to prefix e.
std::string kvxRoot(const std::string& e) {
    return std::string(kRoot) + " xmlns:" + e + "=\"" + kKvxNs + "\"";
}

// What xmllint --xpath gives for the expression over the file, without the trailing newline.
std::string xpath(const fs::path& file, const std::string& expression) {
    std::string out = fptest::runProgram({"xmllint", "--xpath", expression, file.string()}).out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Where the edited job's values stand in a ticket: on the one LayoutPreparationParams, on a
// partition between the root and the leaf the job reads, or on that leaf itself.
enum class Stands { Resource, Middle, Leaf };

// The second job as the editing test writes it: the scheme, sides, mark list, creep, the
// information line's comment and the shift where `at` says, the NumberUp on the leaf, written
// with the extension prefix e; dflt puts the MarkParams element in the extension namespace by a
// default namespace.
std::string editBody(const std::string& e, Stands at, bool dflt = false) {
    const std::string p = e + ":";
    const std::string markAttrs =
        p + "Type=\"JobField\" " + p + "Mode=\"Top\" " + p + "UserText=\"MISNOTE\"";
    const std::string marks =
        dflt ? "<MarkParams xmlns=\"" + std::string(kKvxNs) + "\" " + markAttrs + "/>"
             : "<" + p + "MarkParams " + markAttrs + "/>";
    const std::string stated = " PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\" "
                               "FrontMarkList=\"JobField\" HorizontalCreep=\"0\" "
                               "CreepValue=\"1 0\"";
    const std::string values = marks + "<$PImageShift ShiftFront=\"40 30\" PositionX=\"None\" "
                                       "PositionY=\"None\"/>";
    const std::string open = "<$PLayoutPreparationParams ID=\"r1\" Class=\"Parameter\" "
                             "Status=\"Available\"";
    std::string prep, part;
    switch (at) {
    case Stands::Resource:
        prep = open + stated + " NumberUp=\"2 1\">" + values;
        break;
    case Stands::Middle:
        prep = open +
               " PartIDKeys=\"SignatureName SheetName\"><$PLayoutPreparationParams "
               "SignatureName=\"Sig001\"" +
               stated + ">" + values +
               "<$PLayoutPreparationParams SheetName=\"S1\" NumberUp=\"2 1\"/>"
               "</$PLayoutPreparationParams>";
        part = "<$PPart SignatureName=\"Sig001\" SheetName=\"S1\"/>";
        break;
    case Stands::Leaf:
        prep = open +
               " PartIDKeys=\"SignatureName\"><$PLayoutPreparationParams SignatureName=\"Sig001\"" +
               stated + " NumberUp=\"2 1\">" + values + "</$PLayoutPreparationParams>";
        part = "<$PPart SignatureName=\"Sig001\"/>";
        break;
    }
    return "<$PResourcePool>\n" + prep +
           "</$PLayoutPreparationParams>\n"
           "<$PMedia ID=\"r2\" Class=\"Consumable\" Status=\"Available\" Dimension=\"1300 "
           "950\"/>\n" +
           kRunList +
           "</$PResourcePool>\n<$PResourceLinkPool>\n<$PLayoutPreparationParamsLink rRef=\"r1\" "
           "Usage=\"Input\">" +
           part +
           "</$PLayoutPreparationParamsLink>\n<$PMediaLink rRef=\"r2\" Usage=\"Input\"/>\n"
           "<$PRunListLink rRef=\"r3\" Usage=\"Input\" ProcessUsage=\"Document\"/>\n"
           "</$PResourceLinkPool>\n";
}

class MisTickets : public EditorEnvironment {
protected:
    void SetUp() override {
        EditorEnvironment::SetUp();
        pdf_ = dir_.path() / "Book.pdf";
        impotest::makeNumberedPdf(pdf_, 8);
        url_ = "file://" + pdf_.string();
    }

    struct Outcome {
        bool opened = false, ok = false;
        std::wstring message;
        std::vector<fs::path> files;
    };

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path folder = dir_.path() / name;
        fs::create_directories(folder);
        fptest::writeFile(folder / "T.jdf", text);
        const auto lint = fptest::runProgram({"xmllint", "--noout", (folder / "T.jdf").string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.out << "\n" << text;
        return folder / "T.jdf";
    }

    Outcome run(const fs::path& t) {
        Outcome out;
        try {
            JobResStd job({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
            out.opened = true;
            auto content = impotest::openContent(job, true);
            impotest::Submitted s = impotest::submitJob(job, *content, t.parent_path() / "out");
            out.ok = s.ok;
            out.message = s.error;
            out.files = s.files;
        } catch (const IVException& e) {
            WStringAssignMultiByte(out.message, e.getText());
        }
        return out;
    }

    // The words of each sheet with their places, rounded to a tenth of a point; the date and
    // time of the information line left out.
    static std::vector<std::vector<std::string>> placed(const fs::path& pdf) {
        std::vector<std::vector<std::string>> out;
        for (const auto& page : impotest::wordsPerPage(pdf)) {
            out.emplace_back();
            for (const impotest::Word& w : page)
                // The information line's date and time follow the clock, not the ticket.
                if (!std::regex_match(w.text,
                                      std::regex("[0-9]{2}[/.:-][0-9]{2}([/.-][0-9]{2,4})?")))
                    out.back().push_back(w.text + "@" + std::to_string(int(w.x * 10 + 0.5)) + "," +
                                         std::to_string(int(w.y * 10 + 0.5)));
        }
        return out;
    }

    fs::path pdf_;
    std::string url_;
};

} // namespace

// Each ticket asks for the plain ticket's job. The prefixed one once found no RunList, the
// partitioned ones came out one-sided in sequence on the press's default sheet, the stripping
// one whose BinderySignatureRef stands in an enclosing partition placed one page per sheet.
TEST_F(MisTickets, OrderSystemsTicketsGiveThePlainTicketsSheets) {
    struct Case {
        const char* what;
        std::string prefix, root, body;
        const char* refusal = nullptr; // null: the plain ticket's sheets
        // Which plain ticket: its first case, which gives the sheets the others must give.
        int job = 0;
    } cases[] = {
        {"plain", "", kRoot, plainBody()},
        {"prefix jdf", "jdf", kRoot, plainBody()},
        {"xsi", "",
         std::string(kRoot) + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xsi:schemaLocation=\"http://www.CIP4.org/JDFSchema_1_1 JDF.xsd\"",
         std::regex_replace(plainBody(), std::regex("Class=\"Parameter\""),
                            "Class=\"Parameter\" xsi:type=\"LayoutPreparationParams\"")},
        {"CombinedProcessIndex", "", kRoot,
         plainBody("NumberUp=\"2 1\"", "Dimension=\"1300 950\"", " CombinedProcessIndex=\"0 1\"")},
        {"units decimals", "", kRoot,
         plainBody("NumberUp=\"2 1\"", "Dimension=\"1300.000 950.000\"")},
        {"units exponent", "", kRoot, plainBody("NumberUp=\"2 1\"", "Dimension=\"1.3E3 9.5e2\"")},
        {"units whitespace", "", kRoot,
         plainBody("NumberUp=\" 2  1 \"", "Dimension=\"1300&#9;950\n\"")},
        {"units comma", "", kRoot, plainBody("NumberUp=\"2 1\"", "Dimension=\"1300,5 950,0\""),
         "The job ticket's Media r2 has a Dimension of \"1300,5 950,0\" that cannot be read "
         "(not a number: \"1300,5\")"},
        {"units mm", "", kRoot, plainBody("NumberUp=\"2 1\"", "Dimension=\"458.6mm 335.1mm\""),
         "The job ticket's Media r2 has a Dimension of \"458.6mm 335.1mm\" that cannot be read "
         "(not a number: \"458.6mm\")"},
        {"NumberUp comma", "", kRoot, plainBody("NumberUp=\"2,1\""),
         "The job ticket's LayoutPreparationParams r1 has a NumberUp of \"2,1\" that cannot be "
         "read "
         "(not a number: \"2,1\")"},
        {"partitioned", "", kRoot,
         "<$PResourcePool>\n"
         "<$PLayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
         "PartIDKeys=\"SignatureName\" PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\">"
         "<$PLayoutPreparationParams SignatureName=\"Sig001\" NumberUp=\"2 1\"/>"
         "</$PLayoutPreparationParams>\n"
         "<$PMedia ID=\"r2\" Class=\"Consumable\" Status=\"Available\" "
         "PartIDKeys=\"SignatureName\">"
         "<$PMedia SignatureName=\"Sig001\" Dimension=\"1300 950\"/></$PMedia>\n" +
             std::string(kRunList) +
             "</$PResourcePool>\n<$PResourceLinkPool>\n"
             "<$PLayoutPreparationParamsLink rRef=\"r1\" Usage=\"Input\"><$PPart "
             "SignatureName=\"Sig001\"/></$PLayoutPreparationParamsLink>\n"
             "<$PMediaLink rRef=\"r2\" Usage=\"Input\"><$PPart "
             "SignatureName=\"Sig001\"/></$PMediaLink>\n"
             "<$PRunListLink rRef=\"r3\" Usage=\"Input\" "
             "ProcessUsage=\"Document\"/>\n</$PResourceLinkPool>\n"},
        {"partitioned prep only", "", kRoot,
         "<$PResourcePool>\n"
         "<$PLayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
         "PartIDKeys=\"SignatureName\" PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\">"
         "<$PLayoutPreparationParams SignatureName=\"Sig001\" NumberUp=\"2 1\"/>"
         "</$PLayoutPreparationParams>\n"
         "<$PMedia ID=\"r2\" Class=\"Consumable\" Status=\"Available\" Dimension=\"1300 950\"/>\n" +
             std::string(kRunList) +
             "</$PResourcePool>\n<$PResourceLinkPool>\n"
             "<$PLayoutPreparationParamsLink rRef=\"r1\" Usage=\"Input\"><$PPart "
             "SignatureName=\"Sig001\"/></$PLayoutPreparationParamsLink>\n"
             "<$PMediaLink rRef=\"r2\" Usage=\"Input\"/>\n"
             "<$PRunListLink rRef=\"r3\" Usage=\"Input\" "
             "ProcessUsage=\"Document\"/>\n</$PResourceLinkPool>\n"},
        {"ancestor", "",
         "ID=\"n0\" Version=\"1.3\" Status=\"Waiting\" JobID=\"H1\" Type=\"Product\"",
         "<$PResourcePool>\n"
         "<$PMedia ID=\"r2\" Class=\"Consumable\" Status=\"Available\" Dimension=\"1300 950\"/>\n" +
             std::string(kRunList) +
             "</$PResourcePool>\n"
             "<$PJDF ID=\"n1\" Status=\"Ready\" Type=\"Combined\" Types=\"LayoutPreparation "
             "Imposition\">\n"
             "<$PResourcePool>\n"
             "<$PLayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
             "PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\" NumberUp=\"2 1\"/>\n"
             "</$PResourcePool>\n<$PResourceLinkPool>\n"
             "<$PLayoutPreparationParamsLink rRef=\"r1\" Usage=\"Input\"/>\n<$PMediaLink "
             "rRef=\"r2\" Usage=\"Input\"/>\n"
             "<$PRunListLink rRef=\"r3\" Usage=\"Input\" "
             "ProcessUsage=\"Document\"/>\n</$PResourceLinkPool>\n"
             "</$PJDF>\n"},
        {"stripping", "",
         "ID=\"n0\" Version=\"1.3\" Status=\"Ready\" JobID=\"H1\" Type=\"Combined\" "
         "Types=\"Stripping Imposition\"",
         "<$PResourcePool>\n"
         "<$PBinderySignature ID=\"b1\" Class=\"Parameter\" Status=\"Available\" NumberUp=\"2 1\" "
         "BindingEdge=\"Left\"/>\n"
         "<$PStrippingParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
         "WorkStyle=\"Perfecting\" "
         "PartIDKeys=\"BinderySignatureName SheetName\">"
         "<$PStrippingParams BinderySignatureName=\"BS1\"><$PBinderySignatureRef rRef=\"b1\"/>"
         "<$PStrippingParams SheetName=\"S1\"><$PPosition RelativeBox=\"0 0 1 1\"/><$PMediaRef "
         "rRef=\"r2\"/></$PStrippingParams>"
         "</$PStrippingParams></$PStrippingParams>\n"
         "<$PMedia ID=\"r2\" Class=\"Consumable\" Status=\"Available\" Dimension=\"1300 950\"/>\n" +
             std::string(kRunList) +
             "</$PResourcePool>\n<$PResourceLinkPool>\n"
             "<$PStrippingParamsLink rRef=\"r1\" Usage=\"Input\"/>\n"
             "<$PRunListLink rRef=\"r3\" Usage=\"Input\" "
             "ProcessUsage=\"Document\"/>\n</$PResourceLinkPool>\n"},
        // Once the marks and the shift of the outer partition were lost, and the extension
        // elements under another prefix, or the default namespace, went unseen: no comment, no
        // shift.
        {"marks plain", "", kvxRoot("KVX"), marksBody("KVX", false), nullptr, 1},
        {"marks outer partition", "", kvxRoot("KVX"), marksBody("KVX", true), nullptr, 1},
        {"marks prefix k", "", kvxRoot("k"), marksBody("k", false), nullptr, 1},
        {"marks default namespace", "", kvxRoot("k"), marksBody("k", false, true), nullptr, 1},
        {"marks prefix k, jdf, outer partition", "jdf", kvxRoot("k"), marksBody("k", true), nullptr,
         1},
    };
    std::vector<std::vector<std::string>> plainWords[2];
    std::vector<std::vector<double>> plainBoxes[2];
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t =
            write("c" + std::to_string(i++), ticketText(c.prefix, c.root, c.body, url_));
        const Outcome o = run(t);
        if (c.refusal) {
            impotest::expectRefused(o.ok, o.message, c.refusal, o.files, t.parent_path() / "out");
            continue;
        }
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        // What the run writes beside the ticket is well-formed too.
        for (const auto& e : fs::recursive_directory_iterator(t.parent_path()))
            if (e.path().extension() == ".jdf" || e.path().extension() == ".xml") {
                const auto lint = fptest::runProgram({"xmllint", "--noout", e.path().string()});
                EXPECT_EQ(lint.exitCode, 0) << e.path() << "\n" << lint.out;
            }
        std::vector<std::vector<std::string>>& words = plainWords[c.job];
        std::vector<std::vector<double>>& boxes = plainBoxes[c.job];
        if (words.empty()) {
            words = placed(o.files[0]);
            boxes = impotest::mediaBoxes(o.files[0]);
            // Two-up perfect-bound on 1300 x 950: four sheet sides, the fold's pairs on each.
            ASSERT_EQ(words.size(), 4u);
            ASSERT_EQ(boxes.size(), 4u);
            EXPECT_EQ(boxes[0], (std::vector<double>{0, 0, 1300, 950}));
            if (c.job == 1) {
                // The comment stands on every sheet side, and the shift moves the pages off
                // the first job's places.
                for (const auto& side : words) {
                    const bool comment = std::any_of(side.begin(), side.end(), [](const auto& w) {
                        return w.rfind("MISNOTE@", 0) == 0;
                    });
                    EXPECT_TRUE(comment);
                }
                ASSERT_FALSE(plainWords[0].empty());
                for (size_t s = 0; s < words.size(); ++s)
                    for (const std::string& w : plainWords[0][s])
                        EXPECT_EQ(std::find(words[s].begin(), words[s].end(), w), words[s].end())
                            << w << " stands where the unshifted job has it";
            }
            continue;
        }
        EXPECT_EQ(placed(o.files[0]), words);
        EXPECT_EQ(impotest::mediaBoxes(o.files[0]), boxes);
    }
}

// A job opened from an order system's ticket as the editor opens it, its shift, creep, comment
// and information-line corner changed as the editor changes them, and the parameters written back
// into that ticket by the engine's writer: each ticket then imposes as the plain ticket edited
// the same way does (pdftotext -bbox, pdfinfo -box), and xmllint finds each edited value once,
// where it stood. The writer once wrote into the resource's root, so that the value of the
// partition the job reads stayed in force and every edit was lost.
TEST_F(MisTickets, EditsWrittenBackStandWhereTheTicketStatesThem) {
    struct Case {
        const char* what;
        std::string prefix, root, body;
        // The partitions that state the values and the NumberUp (their attributes as an XPath
        // step's predicate).
        const char* holder;
        const char* leaf;
    } cases[] = {
        {"plain", "", kvxRoot("KVX"), editBody("KVX", Stands::Resource), "[@ID='r1']",
         "[@ID='r1']"},
        {"middle partition", "", kvxRoot("KVX"), editBody("KVX", Stands::Middle),
         "[@SignatureName='Sig001']", "[@SheetName='S1']"},
        {"leaf", "", kvxRoot("KVX"), editBody("KVX", Stands::Leaf), "[@SignatureName='Sig001']",
         "[@SignatureName='Sig001']"},
        {"middle partition, prefix k, jdf", "jdf", kvxRoot("k"), editBody("k", Stands::Middle),
         "[@SignatureName='Sig001']", "[@SheetName='S1']"},
        {"leaf, default namespace", "", kvxRoot("k"), editBody("k", Stands::Leaf, true),
         "[@SignatureName='Sig001']", "[@SignatureName='Sig001']"},
    };
    std::vector<std::vector<std::string>> plainWords;
    std::vector<std::vector<double>> plainBoxes;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t =
            write("e" + std::to_string(i++), ticketText(c.prefix, c.root, c.body, url_));
        {
            JobResStd job({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
            ImpoLayoutParams& L = job.impoData.PrintLayout;
            ASSERT_EQ(L.Marks.InfoText.Content.jobCommentText, L"MISNOTE");
            ASSERT_EQ(L.signatureMargin[0], 40);
            ASSERT_EQ(L.creepValue, 1);
            L.creepValue = 2;
            L.signatureMargin[0] = 70;
            L.signatureMargin[1] = 50;
            L.Marks.InfoText.Content.jobCommentText = L"EDITNOTE";
            L.Marks.InfoText.positionCode = L"LL";
            RIRI::ImpoDataWriter writer;
            writer.put(OSPath(t.wstring()), &job.impoData, &job.jobData, nullptr,
                       {.useJDFWriter = true, .writeParameters = true});
        }
        const auto lint = fptest::runProgram({"xmllint", "--noout", t.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.out;
        // Each value once, on the partition that stated it.
        const std::string prep = "//*[local-name()='LayoutPreparationParams']";
        const std::string shift = "*[local-name()='ImageShift']";
        const std::string field =
            "*[local-name()='MarkParams'][@*[local-name()='Type']='JobField']";
        EXPECT_EQ(xpath(t, "count(//" + shift + ")"), "1");
        EXPECT_EQ(xpath(t, "string(" + prep + c.holder + "/" + shift + "/@ShiftFront)"), "70 50");
        EXPECT_EQ(xpath(t, "count(//" + field + ")"), "1");
        EXPECT_EQ(
            xpath(t, "string(" + prep + c.holder + "/" + field + "/@*[local-name()='UserText'])"),
            "EDITNOTE");
        EXPECT_EQ(xpath(t, "string(" + prep + c.holder + "/" + field + "/@*[local-name()='Mode'])"),
                  "Bottom");
        EXPECT_EQ(xpath(t, "string(" + prep + c.holder + "/@CreepValue)"), "2 0");
        // Every value the writer writes again once, where it stood: none went to the root
        // beside the partition's own.
        for (const char* name : {"PageDistributionScheme", "Sides", "FrontMarkList",
                                 "HorizontalCreep", "CreepValue", "NumberUp"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(xpath(t, "count(" + prep + "/@" + name + ")"), "1");
        }
        EXPECT_EQ(xpath(t, "count(" + prep + c.leaf + "/@NumberUp)"), "1");
        // No second copy of an extension attribute under the writer's own prefix.
        EXPECT_EQ(xpath(t, "count(//*[local-name()='MarkParams']/@*[local-name()='UserText'])"),
                  "1");
        {
            JobResStd again({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
            const ImpoLayoutParams& L = again.impoData.PrintLayout;
            EXPECT_EQ(L.signatureMargin[0], 70);
            EXPECT_EQ(L.signatureMargin[1], 50);
            EXPECT_EQ(L.Marks.InfoText.Content.jobCommentText, L"EDITNOTE");
            EXPECT_EQ(L.creepValue, 2);
        }
        const Outcome o = run(t);
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        const auto words = placed(o.files[0]);
        if (plainWords.empty()) {
            plainWords = words;
            plainBoxes = impotest::mediaBoxes(o.files[0]);
            ASSERT_EQ(plainWords.size(), 4u);
            for (const auto& side : plainWords) {
                const auto has = [&](const char* w) {
                    return std::any_of(side.begin(), side.end(),
                                       [&](const auto& s) { return s.rfind(w, 0) == 0; });
                };
                EXPECT_TRUE(has("EDITNOTE@"));
                EXPECT_FALSE(has("MISNOTE@"));
            }
            continue;
        }
        EXPECT_EQ(words, plainWords);
        EXPECT_EQ(impotest::mediaBoxes(o.files[0]), plainBoxes);
    }
}

namespace {

// An order system's ticket as it writes one for the prepress step: its comments, its GeneralID
// and an element of its own namespace on the root, its audit, NodeInfo and CustomerInfo, the
// prepress node with the partitioned LayoutPreparationParams (the values on the signature's
// partition, the NumberUp on the sheet's) and its Media, and the press node with resources of
// its own. $URL is the content file's URL.
const char* const kOrderTicket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- written by the order desk -->\n"
    "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:mis=\"urn:example:order-desk\" "
    "ID=\"n0\" Version=\"1.4\" Status=\"Waiting\" JobID=\"H1\" JobPartID=\"P0\" Type=\"Product\" "
    "DescriptiveName=\"Order 77\">\n"
    "<GeneralID IDUsage=\"OrderNumber\" IDValue=\"77\"/>\n"
    "<mis:Order mis:Number=\"77\" mis:Desk=\"North\"><mis:Note>rush</mis:Note></mis:Order>\n"
    "<AuditPool><Created ID=\"a1\" AgentName=\"OrderDesk\" AgentVersion=\"9.1\" "
    "TimeStamp=\"2026-12-01T10:00:00+01:00\"/></AuditPool>\n"
    "<ResourcePool>\n"
    "<NodeInfo ID=\"r4\" Class=\"Parameter\" Status=\"Available\" "
    "End=\"2026-12-05T18:00:00+01:00\" JobPriority=\"80\"/>\n"
    "<CustomerInfo ID=\"r5\" Class=\"Parameter\" Status=\"Available\" CustomerID=\"C-9\" "
    "CustomerJobName=\"Brochure\"><Contact ContactTypes=\"Customer\"><Person "
    "FamilyName=\"Moser\"/></Contact></CustomerInfo>\n"
    "<Media ID=\"r2\" Class=\"Consumable\" Status=\"Available\" Brand=\"Galaxy 115\" "
    "MediaType=\"Paper\" Weight=\"115\" Dimension=\"1300 950\"/>\n"
    "<RunList ID=\"r3\" Class=\"Parameter\" Status=\"Available\" Pages=\"0~7\" "
    "LogicalPage=\"0\" NPage=\"8\"><LayoutElement><FileSpec URL=\"$URL\" "
    "MimeType=\"application/pdf\"/></LayoutElement></RunList>\n"
    "</ResourcePool>\n"
    "<ResourceLinkPool><NodeInfoLink rRef=\"r4\" Usage=\"Input\"/><CustomerInfoLink rRef=\"r5\" "
    "Usage=\"Input\"/></ResourceLinkPool>\n"
    "<JDF ID=\"n1\" Status=\"Ready\" JobPartID=\"P1\" Type=\"Combined\" "
    "Types=\"LayoutPreparation Imposition\">\n"
    "<!-- prepress -->\n"
    "<ResourcePool>\n"
    "<LayoutPreparationParams ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
    "PartIDKeys=\"SignatureName SheetName\"><LayoutPreparationParams SignatureName=\"Sig001\" "
    "PageDistributionScheme=\"Perfect\" Sides=\"TwoSidedFlipY\"><ImageShift ShiftFront=\"40 30\" "
    "PositionX=\"None\" PositionY=\"None\"/><LayoutPreparationParams SheetName=\"S1\" "
    "NumberUp=\"2 1\"/></LayoutPreparationParams></LayoutPreparationParams>\n"
    "</ResourcePool>\n"
    "<ResourceLinkPool><LayoutPreparationParamsLink rRef=\"r1\" Usage=\"Input\"><Part "
    "SignatureName=\"Sig001\" SheetName=\"S1\"/></LayoutPreparationParamsLink><MediaLink "
    "rRef=\"r2\" Usage=\"Input\"/><RunListLink rRef=\"r3\" Usage=\"Input\" "
    "ProcessUsage=\"Document\"/></ResourceLinkPool>\n"
    "</JDF>\n"
    "<JDF ID=\"n2\" Status=\"Waiting\" JobPartID=\"P2\" Type=\"ConventionalPrinting\">\n"
    "<ResourcePool><ConventionalPrintingParams ID=\"r7\" Class=\"Parameter\" "
    "Status=\"Available\" WorkStyle=\"Perfecting\"/><Component ID=\"r8\" Class=\"Quantity\" "
    "Status=\"Unavailable\" Amount=\"5000\" ComponentType=\"Sheet\"/></ResourcePool>\n"
    "<ResourceLinkPool><ConventionalPrintingParamsLink rRef=\"r7\" Usage=\"Input\"/><MediaLink "
    "rRef=\"r2\" Usage=\"Input\"/><ComponentLink rRef=\"r8\" Usage=\"Output\"/>"
    "</ResourceLinkPool>\n"
    "</JDF>\n"
    "</JDF>\n";

// What of the order system's ticket the editor does not model, as XPath expressions over any
// namespace prefix, and the text xmllint gives for each.
std::vector<std::pair<std::string, std::string>> unmodelled() {
    const auto at = [](const std::string& path) { return path; };
    return {
        {at("count(//comment())"), "2"},
        {at("string(/*/@DescriptiveName)"), "Order 77"},
        {at("string(/*/@JobPartID)"), "P0"},
        {at("string(/*/*[local-name()='GeneralID']/@IDValue)"), "77"},
        {at("string(/*/*[local-name()='Order']/@*[local-name()='Desk'])"), "North"},
        {at("string(/*/*[local-name()='Order']/*[local-name()='Note'])"), "rush"},
        {at("string(//*[local-name()='Created']/@AgentName)"), "OrderDesk"},
        {at("string(//*[local-name()='Created']/@TimeStamp)"), "2026-12-01T10:00:00+01:00"},
        {at("string(//*[local-name()='NodeInfo']/@JobPriority)"), "80"},
        {at("string(//*[local-name()='NodeInfoLink']/@rRef)"), "r4"},
        {at("string(//*[local-name()='CustomerInfo']/@CustomerJobName)"), "Brochure"},
        {at("string(//*[local-name()='Person']/@FamilyName)"), "Moser"},
        {at("string(//*[local-name()='CustomerInfoLink']/@rRef)"), "r5"},
        {at("string(//*[@ID='n2']/@Type)"), "ConventionalPrinting"},
        {at("string(//*[local-name()='ConventionalPrintingParams'][@ID='r7']/@WorkStyle)"),
         "Perfecting"},
        {at("count(//*[@ID='n2']//*[local-name()='ConventionalPrintingParams'])"), "1"},
        {at("string(//*[local-name()='Component'][@ID='r8']/@Amount)"), "5000"},
        {at("count(//*[@ID='n2']//*[local-name()='ComponentLink'])"), "1"},
        {at("string(//*[local-name()='Media'][@ID='r2']/@Weight)"), "115"},
        {at("string(//*[local-name()='Media'][@ID='r2']/@Brand)"), "Galaxy 115"},
        {at("count(//*[local-name()='MediaLink'][@rRef='r2'])"), "2"},
    };
}

// The order system's ticket of a fixed layout: the same product, its prepress node imposing by
// its own Layout (partitioned by signature, sheet and side, two pages up on a 1300 x 950 pt
// sheet) that refers to the order system's Media.
std::string fixedLayoutTicket() {
    std::string t = kOrderTicket;
    const auto object = [](int ord, int x) {
        return "<ContentObject Ord=\"" + std::to_string(ord) + "\" CTM=\"1 0 0 1 " +
               std::to_string(x) + " 54\" ClipBox=\"" + std::to_string(x) + " 54 " +
               std::to_string(x + 595) + " 896\"/>";
    };
    const auto sheet = [&](const char* name, int a, int b, int c, int d) {
        return std::string("<Layout SheetName=\"") + name +
               "\" SurfaceContentsBox=\"0 0 1300 950\"><Layout Side=\"Front\">" + object(a, 40) +
               object(b, 660) + "</Layout><Layout Side=\"Back\">" + object(c, 40) + object(d, 660) +
               "</Layout></Layout>";
    };
    const std::string node =
        "<JDF ID=\"n1\" Status=\"Ready\" JobPartID=\"P1\" Type=\"Combined\" "
        "Types=\"Imposition\">\n<!-- prepress -->\n<ResourcePool>\n"
        "<Layout ID=\"r1\" Class=\"Parameter\" Status=\"Available\" "
        "PartIDKeys=\"SignatureName SheetName Side\"><MediaRef rRef=\"r2\"/><Layout "
        "SignatureName=\"SIG001\">" +
        sheet("FB001", 0, 7, 1, 6) + sheet("FB002", 2, 5, 3, 4) +
        "</Layout></Layout>\n</ResourcePool>\n<ResourceLinkPool><LayoutLink rRef=\"r1\" "
        "Usage=\"Input\"/><MediaLink rRef=\"r2\" Usage=\"Input\"/><RunListLink rRef=\"r3\" "
        "Usage=\"Input\" ProcessUsage=\"Document\"/></ResourceLinkPool>\n</JDF>\n";
    const std::size_t from = t.find("<JDF ID=\"n1\"");
    const std::size_t to = t.find("<JDF ID=\"n2\"");
    return t.replace(from, to - from, node);
}

} // namespace

// An order system's ticket opened in the editor, one value changed and saved by each road a
// user has (Save, Save As, each with and without the result of a run): every save once wrote a
// new ticket from the editor's records, and the order system's audit, node and customer
// information, its press node, its identifiers, extensions and comments were gone, the
// partitions flattened, and the sheet's Media written as a second one beside the order
// system's. Now xmllint finds each of them as it was, the edit once where the ticket stated
// it, and the order system's Media with the sheet's size; the saved ticket imposes as the
// edited job does (pdftotext -bbox, pdfinfo -box), and one saved unchanged reads back and
// imposes as the order system's ticket does.
TEST_F(MisTickets, SavesKeepWhatTheEditorDoesNotModel) {
    const std::string text = std::regex_replace(kOrderTicket, std::regex("\\$URL"), url_);
    enum class Road { Save, SaveAs, SaveWithResult, SaveAsWithResult };
    // What the user changes: the margins, or a value of the layout (the gutter between
    // stepped documents, which the editor writes with its whole layout: its folding scheme,
    // master pages and grid), or nothing.
    enum class Edit { None, Margin, Layout };
    struct Case {
        const char* what;
        Road road;
        Edit edit;
        int saves = 1;
    } cases[] = {
        {"save", Road::Save, Edit::Margin},
        {"saved twice", Road::Save, Edit::Margin, 2},
        {"saved as, then saved", Road::SaveAs, Edit::Margin, 2},
        {"save as", Road::SaveAs, Edit::Margin},
        {"save with the result", Road::SaveWithResult, Edit::Margin},
        {"save as with the result", Road::SaveAsWithResult, Edit::Margin},
        {"save unchanged", Road::Save, Edit::None},
        {"save as unchanged", Road::SaveAs, Edit::None},
        {"layout edited, save", Road::Save, Edit::Layout},
        {"layout edited, saved twice", Road::Save, Edit::Layout, 2},
        {"layout edited, save as", Road::SaveAs, Edit::Layout},
        {"layout edited, save with the result", Road::SaveWithResult, Edit::Layout},
    };
    // The order system's ticket as it was written, imposed: the sheets an unchanged save gives.
    const Outcome given = run(write("given", text));
    ASSERT_TRUE(given.ok) << DBG::toNarrow(given.message);
    ASSERT_EQ(given.files.size(), 1u);
    const auto givenWords = placed(given.files[0]);
    const auto givenBoxes = impotest::mediaBoxes(given.files[0]);
    ASSERT_EQ(givenWords.size(), 4u);
    std::vector<std::vector<std::string>> editedWords;
    std::vector<std::vector<double>> editedBoxes;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t = write("s" + std::to_string(i++), text);
        const fs::path saved = (c.road == Road::SaveAs || c.road == Road::SaveAsWithResult)
                                   ? t.parent_path() / "Saved.jdf"
                                   : t;
        const bool edited = c.edit != Edit::None, margin = c.edit == Edit::Margin;
        const bool withResult = c.road == Road::SaveWithResult || c.road == Road::SaveAsWithResult;
        // The edited job's sheets before it is saved, which the saved ticket must give again.
        std::vector<std::vector<std::string>> beforeWords;
        std::vector<std::vector<double>> beforeBoxes;
        for (int save = 0; save < c.saves; ++save) {
            // A second save opens what the first one wrote.
            JobResStd job({OSPath((save == 0 ? t : saved).wstring()), 1, JobResStd::kJobTicket});
            ImpoLayoutParams& L = job.impoData.PrintLayout;
            ASSERT_EQ(L.signatureMargin[0], save == 0 || !margin ? 40 : 70);
            if (margin) {
                L.signatureMargin[0] = 70;
                L.signatureMargin[1] = 50;
            }
            if (c.edit == Edit::Layout)
                L.stepDocsGutter[0] = 12 + save;
            impotest::Submitted run;
            if (withResult || c.edit == Edit::Layout) {
                auto content = impotest::openContent(job, true);
                run = impotest::submitJob(job, *content,
                                          t.parent_path() / ("run" + std::to_string(save)));
                ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
                ASSERT_EQ(run.files.size(), 1u);
                beforeWords = placed(run.files[0]);
                beforeBoxes = impotest::mediaBoxes(run.files[0]);
            }
            ImpoOutputRec* result = withResult ? &run.result : nullptr;
            if (saved == t || save > 0)
                job.SaveJT(result);
            else
                job.SaveJTAs(OSPath(saved.wstring()), result);
        }
        ASSERT_TRUE(fs::exists(saved));
        // Nothing changed: the order system's ticket as it wrote it, byte for byte.
        if (!edited)
            EXPECT_EQ(fptest::runProgram({"cmp", t.string(), saved.string()}).exitCode, 0);
        const auto lint = fptest::runProgram({"xmllint", "--noout", saved.string()});
        ASSERT_EQ(lint.exitCode, 0) << lint.out;
        for (const auto& [expression, expected] : unmodelled())
            EXPECT_EQ(xpath(saved, expression), expected) << expression;
        // NumberUp stays the pages across and down the sheet, two-up, as any JDF reader reads
        // it, on every road: where the editor writes its layout (an edit of it, a save with
        // the result, whose Layout needs the editor's scheme to be read as the editor's
        // parameters) its own grid stands apart, one fold, and its page fit is one a JDF
        // reader knows. It once wrote its grid "1 1" into NumberUp, a 1-up job for every
        // other reader, and its centred pages as tiled.
        EXPECT_EQ(xpath(saved, "string(//*[local-name()='LayoutPreparationParams'][@SheetName="
                               "'S1']/@NumberUp)"),
                  "2 1");
        EXPECT_EQ(xpath(saved, "count(//*[local-name()='LayoutPreparationParams']/@NumberUp)"),
                  "1");
        const bool layoutWritten = c.edit == Edit::Layout || withResult;
        EXPECT_EQ(xpath(saved, "string(//*[local-name()='LayoutPreparationParams']/@*[local-name()"
                               "='SignatureGrid'])"),
                  layoutWritten ? "1 1" : "");
        EXPECT_EQ(xpath(saved, "count(//*[local-name()='FoldingSchema'][not(parent::*[local-name()"
                               "='FoldingSchema'])])"),
                  layoutWritten ? "1" : "0");
        if (layoutWritten)
            EXPECT_EQ(xpath(saved, "string(//*[local-name()='FitPolicy']/@SizePolicy)"),
                      "ClipToMaxPage");
        // Nor does the edit of the margins bring the editor's defaults of what the ticket did
        // not state: its mark list and marks, creep, master pages and page fit.
        if (!layoutWritten)
            for (const char* none :
                 {"count(//*[local-name()='FoldingSchema'])", "count(//@FrontMarkList)",
                  "count(//*[local-name()='MarkParams'])", "count(//@CreepValue)",
                  "count(//*[local-name()='MasterPage'])", "count(//*[local-name()='FitPolicy'])"})
                EXPECT_EQ(xpath(saved, none), "0") << none;
        EXPECT_EQ(xpath(saved, "count(//*[local-name()='LayoutPreparationParams'])"), "3");
        EXPECT_EQ(xpath(saved, "count(//*[local-name()='LayoutPreparationParams'][@SheetName="
                               "'S1'])"),
                  "1");
        // The order system's Media takes the sheet's size; the parameters write no second one
        // (the sheets of a result write their own plate and paper Media beside it).
        EXPECT_EQ(xpath(saved, "string(//*[local-name()='Media'][@ID='r2']/@Dimension)"),
                  "1300 950");
        if (c.road == Road::Save || c.road == Road::SaveAs)
            EXPECT_EQ(xpath(saved, "count(//*[local-name()='Media'])"), "1");
        // The shift once, on the partition that stated it.
        const std::string shift = "//*[local-name()='ImageShift']";
        EXPECT_EQ(xpath(saved, "count(" + shift + ")"), "1");
        EXPECT_EQ(xpath(saved, "string(//*[local-name()='LayoutPreparationParams'][@SignatureName="
                               "'Sig001']/*[local-name()='ImageShift']/@ShiftFront)"),
                  margin ? "70 50" : "40 30");
        // The save's own audits follow the order system's.
        EXPECT_EQ(xpath(saved, "string(//*[local-name()='AuditPool']/*[1]/@AgentName)"),
                  "OrderDesk");
        EXPECT_EQ(xpath(saved, "count(//*[local-name()='AuditPool']/*[@AgentName!='Imposition "
                               "Engine JDF Writer'])"),
                  "1");
        // A save that changed something says so in its audit; one that changed nothing adds none.
        if (edited)
            EXPECT_NE(xpath(saved, "count(//*[local-name()='AuditPool']/*)"), "1");
        else
            EXPECT_EQ(xpath(saved, "count(//*[local-name()='AuditPool']/*)"), "1");
        {
            JobResStd again({OSPath(saved.wstring()), 1, JobResStd::kJobTicket});
            const ImpoLayoutParams& L = again.impoData.PrintLayout;
            EXPECT_EQ(L.signatureMargin[0], margin ? 70 : 40);
            EXPECT_EQ(L.signatureMargin[1], margin ? 50 : 30);
            // The editor reopens its own grid and fold, and its centred pages.
            EXPECT_EQ(L.numberUpX * L.FoldingSchema.numberUpX, 2);
            EXPECT_EQ(L.numberUpY * L.FoldingSchema.numberUpY, 1);
            if (c.edit == Edit::Layout)
                EXPECT_EQ(L.stepDocsGutter[0], 12 + c.saves - 1);
            ASSERT_FALSE(L.vMasterPages.empty());
            EXPECT_EQ(L.vMasterPages.front().pagePositionMode, 5);
        }
        const Outcome o = run(saved);
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        if (!beforeWords.empty()) {
            EXPECT_EQ(placed(o.files[0]), beforeWords);
            EXPECT_EQ(impotest::mediaBoxes(o.files[0]), beforeBoxes);
        }
        if (c.edit == Edit::Layout) {
            // The gutter between stepped documents moves nothing on a one-up grid.
            EXPECT_EQ(placed(o.files[0]), givenWords);
            EXPECT_EQ(impotest::mediaBoxes(o.files[0]), givenBoxes);
            continue;
        }
        if (!edited) {
            EXPECT_EQ(placed(o.files[0]), givenWords);
            EXPECT_EQ(impotest::mediaBoxes(o.files[0]), givenBoxes);
            continue;
        }
        if (editedWords.empty()) {
            editedWords = placed(o.files[0]);
            editedBoxes = impotest::mediaBoxes(o.files[0]);
            ASSERT_EQ(editedWords.size(), 4u);
            EXPECT_EQ(editedBoxes, givenBoxes);
            // The shift moved the pages off the places the unchanged job has them.
            EXPECT_NE(editedWords, givenWords);
            continue;
        }
        EXPECT_EQ(placed(o.files[0]), editedWords);
        EXPECT_EQ(impotest::mediaBoxes(o.files[0]), editedBoxes);
    }
}

// The order system's ticket of a fixed layout, its copies changed and saved by each road (Save
// and Save As, with and without a result): the saves with a result once wrote a new ticket of
// the job's values and the result alone, and Save without one wrote the editor's records into
// a new ticket. Now each keeps what the editor does not model, as xmllint finds it, its Layout
// still refers to the order system's Media, the copies read back, and the saved ticket imposes
// the sheets the order system's ticket gives (pdftotext -bbox, pdfinfo -box).
TEST_F(MisTickets, FixedLayoutSavesKeepWhatTheEditorDoesNotModel) {
    const std::string text = std::regex_replace(fixedLayoutTicket(), std::regex("\\$URL"), url_);
    const fs::path input = write("fixed", text);
    const Outcome given = run(input);
    ASSERT_TRUE(given.ok) << DBG::toNarrow(given.message);
    ASSERT_EQ(given.files.size(), 1u);
    const auto words = placed(given.files[0]);
    const auto boxes = impotest::mediaBoxes(given.files[0]);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(boxes[0], (std::vector<double>{0, 0, 1300, 950}));
    struct Case {
        const char* what;
        bool saveAs, withResult;
    } cases[] = {
        {"save", false, false},
        {"save as", true, false},
        {"save with the result", false, true},
        {"save as with the result", true, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t = write("f" + std::to_string(i++), text);
        const fs::path saved = c.saveAs ? t.parent_path() / "Saved.jdf" : t;
        {
            JobResStd job({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
            ASSERT_EQ(job.impoData.impoMethod, 2);
            job.jobData.copies = 3;
            impotest::Submitted result;
            if (c.withResult) {
                auto content = impotest::openContent(job, true);
                result = impotest::submitJob(job, *content, t.parent_path() / "run");
                ASSERT_TRUE(result.ok) << DBG::toNarrow(result.error);
            }
            ImpoOutputRec* r = c.withResult ? &result.result : nullptr;
            if (c.saveAs)
                job.SaveJTAs(OSPath(saved.wstring()), r);
            else
                job.SaveJT(r);
        }
        ASSERT_TRUE(fs::exists(saved));
        const auto lint = fptest::runProgram({"xmllint", "--noout", saved.string()});
        ASSERT_EQ(lint.exitCode, 0) << lint.out;
        for (const auto& [expression, expected] : unmodelled())
            EXPECT_EQ(xpath(saved, expression), expected) << expression;
        EXPECT_EQ(xpath(saved, "string(//*[local-name()='Layout'][@ID='r1']/*[local-name()="
                               "'MediaRef']/@rRef)"),
                  "r2");
        EXPECT_EQ(xpath(saved, "string(//*[local-name()='Media'][@ID='r2']/@Dimension)"),
                  "1300 950");
        {
            JobResStd again({OSPath(saved.wstring()), 1, JobResStd::kJobTicket});
            EXPECT_EQ(again.jobData.copies, 3);
        }
        const Outcome o = run(saved);
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        EXPECT_EQ(placed(o.files[0]), words);
        EXPECT_EQ(impotest::mediaBoxes(o.files[0]), boxes);
    }
}

// An order system's ticket given an alternative layout for its last four pages and saved: the
// editor's sets and the alternative's own ticket beside it. Opened again and saved unchanged,
// the ticket and the alternative's ticket stay byte for byte as they were (cmp), and no other
// file is left; saves of such jobs once always wrote the ticket again.
TEST_F(MisTickets, AnUnchangedSaveOfAJobWithAlternativesKeepsItsTickets) {
    const fs::path t = write("alternatives", std::regex_replace(kOrderTicket, std::regex("\\$URL"),
                                                                url_));
    {
        JobResStd job({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
        ImpoLayoutParams rest = job.impoData.PrintLayout;
        rest.LayoutRef.name = L"Rest";
        rest.LayoutRef.identifier = L"1";
        rest.LayoutRef.pageRanges = {{5, 8}};
        rest.Marks.markMode = 2;
        job.impoData.vAlternativeLayouts = {rest};
        job.SaveJT(nullptr);
    }
    const fs::path folder = t.parent_path();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u); // the ticket and the alternative's
    EXPECT_EQ(xpath(t, "count(//*[local-name()='ImpoParams'])"), "1");
    const fs::path copies = dir_.path() / "alternatives-before";
    fs::create_directories(copies);
    for (const fs::path& f : files)
        fs::copy_file(f, copies / f.filename());
    {
        JobResStd again({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
        ASSERT_EQ(again.impoData.vAlternativeLayouts.size(), 1u);
        again.SaveJT(nullptr);
    }
    std::vector<fs::path> after;
    for (const auto& e : fs::directory_iterator(folder))
        after.push_back(e.path());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, files);
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        EXPECT_EQ(fptest::runProgram({"cmp", (copies / f.filename()).string(), f.string()}).exitCode,
                  0);
    }
    // The saved ticket still imposes its alternative.
    const Outcome o = run(t);
    ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
}

// A content file whose own name holds a "%" and two hex digits, as a browser saves
// "My%20File.pdf": the editor's own ticket over it, and an order system's ticket that names it
// escaped ("My%2520File.pdf"), edited. The editor holds the file by its path, and its save once
// decoded that path as a URL: the ticket named "My File.pdf", which is not there.
TEST_F(MisTickets, AContentFileWithAPercentInItsNameKeepsItsName) {
    const fs::path job = dir_.path() / "percent";
    fs::create_directories(job / "content");
    const fs::path content = job / "content" / "My%20File.pdf";
    fs::copy_file(pdf_, content);
    const fs::path order = job / "Order.jdf";
    fptest::writeFile(order, std::regex_replace(kOrderTicket, std::regex("\\$URL"),
                                                "content/My%2520File.pdf"));
    struct Case {
        const char* what;
        JobResStd::OpenRec source;
    } cases[] = {
        {"the editor's own", {OSPath(content.wstring()), 1, JobResStd::kHostDocument}},
        {"an order system's, edited", {OSPath(order.wstring()), 1, JobResStd::kJobTicket}},
        {"the editor's own, reopened and edited",
         {OSPath((job / "Saved0.jdf").wstring()), 1, JobResStd::kJobTicket}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path saved = job / ("Saved" + std::to_string(i++) + ".jdf");
        {
            JobResStd opened(c.source);
            opened.impoData.PrintLayout.signatureMargin[0] = 70;
            opened.SaveJTAs(OSPath(saved.wstring()), nullptr);
        }
        ASSERT_EQ(fptest::runProgram({"xmllint", "--noout", saved.string()}).exitCode, 0);
        // Python's own URL reading names the file the ticket means, for every content URL.
        const fptest::RunResult named = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys, os, urllib.parse\nfrom lxml import etree\n"
             "t = etree.parse(sys.argv[1])\n"
             "urls = t.xpath('//*[local-name()=\"RunList\"]//*[local-name()=\"FileSpec\"]/@URL')\n"
             "for u in urls:\n"
             "    p = urllib.parse.unquote(urllib.parse.urlparse(u).path)\n"
             "    p = p if os.path.isabs(p) else os.path.join(os.path.dirname(sys.argv[1]), p)\n"
             "    print(u, os.path.basename(p), os.path.isfile(p))\n",
             saved.string()});
        EXPECT_NE(named.out.find(" My%20File.pdf True\n"), std::string::npos) << named.out;
        EXPECT_EQ(named.out.find("False"), std::string::npos) << named.out;
        const Outcome o = run(saved);
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        EXPECT_FALSE(o.files.empty());
    }
}

// Order systems' tickets that name their content by a relative URL (beside the ticket, in a
// folder of its own), saved under a new name in another folder by Save As: unchanged, edited,
// and a fixed layout's. The saved ticket names the same file from its new folder (it once kept
// the URL as it stood, which then named no file beside the new ticket), and it imposes the
// sheets the order system's ticket gives (pdftotext -bbox, pdfinfo -box); saved beside the
// ticket, an unchanged one stays byte for byte.
TEST_F(MisTickets, SaveAsIntoAnotherFolderNamesTheSameFiles) {
    const fs::path job = dir_.path() / "job";
    fs::create_directories(job / "content");
    fs::copy_file(pdf_, job / "content" / "Book 1.pdf");
    const std::string relative = "content/Book%201.pdf";
    struct Case {
        const char* what;
        std::string ticket;
        bool edit;
        const char* folder; // where Save As puts the ticket, below the test's folder
    } cases[] = {
        {"unchanged", kOrderTicket, false, "other"},
        {"edited", kOrderTicket, true, "other/deeper"},
        {"fixed layout", fixedLayoutTicket(), false, "fixed"},
        {"unchanged, beside", kOrderTicket, false, "job"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t = job / ("T" + std::to_string(i++) + ".jdf");
        fptest::writeFile(t, std::regex_replace(c.ticket, std::regex("\\$URL"), relative));
        const Outcome given = run(t);
        ASSERT_TRUE(given.ok) << DBG::toNarrow(given.message);
        ASSERT_EQ(given.files.size(), 1u);
        // Taken now: a run of a ticket in the same folder writes the same file again.
        const auto givenWords = placed(given.files[0]);
        const auto givenBoxes = impotest::mediaBoxes(given.files[0]);
        const fs::path saved = dir_.path() / c.folder / "Saved.jdf";
        fs::create_directories(saved.parent_path());
        {
            JobResStd opened({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
            if (c.edit)
                opened.impoData.PrintLayout.signatureMargin[0] = 70;
            opened.SaveJTAs(OSPath(saved.wstring()), nullptr);
        }
        ASSERT_EQ(fptest::runProgram({"xmllint", "--noout", saved.string()}).exitCode, 0);
        const std::string url =
            xpath(saved, "string(//*[local-name()='RunList'][@ID='r3']//*[local-name()="
                         "'FileSpec']/@URL)");
        if (saved.parent_path() == job) {
            EXPECT_EQ(url, relative);
            EXPECT_EQ(fptest::runProgram({"cmp", t.string(), saved.string()}).exitCode, 0);
        } else {
            // Still relative, from the new folder.
            EXPECT_EQ(url.find("file:"), std::string::npos) << url;
            EXPECT_TRUE(fs::equivalent(saved.parent_path() / fs::path(std::regex_replace(
                                                                  url, std::regex("%20"), " ")),
                                       job / "content" / "Book 1.pdf"))
                << url;
        }
        const Outcome o = run(saved);
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        EXPECT_EQ(impotest::mediaBoxes(o.files[0]), givenBoxes);
        if (!c.edit)
            EXPECT_EQ(placed(o.files[0]), givenWords);
        else
            EXPECT_EQ(placed(o.files[0]).size(), givenWords.size());
    }
}
