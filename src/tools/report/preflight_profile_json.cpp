// The JSON form of a preflight profile: one "Preflight" object with the sections "General",
// "Document", "PDFX", "Page", "Image", "Font", "Color" and "Content". Reading changes only what
// the file holds.
#include "tools/report/preflight_profile.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/file_path.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "base/text_convert.h"

namespace {

// How a member of a check's object maps onto the check's values.
enum class MemberKind {
    Int,        // a number, value `index`
    Real,       // a number, value `index` in fixed point
    Bool,       // a boolean, value `index` as 0 or 1
    List,       // the check's text
    Compare,    // a comparison word, value `index`
    Tag,        // the PDF/X version word, value 0
    TrappedKey, // value 0 = 1 when the member is true, else 0 (also when missing)
    Orient,     // an orientation word, value 0
    RealArray,  // `count` reals from value `index` on, only as an array of exactly `count`
    AnnotBits,  // "Forms", "Stamps", "Markups" as bits 1, 2, 4 of value 0
    Pixel,      // a real, value 1, written only when set
};

// One row tying a JSON member to a value slot of a check. The writer and the reader both go by
// `kind`, so a new kind needs a case in writeMembers and in readMembers.
struct Member {
    const wchar_t* name;
    MemberKind kind;
    // First value slot the member uses. Tag, TrappedKey, Orient and AnnotBits work on slot 0
    // whatever is set here, and List uses no slot.
    int index;
    // Used on writing by Int, Real, Bool and Compare when the check holds too few values. It is in
    // the unit seen in the JSON, so a Real default of 250 stands for a stored 2500000.
    double writeDefault;
    // Passed on as the last argument of setInt and setReal when reading. Rows of the same check
    // carry the same number, so the member that happens to be present makes no difference to it.
    int minCount;
    // Number of array elements for RealArray, 0 for the other kinds.
    int count;
};

// Describes the JSON object of one check. `members` may be empty; such a check carries just its
// status and, where `fix` is set, its fix word.
struct CheckForm {
    const wchar_t* key;
    // The check's number within its group, as handed to item(). It is spelled out because rows
    // need not be in number order: in "Color", "OPSpot" (16) stands before "OPGray" (15), and
    // "Font" goes from 8 to 10.
    int index;
    // Decides whether the writer adds a "Fix" member. The reader does not look at it and takes
    // "Fix" wherever it finds one.
    bool fix;
    std::vector<Member> members;
};

// A section of the JSON and the group its checks live in. The name must match an entry of the
// `order` list in fromJSON, or the section is written but not read back.
struct SectionForm {
    const wchar_t* name;
    int group;
    std::vector<CheckForm> checks;
};

using K = MemberKind;

Member intM(const wchar_t* n, int i, double d, int min) {
    return {n, K::Int, i, d, min, 0};
}
// The default is given as a plain real, not in the 1/10000 steps in which the value is stored.
Member realM(const wchar_t* n, int i, double d, int min) {
    return {n, K::Real, i, d, min, 0};
}
// The default is kept as 1.0 or 0.0 so that it fits the same field as the numeric ones; the writer
// turns it back with a test against zero.
Member boolM(const wchar_t* n, int i, bool d, int min) {
    return {n, K::Bool, i, d ? 1.0 : 0.0, min, 0};
}
// `d` is a code as understood by compareWord: the 3 in the "SpotNumber" row makes a check without
// that value come out as "Greater".
Member compareM(int i, int d, int min) {
    return {L"Compare", K::Compare, i, double(d), min, 0};
}
// Shared by the checks that hold a text. The zeros are placeholders, since text is set without a
// slot or a minimum count.
const Member kList{L"List", K::List, 0, 0, 0, 0};

// Kept whole (about 175 lines): a table, one row per check of the profile in its group's
// order, which the writer and the reader both walk.
const std::vector<SectionForm>& sectionForms() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each pair of group and index must exist in the profile, because the writer and the
    // reader dereference the result of item() without testing it.
    static const std::vector<SectionForm> forms = {
        {L"Document",
         kGroupDocument,
         {
             {L"PDFMin", 0, false, {intM(L"Major", 0, 0, 2), intM(L"Minor", 1, 0, 2)}},
             {L"PDFMax", 1, false, {intM(L"Major", 0, 0, 2), intM(L"Minor", 1, 0, 2)}},
             {L"ProducerIs", 2, false, {kList}},
             {L"ProducerNot", 3, false, {kList}},
             {L"ProducerUnknown", 4, false, {}},
             {L"DocChanges", 5, false, {}},
             {L"DocSave", 6, false, {}},
             {L"DocPrint", 7, false, {}},
             {L"DocSize", 8, false, {intM(L"Size", 0, 0, 1)}},
             {L"PDFVTBad", 9, false, {}},
             {L"PDFVTSize", 10, false, {intM(L"Records", 0, 0, 1)}},
         }},
        {L"PDFX",
         kGroupPDFX,
         {
             {L"Version", 0, false, {{L"Tag", K::Tag, 0, 0, 1, 0}}},
             {L"NoOI", 1, false, {}},
             {L"Trapped", 2, true, {{L"Key", K::TrappedKey, 0, 0, 1, 0}}},
             {L"Title", 3, true, {}},
             {L"Date", 4, true, {}},
             {L"Filter", 5, true, {}},
             {L"OINot", 6, false, {kList}},
         }},
        {L"Page",
         kGroupPage,
         {
             {L"Rotate", 0, true, {intM(L"Angle", 0, 0, 1)}},
             {L"TrimSet",
              1,
              true,
              {{L"Offset", K::RealArray, 0, 0, 5, 4}, boolM(L"Auto", 4, false, 5)}},
             {L"TrimSize",
              2,
              true,
              {{L"Size", K::RealArray, 0, 0, 6, 2},
               {L"Offset", K::RealArray, 2, 0, 6, 2},
               boolM(L"Center", 4, false, 6),
               compareM(5, 0, 6)}},
             {L"TrimSame", 3, false, {}},
             {L"Orientation",
              4,
              true,
              {{L"Compare", K::Orient, 0, 0, 2, 0}, intM(L"Rotate", 1, 90, 2)}},
             {L"MediaCrop", 5, true, {realM(L"Precision", 0, 0, 1)}},
             {L"PDFXBox", 6, true, {}},
             {L"Empty", 7, false, {}},
             {L"Separated", 8, false, {}},
             {L"Number", 9, false, {intM(L"Count", 0, 1, 2), compareM(1, 0, 2)}},
         }},
        {L"Image",
         kGroupImage,
         {
             {L"ColW", 0, false, {realM(L"Res", 0, 250, 1)}},
             {L"ColE", 1, false, {realM(L"Res", 0, 150, 1)}},
             {L"ColH", 2, false, {realM(L"Res", 0, 500, 1)}},
             {L"GrayW", 3, false, {realM(L"Res", 0, 250, 1)}},
             {L"GrayE", 4, false, {realM(L"Res", 0, 150, 1)}},
             {L"GrayH", 5, false, {realM(L"Res", 0, 500, 1)}},
             {L"BmpW", 6, false, {realM(L"Res", 0, 1200, 1)}},
             {L"BmpE", 7, false, {realM(L"Res", 0, 600, 1)}},
             {L"BmpH", 8, false, {realM(L"Res", 0, 2400, 1)}},
             {L"Jpeg", 9, false, {}},
             {L"Bit16", 10, false, {}},
             {L"Bit124", 11, false, {}},
             {L"OPI", 12, true, {}},
             {L"Alt", 13, true, {}},
             {L"Print", 14, true, {}},
             {L"Data", 15, false, {}},
             {L"Index", 16, true, {}},
         }},
        {L"Font",
         kGroupFont,
         {
             {L"Embed", 0, true, {}},
             {L"Courier", 1, false, {}},
             {L"Encode", 2, false, {}},
             {L"UniqueID", 3, true, {}},
             {L"Small", 4, false, {realM(L"Size", 0, 6, 1)}},
             {L"NSeps",
              5,
              false,
              {intM(L"Count", 0, 1, 6), boolM(L"SizeOn", 1, false, 6), realM(L"Size", 2, 12, 6),
               boolM(L"AreaOn", 3, false, 6), realM(L"Area", 4, 2, 6),
               boolM(L"Black", 5, false, 6)}},
             {L"BlackKO", 6, false, {realM(L"Size", 0, 12, 1)}},
             {L"MMType1", 7, false, {}},
             {L"OpenType", 8, false, {}},
             {L"TrueType", 10, false, {}},
             {L"CIDTrueType", 11, false, {}},
             {L"Type1", 12, false, {}},
             {L"CIDType1", 13, false, {}},
             {L"WidthZero", 14, false, {}},
             {L"Notdef", 15, false, {}},
             {L"MultiGlyph", 16, false, {}},
             {L"BadGlyph", 17, false, {}},
             {L"NameIs", 18, false, {kList}},
             {L"Empty", 19, false, {}},
             {L"Type3Gra", 20, false, {}},
             {L"Type3Bmp", 21, false, {}},
             {L"StemW", 22, false, {realM(L"Size", 0, 0.216, 1)}},
         }},
        {L"Color",
         kGroupColor,
         {
             {L"DevRGB", 0, false, {}},
             {L"LabRGB", 1, false, {}},
             {L"ICCCMYK", 2, false, {}},
             {L"ICCGray", 3, false, {}},
             {L"NChannel", 4, false, {}},
             {L"All", 5, true, {}},
             {L"GrayCol", 6, true, {}},
             {L"DotArea", 7, false, {realM(L"Max", 0, 3.4, 2), {L"Pixel", K::Pixel, 1, 0, 2, 0}}},
             {L"SpotConflict", 8, false, {}},
             {L"SpotMultiple", 9, false, {}},
             {L"SpotNumber",
              10,
              false,
              {intM(L"Count", 0, 0, 5), compareM(1, 3, 5), boolM(L"Normal", 2, true, 5),
               boolM(L"Transp", 3, true, 5), boolM(L"Dieline", 4, true, 5)}},
             {L"PANOld", 11, false, {}},
             {L"PANBad", 12, false, {}},
             {L"HKSBad", 13, false, {}},
             {L"OPCMYK", 14, false, {boolM(L"Ima", 0, false, 1)}},
             {L"OPSpot", 16, false, {}},
             {L"OPGray", 15, false, {}},
             {L"OPAny", 17, false, {}},
             {L"OPZero", 18, false, {boolM(L"Ima", 0, false, 1)}},
             {L"OPICC", 19, false, {}},
             {L"None", 20, false, {}},
             {L"UsesCMYK",
              21,
              false,
              {boolM(L"C", 0, false, 4), boolM(L"M", 1, false, 4), boolM(L"Y", 2, false, 4),
               boolM(L"K", 3, false, 4)}},
             {L"ICCIsOI", 22, false, {}},
             {L"Pattern", 23, false, {}},
             {L"KOSpot", 24, false, {}},
             {L"ASCII", 25, true, {}},
             {L"NameNot", 26, false, {kList}},
             {L"Uniform", 27, false, {}},
             {L"Table", 28, false, {}},
             {L"CMYKBlk", 29, true, {}},
         }},
        {L"Content",
         kGroupContent,
         {
             {L"Transp", 0, false, {}},
             {L"Layers", 1, false, {}},
             {L"Transfer", 2, true, {}},
             {L"PS", 3, true, {}},
             {L"Flatness", 4, true, {realM(L"Min", 0, 0, 2), realM(L"Max", 1, 0, 2)}},
             {L"Smoothness", 5, true, {realM(L"Min", 0, 0, 2), realM(L"Max", 1, 0, 2)}},
             {L"Hairline", 6, true, {realM(L"Min", 0, 0, 1)}},
             {L"Zeroline", 20, true, {realM(L"Min", 0, 0, 1)}},
             {L"Annot", 7, true, {{L"Forms", K::AnnotBits, 0, 0, 1, 0}}},
             {L"NonPDFXHT", 8, true, {}},
             {L"PDFXHT", 9, true, {}},
             {L"KRVSHT", 10, true, {}},
             {L"PS3", 11, true, {}},
             {L"Bleed", 12, true, {realM(L"Min", 0, 8.503937, 1), boolM(L"ScIma", 1, true, 1)}},
             {L"Blend", 13, false, {boolM(L"Multiply", 0, true, 1)}},
             {L"InBleed", 14, true, {realM(L"Min", 0, 0, 1)}},
             {L"NumBytes", 15, false, {realM(L"Max", 0, 5, 1)}},
             {L"NumObj", 16, false, {intM(L"Max", 0, 5000, 1)}},
             {L"NumPts", 17, false, {intM(L"Max", 0, 5000, 1)}},
             {L"NumIma", 18, false, {intM(L"Max", 0, 500, 1)}},
             {L"NumShade", 19, false, {intM(L"Max", 0, 500, 1)}},
         }},
    };
    return forms;
}

