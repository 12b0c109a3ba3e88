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

// The head of the coded data: where the grids are declared.
constexpr size_t kCodedHead = 65536;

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

// The codestream's SIZ marker, bare or in a JP2 file's jp2c box.
bool jpxGrid(const std::vector<uint8_t>& p, CodedGrid& grid) {
    size_t at = 0;
    if (p.size() >= 12 && bigEndian(p, 0, 4) == 12 && std::memcmp(p.data() + 4, "jP  ", 4) == 0) {
        for (at = 12;;) {
            if (at + 8 > p.size())
                return false;
            uint64_t length = bigEndian(p, at, 4), header = 8;
            if (length == 1) {
                length = bigEndian(p, at + 8, 8);
                header = 16;
            }
            const char* type = reinterpret_cast<const char*>(p.data() + at + 4);
            if (!std::memcmp(type, "jp2c", 4)) {
                at += header;
                break;
            }
            if (!std::memcmp(type, "jp2h", 4)) {
                at += header; // its boxes are walked as the file's
                continue;
            }
            if (length < header || length > p.size())
                return false;
            at += length;
        }
    }
    // SOC, SIZ: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz Csiz, then per
    // component Ssiz XRsiz YRsiz.
    if (bigEndian(p, at, 2) != 0xFF4F || bigEndian(p, at + 2, 2) != 0xFF51 || at + 42 > p.size())
        return false;
    const size_t siz = at + 4;
    const double x = double(bigEndian(p, siz + 4, 4)), y = double(bigEndian(p, siz + 8, 4));
    const double x0 = double(bigEndian(p, siz + 12, 4)), y0 = double(bigEndian(p, siz + 16, 4));
    const int count = int(bigEndian(p, siz + 36, 2));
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

// What one segment's data declare: a page or region bitmap, a symbol dictionary's symbols, or
// a pattern dictionary's collective bitmap.
bool jbig2SegmentGrid(const std::vector<uint8_t>& p, size_t k, int type, double imageHeight,
                      CodedGrid& seen) {
    static const int kRegions[] = {4, 6, 7, 20, 22, 23, 36, 38, 39, 40, 42, 43};
    if (type == 48 ||
        std::find(std::begin(kRegions), std::end(kRegions), type) != std::end(kRegions)) {
        const double w = double(bigEndian(p, k, 4));
        double h = double(bigEndian(p, k + 4, 4));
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
        const uint64_t flags = bigEndian(p, k, 2);
        size_t at = k + 2;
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
        const double w = double(p[k + 1 < p.size() ? k + 1 : 0]),
                     h = double(p[k + 2 < p.size() ? k + 2 : 0]);
        const double patterns = double(bigEndian(p, k + 3, 4)) + 1;
        seen.width = patterns * w;
        seen.height = h;
        seen.held = seen.samples = std::ceil(patterns * w / 8) * h + patterns * 64;
        seen.what = "pattern dictionary";
        return true;
    }
    return false;
}

// The segments of JBIG2 data (embedded: segment headers without the file header), as far as
// the head holds them.
bool jbig2Grid(const std::vector<uint8_t>& p, double imageHeight, CodedGrid& grid) {
    bool found = false;
    for (size_t at = 0; at + 11 <= p.size();) {
        const uint64_t number = bigEndian(p, at, 4);
        const int flags = p[at + 4];
        size_t k = at + 5;
        uint64_t referred = p[k] >> 5;
        if (referred == 7) {
            referred = bigEndian(p, k, 4) & 0x1FFFFFFF;
            k += 4 + (referred + 8) / 8;
        } else {
            k += 1;
        }
        k += referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
        k += (flags & 0x40) ? 4 : 1;
        const uint64_t length = bigEndian(p, k, 4);
        k += 4;
        if (k + 8 > p.size())
            break;
        CodedGrid seen;
        if (jbig2SegmentGrid(p, k, flags & 0x3F, imageHeight, seen)) {
            keepLarger(grid, seen);
            found = true;
        }
        if (length == 0xFFFFFFFF || length > p.size() - k)
            break; // of a length told only at its end, or beyond the head
        at = k + length;
    }
    return found;
}

// The name of the last filter of a Filter entry (name or array), null when none.
pdf_obj* lastFilter(fz_context* ctx, pdf_obj* dict) {
    pdf_obj* f = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
    return pdf_is_array(ctx, f) ? pdf_array_get(ctx, f, pdf_array_len(ctx, f) - 1) : f;
}

// Which filters of a stream its head is read through.
enum class Through : bool { FiltersBeforeTheLast, AllFilters };

// The first kCodedHead bytes of the stored data (decrypted) through the filters asked for,
// whose parameters go with them: those the image filter reads, or those a JBIG2Globals stream
// gives. The stream's own Length is made true first, as every reader of it does.
std::vector<uint8_t> codedHead(fz_context* ctx, pdf_document* doc, pdf_obj* stream,
                               Through through) {
    std::vector<uint8_t> head(kCodedHead);
    size_t got = 0;
    fz_stream* raw = nullptr;
    fz_stream* chain = nullptr;
    pdf_obj* before = nullptr;
    fz_var(raw);
    fz_var(chain);
    fz_var(before);
    fz_try(ctx) {
        const int num = pdf_to_num(ctx, stream);
        correctStreamLength(ctx, doc, num);
        pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
        raw = e && e->stm_buf ? fz_open_buffer(ctx, e->stm_buf) : pdf_open_raw_stream(ctx, stream);
        // The filters before the last, in a dictionary of their own: the image filter itself
        // (and what it loads, such as JBIG2Globals) is not opened.
        pdf_obj* filter = pdf_dict_get(ctx, stream, PDF_NAME(Filter));
        pdf_obj* parms = pdf_dict_get(ctx, stream, PDF_NAME(DecodeParms));
        before = pdf_new_dict(ctx, doc, 2);
        if (through == Through::AllFilters) {
            pdf_dict_put(ctx, before, PDF_NAME(Filter), filter);
            pdf_dict_put(ctx, before, PDF_NAME(DecodeParms), parms);
        } else if (pdf_is_array(ctx, filter) && pdf_array_len(ctx, filter) > 1) {
            const int n = pdf_array_len(ctx, filter) - 1;
            pdf_obj* names = pdf_dict_put_array(ctx, before, PDF_NAME(Filter), n);
            pdf_obj* each = pdf_is_array(ctx, parms)
                                ? pdf_dict_put_array(ctx, before, PDF_NAME(DecodeParms), n)
                                : nullptr;
            for (int i = 0; i < n; ++i) {
                pdf_array_push(ctx, names, pdf_array_get(ctx, filter, i));
                if (each)
                    pdf_array_push(ctx, each, pdf_array_get(ctx, parms, i));
            }
        }
        const int64_t length = pdf_to_int64(ctx, pdf_dict_get(ctx, stream, PDF_NAME(Length)));
        chain = pdf_open_inline_stream(ctx, doc, before, int(std::min<int64_t>(length, INT32_MAX)),
                                       raw, nullptr);
        for (size_t n; got < head.size() &&
                       (n = fz_read(ctx, chain, head.data() + got, head.size() - got)) > 0;)
            got += n;
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, chain);
        fz_drop_stream(ctx, raw);
        pdf_drop_obj(ctx, before);
    }
    fz_catch(ctx) {
        // What the filters gave before they failed is what the decoder meets too.
    }
    head.resize(got);
    return head;
}

