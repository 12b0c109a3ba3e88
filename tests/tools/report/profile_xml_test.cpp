// The exchange XML form of preflight profiles: constraints read into checks (a table of the
// cases that need care), profiles written into the shipped template (xmllint and lxml read
// them back), round trips through XML and JSON, and files that are no profile.
#include "tools/report/preflight_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/foreign_locale.h"
#include "support/test_support.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;

namespace {

// A profile file of the given pools (each a pool element's inner XML) and profile attributes.
std::string pxDocument(const std::string& pools, const std::string& attributes = std::string()) {
    // Both strings go in unescaped, so callers pass finished XML. The KVX prefix is not declared
    // here, so the reader has to cope with attributes whose prefix has no namespace.
    return "<?xml version=\"1.0\"?>\n<Root><KRVSPreflightProfile><PreflightProfile " + attributes +
           ">" + pools + "</PreflightProfile></KRVSPreflightProfile></Root>\n";
}

std::string pxPool(const char* pool, const std::string& constraints,
                   const std::string& attributes = std::string()) {
    // The attributes belong to the pool itself, as with KVX:TrimExtra, which is read even when the
    // pool holds no constraint.
    return std::string("<") + pool + " " + attributes + ">" + constraints + "</" + pool + ">";
}

// values are the attributes of the ConstraintValue child, flags those of the constraint itself,
// such as AttemptFixupErrors.
std::string pxConstraint(const char* name, const char* status, const std::string& values,
                         const std::string& flags = std::string()) {
    std::string c = std::string("<PreflightConstraint Constraint=\"") + name + "\" Status=\"" +
                    status + "\" " + flags + ">";
    // With no values the child element is left out altogether, not written empty. The case of a
    // missing required value element relies on this.
    if (!values.empty())
        c += "<ConstraintValue " + values + "/>";
    return c + "</PreflightConstraint>";
}

// Reads text into a new profile. A caller that passes ok judges the result itself; without it a
// failed read is reported as a test failure, and the profile is returned all the same.
PreflightProfile pxRead(const fs::path& dir, const std::string& text, bool* ok = nullptr) {
    // Each call overwrites the same file, so the cases of a test cannot see each other's text.
    const fs::path file = dir / "read.hpp";
    fptest::writeFile(file, text);
    PreflightProfile p;
    const bool read = p.readXML(FilePath(file.c_str()));
    if (ok)
        *ok = read;
    else
        EXPECT_TRUE(read) << text;
    return p;
}

// Severity, action and values of a check as one text: "3 0 | 300.0000".
std::string pxState(const PreflightProfile& p, int group, int check) {
    // Real values appear as whole numbers in units of 1/10000: 300 gives 3000000 and 12.5 gives
    // 125000. Integer values appear unchanged, so a file size of 20 stays 20. The text cannot tell
    // the two kinds apart.
    const CheckItem& c = *p.item(group, check);
    std::string s = std::to_string(c.severity) + " " + std::to_string(c.action) + " |";
    for (int32_t v : c.values())
        s += " " + std::to_string(v);
    // A check with a text shows it in quotes after the numbers; one without values or text ends at
    // the bar, as in "3 3 |".
    if (c.hasText())
        s += " '" + c.text() + "'";
    return s;
}

fs::path pxTemplate() {
    // The template is taken from the source tree, so the round trips run against the shipped file
    // and not a copy made for the test.
    return fptest::sourceDir() / "resources/report/PfProfile.xml";
}

// lxml's reading of a written file: every constraint as "pool name status flags | values".
const char* const kPxReadBack = R"PY(
import sys
from lxml import etree
root = etree.parse(sys.argv[1]).getroot()
prefixes = dict(('{%s}' % uri, '%s:' % p) for p, uri in root.nsmap.items() if p)
def name(k):
    for uri, p in prefixes.items():
        k = k.replace(uri, p)
    return k
profile = root.find('.//KRVSPreflightProfile').find('.//PreflightProfile')
for k in sorted(profile.attrib, key=name):
    if profile.attrib[k]:
        print('@', name(k), profile.attrib[k])
for pool in profile:
    if not isinstance(pool.tag, str):
        continue
    for k in sorted(pool.attrib, key=name):
        print(pool.tag, '@', name(k), pool.attrib[k])
    for c in pool.iter('PreflightConstraint'):
        flags = ' '.join('%s=%s' % (name(k), c.attrib[k]) for k in sorted(c.attrib, key=name)
                         if k not in ('Constraint', 'Status'))
        v = c.find('ConstraintValue')
        values = '' if v is None else ' '.join('%s=%s' % (name(k), v.attrib[k])
                                               for k in sorted(v.attrib, key=name))
        print(pool.tag, c.attrib['Constraint'], c.attrib['Status'], flags, '|', values)
)PY";

