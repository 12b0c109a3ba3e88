#include "pdf/doc/screening_record.h"

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cosnames;

namespace {

const char* const kScreenKeptKeys[] = {"SaveContents", "SaveResource", "TrapMagicNumber",
                                       "ContentsDigest"};

// The page's Resources where it has none of its own: the nearest in its page tree.
CosObj screenKeepInherited(CosObj page) {
    CosObj node = dictGet(page, "Parent");
    for (int depth = 0; depth < 64 && CosObjGetType(node) == CosDict; ++depth) {
        CosObj r = dictGet(node, "Resources");
        if (CosObjGetType(r) == CosDict)
            return r;
        node = dictGet(node, "Parent");
    }
    return CosNewNull();
}

// A direct copy of the resources whose category dictionaries are copies too; what they name
// stays shared.
CosObj screenKeepCopy(CosDoc doc, CosObj resources) {
    CosObj copy = CosNewDict(doc, false, pdfDictSize(resources));
    for (const PDFEntry& e : pdfEntries(resources)) {
        CosObj v = e.value;
        if (CosObjGetType(v) == CosDict) {
            CosObj category = CosNewDict(doc, false, pdfDictSize(v));
            for (const PDFEntry& f : pdfEntries(v))
                CosDictPut(category, CosNameValue(f.key), f.value);
            v = category;
        }
        CosDictPut(copy, CosNameValue(e.key), v);
    }
    return copy;
}

// SHA-256 (hex) of the decoded data of the content streams in order: what Remove compares, so
// that a save that stores the streams otherwise (or numbers them anew) still matches.
bool screenKeepDigest(CosObj contents, std::string& hex) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return false;
    const bool array = CosObjGetType(contents) == CosArray;
    const ASTArraySize n = array ? CosArrayLength(contents) : 1;
    for (ASTArraySize i = 0; i < n; ++i) {
        CosObj s = array ? CosArrayGet(contents, i) : contents;
        std::vector<char> data;
        if (CosObjGetType(s) == CosStream && !pdfReadStreamData(s, data))
            return false;
        // Each stream's length first: the same bytes split otherwise are another content.
        const uint64_t size = data.size();
        if (EVP_DigestUpdate(ctx.get(), &size, sizeof size) != 1 ||
            (size > 0 && EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1))
            return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return false;
    static const char kHex[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return true;
}

std::string screenKeepText(CosObj s) {
    if (CosObjGetType(s) != CosString)
        return {};
    ASTArraySize length = 0;
    const char* bytes = CosStringValue(s, &length);
    return std::string(bytes, static_cast<size_t>(length));
}

// A value kept in the record, put in the page again: an indirect object as itself, a direct one
// as a copy (the record that held it goes).
CosObj screenKeepOwn(CosDoc doc, CosObj v) {
    return CosObjIsIndirect(v) ? v : pdfCopyObject(doc, v);
}

// The kept resources with every entry that the page now holds under a kept name with another
// value (an edit since) taken as it is now; what Apply added goes. same: nothing was taken.
CosObj screenKeepMerged(CosDoc doc, CosObj kept, CosObj now, bool& same) {
    same = true;
    CosObj merged = CosNewDict(doc, false, pdfDictSize(kept));
    for (const PDFEntry& e : pdfEntries(kept)) {
        CosObj was = e.value;
        CosObj is = CosDictGet(now, CosNameValue(e.key));
        CosObj v = was;
        if (CosObjGetType(was) == CosDict && CosObjGetType(is) == CosDict) {
            CosObj category = CosNewDict(doc, false, pdfDictSize(was));
            for (const PDFEntry& f : pdfEntries(was)) {
                CosObj current = CosDictGet(is, CosNameValue(f.key));
                const bool changed =
                    CosObjGetType(current) != CosNull && !pdfSameValue(current, f.value);
                same = same && !changed;
                CosDictPut(category, CosNameValue(f.key), changed ? current : f.value);
            }
            v = category;
        } else if (CosObjGetType(is) != CosNull && !pdfSameValue(is, was)) {
            same = false;
            v = is;
        }
        CosDictPut(merged, CosNameValue(e.key), v);
    }
    return merged;
}

} // namespace

ScreenedPageKeep::ScreenedPageKeep(CosDoc doc, CosObj page)
    : doc_(doc), page_(page), contents_(dictGet(page, "Contents")),
      resources_(dictGet(page, "Resources")), trapLength_(CosNewNull()) {
    CosObj resources =
        CosObjGetType(resources_) == CosDict ? resources_ : screenKeepInherited(page);
    if (CosObjGetType(resources) == CosDict)
        pdfDictPut(page, "Resources", screenKeepCopy(doc, resources));
}

void ScreenedPageKeep::giveBack() {
    if (CosObjGetType(resources_) != CosNull)
        pdfDictPut(page_, "Resources", resources_);
    else
        pdfDictRemove(page_, "Resources");
}

void ScreenedPageKeep::takeTrapLength() {
    CosObj v = dictGet(dictGet(page_, "KRVS_Tools"), "TrapMagicNumber");
    trapLength_ = CosObjGetType(v) == CosNull ? v : pdfCopyObject(doc_, v);
}

bool ScreenedPageKeep::record() {
    std::string digest;
    if (CosObjGetType(contents_) == CosNull ||
        !screenKeepDigest(dictGet(page_, "Contents"), digest))
        return false;
    CosObj tools = pdfToolsRecordMade(doc_, page_, {.sizeHint = 2});
    CosObj record = pdfDictGetOrNewDict(doc_, tools, atom("Screening"), {.sizeHint = 8});
    pdfDictPut(record, "SaveContents", contents_);
    if (CosObjGetType(resources_) != CosNull)
        pdfDictPut(record, "SaveResource", resources_);
    if (CosObjGetType(trapLength_) != CosNull)
        pdfDictPut(record, "TrapMagicNumber", trapLength_);
    pdfDictPut(record, "ContentsDigest", newString(doc_, digest));
    return true;
}

void screeningCarryKept(CosObj from, CosObj to) {
    if (CosObjGetType(from) != CosDict || CosObjGetType(dictGet(from, "SaveContents")) == CosNull)
        return;
    for (const char* key : kScreenKeptKeys) {
        CosObj v = dictGet(from, key);
        if (CosObjGetType(v) != CosNull)
            pdfDictPut(to, key, v);
    }
}

bool restoreScreenedPage(CosDoc doc, CosObj page) {
    CosObj tools = dictGet(page, "KRVS_Tools");
    CosObj record = dictGet(tools, "Screening");
    CosObj contents = dictGet(record, "SaveContents");
    const std::string kept = screenKeepText(dictGet(record, "ContentsDigest"));
    if (CosObjGetType(contents) == CosNull || kept.empty())
        return false;
    std::string now;
    if (!screenKeepDigest(dictGet(page, "Contents"), now) || now != kept)
        return false;
    // A page without resources of its own had them inherited, or had none: Apply's go.
    CosObj resources = dictGet(record, "SaveResource");
    const bool own = CosObjGetType(resources) == CosDict;
    CosObj was = own ? resources : screenKeepInherited(page);
    CosObj is = dictGet(page, "Resources");
    bool same = true;
    CosObj merged = CosNewNull();
    if (CosObjGetType(was) == CosDict && CosObjGetType(is) == CosDict)
        merged = screenKeepMerged(doc, was, is, same);
    if (!same)
        pdfDictPut(page, "Resources", merged);
    else if (own)
        pdfDictPut(page, "Resources", screenKeepOwn(doc, resources));
    else
        pdfDictRemove(page, "Resources");
    pdfDictPut(page, "Contents", screenKeepOwn(doc, contents));
    CosObj trapLength = dictGet(record, "TrapMagicNumber");
    if (CosObjGetType(trapLength) != CosNull)
        pdfDictPut(tools, "TrapMagicNumber", trapLength);
    return true;
}
