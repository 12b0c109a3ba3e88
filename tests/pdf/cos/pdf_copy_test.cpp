/*
 * Copies, compares, digests and merges objects within and between documents. Copying keeps a cache
 * for the length of a run, which makes repeated sources share one copy and lets cycles close on
 * themselves; a call made with no run open uses one of its own. CosObjEqual asks whether two
 * handles are the same object, while pdfObjEqual compares what they hold, and the tests rely on
 * that difference throughout. The merges are checked on the live dictionaries and, for whole
 * files, by saving them and having qpdf read the result.
 */
#include "pdf/cos/pdf_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

TEST(PdfCopy, CopyRunSharesCopiesOfOneSource) {
    TestDoc a, b;
    CosObj page = a.page(0);
    // Between begin and end the second copy of the page is answered from the cache, so both
    // handles name one object. Once the run is closed, each call makes a new object again.
    pdfBeginCopyCache(b.cos());
    CosObj c1 = pdfCopyObject(b.cos(), page);
    CosObj c2 = pdfCopyObject(b.cos(), page);
    pdfEndCopyCache();
    EXPECT_TRUE(CosObjEqual(c1, c2));
    CosObj c3 = pdfCopyObject(b.cos(), page);
    CosObj c4 = pdfCopyObject(b.cos(), page);
    EXPECT_FALSE(CosObjEqual(c3, c4));
    EXPECT_TRUE(
        pdfObjEqual(CosDictGetKeyString(c3, "MediaBox"), CosDictGetKeyString(page, "MediaBox")));
}

TEST(PdfCopy, CacheKeepsTwoSourceDocumentsApart) {
    TestDoc a, b, target;
    // Objects of two documents that may well share number and generation.
    CosObj da = CosNewDict(a.cos(), true, 1);
    CosDictPutKeyString(da, "From", name(a.cos(), "A"));
    CosObj db = CosNewDict(b.cos(), true, 1);
    CosDictPutKeyString(db, "From", name(b.cos(), "B"));
    // Both sources go through one run on purpose: a cache keyed by object number alone could hand
    // the copy of da back for db. The From entry tells which source a copy came from.
    pdfBeginCopyCache(target.cos());
    CosObj ca = pdfCopyObject(target.cos(), da);
    CosObj cb = pdfCopyObject(target.cos(), db);
    pdfEndCopyCache();
    EXPECT_FALSE(CosObjEqual(ca, cb));
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(ca, "From")), ASAtomFromString("A"));
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(cb, "From")), ASAtomFromString("B"));
}

TEST(PdfCopy, CyclesCopyFinitelyAndScalarsBecomeDirect) {
    TestDoc a, b;
    CosObj self = CosNewDict(a.cos(), true, 2);
    CosDictPutKeyString(self, "Me", self);
    // The integer is indirect here, so the copy can show that a scalar is written straight into
    // its dictionary. Deep equality still holds afterwards, since it looks through the reference.
    CosDictPutKeyString(self, "N", CosNewInteger(a.cos(), true, 7));
    CosObj copy = pdfCopyObject(b.cos(), self); // no run open: one run for the call
    // The copy has to be entered in the cache before its entries are followed. Me then resolves to
    // the copy itself, where otherwise the copying would never end.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(copy, "Me"), copy));
    CosObj n = CosDictGetKeyString(copy, "N");
    EXPECT_FALSE(CosObjIsIndirect(n));
    EXPECT_EQ(CosIntegerValue(n), 7);
    EXPECT_TRUE(pdfObjEqual(copy, self));

    // Same document: copy returns the object, clone makes a new one.
    EXPECT_TRUE(CosObjEqual(pdfCopyObject(a.cos(), self), self));
    CosObj clone = pdfCloneObject(a.cos(), self);
    EXPECT_FALSE(CosObjEqual(clone, self));
    // The clone's own reference must lead to the clone and not back to the source object, even
    // though both live in one document.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(clone, "Me"), clone));
}

