// The Cos table's objects: types, scalars, dictionaries, arrays, identity, enumeration and the
// life of handles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "pdf/cos_doc.h"

#include "pdf_test_support.h"
#include "support/reader_boxes.h"

using namespace fphost;
using namespace fphost_test;

namespace {

// Each test gets a document of its own, so object numbers and slot counts do not carry over from
// one test to the next.
struct CosObjects : PdfFixture {
    void SetUp() override {
        PdfFixture::SetUp();
        pd = PDDocCreate();
        doc = PDDocGetCosDoc(pd);
    }
    void TearDown() override {
        // The check lets a test close the document itself and set pd to nullptr, as the test of
        // handles after close does; without it the document would be closed twice.
        if (pd)
            PDDocClose(pd);
    }
    PDDoc pd = nullptr;
    // Borrowed from pd: it is not closed on its own and is of no use once pd is closed.
    CosDoc doc = nullptr;
};

// data must point to an int the caller has set to its start value. Returning true keeps the
// enumeration going, so the int ends as the number of visits.
ASBool countAll(CosObj, CosObj, void* data) {
    ++*static_cast<int*>(data);
    return true;
}

// Counts first and compares after: the first call gives 1 < 2 and goes on, the second 2 < 2 and
// stops, leaving the counter at 2.
ASBool stopAtSecond(CosObj, CosObj, void* data) {
    return ++*static_cast<int*>(data) < 2;
}

} // namespace

TEST_F(CosObjects, ScalarsReadBackWhatMadeThem) {
    struct Case {
        const char* name;
        CosObj obj;
        CosType type;
        double number;
    };
    // A fixed is 16.16, so 0x18000 is 98304 / 65536 = 1.5. The fractions are exact in binary and
    // compare without rounding; 5000000000 needs more than 32 bits and would show a cut value.
    const Case cases[] = {
        {"int", CosNewInteger(doc, false, -42), CosInteger, -42},
        {"int64", CosNewInteger64(doc, false, 5000000000LL), CosInteger, 5000000000.0},
        {"fixed", CosNewFixed(doc, false, 0x18000), CosReal, 1.5},
        {"float", CosNewFloat(doc, false, 0.25f), CosReal, 0.25},
        {"indirect int", CosNewInteger(doc, true, 7), CosInteger, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CosObjGetType(c.obj), c.type);
        EXPECT_DOUBLE_EQ(CosDoubleValue(c.obj), c.number);
        EXPECT_EQ(CosObjGetDoc(c.obj), doc);
    }
    // These checks pick rows by index, so a row added to the table has to go at its end.
    EXPECT_EQ(CosInteger64Value(cases[1].obj), 5000000000LL);
    EXPECT_EQ(CosIntegerValue(cases[0].obj), -42);
    EXPECT_EQ(CosFixedValue(cases[2].obj), 0x18000);
    EXPECT_TRUE(CosObjIsIndirect(cases[4].obj));
    EXPECT_FALSE(CosObjIsIndirect(cases[0].obj));

    EXPECT_TRUE(CosBooleanValue(CosNewBoolean(doc, false, true)));
    EXPECT_EQ(CosNameValue(CosNewName(doc, false, atom("Helvetica"))), atom("Helvetica"));
    // The zero byte in the middle shows that the length comes from len: a C string comparison
    // would stop after the first letter.
    const char bytes[] = {'a', '\0', 'b'};
    ASTArraySize len = 0;
    char* s = CosStringValue(CosNewString(doc, false, bytes, 3), &len);
    // Asserted, not just expected, because the memcmp that follows reads three bytes from s.
    ASSERT_EQ(len, 3);
    EXPECT_EQ(std::memcmp(s, bytes, 3), 0);
    EXPECT_EQ(CosObjGetType(CosNewNull()), CosNull);
    EXPECT_NE(CosNewNull().id, 0u) << "the null object is never a zero handle";
}