std::string whole(double v) {
    return std::to_string(static_cast<uint64_t>(v));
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
            pdf_obj* last = lastFilter(ctx, image);
            jpx = pdf_name_eq(ctx, last, PDF_NAME(JPXDecode));
            jbig2 = pdf_name_eq(ctx, last, PDF_NAME(JBIG2Decode));
            pdf_obj* parms = pdf_dict_get(ctx, image, PDF_NAME(DecodeParms));
            if (pdf_is_array(ctx, parms))
                parms = pdf_array_get(ctx, parms, pdf_array_len(ctx, parms) - 1);
            globals = pdf_dict_get(ctx, parms, PDF_NAME(JBIG2Globals));
            // Segments come through stream filters only (an image coder there decodes
            // nothing the decoder takes).
            pdf_obj* coder = globals ? lastFilter(ctx, globals) : nullptr;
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
        found = jpxGrid(codedHead(ctx, doc, image, Through::FiltersBeforeTheLast), grid);
    } else {
        // The globals' segments are the decoder's first.
        if (globals)
            found = jbig2Grid(codedHead(ctx, doc, globals, Through::AllFilters), imageHeight, grid);
        CodedGrid own;
        if (jbig2Grid(codedHead(ctx, doc, image, Through::FiltersBeforeTheLast), imageHeight,
                      own)) {
            keepLarger(grid, own);
            found = true;
        }
    }
    if (!found)
        return {};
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
            std::lock_guard<std::mutex> hold(gRefusedLock);
            if (std::find(gRefused.begin(), gRefused.end(), refusal) == gRefused.end())
                gRefused.push_back(refusal);
            return false;
        }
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
