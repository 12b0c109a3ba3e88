// Stream-length repair at open. The engine reads Length bytes and, when Length is short, on to
// "endstream"; a Length that is too long hands the next objects' bytes to readers and writers
// as stream data, so saved files would carry the damage on.
#include "pdf/stream_length_repair.h"

#include <cstring>

namespace fphost {

namespace {

const char kEnd[] = "endstream";
constexpr int kEndLen = sizeof kEnd - 1;

bool isBlank(int c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0;
}

// True when "endstream" follows at `at`, after blanks.
bool endsAt(fz_context* ctx, fz_stream* file, int64_t at) {
    unsigned char buf[64];
    fz_seek(ctx, file, at, SEEK_SET);
    size_t n = fz_read(ctx, file, buf, sizeof buf);
    size_t i = 0;
    while (i < n && isBlank(buf[i]))
        ++i;
    return n - i >= static_cast<size_t>(kEndLen) && std::memcmp(buf + i, kEnd, kEndLen) == 0;
}

// The offset of the first "endstream" at or after `from`, or -1.
int64_t findEnd(fz_context* ctx, fz_stream* file, int64_t from) {
    unsigned char buf[8192];
    int64_t base = from;
    fz_seek(ctx, file, from, SEEK_SET);
    size_t kept = 0;
    for (;;) {
        size_t n = fz_read(ctx, file, buf + kept, sizeof buf - kept);
        if (n == 0)
            return -1;
        size_t have = kept + n;
        for (size_t i = 0; i + kEndLen <= have; ++i)
            if (buf[i] == 'e' && std::memcmp(buf + i, kEnd, kEndLen) == 0)
                return base + static_cast<int64_t>(i);
        // Keep a tail that may hold the start of the keyword.
        kept = have < static_cast<size_t>(kEndLen) ? have : kEndLen - 1;
        std::memmove(buf, buf + have - kept, kept);
        base += static_cast<int64_t>(have - kept);
    }
}

// The object's dictionary and stream offset (0 for no stream); false when it does not parse.
bool cachedObject(fz_context* ctx, pdf_document* pdf, int num, int64_t* start, pdf_obj** dict) {
    int ok = 0;
    fz_var(ok);
    fz_try(ctx) {
        pdf_xref_entry* entry = pdf_cache_object(ctx, pdf, num);
        *start = entry->stm_ofs;
        *dict = entry->obj;
        ok = 1;
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok != 0;
}

} // namespace

int repairStreamLengths(fz_context* ctx, pdf_document* pdf) {
    fz_stream* file = pdf->file;
    if (!file)
        return 0;
    int fixes = 0;
    const int count = pdf_xref_len(ctx, pdf);
    // Reading an object can make the engine rebuild the xref, which measures streams itself.
    for (int num = 1; num < count && !pdf_was_repaired(ctx, pdf); ++num) {
        pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, pdf, num);
        if (entry->type != 'n')
            continue;
        int64_t start = 0;
        pdf_obj* dict = nullptr;
        if (!cachedObject(ctx, pdf, num, &start, &dict))
            continue; // an object that does not parse: the engine reports it where it is used
        if (start <= 0 || !pdf_is_dict(ctx, dict))
            continue;
        pdf_obj* stated = pdf_dict_get(ctx, dict, PDF_NAME(Length));
        const int64_t length = pdf_is_int(ctx, stated) ? pdf_to_int64(ctx, stated) : -1;
        if (length >= 0 && endsAt(ctx, file, start + length))
            continue;
        int64_t end = findEnd(ctx, file, start);
        if (end < 0)
            continue;
        // The end of line before "endstream" belongs to the keyword, not to the data.
        int64_t stop = end;
        unsigned char tail[2] = {0, 0};
        if (stop - start >= 2) {
            fz_seek(ctx, file, stop - 2, SEEK_SET);
            fz_read(ctx, file, tail, 2);
            if (tail[1] == '\n')
                stop -= tail[0] == '\r' ? 2 : 1;
            else if (tail[1] == '\r')
                stop -= 1;
        } else if (stop - start == 1) {
            fz_seek(ctx, file, start, SEEK_SET);
            int c = fz_read_byte(ctx, file);
            if (c == '\n' || c == '\r')
                stop = start;
        }
        if (stop - start != length) {
            pdf_dict_put_int(ctx, dict, PDF_NAME(Length), stop - start);
            ++fixes;
        }
    }
    return fixes;
}

} // namespace fphost
