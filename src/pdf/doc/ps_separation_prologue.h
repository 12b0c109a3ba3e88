// The PostScript prologue put in front of PostScript XObjects so that pass-through PostScript
// learns the separation names of the job's extra plates: it redefines currentpagedevice to
// report them and keeps a hidden dictionary from each plate's ink name to its short plate code.
#pragma once

#include <string>

class SColTable;

// Appends the prologue made from the job's ink table; returns the number of bytes appended.
size_t writeSeparationPrologue(std::string& out, const SColTable& table);

// Appends the /FontSpec entry of the current CJK locale (nothing for other locales);
// returns the number of bytes appended.
size_t writeCJKFontSpec(std::string& out);

// The locale name writeCJKFontSpec looks at: by default the process's LC_CTYPE name; a set
// name (not empty) stands for it.
void setPrologueLocaleName(const std::string& name);
std::string prologueLocaleName();
