// Pieces of the font dictionaries the host writes, shared by its simple, composite and CID
// subset fonts.
#pragma once

#include <string>
#include <vector>

#include "fonts/sys_fonts.h"

namespace fphost {

// The whole file; raises fontErrBadFont when it cannot be read.
std::string readWholeFile(const std::string& path);
// A FlateDecode stream of the data with the attributes (which gain the Filter).
CosObj programStream(CosDoc doc, const std::string& data, CosObj attrs);
// The glyph's advance in 1/1000 em.
int advance(FT_Face face, FT_UInt gid);
// Whether a font descriptor carries the font's whole program.
enum class FontProgram { Omitted, Embedded };
// The font descriptor of the system font.
CosObj descriptor(CosDoc doc, _t_PDSysFont* f, FT_Face face, FontProgram program);

struct SfntTable {
    FT_ULong tag;
    std::string data;
};
// One sfnt of the tables (sorted by tag here), with table checksums and the head's checksum
// adjustment.
std::string writeSfnt(std::vector<SfntTable> tables);

} // namespace fphost
