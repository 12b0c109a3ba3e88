// Colorant control read from tickets: the colour pool, the colorant control of the job, a
// signature, a sheet and a side (partitions with inherited attributes, PartVersion children,
// Separation restrictions, colour types dropped, the lone proof colour, aliases), its failures,
// and the two colorant queries, which lxml (ticket_values.py) reads from the same files.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Short names for the tables below; read() itself defaults to Kept and Discarded.
constexpr auto InBlack = KvPDF_Base::ProofColor::InBlack;
constexpr auto Discarded = KvPDF_Base::DroppedColorants::Discarded;
constexpr auto ToParams = KvPDF_Base::DroppedColorants::ToParams;

// Bound to the prefix fx on the root of the tickets that open() writes, because the SeparationSpec
// elements below carry fx:Existent and a prefix without a declaration is a namespace error.
const char* const kFxNS = "http://www.example.org/fx";

// googletest builds a new fixture for each test, so the reader, the directory and the counter
// start afresh there. Within one test they are shared by the tickets opened one after the other.
class ReaderColorants : public testing::Test {
protected:
    // A ticket whose job links the ColorantControl cc (with extra resources and Part elements
    // of the link); checked with xmllint and opened.
    fs::path open(const std::string& cc, const std::string& linkParts = "",
                  const std::string& more = "", const std::string& moreLinks = "") {
        // The reader may still hold the ticket of an earlier call in the same test, so that one is
        // closed first.
        reader_.closeJT();
        // The counter gives each ticket its own file name (cc0.jdf, cc1.jdf). The link refers to
        // "cc", so the element passed in has to carry ID="cc" to be found.
        const fs::path file = writeTicket(
            dir_.path(), "cc" + std::to_string(count_++) + ".jdf",
            ticket("<ResourcePool>" + cc + more + "</ResourcePool><ResourceLinkPool>" +
                       "<ColorantControlLink rRef=\"cc\" Usage=\"Input\">" + linkParts +
                       "</ColorantControlLink>" + moreLinks + "</ResourceLinkPool>",
                   std::string("xmlns:fx=\"") + kFxNS + "\" Type=\"Combined\""));
        EXPECT_EQ(xmllintProblems(file), "");
        EXPECT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
        return file;
    }
    // Without arguments this reads the job level in mode 0. The return value is 1 even when the
    // resource can't be read, as the failure test shows, so callers look at rec.present to learn
    // whether anything was read.
    ColorantControlRec
    read(const WString& sig = WString(), const WString& sheet = WString(),
         const WString& side = WString(), int mode = 0,
         KvPDF_Base::ProofColor proof = KvPDF_Base::ProofColor::Kept,
         KvPDF_Base::DroppedColorants dropped = KvPDF_Base::DroppedColorants::Discarded) {
        // A new record for each reading: a failed reading leaves the record as it was, and old
        // values would then pass for new ones.
        ColorantControlRec rec;
        EXPECT_EQ(reader_.getJT_Renderer_JDFColorantControl(
                      rec, sig, sheet, side, KvPDF_Base::PoolColors::Read, mode, proof, dropped),
                  1);
        return rec;
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

// Reduces the order to its names, in sequence, so that a whole order compares in one step and a
// mismatch prints readably.
std::vector<std::wstring> orderNames(const ColorantControlRec& rec) {
    std::vector<std::wstring> out;
    for (const SeparationSpecRec& s : rec.vColorantOrderSeparationSpecs)
        out.push_back(s.name);
    return out;
}

// The names go into the XML without escaping, so they must not contain a quote, an ampersand or a
// less-than sign. An empty list gives an empty string.
std::string separationSpecs(std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names)
        out += std::string("<SeparationSpec Name=\"") + n + "\"/>";
    return out;
}

// The C++ reading in ticket_values.py's line form.
std::string lineForm(const WString& model, const std::vector<std::wstring>& process,
                     const std::vector<std::wstring>& order,
                     const std::vector<NamedStringList>& aliases, const ColorPoolRec& pool) {
    // The bar goes between the entries and not after the last; an empty list gives an empty text,
    // so the "process: " and "order: " lines are there in any case.
    auto join = [](const std::vector<std::wstring>& v) {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i)
            s += (i ? "|" : "") + WString(v[i]).getUTF8();
        return s;
    };
    // Default stream formatting: at most six significant digits and no trailing zeros, so 0.25
    // prints as 0.25 and 80.0 as 80. The comparison is one of text, so a change of format here has
    // to be matched in the script.
    auto g = [](double v) {
        std::ostringstream o;
        o << v;
        return o.str();
    };
    std::string out = "model: " + model.getUTF8() + "\nprocess: " + join(process) +
                      "\norder: " + join(order) + "\n";
    // The replacement name comes first and the names it replaces follow, for example "alias:
    // Gold|Gold 1|Gold 2". An alias without such names prints its own name alone.
    for (const NamedStringList& a : aliases) {
        std::vector<std::wstring> v{a.name};
        v.insert(v.end(), a.values.begin(), a.values.end());
        out += "alias: " + join(v) + "\n";
    }
    // Both names are printed even if the raw name is empty, which keeps the positions of the
    // numbers fixed. The DeviceN lines follow directly below their colour, for example "deviceN:
    // G|0.25|1", and so belong to it by position.
    for (const ColorRec& c : pool.vColors) {
        out += "color: " + WString(c.name).getUTF8() + "|" + WString(c.rawName).getUTF8();
        for (double v : c.cmyk)
            out += "|" + g(v);
        for (double v : c.lab)
            out += "|" + g(v);
        out += "\n";
        for (const ProcessColorRec& d : c.vDeviceNColors) {
            out += "deviceN: " + WString(d.colorantName).getUTF8();
            for (double v : d.values)
                out += "|" + g(v);
            out += "\n";
        }
    }
    return out;
}

} // namespace

