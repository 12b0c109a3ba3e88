// Saving over a file: with its mode, and through its symbolic links where the user set them up.
#pragma once

#include <string>

namespace fpos {

// What a save does with a symbolic link at the path it writes.
enum class AtLink : bool {
    // The file the links lead to is replaced, the links stay: the user's own settings and sets,
    // which the user may keep elsewhere through links.
    Follow,
    // The link itself is replaced by the file and what it names stays as it was: results,
    // reports and exports, written into folders where anyone may have left a link that would
    // steer the write onto another file.
    Replace,
};

// The file that a save over `path` must replace: `path` itself, or the file its symbolic links
// lead to (a link to a name that does not exist yet leads to that name). A save that renamed its
// temporary file onto the link would put a plain file in the link's place and leave the file the
// link names as it was. Gives `path` when the links loop or run deeper than the system allows.
std::string replacedFile(const std::string& path);

// Gives `fd`, a file written to take `target`'s place, the target's permission bits, and its
// owner and group where the user may give them. A target that does not exist yet, or is a
// symbolic link (whose own mode says nothing): 0666 less the umask, as any file the user makes
// (mkstemp's temporary files start at 0600).
void takeModeOf(int fd, const std::string& target);

// Moves `finished`, a whole file written beside the target, onto `target` (for AtLink::Follow
// where its links lead, see replacedFile), giving it the mode an existing target has; onto a
// new target it keeps its own. False with errno set when the rename fails; `finished` is then
// left where it is.
bool replaceBy(const std::string& finished, const std::string& target, AtLink atLink);

} // namespace fpos
