#include "pdf/coded_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "core/host.h"
#include "pdf/image_samples.h"
#include "pdf/stream_length_repair.h"

namespace fphost {

namespace {

// What the decoder holds for the largest grid its data declare (OpenJPEG an int per sample,
// jbig2dec a bit per pixel, or a pointer per symbol), and the bytes of samples it gives.
struct CodedGrid {
    double width = 0, height = 0, held = 0, samples = 0;
    double symbols = 0; // of a symbol dictionary: the grid is a count, not a size
    const char* what = "";
};

// What one look at the coded data takes: the part of a box, marker or segment a grid is
// declared in.
constexpr size_t kLook = 64;

// Samples any image may take whatever its data hold; past them, what one stored byte of JPX or
// JBIG2 data is taken to decode to at most.
constexpr double kSamplesFloor = double(size_t{64} << 20);
constexpr double kCodedExpansion = 2048;

uint64_t bigEndian(const std::vector<uint8_t>& p, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | (at + i < p.size() ? p[at + i] : 0);
    return v;
}

void keepLarger(CodedGrid& grid, const CodedGrid& seen) {
    if (seen.held > grid.held)
        grid = seen;
}

// Which filters of a stream its coded data are read through.
enum class Through : bool { FiltersBeforeTheLast, AllFilters };

// The coded data as the decoder meets them, read on from their start: the parts a grid is
// declared in are taken, what lies between is stepped over without being kept, however far
// into the data it stands. Never raises: data that end or fail end the reading.
class CodedData {
public:
    CodedData(fz_context* ctx, pdf_document* doc, pdf_obj* stream, Through through);
    // Inline data held in memory, through the filters of their dictionary before the last.
    CodedData(fz_context* ctx, pdf_document* doc, pdf_obj* dict, const unsigned char* data,
              size_t length);
    ~CodedData();
    CodedData(const CodedData&) = delete;
    CodedData& operator=(const CodedData&) = delete;

    // Up to n bytes from where the reading stands: fewer where the data end.
    std::vector<uint8_t> take(size_t n);
    // Steps over n bytes; false when the data end first.
    bool skip(uint64_t n);

private:
    void open(pdf_document* doc, pdf_obj* filter, pdf_obj* parms, int64_t length,
              Through through);

