// Spot-name mapping: colorants renamed or removed on pages, in their colour spaces, type-5
// halftones, separation data, piece-info colorant lists and private trapping and varnish data;
// resources shared with pages outside the range are unshared first.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/content_scan.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The same list drives both halves of unsharing: recording the category dictionaries that outside
// pages refer to, and copying those of the range. A category added here takes part in both.
const char* const kResourceCategories[] = {"ColorSpace", "XObject", "Shading", "ExtGState",
                                           "Pattern"};

// Separation data names removal targets plainly "None".
ASAtom plateName(ASAtom target) {
    // The two KRVS names tell apart the ways an ignored ink can be removed, and
    // mapSpotNamesForRange makes them. Colour spaces and halftones are given them as they are;
    // only the separation entries written through here are reduced to "None". Other names pass
    // unchanged.
    static const ASAtom op = atom("KRVSNoneOP"), ko = atom("KRVSNoneKO"), none = atom("None");
    return target == op || target == ko ? none : target;
}

// The colorant may be stored as a name or as a string, so both are turned into an atom before
// comparing. Other types, a missing entry among them, give -1. If a name stands twice in the list,
// its first position wins.
int indexOf(int n, const ASAtom* names, CosObj obj) {
    const CosType t = CosObjGetType(obj);
    ASAtom a = ASAtomNull;
    if (t == CosName) {
        a = CosNameValue(obj);
    } else if (t == CosString) {
        char text[128];
        pdfGetText(obj, text, sizeof text);
        a = atom(text);
    } else {
        return -1;
    }
    for (int i = 0; i < n; ++i)
        if (names[i] == a)
            return i;
    return -1;
}

// A page with a SeparationInfo dictionary is renamed there, and PlateColor is looked at only when
// there is none. Each colorant is looked up once against the old names, so a swap of two names
// does not undo itself in these entries.
void rewritePageData(CosDoc doc, CosObj page, int n, const ASAtom* from, const ASAtom* to) {
    CosObj sep = dictGet(page, "SeparationInfo");
    if (CosObjGetType(sep) == CosDict) {
        const int i = indexOf(n, from, dictGet(sep, "DeviceColorant"));
        if (i >= 0) {
            pdfDictPut(sep, "DeviceColorant", CosNewName(doc, false, plateName(to[i])));
            // Element 1 of a Separation array is the colorant name, so [/Separation /Gold ...]
            // becomes [/Separation /Silver ...] when Gold maps to Silver. It is set from the
            // DeviceColorant match, without comparing the name the array held, which keeps the two
            // entries in agreement.
            CosObj space = dictGet(sep, "ColorSpace");
            if (CosObjGetType(space) == CosArray && CosArrayLength(space) > 1)
                CosArrayPut(space, 1, CosNewName(doc, false, plateName(to[i])));
        }
    } else {
        const int i = indexOf(n, from, dictGet(page, "PlateColor"));
        if (i >= 0)
            pdfDictPut(page, "PlateColor", CosNewName(doc, false, plateName(to[i])));
    }
    CosObj priv = dictGet(dictGet(dictGet(page, "PieceInfo"), "KRVS_COLORANT"), "Private");
    const CosObj names = dictGet(priv, "KRVS_ColorantNames");
    const CosObj order = dictGet(priv, "KRVS_ColorantOrder");
    pdfArrayReplaceNames(doc, names, n, from, to);
    // A sheet made here holds one list under both keys: renamed once, not twice.
    if (order.id != names.id)
        pdfArrayReplaceNames(doc, order, n, from, to);
    CosObj tools = dictGet(page, "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict)
        return;
    pdfArrayReplaceNames(doc, dictGet(tools, "TO"), n, from, to);
    CosObj cd = dictGet(tools, "CD");
    if (CosObjGetType(cd) == CosDict)
        for (int i = 0; i < n; ++i) {
            // This dictionary is keyed by colorant, so the entry is found by the old name rather
            // than by replacing values in a list. It is copied under the new name, and a name
            // mapped to itself is passed over, since the copy would only replace its own entry.
            CosObj entry = CosDictGet(cd, from[i]);
            if (CosObjGetType(entry) != CosNull && from[i] != to[i])
                CosDictPut(cd, to[i], pdfCopyObject(doc, entry));
        }
    pdfArrayReplaceNames(doc, dictGet(dictGet(tools, "Varnish"), "Inks"), n, from, to);
}

// The dictionary serves as a set of objects keyed by object id. Direct objects are not entered:
// they live inside one container and have no reference through which another page could share
// them.
void remember(CosObj seen, CosObj obj) {
    if (CosObjIsIndirect(obj))
        CosDictPut(seen, pdfObjIdAtom(obj), obj);
}

// The counterpart of remember: a direct object is never reported as shared, whatever the set
// holds.
bool isRemembered(CosObj seen, CosObj obj) {
    return CosObjIsIndirect(obj) && CosDictKnown(seen, pdfObjIdAtom(obj));
}

// Whether a colour space, or the Separation or DeviceN under an Indexed or Pattern space, names
// one of the inks.
bool namesInk(CosObj space, const std::set<ASAtom>& inks) {
    // A space given as a bare name, such as DeviceCMYK, carries no colorant list, so only arrays
    // are worth parsing.
    if (CosObjGetType(space) != CosArray)
        return false;
    PDFCSpace read(ASAtomNull, space);
    PDFCSpace base;
    PDFCSpace* spot = &read;
    // One level is unwrapped, so [/Indexed [/Separation /Gold ...] 255 ...] is judged by the
    // Separation below it. If the base cannot be read, the outer space itself goes on to the type
    // test.
    if ((read.kind() == PDFCSpace::kIndexed || read.kind() == PDFCSpace::kPattern) &&
        read.getAlternate(base))
        spot = &base;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!spot->IsSeparationOrDeviceN() || !spot->getColorants(names))
        return false;
    // The names array has a fixed size, so the loop is held to it even if the space reports more
    // components.
    const int n = std::min(spot->components(), PDFCSpace::kMaxComponents);
    for (int c = 0; c < n; ++c)
        if (inks.count(names[c]))
            return true;
    return false;
}