TEST_F(CosObjects, FixedValueOutsideRangeRaisesSoCallerCanClamp) {
    // The whole part of a fixed has 16 signed bits, -32768 to 32767. Wrapped silently, 100000
    // would come back as -31072.
    EXPECT_EQ(errorOf([&] { CosFixedValue(CosNewInteger(doc, false, 100000)); }),
              genErrNumberOutOfRange);
    EXPECT_EQ(errorOf([&] { CosFixedValue(CosNewInteger(doc, false, -100000)); }),
              genErrNumberOutOfRange);
    // 32767 * 65536 = 0x7FFF0000: the largest whole number a fixed can hold must still pass.
    EXPECT_EQ(CosFixedValue(CosNewInteger(doc, false, 32767)), 0x7FFF0000);
    // The integer value stays readable for the clamp.
    EXPECT_EQ(CosInteger64Value(CosNewInteger(doc, false, 100000)), 100000);
}

// -0.1f widened to a double is about -0.10000000149, so "-0.1" comes out only when the digits are
// chosen at float precision.
TEST_F(CosObjects, NumberTextIsTheShortestThatReadsBack) {
    char text[32];
    struct Case {
        CosObj obj;
        const char* want;
    } cases[] = {
        {CosNewInteger(doc, false, 123), "123"},
        {CosNewFloat(doc, false, 0.5f), "0.5"},
        {CosNewFloat(doc, false, 123456.5f), "123456.5"},
        {CosNewFloat(doc, false, -0.1f), "-0.1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.want);
        // The returned length leaves out the terminating zero, which must still be written for the
        // string comparison after it.
        EXPECT_EQ(CosNumberGetText(c.obj, text, sizeof text),
                  static_cast<ASTArraySize>(std::strlen(c.want)));
        EXPECT_STREQ(text, c.want);
    }
}

TEST_F(CosObjects, WrongTypeAccessRaisesTheHostError) {
    CosObj name = CosNewName(doc, false, atom("X"));
    // The 2 does not count as length: the array starts empty, so index 0 is already past its end.
    CosObj array = CosNewArray(doc, false, 2);
    struct Case {
        const char* what;
        // Held as a function so that the raise happens inside errorOf; a call made while the table
        // is built would end the test before the first case.
        std::function<void()> call;
        ASErrorCode code;
    } cases[] = {
        {"integer of a name", [&] { CosIntegerValue(name); }, cosErrExpectedNumber},
        {"boolean of a name", [&] { CosBooleanValue(name); }, cosErrExpectedBoolean},
        {"name of an array", [&] { CosNameValue(array); }, cosErrExpectedName},
        {"string of a name", [&] { CosStringValue(name, nullptr); }, cosErrExpectedString},
        {"dict get on an array", [&] { CosDictGet(array, atom("A")); }, cosErrExpectedDict},
        {"array length of a name", [&] { CosArrayLength(name); }, cosErrExpectedArray},
        {"array get past the end", [&] { CosArrayGet(array, 0); }, cosErrArrayBounds},
        {"stream dict of an array", [&] { CosStreamDict(array); }, cosErrExpectedStream},
        {"zero handle", [&] { CosObjGetType(CosObj{0}); }, cosErrInvalidObj},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.call), c.code);
    }
}

TEST_F(CosObjects, DictionaryByAtomAndByKeyText) {
    CosObj d = CosNewDict(doc, true, 4);
    // Each key is put by one form, atom or text, and looked up by the other, so both forms must
    // reach the same entry.
    CosDictPut(d, atom("Alpha"), CosNewInteger(doc, false, 1));
    CosDictPutKeyString(d, "Beta", CosNewName(doc, false, atom("B")));
    EXPECT_TRUE(CosDictKnown(d, atom("Beta")));
    EXPECT_TRUE(CosDictKnownKeyString(d, "Alpha"));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(d, "Alpha")), 1);
    // A missing key reads as the null object and raises nothing.
    EXPECT_EQ(CosObjGetType(CosDictGet(d, atom("Missing"))), CosNull);
    EXPECT_FALSE(CosDictKnown(d, atom("Missing")));
    CosDictRemove(d, atom("Alpha"));
    CosDictRemoveKeyString(d, "Beta");
    // Removing a key that is not there is no error either.
    CosDictRemoveKeyString(d, "NotThere");
    int n = 0;
    CosObjEnum(d, &countAll, &n);
    EXPECT_EQ(n, 0);
    // Storing the null object removes the key.
    CosDictPutKeyString(d, "C", CosNewInteger(doc, false, 3));
    CosDictPutKeyString(d, "C", CosNewNull());
    EXPECT_FALSE(CosDictKnownKeyString(d, "C"));
}