TEST(PdfCopy, StreamsTravelEncodedAndCyclesThroughTheirDictionaryEnd) {
    fptest::TempDir dir;
    {
        TestDoc a;
        CosObj attrs = CosNewDict(a.cos(), false, 2);
        CosDictPutKeyString(attrs, "Filter", name(a.cos(), "ASCIIHexDecode"));
        // The data is handed over already encoded: these hex digits spell Hello, and the closing >
        // ends the data.
        CosObj s = stream(a.cos(), "48656C6C6F>", attrs);
        // The link is added after the stream exists, because it points from the stream's
        // dictionary back to the stream.
        CosDictPutKeyString(CosStreamDict(s), "Self", s);
        // Hanging the stream on the page makes it reachable in the saved file, where it is looked
        // up again under Probe.
        CosDictPutKeyString(a.page(0), "Probe", s);
        a.save(dir / "a.pdf");
    }
    TestDoc a(dir / "a.pdf"), b;
    CosObj s = CosDictGetKeyString(a.page(0), "Probe");
    ASSERT_EQ(CosObjGetType(s), CosStream);
    CosObj c = pdfCloneObject(b.cos(), s);
    // Hello comes out only if the bytes and their Filter entry arrive together; decoded bytes
    // under a kept filter, or the reverse, would read differently.
    EXPECT_EQ(streamData(c), "Hello");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(CosStreamDict(c), "Self"), c));
    // A stream without data still has to arrive as a stream, with length 0.
    CosObj e = stream(a.cos(), "", CosNewDict(a.cos(), false, 1));
    CosObj ce = pdfCopyObject(b.cos(), e);
    EXPECT_EQ(CosStreamLength(ce), 0);
}

TEST(PdfCopy, EqualityIsDeepAndStrict) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj one = CosNewDict(c, false, 1), two = CosNewDict(c, false, 2);
    CosDictPutKeyString(one, "A", integer(c, 1));
    CosDictPutKeyString(two, "A", integer(c, 1));
    CosDictPutKeyString(two, "B", integer(c, 2));
    // The comparison is made both ways round, since a walk over the keys of one alone would miss
    // the extra B when that one is the smaller dictionary.
    EXPECT_FALSE(pdfObjEqual(one, two));
    EXPECT_FALSE(pdfObjEqual(two, one));
    CosDictRemoveKeyString(two, "B");
    EXPECT_TRUE(pdfObjEqual(one, two));
    // Type counts as well as value, so 1 and 1.0 differ.
    EXPECT_FALSE(pdfObjEqual(integer(c, 1), real(c, 1.0)));
    // The strings hold a zero byte in the middle and are compared over their full length of 3.
    // Stopping at the zero would make the next pair equal too.
    EXPECT_TRUE(pdfObjEqual(CosNewString(c, false, "a\0b", 3), CosNewString(c, false, "a\0b", 3)));
    EXPECT_FALSE(pdfObjEqual(CosNewString(c, false, "a\0b", 3), CosNewString(c, false, "a\0c", 3)));
    EXPECT_TRUE(pdfObjEqual(numbers(c, {1, 2}), numbers(c, {1, 2})));
    EXPECT_FALSE(pdfObjEqual(numbers(c, {1, 2}), numbers(c, {1, 2, 3})));

    CosObj f1 = CosNewDict(c, false, 1), f2 = CosNewDict(c, false, 1);
    CosDictPutKeyString(f1, "Filter", name(c, "FlateDecode"));
    CosDictPutKeyString(f2, "Filter", name(c, "LZWDecode"));
    // The stored bytes are the same but the filters differ, so the dictionaries decide.
    EXPECT_FALSE(pdfObjEqual(stream(c, "same", f1), stream(c, "same", f2)));
    EXPECT_TRUE(pdfObjEqual(stream(c, "same", CosNewDict(c, false, 1)),
                            stream(c, "same", CosNewDict(c, false, 1))));
    EXPECT_FALSE(pdfObjEqual(stream(c, "same", CosNewDict(c, false, 1)),
                             stream(c, "sane", CosNewDict(c, false, 1))));

    // Two distinct cyclic structures compare without end.
    CosObj x = CosNewDict(c, true, 1), y = CosNewDict(c, true, 1);
    // Each object is its own Next, so a plain recursive comparison would descend without end. A
    // pair already under comparison has to be taken as equal for this to finish with true.
    CosDictPutKeyString(x, "Next", x);
    CosDictPutKeyString(y, "Next", y);
    EXPECT_TRUE(pdfObjEqual(x, y));
}

