// Stream lengths checked on first read. The engine reads Length bytes and, when Length is short,
// on to "endstream"; a Length that is too long hands the next objects' bytes to readers and
// writers as stream data, so saved files would carry the damage on. Checking every stream when a
// file opens costs a parse of every object; checking where the engine opens a stream's data
// costs one short read per stream, and only for streams that are used.
#include "pdf/stream_length_repair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

extern "C" fz_stream* __real_fz_open_endstream_filter(fz_context* ctx, fz_stream* chain,
                                                      uint64_t len, int64_t offset);

namespace fphost {

namespace {

const char kEnd[] = "endstream";
constexpr int kEndLen = sizeof kEnd - 1;

struct FileChecks {
    std::unordered_map<int64_t, int64_t> lengths; // by start of data
    int corrections = 0;
    // A descriptor of the same file, read with pread: checks then leave the engine's stream and
    // its buffer alone. -1: checks read through the engine's stream.
    int fd = -1;
};

// Pages may be drawn on other threads than the one that opened the document.
std::mutex gMutex;

std::unordered_map<fz_stream*, FileChecks>& watched() {
    static std::unordered_map<fz_stream*, FileChecks> files;
    return files;
}

bool isBlank(int c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0;
}

// Reads bytes of the file at an offset, through the descriptor when there is one.
struct Reader {
    fz_context* ctx;
    fz_stream* file;
    int fd;

