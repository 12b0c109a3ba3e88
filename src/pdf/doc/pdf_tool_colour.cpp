// The document operations the colour-matching run calls: output intents and their profiles,
// PDF/X marks, recombined documents, trap state, page notes and private resources.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/any_info.h"
#include "color/profile_inspection.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The annotation's name: its parent's NM when the parent is a dictionary, else its own.
std::string annotName(CosObj annot) {
    // A parent that is a dictionary decides alone: if it has no NM the result is empty, even when
    // the annotation itself has one. A popup under a note therefore answers with the note's name,
    // and removeAnnots takes or leaves the two together.
    CosObj parent = dictGet(annot, "Parent");
    CosObj nm = CosObjGetType(parent) == CosDict ? dictGet(parent, "NM") : dictGet(annot, "NM");
    if (CosObjGetType(nm) != CosString)
        return {};
    // The length comes back beside the pointer and is used for the copy, because a UTF-16 string
    // holds zero bytes that would end a C string early.
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(nm, &n);
    return std::string(bytes, n);
}

// Makes a direct string of exactly these bytes, without conversion, so the encoding is the
// caller's choice. textOf gives it back unchanged unless it begins with FE FF.
CosObj textString(CosDoc doc, const std::string& text) {
    return CosNewString(doc, false, text.data(), static_cast<ASTArraySize>(text.size()));
}

// An object that isn't a string, such as the null of a missing key, gives an empty result, so
// callers can pass a dictGet value without testing it.
std::string stringValue(CosObj obj) {
    if (CosObjGetType(obj) != CosString)
        return {};
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(obj, &n);
    return std::string(bytes, n);
}

// UTF-16BE text strings (with FE FF) as UTF-8; other strings as they are.
std::string textOf(CosObj obj) {
    const std::string s = stringValue(obj);
    if (s.size() < 2 || static_cast<unsigned char>(s[0]) != 0xFE ||
        static_cast<unsigned char>(s[1]) != 0xFF)
        return s;
    std::string out;
    // Starts behind the two-byte mark and reads one 16-bit unit a step. The test on i + 1 drops an
    // odd last byte instead of reading past the end.
    for (size_t i = 2; i + 1 < s.size(); i += 2) {
        const unsigned c =
            (static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]);
        // One, two or three UTF-8 bytes by the size of the unit. 00 E9 gives C3 A9: E9 shifted by
        // 6 is 3, and its low six bits are 29 hex. 20 AC takes the last branch and gives E2 82 AC.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

// Builds the annotation dictionary first and hangs it on the page last. Title and contents come
// with byte lengths, so they may be UTF-16 with zero bytes inside, while name is measured with
// strlen and must be a plain C string. Null or empty title and contents leave their keys out.
void pdfAddNoteAnnot(PDPage page, int kind, const char* name, const char* title, int titleLength,
                     const char* contents, int contentsLength, const double rect[4],
                     int vertexCount, const double* xs, const double* ys, const double color[3],
                     double lineWidth, NoteBorder border, NotePrint print) {
    CosObj pageObj = PDPageGetCosObj(page);
    CosDoc doc = CosObjGetDoc(pageObj);
    CosObj a = CosNewDict(doc, true, 12);
    pdfDictPut(a, "Type", CosNewName(doc, false, atom("Annot")));
    // Kinds other than 0, 1 and 2 become a PolyLine, but vertices are written for kind 3 alone, so
    // callers should keep to 0 to 3.
    const char* subtype = kind == 0   ? "Text"
                          : kind == 1 ? "Square"
                          : kind == 2 ? "Circle"
                                      : "PolyLine";
    pdfDictPut(a, "Subtype", CosNewName(doc, false, atom(subtype)));
    pdfDictPut(a, "Name", CosNewName(doc, false, atom("Note")));
    if (title && titleLength > 0)
        pdfDictPut(a, "T", CosNewString(doc, false, title, titleLength));
    if (contents && contentsLength > 0)
        pdfDictPut(a, "Contents", CosNewString(doc, false, contents, contentsLength));
    if (name)
        pdfDictPut(a, "NM",
                   CosNewString(doc, false, name, static_cast<ASTArraySize>(std::strlen(name))));
    pdfDictPut(a, "C", pdfNewNumberArray(doc, 3, color, CosStorage::Direct));
    pdfDictPut(a, "Rect", pdfNewNumberArray(doc, 4, rect, CosStorage::Direct));
    // A Text note shows as an icon and has no outline, so lineWidth and border matter for the
    // drawn shapes only.
    if (kind != 0) {
        CosObj bs = CosNewDict(doc, false, 3);
        pdfDictPut(bs, "W", pdfNewFixedNumber(doc, lineWidth));
        // A solid border needs no S entry, since solid is the default style in PDF. For a dashed
        // one, a single number in D sets dash and gap alike: a line width of 2 gives 6 units on
        // and 6 off.
        if (border == NoteBorder::Dashed) {
            pdfDictPut(bs, "S", CosNewName(doc, false, atom("D")));
            const double dash[1] = {3 * lineWidth};
            pdfDictPut(bs, "D", pdfNewNumberArray(doc, 1, dash, CosStorage::Direct));
        }
        pdfDictPut(a, "BS", bs);
    }
    if (kind == 3 && vertexCount > 0) {
        // Points are stored flat as x, y pairs, so point i fills places 2i and 2i + 1 and the
        // array needs twice the vertex count.
        CosObj v = CosNewArray(doc, false, 2 * vertexCount);
        for (int i = 0; i < vertexCount; ++i) {
            CosArrayPut(v, 2 * i, pdfNewFixedNumber(doc, xs[i]));
            CosArrayPut(v, 2 * i + 1, pdfNewFixedNumber(doc, ys[i]));
        }
        pdfDictPut(a, "Vertices", v);
    }
    // The value 4 is the Print bit of the annotation flags. Without it viewers show the note on
    // screen but leave it off paper.
    if (print == NotePrint::On)
        pdfDictPut(a, "F", CosNewInteger(doc, false, 4));
    // The Annots array has to exist before the annotation is added. The count minus one is the
    // last index, so the new annotation follows the present ones: with two on the page, it goes
    // after index 1 and becomes the third.
    pdfDictGetOrNewArray(doc, pageObj, atom("Annots"), {.sizeHint = 1});
    PDPageAddAnnot(page, PDPageGetNumAnnots(page) - 1, a);
}

// Adds a Text note of kind 0 that doesn't print. The line width of 1 and the solid border only
// fill the parameters, as this kind gets no border dictionary. contents needs its byte length in
// length; title is measured here and may be null.
bool PDFTool::addNote(int32_t n, const char* name, const char* title, const char* contents,
                      int length, const double color[3], const double rect[4]) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        PageHolder page(doc_, n);
        pdfAddNoteAnnot(page.get(), 0, name, title,
                        title ? static_cast<int>(std::strlen(title)) : 0, contents, length, rect, 0,
                        nullptr, nullptr, color, 1, NoteBorder::Solid, NotePrint::Off);
    });
}