TEST_F(CosObjects, StreamIsAcceptedWhereADictionaryIs) {
    CosObj attrs = CosNewDict(doc, false, 1);
    CosObj s = newStream(doc, "abc", attrs);
    // Dictionary calls given the stream's handle work on its dictionary, while its type stays
    // CosStream.
    CosDictPutKeyString(s, "Subtype", CosNewName(doc, false, atom("Form")));
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(s, "Subtype")), atom("Form"));
    EXPECT_EQ(CosObjGetType(s), CosStream);
    // Direct dictionaries are equal by identity, so this holds only if the stream took attrs
    // itself and not a copy.
    EXPECT_TRUE(CosObjEqual(CosStreamDict(s), attrs)) << "attributes became the stream's dict";
    // The test never puts Length: making the stream wrote it, 3 for "abc".
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(s, "Length")), 3);
}

TEST_F(CosObjects, ArrayPutAppendsAtLengthInsertsAndRemoves) {
    CosObj a = CosNewArray(doc, false, 0);
    for (int i = 0; i < 3; ++i)
        CosArrayPut(a, CosArrayLength(a), CosNewInteger(doc, false, i));
    // From 0 1 2 the steps give 0 10 1 2, then -1 10 1 2, and removing index 3 drops the 2.
    CosArrayInsert(a, 1, CosNewInteger(doc, false, 10));
    CosArrayPut(a, 0, CosNewInteger(doc, false, -1));
    CosArrayRemoveNth(a, 3);
    std::vector<int> got;
    for (int i = 0; i < CosArrayLength(a); ++i)
        got.push_back(CosIntegerValue(CosArrayGet(a, i)));
    EXPECT_EQ(got, (std::vector<int>{-1, 10, 1}));
    // At length 3, a put at 3 would append, but one at 5 would leave a gap and is refused. A
    // remove has nothing to take at index 3.
    EXPECT_EQ(errorOf([&] { CosArrayPut(a, 5, CosNewNull()); }), cosErrArrayBounds);
    EXPECT_EQ(errorOf([&] { CosArrayInsert(a, -1, CosNewNull()); }), cosErrArrayBounds);
    EXPECT_EQ(errorOf([&] { CosArrayRemoveNth(a, 3); }), cosErrArrayBounds);
}

TEST_F(CosObjects, IndirectEqualityIsIdentityAndDirectScalarsCompareByValue) {
    CosObj d1 = CosNewDict(doc, true, 1);
    CosObj d2 = CosNewDict(doc, true, 1);
    EXPECT_FALSE(CosObjEqual(d1, d2));
    CosObj holder = CosNewArray(doc, false, 2);
    CosArrayPut(holder, 0, d1);
    EXPECT_TRUE(CosObjEqual(CosArrayGet(holder, 0), d1)) << "same object reached twice";
    EXPECT_EQ(CosArrayGet(holder, 0).id, d1.id);
    EXPECT_TRUE(CosObjEqual(CosNewInteger(doc, false, 5), CosNewInteger(doc, false, 5)));
    EXPECT_FALSE(CosObjEqual(CosNewInteger(doc, false, 5), CosNewInteger(doc, false, 6)));
    EXPECT_TRUE(CosObjEqual(CosNewName(doc, false, atom("N")), CosNewName(doc, false, atom("N"))));
    // Being indirect wins over the value: these two fives are separate objects, unlike the direct
    // pair above.
    EXPECT_FALSE(CosObjEqual(CosNewInteger(doc, true, 5), CosNewInteger(doc, true, 5)));
    CosObj dd = CosNewDict(doc, false, 1);
    EXPECT_FALSE(CosObjEqual(dd, CosNewDict(doc, false, 1))) << "direct containers by identity";
    EXPECT_GT(CosObjGetID(d2), CosObjGetID(d1));
    EXPECT_EQ(CosObjGetGeneration(d1), 0);
}

