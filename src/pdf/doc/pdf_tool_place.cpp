// Page placement as forms with the per-document form cache, fresh subset tags for placed fonts,
// and pages composed from pieces of other pages.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/placed_font_tags.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

// A fresh tag for each font taken, or only for one whose name a different font of the document
// has.
enum class FreshTags : bool { Always, OnClash };

// An imposed sheet's fonts are subset-tagged already; a plain page's embedded fonts all are
// retagged.
RetaggedFonts fontsOfSource(PDFTool& source, int32_t page) {
    return source.isSheetPage(page) == 0 ? RetaggedFonts::AllEmbedded : RetaggedFonts::Subsets;
}

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr ASInt32 kComposeBuffer = 8 << 20;
constexpr size_t kComposeChunk = 1 << 20;

void fnv(uint64_t& h, const std::string& bytes) {
    for (unsigned char b : bytes) {
        h ^= b;
        h *= kFnvPrime;
    }
}

std::string keyText(uint64_t key) {
    std::string s;
    appendFormat(s, "%llu", static_cast<unsigned long long>(key));
    return s;
}

// The first-page dictionaries of the form cache; null when absent and not created.
CosObj formCache(PDDoc doc, bool create) {
    PageHolder first(doc, 0);
    CosDoc cos = PDDocGetCosDoc(doc);
    CosObj pageObj = first.obj();
    if (!create) {
        CosObj tools = dictGet(pageObj, "KRVS_Tools");
        CosObj cache = dictGet(tools, "XCache");
        return CosObjGetType(cache) == CosDict ? cache : CosNewNull();
    }
    CosObj tools = pdfToolsRecordMade(cos, pageObj, {.indirect = true, .sizeHint = 4});
    return pdfDictGetOrNewDict(cos, tools, atom("XCache"), {.indirect = true, .sizeHint = 4});
}

CosObj newGTState(CosDoc doc, double opacity, const char* blendMode) {
    CosObj gs = CosNewDict(doc, false, 6);
    pdfDictPut(gs, "Type", CosNewName(doc, false, atom("ExtGState")));
    pdfDictPut(gs, "CA", pdfNewFixedNumber(doc, opacity));
    pdfDictPut(gs, "ca", pdfNewFixedNumber(doc, opacity));
    pdfDictPut(gs, "BM",
               CosNewName(doc, false, atom(blendMode && *blendMode ? blendMode : "Normal")));
    pdfDictPut(gs, "AIS", CosNewBoolean(doc, false, false));
    pdfDictPut(gs, "SMask", CosNewName(doc, false, atom("None")));
    return gs;
}

// The Sheet dictionary of the page's private data (a dictionary, or the last of an array).
CosObj sheetDict(CosObj page) {
    CosObj sheet = dictGet(dictGet(page, "KRVS_Tools"), "Sheet");
    if (CosObjGetType(sheet) == CosArray && CosArrayLength(sheet) > 0)
        sheet = CosArrayGet(sheet, CosArrayLength(sheet) - 1);
    return CosObjGetType(sheet) == CosDict ? sheet : CosNewNull();
}

// What earlier pieces entered into the page's resources: each entry with the source object it
// is the copy of (a copy whose font took a fresh tag no longer equals its source).
struct EnteredResource {
    CosObj copy;
    CosObj source;
};

// Merges a piece's resources into the page's; false (nothing merged) when a name the piece uses
// already stands for another object on the page. added: a direct resource dictionary (made
// when needed) of the entries this piece brought.
bool mergePieceResources(CosDoc doc, CosObj target, CosObj source, std::string& clash,
                         std::vector<EnteredResource>& entered, CosObj& added) {
    std::vector<std::pair<ASAtom, ASAtom>> fresh;
    for (const PDFEntry& category : pdfEntries(source)) {
        if (CosObjGetType(category.value) != CosDict)
            continue;
        CosObj existing = CosDictGet(target, CosNameValue(category.key));
        for (const PDFEntry& e : pdfEntries(category.value)) {
            CosObj there = CosObjGetType(existing) == CosDict
                               ? CosDictGet(existing, CosNameValue(e.key))
                               : CosNewNull();
            if (CosObjGetType(there) == CosNull) {
                fresh.emplace_back(CosNameValue(category.key), CosNameValue(e.key));
                continue;
            }
            bool same = pdfObjEqual(there, e.value);
            for (size_t k = 0; k < entered.size() && !same; ++k)
                same =
                    CosObjEqual(entered[k].copy, there) && CosObjEqual(entered[k].source, e.value);
            if (!same) {
                clash = std::string(ASAtomGetString(CosNameValue(category.key))) + "/" +
                        ASAtomGetString(CosNameValue(e.key));
                return false;
            }
        }
    }
    pdfMergeResources(doc, target, source, ASAtomNull, ExistingKeys::Kept);
    for (const auto& [cat, key] : fresh) {
        CosObj copy = CosDictGet(CosDictGet(target, cat), key);
        if (CosObjGetType(copy) == CosNull)
            continue;
        entered.push_back({copy, CosDictGet(CosDictGet(source, cat), key)});
        if (CosObjGetType(added) != CosDict)
            added = CosNewDict(doc, false, 4);
        CosObj into = CosDictGet(added, cat);
        if (CosObjGetType(into) != CosDict) {
            into = CosNewDict(doc, false, 4);
            CosDictPut(added, cat, into);
        }
        CosDictPut(into, key, copy);
    }
    return true;
}