// Places a 20 by 20 note 10 units outside the crop box, so it doesn't cover the page. index moves
// successive notes apart, and a null color means blue.
bool PDFTool::addNoteBesideCropBox(int32_t n, const char* name, const char* title,
                                   const char* contents, int length, int index,
                                   const double* color) {
    const double blue[3] = {0, 0, 1};
    double crop[4];
    getPageBox(n, "CropBox", crop);
    const double w = crop[2] - crop[0], h = crop[3] - crop[1];
    double r[4];
    // Pages up to 1.4 times as wide as high take their notes on the right, wider ones above. 600
    // by 800 compares 1120 with 600 and goes right; 1000 by 500 compares 700 with 1000 and goes
    // above.
    if (h * 1.4 >= w) {
        r[0] = crop[2] + 10;
        r[2] = crop[2] + 30;
        // The first note's top is at 80 % of the height and later ones go down by 25, which leaves
        // 5 between them. On a box from 0 to 800 the tops are 640, 615, 590. From index 25 on the
        // limit holds the top at 20, so those notes lie on one another.
        r[3] = std::max(crop[1] + 0.8 * h - 25 * index, crop[1] + 20);
        r[1] = r[3] - 20;
    } else {
        r[1] = crop[3] + 10;
        r[3] = crop[3] + 30;
        // The same stepping from left to right: it begins at 20 % of the width and stops where the
        // note's right edge would pass the box. On a box 1000 wide the left edges are 200, 225 and
        // so on, up to 980.
        r[0] = std::min(crop[0] + 0.2 * w + 25 * index, crop[2] - 20);
        r[2] = r[0] + 20;
    }
    return addNote(n, name, title, contents, length, color ? color : blue, r);
}

