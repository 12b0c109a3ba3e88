// The process-wide scratch buffer of the document services: page writers, path-layer builders
// and the geometry operations of the graphic object model use it as their working block. Its
// contents are scratch; growing it does not keep them. One user at a time, on the UI thread: a
// user that calls out to code which may use it too sets it aside first (ContentBufferAside).
#pragma once

#include <cstdint>

inline constexpr int64_t CONTENT_BUFFER_STEP = 10485760;   // 10 MiB
inline constexpr int64_t CONTENT_BUFFER_LIMIT = 671088640; // 640 MiB

// Makes the buffer at least `size` bytes (rounded up to whole 10 MiB, at most 640 MiB) and
// answers its capacity; it never shrinks. When the allocation fails the old block stays and its
// capacity (0 before the first) is answered: callers compare the answer with their need.
int64_t reserveContentBuffer(int64_t size);

// True when the buffer now holds at least `need` bytes; false for a need above the limit or a
// failed allocation (the old block stays).
bool ensureContentBuffer(int64_t need);

// Start and capacity of the buffer (null and 0 before the first reservation).
uint8_t* contentBuffer();
int64_t contentBufferSize();

// Frees the buffer (its size becomes 0); the next reservation makes a new one. Outside any hold
// (below) the spare blocks of the holds go too.
void releaseContentBuffer();

// Sets the buffer aside while its user calls out to code that may use the buffer itself (a
// callback in the middle of a geometry operation whose pool lies over the buffer): until the
// hold ends the functions above serve another block, kept for the next hold at the same depth,
// and the user's block then comes back untouched. Holds nest.
class ContentBufferAside {
public:
    ContentBufferAside();
    ~ContentBufferAside();
    ContentBufferAside(const ContentBufferAside&) = delete;
    ContentBufferAside& operator=(const ContentBufferAside&) = delete;
};