// Indexed by the severity number. Reading looks at the first letter alone, so these words need
// distinct first letters and each letter needs an entry in kStatusLetters.
const wchar_t* const kSeverityWords[] = {L"No", L"Fix", L"Info", L"Warn", L"Err"};
// Indexed by the action number, with the same first-letter rule against kFixLetters.
const wchar_t* const kActionWords[] = {L"No", L"Remove", L"Apply", L"Change", L"Force"};
// The position in this array is the bit number, so "Markups" at position 2 has the value 4.
// Reordering the names would change the meaning of stored values.
const wchar_t* const kAnnotMembers[3] = {L"Forms", L"Stamps", L"Markups"};

// Code 0 and any code outside 1 to 3 give "NotEqual", so a word is written for any input.
const wchar_t* compareWord(int code) {
    switch (code) {
    case 1:
        return L"Equal";
    case 2:
        return L"Smaller";
    case 3:
        return L"Greater";
    default:
        return L"NotEqual";
    }
}

// Reverse of compareWord. The match is exact and case-sensitive, and an unknown word such as
// "equal" ends up as 0, which is "NotEqual".
int compareCode(const std::wstring& word) {
    if (word == L"Equal")
        return 1;
    if (word == L"Smaller")
        return 2;
    if (word == L"Greater")
        return 3;
    return 0;
}