// Keeps the order of the lines and ends each with a newline, so the result can be compared with a
// literal of several lines. With no match it is empty, which fails such a comparison.
std::string pxLines(const std::string& text, const std::string& piece) {
    std::string out;
    for (const std::string& line : reporttest::lines(text))
        if (reporttest::has(line, piece))
            out += line + "\n";
    return out;
}

// The checks either profile runs or corrects are equal (the JSON form gives every inactive
// check its default values, the exchange form none).
bool pxSameChecks(const PreflightProfile& a, const PreflightProfile& b, std::string& first) {
    for (int g = 0; g < kGroupCount; ++g)
        for (int i = 0; i < PreflightProfile::kGroupSizes[g]; ++i) {
            // Both profiles are walked by the same group and position, and the first difference
            // ends the search.
            const CheckItem& x = *a.item(g, i);
            const CheckItem& y = *b.item(g, i);
            // One active side is enough: a check that was lost on the way is off in one profile
            // and on in the other, and must count as a difference.
            const bool active =
                x.severity != 0 || x.action != 0 || y.severity != 0 || y.action != 0;
            if (active && !x.equals(y)) {
                // Set just when a difference is found, for instance "4/2: 3 0 | 3000000 vs 0 0 |";
                // after a match the string is left as it was.
                first = std::to_string(g) + "/" + std::to_string(i) + ": " + pxState(a, g, i) +
                        " vs " + pxState(b, g, i);
                return false;
            }
        }
    return true;
}

} // namespace

