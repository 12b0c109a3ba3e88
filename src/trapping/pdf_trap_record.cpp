// The trap record of a page ("KRVS_Tools" / "TrapInfo"): the program and trap versions, the
// page model's figures, the inks' colour data and print order, every trap set of the run (its
// colour rules and parameters) and each set's zone; written after a run that changed the page
// and read back to show, edit or retrap the page with the sets it was trapped with.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/s_color.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace {

// The value goes through 16.16 fixed point, so the file holds it to about 1/65536: 0.2 becomes
// 13107/65536, which reads back as 0.19999695. Figures beyond the 16.16 range of roughly ±32768
// cannot be stored this way.
CosObj recordFixed(CosDoc doc, double v) {
    return CosNewFixed(doc, false, DoubleToFixed(v));
}

void putFixed(CosDoc doc, CosObj d, const char* key, double v) {
    pdfDictPut(d, key, recordFixed(doc, v));
}

// The 64-bit parameter lets limits and rounded widths share one helper, but the object holds 32
// bits, so a value has to fit that range before it gets here.
void putInt(CosDoc doc, CosObj d, const char* key, int64_t v) {
    pdfDictPut(d, key, CosNewInteger(doc, false, ASInt32(v)));
}

void putBool(CosDoc doc, CosObj d, const char* key, bool v) {
    pdfDictPut(d, key, CosNewBoolean(doc, false, v));
}

// Entries of one form, in their order.
template <typename T>
void putAll(CosDoc doc, CosObj d, void (*put)(CosDoc, CosObj, const char*, T),
            std::initializer_list<std::pair<const char*, T>> entries) {
    for (const auto& [key, v] : entries)
        put(doc, d, key, v);
}

// A flag the record leaves out where it holds what the reader takes for a missing one.
struct OptionalFlag {
    // The missing value must stay the same as the default readSetDict passes to recordBool for
    // that key. If one side changes alone, a flag that was left out comes back reversed.
    const char* key;
    bool value;
    bool missing;
};

// A limit of the run, written with its maximum only while its check is on.
struct CheckedLimit {
    // A check of 0 leaves out both keys, so on reading neither field is touched and the new
    // parameters keep what their constructor gave them.
    const char* checkKey;
    int64_t check;
    const char* maxKey;
    int64_t max;
};

// An entry of a dictionary; null for anything that is no dictionary (a damaged record).
CosObj recordGet(CosObj d, const char* key) {
    // Because a null goes in and comes out without a fault, lookups can be chained through missing
    // levels and tested once at the end, as readTrapInfo does from the tools dictionary down.
    return CosObjGetType(d) == CosDict ? pdfDictGet(d, key) : CosNewNull();
}

// Whole numbers may be stored as integers and others as reals, so both count wherever a figure is
// read.
bool isNumber(CosObj o) {
    const CosType t = CosObjGetType(o);
    return t == CosInteger || t == CosReal;
}

// Whether a stored 0 is read as it stands or counts as missing too.
enum class ZeroIs : bool { Value, Missing };

// A number of the set, or the replacement when it is missing.
double recordNumber(CosObj d, const char* key, double missing, ZeroIs zero) {
    // An entry of the wrong type counts as missing. With ZeroIs::Missing a stored BCL of 0 gives
    // 0.95, while a CDL of 0 is read with ZeroIs::Value and stays 0.
    CosObj o = recordGet(d, key);
    if (!isNumber(o))
        return missing;
    const double v = pdfGetNumber(o);
    return zero == ZeroIs::Missing && v == 0 ? missing : v;
}

// Only a real boolean counts; a number or name under the key gives the default, the same as no
// entry.
bool recordBool(CosObj d, const char* key, bool missing) {
    CosObj o = recordGet(d, key);
    return CosObjGetType(o) == CosBoolean ? bool(CosBooleanValue(o)) : missing;
}

