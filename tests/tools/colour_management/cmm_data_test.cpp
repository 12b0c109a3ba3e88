// The colour-management model's texts for colour spaces, their use on a page and the kinds of
// page objects, from the project's English language file.
#include "tools/colour_management/cmm_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/fp_string_table.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "toolui/ink_set_names.h"

using namespace costest;

namespace {

// Each call loads its own table from the source tree, so edits to the properties file reach these
// tests without a build step copying it. The caller owns the table and must keep it alive while
// the raw pointer from get() is in use.
std::unique_ptr<FPStringTable> cmmEnglish() {
    auto table = std::make_unique<FPStringTable>();
    table->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                0);
    return table;
}

// Names go in by position and duplicates are kept: {"None", "None"} gives an array of two equal
// names, which the usage test relies on.
CosObj cmmNames(CosDoc c, std::initializer_list<const char*> names) {
    CosObj n = CosNewArray(c, false, static_cast<ASTArraySize>(names.size()));
    int i = 0;
    for (const char* t : names)
        CosArrayPut(n, i++, name(c, t));
    return n;
}

// [/DeviceN [names] /DeviceCMYK f attributes], with an NChannel process space when asked.
CosObj cmmDeviceN(CosDoc c, std::initializer_list<const char*> names, bool nchannel) {
    // Index 4 is filled only for nchannel; otherwise the last entry put is the one at index 3.
    CosObj a = CosNewArray(c, false, 5);
    CosArrayPut(a, 0, name(c, "DeviceN"));
    CosArrayPut(a, 1, cmmNames(c, names));
    CosArrayPut(a, 2, name(c, "DeviceCMYK"));
    // An empty dictionary holds the place of the tint transform. It describes no function, so
    // these spaces suit questions about colorant names, not colour conversion.
    CosArrayPut(a, 3, CosNewDict(c, false, 1));
    if (nchannel) {
        CosObj process = CosNewDict(c, false, 2);
        CosDictPutKeyString(process, "ColorSpace", name(c, "DeviceCMYK"));
        // The process components are the four CMYK names whatever the caller passes, so with
        // {"Cyan", "Gold"} Cyan is a process component and Gold remains a spot.
        CosDictPutKeyString(process, "Components",
                            cmmNames(c, {"Cyan", "Magenta", "Yellow", "Black"}));
        CosObj attributes = CosNewDict(c, false, 2);
        CosDictPutKeyString(attributes, "Subtype", name(c, "NChannel"));
        CosDictPutKeyString(attributes, "Process", process);
        CosArrayPut(a, 4, attributes);
    }
    return a;
}

// Unlike DeviceN, the colorant at index 1 is a bare name, not an array of names.
CosObj cmmSeparation(CosDoc c, const char* colorant) {
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Separation"));
    CosArrayPut(a, 1, name(c, colorant));
    CosArrayPut(a, 2, name(c, "DeviceCMYK"));
    CosArrayPut(a, 3, CosNewDict(c, false, 1));
    return a;
}

} // namespace

