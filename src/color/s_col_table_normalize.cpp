// Normalisation of vendor ink names (PANTONE, HKS, process and press names) into the aliases,
// and the alignment of names that are variants of one colour.
#include "color/s_col_table.h"

#include <cctype>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, strlen(prefix), prefix) == 0;
}

bool startsWithAnyCase(const std::string& s, const char* prefix) {
    return strncasecmp(s.c_str(), prefix, strlen(prefix)) == 0 && s.size() >= strlen(prefix);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when no space follows the first digit at or after from (also when there is no digit).
bool noSpaceAfterFirstDigit(const std::string& s, size_t from) {
    // With from = 7, "PANTONE 185" has its first digit at 8 and no space after it, which gives
    // true; "PANTONE 185 C" has a space at 11, which gives false.
    size_t d = from;
    while (d < s.size() && !isDigit(s[d]))
        ++d;
    return d >= s.size() || s.find(' ', d) == std::string::npos;
}

// Needs at least five characters, which the caller checks. "HKS 07" first becomes "HKS 07 K" and
// then "HKS 7 K"; "HKS 13 N" has its paper letter already and stays.
void normalizeHKS(std::string& n) {
    if (isDigit(n.back()) && noSpaceAfterFirstDigit(n, 3))
        n += " K";
    // A leading zero of the number goes; a lone zero stays.
    if (n.size() > 5 && n[3] == ' ' && n[4] == '0' && isDigit(n[5]))
        n.erase(4, 1);
}

// The phrase may stand anywhere and the whole name is replaced, so "PANTONE Process Cyan C"
// becomes "Cyan". True tells the caller that the name is finished and needs no vendor rule.
bool normalizeProcess(std::string& n) {
    static const char* const rules[][2] = {
        {"Process Cyan", "Cyan"},        {"Hexachrome Cyan", "Cyan"},
        {"Process Magenta", "Magenta"},  {"Hexachrome Magenta", "Magenta"},
        {"Process Yellow", "Yellow"},    {"Hexachrome Yellow", "Yellow"},
        {"Process Black", "Black"},      {"Hexachrome Black", "Black"},
        {"Hexachrome Orange", "Orange"}, {"Hexachrome Green", "Green"},
    };
    for (const auto& r : rules)
        if (n.find(r[0]) != std::string::npos) {
            n = r[1];
            return true;
        }
    return false;
}

// Reduces paper suffixes to " C" or " U" and adds " C" where none is given. The name must be
// longer than 7 characters, as the caller ensures, or the indexes counted from the end could leave
// the string.
void normalizePantone(std::string& n, bool a, bool b) {
    const size_t len = n.size();
    bool done = false;
    // Three-letter suffixes: "PANTONE 185 CVU" becomes "PANTONE 185 U" and "PANTONE 185 CVC"
    // becomes "PANTONE 185 C".
    if (a && n[len - 4] == ' ') {
        if (n[len - 1] == 'U' && n[len - 2] != ' ') {
            n.replace(len - 4, 4, " U");
            done = true;
        } else if (n[len - 3] == 'C' && n[len - 2] != ' ') {
            n.replace(len - 4, 4, " C");
            done = true;
        }
    }
    // Two-letter suffixes: "PANTONE 185 CV" becomes "PANTONE 185 C". The done flag matters because
    // len still holds the old length: after a replacement above, len - 1 would lie past the end.
    if (a && !done && n[len - 3] == ' ') {
        if (n[len - 1] == 'U')
            n.replace(len - 3, 3, " U");
        else if (n[len - 2] == 'C')
            n.replace(len - 3, 3, " C");
    }
    // The length is taken again because the steps above may have shortened the name. This rule
    // turns "PANTONE 185 PC" into "PANTONE 185 C".
    const size_t l2 = n.size();
    if (b && n[l2 - 3] == ' ' && n[l2 - 2] != ' ' && n[l2 - 1] == 'C')
        n.replace(l2 - 3, 3, " C");
    // A final digit or lower-case letter stands for a missing suffix: "PANTONE 185" and "PANTONE
    // Warm Red" both get " C". An upper-case ending is left alone.
    const char last = n.back();
    if ((isDigit(last) || islower(static_cast<unsigned char>(last))) &&
        noSpaceAfterFirstDigit(n, 7))
        n += " C";
}

void normalizeOther(std::string& n) {
    static const char* const words[][2] = {
        {"cyan", "Cyan"},
        {"CYAN", "Cyan"},
        {"magenta", "Magenta"},
        {"MAGENTA", "Magenta"},
        {"yellow", "Yellow"},
        {"YELLOW", "Yellow"},
        {"black", "Black"},
        {"BLACK", "Black"},
        {"all", "All"},
        {"ALL", "All"},
        {"none", "None"},
        {"NONE", "None"},
        {"ProofColour", "ProofColor"},
        {"proofcolor", "ProofColor"},
        {"PROOFCOLOR", "ProofColor"},
        {"proofcolour", "ProofColor"},
        {"PROOFCOLOUR", "ProofColor"},
    };
    // Just the listed spellings are changed; a mixed form such as "cYAN" stays as it is.
    for (const auto& w : words)
        if (n == w[0]) {
            n = w[1];
            return;
        }
    // The replacement is as long as the 15 characters it replaces, so the colour word still starts
    // at index 16. Each minLength is 16 plus the length of its word. Text after a known word is
    // dropped: "NEXPRESS DRYINK Red 2" becomes "NexPress DryInk red".
    if (n.size() >= 15 && startsWithAnyCase(n, "nexpress dryink")) {
        n.replace(0, 15, "NexPress DryInk");
        static const struct {
            const char* word;
            size_t minLength;
        } dryInks[] = {{"clear", 21}, {"green", 21}, {"blue", 20}, {"red", 19}};
        for (const auto& d : dryInks)
            if (n.size() >= d.minLength &&
                strncasecmp(n.c_str() + 16, d.word, strlen(d.word)) == 0) {
                n = n.substr(0, 16) + d.word;
                break;
            }
    }
}

} // namespace

