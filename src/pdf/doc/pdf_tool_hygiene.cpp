// Resource and content hygiene: a resetting graphics state, transparency groups and
// attributes taken away, halftones, PostScript XObjects and printer's marks removed, resources
// put back, and counts of what pages hold.
#include "pdf/doc/pdf_tool.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/content_scan.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/screening_record.h"

using namespace cosnames;

namespace {

// Whether a graphics state sets nothing (no key but its Type).
bool hygieneStateIsEmpty(CosObj gs) {
    // Only the keys are looked at, not their values; a dictionary without entries counts as empty
    // as well.
    for (const PDFEntry& e : pdfEntries(gs))
        if (CosNameValue(e.key) != atom("Type"))
            return false;
    return true;
}

// Takes "/name gs" of the listed states out of the page's content streams, each changed stream
// written anew with its attributes; the states leave the page's graphics states, and those
// leave the resources when none is left. A stream that cannot be read to its end keeps the
// page as it is: its states may still be named there.
void hygieneDropStates(CosDoc cos, CosObj page, const std::set<std::string>& names) {
    if (names.empty())
        return;
    CosObj contents = dictGet(page, "Contents");
    // A single stream is treated like an array of one, so one loop serves both forms of Contents.
    const bool array = CosObjGetType(contents) == CosArray;
    const ASTArraySize count = array ? CosArrayLength(contents) : 1;
    // Changed streams are collected first and written only after the last one has been read. The
    // early returns in the loop therefore leave the page wholly as it was, not with some streams
    // rewritten.
    std::vector<std::pair<ASTArraySize, std::vector<char>>> changed;
    for (ASTArraySize i = 0; i < count; ++i) {
        CosObj s = array ? CosArrayGet(contents, i) : contents;
        std::vector<char> data;
        if (CosObjGetType(s) != CosStream)
            continue;
        if (!pdfReadStreamData(s, data))
            return;
        const int removed = pdfRemoveGStateOps(cos, data, names);
        // A negative count means the operators could not be followed to the end, which is
        // different from 0, where the stream simply names none of the states.
        if (removed < 0)
            return;
        if (removed > 0)
            changed.emplace_back(i, std::move(data));
    }
    for (const auto& [i, data] : changed) {
        CosObj s = array ? CosArrayGet(contents, i) : contents;
        // The attributes are made from the old stream's dictionary. Filter is then set to match
        // the new encoding, whatever the old stream used.
        CosObj attrs = pdfStreamAttrsForRewrite(cos, CosStreamDict(s), 2);
        pdfDictPut(attrs, "Filter", newName(cos, "FlateDecode"));
        CosObj written =
            pdfNewStreamFromBytes(cos, data.data(), data.size(), StreamBytes::Decoded, attrs);
        // Each stream goes back to its own index, since the streams of a page run as one sequence
        // and their order matters.
        if (array)
            CosArrayPut(contents, i, written);
        else
            pdfDictPut(page, "Contents", written);
    }
    // These are the page's own Resources, not inherited ones, the same place where removeScreening
    // looks up the names. The states go last, when no rewritten stream names them any more.
    CosObj resources = dictGet(page, "Resources");
    CosObj states = dictGet(resources, "ExtGState");
    for (const std::string& name : names)
        CosDictRemove(states, atom(name.c_str()));
    if (CosObjGetType(states) == CosDict && pdfDictSize(states) == 0)
        pdfDictRemove(resources, "ExtGState");
}

} // namespace

// Adds a default graphics state with overprint on to the page's resources, unless one of the
// states there already turns overprint on. It only provides the state: no gs operator is written
// into the content here. False without an error means such a state was already present.
bool PDFTool::addResetExtGState(int32_t n) {
    if (!doc_)
        return false;
    NeedsSaveKept kept(doc_);
    return hostFrame(false, [&] {
        bool added = false;
        PageHolder page(doc_, n);
        CosDoc cos = PDDocGetCosDoc(doc_);
        PDFExtGSObjSet states(20);
        states.readCategory(PDPageGetCosResources(page.get()));
        bool overprinting = false;
        for (int i = 0; i < states.count() && !overprinting; ++i) {
            CosObj gs = states.at(i)->object();
            // OP governs stroking and op all other painting; either one being true is enough.
            overprinting = isTrue(dictGet(gs, "OP")) || isTrue(dictGet(gs, "op"));
        }
        if (!overprinting) {
            CosObj gs = makeDefaultExtGState(cos, Overprint::On);
            CosObj res = pdfPageResources(cos, page.obj());
            CosObj dict = pdfDictGetOrNewDict(cos, res, atom("ExtGState"), {.sizeHint = 1});
            int counter = 1;
            // The key is made unique within the dictionary, so a state already stored under a
            // similar name is not overwritten.
            CosDictPut(dict, pdfUniqueKey(dict, "ho", counter), gs);
            PDPageNotifyContentsDidChangeEx(page.get(), false);
            added = true;
        }
        return added;
    });
}

bool PDFTool::removePageGroup(int32_t n) {
    return eachPage(n, n, [&](const PageHolder& page) { pdfDictRemove(page.obj(), "Group"); });
}

