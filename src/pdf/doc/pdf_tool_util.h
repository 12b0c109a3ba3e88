// Helpers the document services share: pages acquired for one call, new content streams, the
// page's Contents as an array, and text formatting in the C locale.
#pragma once

#include <functional>
#include <string>

#include "base/fixed_point.h"
#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/page_range.h"

class PageReach;
class PDFFont;
class PDFXObject;

// A page acquired from the host for the holder's lifetime (released on every path).
class PageHolder {
public:
    PageHolder(PDDoc doc, int32_t n) : page_(PDDocAcquirePage(doc, n)) {}
    ~PageHolder() {
        if (page_) {
            try {
                PDPageRelease(page_);
            } catch (...) {
            }
        }
    }
    PageHolder(const PageHolder&) = delete;
    PageHolder& operator=(const PageHolder&) = delete;
    PDPage get() const { return page_; }
    CosObj obj() const { return PDPageGetCosObj(page_); }

private:
    PDPage page_;
};

// Clears the document's needs-save flag again at the end of the scope when it was clear at its
// start: view switches and previews are no change of the document.
class NeedsSaveKept {
public:
    explicit NeedsSaveKept(PDDoc doc) : doc_(doc) {
        DURING
        clear_ = doc_ && (PDDocGetFlags(doc_) & PDDocNeedsSave) == 0;
        HANDLER
        clear_ = false;
        END_HANDLER
    }
    ~NeedsSaveKept() {
        if (!clear_)
            return;
        DURING
        PDDocClearFlags(doc_, PDDocNeedsSave);
        HANDLER
        END_HANDLER
    }
    NeedsSaveKept(const NeedsSaveKept&) = delete;
    NeedsSaveKept& operator=(const NeedsSaveKept&) = delete;

private:
    PDDoc doc_;
    bool clear_ = false;
};

// How a new text stream is stored: as it is, or FlateDecode compressed by the host.
enum class StreamPacking { Plain, Flate };
// A new indirect stream of the bytes.
CosObj pdfNewTextStream(CosDoc doc, const char* bytes, size_t length, StreamPacking packing);
inline CosObj pdfNewTextStream(CosDoc doc, const std::string& text, StreamPacking packing) {
    return pdfNewTextStream(doc, text.data(), text.size(), packing);
}

// A new indirect unfiltered stream of the text with the given attribute dictionary.
CosObj pdfNewTextStreamWith(CosDoc doc, const std::string& text, CosObj attrs);

// The page's Contents as a direct array (a stream becomes its element 0; missing or other
// values give an empty array), stored as Contents.
CosObj pdfContentsArray(CosDoc doc, CosObj page, int room);

// The page's own resource dictionary: its Resources, else the inherited one, else a new
// indirect one stored in the page.
CosObj pdfPageResources(CosDoc doc, CosObj page);

// The page's Resources when it has its own that no other page names (nor one of its category
// dictionaries), else a new direct one stored in the page with the entries of the inherited or
// shared one, each category dictionary copied, so that what is added reaches no other page.
// What the other pages name is read from the record a run over many pages keeps (the page's
// number in it; a copy is told to it), else from a walk of the page tree.
struct OtherPages {
    PageReach* reach = nullptr;
    PDDoc doc = nullptr;
    int32_t page = -1;
};
CosObj pdfPageOwnResources(CosDoc doc, CosObj page, const OtherPages& others);

// A new direct array [first, the former stream or streams of `old` in order] with room for
// `extra` more elements; null when `old` is neither a stream nor an array.
CosObj pdfContentsAfter(CosDoc doc, CosObj first, CosObj old, int extra);

// "D:YYYYMMDDHHmm" of the local time; empty when the local time is not available.
std::string pdfLocalDate();
// A string's bytes; empty for other objects.
std::string pdfStringBytes(CosObj obj);

// Appends printf-style text in the C locale.
void appendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Lookups that take any object: a container that is not a dictionary (or stream) has no
// entries, instead of raising.
CosObj dictGet(CosObj dict, const char* key);
bool dictKnown(CosObj dict, const char* key);

// The optional-content group of the variable-data marks: Name is exactly "Tovanex VDP Marks".
bool isVDPMarksGroup(CosObj group);

// Calls visit with every PostScript XObject (a dictionary or stream, forms searched) of pages
// first..last, page by page; a set shared by pages is visited again on each. Host errors reach
// the caller.
void forEachPostScriptXObject(PDDoc doc, int32_t first, int32_t last,
                              const std::function<void(PDFXObject*)>& visit);

// The atom of a key text.
using cosnames::atom;

// Calls the page form (first, last) of an operation over a range: once per interval, or per
// page in the even and odd modes of a single span; stops at the first false. True when
// nothing was called.
template <typename PageForm>
bool forPageRange(const PageRange& range, PageForm&& call) {
    const int32_t first = range.first();
    const int32_t last = range.last();
    bool result = true;
    if (range.intervalCount() < 2) {
        if (range.mode() == PageRange::kEvenPages || range.mode() == PageRange::kOddPages) {
            for (int32_t p = first; p <= last && result; p += 2)
                result = call(p, p);
            return result;
        }
        return call(first, last);
    }
    for (int32_t i = 0; i < range.intervalCount() && result; ++i)
        result = call(range.intervalStart(i), range.intervalEnd(i));
    return result;
}