std::unique_ptr<JSONObject> jsonText(const wchar_t* text) {
    return std::make_unique<JSONString>(std::wstring_view(text));
}

std::unique_ptr<JSONObject> jsonNumber(double v) {
    return std::make_unique<JSONNumber>(v);
}

// Callers pass a masked flag word directly, and any bit left by the mask makes the result true.
std::unique_ptr<JSONObject> jsonBool(bool v) {
    return std::make_unique<JSONBoolean>(v);
}

// Numbers count as flags too, so a file may hold 1 or 0 in place of true or false. Null gives
// false, which lets callers pass the result of get() unchecked.
bool isJSONFlag(const JSONObject* o) {
    return o && (o->isBoolean() || o->isNumber());
}

// The value when present, else the writer's default.
double realOr(const CheckItem& c, int index, double d) {
    // Stored reals are integers in steps of 1/10000: 2160 gives 0.216, and 2500000 gives 250.
    return index < c.count() ? c.getInt(index) / 10000.0 : d;
}

double intOr(const CheckItem& c, int index, double d) {
    return index < c.count() ? double(c.getInt(index)) : d;
}

// Walks the rows in table order. Slots the check does not have are still written, with a default,
// so that the file shows the full set of members; the exceptions are List and Pixel, which are
// left out when there is nothing to store.
void writeMembers(JSONDict& out, const CheckItem& c, const std::vector<Member>& members) {
    for (const Member& m : members) {
        switch (m.kind) {
        case K::Int:
            out.insert(m.name, jsonNumber(intOr(c, m.index, m.writeDefault)));
            break;
        case K::Real:
            out.insert(m.name, jsonNumber(realOr(c, m.index, m.writeDefault)));
            break;
        case K::Bool:
            out.insert(m.name, jsonBool(intOr(c, m.index, m.writeDefault) != 0));
            break;
        case K::List:
            // An empty text is not written, and the reader then finds no "List" and leaves the
            // text of its check alone. The text is held in ANSI, hence the conversion here and the
            // opposite one in readMembers.
            if (c.hasText() && !c.text().empty())
                out.insert(m.name, std::make_unique<JSONString>(wideToUtf16(ansiToWide(c.text()))));
            break;
        case K::Compare:
            out.insert(m.name, jsonText(compareWord(int(intOr(c, m.index, m.writeDefault)))));
            break;
        case K::Tag: {
            // 2 is "PDF/X-1" and 1 is "PDF/X-3". Any other value, or a check without values,
            // becomes "PDF/X-4", which reads back as 4.
            const int v = c.getInt(0);
            out.insert(m.name, jsonText(c.count() > 0 && v == 2   ? L"PDF/X-1"
                                        : c.count() > 0 && v == 1 ? L"PDF/X-3"
                                                                  : L"PDF/X-4"));
            break;
        }
        case K::TrappedKey:
            // Value 0 is fetched without looking at count(), so this relies on getInt accepting
            // slot 0 of a check that has no values. The AnnotBits case does the same.
            out.insert(m.name, jsonBool(c.getInt(0) != 0));
            break;
        case K::Orient: {
            // 1 is "Landscape" and 2 is "Portrait"; other values and an empty check are written as
            // "Uniform". The reader uses the same numbers.
            const int v = c.getInt(0);
            out.insert(m.name, jsonText(c.count() > 0 && v == 1   ? L"Landscape"
                                        : c.count() > 0 && v == 2 ? L"Portrait"
                                                                  : L"Uniform"));
            break;
        }
        case K::RealArray: {
            auto array = std::make_unique<JSONArray>();
            // Missing elements become 0 rather than the row's default, so the array has full
            // length and passes the reader's size test. For "Offset" of "TrimSize", which starts
            // at 2 with a count of 2, slots 2 and 3 are written.
            for (int i = 0; i < m.count; ++i)
                array->append(jsonNumber(realOr(c, m.index + i, 0)));
            out.insert(m.name, std::move(array));
            break;
        }
        case K::AnnotBits:
            // The row's own name is not used here; one row yields three members. A value of 5
            // gives "Forms" true, "Stamps" false and "Markups" true.
            for (int b = 0; b < 3; ++b)
                out.insert(kAnnotMembers[b], jsonBool((c.getInt(0) & (1 << b)) != 0));
            break;
        case K::Pixel:
            // Testing for at least two values comes first because slot 1 exists only then. A
            // stored 0 means not set and produces no member.
            if (c.count() >= 2 && c.getInt(1) != 0)
                out.insert(m.name, jsonNumber(c.getInt(1) / 10000.0));
            break;
        }
    }
}

