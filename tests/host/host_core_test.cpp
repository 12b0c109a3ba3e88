// The host's core tables: atoms, errors and exception frames, fixed point, tables and entry
// replacement, files, paths, host text, streams and cabinets.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/raised_calls.h"
#include "support/test_support.h"

using namespace fphost;

namespace {

struct HostFixture : ::testing::Test {
    void SetUp() override { Host::reset(); }
};

std::string takeString(char* s) {
    std::string r = s ? s : "";
    fphost::ASfree(s);
    return r;
}

} // namespace

// ---- Atoms ----

TEST(HostAtoms, SameTextGivesSameAtomAndRoundTrips) {
    ASAtom a = fphost::ASAtomFromString("KRVS:Folioprep21");
    EXPECT_EQ(a, fphost::ASAtomFromString("KRVS:Folioprep21"));
    EXPECT_STREQ(fphost::ASAtomGetString(a), "KRVS:Folioprep21");
    EXPECT_NE(a, fphost::ASAtomFromString("KRVS:Folioprep22"));
}

TEST(HostAtoms, ExistsOnlyAfterMaking) {
    const char* text = "HostAtoms.ExistsOnlyAfterMaking";
    EXPECT_FALSE(fphost::ASAtomExistsForString(text));
    fphost::ASAtomFromString(text);
    EXPECT_TRUE(fphost::ASAtomExistsForString(text));
}

TEST(HostAtoms, NeverHandsOutNoAtom) {
    // Make enough atoms to pass 0xFFFF; none of them may be the "no atom" value.
    for (int i = 0; i < 0x10010; ++i) {
        std::string s = "atom-sweep-" + std::to_string(i);
        ASAtom a = fphost::ASAtomFromString(s.c_str());
        ASSERT_NE(a, ASAtomNull) << s;
        if (i % 4096 == 0) {
            ASSERT_EQ(fphost::ASAtomGetString(a), s);
        }
    }
    EXPECT_THROW(fphost::ASAtomGetString(ASAtomNull), ASHostError);
}

TEST(HostAtoms, UnknownAtomAndNullTextRaise) {
    EXPECT_THROW(fphost::ASAtomGetString(0x7FFFFFF0), ASHostError);
    EXPECT_THROW(fphost::ASAtomFromString(nullptr), ASHostError);
}

// ---- Errors and exception frames ----

TEST(HostErrors, CodeLayoutKeepsSeveritySystemAndCode) {
    ASErrorCode c = ErrBuildCode(ErrAlways, ErrSysPDDoc, 0x1234);
    EXPECT_EQ(ErrGetSeverity(c), ErrAlways);
    EXPECT_EQ(ErrGetSystem(c), ErrSysPDDoc);
    EXPECT_EQ(ErrGetCode(c), 0x1234);
    EXPECT_EQ(static_cast<ASUns32>(c) >> 28, 4u);
    EXPECT_EQ((static_cast<ASUns32>(c) >> 16) & 0xFF, static_cast<ASUns32>(ErrSysPDDoc));
}

TEST(HostErrors, HandlerSeesRaisedCodeAndDestructorsRun) {
    bool destroyed = false;
    struct Guard {
        bool* flag;
        ~Guard() { *flag = true; }
    };
    ASErrorCode seen = 0;
    DURING
    Guard g{&destroyed};
    fphost::ASRaise(fileErrFNF);
    HANDLER
    seen = ERRORCODE;
    END_HANDLER
    EXPECT_EQ(seen, fileErrFNF);
    EXPECT_TRUE(destroyed);
}

TEST(HostErrors, NestedFramesReraiseToOuter) {
    ASErrorCode outer = 0, inner = 0;
    DURING
    DURING
    fphost::ASRaise(genErrBadParm);
    HANDLER
    inner = ERRORCODE;
    RERAISE();
    END_HANDLER
    HANDLER
    outer = ERRORCODE;
    END_HANDLER
    EXPECT_EQ(inner, genErrBadParm);
    EXPECT_EQ(outer, genErrBadParm);
}