// Whether two objects hold the same: pdfObjEqual, but streams compared by their decoded data
// and their dictionaries without the keys of the encoding (a font made in this document is
// encoded when saved, its copy from a saved file already is). Nested deeper than a font's
// objects go: not the same.
bool sameContent(CosObj a, CosObj b, int depth) {
    if (pdfObjEqual(a, b))
        return true;
    const CosType type = CosObjGetType(a);
    if (type != CosObjGetType(b) || depth > 8)
        return false;
    if (type == CosArray) {
        if (CosArrayLength(a) != CosArrayLength(b))
            return false;
        for (ASTArraySize i = 0; i < CosArrayLength(a); ++i)
            if (!sameContent(CosArrayGet(a, i), CosArrayGet(b, i), depth + 1))
                return false;
        return true;
    }
    const bool stream = type == CosStream;
    if (type != CosDict && !stream)
        return false;
    const CosObj da = stream ? CosStreamDict(a) : a, db = stream ? CosStreamDict(b) : b;
    auto encoding = [stream](ASAtom key) {
        if (!stream)
            return false;
        const char* k = ASAtomGetString(key);
        return !std::strcmp(k, "Length") || !std::strcmp(k, "Filter") ||
               !std::strcmp(k, "DecodeParms");
    };
    int counted = 0;
    for (const PDFEntry& e : pdfEntries(da)) {
        if (encoding(CosNameValue(e.key)))
            continue;
        ++counted;
        if (!sameContent(e.value, CosDictGet(db, CosNameValue(e.key)), depth + 1))
            return false;
    }
    for (const PDFEntry& e : pdfEntries(db))
        if (!encoding(CosNameValue(e.key)))
            --counted;
    if (counted != 0)
        return false;
    if (!stream)
        return true;
    std::vector<char> bytesA, bytesB;
    return pdfReadStreamData(a, bytesA) && pdfReadStreamData(b, bytesB) && bytesA == bytesB;
}

// The names a font is known by: its BaseFont and, for a Type 0 font, its CIDFont's BaseFont
// (a RIP may keep the CIDFont by its own name).
std::vector<std::string> fontNames(CosObj font) {
    std::vector<std::string> names;
    CosObj base = dictGet(font, "BaseFont");
    if (CosObjGetType(base) == CosName)
        names.emplace_back(ASAtomGetString(CosNameValue(base)));
    if (CosObjGetType(dictGet(font, "Subtype")) == CosName &&
        std::strcmp(ASAtomGetString(CosNameValue(dictGet(font, "Subtype"))), "Type0") == 0) {
        CosObj kids = dictGet(font, "DescendantFonts");
        CosObj cid = CosObjGetType(kids) == CosArray && CosArrayLength(kids) > 0
                         ? CosArrayGet(kids, 0)
                         : CosNewNull();
        CosObj cidBase = dictGet(cid, "BaseFont");
        if (CosObjGetType(cidBase) == CosName) {
            std::string name = ASAtomGetString(CosNameValue(cidBase));
            if (names.empty() || names.front() != name)
                names.push_back(std::move(name));
        }
    }
    return names;
}

// The names of the fonts a document draws with, each with the font objects that carry it: the
// resources of the page tree, nested forms, tiling patterns, soft masks, Type 3 fonts and
// annotation appearances. A RIP caches fonts by name over the whole job, so a fresh tag must
// not make a placed font take a name another font of the document already has.
class DocumentFontNames {
public:
    // The document is walked when first asked, so resources without fonts to tag cost nothing.
    explicit DocumentFontNames(PDDoc doc) : doc_(doc) {}

    // True when a font object other than font carries the name; with equalShare, a font equal
    // to it in every entry and byte (another copy of the same font) does not count.
    bool takenByOther(const std::string& name, CosObj font, bool equalShare = false) {
        scan();
        auto it = names_.find(name);
        if (it == names_.end())
            return false;
        for (const CosObj& holder : it->second)
            if (!CosObjEqual(holder, font) && !(equalShare && pdfObjEqual(holder, font)))
                return true;
        return false;
    }

    // Reads the page again: what a run's earlier calls put there since the document was walked.
    void rescanPage(CosObj page) {
        scan();
        if (CosObjGetType(page) != CosDict)
            return;
        seen_.erase(page.id);
        seen_.erase(dictGet(page, "Resources").id);
        scanPageTree(page, 0);
    }

    // Reads a form other code placed meanwhile (and what it draws with) when not read before.
    void readForm(CosObj form) {
        scan();
        scanForm(form, 0);
    }

    // Whether the font is among those read (or entered).
    bool holds(CosObj font) {
        scan();
        for (const std::string& name : fontNames(font)) {
            auto it = names_.find(name);
            if (it != names_.end())
                for (const CosObj& holder : it->second)
                    if (CosObjEqual(holder, font))
                        return true;
        }
        return false;
    }

