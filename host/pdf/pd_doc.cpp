// Entries of the "PDModel" table for documents: open, create, close, save, flags, version,
// info, trapped state and permissions.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ending_signals.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "core/notifications.h"
#include "fpsdk/av_types.h"
#include "fpsdk/notify_selectors.h"
#include "os/fd_io.h"
#include "os/replaced_file.h"
#include "pdf/content_lexer.h"
#include "pdf/cos_doc.h"
#include "pdf/page_tree_repair.h"
#include "pdf/stream_length_repair.h"

// MuPDF exports the seeding of its number generator without declaring it.
extern "C" void fz_srand48(fz_context* ctx, uint32_t seed);

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

// Never destroyed: document views closed by static destruction at exit still release theirs.
std::set<PDDoc>& liveDocs() {
    static auto* docs = new std::set<PDDoc>;
    return *docs;
}

PDDoc adoptDocument(pdf_document* pdf, const std::string& path, ASInt32 flags) {
    auto* pd = new _t_PDDoc;
    pd->cos = newCosDoc(pdf);
    pd->cos->pd = pd;
    pd->path = path;
    pd->flags = flags;
    liveDocs().insert(pd);
    return pd;
}

// The error of a write to the saved file or its folder: refused permission as such, a full disk
// and a file past the size limit with their own reason, anything else an input/output error.
ASErrorCode writeErrorOf(int e) {
    switch (e) {
    case EACCES:
    case EROFS:
        return fileErrWrPerm;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return errnoToError(e);
    default:
        return fileErrIO;
    }
}

// The engine writes the file itself; its file output names the system's reason when a write
// fails ("cannot fwrite: File too large"), which is all that is left of the error number.
void saveThroughEngine(pdf_document* pdf, const char* path, pdf_write_options* opts) {
    fz_context* ctx = C();
    ASErrorCode code = 0;
    fz_try(ctx) {
        pdf_save_document(ctx, pdf, path, opts);
    }
    fz_catch(ctx) {
        code = fzErrorCode(ctx, pdErrSaveFailed);
        if (code == pdErrSaveFailed)
            for (int e : {ENOSPC, EDQUOT, EFBIG})
                if (std::strstr(fz_caught_message(ctx), std::strerror(e)))
                    code = writeErrorOf(e);
    }
    if (code)
        raise(code);
}

// Writes the bytes the document was opened from to fd (the base of an incremental save).
void copyOriginal(pdf_document* pdf, int fd) {
    fz_context* ctx = C();
    unsigned char block[65536];
    fz_stream* file = pdf->file;
    fzCall(pdErrSaveFailed, [&] { fz_seek(ctx, file, 0, SEEK_SET); });
    for (;;) {
        size_t n = 0;
        fzCall(pdErrSaveFailed, [&] { n = fz_read(ctx, file, block, sizeof block); });
        if (n == 0)
            break;
        if (!fpos::writeAll(fd, block, n))
            raise(writeErrorOf(errno));
    }
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Drops the Contents entries of the pages below `node` that name no stream (a missing or
// damaged object): written out they would be null entries, which readers reject. Returns the
// pages changed. Engine calls only: run inside the engine's error frame.
int dropContentsOfNoStream(fz_context* ctx, pdf_obj* node, int depth) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids) || depth > 64)
        return 0;
    int changed = 0;
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids)))) {
            changed += dropContentsOfNoStream(ctx, kid, depth + 1);
            continue;
        }
        pdf_obj* contents = pdf_dict_get(ctx, kid, PDF_NAME(Contents));
        if (!contents || pdf_is_stream(ctx, contents))
            continue;
        if (!pdf_is_array(ctx, contents)) {
            pdf_dict_del(ctx, kid, PDF_NAME(Contents));
            ++changed;
            continue;
        }
        bool cut = false;
        for (int k = pdf_array_len(ctx, contents); k-- > 0;) {
            if (!pdf_is_stream(ctx, pdf_array_get(ctx, contents, k))) {
                pdf_array_delete(ctx, contents, k);
                cut = true;
            }
        }
        changed += cut;
    }
    return changed;
}

// Whether object stream `stream` lists object `num` as a literal null: the engine reads such an
// entry as an object the stream does not hold. Engine calls only: run inside its error frame.
bool streamListsNull(fz_context* ctx, pdf_document* pdf, int stream, int num) {
    pdf_obj* dict = pdf_load_object(ctx, pdf, stream);
    const int count = pdf_dict_get_int(ctx, dict, PDF_NAME(N));
    const int first = pdf_dict_get_int(ctx, dict, PDF_NAME(First));
    pdf_drop_obj(ctx, dict);
    fz_buffer* data = pdf_load_stream_number(ctx, pdf, stream);
    unsigned char* bytes = nullptr;
    const size_t size = fz_buffer_storage(ctx, data, &bytes);
    // The header: count pairs of an object number and its offset after `first`.
    const std::string header(reinterpret_cast<const char*>(bytes),
                             std::min(size, size_t(std::max(first, 0))));
    bool listsNull = false;
    const char* p = header.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        const long offset = std::strtol(end, &end, 10);
        if (end == p)
            break;
        p = end;
        if (n != num)
            continue;
        size_t at = size_t(first) + size_t(std::max(offset, 0L));
        while (at < size && isPdfWhite(bytes[at]))
            ++at;
        listsNull = size - std::min(at, size) >= 4 && std::memcmp(bytes + at, "null", 4) == 0 &&
                    (at + 4 == size || isPdfWhite(bytes[at + 4]) || isPdfDelimiter(bytes[at + 4]));
        break;
    }
    fz_drop_buffer(ctx, data);
    return listsNull;
}

// Whether the engine reads object num; its errors (but running out of memory) answer false.
// The error frames sit in functions of their own: a longjmp back into the frame leaves the
// locals of the function that set it undefined unless they are volatile.
bool objectReads(fz_context* ctx, pdf_document* pdf, int num) {
    bool readable = false;
    fz_var(readable);
    fz_try(ctx) {
        pdf_drop_obj(ctx, pdf_load_object(ctx, pdf, num));
        readable = true;
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    }
    return readable;
}

// streamListsNull, with a stream that does not read (but for running out of memory) answering
// false.
bool readableStreamListsNull(fz_context* ctx, pdf_document* pdf, int stream, int num) {
    bool listed = false;
    fz_var(listed);
    fz_try(ctx) {
        listed = streamListsNull(ctx, pdf, stream, num);
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    }
    return listed;
}