// The objects whose spaces name one of the inks, below a page's resources: each indirect object
// once, direct ones where they stand.
struct InkHolders {
    // The set of inks is held by reference, so it must outlive this object.
    explicit InkHolders(const std::set<ASAtom>& names) : inks(names) {}
    const std::set<ASAtom>& inks;
    std::vector<CosObj> spaces;
    // Equal spaces written as separate objects share a digest and count once. A space whose digest
    // cannot be made is counted in undigested instead, as one of its own. The distinct total is
    // the sum of the two.
    std::set<std::string> spaceDigests;
    int undigested = 0;
    // Ids of indirect objects already met. The forms set also takes patterns, since both are
    // entered for the same reason: to walk their resources once.
    std::set<ASAtom> shadings, images, forms;
    std::vector<CosObj> shadingObjects, imageObjects;
    int directShadings = 0, directImages = 0;

    // Says whether the object is to be listed. An indirect one is accepted only the first time,
    // while a direct one has no id to compare and is accepted and counted at each place. An image
    // reached from three pages counts 1; three direct shadings count 3. The totals are therefore
    // set size plus direct count.
    bool note(CosObj obj, std::set<ASAtom>& kept, int& direct) {
        if (!CosObjIsIndirect(obj)) {
            ++direct;
            return true;
        }
        return kept.insert(pdfObjIdAtom(obj)).second;
    }
    void shading(CosObj sh) {
        if (pdfIsDictOrStream(sh) && namesInk(dictGet(sh, "ColorSpace"), inks) &&
            note(sh, shadings, directShadings))
            shadingObjects.push_back(sh);
    }
    // Walks down from a page's resources through patterns and forms. References that loop back end
    // at the forms set, and the depth limit bounds whatever that set does not catch, such as
    // direct patterns. The object keeps its state between calls, so one holder gathers over many
    // pages.
    void read(CosObj res, int depth) {
        if (CosObjGetType(res) != CosDict || depth > 16)
            return;
        for (const PDFEntry& e : pdfEntries(dictGet(res, "ColorSpace")))
            if (namesInk(e.value, inks)) {
                // The list takes a space each time it is met, so resources shared by several pages
                // enter it repeatedly. Use the digests, not the length of this list, for the
                // number of different spaces.
                spaces.push_back(e.value);
                std::string digest;
                if (pdfObjDigest(e.value, digest))
                    spaceDigests.insert(digest);
                else
                    ++undigested;
            }
        for (const PDFEntry& e : pdfEntries(dictGet(res, "Shading")))
            shading(e.value);
        for (const PDFEntry& e : pdfEntries(dictGet(res, "Pattern"))) {
            if (!pdfIsDictOrStream(e.value))
                continue;
            // The shading is looked at before the pattern's own seen test; note() already keeps an
            // indirect shading from being listed twice.
            shading(dictGet(e.value, "Shading"));
            if (CosObjIsIndirect(e.value) && !forms.insert(pdfObjIdAtom(e.value)).second)
                continue;
            read(dictGet(e.value, "Resources"), depth + 1);
        }
        for (const PDFEntry& e : pdfEntries(dictGet(res, "XObject"))) {
            if (CosObjGetType(e.value) != CosStream)
                continue;
            CosObj subtype = dictGet(e.value, "Subtype");
            if (CosObjGetType(subtype) != CosName)
                continue;
            if (CosNameValue(subtype) == atom("Image")) {
                if (namesInk(dictGet(e.value, "ColorSpace"), inks) &&
                    note(e.value, images, directImages))
                    imageObjects.push_back(e.value);
            } else if (CosNameValue(subtype) == atom("Form") &&
                       (!CosObjIsIndirect(e.value) || forms.insert(pdfObjIdAtom(e.value)).second)) {
                read(dictGet(e.value, "Resources"), depth + 1);
            }
        }
    }
};