// Counterpart of writeMembers. A member that is missing or has the wrong type leaves its value as
// it was, except for TrappedKey and AnnotBits, which store a result each time the check is read.
void readMembers(const JSONObject& in, CheckItem& c, const std::vector<Member>& members) {
    for (const Member& m : members) {
        // Null when the member is missing, so each case tests it before use.
        const JSONObject* v = in.get(m.name);
        switch (m.kind) {
        case K::Int:
            if (v && v->isNumber())
                c.setInt(static_cast<int32_t>(v->asInt()), m.index, m.minCount);
            break;
        // The two differ only in writing, where a Pixel can be left out; on reading, both are a
        // number handed to setReal.
        case K::Real:
        case K::Pixel:
            if (v && v->isNumber())
                c.setReal(v->asDouble(), m.index, m.minCount);
            break;
        case K::Bool:
            if (isJSONFlag(v))
                c.setInt(v->asBool() ? 1 : 0, m.index, m.minCount);
            break;
        case K::List:
            if (v && v->isString())
                c.setText(wideToAnsi(v->asString()).c_str());
            break;
        // A word that is not known still stores 0, unlike the Tag case below, which then keeps the
        // old value.
        case K::Compare:
            if (v && v->isString())
                c.setInt(compareCode(v->asString()), m.index, m.minCount);
            break;
        case K::Tag:
            if (v && v->isString()) {
                const std::wstring w = v->asString();
                const int code = w == L"PDF/X-1"   ? 2
                                 : w == L"PDF/X-3" ? 1
                                 : w == L"PDF/X-4" ? 4
                                                   : 0;
                // 0 marks an unknown word here and is not stored, so a version name outside the
                // three leaves the check's version unchanged.
                if (code != 0)
                    c.setInt(code, 0, m.minCount);
            }
            break;
        case K::TrappedKey:
            // No test for a missing member on purpose of the rule for this kind: absent, of
            // another type or false all store 0.
            c.setInt(isJSONFlag(v) && v->asBool() ? 1 : 0, 0, m.minCount);
            break;
        case K::Orient:
            if (v && v->isString()) {
                const std::wstring w = v->asString();
                // "Uniform" has no test of its own; it and any other string store 0.
                c.setInt(w == L"Landscape" ? 1 : w == L"Portrait" ? 2 : 0, 0, m.minCount);
            }
            break;
        case K::RealArray:
            if (v && v->isArray() && v->size() == m.count) {
                // All elements are checked before the first is stored, so an array such as [1, 2,
                // "x", 4] changes nothing instead of leaving half of its numbers behind.
                bool numbers = true;
                for (int i = 0; i < m.count; ++i)
                    numbers = numbers && v->at(size_t(i))->isNumber();
                if (numbers)
                    for (int i = 0; i < m.count; ++i)
                        c.setReal(v->at(size_t(i))->asDouble(), m.index + i, m.minCount);
            }
            break;
        case K::AnnotBits: {
            // Starts from zero and not from the stored value, so a missing member clears its bit.
            // A check object with just "Stamps" set to true stores 2.
            int bits = 0;
            for (int b = 0; b < 3; ++b) {
                const JSONObject* f = in.get(kAnnotMembers[b]);
                if (isJSONFlag(f) && f->asBool())
                    bits |= 1 << b;
            }
            c.setInt(bits, 0, m.minCount);
            break;
        }
        }
    }
}