// Frees the objects that object streams list but the engine cannot read from them (a literal
// null, or an object of a damaged stream): its writer stops at the first of them, and a
// reference to a free object reads as null, as it read before. Answers how many were not a
// literal null. Engine calls only: run inside its error frame.
int freeUnreadableStreamObjects(fz_context* ctx, pdf_document* pdf) {
    int lost = 0;
    for (int num = 1, n = pdf_xref_len(ctx, pdf); num < n; ++num) {
        pdf_xref_entry* x = pdf_get_xref_entry_no_null(ctx, pdf, num);
        if (!x || x->type != 'o' || x->obj)
            continue;
        // Before the load: a failed load may repair the document and move its table.
        const int stream = int(x->ofs);
        if (objectReads(ctx, pdf, num))
            continue;
        lost += !readableStreamListsNull(ctx, pdf, stream, num);
        pdf_delete_object(ctx, pdf, num);
    }
    return lost;
}

// The engine appends an increment to the bytes the document reads from; a repaired or new
// document, or one written whole in this session (its file no longer holds those bytes at the
// engine's offsets), is written whole.
bool canBeAppendedTo(PDDoc doc) {
    pdf_document* pdf = doc->cos->pdf;
    int canIncrement = 0;
    fzCall(pdErrSaveFailed, [&] { canIncrement = pdf_can_be_saved_incrementally(C(), pdf); });
    return !(doc->flags & PDDocRequiresFullSave) && !doc->path.empty() && canIncrement &&
           pdf->file && !doc->savedWhole && streamLengthCorrections(pdf->file) == 0;
}

// The engine's random numbers (the second file identifier it writes anew on every save, the
// AES initialisation vectors of an encrypted file) come from a generator seeded with the clock
// when the context is made, so two runs over one file wrote different bytes. Seeded before each
// save from the document's identifier, the size of the file it was read from, its object and
// page counts, a run writes the same bytes for the same input, alone or beside other runs.
void seedSaveNumbers(pdf_document* pdf, int pages) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const unsigned char* data, size_t n) {
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ data[i]) * 1099511628211ull;
    };
    auto mixNumber = [&](int64_t v) { mix(reinterpret_cast<const unsigned char*>(&v), sizeof v); };
    fzCall(pdErrSaveFailed, [&] {
        pdf_obj* id = pdf_dict_get(C(), pdf_trailer(C(), pdf), PDF_NAME(ID));
        for (int i = 0; i < pdf_array_len(C(), id); ++i) {
            pdf_obj* part = pdf_array_get(C(), id, i);
            mix(reinterpret_cast<const unsigned char*>(pdf_to_str_buf(C(), part)),
                pdf_to_str_len(C(), part));
        }
        mixNumber(pdf_xref_len(C(), pdf));
    });
    mixNumber(pdf->file_size);
    mixNumber(pages);
    fz_srand48(C(), static_cast<uint32_t>(hash ^ (hash >> 32)));
}

// Reads back a file just written: it must open without repair and hold the pages saved (its
// pages are not counted when it needs a password). Raises pdErrSaveFailed otherwise.
void checkSavedFile(const std::string& path, int pages) {
    fz_context* ctx = C();
    const char* p = path.c_str();
    int ok = 0;
    fz_var(ok);
    fz_try(ctx) {
        pdf_document* saved = pdf_open_document(ctx, p);
        fz_try(ctx) {
            ok = !pdf_was_repaired(ctx, saved) &&
                 (pdf_needs_password(ctx, saved) || pdf_count_pages(ctx, saved) == pages);
        }
        fz_always(ctx) {
            pdf_drop_document(ctx, saved);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        ok = 0;
    }
    if (!ok)
        raise(pdErrSaveFailed);
}

// A temporary file beside `target` for the engine to write, with the target's mode and marked
// for removal should a signal end the process. Raises when none can be made.
struct SaveTemp {
    explicit SaveTemp(const std::string& target)
        : name(directoryOf(target) + "/.fphost-save-XXXXXX"), mark(name, &fd) {
        if (fd < 0)
            raise(writeErrorOf(errno));
        fpos::takeModeOf(fd, target);
    }
    std::string name;
    int fd = -1; // open until the caller closes it
    TempFileMark mark;
};

// The lowest number past 0 that a written file lists as free, 0 for none. Engine calls only.
int firstFreeEntry(fz_context* ctx, pdf_document* pdf) {
    for (int num = 1, n = pdf_xref_len(ctx, pdf); num < n; ++num) {
        pdf_xref_entry* x = pdf_get_xref_entry_no_null(ctx, pdf, num);
        if (!x || x->type == 'f' || x->type == 0)
            return num;
    }
    return 0;
}

// The number of the trailer's indirect encryption dictionary; 0 when there is none.
int encryptNumber(fz_context* ctx, pdf_document* pdf) {
    pdf_obj* encrypt = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Encrypt));
    return pdf_is_indirect(ctx, encrypt) && pdf_is_dict(ctx, encrypt) ? pdf_to_num(ctx, encrypt)
                                                                      : 0;
}

// The engine's writer names the encryption dictionary by its number from before a renumbering:
// one that may move is written into the trailer itself, as a trailer may hold it.
void encryptionIntoTrailer(fz_context* ctx, pdf_document* pdf) {
    if (encryptNumber(ctx, pdf) == 0)
        return;
    pdf_obj* trailer = pdf_trailer(ctx, pdf);
    pdf_dict_put_drop(ctx, trailer, PDF_NAME(Encrypt),
                      pdf_copy_dict(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(Encrypt))));
}