TEST_F(HostFixture, ErrorStringsAreBoundedAndRegistered) {
    char buf[256];
    fphost::ASGetErrorString(fileErrFNF, buf, sizeof buf);
    EXPECT_STREQ(buf, "The file could not be found.");

    std::string longText(400, 'x');
    ASErrorCode code = fphost::ASRegisterErrorString(ErrAlways, longText.c_str());
    EXPECT_EQ(ErrGetSystem(code), ErrSysPlugIn);
    fphost::ASGetErrorString(code, buf, sizeof buf);
    EXPECT_EQ(std::strlen(buf), 255u); // at most 255 characters

    char small[8];
    std::memset(small, 'Z', sizeof small);
    fphost::ASGetErrorString(fileErrFNF, small, 5);
    EXPECT_STREQ(small, "The ");
    EXPECT_EQ(small[5], 'Z'); // nothing written past the caller's size

    fphost::ASGetErrorString(ErrBuildCode(ErrAlways, 99, 7), buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("0x"), std::string::npos);
}

// ---- Fixed point ----

TEST(HostFixed, ArithmeticTable) {
    struct Case {
        double a, b, mul, div;
    } cases[] = {
        {1.5, 2.0, 3.0, 0.75}, {-1.5, 2.0, -3.0, -0.75},   {100.25, -0.5, -50.125, -200.5},
        {0.0, 3.0, 0.0, 0.0},  {1.0, 3.0, 3.0, 1.0 / 3.0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.a);
        ASFixed a = fphost::ASFloatToFixed(c.a), b = fphost::ASFloatToFixed(c.b);
        EXPECT_NEAR(fphost::ASFixedToFloat(fphost::ASFixedMul(a, b)), c.mul, 1.0 / 65536);
        EXPECT_NEAR(fphost::ASFixedToFloat(fphost::ASFixedDiv(a, b)), c.div, 1.0 / 65536);
    }
}

TEST(HostFixed, OverflowSaturatesAndDivisionByZeroGivesInfinity) {
    EXPECT_EQ(fphost::ASFixedMul(fphost::ASFloatToFixed(30000), fphost::ASFloatToFixed(30000)),
              fixedPositiveInfinity);
    EXPECT_EQ(fphost::ASFixedDiv(fixedOne, 0), fixedPositiveInfinity);
    EXPECT_EQ(fphost::ASFixedDiv(-fixedOne, 0), fixedNegativeInfinity);
    EXPECT_EQ(fphost::ASFloatToFixed(1e12), fixedPositiveInfinity);
    EXPECT_EQ(fphost::ASFloatToFixed(-1e12), fixedNegativeInfinity);
}

