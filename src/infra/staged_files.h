// Files that are replaced together or not at all: each new content is written under a
// temporary name in a folder made exclusively beside its target, and the temporaries are moved
// onto their targets only once all of them are complete. A move that fails puts back every
// target moved before it, so a failed write leaves each old file as it was and no new one.
#pragma once

#include <string>
#include <vector>

#include "infra/os_path.h"

class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    // Removes the scratch folders with every temporary and kept copy still in them.
    ~StagedFiles();

    // Where the new content of target is to be written: a name that does not exist yet, in a
    // scratch folder beside the target. Empty when no such folder can be made. A target asked
    // for twice gets the same name again, its earlier content removed.
    OSPath stage(const OSPath& target);
    // The content staged under temporary is not wanted after all: removed, its target kept.
    void drop(const OSPath& temporary);
    // The targets of the files staged and not dropped, in the order they were staged.
    std::vector<OSPath> targets() const;

    // Moves every staged file onto its target. When one move fails, the targets moved before it
    // get their old files back (or are removed when they had none) and the result is false.
    bool commit();

private:
    struct Entry {
        OSPath temporary;
        OSPath target;
        std::string replaced; // the path the move replaces: the target (a link there replaced)
    };
    struct Scratch {
        std::string folder;  // the target folder
        std::string scratch; // the folder made beside its files
    };
    // The scratch folder for the files of folder, made on first use; empty when it cannot be.
    std::string scratchFor(const std::string& folder, const std::string& name);
    std::vector<Scratch> scratches_;
    std::vector<Entry> entries_;
};
