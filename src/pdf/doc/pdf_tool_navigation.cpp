// Navigation, labels and attachments: embedded files in the "EmbeddedFiles" name tree, page
// labels in the "PageLabels" number tree, links between pages and documents, the opening view,
// approval-page field values and file sizes.
#include "pdf/doc/pdf_tool.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/doc_helpers.h"
#include "base/text_convert.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cosnames;

namespace {

// The length comes from the library and not from a terminator, because UTF-16 text contains zero
// bytes. Anything but a string gives an empty result.
std::string bytesOf(CosObj s) {
    if (CosObjGetType(s) != CosString)
        return {};
    ASTArraySize n = 0;
    const char* b = CosStringValue(s, &n);
    return std::string(b, n);
}

// Wide text as UTF-16BE with the byte-order mark.
std::string wideToPdfUTF16(const std::wstring& text) {
    std::string out = "\xFE\xFF";
    auto unit = [&](unsigned u) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    };
    for (wchar_t w : text) {
        unsigned c = static_cast<unsigned>(w);
        // Characters beyond 16 bits are split into a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, which gives D83D and DE00. Where wchar_t has 16 bits the text already holds such
        // pairs, and they pass through the other branch unchanged.
        if (c > 0xFFFF) {
            c -= 0x10000;
            unit(0xD800 | (c >> 10));
            unit(0xDC00 | (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// Expects the byte-order mark to have been checked and starts behind it. An odd last byte is
// ignored.
std::wstring pdfUTF16ToWide(const std::string& bytes) {
    std::wstring out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned c =
            (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned lo = (static_cast<unsigned char>(bytes[i + 2]) << 8) |
                                static_cast<unsigned char>(bytes[i + 3]);
            // Joins the pair again: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of 2 skips the second half, which the loop would otherwise read as a
            // character of its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

bool hasByteOrderMark(const std::string& s) {
    return s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFE &&
           static_cast<unsigned char>(s[1]) == 0xFF;
}

// A PDF string's text as 8-bit (ANSI) text.
std::string narrowText(const std::string& s) {
    // Strings without the mark are returned byte for byte, so they are taken to be 8-bit text
    // already.
    return hasByteOrderMark(s) ? wideToAnsi(pdfUTF16ToWide(s)) : s;
}

// Appends the leaves below a node to out in tree order, keeping each key directly before its
// value. The path holds only the indirect nodes between the root and here, so a node that leads
// back to itself throws instead of recursing for ever.
void collectLeaves(CosDoc doc, CosObj node, CosObj out, std::set<ASUns64>& path) {
    if (CosObjIsIndirect(node) && !path.insert(node.id).second)
        throw std::runtime_error("name tree cycle");
    CosObj kids = dictGet(node, "Kids");
    if (CosObjGetType(kids) == CosArray)
        for (int i = 0; i < CosArrayLength(kids); ++i)
            collectLeaves(doc, CosArrayGet(kids, i), out, path);
    CosObj names = dictGet(node, "Names");
    if (CosObjGetType(names) == CosArray)
        for (int i = 0; i < CosArrayLength(names); ++i)
            CosArrayInsert(out, CosArrayLength(out), CosArrayGet(names, i));
    // Leaving the node takes it off the path, so that the same node met again on another branch is
    // not mistaken for a cycle.
    if (CosObjIsIndirect(node))
        path.erase(node.id);
}

// Returns the first Nums array whose node covers the key, searching depth first, or null when
// there is none. Nodes that are not dictionaries are passed over.
CosObj findNums(CosObj node, int32_t key, std::set<ASUns64>& path) {
    if (CosObjGetType(node) != CosDict)
        return CosNewNull();
    if (CosObjIsIndirect(node) && !path.insert(node.id).second)
        throw std::runtime_error("number tree cycle");
    CosObj limits = dictGet(node, "Limits");
    CosObj nums = dictGet(node, "Nums");
    // Missing or malformed limits count as covering, which lets a root without Limits be used.
    // With Limits [10 19], key 12 accepts the node's Nums and key 25 does not. The limits gate
    // only Nums; the kids are searched either way.
    const bool covers =
        CosObjGetType(limits) != CosArray || CosArrayLength(limits) != 2 ||
        (pdfGetInt(CosArrayGet(limits, 0)) <= key && key <= pdfGetInt(CosArrayGet(limits, 1)));
    if (covers && CosObjGetType(nums) == CosArray)
        return nums;
    CosObj kids = dictGet(node, "Kids");
    if (CosObjGetType(kids) == CosArray)
        for (int i = 0; i < CosArrayLength(kids); ++i) {
            CosObj found = findNums(CosArrayGet(kids, i), key, path);
            if (CosObjGetType(found) == CosArray)
                return found;
        }
    return CosNewNull();
}

// "name" or "name (n)".
bool isNumberedDuplicate(const std::string& key, const std::string& name) {
    if (key == name)
        return true;
    // The shortest numbered form adds four characters, a blank, two brackets and one digit. This
    // check also keeps the substrings below within range.
    if (key.size() < name.size() + 4 || key.compare(0, name.size(), name) != 0)
        return false;
    const std::string rest = key.substr(name.size());
    if (rest.compare(0, 2, " (") != 0 || rest.back() != ')')
        return false;
    // For the name "a.pdf" and the key "a.pdf (12)" the rest is " (12)", and dropping two
    // characters in front and one behind leaves "12". A key such as "a.pdf (x)" is another name,
    // not a duplicate.
    const std::string digits = rest.substr(2, rest.size() - 3);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}

// Negative values are mirrored first, so -2.5 becomes -3 just as 2.5 becomes 3; floor(v + 0.5)
// alone would give -2.
ASInt32 roundHalfAway(double v) {
    return static_cast<ASInt32>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace

// Turns a tree into a single node holding all pairs, so that embedFile can search and insert in
// one array. A node without Kids is left as it is. The pairs are gathered before the node changes,
// so a cycle that throws leaves the tree intact.
void pdfFlattenNameTree(CosDoc doc, CosObj node) {
    CosObj kids = dictGet(node, "Kids");
    if (CosObjGetType(kids) != CosArray)
        return;
    CosObj names = CosNewArray(doc, false, 10);
    std::set<ASUns64> path;
    // The root goes on the path as well, so a kid that points back to it is recognised.
    if (CosObjIsIndirect(node))
        path.insert(node.id);
    for (int i = 0; i < CosArrayLength(kids); ++i)
        collectLeaves(doc, CosArrayGet(kids, i), names, path);
    pdfDictPut(node, "Names", names);
    pdfDictRemove(node, "Kids");
}

// Starts each search with a fresh set of visited nodes. A cycle throws std::runtime_error, which
// callers have to catch as getPageLabel does.
CosObj pdfFindNumberTreeNums(CosObj node, int32_t key) {
    std::set<ASUns64> path;
    return findNums(node, key, path);
}

// Builds prefix plus number, with capacity counted in characters without a terminator. A null or
// unknown style gives the prefix alone.
int pdfFormatPageLabel(int32_t number, ASAtom style, const char* prefix, std::wstring& out,
                       size_t capacity) {
    out.clear();
    if (prefix && *prefix)
        out = ansiToWide(prefix);
    // A long prefix gives way to the number: with capacity 20 a prefix of 30 characters is cut to
    // 16, leaving four for the number. Digits that still do not fit are dropped at the end.
    if (capacity >= 4 && out.size() > capacity - 4)
        out.resize(capacity - 4);
    const char* s = style == ASAtomNull ? "" : ASAtomGetString(style);
    std::string digits;
    if (std::strcmp(s, "D") == 0) {
        digits = std::to_string(number);
    } else if (std::strcmp(s, "R") == 0 || std::strcmp(s, "r") == 0) {
        char roman[64];
        romanNumeral(number, roman, sizeof roman,
                     s[0] == 'R' ? NumeralCase::Upper : NumeralCase::Lower);
        digits = roman;
    } else if ((std::strcmp(s, "A") == 0 || std::strcmp(s, "a") == 0) && number >= 1) {
        // Letters repeat instead of counting on: 26 is "Z", 27 is "AA" and 28 is "BB", since 27 /
        // 26 + 1 gives two letters and 27 % 26 picks the second one.
        digits.assign(static_cast<size_t>((number - 1) / 26 + 1),
                      static_cast<char>(s[0] + (number - 1) % 26));
    }
    for (char c : digits)
        if (out.size() < capacity)
            out += static_cast<wchar_t>(c);
    return 0;
}

// The permission check and the reading of the file come before any change, so those failures leave
// the document untouched. Library errors are handled by HANDLER, while the cycle exception from
// the name tree needs the C++ catch around it.
bool PDFTool::embedFile(const FilePath& file, const char* name, const char* subtype,
                        const char* created, const char* modified) {
    if (!doc_ || !name)
        return false;
    if (!checkPermissions({.modify = true})) {
        addMessage(kInfoError, 224, nullptr);
        return false;
    }
    size_t length = 0;
    std::unique_ptr<char[]> data = file.readAll(length);
    if (!data) {
        addMessage(kInfoError, 53, file.getUtf8().c_str());
        return false;
    }
    try {
        DURING
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj root = CosDocGetRoot(cos);
        CosObj namesDict =
            pdfDictGetOrNewDict(cos, root, atom("Names"), {.indirect = true, .sizeHint = 1});
        CosObj embedded = dictGet(namesDict, "EmbeddedFiles");
        if (CosObjGetType(embedded) == CosDict) {
            // An existing tree is flattened first because the code below works on a single Names
            // array of key and value pairs.
            pdfFlattenNameTree(cos, embedded);
        } else {
            embedded = CosNewDict(cos, true, 1);
            pdfDictPut(namesDict, "EmbeddedFiles", embedded);
        }
        CosObj names = dictGet(embedded, "Names");
        if (CosObjGetType(names) != CosArray) {
            names = CosNewArray(cos, false, 2);
            pdfDictPut(embedded, "Names", names);
        }
        // Only attachments of the same name (or that name numbered) are counted and
        // renumbered; the keys stay in sorted order.
        const std::string base = name;
        // Duplicates are renumbered in array order and the new file takes the next number. With
        // "a.txt" present, adding "a.txt" renames the old key to "a.txt (1)" and uses "a.txt (2)";
        // a third becomes "a.txt (3)". Without duplicates the plain name is kept.
        int position = 0, w = 0;
        for (int i = 0; i < CosArrayLength(names); i += 2) {
            CosObj key = CosArrayGet(names, i);
            if (CosObjGetType(key) != CosString)
                continue;
            const std::string text = narrowText(bytesOf(key));
            if (isNumberedDuplicate(text, base)) {
                ++w;
                const std::string candidate = base + " (" + std::to_string(w) + ")";
                if (text != candidate)
                    CosArrayPut(names, i, newString(cos, wideToPdfUTF16(ansiToWide(candidate))));
                // The position moves behind the last duplicate or smaller name. It stays even, so
                // the new pair cannot split an existing one.
                position = i + 2;
            } else if (base > text) {
                position = i + 2;
            }
        }
        const std::string final = w >= 1 ? base + " (" + std::to_string(w + 1) + ")" : base;
        const std::string key = wideToPdfUTF16(ansiToWide(final));
        std::string fileName = file.getUtf8();
        // Either kind of slash and a drive colon end the folder part, so "C:\docs\a.pdf" gives
        // "a.pdf".
        const size_t cut = fileName.find_last_of("/:\\");
        if (cut != std::string::npos)
            fileName = fileName.substr(cut + 1);
        CosObj attrs = CosNewDict(cos, false, 4);
        if (subtype && *subtype)
            pdfDictPut(attrs, "Subtype", CosNewName(cos, false, atom(subtype)));
        pdfDictPut(attrs, "Filter", CosNewName(cos, false, atom("FlateDecode")));
        CosObj params = CosNewDict(cos, false, 3);
        pdfDictPut(params, "Size", CosNewInteger(cos, false, static_cast<ASInt32>(length)));
        if (created)
            pdfDictPut(params, "CreationDate", newString(cos, created));
        // The creation date stands in when no modification date is given; with neither, the
        // parameters hold only the size.
        if (modified || created)
            pdfDictPut(params, "ModDate", newString(cos, modified ? modified : created));
        pdfDictPut(attrs, "Params", params);
        CosObj stream = pdfNewStreamFromBytes(cos, data.get(), length, StreamBytes::Decoded, attrs);
        CosObj fileSpec = CosNewDict(cos, true, 4);
        pdfDictPut(fileSpec, "Type", CosNewName(cos, false, atom("FileSpec")));
        // Desc carries the numbered name, the same text as the tree key, while F keeps the file's
        // own name. The two differ when the attachment's name is not the file name or has been
        // numbered.
        pdfDictPut(fileSpec, "Desc", newString(cos, key));
        pdfDictPut(fileSpec, "F", newString(cos, wideToAnsi(utf8ToWide(fileName))));
        CosObj ef = CosNewDict(cos, false, 1);
        pdfDictPut(ef, "F", stream);
        pdfDictPut(fileSpec, "EF", ef);
        // The key has to be inserted first and its file specification right behind it, as the
        // array has no other link between them.
        CosArrayInsert(names, position, newString(cos, key));
        CosArrayInsert(names, position + 1, fileSpec);
        HANDLER
        reportPDFLibError(ERRORCODE);
        return false;
        END_HANDLER
    } catch (const std::runtime_error&) {
        addMessage(kInfoError, 3, "PDFTool::embedFile");
        return false;
    }
    return true;
}

// Finds the label range for the zero-based page n and gives back its parts unformatted. The
// outputs are reset before any check. A page without a range returns true with number 0 and empty
// texts, so callers have to look at the number too.
bool PDFTool::getPageLabel(int32_t n, int32_t* number, std::string* style, std::string* prefix) {
    *number = 0;
    style->clear();
    prefix->clear();
    if (!doc_)
        return false;
    try {
        DURING
        CosObj labels = dictGet(CosDocGetRoot(PDDocGetCosDoc(doc_)), "PageLabels");
        CosObj nums = pdfFindNumberTreeNums(labels, n);
        if (CosObjGetType(nums) == CosArray) {
            // Walks the pairs from the end, so the first key not above n is the range in force,
            // provided the keys ascend. The start index leaves out an unpaired last item: five
            // items start at index 2, and a single item skips the loop.
            for (int i = (CosArrayLength(nums) / 2) * 2 - 2; i >= 0; i -= 2) {
                CosObj key = CosArrayGet(nums, i);
                if (CosObjGetType(key) != CosInteger || CosIntegerValue(key) > n)
                    continue;
                CosObj range = CosArrayGet(nums, i + 1);
                const int32_t k = CosIntegerValue(key);
                // For a range starting at page 4 with St 10, page 6 gets 10 + 2 = 12. Without St
                // the numbering begins at 1, and the same page gets 3.
                CosObj st = dictGet(range, "St");
                *number =
                    CosObjGetType(st) == CosInteger ? CosIntegerValue(st) + (n - k) : n - k + 1;
                *prefix = narrowText(bytesOf(dictGet(range, "P")));
                CosObj s = dictGet(range, "S");
                if (CosObjGetType(s) == CosName)
                    *style = ASAtomGetString(CosNameValue(s));
                break;
            }
        }
        HANDLER
        reportPDFLibError(ERRORCODE);
        return false;
        END_HANDLER
    } catch (const std::runtime_error&) {
        addMessage(kInfoError, 3, "PDFTool::getPageLabel");
        return false;
    }
    return true;
}

// Capacity includes room for a terminator, which is why one less is passed on. A page with neither
// number nor prefix is not an error: the result is true with an empty text.
bool PDFTool::getPageLabelText(int32_t n, std::wstring& text, size_t capacity) {
    text.clear();
    int32_t number = 0;
    std::string style, prefix;
    if (!getPageLabel(n, &number, &style, &prefix))
        return false;
    if (prefix.size() > 255)
        prefix.resize(255);
    if (number < 1 && prefix.empty())
        return true;
    pdfFormatPageLabel(number, style.empty() ? ASAtomNull : atom(style.c_str()), prefix.c_str(),
                       text, capacity > 0 ? capacity - 1 : 0);
    return true;
}

// Start is the zero-based page where the range begins. Later ranges are simply appended, so calls
// must come in ascending order of start, the order getPageLabel relies on when it searches from
// the end.
bool PDFTool::addPageLabel(int32_t start, int32_t firstNumber, const char* style,
                           const char* prefix) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj root = CosDocGetRoot(cos);
        CosObj labels =
            pdfDictGetOrNewDict(cos, root, atom("PageLabels"), {.indirect = true, .sizeHint = 2});
        CosObj nums = pdfDictGetOrNewArray(cos, labels, atom("Nums"), {.sizeHint = 2});
        CosObj range = CosNewDict(cos, false, 3);
        if (style && *style)
            pdfDictPut(range, "S", CosNewName(cos, false, atom(style)));
        // A first number below 1 writes no St entry, and the range then counts from 1.
        if (firstNumber > 0)
            pdfDictPut(range, "St", CosNewInteger(cos, false, firstNumber));
        if (prefix && *prefix)
            pdfDictPut(range, "P", newString(cos, prefix));
        // Start 0 writes slots 0 and 1 directly: it fills an empty array, and a repeated call
        // replaces the first pair instead of adding a second one for the same page.
        if (start == 0) {
            CosArrayPut(nums, 0, CosNewInteger(cos, false, 0));
            CosArrayPut(nums, 1, range);
        } else {
            CosArrayInsert(nums, CosArrayLength(nums), CosNewInteger(cos, false, start));
            CosArrayInsert(nums, CosArrayLength(nums), range);
        }
    });
}

// Replaces any opening action with a destination that fits page n into the window. makePDFX
// refuses a document that has such an entry.
bool PDFTool::setOpenActionFit(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj dest = CosNewArray(cos, false, 2);
        CosArrayPut(dest, 0, page.obj());
        CosArrayPut(dest, 1, CosNewName(cos, false, atom("Fit")));
        pdfDictPut(CosDocGetRoot(cos), "OpenAction", dest);
    });
}

// Works out the view for addFitRLink: the target rectangle with a margin of 50 units, held within
// the target page's box. Without a target rectangle the view is the whole box.
bool PDFTool::addLinkAnnot(int32_t n, const double rect[4], int32_t target,
                           const double* targetRect, PDFTool* targetDoc) {
    if (!doc_)
        return false;
    PDFTool* other = targetDoc && targetDoc != this ? targetDoc : nullptr;
    PDFTool& dest = other ? *other : *this;
    // The view opens on the page a reader shows: a crop box past the media is cut to it.
    double crop[4];
    dest.getShownPageBox(target, "CropBox", crop);
    const double* t = targetRect ? targetRect : crop;
    // With a box of [0 0 600 800] and a target of [100 30 300 780] the view becomes [50 0 350
    // 800]: left and right get the full margin, while bottom and top would pass the edge and stop
    // there.
    const double d[4] = {
        t[0] > crop[0] + 50 ? t[0] - 50 : crop[0], t[1] > crop[1] + 50 ? t[1] - 50 : crop[1],
        crop[2] - 50 > t[2] ? t[2] + 50 : crop[2], crop[3] - 50 > t[3] ? t[3] + 50 : crop[3]};
    return addFitRLink(n, rect, target, d, targetDoc);
}

bool PDFTool::addFitRLink(int32_t n, const double rect[4], int32_t target,
                          const double targetRect[4], PDFTool* targetDoc) {
    if (!doc_ || !rect || !targetRect)
        return false;
    // A target document that is this very object is treated as none, which gives an internal link
    // instead of one that opens the file anew.
    PDFTool* other = targetDoc && targetDoc != this ? targetDoc : nullptr;
    const double* d = targetRect;
    std::string path;
    if (other) {
        other->getPathText(path);
        std::string own;
        // The path becomes relative only when both documents have one, so that files moved
        // together still find each other. Otherwise the target's path is used as it was obtained.
        if (getPathText(own) && !own.empty() && !path.empty()) {
            std::vector<char> relative(path.size() + own.size() + 16);
            makeRelativePath(own.c_str(), path.c_str(), relative.data(), relative.size());
            path = relative.data();
        }
    }
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj annot = CosNewDict(cos, true, 7);
        pdfDictPut(annot, "Type", CosNewName(cos, false, atom("Annot")));
        pdfDictPut(annot, "Subtype", CosNewName(cos, false, atom("Link")));
        CosObj r = CosNewArray(cos, false, 4);
        for (int i = 0; i < 4; ++i)
            CosArrayPut(r, i, CosNewInteger(cos, false, roundHalfAway(rect[i])));
        pdfDictPut(annot, "Rect", r);
        // Three zeros give a border of no width, so the link area shows no frame.
        CosObj border = CosNewArray(cos, false, 3);
        for (int i = 0; i < 3; ++i)
            CosArrayPut(border, i, CosNewInteger(cos, false, 0));
        pdfDictPut(annot, "Border", border);
        CosObj array = CosNewArray(cos, false, 6);
        if (other) {
            // A page object cannot be referenced from another file, so a remote link names its
            // page by zero-based number, while an internal link points at the page object itself.
            CosArrayPut(array, 0, CosNewInteger(cos, false, target));
        } else {
            PageHolder targetPage(doc_, target);
            CosArrayPut(array, 0, targetPage.obj());
        }
        CosArrayPut(array, 1, CosNewName(cos, false, atom("FitR")));
        for (int i = 0; i < 4; ++i)
            CosArrayPut(array, 2 + i, CosNewInteger(cos, false, roundHalfAway(d[i])));
        // An internal link needs only Dest. A link to another file goes through a GoToR action,
        // which carries the destination, the path and the wish for a new window.
        if (!other) {
            pdfDictPut(annot, "Dest", array);
        } else {
            CosObj action = CosNewDict(cos, false, 4);
            pdfDictPut(action, "D", array);
            pdfDictPut(action, "S", CosNewName(cos, false, atom("GoToR")));
            pdfDictPut(action, "F", newString(cos, path));
            pdfDictPut(action, "NewWindow", CosNewBoolean(cos, false, true));
            pdfDictPut(annot, "A", action);
        }
        CosObj annots = pdfDictGetOrNewArray(cos, page.obj(), atom("Annots"), {.sizeHint = 5});
        CosArrayInsert(annots, CosArrayLength(annots), annot);
    });
}

// Writes values into the form widgets of page n whose names match and returns the number of
// widgets set, not of names found: two widgets sharing a name count as 2. Names and values must
// both hold count entries, and a null name is skipped.
int PDFTool::setFieldValues(int32_t n, int count, const char* const* names,
                            const std::u16string* values) {
    if (!doc_)
        return 0;
    return hostFrame(0, [&] {
        int set = 0;
        CosDoc cos = PDDocGetCosDoc(doc_);
        std::vector<std::string> encoded;
        for (int i = 0; i < count; ++i) {
            const std::u16string& v = values[i];
            bool plain = true;
            // Only characters from 32 to 127 go out as single bytes. One character outside that
            // range switches the whole value to UTF-16BE, so "é" becomes FE FF 00 E9.
            for (char16_t c : v)
                plain = plain && c >= 32 && c <= 127;
            std::string bytes;
            if (plain) {
                for (char16_t c : v)
                    bytes += static_cast<char>(c);
            } else {
                bytes = "\xFE\xFF";
                for (char16_t c : v) {
                    bytes += static_cast<char>(c >> 8);
                    bytes += static_cast<char>(c & 0xFF);
                }
            }
            encoded.push_back(bytes);
        }
        PageHolder page(doc_, n);
        CosObj annots = dictGet(page.obj(), "Annots");
        if (CosObjGetType(annots) == CosArray)
            for (int i = 0; i < CosArrayLength(annots); ++i) {
                CosObj a = CosArrayGet(annots, i);
                // Only a name on the widget itself is considered; widgets without their own T are
                // passed over.
                if (CosObjGetType(a) != CosDict || !pdfNameIs(dictGet(a, "Subtype"), "Widget") ||
                    CosObjGetType(dictGet(a, "T")) != CosString)
                    continue;
                const std::string t = bytesOf(dictGet(a, "T"));
                for (int k = 0; k < count; ++k)
                    if (names[k] && t == names[k]) {
                        pdfDictPut(a, "V", newString(cos, encoded[static_cast<size_t>(k)]));
                        ++set;
                        // The first matching name wins, so a name listed twice uses its first
                        // value.
                        break;
                    }
            }
        return set;
    });
}

namespace {

// Called once for each indirect object, with the running sum behind the untyped pointer. Returning
// true keeps the enumeration going.
ASBool addWrittenSize(CosObj obj, CosObj, void* total) {
    // The object as written, plus its cross-reference entry and line ends.
    *static_cast<int64_t*>(total) +=
        static_cast<int64_t>(pdfObjTextSize(obj, IndirectObject::Inline)) + 19;
    return true;
}

} // namespace

// Adds up object sizes without writing a file. Two objects of 100 and 200 bytes give 119 + 219 +
// 150 = 488.
int64_t PDFTool::estimateFileSize() {
    if (!doc_)
        return 0;
    int64_t total = 0;
    hostFrame([&] { CosDocEnumIndirect(PDDocGetCosDoc(doc_), addWrittenSize, &total); });
    // Header, trailer and the cross-reference section's head.
    return total + 150;
}

// Measures the file on disk, so changes not yet saved do not count, unlike in estimateFileSize. A
// result of 0 covers a document without a path and a file that cannot be opened or measured.
int64_t PDFTool::getFileSize() {
    FilePath path;
    if (!doc_ || !getPath(path))
        return 0;
    FileHandle f = path.open(true);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(f.get());
    return size < 0 ? 0 : size;
}