TEST(HostFixed, ToTextRoundsAndTrims) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {1.5, 2, "1.5"},        {-1.5, 2, "-1.5"}, {2.0, 3, "2"},
        {0.333333, 3, "0.333"}, {0.9999, 2, "1"},  {-0.001, 2, "0"},
        {12.345, 0, "12"},      {72.0, 4, "72"},   {-32767.5, 1, "-32767.5"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[32];
        fphost::ASFixedToCString(fphost::ASFloatToFixed(c.v), buf, sizeof buf,
                                 static_cast<ASInt16>(c.decimals));
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(HostFixed, MatrixConcatAppliesSecondThenFirst) {
    auto fx = [](double d) { return fphost::ASFloatToFixed(d); };
    ASFixedMatrix scale{fx(2), 0, 0, fx(2), 0, 0};
    ASFixedMatrix move{fixedOne, 0, 0, fixedOne, fx(10), fx(20)};
    ASFixedMatrix r;
    fphost::ASFixedMatrixConcat(&r, &move, &scale); // scale first, then move
    EXPECT_EQ(r.a, fx(2));
    EXPECT_EQ(r.h, fx(10));
    EXPECT_EQ(r.v, fx(20));
    fphost::ASFixedMatrixConcat(&r, &scale, &move); // move first, then scale
    EXPECT_EQ(r.h, fx(20));
    EXPECT_EQ(r.v, fx(40));
}

// ---- Tables ----

TEST(HostTables, OffersTablesUpToTheirVersion) {
    HostConfig cfg;
    cfg.tables["Win"] = TableOffer{true, 0x50000, 0x50000};
    cfg.tables["PDSRead"] = TableOffer{false, 0, 0};
    Host::reset(cfg);
    ASAtom win = fphost::ASAtomFromString("Win");
    EXPECT_EQ(fphost::ASExtensionMgrGetHFT(win, 0x50001), nullptr);
    HFT w = fphost::ASExtensionMgrGetHFT(win, 0x50000);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(fphost::HFTGetVersion(w), 0x50000u);
    EXPECT_EQ(fphost::ASExtensionMgrGetHFT(fphost::ASAtomFromString("PDSRead"), 0x20001), nullptr);
    EXPECT_EQ(fphost::ASExtensionMgrGetHFT(fphost::ASAtomFromString("NoSuchTable"), 1), nullptr);
    auto& log = Host::instance().tableRequests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_FALSE(log[0].granted);
    EXPECT_TRUE(log[1].granted);
}

namespace {
ASAtom replacementAtom(const char*) {
    return 4242;
}
ASAtom secondReplacementAtom(const char*) {
    return 4343;
}
} // namespace

TEST_F(HostFixture, EntryReplacementChainsAndUnreplaces) {
    HFT core = Host::instance().tableByName("Core");
    ASUns32 sel = HFT_SELECTOR(CoreHFTProcs, ASAtomFromString);
    auto procs = [&] { return hftProcs<CoreHFTProcs>(core); };
    HFTEntry original = Host::instance().currentEntry(core, sel);
    auto first = reinterpret_cast<HFTEntry>(&replacementAtom);
    auto second = reinterpret_cast<HFTEntry>(&secondReplacementAtom);

    fphost::HFTReplaceEntry(core, sel, first, nullptr, 0);
    EXPECT_EQ(procs()->ASAtomFromString("x"), 4242u);
    fphost::HFTReplaceEntry(core, sel, second, nullptr, 0);
    EXPECT_EQ(procs()->ASAtomFromString("x"), 4343u);
    EXPECT_EQ(fphost::HFTGetReplacedEntry(core, sel, second), first);
    EXPECT_EQ(fphost::HFTGetReplacedEntry(core, sel, first), original);

    fphost::HFTUnreplaceEntry(core, sel, second, nullptr);
    EXPECT_EQ(procs()->ASAtomFromString("x"), 4242u);
    fphost::HFTUnreplaceEntry(core, sel, first, nullptr);
    EXPECT_EQ(Host::instance().currentEntry(core, sel), original);

    EXPECT_THROW(fphost::HFTReplaceEntry(core, 0, first, nullptr, 0), ASHostError);
    EXPECT_THROW(
        fphost::HFTReplaceEntry(core, HFT_ENTRY_COUNT(CoreHFTProcs) + 1, first, nullptr, 0),
        ASHostError);
}

// The test hook: the armed call raises, the calls before and after it run, and disarming puts
// the host's own entry back.
TEST_F(HostFixture, AnArmedEntryRaisesAtItsCallOnly) {
    HFT core = Host::instance().tableByName("Core");
    const ASUns32 sel = HFT_SELECTOR(CoreHFTProcs, ASAtomFromString);
    const HFTEntry original = Host::instance().currentEntry(core, sel);
    auto procs = [&] { return hftProcs<CoreHFTProcs>(core); };
    const ASAtom atom = fphost::ASAtomFromString("HostFixture.Armed");

    EXPECT_FALSE(raiseAtCall("NoSuchEntry", 1));
    EXPECT_EQ(Host::instance().currentEntry(core, sel), original);
    ASSERT_TRUE(raiseAtCall("ASAtomFromString", 2, genErrNoMemory));
    EXPECT_EQ(procs()->ASAtomFromString("HostFixture.Armed"), atom);
    ASErrorCode raised = 0;
    try {
        procs()->ASAtomFromString("HostFixture.Armed");
    } catch (const ASHostError& e) {
        raised = e.code();
    }
    EXPECT_EQ(raised, genErrNoMemory);
    EXPECT_EQ(procs()->ASAtomFromString("HostFixture.Armed"), atom);
    EXPECT_EQ(armedCalls(), 3);
    disarmRaise();
    EXPECT_EQ(Host::instance().currentEntry(core, sel), original);
    EXPECT_EQ(armedCalls(), 0);
}

TEST_F(HostFixture, CallbacksBelongToTheirExtension) {
    ExtensionID ext = Host::instance().newExtension("test");
    auto proc = reinterpret_cast<HFTEntry>(&replacementAtom);
    ASCallback a = fphost::ASCallbackCreate(ext, proc);
    ASCallback b = fphost::ASCallbackCreate(ext, proc);
    EXPECT_NE(a, b);
    EXPECT_EQ(fphost::ASCallbackGetProc(a), proc);
    EXPECT_EQ(Host::instance().liveCallbacks(ext), 2u);
    fphost::ASCallbackDestroy(a);
    EXPECT_EQ(fphost::ASCallbackGetProc(a), nullptr);
    EXPECT_EQ(Host::instance().liveCallbacks(ext), 1u);
}

// ---- Paths and files ----

TEST_F(HostFixture, PathsFromTextAndHostText) {
    ASFileSys fs = fphost::ASGetDefaultFileSys();
    ASPathName p = fphost::ASFileSysCreatePathName(fs, fphost::ASAtomFromString("Cstring"),
                                                   "/tmp/dir\\sub/My File%.pdf", nullptr);
    EXPECT_EQ(takeString(fphost::ASFileSysDisplayStringFromPath(fs, p)),
              "/tmp/dir/sub/My File%.pdf");
    EXPECT_EQ(takeString(fphost::ASFileSysURLFromPath(fs, p)),
              "file:///tmp/dir/sub/My%20File%25.pdf");
    char name[64];
    EXPECT_EQ(fphost::ASFileSysGetNameFromPath(fs, p, name, sizeof name), 0);
    EXPECT_STREQ(name, "My File%.pdf");
    char tiny[4];
    EXPECT_NE(fphost::ASFileSysGetNameFromPath(fs, p, tiny, sizeof tiny), 0);

    const ASUns16 wide[] = {'/', 't', 'm', 'p', '/', 0x00E9, 0x20AC, '.', 'p', 'd', 'f', 0};
    ASText t = fphost::ASTextFromUnicode(wide, kUTF16HostEndian);
    ASPathName q = fphost::ASFileSysCreatePathName(fs, fphost::ASAtomFromString("DIPathWithASText"),
                                                   t, nullptr);
    EXPECT_EQ(takeString(fphost::ASFileSysDisplayStringFromPath(fs, q)),
              "/tmp/\xC3\xA9\xE2\x82\xAC.pdf");
    ASText disp = fphost::ASTextNew();
    fphost::ASFileSysGetNameFromPathAsASText(fs, q, disp);
    ASUns16* units = fphost::ASTextGetUnicodeCopy(disp, kUTF16HostEndian);
    EXPECT_EQ(units[0], 0x00E9);
    EXPECT_EQ(units[1], 0x20AC);
    fphost::ASfree(units);
    fphost::ASTextDestroy(disp);
    fphost::ASTextDestroy(t);
    fphost::ASFileSysReleasePath(fs, p);
    fphost::ASFileSysReleasePath(fs, q);

    EXPECT_THROW(
        fphost::ASFileSysCreatePathName(fs, fphost::ASAtomFromString("Bogus"), "x", nullptr),
        ASHostError);
}

// A relative path names the file in the working folder of the moment it is made, as opening it
// does: its text, its file URL and a copy of it say so, also after the folder changes (its URL
// was "file:///booklet.pdf", another file). Steps "." and ".." are taken in the text; drive and
// UNC forms stay text.
TEST_F(HostFixture, RelativePathsNameTheFileInTheWorkingFolder) {
    fptest::TempDir dir;
    const std::filesystem::path work = std::filesystem::canonical(dir.path());
    std::filesystem::create_directories(work / "sub");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work / "sub");
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{before};
    ASFileSys fs = fphost::ASGetDefaultFileSys();
    struct Case {
        const char* given;
        std::string path, url;
    } cases[] = {
        {"booklet.pdf", (work / "sub/booklet.pdf").string(), ""},
        {"./a\\b.pdf", (work / "sub/a/b.pdf").string(), ""},
        {"../up.pdf", (work / "up.pdf").string(), ""},
        {"C:/Jobs/x.pdf", "C:/Jobs/x.pdf", "file:///C%3A/Jobs/x.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ASPathName p = fphost::ASFileSysCreatePathName(fs, fphost::ASAtomFromString("Cstring"),
                                                       c.given, nullptr);
        std::filesystem::current_path("/");
        ASPathName copy = fphost::ASFileSysCopyPath(fs, p);
        EXPECT_EQ(takeString(fphost::ASFileSysDisplayStringFromPath(fs, p)), c.path);
        EXPECT_EQ(takeString(fphost::ASFileSysDisplayStringFromPath(fs, copy)), c.path);
        const std::string url = takeString(fphost::ASFileSysURLFromPath(fs, p));
        EXPECT_EQ(url, c.url.empty() ? "file://" + c.path : c.url);
        fphost::ASFileSysReleasePath(fs, p);
        fphost::ASFileSysReleasePath(fs, copy);
        std::filesystem::current_path(work / "sub");
    }
}

