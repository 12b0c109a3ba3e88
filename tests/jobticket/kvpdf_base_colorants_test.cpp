// Used colours of a surface against the job's colorant control.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

namespace {

ImpoColorant colorant(const wchar_t* name, const wchar_t* second = L"") {
    ImpoColorant c;
    c.name = name;
    c.secondName = second;
    return c;
}

// Builds a colorant control from its colour model, its order and its aliases. The order of the
// names matters, because updated colour lists come out in that order.
ColorantControlRec control(const wchar_t* model, std::vector<const wchar_t*> order,
                           std::vector<NamedStringList> aliases = {}) {
    ColorantControlRec cc;
    cc.processColorModel = model;
    for (const wchar_t* n : order) {
        SeparationSpecRec s;
        s.name = n;
        cc.vColorantOrderSeparationSpecs.push_back(s);
    }
    cc.vColorantAliases = std::move(aliases);
    return cc;
}

std::vector<std::wstring> names(const std::vector<ImpoColorant>& v) {
    std::vector<std::wstring> out;
    for (const ImpoColorant& c : v)
        out.push_back(c.name);
    return out;
}

} // namespace

// The list of used colours is rebuilt along the colorant order. An entry takes one used colour
// that matches by name, by second name or through an alias, and colours without an entry are
// dropped, such as "Unnamed" or a second Black. With 2 as the ink setting and a spot colour in
// use, missing CMYK colours are added, so Black and Orange become the full five; with 1 they stay
// two. An empty order returns false and leaves the list as it was.
TEST(KvPDF_Base, BringsUsedColoursInLineWithTheColorantControl) {
    const std::vector<const wchar_t*> cmyko = {L"Cyan", L"Magenta", L"Yellow", L"Black", L"Orange"};
    struct Case {
        const char* name;
        ColorantControlRec cc;
        int32_t spotColorInks;
        std::vector<ImpoColorant> used;
        bool result;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"spots from the job add process colours",
         control(L"DeviceCMYK", cmyko),
         2,
         {colorant(L"Black"), colorant(L"Orange")},
         true,
         {L"Cyan", L"Magenta", L"Yellow", L"Black", L"Orange"}},
        {"spots from the file add nothing",
         control(L"DeviceCMYK", cmyko),
         1,
         {colorant(L"Black"), colorant(L"Orange")},
         true,
         {L"Black", L"Orange"}},
        {"black alone is not dropped for an order without it",
         control(L"DeviceCMYK", {L"Cyan"}),
         2,
         {colorant(L"Black")},
         true,
         {}},
        {"an alias renames",
         control(L"DeviceCMYK", {L"Spot1"}, {{L"Spot1", {L"Gold"}}}),
         0,
         {colorant(L"Gold")},
         true,
         {L"Spot1"}},
        {"the second name matches",
         control(L"DeviceGray", {L"Pantone 1"}),
         0,
         {colorant(L"P1", L"Pantone 1"), colorant(L"Unnamed")},
         true,
         {L"P1"}},
        {"an empty order changes nothing",
         control(L"DeviceCMYK", {}),
         2,
         {colorant(L"Black")},
         false,
         {L"Black"}},
        {"one entry takes one colour",
         control(L"DeviceCMYK", {L"Black"}),
         0,
         {colorant(L"Black"), colorant(L"Black")},
         true,
         {L"Black"}},
        {"RGB names have no templates",
         control(L"DeviceRGB", {L"Black", L"Red"}),
         2,
         {colorant(L"Black")},
         true,
         {L"Black"}},
    };
    // The reference is not const because the call rewrites c.used in place, and that same vector
    // is then compared with the expected names.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KvPDF_Base::checkColorantControlAndUpdateSurfaceUsedColors(c.cc, c.spotColorInks,
                                                                             c.used),
                  c.result);
        EXPECT_EQ(names(c.used), c.expected);
    }
    // The added process colours are the templates.
    std::vector<ImpoColorant> used{colorant(L"Orange")};
    KvPDF_Base::checkColorantControlAndUpdateSurfaceUsedColors(control(L"DeviceCMYK", cmyko), 2,
                                                               used);
    // Orange went in alone and now stands last, at index 4, behind the four added colours. The
    // check has to stop the test on a mismatch, since the lines below index into the vector.
    ASSERT_EQ(used.size(), 5u);
    EXPECT_EQ(used[1].name, L"Magenta");
    EXPECT_EQ(used[1].alias, L"Magenta");
    EXPECT_EQ(used[1].outputMode, 1);
    EXPECT_EQ(used[1].overprint, 2);
    EXPECT_EQ(used[1].componentCount, 4);
    // The values are in the order C, M, Y, K, so the Magenta template has full ink at index 1 and
    // none at index 0.
    EXPECT_EQ(used[1].colorValues[1], 1.0);
    EXPECT_EQ(used[1].colorValues[0], 0.0);
}
