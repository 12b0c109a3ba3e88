// Stream lengths checked where a stream's data is first read from its file: a Length that does
// not end at "endstream" is measured there instead. Opening a document checks nothing, so large
// files open at the engine's own speed.
#pragma once

#include <cstdint>
#include <sys/stat.h>

#include "pdf/fz_engine.h"

namespace fphost {

// A read-only descriptor of the file at path when it is still the file `before` describes (same
// device, inode, size and modification time), else -1: checks read through it only when it
// holds the bytes the engine reads.
int openSameFile(const char* path, const struct stat& before);
// Starts checking the streams read from file (a document the layer opened), and stops it (the
// document closes or reads from another file). Files not watched are read as the engine reads.
// `fd` (taken over, -1 for none) is a descriptor of the same file: checks then read with pread
// and leave the engine's position and buffer alone.
void watchStreamLengths(fz_stream* file, int fd = -1);
void forgetStreamLengths(fz_stream* file);
// Carries what is known of file over to `to`, which holds the same bytes and more after them;
// `fd` (taken over, -1 for none) is a descriptor of `to`'s file.
void moveStreamLengths(fz_stream* from, fz_stream* to, int fd = -1);

// The length of the data starting at `start` in a watched file whose dictionary says `stated`
// (-1 when it holds no number): `stated` when "endstream" follows it after blanks, otherwise up
// to the first "endstream" after `start` (its end of line not counted), or `stated` when no end
// is found. Each start is checked once per file. Never raises; unwatched files give `stated`.
int64_t checkedStreamLength(fz_context* ctx, fz_stream* file, int64_t start, int64_t stated);

// Sets the Length of object num, a stream read from the document's file, to its checked length.
// Call inside the engine's error frame.
void correctStreamLength(fz_context* ctx, pdf_document* pdf, int num);

// Checks every stream of the document's file not checked yet (before its bytes are copied into
// an incremental save). Objects that do not parse are left to the engine. Call inside the
// engine's error frame.
void checkAllStreamLengths(fz_context* ctx, pdf_document* pdf);

// Gives every stream whose Length names an object holding no number (the stream itself, a
// dictionary) the length of its data: the engine's writer puts what such a reference names in
// its place, and a stream naming itself would then hold itself. Answers how many were given.
// Call inside the engine's error frame.
int settleStreamLengthReferences(fz_context* ctx, pdf_document* pdf);

// How many streams of file were checked, and how many of their lengths were wrong.
int streamLengthsChecked(fz_stream* file);
int streamLengthCorrections(fz_stream* file);

// The engine's opening of a stream's data in its file (bound at link time in its place).
fz_stream* openCheckedStreamData(fz_context* ctx, fz_stream* file, uint64_t length, int64_t offset);

} // namespace fphost