TEST_F(HostFixture, FilesWriteReadRemove) {
    fptest::TempDir dir;
    std::string path = (dir / "data.bin").string();
    ASFileSys fs = fphost::ASGetDefaultFileSys();
    ASPathName p =
        fphost::ASFileSysCreatePathName(fs, fphost::ASAtomFromString("Cstring"), path.c_str(), 0);

    ASFile f = nullptr;
    EXPECT_EQ(fphost::ASFileSysOpenFile(fs, p, ASFILE_READ, &f), fileErrFNF);
    ASSERT_EQ(fphost::ASFileSysOpenFile(fs, p, ASFILE_WRITE | ASFILE_CREATE, &f), 0);
    std::string payload(100000, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    EXPECT_EQ(fphost::ASFileWrite(f, payload.data(), static_cast<ASTArraySize>(payload.size())),
              static_cast<ASTArraySize>(payload.size()));
    EXPECT_EQ(fphost::ASFileGetEOF(f), static_cast<ASInt64>(payload.size()));
    EXPECT_EQ(fphost::ASFileClose(f), 0);

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u); // ordinary file permissions, never executable

    ASSERT_EQ(fphost::ASFileSysOpenFile(fs, p, ASFILE_READ, &f), 0);
    EXPECT_THROW(fphost::ASFileWrite(f, "x", 1), ASHostError);
    std::string back(payload.size() + 10, '\0');
    EXPECT_EQ(fphost::ASFileRead(f, back.data(), static_cast<ASTArraySize>(back.size())),
              static_cast<ASTArraySize>(payload.size()));
    back.resize(payload.size());
    EXPECT_EQ(back, payload);
    fphost::ASFileSetPos(f, 10);
    char c;
    fphost::ASFileRead(f, &c, 1);
    EXPECT_EQ(c, payload[10]);

    // A stream over the file reads it in chunks of any size.
    fphost::ASFileSetPos(f, 0);
    ASStm s = fphost::ASFileStmRdOpen(f, 0);
    std::string viaStream;
    char chunk[333];
    ASTArraySize n;
    while ((n = fphost::ASStmRead(chunk, 1, sizeof chunk, s)) > 0)
        viaStream.append(chunk, static_cast<size_t>(n));
    fphost::ASStmClose(s);
    EXPECT_EQ(viaStream, payload);
    fphost::ASFileClose(f);

    EXPECT_TRUE(fphost::ASFileSysExists(fs, p));
    EXPECT_EQ(fphost::ASFileSysRemoveFile(fs, p), 0);
    EXPECT_FALSE(fphost::ASFileSysExists(fs, p));
    EXPECT_EQ(fphost::ASFileSysRemoveFile(fs, p), fileErrFNF);
    fphost::ASFileSysReleasePath(fs, p);
}