    fz_context* ctx_;
    fz_stream* raw_ = nullptr;
    fz_stream* chain_ = nullptr;
    bool ended_ = false;
};

CodedData::CodedData(fz_context* ctx, pdf_document* doc, pdf_obj* stream, Through through)
    : ctx_(ctx) {
    fz_try(ctx) {
        const int num = pdf_to_num(ctx, stream);
        // The stream's own Length is made true first, as every reader of it does.
        correctStreamLength(ctx, doc, num);
        pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
        raw_ = e && e->stm_buf ? fz_open_buffer(ctx, e->stm_buf) : pdf_open_raw_stream(ctx, stream);
        open(doc, pdf_dict_get(ctx, stream, PDF_NAME(Filter)),
             pdf_dict_get(ctx, stream, PDF_NAME(DecodeParms)),
             pdf_to_int64(ctx, pdf_dict_get(ctx, stream, PDF_NAME(Length))), through);
    }
    fz_catch(ctx) {
        ended_ = true;
    }
}

CodedData::CodedData(fz_context* ctx, pdf_document* doc, pdf_obj* dict, const unsigned char* data,
                     size_t length)
    : ctx_(ctx) {
    fz_try(ctx) {
        raw_ = fz_open_memory(ctx, data, length);
        open(doc, pdf_dict_geta(ctx, dict, PDF_NAME(Filter), PDF_NAME(F)),
             pdf_dict_geta(ctx, dict, PDF_NAME(DecodeParms), PDF_NAME(DP)), int64_t(length),
             Through::FiltersBeforeTheLast);
    }
    fz_catch(ctx) {
        ended_ = true;
    }
}

// The filters asked for, in a dictionary of their own with the parameters that go with them:
// the image filter itself (and what it loads, such as JBIG2Globals) is not opened.
void CodedData::open(pdf_document* doc, pdf_obj* filter, pdf_obj* parms, int64_t length,
                     Through through) {
    pdf_obj* before = pdf_new_dict(ctx_, doc, 2);
    fz_try(ctx_) {
        if (through == Through::AllFilters) {
            pdf_dict_put(ctx_, before, PDF_NAME(Filter), filter);
            pdf_dict_put(ctx_, before, PDF_NAME(DecodeParms), parms);
        } else if (pdf_is_array(ctx_, filter) && pdf_array_len(ctx_, filter) > 1) {
            const int n = pdf_array_len(ctx_, filter) - 1;
            pdf_obj* names = pdf_dict_put_array(ctx_, before, PDF_NAME(Filter), n);
            pdf_obj* each = pdf_is_array(ctx_, parms)
                                ? pdf_dict_put_array(ctx_, before, PDF_NAME(DecodeParms), n)
                                : nullptr;
            for (int i = 0; i < n; ++i) {
                pdf_array_push(ctx_, names, pdf_array_get(ctx_, filter, i));
                if (each)
                    pdf_array_push(ctx_, each, pdf_array_get(ctx_, parms, i));
            }
        }
        chain_ = pdf_open_inline_stream(ctx_, doc, before,
                                        int(std::clamp<int64_t>(length, 0, INT32_MAX)), raw_,
                                        nullptr);
    }
    fz_always(ctx_) {
        pdf_drop_obj(ctx_, before);
    }
    fz_catch(ctx_) {
        fz_rethrow(ctx_);
    }
}

CodedData::~CodedData() {
    fz_drop_stream(ctx_, chain_);
    fz_drop_stream(ctx_, raw_);
}

std::vector<uint8_t> CodedData::take(size_t n) {
    std::vector<uint8_t> got(n);
    size_t have = 0;
    fz_var(have);
    if (!ended_) {
        fz_try(ctx_) {
            for (size_t k; have < n && (k = fz_read(ctx_, chain_, got.data() + have, n - have)) > 0;)
                have += k;
        }
        fz_catch(ctx_) {
            // What the filters gave before they failed is what the decoder meets too.
            ended_ = true;
        }
    }
    if (have < n)
        ended_ = true;
    got.resize(have);
    return got;
}

// One step of fz_skip; 0 where the filters fail.
size_t skipped(fz_context* ctx, fz_stream* stm, size_t n) {
    size_t got = 0;
    fz_var(got);
    fz_try(ctx) {
        got = fz_skip(ctx, stm, n);
    }
    fz_catch(ctx) {
        got = 0;
    }
    return got;
}

bool CodedData::skip(uint64_t n) {
    while (n > 0 && !ended_) {
        const size_t piece = size_t(std::min<uint64_t>(n, uint64_t{1} << 30));
        const size_t got = skipped(ctx_, chain_, piece);
        if (got < piece)
            ended_ = true;
        n -= got;
    }
    return n == 0;
}

// The codestream's SIZ marker, bare or in a JP2 file's jp2c box (after any boxes before it).
bool jpxGrid(CodedData& data, CodedGrid& grid) {
    std::vector<uint8_t> p = data.take(12);
    if (p.size() == 12 && bigEndian(p, 0, 4) == 12 && std::memcmp(p.data() + 4, "jP  ", 4) == 0) {
        for (;;) {
            const std::vector<uint8_t> box = data.take(8);
            if (box.size() < 8)
                return false;
            uint64_t length = bigEndian(box, 0, 4), header = 8;
            if (length == 1) {
                const std::vector<uint8_t> extended = data.take(8);
                if (extended.size() < 8)
                    return false;
                length = bigEndian(extended, 0, 8);
                header = 16;
            }
            if (!std::memcmp(box.data() + 4, "jp2c", 4)) {
                p = data.take(12);
                break;
            }
            if (!std::memcmp(box.data() + 4, "jp2h", 4))
                continue; // its boxes are walked as the file's
            // (A box of length 0 runs to the end: no codestream follows it.)
            if (length < header || !data.skip(length - header))
                return false;
        }
    }
    // SOC, SIZ: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz Csiz, then per
    // component Ssiz XRsiz YRsiz.
    if (p.size() < 42) {
        const std::vector<uint8_t> more = data.take(42 - p.size());
        p.insert(p.end(), more.begin(), more.end());
    }
    if (bigEndian(p, 0, 2) != 0xFF4F || bigEndian(p, 2, 2) != 0xFF51 || p.size() < 42)
        return false;
    const size_t siz = 4;
    const int count = int(bigEndian(p, siz + 36, 2));
    if (p.size() < siz + 38 + size_t(count) * 3) {
        const std::vector<uint8_t> more = data.take(siz + 38 + size_t(count) * 3 - p.size());
        p.insert(p.end(), more.begin(), more.end());
    }
    const double x = double(bigEndian(p, siz + 4, 4)), y = double(bigEndian(p, siz + 8, 4));
    const double x0 = double(bigEndian(p, siz + 12, 4)), y0 = double(bigEndian(p, siz + 16, 4));
    grid.width = std::max(x - x0, 0.0);
    grid.height = std::max(y - y0, 0.0);
    for (int c = 0; c < count && siz + 38 + size_t(c) * 3 + 3 <= p.size(); ++c) {
        const size_t k = siz + 38 + size_t(c) * 3;
        const double dx = std::max<double>(p[k + 1], 1), dy = std::max<double>(p[k + 2], 1);
        const double pixels = std::ceil(grid.width / dx) * std::ceil(grid.height / dy);
        grid.held += pixels * 4;
        grid.samples += pixels * ((p[k] & 0x7F) >= 8 ? 2 : 1);
    }
    grid.what = "codestream";
    return true;
}

// What one segment's data declare (from their first bytes, p): a page or region bitmap, a
// symbol dictionary's symbols, or a pattern dictionary's collective bitmap.
bool jbig2SegmentGrid(const std::vector<uint8_t>& p, int type, double imageHeight,
                      CodedGrid& seen) {
    static const int kRegions[] = {4, 6, 7, 20, 22, 23, 36, 38, 39, 40, 42, 43};
    if (type == 48 ||
        std::find(std::begin(kRegions), std::end(kRegions), type) != std::end(kRegions)) {
        const double w = double(bigEndian(p, 0, 4));
        double h = double(bigEndian(p, 4, 4));
        if (type == 48 && h == 0xFFFFFFFF)
            h = imageHeight; // striped: it grows to the image
        seen.width = w;
        seen.height = h;
        seen.held = seen.samples = std::ceil(w / 8) * h;
        seen.what = type == 48 ? "page" : "region";
        return true;
    }
    if (type == 0) {
        // Flags (SDHUFF, SDREFAGG, SDTEMPLATE, SDRTEMPLATE), the adaptive pixels the
        // templates use, then the counts of exported and new symbols: the decoder holds a
        // table of each before it decodes a symbol.
        const uint64_t flags = bigEndian(p, 0, 2);
        size_t at = 2;
        if (!(flags & 1))
            at += ((flags >> 10) & 3) == 0 ? 8 : 2;
        if ((flags & 2) && !(flags & 0x1000))
            at += 4;
        const double symbols = double(bigEndian(p, at, 4)) + double(bigEndian(p, at + 4, 4));
        seen.symbols = symbols;
        seen.held = seen.samples = symbols * 8;
        seen.what = "symbol dictionary";
        return true;
    }
    if (type == 16) {
        // HDPW, HDPH and GRAYMAX: GRAYMAX + 1 patterns decoded as one bitmap side by side.
        const double w = double(p.size() > 1 ? p[1] : 0), h = double(p.size() > 2 ? p[2] : 0);
        const double patterns = double(bigEndian(p, 3, 4)) + 1;
        seen.width = patterns * w;
        seen.height = h;
        seen.held = seen.samples = std::ceil(patterns * w / 8) * h + patterns * 64;
        seen.what = "pattern dictionary";
        return true;
    }
    return false;
}

// The segments of JBIG2 data (embedded: segment headers without the file header), each
// segment's data stepped over after the bytes its grid is declared in.
bool jbig2Grid(CodedData& data, double imageHeight, CodedGrid& grid) {
    bool found = false;
    for (;;) {
        // Number, flags and the first byte of the referred-to segments.
        const std::vector<uint8_t> head = data.take(6);
        if (head.size() < 6)
            break;
        const uint64_t number = bigEndian(head, 0, 4);
        const int flags = head[4];
        uint64_t referred = head[5] >> 5, over = 0;
        if (referred == 7) {
            const std::vector<uint8_t> count = data.take(3);
            if (count.size() < 3)
                break;
            referred = (uint64_t(head[5]) << 24 | bigEndian(count, 0, 3)) & 0x1FFFFFFF;
            over = (referred + 8) / 8; // their retention bits
        }
        over += referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
        over += (flags & 0x40) ? 4 : 1; // the page it belongs to
        if (!data.skip(over))
            break;
        const std::vector<uint8_t> told = data.take(4);
        if (told.size() < 4)
            break;
        const uint64_t length = bigEndian(told, 0, 4);
        // (A length of all ones is told only at the segment's end: nothing is read past it.)
        const std::vector<uint8_t> look = data.take(size_t(std::min<uint64_t>(length, kLook)));
        CodedGrid seen;
        if (look.size() >= 8 && jbig2SegmentGrid(look, flags & 0x3F, imageHeight, seen)) {
            keepLarger(grid, seen);
            found = true;
        }
        if (length == 0xFFFFFFFF || !data.skip(length - look.size()))
            break;
    }
    return found;
}

// The name of the last filter of a Filter entry (name or array), null when none.
pdf_obj* lastFilterOf(fz_context* ctx, pdf_obj* f) {
    return pdf_is_array(ctx, f) ? pdf_array_get(ctx, f, pdf_array_len(ctx, f) - 1) : f;
}

std::string whole(double v) {
    return std::to_string(static_cast<uint64_t>(v));
}

// The verdict on the largest grid found in `stored` bytes of coded data: empty when it fits.
std::string gridFault(bool jpx, const CodedGrid& grid, double stored) {
    const char* coder = jpx ? "JPX" : "JBIG2";
    const std::string size = grid.symbols > 0
                                 ? whole(grid.symbols) + " symbols"
                                 : whole(grid.width) + " x " + whole(grid.height) + " pixels";
    if (grid.symbols == 0 && (grid.width > kMaxImageSide || grid.height > kMaxImageSide))
        return "an image whose " + std::string(coder) + " " + grid.what + " is of " + size +
               ", more than the 65,536 on a side that the host's engine draws";
    if (grid.held > kSamplesFloor && grid.samples > stored * kCodedExpansion)
        return "an image whose " + whole(stored) + " bytes of " + coder + " data declare a " +
               grid.what + " of " + size + " (" + whole(grid.held) +
               " bytes to decode), more than such data hold";
    return {};
}

} // namespace

std::string codedGridFault(fz_context* ctx, pdf_document* doc, pdf_obj* image) {
    bool jpx = false, jbig2 = false;
    pdf_obj* globals = nullptr;
    double imageHeight = 0, stored = 0;
    fz_var(jpx);
    fz_var(jbig2);
    fz_var(globals);
    fz_var(imageHeight);
    fz_var(stored);
    fz_try(ctx) {
        if (pdf_is_stream(ctx, image)) {
            pdf_obj* last = lastFilterOf(ctx, pdf_dict_get(ctx, image, PDF_NAME(Filter)));
            jpx = pdf_name_eq(ctx, last, PDF_NAME(JPXDecode));
            jbig2 = pdf_name_eq(ctx, last, PDF_NAME(JBIG2Decode));
            pdf_obj* parms = pdf_dict_get(ctx, image, PDF_NAME(DecodeParms));
            if (pdf_is_array(ctx, parms))
                parms = pdf_array_get(ctx, parms, pdf_array_len(ctx, parms) - 1);
            globals = pdf_dict_get(ctx, parms, PDF_NAME(JBIG2Globals));
            // Segments come through stream filters only (an image coder there decodes
            // nothing the decoder takes).
            pdf_obj* coder =
                globals ? lastFilterOf(ctx, pdf_dict_get(ctx, globals, PDF_NAME(Filter))) : nullptr;
            if (!pdf_is_stream(ctx, globals) || pdf_name_eq(ctx, coder, PDF_NAME(JPXDecode)) ||
                pdf_name_eq(ctx, coder, PDF_NAME(JBIG2Decode)) ||
                pdf_name_eq(ctx, coder, PDF_NAME(DCTDecode)) ||
                pdf_name_eq(ctx, coder, PDF_NAME(CCITTFaxDecode)))
                globals = nullptr;
            imageHeight = double(pdf_to_int64(ctx, pdf_dict_get(ctx, image, PDF_NAME(Height))));
            stored = double(std::max<int64_t>(
                pdf_to_int64(ctx, pdf_dict_get(ctx, image, PDF_NAME(Length))), 0));
            if (jbig2 && globals)
                stored += double(std::max<int64_t>(
                    pdf_to_int64(ctx, pdf_dict_get(ctx, globals, PDF_NAME(Length))), 0));
        }
    }
    fz_catch(ctx) {
        jpx = jbig2 = false;
    }
    if (!jpx && !jbig2)
        return {};
    CodedGrid grid;
    bool found = false;
    if (jpx) {
        CodedData data(ctx, doc, image, Through::FiltersBeforeTheLast);
        found = jpxGrid(data, grid);
    } else {
        // The globals' segments are the decoder's first.
        if (globals) {
            CodedData segments(ctx, doc, globals, Through::AllFilters);
            found = jbig2Grid(segments, imageHeight, grid);
        }
        CodedData data(ctx, doc, image, Through::FiltersBeforeTheLast);
        CodedGrid own;
        if (jbig2Grid(data, imageHeight, own)) {
            keepLarger(grid, own);
            found = true;
        }
    }
    return found ? gridFault(jpx, grid, stored) : std::string();
}

std::string inlineCodedGridFault(fz_context* ctx, pdf_document* doc, pdf_obj* dict,
                                 const unsigned char* data, size_t length) {
    bool jpx = false, jbig2 = false;
    double imageHeight = 0;
    fz_var(jpx);
    fz_var(jbig2);
    fz_var(imageHeight);
    fz_try(ctx) {
        pdf_obj* last = lastFilterOf(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(Filter), PDF_NAME(F)));
        jpx = pdf_name_eq(ctx, last, PDF_NAME(JPXDecode));
        jbig2 = pdf_name_eq(ctx, last, PDF_NAME(JBIG2Decode));
        imageHeight =
            double(pdf_to_int64(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(Height), PDF_NAME(H))));
    }
    fz_catch(ctx) {
        jpx = jbig2 = false;
    }
    if (!jpx && !jbig2)
        return {};
    // Inline data hold no JBIG2Globals (a stream): their own segments are all.
    CodedData coded(ctx, doc, dict, data, length);
    CodedGrid grid;
    const bool found = jpx ? jpxGrid(coded, grid) : jbig2Grid(coded, imageHeight, grid);
    return found ? gridFault(jpx, grid, double(length)) : std::string();
}