TEST_F(CosObjects, EnumerationVisitsEntriesAndStopsOnFalse) {
    CosObj d = CosNewDict(doc, false, 3);
    for (const char* k : {"A", "B", "C"})
        CosDictPutKeyString(d, k, CosNewInteger(doc, false, 1));
    int n = 0;
    // The result tells whether the enumeration ran to its end: true here, false below where the
    // callback stopped it.
    EXPECT_TRUE(CosObjEnum(d, &countAll, &n));
    EXPECT_EQ(n, 3);
    n = 0;
    EXPECT_FALSE(CosObjEnum(d, &stopAtSecond, &n));
    EXPECT_EQ(n, 2);
    // Having no captures, the lambda converts to the plain function pointer the enumeration takes,
    // so the output string has to come in through data.
    auto keys = [](CosObj key, CosObj value, void* data) -> ASBool {
        auto* out = static_cast<std::string*>(data);
        *out += ASAtomGetString(CosNameValue(key));
        *out += std::to_string(CosIntegerValue(value));
        return true;
    };
    std::string text;
    CosObjEnum(d, keys, &text);
    // Checks pairs and order at once. The keys were put in alphabetical order, so this does not
    // tell insertion order from sorted order.
    EXPECT_EQ(text, "A1B1C1");
    int indirect = 0;
    // The handles are dropped on purpose: an indirect object belongs to the document and is
    // enumerated though nothing refers to it.
    CosNewInteger(doc, true, 1);
    CosNewDict(doc, true, 1);
    CosDocEnumIndirect(doc, &countAll, &indirect);
    EXPECT_GE(indirect, 2);
}

TEST_F(CosObjects, HandlesStayValidForTheDocumentAndRaiseAfterClose) {
    CosObj d = CosNewDict(doc, false, 1);
    CosObj inner = CosNewDict(doc, false, 1);
    CosDictPutKeyString(d, "Inner", inner);
    // A thousand different values need a slot each, so the table grows far beyond d and inner,
    // whose handles must survive that.
    for (int i = 0; i < 1000; ++i)
        CosNewInteger(doc, false, i); // many handles later
    // inner is edited after it was put: the entry is the same dictionary, not a copy, so X is
    // reached through d.
    CosDictPutKeyString(inner, "X", CosNewInteger(doc, false, 9));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(CosDictGetKeyString(d, "Inner"), "X")), 9);
    EXPECT_EQ(CosDictGetKeyString(d, "Inner").id, inner.id);
    PDDocClose(pd);
    pd = nullptr;
    EXPECT_EQ(errorOf([&] { CosObjGetType(d); }), cosErrInvalidObj);
}