// Puts a copy of the value v in place of entry i of the dictionary or array c, as the host's
// own edits change a container (its holder in the newest section, the engine's own bookkeeping
// left out); answers the copy, held by c.
pdf_obj* putCopy(fz_context* ctx, pdf_document* pdf, pdf_obj* c, int i, pdf_obj* v) {
    pdf_obj* copy = pdf_is_dict(ctx, v) ? pdf_copy_dict(ctx, v) : pdf_copy_array(ctx, v);
    const int holder = pdf_obj_parent_num(ctx, c);
    if (holder > 0 && holder < pdf_xref_len(ctx, pdf))
        pdf_xref_ensure_incremental_object(ctx, pdf, holder);
    pdf_set_obj_parent(ctx, c, 0);
    fz_try(ctx) {
        if (pdf_is_dict(ctx, c))
            pdf_dict_put(ctx, c, pdf_dict_get_key(ctx, c, i), copy);
        else
            pdf_array_put(ctx, c, i, copy);
    }
    fz_always(ctx) {
        pdf_set_obj_parent(ctx, c, holder);
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return copy;
}

// Objects made since the file was read and destroyed again (what a run made and took back) leave
// free entries past the file's own at the end of the table: an increment that wrote them would
// give a /Size one past a free entry, which readers (qpdf) warn of. The table ends at its last
// entry in use, or at the file's own length. Engine calls only.
void dropTrailingFreeEntries(fz_context* ctx, pdf_document* pdf) {
    int floor = 1;
    for (int i = pdf->num_incremental_sections; i < pdf->num_xref_sections; ++i)
        floor = std::max(floor, pdf->xref_sections[i].num_objects);
    const int length = pdf_xref_len(ctx, pdf);
    int end = length;
    while (end > floor) {
        pdf_xref_entry* x = pdf_get_xref_entry_no_null(ctx, pdf, end - 1);
        if (!x || (x->type != 0 && x->type != 'f') || x->obj || x->stm_buf)
            break;
        --end;
    }
    if (end == length)
        return;
    for (int i = 0; i < pdf->num_xref_sections; ++i)
        pdf->xref_sections[i].num_objects = std::min(pdf->xref_sections[i].num_objects, end);
    pdf->max_xref_len = end;
}

// The engine's object printer puts no blank after a lone "/" (an empty name, which a PDF may
// hold): a number, reference, boolean or null written next joins it into another name, and the
// object it stands in no longer reads. True where some object the save prints has one so placed:
// every object when written whole, those of the increment when appended (the kept bytes stay as
// they were read). An unreadable object is left to the writer's own handling. Engine calls only.
bool holdsEmptyNameBeforeBareValue(fz_context* ctx, pdf_document* pdf, bool incrementOnly) {
    auto emptyName = [&](pdf_obj* o) {
        return !pdf_is_indirect(ctx, o) && pdf_is_name(ctx, o) && !*pdf_to_name(ctx, o);
    };
    auto bare = [&](pdf_obj* o) {
        return pdf_is_indirect(ctx, o) || pdf_is_number(ctx, o) || pdf_is_bool(ctx, o) ||
               pdf_is_null(ctx, o);
    };
    std::vector<pdf_obj*> work{pdf_trailer(ctx, pdf)};
    const int length = pdf_xref_len(ctx, pdf);
    for (int num = 1; num < length; ++num) {
        if (incrementOnly && !pdf_xref_is_incremental(ctx, pdf, num))
            continue;
        if (!objectReads(ctx, pdf, num))
            continue;
        // Read once; the document's cross-reference entry keeps it while it is walked.
        pdf_obj* obj = pdf_load_object(ctx, pdf, num);
        work.push_back(obj);
        pdf_drop_obj(ctx, obj);
        while (!work.empty()) {
            pdf_obj* c = work.back();
            work.pop_back();
            const bool dict = pdf_is_dict(ctx, c) && !pdf_is_indirect(ctx, c);
            if (!dict && !(pdf_is_array(ctx, c) && !pdf_is_indirect(ctx, c)))
                continue;
            const int n = dict ? pdf_dict_len(ctx, c) : pdf_array_len(ctx, c);
            // The printer writes a dictionary as key, value, key, value: a key's follower is its
            // value, a value's the next key (a name, which begins with its own "/").
            for (int i = 0; i < n; ++i) {
                pdf_obj* v = dict ? pdf_dict_get_val(ctx, c, i) : pdf_array_get(ctx, c, i);
                if (dict && emptyName(pdf_dict_get_key(ctx, c, i)) && bare(v))
                    return true;
                if (!dict && i + 1 < n && emptyName(v) && bare(pdf_array_get(ctx, c, i + 1)))
                    return true;
                if (!pdf_is_indirect(ctx, v))
                    work.push_back(v);
            }
        }
    }
    return false;
}

// The engine's renumbering rewrites the references in each object's direct dictionaries and
// arrays where it meets them, so a value held in two places would be rewritten twice (a
// document built in memory can hold a value put into two containers). Walked from the trailer
// as the writer walks it, each further holder of such a value takes a copy of it first. False
// where an object is also held as a direct value somewhere: that document is written without
// the renumbering. The engine's marks are all taken off again. Engine calls only.
bool unshareDirectValues(fz_context* ctx, pdf_document* pdf) {
    const int length = pdf_xref_len(ctx, pdf);
    auto container = [&](pdf_obj* o) { return pdf_is_dict(ctx, o) || pdf_is_array(ctx, o); };
    bool sound = true;
    constexpr long kMaxCopies = 1L << 22;
    long copies = 0;
    for (const bool marking : {true, false}) {
        std::vector<bool> reached(static_cast<size_t>(length));
        std::vector<pdf_obj*> work;
        pdf_obj* trailer = pdf_trailer(ctx, pdf);
        if (marking ? !pdf_mark_obj(ctx, trailer) : pdf_obj_marked(ctx, trailer))
            work.push_back(trailer);
        if (!marking)
            pdf_unmark_obj(ctx, trailer);
        while (!work.empty()) {
            pdf_obj* c = work.back();
            work.pop_back();
            const bool dict = pdf_is_dict(ctx, c);
            const int n = dict ? pdf_dict_len(ctx, c) : pdf_array_len(ctx, c);
            for (int i = 0; i < n; ++i) {
                pdf_obj* v = dict ? pdf_dict_get_val(ctx, c, i) : pdf_array_get(ctx, c, i);
                const bool held = !pdf_is_indirect(ctx, v);
                if (!held) {
                    const int num = pdf_to_num(ctx, v);
                    if (num <= 0 || num >= length || reached[static_cast<size_t>(num)])
                        continue;
                    reached[static_cast<size_t>(num)] = true;
                    v = pdf_resolve_indirect(ctx, v);
                }
                if (!container(v))
                    continue;
                if (!marking) {
                    if (pdf_obj_marked(ctx, v)) {
                        pdf_unmark_obj(ctx, v);
                        work.push_back(v);
                    }
                    continue;
                }
                if (!pdf_mark_obj(ctx, v)) {
                    work.push_back(v);
                    continue;
                }
                if (!held) {
                    sound = false;
                    continue;
                }
                // Its other holder keeps it; this one takes a copy, whose values are looked at
                // in turn. A value that holds itself would be copied without end.
                if (++copies > kMaxCopies) {
                    sound = false;
                    continue;
                }
                pdf_obj* copy = putCopy(ctx, pdf, c, i, v);
                pdf_mark_obj(ctx, copy);
                work.push_back(copy);
            }
        }
    }
    return sound;
}

// The engine writes a number nothing reaches any more as a free entry: an object a run made and
// dropped, or one of the input's that the document no longer names. Readers meet those numbers
// as deleted objects. A file written whole with garbage collected that holds such entries is
// read back and written again with its objects numbered in order, so it lists none; without,
// the file keeps the document's numbers. The open document keeps its own numbers: its handles
// and pages name objects by them, and a later save writes it whole.
void compactSavedFile(PDDoc doc, const std::string& path, int pages, pdf_write_options opts) {
    fz_context* ctx = C();
    struct Written {
        pdf_document* pdf = nullptr;
        ~Written() { pdf_drop_document(C(), pdf); }
    } saved;
    int free = 0;
    fzCall(pdErrSaveFailed, [&] {
        saved.pdf = pdf_open_document(ctx, path.c_str());
        if (pdf_needs_password(ctx, saved.pdf) &&
            !pdf_authenticate_password(ctx, saved.pdf, doc->openPassword.text.c_str()))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the written file does not open with its password");
        free = firstFreeEntry(ctx, saved.pdf);
        if (free > 0 && encryptNumber(ctx, saved.pdf) > free)
            encryptionIntoTrailer(ctx, saved.pdf);
    });
    if (free == 0)
        return;
    SaveTemp made(path);
    const std::string& temp = made.name;
    try {
        if (::close(made.fd) != 0)
            raise(writeErrorOf(errno));
        opts.do_garbage = 2; // renumbered, never merged: each object stays as it was written
        seedSaveNumbers(saved.pdf, pages);
        saveThroughEngine(saved.pdf, temp.c_str(), &opts);
        checkSavedFile(temp, pages);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            raise(writeErrorOf(errno));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

void saveDocument(PDDoc doc, PDSaveFlags flags, const std::string& path, int major, int minor,
                  const std::function<void(int)>& progress) {
    pdf_document* pdf = doc->cos->pdf;
    if (doc->cos->renumbered)
        raise(pdErrSaveFailed);
    // A symbolic link at the path is replaced by the saved file: a save never writes through a
    // link onto the file it names (one left in an output folder would steer it anywhere).
    const std::string& target = path;
    // A saved file carries no damage of the tree on, whether or not its pages were reached.
    checkWholePageTree(doc);
    // A file without a catalog and a page tree is no PDF anyone can read: never written.
    int sound = 0, pages = 0;
    fzCall(pdErrSaveFailed, [&] {
        pdf_obj* catalog = pdf_dict_get(C(), pdf_trailer(C(), pdf), PDF_NAME(Root));
        sound = isCatalogObject(C(), catalog) &&
                pdf_is_dict(C(), pdf_dict_get(C(), catalog, PDF_NAME(Pages)));
        pages = pdf_count_pages(C(), pdf);
    });
    if (!sound)
        raise(pdErrDamaged);
    int contentsCut = 0;
    fzCall(pdErrSaveFailed, [&] {
        contentsCut =
            dropContentsOfNoStream(C(), pdf_dict_getp(C(), pdf_trailer(C(), pdf), "Root/Pages"), 0);
    });
    if (contentsCut > 0)
        noteRepair(doc, "content entries naming no stream dropped on " +
                            std::to_string(contentsCut) + " pages");
    const bool askedIncremental = !(flags & PDSaveFull);
    bool incremental = !(flags & PDSaveFull);
    if (incremental && !canBeAppendedTo(doc))
        incremental = false;
    // The bytes kept from the file must not hold a stream whose Length runs past its data: the
    // streams not read yet are checked now, and a file with a wrong length is written whole
    // (the engine writes every stream's Length from the data it reads).
    if (incremental) {
        fzCall(pdErrSaveFailed, [&] { checkAllStreamLengths(C(), pdf); });
        if (streamLengthCorrections(pdf->file) > 0)
            incremental = false;
    }

    // The objects the save prints go through the engine's printer, which would write such an
    // empty name into another name: the old file is left as it was rather than a damaged one made.
    bool unwritable = false;
    fzCall(pdErrSaveFailed,
           [&] { unwritable = holdsEmptyNameBeforeBareValue(C(), pdf, incremental); });
    if (unwritable)
        raise(pdErrSaveFailed);
    progress(10);
    int version = major > 0 ? major * 10 + minor : pdf->version;
    if (version < 13)
        version = 13;
    if (!incremental)
        pdf->version = version;

    SaveTemp made(target);
    const std::string& temp = made.name;
    int& fd = made.fd;
    try {
        if (incremental)
            copyOriginal(pdf, fd);
        if (::close(fd) != 0) {
            fd = -1;
            raise(writeErrorOf(errno));
        }
        fd = -1;
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = incremental;
        opts.do_garbage = incremental ? 0 : 1;
        const char* out = temp.c_str();
        progress(20);
        const long lostBefore = engineLosses().objects;
        int unreadable = 0;
        if (!incremental)
            fzCall(pdErrSaveFailed, [&] {
                unreadable = freeUnreadableStreamObjects(C(), pdf);
                settleStreamLengthReferences(C(), pdf);
            });
        // A document closed after the save is numbered in order as it is written: the numbers
        // nothing reaches (dropped objects, indirect lengths written in place, object streams
        // and cross-reference streams written out) leave no free entry, and the file needs no
        // second write.
        bool renumbered =
            !incremental && (flags & PDSaveCollectGarbage) && (flags & PDSaveLastWrite);
        if (renumbered) {
            fzCall(pdErrSaveFailed, [&] { renumbered = unshareDirectValues(C(), pdf); });
            if (renumbered) {
                opts.do_garbage = 2;
                fzCall(pdErrSaveFailed, [&] { encryptionIntoTrailer(C(), pdf); });
                doc->cos->renumbered = true;
            }
        }
        if (incremental)
            fzCall(pdErrSaveFailed, [&] { dropTrailingFreeEntries(C(), pdf); });
        seedSaveNumbers(pdf, pages);
        try {
            saveThroughEngine(pdf, out, &opts);
        } catch (...) {
            if (renumbered)
                refuseHandlesBeforeRenumbering(doc);
            throw;
        }
        // Before any listener hears of the save: what it holds from before names other objects.
        if (renumbered)
            refuseHandlesBeforeRenumbering(doc);
        progress(80);
        checkSavedFile(temp, pages);
        if (!incremental && (flags & PDSaveCollectGarbage) && !renumbered)
            compactSavedFile(doc, temp, pages, opts);
        progress(90);
        if (long lost = engineLosses().objects - lostBefore + unreadable; lost > 0)
            noteRepair(doc, std::to_string(lost) + " objects that could not be read (damaged, or "
                                                   "nested too deep) written as null");
        // The engine makes its output file anew: the old file's mode is given only now.
        if (!fpos::replaceBy(temp, target, fpos::AtLink::Replace))
            raise(writeErrorOf(errno));
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (incremental) {
        // The engine now places the increment's objects in the new file: read from it.
        const char* out = target.c_str();
        fz_stream* fresh = nullptr;
        struct stat written;
        const bool known = ::stat(out, &written) == 0;
        fzCall(pdErrSaveFailed, [&] { fresh = fz_open_file(C(), out); });
        moveStreamLengths(pdf->file, fresh, known ? openSameFile(out, written) : -1);
        fz_drop_stream(C(), pdf->file);
        pdf->file = fresh;
        struct stat st;
        if (::stat(out, &st) == 0)
            pdf->file_size = st.st_size;
    } else {
        doc->savedWhole = true;
    }
    // A signature covers the bytes of the file: the caller hears when they were rewritten.
    doc->lastSaveWrittenWhole = askedIncremental && !incremental;
    if (doc->lastSaveWrittenWhole)
        doc->saveNotes.push_back("incremental save to " + target +
                                 " written whole (the document cannot be appended to)");
    if (!(flags & PDSaveCopy)) {
        if (doc->path != path && doc->file) {
            ASFileClose(doc->file);
            doc->file = nullptr;
        }
        doc->path = path;
        doc->flags &= ~(PDDocNeedsSave | PDDocIsModified);
        doc->cos->dirty = false;
        takeSavedState(doc->cos.get());
    }
    progress(100);
}

enum class InfoDict { Found, Made };

// Info values are PDF strings; a name (seen in the wild for Trapped) reads as its text. The
// document's Info dictionary, or null; with Made one is added when there is none.
pdf_obj* infoDict(PDDoc doc, InfoDict wanted) {
    pdf_obj* info = nullptr;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* trailer = pdf_trailer(C(), doc->cos->pdf);
        info = pdf_dict_get(C(), trailer, PDF_NAME(Info));
        if (!pdf_is_dict(C(), info)) {
            info = nullptr;
            if (wanted == InfoDict::Made) {
                // Adding the object may start the document's increment, whose trailer is a
                // new copy: fetch the trailer again after it.
                pdf_obj* made = pdf_add_new_dict(C(), doc->cos->pdf, 4);
                trailer = pdf_trailer(C(), doc->cos->pdf);
                noteUnfollowedChange(doc->cos.get());
                pdf_dict_put_drop(C(), trailer, PDF_NAME(Info), made);
                info = pdf_dict_get(C(), trailer, PDF_NAME(Info));
            }
        }
    });
    return info;
}

// Damage found since the flags were last read (a stream length found wrong, the engine
// rebuilding the xref on the way to an object) marks the document repaired.
PDDoc noteLengthRepairs(PDDoc doc) {
    pdf_document* pdf = doc->cos->pdf;
    int fixes = streamLengthCorrections(pdf->file);
    if (fixes > doc->lengthFixesSeen) {
        doc->lengthFixesSeen = fixes;
        noteRepair(doc,
                   "stream lengths corrected to where their data ends: " + std::to_string(fixes));
    }
    if (!doc->engineRepairSeen && pdf_was_repaired(C(), pdf)) {
        doc->engineRepairSeen = true;
        noteRepair(doc, "cross-reference table rebuilt from a scan of the file");
    }
    return doc;
}

// A file cut short inside an object defeats the engine's repair, which gives up at the end of
// the file: the bytes up to the last whole object are opened instead. Null when the file
// holds no whole object either.
pdf_document* openUpToLastObject(const char* path) {
    fz_context* ctx = C();
    pdf_document* pdf = nullptr;
    fz_buffer* all = nullptr;
    fz_buffer* head = nullptr;
    fz_stream* stm = nullptr;
    fz_var(pdf);
    fz_var(all);
    fz_var(head);
    fz_var(stm);
    fz_try(ctx) {
        all = fz_read_file(ctx, path);
        unsigned char* data = nullptr;
        size_t size = fz_buffer_storage(ctx, all, &data);
        static const char kEnd[] = "endobj";
        size_t end = 0;
        for (size_t i = size; i >= sizeof kEnd - 1 && !end; --i)
            if (std::memcmp(data + i - (sizeof kEnd - 1), kEnd, sizeof kEnd - 1) == 0)
                end = i;
        if (end > 0) {
            head = fz_new_buffer_from_copied_data(ctx, data, end);
            fz_append_string(ctx, head, "\n");
            stm = fz_open_buffer(ctx, head);
            pdf = pdf_open_document_with_stream(ctx, stm);
        }
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stm);
        fz_drop_buffer(ctx, head);
        fz_drop_buffer(ctx, all);
    }
    fz_catch(ctx) {
        pdf = nullptr;
    }
    return pdf;
}

} // namespace