// Whether a colour space the pages reach names one of the colorants. Where none does, a
// renaming changes no space, and the resources other pages share stay shared.
bool rangeNamesColorant(PDDoc doc, int32_t first, int32_t last, int n, const ASAtom* names) {
    const std::set<ASAtom> inks(names, names + n);
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc, p);
        PDFCSpaceSet spaces(20);
        // A page that cannot be read counts as naming a colorant, so the caller goes on to
        // unshare. The answer false is given only after the spaces of the whole range were read
        // and none matched.
        if (!spaces.readPage(page.get(), {.recordUse = true}))
            return true;
        for (int i = 0; i < spaces.count(); ++i)
            if (namesInk(spaces.space(i)->object(), inks))
                return true;
    }
    return false;
}

} // namespace

// Works in three steps whose order matters: find what outside pages also use, give the range's
// pages their own dictionaries, then replace shared objects inside those dictionaries. It has to
// run before mapSpotNames collects spaces and graphics states, so that the collected objects are
// the ones the range keeps.
void PDFTool::unshareRenamedResources(int32_t first, int32_t last, int n, const ASAtom* names) {
    CosDoc cos = PDDocGetCosDoc(doc_);
    const int32_t count = PDDocGetNumPages(doc_);
    // The forms and shadings of the range that pages outside it show too.
    CosObj seen = CosNewDict(cos, false, 20);
    // Resource dictionaries shared by reference with pages outside the range.
    CosObj dicts = CosNewDict(cos, false, 20);
    bool any = false;
    if (pageReach_) {
        // A run over many pages keeps a record of what the pages reach: asked of the range's
        // own forms and dictionaries, it answers without reading every other page each time.
        pageReach_->prepare(doc_, first, last);
        // With no pages outside the range nothing can be shared with them, so the reading of the
        // range is skipped. In this branch dicts stays empty, because sharedDict below asks the
        // record directly.
        any = pageReach_->outsideCount() > 0;
        for (int32_t p = first; p <= last && any; ++p) {
            PageHolder page(doc_, p);
            PDFXObjSet xs(20);
            xs.readPage(page.get(), {.recordUse = true});
            for (int i = 0; i < xs.count(); ++i)
                if (pageReach_->holdsIndirect(xs.at(i)->object()))
                    remember(seen, xs.at(i)->object());
            PDFShadeSet shades(20);
            shades.readPage(page.get(), {.recordUse = true});
            for (int i = 0; i < shades.count(); ++i)
                if (pageReach_->holdsIndirect(shades.at(i)->object()))
                    remember(seen, shades.at(i)->object());
        }
    } else {
        // Without the record, the pages outside the range are read one by one on each call. What
        // they hold is remembered whether or not the range uses it; the match is made later.
        for (int32_t p = 0; p < count; ++p) {
            if (p >= first && p <= last)
                continue;
            PageHolder page(doc_, p);
            PDFXObjSet xs(20);
            xs.readPage(page.get(), {.recordUse = true});
            for (int i = 0; i < xs.count(); ++i) {
                remember(seen, xs.at(i)->object());
                any = true;
            }
            PDFShadeSet shades(20);
            shades.readPage(page.get(), {.recordUse = true});
            // A shading may be a direct dictionary, which cannot be shared by reference, so it
            // must not set the flag. XObjects above need no such test, as they are streams and
            // therefore indirect.
            for (int i = 0; i < shades.count(); ++i)
                if (CosObjIsIndirect(shades.at(i)->object())) {
                    remember(seen, shades.at(i)->object());
                    any = true;
                }
            CosObj res = PDPageGetCosResources(page.get());
            remember(dicts, res);
            for (const char* key : kResourceCategories)
                remember(dicts, dictGet(res, key));
        }
    }
    // One question for both ways of gathering, so the copying below need not know which was used.
    auto sharedDict = [&](CosObj dict) {
        return pageReach_ ? pageReach_->holdsIndirect(dict) : isRemembered(dicts, dict);
    };
    // A page of the range whose resources are shared with pages outside it gets its own copies
    // first, or replacing an entry in the shared dictionary would reach those pages too.
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc_, p);
        CosObj res = PDPageGetCosResources(page.get());
        if (CosObjGetType(res) != CosDict)
            continue;
        if (sharedDict(res)) {
            res = pdfCopyDict(cos, res);
            pdfDictPut(page.obj(), "Resources", res);
        }
        // The categories follow the resources because their copies are written into res. By now
        // res is the page's own if it was shared; done the other way round, the new category would
        // land in the dictionary outside pages still read.
        for (const char* key : kResourceCategories) {
            CosObj category = dictGet(res, key);
            if (CosObjGetType(category) == CosDict && sharedDict(category))
                pdfDictPut(res, key, pdfCopyDict(cos, category));
        }
    }
    if (any) {
        // One copy cache spans the whole range, and it has to be closed on both ways out, hence
        // the catch that closes it and throws again.
        pdfBeginCopyCache(cos);
        try {
            for (int32_t p = first; p <= last; ++p) {
                PageHolder page(doc_, p);
                pdfReplaceForColorants(PDPageGetCosResources(page.get()), names, n, seen);
            }
        } catch (...) {
            pdfEndCopyCache();
            throw;
        }
        pdfEndCopyCache();
    }
    CosObjDestroy(seen);
    CosObjDestroy(dicts);
}

