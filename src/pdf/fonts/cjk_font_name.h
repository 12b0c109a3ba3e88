// Default font names of the character sets (language indexes of the code-page helpers).
#pragma once

// 0 "Helvetica", 1 "AdobeSongStd-Light", 2 "KozMinPr6N-Regular", 3 "AdobeMyungjoStd-Medium",
// 4 "ArialUnicodeMS", 5 "AdobeMingStd-Light", 6 "Wingdings", 15 "Leelawadee", any other
// "Arial".
const char* GetCJKFontName(int set);
// The installed font that stands in for a default font name the system lacks, in the name's
// style (Liberation Sans for Arial, "Arial,Bold" -> "LiberationSans-Bold"; Loma for Leelawadee;
// D050000L for Wingdings), or null.
const char* substituteFontName(const char* name);