// Numbers and names are held by value: the same value read from or made for many containers
// keeps one slot, its handle outlives the container and the page it was read from, and letting
// one handle go leaves the others of the value valid. Containers and strings keep a handle each.
TEST_F(CosObjects, NumbersAndNamesAreHeldByValue) {
    // Made before the slots are counted, so that it stays out of the count. The document keeps the
    // page after the release, and it is acquired again below.
    PDPageRelease(PDDocCreatePage(pd, -1, fixedRect(0, 0, 612, 792)));
    const ASAtom longName = atom("A name past the engine's own table");
    const size_t before = doc->direct.size();
    std::vector<CosObj> dicts;
    for (int i = 0; i < 200; ++i) {
        CosObj d = CosNewDict(doc, false, 3);
        CosDictPutKeyString(d, "N", CosNewInteger(doc, false, 5));
        CosDictPutKeyString(d, "R", CosNewFloat(doc, false, 0.5f));
        CosDictPutKeyString(d, "Name", CosNewName(doc, false, longName));
        dicts.push_back(d);
    }
    // With a slot for every handle made, the 200 passes would take 800. Sharing leaves one each
    // for 5, 0.5 and the name, besides the dictionaries, which are edited separately and cannot
    // share.
    EXPECT_EQ(doc->direct.size() - before, 200u + 3u) << "a slot a dictionary, one a value";
    for (const char* key : {"N", "R", "Name"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(CosDictGetKeyString(dicts[0], key).id, CosDictGetKeyString(dicts[199], key).id);
    }

    // Values that print or compare alike but are not the same value keep handles apart.
    struct Apart {
        const char* what;
        CosObj a, b;
    };
    // A looser comparison would merge some of these: 0.0 == -0.0 is true in C++, the two large
    // integers round to the same float, and #2f is how a PDF file writes a slash inside a name.
    const Apart apart[] = {
        {"integer 1 and real 1", CosNewInteger(doc, false, 1), CosNewFloat(doc, false, 1.0f)},
        {"0 and -0", CosNewFloat(doc, false, 0.0f), CosNewFloat(doc, false, -0.0f)},
        {"names", CosNewName(doc, false, atom("A#2fB")), CosNewName(doc, false, atom("A/B"))},
        {"large integers", CosNewInteger64(doc, false, 5000000000LL),
         CosNewInteger64(doc, false, 5000000001LL)},
        {"strings of one text", CosNewString(doc, false, "x", 1), CosNewString(doc, false, "x", 1)},
    };
    for (const Apart& c : apart) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.a.id, c.b.id);
    }
    EXPECT_EQ(CosObjGetType(apart[0].a), CosInteger);
    EXPECT_EQ(CosObjGetType(apart[0].b), CosReal);
    EXPECT_TRUE(std::signbit(CosDoubleValue(apart[1].b)));

    // A value read from a page stays valid after the page is released and deleted.
    PDPage page = PDDocAcquirePage(pd, 0);
    // The box is 0 0 612 792, so index 2 is 612. Both handles are taken while the page is held and
    // read only after it is gone.
    CosObj width = CosArrayGet(CosDictGetKeyString(PDPageGetCosObj(page), "MediaBox"), 2);
    CosObj type = CosDictGetKeyString(PDPageGetCosObj(page), "Type");
    PDPageRelease(page);
    PDDocDeletePages(pd, 0, 0);
    EXPECT_EQ(PDDocGetNumPages(pd), 0);
    EXPECT_EQ(CosIntegerValue(width), 612);
    EXPECT_EQ(CosNameValue(type), atom("Page"));

    // So does one whose container went, and the others of a value one handle let go.
    CosObj five = CosDictGetKeyString(dicts[0], "N");
    // Neither the loss of the dictionary that five was read from nor the removal of another's
    // entry may free the slot they share.
    CosObjDestroy(dicts[0]);
    CosDictRemoveKeyString(dicts[1], "N");
    EXPECT_EQ(CosIntegerValue(five), 5);
    // Making a 5 gives the shared handle again, so this destroy is aimed at the very slot that
    // five and the other dictionaries use.
    CosObjDestroy(CosNewInteger(doc, false, 5));
    CosObjDestroy(CosNewName(doc, false, longName));
    EXPECT_EQ(CosIntegerValue(five), 5);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(dicts[2], "N")), 5);
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(dicts[2], "Name")), longName);
    // A container let go raises, as before; what holds it keeps it.
    EXPECT_EQ(errorOf([&] { CosObjGetType(dicts[0]); }), cosErrInvalidObj);
    // Destroying a direct container ends its handle only: the array still holds the dictionary and
    // gives it out under a valid one.
    CosObj holder = CosNewArray(doc, false, 1);
    CosArrayPut(holder, 0, dicts[3]);
    CosObjDestroy(dicts[3]);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(CosArrayGet(holder, 0), "N")), 5);
}

