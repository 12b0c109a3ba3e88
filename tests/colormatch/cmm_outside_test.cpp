// A page outside the range shares a form (and what the form holds: nested forms, images,
// patterns, shadings, colour spaces, ExtGStates and their soft masks) or an ExtGState with a
// page the run converts. The outside page keeps every object it reaches as it was; the page in
// the range converts whole.
// Oracles: qpdf --json object trees with stream data, mutool trace, Ghostscript's tiffsep plates
// against transicc, qpdf/mutool/gs checks.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// Every case paints 0 0 100 100 in this colour, one way or another.
constexpr double kColour[3] = {0.2, 0.6, 0.4};
// These operators spell out kColour a second time as text. The expected plates are computed from
// kColour while the cases paint with this string, so the two have to change together.
const char* const kFill = "0.2 0.6 0.4 rg 0 0 100 100 re f\n";

// Passing a null object as resources leaves the form without a Resources entry, which the nested
// form case uses for its innermost form. The BBox spans 612 x 792, so the form's own clip does not
// cut into the 100 x 100 square that is sampled later.
CosObj form(CosDoc d, const std::string& content, CosObj resources) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 612, 792}));
    if (CosObjGetType(resources) == CosDict)
        CosDictPutKeyString(attrs, "Resources", resources);
    return stream(d, content, attrs);
}

// A resource dictionary of one entry.
CosObj resourcesOf(CosDoc d, const char* category, const char* key, CosObj obj) {
    // Both levels are made as indirect objects, so whatever holds this resource dictionary refers
    // to one object instead of carrying a copy. That is the kind of sharing the cases need.
    CosObj res = dict(d, true);
    CosObj cat = dict(d, true);
    CosDictPutKeyString(cat, key, obj);
    CosDictPutKeyString(res, category, cat);
    return res;
}