ASErrorCode codedGridError(const std::string& fault) {
    static std::mutex lock;
    static std::map<std::string, ASErrorCode> codes;
    std::lock_guard<std::mutex> hold(lock);
    // A code is kept while the host still holds its text (a host made anew holds none).
    auto it = codes.find(fault);
    const char* held =
        it == codes.end() ? nullptr : Host::instance().registeredErrorString(it->second);
    if (!held || fault.compare(0, 255, held) != 0)
        it = codes
                 .insert_or_assign(fault,
                                   Host::instance().registerErrorString(ErrAlways, fault.c_str()))
                 .first;
    return it->second;
}

namespace {

std::mutex gRefusedLock;
std::vector<std::string> gRefused;

// Kept for takeRefusedImages, each once.
void keepRefusal(const std::string& refusal) {
    std::lock_guard<std::mutex> hold(gRefusedLock);
    if (std::find(gRefused.begin(), gRefused.end(), refusal) == gRefused.end())
        gRefused.push_back(refusal);
}

} // namespace

bool engineMayLoadImage(fz_context* ctx, pdf_document* doc, pdf_obj* image, char* text,
                        size_t room) {
    try {
        pdf_obj* parts[3] = {image, nullptr, nullptr};
        fz_var(parts);
        fz_try(ctx) {
            parts[1] = pdf_dict_get(ctx, image, PDF_NAME(SMask));
            parts[2] = pdf_dict_get(ctx, image, PDF_NAME(Mask));
        }
        fz_catch(ctx) {
            parts[1] = parts[2] = nullptr;
        }
        for (pdf_obj* part : parts) {
            if (!part)
                continue;
            const std::string fault = codedGridFault(ctx, doc, part);
            if (fault.empty())
                continue;
            const std::string refusal =
                "image object " + std::to_string(pdf_to_num(ctx, image)) + " not drawn: " + fault;
            std::snprintf(text, room, "%s", refusal.c_str());
            keepRefusal(refusal);
            return false;
        }
    } catch (...) {
        // No memory to judge with: the engine's own limits stand.
    }
    return true;
}

