// AnyInfo::translate: message codes to user sentences through the text table's "IDS_" keys.

#include "base/any_info.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/fp_string_table.h"

namespace {

enum class Form { Plain, Text, TextRequired };

// One row for a code that needs no neighbour and no severity check. Codes that join with a
// following entry or choose between keys have a case in translate() instead, which wins over a row
// here. Two codes may share a key, as 77 and 78 do.
struct CodeKey {
    uint16_t code;
    const char* key;
    Form form;
};

// Codes that map to one key and one of the three common forms.
constexpr CodeKey kCodeKeys[] = {
    {4, "IDS_NOT_ENOUGH_MEMORY", Form::Plain},
    {5, "IDS_EXECUTION_ABORTED", Form::Plain},
    {50, "IDS_FILE_EACCES", Form::TextRequired},
    {51, "IDS_FILE_ENOENT", Form::TextRequired},
    {52, "IDS_FILE_ACCESS_ERR", Form::TextRequired},
    {53, "IDS_FILE_OPEN_ERR", Form::TextRequired},
    {54, "IDS_FILE_CLOSE_ERR", Form::TextRequired},
    {55, "IDS_FILE_SEEK_ERR", Form::TextRequired},
    {56, "IDS_FILE_READ_ERR", Form::TextRequired},
    {57, "IDS_FILE_WRITE_ERR", Form::TextRequired},
    {58, "IDS_FILE_EOF_ERR", Form::TextRequired},
    {59, "IDS_FILE_REMOVE_ERR", Form::TextRequired},
    {60, "IDS_FILE_RENAME_ERR", Form::TextRequired},
    {61, "IDS_FILE_FORMAT_ERR", Form::TextRequired},
    {76, "IDS_CMM_ICC_PROFILE_RD_ERR", Form::Text},
    {77, "IDS_CMM_ICC_SRC_PROFILE_N_AVAIL", Form::Text},
    {78, "IDS_CMM_ICC_SRC_PROFILE_N_AVAIL", Form::Text},
    {83, "IDS_CMM_ICC_TRG_PROF_TYPE_NSUPP", Form::Text},
    {84, "IDS_CMM_ICC_TRG_PROF_TYPE_NSUPP", Form::Text},
    {85, "IDS_CMM_ICC_TRG_PROF_IS_DEV_LINK", Form::Text},
    {86, "IDS_CMM_ICC_CONNEC_SPAC_ERR", Form::Text},
    {87, "IDS_CMM_ICC_LINK_TRG_MISMATCH", Form::Text},
    {88, "IDS_CMM_ICC_PROFILE_WRONG_TYPE", Form::Text},
    {90, "IDS_CMM_UNKNOWN_DEVICEN_INKS", Form::Text},
    {91, "IDS_CMM_ICCBASED_FAILED", Form::Plain},
    {92, "IDS_CMM_CALIBRATED_FAILED", Form::Plain},
    {100, "IDS_CW_COLORSYNC_INIT_ERR", Form::Plain},
    {101, "IDS_CW_COLORSYNC_TRF_ERR", Form::Plain},
    {201, "IDS_PDF_RESOURCE_ERR", Form::Plain},
    {202, "IDS_PDF_IMAGE_ERR", Form::Plain},
    {204, "IDS_PDF_LIB_EXCEPTION", Form::TextRequired},
    {205, "IDS_PDF_PAGE_NOT_AVAILABLE", Form::Plain},
    {206, "IDS_PDF_VERSION_NOT_SUPPORTED", Form::Text},
    {207, "IDS_PDF_SHADE_NOT_FOUND", Form::Text},
    {208, "IDS_PDF_CSPACE_NOT_FOUND", Form::Text},
    {209, "IDS_PDF_EXTGSTATE_NOT_FOUND", Form::Text},
    {210, "IDS_PDF_XOBJECT_NOT_FOUND", Form::Text},
    {212, "IDS_PDF_PATTERN_NOT_FOUND", Form::Text},
    {213, "IDS_PDF_FONT_ENUMERATION", Form::Plain},
    {214, "IDS_PDF_SHADE_ENUMERATION", Form::Plain},
    {216, "IDS_PDF_PAGE_IS_SEPARATED", Form::Text},
    {217, "IDS_PDF_FUNC_NOT_SUPPORTED", Form::Plain},
    {219, "IDS_PDF_OPI_REMOVED", Form::Plain},
    {220, "IDS_PDF_PSLEVEL2_FAILS", Form::Plain},
    {221, "IDS_PDF_UNKNOWN_COLOR_RECIPE", Form::Text},
    {222, "IDS_PDF_BAD_SEPARATION_INFO", Form::Plain},
    {223, "IDS_PDF_DRAW_CONTENTS", Form::Plain},
    {224, "IDS_PDF_DOC_PROTECTED", Form::Plain},
    {225, "IDS_PDF_USES_TRANSPARENCY", Form::Plain},
    {226, "IDS_PDF_USES_LAYERS", Form::Plain},
    {228, "IDS_PDF_DOC_READONLY", Form::Plain},
    {229, "IDS_STAT_DEV_INDEP", Form::Plain},
    {300, "IDS_TRAP_UNKNOWN_ERR", Form::TextRequired},
    {301, "IDS_TRAP_NO_ATM", Form::Plain},
    {302, "IDS_TRAP_ENTER_ERR", Form::Plain},
    {303, "IDS_TRAP_FONT_NOT_FOUND", Form::TextRequired},
    {304, "IDS_TRAP_FONT_NOT_OKAY", Form::TextRequired},
    {305, "IDS_TRAP_FONT_NOT_SUPPORT", Form::TextRequired},
    {307, "IDS_TRAP_READ_TRAPS", Form::Plain},
    {308, "IDS_TRAP_VECTOR_CALCULATION", Form::Plain},
    {309, "IDS_TRAP_FONTS_EMBEDDED", Form::TextRequired},
    {310, "IDS_TRAP_PAGE_WAS_CHANGED", Form::Plain},
    {311, "IDS_TRAP_UNTRAP_FAILED", Form::Plain},
    {312, "IDS_TRAP_OLD_TRAPS_IGNORED", Form::Plain},
    {313, "IDS_TRAP_UNTRAP_DANGEROUS", Form::Plain},
    {314, "IDS_TRAP_INK_MISMATCH", Form::Plain},
    {315, "IDS_TRAP_BITMAP_IGNORED", Form::Plain},
    {316, "IDS_TRAP_NEWER_VERSION", Form::Text},
    {318, "IDS_TRAP_FONT_CMAP_READ", Form::Text},
    {319, "IDS_TRAP_FONT_BAD_CMAP", Form::Text},
    {320, "IDS_TRAP_SET_READ_ERROR", Form::Text},
    {323, "IDS_NoTrapCreatedText", Form::Plain},
    {324, "IDS_TRAP_USE_JOBTICKET", Form::Plain},
    {325, "IDS_TRAP_DIRA_EXISTS", Form::Plain},
    {326, "IDS_TRAP_DIRA_REMOVED", Form::Plain},
    {327, "IDS_TRAP_CONTENT_SIZE_LIMIT", Form::Text},
    {328, "IDS_TRAP_OBJECT_NUMBER_LIMIT", Form::Text},
    {329, "IDS_TRAP_TRAP_TIME_LIMIT", Form::Text},
    {330, "IDS_TRAP_TEXT_READ_APART", Form::Text},
    {1001, "IDS_CMM_INFO_PDF_NAME", Form::Text},
    {1002, "IDS_CMM_INFO_ABORT", Form::Plain},
    {1003, "IDS_CMM_INFO_TIME", Form::Text},
    {1004, "IDS_CMM_INFO_NUM_IMAGE", Form::Text},
    {1007, "IDS_CMM_ON_OBJ_FAILED", Form::Text},
    {1008, "IDS_CMM_ON_SEPARATED_PAGE", Form::Plain},
    {1009, "IDS_CMM_MAP_PARTIAL_DEVICEN", Form::Text},
    {1011, "IDS_CMM_INFO_PDF_PAGENUM", Form::Text},
    // The set-reading error of the batch commands (colour matching, spot colours) names the set.
    {1019, "IDS_SET_READ_ERROR", Form::Text},
    // A set whose key does not fit: the set's name, the key and why, in one text.
    {1040, "IDS_SET_VALUE_REFUSED", Form::TextRequired},
    {1023, "IDS_CMM_INTENT_NOT_EMBEDDED", Form::TextRequired},
    {1025, "IDS_CMM_MAP_SPOT_NOT_POSSIBLE", Form::TextRequired},
    {1026, "IDS_CMM_INTENT_NOT_POSSIBLE", Form::TextRequired},
    {1027, "IDS_CMM_NUM_VARNISH_OBJECTS", Form::TextRequired},
    {1028, "IDS_CMM_INFO_NUM_CONTENT", Form::TextRequired},
    {1029, "IDS_CMM_INFO_NUM_SHADING", Form::TextRequired},
    {1030, "IDS_CMM_INFO_NUM_CSPACE", Form::TextRequired},
    {1031, "IDS_CMM_INFO_NUM_ANNOT", Form::TextRequired},
    {1032, "IDS_CMM_INFO_SPOT_KEPT", Form::TextRequired},
    // The coating batch command's coating colour that its ink table lacks, by name.
    {1033, "IDS_VARNISH_INK_MISSING", Form::TextRequired},
    {1036, "IDS_VARNISH_TINTS_UNREAD", Form::TextRequired},
    {1102, "IDS_TRAP_INFO_TIME", Form::Text},
    {1105, "IDS_TRAP_INFO_NO_TRAPS_FOUND", Form::Plain},
    {1106, "IDS_TRAP_INFO_NUM_TRAPS_FOUND", Form::Text},
    {1107, "IDS_TRAP_INFO_NUM_TRAPS_LOST", Form::Text},
    {1108, "IDS_TRAP_INFO_CHANGED_OBJ", Form::Text},
    {1109, "IDS_TRAP_INFO_NUM_CHANGED_OBJ", Form::Text},
    {1640, "IDS_IMPOSED_DOC_CHANGED", Form::Plain},
    {1641, "IDS_IMPOSED_PAGENUM_MISMATCH", Form::Plain},
    {1800, "IDS_VER_MISMATCH_PAGE_SIZE", Form::Plain},
    {1801, "IDS_VER_MISMATCH_USED_COLORS", Form::Plain},
    {1802, "IDS_VER_MISMATCH_RENDERED_CONTENT", Form::TextRequired},
    {1810, "IDS_VERSION_CREATION_FAILURE", Form::Plain},
    {1830, "IDS_BC_REPLACE_FAILED", Form::TextRequired},
    {1831, "IDS_BC_REPLACER_INVALID", Form::TextRequired},
    {1832, "IDS_BC_REPLACER_CLIPPED", Form::TextRequired},
    {1833, "IDS_BC_REPLACER_CLIPPEDW", Form::TextRequired},
    {1834, "IDS_BC_REPLACER_CLIPPEDH", Form::TextRequired},
    {1835, "IDS_BC_REPLACER_SYMBOL_SIZE", Form::TextRequired},
    {1836, "IDS_BC_CSV_MISSING", Form::TextRequired},
    {1850, "IDS_PDFDOC_MISMATCH_PAPERQUALITY", Form::TextRequired},
};

// Scans from the top, so the rows need no order (1040 stands before 1023), and the first row wins
// if a code is listed twice. Null sends translate() to its "Code: ... Text: ..." fallback.
const CodeKey* findCodeKey(uint16_t code) {
    for (const CodeKey& k : kCodeKeys)
        if (k.code == code)
            return &k;
    return nullptr;
}

// Limits in wide characters, without the terminator. One composed piece is held to 255, but code
// 1005 may join three pieces with blanks (up to 767), so the finished message is cut again to 511,
// page prefix included.
constexpr size_t kPartMax = 255;
constexpr size_t kMessageMax = 511;
constexpr size_t kPrefixMax = 31;

std::wstring cut(std::wstring text, size_t max) {
    if (text.size() > max)
        text.resize(max);
    return text;
}

// Fills the conversions of a format from the language file with the given texts in order.
// Only texts are ever substituted, whatever the conversion letter says, so a translated text
// cannot make the formatter read an argument that is not there. A "{one|many}" group after a
// conversion takes its first word when that conversion was given "1" ("%s {object|objects}
// trapped."), as the formatted texts of the tools do.
std::wstring fill(const std::wstring& format, const std::vector<std::wstring>& args) {
    // Texts are used strictly in list order: "%s of %s {page|pages}" with "3" and "1" gives "3 of
    // 1 page", since the group looks at the conversion just before it.
    std::wstring out;
    size_t next = 0;
    bool filled = false;
    bool lastIsOne = false;
    for (size_t i = 0; i < format.size(); ++i) {
        wchar_t c = format[i];
        // Before the first conversion there is no count to go by, so a brace there is copied as it
        // stands.
        if (c == L'{' && filled) {
            const size_t bar = format.find(L'|', i);
            const size_t end = format.find(L'}', i);
            // Takes the braces as a word group only with exactly one bar inside and no percent
            // sign before the closing brace. A failed find() gives npos, the largest value, so
            // "not found" also passes as lying beyond the end. Anything else falls through and is
            // copied as plain text.
            if (bar != std::wstring::npos && end != std::wstring::npos && bar < end &&
                format.find(L'%', i) > end && format.find(L'|', bar + 1) > end) {
                if (lastIsOne)
                    out.append(format, i + 1, bar - i - 1);
                else
                    out.append(format, bar + 1, end - bar - 1);
                // Stops on the closing brace; the loop's own increment then steps past it.
                i = end;
                continue;
            }
        }
        if (c != L'%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        // Skips flags, width, precision and length, so that j lands on the conversion letter: for
        // "%-5.2ls" that is the "s". A blank counts as a flag, so a literal percent sign in a
        // language text has to be doubled.
        size_t j = i + 1;
        while (j < format.size() && wcschr(L"-+ #0123456789.lhLqjzt", format[j]))
            ++j;
        // The format ended before a conversion letter came, so the remainder is copied unchanged.
        if (j >= format.size()) {
            out.append(format, i, std::wstring::npos);
            break;
        }
        // Must be read before next moves on. A conversion with no text left for it yields nothing
        // and counts as "not one", so a group after it takes its second word.
        lastIsOne = next < args.size() && args[next] == L"1";
        if (next < args.size())
            out += args[next];
        ++next;
        filled = true;
        i = j;
    }
    return out;
}

// Looks up texts for translate() and remembers the latest key, which becomes the narrow text of
// the message when keys are wanted. The table is borrowed and may be null.
class Composer {
public:
    explicit Composer(FPStringTable* table) : table_(table) {}

    std::wstring key(const char* k) {
        // Recorded before the table is checked, so the keys come out right even without a table.
        lastKey_ = k;
        if (!table_)
            return L"X";
        std::wstring text = table_->GetWString(k, FPStringTable::Format::WideArgs);
        // Empties the table's own last-key buffer after the lookup; the key lives on in lastKey_.
        table_->lastKey()[0] = 0;
        return text;
    }
    std::wstring part(const char* k, const std::vector<std::wstring>& args = {}) {
        // The cut comes after the texts are filled in, so a very long argument costs the end of
        // the sentence as well.
        return cut(fill(key(k), args), kPartMax);
    }
    const std::string& lastKey() const { return lastKey_; }
    // Needed before each message: codes 0, 1015 and 1017 and the unknown codes look up no key and
    // would otherwise inherit the one of the message before.
    void reset() { lastKey_.clear(); }

private:
    FPStringTable* table_;
    std::string lastKey_;
};

// Plain digits without grouping, so a count of one is exactly "1", which fill() compares with to
// choose the singular word.
std::wstring numberText(long n) {
    return std::to_wstring(n);
}

// The converted objects' count says the whole, images included, so that "of them images"
// names a part of it: the driver counts the other objects and the images apart. A count that
// is no plain number stays as written.
std::wstring objectTotal(const std::wstring& others, const std::wstring& images) {
    auto number = [](const std::wstring& t, unsigned long long& v) {
        // Eighteen digits keep each number below 10^18, so neither the parsing nor the sum of two
        // can overflow 64 bits.
        if (t.empty() || t.size() > 18)
            return false;
        v = 0;
        for (wchar_t c : t) {
            if (c < L'0' || c > L'9')
                return false;
            v = v * 10 + unsigned(c - L'0');
        }
        return true;
    };
    unsigned long long a = 0, b = 0;
    if (!number(others, a) || !number(images, b))
        return others;
    return std::to_wstring(a + b);
}

} // namespace

// Kept whole (about 200 lines): one case per message code, each a few lines composing its text
// from the entries it consumes; the cases share the composer, the entries and the page prefix.
AnyInfo* AnyInfo::translate(FPStringTable* table, int page, TextVariant variant,
                            NarrowText narrow) const {
    const bool pageVariant = variant == TextVariant::Page;
    const bool keysOnly = narrow == NarrowText::Key;
    auto out = std::make_unique<AnyInfo>();
    Composer composer(table);
    std::wstring prefix;
    // The page word is filled with no arguments, which removes any conversion in it. If the word
    // is "Page", page 3 gives "Page 3: ". The key looked up here is forgotten at the first reset()
    // in the loop.
    if (page >= 0 && !keysOnly)
        prefix = cut(fill(composer.key("IDS_STAT_PAGE"), {}) + L" " + numberText(page) + L": ",
                     kPrefixMax);

    const int n = count();
    // Past the end this gives -1, which no 16-bit code can equal, so the cases can look ahead
    // without a bounds check of their own.
    auto codeAt = [&](int i) { return i < n ? entries_[i].code : -1; };
    // Does no range check: pass only the current index or one whose code codeAt() has already
    // matched.
    auto textOr = [&](int i, const wchar_t* missing) {
        const wchar_t* w = entries_[i].wide.get();
        return std::wstring(w ? w : missing);
    };

    // Each round turns the entries i to last into exactly one output message. A case that uses up
    // followers must advance last, or they would be reported a second time on their own.
    for (int i = 0; i < n;) {
        composer.reset();
        const Entry& e = entries_[i];
        // Taken from the first entry of the group; the severities of the entries consumed after it
        // are not looked at. Some cases below replace it.
        int severity = e.severity;
        int last = i; // last entry consumed
        std::wstring text;
        bool pageInText = false;
        switch (e.code) {
        case 0:
            text = textOr(i, L"");
            break;
        case 3:
            text = composer.part("IDS_ABNORMAL_STATE", {textOr(i, L"?")});
            break;
        // A following 91 chooses the first wording and is used up with it. Neither entry's text
        // appears in the sentence.
        case 121:
            if (codeAt(i + 1) == 91) {
                text = composer.part("IDS_CW_BAD_PROFILE_ERR_1");
                last = i + 1;
            } else {
                text = composer.part("IDS_CW_BAD_PROFILE_ERR_2");
            }
            break;
        case 200:
        case 230:
        case 231:
            if (e.wide) {
                // The page is named once, inside the text, where the page walk names it.
                std::wstring what = textOr(i, L"");
                // An empty prefix means no page was given or keys are wanted; the text then goes
                // in as it is.
                if (!prefix.empty()) {
                    const std::wstring named = L"page " + numberText(page) + L":";
                    // This is a "starts with" test. The colon in the compared text keeps "page 1:"
                    // from matching "page 12:". On page 3, "bad operator" becomes "page 3: bad
                    // operator", while a text that already begins with "page 3:" stays as it is.
                    if (what.rfind(named, 0) != 0)
                        what = named + L" " + what;
                    // Keeps the general prefix off this message at the end of the loop, which
                    // would name the page twice.
                    pageInText = true;
                }
                text = composer.part(e.code == 200   ? "IDS_PDF_PARSE_ERR_T2"
                                     : e.code == 230 ? "IDS_PDF_OPERANDS_MISFIT"
                                                     : "IDS_PDF_PATH_OPEN_AT_TEXT",
                                     {what});
            } else if (e.code == 200) {
                text = composer.part("IDS_PDF_PARSE_ERR_T1");
            } else {
                text = composer.part(
                    e.code == 230 ? "IDS_PDF_OPERANDS_MISFIT" : "IDS_PDF_PATH_OPEN_AT_TEXT", {L""});
            }
            break;
        // The page variant shows the entry's text whatever the severity. In the common variant
        // only a warning gets the mild wording; any other severity, information included, gets the
        // _ERR key.
        case 306:
            if (pageVariant)
                text = composer.part("IDS_CMM_TRAP_PAGE_IS_TRAPPED", {textOr(i, L"?")});
            else if (severity == kInfoWarning)
                text = composer.part("IDS_TRAP_PAGE_IS_TRAPPED");
            else
                text = composer.part("IDS_TRAP_PAGE_IS_TRAPPED_ERR");
            break;
        case 1000:
            // A 1017 or 1015 right behind is named in the same sentence; standing alone, those
            // codes become detail messages of their own.
            if (codeAt(i + 1) == 1017 || codeAt(i + 1) == 1015) {
                text = composer.part(codeAt(i + 1) == 1017 ? "IDS_CMM_INFO_TRG_LNK"
                                                           : "IDS_CMM_INFO_TRG_PRO",
                                     {textOr(i, L"???"), textOr(i + 1, L"???")});
                last = i + 1;
            } else {
                text = composer.part("IDS_CMM_INFO_TRG_CS", {textOr(i, L"???")});
            }
            break;
        case 1005:
            // Joins up to three entries, in the fixed order 1005, 1004, 1003. Texts "12", "3" and
            // "2" give a total of 15 objects, 3 images and 2 minutes. When keys are wanted nothing
            // is joined, because a message can keep only one key; 1004 and 1003 then go through
            // the code table.
            if (!keysOnly && codeAt(last + 1) == 1004) {
                ++last;
                const std::wstring images = textOr(last, L"???");
                text = composer.part("IDS_CMM_INFO_NUM_OBJECT",
                                     {objectTotal(textOr(i, L"???"), images)}) +
                       L" " + composer.part("IDS_CMM_INFO_NUM_IMAGE_N", {images});
            } else {
                text = composer.part("IDS_CMM_INFO_NUM_OBJECT", {textOr(i, L"???")});
            }
            // Looks behind last, not behind i, so the time is found whether or not an image count
            // came between.
            if (!keysOnly && codeAt(last + 1) == 1003) {
                ++last;
                text += L" " + composer.part("IDS_TRAP_INFO_MINUTES", {textOr(last, L"???")});
            }
            break;
        case 1006:
            if (codeAt(i + 1) == 1003) {
                text = composer.part("IDS_CMM_INFO_NO_OBJECTS_1", {textOr(i + 1, L"???")});
                last = i + 1;
            } else {
                text = composer.part("IDS_CMM_INFO_NO_OBJECTS_2");
            }
            break;
        case 1010:
            if (codeAt(i + 1) == 1011) {
                // The page number comes second in the list but first in the sentence, so the
                // arguments are swapped. Codes 1103 and 1104 below do the same.
                text = composer.part("IDS_CMM_INFO_PDF_FILENAME_PG",
                                     {textOr(i + 1, L"???"), textOr(i, L"???")});
                last = i + 1;
            } else {
                text = composer.part("IDS_CMM_INFO_PDF_FILENAME", {textOr(i, L"???")});
            }
            break;
        case 1012:
        case 1013:
            if (codeAt(i + 1) == 1016) {
                text = composer.part("IDS_CMM_INFO_MAP_SPOT_PDF_ALT",
                                     {textOr(i, L"???"), textOr(i + 1, L"???")});
                last = i + 1;
            } else {
                text = composer.part("IDS_CMM_INFO_MAP_SPOT_PDF", {textOr(i, L"???")});
            }
            break;
        case 1034:
            // A spot plate renamed: its old name, and its new one when it follows.
            if (codeAt(i + 1) == 1035) {
                text = composer.part("IDS_SPOT_INFO_RENAMED",
                                     {textOr(i, L"???"), textOr(i + 1, L"???")});
                last = i + 1;
            } else {
                text = composer.part("IDS_SPOT_INFO_RENAMED", {textOr(i, L"???"), L"???"});
            }
            break;
        case 1014: {
            int runs = 0;
            // Each 1014 entry stands for one image, so the run's length is the count and the
            // entries' texts are not used.
            while (codeAt(last + 1) == 1014)
                ++last;
            // Must be computed before last moves over entries of other codes, which would inflate
            // the count.
            runs = last - i + 1;
            // A trailing 1000 and 1015 belong to the image count only when more follows.
            if (codeAt(last + 1) == 1000 && last + 2 < n)
                ++last;
            // Entries skipped here get no message. For 1014, 1014, 1000, 1015 and 1005 with text
            // "5", all five are consumed: 2 images, 7 objects in total. For just 1014 and 1000
            // nothing follows the 1000, so it keeps its own message.
            if (codeAt(last + 1) == 1015 && last + 2 < n)
                ++last;
            if (!keysOnly && codeAt(last + 1) == 1005) {
                ++last;
                text = composer.part("IDS_CMM_INFO_NUM_OBJECT",
                                     {objectTotal(textOr(last, L"???"), numberText(runs))}) +
                       L" " + composer.part("IDS_CMM_INFO_NUM_IMAGE_N", {numberText(runs)});
            } else {
                text = composer.part("IDS_CMM_INFO_NUM_IMAGE", {numberText(runs)});
            }
            break;
        }
        // Reached only when no earlier case took the entry along. The bare text is shown as a
        // detail, and with no key looked up the message has no narrow text in key mode.
        case 1015:
        case 1017:
            text = textOr(i, L"???");
            severity = kInfoDetail;
            break;
        case 1016:
            text = composer.part("IDS_CMM_INFO_SPOT_ALTERNATE", {textOr(i, L"???")});
            severity = kInfoDetail;
            break;
        case 1018:
            text = composer.part(severity == kInfoWarning ? "IDS_CMM_DEVICEN_NAME_DOUBLE_IMA"
                                                          : "IDS_CMM_DEVICEN_NAME_DOUBLE_GRA",
                                 {textOr(i, L"???")});
            break;
        case 1100:
            // The time in 1102 joins the sentence only directly behind 1100 or 1101; elsewhere it
            // gets the table's own sentence.
            if (codeAt(i + 1) == 1102) {
                text = composer.part("IDS_TRAP_INFO_NUM_OBJECT_TI",
                                     {textOr(i, L"???"), textOr(i + 1, L"???")});
                last = i + 1;
            } else {
                text = composer.part("IDS_TRAP_INFO_NUM_OBJECT", {textOr(i, L"???")});
            }
            break;
        case 1101:
            if (codeAt(i + 1) == 1102) {
                text = composer.part("IDS_TRAP_INFO_NO_OBJECTS_TI", {textOr(i + 1, L"???")});
                last = i + 1;
            } else {
                text = composer.part("IDS_TRAP_INFO_NO_OBJECTS");
            }
            break;
        case 1103:
            if (codeAt(i + 1) == 1104) {
                text = composer.part("IDS_TRAP_INFO_PDF_FILENAME_PG",
                                     {textOr(i + 1, L"?"), textOr(i, L"?")});
                last = i + 1;
            } else {
                text = composer.part("IDS_TRAP_INFO_PDF_FILENAME", {textOr(i, L"?")});
            }
            break;
        case 1104:
            text = cut(composer.key("IDS_STAT_PAGE") + L" " + textOr(i, L""), kPartMax);
            break;
        // The text is appended behind the colon rather than filled in, so percent signs in it stay
        // untouched.
        case 1820:
        case 1821:
        case 1822:
            text = cut(composer.key("IDS_JPEG_FORMAT_ERR") + L": " + textOr(i, L"?"), kPartMax);
            break;
        case kCodeKeyText:
            // Reads the narrow text because keys are narrow strings. No arguments are passed, so
            // conversions in the named text come out empty. Without a text the message is only the
            // page prefix.
            if (e.narrow)
                text = composer.part(e.narrow.get());
            break;
        default:
            if (const CodeKey* k = findCodeKey(e.code)) {
                if (k->form == Form::Plain)
                    text = composer.part(k->key);
                else
                    text = composer.part(k->key, {textOr(i, k->form == Form::Text ? L"???" : L"")});
            } else {
                // The longest head, with code 65535, has 18 characters and fits well. An unlisted
                // code 999 with text "abc" reads "Code: 999 Text: abc".
                wchar_t head[40];
                swprintf(head, 40, L"Code: %u Text: ", static_cast<unsigned>(e.code));
                text = cut(head + textOr(i, L"???"), kPartMax);
            }
            break;
        }
        std::wstring message = cut(pageInText ? text : prefix + text, kMessageMax);
        // The message carries the code of the last entry consumed: 1010 joined with 1011 is filed
        // under 1011. Adding without merging keeps one message per group even when two sentences
        // are equal.
        out->addMessageW(severity, entries_[last].code, message.c_str(), kInfoAddNew);
        // Acts on the entry just added, so it has to follow the add directly. The wide sentence
        // stays; only the narrow text becomes the key, or is freed when there is none.
        if (keysOnly)
            out->setLastText(composer.lastKey().empty() ? nullptr : composer.lastKey().c_str());
        i = last + 1;
    }
    // Ownership passes to the caller here; until then the list is freed if anything throws.
    return out.release();
}
