// Writing a page back: the layer tree as plain content, or with its layer marks and traps beside
// the page's former contents and resources kept under KRVS_Tools; the tiling pattern that
// repaints the page under text without outlines; clean-ups of the page's XObjects.
#include <algorithm>
#include <new>
#include <vector>

#include "base/any_info.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_text.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/cont_mod.h"
#include "trapping/image_layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

namespace {

// Turns a page's layer tree back into PDF content and keeps the former state beside it. The page
// writers share one path: a PDFContentBuf collects the operators, a TrapEnter supplies the
// resources, writeLayersAndWords wraps the writing of the tree, and trapContentStream makes the
// stream. writePDF also takes a ResourceSnapshot before its writer exists and stores it with the
// former contents under KRVS_Tools; writeContents stores neither, and writeTrapPreview returns its
// stream without installing it. Host raises end in DURING blocks, C++ exceptions in the try around
// them.
constexpr ASInt32 kBufferSize = 0x100000;


// Filter that makeTrapPattern passes to writeRange. Ordinary text is left out, since the pattern
// is to show what lies under it; Type 3 text counts as artwork. A layer without a box is left out
// too.
bool overlapsPatternArea(const ObjRect* area, Layer* layer) {
    if (layer->isText() && !layer->isType3Text())
        return false;
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(layer->getBBox());
    return b && area && b->overlapsBy(*area, 20, 20);
}

// The page's resource dictionary as it stands, its category dictionaries one level deep: what
// the former contents need, taken before the trap writer adds its colour spaces and states.
struct ResourceSnapshot {
    struct Entry {
        CosObj key;
        // For a category this is the live dictionary, used to recognise sharing; save() builds a
        // new one from names instead of storing it.
        CosObj value;
        std::vector<PDFEntry> names; // a category dictionary's entries
        bool category = false;
    };
    std::vector<Entry> entries;

    // A category dictionary that other trapped pages share also holds what their trap runs
    // added (the names their own saved resources do not hold): those are left out, so that
    // removing the traps of this page does not bring them back.
    // reach: the document run's record of what the pages hold (null: every page is read). What
    // the parser entered for the layers (`parsed`) is no part of the former contents either.
    ResourceSnapshot(PDPage page, CosObj pageDict, PageReach* reach,
                     const std::vector<Page::ParsedResource>& parsed) {
        CosObj res = resourcesOf(pageDict);
        std::vector<CosObj> trapped;
        PDDoc doc = PDPageGetDoc(page);
        const std::vector<PDFEntry> top = pdfEntries(res);
        // The other pages are looked at only if the resource dictionary or one of its values is an
        // indirect object, which several pages can refer to. Otherwise others stays empty and
        // every name not entered by the parser is kept.
        const bool shareable =
            CosObjIsIndirect(res) || std::any_of(top.begin(), top.end(), [](const PDFEntry& e) {
                return CosObjIsIndirect(e.value);
            });
        std::vector<int32_t> others;
        if (shareable && reach) {
            // Only pages holding the resources or one of their categories can share a name.
            others = reach->pagesHolding(doc, res);
            for (const PDFEntry& e : top)
                if (CosObjGetType(e.value) == CosDict) {
                    const std::vector<int32_t> more = reach->pagesHolding(doc, e.value);
                    others.insert(others.end(), more.begin(), more.end());
                }
            // A page holding several of the categories is reported once for each, so {1, 3} and
            // {1, 4} have to become {1, 3, 4} before the pages are opened.
            std::sort(others.begin(), others.end());
            others.erase(std::unique(others.begin(), others.end()), others.end());
        } else if (shareable) {
            for (int32_t i = 0; i < PDDocGetNumPages(doc); ++i)
                others.push_back(i);
        }
        for (int32_t i : others) {
            CosObj other = PageHolder(doc, i).obj();
            CosObj saved = dictGet(dictGet(other, "KRVS_Tools"), "SaveResource");
            // A SaveResource dictionary marks a page as trapped. The page being saved is passed
            // over, as its own record says nothing about what others added.
            if (!CosObjEqual(other, pageDict) && CosObjGetType(saved) == CosDict)
                trapped.push_back(other);
        }
        for (const PDFEntry& e : top) {
            Entry k{e.key, e.value, {}, CosObjGetType(e.value) == CosDict};
            // Counts only the parser's names. A category of two names, both from the parser, is
            // dropped whole, whereas one that was empty to begin with has a count of 0 and is
            // kept.
            int leftOut = 0;
            if (k.category)
                for (const PDFEntry& n : pdfEntries(e.value)) {
                    if (isParsed(parsed, CosNameValue(e.key), CosNameValue(n.key)))
                        ++leftOut;
                    else if (!addedByOthers(trapped, res, e, CosNameValue(n.key)))
                        k.names.push_back(n);
                }
            // A category the parser made for its own entries was not there before.
            if (leftOut > 0 && leftOut == pdfDictSize(e.value))
                continue;
            entries.push_back(std::move(k));
        }
    }