// prefix has three forms: null or empty takes the whole Annots array, "*" spares names that begin
// with KRVS, and other text takes the names that begin with it. Removed annotations are gathered
// in gone, because the form has to be cut back after they have left the page.
bool PDFTool::removeAnnots(int32_t n, const char* prefix) {
    if (!doc_)
        return false;
    const std::string p = prefix ? prefix : "";
    bool removed = false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        CosObj annots = dictGet(pageObj, "Annots");
        std::vector<CosObj> gone;
        if (CosObjGetType(annots) == CosArray) {
            if (p.empty()) {
                // The entries are noted before the array is dropped, as the form clean-up below
                // still needs them.
                for (int i = 0; i < CosArrayLength(annots); ++i)
                    gone.push_back(CosArrayGet(annots, i));
                pdfDictRemove(pageObj, "Annots");
                removed = true;
            } else {
                // Runs from the last index down, since a removal moves the later annotations one
                // place forward. Counting up would skip the one after each removal.
                for (int i = PDPageGetNumAnnots(page.get()) - 1; i >= 0; --i) {
                    CosObj annot = PDPageGetAnnot(page.get(), i);
                    if (CosObjGetType(annot) != CosDict)
                        continue;
                    const std::string name = annotName(annot);
                    // With "ab", the name "abc" matches and "a" doesn't. With "*", an unnamed
                    // annotation matches too, because its empty name doesn't begin with KRVS.
                    const bool match =
                        (name.size() >= p.size() && name.compare(0, p.size(), p) == 0) ||
                        (p == "*" && name.compare(0, 4, "KRVS") != 0);
                    if (match) {
                        gone.push_back(annot);
                        PDPageRemoveAnnot(page.get(), i);
                        removed = true;
                    }
                }
                // Annots is read again after the removals, and an array that has run empty is
                // taken off the page.
                CosObj left = dictGet(pageObj, "Annots");
                if (CosObjGetType(left) == CosArray && CosArrayLength(left) == 0)
                    pdfDictRemove(pageObj, "Annots");
            }
        }
        // The two wide forms also drop the page's actions and clear the form of the removed
        // widgets. A named prefix leaves both alone.
        if (p.empty() || p == "*") {
            if (dictKnown(pageObj, "AA"))
                pdfDictRemove(pageObj, "AA");
            // The form keeps the fields of other pages: only those whose widgets went leave it.
            CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
            CosObj fields = dictGet(dictGet(root, "AcroForm"), "Fields");
            if (CosObjGetType(fields) == CosArray) {
                for (CosObj annot : gone) {
                    if (CosObjGetType(annot) != CosDict)
                        continue;
                    // A field with a single widget is often one dictionary with it, so the
                    // annotation itself may stand in Fields. Otherwise it is a kid of its parent
                    // field, which the lines below handle.
                    pdfArrayRemoveAll(fields, annot);
                    CosObj parent = dictGet(annot, "Parent");
                    CosObj kids = dictGet(parent, "Kids");
                    if (CosObjGetType(kids) == CosArray) {
                        // The parent field stays while it has other kids. With widgets on two
                        // pages it loses one here and remains; with one widget its Kids array runs
                        // empty and the field leaves Fields.
                        pdfArrayRemoveAll(kids, annot);
                        if (CosArrayLength(kids) == 0)
                            pdfArrayRemoveAll(fields, parent);
                    }
                }
                // A form without fields is removed whole, which also drops its other entries.
                if (CosArrayLength(fields) == 0)
                    pdfDictRemove(root, "AcroForm");
            } else if (dictKnown(root, "AcroForm")) {
                pdfDictRemove(root, "AcroForm");
            }
        }
        // An empty prefix reports success even when the page had no annotations; the other forms
        // report whether one was removed.
        return removed || p.empty();
    });
}

bool PDFTool::hasSavedTrapContents(int32_t n) {
    if (!doc_)
        return false;
    bool has = false;
    hostFrame([&] {
        PageHolder page(doc_, n);
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        // TrapInfo must be a dictionary, while SaveContents may be of whatever type as long as it
        // is there. A page without the record fails the first test, so has stays false.
        has = CosObjGetType(dictGet(tools, "TrapInfo")) == CosDict &&
              CosObjGetType(dictGet(tools, "SaveContents")) != CosNull;
    });
    return has;
}

// One sign is enough: contents saved before trapping, a trap network annotation, or traps that
// hasForeignTraps finds. The later tests run only when the earlier ones say no.
bool PDFTool::isPageTrapped(int32_t n) {
    return hasSavedTrapContents(n) || hasTrapNetAnnot(n) || hasForeignTraps(n);
}