PDDoc checkPDDoc(PDDoc doc) {
    if (!doc || !liveDocs().count(doc))
        raise(genErrBadParm);
    return doc;
}

namespace {

PasswordSource& passwordSource() {
    static PasswordSource source;
    return source;
}

// Forgets a document that never finished opening (no notifications: nobody heard of it).
void discardDocument(PDDoc doc) {
    liveDocs().erase(doc);
    delete doc;
}

// Passwords are tried through the caller's callback, else through the host's own source; the
// text of a password is wiped as soon as it was tried.
void unlockDocument(PDDoc doc, PDAuthProc authProc) {
    constexpr int kMaxAttempts = 100; // a callback that never gives up must not hang the host
    if (authProc) {
        for (int i = 0; doc->locked && i < kMaxAttempts; ++i)
            if (!authProc(doc))
                break;
    } else if (const PasswordSource& source = passwordSource()) {
        std::string password;
        for (int refused = 0; doc->locked && refused < kMaxAttempts; ++refused) {
            bool given = source(doc->path, PasswordUse::Open, refused, password);
            if (given)
                PDDocAuthorize(doc, pdPermAll, password.data());
            explicit_bzero(password.data(), password.size());
            password.clear();
            if (!given)
                break;
        }
    }
    if (doc->locked)
        raise(doc->passwordsRefused > 0 ? pdErrBadPassword : pdErrNeedPassword);
}

// A request the file's permissions refuse: the owner password lifts them. The host's own
// source is asked once per document; the document is never locked again by a wrong one.
bool askOwnerPassword(PDDoc doc) {
    if (doc->ownerAuthorized)
        return true;
    const PasswordSource& source = passwordSource();
    if (doc->ownerAsked || !source || !doc->cos->pdf->crypt)
        return false;
    doc->ownerAsked = true;
    std::string password;
    const bool given = source(doc->path, PasswordUse::Permissions, 0, password);
    if (given)
        PDDocAuthorize(doc, pdPermAll, password.data());
    explicit_bzero(password.data(), password.size());
    password.clear();
    // A user password opens the file again but lifts nothing: refused as well.
    doc->ownerRefused = given && !doc->ownerAuthorized;
    return doc->ownerAuthorized;
}

// The checks of an unlocked document: its page tree, and what repair found.
void checkOpenedDocument(PDDoc doc, bool allowRepair, bool cutShort, const EngineLosses& before) {
    fz_context* ctx = C();
    pdf_document* pdf = doc->cos->pdf;
    ASErrorCode code = 0;
    int engineRepaired = 0, pages = 0, hasTree = 0;
    PageTreeAtOpen tree;
    fz_var(tree);
    // Sections passed over can leave the catalog out of reach (a section whose /Prev names
    // itself, the others never read): the table is then rebuilt from a scan of the file.
    if (engineLosses().xrefSections > before.xrefSections) {
        fz_try(ctx) {
            if (!pdf_is_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root))))
                pdf_repair_xref(ctx, pdf);
        }
        fz_catch(ctx) {
            // A rebuild that fails leaves what the checks below find.
        }
    }
    fz_try(ctx) {
        // The page tree holds damage that opening alone does not find. A large tree is
        // checked cheaply here and on the path to each page reached.
        tree = checkPageTreeAtOpen(ctx, pdf);
        pages = pdf_count_pages(ctx, pdf);
        engineRepaired = pdf_was_repaired(ctx, pdf);
        hasTree = pdf_is_dict(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages"));
    }
    fz_catch(ctx) {
        code = fzErrorCode(ctx, pdErrBadFile);
    }
    if (code)
        raise(code);
    // Sections the engine passed over leave the file read otherwise than its bytes say: written
    // back as read, it would stay so.
    const bool xrefPassedOver = engineLosses().xrefSections > before.xrefSections;
    const bool repaired = cutShort || engineRepaired || xrefPassedOver || tree.changes > 0 ||
                          streamLengthCorrections(pdf->file) > 0;
    // A damaged file that gives back no page holds nothing to work on or to save.
    if (pages == 0 && (repaired || !hasTree))
        raise(pdErrDamaged);
    if (repaired && !allowRepair)
        raise(pdErrNeedsRepair);
    doc->pageTreeWhole = tree.whole;
    if (cutShort)
        noteRepair(doc, "the file ends inside an object: read up to its last whole object");
    if (engineRepaired) {
        doc->engineRepairSeen = true;
        noteRepair(doc, "cross-reference table rebuilt from a scan of the file");
    } else if (xrefPassedOver) {
        noteRepair(doc, "cross-reference sections that loop back (/Prev) or do not hold "
                        "together passed over: each section read once");
    }
    if (tree.catalog.found > 0)
        noteRepair(doc, "the trailer names no catalog: the file's catalog (object " +
                            std::to_string(tree.catalog.found) + ") taken");
    else if (tree.catalog.named)
        noteRepair(doc, "the trailer names no catalog, and the file holds none");
    if (tree.recovered > 0)
        noteRepair(doc, "catalog or page tree lost: " + std::to_string(tree.recovered) +
                            " pages recovered from the page objects in the file");
    else if (tree.changes > 0)
        noteRepair(doc, "page tree repaired");
    if (long lost = engineLosses().objects - before.objects; lost > 0)
        noteRepair(doc, std::to_string(lost) + " objects that could not be read taken as null");
    noteLengthRepairs(doc);
}

} // namespace