bool PDFTool::mapSpotNames(int n, const char* const* oldNames, const char* const* newNames,
                           int32_t first, int32_t last, std::vector<bool>* found) {
    if (!doc_)
        return false;
    bool ok = true;
    try {
        std::vector<ASAtom> from(static_cast<size_t>(n)), to(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            from[static_cast<size_t>(i)] = atom(oldNames[i]);
            to[static_cast<size_t>(i)] = atom(newNames[i]);
        }
        DURING
        CosDoc cos = PDDocGetCosDoc(doc_);
        const int32_t c = PDDocGetNumPages(doc_);
        // The page index is checked before it is used to ask about the sheet. A sheet page is
        // exempt from the unsharing step.
        const bool sheet = first >= 0 && first < c && isSheetPage(first) != 0;
        // Decides whether spaces are edited where they stand or copied first. In a ten-page
        // document, 0 to 9 edits them, while 3 to 5 copies them, since other pages may use the
        // same ones. A document that is a single sheet page also copies, although the range covers
        // it whole.
        const bool partial = first != 0 || last != c - 1 || (last == 0 && sheet);
        if ((first != 0 || last != c - 1) && n >= 1 && !sheet &&
            rangeNamesColorant(doc_, first, last, n, from.data()))
            unshareRenamedResources(first, last, n, from.data());
        PDFCSpaceSet spaces(20);
        PDFExtGSObjSet states(20);
        // The whole range is read before any name is changed. If a page fails, the loop stops and
        // the function returns false with no colorant renamed.
        for (int32_t p = first; p <= last && ok; ++p) {
            PageHolder page(doc_, p);
            ok = spaces.readPage(page.get(), {.recordUse = true}) &&
                 states.readPage(page.get(), {.recordUse = true});
        }
        if (ok) {
            // Halftones hang below the graphics states, so they are gathered from the states just
            // read. Objects in the set that are not PDFHalftone are passed over by the cast.
            PDFObjSet halftones(atom("Halftone"), 20);
            collectHalftones(states, halftones, HalftoneComponents::Skipped);
            for (int i = 0; i < halftones.count(); ++i)
                if (auto* ht = dynamic_cast<PDFHalftone*>(halftones.at(i)))
                    ht->remapColorants(n, from.data(), to.data());
            std::vector<bool> here;
            spaces.renameColorants(cos, n, from.data(), to.data(),
                                   partial ? PDFCSpaceSet::SharedSpaces::Copied
                                           : PDFCSpaceSet::SharedSpaces::Edited,
                                   &here);
            if (found) {
                // Flags are only ever added, because the overload for a PageRange calls this once
                // for each run with the same vector. For pages 1-2 and 7, a name found only in the
                // first run stays marked after the second.
                found->resize(here.size(), false);
                for (size_t i = 0; i < here.size(); ++i)
                    (*found)[i] = (*found)[i] || here[i];
            }
            // Page data is rewritten even when no colour space matched: a separated page can name
            // its plate there without having a spot space.
            for (int32_t p = first; p <= last; ++p) {
                PageHolder page(doc_, p);
                rewritePageData(cos, page.obj(), n, from.data(), to.data());
            }
        }
        HANDLER
        reportPDFLibError(ERRORCODE);
        return false;
        END_HANDLER
    } catch (const std::exception&) {
        addMessage(kInfoError, 3, "PDFTool::mapSpotNames");
        return false;
    }
    return ok;
}

