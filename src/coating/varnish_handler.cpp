// VarnishHandler: construction, the page's coating inks, the two layer trees, the page loops and
// the generation and removal of coating forms over pages.
#include "coating/varnish_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/doc_helpers.h"
#include "base/obj_list.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/pdf_gstate.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "graphics/obj_graphic.h"
#include "base/obj_rect.h"
#include "pdf/cos/content_scan.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/unwritten_run.h"
#include "pdf/fonts/font_encodings.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

namespace {

// Colour purposes that make an ink a coating ink.
constexpr int kVarnishPurposeCoating = 2;
constexpr int kVarnishPurposeBackground = 3;
// The name an ink that is both source and coating takes while its objects move into the
// coating: 25 characters no real ink carries.
constexpr const char* kVarnishSentinelInk = "KRVS_VarnishSourceInk_tmp";

// One match is enough, so an ink of some other type still counts when its purpose is coating or
// background. collectInks relies on this to recognise the page's coatings without outside help.
bool varnishIsCoatingInk(const SColor& ink) {
    return ink.getType() == kColorTransparent || ink.getType() == kColorDieline ||
           ink.getPurpose() == kVarnishPurposeCoating ||
           ink.getPurpose() == kVarnishPurposeBackground;
}

// A null or empty name means the whole page too. coatingBox answers false for these names, and the
// callers then pass no box to the page they build. Other names, such as TrimBox, count as a real
// limit.
bool varnishIsWholeBox(const char* box) {
    return !box || !*box || std::strcmp(box, "MediaBox") == 0 || std::strcmp(box, "CropBox") == 0;
}

// The resource categories a coating stream names its resources in.
constexpr const char* kVarnishCategories[] = {"ColorSpace", "ExtGState", "Font", "XObject",
                                              "Pattern",    "Shading",   "Properties"};

// False when the stream's names could not all be read.
bool varnishNamesOf(CosDoc doc, CosObj stream, std::set<std::string>& names) {
    // Names are added to the set, never cleared, so a caller can gather several streams into one
    // set by calling this in a loop.
    std::vector<char> data;
    // An object that is no stream names nothing and counts as read. A page without Contents
    // therefore gives true and an empty set, not a failure.
    if (CosObjGetType(stream) != CosStream)
        return true;
    // A false result may leave the set partly filled. Callers must then treat every resource as
    // possibly in use, because a name missing from the set proves nothing.
    return pdfReadStreamData(stream, data) && pdfContentNames(doc, data, names);
}

bool varnishStreamIs(CosObj stream, const char* text) {
    std::vector<char> data;
    // The length is tested before the data is decoded, so the page's large streams are not
    // unpacked just to be compared with two bytes. The stored length must be 2 as well, which a
    // compressed stream holding the same text does not meet.
    return CosObjGetType(stream) == CosStream && CosStreamLength(stream) == 2 &&
           pdfReadStreamData(stream, data) && data.size() == 2 &&
           std::memcmp(data.data(), text, 2) == 0;
}

} // namespace

// Takes a snapshot of the page's resource names before a coating is written, as strings such as
// "ColorSpace/CS0". The category is part of the key because the same name may stand in two
// categories. varnishDropUnnamedAdditions compares against this set.
std::set<std::string> varnishResourceKeys(CosObj page) {
    std::set<std::string> keys;
    // Only the Resources entry of the page itself is looked at, not an inherited one.
    CosObj resources = dictGet(page, "Resources");
    for (const char* category : kVarnishCategories)
        for (const PDFEntry& e : pdfEntries(dictGet(resources, category)))
            if (CosObjGetType(e.key) == CosName)
                keys.insert(std::string(category) + "/" + ASAtomGetString(CosNameValue(e.key)));
    return keys;
}

// Undoes resource entries that were added since the snapshot and that no content stream of the
// page uses. An entry goes only if it is missing from the snapshot and from the names read, so
// whatever the page had before stays, used or not.
void varnishDropUnnamedAdditions(CosDoc doc, CosObj page, const std::set<std::string>& before) {
    CosObj contents = dictGet(page, "Contents");
    std::set<std::string> named;
    if (CosObjGetType(contents) == CosArray) {
        // Enumerating an array hands over each element in the entry's key, not in its value, which
        // is why the stream is read from e.key.
        for (const PDFEntry& e : pdfEntries(contents))
            if (!varnishNamesOf(doc, e.key, named))
                return;
    } else if (!varnishNamesOf(doc, contents, named)) {
        // With unreadable content there is no telling which additions are in use, so nothing is
        // removed.
        return;
    }
    CosObj resources = dictGet(page, "Resources");
    for (const char* category : kVarnishCategories) {
        CosObj dict = dictGet(resources, category);
        if (CosObjGetType(dict) != CosDict)
            continue;
        const int left = pdfDictRemoveKeysIf(dict, [&](ASAtom key) {
            const std::string name = ASAtomGetString(key);
            // The two tests use different forms: the snapshot holds "Category/Name", while the
            // names read from content are bare. A name used by content therefore protects the
            // entry of that name in every category.
            return before.count(std::string(category) + "/" + name) == 0 && named.count(name) == 0;
        });
        // An emptied category goes only if the snapshot held no key of it. The character after '/'
        // in ASCII is '0', so all keys starting "Font/" sort between "Font/" and "Font0"; equal
        // lower bounds mean there were none. A category that was already there and empty leaves no
        // key and counts as none.
        if (left == 0 && before.lower_bound(std::string(category) + "/") ==
                             before.lower_bound(std::string(category) + "0"))
            pdfDictRemove(resources, category);
    }
}

// Gives the page resources of its own before a coating writes into them, and records under
// KRVS_Tools, Varnish, Shared what the page used until then. varnishShareAgain reads that record
// to go back once the last coating ink is gone.
CosObj varnishOwnResources(CosDoc doc, CosObj page, const OtherPages& others) {
    const CosObj before = dictGet(page, "Resources");
    const bool inherited = CosObjGetType(before) != CosDict;
    // The old resources are looked up before pdfPageOwnResources changes the page. Afterwards the
    // page's own entry would hide an inherited one, and there would be nothing left to record.
    const CosObj from = inherited ? pdfGetInheritedKey(page, ASAtomFromString("Resources")) : before;
    const CosObj own = pdfPageOwnResources(doc, page, others);
    // The page had its own resources already and kept the same object, so nothing was copied and
    // no record is made.
    if (!inherited && CosObjEqual(own, before))
        return own;
    CosObj tools = pdfToolsRecordMade(doc, page, {.indirect = true, .sizeHint = 1});
    CosObj record = pdfDictGetOrNewDict(doc, tools, atom("Varnish"), {.sizeHint = 2});
    CosObj shared = pdfDictGetOrNewDict(doc, record, atom("Shared"), {.sizeHint = 2});
    // The first record wins. On a later call the page's resources may already be a copy, and
    // recording that would lose the object the page really shared.
    if (!pdfDictKnown(shared, "Resources")) {
        // An inherited dictionary is noted only by the name Inherited, since going back means
        // removing the page's entry and letting the lookup through Parent work again. An indirect
        // one is noted by reference.
        if (inherited)
            pdfDictPut(shared, "Resources", CosNewName(doc, false, atom("Inherited")));
        else if (CosObjIsIndirect(before))
            pdfDictPut(shared, "Resources", before);
    }
    // Categories are recorded one by one because each may be an indirect object that other pages
    // name too. Direct ones belong to their resources dictionary alone and need no record. A
    // category recorded earlier keeps its first value.
    for (const PDFEntry& e : pdfEntries(from))
        if (CosObjGetType(e.value) == CosDict && CosObjIsIndirect(e.value) &&
            !CosDictKnown(shared, CosNameValue(e.key)))
            CosDictPut(shared, CosNameValue(e.key), e.value);
    // An empty Shared would make varnishDropTraces attempt a sharing that never existed. Without
    // the entry, it removes the whole Varnish record at once.
    if (pdfDictSize(shared) == 0)
        pdfDictRemove(record, "Shared");
    return own;
}