void setPasswordSource(PasswordSource source) {
    passwordSource() = std::move(source);
}

PDDoc openDocument(const std::string& path, bool allowRepair, PDAuthProc authProc) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        raise(errno == ENOENT || errno == ENOTDIR ? fileErrFNF
              : errno == EACCES                   ? fileErrPermission
                                                  : fileErrIO);
    if (!S_ISREG(st.st_mode))
        raise(pdErrBadFile);
    if (::access(path.c_str(), R_OK) != 0)
        raise(errno == EACCES ? fileErrPermission : fileErrIO);
    fz_context* ctx = C();
    pdf_document* pdf = nullptr;
    const char* p = path.c_str();
    const EngineLosses before = engineLosses();
    bool cutShort = false;
    ASErrorCode opened = 0;
    bool encryption = false;
    fz_var(pdf);
    fz_try(ctx) {
        pdf = pdf_open_document(ctx, p);
    }
    fz_catch(ctx) {
        opened = fzErrorCode(ctx, pdErrBadFile);
        // The engine refuses an encryption dictionary it cannot decrypt by ("unknown encryption
        // handler", "unsupported encryption revision", ...): the file is encrypted, not damaged,
        // and a reading of what stands before its trailer would take its encrypted strings
        // and streams for plain ones.
        encryption = std::strstr(fz_caught_message(ctx), "crypt") != nullptr;
    }
    if (opened == pdErrBadFile && encryption)
        raise(pdErrUnknownSecurity);
    if (opened != 0) {
        if (opened != pdErrBadFile || !(pdf = openUpToLastObject(p)))
            raise(opened);
        cutShort = true;
    }
    // Stream lengths are checked when a stream is first read (and all of them before an
    // incremental save), not here: that would parse every object of the file. A file opened
    // whole is checked through a descriptor of its own.
    watchStreamLengths(pdf->file, cutShort ? -1 : openSameFile(p, st));
    int locked = 0;
    bool encrypted = pdf->crypt != nullptr;
    PDDoc doc = adoptDocument(pdf, path, encrypted ? PDDocIsEncrypted : 0);
    try {
        fzCall(pdErrBadFile, [&] { locked = pdf_needs_password(ctx, pdf); });
        doc->locked = locked != 0;
        if (doc->locked)
            unlockDocument(doc, authProc);
        checkOpenedDocument(doc, allowRepair, cutShort, before);
        if (!(doc->flags & PDDocNeedsSave))
            takeSavedState(doc->cos.get());
    } catch (...) {
        discardDocument(doc);
        throw;
    }
    return doc;
}

