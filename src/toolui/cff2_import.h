// The CFF2 die-line import of the whole plug-in: the settings every conversion uses (the table
// giving each CFF2 line type a named die-line colour, and the choice between the file's line
// widths and one fixed width), their keys in the global settings file, the table operations of
// the import dialog, and the conversion of a CFF2 file into a new host document, which the
// host's conversion handler and the documents panel both run. Host thread only.
#pragma once

#include <string>

#include "fpsdk/calls.h"

class ConfigFile;
class SColor;

inline constexpr int kCFF2LineTypes = 100;

// Length units of the fixed width: 0 mm, 1 cm, 2 pt, 3 inch, 4 micrometre.
struct CFF2ImportSettings {
    bool fixedWidth = false;
    int lengthUnit = 2;
    double width = 1.0;
};
// The module's settings; the import dialog changes them in place.
CFF2ImportSettings& CFF2Settings();
// Points per unit; a code outside 0..4 counts as pt.
double CFF2UnitFactor(int unit);
// -1 (the file's own widths) without a fixed width, else the width in points.
double CFF2LineWidthPoints();

// Reads "CFF2_Fixed", "CFF2_LUnit", "CFF2_Width" and "CFF2_Col0".."CFF2_Col99"; missing or
// malformed values keep their defaults, and line types 1 to 4 are always there afterwards.
// Null settings give the defaults.
void LoadCFF2Settings(const ConfigFile* settings);
// Whether the settings are those of an empty settings file.
bool CFF2SettingsAreDefault();
// Writes the keys of the filled slots, removes those of the empty ones (so that a deleted line
// type stays deleted), then frees the table.
void SaveCFF2Settings(ConfigFile* settings);

// The colour of line type index (0..99), or null for an empty slot.
SColor* GetCFF2LineType(int index);
// Filled slots among 1..99.
int CountCFF2LineTypes();
// A new "CFF2-Color" line type at the first empty index from max(start, 1), else from 1; its
// index, or a number above 99 when the table is full.
int NewCFF2LineType(int start);
// A copy of the colour into slot 1..99, or the slot emptied without one.
void SetCFF2LineType(int index, const SColor* colour);
// Moves the line type of from into the empty slot to (both 1..99).
bool MoveCFF2LineType(int from, int to);

// The conversion: the check of the file, then the line types of the table, drawn with the
// settings' width into a new document given back in out (null on failure, no document left
// open). path is file-system text (UTF-8). A file refused for one of its records (a number
// not finite or beyond the format's range, a record that cannot be read) gives why: the line
// and the reason; other failures leave why empty.
bool ConvertCFF2File(const char* path, PDDoc* out, std::string* why = nullptr);
// Registers the host's conversion of ".cf2" and ".cff" files; once, at menu set-up.
void RegisterCFF2Conversion();
// The handler's unique identifier.
inline constexpr const char* kCFF2HandlerId = "com.korvantis.folioprep.cff2-to-pdf";