// One page, as each rewrite of a page asks: only the page's own indirect resources are looked
// for on the other pages, nearest pages first (copies of one page, as tiles or n-up cells, sit
// side by side), and the search stops as soon as each is known shared. Reading every page's
// records for each page made runs that rewrite every page quadratic.
void PDFTool::unshareOnePage(int32_t n, const char* const* keys) {
    const int32_t count = PDDocGetNumPages(doc_);
    PageHolder page(doc_, n);
    CosObj pageObj = page.obj();
    CosObj resources = PDPageGetCosResources(page.get());
    // Slot 0 stays unused so that the numbers match keys: 1 is the resources, 2 the page's own
    // record, 3 to 8 the categories inside the resources. left counts the slots whose sharing is
    // still undecided.
    CosObj own[9];
    bool open[9] = {};
    int left = 0;
    for (int slot = 1; slot < 9; ++slot) {
        own[slot] = slot == 1   ? resources
                    : slot == 2 ? dictGet(pageObj, keys[slot])
                                : dictGet(resources, keys[slot]);
        // Pages share an object by pointing at the same indirect one. A direct value lies inside
        // its container and needs no search of its own.
        open[slot] = pdfIsDictOrStream(own[slot]) && CosObjIsIndirect(own[slot]);
        left += open[slot] ? 1 : 0;
    }
    bool shared[9] = {};
    if (pageReach_) {
        // The kept record of the pages answers without reading them.
        for (int slot = 1; slot < 9; ++slot) {
            if (!open[slot])
                continue;
            shared[slot] =
                pageReach_->heldByOtherPage(doc_, own[slot], n, PageReach::SamePage::ByNumber);
        }
        // Every open slot has its answer now, so the search through the pages below is skipped.
        left = 0;
    }
    // Goes outwards from page n: with n = 2 of 5 pages the order is 1, 3, 0, 4. Distances up to
    // count - 1 reach both ends from wherever n lies, and indexes outside the document are passed
    // over.
    for (int32_t d = 1; left > 0 && d < count; ++d) {
        for (int32_t i : {n - d, n + d}) {
            if (i < 0 || i >= count || left == 0)
                continue;
            PageHolder other(doc_, i);
            CosObj otherResources = PDPageGetCosResources(other.get());
            for (int slot = 1; slot < 9; ++slot) {
                if (!open[slot])
                    continue;
                CosObj v = slot == 1   ? otherResources
                           : slot == 2 ? dictGet(other.obj(), keys[slot])
                                       : dictGet(otherResources, keys[slot]);
                // One other holder settles the slot. Closing it keeps a second holder from
                // lowering left twice, which would end the search with slots undecided.
                if (CosObjEqual(v, own[slot])) {
                    open[slot] = false;
                    shared[slot] = true;
                    --left;
                }
            }
        }
    }
    // The categories go into the resources as read before the copy, as for a page range.
    CosDoc cos = PDDocGetCosDoc(doc_);
    for (int slot = 1; slot < 9; ++slot) {
        CosObj parent = slot <= 2 ? pageObj : resources;
        if (!shared[slot] || CosObjGetType(parent) != CosDict)
            continue;
        // The copy goes under the same key, so this entry no longer points at the shared object. A
        // kept page record is told of the change, because it would otherwise answer later calls
        // from the old state.
        pdfDictPut(parent, keys[slot], pdfCopyDict(cos, own[slot]));
        if (pageReach_)
            pageReach_->pageChanged(n);
    }
}

