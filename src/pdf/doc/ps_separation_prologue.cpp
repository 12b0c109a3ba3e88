/*
 * Builds a block of PostScript text from the ink table and appends it to the caller's string. The
 * first part wraps currentpagedevice so that the dictionary it returns names the job's
 * separations, plates in table order with None for gaps in their indices; the second puts a
 * dictionary from ink aliases to ink names into userdict. Both parts use one list of duplicate
 * plates, computed first. An alias that is not plain ASCII also gets a font entry picked by the
 * locale name, which is one setting for the whole process.
 */
#include "pdf/doc/ps_separation_prologue.h"

#include <clocale>
#include <cstring>
#include <strings.h>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_writer.h"

namespace {

// Ink names are written with this limit, as PostScript strings.
constexpr size_t kMaxInkNameBytes = 1000;

// A function-local static is built on first use, so the name can be set even while other statics
// are still being initialised.
std::string& localeOverride() {
    static std::string name;
    return name;
}

bool hasAlias(const SColor& ink) {
    const char* alias = ink.getAlias();
    return alias && *alias;
}

bool isPlateInk(const SColor& ink) {
    return ink.isShortPlateName();
}

void appendPdfString(std::string& out, const char* text) {
    // Cutting first also bounds the buffer: a name of 5000 bytes is cut to 1000 and gets 4016
    // characters.
    const size_t n = std::min(std::strlen(text), kMaxInkNameBytes);
    // Each byte takes at most four characters escaped (two and a line feed in hex), plus the
    // writer's own margin.
    std::vector<char> buffer(4 * n + 16);
    out.append(buffer.data(),
               pdfWriteString(text, n, buffer.data(), buffer.size(), HexString::WhenNeeded));
}

// The bytes are read as unsigned, since as signed chars those from 0x80 up would be negative and
// look like control characters.
bool needsFontSpec(const char* alias) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(alias); *p; ++p)
        if (*p < 0x20 || *p >= 0x80)
            return true;
    return false;
}

// A plate ink after the first plate ink is a duplicate when its alias equals the alias of an
// earlier ink of the same run of plate inks.
std::vector<bool> findDuplicatePlates(const SColTable& table) {
    // With aliases Gold, Gold, Blue on three plate inks that are put out, the result is false,
    // true, false. The run ends at the first ink that is no plate ink; plates after such a break
    // are not compared.
    const int n = table.getCount();
    std::vector<bool> duplicate(n, false);
    int first = 0;
    while (first < n && !isPlateInk(*table.at(first)))
        ++first;
    for (int j = first + 1; j < n && isPlateInk(*table.at(j)); ++j) {
        const SColor& ink = *table.at(j);
        // An ignored ink is not marked itself, but its alias still counts as the earlier one for
        // the inks after it.
        if (ink.getOutput() == kOutputIgnore || !hasAlias(ink))
            continue;
        for (int k = first; k < j; ++k) {
            const SColor& earlier = *table.at(k);
            if (hasAlias(earlier) && std::strcmp(earlier.getAlias(), ink.getAlias()) == 0) {
                duplicate[j] = true;
                break;
            }
        }
    }
    return duplicate;
}

} // namespace

void setPrologueLocaleName(const std::string& name) {
    localeOverride() = name;
}

std::string prologueLocaleName() {
    if (!localeOverride().empty())
        return localeOverride();
    // A null locale only asks for the current name and changes nothing.
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name ? name : "";
}

