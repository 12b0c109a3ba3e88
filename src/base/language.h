// The host's user-interface language: its code mapped to the plug-in's language codes, and the
// language index of a code (text table locale, help folder).
#pragma once

// Maps a three-letter host code in place (four-byte buffer): "CHN"/"CHT" to "CHS", "GER" to
// "DEU", "SPA" to "ESP", "FRE" to "FRA", "PTB" to "POR", "RUM"/"RON" to "ROM"; others stay.
void MapLanguageCode(char code[4]);
// 0 English (and anything unknown) to 12 Hungarian; codes match in all upper or all lower case.
int LanguageIndexOfCode(const char* code);
// The two-letter folder of the online help for a language index ("en" for unknown ones).
const char* HelpLanguageFolder(int langIndex);