// Five Color elements are written and four come back: the one with CMYK values but no Name is
// skipped, along with its DeviceNColor. The others keep their order, so the indexes 0 to 3 are
// Gold, Plain, Ignore and Odd.
TEST_F(ReaderColorants, TheColourPool) {
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\">"
         "<ColorPool ColorantSetName=\"Job set\">"
         "<Color Name=\"Gold\" CMYK=\"0 0.2 1 0.1\" Lab=\"80 5 70\" ColorType=\"Opaque\" "
         "MappingSelection=\"UseLocalPrinterValues\" ColorName=\"Gold\" KVX:OverPrint=\"Yes\" "
         "RawName=\"476F6C64\" NeutralDensity=\"0.42\" KVX:CalibrateAs=\"Yellow\" "
         "sRGB=\"1 0.8 0\"><DeviceNColor Name=\"N1\" ColorList=\"0.5 1\"/><DeviceNColor/></Color>"
         "<Color Name=\"Plain\"/>"
         "<Color Name=\"Ignore\" ColorType=\"OpaqueIgnore\" ColorName=\"Fuchsia\" "
         "MappingSelection=\"Other\"/>"
         "<Color Name=\"Odd\" ColorType=\"Glossy\"/>"
         "<Color CMYK=\"1 0 0 0\"><DeviceNColor Name=\"Lost\"/></Color>"
         "</ColorPool></ColorantControl>");
    const ColorantControlRec rec = read();
    EXPECT_EQ(rec.present, 1);
    EXPECT_EQ(rec.partitioned, 0);
    const ColorPoolRec& pool = rec.ColorPool;
    EXPECT_EQ(pool.flag, 1);
    EXPECT_EQ(pool.colorantSetName, L"Job set");
    ASSERT_EQ(pool.vColors.size(), 4u);
    const ColorRec& gold = pool.vColors[0];
    EXPECT_EQ(gold.flag, 1);
    EXPECT_EQ(gold.name, L"Gold");
    EXPECT_EQ(gold.cmyk[1], 0.2);
    EXPECT_EQ(gold.cmyk[3], 0.1);
    EXPECT_EQ(gold.lab[2], 70);
    // The type is stored as a number: Opaque gives 4 and OpaqueIgnore 5. 0 stands both for a
    // missing attribute (Plain) and for a word that is not known (Glossy on Odd), and neither
    // costs the colour its place in the pool.
    EXPECT_EQ(gold.colorType, 4);
    // UseLocalPrinterValues gives 2; as with the type, a missing or unknown selection gives 0.
    EXPECT_EQ(gold.mappingSelection, 2);
    EXPECT_EQ(gold.colorName, L"Gold");
    EXPECT_EQ(gold.overPrint, L"Yes");
    // RawName is handed on as the text in the ticket, without conversion.
    EXPECT_EQ(gold.rawName, L"476F6C64");
    EXPECT_EQ(gold.neutralDensity, 0.42);
    EXPECT_EQ(gold.calibrateAs, L"Yellow");
    // Unlike a Color, a DeviceNColor without a Name is kept, with empty name and values. The entry
    // therefore still counts, and those after it would keep their positions.
    ASSERT_EQ(gold.vDeviceNColors.size(), 2u);
    EXPECT_EQ(gold.vDeviceNColors[0].number, 1);
    EXPECT_EQ(gold.vDeviceNColors[0].colorantName, L"N1");
    EXPECT_EQ(gold.vDeviceNColors[0].values, (PlainValues{0.5, 1}));
    EXPECT_EQ(gold.vDeviceNColors[1].colorantName, L"");
    EXPECT_TRUE(gold.vDeviceNColors[1].values.empty());
    // A Color with its Name alone keeps every default.
    const ColorRec& plain = pool.vColors[1];
    // -1 marks a value that was not given. 0 could not do this, since it is a valid amount of ink,
    // as in the CMYK of Gold.
    for (double v : plain.cmyk)
        EXPECT_EQ(v, -1.0);
    for (double v : plain.lab)
        EXPECT_EQ(v, -1.0);
    EXPECT_EQ(plain.neutralDensity, -1.0);
    EXPECT_EQ(plain.colorType, 0);
    EXPECT_EQ(plain.mappingSelection, 0);
    EXPECT_EQ(pool.vColors[2].colorType, 5);
    // A ColorName is checked against known names: Gold passes unchanged above, while Fuchsia is
    // replaced by the word Unknown.
    EXPECT_EQ(pool.vColors[2].colorName, L"Unknown");
    EXPECT_EQ(pool.vColors[2].mappingSelection, 0);
    EXPECT_EQ(pool.vColors[3].colorType, 0);

    // Colours without Name are no colours, their DeviceN entries included.
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\"><ColorPool>"
         "<Color CMYK=\"1 0 0 0\"><DeviceNColor Name=\"A\"/></Color><Color/>"
         "</ColorPool></ColorantControl>");
    // The ColorPool element exists here, but no colour in it has a Name. The flag thus tells that
    // usable colours were read, not that the element was found.
    const ColorantControlRec none = read();
    EXPECT_EQ(none.ColorPool.flag, 0);
    EXPECT_TRUE(none.ColorPool.vColors.empty());
}