bool PDFTool::mapSpotNames(int n, const char* const* oldNames, const char* const* newNames,
                           const PageRange& range, std::vector<bool>* found) {
    // The flags are cleared here, once, and not in the overload called below, which adds to them.
    // A negative count is taken as zero so that it cannot become a huge size.
    if (found)
        found->assign(size_t(std::max(n, 0)), false);
    return forPageRange(range, [&](int32_t a, int32_t b) {
        return mapSpotNames(n, oldNames, newNames, a, b, found);
    });
}

namespace {

// Whether the space (a DeviceN, or one over such a base) names a colorant twice.
bool namesAColorantTwice(CosObj value) {
    // For an Indexed or Pattern space the base takes the place of the space itself, so the test
    // for DeviceN sees what really lists the colorants.
    PDFCSpace space(ASAtomNull, value);
    PDFCSpace base;
    if ((space.kind() == PDFCSpace::kIndexed || space.kind() == PDFCSpace::kPattern) &&
        space.getAlternate(base))
        space.CopyFrom(base);
    return space.kind() == PDFCSpace::kDeviceN && space.countDuplicateColorants() > 0;
}

// Every name the streams write; false where one cannot be read to its end.
bool namesOfStreams(CosDoc doc, CosObj streams, std::set<std::string>& names) {
    // Something that is not a stream, such as the missing content of an empty page, succeeds and
    // adds no names. Only a stream that cannot be read or parsed counts as a failure.
    auto one = [&](CosObj s) {
        std::vector<char> data;
        return CosObjGetType(s) != CosStream ||
               (pdfReadStreamData(s, data) && pdfContentNames(doc, data, names));
    };
    if (CosObjGetType(streams) != CosArray)
        return one(streams);
    for (int i = 0, n = CosArrayLength(streams); i < n; ++i)
        if (!one(CosArrayGet(streams, i)))
            return false;
    return true;
}

// The names the content of a resource dictionary's user writes, with those of the forms,
// patterns and Type 3 glyphs it reaches that have no resources of their own (they take its
// own); each such dictionary of its own is cleaned in its turn. False where a stream cannot
// be read: nothing is taken out then.
bool namesServed(CosDoc doc, CosObj resources, CosObj content, std::set<std::string>& names,
                 std::vector<std::pair<CosObj, CosObj>>& own, std::set<ASUns64>& seen, int depth) {
    // Too deep a nesting is treated like an unreadable stream: the name list would be incomplete,
    // and a space still in use could look unused.
    if (depth > 12 || !namesOfStreams(doc, content, names))
        return false;
    bool ok = true;
    // A stream with its own resources looks its names up there, so it is only queued in own. One
    // without them borrows these, so its names are added to this set.
    auto reach = [&](CosObj stream, CosObj body) {
        if (!seen.insert(stream.id).second)
            return;
        CosObj res = dictGet(stream, "Resources");
        if (CosObjGetType(res) == CosDict)
            own.emplace_back(res, body);
        else
            ok = namesServed(doc, resources, body, names, own, seen, depth + 1) && ok;
    };
    for (const PDFEntry& e : pdfEntries(dictGet(resources, "XObject")))
        if (CosObjGetType(e.value) == CosStream && pdfNameIs(dictGet(e.value, "Subtype"), "Form"))
            reach(e.value, e.value);
    for (const PDFEntry& e : pdfEntries(dictGet(resources, "Pattern")))
        if (CosObjGetType(e.value) == CosStream)
            reach(e.value, e.value);
    // Type 3 glyphs without resources of their own take these (a font with its own is left
    // as it is).
    for (const PDFEntry& e : pdfEntries(dictGet(resources, "Font")))
        if (pdfNameIs(dictGet(e.value, "Subtype"), "Type3") &&
            CosObjGetType(dictGet(e.value, "Resources")) != CosDict)
            for (const PDFEntry& g : pdfEntries(dictGet(e.value, "CharProcs")))
                if (CosObjGetType(g.value) == CosStream && seen.insert(g.value.id).second)
                    ok = namesServed(doc, resources, g.value, names, own, seen, depth + 1) && ok;
    return ok;
}

} // namespace