bool PDFTool::removePageGroupKey(int32_t n, const char* key) {
    return eachPage(n, n, [&](const PageHolder& page) {
        CosObj group = dictGet(page.obj(), "Group");
        // A page without a group is left alone and does not count as a failure.
        if (CosObjGetType(group) == CosDict)
            pdfDictRemove(group, key);
    });
}

// Takes out the page group, the transparency keys of the graphics states and the soft masks and
// groups of the XObjects. The objects are changed in place, so another page that shares one of
// them sees the change too.
bool PDFTool::removeTransparency(int32_t n) {
    return eachPage(n, n, [&](const PageHolder& page) {
        pdfDictRemove(page.obj(), "Group");
        PDFExtGSObjSet states(20);
        states.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < states.count(); ++i) {
            CosObj gs = states.at(i)->object();
            if (CosObjGetType(gs) != CosDict)
                continue;
            // With the keys gone no state sets these parameters, and the initial values hold: full
            // opacity, Normal blending and no soft mask.
            for (const char* key : {"SMask", "ca", "CA", "BM"})
                pdfDictRemove(gs, key);
        }
        PDFXObjSet xs(20);
        xs.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < xs.count(); ++i)
            if (pdfIsDictOrStream(xs.at(i)->object()))
                xs.xobject(i)->removeSMaskAndGroup();
    });
}

// Removes halftones and halftone phases from the graphics states of the pages. With
// OwnScreening::Kept, halftones that carry screen info stay and so does the Screening record;
// otherwise both go, after an attempt to restore the page's former content.
void PDFTool::removeScreening(int32_t first, int32_t last, OwnScreening own) {
    const bool keepOwn = own == OwnScreening::Kept;
    eachPage(first, last, [&](const PageHolder& page) {
        // A page whose content is still the one Apply wrote gets back what Apply kept; the
        // states below then hold nothing of this program's.
        if (!keepOwn && restoreScreenedPage(PDDocGetCosDoc(doc_), page.obj()))
            PDPageNotifyContentsDidChangeEx(page.get(), true);
        // The states are read after the restore, so that the loop works on the resources the page
        // has by then.
        PDFExtGSObjSet states(20);
        states.readPage(page.get(), {.recordUse = true});
        std::vector<CosObj> emptied;
        std::vector<CosObj> held;
        for (int i = 0; i < states.count(); ++i) {
            // Equal states under one name in several dictionaries (a page's and a form's) are
            // read as one: each dictionary's own state loses its screen.
            const PDFResObj* item = states.at(i);
            held.assign(1, item->object());
            for (CosObj parent : item->parents()) {
                CosObj v = CosDictGet(parent, item->name());
                bool known = false;
                // Several parents may point to the very same state; it is listed once, so it is
                // not handled or collected twice.
                for (CosObj h : held)
                    known = known || CosObjEqual(h, v);
                if (!known)
                    held.push_back(v);
            }
            for (CosObj gs : held) {
                if (CosObjGetType(gs) != CosDict)
                    continue;
                CosObj ht = dictGet(gs, "HT");
                const CosType t = CosObjGetType(ht);
                bool removed = false;
                if (t != CosNull) {
                    bool remove;
                    // Only a dictionary or stream can hold screen info. A halftone given as a name
                    // goes in both modes, except for Default, which just selects the device's own
                    // screen.
                    if (keepOwn && (t == CosDict || t == CosStream))
                        remove = !PDFHalftone(ASAtomNull, ht).hasScreenInfo();
                    else
                        remove = !pdfNameIs(ht, "Default");
                    if (remove) {
                        pdfDictRemove(gs, "HT");
                        removed = true;
                    }
                }
                // The key must be tested before it is removed on the next line. The result of the
                // HT step is kept, so losing either entry counts.
                removed = pdfDictKnown(gs, "HTP") || removed;
                pdfDictRemove(gs, "HTP");
                // Only a state that lost something here is collected. One that was empty from the
                // start stays, along with its gs operators.
                if (removed && hygieneStateIsEmpty(gs))
                    emptied.push_back(gs);
            }
        }
        // A state of the page's own that held nothing but the screen goes, with its gs.
        std::set<std::string> names;
        // Emptied states are matched by object and not by name, since a form may use the same name
        // for another state. States found only in a form's resources match nothing here and stay
        // there, emptied.
        for (const PDFEntry& e : pdfEntries(dictGet(dictGet(page.obj(), "Resources"), "ExtGState")))
            for (CosObj gs : emptied)
                if (CosObjEqual(e.value, gs))
                    names.insert(ASAtomGetString(CosNameValue(e.key)));
        hygieneDropStates(PDDocGetCosDoc(doc_), page.obj(), names);
        if (!keepOwn) {
            CosObj tools = dictGet(page.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict && dictKnown(tools, "Screening")) {
                pdfDictRemove(tools, "Screening");
                // KRVS_Tools may hold other entries, such as view images or a report, and is
                // removed only when the record was its last one.
                if (pdfDictSize(tools) == 0)
                    pdfDictRemove(page.obj(), "KRVS_Tools");
            }
        }
    });
}