// The same element, SeparationSpec, is read in two places with different defaults: a missing
// fx:Existent gives 1 under ColorantParams and 0 under ColorantOrder.
TEST_F(ReaderColorants, ParamsOrderAndTheirDefaults) {
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\" ProcessColorModel=\"DeviceCMYK\" "
         "ForceSeparations=\"false\">"
         "<ColorantParams><SeparationSpec Name=\"Spot\" KVX:SpecialColorMode=\"Varnish\" "
         "KVX:Binarization=\"true\" KVX:Invert=\"false\" KVX:BinarizationInkLevel=\"0.75\"/>"
         "<SeparationSpec fx:Existent=\"false\"/><SeparationSpec Name=\"Gone\" "
         "fx:Existent=\"false\"/></ColorantParams>"
         "<ColorantOrder><SeparationSpec Name=\"Cyan\"/><SeparationSpec/>"
         "<SeparationSpec Name=\"Spot\" fx:Existent=\"true\"/></ColorantOrder>"
         "</ColorantControl>");
    const ColorantControlRec rec = read();
    EXPECT_EQ(rec.processColorModel, L"DeviceCMYK");
    // Two codings of booleans meet in this record. ForceSeparations and existent store "false" as
    // 2, which leaves 0 free for a missing attribute; binarization and invert use plain 1 and 0.
    // Testing forceSeparations for non-zero would therefore take "false" for true.
    EXPECT_EQ(rec.forceSeparations, 2);
    // Three elements are written, one of them without a Name, and two are kept. An fx:Existent of
    // "false" does not remove an entry; it is recorded as 2.
    ASSERT_EQ(rec.vColorantParams.size(), 2u);
    const SeparationSpecRec& spot = rec.vColorantParams[0];
    EXPECT_EQ(spot.valid, 1);
    EXPECT_EQ(spot.existent, 1); // absent under ColorantParams
    EXPECT_EQ(spot.specialColorMode, L"Varnish");
    EXPECT_EQ(spot.binarization, 1);
    EXPECT_EQ(spot.invert, 0);
    EXPECT_EQ(spot.binarizationInkLevel, 0.75);
    EXPECT_EQ(rec.vColorantParams[1].existent, 2);
    // The empty SeparationSpec between the two is dropped, so Spot moves up to index 1.
    EXPECT_EQ(orderNames(rec), (std::vector<std::wstring>{L"Cyan", L"Spot"}));
    EXPECT_EQ(rec.vColorantOrderSeparationSpecs[0].existent, 0); // absent under ColorantOrder
    EXPECT_EQ(rec.vColorantOrderSeparationSpecs[1].existent, 1);
}

