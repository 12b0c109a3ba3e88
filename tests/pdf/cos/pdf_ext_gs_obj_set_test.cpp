/*
 * Checks the operations that PDFExtGSObjSet applies to a whole group of graphics state
 * dictionaries: dropping knockout, switching overprint and resetting the overprint mode. Each test
 * builds the dictionaries, puts them in a set by name or by scanning a resource dictionary, runs
 * the operation and then looks at the dictionaries as well as the return value. That second look
 * matters, since an operation may refuse and must then leave them as they were.
 */
#include "pdf/cos/pdf_ext_gs_obj_set.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

// An ExtGState dictionary from key/value pairs of booleans and integers ("b1", "b0", "i1").
CosObj gstate(CosDoc c, bool indirect,
              std::initializer_list<std::pair<const char*, const char*>> kv) {
    CosObj d = CosNewDict(c, indirect, 4);
    for (auto& [k, v] : kv)
        CosDictPutKeyString(d, k,
                            v[0] == 'b' ? CosNewBoolean(c, false, v[1] == '1')
                                        : CosNewInteger(c, false, std::atoi(v + 1)));
    return d;
}

// A missing key or a value of another type also reads as false, so a false result alone doesn't
// prove that the key is there.
bool boolAt(CosObj d, const char* key) {
    CosObj v = CosDictGetKeyString(d, key);
    return CosObjGetType(v) == CosBoolean && CosBooleanValue(v);
}

} // namespace

TEST(PDFExtGSObjSet, KnockoutIsRemovedOnlyWhenEveryValueIsTrue) {
    struct Case {
        const char* what;
        std::vector<const char*> tk; // "" no TK
        bool simplified;
    } cases[] = {
        {"true, none, true", {"b1", "", "b1"}, true},
        {"one false", {"b1", "b0", "b1"}, false},
        {"no TK at all", {"", ""}, false},
        {"empty set", {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDoc d;
        CosDoc c = d.cos();
        PDFExtGSObjSet set(2);
        std::vector<CosObj> dicts;
        int n = 0;
        for (const char* tk : k.tk) {
            // An empty text stands for a state without TK, which must not block the removal but
            // can't justify it by itself either.
            CosObj g = *tk ? gstate(c, true, {{"TK", tk}}) : gstate(c, true, {});
            dicts.push_back(g);
            set.add(A(("GS" + std::to_string(n++)).c_str()), g, PDFObjSet::Duplicates::Merged);
        }
        EXPECT_EQ(set.simplify(), k.simplified);
        // After a removal no dictionary may have TK. Otherwise the key must remain exactly where
        // it was put, so with one false value all three states keep theirs.
        for (size_t i = 0; i < dicts.size(); ++i)
            EXPECT_EQ(CosDictKnownKeyString(dicts[i], "TK") != 0, !k.simplified && *k.tk[i]);
    }
}

TEST(PDFExtGSObjSet, ClearOverprintReplacesIndirectStatesInTheirParents) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj res = CosNewDict(c, false, 1);
    CosObj cat = CosNewDict(c, false, 2);
    CosDictPutKeyString(res, "ExtGState", cat);
    // This state is indirect, so others may refer to it, and only op is on; the next one is direct
    // and already off.
    CosObj shared = gstate(c, true, {{"op", "b1"}, {"OP", "b0"}});
    CosObj off = gstate(c, false, {{"op", "b0"}, {"OP", "b0"}});
    CosDictPutKeyString(cat, "GS0", shared);
    CosDictPutKeyString(cat, "GS1", off);
    PDFExtGSObjSet set(2);
    ASSERT_TRUE(set.scanResources(res));
    ASSERT_EQ(set.count(), 2);
    EXPECT_TRUE(set.hasOverprint());
    // Only GS0 changes, as GS1 has nothing to clear.
    EXPECT_EQ(set.clearOverprint(), 1);
    EXPECT_FALSE(set.hasOverprint());
    // The entry is read again because the parent now refers to a new object, and the set must have
    // moved to that one too.
    CosObj now = CosDictGetKeyString(cat, "GS0");
    EXPECT_FALSE(CosObjEqual(now, shared));
    EXPECT_FALSE(boolAt(now, "op"));
    EXPECT_TRUE(boolAt(shared, "op")); // others sharing the old object keep it
    EXPECT_TRUE(CosObjEqual(set.at(0)->object(), now));

    EXPECT_EQ(set.setOverprint(Overprint::On, Overprint::On), 2);
    EXPECT_TRUE(boolAt(CosDictGetKeyString(cat, "GS1"), "OP"));
    EXPECT_TRUE(boolAt(CosDictGetKeyString(cat, "GS0"), "op"));
    // Repeating the call finds both states as requested, so it counts no changes.
    EXPECT_EQ(set.setOverprint(Overprint::On, Overprint::On), 0);
}

TEST(PDFExtGSObjSet, OverprintModeIsResetOnlyWhenAllStatesAreNeutral) {
    // A state passes if OP is false or if it has an OPM of its own, and an empty state is neutral.
    // On success OPM becomes 0 where OP is false, even if it was absent, but an OPM beside a true
    // OP stays.
    struct Case {
        const char* what;
        std::vector<std::vector<std::pair<const char*, const char*>>> states;
        bool passes;
        std::vector<int> opmAfter; // -1: no OPM
    } cases[] = {
        {"OP false with OPM 1", {{{"OP", "b0"}, {"OPM", "i1"}}, {}}, true, {0, -1}},
        {"OP false without OPM", {{{"OP", "b0"}}}, true, {0}},
        {"OP true blocks", {{{"OP", "b0"}, {"OPM", "i1"}}, {{"OP", "b1"}}}, false, {1, -1}},
        {"own OPM passes", {{{"OP", "b1"}, {"OPM", "i1"}}}, true, {1}},
        {"op without OP blocks", {{{"op", "b0"}}}, false, {-1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDoc d;
        CosDoc c = d.cos();
        PDFExtGSObjSet set(2);
        std::vector<CosObj> dicts;
        for (auto& kv : k.states) {
            CosObj g = CosNewDict(c, true, 4);
            for (auto& [key, v] : kv)
                CosDictPutKeyString(g, key,
                                    v[0] == 'b' ? CosNewBoolean(c, false, v[1] == '1')
                                                : CosNewInteger(c, false, std::atoi(v + 1)));
            dicts.push_back(g);
            set.add(A(("GS" + std::to_string(dicts.size())).c_str()), g,
                    PDFObjSet::Duplicates::Merged);
        }
        // One blocking state must stop the whole reset: in the third case the first state alone
        // would qualify, yet its OPM stays 1.
        EXPECT_EQ(set.resetOverprintMode(c), k.passes);
        for (size_t i = 0; i < dicts.size(); ++i) {
            CosObj opm = CosDictGetKeyString(dicts[i], "OPM");
            EXPECT_EQ(CosObjGetType(opm) == CosInteger ? CosIntegerValue(opm) : -1, k.opmAfter[i]);
        }
    }
}
