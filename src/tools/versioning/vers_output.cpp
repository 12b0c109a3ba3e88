// Combining base and versions into complete documents and splitting complete documents into one
// base and one version document each: the files the versioning tool writes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "os/replaced_file.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/version_options.h"
#include "tools/versioning/vers_engine.h"

namespace {

// Both limits count bytes of the UTF-8 path, folder included. outputPath refuses only what is
// longer, so a path of exactly 255 bytes still passes when combining.
constexpr size_t kVersCombinePathLimit = 255;
constexpr size_t kVersSplitPathLimit = 319;

// Makes two spellings of one file comparable: symbolic links and ".." are resolved as far as the
// path exists and the rest is only normalized, so an output not written yet can be compared too.
// When resolving fails the path comes back as given, and the comparison is then one of plain text.
std::string versCanonical(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

} // namespace

// With the entry name "a.pdf" and the suffix "_v", the ending is cut to give "a", the suffix makes
// "a_v", and the result is "a_v.pdf". A set read from a description keeps its names: the suffix is
// ignored and only a missing ending is added.
std::string VersEngine::outputName(int index, const std::string& suffix) const {
    std::string out = name(index);
    if (!fromDescription_ && !suffix.empty()) {
        if (IsPdfFileName(out))
            out.resize(out.size() - 4);
        out += suffix;
    }
    if (!IsPdfFileName(out))
        out += ".pdf";
    return out;
}

// Sets *out only when it returns true; each refusal reports message 57 with the path. folder_ is
// joined without a separator, so it has to end with one.
bool VersEngine::outputPath(const std::string& subfolder, const std::string& name, size_t limit,
                            FilePath* out) {
    std::string path = folder_;
    if (!subfolder.empty())
        path += subfolder + "/";
    path += name;
    auto refuse = [&] {
        if (messages_)
            messages_->addMessageUTF8(kInfoError, 57, path.c_str(), kInfoAddNew);
        return false;
    };
    if (path.size() > limit)
        return refuse();
    // A written file never replaces a file the set reads.
    const std::string canonical = versCanonical(path);
    // Unselected entries count as well: their files belong to the set even when this run writes
    // nothing for them.
    for (int j = 0; j < count(); ++j)
        if (versCanonical(pathOf(j).getUtf8()) == canonical)
            return refuse();
    // An entry can take its pages from several files, so the opened sources are compared in
    // addition to the entries' own paths.
    for (int s = 0; s < sources_->count(); ++s)
        if (versCanonical(sources_->pathOf(s).getUtf8()) == canonical)
            return refuse();
    *out = FilePath(path.c_str());
    return true;
}

// errorsBefore is the error count the caller accepts. The save fails when the count rises above
// it, even if save() itself returned true.
bool VersEngine::saveOutput(PDFTool& document, const FilePath& output, int errorsBefore) {
    // Written beside its name and moved over it: a failed save keeps an older file whole.
    // A symbolic link at the name is replaced, never written through.
    const std::string target = output.getUtf8();
    const size_t slash = target.find_last_of('/');
    // The temporary file lies in the target's own folder, so moving it over the target stays
    // within one file system.
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                       ".fpvers-XXXXXX";
    // mkstemp replaces the X's in temp itself and creates the file, so the final name is known
    // only after this call.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        if (messages_)
            messages_->addMessageUTF8(kInfoError, 57, output.getUtf8().c_str(), kInfoAddNew);
        return false;
    }
    // mkstemp creates a file only its owner can read and write; the mode is therefore taken from
    // the target while the descriptor is still open.
    fpos::takeModeOf(fd, target);
    close(fd);
    const FilePath tempPath(temp.c_str());
    // The document is saved to the temporary name, with the real output set as the path to report.
    // The reported path is cleared again right after the save.
    document.setTargetPath(tempPath);
    document.setReportedTargetPath(output);
    bool ok =
        document.save(PDFTool::Save::Full) && (!messages_ || messages_->errors() <= errorsBefore);
    document.setReportedTargetPath(FilePath());
    if (ok && !fpos::replaceBy(temp, target, fpos::AtLink::Replace)) {
        if (messages_)
            messages_->addMessageUTF8(kInfoError, 57, output.getUtf8().c_str(), kInfoAddNew);
        ok = false;
    }
    if (!ok)
        tempPath.remove();
    // Done after a failure too: the temporary name no longer exists by now, and combine later
    // compares a part's target path with its output.
    document.setTargetPath(output);
    return ok;
}

