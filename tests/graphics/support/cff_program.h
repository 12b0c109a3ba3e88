// The CFF program of an OpenType font file, or of a collection's first font, for the tests and
// the glyph outlines' dump that read charstrings straight from installed fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CFFReader;
class TrueTypeReader;

namespace graphicstest {

class CffProgram {
public:
    // The bytes stay the caller's and must outlive the object.
    explicit CffProgram(const std::vector<uint8_t>& program);
    ~CffProgram();

    // Null when the file holds no CFF program; ok false when its reader failed.
    CFFReader* cff() const { return cff_; }
    bool ok() const { return ok_; }

private:
    std::unique_ptr<CFFReader> own_;
    std::unique_ptr<TrueTypeReader> reader_;
    CFFReader* cff_ = nullptr;
    bool ok_ = false;
};

} // namespace graphicstest