// The levels nest in the order of PartIDKeys: signature, sheet, side. A reading goes down as far
// as the keys match and takes each attribute or element from the deepest level that has it. For
// the front this gives its own order, the model and the alias of S1, and the pool of the job.
TEST_F(ReaderColorants, PartitionsAndTheirInheritance) {
    // Signature S1 with sheet A, whose Front has its own order; the model, the pool and the
    // aliases are inherited from the enclosing levels.
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName "
         "Side\" ProcessColorModel=\"DeviceCMYK\"><ColorPool><Color Name=\"Spot\"/></ColorPool>"
         "<ColorantOrder>" + separationSpecs({"Cyan", "Magenta", "Yellow", "Black"}) + "</ColorantOrder>"
         "<ColorantControl SignatureName=\"S1\" ProcessColorModel=\"DeviceN\">"
         "<ColorantAlias ReplacementColorantName=\"Spot\">" + separationSpecs({"Spot A", "Spot B"}) +
         "</ColorantAlias>"
         "<ColorantControl SheetName=\"A\"><ColorantControl Side=\"Front\"><ColorantOrder>" +
         separationSpecs({"Black", "Spot"}) + "</ColorantOrder></ColorantControl></ColorantControl>"
         "</ColorantControl></ColorantControl>");
    // The three keys are passed to read() as they stand; an empty one means that no partition is
    // chosen at that level.
    struct Case {
        const char* label;
        const wchar_t *sig, *sheet, *side;
        const wchar_t* model;
        std::vector<std::wstring> order;
        size_t aliases;
    };
    const Case cases[] = {
        // The leaf (the front) has no aliases of its own.
        {"the job", L"", L"", L"", L"DeviceCMYK", {L"Cyan", L"Magenta", L"Yellow", L"Black"}, 0},
        {"the signature", L"S1", L"", L"", L"DeviceN", {L"Cyan", L"Magenta", L"Yellow", L"Black"},
         1},
        {"the front", L"S1", L"A", L"Front", L"DeviceN", {L"Black", L"Spot"}, 1},
        {"a side never written reads its sheet", L"S1", L"A", L"Back", L"DeviceN",
         {L"Cyan", L"Magenta", L"Yellow", L"Black"}, 1},
        {"an unknown signature reads the job", L"S9", L"", L"", L"DeviceCMYK",
         {L"Cyan", L"Magenta", L"Yellow", L"Black"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ColorantControlRec rec = read(c.sig, c.sheet, c.side);
        EXPECT_EQ(rec.present, 1);
        // partitioned describes the resource and not the level that was read: it is 1 for the job
        // and for the unknown signature too, whereas the unpartitioned ticket of the pool test
        // gives 0.
        EXPECT_EQ(rec.partitioned, 1);
        EXPECT_EQ(rec.processColorModel, c.model);
        EXPECT_EQ(orderNames(rec), c.order);
        // The pool is written once, at the top, so its single colour has to reach each level by
        // inheritance.
        EXPECT_EQ(rec.ColorPool.vColors.size(), 1u);
        // The job gives 0 although S1 has an alias. Without a signature the aliases are collected
        // from those the leaves hold themselves, and the leaf here, the front, merely inherits its
        // alias from S1.
        EXPECT_EQ(rec.vColorantAliases.size(), c.aliases);
    }
    // The job level has no aliases of its own: those of every leaf, together.
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\" PartIDKeys=\"SignatureName\">"
         "<ColorantControl SignatureName=\"S1\"><ColorantAlias ReplacementColorantName=\"R1\">" +
         separationSpecs({"a"}) + "</ColorantAlias></ColorantControl>"
         "<ColorantControl SignatureName=\"S2\"><ColorantAlias ReplacementColorantName=\"R2\">" +
         separationSpecs({"b", "c"}) + "</ColorantAlias><ColorantAlias/></ColorantControl>"
         "</ColorantControl>");
    // Both signatures are leaves now, so the aliases of both are collected, in the order of the
    // ticket. The empty ColorantAlias of S2 is left out, which makes two and not three.
    const ColorantControlRec job = read();
    ASSERT_EQ(job.vColorantAliases.size(), 2u);
    EXPECT_EQ(job.vColorantAliases[0].name, L"R1");
    EXPECT_EQ(job.vColorantAliases[1].values, (std::vector<std::wstring>{L"b", L"c"}));
}