TEST_F(HostFixture, MemoryStreamReadsWholeItemsOnly) {
    const char data[] = "0123456789";
    ASStm s = fphost::ASMemStmRdOpen(data, 10);
    char buf[8];
    EXPECT_EQ(fphost::ASStmRead(buf, 4, 2, s), 2);
    EXPECT_EQ(std::string(buf, 8), "01234567");
    EXPECT_EQ(fphost::ASStmRead(buf, 1, 8, s), 2);
    EXPECT_EQ(fphost::ASStmRead(buf, 1, 8, s), 0);
    fphost::ASStmClose(s);
    EXPECT_THROW(fphost::ASStmRead(buf, 0, 1, nullptr), ASHostError);
}

TEST_F(HostFixture, TextScriptsUseTheirCodePages) {
    struct Case {
        ASScript script;
        std::string text;
        std::u16string units;
    };
    const Case cases[] = {
        {ASScript(1),
         "\x82\xa0"
         "A",
         u"\u3042A"},                                    // Japanese, 932
        {ASScript(2), "\xa4\xa4", u"\u4e2d"},            // traditional Chinese, 950
        {ASScript(3), "\xc7\xd1", u"\ud55c"},            // Korean, 949
        {ASScript(25), "\xd6\xd0\x80", u"\u4e2d\u20ac"}, // simplified Chinese, 936
        {ASScript(7), "\xc0\xe1", u"\u0410\u0431"},      // Cyrillic, 1251
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.script));
        ASText t = fphost::ASTextFromScriptText(c.text.c_str(), c.script);
        ASUns16* u = fphost::ASTextGetUnicodeCopy(t, kUTF16HostEndian);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(u)), c.units);
        fphost::ASfree(u);
        EXPECT_EQ(takeString(fphost::ASTextGetScriptTextCopy(t, c.script)), c.text);
        fphost::ASTextDestroy(t);
    }
    // A broken lead byte costs only itself; the yen sign has no place in 932 (no best fit).
    ASText t = fphost::ASTextFromScriptText("\x82\xa0\x82", ASScript(1));
    ASUns16* u = fphost::ASTextGetUnicodeCopy(t, kUTF16HostEndian);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(u)), u"\u3042\ufffd");
    fphost::ASfree(u);
    const ASUns16 yen[] = {0x00A5, 0x3042, 0};
    fphost::ASTextSetUnicode(t, yen, kUTF16HostEndian);
    EXPECT_EQ(takeString(fphost::ASTextGetScriptTextCopy(t, ASScript(1))), "?\x82\xa0");
    fphost::ASTextDestroy(t);
}

