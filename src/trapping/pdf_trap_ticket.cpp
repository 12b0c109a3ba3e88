// Trap sets from the job ticket a document carries in its catalog ("JT"): the most specific
// colour settings, rule sets and regions for a page, each named rule made into one trap set.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/obj_list.h"
#include "color/s_color.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace {

// The solid densities of the process inks a ticket's base table starts from.
constexpr double kTicketProcessDensities[4] = {0.61, 0.76, 0.16, 1.7};

// Null for anything that is no dictionary, so a path through the ticket can be followed without
// testing each step.
CosObj ticketGet(CosObj dict, const char* key) {
    return CosObjGetType(dict) == CosDict ? CosDictGet(dict, ASAtomFromString(key)) : CosNewNull();
}

bool ticketIsNumber(CosObj o) {
    const CosType t = CosObjGetType(o);
    return t == CosInteger || t == CosReal;
}

// The output keeps its value when the key is missing or holds no number, so the caller's initial
// value is the default. ticketBool works the same way for booleans.
void ticketNumber(CosObj dict, const char* key, double& out) {
    CosObj o = ticketGet(dict, key);
    if (ticketIsNumber(o))
        out = pdfGetNumber(o);
}

void ticketBool(CosObj dict, const char* key, bool& out) {
    CosObj o = ticketGet(dict, key);
    if (CosObjGetType(o) == CosBoolean)
        out = CosBooleanValue(o);
}

// An object that is no name gives an empty string, which matches none of the literals it is
// compared with.
std::string ticketName(CosObj o) {
    return CosObjGetType(o) == CosName ? ASAtomGetString(CosNameValue(o)) : std::string();
}

// A ticket's dictionary entries; another object (a stream among them) has none.
std::vector<PDFEntry> ticketEntries(CosObj dict) {
    return CosObjGetType(dict) == CosDict ? pdfEntries(dict) : std::vector<PDFEntry>();
}

// The three kinds of instructions a ticket level may give.
struct TicketLevel {
    // Null means that the level says nothing about this kind, and readJobTicketTrapSets then looks
    // at the next wider level.
    CosObj colours = CosNewNull();
    CosObj rules = CosNewNull();
    CosObj regions = CosNewNull();

    void take(CosObj entry) {
        // Entries of the wrong type are ignored. In a level T is the dictionary of colour
        // settings; inside that dictionary the same key is the flag for trapping.
        if (CosObjGetType(ticketGet(entry, "T")) == CosDict)
            colours = ticketGet(entry, "T");
        if (CosObjGetType(ticketGet(entry, "TP")) == CosDict)
            rules = ticketGet(entry, "TP");
        // An empty region list counts as not given, so it does not hide the regions of a wider
        // level.
        CosObj r = ticketGet(entry, "TR");
        if (CosObjGetType(r) == CosArray && CosArrayLength(r) > 0)
            regions = r;
    }
};

} // namespace

// Gives one rule name for each region at the region's own index, which the caller later uses to
// find the zone. So a region without a name fails the whole list instead of being skipped, which
// would shift the others. Null regions succeed with no names.
bool PDFTrap::readRuleNames(CosObj regions, std::vector<std::string>& names) {
    names.clear();
    const bool read = hostFrame(false, [&] {
        bool ok = true;
        const ASTArraySize n = CosObjGetType(regions) == CosArray ? CosArrayLength(regions) : 0;
        for (ASTArraySize i = 0; i < n && ok; ++i) {
            CosObj region = CosArrayGet(regions, i);
            CosObj rule = ticketGet(region, "TP");
            if (CosObjGetType(region) != CosDict || CosObjGetType(rule) != CosName)
                ok = false;
            else
                names.push_back(ticketName(rule));
        }
        return ok;
    });
    if (!read)
        names.clear();
    return read;
}