    // Enters a font about to be drawn under its names.
    void enter(CosObj font) {
        scan();
        for (const std::string& name : fontNames(font))
            add(name, font);
    }

    // A font object other than font that carries the name and is the same font: equal in
    // every entry and in its streams' data; the null object when none is.
    CosObj equalOther(const std::string& name, CosObj font) {
        scan();
        auto it = names_.find(name);
        if (it != names_.end())
            for (const CosObj& holder : it->second)
                if (!CosObjEqual(holder, font) && sameContent(holder, font, 0))
                    return holder;
        return CosNewNull();
    }

    PDDoc doc() const { return doc_; }

    void rename(const std::vector<std::string>& from, const std::vector<std::string>& to,
                CosObj font) {
        scan();
        for (const std::string& name : from) {
            auto it = names_.find(name);
            if (it == names_.end())
                continue;
            auto& holders = it->second;
            for (size_t k = 0; k < holders.size(); ++k)
                if (CosObjEqual(holders[k], font)) {
                    holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
        }
        for (const std::string& name : to)
            add(name, font);
    }

private:
    static constexpr int kMaxDepth = 64;

    void scan() {
        if (scanned_)
            return;
        scanned_ = true;
        scanPageTree(dictGet(CosDocGetRoot(PDDocGetCosDoc(doc_)), "Pages"), 0);
    }

    // False for an indirect object already walked.
    bool firstVisit(CosObj obj) { return !CosObjIsIndirect(obj) || seen_.insert(obj.id).second; }

    void add(const std::string& name, CosObj font) {
        auto& holders = names_[name];
        for (const CosObj& holder : holders)
            if (CosObjEqual(holder, font))
                return;
        holders.push_back(font);
    }

    void scanPageTree(CosObj node, int depth) {
        if (CosObjGetType(node) != CosDict || depth > kMaxDepth || !firstVisit(node))
            return;
        scanResources(dictGet(node, "Resources"), depth);
        CosObj annots = dictGet(node, "Annots");
        if (CosObjGetType(annots) == CosArray)
            for (int i = 0; i < CosArrayLength(annots); ++i) {
                CosObj ap = dictGet(CosArrayGet(annots, i), "AP");
                for (const char* state : {"N", "R", "D"}) {
                    CosObj look = dictGet(ap, state);
                    if (CosObjGetType(look) == CosStream)
                        scanForm(look, depth);
                    else if (CosObjGetType(look) == CosDict)
                        for (const PDFEntry& e : pdfEntries(look))
                            scanForm(e.value, depth);
                }
            }
        CosObj kids = dictGet(node, "Kids");
        if (CosObjGetType(kids) == CosArray)
            for (int i = 0; i < CosArrayLength(kids); ++i)
                scanPageTree(CosArrayGet(kids, i), depth + 1);
    }

    void scanForm(CosObj stream, int depth) {
        if (CosObjGetType(stream) != CosStream || depth > kMaxDepth || !firstVisit(stream))
            return;
        scanResources(dictGet(stream, "Resources"), depth + 1);
    }

    void scanResources(CosObj res, int depth) {
        if (CosObjGetType(res) != CosDict || depth > kMaxDepth || !firstVisit(res))
            return;
        for (const PDFEntry& e : pdfEntries(dictGet(res, "Font"))) {
            if (CosObjGetType(e.value) != CosDict || !firstVisit(e.value))
                continue;
            for (const std::string& name : fontNames(e.value))
                add(name, e.value);
            scanResources(dictGet(e.value, "Resources"), depth + 1);
        }
        for (const PDFEntry& e : pdfEntries(dictGet(res, "XObject")))
            scanForm(e.value, depth);
        for (const PDFEntry& e : pdfEntries(dictGet(res, "Pattern")))
            scanForm(e.value, depth);
        for (const PDFEntry& e : pdfEntries(dictGet(res, "ExtGState")))
            scanForm(dictGet(dictGet(e.value, "SMask"), "G"), depth);
    }

    PDDoc doc_;
    bool scanned_ = false;
    std::unordered_map<std::string, std::vector<CosObj>> names_;
    std::unordered_set<ASUns64> seen_;
};

// Tags a viewer would take for a Dynalab font's name and draw hinted: names beginning "DF" or
// "DLC". Such a tag is moved past that block of tags.
bool skipDynalabTag(char* tag) {
    if (tag[0] == 'D' && tag[1] == 'F') {
        tag[1] = 'G';
        std::memset(tag + 2, 'A', 4);
        return true;
    }
    if (tag[0] == 'D' && tag[1] == 'L' && tag[2] == 'C') {
        tag[2] = 'D';
        std::memset(tag + 3, 'A', 3);
        return true;
    }
    return false;
}

// The next tag in order, the last letter counting fastest.
void nextTag(char* tag) {
    for (int k = 5; k >= 0; --k) {
        if (tag[k] < 'Z') {
            ++tag[k];
            return;
        }
        tag[k] = 'A';
    }
}

// The name without a former six-letter tag, as the tagged name is formed from it.
std::string untaggedName(const std::string& name) {
    return name.size() > 7 && name[6] == '+' ? name.substr(7) : name;
}

} // namespace