TEST_F(HostFixture, TextScriptConversionsIgnoreTheLocale) {
    // Windows-1252: 0x80 is the euro sign, 0xE9 e-acute; 0x81 is undefined and round-trips.
    ASText t = fphost::ASTextFromScriptText("\x80\xE9\x81", kASRomanScript);
    ASUns16* u = fphost::ASTextGetUnicodeCopy(t, kUTF16HostEndian);
    EXPECT_EQ(u[0], 0x20AC);
    EXPECT_EQ(u[1], 0x00E9);
    EXPECT_EQ(u[2], 0x0081);
    fphost::ASfree(u);
    EXPECT_EQ(takeString(fphost::ASTextGetScriptTextCopy(t, kASRomanScript)), "\x80\xE9\x81");
    EXPECT_EQ(takeString(fphost::ASTextGetScriptTextCopy(t, kASEUnicodeScript)),
              "\xE2\x82\xAC\xC3\xA9\xC2\x81");

    const ASUns16 cjk[] = {0x65E5, 0x672C, 0};
    fphost::ASTextSetUnicode(t, cjk, kUTF16HostEndian);
    EXPECT_EQ(takeString(fphost::ASTextGetScriptTextCopy(t, kASRomanScript)), "??");
    u = fphost::ASTextGetUnicodeCopy(t, kUTF16BigEndian);
    auto* b = reinterpret_cast<unsigned char*>(u);
    EXPECT_EQ(b[0], 0x65);
    EXPECT_EQ(b[1], 0xE5);
    fphost::ASfree(u);
    fphost::ASTextDestroy(t);
}

