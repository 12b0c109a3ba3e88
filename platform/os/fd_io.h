// Whole writes and copies over file descriptors.
#pragma once

#include <cstddef>

namespace fpos {

// Writes all `size` bytes to fd, going on after short writes and interrupted calls. False with
// errno set when a write fails (EIO for a write that took nothing).
bool writeAll(int fd, const void* data, size_t size);

// The bytes of `in` from its position to its end into `out`, whole. False with errno set when a
// read or a write fails.
bool copyAll(int in, int out);

} // namespace fpos