// Pairs the first letter of a word with the code it stands for in a profile.
struct LetterCode {
    wchar_t letter;
    int32_t code;
};
// Capitals only: "Warn", "Warning" and "W" all give kSevWarning, while "warn" matches no entry and
// keeps the old severity.
const LetterCode kStatusLetters[] = {{L'E', kSevError}, {L'F', kSevFixed}, {L'I', kSevInfo},
                                     {L'N', kSevIgnore}, {L'W', kSevWarning}};
const LetterCode kFixLetters[] = {{L'A', kActApply}, {L'C', kActChange}, {L'F', kActForce},
                                  {L'N', kActNone}, {L'R', kActRemove}};

// A string member is read by its first letter; anything else keeps the value it had.
template <size_t N>
int32_t letterCode(const JSONObject* v, const LetterCode (&table)[N], int32_t kept) {
    // An empty string is treated like a missing one, so there is a first letter to compare below.
    if (!v || !v->isString() || v->asString().empty())
        return kept;
    for (const LetterCode& entry : table)
        if (entry.letter == v->asString()[0])
            return entry.code;
    return kept;
}

// The current severity and action are passed in as the fallback, so a check object that holds only
// "Status" leaves the action and the values alone, apart from the kinds that store a result even
// when missing.
void readCheck(const JSONObject& in, CheckItem& c, const CheckForm& form) {
    c.severity = letterCode(in.get(L"Status"), kStatusLetters, c.severity);
    c.action = letterCode(in.get(L"Fix"), kFixLetters, c.action);
    readMembers(in, c, form.members);
}