// Gives pages their own copies of resource dictionaries they hold in common, so that a later edit
// for one page doesn't show on another. A single page goes through unshareOnePage; a longer range
// reads the records of the whole document once and finds the sharers by sorting.
bool PDFTool::makeResourcesUnique(int32_t first, int32_t last) {
    if (!doc_)
        return false;
    DURING
    const int32_t count = PDDocGetNumPages(doc_);
    // Bounds outside the document are clamped, not refused: with 10 pages, -1 to 99 becomes 0 to
    // 9. A document of one page has nobody to share with and is left as it is.
    last = std::min(last, count - 1);
    first = std::max(first, 0);
    if (count > 1 && last >= first) {
        CosDoc cos = PDDocGetCosDoc(doc_);
        static const char* const keys[9] = {nullptr,      "Resources", "KRVS_Tools",
                                            "ColorSpace", "ExtGState", "Font",
                                            "Pattern",    "Shading",   "XObject"};
        struct Record {
            CosObj page;
            // The resources as read before any copy: the parent of the category copies, so
            // pages given a copy of a shared resources dictionary keep sharing its categories.
            CosObj resources;
            // Indexed like keys, with place 0 unused. After a copy the new object stands here,
            // while resources keeps the one read first.
            CosObj values[9];
            // Object number of the value in the slot at hand, filled anew for each slot. Zero
            // marks a value that is direct or no dictionary or stream, and such a record is
            // skipped.
            ASInt32 number = 0;
        };
        if (first == last) {
            unshareOnePage(first, keys);
            return !hasErrors();
        }
        std::vector<Record> records(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            PageHolder page(doc_, i);
            Record& r = records[static_cast<size_t>(i)];
            r.page = page.obj();
            r.values[1] = PDPageGetCosResources(page.get());
            r.resources = r.values[1];
            r.values[2] = dictGet(r.page, "KRVS_Tools");
            for (int s = 3; s < 9; ++s)
                r.values[s] = dictGet(r.values[1], keys[s]);
        }
        auto parentOf = [&](Record& r, int slot) { return slot <= 2 ? r.page : r.resources; };
        // A missing parent is passed over without an error: a page without a resources dictionary
        // has no place for a category copy.
        auto copyInto = [&](Record& r, int slot) {
            CosObj parent = parentOf(r, slot);
            if (CosObjGetType(parent) != CosDict)
                return;
            CosObj copy = pdfCopyDict(cos, r.values[slot]);
            pdfDictPut(parent, keys[slot], copy);
            r.values[slot] = copy;
        };
        for (int slot = 1; slot < 9; ++slot) {
            std::vector<Record*> order;
            for (Record& r : records) {
                // Equal objects have equal numbers, so after the sort the holders of one object
                // stand side by side and need not be compared with all the other pages.
                r.number = pdfIsDictOrStream(r.values[slot]) && CosObjIsIndirect(r.values[slot])
                               ? CosObjGetID(r.values[slot])
                               : 0;
                order.push_back(&r);
            }
            // The sort is stable, so holders of the same object stay in page order, which decides
            // who keeps the original below.
            std::stable_sort(order.begin(), order.end(), [](const Record* a, const Record* b) {
                return static_cast<ASUns32>(a->number) < static_cast<ASUns32>(b->number);
            });
            for (size_t i = 0; i < order.size(); ++i) {
                if (order[i]->number == 0)
                    continue;
                // A record is copied when a later one in the same run still holds its object. If
                // three pages hold object 12, the first and second get copies; the third finds no
                // later holder and keeps 12. number isn't changed by the copy, so the run stays
                // whole during the pass.
                for (size_t j = i + 1; j < order.size() && order[j]->number == order[i]->number;
                     ++j)
                    if (CosObjEqual(order[j]->values[slot], order[i]->values[slot])) {
                        copyInto(*order[i], slot);
                        break;
                    }
            }
        }
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    END_HANDLER
    return !hasErrors();
}

// Takes the first intent with subtype GTS_PDFX and skips those of other kinds. The result is a
// null object when there is none, so callers test for a dictionary.
CosObj PDFTool::getGTSOutputIntent(CosDoc doc) {
    CosObj intents = dictGet(CosDocGetRoot(doc), "OutputIntents");
    if (CosObjGetType(intents) != CosArray)
        return CosNewNull();
    for (int i = 0; i < CosArrayLength(intents); ++i) {
        CosObj intent = CosArrayGet(intents, i);
        if (CosObjGetType(intent) == CosDict && pdfNameIs(dictGet(intent, "S"), "GTS_PDFX"))
            return intent;
    }
    return CosNewNull();
}

// Returns whether a PDF/X intent exists; the profile is reported apart, as an intent may name a
// condition without embedding one. The output pointers may each be null.
bool PDFTool::getOutputIntentInfo(bool* hasProfile, std::string* identifier, std::string* condition,
                                  std::string* info, std::string* description) {
    // Outputs are emptied before the first way out, so a caller never sees old text after a false
    // result.
    for (std::string* s : {identifier, condition, info, description})
        if (s)
            s->clear();
    if (hasProfile)
        *hasProfile = false;
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool exists = false;
        CosObj intent = getGTSOutputIntent(PDDocGetCosDoc(doc_));
        exists = CosObjGetType(intent) == CosDict;
        if (exists) {
            if (hasProfile)
                *hasProfile = CosObjGetType(dictGet(intent, "DestOutputProfile")) == CosStream;
            auto take = [&](std::string* out, const char* key) {
                // A missing key reads as empty text. The limit of 255 counts UTF-8 bytes, not
                // characters.
                if (out)
                    *out = textOf(dictGet(intent, key)).substr(0, 255);
            };
            take(identifier, "OutputConditionIdentifier");
            take(condition, "OutputCondition");
            take(info, "Info");
            take(description, "DescrTag");
        }
        return exists;
    });
}

// Drops the whole array, so intents of other kinds than PDF/X go with it. Returns whether the
// catalog had the key.
bool PDFTool::removeOutputIntents() {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool was = false;
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
        was = dictKnown(root, "OutputIntents");
        if (was)
            pdfDictRemove(root, "OutputIntents");
        return was;
    });
}

bool PDFTool::removePDFXVersion() {
    if (!doc_)
        return false;
    // The probe only asks whether the entry has a value, so a few bytes will do. Without it in the
    // Info dictionary the method stops, and the XMP isn't looked at.
    char probe[8];
    if (PDDocGetInfo(doc_, "GTS_PDFXVersion", probe, sizeof probe) <= 0)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        pdfDictRemove(CosDocGetInfoDict(cos), "GTS_PDFXVersion");
        // Only the PDF/X identification leaves the XMP: the rest of the metadata stays.
        CosObj root = CosDocGetRoot(cos);
        CosObj metadata = dictGet(root, "Metadata");
        if (CosObjGetType(metadata) == CosStream) {
            std::vector<char> data;
            // Metadata that can't be read within 16 MiB is left as it stands, though the Info
            // entry is already gone by then.
            if (pdfReadStreamData(metadata, data, 16u << 20)) {
                std::string xmp(data.begin(), data.end());
                // XMP may write a property as an attribute or as an element, so there is a pattern
                // for each. This one takes the space in front as well: in <a b="1"
                // pdfxid:GTS_PDFXVersion="x"> it leaves <a b="1">. Both quote forms and the
                // prefixes pdfx and pdfxid match.
                static const std::regex attribute(
                    R"re(\s+pdfx(id)?:GTS_PDFX(Version|Conformance)\s*=\s*("[^"]*"|'[^']*'))re");
                static const std::regex element(
                    R"re(<pdfx(id)?:GTS_PDFX(Version|Conformance)>[^<]*</pdfx(id)?:GTS_PDFX(Version|Conformance)>)re");
                const std::string cleaned =
                    std::regex_replace(std::regex_replace(xmp, attribute, ""), element, "");
                // A new stream is made only when something was cut, so metadata without these
                // marks keeps its present object.
                if (cleaned != xmp) {
                    CosObj attrs = CosNewDict(cos, false, 2);
                    pdfDictPut(attrs, "Type", CosNewName(cos, false, atom("Metadata")));
                    pdfDictPut(attrs, "Subtype", CosNewName(cos, false, atom("XML")));
                    pdfDictPut(root, "Metadata", pdfNewTextStreamWith(cos, cleaned, attrs));
                }
            }
        }
    });
}