bool PDFTrap::readTrapRule(CosObj rules, const char* name, TicketTrapRule& rule) {
    return hostFrame(false, [&] {
        const std::vector<PDFEntry> entries = ticketEntries(rules);
        CosObj chosen = CosNewNull();
        // Keys are compared as text and the first match is taken.
        for (const auto& [key, value] : entries)
            if (name && ticketName(key) == name) {
                chosen = value;
                break;
            }
        // An unknown name falls back on the first rule of the dictionary: asked for Fine where
        // only Coarse exists, Coarse is used. With no rules at all the rule keeps its initial
        // values, and the result is still true.
        if (CosObjGetType(chosen) == CosNull && !entries.empty())
            chosen = entries.front().value;
        if (CosObjGetType(chosen) == CosDict) {
            ticketNumber(chosen, "BCL", rule.BCL);
            ticketNumber(chosen, "BDL", rule.BDL);
            ticketBool(chosen, "E", rule.E);
            ticketBool(chosen, "ITO", rule.ITO);
            // The placement becomes its index in the list: Center 0, Choke 1, Normal 2, Spread 3.
            // Any other name leaves ITP as it was.
            const std::string placement = ticketName(ticketGet(chosen, "ITP"));
            static const char* const kPlacements[] = {"Center", "Choke", "Normal", "Spread"};
            for (int32_t i = 0; i < 4; ++i)
                if (placement == kPlacements[i])
                    rule.ITP = i;
            ticketNumber(chosen, "STL", rule.STL);
            ticketNumber(chosen, "SL", rule.SL);
            ticketNumber(chosen, "TCS", rule.TCS);
            ticketNumber(chosen, "TW", rule.TW);
            // Limits for single inks start from 0.25 and 1, not from the rule's SL and TCS, so an
            // entry that gives only one of them gets the fixed value for the other.
            for (const auto& [key, value] : ticketEntries(ticketGet(chosen, "CZD"))) {
                TicketTrapRule::InkLimits ink{ticketName(key), 0.25, 1};
                ticketNumber(value, "SL", ink.SL);
                ticketNumber(value, "TCS", ink.TCS);
                rule.inks.push_back(ink);
            }
        }
        return true;
    });
}

// The flag goes in and out: without a boolean T the caller's value stands. When trapping is off
// the colour data are not looked at and the result is true; when it is on, a missing D dictionary
// is a failure.
bool PDFTrap::readTrapColourSettings(CosObj settings, TrapColor& table, bool& trap) {
    return hostFrame(false, [&] {
        bool ok = true;
        CosObj flag = ticketGet(settings, "T");
        if (CosObjGetType(flag) == CosBoolean)
            trap = CosBooleanValue(flag);
        if (trap) {
            CosObj data = ticketGet(settings, "D");
            if (CosObjGetType(data) != CosDict) {
                ok = false;
            } else {
                CosObj order = ticketGet(data, "TO");
                if (CosObjGetType(order) == CosArray) {
                    // The order is used only if every element is a name; one other object stops
                    // the loop, and the table keeps the order it had.
                    std::vector<std::string> names;
                    bool allNames = true;
                    for (ASTArraySize i = 0; i < CosArrayLength(order) && allNames; ++i) {
                        CosObj e = CosArrayGet(order, i);
                        allNames = CosObjGetType(e) == CosName;
                        names.push_back(ticketName(e));
                    }
                    if (allNames)
                        table.reorderInks(names);
                }
                const std::vector<PDFEntry> inks = ticketEntries(ticketGet(data, "CD"));
                // Ticket data are matched by name and only change inks the table already has. An
                // ink the ticket does not mention keeps its type and density.
                for (int32_t i = 0; i < table.count(); ++i) {
                    for (const auto& [key, value] : inks) {
                        if (ticketName(key) != table.inkName(i))
                            continue;
                        CosObj type = ticketGet(value, "CT");
                        if (CosObjGetType(type) == CosName)
                            table.setInkType(i, parseColorType(ticketName(type).c_str()), 0);
                        CosObj nd = ticketGet(value, "ND");
                        // Densities from 0 to 10 are accepted, both ends included; 12 or -1 leaves
                        // the ink's density as it is.
                        if (ticketIsNumber(nd) && pdfGetNumber(nd) >= 0 && pdfGetNumber(nd) <= 10)
                            table.setInkDensity(i, pdfGetNumber(nd));
                        break;
                    }
                }
            }
        }
        return ok;
    });
}