// Values are matched by ink name, as a table may hold other inks than table 0 or hold them in
// another order. With table 0 as Cyan, Black and a table holding just Black, the result is 0 for
// Cyan and Black's own value second.
CosObj perInkArray(CosDoc doc, const TrapColor& first, const TrapColor& table,
                   double (TrapColor::*value)(int32_t) const) {
    CosObj a = CosNewArray(doc, false, first.count());
    for (int32_t j = 0; j < first.count(); ++j) {
        // j is the place in table 0 and k the place in this set's table; the value must be asked
        // for with k and stored at j, since the reader indexes the arrays by the print order in
        // TO.
        const int32_t k = table.indexOf(first.inkName(j));
        CosArrayPut(a, j, recordFixed(doc, k >= 0 ? (table.*value)(k) : 0));
    }
    return a;
}

// The set dictionary of colour table `table` and parameters `P` (per-ink values in the order
// of table 0).
CosObj makeSetDict(CosDoc doc, const TrapColor& first, const TrapColor& table,
                   const TrapParams& P) {
    // Entries whose value equals the reader's default are partly left out, so each condition below
    // is tied to a default in readSetDict and the two functions have to be changed together.
    CosObj d = CosNewDict(doc, false, 30);
    putAll<double>(doc, d, putFixed,
                   {{"BCL", table.BlackColorLimit},
                    {"BDL", table.BlackDensityLimit},
                    {"BW", P.BlackScale},
                    {"LSP", P.LineSplit}});
    putAll<int64_t>(doc, d, putInt, {{"ITO", table.ImageToObject}, {"ITP", table.ImagePlacement}});
    // Each third member is the reader's default: Keepaway is written only when true, Bitmaps only
    // when false.
    for (const OptionalFlag& f : {OptionalFlag{"KAW", table.Keepaway, false},
                                  {"UDN", table.udnFlag, true},
                                  {"TBMP", table.Bitmaps, true},
                                  {"TSWH", table.SpreadWhite, false},
                                  {"TB2G", P.BitmapGra, true}})
        if (f.value != f.missing)
            putBool(doc, d, f.key, f.value);
    putInt(doc, d, "ISET", table.InkSet);
    putFixed(doc, d, "STL", table.SlidingLimit);
    pdfDictPut(d, "SL", perInkArray(doc, first, table, &TrapColor::stepLimitOf));
    // SLD is needed only when the last ink's limit differs from the table's general one, because
    // readSetDict falls back on the last element of SL. With a general limit of 0.25 and 0.25 on
    // the last ink, SLD is left out. A table without inks has no such element and writes it.
    const int32_t last = table.count() - 1;
    if (last < 0 || table.stepLimitOf(last) != table.StepLimit)
        putFixed(doc, d, "SLD", table.StepLimit);
    putFixed(doc, d, "SLA", table.StepLimitAbsolute);
    pdfDictPut(d, "TCS", perInkArray(doc, first, table, &TrapColor::colorScaleOf));
    // TCSD follows the same rule as SLD, with the last element of TCS as the reader's fallback.
    if (last < 0 || table.colorScaleOf(last) != table.ColorScale)
        putFixed(doc, d, "TCSD", table.ColorScale);
    // One scale other than 1 is enough to write the whole array; without TWDS the reader leaves
    // every ink's width scale alone.
    bool scaled = false;
    for (int32_t j = 0; j < table.count(); ++j)
        scaled = scaled || table.widthScaleOf(j) != 1.0;
    if (scaled)
        pdfDictPut(d, "TWDS", perInkArray(doc, first, table, &TrapColor::widthScaleOf));
    // Widths are kept in units of 25400 to the inch and recorded in points, 72 to the inch: 88.19
    // is written as about 0.25. readSetDict multiplies by the inverse factor.
    putFixed(doc, d, "TW", P.WidthX * 72 / 25400);
    putFixed(doc, d, "TWY", P.WidthY * 72 / 25400);
    putAll<double>(doc, d, putFixed,
                   {{"CDL", table.MaxCommonDensity},
                    {"BFSOL", P.BlackFontSize},
                    {"SFSSL", P.FontSize},
                    {"SFTWS", P.FontScale},
                    {"OCL", table.OpaqueColorLimit},
                    {"OOL", table.OpaqueOpacityLimit},
                    {"TWS", table.WeightScaling},
                    {"R", P.Reso},
                    {"MIT", P.Miter}});
    putAll<bool>(doc, d, putBool,
                 {{"FM", P.Cangle},
                  {"MCO", P.MiteredCorners},
                  {"CCH", P.ClippedChokes},
                  {"CEN", P.CenterLine},
                  {"OPBS", P.OpStroke},
                  {"OPBG", P.OpGraphic}});
    // Adding 0.5 before the cast rounds a non-negative width to the nearest whole number, 12.6 to
    // 13. The width is written whenever the flag is on, as the reader would otherwise put 352425
    // in its place.
    if (P.OpStroke)
        putInt(doc, d, "OPBSW", int64_t(P.OpStrokeWidth + 0.5));
    // A width of 0 is the reader's default and needs no entry. Rounding applies here too, so a
    // width below 0.5 is recorded as 0.
    if (P.LineWidth > 0)
        putInt(doc, d, "TPLW", int64_t(P.LineWidth + 0.5));
    if (P.LineScale != 1.0)
        putFixed(doc, d, "TPLS", P.LineScale);
    // Check and maximum go in together, so a maximum never stands in the record without the check
    // that uses it.
    for (const CheckedLimit& l :
         {CheckedLimit{"TPECS", P.CheckContentSize, "TPMCS", P.MaxContentSize},
          {"TPEON", P.CheckObjectNumber, "TPMON", P.MaxObjectNumber},
          {"TPETT", P.CheckTrapTime, "TPMTT", P.MaxTrapTime}})
        if (l.check != 0) {
            putInt(doc, d, l.checkKey, l.check);
            putInt(doc, d, l.maxKey, l.max);
        }
    putBool(doc, d, "OT", P.TOP);
    return d;
}