// ---- Cabinets ----

TEST_F(HostFixture, CabinetValuesOwnershipAndDefaults) {
    ASCab cab = fphost::ASCabNew();
    fphost::ASCabPutBool(cab, "flag", true);
    fphost::ASCabPutInt(cab, "count", -7);
    char* s = static_cast<char*>(fphost::ASmalloc(6));
    std::memcpy(s, "hello", 6);
    fphost::ASCabPutString(cab, "name", s);
    fphost::ASCabPutText(cab, "title", fphost::ASTextFromScriptText("Title", kASRomanScript));
    ASCab sub = fphost::ASCabNew();
    fphost::ASCabPutInt(sub, "depth", 2);
    fphost::ASCabPutCab(cab, "sub", sub);

    EXPECT_EQ(fphost::ASCabNumEntries(cab), 5);
    EXPECT_TRUE(fphost::ASCabGetBool(cab, "flag", false));
    EXPECT_EQ(fphost::ASCabGetInt(cab, "count", 0), -7);
    EXPECT_EQ(fphost::ASCabGetInt(cab, "flag", 99), 99); // wrong type gives the default
    EXPECT_STREQ(fphost::ASCabGetString(cab, "name"), "hello");
    EXPECT_EQ(fphost::ASCabGetString(cab, "missing"), nullptr);
    EXPECT_EQ(fphost::ASCabGetInt(fphost::ASCabGetCab(cab, "sub"), "depth", 0), 2);
    EXPECT_EQ(fphost::ASCabGetType(cab, "title"), kASValueText);
    EXPECT_EQ(fphost::ASCabGetType(cab, "missing"), kASValueUnknown);

    ASCab copy = fphost::ASCabDup(cab);
    fphost::ASCabMakeEmpty(cab);
    EXPECT_EQ(fphost::ASCabNumEntries(cab), 0);
    // The copy is deep: emptying the original leaves it whole.
    EXPECT_STREQ(fphost::ASCabGetString(copy, "name"), "hello");
    EXPECT_EQ(fphost::ASCabGetInt(fphost::ASCabGetCab(copy, "sub"), "depth", 0), 2);
    EXPECT_THROW(fphost::ASCabPutCab(copy, "self", copy), ASHostError);
    EXPECT_THROW(fphost::ASCabPutInt(copy, "", 1), ASHostError);
    fphost::ASCabDestroy(cab);
    fphost::ASCabDestroy(copy);
}

TEST_F(HostFixture, CabinetMungeActions) {
    auto make = [](std::initializer_list<std::pair<const char*, int>> kv) {
        ASCab c = fphost::ASCabNew();
        for (auto& [k, v] : kv)
            fphost::ASCabPutInt(c, k, v);
        return c;
    };
    auto dump = [](ASCab c) {
        std::string out;
        fphost::ASCabEnum(
            c,
            [](ASCab cab, const char* key, ASCabValueType, void* cd) -> ASBool {
                auto* s = static_cast<std::string*>(cd);
                *s += std::string(key) + "=" + std::to_string(fphost::ASCabGetInt(cab, key, -1)) +
                      " ";
                return true;
            },
            &out);
        return out;
    };
    struct Case {
        ASCabMungeAction action;
        const char* result;
    } cases[] = {
        {kASMungeRemove, "a=1 "},
        {kASMungeRemoveUnknown, "b=2 c=3 "},
        {kASMungeRemoveDefaults, "a=1 c=3 "},
        {kASMungeCopy, "a=1 b=2 c=30 d=4 "},
        {kASMungeReplace, "a=1 b=2 c=30 "},
        {kASMungeCopyMissing, "a=1 b=2 c=3 d=4 "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.action);
        ASCab target = make({{"a", 1}, {"b", 2}, {"c", 3}});
        ASCab keys = make({{"b", 2}, {"c", 30}, {"d", 4}});
        fphost::ASCabMunge(target, keys, c.action);
        EXPECT_EQ(dump(target), c.result);
        fphost::ASCabDestroy(target);
        fphost::ASCabDestroy(keys);
    }
}