// A run that lets go of the containers it made once they are put keeps slots only for what it
// still holds: a later object takes a slot let go, and a handle of the earlier object raises
// still, never naming the later one, however often the slot serves.
TEST_F(CosObjects, SlotsLetGoServeLaterObjectsWhileTheirOldHandlesRaise) {
    CosObj holder = CosNewArray(doc, false, 8);
    const size_t before = doc->direct.size();
    std::vector<CosObj> gone;
    // Index i equals the length, so each put appends. The holder keeps the dictionary while its
    // handle is destroyed; d is a plain id and can still be stored for the check below.
    for (int i = 0; i < 1000; ++i) {
        CosObj d = CosNewDict(doc, false, 1);
        CosDictPutKeyString(d, "Name", CosNewName(doc, false, atom("Sheet")));
        CosArrayPut(holder, i, d);
        CosObjDestroy(d);
        gone.push_back(d);
    }
    // One slot serves the shared name and one the dictionaries, taken anew on each pass; without
    // reuse there would be over 1000.
    EXPECT_LE(doc->direct.size() - before, 2u) << "slots let go are taken again";
    EXPECT_EQ(CosArrayLength(holder), 1000);
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(CosArrayGet(holder, 999), "Name")), atom("Sheet"));
    for (const CosObj& d : gone)
        EXPECT_EQ(errorOf([&] { CosObjGetType(d); }), cosErrInvalidObj);
    // One slot let go and taken again past its last use: no handle it gave names another object.
    std::vector<uint64_t> ids;
    CosObj last = CosNewNull();
    // Strings do not share by value, so each pass needs a slot. The last string is left alive, to
    // show that dead handles of its slot do not disturb it.
    for (int i = 0; i < 600; ++i) {
        last = CosNewString(doc, false, "s", 1);
        ids.push_back(last.id);
        if (i < 599)
            CosObjDestroy(last);
    }
    // adjacent_find compares neighbours only, so equal ids must first be sorted together.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a handle given twice";
    EXPECT_EQ(CosObjGetType(last), CosString);
    // After the sort the front is the smallest id; the check counts on it being one of the 599
    // destroyed strings and not last.
    EXPECT_EQ(errorOf([&] { CosObjGetType(CosObj{ids.front()}); }), cosErrInvalidObj);
}

// The keys a run puts into many dictionaries are one name object each, not one a put.
TEST_F(CosObjects, AKeyPutIntoManyDictionariesIsOneName) {
    std::vector<CosObj> dicts;
    for (int i = 0; i < 100; ++i) {
        CosObj d = CosNewDict(doc, false, 2);
        CosDictPutKeyString(d, "AKeyPastTheEnginesTable", CosNewInteger(doc, false, i));
        CosDictPut(d, atom("Another key"), CosNewInteger(doc, false, 1));
        dicts.push_back(d);
    }
    // The check goes down to MuPDF's objects, because Cos handles of equal names are shared by
    // value and would hide a name stored twice.
    fz_context* ctx = fphost::fzContext();
    for (int k = 0; k < 2; ++k) {
        // The dictionaries got their two keys in the same order, so index k means the same key in
        // each. The pointers are borrowed from the dictionary and not dropped here.
        pdf_obj* first = pdf_dict_get_key(ctx, fphost::objOf(dicts[0]), k);
        for (const CosObj& d : dicts)
            EXPECT_EQ(pdf_dict_get_key(ctx, fphost::objOf(d), k), first) << k;
    }
    // Dictionary i stores i under this key, so finding 42 in number 42 shows that sharing the key
    // did not share the value.
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(dicts[42], "AKeyPastTheEnginesTable")), 42);
    // Removing and putting again through the stored null leaves the others as they are.
    CosDictPutKeyString(dicts[1], "AKeyPastTheEnginesTable", CosNewNull());
    EXPECT_FALSE(CosDictKnownKeyString(dicts[1], "AKeyPastTheEnginesTable"));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(dicts[2], "AKeyPastTheEnginesTable")), 2);
}