// Works from the names, not from earlier aliases, and returns how many inks have an alias at the
// end, including those it skipped.
int SColTable::normalizeNames(NameRules rules) {
    const bool a = rules.paperSuffixes, b = rules.twoLetterSuffixes, d = rules.processNames,
               e = rules.alignVariants;
    for (const auto& ink : inks_) {
        const char* name = ink->getName();
        // Longer names are no vendor names: they keep their alias.
        if (!name || strlen(name) > 255)
            continue;
        std::string n = name;
        while (!n.empty() && n.back() == ' ')
            n.pop_back();
        // A name made up of spaces keeps its alias; this also protects the back() calls in the
        // helpers from an empty string.
        if (n.empty())
            continue;
        // The rules below compare the prefix with case, so "Pantone 185" must become "PANTONE 185"
        // before they run.
        if (startsWithAnyCase(n, "pantone") && !startsWith(n, "PANTONE"))
            n.replace(0, 7, "PANTONE");
        else if (startsWithAnyCase(n, "hks") && !startsWith(n, "HKS"))
            n.replace(0, 3, "HKS");

        // The order decides: process names are tried before the PANTONE rules, which would
        // otherwise take "PANTONE Process Cyan C" and keep it as a PANTONE name.
        if (n.size() >= 5 && startsWith(n, "HKS"))
            normalizeHKS(n);
        else if (d && normalizeProcess(n))
            ;
        else if (n.size() > 7 && startsWith(n, "PANTONE"))
            normalizePantone(n, a, b);
        else
            normalizeOther(n);
        // setAlias stores nothing when the text equals the name, so an ink whose name is already
        // in normal form ends without an alias and is not counted.
        ink->setAlias(n.c_str());
    }
    if (e) {
        std::vector<std::string> texts;
        // One text goes in per ink, empty ones included, so that the aligned texts can be written
        // back by index.
        for (const auto& ink : inks_) {
            const char* t = ink->getAlias() ? ink->getAlias() : ink->getName();
            texts.emplace_back(t ? t : "");
        }
        if (auto aligned = alignVariantAliases(texts))
            for (size_t i = 0; i < inks_.size(); ++i)
                inks_[i]->setAlias((*aligned)[i].c_str());
    }
    int withAlias = 0;
    for (const auto& ink : inks_)
        if (ink->getAlias())
            ++withAlias;
    return withAlias;
}