// Each case writes one small file, reads it and looks at a single check. Where a constraint
// touches several checks, the same file is repeated with another check to look at.
TEST(ProfileXML, ConstraintsReadIntoTheirChecks) {
    fptest::TempDir dir;
    // The group of the check need not match the pool of the constraint: BleedMissing stands in the
    // document pool but sets a check of the content group.
    struct Case {
        const char* what;
        // Order inside a pool can matter to a case: the trim size 842 x 595 is given before the
        // orientation "JobFormat", which takes its landscape result, "1 90", from that size.
        std::string pools;
        // Attributes of the profile element, empty in most cases. KVX:PageRotate sets the
        // orientation check from here, and a constraint in the pages pool then replaces severity,
        // action and values together: "3 3 | 1 270" becomes "3 0 | 2 90".
        std::string attributes;
        int group;
        int check;
        // Written in the form of pxState(). The statuses Ignore, Warning and Error appear as
        // severities 0, 3 and 4, and the second number is the action, which stays 0 unless a
        // fix-up applies.
        std::string expected;
    };
    // Resolutions show how one constraint fills two checks. A contone minimum of 300 under a
    // warning gives the warning check 3000000 and the error check half of it, 1500000, with
    // severity 0. An explicit ErrorResolution of 100 gives 1000000 instead, and turns the error
    // check on (severity 4) when the status is Warning, but leaves it at 0 when the status is
    // Error.
    const Case cases[] = {
        {"contone low sets both warning checks and halves the error checks",
         pxPool("ImagesConstraintsPool",
                pxConstraint("ContoneResolutionLow", "Warning", "KVX:MinimumResolution=\"300\"")),
         "", kGroupImage, Check::IColW, "3 0 | 3000000"},
        {"... the colour error check",
         pxPool("ImagesConstraintsPool",
                pxConstraint("ContoneResolutionLow", "Warning", "KVX:MinimumResolution=\"300\"")),
         "", kGroupImage, Check::IColE, "0 0 | 1500000"},
        {"... the grey error check",
         pxPool("ImagesConstraintsPool",
                pxConstraint("ContoneResolutionLow", "Warning", "KVX:MinimumResolution=\"300\"")),
         "", kGroupImage, Check::IGrayE, "0 0 | 1500000"},
        {"an error resolution under a warning makes the error check an error",
         pxPool("ImagesConstraintsPool",
                pxConstraint("ColorImageResolutionLow", "Warning",
                             "KVX:MinimumResolution=\"250\" KVX:ErrorResolution=\"100\"")),
         "", kGroupImage, Check::IColE, "4 0 | 1000000"},
        {"... under an error status it stays ignored",
         pxPool("ImagesConstraintsPool",
                pxConstraint("ColorImageResolutionLow", "Error",
                             "KVX:MinimumResolution=\"250\" KVX:ErrorResolution=\"100\"")),
         "", kGroupImage, Check::IColE, "0 0 | 1000000"},
        {"a file size in bytes becomes megabytes",
         pxPool("DocumentConstraintsPool",
                pxConstraint("FileSizeHigh", "Warning", "KVX:MaximumFileSize=\"5242880\"")),
         "", kGroupDocument, Check::DocSize, "3 0 | 5"},
        {"a file size in megabytes stays",
         pxPool("DocumentConstraintsPool",
                pxConstraint("FileSizeHigh", "Warning", "KVX:MaximumFileSize=\"20\"")),
         "", kGroupDocument, Check::DocSize, "3 0 | 20"},
        {"PDF 1.1 is raised to 1.2",
         pxPool("DocumentConstraintsPool",
                pxConstraint("PDFLevelLow", "Error", "KVX:PDFLevel=\"1.1\"")),
         "", kGroupDocument, Check::PDFMin, "4 0 | 1 2"},
        {"PDF 0.5 becomes 1.5",
         pxPool("DocumentConstraintsPool",
                pxConstraint("PDFLevelLow", "Error", "KVX:PDFLevel=\"0.5\"")),
         "", kGroupDocument, Check::PDFMin, "4 0 | 1 5"},
        {"a single number empties the check",
         pxPool("DocumentConstraintsPool",
                pxConstraint("PDFLevelLow", "Error", "KVX:PDFLevel=\"7\"")),
         "", kGroupDocument, Check::PDFMin, "0 0 |"},
        {"a missing trim box with a size is a wrong trim size",
         pxPool("PagesConstraintsPool",
                pxConstraint("TrimBoxMissing", "Warning", "KVX:TrimBoxSize=\"595.275 841.89\"")),
         "", kGroupPage, Check::PTrimSize, "3 0 | 5952750 8418900 50000 50000 1 0"},
        {"... and leaves the missing-trim check alone",
         pxPool("PagesConstraintsPool",
                pxConstraint("TrimBoxMissing", "Warning", "KVX:TrimBoxSize=\"595.275 841.89\"")),
         "", kGroupPage, Check::PTrimSet, "0 0 |"},
        {"the job format follows a landscape trim size",
         pxPool(
             "PagesConstraintsPool",
             pxConstraint("TrimBoxNot", "Warning", "KVX:TrimBoxSize=\"842 595\"") +
                 pxConstraint("PageOrientationNot", "Error", "KVX:PageOrientation=\"JobFormat\"")),
         "", kGroupPage, Check::POrientation, "4 0 | 1 90"},
        {"the profile's page rotation word sets the orientation check", "",
         "KVX:PageRotate=\"Landscape90\"", kGroupPage, Check::POrientation, "3 3 | 1 270"},
        {"... and a constraint of the pages pool overrides it",
         pxPool("PagesConstraintsPool",
                pxConstraint("PageOrientationNot", "Warning", "KVX:PageOrientation=\"Portrait\"")),
         "KVX:PageRotate=\"Landscape90\"", kGroupPage, Check::POrientation, "3 0 | 2 90"},
        {"an ignored status does not pass the fix-up test",
         pxPool("FontsConstraintsPool",
                pxConstraint("FontNotEmbedded", "Ignore", "", "AttemptFixupWarnings=\"true\"")),
         "", kGroupFont, Check::FEmbed, "0 0 |"},
        {"a warning with its fix-up flag takes the row's action",
         pxPool("FontsConstraintsPool",
                pxConstraint("FontNotEmbedded", "Warning", "", "AttemptFixupWarnings=\"true\"")),
         "", kGroupFont, Check::FEmbed, "3 3 |"},
        {"a flag word is read by its first letter",
         pxPool("FontsConstraintsPool",
                pxConstraint("FontNotEmbedded", "Error", "", "AttemptFixupErrors=\"T\"")),
         "", kGroupFont, Check::FEmbed, "4 3 |"},
        {"a constraint in the wrong pool is ignored",
         pxPool("ColorsConstraintsPool",
                pxConstraint("FontNotEmbedded", "Error", "", "AttemptFixupErrors=\"true\"")),
         "", kGroupFont, Check::FEmbed, "0 0 |"},
        {"an older name of a constraint reads as well",
         pxPool("ColorsConstraintsPool", pxConstraint("ColorRGB", "Warning", "")), "", kGroupColor,
         Check::CDevRGB, "3 0 |"},
        {"the colour pool's trim extra becomes the multiple-spot value",
         pxPool("ColorsConstraintsPool", "", "KVX:TrimExtra=\"12.5\""), "", kGroupColor,
         Check::CSpotMultiple, "0 0 | 125000"},
        {"names are converted from UTF-16",
         pxPool("ColorsConstraintsPool", pxConstraint("SpotColorNameNot", "Error",
                                                      "KVX:SpotColorNameList=\"Gr\xC3\xBCn;Rot\"")),
         "", kGroupColor, Check::CNameNot, "4 0 | 'Gr\xFCn;Rot'"},
        {"a required value element is missing: the check is emptied",
         pxPool("FontsConstraintsPool", pxConstraint("FontNameContains", "Error", "")), "",
         kGroupFont, Check::FNameIs, "0 0 |"},
        {"a bleed without a tolerance takes the bleed width",
         pxPool("DocumentConstraintsPool",
                pxConstraint("BleedMissing", "Warning", "KVX:BleedWidth=\"3\"",
                             "AttemptFixupWarnings=\"true\"")),
         "", kGroupContent, Check::OBleed, "3 3 | 30000 1"},
    };
    // Fix-up flags count for their own status: AttemptFixupWarnings with a Warning gives font
    // embedding "3 3 |", but with Ignore the check stays "0 0 |". File sizes are told apart by
    // magnitude: 5242880 is taken as bytes and becomes 5, since 5242880 / 1048576 = 5, while 20 is
    // already megabytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new profile for each case, so a check that the file does not mention shows its
        // untouched state, as the missing-trim check does with "0 0 |".
        const PreflightProfile p = pxRead(dir.path(), pxDocument(c.pools, c.attributes));
        // Values absent from the file are filled in on reading. The trim size 595.275 x 841.89
        // arrives as 5952750 8418900, followed by 50000 50000 1 0, which the file does not give; a
        // bleed width of 3 likewise gets a trailing 1.
        EXPECT_EQ(pxState(p, c.group, c.check), c.expected);
    }
}