TEST_F(CosObjects, ObjectsOfAnotherDocumentAreRefused) {
    PDDoc other = PDDocCreate();
    // other stays open through the put, so that the error comes from the mismatch and not from a
    // dead handle.
    CosObj foreign = CosNewInteger(PDDocGetCosDoc(other), false, 1);
    CosObj d = CosNewDict(doc, false, 1);
    EXPECT_EQ(errorOf([&] { CosDictPutKeyString(d, "X", foreign); }), cosErrDocMismatch);
    PDDocClose(other);
}

TEST_F(CosObjects, DestroyedIndirectObjectReadsAsNull) {
    CosObj d = CosNewDict(doc, true, 1);
    CosObj a = CosNewArray(doc, false, 1);
    CosArrayPut(a, 0, d);
    // For an indirect object the object itself goes, and the reference left in the array resolves
    // to null. A direct container held by an array survives the same call.
    CosObjDestroy(d);
    EXPECT_EQ(CosObjGetType(CosArrayGet(a, 0)), CosNull);
}

TEST_F(CosObjects, ObjectsAreFoundByTheirNumberWhileInUse) {
    CosObj d = CosNewDict(doc, true, 1);
    const ASInt32 n = CosObjGetID(d);
    EXPECT_TRUE(CosObjEqual(CosDocGetObjByID(doc, n), d));
    CosObjDestroy(d);
    EXPECT_EQ(CosObjGetType(CosDocGetObjByID(doc, n)), CosNull);
    // Zero, a negative number and one past the last object give null, not an error.
    for (ASInt32 outside : {0, -1, n + 1000})
        EXPECT_EQ(CosObjGetType(CosDocGetObjByID(doc, outside)), CosNull) << outside;
}

TEST_F(CosObjects, RootAndInfoDictionaries) {
    CosObj root = CosDocGetRoot(doc);
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(root, "Type")), atom("Catalog"));
    CosObj info = CosDocGetInfoDict(doc);
    EXPECT_EQ(CosObjGetType(info), CosDict);
    EXPECT_TRUE(CosObjIsIndirect(info));
    // A second call must not make a second dictionary, or entries put through one would be missing
    // from the other.
    EXPECT_TRUE(CosObjEqual(info, CosDocGetInfoDict(doc)));
}

