// PDF objects as content-stream text. Every writer takes a buffer and its size, writes a
// zero-terminated text and returns the characters written, or 0 when the text does not fit
// (the literal string writer cuts and still closes the string instead). No writer ever
// writes beyond the given size.
#pragma once

#include <cstddef>

#include "fpsdk/calls.h"

size_t pdfWriteObject(CosObj obj, char* buffer, size_t size);
size_t pdfWriteArray(CosObj array, char* buffer, size_t size);
// An empty dictionary writes "<< >>".
size_t pdfWriteDict(CosObj dict, char* buffer, size_t size);
size_t pdfWriteStream(CosObj stream, char* buffer, size_t size);
// A string is written in hex when it must be (its first or last byte below 0x20), or always.
enum class HexString : bool { WhenNeeded, Always };
size_t pdfWriteString(const char* bytes, size_t count, char* buffer, size_t size, HexString hex);
// Whether an indirect object counts as a reference or is written out in place.
enum class IndirectObject : bool { AsReference, Inline };
// Estimated written length, used to size buffers.
size_t pdfObjTextSize(CosObj obj, IndirectObject indirectObject);