// Writes the embedded profile, decoded, to path. Returns false without touching the file when
// there is no such stream; a failure later on removes the file and adds a warning if messages are
// collected.
bool PDFTool::writeOutputIntentProfile(const FilePath& path) {
    if (!doc_)
        return false;
    CosObj profile;
    DURING
    profile = dictGet(getGTSOutputIntent(PDDocGetCosDoc(doc_)), "DestOutputProfile");
    HANDLER
    return false;
    END_HANDLER
    if (CosObjGetType(profile) != CosStream)
        return false;
    FileHandle file = path.open(false);
    bool ok = file != nullptr;
    if (ok) {
        // cosOpenFiltered delivers the data after the stream's filters, so the file holds the
        // plain ICC bytes and not the compressed ones.
        DURING
        ASStm stm = CosStreamOpenStm(profile, cosOpenFiltered);
        std::vector<char> chunk(65536);
        for (;;) {
            const ASTArraySize got = ASStmRead(chunk.data(), 1, 65536, stm);
            if (got > 0 &&
                std::fwrite(chunk.data(), 1, got, file.get()) != static_cast<size_t>(got)) {
                ok = false;
                break;
            }
            // A short read marks the end. 150000 bytes come as 65536, 65536 and 18928; a length
            // that is an exact multiple takes one more read, which returns 0.
            if (got < 65536)
                break;
        }
        ASStmClose(stm);
        HANDLER
        ok = false;
        END_HANDLER
        if (std::fclose(file.release()) != 0)
            ok = false;
        // The close above counts as part of the writing, since buffered bytes may fail only then;
        // release() hands the file over so that the handle doesn't close it again. A half-written
        // profile is deleted, so no later reader takes it for a whole one.
        if (!ok)
            path.remove();
    }
    if (!ok && info_)
        info_->addMessageW(kInfoWarning, 57, path.wide().c_str(), kInfoMergeEqual);
    return ok;
}

// Either of two private PieceInfo entries in the catalog marks the document. A missing PieceInfo
// and a library error both answer false.
bool PDFTool::isRecombined() {
    if (!doc_)
        return false;
    bool recombined = false;
    DURING
    CosObj info = dictGet(CosDocGetRoot(PDDocGetCosDoc(doc_)), "PieceInfo");
    recombined = dictKnown(info, "HshPieceInfo") || dictKnown(info, "KRVS_Recombiner");
    HANDLER
    return false;
    END_HANDLER
    return recombined;
}

// Reads just the fixed 128-byte ICC header. The outputs may be null and are set at the very end,
// so a false result leaves them as the caller had them.
bool readICCProfileInfo(const char* path, int* colorSpace, int* profileClass, bool* deviceLink) {
    if (!path)
        return false;
    FilePath file(path);
    FileHandle f = file.open(true);
    unsigned char header[128];
    if (!f || std::fread(header, 1, sizeof header, f.get()) != sizeof header)
        return false;
    // Bytes 36 to 39 hold the signature that ICC profiles carry; without it the fields below would
    // be read from some other kind of file.
    if (std::memcmp(header + 36, "acsp", 4) != 0)
        return false;
    // The class stands at byte 12 and the colour space at byte 16, four characters each and padded
    // with spaces, which is why "RGB " and "Lab " are compared with a blank.
    const std::string cls(reinterpret_cast<char*>(header + 12), 4);
    const std::string space(reinterpret_cast<char*>(header + 16), 4);
    // -1 stands for a space not listed here. The last test looks at characters 1 to 3, so "6CLR"
    // and the other counts of colorants all give 9.
    int cs = -1;
    if (space == "CMYK")
        cs = 0;
    else if (space == "RGB ")
        cs = 1;
    else if (space == "GRAY")
        cs = 2;
    else if (space == "Lab ")
        cs = 5;
    else if (space.size() == 4 && space.compare(1, 3, "CLR") == 0)
        cs = 9;
    if (colorSpace)
        *colorSpace = cs;
    // A device link falls into the rest value 3 here, so callers that must tell it apart need the
    // deviceLink output.
    if (profileClass)
        *profileClass = cls == "prtr" ? 0 : cls == "mntr" ? 1 : cls == "scnr" ? 2 : 3;
    if (deviceLink)
        *deviceLink = cls == "link";
    return true;
}