    // parsed is sorted by category and name.
    static bool isParsed(const std::vector<Page::ParsedResource>& parsed, ASAtom category,
                         ASAtom name) {
        const auto key = std::make_pair(category, name);
        // lower_bound gives the first entry that is not less than the key, which may be a
        // different one or the end, so the result is compared once more. The vector has to be
        // sorted by the same pair of atoms, or entries are missed.
        const auto at = std::lower_bound(parsed.begin(), parsed.end(), key,
                                         [](const Page::ParsedResource& r, const auto& k) {
                                             return std::make_pair(r.category, r.name) < k;
                                         });
        return at != parsed.end() && at->category == category && at->name == name;
    }

    // The page's own dictionary wins; only when it has none is the value inherited from the page
    // tree used.
    static CosObj resourcesOf(CosObj pageDict) {
        CosObj res = dictGet(pageDict, "Resources");
        return CosObjGetType(res) == CosDict
                   ? res
                   : pdfGetInheritedKey(pageDict, ASAtomFromString("Resources"));
    }

    static bool addedByOthers(const std::vector<CosObj>& trapped, CosObj res,
                              const PDFEntry& category, ASAtom name) {
        const ASAtom key = CosNameValue(category.key);
        for (CosObj other : trapped) {
            CosObj r = resourcesOf(other);
            // A trapped page matters here if it shares the whole resource dictionary or just this
            // one category.
            if (!CosObjEqual(r, res) && !CosObjEqual(CosDictGet(r, key), category.value))
                continue;
            CosObj kept = CosDictGet(dictGet(dictGet(other, "KRVS_Tools"), "SaveResource"), key);
            // If the other page saved CS0 and the shared category now holds CS0 and CS5, then CS5
            // came with its trap run and is left out. A category missing from the saved copy
            // altogether counts every name as added.
            if (CosObjGetType(kept) != CosDict || !CosDictKnown(kept, name))
                return true;
        }
        return false;
    }

    // A new indirect dictionary of these entries, each category a new direct dictionary.
    CosObj save(CosDoc doc) const {
        CosObj saved = CosNewDict(doc, true, 7);
        for (const Entry& e : entries) {
            CosObj v = e.value;
            if (e.category) {
                // The new dictionary separates the saved names from the live category, so names
                // entered there later do not show up in the saved copy. The size hint is kept at 1
                // or more because names may be empty.
                v = CosNewDict(doc, false, std::max<int>(1, int(e.names.size())));
                for (const PDFEntry& n : e.names)
                    CosDictPut(v, CosNameValue(n.key), n.value);
            }
            CosDictPut(saved, CosNameValue(e.key), v);
        }
        return saved;
    }
};

} // namespace