size_t writeCJKFontSpec(std::string& out) {
    const std::string locale = prologueLocaleName();
    if (locale.size() < 2)
        return 0;
    const char* fontSpec = nullptr;
    const char* prefix = locale.c_str();
    // The first two letters decide, in either case: "ja_JP.UTF-8" takes the Japanese entry, while
    // "en_US" matches none and "C" was already too short.
    if (strncasecmp(prefix, "ja", 2) == 0 || strncasecmp(prefix, "jp", 2) == 0)
        fontSpec = " /FontSpec [/90ms-RKSJ-H /KozMinPr6N-Regular]";
    else if (strncasecmp(prefix, "ch", 2) == 0 || strncasecmp(prefix, "zh", 2) == 0)
        fontSpec = " /FontSpec [/GBKp-EUC-H /AdobeSongStd-Light]";
    else if (strncasecmp(prefix, "ko", 2) == 0)
        fontSpec = " /FontSpec [/KSCms-UHC-H /AdobeMyungjoStd-Medium]";
    if (!fontSpec)
        return 0;
    out += fontSpec;
    return std::strlen(fontSpec);
}

size_t writeSeparationPrologue(std::string& out, const SColTable& table) {
    const size_t start = out.size();
    // The double slash makes the scanner put in the present value of currentpagedevice, so the new
    // procedure calls the old one and not itself. That value must be a procedure for exec, hence
    // the wrapping of a plain operator first. The names go into a copy of the device dictionary.
    out += "save\n/currentpagedevice load type /operatortype eq {\n"
           "userdict /currentpagedevice { currentpagedevice } bind put\n"
           "} if\nuserdict /currentpagedevice {\n"
           "//currentpagedevice exec\n"
           "1 dict copy\ndup begin\n"
           "/KVX_ColorsRedefined true def\n"
           "/SeparationColorNames [";

    const std::vector<bool> duplicate = findDuplicatePlates(table);
    const int n = table.getCount();
    int lastSlot = -1;
    for (int i = 0; i < n; ++i) {
        const SColor& ink = *table.at(i);
        if (ink.IsProcessColor()) {
            if (!hasAlias(ink) && ink.getOutput() != kOutputIgnore) {
                out += " (";
                out += ink.getName();
                out += ")";
            }
            continue;
        }
        if (!isPlateInk(ink))
            continue;
        const int slot = ink.getPlateIndex(false);
        if (slot < 0)
            continue;
        // Places without an ink are filled so that later plates keep their position: after slot 0,
        // an ink with slot 3 is preceded by two (None).
        for (int gap = lastSlot + 1; gap < slot; ++gap)
            out += " (None)";
        const char* text;
        // The order decides: a duplicate or ignored ink is None even with an alias, and an alias
        // wins over the name. Each branch yields a text, so the place is taken in any case.
        if (duplicate[i] || ink.getOutput() == kOutputIgnore)
            text = "None";
        else if (hasAlias(ink))
            text = ink.getAlias();
        else if (ink.getOutput() != kOutputSeparate)
            text = "None";
        else
            text = ink.getName();
        out += ' ';
        appendPdfString(out, text);
        lastSlot = slot;
    }
    out += " ] def\nend\n} bind put\n";
    out += "\nuserdict begin\n/KVX_HiDdEnDiPcOiNfOdIct <<\n";
    out += "/ZEZVersion (1.0)\n";
    out += "/composite true\n";
    out += "/Colors <<\n";

    // The dark ink is remembered by its alias, so the entry written for that alias gets the flag
    // even when the dark ink itself is a duplicate and skipped below.
    const char* darkAlias = nullptr;
    for (int i = 0; i < n; ++i)
        if (table.at(i)->isDarkColor() && hasAlias(*table.at(i))) {
            darkAlias = table.at(i)->getAlias();
            break;
        }
    for (int i = 0; i < n; ++i) {
        const SColor& ink = *table.at(i);
        if (duplicate[i] || !hasAlias(ink) || !isPlateInk(ink))
            continue;
        appendPdfString(out, ink.getAlias());
        out += " << /InkCode (";
        out += ink.getName();
        out += ")";
        if (darkAlias && std::strcmp(darkAlias, ink.getAlias()) == 0)
            out += " /DarkColor true";
        if (needsFontSpec(ink.getAlias()))
            writeCJKFontSpec(out);
        out += " >>\n";
    }
    out += ">>\n";
    out += ">> def\nend\n";
    return out.size() - start;
}