std::vector<std::string> repairNotes(PDDoc doc) {
    return noteLengthRepairs(checkPDDoc(doc))->repairNotes;
}

// The file's full name with links resolved; the name as given when it cannot be resolved.
std::string canonicalPath(const std::string& path) {
    char* full = ::realpath(path.c_str(), nullptr);
    if (!full)
        return path;
    std::string result(full);
    std::free(full);
    return result;
}

std::size_t openDocumentCount() {
    return liveDocs().size();
}

PDDoc openDocumentOf(const std::string& path) {
    if (path.empty())
        return nullptr;
    const std::string wanted = canonicalPath(path);
    for (PDDoc doc : liveDocs()) {
        // A document whose last reference is going (its will-close listeners run) is not
        // handed out again.
        if (doc->refs > 0 && !doc->locked && !doc->path.empty() &&
            canonicalPath(doc->path) == wanted)
            return doc;
    }
    return nullptr;
}

// One document per file: opening a file already open hands back that document with one more
// reference, so every opener sees the others' changes.
PDDoc PDDocOpen(ASPathName path, ASFileSys fileSys, PDAuthProc authProc, ASBool doRepair) {
    if (fileSys && fileSys != ASGetDefaultFileSys())
        raise(genErrBadParm);
    const std::string name = pathText(path);
    if (PDDoc open = openDocumentOf(name))
        return PDDocAcquire(open);
    return openDocument(name, doRepair != 0, authProc);
}

