// The versions of the tools' data on a document's first page: numbers and the tools' release
// texts, and everything else as no version.
#include "pdf/doc/tool_data_versions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pdf/cos/support/cos_host.h"

// Each row stores its value as the Version entry of a Report dictionary inside KRVS_Tools on page
// 0. A number counts as it stands and a text by its leading digits, so "21.00.018" gives 21; "v21"
// has no digit in front and gives 0, the answer for no version.
TEST(ToolDataVersion, NumbersAndReleaseTextsAsATable) {
    costest::bindHost();
    struct Case {
        const char* what;
        // A Cos object belongs to one document and every row opens its own, so a row holds a
        // builder that takes the document, not a finished object.
        std::function<CosObj(CosDoc)> version; // null: no "Version" entry
        int expected;
    };
    // The explicit length lets "" become a real string of length 0, a case apart from the missing
    // entry.
    auto text = [](const char* t) {
        return [t](CosDoc cos) {
            return CosNewString(cos, false, t, static_cast<ASTArraySize>(std::strlen(t)));
        };
    };
    const Case cases[] = {
        {"a number", [](CosDoc cos) { return costest::integer(cos, 21); }, 21},
        {"the release text the tools write", text("21.00.018"), 21},
        {"an older release", text("20.00.005"), 20},
        {"a text without digits", text("v21"), 0},
        {"an empty text", text(""), 0},
        {"a name", [](CosDoc cos) { return costest::name(cos, "21"); }, 0},
        {"no entry", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        costest::TestDoc doc(2);
        CosObj tool = costest::dict(doc.cos());
        // The "no entry" row still stores the Report dictionary; it just lacks the Version key.
        if (c.version)
            CosDictPut(tool, ASAtomFromString("Version"), c.version(doc.cos()));
        CosObj tools = costest::dict(doc.cos());
        CosDictPut(tools, ASAtomFromString("Report"), tool);
        CosDictPut(doc.page(0), ASAtomFromString("KRVS_Tools"), tools);
        EXPECT_EQ(ToolDataVersion(doc.pd(), "Report"), c.expected);
        // Another tool's data, or the data on another page, is no version of this one.
        EXPECT_EQ(ToolDataVersion(doc.pd(), "Informer"), 0);
    }
    // The same valid data on page index 1 must not be found, because the lookup reads the first
    // page alone.
    costest::TestDoc later(2);
    CosObj tool = costest::dict(later.cos());
    CosDictPut(tool, ASAtomFromString("Version"), costest::integer(later.cos(), 21));
    CosObj tools = costest::dict(later.cos());
    CosDictPut(tools, ASAtomFromString("Report"), tool);
    CosDictPut(later.page(1), ASAtomFromString("KRVS_Tools"), tools);
    EXPECT_EQ(ToolDataVersion(later.pd(), "Report"), 0);
    // A null document is answered with 0 as well.
    EXPECT_EQ(ToolDataVersion(nullptr, "Report"), 0);
}

// The stored compare record: its release, and a record without a usable version as release 17.
TEST(ToolDataVersion, CompareRecordReleasesAsATable) {
    costest::bindHost();
    struct Case {
        const char* what;
        std::function<CosObj(CosDoc)> version; // null: no "Version" entry
        // When false, an integer takes the record's place. That row expects 0, so the fallback 17
        // needs a dictionary to be there.
        bool recordIsDict;
        int expected;
    };
    auto text = [](const char* t) {
        return [t](CosDoc cos) {
            return CosNewString(cos, false, t, static_cast<ASTArraySize>(std::strlen(t)));
        };
    };
    // This reader is stricter about type than ToolDataVersion: the number 21 gives 17 here but 21
    // there. "00.1" reads as 0 and counts as unusable, so it falls back to 17 too.
    const Case cases[] = {
        {"this release", text("21.00.018"), true, 21},
        {"a text starting with a letter", text("V21"), true, 17},
        {"an empty text", text(""), true, 17},
        {"leading zeros only", text("00.1"), true, 17},
        {"a number instead of a text", [](CosDoc cos) { return costest::integer(cos, 21); },
         true, 17},
        {"no version", nullptr, true, 17},
        {"a record that is no dictionary", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        costest::TestDoc doc(1);
        CosObj record = c.recordIsDict ? costest::dict(doc.cos()) : costest::integer(doc.cos(), 3);
        // A row without a dictionary must leave its builder null, since an entry can't be put into
        // an integer.
        if (c.version)
            CosDictPut(record, ASAtomFromString("Version"), c.version(doc.cos()));
        CosObj tools = costest::dict(doc.cos());
        CosDictPut(tools, ASAtomFromString("Compare"), record);
        CosDictPut(doc.page(0), ASAtomFromString("KRVS_Tools"), tools);
        EXPECT_EQ(GetCompareInfo(doc.pd()), c.expected);
    }
    // A page without KRVS_Tools has no record at all and gives 0, not 17.
    costest::TestDoc bare(1);
    EXPECT_EQ(GetCompareInfo(bare.pd()), 0);
    // The casts choose between the PDDoc and AVDoc overloads; a plain nullptr would fit both.
    EXPECT_EQ(GetCompareInfo(static_cast<PDDoc>(nullptr)), 0);
    EXPECT_EQ(GetCompareInfo(static_cast<AVDoc>(nullptr)), 0);
}