int PDFTool::dropUnnamedRepeatedColorantSpaces(const PageRange& range) {
    if (!doc_)
        return 0;
    int dropped = 0;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    // This set lives for the whole range and keeps a resource dictionary from being cleaned twice,
    // while seen starts afresh on each page and keeps streams from being walked twice.
    std::set<ASUns64> cleaned;
    forPageRange(range, [&](int32_t a, int32_t b) {
        for (int32_t p = a; p <= b; ++p) {
            PageHolder page(doc_, p);
            // Resources a page inherits are not its own to clean.
            std::vector<std::pair<CosObj, CosObj>> todo;
            if (CosObjGetType(dictGet(page.obj(), "Resources")) == CosDict)
                todo.emplace_back(dictGet(page.obj(), "Resources"),
                                  dictGet(page.obj(), "Contents"));
            std::set<ASUns64> seen;
            for (size_t i = 0; i < todo.size(); ++i) {
                const auto [resources, content] = todo[i];
                std::set<std::string> names;
                std::vector<std::pair<CosObj, CosObj>> own;
                const bool read = namesServed(cos, resources, content, names, own, seen, 0);
                // Queued before the result is tested: a failure here bars cleaning of this
                // dictionary only, not of those found below it.
                todo.insert(todo.end(), own.begin(), own.end());
                CosObj spaces = dictGet(resources, "ColorSpace");
                // A dictionary several pages or forms share is looked at once, by the first.
                if (!read || CosObjGetType(spaces) != CosDict ||
                    !cleaned.insert(resources.id).second)
                    continue;
                const int before = pdfDictSize(spaces);
                // Both conditions must hold. A space with repeated colorants stays while some
                // content names it, and an unnamed space stays if its colorants differ. A key
                // whose text cannot be had is kept too.
                pdfDictRemoveKeysIf(spaces, [&](ASAtom key) {
                    const char* text = ASAtomGetString(key);
                    return text && !names.count(text) &&
                           namesAColorantTwice(CosDictGet(spaces, key));
                });
                dropped += before - pdfDictSize(spaces);
            }
        }
        return true;
    });
    HANDLER
    END_HANDLER
    return dropped;
}

