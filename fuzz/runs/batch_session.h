// What the run targets share: one headless host in this process with the plug-in started in it
// as `fphost batch` starts it (a fresh user-data folder, the installation's sets and tables),
// one run of a batch command over one input file into an output folder, and the checks every
// run must pass:
// - the exit code is 0, 1 or 2, and the input's bytes are as they were;
// - a run that does not exit 0 leaves no file in the output folder, one that does leaves the
//   result alone (no temporary file beside it);
// - a result of an input that MuPDF reads without a repair, an error or a warning (every page
//   drawn small, every object loaded) reads so too: an engine never writes damage of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "../support/scratch_files.h"
#include "batch/batch_run.h"
#include "core/host.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "shell/plugin_main.h"
#include "toolui/tool_environment.h"
#include "views/view_state.h"

namespace fuzzruns {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const fs::path& file, const std::string& bytes) {
    fuzzfiles::writeBytes(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// What MuPDF says of a file, read on a context of its own: whether it opened without a repair,
// and every page drew (small, images decoded) with neither an error nor a warning. `why` names
// the first fault.
namespace detail {
struct Heard {
    int count = 0;
    std::string first;
};
inline void heard(void* user, const char* message) {
    auto* h = static_cast<Heard*>(user);
    if (h->count++ == 0)
        h->first = message;
}

// One page drawn at about 7 dpi; false with the engine's message when it threw.
inline bool drawPage(fz_context* ctx, fz_document* doc, int number, std::string& why) {
    fz_page* page = nullptr;
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    bool drawn = false;
    fz_var(page);
    fz_var(pix);
    fz_var(dev);
    fz_var(drawn);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, number);
        const fz_matrix ctm = fz_scale(0.1f, 0.1f);
        const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        dev = fz_new_draw_device(ctx, ctm, pix);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        drawn = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        why = "page " + std::to_string(number + 1) + ": " + fz_caught_message(ctx);
    }
    return drawn;
}

// Every object of the file loaded, as a reader that walks the whole file does: an entry of the
// cross-reference table that misses its object makes the engine repair the file, which drawing
// the pages alone may never meet. False with the engine's message when one throws.
inline bool loadsEveryObject(fz_context* ctx, pdf_document* pdf, std::string& why) {
    bool loaded = true;
    fz_var(loaded);
    for (int num = 1; loaded && num < pdf_xref_len(ctx, pdf); ++num) {
        fz_try(ctx) {
            pdf_drop_obj(ctx, pdf_load_object(ctx, pdf, num));
        }
        fz_catch(ctx) {
            why = "object " + std::to_string(num) + ": " + fz_caught_message(ctx);
            loaded = false;
        }
    }
    return loaded;
}

inline bool readsClean(fz_context* ctx, const char* path, Heard& heard, std::string& why) {
    fz_document* doc = nullptr;
    bool clean = false;
    fz_var(doc);
    fz_var(clean);
    fz_try(ctx) {
        doc = fz_open_document(ctx, path);
        const int pages = fz_count_pages(ctx, doc);
        // A file MuPDF finds no page in (a trailer that names no catalog) is not read clean:
        // the host finds the catalog and its pages, which MuPDF then draws for the first time.
        bool drawn = pages > 0;
        if (!drawn)
            why = "no page";
        for (int i = 0; i < pages && drawn; ++i)
            drawn = drawPage(ctx, doc, i, why);
        pdf_document* pdf = pdf_specifics(ctx, doc);
        if (drawn && pdf)
            drawn = loadsEveryObject(ctx, pdf, why);
        if (drawn && pdf && pdf_was_repaired(ctx, pdf))
            why = "repaired";
        clean = drawn && why.empty() && heard.count == 0;
    }
    fz_always(ctx) {
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        why = fz_caught_message(ctx);
    }
    if (!clean && why.empty())
        why = "warning: " + heard.first;
    return clean;
}
} // namespace detail

// A draw at about 7 dpi never asks for a gigabyte at once; a file that makes MuPDF ask for more
// (a Type 3 glyph of a huge box) is refused as a failed allocation, which MuPDF throws and the
// check reports, instead of the sanitizer's abort on a request it cannot meet.
constexpr size_t kMostAtOnce = size_t(1) << 30;
inline void* boundedMalloc(void*, size_t size) {
    return size > kMostAtOnce ? nullptr : std::malloc(size);
}
inline void* boundedRealloc(void*, void* old, size_t size) {
    return size > kMostAtOnce ? nullptr : std::realloc(old, size);
}
inline void boundedFree(void*, void* block) {
    std::free(block);
}