// The bit of reportFlags set or cleared by a boolean member.
void applyFlag(uint16_t& flags, const JSONObject* v, uint16_t bits) {
    // Without a usable member the flags keep their state; only an explicit true or false changes
    // them. `bits` may hold several bits, which are then set or cleared together.
    if (!isJSONFlag(v))
        return;
    if (v->asBool())
        flags |= bits;
    else
        flags &= static_cast<uint16_t>(~bits);
}

} // namespace

// Builds the whole tree in memory and hands it to the caller. Each inner object is filled before
// it is moved into its parent, because the local pointer is null after the move.
std::unique_ptr<JSONDict> PreflightProfile::toJSON() const {
    auto preflight = std::make_unique<JSONDict>();

    auto general = std::make_unique<JSONDict>();
    auto report = std::make_unique<JSONDict>();
    const double paper[2] = {paperWidth, paperHeight};
    report->insert(L"Format", std::make_unique<JSONArray>(paper, 2));
    // A unit other than 0 or 1 is written as an empty string, which readJSONGeneral takes as 0.
    report->insert(L"Resolution", jsonText(resolutionUnit == 0   ? L"dpi"
                                           : resolutionUnit == 1 ? L"lcm"
                                                                 : L""));
    // The order fixes the unit numbers: readJSONGeneral maps the same words back to 0 to 4, so
    // both places must change together.
    static const wchar_t* const lengths[] = {L"mm", L"cm", L"pt", L"inch", L"um"};
    report->insert(L"Length",
                   jsonText(lengthUnit >= 0 && lengthUnit <= 4 ? lengths[lengthUnit] : L""));
    // A fixed value, as are "Thumbnail", "Embed" and "Records" below. They do not come from the
    // profile, and readJSONGeneral does not look at them.
    report->insert(L"Language", jsonText(L"System"));
    report->insert(L"Folder", jsonBool(reportFlags & kFlagFolder));
    report->insert(L"Summary", jsonBool(reportFlags & kFlagsSummary));
    report->insert(L"SetName", jsonBool(reportFlags & kFlagSetName));
    report->insert(L"Separations", jsonBool(reportFlags & kFlagSeparations));
    report->insert(L"Colors", jsonBool(reportFlags & kFlagColors));
    report->insert(L"Fonts", jsonBool(reportFlags & kFlagFonts));
    report->insert(L"Halftone", jsonBool(reportFlags & kFlagHalftone));
    report->insert(L"InkCov", jsonBool(reportFlags & kFlagInkCov));
    // Held in hundredths: a stored 7250 is written as 72.5.
    report->insert(L"CovReso", jsonNumber(coverageResolution * 0.01));
    report->insert(L"Thumbnail", jsonBool(true));
    report->insert(L"Embed", jsonBool(false));
    general->insert(L"Report", std::move(report));
    general->insert(L"Details", jsonNumber(maxDetails));
    general->insert(L"Annots", jsonNumber(maxAnnots));
    general->insert(L"Records", jsonNumber(10));
    // Empty strings are left out, so reading such a file does not replace a description or name
    // already present.
    if (!description_.empty())
        general->insert(L"Description", std::make_unique<JSONString>(description_));
    if (!name_.empty())
        general->insert(L"Settings", std::make_unique<JSONString>(name_));
    preflight->insert(L"General", std::move(general));

    for (const SectionForm& s : sectionForms()) {
        auto section = std::make_unique<JSONDict>();
        for (const CheckForm& f : s.checks) {
            // The item is taken by the row's number, while the JSON follows the order of the rows.
            // Each check in the table is written, whatever its severity.
            const CheckItem& c = *item(s.group, f.index);
            auto check = std::make_unique<JSONDict>();
            // The range test guards the array access; a severity outside 0 to 4 is written as
            // "No".
            check->insert(
                L"Status",
                jsonText(c.severity >= 0 && c.severity <= 4 ? kSeverityWords[c.severity] : L"No"));
            if (f.fix)
                check->insert(
                    L"Fix",
                    jsonText(c.action >= 0 && c.action <= 4 ? kActionWords[c.action] : L"No"));
            writeMembers(*check, c, f.members);
            section->insert(f.key, std::move(check));
        }
        preflight->insert(s.name, std::move(section));
    }

    auto root = std::make_unique<JSONDict>();
    root->insert(L"Preflight", std::move(preflight));
    return root;
}