namespace {

// A font-like tree in the document: an indirect font dictionary, its indirect descriptor and the
// descriptor's program stream, and a direct widths array; entered on page 0 as /Probe.
CosObj digestProbe(TestDoc& d) {
    // Each call builds the same content in whichever document it is given, so digests can be
    // compared across documents. The tree covers names, numbers, a string with a zero byte, an
    // array, a nested dictionary and a stream.
    CosDoc c = d.cos();
    CosObj font = dict(c, true), descriptor = dict(c, true);
    CosDictPutKeyString(font, "Type", name(c, "Font"));
    CosDictPutKeyString(font, "BaseFont", name(c, "ABCDEF+Probe"));
    CosDictPutKeyString(font, "Widths", numbers(c, {500, 250.5}));
    CosDictPutKeyString(font, "FirstChar", integer(c, 32));
    CosDictPutKeyString(font, "Text", CosNewString(c, false, "a\0b", 3));
    CosDictPutKeyString(font, "FontDescriptor", descriptor);
    CosDictPutKeyString(descriptor, "FontName", name(c, "ABCDEF+Probe"));
    CosObj attrs = CosNewDict(c, false, 2);
    CosDictPutKeyString(attrs, "Length1", integer(c, 7));
    CosDictPutKeyString(descriptor, "FontFile2", stream(c, "program", attrs));
    // The page entry keeps the font reachable through a save and lets the test find it again after
    // the file is reopened.
    CosDictPutKeyString(d.page(0), "Probe", font);
    return font;
}

std::string digestOf(CosObj obj) {
    std::string digest;
    // These are EXPECTs, so a failure is recorded and the caller goes on with whatever digest it
    // got. The 32 is a length in raw bytes, not in hex digits.
    EXPECT_TRUE(pdfObjDigest(obj, digest));
    EXPECT_EQ(digest.size(), 32u);
    return digest;
}

} // namespace