// Containers reached through pages the host made, and containers the engine writes without a
// document (its boxes and matrices), take every edit; the edits are saved and read by qpdf and
// pdfinfo as made.
TEST_F(CosObjects, ContainersOfMadePagesTakeEveryEdit) {
    fptest::TempDir dir;
    const std::string source = (dir / "source.pdf").string();
    {
        PDDoc made = makeDoc(1);
        saveAs(made, source);
        PDDocClose(made);
    }
    const ASFixedRect letter = fixedRect(0, 0, 612, 792);
    // The page is released before its dictionary is returned: the object belongs to the document
    // and can be used until d is closed.
    auto firstPage = [](PDDoc d) {
        PDPage p = PDDocAcquirePage(d, 0);
        CosObj o = PDPageGetCosObj(p);
        PDPageRelease(p);
        return o;
    };
    // Each case makes page 0 of pd and names the container on it to edit.
    struct Case {
        const char* what;
        const char* key;
        std::function<void(PDDoc)> make;
    };
    const Case cases[] = {
        {"MediaBox of a new page", "MediaBox",
         [&](PDDoc d) { PDPageRelease(PDDocCreatePage(d, -1, letter)); }},
        {"MediaBox of the first of two new pages", "MediaBox",
         [&](PDDoc d) {
             // i - 1 is the page to insert after: -1 puts the first page at the front and 0 puts
             // the second behind it, so page 0 is the first one made.
             for (int i = 0; i < 2; ++i)
                 PDPageRelease(PDDocCreatePage(d, i - 1, letter));
         }},
        {"CropBox set on a new page", "CropBox",
         [&](PDDoc d) {
             PDPage p = PDDocCreatePage(d, -1, letter);
             PDPageSetCropBox(p, letter);
             PDPageRelease(p);
         }},
        {"MediaBox of a page inserted from a file", "MediaBox",
         [&](PDDoc d) {
             PDDoc src = open(source);
             // Takes one page, number 0 of the source, which is closed before the edits; the box
             // must not depend on it.
             PDDocInsertPages(d, -1, src, 0, 1, 0);
             PDDocClose(src);
         }},
        {"box the engine wrote without a document", "TrimBox",
         [&](PDDoc d) {
             PDPageRelease(PDDocCreatePage(d, -1, letter));
             pdf_obj* page = objOf(firstPage(d));
             fzCall(cosErrGeneral, [&] {
                 pdf_dict_put_rect(fzContext(), page, PDF_NAME(TrimBox), fz_rect{0, 0, 612, 792});
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDDoc d = PDDocCreate();
        // The numbers put below must come from cd: one made in the fixture's doc would be refused
        // with cosErrDocMismatch.
        CosDoc cd = PDDocGetCosDoc(d);
        c.make(d);
        CosObj page = firstPage(d);
        CosObj box = CosDictGetKeyString(page, c.key);
        ASSERT_EQ(CosObjGetType(box), CosArray);
        // 0 0 612 792 becomes 0 0 500 792, then gains 9 at index 4, which is the length, and 8
        // behind it. Taking 5 out before 4 leaves the four box numbers.
        CosArrayPut(box, 2, CosNewInteger(cd, false, 500));
        CosArrayInsert(box, 4, CosNewInteger(cd, false, 9));
        CosArrayPut(box, 5, CosNewInteger(cd, false, 8)); // appends
        CosArrayRemoveNth(box, 5);
        CosArrayRemoveNth(box, 4);
        std::vector<double> got;
        for (int i = 0; i < CosArrayLength(box); ++i)
            got.push_back(CosDoubleValue(CosArrayGet(box, i)));
        EXPECT_EQ(got, (std::vector<double>{0, 0, 500, 792}));

        // A dictionary the engine made without a document, and the page's own resources.
        fzCall(cosErrGeneral, [&] {
            pdf_obj* loose = pdf_new_dict(fzContext(), nullptr, 1);
            // The put takes over the only reference to loose, so it is not dropped here.
            pdf_dict_put_drop(fzContext(), objOf(page), PDF_NAME(AA), loose);
        });
        CosObj info = CosDictGetKeyString(page, "AA");
        CosDictPutKeyString(info, "Kept", CosNewInteger(cd, false, 7));
        CosDictPutKeyString(info, "Gone", CosNewInteger(cd, false, 1));
        CosDictRemoveKeyString(info, "Gone");
        CosObj res = CosDictGetKeyString(page, "Resources");
        // A page may come without resources of its own; one is made then, so that the edits below
        // have a dictionary to work on.
        if (CosObjGetType(res) != CosDict) {
            res = CosNewDict(cd, false, 1);
            CosDictPutKeyString(page, "Resources", res);
        }
        CosDictPutKeyString(res, "ProcSet", CosNewArray(cd, false, 1));
        CosDictRemoveKeyString(res, "ProcSet");

        const std::string out = (dir / "out.pdf").string();
        saveAs(d, out);
        PDDocClose(d);
        EXPECT_TRUE(qpdfChecks(out));
        // The reader counts pages from 1, the Cos side from 0.
        EXPECT_EQ(fptest::readerPageBox(out, 1, c.key), (std::vector<double>{0, 0, 500, 792}));
        // Opened again so that the values come from the file and not from the memory of d.
        PDDoc back = open(out);
        CosObj kept = CosDictGetKeyString(CosDictGetKeyString(firstPage(back), "AA"), "Kept");
        EXPECT_EQ(CosIntegerValue(kept), 7);
        EXPECT_FALSE(CosDictKnownKeyString(CosDictGetKeyString(firstPage(back), "AA"), "Gone"));
        PDDocClose(back);
    }
}