// PartVersion is the fourth partition key but no argument of the reader: the version is chosen by
// the Part elements of the ColorantControlLink. The side keeps its own order, Cyan and Black, to
// which the reading falls back if no version is chosen.
TEST_F(ReaderColorants, PartVersionsAndSeparationsOfTheLink) {
    const std::string cc =
        "<ColorantControl ID=\"cc\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName "
        "Side PartVersion\"><ColorantControl SignatureName=\"S1\"><ColorantControl "
        "SheetName=\"A\"><ColorantControl Side=\"Front\"><ColorantOrder>" +
        separationSpecs({"Cyan", "Black"}) + "</ColorantOrder>"
        "<ColorantControl PartVersion=\"English\"><ColorantOrder>" +
        separationSpecs({"Black", "English Text"}) + "</ColorantOrder></ColorantControl>"
        "<ColorantControl PartVersion=\"German Swiss\"><ColorantOrder>" +
        separationSpecs({"Black", "German Text"}) + "</ColorantOrder></ColorantControl>"
        "</ColorantControl></ColorantControl></ColorantControl></ColorantControl>";
    // verbose is the message expected for a dropped separation, or null in the cases where the
    // messages are not checked.
    struct Case {
        const char* label;
        std::string parts;
        std::vector<std::wstring> order;
        const wchar_t* verbose;
    };
    // In the last case French matches no version, so the order of the side, Cyan and Black, is the
    // one to be restricted. The first Part allows Black. The second would allow Cyan but names the
    // back, so it has no effect on the front; Cyan is dropped and Black remains.
    const Case cases[] = {
        {"no Part elements keep the side", "", {L"Cyan", L"Black"}, nullptr},
        {"a Part without PartVersion takes the first version", "<Part Side=\"Front\"/>",
         {L"Black", L"English Text"}, nullptr},
        {"\"*\" takes the first version", "<Part PartVersion=\"*\"/>",
         {L"Black", L"English Text"}, nullptr},
        {"the tokens of PartVersion joined by one blank",
         "<Part SignatureName=\"S1\" PartVersion=\"German\tSwiss\"/>",
         {L"Black", L"German Text"}, nullptr},
        {"a Part of another sheet is skipped",
         "<Part SheetName=\"B\" PartVersion=\"*\"/><Part PartVersion=\"German Swiss\"/>",
         {L"Black", L"German Text"}, nullptr},
        {"no version matches", "<Part PartVersion=\"French\"/>", {L"Cyan", L"Black"}, nullptr},
        {"Separation restricts the order",
         "<Part PartVersion=\"French\" Separation=\"Black\"/><Part Side=\"Back\" "
         "Separation=\"Cyan\"/>",
         {L"Black"}, L"Cyan will be ignored (not listed in ColorantControlLink/Part/@Separation)"},
    };
    // The ticket is read twice: for the front, where the link has its effect, and at the job
    // level. The latter has no ColorantOrder of its own, so an empty order shows that nothing was
    // taken from a side or a version.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(cc, c.parts);
        // Created after open(), so it records the messages of reading and not those of opening the
        // ticket.
        TraceCapture trace;
        const ColorantControlRec rec = read(L"S1", L"A", L"Front");
        EXPECT_EQ(orderNames(rec), c.order);
        if (c.verbose) {
            // Exactly one message is expected, and it is counted before the second reading below
            // can add to the trace. On a mismatch the whole trace is printed.
            EXPECT_EQ(trace.count(c.verbose, L"VERBOSE"), 1) << trace.all();
            EXPECT_EQ(trace.count(L"ColorantControlLink/Part/@Separation=Black will be put out",
                                  L"VERBOSE"),
                      1);
        }
        // With all keys empty neither the versions nor the separations apply.
        EXPECT_TRUE(orderNames(read()).empty());
    }
}