// description must have room for 128 bytes: 127 of text and the closing zero. Without that buffer
// no file is written and found just says whether the intent has a profile. The result is true when
// an intent exists, even if writing its profile fails.
bool PDFTool::exportOutputIntentProfile(bool* found, char* description, const char* path) {
    if (found)
        *found = false;
    if (description)
        description[0] = 0;
    if (!doc_)
        return false;
    // Reading a document shouldn't make it ask to be saved, yet DescrTag may be stored below. The
    // flag is noted here and cleared at the end if it wasn't set before.
    const bool neededSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
    bool has = false;
    std::string identifier, condition, infoText, descr;
    const bool exists = getOutputIntentInfo(&has, &identifier, &condition, &infoText, &descr);
    if (!exists)
        return false;
    std::string text;
    if (description) {
        // The profile is written when its description has still to be read from it, or when the
        // caller wants the file. A known description without a path saves the work.
        if (has && (descr.empty() || path)) {
            std::string file;
            bool made = false;
            if (path && *path) {
                file = path;
            } else {
                file = tempFolder_.osPath() + "/KRVS_XTRG_IXXXXXX";
                // mkstemp replaces the six X characters in the string itself and creates the file,
                // so file then holds the real name. The descriptor is closed at once because
                // writeOutputIntentProfile opens the file by name.
                int fd = ::mkstemp(file.data());
                if (fd < 0)
                    file.clear();
                else
                    ::close(fd);
                // Marks the file as made here. Only such a file is deleted further down; one at
                // the caller's path is the result and stays.
                made = !file.empty();
            }
            const bool written = !file.empty() && writeOutputIntentProfile(FilePath(file.c_str()));
            if (found)
                *found = written;
            if (written && descr.empty()) {
                char desc[257] = {};
                if (readICCProfileDesc(file.c_str(), nullptr, 0, desc, nullptr) && desc[0]) {
                    text = desc;
                    // The description read from the profile is kept in the intent, so the next
                    // call finds it in descr and needs no temporary file.
                    hostFrame([&] {
                        CosDoc cos = PDDocGetCosDoc(doc_);
                        pdfDictPut(getGTSOutputIntent(cos), "DescrTag", textString(cos, text));
                    });
                }
            }
            if (made)
                std::remove(file.c_str());
        }
        if (text.empty()) {
            if (!descr.empty()) {
                text = descr;
            } else {
                // Last resort, a text put together from the other entries. "Custom" is what
                // setOutputIntent writes when it gets no identifier, so it says nothing here.
                // Identifier "Custom", condition "Offset" and info "Coated" give "Offset /
                // Coated"; once the text has 64 bytes no more parts are added.
                for (const std::string* part : {&identifier, &condition, &infoText}) {
                    if (part == &identifier && *part == "Custom")
                        continue;
                    if (part->empty())
                        continue;
                    if (text.empty())
                        text = *part;
                    else if (text.size() < 64)
                        text += " / " + *part;
                }
            }
        }
        if (text.size() > 127)
            text.resize(127);
        std::memcpy(description, text.c_str(), text.size() + 1);
    } else if (found) {
        *found = has;
    }
    if (!neededSave)
        PDDocClearFlags(doc_, PDDocNeedsSave);
    return true;
}