bool PDFTool::mapSpotNamesForRange(const SColTable& table, int* n, const PageRange& range,
                                   SpotRenames* renamed, LeftOutObjects* leftOut) {
    // The outputs are reset before the early returns, so a caller never sees results of an earlier
    // run. The count in n is the number of inks to be mapped, not of those found on the pages.
    if (renamed)
        renamed->clear();
    if (leftOut)
        *leftOut = LeftOutObjects();
    *n = 0;
    if (table.getCount() == 0)
        return true;
    std::vector<std::string> oldNames, newNames;
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        // An ignored ink is taken even without an alias, and its alias is not used if it has one.
        // With output 2 and overprint 1, Gold maps to KRVSNoneKO; with another output and the
        // alias Silver, it maps to Silver. With neither, the ink is left out.
        const bool ignore = ink->getOutput() == 2;
        const char* alias = ink->getAlias();
        if (!ignore && !(alias && *alias))
            continue;
        oldNames.emplace_back(ink->getName() ? ink->getName() : "");
        if (ignore)
            newNames.emplace_back(ink->getOverprint() == 0   ? "KRVSNoneOP"
                                  : ink->getOverprint() == 1 ? "KRVSNoneKO"
                                                             : "None");
        else
            newNames.emplace_back(alias);
    }
    *n = static_cast<int>(oldNames.size());
    if (*n == 0)
        return true;
    // The pointers refer to text owned by the two string lists, so they are taken only once those
    // lists are full. Adding a name afterwards could move the strings and leave the pointers
    // dangling.
    std::vector<const char*> from, to;
    for (int i = 0; i < *n; ++i) {
        from.push_back(oldNames[static_cast<size_t>(i)].c_str());
        to.push_back(newNames[static_cast<size_t>(i)].c_str());
    }
    // What the inks left out or renamed are painted in, read before their names go: a renamed
    // ink changes what the file says of every object painted in it.
    std::set<ASAtom> changing;
    // An alias equal to the ink's own name changes nothing, so that ink is not counted among the
    // changing ones, though it stays in the mapping.
    for (int i = 0; i < *n; ++i)
        if (newNames[static_cast<size_t>(i)] != oldNames[static_cast<size_t>(i)])
            changing.insert(atom(from[static_cast<size_t>(i)]));
    std::vector<CosObj> renamedSpaces;
    if (leftOut && !changing.empty() && doc_) {
        InkHolders holders(changing);
        // A library error here ends only the gathering. The renaming below still goes ahead, and
        // the report holds what had been found by then.
        DURING
        forPageRange(range, [&](int32_t a, int32_t b) {
            for (int32_t p = a; p <= b; ++p) {
                PageHolder page(doc_, p);
                holders.read(PDPageGetCosResources(page.get()), 0);
            }
            return true;
        });
        HANDLER
        END_HANDLER
        leftOut->colorSpaces = holders.spaces;
        renamedSpaces = holders.spaces;
        leftOut->distinctColorSpaces = int(holders.spaceDigests.size()) + holders.undigested;
        leftOut->shadings = int(holders.shadings.size()) + holders.directShadings;
        leftOut->shadingObjects = holders.shadingObjects;
        leftOut->imageObjects = holders.imageObjects;
        leftOut->images = int(holders.images.size()) + holders.directImages;
    }
    std::vector<bool> found;
    if (!mapSpotNames(*n, from.data(), to.data(), range, &found))
        return false;
    // The spaces renamed where they stand, as the content now finds them.
    for (CosObj space : renamedSpaces) {
        std::string digest;
        // The list is filled only when leftOut is given, so the pointer needs no test here. A
        // space whose digest fails is passed over and does not spoil the result of the renaming.
        if (pdfTry([&] { pdfObjDigest(space, digest); }) && !digest.empty())
            leftOut->renamedDigests.push_back(std::move(digest));
    }
    // An ignored ink leaves its plate: it is not renamed.
    for (size_t i = 0; renamed && i < found.size() && i < oldNames.size(); ++i) {
        const std::string& target = newNames[i];
        // Only names that were found and truly changed are reported, and the three removal targets
        // are excluded. The positions in found match those in oldNames and newNames, as all three
        // follow the order of the mapping.
        if (found[i] && target != "None" && target != "KRVSNoneOP" && target != "KRVSNoneKO" &&
            target != oldNames[i])
            renamed->emplace_back(oldNames[i], target);
    }
    return true;
}

bool PDFTool::mapSpotColors(const SColTable& table, int* n, int32_t first, int32_t last) {
    // Pages are counted from zero, so last + 1 is the smallest page count that contains the range:
    // pages 2 to 4 need 5.
    const PageRange range(last + 1, PageRange::kPageList, first, last, 0);
    return mapSpotNamesForRange(table, n, range);
}