// C0 and C1 are the same colour, so the gradient is flat: whatever parameter a pixel maps to, it
// shows kColour. One expected CMYK value therefore serves the shading cases as well as the plain
// fills.
CosObj axialShading(CosDoc d) {
    CosObj fn = dict(d);
    CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
    CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(d, {kColour[0], kColour[1], kColour[2]}));
    CosDictPutKeyString(fn, "C1", numbers(d, {kColour[0], kColour[1], kColour[2]}));
    CosDictPutKeyString(fn, "N", integer(d, 1));
    CosObj sh = dict(d, true);
    CosDictPutKeyString(sh, "ShadingType", integer(d, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(d, "DeviceRGB"));
    CosDictPutKeyString(sh, "Coords", numbers(d, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", fn);
    // The array enters the dictionary empty and is then fetched back and filled, so the two
    // CosArrayPut calls below have to extend the array the dictionary holds.
    CosDictPutKeyString(sh, "Extend", CosNewArray(d, false, 0));
    CosObj extend = CosDictGetKeyString(sh, "Extend");
    CosArrayPut(extend, 0, CosNewBoolean(d, false, true));
    CosArrayPut(extend, 1, CosNewBoolean(d, false, true));
    return sh;
}

// Without withOPM the state has no OPM entry at all, and a run under overprint-mode option 1 has
// to add one. That added entry is what opmIs looks for on the converted page, and what the outside
// page's tree must not show.
CosObj overprintState(CosDoc d, bool withOPM) {
    CosObj gs = dict(d, true);
    CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
    CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
    CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
    if (withOPM)
        CosDictPutKeyString(gs, "OPM", integer(d, 0));
    return gs;
}

// An ExtGState with a luminosity soft mask of white drawn in an RGB group: fully opaque.
CosObj softMaskState(CosDoc d) {
    // The mask paints gray 1 over its whole BBox, so its luminosity is 1 wherever the page paints
    // and the sampled colour is the same as without a mask. Only the group's CS entry tells
    // whether the run reached the mask.
    CosObj group = dict(d);
    CosDictPutKeyString(group, "S", name(d, "Transparency"));
    CosDictPutKeyString(group, "CS", name(d, "DeviceRGB"));
    // An empty dictionary, unlike a null object, gives the group form a Resources entry of its
    // own.
    CosObj g = form(d, "1 g 0 0 612 792 re f\n", dict(d));
    CosDictPutKeyString(g, "Group", group);
    CosObj mask = dict(d, true);
    CosDictPutKeyString(mask, "S", name(d, "Luminosity"));
    CosDictPutKeyString(mask, "G", g);
    CosObj gs = dict(d, true);
    CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
    CosDictPutKeyString(gs, "SMask", mask);
    return gs;
}

// Enters obj into the category dictionary of the resources (made when missing).
void put(CosDoc d, CosObj res, const char* category, const char* key, CosObj obj) {
    CosObj cat = CosDictGetKeyString(res, category);
    // A category that is absent does not read back as a dictionary, so it is made on first use and
    // later calls add to the one already there.
    if (CosObjGetType(cat) != CosDict) {
        cat = dict(d, true);
        CosDictPutKeyString(res, category, cat);
    }
    CosDictPutKeyString(cat, key, obj);
}

// The objects reached from the page through Resources, category and entry (null on the way).
CosObj reach(CosObj from, const std::vector<std::string>& keys) {
    // A path may lead through streams as well as dictionaries, for example XObject, Fm0,
    // Resources, ExtGState, where Fm0 is a form stream. Once a step finds neither, the remaining
    // steps yield null, so the caller sees a wrong type instead of a lookup on an unsuitable
    // object.
    CosObj at = from;
    for (const std::string& key : keys)
        at = pdfIsDictOrStream(at) ? pdfDictGet(at, key.c_str()) : CosNewNull();
    return at;
}

// The colour spaces mutool trace names painting one page (1-based), each once.
std::set<std::string> tracedSpaces(const fs::path& file, int page) {
    // A failing mutool comes back as one pseudo space name carrying its output, so the caller's
    // check of the names reports the reason instead of working on an empty set.
    const auto r = fptest::runProgram({"mutool", "trace", file.string(), std::to_string(page)});
    if (r.exitCode != 0)
        return {"mutool failed: " + r.out};
    std::set<std::string> out;
    static const std::regex space(" colorspace=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), space);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

} // namespace

// Two pages get separate resource dictionaries around the same inner objects, and the run converts
// page index 1 alone. Page index 0 is compared as an object tree taken from files saved before and
// after the run. The converted page is judged by its traced colour spaces, its plates at one pixel
// and, where a case asks, its resources.
TEST(CMMOutsidePages, ObjectsSharedThroughFormsAndExtGStatesStayAsTheyWere) {
    struct Case {
        const char* label;
        // Fills the resources both pages get (each its own dictionary); the content of both.
        std::function<void(CosDoc, CosObj res)> build;
        const char* content;
        int cmykOPM = 0;
        // Checks the page in the range beyond its plates (its resources after the run).
        std::function<void(CosObj res)> inside = nullptr;
        // Both pages hold one and the same resource dictionary under this category.
        const char* sharedCategory = nullptr;
        // Both pages hold one transparency group dictionary of DeviceRGB.
        bool pageGroup = false;
    };
    // The returned checker keeps its own copies of the path and the wanted value, because it runs
    // long after this call has ended. Its ASSERT leaves the checker alone, not the test around it.
    auto opmIs = [](std::vector<std::string> keys, int want) {
        return [keys, want](CosObj res) {
            CosObj opm = reach(res, keys);
            ASSERT_EQ(CosObjGetType(opm), CosInteger);
            EXPECT_EQ(CosIntegerValue(opm), want);
        };
    };
    const Case cases[] = {
        {"nested form",
         [](CosDoc d, CosObj res) {
             // The inner form has no Resources and needs none, since its content uses device
             // operators. Two levels of forms then stand between the page and the colour.
             CosObj inner = form(d, kFill, CosNewNull());
             CosObj outer = form(d, "/Fm1 Do\n", resourcesOf(d, "XObject", "Fm1", inner));
             put(d, res, "XObject", "Fm0", outer);
         },
         "/Fm0 Do\n"},
        {"nested form with resources of its own, XObject dictionary shared",
         [](CosDoc d, CosObj res) {
             // The colour comes from entry 0 of a one-entry Indexed table. Its bytes 0x33 0x99
             // 0x66 are 51, 153 and 102 of 255, which is 0.2 0.6 0.4, the same as kColour.
             CosObj inner = form(d, "/CS0 cs 0 sc 0 0 100 100 re f\n", CosNewNull());
             CosObj indexed = CosNewArray(d, false, 4);
             CosArrayPut(indexed, 0, name(d, "Indexed"));
             CosArrayPut(indexed, 1, name(d, "DeviceRGB"));
             CosArrayPut(indexed, 2, integer(d, 0));
             CosArrayPut(indexed, 3, CosNewString(d, false, "\x33\x99\x66", 3));
             CosObj innerRes = resourcesOf(d, "ColorSpace", "CS0", indexed);
             // The Resources entry is added to a form that already exists, so the form has a
             // dictionary of its own that the run must convert without touching the one the
             // outside page reaches.
             CosDictPutKeyString(inner, "Resources", innerRes);
             CosObj outer = form(d, "/Fm1 Do\n", resourcesOf(d, "XObject", "Fm1", inner));
             put(d, res, "XObject", "Fm0", outer);
         },
         "/Fm0 Do\n",
         0,
         nullptr,
         "XObject"},
        {"image inside a form",
         [](CosDoc d, CosObj res) {
             CosObj image = imageStream(d, 1, 1, "DeviceRGB", "\x33\x99\x66");
             CosObj fm = form(d, "q 100 0 0 100 0 0 cm /Im0 Do Q\n",
                              resourcesOf(d, "XObject", "Im0", image));
             put(d, res, "XObject", "Fm0", fm);
         },
         "/Fm0 Do\n"},
        {"shading pattern inside a form",
         [](CosDoc d, CosObj res) {
             CosObj pattern = dict(d, true);
             CosDictPutKeyString(pattern, "PatternType", integer(d, 2));
             CosDictPutKeyString(pattern, "Shading", axialShading(d));
             CosObj fm = form(d, "/Pattern cs /P0 scn 0 0 100 100 re f\n",
                              resourcesOf(d, "Pattern", "P0", pattern));
             put(d, res, "XObject", "Fm0", fm);
         },
         "/Fm0 Do\n"},
        {"shading inside a form",
         [](CosDoc d, CosObj res) {
             // The sh operator paints the whole current clip, so the path is turned into a clip
             // with W n first; otherwise the shading would cover more than the square.
             CosObj fm = form(d, "q 0 0 100 100 re W n /Sh0 sh Q\n",
                              resourcesOf(d, "Shading", "Sh0", axialShading(d)));
             put(d, res, "XObject", "Fm0", fm);
         },
         "/Fm0 Do\n"},
        {"coloured tiling pattern inside a form",
         [](CosDoc d, CosObj res) {
             CosObj attrs = dict(d);
             CosDictPutKeyString(attrs, "PatternType", integer(d, 1));
             CosDictPutKeyString(attrs, "PaintType", integer(d, 1));
             CosDictPutKeyString(attrs, "TilingType", integer(d, 1));
             CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 10, 10}));
             CosDictPutKeyString(attrs, "XStep", integer(d, 10));
             CosDictPutKeyString(attrs, "YStep", integer(d, 10));
             CosDictPutKeyString(attrs, "Resources", dict(d));
             // The cell fills its 10 x 10 BBox and repeats every 10 units, so the tiles join
             // without gaps and the sampled pixel lies on paint wherever it falls in a cell.
             CosObj cell = stream(d, "0.2 0.6 0.4 rg 0 0 10 10 re f\n", attrs);
             CosObj fm = form(d, "/Pattern cs /P1 scn 0 0 100 100 re f\n",
                              resourcesOf(d, "Pattern", "P1", cell));
             put(d, res, "XObject", "Fm0", fm);
         },
         "/Fm0 Do\n"},
        {"overprint state inside a form",
         [](CosDoc d, CosObj res) {
             CosObj fm = form(d, std::string("/GS0 gs ") + kFill,
                              resourcesOf(d, "ExtGState", "GS0", overprintState(d, false)));
             put(d, res, "XObject", "Fm0", fm);
         },
         "/Fm0 Do\n",
         1,
         opmIs({"XObject", "Fm0", "Resources", "ExtGState", "GS0", "OPM"}, 1)},
        {"ExtGState shared by both pages",
         [](CosDoc d, CosObj res) {
             put(d, res, "ExtGState", "GS0", overprintState(d, false));
         },
         "/GS0 gs 0.2 0.6 0.4 rg 0 0 100 100 re f\n",
         1,
         opmIs({"ExtGState", "GS0", "OPM"}, 1)},
        {"ExtGState dictionary shared, overprint mode set",
         [](CosDoc d, CosObj res) {
             // Both pages name this very dictionary, and the state inside it is a direct object.
             // Changing its OPM from 0 to 1 in place would therefore show up on the outside page
             // too.
             CosObj states = dict(d, true);
             CosObj gs = dict(d);
             CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
             CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
             CosDictPutKeyString(gs, "OPM", integer(d, 0));
             CosDictPutKeyString(states, "GS0", gs);
             CosDictPutKeyString(res, "ExtGState", states);
         },
         "/GS0 gs 0.2 0.6 0.4 rg 0 0 100 100 re f\n",
         3,
         opmIs({"ExtGState", "GS0", "OPM"}, 1),
         "ExtGState"},
        {"soft mask group of a shared ExtGState",
         [](CosDoc d, CosObj res) {
             put(d, res, "ExtGState", "GS1", softMaskState(d));
         },
         "/GS1 gs 0.2 0.6 0.4 rg 0 0 100 100 re f\n",
         0,
         [](CosObj res) {
             EXPECT_TRUE(pdfNameIs(
                 reach(res, {"ExtGState", "GS1", "SMask", "G", "Group", "CS"}), "DeviceCMYK"));
         }},
        {"soft mask group inside a form",
         [](CosDoc d, CosObj res) {
             CosObj fm = form(d, std::string("/GS1 gs ") + kFill,
                              resourcesOf(d, "ExtGState", "GS1", softMaskState(d)));
             put(d, res, "XObject", "Fm0", fm);
         },
         "/Fm0 Do\n",
         0,
         [](CosObj res) {
             EXPECT_TRUE(pdfNameIs(reach(res, {"XObject", "Fm0", "Resources", "ExtGState", "GS1",
                                               "SMask", "G", "Group", "CS"}),
                                   "DeviceCMYK"));
         }},
        {"transparency group of both pages",
         [](CosDoc d, CosObj res) { put(d, res, "ExtGState", "GS0", overprintState(d, true)); },
         "0.2 0.6 0.4 rg 0 0 100 100 re f\n",
         0,
         nullptr,
         nullptr,
         true},
    };
    // One expected value serves the whole table, because each case ends up painting kColour over
    // the same square.
    const std::vector<double> want =
        transicc(kSRGB, fogra(), 1, {kColour[0], kColour[1], kColour[2]});
    ASSERT_EQ(want.size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(2);
        CosDoc d = e.doc.cos();
        e.para.cmykOPM = static_cast<int16_t>(c.cmykOPM);
        // One set of shared objects; each page its own resource dictionary holding them (or,
        // for a shared category, the same category dictionary).
        CosObj shared = dict(d);
        // The builder fills a scratch dictionary that belongs to no page. The loop below hands its
        // entries out to the two pages.
        c.build(d, shared);
        CosObj group = dict(d, true);
        CosDictPutKeyString(group, "S", name(d, "Transparency"));
        CosDictPutKeyString(group, "CS", name(d, "DeviceRGB"));
        for (int p = 0; p < 2; ++p) {
            if (c.pageGroup)
                CosDictPutKeyString(e.doc.page(p), "Group", group);
            CosObj res = dict(d, true);
            for (const PDFEntry& entry : pdfEntries(shared)) {
                // For a category named as shared, both pages get the identical dictionary object.
                // For the others a new dictionary per page is filled with the same inner objects,
                // so sharing starts one level further down.
                const bool same = c.sharedCategory && pdfNameIs(entry.key, c.sharedCategory);
                CosObj value = entry.value;
                if (!same && CosObjGetType(value) == CosDict) {
                    value = dict(d, true);
                    for (const PDFEntry& inner : pdfEntries(entry.value))
                        CosDictPut(value, CosNameValue(inner.key), inner.value);
                }
                CosDictPut(res, CosNameValue(entry.key), value);
            }
            CosDictPutKeyString(e.doc.page(p), "Resources", res);
            setContents(e.doc, p, c.content);
        }
        // The run edits the document in place, so the reference file has to be written before it.
        const fs::path before = e.dir / "before.pdf";
        e.doc.save(before);
        ASSERT_TRUE(e.run(1, 1)) << messages(e.info);
        const fs::path after = e.dir / "after.pdf";
        e.doc.save(after);
        ASSERT_EQ(checkAll(after), "");
        const std::string was = pageTree(before, 0);
        // A tree that does not start with a brace is an error text. Without this check, the same
        // error on both sides would count as an unchanged page.
        ASSERT_EQ(was.rfind("{", 0), 0u) << was;
        EXPECT_EQ(pageTree(after, 0), was);
        // The page in the range paints only CMYK (soft masks gray), the colour lcms2 gives.
        const std::set<std::string> spaces = tracedSpaces(after, 2);
        EXPECT_FALSE(spaces.empty());
        for (const std::string& s : spaces)
            EXPECT_TRUE(s == "DeviceGray" ||
                        (s.find("DeviceCMYK") != std::string::npos && s.find("RGB") == std::string::npos))
                << s;
        // Plates are rendered at 36 dpi, where the page is 396 pixels high: pixel (25, 371) is the
        // point (50, 50), the centre of the painted square. The last argument picks page 2, the
        // converted one, counted from 1.
        const auto plates = platesAt(after, e.dir.path(), {{25, 371}}, 2);
        const char* names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int k = 0; k < 4; ++k) {
            auto it = plates.find(names[k]);
            ASSERT_NE(it, plates.end()) << names[k];
            EXPECT_NEAR(it->second.at(0), want[k], 2.5 / 255) << names[k];
        }
        // The resources are read from the file as saved, so these checks see what was written and
        // not the objects in memory.
        TestDoc saved(after);
        if (c.inside)
            c.inside(CosDictGetKeyString(saved.page(1), "Resources"));
        if (c.pageGroup) {
            EXPECT_TRUE(pdfNameIs(reach(saved.page(1), {"Group", "CS"}), "DeviceCMYK"));
        }
    }
}