// The digest answers what deep equality answers, whatever numbers the objects have: a copy in
// another document and the file renumbered by qpdf digest alike; each change of a value, a key,
// a type or a stream's bytes gives another digest; the order entries were made in does not
// count; a cycle has none.
TEST(PdfCopy, DigestsFollowDeepEquality) {
    fptest::TempDir dir;
    {
        TestDoc a;
        digestProbe(a);
        a.save(dir / "a.pdf");
    }
    // The QDF form gives the objects new numbers, so the second file holds the same content under
    // other references.
    const fptest::RunResult renumbered =
        fptest::runProgram({"qpdf", "--object-streams=generate", "--compress-streams=n", "--qdf",
                            (dir / "a.pdf").string(), (dir / "renumbered.pdf").string()});
    ASSERT_EQ(renumbered.exitCode, 0) << renumbered.out;
    TestDoc a(dir / "a.pdf"), r(dir / "renumbered.pdf"), b;
    const CosObj probe = CosDictGetKeyString(a.page(0), "Probe");
    const CosObj other = CosDictGetKeyString(r.page(0), "Probe");
    ASSERT_EQ(CosObjGetType(probe), CosDict);
    ASSERT_EQ(CosObjGetType(other), CosDict);
    const std::string digest = digestOf(probe);
    // No run is open, so these two calls make separate objects with numbers of their own, and
    // still the digest must not move.
    EXPECT_EQ(digestOf(pdfCopyObject(b.cos(), probe)), digest);
    EXPECT_EQ(digestOf(pdfCopyObject(b.cos(), probe)), digest);

    // Each entry makes one change to a freshly built font. The changes are kept small so that a
    // digest which skips a type, a key, a length or a nested level would be caught.
    const struct Case {
        const char* name;
        std::function<void(CosDoc, CosObj)> change;
    } cases[] = {
        {"an integer",
         [](CosDoc c, CosObj f) { CosDictPutKeyString(f, "FirstChar", integer(c, 33)); }},
        {"an integer as a real",
         [](CosDoc c, CosObj f) { CosDictPutKeyString(f, "FirstChar", real(c, 32)); }},
        {"a name",
         [](CosDoc c, CosObj f) { CosDictPutKeyString(f, "BaseFont", name(c, "ABCDEG+Probe")); }},
        {"a string's byte after a zero",
         [](CosDoc c, CosObj f) {
             CosDictPutKeyString(f, "Text", CosNewString(c, false, "a\0c", 3));
         }},
        {"an array's length",
         [](CosDoc c, CosObj f) {
             // The added element is 0, so a digest that left out the length or a trailing zero
             // would miss it.
             CosDictPutKeyString(f, "Widths", numbers(c, {500, 250.5, 0}));
         }},
        {"a key",
         [](CosDoc c, CosObj f) {
             // The value 32 and the number of entries stay as they were and only the key differs.
             CosDictRemoveKeyString(f, "FirstChar");
             CosDictPutKeyString(f, "LastChar", integer(c, 32));
         }},
        {"an entry more",
         [](CosDoc c, CosObj f) { CosDictPutKeyString(f, "Extra", integer(c, 0)); }},
        {"a name deep inside",
         [](CosDoc c, CosObj f) {
             CosDictPutKeyString(CosDictGetKeyString(f, "FontDescriptor"), "FontName",
                                 name(c, "ABCDEG+Probe"));
         }},
        {"a stream's bytes",
         [](CosDoc c, CosObj f) {
             CosObj attrs = CosNewDict(c, false, 2);
             // Length1 stays 7 and progran is as long as program, which leaves the last data byte
             // as the sole difference.
             CosDictPutKeyString(attrs, "Length1", integer(c, 7));
             CosDictPutKeyString(CosDictGetKeyString(f, "FontDescriptor"), "FontFile2",
                                 stream(c, "progran", attrs));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestDoc changed;
        CosObj f = digestProbe(changed);
        // The digest is checked before the change as well. It ties the fresh build to the one that
        // was saved and reopened, so the inequality that follows can come from the change alone.
        EXPECT_EQ(digestOf(f), digest);
        k.change(changed.cos(), f);
        // Deep equality and the digest are asked about the same pair, because the two have to
        // agree.
        EXPECT_FALSE(pdfObjEqual(f, probe));
        EXPECT_NE(digestOf(f), digest);
    }
    // The file qpdf renumbered: indirect objects within are read by what they hold. (qpdf's QDF
    // form writes the program's bytes as they are; its Length is qpdf's own, and equal.)
    EXPECT_TRUE(pdfObjEqual(probe, other));
    EXPECT_EQ(digestOf(other), digest);

    CosDoc c = b.cos();
    CosObj ab = CosNewDict(c, false, 2), ba = CosNewDict(c, false, 2);
    CosDictPutKeyString(ab, "Zeta", integer(c, 1));
    CosDictPutKeyString(ab, "Alpha", integer(c, 2));
    CosDictPutKeyString(ba, "Alpha", integer(c, 2));
    CosDictPutKeyString(ba, "Zeta", integer(c, 1));
    EXPECT_EQ(digestOf(ab), digestOf(ba));
    CosObj self = CosNewDict(c, true, 1);
    CosDictPutKeyString(self, "Me", self);
    // The string starts out filled to show that a failed digest clears its output instead of
    // leaving old text that could pass for a result.
    std::string none = "kept";
    EXPECT_FALSE(pdfObjDigest(self, none));
    EXPECT_TRUE(none.empty());
}

TEST(PdfCopy, ResourceMergeKeepsClashesUnderAPrefix) {
    TestDoc src, dst;
    CosObj sres = CosNewDict(src.cos(), false, 2), dres = CosNewDict(dst.cos(), false, 2);
    CosObj sf = CosNewDict(src.cos(), false, 1), df = CosNewDict(dst.cos(), false, 1);
    CosObj font1 = CosNewDict(src.cos(), true, 1);
    CosDictPutKeyString(font1, "BaseFont", name(src.cos(), "Helvetica"));
    CosObj font2 = CosNewDict(dst.cos(), true, 1);
    CosDictPutKeyString(font2, "BaseFont", name(dst.cos(), "Times-Roman"));
    // Both dictionaries use F1 for different fonts, which is the clash the prefix has to settle.
    CosDictPutKeyString(sf, "F1", font1);
    CosDictPutKeyString(df, "F1", font2);
    CosDictPutKeyString(sres, "Font", sf);
    CosDictPutKeyString(dres, "Font", df);
    CosObj procs = CosNewArray(src.cos(), false, 1);
    CosArrayPut(procs, 0, name(src.cos(), "PDF"));
    CosDictPutKeyString(sres, "ProcSet", procs);
    // The target keeps its own F1, and the source's font comes in under the prefix joined to the
    // old name: P and F1 give PF1.
    pdfMergeResources(dst.cos(), dres, sres, ASAtomFromString("P"), ExistingKeys::Kept);
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(df, "F1"), font2));
    CosObj moved = CosDictGetKeyString(df, "PF1");
    ASSERT_EQ(CosObjGetType(moved), CosDict);
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(moved, "BaseFont")), ASAtomFromString("Helvetica"));
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(dres, "ProcSet")), 1);
    // The merge must close the run it opened for itself, or later copies would go on sharing its
    // cache.
    EXPECT_FALSE(pdfCopyCacheOpen());

    // The source dictionary is direct, yet the copy is an indirect object of the target document
    // with equal content.
    CosObj copied = pdfCopyResources(dst.cos(), sres);
    EXPECT_TRUE(CosObjIsIndirect(copied));
    EXPECT_TRUE(pdfObjEqual(copied, sres));

    // Adding a resource reuses an equal entry when asked.
    const ASAtom font = ASAtomFromString("Font");
    // With reuse the existing F1 is returned and nothing is added. That leaves F2 as the first
    // free name for the second call, which adds the font again, so the order of the two calls
    // matters.
    EXPECT_EQ(pdfAddResource(dres, font2, font, "F", HeldResource::Reused), ASAtomFromString("F1"));
    EXPECT_STREQ(ASAtomGetString(pdfAddResource(dres, font2, font, "F", HeldResource::CopiedAgain)),
                 "F2");
}