// Returns a fresh copy of the base's pages that the caller may change and save, or null on
// failure. The pages come from the base file if the set has one, otherwise from the master's base
// part, which has to be prepared first. Without a separate part the whole document serves.
std::unique_ptr<PDFTool> VersEngine::buildCombinedBase(const FilePath& output, SColTable* inks,
                                                       const VersionOptions& options,
                                                       AnyProgress* progress, AnyAbort* abort) {
    const int source = hasBaseFile() ? baseIndex_ : masterIndex_;
    if (!hasBaseFile() && !prepareAll(1, 0, inks, options, progress, abort, VersionParts::Kept))
        return nullptr;
    PDFTool* from = basePart(source) ? basePart(source) : document(source);
    if (!from || from->numPages() <= 0)
        return nullptr;
    auto combined = std::make_unique<PDFTool>(*from, output, 0, from->numPages() - 1, abort,
                                              progress, true);
    bool ok = !errorPending() && combined->numPages() == from->numPages();
    // This has to happen before placeVersionPages adds anything on top: each base page has its
    // rotation applied and its contents enclosed first. The first page that fails ends the loop.
    for (int p = 0; p < combined->numPages() && ok; ++p) {
        int former = 0;
        combined->applyPageRotation(p, &former);
        ok = combined->encloseContents(p);
    }
    // Here the master holds the pages of all versions, so the base is repeated to match. With 12
    // master pages and 4 base pages the argument is 12 / 4 - 1 = 2 further copies. The division
    // relies on the check above that the base has at least one page.
    if (ok && (mode_ & 2)) {
        PDFTool* master = document(masterIndex_);
        const int pages = from->numPages();
        if (master && pages < master->numPages())
            ok = combined->duplicatePages(master->numPages() / pages - 1);
        if (ok && pagesPerVersion_ < combined->numPages())
            ok = combined->splitIntoRecords(pagesPerVersion_);
    }
    return ok && !errorPending() ? std::move(combined) : nullptr;
}

// Puts the version's pages on top of the combined base, page p on page p. When the master holds
// all versions, index plays no part and the pages come from the master.
bool VersEngine::placeVersionPages(int index, PDFTool& combined, AnyAbort* abort) {
    const int source = (mode_ & 2) ? masterIndex_ : index;
    if (!hasBaseFile() && lastInks_ && lastOptions_ &&
        !prepareDocument(source, BasePart::Unneeded, VersionPart::Needed, lastInks_.get(),
                         *lastOptions_, nullptr, abort, VersionParts::Kept))
        return false;
    PDFTool* from = versionPart(source) ? versionPart(source) : document(source);
    if (!from)
        return false;
    // The shorter document decides: with 8 combined pages and 6 version pages, the last two keep
    // the base alone.
    const int pages = std::min(combined.numPages(), from->numPages());
    // Only reported here, and placing goes on; combine recognizes code 225 and lets the entry
    // pass.
    if (from->usesTransparency(0, from->numPages() - 1) && messages_)
        messages_->addMessage(kInfoError, 225, nullptr, kInfoAddNew);
    for (int p = 0; p < pages; ++p) {
        double matrix[6];
        trimAlignment(combined, p, *from, p, matrix);
        // The first page opens the run of placements and the last one closes it; for a single page
        // both flags are set.
        if (!combined.placePage(p, from, p, nullptr, matrix, nullptr, nullptr, nullptr,
                                {.open = p == 0, .close = p == pages - 1}, nullptr,
                                PDFTool::Stacking::OnTop, nullptr, multiply_ ? "Multiply" : nullptr,
                                PDFTool::FormCache::Bypass))
            return false;
    }
    return true;
}

// Writes one complete document per selected entry and stops at the first that fails; files written
// before it stay. The base file's own entry is skipped, being part of every output already. With
// nothing selected it returns true.
bool VersEngine::combine(const std::string& suffix, SColTable* inks, const VersionOptions& options,
                         AnyProgress* progress, AnyAbort* abort, const std::string& subfolder,
                         WrittenFiles written) {
    const bool openAfter = written == WrittenFiles::Opened;
    int begin = progress ? progress->spanBegin : 0;
    const int end = progress ? progress->spanEnd : 100;
    const int d = end - begin;
    int entries = 0;
    // The condition must match the skip in the loop below, since this count divides the progress
    // range.
    for (int j = 0; j < count(); ++j)
        entries += isSelected(j) && !(hasBaseFile() && j == baseIndex_) ? 1 : 0;
    bool last = true;
    int k = 0;
    for (int j = 0; j < count() && last && !(abort && abort->isAborted()); ++j) {
        if (!isSelected(j) || (hasBaseFile() && j == baseIndex_))
            continue;
        // For a range of 0 to 100 and four entries, the second one (k = 1) runs from 25 to 50.
        const int from = begin + k * d / std::max(entries, 1);
        const int to = begin + (k + 1) * d / std::max(entries, 1);
        ++k;
        FilePath output;
        if (!outputPath(subfolder, outputName(j, suffix), kVersCombinePathLimit, &output)) {
            last = false;
            break;
        }
        if (progress) {
            progress->spanBegin = from;
            progress->spanEnd = begin + 3 * ((k * d) / std::max(entries, 1)) / 4;
        }
        std::unique_ptr<PDFTool> combined = buildCombinedBase(output, inks, options, progress, abort);
        last = combined != nullptr;
        // Taken after the base is built, so that only errors from placing the version's pages are
        // weighed below.
        const int errorsBefore = messages_ ? messages_->errors() : 0;
        // A transparency warning of the version's pages does not keep them from being placed.
        int errorsPlaced = errorsBefore;
        if (last) {
            last = placeVersionPages(j, *combined, abort);
            errorsPlaced = messages_ ? messages_->errors() : 0;
            // With 3 errors before and 4 after, the entry goes on only if the latest message is
            // 225. A fifth error, or another code, fails it. The accepted count is then passed to
            // saveOutput, so the warning does not fail the save either.
            if (last && messages_ && errorsPlaced > errorsBefore) {
                int severity = 0;
                uint16_t code = 0;
                messages_->getMessage(messages_->count() - 1, &severity, &code);
                last = code == 225 && errorsPlaced == errorsBefore + 1;
            }
        }
        if (last) {
            Entry& e = entries_[static_cast<size_t>(j)];
            // After a split, the entry's part is a document opened from its written file. If that
            // very file is about to be replaced, the part is let go first, and versionPart, which
            // points to it, is cleared with it.
            if (e.ownVersionPart && versCanonical(e.ownVersionPart->getTargetPath().getUtf8()) ==
                                        versCanonical(output.getUtf8())) {
                e.ownVersionPart.reset();
                e.versionPart = nullptr;
            }
            last = saveOutput(*combined, output, errorsPlaced);
        }
        // Released before the opener runs, so the written file is opened without this document
        // still being held.
        combined.reset();
        if (progress) {
            progress->spanBegin = begin;
            progress->spanEnd = end;
            progress->setProgress(to);
        }
        if (last && openAfter && opener_)
            opener_(output);
    }
    if (progress)
        progress->finish();
    return last;
}

