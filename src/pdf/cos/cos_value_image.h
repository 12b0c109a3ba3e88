// An object as a value: what it reaches, with indirect objects numbered in the order they are
// first met, so that objects made again with the same values read the same. A run that takes
// out what it finds and writes it again (a coating replaced by the same coating) is judged by
// this, not by the objects' numbers.
#pragma once

#include <string>
#include <vector>

#include "fpsdk/calls.h"

struct CosValueImage {
    std::string text;
    // The streams met, in order: their dictionaries (without the keys of their encoding: the
    // stored length, filters and their parameters) stand in the text, their decoded data are
    // compared apart, and only when they are not one object.
    std::vector<CosObj> streams;
};

// The value of root, never following the given keys; false (the image then matches nothing)
// when the host raised or the objects nest deeper than the image follows.
bool cosValueImage(CosObj root, const char* const* skippedKeys, size_t skippedCount,
                   CosValueImage& image);
// Of the dictionary dict only the entries of the given keys (present or not, and what they
// reach), or only its other entries, as cosValueImage.
enum class ImageKeys : bool { Only, Others };
bool cosEntriesImage(CosObj dict, const char* const* keys, size_t keyCount, ImageKeys which,
                     const char* const* skippedKeys, size_t skippedCount, CosValueImage& image);
// Same text, and streams in the same places that are one object (the host never rewrites a
// stream's data in place) or decode to the same bytes.
bool cosSameValue(const CosValueImage& a, const CosValueImage& b);