int PDFTool::removePostScriptXObjects(int32_t first, int32_t last) {
    if (!doc_)
        return 0;
    int replaced = 0;
    hostFrame([&] {
        std::unique_ptr<PDFXObject> empty;
        forEachPostScriptXObject(doc_, first, last, [&](PDFXObject* x) {
            // The empty XObject is made at the first hit, so a document without PostScript
            // XObjects gains no new object. All hits share this one replacement.
            if (!empty)
                empty = std::make_unique<PDFXObject>(PDDocGetCosDoc(doc_));
            x->replaceInParents(empty->object());
            ++replaced;
        });
    });
    return replaced;
}

// Replaces the printer's marks among the page's XObjects by an empty one, except inspection marks.
// The result tells that no errors are recorded, not that a mark was found.
bool PDFTool::removeMarks(int32_t n) {
    if (!doc_)
        return false;
    hostFrame([&] {
        PageHolder page(doc_, n);
        PDFXObjSet xs(20);
        xs.readCategory(PDPageGetCosResources(page.get()));
        if (xs.count() > 0) {
            PDFXObject empty(PDDocGetCosDoc(doc_));
            for (int i = 0; i < xs.count(); ++i) {
                PDFXObject* x = xs.xobject(i);
                if (!pdfIsDictOrStream(x->object()))
                    continue;
                // Reset for every XObject, so the answer for one mark does not carry over to the
                // next.
                ASBool inspection = false;
                if (x->getMarkType(&inspection) != 0 && !inspection)
                    x->replaceInParents(empty.object());
            }
        }
    });
    return !hasErrors();
}

// Takes ownership of a set that must have been read before the resources were changed, and puts
// its objects back under their old names. True means something was really put back; a null set
// gives false.
bool PDFTool::restoreResources(int32_t n, std::unique_ptr<PDFObjSet> set) {
    if (!doc_ || !set)
        return false;
    NeedsSaveKept kept(doc_);
    bool any = false;
    hostFrame([&] {
        for (int i = 0; i < set->count(); ++i) {
            PDFResObj* obj = set->at(i);
            // The next step takes the first parent, which an object without parents does not have.
            if (obj->parents().empty())
                continue;
            CosObj current = CosDictGet(obj->parents().front(), obj->name());
            // Only the first parent is compared. If it still holds the recorded object, the entry
            // is taken as unchanged and skipped; otherwise the object goes back into all its
            // recorded parents.
            if (CosObjEqual(current, obj->object()))
                continue;
            obj->replaceInParents(obj->object());
            any = true;
        }
        if (any) {
            PageHolder page(doc_, n);
            PDPageNotifyContentsDidChangeEx(page.get(), false);
        }
    });
    return any;
}

int64_t PDFTool::getContentsSize(int32_t n, StreamBytes bytes) {
    if (!doc_)
        return 0;
    int64_t total = 0;
    DURING
    PageHolder page(doc_, n);
    CosObj contents = dictGet(page.obj(), "Contents");
    auto sizeOf = [&](CosObj s) -> int64_t {
        // Anything that is not a stream counts as 0, which covers a page without Contents and
        // stray array entries.
        if (CosObjGetType(s) != CosStream)
            return 0;
        return bytes == StreamBytes::Encoded ? CosStreamLength(s) : pdfStreamLength(s);
    };
    if (CosObjGetType(contents) == CosArray) {
        for (int i = 0; i < CosArrayLength(contents); ++i)
            total += sizeOf(CosArrayGet(contents, i));
    } else {
        total = sizeOf(contents);
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    END_HANDLER
    return total;
}

// Counts page by page with a new set each time, so an image used on three pages counts three
// times. Image masks are not counted.
int PDFTool::countImages(int32_t first, int32_t last, int* alternates) {
    if (alternates)
        *alternates = 0;
    int images = 0;
    eachPage(first, last, [&](const PageHolder& page) {
        PDFXObjSet xs(20);
        xs.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < xs.count(); ++i) {
            PDFXObject* x = xs.xobject(i);
            if (!pdfIsDictOrStream(x->object()) || !x->isImage() || x->isImageMask())
                continue;
            ++images;
            // Keys are counted, not images: one image with both Alternates and KRVS_ViewAlternate
            // adds 2.
            if (alternates)
                for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate", "Alternates"})
                    *alternates += dictKnown(x->object(), key) ? 1 : 0;
        }
    });
    return images;
}

int PDFTool::countReplacerForms(int32_t first, int32_t last) {
    int forms = 0;
    eachPage(first, last, [&](const PageHolder& page) {
        PDFXObjSet xs(20);
        xs.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < xs.count(); ++i) {
            char replacer[256];
            // Only the success of the call matters; the text it puts into the buffer is not used.
            // As with images, a form used on two pages counts twice.
            if (pdfIsDictOrStream(xs.at(i)->object()) &&
                xs.xobject(i)->getReplacer(replacer, sizeof replacer))
                ++forms;
        }
    });
    return forms;
}