inline bool readsClean(const fs::path& file, std::string& why) {
    static fz_alloc_context bounded = {nullptr, boundedMalloc, boundedRealloc, boundedFree};
    fz_context* ctx = fz_new_context(&bounded, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        std::abort();
    detail::Heard heard;
    fz_set_warning_callback(ctx, &detail::heard, &heard);
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_register_document_handlers(ctx);
    why.clear();
    const bool clean = detail::readsClean(ctx, file.c_str(), heard, why);
    fz_drop_context(ctx);
    return clean;
}

// The host and the plug-in, started once for the process.
class Session {
public:
    static Session& get() {
        static Session* session = new Session(); // lives as long as the host keeps the plug-in
        return *session;
    }

    struct Run {
        int exitCode = -1;
        std::string printed;
    };

    // Runs command over pdf (written as "in.pdf"), with params as its parameter file unless
    // null, and checks the run; a failed check ends the process naming what failed.
    Run run(const char* command, const std::string& pdf, const std::string* params) {
        const fs::path dir = fuzzfiles::scratchDir() / "run";
        fuzzfiles::clearFolder(dir);
        const fs::path input = dir / "in.pdf";
        writeText(input, pdf);
        fphost::BatchOptions options;
        options.command = command;
        options.files = {input.string()};
        options.outDir = (dir / "out").string();
        if (params) {
            writeText(dir / "params.txt", *params);
            options.paramsFile = (dir / "params.txt").string();
        }
        Run run;
        FILE* out = std::tmpfile();
        if (!out)
            std::abort();
        run.exitCode = fphost::runBatchSequence(options, out, out);
        std::rewind(out);
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
            run.printed.append(buf, n);
        std::fclose(out);
        // FUZZ_RUNS_PRINT=1: what each run printed, to see what the inputs reach.
        if (const char* print = std::getenv("FUZZ_RUNS_PRINT"); print && *print == '1')
            std::fprintf(stderr, "exit %d\n%s", run.exitCode, run.printed.c_str());
        check(run, input, pdf, dir / "out");
        fuzzfiles::checkFileHandles();
        return run;
    }

private:
    Session() {
        const fs::path user = fuzzfiles::scratchDir() / "user";
        std::error_code ec;
        fs::create_directories(user, ec);
        setenv("KV_STD_USERDATA", user.c_str(), 1);
        setenv("XDG_CONFIG_HOME", user.c_str(), 1);
        // The installation beside the plug-in: the sets, tables, profiles and texts the build
        // copies there.
        ToolEnvironment::Set(new ToolEnvironment(FUZZ_PLUGIN_FOLDER));
        fphost::HostConfig config;
        config.headless = true;
        fphost::Host::reset(config);
        fphost::Views::reset(false);
        plugin_ = new fphost::PlugIn(fphost::PlugIn::start(&PlugInMain, "folioprep21", nullptr));
        if (plugin_->state() != fphost::PlugIn::State::Running) {
            std::fprintf(stderr, "the plug-in did not start: %s\n", plugin_->message().c_str());
            std::abort();
        }
        fphost::Notifications::instance().notify(AVAppDidInitializeNSEL);
        // As fphost does: the plug-in unloads before the host's own objects go at the end.
        std::atexit([] { get().plugin_->unload(); });
    }

    static void fail(const Run& run, const std::string& what) {
        std::fprintf(stderr, "%s (exit %d)\n--- the run printed:\n%s\n", what.c_str(),
                     run.exitCode, run.printed.c_str());
        std::abort();
    }

    static void check(const Run& run, const fs::path& input, const std::string& pdf,
                      const fs::path& outDir) {
        if (run.exitCode < 0 || run.exitCode > 2)
            fail(run, "an exit code outside 0, 1 and 2");
        if (readBytes(input) != pdf)
            fail(run, "the input changed");
        std::vector<std::string> left;
        std::error_code ec;
        for (auto it = fs::directory_iterator(outDir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            left.push_back(it->path().filename().string());
        if (run.exitCode != 0 && !left.empty())
            fail(run, "a run that did not succeed left " + left.front());
        if (run.exitCode == 0 && (left.size() != 1 || left.front() != "in.pdf"))
            fail(run, "a run that succeeded left " + std::to_string(left.size()) +
                          " files beside or instead of its result");
        std::string why;
        if (run.exitCode == 0 && readsClean(input, why) && !readsClean(outDir / "in.pdf", why))
            fail(run, "MuPDF reads the result of a clean input with a fault: " + why);
    }

    fphost::PlugIn* plugin_ = nullptr;
};

} // namespace fuzzruns