// The mode sets which colour types leave the order: 0 and 1 drop nothing, 2 drops Transparent, 3
// drops DieLine as well. The second setting decides whether the dropped names vanish or move to
// the colorant params.
TEST_F(ReaderColorants, ColourTypesAndTheProofColour) {
    const std::string pool =
        "<ColorPool><Color Name=\"Die\" ColorType=\"DieLine\"/><Color Name=\"Glass\" "
        "ColorType=\"Transparent\"/><Color Name=\"ProofColor\" CMYK=\"0.1 0.2 0.3 0\"/>"
        "<Color Name=\"Black\"/></ColorPool>";
    // The order names all four pool colours, so each type can be seen to stay or go. The other
    // names keep their sequence when one is taken out.
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\">" + pool + "<ColorantOrder>" +
         separationSpecs({"Black", "Die", "Glass", "ProofColor"}) + "</ColorantOrder></ColorantControl>");
    // info is one of the messages to be found, or null where nothing is dropped. Mode 3 drops two
    // colours, and the table names the message for Die.
    struct Case {
        int mode;
        KvPDF_Base::DroppedColorants dropped;
        std::vector<std::wstring> order, params;
        const wchar_t* info;
    };
    const Case cases[] = {
        {0, Discarded, {L"Black", L"Die", L"Glass", L"ProofColor"}, {}, nullptr},
        {1, Discarded, {L"Black", L"Die", L"Glass", L"ProofColor"}, {}, nullptr},
        {2,
         Discarded,
         {L"Black", L"Die", L"ProofColor"},
         {},
         L"Glass will be ignored (is Transparent)"},
        {3,
         ToParams,
         {L"Black", L"ProofColor"},
         {L"Die", L"Glass"},
         L"Die will be ignored (is DieLine)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TraceCapture trace;
        // The proof colour is asked for in black in each case, yet it changes in none, because Die
        // and Glass stand in the order too. In mode 3 just Black and ProofColor remain and it
        // still keeps 0.1: colours dropped in the same reading count as others.
        const ColorantControlRec rec = read(L"", L"", L"", c.mode, InBlack, c.dropped);
        EXPECT_EQ(orderNames(rec), c.order);
        std::vector<std::wstring> params;
        for (const SeparationSpecRec& s : rec.vColorantParams)
            params.push_back(s.name);
        EXPECT_EQ(params, c.params);
        if (c.info) {
            EXPECT_EQ(trace.count(c.info, L"INFO"), 1) << trace.all();
        }
        // Other pool colours beside the proof colour: it keeps its values.
        EXPECT_EQ(rec.ColorPool.vColors[2].cmyk[0], 0.1);
    }
    // "Black" and "ProofColor" alone: the proof colour goes out in black.
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\">" + pool + "<ColorantOrder>" +
         separationSpecs({"Black", "ProofColor", "NotInPool"}) + "</ColorantOrder></ColorantControl>");
    // A second trace, so that the count below covers this ticket alone.
    TraceCapture trace;
    // The pool still holds Die and Glass, but the order no longer names them, so it is the order
    // that decides. NotInPool is in the order and has no pool entry; it does not count as another
    // colour.
    ColorantControlRec rec = read(L"", L"", L"", 0, InBlack, Discarded);
    // Points into rec and is valid until rec is assigned again below; it must not be used after
    // that.
    const double* cmyk = rec.ColorPool.vColors[2].cmyk;
    EXPECT_EQ(std::vector<double>(cmyk, cmyk + 4), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(trace.count(L"ProofColor will be put out in Black", L"INFO"), 1);
    // The same ticket with Kept: the change to black is made in the record returned and not in the
    // ticket, so the written values come back.
    rec = read(L"", L"", L"", 0, KvPDF_Base::ProofColor::Kept, Discarded);
    EXPECT_EQ(rec.ColorPool.vColors[2].cmyk[0], 0.1);
}

TEST_F(ReaderColorants, FailuresAndMissingResources) {
    TraceCapture trace;
    // A bad boolean ends the reading and puts the record back as the caller had it: a
    // half-read record never counts as read.
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\" ProcessColorModel=\"DeviceGray\">"
         "<ColorantParams><SeparationSpec Name=\"A\" KVX:Binarization=\"yes\"/></ColorantParams>"
         "<ColorantOrder>" + separationSpecs({"Black"}) + "</ColorantOrder></ColorantControl>");
    // read() also checks for the return value 1, so a bad attribute is no failure of the call. It
    // shows in present, which stays 0, and in the message. ProcessColorModel is valid and stands
    // on the outer element, and still it is not delivered.
    ColorantControlRec rec = read();
    EXPECT_EQ(rec.present, 0);
    EXPECT_EQ(rec.processColorModel, L"");
    EXPECT_TRUE(rec.vColorantParams.empty());
    EXPECT_TRUE(rec.vColorantOrderSeparationSpecs.empty());
    EXPECT_EQ(trace.count(L"Failed to get Values from JDFColorantControl Resource!", L"ERROR"), 1);
    // The same unreadable ticket, now with a record that already holds data. present stays 1 from
    // before, so it tells of a successful reading only if the caller started with an empty record.
    ColorantControlRec filled;
    filled.present = 1;
    filled.processColorModel = L"DeviceCMYK";
    filled.vColorantOrderSeparationSpecs.resize(1);
    reader_.getJT_Renderer_JDFColorantControl(filled, WString(), WString(), WString(),
                                              KvPDF_Base::PoolColors::Read, 0,
                                              KvPDF_Base::ProofColor::Kept, Discarded);
    EXPECT_EQ(filled.present, 1);
    EXPECT_EQ(filled.processColorModel, L"DeviceCMYK");
    EXPECT_EQ(filled.vColorantOrderSeparationSpecs.size(), 1u);
    // Malformed pool numbers, in both readers.
    for (const char* color : {"CMYK=\"1 0 0\"", "Lab=\"a b c\"", "NeutralDensity=\"INF\"",
                              "><DeviceNColor ColorList=\"1 x\"/></Color"}) {
        SCOPED_TRACE(color);
        const std::string c = std::string(color);
        // The first three texts are attributes and are closed with "/>". The fourth begins with
        // ">" to end the start tag itself, adds a child with a bad ColorList and lacks just the
        // last ">" of the closing tag.
        open("<ColorantControl ID=\"cc\" Class=\"Parameter\"><ColorPool><Color Name=\"A\" " +
             (c[0] == '>' ? c + ">" : c + "/>") + "</ColorPool></ColorantControl>");
        // One malformed number empties the whole pool, not just the value or the colour it belongs
        // to.
        rec = read();
        EXPECT_TRUE(rec.ColorPool.vColors.empty());
        ColorPoolRec pool;
        EXPECT_EQ(reader_.getJT_Renderer_JDFColorantControl(pool, WString()), 1);
        EXPECT_TRUE(pool.vColors.empty());
    }
    // Four tickets, each read by both functions, give four messages and not eight: a caller of the
    // two readers can't expect this text from both.
    EXPECT_EQ(trace.count(L"Failed to get ColorPool from JDFColorantControl Resource!", L"ERROR"),
              4);
    // No ColorantControl: untouched.
    reader_.closeJT();
    // Written without open(), which would add a ColorantControlLink.
    const fs::path file =
        writeTicket(dir_.path(), "none.jdf", ticket("<ResourcePool/>", "Type=\"Combined\""));
    ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    // Starts from an empty record with a single mark in it: present then has to remain 0 and the
    // mark has to survive.
    rec = ColorantControlRec();
    rec.processColorModel = L"kept";
    EXPECT_EQ(reader_.getJT_Renderer_JDFColorantControl(
                  rec, L"S", L"A", L"Front", KvPDF_Base::PoolColors::Read, 3, InBlack, ToParams),
              1);
    EXPECT_EQ(rec.present, 0);
    EXPECT_EQ(rec.processColorModel, L"kept");
    // The queries get the same treatment: they return an empty model and an empty order, and the
    // list with one entry still has one afterwards.
    std::vector<std::wstring> names{L"x"};
    EXPECT_EQ(reader_.getJT_ProcessColorModel(names), WString());
    std::vector<NamedStringList> aliases;
    EXPECT_TRUE(reader_.getJT_ColorantOrder(aliases).empty());
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(aliases.empty());
}

