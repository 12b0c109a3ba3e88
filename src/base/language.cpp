// Language code mapping and language indexes.
#include "base/language.h"

#include <cstring>

namespace {

bool sameInOneCase(const char* code, const char* upper) {
    if (strcmp(code, upper) == 0)
        return true;
    size_t n = strlen(upper);
    if (strlen(code) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char lower =
            (upper[i] >= 'A' && upper[i] <= 'Z') ? static_cast<char>(upper[i] + 32) : upper[i];
        if (code[i] != lower)
            return false;
    }
    return true;
}

} // namespace

void MapLanguageCode(char code[4]) {
    static const char* const kMap[][2] = {{"CHN", "CHS"}, {"CHT", "CHS"}, {"GER", "DEU"},
                                          {"SPA", "ESP"}, {"FRE", "FRA"}, {"PTB", "POR"},
                                          {"RUM", "ROM"}, {"RON", "ROM"}};
    code[3] = 0;
    for (const auto& m : kMap) {
        if (strcmp(code, m[0]) == 0) {
            memcpy(code, m[1], 4);
            return;
        }
    }
}

int LanguageIndexOfCode(const char* code) {
    if (!code)
        return 0;
    struct Entry {
        const char* code;
        int index;
    };
    static const Entry kCodes[] = {{"DEU", 1},  {"GER", 1},  {"ESP", 2},  {"SPA", 2}, {"FRA", 3},
                                   {"FRE", 3},  {"ITA", 4},  {"JPN", 5},  {"CHS", 6}, {"CHT", 6},
                                   {"CHN", 6},  {"KOR", 7},  {"POR", 8},  {"PTB", 8}, {"RUS", 9},
                                   {"ROM", 11}, {"RUM", 11}, {"RON", 11}, {"HUN", 12}};
    for (const Entry& e : kCodes) {
        if (sameInOneCase(code, e.code))
            return e.index;
    }
    if (strncmp(code, "TH", 2) == 0 || strncmp(code, "th", 2) == 0)
        return 10;
    return 0;
}

const char* HelpLanguageFolder(int langIndex) {
    static const char* const kFolders[] = {"en", "de", "es", "fr", "it", "ja", "zh",
                                           "ko", "pt", "ru", "th", "ro", "hu"};
    if (langIndex < 1 || langIndex > 12)
        return "en";
    return kFolders[langIndex];
}