PDPerms PDDocAuthorize(PDDoc doc, PDPerms, void* authData) {
    checkPDDoc(doc);
    const char* password = static_cast<const char*>(authData);
    pdf_document* pdf = doc->cos->pdf;
    int result = 0;
    fzCall(genErrGeneral,
           [&] { result = pdf_authenticate_password(C(), pdf, password ? password : ""); });
    if (!result) {
        ++doc->passwordsRefused;
        // A wrong password leaves the engine's key at what it computed: an open document
        // takes its own password again.
        if (!doc->locked && pdf->crypt) {
            const char* own = doc->openPassword.text.c_str();
            fzCall(genErrGeneral, [&] { pdf_authenticate_password(C(), pdf, own); });
        }
        return 0;
    }
    doc->locked = false;
    doc->openPassword.set(password);
    // Bit 4: the owner password, which grants everything from now on.
    if (result & 4) {
        doc->ownerAuthorized = true;
        return pdPermAll;
    }
    PDPerms perms = pdPermOpen;
    int print = 0, edit = 0, copy = 0, annotate = 0;
    fzCall(genErrGeneral, [&] {
        print = pdf_has_permission(C(), pdf, FZ_PERMISSION_PRINT);
        edit = pdf_has_permission(C(), pdf, FZ_PERMISSION_EDIT);
        copy = pdf_has_permission(C(), pdf, FZ_PERMISSION_COPY);
        annotate = pdf_has_permission(C(), pdf, FZ_PERMISSION_ANNOTATE);
    });
    if (print)
        perms |= pdPermPrint;
    if (edit)
        perms |= pdPermEdit;
    if (copy)
        perms |= pdPermCopy;
    if (annotate)
        perms |= pdPermEditNotes;
    return perms;
}

PDDoc PDDocCreate() {
    pdf_document* pdf = nullptr;
    fzCall(genErrGeneral, [&] { pdf = pdf_create_document(C()); });
    PDDoc doc = adoptDocument(pdf, std::string(), 0);
    doc->pageTreeWhole = true;
    return doc;
}

void PDDocClose(PDDoc doc) {
    PDDocRelease(doc);
}

PDDoc PDDocAcquire(PDDoc doc) {
    ++checkPDDoc(doc)->refs;
    return doc;
}

void PDDocRelease(PDDoc doc) {
    checkPDDoc(doc);
    if (--doc->refs > 0)
        return;
    // Listeners of the will-close notification may still read the document, but not keep it.
    Notifications::instance().notify(PDDocWillCloseNSEL, doc);
    liveDocs().erase(doc);
    // Listeners of the did-close notification get the handle as a name only.
    PDDoc volatile name = doc;
    delete doc;
    Notifications::instance().notify(PDDocDidCloseNSEL, static_cast<PDDoc>(name));
}

ASInt32 PDDocGetRefCount(PDDoc doc) {
    return checkPDDoc(doc)->refs;
}

void PDDocSave(PDDoc doc, PDSaveFlags flags, ASPathName newPath, ASFileSys fileSys, void* progMon,
               void* progMonClientData) {
    PDDocSaveParams params{sizeof(PDDocSaveParams),
                           flags,
                           newPath,
                           fileSys,
                           0,
                           0,
                           static_cast<ASProgressMonitor>(progMon),
                           progMonClientData};
    PDDocSaveWithParams(doc, &params);
}

void PDDocSaveWithParams(PDDoc doc, const PDDocSaveParams* params) {
    checkPDDoc(doc);
    if (!params || params->size < offsetof(PDDocSaveParams, monitor))
        raise(genErrBadParm);
    if (params->fileSys && params->fileSys != ASGetDefaultFileSys())
        raise(genErrBadParm);
    std::string target = params->newPath ? pathText(params->newPath) : doc->path;
    if (target.empty())
        raise(fileErrBadPath); // a new document needs a path
    ASProgressMonitor mon = params->size >= sizeof(PDDocSaveParams) ? params->monitor : nullptr;
    void* monData = mon ? params->monitorClientData : nullptr;
    // Listeners may take temporary entries out of the document before it is written and put
    // them back after, whether the save succeeded or not.
    Notifications& n = Notifications::instance();
    n.notify(PDDocWillSaveNSEL, doc);
    if (mon && mon->beginOperation)
        mon->beginOperation(monData);
    if (mon && mon->setDuration)
        mon->setDuration(100, monData);
    auto finish = [&](ASErrorCode error) {
        if (mon && mon->endOperation)
            mon->endOperation(monData);
        n.notify(PDDocDidSaveNSEL, doc, error);
    };
    try {
        saveDocument(doc, params->saveFlags, target, params->major, params->minor, [&](int pct) {
            if (mon && mon->setCurrValue)
                mon->setCurrValue(pct, monData);
        });
    } catch (const ASHostError& e) {
        finish(e.code());
        throw;
    } catch (...) {
        finish(genErrGeneral);
        throw;
    }
    finish(0);
}

