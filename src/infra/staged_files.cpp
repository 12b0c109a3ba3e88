// Files replaced together or not at all.
#include "infra/staged_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "infra/dbg_client.h"
#include "os/fd_io.h"
#include "os/replaced_file.h"

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A second name for the old file, so that it can be put back whole: a hard link where the file
// system has them (a link names a symbolic link itself), else a copy of a plain file's bytes
// with its mode.
bool keepCopy(const std::string& from, const std::string& to, bool plainFile) {
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    if (!plainFile)
        return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0;
    const int out = ok ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    ok = out >= 0 && fpos::copyAll(in, out);
    if (out >= 0) {
        ok = ::fchmod(out, st.st_mode & 07777) == 0 && ok;
        ok = ::close(out) == 0 && ok;
    }
    ::close(in);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

} // namespace

StagedFiles::~StagedFiles() {
    for (const Scratch& s : scratches_) {
        std::error_code ec;
        std::filesystem::remove_all(s.scratch, ec);
    }
}

std::string StagedFiles::scratchFor(const std::string& folder, const std::string& name) {
    for (const Scratch& s : scratches_)
        if (s.folder == folder)
            return s.scratch;
    std::string pattern = folder + (folder == "/" ? "_" : "/_") + name + ".XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, "StagedFiles::stage",
                  "No scratch folder beside " << folder.c_str() << ": errno " << errno);
        return std::string();
    }
    scratches_.push_back({folder, pattern});
    return pattern;
}

OSPath StagedFiles::stage(const OSPath& target) {
    for (const Entry& e : entries_)
        if (e.target == target) {
            ::unlink(e.temporary.nativePath().c_str());
            return e.temporary;
        }
    // A target that is a symbolic link is replaced by the file, never written through: the
    // files staged are results, whose folder may hold a link left to steer them elsewhere.
    const std::string replaced = target.nativePath();
    const std::string name = nameOf(replaced);
    if (name.empty())
        return OSPath();
    const std::string scratch = scratchFor(folderOf(replaced), name);
    if (scratch.empty())
        return OSPath();
    // One name per target within its scratch folder, whatever the targets are called.
    OSPath temporary;
    temporary.assign(scratch + "/" + std::to_string(entries_.size()) + "_" + name);
    entries_.push_back({temporary, target, replaced});
    return temporary;
}

void StagedFiles::drop(const OSPath& temporary) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->temporary == temporary) {
            ::unlink(temporary.nativePath().c_str());
            entries_.erase(it);
            return;
        }
}

std::vector<OSPath> StagedFiles::targets() const {
    std::vector<OSPath> out;
    for (const Entry& e : entries_)
        out.push_back(e.target);
    return out;
}

bool StagedFiles::commit() {
    DBG_TRACE_SCOPE("StagedFiles::commit");
    struct Move {
        std::string from, to, kept;
        bool had = false;
    };
    std::vector<Move> moves;
    // Every old file gets its second name before anything moves: a copy that cannot be made
    // stops the commit while all is still as it was.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Move m;
        m.from = entries_[i].temporary.nativePath();
        m.to = entries_[i].replaced;
        struct stat st {};
        if (::lstat(m.from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (::lstat(m.to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            m.had = true;
            m.kept = folderOf(m.from) + "/.kept" + std::to_string(i);
            if (!keepCopy(m.to, m.kept, S_ISREG(st.st_mode)))
                return false;
        }
        moves.push_back(m);
    }
    for (size_t i = 0; i < moves.size(); ++i) {
        // The new file takes the old one's mode: a file a shop keeps group-writable stays so.
        if (fpos::replaceBy(moves[i].from, moves[i].to, fpos::AtLink::Replace))
            continue;
        DBG_TRACE(DBG::LEVEL_ERROR, "StagedFiles::commit",
                  "Unable to move " << moves[i].from.c_str() << " to " << moves[i].to.c_str()
                                    << ": errno " << errno);
        for (size_t j = i; j-- > 0;) {
            if (moves[j].had)
                ::rename(moves[j].kept.c_str(), moves[j].to.c_str());
            else
                ::unlink(moves[j].to.c_str());
        }
        return false;
    }
    entries_.clear();
    return true;
}