uint64_t PDFTool::formCacheKey(int32_t m) {
    if (!doc_)
        return 0;
    std::string bytes;
    appendFormat(bytes, "%d_", m + 1);
    if (!hostFrame([&] {
            PageHolder page(doc_, m);
            bytes += pdfObjIdString(page.obj());
        }))
        return 0;
    std::string path;
    if (getPathText(path))
        bytes += path;
    else // documents made in memory hold the same objects and dates: the tool tells them apart
        appendFormat(bytes, "#%llu", static_cast<unsigned long long>(serial_));
    std::string creation, modification;
    getInfoDates(creation, &modification);
    bytes += creation;
    bytes += modification;
    uint64_t h = kFnvOffset;
    fnv(h, bytes);
    return h;
}

void PDFTool::cacheForm(uint64_t key, PDFXObject& form) {
    if (!doc_)
        return;
    hostFrame([&] {
        CosObj cache = formCache(doc_, true);
        pdfDictPut(cache, keyText(key).c_str(), form.object());
    });
}

std::unique_ptr<PDFXObject> PDFTool::getCachedForm(uint64_t key) {
    if (!doc_)
        return nullptr;
    return hostFrame(nullptr, [&] {
        std::unique_ptr<PDFXObject> form;
        CosObj cache = formCache(doc_, false);
        CosObj entry = dictGet(cache, keyText(key).c_str());
        if (CosObjGetType(entry) == CosStream)
            form = std::make_unique<PDFXObject>(ASAtomNull, entry);
        return form;
    });
}

void PDFTool::removeFormCache() {
    if (!doc_)
        return;
    hostFrame([&] {
        if (PDDocGetNumPages(doc_) > 0) {
            PageHolder first(doc_, 0);
            CosObj tools = dictGet(first.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict && pdfDictKnown(tools, "XCache"))
                pdfDictRemove(tools, "XCache");
        }
    });
}