TEST(ProfileXML, FilesThatAreNoProfileLeaveTheProfileAsItWas) {
    fptest::TempDir dir;
    // Tried in turn: an element that is never closed, a wrapper without a profile, a profile
    // without its wrapper, plain text, an empty file and a document type with an external entity.
    // The second and third are well-formed XML, so parsing alone is not enough to accept a file.
    const std::string cases[] = {
        "<Root><KRVSPreflightProfile><PreflightProfile></KRVSPreflightProfile></Root>",
        "<Root><KRVSPreflightProfile/></Root>",
        "<Root><PreflightProfile/></Root>",
        "not XML at all",
        "",
        // An external entity is not resolved: the file does not load.
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<r><KRVSPreflightProfile><PreflightProfile Name=\"&x;\"/></KRVSPreflightProfile></r>",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const fs::path file = dir / "bad.hpp";
        fptest::writeFile(file, text);
        PreflightProfile p;
        // A severity and a name that differ from a new profile's show whether a failed read has
        // changed anything. Reading has to find the profile element before it resets or fills a
        // check.
        p.item(kGroupFont, Check::FEmbed)->severity = kSevError;
        p.setName("Mine");
        EXPECT_FALSE(p.readXML(FilePath(file.c_str())));
        EXPECT_EQ(p.item(kGroupFont, Check::FEmbed)->severity, kSevError);
        EXPECT_EQ(p.name(), u"Mine");
    }
    PreflightProfile p;
    // A path that does not exist is a plain failure as well, with no exception expected.
    EXPECT_FALSE(p.readXML(FilePath((dir / "missing.hpp").c_str())));
    // No template, or one without a profile element: nothing is written.
    const fs::path target = dir / "out.hpp";
    EXPECT_FALSE(p.writeXML(FilePath(target.c_str()), FilePath((dir / "none.xml").c_str())));
    fptest::writeFile(dir / "empty.xml", "<Root/>");
    // This template is valid XML but has no place for a profile. The check on the target below
    // covers both failed writes, so not even an empty file may be left behind.
    EXPECT_FALSE(p.writeXML(FilePath(target.c_str()), FilePath((dir / "empty.xml").c_str())));
    EXPECT_FALSE(fs::exists(target));
    // A profile without a name takes the file's, without ".hpp".
    fptest::writeFile(dir / "Press Sheet.hpp", pxDocument(""));
    // pxDocument("") gives no Name attribute, so the name has to come from the path; the space in
    // it is kept.
    ASSERT_TRUE(p.readXML(FilePath((dir / "Press Sheet.hpp").c_str())));
    EXPECT_EQ(p.name(), u"Press Sheet");
}