// Writes the master's base part, unless the set has a base file, then the version part of each
// selected entry. After a successful save a part is replaced by a document opened from the written
// file; otherwise it is dropped.
bool VersEngine::split(const std::string& baseFileName, const std::string& suffix, SColTable* inks,
                       const VersionOptions& options, AnyProgress* progress, AnyAbort* abort,
                       const std::string& subfolder, WrittenFiles written) {
    const bool openAfter = written == WrittenFiles::Opened;
    if (!prepareAll(hasBaseFile() ? 0 : 1, 1, inks, options, progress, abort,
                    hasBaseFile() ? VersionParts::Rebuilt : VersionParts::Kept))
        return false;
    auto reopen = [&](const FilePath& output) {
        return std::make_unique<PDFTool>(output, FilePath(), tempFolder_, messages_, nullptr,
                                         nullptr, FilePath());
    };
    bool ok = true;
    if (!hasBaseFile() && valid(masterIndex_)) {
        Entry& m = entries_[static_cast<size_t>(masterIndex_)];
        if (m.ownBasePart) {
            // One file holds all versions, so the base part repeats per version and only the first
            // set is written: with 12 pages and 4 per version, pages 4 to 11 go.
            if (mode_ == kOneFile && m.ownBasePart->numPages() > pagesPerVersion_)
                m.ownBasePart->deletePages(pagesPerVersion_, m.ownBasePart->numPages() - 1);
            std::string baseName = fromDescription_ ? m.name + "_L0" : baseFileName;
            if (!IsPdfFileName(baseName))
                baseName += ".pdf";
            FilePath output;
            if (!outputPath(subfolder, baseName, kVersSplitPathLimit, &output))
                return false;
            const bool saved = saveOutput(*m.ownBasePart, output, messages_ ? messages_->errors() : 0);
            // In the one-file case the part was cut down to one version's pages and no longer
            // matches the master, so it is not kept even when saved.
            if (saved && mode_ != kOneFile)
                m.ownBasePart = reopen(output);
            else
                m.ownBasePart.reset();
            // basePart only points to what ownBasePart owns and has to follow each change of it,
            // becoming null when the part is dropped.
            m.basePart = m.ownBasePart.get();
            ok = saved;
            if (saved && openAfter && opener_)
                opener_(output);
        }
    }
    for (int j = 0; j < count() && ok && !(abort && abort->isAborted()); ++j) {
        Entry& e = entries_[static_cast<size_t>(j)];
        if (!e.selected || !e.ownVersionPart || (hasBaseFile() && j == baseIndex_))
            continue;
        // Stricter than combine: transparency ends the split before this entry is written, while
        // files already written stay.
        if (e.ownVersionPart->usesTransparency(0, e.ownVersionPart->numPages() - 1)) {
            if (messages_)
                messages_->addMessage(kInfoError, 225, nullptr, kInfoAddNew);
            ok = false;
            break;
        }
        FilePath output;
        if (!outputPath(subfolder, outputName(j, suffix), kVersSplitPathLimit, &output))
            return false;
        const bool saved = saveOutput(*e.ownVersionPart, output, messages_ ? messages_->errors() : 0);
        if (saved)
            e.ownVersionPart = reopen(output);
        else
            e.ownVersionPart.reset();
        e.versionPart = e.ownVersionPart.get();
        ok = saved && e.versionPart;
        if (saved && openAfter && opener_)
            opener_(output);
    }
    if (progress)
        progress->finish();
    // An abort gives false even though the files finished before it remain.
    return ok && !(abort && abort->isAborted());
}