// Opens the file first and returns false before building anything if that fails. A later failure
// also returns false, but by then the file has been opened for output.
bool PreflightProfile::writeJSON(const FilePath& file) const {
    FileHandle out = file.open(false);
    if (!out)
        return false;
    const std::unique_ptr<JSONDict> root = toJSON();
    // An upper limit for the text and not its exact size; the real length is what write returns.
    // The buffer is one char larger than the limit passed on, so a bound of 1000 gives 1001 chars.
    const int64_t bound = root->getMaxTextLength();
    std::vector<char> buffer(static_cast<size_t>(bound) + 1);
    const int64_t n = root->write(buffer.data(), bound, JSONLayout::LineBreaks);
    if (n < 0)
        return false;
    const size_t written = std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out.get());
    // Closed by hand because buffered data may reach the disk only at this point, and a failure
    // then shows up just in the result of fclose. The count is compared afterwards, so the file is
    // closed after a short write too.
    const bool closed = std::fclose(out.release()) == 0;
    return closed && written == static_cast<size_t>(n);
}

// Returns false, with the profile untouched, when the file gives no text or the text yields no
// tree. True means that a tree was read, not that it held any known member.
bool PreflightProfile::readJSON(const FilePath& file) {
    size_t length = 0;
    // Declared before the parser and so destroyed after it, which keeps the characters available
    // for as long as the parser and its tree exist.
    const std::unique_ptr<char[]> text = file.readAll(length);
    if (!text || length == 0)
        return false;
    JSONParser parser(text.get(), length);
    if (!parser.root)
        return false;
    fromJSON(parser.root.get());
    return true;
}