// This overload fills just the pool and takes a signature alone. S1 has a pool of its own, which
// replaces that of the job and is not merged with it: one colour comes back, not two. S2 has none
// and S9 does not exist, so both get the pool of the job.
TEST_F(ReaderColorants, ThePoolOfASignature) {
    open("<ColorantControl ID=\"cc\" Class=\"Parameter\" PartIDKeys=\"SignatureName\">"
         "<ColorPool><Color Name=\"Job\"/></ColorPool><ColorantControl SignatureName=\"S1\">"
         "<ColorPool ColorantSetName=\"S1 set\"><Color Name=\"Sig\"/></ColorPool>"
         "</ColorantControl><ColorantControl SignatureName=\"S2\"/></ColorantControl>");
    struct Case {
        const wchar_t* sig;
        const wchar_t* color;
    };
    for (const Case& c : {Case{L"", L"Job"}, Case{L"S1", L"Sig"}, Case{L"S2", L"Job"},
                          Case{L"S9", L"Job"}}) {
        SCOPED_TRACE(WString(c.sig).getUTF8());
        ColorPoolRec pool;
        EXPECT_EQ(reader_.getJT_Renderer_JDFColorantControl(pool, c.sig), 1);
        ASSERT_EQ(pool.vColors.size(), 1u);
        EXPECT_EQ(pool.vColors[0].name, c.color);
        EXPECT_EQ(pool.flag, 1);
    }
}