bool inlineImageIsJbig2(fz_context* ctx, pdf_obj* dict) {
    bool jbig2 = false;
    fz_var(jbig2);
    fz_try(ctx) {
        jbig2 = pdf_name_eq(
            ctx, lastFilterOf(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(Filter), PDF_NAME(F))),
            PDF_NAME(JBIG2Decode));
    }
    fz_catch(ctx) {
        jbig2 = false;
    }
    return jbig2;
}

bool engineMayLoadInlineImage(fz_context* ctx, pdf_document* doc, pdf_obj* dict,
                              const unsigned char* data, size_t length) {
    try {
        const std::string fault = inlineCodedGridFault(ctx, doc, dict, data, length);
        if (fault.empty())
            return true;
        keepRefusal("inline image not drawn: " + fault);
        return false;
    } catch (...) {
        // No memory to judge with: the engine's own limits stand.
    }
    return true;
}

fz_image* imagePaintingNothing(fz_context* ctx) {
    // A stencil (no colour space) of coverage 0.
    fz_pixmap* none = fz_new_pixmap(ctx, nullptr, 1, 1, nullptr, 1);
    fz_image* image = nullptr;
    fz_var(image);
    fz_try(ctx) {
        fz_clear_pixmap(ctx, none);
        image = fz_new_image_from_pixmap(ctx, none, nullptr);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, none);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return image;
}

std::vector<std::string> takeRefusedImages() {
    std::lock_guard<std::mutex> hold(gRefusedLock);
    std::vector<std::string> taken;
    taken.swap(gRefused);
    return taken;
}

} // namespace fphost