// Content longer than the threshold gets a Flate filter; with a threshold of 1024, 1024 bytes stay
// plain and 1025 are compressed. A dictionary given as extra becomes the stream's attributes and
// is itself changed when the filter is added. The result is null if the buffer yields no stream,
// and a raise by the host passes on to the caller, which needs its own handler.
CosObj trapContentStream(CosDoc doc, PDFContentBuf& buffer, int64_t threshold, CosObj extra) {
    CosObj attrs = CosNewNull();
    if (buffer.totalWritten() > threshold || CosObjGetType(extra) == CosDict) {
        attrs = CosObjGetType(extra) == CosDict ? extra : CosNewDict(doc, false, 1);
        if (buffer.totalWritten() > threshold)
            pdfDictPut(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    }
    ASStm stm = buffer.getStream();
    if (!stm)
        return CosNewNull();
    CosObj s = CosNewNull();
    DURING
    // The buffer holds the content as written: the host encodes it with the filter named.
    s = CosNewStream(doc, true, stm, 0, true, attrs, CosNewNull(), buffer.totalWritten());
    // The stream has to be closed on this path as well, before the raise goes on.
    HANDLER
    ASStmClose(stm);
    RERAISE();
    END_HANDLER
    ASStmClose(stm);
    return s;
}

void Page::keepInvisibleText(ObjText* text) {
    if (!invisibleText_)
        invisibleText_ = new ObjList();
    invisibleText_->Add(text);
}

// The two lists are created together and grow in step, as writeInvisibleText pairs words and clip
// by index. Adding to one alone would match words with the wrong clip.
void Page::keepClipWords(ObjText* words, ObjText* clip) {
    if (!clipWords_) {
        clipWords_ = new ObjList();
        clipTexts_ = new ObjList();
    }
    clipWords_->Add(words);
    clipTexts_->Add(clip);
}

void Page::clearClipMarks() {
    for (ObjText* t : itemsOf<ObjText>(clipTexts_))
        t->clearClipMark();
}

// Writes the kept invisible text first, then the words of clips. Words are written only where
// their clip did not go out as text, since they would otherwise be in the content twice. The first
// failure ends the writing and is passed up, so the caller does not use half-written content.
bool Page::writeInvisibleText(PDFContentBuf& buffer, TrapEnter& writer) {
    for (ObjText* t : itemsOf<ObjText>(invisibleText_))
        if (!buffer.ensureRoom(200) || !t->writeInvisibleRuns(buffer, writer))
            return false;
    const auto clips = itemsOf<ObjText>(clipTexts_);
    const auto words = itemsOf<ObjText>(clipWords_);
    for (size_t i = 0; i < words.size() && i < clips.size(); ++i)
        if (!clips[i]->clipWrittenAsText() &&
            (!buffer.ensureRoom(200) || !words[i]->writeInvisibleRuns(buffer, writer)))
            return false;
    return true;
}

// Replaces the page's contents with the plain layer tree, using an empty colour table. Unlike
// writePDF it makes no KRVS_Tools record, so the former contents are not kept there.
bool Page::writeContents(PageViews views) {
    if (!root_ || !pdPage_)
        return false;
    EngineVersionScope scope(version_);
    bool result = false;
    try {
        TrapColor table;
        PDFContentBuf buffer(tempFolder_.c_str(), kBufferSize);
        // Tested ahead of DURING, because a plain return must not leave a DURING block: the
        // handler it set up would stay registered.
        if (buffer.capacity() <= 0) {
            reportError(4, "Page::writeContents");
            return false;
        }
        DURING
        ObjRef<TrapEnter> writer = ObjRef<TrapEnter>::adopt(new TrapEnter(pdPage_, table));
        if (writeLayersAndWords(buffer, *writer, [&] {
                return root_->writeRange(buffer, *writer, progress_, 0, nullptr, nullptr, nullptr,
                                         nullptr);
            })) {
            CosObj dict = PDPageGetCosObj(pdPage_);
            CosObj stream = trapContentStream(CosObjGetDoc(dict), buffer, 1024, CosNewNull());
            if (CosObjGetType(stream) == CosStream) {
                pdfDictPut(dict, "Contents", stream);
                // The host is told only once the new stream is in place, so that whatever it reads
                // again is the new content.
                PDPageNotifyContentsDidChangeEx(pdPage_, views == PageViews::Redrawn);
                result = true;
            }
        }
        HANDLER
        reportError(204, "Page::writeContents");
        result = false;
        END_HANDLER
    } catch (const std::bad_alloc&) {
        reportError(4, "Page::writeContents");
        return false;
    } catch (...) {
        reportError(3, "Page::writeContents");
        return false;
    }
    return result;
}

Page::TrapPlacement Page::placementOf(const TrapParams& params) {
    return params.TOP ? TrapPlacement::OnTop : TrapPlacement::WithLayers;
}

// Writes the tree, with or without traps, and records the former contents and resources under
// KRVS_Tools. The order matters: parsed resources are re-entered, the snapshot is taken, and only
// then is the writer made. Returns true once the new contents are installed.
bool Page::writePDF(TrapColor& T, TrapPlacement placement, PageViews views, TrapOutput traps) {
    const bool trapsOnTop = placement == TrapPlacement::OnTop;
    const bool withoutTraps = traps == TrapOutput::LeftOut;
    if (!root_ || !pdPage_)
        return false;
    EngineVersionScope scope(version_);
    bool result = false;
    try {
        PDFContentBuf buffer(tempFolder_.c_str(), kBufferSize);
        // A missing buffer does not end the method here: contents then stays null, result becomes
        // false, and the page's Contents is left alone.
        const bool haveBuffer = buffer.capacity() > 0;
        if (!haveBuffer)
            reportError(4, "Page::writePDF");
        ASAtom pattern = ASAtomNull;
        DURING
        reenterParsedResources();
        // Has to come before the TrapEnter and addTrapPattern. Taken later, it would list the
        // names they add as the page's own, and removing the traps would leave those behind.
        const ResourceSnapshot before(pdPage_, PDPageGetCosObj(pdPage_), pageReach_,
                                      parsedResources_);
        ObjRef<TrapEnter> writer = ObjRef<TrapEnter>::adopt(new TrapEnter(pdPage_, T));
        CosObj dict = PDPageGetCosObj(pdPage_);
        CosDoc doc = CosObjGetDoc(dict);
        CosObj res = writer->resources();
        CosObj former = dictGet(dict, "Contents");
        // Traced masks go into the content as the images they were, not as the vector layers that
        // replaced them in the tree. The matching loop after the writing switches the tree back to
        // the traced form, so the two loops belong together.
        for (ImageLayer* m : itemsOf<ImageLayer>(tracedImageMasks_))
            m->restoreMask(*root_, ImageLayer::MaskForm::Image);
        if (!withoutTraps) {
            if (version_ >= 200 && root_->last() && root_->last()->trapInfo())
                pattern = addTrapPattern();
        } else {
            // Without traps the page has no need of the trap pattern, so one left by an earlier
            // run is taken out.
            CosObj patterns = dictGet(res, "Pattern");
            if (CosObjGetType(patterns) == CosDict)
                pdfDictRemove(patterns, "KRVSTP");
        }
        CosObj contents = CosNewNull();
        int64_t total = 0;
        if (haveBuffer) {
            const bool ok = writeLayersAndWords(buffer, *writer, [&] {
                // The fourth argument selects traps written along with their layers: 1 for that
                // placement, 0 when traps are left out. For traps on top the layers go out with 0
                // and writeTrapsRange follows, so that every trap paints after all layers.
                if (!trapsOnTop)
                    return root_->writeRange(buffer, *writer, progress_, withoutTraps ? 0 : 1,
                                             nullptr, nullptr, nullptr, nullptr);
                return root_->writeRange(buffer, *writer, progress_, 0, nullptr, nullptr, nullptr,
                                         nullptr) &&
                       (withoutTraps ||
                        root_->writeTrapsRange(buffer, *writer, progress_, nullptr, nullptr));
            });
            if (ok) {
                total = buffer.totalWritten();
                contents = trapContentStream(doc, buffer, 1024, CosNewNull());
            }
        }
        for (ImageLayer* m : itemsOf<ImageLayer>(tracedImageMasks_))
            m->restoreMask(*root_, ImageLayer::MaskForm::Traced);
        result = CosObjGetType(contents) == CosStream;
        if (result) {
            CosObj tools = pdfToolsRecordMade(doc, dict, {.indirect = true, .sizeHint = 5});
            // An indirect object of this document can simply be referred to from the record. A
            // direct one, or one from another document, is copied.
            pdfDictPut(tools, "SaveContents",
                       CosObjIsIndirect(former) && CosObjGetDoc(former) == doc
                           ? former
                           : pdfCopyObject(doc, former));
            // The resources from before the writer added its own: the removal of the traps
            // takes out what the saved copy does not hold.
            CosObj saved = before.save(doc);
            // The snapshot predates addTrapPattern, so the pattern's name can be in it only if the
            // page already held the pattern on entry.
            if (pattern != ASAtomNull) {
                CosObj sp = dictGet(saved, "Pattern");
                if (CosObjGetType(sp) == CosDict) {
                    // The saved copy keeps the page's patterns without the trap pattern.
                    CosObj copy = CosNewDict(doc, false, pdfDictSize(sp));
                    for (const PDFEntry& e : pdfEntries(sp))
                        if (CosNameValue(e.key) != pattern)
                            CosDictPut(copy, CosNameValue(e.key), e.value);
                    pdfDictPut(saved, "Pattern", copy);
                }
            }
            // Indirect state dictionaries are duplicated as new objects, one level deep. Otherwise
            // the saved entry and the live one would be the same object, and a later change made
            // in place on the page would alter the saved state too.
            CosObj states = dictGet(saved, "ExtGState");
            if (CosObjGetType(states) == CosDict) {
                CosObj copy = CosNewDict(doc, false, pdfDictSize(states));
                for (const PDFEntry& e : pdfEntries(states)) {
                    CosObj v = e.value;
                    if (CosObjIsIndirect(v) && CosObjGetType(v) == CosDict) {
                        CosObj own = CosNewDict(doc, true, pdfDictSize(v));
                        for (const PDFEntry& f : pdfEntries(v))
                            CosDictPut(own, CosNameValue(f.key), f.value);
                        v = own;
                    }
                    CosDictPut(copy, CosNameValue(e.key), v);
                }
                pdfDictPut(saved, "ExtGState", copy);
            }
            pdfDictPut(tools, "SaveResource", saved);
            // The length of the content as written to the buffer, before any filter, and so not
            // the stream's Length when the content is compressed.
            pdfDictPut(tools, "TrapMagicNumber", CosNewInteger(doc, false, ASInt32(total)));
            // Contents changes after the record is complete: a raise while the record is being
            // filled leaves the page with its former contents.
            pdfDictRemove(dict, "Contents");
            pdfDictPut(dict, "Contents", contents);
            PDPageNotifyContentsDidChangeEx(pdPage_, views == PageViews::Redrawn);
        }
        // Error 302 is the general failure; it is added only if no error is noted yet, so that a
        // more exact one stays the one reported.
        if (!result && info_ && !info_->hasErrors())
            info_->addMessage(kInfoError, 302, nullptr, kInfoAddNew);
        HANDLER
        result = false;
        if (info_ && !info_->hasErrors())
            info_->addMessage(kInfoError, 302, nullptr, kInfoAddNew);
        END_HANDLER
    } catch (const std::bad_alloc&) {
        reportError(4, "Page::writePDF");
        return false;
    } catch (...) {
        reportError(3, "Page::writePDF");
        return false;
    }
    return result;
}

bool Page::writePDFWithColor(DeviceNTraps deviceN, int32_t inkCount, const TrapInk* inks,
                             TrapPlacement placement, PageViews views, TrapOutput traps) {
    TrapColor table(inkCount, inks);
    table.udnFlag = deviceN == DeviceNTraps::Allowed;
    return writePDF(table, placement, views, traps);
}

// Unites the boxes of ordinary text layers for which isValid() is false, then widens the result by
// 500 micrometres on each side: 1000 to 3000 becomes 500 to 3500. Returns null if there is no such
// layer; the caller owns the box.
ObjRect* Page::patternBounds() {
    if (!root_)
        return nullptr;
    ObjRect* box = nullptr;
    for (Layer* l = root_->first(); l; l = l->next()) {
        if (!l->isText() || l->isType3Text() || l->isValid())
            continue;
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
        if (!b)
            continue;
        uniteInto(box, *b);
    }
    if (box) {
        box->x0 -= 500;
        box->y0 -= 500;
        box->x1 += 500;
        box->y1 += 500;
    }
    return box;
}

// Paints the layers around the text of patternBounds into a tiling pattern. *out is set to null
// first, so each early return leaves a defined value. There is no handler here, and a raise goes
// to the one in writePDF.
void Page::makeTrapPattern(CosObj* out) {
    *out = CosNewNull();
    ObjRef<ObjRect> bounds = ObjRef<ObjRect>::adopt(patternBounds());
    if (!bounds)
        return;
    PDFContentBuf buffer(tempFolder_.c_str(), kBufferSize);
    TrapColor table;
    ObjRef<TrapEnter> writer = ObjRef<TrapEnter>::adopt(new TrapEnter(pdPage_, table));
    if (!root_->writeRange(buffer, *writer, nullptr, 0, nullptr, nullptr, overlapsPatternArea,
                           bounds.get()))
        return;
    // Layer boxes are in micrometres and PDF wants points: 25400 become 72, so the margin of 500
    // is about 1.42 points.
    const double k = 72.0 / 25400.0;
    const double b[4] = {bounds->x0 * k, bounds->y0 * k, bounds->x1 * k, bounds->y1 * k};
    CosObj dict = PDPageGetCosObj(pdPage_);
    CosDoc doc = CosObjGetDoc(dict);
    CosObj attrs = CosNewDict(doc, false, 9);
    pdfDictPut(attrs, "Type", CosNewName(doc, false, ASAtomFromString("Pattern")));
    pdfDictPut(attrs, "PatternType", CosNewInteger(doc, false, 1));
    pdfDictPut(attrs, "PaintType", CosNewInteger(doc, false, 1));
    pdfDictPut(attrs, "TilingType", CosNewInteger(doc, false, 1));
    // The steps equal the size of BBox, so neighbouring tiles meet without gap or overlap.
    pdfDictPut(attrs, "XStep", pdfNewNumber(doc, b[2] - b[0]));
    pdfDictPut(attrs, "YStep", pdfNewNumber(doc, b[3] - b[1]));
    pdfDictPut(attrs, "BBox", pdfNewNumberArray(doc, 4, b, CosStorage::Direct));
    // Filled after the layers were written, so that the pattern's dictionary lists the categories
    // as they stand at the end of the writing. Only the top level is new; the category
    // dictionaries are put in as they are.
    CosObj res = CosNewDict(doc, true, 7);
    for (const PDFEntry& e : pdfEntries(writer->resources()))
        CosDictPut(res, CosNameValue(e.key), e.value);
    pdfDictPut(attrs, "Resources", res);
    *out = trapContentStream(doc, buffer, 256, attrs);
}

ASAtom Page::addTrapPattern() {
    const ASAtom name = ASAtomFromString("KRVSTP");
    CosObj res = resources();
    if (CosObjGetType(res) != CosDict)
        return ASAtomNull;
    // A pattern already on the page is used again and not rebuilt, even if the layers under the
    // text have changed since. Only an entry that is no stream is replaced.
    CosObj existing = dictGet(dictGet(res, "Pattern"), "KRVSTP");
    if (CosObjGetType(existing) == CosStream)
        return name;
    CosObj stream;
    makeTrapPattern(&stream);
    if (CosObjGetType(stream) != CosStream)
        return ASAtomNull;
    CosObj patterns =
        pdfDictGetOrNewDict(CosObjGetDoc(res), res, ASAtomFromString("Pattern"), {.sizeHint = 2});
    CosDictPut(patterns, name, stream);
    return name;
}

// Drops XObject names that no layer of the root group uses. It looks only at the page's own
// Resources, not at inherited ones, and the empty handler means a raise ends the work quietly with
// the removals made so far in place.
void Page::removeUnusedXObjects(bool copyOnWrite) {
    if (!root_ || !pdPage_)
        return;
    EngineVersionScope scope(version_);
    DURING
    CosObj dict = PDPageGetCosObj(pdPage_);
    CosObj res = dictGet(dict, "Resources");
    if (CosObjGetType(res) == CosDict) {
        PDFXObjSet set(20);
        set.readCategory(res);
        CosObj xobjects = dictGet(res, "XObject");
        if (set.count() > 0 && CosObjGetType(xobjects) == CosDict) {
            bool copied = false;
            for (int i = 0; i < set.count(); ++i) {
                const ASAtom name = set.at(i)->name();
                bool used = false;
                for (Layer* l = root_->first(); l && !used; l = l->next())
                    used = l->usesResource(name);
                if (used)
                    continue;
                // An indirect XObject dictionary may serve other pages, so with copyOnWrite the
                // first removal puts a direct copy into the page's resources and works on that.
                // copied is set after the first removal in any case, so at most one copy is made
                // and a page with nothing to remove keeps its dictionary.
                if (!copied && copyOnWrite && CosObjIsIndirect(xobjects)) {
                    CosObj own = CosNewDict(CosObjGetDoc(dict), false, pdfDictSize(xobjects));
                    for (const PDFEntry& e : pdfEntries(xobjects))
                        CosDictPut(own, CosNameValue(e.key), e.value);
                    pdfDictPut(res, "XObject", own);
                    xobjects = own;
                }
                copied = true;
                CosDictRemove(xobjects, name);
            }
        }
    }
    HANDLER
    END_HANDLER
}

void Page::removeUnusedTrapImages() {
    if (!keptImageMasks_ || keptImageMasks_->count() == 0 || !pdPage_)
        return;
    EngineVersionScope scope(version_);
    DURING
    CosObj dict = PDPageGetCosObj(pdPage_);
    CosObj res = dictGet(dict, "Resources");
    // Inherited resources are touched only in a document of one page; with more pages, a removal
    // could take an image from another page that inherits the same dictionary.
    if (CosObjGetType(res) != CosDict && PDDocGetNumPages(PDPageGetDoc(pdPage_)) == 1)
        res = PDPageGetCosResources(pdPage_);
    if (CosObjGetType(res) == CosDict) {
        PDFXObjSet set(20);
        set.readCategory(res);
        CosObj xobjects = dictGet(res, "XObject");
        CosObj saved = dictGet(dictGet(dictGet(dict, "KRVS_Tools"), "SaveResource"),
                                  "XObject");
        for (int i = 0; i < set.count(); ++i) {
            PDFXObject* x = set.xobject(i);
            // Only image masks carrying a TrapInfo dictionary of their own are candidates; other
            // XObjects stay, used or not.
            if (!x->isImageMask() ||
                CosObjGetType(dictGet(dictGet(x->object(), "KRVS_Tools"), "TrapInfo")) !=
                    CosDict)
                continue;
            // An image is still needed if a kept mask with traps uses its name, or if one of the
            // layers recorded below that mask does. Masks without traps do not hold on to
            // anything.
            bool named = false;
            for (Layer* m : itemsOf<Layer>(keptImageMasks_)) {
                TrapInfo* t = m->trapInfo();
                if (!t || !t->traps)
                    continue;
                for (Layer* l : itemsOf<Layer>(&t->below))
                    named = named || l->usesResource(x->name());
                named = named || m->usesResource(x->name());
            }
            if (named)
                continue;
            if (CosObjGetType(xobjects) == CosDict)
                CosDictRemove(xobjects, x->name());
            // The saved resources lose the name as well, so that putting them back does not bring
            // the image along.
            if (CosObjGetType(saved) == CosDict)
                CosDictRemove(saved, x->name());
        }
    }
    HANDLER
    END_HANDLER
}

// Returns a content stream showing the trapped page, or null on failure; the page's Contents is
// not replaced. If the tree has no traps yet, autoTrap computes them first with the one set given,
// and they stay in the tree afterwards.
CosObj Page::writeTrapPreview(TrapColor& T, TrapParams& P, LayerColor* highlight,
                              LayerColor* second, Layer* layer, int32_t percent) {
    if (!root_ || !pdPage_)
        return CosNewNull();
    EngineVersionScope scope(version_);
    CosObj result = CosNewNull();
    try {
        if (!root_->hasTraps({.all = true})) {
            TrapColor* tables[] = {&T};
            TrapParams* sets[] = {&P};
            autoTrap(tables, sets, 1);
        }
        PDFContentBuf buffer(tempFolder_.c_str(), kBufferSize);
        if (buffer.capacity() <= 0)
            return result;
        DURING
        ObjRef<TrapEnter> writer = ObjRef<TrapEnter>::adopt(new TrapEnter(pdPage_, T));
        bool ok = writeLayersAndWords(buffer, *writer, [&] {
            return root_->writeTrapped(buffer, *writer, {.to = nullptr, .dim = 100});
        });
        if (ok && (highlight || (second && layer))) {
            // The highlights are painted over the finished page in a second walk over the leaves.
            // saveState and restoreState go with the q and Q in the content, so the writer's
            // record of the graphics state matches what the operators restore. restoreState runs
            // even after a failed write, while Q is written only if all went well.
            writer->saveState();
            ok = buffer.Write("q\n");
            for (Layer* l = root_->firstLeaf(); l && ok; l = l->nextLeaf()) {
                if (second && l == layer)
                    ok = l->paintInColour(buffer, *writer, *second);
                TrapInfo* t = l->trapInfo();
                if (ok && highlight && t && t->traps)
                    for (ContMod* e : itemsOf<ContMod>(&t->traps->traps()))
                        if (ok)
                            ok = e->writeInColour(buffer, *writer, *highlight, percent);
            }
            writer->restoreState();
            ok = ok && buffer.Write("Q\n");
        }
        if (ok)
            result = trapContentStream(CosObjGetDoc(PDPageGetCosObj(pdPage_)), buffer, 1024, CosNewNull());
        HANDLER
        result = CosNewNull();
        END_HANDLER
    } catch (...) {
        result = CosNewNull();
    }
    return result;
}