// A null title and an empty one both give the common key, so several untitled sets can meet on it;
// writeTrapInfo then makes the later keys unique.
std::string recordSetKey(const TrapColor& c) {
    const char* t = c.title();
    return t && *t ? std::string(t) : std::string("TrapSet");
}

// Reads one set dictionary into a new pair.
void readSetDict(CosObj d, const std::vector<TrapInk>& inks, ObjGraphic* zone,
                 std::unique_ptr<TrapColor>& color, std::unique_ptr<TrapParams>& params) {
    // The dictionary may be null: each lookup then gives its default and the caller still gets a
    // complete pair. The zone may be null as well, for a set without one.
    color = std::make_unique<TrapColor>(int32_t(inks.size()), inks.data());
    TrapColor& C = *color;
    const int32_t n = C.count();
    CosObj sl = recordGet(d, "SL"), tcs = recordGet(d, "TCS"), twds = recordGet(d, "TWDS");
    // An array that is too short, is absent or holds something other than a number at j gives the
    // replacement for that ink alone; the other inks keep their stored values.
    auto element = [](CosObj a, int32_t j, double missing) {
        if (CosObjGetType(a) != CosArray || j >= CosArrayLength(a))
            return missing;
        CosObj e = CosArrayGet(a, j);
        return isNumber(e) ? pdfGetNumber(e) : missing;
    };
    // Elements beyond the inks are ignored: with three values and two inks, the second value is
    // taken. An absent or empty array, or a table without inks, gives the fixed default.
    auto lastOf = [&](CosObj a, double none) {
        const int32_t len = CosObjGetType(a) == CosArray ? CosArrayLength(a) : 0;
        const int32_t k = std::min(len, n) - 1;
        return k >= 0 ? element(a, k, none) : none;
    };
    // The general limits have to be known before setRules and the ink loop, which both use them. A
    // stored 0 is kept here as a real limit, unlike BCL or STL, where 0 means missing.
    const double sld = recordNumber(d, "SLD", lastOf(sl, 0.25), ZeroIs::Value);
    const double tcsd = recordNumber(d, "TCSD", lastOf(tcs, 1.0), ZeroIs::Value);
    C.setRules(
        recordNumber(d, "BCL", 0.95, ZeroIs::Missing), recordNumber(d, "BDL", 1.6, ZeroIs::Missing),
        recordNumber(d, "STL", 1.0, ZeroIs::Missing), sld,
        recordNumber(d, "SLA", 0.05, ZeroIs::Missing), tcsd,
        recordNumber(d, "TWS", 1.0, ZeroIs::Missing), recordNumber(d, "CDL", 0, ZeroIs::Value),
        recordNumber(d, "OCL", 0, ZeroIs::Value), recordNumber(d, "OOL", 0, ZeroIs::Value),
        int32_t(recordNumber(d, "ITP", 0, ZeroIs::Value)),
        int32_t(recordNumber(d, "ITO", 0, ZeroIs::Value)));
    C.Keepaway = recordBool(d, "KAW", false);
    C.udnFlag = recordBool(d, "UDN", true);
    C.Bitmaps = recordBool(d, "TBMP", true);
    C.SpreadWhite = recordBool(d, "TSWH", false);
    // The ink set is applied only for an integer of 0 or more. Kept is passed because the inks
    // already carry the densities read from the record's colour data.
    CosObj iset = recordGet(d, "ISET");
    if (CosObjGetType(iset) == CosInteger && CosIntegerValue(iset) >= 0)
        C.setInkSet(CosIntegerValue(iset), TrapColor::InkSetDensities::Kept);
    // Only inks that differ from the general values get limits of their own. With SLD 0.25, SL
    // holding 0.25 and 0.4, and no TCS, just the second ink is set, to 0.4 and 1.0. Both limits
    // are passed even if one of them differs.
    for (int32_t j = 0; j < n; ++j) {
        const double s = element(sl, j, sld), t = element(tcs, j, tcsd);
        if (s != sld || t != tcsd)
            C.setInkLimits(j, s, t);
        if (CosObjGetType(twds) == CosArray) {
            const double w = element(twds, j, 1.0);
            if (w != 1.0)
                C.setInkWidthScale(j, w);
        }
    }
    params = std::make_unique<TrapParams>();
    TrapParams& P = *params;
    // Turns points back into the units of WidthX and WidthY: the default of 0.25 point becomes
    // 88.19.
    const double k = 25400.0 / 72;
    const double tw = recordNumber(d, "TW", 0.25, ZeroIs::Missing);
    // A missing or zero TWY takes the horizontal width, so a record with TW alone gives traps of
    // equal width both ways.
    const double twy = recordNumber(d, "TWY", tw, ZeroIs::Missing);
    // Zero is read as it stands because the test below catches it anyway, together with negative
    // and tiny resolutions; all of them become 240.
    double reso = recordNumber(d, "R", 240, ZeroIs::Value);
    if (reso < 0.1)
        reso = 240;
    const double bfs = recordNumber(d, "BFSOL", 0, ZeroIs::Value);
    P.set({.reso = reso,
           .widthX = tw * k,
           .widthY = twy * k,
           .cangle = recordBool(d, "FM", true),
           .miter = recordNumber(d, "MIT", 0, ZeroIs::Value),
           .blackFontSize = bfs,
           .fontSize = recordNumber(d, "SFSSL", 0, ZeroIs::Value),
           .fontScale = recordNumber(d, "SFTWS", 0, ZeroIs::Value),
           .blackScale = recordNumber(d, "BW", 1.0, ZeroIs::Missing),
           .miteredCorners = recordBool(d, "MCO", false),
           .clippedChokes = recordBool(d, "CCH", false),
           .centerLine = recordBool(d, "CEN", false),
           .top = recordBool(d, "OT", false),
           .lineSplit = recordNumber(d, "LSP", 2.0, ZeroIs::Value)});
    // Records without OPBS or OPBG get both flags from the black font size: a BFSOL of 99 turns
    // them on, 98 leaves them off. An explicit boolean wins over this. The stroke width's own
    // default depends on the flag just read, so OPBS has to be read first.
    P.OpStroke = recordBool(d, "OPBS", bfs >= 98.99);
    P.OpStrokeWidth = recordNumber(d, "OPBSW", P.OpStroke ? 352425 : 0, ZeroIs::Value);
    P.OpGraphic = recordBool(d, "OPBG", bfs >= 98.99);
    P.LineWidth = recordNumber(d, "TPLW", 0, ZeroIs::Value);
    P.LineScale = recordNumber(d, "TPLS", 1.0, ZeroIs::Value);
    P.BitmapGra = recordBool(d, "TB2G", true);
    P.setZone(zone);
    // The field changes only when the entry is an integer, so a limit left out by makeSetDict
    // keeps its initial value. The cast goes to the field's own type, as the checks and maxima
    // need not share one.
    auto limit = [&](const char* key, auto& field) {
        CosObj o = recordGet(d, key);
        if (CosObjGetType(o) == CosInteger)
            field = static_cast<std::remove_reference_t<decltype(field)>>(CosIntegerValue(o));
    };
    limit("TPECS", P.CheckContentSize);
    limit("TPMCS", P.MaxContentSize);
    limit("TPEON", P.CheckObjectNumber);
    limit("TPMON", P.MaxObjectNumber);
    limit("TPETT", P.CheckTrapTime);
    limit("TPMTT", P.MaxTrapTime);
}

} // namespace