// Embeds the profile as the PDF/X output intent. An intent that is to be kept makes the call
// return false without a change. With Replaced, a null or unusable profile removes what was there,
// so the old intent doesn't survive a failed replacement.
bool PDFTool::setOutputIntent(const char* profilePath, const char* identifier,
                              ExistingIntent existing) {
    // Taken out of the parameter first, because the name existing is declared again below for the
    // intent object.
    const bool replace = existing == ExistingIntent::Replaced;
    if (!doc_)
        return false;
    bool result = false;
    std::string description;
    bool hadIntent = false;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    CosObj root = CosDocGetRoot(cos);
    CosObj existing = getGTSOutputIntent(cos);
    hadIntent = CosObjGetType(existing) == CosDict;
    if (CosObjGetType(root) == CosDict && !(hadIntent && !replace)) {
        char desc[257] = {};
        if (profilePath)
            readICCProfileDesc(profilePath, nullptr, 0, desc, nullptr);
        description = desc;
        int space = -1;
        bool link = false;
        // Gray, RGB and CMYK profiles pass. The link test is needed besides the space test, since
        // a device link may also name CMYK in its header but joins two device spaces instead of
        // describing an output condition.
        const bool usable = profilePath &&
                            readICCProfileInfo(profilePath, &space, nullptr, &link) && !link &&
                            (space == 0 || space == 1 || space == 2);
        std::vector<char> bytes;
        bool opened = false;
        if (usable) {
            size_t length = 0;
            std::unique_ptr<char[]> data = FilePath(profilePath).readAll(length);
            opened = data != nullptr;
            if (opened)
                bytes.assign(data.get(), data.get() + length);
            else
                addMessage(kInfoError, 56, profilePath);
        }
        if (usable && opened) {
            CosObj intent = existing;
            if (hadIntent) {
                // A reused intent loses the two entries that describe the old condition and aren't
                // written again; the others are overwritten below.
                pdfDictRemove(intent, "OutputCondition");
                pdfDictRemove(intent, "RegistryName");
            } else {
                intent = CosNewDict(cos, false, 4);
                pdfDictPut(intent, "Type", CosNewName(cos, false, atom("OutputIntent")));
                pdfDictPut(intent, "S", CosNewName(cos, false, atom("GTS_PDFX")));
                // A new intent goes behind those in an existing array, so intents of other kinds
                // are kept.
                CosObj intents = dictGet(root, "OutputIntents");
                if (CosObjGetType(intents) == CosArray) {
                    CosArrayInsert(intents, CosArrayLength(intents), intent);
                } else {
                    intents = CosNewArray(cos, false, 1);
                    CosArrayPut(intents, 0, intent);
                    pdfDictPut(root, "OutputIntents", intents);
                }
            }
            pdfDictPut(intent, "OutputConditionIdentifier",
                       textString(cos, identifier ? identifier : "Custom"));
            pdfDictPut(intent, "Info", textString(cos, description));
            pdfDictPut(intent, "DescrTag", textString(cos, description));
            CosObj attrs = CosNewDict(cos, false, 3);
            // Alternate and N must agree with the profile's space, or readers would take the wrong
            // number of components: gray gives DeviceGray and 1, RGB gives DeviceRGB and 3, CMYK
            // gives DeviceCMYK and 4.
            const char* alt = space == 2 ? "DeviceGray" : space == 1 ? "DeviceRGB" : "DeviceCMYK";
            pdfDictPut(attrs, "Alternate", CosNewName(cos, false, atom(alt)));
            pdfDictPut(attrs, "N", CosNewInteger(cos, false, space == 2 ? 1 : space == 1 ? 3 : 4));
            pdfDictPut(attrs, "Filter", CosNewName(cos, false, atom("FlateDecode")));
            CosObj stream =
                pdfNewStreamFromBytes(cos, bytes.data(), bytes.size(), StreamBytes::Decoded, attrs);
            pdfDictPut(intent, "DestOutputProfile", stream);
            result = true;
        } else if (hadIntent) {
            // The PDF/X marks go along with the intents, as the document shouldn't go on claiming
            // a standard that asks for the intent just removed. result stays false on this path.
            if (removeOutputIntents())
                removePDFXVersion();
        }
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    result = false;
    END_HANDLER
    if (!result && !hasErrors())
        addMessage(kInfoWarning, 1026, description.c_str());
    return result;
}

// Keeps a profile in the private record under the catalog's PieceInfo. The key is OutputIntents
// there too, but it holds the stream itself and getGTSOutputIntent doesn't look at it, so the
// document's declared output condition is unchanged.
bool PDFTool::storePrivateOutputIntent(const char* profilePath) {
    if (!doc_ || !profilePath)
        return false;
    size_t length = 0;
    // Read before the document is touched, so an unreadable file leaves no empty record behind.
    std::unique_ptr<char[]> data = FilePath(profilePath).readAll(length);
    if (!data) {
        addMessage(kInfoError, 56, profilePath);
        return false;
    }
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj root = CosDocGetRoot(cos);
        if (CosObjGetType(root) == CosDict) {
            CosObj info = pdfDictGetOrNewDict(cos, root, atom("PieceInfo"),
                                              {.indirect = true, .sizeHint = 2});
            CosObj tools = pdfToolsRecordMade(cos, info, {.indirect = true, .sizeHint = 2});
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            std::string stamp;
            // A PDF date in local time down to the minute. tm_year counts from 1900 and tm_mon
            // from 0, hence the two additions.
            appendFormat(stamp, "D:%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                         local.tm_mday, local.tm_hour, local.tm_min);
            pdfDictPut(tools, "LastModified", textString(cos, stamp));
            CosObj attrs = CosNewDict(cos, false, 2);
            pdfDictPut(attrs, "Filter", CosNewName(cos, false, atom("FlateDecode")));
            char desc[257] = {};
            // The description is optional: a profile that yields none is stored without DescrTag.
            if (readICCProfileDesc(profilePath, nullptr, 0, desc, nullptr) && desc[0])
                pdfDictPut(attrs, "DescrTag", textString(cos, desc));
            pdfDictPut(tools, "OutputIntents",
                       pdfNewStreamFromBytes(cos, data.get(), length, StreamBytes::Decoded, attrs));
        }
    });
}