    size_t readAt(int64_t at, unsigned char* buf, size_t n) const {
        if (fd < 0) {
            fz_seek(ctx, file, at, SEEK_SET);
            return fz_read(ctx, file, buf, n);
        }
        size_t done = 0;
        while (done < n) {
            ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(at) + done);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the file to check a stream length");
            if (r == 0)
                break;
            done += static_cast<size_t>(r);
        }
        return done;
    }
};

// True when "endstream" follows at `at`, after blanks.
bool endsAt(const Reader& in, int64_t at) {
    unsigned char buf[64];
    size_t n = in.readAt(at, buf, sizeof buf);
    size_t i = 0;
    while (i < n && isBlank(buf[i]))
        ++i;
    return n - i >= static_cast<size_t>(kEndLen) && std::memcmp(buf + i, kEnd, kEndLen) == 0;
}

// The offset of the first "endstream" at or after `from`, or -1.
int64_t findEnd(const Reader& in, int64_t from) {
    unsigned char buf[8192];
    int64_t base = from; // file offset of buf[0]
    int64_t next = from; // where the next read starts
    size_t kept = 0;
    for (;;) {
        size_t n = in.readAt(next, buf + kept, sizeof buf - kept);
        if (n == 0)
            return -1;
        next += static_cast<int64_t>(n);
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

// The length of the data at start, measured to "endstream" when `stated` does not end there;
// -1 when no end is found.
int64_t measure(const Reader& in, int64_t start, int64_t stated) {
    if (stated >= 0 && stated <= std::numeric_limits<int64_t>::max() - start &&
        endsAt(in, start + stated))
        return stated;
    int64_t end = findEnd(in, start);
    if (end < 0)
        return -1;
    // The end of line before "endstream" belongs to the keyword, not to the data.
    int64_t stop = end;
    unsigned char tail[2] = {0, 0};
    if (stop - start >= 2) {
        if (in.readAt(stop - 2, tail, 2) == 2) {
            if (tail[1] == '\n')
                stop -= tail[0] == '\r' ? 2 : 1;
            else if (tail[1] == '\r')
                stop -= 1;
        }
    } else if (stop - start == 1) {
        unsigned char c = 0;
        if (in.readAt(start, &c, 1) == 1 && (c == '\n' || c == '\r'))
            stop = start;
    }
    return stop - start;
}

// measure() inside an error frame, the engine stream's position kept: a read error leaves the
// length as stated for the engine to report where the data is used.
int64_t measureKeepingPosition(fz_context* ctx, fz_stream* file, int fd, int64_t start,
                               int64_t stated) {
    int64_t result = -1;
    int64_t pos = 0;
    fz_var(result);
    fz_try(ctx) {
        const Reader in{ctx, file, fd};
        if (fd >= 0) {
            result = measure(in, start, stated);
        } else {
            pos = fz_tell(ctx, file);
            result = measure(in, start, stated);
            fz_seek(ctx, file, pos, SEEK_SET);
        }
    }
    fz_catch(ctx) {
        result = -1;
    }
    return result;
}

} // namespace

int openSameFile(const char* path, const struct stat& before) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat now;
    if (::fstat(fd, &now) != 0 || now.st_dev != before.st_dev || now.st_ino != before.st_ino ||
        now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void watchStreamLengths(fz_stream* file, int fd) {
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    std::lock_guard<std::mutex> hold(gMutex);
    FileChecks& checks = watched()[file];
    if (checks.fd >= 0)
        ::close(checks.fd);
    checks = FileChecks();
    checks.fd = fd;
}

void forgetStreamLengths(fz_stream* file) {
    std::lock_guard<std::mutex> hold(gMutex);
    auto it = watched().find(file);
    if (it == watched().end())
        return;
    if (it->second.fd >= 0)
        ::close(it->second.fd);
    watched().erase(it);
}

void moveStreamLengths(fz_stream* from, fz_stream* to, int fd) {
    std::lock_guard<std::mutex> hold(gMutex);
    auto node = watched().extract(from);
    if (!node.empty() && node.mapped().fd >= 0)
        ::close(node.mapped().fd);
    if (node.empty() || !to) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    node.key() = to;
    node.mapped().fd = fd;
    watched().insert(std::move(node));
}

int64_t checkedStreamLength(fz_context* ctx, fz_stream* file, int64_t start, int64_t stated) {
    if (!file || start <= 0)
        return stated;
    int fd = -1;
    try {
        {
            std::lock_guard<std::mutex> hold(gMutex);
            auto it = watched().find(file);
            if (it == watched().end())
                return stated;
            auto known = it->second.lengths.find(start);
            if (known != it->second.lengths.end())
                return known->second;
            fd = it->second.fd;
        }
        // No lock held here: the engine's calls may unwind past this frame.
        int64_t measured = measureKeepingPosition(ctx, file, fd, start, stated);
        int64_t length = measured < 0 ? stated : measured;
        std::lock_guard<std::mutex> hold(gMutex);
        auto it = watched().find(file);
        if (it != watched().end() && it->second.lengths.emplace(start, length).second &&
            length != stated)
            ++it->second.corrections;
        return length;
    } catch (...) {
        return stated; // out of memory for the record: the engine reads as it would
    }
}

void correctStreamLength(fz_context* ctx, pdf_document* pdf, int num) {
    if (!pdf || !pdf->file || num <= 0 || num >= pdf_xref_len(ctx, pdf))
        return;
    pdf_xref_entry* entry = pdf_cache_object(ctx, pdf, num);
    if (!entry || entry->stm_buf || entry->stm_ofs <= 0 || !pdf_is_dict(ctx, entry->obj))
        return;
    pdf_obj* dict = entry->obj;
    pdf_obj* stated = pdf_dict_get(ctx, dict, PDF_NAME(Length));
    const int64_t length = pdf_is_int(ctx, stated) ? pdf_to_int64(ctx, stated) : -1;
    const int64_t checked = checkedStreamLength(ctx, pdf->file, entry->stm_ofs, length);
    if (checked >= 0 && checked != length)
        pdf_dict_put_int(ctx, dict, PDF_NAME(Length), checked);
}

namespace {

// The stream data offset and dictionary of one object; false when it does not parse (the engine
// reports that where the object is used). Its own frame, so no loop variable of the caller lives
// across the engine's setjmp.
bool streamStartOf(fz_context* ctx, pdf_document* pdf, int num, int64_t* start, pdf_obj** dict) {
    int ok = 0;
    fz_var(ok);
    fz_try(ctx) {
        pdf_xref_entry* e = pdf_cache_object(ctx, pdf, num);
        *start = e->stm_buf ? 0 : e->stm_ofs;
        *dict = e->obj;
        ok = 1;
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok != 0;
}

// Calls fn(start, dict) for every stream of the document's file, with the offset of its data
// and its dictionary; objects that do not parse are left to the engine.
template <typename Fn>
void forEachFileStream(fz_context* ctx, pdf_document* pdf, Fn fn) {
    for (int num = 1; num < pdf_xref_len(ctx, pdf); ++num) {
        pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, pdf, num);
        if (entry->type != 'n')
            continue;
        int64_t start = 0;
        pdf_obj* dict = nullptr;
        if (streamStartOf(ctx, pdf, num, &start, &dict) && start > 0 && pdf_is_dict(ctx, dict))
            fn(start, dict);
    }
}

} // namespace

void checkAllStreamLengths(fz_context* ctx, pdf_document* pdf) {
    fz_stream* file = pdf->file;
    if (!file)
        return;
    forEachFileStream(ctx, pdf, [&](int64_t start, pdf_obj* dict) {
        pdf_obj* stated = pdf_dict_get(ctx, dict, PDF_NAME(Length));
        checkedStreamLength(ctx, file, start,
                            pdf_is_int(ctx, stated) ? pdf_to_int64(ctx, stated) : -1);
    });
}

int settleStreamLengthReferences(fz_context* ctx, pdf_document* pdf) {
    int settled = 0;
    forEachFileStream(ctx, pdf, [&](int64_t start, pdf_obj* dict) {
        pdf_obj* stated = pdf_dict_get(ctx, dict, PDF_NAME(Length));
        if (!pdf_is_indirect(ctx, stated) || pdf_is_number(ctx, stated))
            return;
        // Where no end is found the engine read no data (a Length that is no number is 0).
        const int64_t checked = checkedStreamLength(ctx, pdf->file, start, -1);
        pdf_dict_put_int(ctx, dict, PDF_NAME(Length), checked < 0 ? 0 : checked);
        ++settled;
    });
    return settled;
}

int streamLengthsChecked(fz_stream* file) {
    std::lock_guard<std::mutex> hold(gMutex);
    auto it = watched().find(file);
    return it == watched().end() ? 0 : static_cast<int>(it->second.lengths.size());
}

int streamLengthCorrections(fz_stream* file) {
    std::lock_guard<std::mutex> hold(gMutex);
    auto it = watched().find(file);
    return it == watched().end() ? 0 : it->second.corrections;
}

fz_stream* openCheckedStreamData(fz_context* ctx, fz_stream* file, uint64_t length,
                                 int64_t offset) {
    const int64_t stated = length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                               ? -1
                               : static_cast<int64_t>(length);
    const int64_t checked = checkedStreamLength(ctx, file, offset, stated);
    if (checked >= 0)
        length = static_cast<uint64_t>(checked);
    return __real_fz_open_endstream_filter(ctx, file, length, offset);
}

} // namespace fphost