TEST(PdfCopy, DeepMergeJoinsNestedDictionariesAndArrays) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj t = CosNewDict(c, false, 2), s = CosNewDict(c, false, 2);
    CosObj tn = CosNewDict(c, false, 1), sn = CosNewDict(c, false, 1);
    CosDictPutKeyString(tn, "A", integer(c, 1));
    CosDictPutKeyString(sn, "A", integer(c, 9));
    CosDictPutKeyString(sn, "B", integer(c, 2));
    CosDictPutKeyString(t, "N", tn);
    CosDictPutKeyString(s, "N", sn);
    CosDictPutKeyString(t, "L", numbers(c, {1}));
    CosDictPutKeyString(s, "L", numbers(c, {2}));
    // The target wins where both sides hold a plain value, so A stays 1 and not 9. A key found
    // only in the source is added, and the two arrays of one number each become one of two.
    pdfMergeDictDeep(c, t, s);
    // The old handle tn sees the new entry, because the nested dictionary is changed in place and
    // not replaced.
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(tn, "A")), 1);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(tn, "B")), 2);
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(t, "L")), 2);
    CosObj keyValue;
    EXPECT_EQ(pdfDictKeyOfValue(t, tn, &keyValue), ASAtomFromString("N"));
    // When no entry holds the value, the name is the null atom and the output object is set to
    // null, which clears the N left by the call before.
    EXPECT_EQ(pdfDictKeyOfValue(t, integer(c, 5), &keyValue), ASAtomNull);
    EXPECT_EQ(CosObjGetType(keyValue), CosNull);
    CosObj ind = CosNewDict(c, true, 1);
    // The text is the object number, an underscore and the generation, which is 0 for a newly made
    // object; number 12 would read 12_0.
    EXPECT_EQ(std::string(pdfObjIdString(ind)), std::to_string(CosObjGetID(ind)) + "_0");
    EXPECT_STREQ(ASAtomGetString(pdfObjIdAtom(ind)), pdfObjIdString(ind));
}