ASInt32 PDDocGetFlags(PDDoc doc) {
    noteLengthRepairs(checkPDDoc(doc));
    return doc->flags | (canBeAppendedTo(doc) ? 0 : PDDocRequiresFullSave);
}

// A caller marking the document as needing a save knows of a change the saved state has not
// seen; one clearing the mark declares the document as it stands unchanged (a display switch).
void PDDocSetFlags(PDDoc doc, ASInt32 flags) {
    noteLengthRepairs(checkPDDoc(doc))->flags |= flags;
    if (flags & PDDocNeedsSave)
        noteUnfollowedChange(doc->cos.get());
}

void PDDocClearFlags(PDDoc doc, ASInt32 flags) {
    noteLengthRepairs(checkPDDoc(doc))->flags &= ~flags;
    if (flags & PDDocNeedsSave)
        takeSavedState(doc->cos.get());
}

void PDDocGetVersion(PDDoc doc, ASInt16* major, ASInt16* minor) {
    int v = checkPDDoc(doc)->cos->pdf->version;
    if (major)
        *major = static_cast<ASInt16>(v / 10);
    if (minor)
        *minor = static_cast<ASInt16>(v % 10);
}

ASInt32 PDDocGetNumPages(PDDoc doc) {
    checkPDDoc(doc);
    int n = 0;
    fzCall(pdErrBadFile, [&] { n = pdf_count_pages(C(), doc->cos->pdf); });
    return n;
}

ASFile PDDocGetFile(PDDoc doc) {
    checkPDDoc(doc);
    if (doc->path.empty())
        return nullptr;
    if (!doc->file) {
        ASPathName p = newPathName(doc->path);
        ASErrorCode e = ASFileSysOpenFile(ASGetDefaultFileSys(), p, ASFILE_READ, &doc->file);
        ASFileSysReleasePath(ASGetDefaultFileSys(), p);
        if (e)
            raise(e);
    }
    return doc->file;
}

ASInt32 PDDocGetInfo(PDDoc doc, const char* key, char* buffer, ASInt32 bufferSize) {
    checkPDDoc(doc);
    if (!key)
        raise(genErrBadParm);
    pdf_obj* info = infoDict(doc, InfoDict::Found);
    const char* data = nullptr;
    size_t n = 0;
    if (info) {
        fzCall(cosErrGeneral, [&] {
            pdf_obj* v = pdf_dict_gets(C(), info, key);
            if (pdf_is_string(C(), v)) {
                data = pdf_to_str_buf(C(), v);
                n = pdf_to_str_len(C(), v);
            } else if (pdf_is_name(C(), v)) {
                data = pdf_to_name(C(), v);
                n = std::strlen(data);
            }
        });
    }
    if (buffer && bufferSize > 0) {
        size_t c = n < static_cast<size_t>(bufferSize) ? n : static_cast<size_t>(bufferSize) - 1;
        if (c)
            std::memcpy(buffer, data, c);
        buffer[c] = '\0';
    }
    return static_cast<ASInt32>(n);
}

void PDDocSetInfo(PDDoc doc, const char* key, const char* value, ASInt32 length) {
    checkPDDoc(doc);
    if (!key || !*key || length < 0 || (!value && length > 0))
        raise(genErrBadParm);
    pdf_obj* info = infoDict(doc, InfoDict::Made);
    noteWillChange(doc->cos.get(), info);
    fzCall(cosErrGeneral, [&] {
        pdf_obj* s = pdf_new_string(C(), value ? value : "", static_cast<size_t>(length));
        pdf_dict_puts_drop(C(), info, key, s);
    });
    markDirty(doc->cos.get());
}

ASAtom PDDocGetTrapped(PDDoc doc) {
    char text[32];
    ASInt32 n = PDDocGetInfo(doc, "Trapped", text, sizeof text);
    if (n <= 0 || n >= static_cast<ASInt32>(sizeof text))
        return ASAtomNull;
    return ASAtomFromString(text);
}

void PDDocSetTrapped(PDDoc doc, ASAtom state) {
    checkPDDoc(doc);
    const char* text = ASAtomGetString(state);
    if (std::strcmp(text, "True") != 0 && std::strcmp(text, "False") != 0 &&
        std::strcmp(text, "Unknown") != 0)
        raise(genErrBadParm);
    pdf_obj* info = infoDict(doc, InfoDict::Made);
    noteWillChange(doc->cos.get(), info);
    fzCall(cosErrGeneral,
           [&] { pdf_dict_puts_drop(C(), info, "Trapped", pdf_new_name(C(), text)); });
    markDirty(doc->cos.get());
}

CosDoc PDDocGetCosDoc(PDDoc doc) {
    return checkPDDoc(doc)->cos.get();
}

PDPermReqStatus PDDocPermRequest(PDDoc doc, PDPermReqObj obj, PDPermReqOpr opr, void*) {
    checkPDDoc(doc);
    if (obj != PDPermReqObjDoc && obj != PDPermReqObjPage)
        return PDPermReqUnknownObject;
    fz_permission perm;
    switch (opr) {
    case PDPermReqOprModify:
        perm = FZ_PERMISSION_EDIT;
        break;
    case PDPermReqOprPrint:
        perm = FZ_PERMISSION_PRINT;
        break;
    case PDPermReqOprSave:
        return PDPermReqGranted; // writing keeps the file's own encryption
    default:
        return PDPermReqUnknownOperation;
    }
    if (doc->ownerAuthorized)
        return PDPermReqGranted;
    int ok = 0;
    fzCall(cosErrGeneral, [&] { ok = pdf_has_permission(C(), doc->cos->pdf, perm); });
    if (ok || askOwnerPassword(doc))
        return PDPermReqGranted;
    doc->permissionRefused = true;
    return PDPermReqDenied;
}

PermissionState permissionState(PDDoc doc) {
    checkPDDoc(doc);
    PermissionState state;
    state.encrypted = doc->cos->pdf->crypt != nullptr;
    state.refused = doc->permissionRefused;
    state.passwordRefused = doc->ownerRefused;
    return state;
}

} // namespace fphost