namespace {

// Whether every name the font would have under the tag is free of other fonts.
bool tagFree(const char* tag, const std::vector<std::string>& names, CosObj font,
             DocumentFontNames& known) {
    for (const std::string& name : names)
        if (known.takenByOther(std::string(tag, 6) + "+" + untaggedName(name), font))
            return false;
    return true;
}

// The tag formed from a placement's position (within a cycle of 676 placements: two letters)
// and cycle (the whole cycles before it: two letters more), the font's index i among those it
// brings in its last letters.
struct FormedTag {
    char text[7] = {};
    FormedTag(int position, int cycle) {
        text[0] = static_cast<char>('A' + (position / 26) % 26);
        text[1] = static_cast<char>('A' + position % 26);
        text[2] = static_cast<char>('Z' - (cycle / 26) % 26);
        text[3] = static_cast<char>('Z' - cycle % 26);
        text[4] = static_cast<char>(position < 676 ? 'Z' : 'A' + (position / 676) % 26);
    }
    void setIndex(int i) {
        if (i >= 26)
            text[4] = static_cast<char>('Z' - (i / 26) % 26);
        text[5] = static_cast<char>('A' + i % 26);
    }
};

// OnClash: only a font one of whose names another, different font of the document has is
// retagged (copies that must leave names as they came where nothing clashes). cidTags: the
// CIDFonts retagged in this call with their tags, so a CIDFont two Type 0 fonts share takes
// one tag. True when the font took a fresh tag.
bool retagFont(PDFFont& font, const FormedTag& formed, DocumentFontNames& names, FreshTags when,
               std::unordered_map<ASUns64, std::string>& cidTags) {
    const CosObj obj = font.object();
    const std::vector<std::string> before = fontNames(obj);
    if (when == FreshTags::OnClash) {
        bool clash = false;
        for (const std::string& name : before)
            clash = clash || names.takenByOther(name, obj, true);
        if (!clash)
            return false;
    }
    const bool cid = font.isType0();
    const bool sharedCID =
        cid && CosObjIsIndirect(font.descendant) && cidTags.count(font.descendant.id) != 0;
    // The formed tag when its names are free; else the next free one, so two subsets of one
    // font from different sources never share a name (a font object placed several times is
    // one font and keeps the name it has).
    char tag[7];
    if (sharedCID) {
        std::memcpy(tag, cidTags[font.descendant.id].c_str(), sizeof tag);
    } else {
        std::memcpy(tag, formed.text, sizeof tag);
        skipDynalabTag(tag);
        // Fewer names are taken than there are tags, so the walk ends; the bound only guards
        // against a tag space exhausted by a pathological document.
        for (long step = 0; step < 26L * 26 * 26 * 26 * 26 * 26; ++step) {
            if (tagFree(tag, before, obj, names))
                break;
            nextTag(tag);
            skipDynalabTag(tag);
        }
    }
    const bool retagged = cid ? font.addCIDSubsetTag(tag) : font.addSubsetTag(tag);
    if (cid && CosObjIsIndirect(font.descendant))
        cidTags.emplace(font.descendant.id, std::string(tag, 6));
    const std::vector<std::string> after = fontNames(obj);
    if (!after.empty())
        names.rename(before, after, obj);
    return retagged;
}

int retagFonts(PDDoc doc, CosObj resources, int position, int cycle, RetaggedFonts which,
               DocumentFontNames& names, FreshTags when) {
    const bool neededSave = (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
    PDFFontSet fonts(20);
    fonts.scanResources(resources);
    FormedTag formed(position, cycle);
    std::unordered_map<ASUns64, std::string> cidTags;
    int count = 0;
    for (int i = 0; i < fonts.count(); ++i) {
        PDFFont* font = fonts.font(i);
        if (!font->embedded || (which == RetaggedFonts::Subsets && !font->isSubset()))
            continue;
        formed.setIndex(i);
        if (retagFont(*font, formed, names, when, cidTags))
            ++count;
    }
    if (!neededSave)
        PDDocClearFlags(doc, PDDocNeedsSave);
    return count;
}

// The names of the open copy run's destination: a run of placements (an imposed job's sheets)
// walks the document once. An output scope keeps a document's names over its runs instead.
struct RunFontNames {
    uint64_t run = 0;
    std::unique_ptr<DocumentFontNames> names;
    struct Output {
        PDDoc doc = nullptr;
        int depth = 0;
        std::unique_ptr<DocumentFontNames> names;
        CosObj lastPage = CosNewNull();
    };
    std::vector<Output> outputs;
};

RunFontNames& runFontNames() {
    static RunFontNames names;
    return names;
}

// The names of the open output scope of doc, brought up to date for a call landing on page:
// what other code put on the page the last call landed on since then (a finished sheet's texts
// and frames), and what the earlier calls put on this one. The page is remembered for the next
// call; with pagesOnly, only when it is a page dictionary. Null when no scope of doc is open.
DocumentFontNames* scopeFontNames(PDDoc doc, CosObj page, bool pagesOnly) {
    for (RunFontNames::Output& output : runFontNames().outputs) {
        if (output.doc != doc)
            continue;
        if (!output.names) {
            output.names = std::make_unique<DocumentFontNames>(doc);
        } else {
            if (CosObjGetType(output.lastPage) == CosDict && !CosObjEqual(output.lastPage, page))
                output.names->rescanPage(output.lastPage);
            output.names->rescanPage(page);
        }
        if (!pagesOnly || CosObjGetType(page) == CosDict)
            output.lastPage = page;
        return output.names.get();
    }
    return nullptr;
}

} // namespace

namespace {

int retagInRun(PDDoc doc, CosObj page, CosObj resources, int position, int cycle,
               RetaggedFonts which, FreshTags when) {
    if (!doc || CosObjGetType(resources) != CosDict)
        return 0;
    RunFontNames& kept = runFontNames();
    if (DocumentFontNames* names = scopeFontNames(doc, page, false))
        return retagFonts(doc, resources, position, cycle, which, *names, when);
    const uint64_t run = pdfCopyCacheRun();
    if (run == 0 || kept.run != run || !kept.names || kept.names->doc() != doc) {
        kept.names = std::make_unique<DocumentFontNames>(doc);
        kept.run = run;
    } else {
        kept.names->rescanPage(page);
    }
    // Outside a run nothing is kept: the next call walks the document as it then is.
    std::unique_ptr<DocumentFontNames> own;
    if (run == 0)
        own = std::move(kept.names);
    return retagFonts(doc, resources, position, cycle, which, own ? *own : *kept.names, when);
}

} // namespace

PlacedFontNamesScope::PlacedFontNamesScope(PDDoc doc) : doc_(doc) {
    if (!doc)
        return;
    auto& outputs = runFontNames().outputs;
    for (RunFontNames::Output& output : outputs)
        if (output.doc == doc) {
            ++output.depth;
            return;
        }
    outputs.push_back({doc, 1, nullptr, CosNewNull()});
}

PlacedFontNamesScope::~PlacedFontNamesScope() {
    auto& outputs = runFontNames().outputs;
    for (size_t k = 0; k < outputs.size(); ++k)
        if (outputs[k].doc == doc_ && --outputs[k].depth == 0) {
            outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
}

void PlacedFontNamesScope::readPlacedForm(CosObj form) {
    // Before the first call the names are not read yet: the walk will reach the form.
    for (RunFontNames::Output& output : runFontNames().outputs)
        if (output.doc == doc_ && output.names) {
            output.names->readForm(form);
            return;
        }
}

CosObj placeLoadedFont(PDDoc doc, CosObj page, PDFFont& font, int position, int cycle,
                       bool checkedBefore) {
    const CosObj obj = font.object();
    if (!doc || !font.embedded || CosObjGetType(obj) != CosDict)
        return obj;
    RunFontNames& kept = runFontNames();
    // A font drawn into a form lands on no page: the page the last call landed on stays the one
    // the next call reads again.
    DocumentFontNames* names = scopeFontNames(doc, page, true);
    if (!names && checkedBefore)
        return obj;
    const uint64_t run = pdfCopyCacheRun();
    if (!names && run != 0 && kept.run == run && kept.names && kept.names->doc() == doc) {
        kept.names->rescanPage(page);
        names = kept.names.get();
    }
    // Outside a scope and a copy run the document is walked as it now is, and nothing kept.
    std::unique_ptr<DocumentFontNames> own;
    if (!names) {
        own = std::make_unique<DocumentFontNames>(doc);
        names = own.get();
    }
    if (names->holds(obj))
        return obj;
    for (const std::string& name : fontNames(obj)) {
        const CosObj same = names->equalOther(name, obj);
        if (CosObjGetType(same) == CosDict)
            return same;
    }
    const bool neededSave = (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
    FormedTag formed(position, cycle);
    formed.setIndex(0);
    std::unordered_map<ASUns64, std::string> cidTags;
    retagFont(font, formed, *names, FreshTags::OnClash, cidTags);
    // The mark draws with it next: later calls of the scope take it as known.
    names->enter(obj);
    if (!neededSave)
        PDDocClearFlags(doc, PDDocNeedsSave);
    return obj;
}

int retagPlacedFonts(PDDoc doc, CosObj page, CosObj resources, int position, int cycle,
                     RetaggedFonts fonts) {
    return retagInRun(doc, page, resources, position, cycle, fonts, FreshTags::Always);
}

int retagClashingFonts(PDDoc doc, CosObj page, CosObj resources, int position, int cycle,
                       RetaggedFonts fonts) {
    return retagInRun(doc, page, resources, position, cycle, fonts, FreshTags::OnClash);
}

int PDFTool::retagSubsetFonts(PDDoc doc, CosObj resources, int position, int cycle,
                              RetaggedFonts fonts) {
    if (!doc || CosObjGetType(resources) != CosDict)
        return 0;
    DocumentFontNames names(doc);
    return retagFonts(doc, resources, position, cycle, fonts, names, FreshTags::Always);
}

int PDFTool::retagAllPagesFonts(RetaggedFonts fonts) {
    if (!doc_)
        return 0;
    int total = 0;
    hostFrame([&] {
        DocumentFontNames names(doc_);
        const int32_t count = PDDocGetNumPages(doc_);
        for (int32_t i = 0; i < count; ++i) {
            PageHolder page(doc_, i);
            CosObj resources = PDPageGetCosResources(page.get());
            if (CosObjGetType(resources) == CosDict)
                total +=
                    retagFonts(doc_, resources, i % 676, i / 676, fonts, names, FreshTags::Always);
        }
    });
    return total;
}

bool PDFTool::placePage(int32_t n, PDFTool* source, int32_t m, const double* rect,
                        const double* matrix, const char* clipPath, const char* prefix,
                        const char* suffix, CopyCache cache, const double* opacity,
                        Stacking stacking, const char* formPrefix, const char* blendMode,
                        FormCache formCache) {
    if (!doc_ || !source || !source->doc_)
        return false;
    const bool other = source != this;
    if (other)
        raiseVersionTo(*source);
    const double alpha = opacity ? *opacity : 1.0;
    const bool opaque = alpha >= 0.99;
    bool ok = false;
    CosDoc cos = getCosDoc();
    if (cache.open)
        pdfBeginCopyCache(cos);
    DURING
    PageHolder dest(doc_, n);
    PageHolder src(source->doc_, m);
    CosObj destObj = dest.obj();
    CosObj srcObj = src.obj();
    CosObj srcContents = dictGet(srcObj, "Contents");
    if (CosObjGetType(srcContents) == CosNull) {
        ok = true;
    } else if (opaque && !rect && !(clipPath && *clipPath) &&
               (!matrix || isIdentityMatrix(matrix)) &&
               CosObjGetType(dictGet(destObj, "Contents")) == CosNull) {
        pdfDictPut(destObj, "Contents", pdfCopyObject(cos, srcContents));
        CosObj resources = pdfGetInheritedKey(srcObj, atom("Resources"));
        if (CosObjGetType(resources) == CosDict) {
            CosObj copy = pdfCopyObject(cos, resources);
            pdfDictPut(destObj, "Resources", copy);
            // The page is copied as it is; only a font whose name another font of this document
            // already has takes a fresh tag.
            if (other)
                retagClashingFonts(doc_, destObj, copy, n, 1, fontsOfSource(*source, m));
        }
        CosObj tools = dictGet(srcObj, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict) {
            // The source keeps its form cache; the copy gets none.
            CosObj copy = CosNewDict(cos, true, pdfDictSize(tools));
            for (const PDFEntry& e : pdfEntries(tools))
                if (CosNameValue(e.key) != atom("XCache"))
                    CosDictPut(copy, CosNameValue(e.key), pdfCopyObject(cos, e.value));
            pdfDictPut(destObj, "KRVS_Tools", copy);
        }
        ok = true;
    } else {
        CosObj destResources = pdfPageResources(cos, destObj);
        uint64_t key = 0;
        std::unique_ptr<PDFXObject> form;
        if (formCache == FormCache::Use) {
            key = source->formCacheKey(m);
            form = getCachedForm(key);
            if (form) {
                CosObj xobjects =
                    pdfDictGetOrNewDict(cos, destResources, atom("XObject"), {.sizeHint = 4});
                CosObj found;
                ASAtom name = pdfDictKeyOfValue(xobjects, form->object(), &found);
                if (name == ASAtomNull || !CosObjEqual(found, form->object())) {
                    int counter = 1;
                    name = pdfUniqueKey(xobjects, "Fm", counter);
                    CosDictPut(xobjects, name, form->object());
                }
                form->setName(name);
            }
        }
        if (!form) {
            const std::string temp = tempFolder_.osPath();
            form = std::make_unique<PDFXObject>(cos, src.get(),
                                                temp.empty() ? nullptr : temp.c_str(), formPrefix);
            if (CosObjGetType(form->object()) == CosStream) {
                // Fresh subset tags on this document's copy: fonts of different origin with the
                // same tag cannot be confused, and the source is left as it was.
                if (other)
                    retagPlacedFonts(doc_, destObj, dictGet(form->object(), "Resources"), n, 1,
                                     fontsOfSource(*source, m));
                if (key != 0)
                    cacheForm(key, *form);
            }
        }
        if (CosObjGetType(form->object()) == CosStream) {
            std::string gsText;
            if (!opaque || (blendMode && *blendMode)) {
                if (!form->hasGroup())
                    form->setTransparencyGroup(ASAtomNull,
                                               blendMode && *blendMode
                                                   ? PDFXObject::GroupIsolation::Isolated
                                                   : PDFXObject::GroupIsolation::NonIsolated,
                                               PDFXObject::GroupKnockout::NonKnockout);
                CosObj states = dictGet(destResources, "ExtGState");
                ASAtom name;
                if (CosObjGetType(states) == CosDict) {
                    int counter = 1;
                    name = pdfUniqueKey(states, "GT", counter);
                } else {
                    states = CosNewDict(cos, false, 2);
                    pdfDictPut(destResources, "ExtGState", states);
                    name = atom("GT1");
                }
                CosDictPut(states, name, newGTState(cos, alpha, blendMode));
                appendFormat(gsText, "/%s gs\n", pdfNameString(name));
            } else if (source->usesTransparency(m, m)) {
                const bool sheet = source->isSheetPage(m) != 0;
                if (!form->hasGroup()) {
                    form->setTransparencyGroup(atom("DeviceCMYK"),
                                               sheet ? PDFXObject::GroupIsolation::NonIsolated
                                                     : PDFXObject::GroupIsolation::Isolated,
                                               PDFXObject::GroupKnockout::NonKnockout);
                } else {
                    CosObj group = dictGet(form->object(), "Group");
                    // A copy run open since an earlier placement shares the group copied from
                    // the source among them: this placement's flags go on a group of its own.
                    if (other && !cache.open && pdfCopyCacheOpen() && CosObjIsIndirect(group)) {
                        group = pdfCopyDict(cos, group);
                        pdfDictPut(form->object(), "Group", group);
                    }
                    pdfDictPut(group, "I", CosNewBoolean(cos, false, !sheet));
                    CosObj cs = dictGet(group, "CS");
                    if (CosObjGetType(cs) != CosNull) {
                        PDFCSpace space(ASAtomNull, cs);
                        if (!space.isCMYK() && !space.isGray())
                            pdfDictRemove(group, "CS");
                    }
                }
            }
            ok = placeXObject(cos, dest.get(), destResources, *form, rect, matrix, clipPath,
                              gsText.c_str(), prefix, suffix, stacking);
            if (ok) {
                if (opaque && form->hasGroup())
                    setPageGroup(n, "DeviceCMYK", PDFXObject::GroupIsolation::NonIsolated,
                                 PDFXObject::GroupKnockout::NonKnockout);
                CosObj sheet = sheetDict(destObj);
                if (CosObjGetType(sheet) == CosDict)
                    pdfDictPut(sheet, "XObject", CosNewName(cos, false, form->name()));
                if (other && source->findVDPMarksOCG() != 0)
                    form->registerOptionalContent(cos, CosDocGetRoot(cos));
                if (CosObjGetType(sheet) == CosDict) {
                    CosObj cip3 = dictGet(dictGet(srcObj, "PieceInfo"), "KRVS_CIP3");
                    if (CosObjGetType(cip3) != CosNull) {
                        CosObj info = pdfDictGetOrNewDict(cos, destObj, atom("PieceInfo"),
                                                          {.indirect = true, .sizeHint = 2});
                        if (!pdfDictKnown(info, "KRVS_CIP3"))
                            pdfDictPut(info, "KRVS_CIP3", pdfCopyObject(cos, cip3));
                    }
                }
            }
        }
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (cache.close)
        pdfEndCopyCache();
    return ok;
}

bool PDFTool::placePageDefault(int32_t n, PDFTool* source, int32_t m, const double* rect,
                               const double* matrix, const char* clipPath, const char* prefix,
                               const char* suffix, CopyCache cache, const double* opacity) {
    return placePage(n, source, m, rect, matrix, clipPath, prefix, suffix, cache, opacity,
                     PDFTool::Stacking::OnTop, nullptr, nullptr, FormCache::Bypass);
}

bool PDFTool::placePageEx(int32_t n, PDFTool* source, int32_t m, const double* rect,
                          const double* matrix, const char* clipPath, const char* prefix,
                          const char* suffix, CopyCache cache, const double* opacity,
                          Stacking stacking, const char* formPrefix) {
    return placePage(n, source, m, rect, matrix, clipPath, prefix, suffix, cache, opacity, stacking,
                     formPrefix, nullptr, FormCache::Bypass);
}

bool PDFTool::placePageBlended(int32_t n, PDFTool* source, int32_t m, const double* rect,
                               const double* matrix, const char* clipPath, const char* prefix,
                               const char* suffix, CopyCache cache, const double* opacity,
                               Stacking stacking, const char* formPrefix, const char* blendMode) {
    return placePage(n, source, m, rect, matrix, clipPath, prefix, suffix, cache, opacity, stacking,
                     formPrefix, blendMode, FormCache::Bypass);
}

bool PDFTool::composePage(int32_t n, const PagePiece* pieces, int count, MergedResources merged) {
    if (!doc_)
        return false;
    const std::string temp = tempFolder_.osPath();
    PDFContentBuf buffer(temp.empty() ? nullptr : temp.c_str(), kComposeBuffer);
    bool ok = true;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        CosObj resources = pdfPageResources(cos, pageObj);
        if (merged == MergedResources::Previous && n > 0) {
            PageHolder previous(doc_, n - 1);
            CosObj prevResources = PDPageGetCosResources(previous.get());
            if (CosObjGetType(prevResources) == CosDict)
                pdfMergeResources(cos, resources, prevResources, ASAtomNull, ExistingKeys::Kept);
        }
        std::vector<char> chunk(kComposeChunk);
        std::vector<EnteredResource> entered;
        for (int i = 0; i < count && ok; ++i) {
            const PagePiece& piece = pieces[i];
            if (!piece.source || !piece.source->doc_) {
                ok = false;
                break;
            }
            PageHolder src(piece.source->doc_, piece.page);
            CosObj srcResources = PDPageGetCosResources(src.get());
            std::string clash;
            CosObj added = CosNewNull();
            if (CosObjGetType(srcResources) == CosDict &&
                !mergePieceResources(cos, resources, srcResources, clash, entered, added)) {
                addMessage(kInfoError, 3, ("PDFTool::composePage: /" + clash).c_str());
                ok = false;
                break;
            }
            // A piece of another document brings its fonts as they are; one whose name a different
            // font of this document has takes a fresh tag.
            if (piece.source != this && CosObjGetType(added) == CosDict)
                retagClashingFonts(doc_, pageObj, added, n, 1,
                                   fontsOfSource(*piece.source, piece.page));
            std::string head = "q\n";
            const double* c = piece.clip;
            if (c[0] <= c[2] && c[1] <= c[3])
                appendFormat(head, "%.2lf %.2lf %.2lf %.2lf re\nW n\n", c[0], c[1], c[2] - c[0],
                             c[3] - c[1]);
            ok = buffer.Write(head.data(), static_cast<ASInt32>(head.size()));
            if (ok && !isIdentityMatrix(piece.matrix))
                ok = buffer.putDoubles(piece.matrix, 6, 4) && buffer.Write("cm\n");
            CosObj contents = dictGet(src.obj(), "Contents");
            std::vector<CosObj> streams;
            if (CosObjGetType(contents) == CosStream)
                streams.push_back(contents);
            else if (CosObjGetType(contents) == CosArray)
                for (int k = 0; k < CosArrayLength(contents); ++k)
                    if (CosObjGetType(CosArrayGet(contents, k)) == CosStream)
                        streams.push_back(CosArrayGet(contents, k));
            for (CosObj s : streams) {
                if (!ok)
                    break;
                ASStm stm = CosStreamOpenStm(s, cosOpenFiltered);
                for (;;) {
                    const ASTArraySize got = ASStmRead(chunk.data(), 1, kComposeChunk, stm);
                    if (got > 0 && !buffer.Write(chunk.data(), got)) {
                        ok = false;
                        break;
                    }
                    if (got < static_cast<ASTArraySize>(kComposeChunk))
                        break;
                }
                ASStmClose(stm);
                // Streams end anywhere; the next must not run into the last token.
                if (ok)
                    ok = buffer.Write("\n");
            }
            if (ok)
                ok = buffer.Write("Q\n");
        }
        if (ok && buffer.totalWritten() > 0) {
            ASStm stm = buffer.getStream();
            if (!stm) {
                ok = false;
            } else {
                CosObj dict = CosNewDict(cos, false, 2);
                pdfDictPut(dict, "Filter", CosNewName(cos, false, atom("FlateDecode")));
                pdfDictPut(
                    pageObj, "Contents",
                    pdfNewStreamFrom(cos, stm, StreamBytes::Decoded, dict, CosNewNull(), -1));
                PDPageNotifyContentsDidChangeEx(page.get(), true);
            }
        }
        return ok;
    });
}