TEST(PdfCopy, CopiedPagePassesQpdf) {
    if (!fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "no qpdf";
    fptest::TempDir dir;
    TestDoc a, b;
    CosObj res = CosNewDict(a.cos(), false, 1);
    CosObj xo = CosNewDict(a.cos(), false, 1);
    CosObj attrs = CosNewDict(a.cos(), false, 4);
    CosDictPutKeyString(attrs, "Subtype", name(a.cos(), "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(a.cos(), {0, 0, 10, 10}));
    CosObj form = stream(a.cos(), "0 0 10 10 re f", attrs);
    CosDictPutKeyString(xo, "Fm1", form);
    CosDictPutKeyString(res, "XObject", xo);
    CosObj target = CosDictGetKeyString(b.page(0), "Resources");
    // The page may have no usable Resources of its own, and the merge needs a dictionary to write
    // into, so one is made and attached first.
    if (CosObjGetType(target) != CosDict) {
        target = CosNewDict(b.cos(), false, 1);
        CosDictPutKeyString(b.page(0), "Resources", target);
    }
    // The null atom means no prefix. The content below draws /Fm1 by name, so the form has to keep
    // that name through the merge.
    pdfMergeResources(b.cos(), target, res, ASAtomNull, ExistingKeys::Kept);
    CosDictPutKeyString(b.page(0), "Contents",
                        stream(b.cos(), "/Fm1 Do", CosNewDict(b.cos(), false, 1)));
    b.save(dir / "out.pdf");
    EXPECT_EQ(qpdfCheck(dir / "out.pdf"), "");
}

namespace {

// The ExtGState entries of page 1 as qpdf reads them: "name value" per line, sorted.
std::string pageExtGStates(const std::filesystem::path& file) {
    // The second element of qpdf's JSON holds the objects by key, such as "obj:7 0 R", and value()
    // follows a reference one level. Keys are sorted inside the values too, so equal states print
    // as equal text whatever order they were written in. A failing qpdf raises an error in the
    // script, which shows up as the exit code checked below.
    static const char* const script = R"(
import json, subprocess, sys
j = json.loads(subprocess.run(['qpdf', '--json=2', '--json-key=pages', '--json-key=qpdf',
                               sys.argv[1]], capture_output=True, text=True, check=True).stdout)
objs = j['qpdf'][1]
def value(v):
    if isinstance(v, str) and v.endswith(' R'):
        return objs['obj:' + v]['value']
    return v
res = value(value(j['pages'][0]['object'])['/Resources'])
for k, v in sorted(value(res.get('/ExtGState', {})).items()):
    print(k, json.dumps(value(v), sort_keys=True))
)";
    const auto r = fptest::runProgram({fptest::python3(), "-c", script, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

} // namespace

// Cairo writes its page inside forms whose ExtGStates are direct dictionaries, read as new
// handles each time: merged into the page's resources, one equal to the page's own, or to one
// merged before, takes no further name however often the forms are merged, while a value that
// differs still comes in under the form's prefix.
TEST(PdfCopy, ResourceMergeOfCairoFormsReusesEqualDirectValues) {
    if (!fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "no qpdf";
    fptest::TempDir dir;
    const std::filesystem::path made = dir / "cairo.pdf";
    // The group repeats the alpha 0.6 of the rectangles outside it, so equal states can turn up in
    // more than one resource dictionary. The alphas used are 0.6 and 0.5, which leaves 0.25 free
    // for the value changed later.
    static const char* const draw = R"(
import cairo, sys
s = cairo.PDFSurface(sys.argv[1], 200, 200)
cr = cairo.Context(s)
for i in range(3):
    cr.set_source_rgba(0.2 * i, 0.5, 0.8, 0.6)
    cr.rectangle(20 + 40 * i, 20, 60, 60)
    cr.fill()
cr.push_group()
cr.set_source_rgba(1, 0, 0, 0.6)
cr.rectangle(50, 100, 80, 80)
cr.fill()
cr.pop_group_to_source()
cr.paint_with_alpha(0.5)
s.finish()
)";
    const auto r = fptest::runProgram({fptest::python3(), "-c", draw, made.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string original = pageExtGStates(made);
    // With no entries to begin with, the comparisons below would pass without testing anything.
    ASSERT_NE(original, "");

    struct Case {
        const char* what;
        bool changeOne; // one form's first ExtGState gets a value of its own
    };
    const Case cases[] = {{"equal values", false}, {"one value differs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is opened anew for each case, so neither the changed value nor merged names
        // carry over.
        TestDoc doc(made);
        CosDoc cos = doc.cos();
        CosObj resources = CosDictGetKeyString(doc.page(0), "Resources");
        ASSERT_EQ(CosObjGetType(resources), CosDict);
        // The forms are gathered before the merging starts, so the XObject dictionary is not
        // walked while merges write to the page's resources. Only those with an ExtGState
        // dictionary are of use here.
        std::vector<std::pair<std::string, CosObj>> forms;
        for (const auto& e : pdfEntries(CosDictGetKeyString(resources, "XObject"))) {
            CosObj formResources = CosDictGetKeyString(e.value, "Resources");
            if (CosObjGetType(formResources) == CosDict &&
                CosObjGetType(CosDictGetKeyString(formResources, "ExtGState")) == CosDict)
                forms.emplace_back(ASAtomGetString(CosNameValue(e.key)), formResources);
        }
        ASSERT_FALSE(forms.empty()) << "cairo wrote no form with ExtGStates";
        std::string changedName;
        if (c.changeOne) {
            CosObj gs = CosDictGetKeyString(forms[0].second, "ExtGState");
            const auto entries = pdfEntries(gs);
            ASSERT_FALSE(entries.empty());
            // The case is about direct values, which have no object identity to recognise them by
            // and can be matched only by content.
            ASSERT_FALSE(CosObjIsIndirect(entries[0].value));
            CosObj other = CosNewDict(cos, false, 1);
            CosDictPutKeyString(other, "CA", real(cos, 0.25));
            // The entry keeps its name and gets another value, so the name now clashes with the
            // page's own state in meaning.
            CosDictPut(gs, CosNameValue(entries[0].key), other);
            // This is the name expected after the merge, the form's name followed by the entry's:
            // a form x5 with an entry a0 would give x5a0.
            changedName = forms[0].first + ASAtomGetString(CosNameValue(entries[0].key));
        }
        // Three runs over the same page: the later ones must add nothing.
        for (int run = 0; run < 3; ++run)
            for (const auto& [name, formResources] : forms)
                pdfMergeResources(cos, resources, formResources, ASAtomFromString(name.c_str()),
                                  ExistingKeys::Kept);
        const std::filesystem::path out =
            dir / (std::string(c.changeOne ? "changed" : "same") + ".pdf");
        doc.save(out);
        EXPECT_EQ(qpdfCheck(out), "");
        const std::string names = pageExtGStates(out);
        if (!c.changeOne) {
            // The text covers names and values together, so a further name, a lost one or an
            // altered value would each show.
            EXPECT_EQ(names, original);
            continue;
        }
        // The page's own entries stay; the differing value comes in once, under the prefix.
        size_t lines = 0;
        // The script prints one line for each entry, so counting line ends counts entries.
        for (char ch : names)
            lines += ch == '\n';
        size_t before = 0;
        for (char ch : original)
            before += ch == '\n';
        // Exactly one more, though each form was merged three times: the later runs have to find
        // the value under its prefixed name and reuse it.
        EXPECT_EQ(lines, before + 1) << names;
        // The text follows the script's output, a name, a space and the value as JSON with a space
        // after the colon.
        EXPECT_NE(names.find("/" + changedName + " {\"/CA\": 0.25}"), std::string::npos) << names;
        // Each original line is searched for with its line end included, so an entry counts as
        // kept only if its value ends where it did before. The script ends its last line as well,
        // so that one is not skipped.
        for (size_t at = 0, end; (end = original.find('\n', at)) != std::string::npos; at = end + 1)
            EXPECT_NE(names.find(original.substr(at, end - at + 1)), std::string::npos) << names;
    }
}