void PreflightProfile::readJSONGeneral(const JSONObject* general) {
    // Without a "Report" object its members are looked up directly in "General", so a flat layout
    // is accepted as well. "Details", "Annots", "Description" and "Settings" are taken from
    // "General" in both cases.
    const JSONObject* report = general->get(L"Report");
    if (!report || !report->isDict())
        report = general;
    // Both entries must be numbers before either is assigned, so width and height change together
    // or not at all.
    if (const JSONObject* f = report->get(L"Format");
        f && f->isArray() && f->size() == 2 && f->at(0)->isNumber() && f->at(1)->isNumber()) {
        paperWidth = f->at(0)->asDouble();
        paperHeight = f->at(1)->asDouble();
    }
    if (const JSONObject* r = report->get(L"Resolution"); r && r->isString()) {
        const std::wstring w = r->asString();
        // The all-lowercase and all-capital spellings are known. Any other string selects 0, while
        // a missing member keeps the unit; "Length" below works the same way.
        resolutionUnit = w == L"lcm" || w == L"LCM" ? 1 : 0;
    }
    if (const JSONObject* l = report->get(L"Length"); l && l->isString()) {
        const std::wstring w = l->asString();
        lengthUnit = w == L"cm" || w == L"CM"       ? 1
                     : w == L"pt" || w == L"PT"     ? 2
                     : w == L"inch" || w == L"INCH" ? 3
                     : w == L"um" || w == L"UM"     ? 4
                                                    : 0;
    }
    applyFlag(reportFlags, report->get(L"Folder"), kFlagFolder);
    applyFlag(reportFlags, report->get(L"Summary"), kFlagsSummary);
    applyFlag(reportFlags, report->get(L"SetName"), kFlagSetName);
    applyFlag(reportFlags, report->get(L"Separations"), kFlagSeparations);
    applyFlag(reportFlags, report->get(L"Colors"), kFlagColors);
    applyFlag(reportFlags, report->get(L"Fonts"), kFlagFonts);
    applyFlag(reportFlags, report->get(L"Halftone"), kFlagHalftone);
    applyFlag(reportFlags, report->get(L"InkCov"), kFlagInkCov);
    if (const JSONObject* c = report->get(L"CovReso"); c && c->isNumber()) {
        // Adding 0.5 before cutting off the fraction rounds to the nearest hundredth: 72.5 becomes
        // 7250.5 and then 7250. The limits are applied before the cast because converting a double
        // outside the range of uint16_t is undefined.
        const double v = std::trunc(c->asDouble() * 100 + 0.5);
        coverageResolution = static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
    }
    if (const JSONObject* d = general->get(L"Details"); d && d->isNumber())
        maxDetails = static_cast<int32_t>(d->asInt());
    if (const JSONObject* a = general->get(L"Annots"); a && a->isNumber())
        maxAnnots = static_cast<int32_t>(a->asInt());
    // The isString test must come before the cast, which does no check of its own.
    if (const JSONObject* d = general->get(L"Description"); d && d->isString())
        description_ = static_cast<const JSONString*>(d)->text;
    if (const JSONObject* s = general->get(L"Settings"); s && s->isString())
        name_ = static_cast<const JSONString*>(s)->text;
}

// Merges the tree into the present profile: sections, checks and settings that the tree lacks keep
// their state. To read a file on its own, start from a profile in the wanted initial state.
void PreflightProfile::fromJSON(const JSONObject* root) {
    if (!root)
        return;
    // The outer "Preflight" object is optional; without it the sections are expected at the top
    // level.
    const JSONObject* preflight = root->get(L"Preflight");
    if (!preflight)
        preflight = root;
    if (const JSONObject* general = preflight->get(L"General"); general && general->isDict())
        readJSONGeneral(general);
    // Sections are applied in this order, whatever their order in the file. A name must be both
    // here and in sectionForms() to be read, whereas toJSON needs just the table.
    static const wchar_t* const order[] = {L"Document", L"PDFX",  L"Page",   L"Image",
                                           L"Font",     L"Color", L"Content"};
    for (const wchar_t* name : order) {
        const JSONObject* section = preflight->get(name);
        if (!section || !section->isDict())
            continue;
        for (const SectionForm& s : sectionForms()) {
            // Compares the characters, since the two names are separate literals whose addresses
            // need not be equal.
            if (std::wcscmp(s.name, name) != 0)
                continue;
            for (const CheckForm& f : s.checks) {
                const JSONObject* check = section->get(f.key);
                // Keys of the section that are not in the table are never looked up, and a check
                // that is no object is passed over, so neither stops the rest from being read.
                if (check && check->isDict())
                    readCheck(*check, *item(s.group, f.index), f);
            }
        }
    }
}