// The inks come out in the order of the names in the array, and the count is returned. An entry
// that is no name is skipped and leaves no gap, so later inks move up by one. No array at all
// gives 0 inks.
int32_t readTrapColorData(CosObj order, CosObj data, std::vector<TrapInk>& inks) {
    inks.clear();
    if (CosObjGetType(order) != CosArray)
        return 0;
    for (int i = 0; i < CosArrayLength(order); ++i) {
        CosObj nameObj = CosArrayGet(order, i);
        if (CosObjGetType(nameObj) != CosName)
            continue;
        TrapInk e;
        e.name = ASAtomGetString(CosNameValue(nameObj));
        // These values stand for an ink that is listed in the order but has no dictionary in the
        // colour data. An ink with a dictionary has its density and colour replaced below, even
        // where the entries themselves are missing.
        e.neutralDensity = 0.5;
        e.type = TRAP_INK_NORMAL;
        e.opacity = 0;
        const double fallback[4] = {1, 0, 1, 0};
        std::copy(fallback, fallback + 4, e.cmyk);
        CosObj d = CosObjGetType(data) == CosDict ? recordGet(data, e.name.c_str()) : CosNewNull();
        if (CosObjGetType(d) == CosDict) {
            CosObj ct = recordGet(d, "CT");
            if (CosObjGetType(ct) == CosName)
                e.type = parseColorType(ASAtomGetString(CosNameValue(ct)));
            // Within an existing dictionary a missing ND means 0, not the 0.5 of an ink without
            // data.
            e.neutralDensity = recordNumber(d, "ND", 0, ZeroIs::Value);
            // Opacity is recorded for type 4 alone, so for other types it stays 0 even if the
            // dictionary has such an entry.
            if (e.type == 4)
                e.opacity = recordNumber(d, "Opacity", 0, ZeroIs::Value);
            CosObj cmyk = recordGet(d, "CMYK");
            if (CosObjGetType(cmyk) == CosArray) {
                // Clearing first makes missing or non-numeric components 0: an array of 0.1 and
                // 0.2 gives 0.1, 0.2, 0, 0. Elements past the fourth are ignored.
                std::fill(e.cmyk, e.cmyk + 4, 0.0);
                for (int j = 0; j < CosArrayLength(cmyk) && j < 4; ++j)
                    if (isNumber(CosArrayGet(cmyk, j)))
                        e.cmyk[j] = pdfGetNumber(CosArrayGet(cmyk, j));
            } else {
                // Without a CMYK array the name decides: Magenta becomes 0, 1, 0, 0, and an ink
                // with none of the four names becomes all 0.
                std::fill(e.cmyk, e.cmyk + 4, 0.0);
                const char* names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
                for (int j = 0; j < 4; ++j)
                    if (e.name == names[j])
                        e.cmyk[j] = 1;
            }
        }
        inks.push_back(std::move(e));
    }
    return int32_t(inks.size());
}