namespace {

// The last coating ink gone, the page shares again what its coating copied (the record's
// "Shared"), where its copies still hold just what they copied: each category, then the
// resources themselves (named again, or inherited again). True when all of it is shared again.
bool varnishShareAgain(CosObj page, CosObj shared, const OtherPages& others) {
    // The page must hold a direct Resources dictionary for anything to be given back. An indirect
    // one may be named elsewhere, so it is not altered here.
    CosObj resources = dictGet(page, "Resources");
    if (CosObjGetType(shared) != CosDict || CosObjGetType(resources) != CosDict ||
        CosObjIsIndirect(resources))
        return false;
    bool changed = false, all = true;
    for (const PDFEntry& e : pdfEntries(shared)) {
        // The resources as a whole are handled after the loop. By then the categories that match
        // are references to the shared objects again, which is the state to compare with the old
        // dictionary.
        if (CosNameValue(e.key) == atom("Resources"))
            continue;
        const CosObj mine = CosDictGet(resources, CosNameValue(e.key));
        // Only a direct copy whose entries equal the recorded object is swapped back for the
        // reference. If the page gained or lost an entry, such as a font added after the coating,
        // the copy stays and keeps that change.
        if (CosObjGetType(e.value) == CosDict && !CosObjIsIndirect(mine) &&
            pdfSameEntries(mine, e.value)) {
            CosDictPut(resources, CosNameValue(e.key), e.value);
            // A category that already is the recorded object takes neither branch: it is shared,
            // so it needs no change and does not spoil the result.
            changed = true;
        } else if (!CosObjEqual(mine, e.value)) {
            all = false;
        }
    }
    const CosObj top = dictGet(shared, "Resources");
    if (pdfNameIs(top, "Inherited")) {
        // The search starts at the parent because the page still has its own Resources, which a
        // search from the page would find first. Removing that entry brings the inherited
        // dictionary back into effect.
        const CosObj parent = dictGet(page, "Parent");
        all = pdfSameEntries(resources,
                                 pdfGetInheritedKey(parent, ASAtomFromString("Resources")));
        if (all)
            pdfDictRemove(page, "Resources");
    } else if (CosObjGetType(top) == CosDict) {
        // Here the verdict on the whole dictionary replaces the one gathered from the categories.
        // Without a recorded Resources entry, the verdict of the loop stands.
        all = pdfSameEntries(resources, top);
        if (all)
            pdfDictPut(page, "Resources", top);
    }
    // The reach keeps answers about which pages name which resources. A page that now points at
    // other objects must be reported, or later pages of the run would be judged by outdated
    // answers.
    if ((changed || all) && others.reach)
        others.reach->pageChanged(others.page);
    return all;
}

// After the ink's coating streams left the page: with no coating stream left, the q and Q
// streams the coating put round the page's content go (one stream left stands alone again);
// the resources that only the removed streams named leave the page's own resources; the ink
// leaves the page's coating record and its description, and what empties goes with it.
void varnishDropTraces(CosDoc doc, CosObj page, const char* ink,
                       const std::set<std::string>& removedNames, const OtherPages& others) {
    // The removed streams are already out of Contents when this runs, so the names collected here
    // are those still needed by the page and by coatings of other inks.
    CosObj contents = dictGet(page, "Contents");
    std::set<std::string> kept;
    bool readable = true;
    bool coated = false;
    if (CosObjGetType(contents) == CosArray) {
        for (const PDFEntry& e : pdfEntries(contents)) {
            // One labelled stream is enough to keep the q and Q pair, since a coating of another
            // ink still needs the page's graphics state restored before it paints.
            coated = coated || (CosObjGetType(e.key) == CosStream &&
                                dictKnown(e.key, VarnishHandler::kLabelKey));
            // The call stands before the && so that it runs for every stream, even after one could
            // not be read.
            readable = varnishNamesOf(doc, e.key, kept) && readable;
        }
        const ASTArraySize n = CosArrayLength(contents);
        // At least three streams are required, so there is something between the pair. With q,
        // page, Q the array shrinks to the page stream, which the next lines put directly into
        // Contents; a page of two content streams stays an array of two.
        if (!coated && n >= 3 && varnishStreamIs(CosArrayGet(contents, 0), "q\n") &&
            varnishStreamIs(CosArrayGet(contents, n - 1), "Q\n")) {
            // The last element goes first, while n - 1 is still its index. Removing element 0
            // first would shift the Q stream down by one.
            CosArrayRemoveNth(contents, n - 1);
            CosArrayRemoveNth(contents, 0);
            if (CosArrayLength(contents) == 1)
                pdfDictPut(page, "Contents", CosArrayGet(contents, 0));
        }
    } else {
        readable = varnishNamesOf(doc, contents, kept);
    }
    // A content whose names cannot all be read may name any resource: all stay.
    CosObj resources = dictGet(page, "Resources");
    for (const char* category : kVarnishCategories) {
        if (!readable)
            break;
        CosObj dict = dictGet(resources, category);
        if (CosObjGetType(dict) != CosDict)
            continue;
        const int left = pdfDictRemoveKeysIf(dict, [&](ASAtom key) {
            const std::string name = ASAtomGetString(key);
            // The entry must have been named by a removed stream and by no remaining one. Entries
            // that nothing names were not put in question by this removal, and they stay.
            return removedNames.count(name) > 0 && kept.count(name) == 0;
        });
        // A category object of the producer's (pgf names one empty ExtGState on every page) is
        // the page's still: dropped, a coating put back would name a new one of its own.
        if (left == 0 && !CosObjIsIndirect(dict))
            pdfDictRemove(resources, category);
    }
    CosObj tools = dictGet(page, "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict)
        return;
    CosObj record = dictGet(tools, "Varnish");
    CosObj inks = dictGet(record, "Inks");
    if (CosObjGetType(inks) == CosArray) {
        pdfArrayRemoveAll(inks, cosnames::newName(doc, ink));
        // With other coating inks still listed, the record and the sharing information stay as
        // they are, because those coatings go on using the page's copied resources.
        if (CosArrayLength(inks) == 0) {
            // Another page of the removal may still hold the shared resources' own coating:
            // the record waits for the removal's end (varnishSettleShared).
            const CosObj shared = dictGet(record, "Shared");
            // Without a Shared entry there is nothing to give back, so the record can go at once.
            // Otherwise it goes only if everything was shared again.
            if (CosObjGetType(shared) != CosDict || varnishShareAgain(page, shared, others)) {
                pdfDictRemove(tools, "Varnish");
            } else {
                // Taking out Inks and Version but leaving Shared is the mark of a waiting record.
                // varnishSettleShared recognises it by the missing Inks entry.
                pdfDictRemove(record, "Inks");
                pdfDictRemove(record, "Version");
            }
            CosObj cd = dictGet(tools, "CD");
            if (CosObjGetType(cd) == CosDict) {
                CosDictRemove(cd, atom(ink));
                if (pdfDictSize(cd) == 0)
                    pdfDictRemove(tools, "CD");
            }
        }
    }
    if (pdfDictSize(tools) == 0)
        pdfDictRemove(page, "KRVS_Tools");
}

// A page whose coating record waits (its inks gone, what it shared kept): shared again where
// its copies now hold what they copied, the record gone either way.
void varnishSettleShared(PDDoc doc, int32_t index, PageReach* reach) {
    // Called for each page of a range after the run, when all pages of the removal have had their
    // turn. The second attempt can succeed where the first did not, as the shared objects may have
    // lost their own coating entries meanwhile.
    PageHolder holder(doc, index);
    const CosObj page = holder.obj();
    CosObj tools = dictGet(page, "KRVS_Tools");
    const CosObj record = dictGet(tools, "Varnish");
    // A record that still lists inks belongs to a page that is still coated and must not be
    // touched.
    if (CosObjGetType(record) != CosDict || pdfDictKnown(record, "Inks"))
        return;
    varnishShareAgain(page, dictGet(record, "Shared"), {.reach = reach, .doc = doc, .page = index});
    pdfDictRemove(tools, "Varnish");
    if (pdfDictSize(tools) == 0)
        pdfDictRemove(page, "KRVS_Tools");
}

// One entry of a page's resource category (ColorSpace, ExtGState, ...).
struct VarnishResourceEntry {
    std::string category;
    CosObj key;
    CosObj value;
};

// Lists the page's resource entries with their values, so that they can outlast a rewrite of the
// page content that drops the ones it does not see in use. varnishRestoreResources is the
// counterpart.
std::vector<VarnishResourceEntry> varnishResourceEntries(CosObj page) {
    std::vector<VarnishResourceEntry> out;
    CosObj resources = dictGet(page, "Resources");
    for (const char* category : {"ColorSpace", "ExtGState", "Font", "XObject", "Pattern",
                                 "Shading", "Properties"}) {
        CosObj dict = dictGet(resources, category);
        for (const PDFEntry& e : pdfEntries(dict))
            out.push_back({category, e.key, e.value});
    }
    return out;
}

// Puts back every entry the page's resources lack now.
void varnishRestoreResources(CosDoc doc, CosObj page, const std::vector<VarnishResourceEntry>& kept) {
    // An empty list returns before pdfPageResources is called, so that a page with nothing to put
    // back is left alone.
    if (kept.empty())
        return;
    CosObj resources = pdfPageResources(doc, page);
    for (const VarnishResourceEntry& e : kept) {
        CosObj dict = dictGet(resources, e.category.c_str());
        // The rewrite may have dropped a whole category once it was empty, so the dictionary is
        // made again when needed.
        if (CosObjGetType(dict) != CosDict) {
            dict = CosNewDict(doc, false, 4);
            pdfDictPut(resources, e.category.c_str(), dict);
        }
        // An entry present now wins over the kept one, because the rewritten content may already
        // refer to it.
        if (!CosDictKnown(dict, CosNameValue(e.key)))
            CosDictPut(dict, CosNameValue(e.key), e.value);
    }
}

} // namespace

// Converts a tint to 16.16 fixed point, rounding halves away from zero: 1.0 gives 65536, 0.5 gives
// 32768 and -0.25 gives -16384.
int32_t varnishFixedTint(double tint) {
    // The clamp keeps the cast in range. The largest product is 32767 * 65536 = 2147418112, just
    // under the 32-bit limit of 2147483647, and the added 0.5 does not cross it.
    const double v = std::clamp(tint, -32767.0, 32767.0) * 65536.0;
    return int32_t(v < 0 ? v - 0.5 : v + 0.5);
}

VarnishHandler::VarnishHandler(PDFTool* tool, int32_t pageIndex, const SColTable* knownInks)
    : tool_(tool), pageIndex_(pageIndex), inks_(std::make_unique<SColTable>(5)) {
    reserveContentBuffer(0xA00000);
    initFontEncodings();
    // Without the right to modify, the handler is still built but its ink table stays empty. The
    // constructor cannot return a failure, so the message is the caller's only sign, and later
    // calls check the permission again.
    if (!mayModify()) {
        reportProtected();
        return;
    }
    collectInks(knownInks);
}

VarnishHandler::~VarnishHandler() {
    releasePages();
    Object::Release(clipList_);
}

bool VarnishHandler::mayModify() {
    return tool_ && tool_->getPDDoc() && tool_->checkPermissions({.modify = true});
}

void VarnishHandler::reportProtected() {
    if (tool_ && tool_->getInfo())
        tool_->getInfo()->addMessage(kInfoError, 224, nullptr, kInfoMergeEqual);
}

// Fills inks_ with the coating inks that occur on this page. An ink counts by its own type or
// purpose, or because knownInks lists its name. If the page's inks cannot be determined, the table
// stays as it was.
int32_t VarnishHandler::collectInks(const SColTable* knownInks) {
    SColTable used(20);
    if (!tool_->fillColorTable(&used, pageIndex_, pageIndex_, InkOutput::Own) ||
        !tool_->adaptInks(&used, pageIndex_, pageIndex_))
        return inks_->getCount();
    for (int i = 0; i < used.getCount(); ++i) {
        SColor* ink = used.at(i);
        if (!ink || !ink->getName())
            continue;
        if (!varnishIsCoatingInk(*ink)) {
            // From here on ink is the entry of knownInks, not the one read from the page, so the
            // known ink's definition is what gets copied. Without such a table, as for the
            // handlers runPages builds, an ordinary ink is skipped.
            ink = knownInks ? knownInks->find(ink->getName()) : nullptr;
            if (!ink)
                continue;
        }
        if (!inks_->contains(ink->getName()))
            inks_->add(ink, SColTable::InkEntry::Copied);
    }
    return inks_->getCount();
}

int32_t VarnishHandler::coatingLayerCount() const {
    return coatingPage_ && coatingPage_->root() ? coatingPage_->root()->count() : 0;
}

// Parses the page once and splits it into two trees: objectPage_ for the printed objects and
// coatingPage_ for layers of coating inks. Repeated calls return early when both exist. True does
// not promise a coating tree, because a page without coating inks gets none.
bool VarnishHandler::preparePages() {
    if (!mayModify()) {
        reportProtected();
        return false;
    }
    const bool hadObjectPage = objectPage_ != nullptr;
    const bool hadCoatingPage = coatingPage_ != nullptr;
    AnyInfo* info = tool_->getInfo();
    if (!objectPage_) {
        // Reading the page merges its forms' resources into the page's: a page that inherits
        // them takes its own first, so that the merge reaches no other page.
        ASErrorCode error = 0;
        const bool owned = pdfTry(
            [&] {
                PageHolder holder(tool_->getPDDoc(), pageIndex_);
                const CosObj inherited =
                    pdfGetInheritedKey(holder.obj(), ASAtomFromString("Resources"));
                // Only a page that has no Resources entry but inherits a dictionary is treated
                // here. A page with its own entry, shared or not, is left to the steps that write.
                if (!dictKnown(holder.obj(), "Resources") && CosObjGetType(inherited) == CosDict)
                    varnishOwnResources(tool_->getCosDoc(), holder.obj(),
                                        {.reach = tool_->pageReach(),
                                         .doc = tool_->getPDDoc(),
                                         .page = pageIndex_});
            },
            &error);
        if (!owned) {
            tool_->reportPDFLibError(error);
            return false;
        }
        const std::string temp = tool_->getTempFolder().osPath();
        objectPage_ =
            new Page(tool_->getPDDoc(), pageIndex_, info, temp.empty() ? nullptr : temp.c_str(),
                     nullptr, Page::Thumbs::Kept, ObjText::Glyphs::Loaded, Page::Contents::Parsed,
                     Page::Shapes::AsDrawn, 2);
        // The errors of the whole info count, not just new ones. Both trees are released, so that
        // a later call starts from the beginning instead of finding half a state.
        if ((info && info->hasErrors()) || !objectPage_->root()) {
            releasePages();
            return false;
        }
    }
    // With no coating ink known, no layer could move, so the object tree is complete as parsed and
    // the second page is spared.
    if ((hadObjectPage && hadCoatingPage) || inks_->getCount() == 0)
        return true;
    const bool madeCoatingPage = !coatingPage_;
    if (madeCoatingPage) {
        const std::string temp = tool_->getTempFolder().osPath();
        coatingPage_ =
            new Page(tool_->getPDDoc(), pageIndex_, info, temp.empty() ? nullptr : temp.c_str(),
                     nullptr, Page::Thumbs::Kept, ObjText::Glyphs::Skipped, Page::Contents::Unread,
                     Page::Shapes::AsDrawn, 2);
        // The content was left unread, so the page may have no tree yet. An empty group is set,
        // since the loop below and the callers that append layers need a root.
        if (!coatingPage_->root()) {
            ObjRef<LayerGroup> group = ObjRef<LayerGroup>::adopt(new LayerGroup());
            coatingPage_->setRoot(group.get());
        }
    }
    LayerGroup* objects = objectPage_->root();
    LayerGroup* coats = coatingPage_->root();
    // Walks from the last layer to the first and inserts each match at the front, which keeps the
    // order. Of layers 1, 2, 3 with 1 and 3 in coating inks, 3 is inserted first and 1 then goes
    // before it, giving 1, 3.
    for (Layer* l = objects->last(); l;) {
        // The neighbour is fetched before the layer is removed, because afterwards the layer's
        // links no longer lead through this group.
        Layer* below = l->prev();
        const ASAtom ink = l->singleColorant();
        const char* name = ink != ASAtomNull ? ASAtomGetString(ink) : nullptr;
        if (name && inks_->contains(name)) {
            // This reference keeps the layer alive between its removal from one group and its
            // insertion in the other. Without it the removal could drop the last reference.
            ObjRef<Layer> keep = ObjRef<Layer>::retain(l);
            objects->remove(l);
            // Only a coating tree built in this call takes the layer. If one existed before, the
            // layer is just taken out of the object tree, so it is not entered a second time.
            if (madeCoatingPage)
                coats->insert(l, coats->first());
        }
        l = below;
    }
    return true;
}

// The pointers are cleared after the release because preparePages and the destructor test or
// release them again. A dangling pointer would be taken for a parsed page.
void VarnishHandler::releasePages() {
    Object::Release(objectPage_);
    objectPage_ = nullptr;
    Object::Release(coatingPage_);
    coatingPage_ = nullptr;
}

void VarnishHandler::setClipBox(const char* boxName) {
    // Unlike varnishIsWholeBox, this treats only a null name and MediaBox as no clipping; CropBox
    // gets a clip outline of its own.
    const bool none = !boxName || std::strcmp(boxName, "MediaBox") == 0;
    // The list is kept while the same box is asked for again, and dropped when the name changes or
    // no clipping is wanted.
    if (clipList_ && (none || clipBoxName_ != boxName)) {
        clipBoxName_.clear();
        Object::Release(clipList_);
        clipList_ = nullptr;
    }
    if (none || clipList_)
        return;
    double box[4];
    tool_->getPageBox(pageIndex_, boxName, box);
    const double k = kMicrometresPerPoint;
    // A page box may name any two opposite corners, so they are sorted first. The outline is in
    // micrometres, while the box comes in points: one point is about 352.8 micrometres.
    ObjRect r(std::min(box[0], box[2]) * k, std::min(box[1], box[3]) * k,
              std::max(box[0], box[2]) * k, std::max(box[1], box[3]) * k);
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(new ObjGraphic(r));
    outline->updateBounds();
    clipBoxName_ = boxName;
    clipList_ = new ObjList();
    clipList_->Add(outline.get());
}

// Gives the named box in points with sorted corners, grown by width on every side. A box of 0 0
// 100 200 with width 3 becomes -3 -3 103 203; a negative width shrinks it. False means that no box
// applies.
bool VarnishHandler::coatingBox(const char* boxName, double width, double box[4]) {
    if (varnishIsWholeBox(boxName))
        return false;
    if (!tool_->getPageBox(pageIndex_, boxName, box))
        return false;
    const double x0 = std::min(box[0], box[2]), y0 = std::min(box[1], box[3]);
    const double x1 = std::max(box[0], box[2]), y1 = std::max(box[1], box[3]);
    box[0] = x0 - width;
    box[1] = y0 - width;
    box[2] = x1 + width;
    box[3] = y1 + width;
    return true;
}

// Builds the outline of the box spread by width with rounded corners, in micrometres. An empty
// result is no error: createCoating then falls back to the plain rectangle from coatingBox.
ObjRef<ObjGraphic> VarnishHandler::roundSpreadBox(const char* boxName, double width) {
    const double w = width * kMicrometresPerPoint;
    double box[4];
    // Spreads of 10 micrometres or less, and all negative widths, get no round outline; 0.02
    // points is about 7 micrometres, for example. The box is fetched with width 0 because the
    // offset below does the growing, and growing it here as well would count the spread twice.
    if (w <= 10 || !coatingBox(boxName, 0, box))
        return {};
    const double k = kMicrometresPerPoint;
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(
        new ObjGraphic(ObjRect(box[0] * k, box[1] * k, box[2] * k, box[3] * k)));
    outline->updateBounds();
    const double miter = 5.0;
    ObjGraphic* grown = nullptr;
    const int code = outline->offset(ObjMask::kJoinRound, ObjMask::kOffsetGrow, &w, &w, &miter,
                                     {.force = true, .sourceItems = ItemCopy::Cloned}, &grown);
    // The offset may fail and still have handed over an object, so that is released before giving
    // up.
    if (code != 0 || !grown) {
        Object::Release(grown);
        return {};
    }
    grown->updateBounds();
    return ObjRef<ObjGraphic>::adopt(grown);
}

void VarnishHandler::fillCropBox(double* cropBox) {
    if (cropBox)
        tool_->getPageBox(pageIndex_, "CropBox", cropBox);
}

// Returns a new object that the caller owns, or null when the ink is missing or has no colour
// space. The tint is in the form varnishFixedTint gives, where 65536 is full tint.
LayerColor* VarnishHandler::inkColor(SColor* ink, int32_t fixedTint) {
    PDFCSpace* space = ink ? ink->getColorSpace() : nullptr;
    if (!space)
        return nullptr;
    const ASFixed value = fixedTint;
    return new LayerColor(*space, &value, ASAtomNull, ASAtomNull, CosNewNull());
}

// A coating over damaged content would be saved with content that no reader takes as it is
// (even the whole-page form, which reads nothing of the page): the page is refused instead.
bool VarnishHandler::contentsRead() {
    return PageContentsRead::checkPages(tool_->getPDDoc(), pageIndex_, pageIndex_, tool_->getInfo(),
                                        PageContentsRead::Misfits::Warn);
}

void VarnishHandler::addInk(SColor* ink) {
    if (ink && ink->getName() && !inks_->contains(ink->getName()))
        inks_->add(ink, SColTable::InkEntry::Copied);
}

// --- page loops ---

template <typename PageRun>
int32_t VarnishHandler::runPages(int32_t first, int32_t last, int32_t mode, AnyProgress* progress,
                                 AnyAbort* abort, double* cropBox, OwnPage ownPage, PageRun&& run) {
    // Shared loop of the page operations. It settles the range, runs the step on a handler for
    // each page, adds up the results and stops early on an error or an abort. The sum then covers
    // the pages done so far, which stay changed.
    if (!tool_ || !tool_->getPDDoc())
        return 0;
    int step = 1, from = first, to = last;
    resolvePageRange(tool_->numPages(), pageIndex_, mode, &from, &to, &step, first, last);
    if (to < from)
        return 0;
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    AnyInfo* info = tool_->getInfo();
    // Each page asks whether other pages name its resources: one reading of the pages answers
    // them all, told of every page the run worked on.
    PageReachRun reach(*tool_);
    int32_t total = 0;
    for (int32_t p = from; p <= to; p += step) {
        // This handler's own page is worked on by the handler itself, so that its trees and ink
        // table follow the change. With OwnPage::FreshHandler even that page gets a new handler,
        // and this one keeps its earlier state.
        if (p == pageIndex_ && ownPage == OwnPage::ThisHandler) {
            total += run(*this, cropBox);
        } else {
            ObjRef<VarnishHandler> other =
                ObjRef<VarnishHandler>::adopt(new VarnishHandler(tool_, p, nullptr));
            // Building the handler reads the page's inks and may report an error of its own, so
            // the check comes before the page is changed.
            if (info && info->hasErrors())
                break;
            // The caller's crop box is filled from this handler's own page only. For other pages
            // null is passed, which fillCropBox accepts, so the result does not depend on the page
            // that came last.
            total += run(*other, p == pageIndex_ ? cropBox : nullptr);
        }
        reach.pageDone(p);
        if (progress)
            progress->setProgress(begin + int32_t(int64_t(end - begin) * (p - from + 1) /
                                                  (to - from + 1)));
        if ((info && info->hasErrors()) || (abort && abort->isAborted()))
            break;
    }
    return total;
}

template <typename LoopRun>
int32_t VarnishHandler::runRange(const PageRange& range, AnyProgress* progress, AnyAbort* abort,
                                 LoopRun&& loop) {
    // The pages whose coating records wait are settled once the whole range is done.
    struct Settled {
        PDFTool* tool;
        const PageRange& range;
        // The destructor does the settling so that it happens on each way out, including the
        // direct return for a single interval and a stop after an error. It runs after the return
        // value is computed and has no effect on it.
        ~Settled() {
            if (!tool || !tool->getPDDoc())
                return;
            pdfTry([&] {
                for (int32_t k = 0; k < range.count(); ++k)
                    varnishSettleShared(tool->getPDDoc(), range.pageAt(k), tool->pageReach());
            });
        }
    } settled{tool_, range};
    // A range with at most one interval goes straight through with its own mode. Several intervals
    // are run one after the other as explicit page lists.
    if (range.intervalCount() < 2)
        return loop(range.first(), range.last(), range.mode());
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    const int64_t all = std::max<int32_t>(1, range.count());
    AnyInfo* info = tool_ ? tool_->getInfo() : nullptr;
    int64_t done = 0;
    int32_t total = 0;
    for (int32_t i = 0; i < range.intervalCount(); ++i) {
        const int32_t a = range.intervalStart(i), b = range.intervalEnd(i);
        const int64_t length = std::max(0, b - a + 1);
        if (progress) {
            // Each interval gets a share of the progress span in proportion to its pages. With 0
            // to 100 and intervals of 3 and 1 pages, the first runs from 0 to 75 and the second
            // from 75 to 100. runPages reads these limits when it starts.
            progress->spanBegin = begin + int32_t((end - begin) * done / all);
            progress->spanEnd = begin + int32_t((end - begin) * (done + length) / all);
        }
        total += loop(a, b, PageRange::kPageList);
        done += length;
        if ((info && info->hasErrors()) || (abort && abort->isAborted()))
            break;
    }
    // The progress object belongs to the caller, so its original span is put back, also when the
    // loop was stopped early.
    if (progress) {
        progress->spanBegin = begin;
        progress->spanEnd = end;
    }
    return total;
}

int32_t VarnishHandler::createCoatingRange(const PageRange& range, const CoatingParams& params,
                                           AnyProgress* progress, AnyAbort* abort,
                                           Existing existing, double* cropBox) {
    return runRange(range, progress, abort, [&](int32_t a, int32_t b, int32_t mode) {
        return createCoatingPages(a, b, mode, params, progress, abort, existing, cropBox);
    });
}

int32_t VarnishHandler::createCoatingPages(int32_t first, int32_t last, int32_t mode,
                                           const CoatingParams& params, AnyProgress* progress,
                                           AnyAbort* abort, Existing existing, double* cropBox) {
    // A run that takes out each page's coating of its ink and writes it again has written
    // nothing when every page it came to reads as before: it is put back, and no form counts.
    std::optional<UnwrittenRun> unwritten;
    PDDoc doc = tool_ ? tool_->getPDDoc() : nullptr;
    // The comparison with the earlier state is set up before the first page is touched. Without
    // Existing::Removed nothing is taken out, and the number of forms made is returned as it is.
    if (existing == Existing::Removed && doc) {
        unwritten.emplace(doc);
        UnwrittenRun::judgedByValue(doc);
    }
    // A run that finds no coating of its ink to take out and makes none has made nothing,
    // though it entered the ink's space in the pages' resources on the way.
    bool replacing = false;
    const int32_t made = runPages(first, last, mode, progress, abort, cropBox, OwnPage::ThisHandler,
                                  [&](VarnishHandler& h, double* box) {
                                      // This is asked before createCoating runs, because a
                                      // successful run adds the ink to the handler's table and the
                                      // question would then be answered with yes every time.
                                      replacing =
                                          replacing || (params.ink && params.ink->getName() &&
                                                        h.inks_->contains(params.ink->getName()));
                                      return h.createCoating(params, existing, box);
                                  });
    if (unwritten && made == 0 && !replacing)
        UnwrittenRun::madeNothingOver(doc);
    // When the run turns out to have changed nothing, 0 is returned even though forms were made on
    // the way.
    return !unwritten || UnwrittenRun::writing(doc) ? made : 0;
}

// Writes one coating for this page and returns the number of layers written. The old coating goes
// first, then the trees are prepared, the new page is built and written, and its layers join
// coatingPage_. A result of 0 covers refusal, failure and a coating without any layer.
int32_t VarnishHandler::createCoating(const CoatingParams& params, Existing existing,
                                      double* cropBox) {
    SColor* ink = params.ink;
    if (!ink || !ink->getName() || !tool_ || !tool_->getPDDoc())
        return 0;
    if (!contentsRead()) {
        fillCropBox(cropBox);
        return 0;
    }
    const int32_t tint = varnishFixedTint(params.tint);
    const bool replacing = existing == Existing::Removed && inks_->contains(ink->getName());
    // The removal precedes preparePages, so a page parsed below no longer contains the old
    // coating. The ink is kept, because it is about to be used again, and the crop box is left to
    // the end of this method.
    if (replacing)
        removeCoating(ink, CoatingInk::Kept, nullptr);
    double box[4];
    const bool hasBox = coatingBox(params.boxName, params.width, box);
    // K is the knockout flag of a PDF transparency group. Left set, each object would be
    // composited with the group's initial backdrop instead of the objects beneath it, which does
    // not suit a coating laid over the page.
    tool_->removePageGroupKey(pageIndex_, "K");
    const bool fullPage = params.kinds == kKindFullPage;
    // A whole page spread with round joins has round corners, as every spread outline with
    // round joins has; mitred, or shrunk, it is the box grown or shrunk with square corners.
    ObjRef<ObjGraphic> roundBox;
    if (fullPage && hasBox && params.roundJoin)
        roundBox = roundSpreadBox(params.boxName, params.width);
    // The whole-page form needs no parsed page, but its content names the ink's space too.
    if ((!fullPage && !preparePages()) || !registerColorSpace(ink)) {
        fillCropBox(cropBox);
        return 0;
    }
    ObjRef<LayerColor> coat = ObjRef<LayerColor>::adopt(inkColor(ink, tint));
    ObjRef<LayerColor> knockOut;
    // A knock-out is the same ink at tint 0. For a coating that has tint 0 itself the two would be
    // the same, so none is passed.
    if (tint != 0)
        knockOut = ObjRef<LayerColor>::adopt(inkColor(ink, 0));
    AnyInfo* info = tool_->getInfo();
    const bool hadErrors = info && info->hasErrors();
    const std::string temp = tool_->getTempFolder().osPath();
    // The limits are passed as whole ten-thousandths: 0.25 becomes 2500. Rounding is used because
    // a product that falls a hair short of a whole number would lose one when truncated.
    const int64_t lo = int64_t(std::llround(params.lower * 10000));
    const int64_t hi = int64_t(std::llround(params.upper * 10000));
    ObjRef<Page> made = ObjRef<Page>::adopt(
        new Page(tool_->getPDDoc(), pageIndex_, info, temp.empty() ? nullptr : temp.c_str(),
                 fullPage ? nullptr : objectPage_, coat.get(), knockOut.get(), params.kinds,
                 hasBox && !roundBox ? box : nullptr, params.width, params.roundJoin ? 0 : 1,
                 params.filter, lo, hi));
    // With a round outline the page was built without a box, and the limit is applied here as a
    // clip list instead. All layers share the one list.
    if (roundBox && made->root()) {
        ObjRef<ObjList> clips = ObjRef<ObjList>::adopt(new ObjList());
        clips->Add(roundBox.get());
        for (Layer* l = made->root()->first(); l; l = l->next())
            l->setClipList(clips.get());
    }
    int32_t result = 0;
    bool ok = false;
    // An error that was on record before the page was built does not stop the writing; only one
    // that is new does.
    if (!(info && info->hasErrors() && !hadErrors) && made->root()) {
        ok = writeOverprinting(made.get(), ink, &result);
    }
    if (ok && made->root() && made->root()->count() > 0) {
        if (!coatingPage_) {
            // Without a coating tree, the finished page becomes it, and release hands over
            // ownership so that the ObjRef does not free it. Otherwise the layers are moved to the
            // end of the existing tree, above the earlier coatings.
            coatingPage_ = made.release();
        } else {
            LayerGroup* from = made->root();
            LayerGroup* to = coatingPage_->root();
            // The loop ends because each pass takes the first layer out of the source group. The
            // extra reference keeps the layer alive while it belongs to neither group.
            while (Layer* l = from->first()) {
                ObjRef<Layer> keep = ObjRef<Layer>::retain(l);
                from->remove(l);
                to->append(l);
            }
        }
    }
    // The ink is entered even if the coating had no layers, since writeOverprinting counts that as
    // success. After a failure the table stays as it was.
    if (ok)
        addInk(ink);
    fillCropBox(cropBox);
    return result;
}

// --- coating from an ink ---

int32_t VarnishHandler::createCoatingFromInkRange(const PageRange& range, SColor* ink,
                                                  const char* boxName, const char* sourceInk,
                                                  AnyProgress* progress, AnyAbort* abort,
                                                  InkTints tints, double* cropBox) {
    return runRange(range, progress, abort, [&](int32_t a, int32_t b, int32_t mode) {
        return createCoatingFromInkPages(a, b, mode, ink, boxName, sourceInk, progress, abort,
                                         tints, cropBox);
    });
}

int32_t VarnishHandler::createCoatingFromInkPages(int32_t first, int32_t last, int32_t mode,
                                                  SColor* ink, const char* boxName,
                                                  const char* sourceInk, AnyProgress* progress,
                                                  AnyAbort* abort, InkTints tints,
                                                  double* cropBox) {
    if (!ink || !ink->getName() || !sourceInk || !*sourceInk || !tool_ || !tool_->getPDDoc())
        return 0;
    std::unique_ptr<SColor> sentinel;
    // An ink may be the source and the coating at once. The source objects then need another name
    // for the time being, or the removal of the old coating and of the source objects could not be
    // told apart from the new coating.
    if (std::strcmp(ink->getName(), sourceInk) == 0) {
        sentinel = ink->clone();
        sentinel->setName(kVarnishSentinelInk);
    }
    // The colour space is made once before the loop; createCoatingFromInk later dereferences it
    // when it builds the page.
    if (!ink->makeColorSpace(tool_->getCosDoc()))
        return 0;
    AnyInfo* info = tool_->getInfo();
    // A fresh handler is used even for the current page. The source ink may be renamed page by
    // page, and a tree this handler parsed earlier would still carry the old name.
    return runPages(first, last, mode, progress, abort, cropBox, OwnPage::FreshHandler,
                    [&](VarnishHandler& h, double* box) {
                        const int32_t p = h.pageIndex();
                        const char* source = sourceInk;
                        if (sentinel) {
                            const char* from[1] = {sourceInk};
                            const char* to[1] = {kVarnishSentinelInk};
                            // The rename comes before the handler parses the page, which happens
                            // in preparePages. If it fails, this page counts 0 and the loop goes
                            // on with the next.
                            if (!tool_->mapSpotNames(1, from, to, p, p))
                                return 0;
                            source = kVarnishSentinelInk;
                        }
                        const int32_t n = h.createCoatingFromInk(ink, boxName, source, tints, box);
                        if (sentinel) {
                            if (info && info->hasErrors()) {
                                // No page keeps objects painted in the stand-in name.
                                const char* from[1] = {kVarnishSentinelInk};
                                const char* to[1] = {sourceInk};
                                tool_->mapSpotNames(1, from, to, p, p);
                            } else {
                                // This takes the source objects off the page under their temporary
                                // name, while the new coating keeps the real one. With no stream
                                // labelled in the temporary name, removeCoating renames them to
                                // None and filters the page content, setting the labelled coating
                                // streams aside meanwhile.
                                h.removeCoating(sentinel.get(), CoatingInk::Kept, nullptr);
                            }
                        }
                        return n;
                    });
}

int32_t VarnishHandler::createCoatingFromInk(SColor* ink, const char* boxName,
                                             const char* sourceInk, InkTints tints,
                                             double* cropBox) {
    if (!ink || !ink->getName() || !sourceInk || !tool_ || !tool_->getPDDoc())
        return 0;
    if (!contentsRead()) {
        fillCropBox(cropBox);
        return 0;
    }
    // The source ink must not count as a coating here. preparePages would otherwise move its
    // layers out of objectPage_, and the new page would find no source objects to build from.
    inks_->remove(sourceInk);
    // The old coating of the target ink is taken out before the page is parsed, so that it does
    // not mix with the new one.
    if (inks_->contains(ink->getName()))
        removeCoating(ink, CoatingInk::Kept, nullptr);
    double box[4];
    const bool hasBox = coatingBox(boxName, 0, box);
    tool_->removePageGroupKey(pageIndex_, "K");
    if (!preparePages() || !registerColorSpace(ink)) {
        fillCropBox(cropBox);
        return 0;
    }
    AnyInfo* info = tool_->getInfo();
    const bool hadErrors = info && info->hasErrors();
    const std::string temp = tool_->getTempFolder().osPath();
    ObjRef<Page> made = ObjRef<Page>::adopt(new Page(
        tool_->getPDDoc(), pageIndex_, info, temp.empty() ? nullptr : temp.c_str(), objectPage_,
        *ink->getColorSpace(), sourceInk, hasBox ? box : nullptr,
        tints == InkTints::Inverted ? Page::Background::FullTint : Page::Background::Omitted));
    int32_t result = 0;
    bool ok = false;
    if (!(info && info->hasErrors() && !hadErrors) && made->root()) {
        ok = writeOverprinting(made.get(), ink, &result);
    }
    // The root needs no further check, because ok is set only in the branch that found one.
    if (ok && made->root()->count() > 0) {
        if (!coatingPage_) {
            coatingPage_ = made.release();
        } else {
            LayerGroup* from = made->root();
            while (Layer* l = from->first()) {
                ObjRef<Layer> keep = ObjRef<Layer>::retain(l);
                from->remove(l);
                coatingPage_->root()->append(l);
            }
        }
    }
    if (ok)
        addInk(ink);
    fillCropBox(cropBox);
    return result;
}

// --- removal ---

int32_t VarnishHandler::removeCoatingRange(const PageRange& range, SColor* ink,
                                           AnyProgress* progress, AnyAbort* abort,
                                           double* cropBox) {
    return runRange(range, progress, abort, [&](int32_t a, int32_t b, int32_t mode) {
        return removeCoatingPages(a, b, ink, progress, abort, mode, cropBox);
    });
}

int32_t VarnishHandler::removeCoatingPages(int32_t first, int32_t last, SColor* ink,
                                           AnyProgress* progress, AnyAbort* abort, int32_t mode,
                                           double* cropBox) {
    return runPages(first, last, mode, progress, abort, cropBox, OwnPage::ThisHandler,
                    [&](VarnishHandler& h, double* box) {
                        return h.removeCoating(ink, CoatingInk::Removed, box);
                    });
}

// Works in two ways. Streams labelled with the ink are taken out of Contents and counted. If there
// are none, objects in the ink are part of the ordinary content; they are renamed to None and
// filtered out, and the count is what the filter returns.
int32_t VarnishHandler::removeCoating(SColor* ink, CoatingInk inkUse, double* cropBox) {
    const bool removeInk = inkUse == CoatingInk::Removed;
    if (!ink || !ink->getName())
        return 0;
    if (!mayModify()) {
        reportProtected();
        return 0;
    }
    // The name is copied, so it stays valid for the later comparisons whatever the calls below do
    // to the ink object.
    const std::string name = ink->getName();
    int32_t count = 0;
    DURING
    CosDoc cos = tool_->getCosDoc();
    PageHolder page(tool_->getPDDoc(), pageIndex_);
    CosObj contents = dictGet(page.obj(), "Contents");
    std::set<std::string> removedNames;
    if (CosObjGetType(contents) == CosArray) {
        // The index moves on only when the stream stays. After a removal the next stream has taken
        // the same place, and stepping on would skip it.
        for (ASTArraySize i = 0; i < CosArrayLength(contents);) {
            CosObj s = CosArrayGet(contents, i);
            CosObj label = CosObjGetType(s) == CosStream ? dictGet(s, kLabelKey) : CosNewNull();
            if (CosObjGetType(label) == CosName) {
                if (cosnames::atomIs(CosNameValue(label), name.c_str())) {
                    // The names are read before the stream leaves the array, since
                    // varnishDropTraces needs them to tell which resources only this coating used.
                    varnishNamesOf(cos, s, removedNames);
                    CosArrayRemoveNth(contents, i);
                    ++count;
                    continue;
                }
            } else if (CosObjGetType(label) == CosArray) {
                // A stream may serve several inks and then carries an array of names. Only this
                // ink's name is taken out, counting down so that removals do not disturb the
                // remaining indices. The stream stays and is not counted.
                for (ASTArraySize j = CosArrayLength(label); j-- > 0;) {
                    CosObj e = CosArrayGet(label, j);
                    if (CosObjGetType(e) == CosName &&
                        cosnames::atomIs(CosNameValue(e), name.c_str()))
                        CosArrayRemoveNth(label, j);
                }
                // A label of two names that loses one becomes a plain name again: [A B] without A
                // turns into B. Later removals then recognise the stream as belonging to one ink.
                if (CosArrayLength(label) == 1)
                    pdfDictPut(s, kLabelKey, CosArrayGet(label, 0));
            }
            ++i;
        }
    }
    // The traces go before the ink is renamed away, while the record still names it.
    if (count > 0)
        varnishDropTraces(
            cos, page.obj(), name.c_str(), removedNames,
            {.reach = tool_->pageReach(), .doc = tool_->getPDDoc(), .page = pageIndex_});
    // With CoatingInk::Kept and streams removed, this part is skipped, because the caller will
    // write the ink again. A Separation colour named None makes no marks in PDF, so the renamed
    // objects no longer print.
    if (removeInk || count == 0) {
        const char* from[1] = {name.c_str()};
        const char* to[1] = {"None"};
        tool_->mapSpotNames(1, from, to, pageIndex_, pageIndex_);
        ink->validate();
        if (count == 0) {
            // The rewrite joins the page's streams into one: the coating streams stay out of
            // it and keep their labels.
            std::vector<CosObj> labelled;
            // Contents is fetched again, because the earlier steps and the renaming may have
            // replaced the array or put a single stream in its place.
            contents = dictGet(page.obj(), "Contents");
            if (CosObjGetType(contents) == CosArray) {
                for (ASTArraySize i = 0; i < CosArrayLength(contents);) {
                    CosObj s = CosArrayGet(contents, i);
                    if (CosObjGetType(s) == CosStream && dictKnown(s, kLabelKey)) {
                        labelled.push_back(s);
                        CosArrayRemoveNth(contents, i);
                    } else {
                        ++i;
                    }
                }
            }
            // The rewrite keeps only the resources the page's own content names: those the
            // coating streams name are put back.
            const std::vector<VarnishResourceEntry> kept =
                labelled.empty() ? std::vector<VarnishResourceEntry>()
                                 : varnishResourceEntries(page.obj());
            // By now the labelled streams are out of Contents and their resources are noted, so
            // the filter sees nothing but the page's own content.
            PageFilterParams params{pageIndex_, true, false, nullptr, false, nullptr, false};
            count = tool_->filterPageContents(params);
            if (!labelled.empty()) {
                // The page is opened anew after the filter, so that the following steps work on
                // its present Contents and Resources.
                PageHolder again(tool_->getPDDoc(), pageIndex_);
                varnishRestoreResources(cos, again.obj(), kept);
                CosObj now = dictGet(again.obj(), "Contents");
                // After the rewrite Contents may be a single stream or missing. It is wrapped in
                // an array, so that the coating streams can follow it.
                if (CosObjGetType(now) != CosArray) {
                    CosObj array = CosNewArray(cos, false, ASTArraySize(labelled.size() + 1));
                    if (CosObjGetType(now) == CosStream)
                        CosArrayInsert(array, 0, now);
                    pdfDictPut(again.obj(), "Contents", array);
                    now = array;
                }
                // The streams return at the end in their former order, so the coatings paint over
                // the page content as before.
                for (CosObj s : labelled)
                    CosArrayInsert(now, CosArrayLength(now), s);
            }
        }
    }
    if (removeInk)
        PDPageNotifyContentsDidChangeEx(page.get(), true);
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    // After a library error the method ends here, before the layer tree and the ink table are
    // adjusted. Changes already made to the document are not taken back at this point.
    return 0;
    END_HANDLER
    if (coatingPage_ && coatingPage_->root()) {
        LayerGroup* coats = coatingPage_->root();
        // The tree is brought in line with the document. Layers in the ink go, and so do those
        // named None, the name the ink is given above. No reference is kept, as the layers are not
        // needed again.
        for (Layer* l = coats->last(); l;) {
            Layer* below = l->prev();
            const ASAtom a = l->singleColorant();
            const char* s = a != ASAtomNull ? ASAtomGetString(a) : nullptr;
            if (s && (name == s || std::strcmp(s, "None") == 0))
                coats->remove(l);
            l = below;
        }
        // An empty coating tree is released instead of kept, so a null coatingPage_ tells the
        // other methods that they may put a new page in its place.
        if (coats->count() == 0) {
            Object::Release(coatingPage_);
            coatingPage_ = nullptr;
        }
    }
    // With CoatingInk::Kept the ink stays in the table, although its coating is gone for the
    // moment, because the callers that ask for this write it again.
    if (removeInk)
        inks_->remove(name.c_str());
    fillCropBox(cropBox);
    return count;
}

// Sets overprint on all layers of the new page and writes them as one coating. False means that
// the writing failed, and the callers then neither keep the layers nor enter the ink.
bool VarnishHandler::writeOverprinting(Page* made, SColor* ink, int32_t* written) {
    // The coating overprints: the other plates stay as the page paints them, and a knock-out
    // clears only the coating plate.
    PDFGState defaults;
    ObjRef<LayGState> plain = ObjRef<LayGState>::adopt(new LayGState(defaults));
    // Overprint is set for both fills and strokes; a layer with only one of them would still knock
    // out the plates beneath with the other.
    ObjRef<LayGState> over =
        ObjRef<LayGState>::adopt(new LayGState(*plain, {.fill = true, .stroke = true}));
    for (Layer* l = made->root()->first(); l; l = l->next())
        l->setGState(over.get());
    const int32_t count = made->root()->count();
    // No layers is a success with nothing written. The caller's count keeps its starting value of
    // 0, and no empty form is put on the page.
    if (count == 0)
        return true;
    if (!writeCoating(made, nullptr, ink, PageViews::Redrawn))
        return false;
    *written = count;
    return true;
}