// Each ticket is checked twice: against the lists in the table, and as text against what the
// Python script reads from the same file. The second check also covers the aliases and the pool,
// for which the table has no fields.
TEST_F(ReaderColorants, QueriesAgreeWithLxml) {
    // Gold has a RawName and Cyan has none, so one order shows both outcomes: 476F6C64 in place of
    // Gold, and Cyan under its own name. Black is missing from the pool and keeps its name as
    // well.
    const std::string pool = "<ColorPool><Color Name=\"Gold\" RawName=\"476F6C64\" "
                             "CMYK=\"0 0.2 1 0\" Lab=\"80 5 70\"><DeviceNColor Name=\"G\" "
                             "ColorList=\"0.25 1\"/></Color><Color Name=\"Cyan\"/></ColorPool>";
    // process follows from the model: fixed names for DeviceCMYK, DeviceGray and DeviceRGB, and
    // for DeviceN the names of the first DeviceNSpace without repeats (Orange, Green, Orange gives
    // two). A model that is not known gives an empty list.
    struct Case {
        const char* label;
        std::string cc, more, moreLinks;
        std::vector<std::wstring> process, order;
    };
    const Case cases[] = {
        {"raw names of the resource's pool",
         "<ColorantControl ID=\"cc\" Class=\"Parameter\" ProcessColorModel=\"DeviceCMYK\">" +
             pool + "<ColorantOrder>" + separationSpecs({"Gold", "Cyan", "Black"}) +
             "</ColorantOrder><ColorantAlias ReplacementColorantName=\"Gold\">" +
             separationSpecs({"Gold 1", "Gold 2"}) + "</ColorantAlias></ColorantControl>",
         "", "", {L"Cyan", L"Magenta", L"Yellow", L"Black"}, {L"476F6C64", L"Cyan", L"Black"}},
        {"the job's ColorPool resource",
         "<ColorantControl ID=\"cc\" Class=\"Parameter\" ProcessColorModel=\"DeviceGray\">"
         "<ColorantOrder>" + separationSpecs({"Gold"}) + "</ColorantOrder></ColorantControl>",
         "<ColorPool ID=\"cp\" Class=\"Parameter\"><Color Name=\"Gold\" RawName=\"AB\"/>"
         "</ColorPool>",
         "<ColorPoolLink rRef=\"cp\" Usage=\"Output\"/>", {L"Black"}, {L"AB"}},
        {"no pool anywhere",
         "<ColorantControl ID=\"cc\" Class=\"Parameter\" ProcessColorModel=\"DeviceRGB\">"
         "<ColorantOrder>" + separationSpecs({"Gold"}) + "</ColorantOrder></ColorantControl>",
         "", "", {L"Red", L"Green", L"Blue"}, {L"Gold"}},
        {"DeviceN names, each once",
         "<ColorantControl ID=\"cc\" Class=\"Parameter\" ProcessColorModel=\"DeviceN\">"
         "<DeviceNSpace>" + separationSpecs({"Orange", "Green", "Orange"}) + "</DeviceNSpace>"
         "<DeviceNSpace>" + separationSpecs({"Other"}) + "</DeviceNSpace></ColorantControl>",
         "", "", {L"Orange", L"Green"}, {}},
        {"DeviceN without a space", "<ColorantControl ID=\"cc\" Class=\"Parameter\" "
                                    "ProcessColorModel=\"DeviceN\"/>",
         "", "", {}, {}},
        {"another model", "<ColorantControl ID=\"cc\" Class=\"Parameter\" "
                          "ProcessColorModel=\"Hexachrome\"/>",
         "", "", {}, {}},
        {"aliases of the partitions win",
         "<ColorantControl ID=\"cc\" Class=\"Parameter\" PartIDKeys=\"SignatureName\">"
         "<ColorantAlias ReplacementColorantName=\"Own\"/>"
         "<ColorantControl SignatureName=\"S1\"><ColorantAlias ReplacementColorantName=\"P1\">" +
             separationSpecs({"x"}) + "</ColorantAlias><ColorantAlias/></ColorantControl>"
             "<ColorantControl SignatureName=\"S2\"><ColorantAlias "
             "ReplacementColorantName=\"P2\"/></ColorantControl></ColorantControl>",
         "", "", {}, {}},
        {"partitions without aliases: the resource's own",
         "<ColorantControl ID=\"cc\" Class=\"Parameter\" PartIDKeys=\"SignatureName\">"
         "<ColorantAlias ReplacementColorantName=\"Own\">" + separationSpecs({"y"}) +
             "</ColorantAlias><ColorantControl SignatureName=\"S1\"/></ColorantControl>",
         "", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Keeps the path that open() returns, since the script has to read this very file.
        const fs::path file = open(c.cc, "", c.more, c.moreLinks);
        // Both lists start with a mark, which shows whether the queries append or replace.
        std::vector<std::wstring> process{L"given"};
        std::vector<NamedStringList> aliases(1);
        aliases[0].name = L"given";
        const WString model = reader_.getJT_ProcessColorModel(process);
        const std::vector<std::wstring> order = reader_.getJT_ColorantOrder(aliases);
        // The caller's lists are appended to.
        ASSERT_FALSE(process.empty());
        EXPECT_EQ(process[0], L"given");
        EXPECT_EQ(aliases[0].name, L"given");
        // The marks are taken out before the comparisons, as neither the table nor the output of
        // the script has them.
        process.erase(process.begin());
        aliases.erase(aliases.begin());
        EXPECT_EQ(process, c.process);
        EXPECT_EQ(order, c.order);
        // The colour lines need the pool as well, which neither query returns, so it is read
        // separately at the job level.
        ColorPoolRec jobPool;
        reader_.getJT_Renderer_JDFColorantControl(jobPool, WString());
        // The whole text is compared, so the order of the lines, the separators and the form of
        // the numbers have to agree, not just the values.
        EXPECT_EQ(lineForm(model, process, order, aliases, jobPool),
                  fptest::runProgram({fptest::python3(),
                                      (fptest::sourceDir() /
                                       "tests/jobticket/support/ticket_values.py")
                                          .string(),
                                      "colorants", file.string()})
                      .out);
    }
}