// Writing fills in an existing document and does not build a new one, so the test looks at three
// things: what is replaced, what is added and what is left alone.
TEST(ProfileXML, WrittenProfilesPassXmllintAndKeepTheTemplate) {
    fptest::TempDir dir;
    // A template whose pools hold foreign constraints, with further content of its own.
    const fs::path templ = dir / "PfProfile.xml";
    // Each part has its use. The constraint "Foreign" has to go, while <Keep>, <Note> and the
    // attribute Other have to stay. Name and the precision of 9 are overwritten. The colour and
    // image pools are not in the template, yet the output has them, so missing pools are created.
    // KVX is declared here, which lets lxml resolve the prefix.
    fptest::writeFile(templ, "<?xml version=\"1.0\"?>\n<Root xmlns:KVX=\"urn:x\"><Keep A=\"1\"/>"
                             "<KRVSPreflightProfile><PreflightProfile Name=\"Old\" Other=\"x\">"
                             "<DocumentConstraintsPool><PreflightConstraint Constraint=\"Foreign\" "
                             "Status=\"Error\"/><Note/></DocumentConstraintsPool>"
                             "<PagesConstraintsPool KVX:PageBoxComparisonPrecision=\"9\"/>"
                             "</PreflightProfile></KRVSPreflightProfile></Root>\n");
    PreflightProfile p;
    // Comes before any setting, as a later reset would discard the checks filled in below.
    p.resetChecks();
    p.setName("Press");
    p.setDescription("For the press");
    // A warning that has an empty text to look for. It is written with the status Ignore, not
    // Warning, as there is nothing to compare with.
    CheckItem& producer = *p.item(kGroupDocument, Check::ProducerIs);
    producer.severity = kSevWarning;
    producer.setText("");
    // Forcing the size gives the constraint two flags: AttemptFixupErrors, which goes with the
    // status Error, and AttemptFixupUnconstrained. Only the two sizes are set; the compare mode
    // and the centring are added on writing.
    CheckItem& trim = *p.item(kGroupPage, Check::PTrimSize);
    trim.severity = kSevError;
    trim.action = kActForce;
    const double size[2] = {595.275, 841.89};
    trim.setReals(2, size);
    // Not a check: it goes out as an attribute of the pages pool, in place of the template's 9.
    p.setMediaCropPrecision(0.283);
    CheckItem& inBleed = *p.item(kGroupContent, Check::OInBleed);
    inBleed.severity = kSevWarning; // no value: the written default
    CheckItem& bitmap = *p.item(kGroupImage, Check::IBmpW);
    bitmap.severity = kSevWarning;
    // The arguments are the value, its position and the number of values of the check.
    bitmap.setReal(1200, 0, 1);
    // Has an action but no severity. It appears as the attribute KVX:PageScale of the profile
    // element, with the factors written as "0.5 2.0".
    CheckItem& scale = *p.item(kGroupPage, Check::PScale);
    scale.action = kActChange;
    const double factors[2] = {0.5, 2};
    scale.setReals(2, factors);
    const fs::path out = dir / "Press.hpp";
    {
        // Numbers are written in the C form under a German locale too.
        fptest::ForeignLocale german;
        // With a decimal comma the size would come out as "595,275 841,89". The locale object
        // lives in this block alone, so the outside programs run after it.
        ASSERT_TRUE(p.writeXML(FilePath(out.c_str()), FilePath(templ.c_str())));
    }
    // xmllint checks that the file is well-formed; --noout keeps it from printing the document, so
    // its output is just messages.
    const auto lint = fptest::runProgram({"xmllint", "--noout", out.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    const auto r = reporttest::python(kPxReadBack, {out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_FALSE(reporttest::has(r.out, "Foreign")) << r.out;
    // The piece "@ " picks out the attributes of the profile and of the pools. Whole numbers get
    // one decimal, as in "2.0". KVX:TrimExtra was not set in this test and is written with a
    // default of 10.0.
    EXPECT_EQ(pxLines(r.out, "@ "), "@ DescriptiveName For the press\n"
                                    "@ KVX:PageScale 0.5 2.0\n"
                                    "@ Name Press\n"
                                    "@ Other x\n"
                                    "PagesConstraintsPool @ KVX:PageBoxComparisonPrecision 0.283\n"
                                    "ColorsConstraintsPool @ KVX:TrimExtra 10.0\n");
    // The two spaces before the bar come from the script, which prints an empty list of flags
    // between them.
    EXPECT_EQ(pxLines(r.out, "ProducerApplicationIs"),
              "DocumentConstraintsPool ProducerApplicationIs Ignore  | \n");
    EXPECT_EQ(pxLines(r.out, "TrimBoxNot"),
              "PagesConstraintsPool TrimBoxNot Error AttemptFixupErrors=true "
              "KVX:AttemptFixupUnconstrained=true | KVX:CompareMode=ne KVX:TrimBoxDoCenter=true "
              "KVX:TrimBoxSize=595.275 841.89\n");
    // A check of the content group whose constraint belongs to the document pool. The tolerance is
    // the default that is written for a check without a value.
    EXPECT_EQ(pxLines(r.out, "WithinBleed"),
              "DocumentConstraintsPool WithinBleed Warning  | KVX:BleedTolerance=8.50394\n");
    // The name has no "ImageResolutionLow" in it, so the next comparison gets just the colour and
    // greyscale lines.
    EXPECT_EQ(pxLines(r.out, "BitmapResolutionLow"),
              "ImagesConstraintsPool BitmapResolutionLow Warning  | "
              "KVX:MinimumResolution=1200.0\n");
    // The three low-resolution constraints are written whatever their checks say.
    EXPECT_EQ(pxLines(r.out, "ImageResolutionLow"),
              "ImagesConstraintsPool ColorImageResolutionLow Ignore  | "
              "KVX:MinimumResolution=250.0\n"
              "ImagesConstraintsPool GrayscaleImageResolutionLow Ignore  | "
              "KVX:MinimumResolution=250.0\n");
    // The template's other content stays.
    const std::string text = fptest::readFile(out);
    // Compares the raw text, so the element must come through with its attribute as it was in the
    // template.
    EXPECT_TRUE(reporttest::has(text, "<Keep A=\"1\"/>")) << text;
    EXPECT_TRUE(reporttest::has(text, "<Note/>")) << text;
}

// The profile travels p, one.hpp, a, two.json, b, three.hpp, c. Comparing p with a tests the
// exchange form alone; comparing a with c covers the JSON form and a second pass through the
// exchange form.
TEST(ProfileXML, RoundTripsThroughXMLAndJSONGiveEqualProfiles) {
    fptest::TempDir dir;
    // A profile with every kind of value the exchange form carries.
    PreflightProfile p;
    p.resetChecks();
    // Fills one check with its real values first and its integers after them. PTrimSize gets four
    // reals at positions 0 to 3 and the integers 1 and 2 at positions 4 and 5, six values in all.
    auto set = [&](int group, int check, int severity, int action, std::vector<double> reals,
                   std::vector<int32_t> ints = {}) -> CheckItem& {
        CheckItem& c = *p.item(group, check);
        c.severity = severity;
        c.action = action;
        // Checks without reals skip this call, so their integers start at position 0.
        if (!reals.empty())
            c.setReals(static_cast<int32_t>(reals.size()), reals.data());
        // Each call names the final number of values, reals and integers together, so the reals
        // already stored are counted too.
        for (size_t i = 0; i < ints.size(); ++i)
            c.setInt(ints[i], static_cast<int32_t>(reals.size() + i),
                     static_cast<int32_t>(reals.size() + ints.size()));
        // Returns the check so that a text, or a value at another position, can be set in the same
        // statement.
        return c;
    };
    set(kGroupDocument, Check::PDFMin, kSevError, 0, {}, {1, 4});
    set(kGroupDocument, Check::DocSize, kSevWarning, 0, {}, {20});
    set(kGroupDocument, Check::ProducerNot, kSevWarning, 0, {}).setText("Word;Excel");
    set(kGroupPDFX, Check::XVersion, kSevError, 0, {}, {4});
    set(kGroupPDFX, Check::XTitle, kSevWarning, kActChange, {});
    set(kGroupPage, Check::PTrimSet, kSevWarning, kActChange, {1, 2, 3, 4}, {1});
    set(kGroupPage, Check::PTrimSize, kSevError, kActForce, {595.275, 841.89, 5, 5}, {1, 2});
    set(kGroupPage, Check::POrientation, kSevWarning, kActChange, {}, {2, 270});
    set(kGroupPage, Check::PNumber, kSevInfo, 0, {}, {4, 1});
    set(kGroupFont, Check::FNSeps, kSevWarning, 0, {}, {2, 1, 0, 0, 0, 1}).setReal(10, 2, 6);
    // This check mixes the kinds: reals at positions 2 and 4 between integers. set() cannot
    // produce that order, so six integers are stored first and the two positions are then
    // overwritten with 10 and 2.
    p.item(kGroupFont, Check::FNSeps)->setReal(2, 4, 6);
    set(kGroupFont, Check::FStemW, kSevError, kActNone, {0.5});
    set(kGroupImage, Check::IColW, kSevWarning, 0, {300});
    set(kGroupImage, Check::IColE, kSevError, 0, {120});
    set(kGroupImage, Check::IGrayW, kSevWarning, 0, {250});
    set(kGroupImage, Check::IGrayE, 0, 0, {125});
    set(kGroupImage, Check::IBmpW, kSevWarning, 0, {1200});
    set(kGroupImage, Check::IBmpE, 0, 0, {600});
    set(kGroupImage, Check::IColH, kSevInfo, 0, {600});
    set(kGroupColor, Check::CSpotNumber, kSevWarning, 0, {}, {3, 3, 1, 0, 1});
    set(kGroupColor, Check::CUsesCMYK, kSevError, 0, {}, {1, 0, 0, 1});
    set(kGroupColor, Check::CDotArea, kSevWarning, 0, {3.2});
    set(kGroupContent, Check::OFlatness, kSevWarning, kActChange, {1, 50});
    set(kGroupContent, Check::OAnnot, kSevWarning, kActRemove, {}, {5});
    set(kGroupContent, Check::OBlend, kSevInfo, 0, {}, {1});
    // The precision and the trim extra belong to the profile and not to a check, so pxSameChecks()
    // does not compare them as such.
    p.setMediaCropPrecision(0.283);
    p.setTrimExtra(10);
    p.setName("Round");
    p.setDescription("Both ways");
    const fs::path templ = pxTemplate();
    const fs::path xml1 = dir / "one.hpp", json = dir / "two.json", xml2 = dir / "three.hpp";
    ASSERT_TRUE(p.writeXML(FilePath(xml1.c_str()), FilePath(templ.c_str())));
    PreflightProfile a;
    ASSERT_TRUE(a.readXML(FilePath(xml1.c_str())));
    std::string first;
    // Checks that are off on both sides are not compared; the string names the first difference if
    // there is one.
    EXPECT_TRUE(pxSameChecks(p, a, first)) << first;
    // Names and descriptions are outside pxSameChecks(), so they are compared on their own.
    EXPECT_EQ(a.name(), u"Round");
    EXPECT_EQ(a.description(), u"Both ways");
    ASSERT_TRUE(a.writeJSON(FilePath(json.c_str())));
    PreflightProfile b;
    // b starts from reset checks before the JSON is read into it, whereas a and c are read from
    // XML straight into new profiles.
    b.resetChecks();
    ASSERT_TRUE(b.readJSON(FilePath(json.c_str())));
    ASSERT_TRUE(b.writeXML(FilePath(xml2.c_str()), FilePath(templ.c_str())));
    PreflightProfile c;
    ASSERT_TRUE(c.readXML(FilePath(xml2.c_str())));
    // b is not compared by itself: a value lost in the JSON form would be missing from three.hpp
    // and so show up in c.
    EXPECT_TRUE(pxSameChecks(a, c, first)) << first;
    for (const fs::path& f : {xml1, xml2}) {
        const auto lint = fptest::runProgram({"xmllint", "--noout", f.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.out;
    }
    // The shipped template itself is clean XML.
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", templ.string()}).exitCode, 0);
}

// A saved profile saved again gives the same file, negative values included (each save moved
// them up by one unit of the fourth decimal: -0.0003 was written as -0.0002, then -0.0001).
TEST(ProfileXML, SavingASavedProfileChangesNothing) {
    fptest::TempDir dir;
    PreflightProfile p;
    p.resetChecks();
    CheckItem& stem = *p.item(kGroupFont, Check::FStemW);
    stem.severity = kSevWarning;
    // Three units of the stored scale of 1/10000, so the value is held as -3 and a shift by a
    // single unit is visible in the written text.
    stem.setReal(-0.0003, 0, 1);
    CheckItem& small = *p.item(kGroupFont, Check::FSmall);
    small.severity = kSevError;
    // A larger negative number with a fraction, held as -122500, so that the test does not rest on
    // values close to zero alone.
    small.setReal(-12.25, 0, 1);
    p.setName("Twice");
    const fs::path templ = pxTemplate();
    std::vector<std::string> readings;
    // Holds the profile to be saved next: first p itself, afterwards whatever was read back from
    // the file before.
    PreflightProfile current = p;
    for (const char* name : {"one.hpp", "two.hpp", "three.hpp"}) {
        const fs::path file = dir / name;
        ASSERT_TRUE(current.writeXML(FilePath(file.c_str()), FilePath(templ.c_str())));
        const auto r = reporttest::python(kPxReadBack, {file.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // Keeps lxml's reading of each file, so the comparison is about constraints and values and
        // not about white space in the XML.
        readings.push_back(r.out);
        // A new object in each round. Reading into the old one could hide a value that was not
        // read, because the earlier one would still be there.
        PreflightProfile next;
        ASSERT_TRUE(next.readXML(FilePath(file.c_str())));
        current = next;
    }
    // The first file is written from a profile never read (its unset checks are left out);
    // from the second save on the files are the same.
    EXPECT_EQ(readings[2], readings[1]);
    // The first file is included here, although it is not compared with the others. The newline in
    // the pattern ends the number, so "-0.00031" would not pass for "-0.0003".
    for (const std::string& r : readings) {
        EXPECT_NE(r.find("KVX:StemWidth=-0.0003\n"), std::string::npos) << r;
        EXPECT_NE(r.find("KVX:MinimumFontSize=-12.25\n"), std::string::npos) << r;
    }
    // After three saves and reads the stored numbers still have to equal those of p: -3 and
    // -122500, with severity and action unchanged.
    EXPECT_EQ(pxState(current, kGroupFont, Check::FStemW), pxState(p, kGroupFont, Check::FStemW));
    EXPECT_EQ(pxState(current, kGroupFont, Check::FSmall), pxState(p, kGroupFont, Check::FSmall));
}