namespace {

// Texts with equal keys count as variants of one colour: "Pantone 185 U", "PANTONE 185 CVC" and
// "PANTONE 185" all give "PANTONE 185". Other names differ by case and trailing spaces at most, so
// "Gold" and "GOLD" meet too.
std::string variantKey(const std::string& text) {
    std::string k = text;
    for (char& c : k)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    while (!k.empty() && k.back() == ' ')
        k.pop_back();
    const size_t len = k.size();
    if (startsWith(k, "PANTONE") && len > 12) {
        if (k[len - 2] == ' ')
            k.resize(len - 2);
        else if (k[len - 3] == ' ' && (k[len - 1] == 'C' || k[len - 2] == 'C'))
            k.resize(len - 3);
        else if (k[len - 4] == ' ' && k[len - 3] == 'C')
            k.resize(len - 4);
    } else if (startsWith(k, "HKS") && len > 4 && k[len - 2] == ' ') {
        k.resize(len - 2);
    }
    return k;
}

bool endsCvPlusOne(const std::string& s) {
    return s.size() >= 11 && startsWith(s, "PANTONE") && s.compare(s.size() - 4, 3, " CV") == 0;
}

bool isHKSWithPaper(const std::string& s) {
    return s.size() >= 6 && startsWith(s, "HKS") && s[s.size() - 2] == ' ';
}

} // namespace

// Returns one text per input in the same order, or nullopt when no two texts share a key, in which
// case the caller leaves the aliases alone.
std::optional<std::vector<std::string>> alignVariantAliases(const std::vector<std::string>& texts) {
    const size_t n = texts.size();
    std::vector<size_t> leader(n);
    // Counts the variants besides the leader, which is the first text with the key.
    std::vector<int> members(n, 0);
    std::map<std::string, size_t> firstOfKey;
    bool anyGroup = false;
    for (size_t i = 0; i < n; ++i) {
        const auto [it, fresh] = firstOfKey.emplace(variantKey(texts[i]), i);
        leader[i] = it->second;
        if (!fresh) {
            ++members[it->second];
            anyGroup = true;
        }
    }
    if (!anyGroup)
        return std::nullopt;
    std::vector<std::string> out = texts;
    // Running from the end, this pass merges every variant into its leader. Variants handled early
    // may miss what the leader takes on later.
    for (size_t i = n; i-- > 0;)
        if (leader[i] != i)
            reconcileVariantNames(out[leader[i]], out[i]);
    // Brings the leader's final form to the other variants. A group of two needs no second pass,
    // since one call has already changed both.
    for (size_t i = 0; i < n; ++i)
        if (leader[i] != i && members[leader[i]] > 1)
            reconcileVariantNames(out[leader[i]], out[i]);
    return out;
}

// Changes both strings in place towards one common form. Callers pass texts with the same
// variantKey; the rules do not check that the two belong together.
void reconcileVariantNames(std::string& name, std::string& other) {
    if (name.size() == other.size()) {
        if (name == other)
            return;
        if (endsCvPlusOne(name) && endsCvPlusOne(other)) {
            // The smaller loses its last character; the longer then takes it (both "... CV").
            if (name < other)
                name.pop_back();
            else
                other.pop_back();
        } else if (isHKSWithPaper(name) && isHKSWithPaper(other)) {
            // K wins over other papers: "HKS 13 N" and "HKS 13 K" both end as "HKS 13 K". Without
            // a K in other, the letter of name is kept.
            if (other.back() == 'K')
                name.back() = 'K';
            else
                other.back() = name.back();
            return;
        } else {
            // The greater text in byte order wins, so "PANTONE 185 U" replaces "PANTONE 185 C" and
            // "Gold" replaces "GOLD".
            if (name < other)
                other = name;
            else
                name = other;
            return;
        }
    }
    // The lengths differ by now, at the latest through the pop_back above, so the references must
    // be bound here and not earlier.
    std::string& shorter = name.size() < other.size() ? name : other;
    std::string& longer = name.size() < other.size() ? other : name;
    // A shorter text ending in a digit lacks its suffix and takes the longer one: "PANTONE 185"
    // becomes "PANTONE 185 CVC", 4 characters more. Otherwise the shorter form wins, as "PANTONE
    // 185 C" does over "PANTONE 185 CV".
    if (!shorter.empty() && isDigit(shorter.back()) && longer.size() - shorter.size() <= 4)
        shorter = longer;
    else
        longer = shorter;
}