// Table 0 and its parameters must exist, since every set is written against table 0. The record is
// built on its own and hung into the tools dictionary as the last step, so an earlier TrapInfo
// stays in place until the new one is complete.
bool PDFTrap::writeTrapInfo(int32_t page, int32_t trapVersion) {
    if (!doc_ || setCount() < 1 || !pageModel_ || !trapColors_[0] || !trapParams_[0])
        return false;
    return hostFrame(false, [&] {
        CosDoc doc = PDDocGetCosDoc(doc_);
        PageHolder held(doc_, page);
        CosObj pageObj = held.obj();
        CosObj tools = pdfToolsRecordMade(doc, pageObj, {.indirect = true, .sizeHint = 4});
        CosObj record = CosNewDict(doc, false, 9);
        pdfDictPut(record, "Version", cosnames::newString(doc, kProgramVersion));
        putInt(doc, record, "TV", trapVersion);
        putInt(doc, record, "NL", pageModel_->root() ? pageModel_->root()->leafCount() : 0);
        // The page model fills this in; Page is left out if it gives no dictionary.
        CosObj figures = CosNewNull();
        pageModel_->writeLimits(&figures);
        if (CosObjGetType(figures) == CosDict)
            pdfDictPut(record, "Page", figures);
        // Table 0 fixes the recorded inks and their order for the whole run. An ink found only in
        // a later table gets no colour data and no place in the per-ink arrays.
        const TrapColor& first = *trapColors_[0];
        // The tools dictionary's CD is updated in place, so entries of inks from earlier runs stay
        // there. TO, not CD, tells which inks belong to this run.
        CosObj cd = pdfDictGetOrNewDict(doc, tools, ASAtomFromString("CD"),
                                        {.indirect = true, .sizeHint = std::max(1, first.count())});
        CosObj order = CosNewArray(doc, false, first.count());
        for (int32_t i = 0; i < first.count(); ++i) {
            const TrapInk& ink = first.ink(i);
            CosObj e =
                pdfDictGetOrNewDict(doc, cd, ASAtomFromString(ink.name.c_str()), {.sizeHint = 4});
            pdfDictPut(e, "CT", cosnames::newName(doc, getColorTypeName(ink.type)));
            putFixed(doc, e, "ND", ink.neutralDensity);
            // The ink's entry may be left from a run in which it had type 4; the old opacity has
            // to go, or the entry would contradict its new CT.
            if (ink.type == 4)
                putFixed(doc, e, "Opacity", ink.opacity);
            else
                pdfDictRemove(e, "Opacity");
            // The inks' values are the file's, read through its tint transforms (a calculator's
            // in 16.16): written as the colour run's record has them (0.2, not .19999695).
            CosObj cmyk = CosNewArray(doc, false, 4);
            for (int j = 0; j < 4; ++j)
                CosArrayPut(cmyk, j, pdfNewNumber(doc, ink.cmyk[j], NumberForm::Read));
            pdfDictPut(e, "CMYK", cmyk);
            // The position in TO is the index into SL, TCS and TWDS of every set, so names and
            // values must keep the same order.
            CosArrayPut(order, i, cosnames::newName(doc, ink.name.c_str()));
        }
        // Taken after the loop, so the record's copy has the values just written for every ink.
        pdfDictPut(record, "CD", pdfCopyObject(doc, cd));
        pdfDictPut(record, "TO", order);
        CosObj sets = CosNewDict(doc, false, setCount());
        CosObj refs = CosNewArray(doc, false, setCount());
        int counter = 1;
        for (int32_t i = 0; i < setCount(); ++i) {
            const TrapColor& c = *trapColors_[size_t(i)];
            const TrapParams& p = *trapParams_[size_t(i)];
            // Titles A, A and two untitled sets give the keys A, A, TrapSet and a unique key made
            // from TrapSet. The two sets titled A share one dictionary, written for the first of
            // them, so sets with the same title are expected to hold the same rules.
            std::string key = recordSetKey(c);
            const bool named = c.title() && *c.title();
            if (i > 0 && pdfDictKnown(sets, key.c_str()) && !named)
                key = ASAtomGetString(pdfUniqueKey(sets, "TrapSet", counter));
            if (i == 0 || !pdfDictKnown(sets, key.c_str()))
                pdfDictPut(sets, key.c_str(), makeSetDict(doc, first, c, p));
            // There is one reference for each set, in run order, even where two share a
            // dictionary. The zone is kept here and not in the set dictionary, so sets with shared
            // rules can still have different zones.
            CosObj ref = CosNewDict(doc, false, 2);
            pdfDictPut(ref, "TP", cosnames::newName(doc, key.c_str()));
            if (p.zone()) {
                CosObj z = p.zone()->writePolygons(doc, CosStorage::Direct);
                if (CosObjGetType(z) == CosArray)
                    pdfDictPut(ref, "TZ", z);
            }
            CosArrayPut(refs, i, ref);
        }
        pdfDictPut(record, "TP", sets);
        pdfDictPut(record, "TR", refs);
        pdfDictPut(tools, "TrapInfo", record);
        return true;
    });
}