// The caller gets a graphic it must release, or null. An index out of range, no TZ array or a zone
// without items all give null with a true result, as a region need not have a zone.
bool PDFTrap::readTrapZone(CosObj regions, int32_t index, ObjGraphic** zone) {
    *zone = nullptr;
    return hostFrame(false, [&] {
        if (CosObjGetType(regions) == CosArray && index >= 0 &&
            index < int32_t(CosArrayLength(regions))) {
            CosObj tz = ticketGet(CosArrayGet(regions, index), "TZ");
            if (CosObjGetType(tz) == CosArray && CosArrayLength(tz) > 0) {
                auto* g = new ObjGraphic(tz, ObjGraphic::PolygonRead::AsStored);
                if (g->itemCount() > 0) {
                    g->updateBounds();
                    *zone = g;
                } else {
                    // An empty graphic is not handed out, so its only reference has to be given up
                    // here.
                    Object::Release(g);
                }
            }
        }
        return true;
    });
}

// The result and the flag have to be read together: false means that no usable sets came from the
// ticket, while true with trap false means that the colour settings or a rule turned trapping off.
bool PDFTrap::readJobTicketTrapSets(bool& trap, int32_t page) {
    releaseTrapSets();
    trap = true;
    if (!doc_)
        return false;
    TicketLevel content, document, pageLevel;
    bool read = false;
    if (!hostFrame([&] {
            const int32_t pages = PDDocGetNumPages(doc_);
            CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc_));
            CosObj ticket = ticketGet(catalog, "JT");
            CosObj entries = ticketGet(ticket, "Cn");
            CosObj entry = CosObjGetType(entries) == CosArray && CosArrayLength(entries) > 0
                               ? CosArrayGet(entries, 0)
                               : CosNewNull();
            if (CosObjGetType(catalog) == CosDict && CosObjGetType(entry) == CosDict) {
                const std::string what = ticketName(ticketGet(entry, "TSS"));
                // Layout and PrintLayout make the ticket unusable for a single page, and None
                // turns trapping off. Any other name, or no TSS, gives 0 and the ticket is read.
                const int32_t mode = what == "Layout"        ? 1
                                     : what == "PrintLayout" ? 2
                                     : what == "None"        ? 3
                                                             : 0;
                if (mode == 3)
                    trap = false;
                bool usable = true;
                if (trap) {
                    // Only the first content entry and its first document are used. The content
                    // level is taken before the document is looked for, so it still applies when
                    // there is none.
                    content.take(entry);
                    if (mode == 1 || mode == 2) {
                        usable = false;
                    } else {
                        CosObj docs = ticketGet(entry, "D");
                        CosObj docEntry =
                            CosObjGetType(docs) == CosArray && CosArrayLength(docs) > 0
                                ? CosArrayGet(docs, 0)
                                : CosNewNull();
                        if (CosObjGetType(docEntry) == CosDict) {
                            document.take(docEntry);
                            CosObj list = ticketGet(docEntry, "P");
                            int32_t first = 0, last = 0;
                            const ASTArraySize n =
                                CosObjGetType(list) == CosArray ? CosArrayLength(list) : 0;
                            for (ASTArraySize i = 0; i < n; ++i) {
                                CosObj p = CosArrayGet(list, i);
                                if (CosObjGetType(p) != CosDict)
                                    continue;
                                CosObj w = ticketGet(p, "W");
                                if (CosObjGetType(w) == CosArray && CosArrayLength(w) == 2 &&
                                    CosObjGetType(CosArrayGet(w, 0)) == CosInteger &&
                                    CosObjGetType(CosArrayGet(w, 1)) == CosInteger) {
                                    first = CosIntegerValue(CosArrayGet(w, 0));
                                    last = CosIntegerValue(CosArrayGet(w, 1));
                                    // Page numbers count from 0 and -1 stands for the last page:
                                    // with 10 pages, 2 and -1 cover pages 2 to 9. The swap comes
                                    // after this, so -1 and 2 give the same range.
                                    if (first == -1)
                                        first = pages - 1;
                                    if (last == -1)
                                        last = pages - 1;
                                    if (last < first)
                                        std::swap(first, last);
                                }
                                // The first range that holds the page wins; later ones are not
                                // merged into it.
                                if (page >= first && page <= last) {
                                    pageLevel.take(p);
                                    break;
                                }
                            }
                        }
                    }
                }
                read = usable;
            }
        }))
        read = false;
    // A ticket that asks for no trapping, or traps the layout, gives no sets.
    if (!read || !trap)
        return false;

    // Each kind is picked on its own, page before document before content. A page that gives only
    // regions can thus use rules from the document and colours from the content entry.
    auto pick = [&](CosObj TicketLevel::*member) {
        for (TicketLevel* level : {&pageLevel, &document, &content})
            if (CosObjGetType(level->*member) != CosNull)
                return level->*member;
        return CosNewNull();
    };
    CosObj colours = pick(&TicketLevel::colours);
    CosObj rules = pick(&TicketLevel::rules);
    CosObj regions = pick(&TicketLevel::regions);
    if (CosObjGetType(colours) == CosNull && CosObjGetType(rules) == CosNull &&
        CosObjGetType(regions) == CosNull)
        return false;

    int32_t count = 0;
    std::vector<TrapInk> inks;
    readInks(page, &count, &inks, kTicketProcessDensities, OwnInkTable::Completed);
    // The page's own inks make the base table, the colour settings adjust it once, and each rule
    // below starts from a copy, so one rule's limits do not reach the next set.
    TrapColor base = inks.empty() ? TrapColor() : TrapColor(int32_t(inks.size()), inks.data());
    if (CosObjGetType(colours) != CosNull && !readTrapColourSettings(colours, base, trap))
        return false;
    std::vector<std::string> names;
    if (!readRuleNames(regions, names))
        return false;
    if (CosObjGetType(rules) == CosNull) {
        releaseTrapSets();
        return false;
    }
    bool ok = true;
    // Nothing is built if the colour settings have already turned trapping off. Without regions
    // there are no names, so the result is true with no sets.
    for (size_t i = 0; i < names.size() && ok && trap; ++i) {
        TicketTrapRule rule;
        ok = readTrapRule(rules, names[i].c_str(), rule);
        if (!ok)
            break;
        // One disabled rule ends trapping for the whole page, not just for its region.
        if (!rule.E) {
            trap = false;
            break;
        }
        auto color = std::make_unique<TrapColor>(base);
        // The ticket gives no values for the fixed arguments: 0.05 is the absolute step limit, 1
        // the weight scaling, 0.5 the common density and the two 0.9 the opaque colour and opacity
        // limits. ITO is a flag in the ticket but a number in the table, so true becomes 7.
        color->setRules(rule.BCL, rule.BDL, rule.STL, rule.SL, 0.05, rule.TCS, 1, 0.5, 0.9, 0.9,
                        rule.ITP, rule.ITO ? 7 : 0);
        for (const TicketTrapRule::InkLimits& l : rule.inks) {
            // Limits for an ink the page does not use are dropped, since the table has no place
            // for them.
            const int32_t k = color->indexOf(l.name.c_str());
            if (k >= 0)
                color->setInkLimits(k, l.SL, l.TCS);
        }
        auto params = std::make_unique<TrapParams>();
        // TW is in points, and the parameters count 25400 to the inch: a TW of 1 gives 352.78 both
        // ways.
        const double width = rule.TW * 25400.0 / 72.0;
        params->set({.widthX = width, .widthY = width, .fontSize = 0, .fontScale = 1});
        ObjGraphic* zone = nullptr;
        // The name's index is also the region's, so each set gets the zone of the region that
        // named its rule. The local reference is released once the parameters have the zone.
        ok = readTrapZone(regions, int32_t(i), &zone);
        params->setZone(zone);
        Object::Release(zone);
        trapColors_.push_back(std::move(color));
        trapParams_.push_back(std::move(params));
    }
    return ok;
}