TEST(CmmDataTexts, ColourSpaceKindsAndObjectKinds) {
    auto table = cmmEnglish();
    struct Case {
        int type;
        const char* key;
    };
    // The codes are written as plain numbers so that renumbering them fails here. 6, 12 and -1
    // share the undefined text, which covers values on both sides of the known range.
    const Case spaces[] = {{0, "IDS_CMM_UsesCMYK"},      {1, "IDS_CMM_UsesRGB"},
                           {2, "IDS_CMM_UsesGray"},      {3, "IDS_CMM_UsesCalGray"},
                           {4, "IDS_CMM_UsesCalRGB"},    {5, "IDS_CMM_UsesLab"},
                           {6, "IDS_CMM_SC_UNDEFINED"},  {7, "IDS_CMM_CIPattern"},
                           {8, "IDS_CMM_UsesSeparation"}, {9, "IDS_CMM_UsesDeviceN"},
                           {10, "IDS_CMM_UsesICCBased"}, {12, "IDS_CMM_SC_UNDEFINED"},
                           {-1, "IDS_CMM_SC_UNDEFINED"}};
    for (const Case& c : spaces) {
        SCOPED_TRACE(c.type);
        const std::string text = CmmData::GetColorSpaceTypeText(c.type, table.get());
        // Both sides read the same table, so a key without an entry could still compare equal; the
        // "X" check below is there to catch that.
        EXPECT_EQ(text, InkText(table.get(), c.key, ""));
        EXPECT_NE(text, "X") << c.key << " has no text";
    }
    // These codes are numbered separately from the space types: 8 is a pattern here but a
    // Separation above. 11 has an "unknown" text of its own, while 12 falls to the undefined one.
    const Case kinds[] = {{0, "IDS_STAT_GRAPHIC"},   {1, "IDS_STAT_TEXT"},
                          {2, "IDS_STAT_LINES"},     {3, "IDS_STAT_BLEND"},
                          {4, "IDS_CMM_CIShade"},    {5, "IDS_STAT_IMAGE"},
                          {6, "IDS_STAT_BITMAP"},    {7, "IDS_STAT_FORM"},
                          {8, "IDS_CMM_CIPattern"},  {9, "IDS_CMM_CICopydot"},
                          {10, "IDS_STAT_BACKGROUND"}, {11, "IDS_CMBO_UNKNOWN"},
                          {12, "IDS_CMM_SC_UNDEFINED"}};
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.type);
        const std::string text = CmmData::GetObjectKindText(c.type, table.get());
        EXPECT_EQ(text, InkText(table.get(), c.key, ""));
        EXPECT_NE(text, "X") << c.key << " has no text";
    }
    // Without a table every text is empty.
    EXPECT_EQ(CmmData::GetColorSpaceTypeText(0, nullptr), "");
    EXPECT_EQ(CmmData::GetObjectKindText(3, nullptr), "");
}

TEST(CmmDataTexts, HowSeparationAndDeviceNSpacesAreUsed) {
    bindHost();
    // The arrays in the cases belong to this document, so it has to outlive them.
    TestDoc d;
    CosDoc c = d.cos();
    auto table = cmmEnglish();
    auto text = [&](const char* key) { return InkText(table.get(), key, ""); };
    struct Case {
        const char* what;
        CosObj space;
        std::string usage;
    };
    // The rows fix which rule wins. All beats a spot beside it, and colorants that are all process
    // give the process text even in a DeviceN or Separation. {"Cyan", "Gold"} appears twice with
    // equal names, so only the NChannel attributes can change its text.
    const Case cases[] = {
        {"None and None", cmmDeviceN(c, {"None", "None"}, false), "None"},
        {"Separation All", cmmSeparation(c, "All"), text("IDS_CMM_M_MARKS_COLOR")},
        {"DeviceN with All", cmmDeviceN(c, {"Gold", "All"}, false),
         text("IDS_CMM_M_MARKS_COLOR")},
        {"process colorants", cmmDeviceN(c, {"Cyan", "Black"}, false),
         text("IDS_CMM_UsesProcess")},
        {"Separation Black", cmmSeparation(c, "Black"), text("IDS_CMM_UsesProcess")},
        {"NChannel", cmmDeviceN(c, {"Cyan", "Gold"}, true), text("IDS_CMM_UsesNChannel")},
        {"spot DeviceN", cmmDeviceN(c, {"Cyan", "Gold"}, false), text("IDS_CMM_UsesDeviceN")},
        {"spot Separation", cmmSeparation(c, "Gold"), text("IDS_CMM_UsesSeparation")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PDFCSpace space(ASAtomNull, k.space);
        EXPECT_EQ(CmmData::GetColorSpaceUsageText(space, table.get()), k.usage);
        // This holds for the "None" row too, although its expected text is a literal and not a
        // table entry.
        EXPECT_EQ(CmmData::GetColorSpaceUsageText(space, nullptr), "");
    }
    // A space that is neither Separation nor DeviceN gets its plain type text, the same one
    // expected for type 1 above.
    PDFCSpace rgb(PDFCSpace::kDeviceRGB);
    EXPECT_EQ(CmmData::GetColorSpaceUsageText(rgb, table.get()), text("IDS_CMM_UsesRGB"));
    // The model's parameter sets are the colour sets.
    CmmData model;
    // The window tests create a folder of this name in the user's data and copy sets into it, so
    // the two must change together.
    EXPECT_STREQ(model.GetSetFolderName(), "ColorSets");
}
