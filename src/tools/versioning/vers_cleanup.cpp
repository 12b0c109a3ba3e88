// Cleanup of a description job: the version parts written back into their source files, and the
// cleanup report (".ptr") for the production system.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "os/replaced_file.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/versioning/vers_engine.h"

namespace {

constexpr const char* kVersCleanupProducer = "21.00.018";

// The 1-based numbers of the page's inks in the set's list (0 for an ink it does not hold), in
// the page's own order; "0" for a page without inks.
std::string versInkList(const SColTable& page, const SColTable& set) {
    if (page.getCount() == 0)
        return "0";
    std::string text;
    for (int k = 0; k < page.getCount(); ++k) {
        const char* name = page.at(k)->getName();
        const int number = name ? set.indexOf(name) + 1 : 0;
        text += (k ? "," : "") + std::to_string(number);
    }
    return text;
}

} // namespace

bool VersEngine::canCleanUp() const {
    if (!fromDescription_ || mode_ != kBaseAndVersionFiles)
        return false;
    bool anyChanged = false;
    for (int j = 0; j < count(); ++j) {
        const Entry& e = entries_[static_cast<size_t>(j)];
        if (!e.selected || j == baseIndex_)
            continue;
        if (!e.document || !e.file || !e.versionPart)
            return false;
        anyChanged = anyChanged || e.versionPart != e.document;
    }
    return anyChanged;
}

bool VersEngine::writeBackVersionParts(AnyProgress* progress, AnyAbort* abort) {
    if (!canCleanUp())
        return false;
    std::vector<int> changed;
    for (int j = 0; j < count(); ++j) {
        const Entry& e = entries_[static_cast<size_t>(j)];
        if (e.selected && j != baseIndex_ && e.versionPart && e.versionPart != e.document)
            changed.push_back(j);
    }
    const int begin = progress ? progress->spanBegin : 0;
    const int end = progress ? progress->spanEnd : 100;
    const int c = static_cast<int>(changed.size());
    bool ok = true;
    for (int k = 0; k < c && ok && !(abort && abort->isAborted()); ++k) {
        Entry& e = entries_[static_cast<size_t>(changed[static_cast<size_t>(k)])];
        if (progress) {
            progress->spanBegin = begin + (end - begin) * k / c;
            progress->spanEnd = begin + (end - begin) * (k + 1) / c;
        }
        ok = e.file->writeBack(*e.versionPart, progress, abort);
    }
    if (progress) {
        progress->spanBegin = begin;
        progress->spanEnd = end;
    }
    // Nothing is saved unless every version was written back: the sources on disk stay whole.
    return ok && !(abort && abort->isAborted()) && sources_->saveChanged();
}

bool VersEngine::writeCleanupReport(const FilePath& path, const SColTable& inks) {
    const VersFile* first = fileOf(0);
    const int pages = first ? first->pageCount() : 0;
    const int versions = count() - 1;
    std::string text = std::string("PDFTools=") + kVersCleanupProducer + "\n";
    text += "Processing=Cleanup\n";
    text += "NumVersion=" + std::to_string(versions) + "\n";
    for (int k = 1; k <= versions; ++k)
        text += "NameV" + std::to_string(k) + "=" + name(k - 1) + "\n";
    text += "NumPages=" + std::to_string(pages) + "\n";
    text += "NumColors=" + std::to_string(inks.getCount()) + "\n";
    for (int c = 1; c <= inks.getCount(); ++c) {
        const char* ink = inks.at(c - 1)->getName();
        text += "Color" + std::to_string(c) + "=" + (ink ? ink : "") + "\n";
    }
    for (int k = 1; k <= versions; ++k) {
        PDFTool* part = versionPart(k - 1) ? versionPart(k - 1) : document(k - 1);
        const int n = part ? std::min(pages, part->numPages()) : 0;
        std::vector<std::unique_ptr<SColTable>> perPage;
        for (int j = 0; j < n; ++j) {
            perPage.push_back(std::make_unique<SColTable>(20));
            part->getUsedColors(perPage.back().get(), j, j);
        }
        bool same = true;
        for (int j = 1; j < n && same; ++j)
            same = perPage[static_cast<size_t>(j)]->hasSameOutputs(*perPage[0]);
        if (n == 0) {
            text += "V" + std::to_string(k) + "=0\n";
        } else if (same) {
            text += "V" + std::to_string(k) + "=" + versInkList(*perPage[0], inks) + "\n";
        } else {
            for (int j = 0; j < n; ++j)
                text += "V" + std::to_string(k) + "_" + std::to_string(j) + "=" +
                        versInkList(*perPage[static_cast<size_t>(j)], inks) + "\n";
        }
    }
    // Written beside its name and moved over it: no half-written report is ever read, and a
    // symbolic link at the name is replaced, never written through.
    const std::string target = path.getUtf8();
    const size_t slash = target.find_last_of('/');
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                       ".fpvers-XXXXXX";
    const int fd = mkstemp(temp.data());
    bool ok = fd >= 0;
    if (ok) {
        // A report is as readable as any file the user writes (mkstemp gives 0600).
        fpos::takeModeOf(fd, target);
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t w = ::write(fd, text.data() + written, text.size() - written);
            if (w <= 0)
                break;
            written += static_cast<size_t>(w);
        }
        ok = ::close(fd) == 0 && written == text.size() &&
             fpos::replaceBy(temp, target, fpos::AtLink::Replace);
        if (!ok)
            FilePath(temp.c_str()).remove();
    }
    if (!ok && messages_)
        messages_->addMessageUTF8(kInfoError, 57, target.c_str(), kInfoAddNew);
    return ok;
}