// Existing sets are dropped and both outputs zeroed before anything can fail, so a false result
// never leaves the sets of an earlier page. The outputs may be null if the caller has no use for
// them.
bool PDFTrap::readTrapInfo(int32_t page, int32_t* trapVersion, int32_t* layerCount) {
    releaseTrapSets();
    if (trapVersion)
        *trapVersion = 0;
    if (layerCount)
        *layerCount = 0;
    if (!doc_)
        return false;
    bool valid = false;
    if (!hostFrame([&] {
            PageHolder held(doc_, page);
            CosObj tools = recordGet(held.obj(), "KRVS_Tools");
            CosObj record =
                CosObjGetType(tools) == CosDict ? recordGet(tools, "TrapInfo") : CosNewNull();
            CosObj order = recordGet(record, "TO"), sets = recordGet(record, "TP"),
                   tv = recordGet(record, "TV"), cd = recordGet(record, "CD");
            // TO, TP, TV and CD are required. TR and NL may be missing: without TR a single set is
            // read, without NL the layer count stays 0.
            valid = CosObjGetType(record) == CosDict && CosObjGetType(order) == CosArray &&
                    CosObjGetType(sets) == CosDict && CosObjGetType(tv) == CosInteger &&
                    CosObjGetType(cd) == CosDict;
            if (valid) {
                const int32_t version = CosIntegerValue(tv);
                if (trapVersion)
                    *trapVersion = version;
                // A record from a later trap version only brings a warning with the program
                // version in it, or a question mark if that is no string; reading goes on.
                if (version > kTrapVersion && info_) {
                    char text[32] = "?";
                    CosObj v = recordGet(record, "Version");
                    if (CosObjGetType(v) == CosString)
                        pdfGetText(v, text, sizeof text);
                    info_->addMessage(kInfoWarning, 316, text, kInfoMergeEqual);
                }
                CosObj nl = recordGet(record, "NL");
                if (layerCount && CosObjGetType(nl) == CosInteger)
                    *layerCount = CosIntegerValue(nl);
                // Without the TR list the TP dictionary is itself taken as the one set, with no
                // zone. An empty list is valid too and gives no sets.
                CosObj refs = recordGet(record, "TR");
                const bool listed = CosObjGetType(refs) == CosArray;
                const int32_t n = listed ? CosArrayLength(refs) : 1;
                std::vector<TrapInk> inks;
                // The inks are read once and given to every set, so all tables start with the same
                // inks in TO order, as the per-ink arrays need.
                readTrapColorData(order, cd, inks);
                for (int32_t i = 0; i < n; ++i) {
                    CosObj set = sets;
                    ObjRef<ObjGraphic> zone;
                    if (listed) {
                        CosObj ref = CosArrayGet(refs, i);
                        CosObj key = recordGet(ref, "TP");
                        // A reference whose name is missing or unknown gives null, and the set is
                        // then built from defaults instead of being skipped, so set numbers still
                        // match the places in TR.
                        set = CosObjGetType(key) == CosName
                                  ? recordGet(sets, ASAtomGetString(CosNameValue(key)))
                                  : CosNewNull();
                        CosObj tz = recordGet(ref, "TZ");
                        if (CosObjGetType(tz) == CosArray) {
                            // The reference owns the new graphic for this pass only, so the
                            // parameters depend on setZone holding a reference of its own. A zone
                            // without items is dropped and the set is read as having none.
                            zone = ObjRef<ObjGraphic>::adopt(
                                new ObjGraphic(tz, ObjGraphic::PolygonRead::AsStored));
                            if (zone->itemCount() == 0)
                                zone = ObjRef<ObjGraphic>();
                            else
                                zone->updateBounds();
                        }
                    }
                    std::unique_ptr<TrapColor> c;
                    std::unique_ptr<TrapParams> p;
                    readSetDict(CosObjGetType(set) == CosDict ? set : CosNewNull(), inks,
                                zone.get(), c, p);
                    // Colour table and parameters are pushed together; the same index in both
                    // vectors has to mean the same set.
                    trapColors_.push_back(std::move(c));
                    trapParams_.push_back(std::move(p));
                }
            }
        })) {
        // A failure may come after some sets were built, so these are released too and the caller
        // sees either the whole record or nothing.
        valid = false;
        releaseTrapSets();
    }
    if (valid && setCount() > 0 && !checkTrapData(page)) {
        // The page changed since it was trapped: inks it uses now trap as Transparent.
        const double nd[4] = {0.61, 0.76, 0.16, 1.7};
        int32_t count = 0;
        std::vector<TrapInk> used;
        // This runs after the host frame, on complete tables. Only inks a table lacks are
        // appended, so recorded inks keep their type, limits and index.
        readInks(page, &count, &used, nd, OwnInkTable::Completed);
        for (TrapInk& e : used) {
            e.type = TRAP_INK_TRANSPARENT;
            for (auto& c : trapColors_)
                if (!c->hasInk(e.name.c_str()))
                    c->appendInk(e);
        }
    }
    return valid;
}

// Gives just the recorded inks and leaves the loaded trap sets alone, so it can be called while
// sets are in use.
int32_t PDFTrap::readTrapColors(int32_t page, std::vector<TrapInk>& inks) {
    inks.clear();
    if (!doc_)
        return 0;
    int32_t n = 0;
    if (!hostFrame([&] {
            PageHolder held(doc_, page);
            CosObj tools = recordGet(held.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict) {
                CosObj record = recordGet(tools, "TrapInfo");
                // The record's own colour data come first; TO and CD directly in the tools
                // dictionary serve only when there is no TrapInfo dictionary. A TrapInfo without
                // them gives 0 inks, with no second try.
                CosObj from = CosObjGetType(record) == CosDict ? record : tools;
                CosObj order = recordGet(from, "TO"), cd = recordGet(from, "CD");
                if (CosObjGetType(order) == CosArray && CosObjGetType(cd) == CosDict)
                    n = readTrapColorData(order, cd, inks);
            }
        }))
        n = 0;
    return n;
}
