/*
 * Loads a colour book from an XML file into one string and answers queries by plain text search
 * instead of building a document tree. The constructor splits that text at the first colour entry:
 * the head in front holds name, prefix, ID and process inks, the rest holds the colours. From the
 * head it derives the process table, the kind of book and the paper suffix, which later decide how
 * entries are read and matched. Colours come out through a cursor (firstColor, then nextColor), as
 * a whole table built on that cursor, or by a name search that leaves the cursor alone. Saving
 * writes the text back with the constructor's changes undone.
 */
#include "color/color_book_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <strings.h>

#include "base/c_locale.h"
#include "base/code_page.h"
#include "base/text_convert.h"

namespace {

using View = std::string_view;

// The value of name="..." in the scope: up to the next double quote (or the scope's end).
std::optional<View> attribute(View scope, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const size_t at = scope.find(key);
    if (at == View::npos)
        return std::nullopt;
    const size_t start = at + key.size();
    const size_t end = scope.find('"', start);
    return scope.substr(start, (end == View::npos ? scope.size() : end) - start);
}

// Blank-separated numbers of a value (C locale), at most max.
int numbers(View value, double* out, int max) {
    // The copy supplies the terminating zero that a view into the book text lacks. Slots of out
    // beyond the returned count keep the caller's values, so callers preset their defaults: "0.5
    // x" with max 4 writes one number and returns 1.
    std::string text(value);
    const char* p = text.c_str();
    int n = 0;
    while (n < max) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        const double v = strtodC(p, &end);
        // No progress means the text here is not a number; without this exit the loop would never
        // end.
        if (end == p)
            break;
        out[n++] = v;
        p = end;
    }
    return n;
}

bool startsWith(View text, View prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A value starting with "-" is missing; the iteration keeps one starting with "-0".
enum class MinusZero : bool { Missing, Kept };
// An empty value counts as present. "-1 -1 -1" is missing in both modes, while "-0.2 3 4" is
// missing with Missing and present with Kept. A lone "-" is missing too, and the size test keeps
// the second character from being read there.
bool missing(const std::optional<View>& v, MinusZero minusZero) {
    if (!v)
        return true;
    if (v->empty() || (*v)[0] != '-')
        return false;
    return !(minusZero == MinusZero::Kept && v->size() > 1 && (*v)[1] == '0');
}

std::string unescaped(View value) {
    std::string s(value);
    // The unescaping works in place and returns the new length, so the string is cut to it before
    // the next decoding step.
    s.resize(xmlUnescape(s.data(), s.size()));
    decodeControlPictures(s);
    return s;
}

// Names and attribute texts as written, or with their entities decoded (UTF-8 to ANSI).
enum class Entities : bool { Kept, Decoded };
std::string decodeName(View value, Entities entities) {
    return entities == Entities::Decoded ? utf8ToAnsi(unescaped(value)) : std::string(value);
}

int typeOf(const std::optional<View>& v) {
    if (!v)
        return kColorNormal;
    if (startsWith(*v, "Opaque")) {
        // The longer keyword has to be tested before plain Opaque is returned. One character of
        // any kind may separate the two words, so "OpaqueIgnore" and "Opaque Ignore" give the same
        // type.
        const View rest = v->substr(6);
        if (startsWith(rest, "Ignore") || (rest.size() > 1 && startsWith(rest.substr(1), "Ignore")))
            return kColorOpaqueIgnore;
        return kColorOpaque;
    }
    if (startsWith(*v, "Trans"))
        return kColorTransparent;
    if (startsWith(*v, "Die"))
        return kColorDieline;
    return kColorNormal;
}

// The code is first plus the position of the first word that the value starts with, so the order
// of the list is part of the result. For the rendering intents "Perceptual" gives 0 + 2 = 2; an
// absent or unknown value gives other, there 4.
int keyword(const std::optional<View>& v, std::initializer_list<const char*> words, int first,
            int other) {
    if (!v)
        return other;
    int code = first;
    for (const char* w : words) {
        if (startsWith(*v, w))
            return code;
        ++code;
    }
    return other;
}

// Type, overprint, intent and purpose (plain books), density, screening, calibration, alias.
void setAttributes(SColor& c, View entry, int kind, Entities decode) {
    // Opacity wins over ColorType when an entry has both; with neither, typeOf falls back to the
    // normal type.
    auto type = attribute(entry, "Opacity");
    if (!type)
        type = attribute(entry, "ColorType");
    c.setType(typeOf(type));
    const auto overprint = attribute(entry, "Overprint");
    // 2 stands for an absent or unrecognised setting, so it must stay distinct from the explicit 0
    // and 1.
    c.setOverprint(!overprint                            ? 2
                   : startsWith(*overprint, "Knockout")  ? 1
                   : startsWith(*overprint, "Overprint") ? 0
                                                         : 2);
    if (kind == ColorBookFile::kPlain) {
        c.setIntent(keyword(attribute(entry, "RI"),
                            {"Absolute", "Relative", "Perceptual", "Saturation"}, 0, 4));
        c.setPurpose(keyword(attribute(entry, "Purpose"),
                             {"Printing", "Coating", "Background", "Proof", "Tool", "Other"}, 1,
                             0));
    }
    // The preset 0 survives an absent or unreadable Density, so these cases and a written 0 all
    // end as -1 below.
    double density = 0;
    if (auto d = attribute(entry, "Density"))
        numbers(*d, &density, 1);
    c.setNeutralDensity(density == 0 ? -1 : density);
    if (auto s = attribute(entry, "Screening"))
        c.setScreening(decodeName(*s, decode).c_str());
    if (auto s = attribute(entry, "CalibrationColor"))
        c.setCalibration(decodeName(*s, decode).c_str());
    if (auto s = attribute(entry, "Alias"))
        c.setAlias(decodeName(*s, decode).c_str());
}

// Handed over with each Lab triple that is set as a colour's main value, for process inks and book
// entries alike, so that all of them refer to the same white.
const double kBookWhite[3] = {0.9642, 1.0, 0.8249};

} // namespace

// Status is 1 when there is no path or the file cannot be opened, 3 when the text holds no colour
// table, 4 for a book without colours and 0 otherwise. Status 4 is still a usable object: head
// queries and save work on it.
ColorBookFile::ColorBookFile(const char* path, int* status) {
    *status = 1;
    if (!path)
        return;
    std::string name = path;
    FILE* f = fopen(name.c_str(), "rb");
    const bool xml = name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".xml") == 0;
    // The path may be given without its extension: "books/solid" is tried as it stands and then as
    // "books/solid.xml". The name that did open is kept in path_, from which the fallback book
    // name is made.
    if (!f && !xml) {
        name += ".xml";
        f = fopen(name.c_str(), "rb");
    }
    if (!f)
        return;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text_.append(buf, n);
    fclose(f);
    path_ = name;
    // The added '>' guarantees that a search for the end of a tag succeeds even in a truncated
    // file. entries() and the searches leave out the final zero, and save drops both bytes.
    text_ += '>';
    text_ += '\0';
    // The view has to be taken after the last append, because growing the string may move its
    // buffer. Later changes to the text overwrite single characters in place.
    const std::string_view all(text_);
    size_t table = all.find("<ColorTable");
    if (table == View::npos)
        table = all.find("<ColorBook");
    if (table == View::npos) {
        *status = 3;
        text_.clear();
        return;
    }
    // "<ColorTable" is 11 characters long; starting behind it keeps the table's own tag, which
    // also begins with "<Color", from being taken for the first entry.
    size_t first = all.find("<Color", table + 11);
    *status = 0;
    if (first == View::npos) {
        // A book without colours keeps its head (name, ID, change count): a master-data
        // server holds such books, and they are listed, compared and written back.
        *status = 4;
        // This is the index of the added zero, so entries() becomes empty and the marker below
        // overwrites the added '>' instead of a character of the file.
        first = text_.size() - 1;
    }
    firstEntry_ = first;
    // The character has to be saved before it is overwritten, since save puts it back from here.
    beforeFirst_ = text_[first - 1];
    text_[first - 1] = '\0'; // head searches end here

    if (auto p = attribute(head(), "Prefix")) {
        // Cutting at '>' keeps a prefix with no closing quote from running on into the following
        // markup.
        const size_t end = p->find('>');
        prefix_ = std::string(p->substr(0, end));
        // The bare brand words get a blank because the prefix is joined directly to the entry
        // names: "PANTONE" and "123 C" must give "PANTONE 123 C".
        if (prefix_ == "PANTONE" || prefix_ == "HKS")
            prefix_ += ' ';
        if (startsWith(prefix_, "PANTONE"))
            kind_ = kPantone;
        else if (startsWith(prefix_, "HKS"))
            kind_ = kHKS;
    }
    readProcessColors();
    setupNames();
}

ColorBookFile::~ColorBookFile() = default;

std::string_view ColorBookFile::head() const {
    return firstEntry_ > 0 ? View(text_).substr(0, firstEntry_ - 1) : View();
}

std::string_view ColorBookFile::entries() const {
    return firstEntry_ > 0 ? View(text_).substr(firstEntry_, text_.size() - 1 - firstEntry_)
                           : View();
}

// Tries three descriptions in order and takes the first that applies: the Hexachrome keyword, the
// numbered DeviceNName attributes, then the SeparationSpec elements of a DeviceNSpace. If none is
// there, process_ stays null and DeviceN values of the entries are ignored.
void ColorBookFile::readProcessColors() {
    process_.reset();
    const View h = head();
    if (h.find("\"Hexachrome\"") != View::npos) {
        process_ = std::make_unique<SColTable>(20);
        process_->addProcessColorsOG();
        return;
    }
    // Numbering starts at 1 and ends at the first gap, so names 1, 2 and 4 give two inks.
    for (int n = 1;; ++n) {
        auto name = attribute(h, ("DeviceNName" + std::to_string(n)).c_str());
        if (!name)
            break;
        if (!process_)
            process_ = std::make_unique<SColTable>(20);
        auto ink = std::make_unique<SColor>();
        ink->setName(std::string(name->substr(0, 127)).c_str());
        if (auto cmyk = attribute(h, ("DeviceNCMYK" + std::to_string(n)).c_str())) {
            double v[4] = {1, 0, 1, 0};
            numbers(*cmyk, v, 4);
            ink->setCMYK(v);
        }
        process_->add(std::move(ink));
    }
    if (process_)
        return;
    const size_t space = h.find("<DeviceNSpace");
    if (space == View::npos)
        return;
    process_ = std::make_unique<SColTable>(20);
    for (size_t at = h.find("<SeparationSpec", space); at != View::npos;
         at = h.find("<SeparationSpec", at + 1)) {
        const size_t close = h.find('>', at);
        // Values are taken from this tag alone, so that an ink without CMYK or Lab does not pick
        // up those of the next one.
        const View element = h.substr(at, close == View::npos ? View::npos : close - at);
        auto ink = std::make_unique<SColor>();
        if (auto cmyk = attribute(element, "CMYK")) {
            double v[4] = {0, 0, 0, 0};
            numbers(*cmyk, v, 4);
            ink->setCMYK(v);
        } else if (auto lab = attribute(element, "Lab")) {
            double v[3] = {0, 0, 0};
            numbers(*lab, v, 3);
            ink->setLab(v, kBookWhite);
        }
        // Unlike the values, the name is searched from the tag to the end of the head, so it may
        // stand behind the tag's '>'. If no name follows, the ink is numbered by position: with
        // two inks already added it becomes "Unknown3".
        if (auto name = attribute(h.substr(at), "Name"))
            ink->setName(std::string(name->substr(0, 127)).c_str());
        else
            ink->setName(("Unknown" + std::to_string(process_->getCount() + 1)).c_str());
        process_->add(std::move(ink));
    }
}

// Fills in the fallback name, the kind and the paper suffix. fileName_ has to be ready before
// getName is called, because getName returns it when the head has no name.
void ColorBookFile::setupNames() {
    suffix_.clear();
    fileName_ = path_;
    if (const size_t slash = fileName_.rfind('/'); slash != std::string::npos)
        fileName_.erase(0, slash + 1);
    if (fileName_.size() > 4 && strcasecmp(fileName_.c_str() + fileName_.size() - 4, ".xml") == 0)
        fileName_.resize(fileName_.size() - 4);
    const std::string name = getName();
    // The first phrase found wins, so longer phrases must stay above those they contain: "solid to
    // process coated EURO" also contains the phrases for PC and C, but has to give EC. The leading
    // blank keeps " coated" from matching inside "uncoated".
    static const struct {
        const char* phrase;
        const char* suffix;
    } pantone[] = {
        {" color bridge coated EURO", "EC"},
        {" color bridge ctd EURO", "EC"},
        {" solid to process coated EURO", "EC"},
        {" solid to proc ctd EURO", "EC"},
        {" color bridge coated", "PC"},
        {" solid to process coated", "PC"},
        {" solid to proc ctd SWOP", "PC"},
        {" color bridge uncoated", "UP"},
        {" solid in hexachrome coated", "HC"},
        {" solid in hexachrome ctd", "HC"},
        {" coated", "C"},
        {" uncoated", "U"},
        {" matte", "M"},
    };
    auto pantoneSuffix = [&] {
        for (const auto& p : pantone)
            if (name.find(p.phrase) != std::string::npos) {
                suffix_ = p.suffix;
                return;
            }
    };
    auto hksSuffix = [&] {
        // Takes the single letter after the dash: "HKS-K" gives "K". Names of any other length
        // leave the suffix empty.
        if (name.size() == 5 && startsWith(name, "HKS-"))
            suffix_ = name.substr(4, 1);
    };
    // The book's name overrules the kind found from the prefix. The prefix's kind counts when the
    // name mentions neither brand, and the suffix is then still looked up in the name.
    if (name.find("PANTONE") != std::string::npos || name.find("Pantone") != std::string::npos) {
        kind_ = kPantone;
        pantoneSuffix();
    } else if (name.find("HKS") != std::string::npos || name.find("Hks") != std::string::npos) {
        kind_ = kHKS;
        hksSuffix();
    } else if (kind_ == kPantone) {
        pantoneSuffix();
    } else if (kind_ == kHKS) {
        hksSuffix();
    }
}

std::string ColorBookFile::getName() const {
    if (auto n = attribute(head(), "Name"); n && !n->empty())
        return utf8ToAnsi(unescaped(*n));
    return fileName_;
}

// Differs from getName in three ways: the text stays UTF-8, it is cut to 255 bytes, and there is
// no fallback to the file name, so a nameless book returns false.
bool ColorBookFile::getNameText(std::string& out) const {
    out.clear();
    if (auto n = attribute(head(), "Name"))
        out = unescaped(*n).substr(0, 255);
    return !out.empty();
}

int ColorBookFile::getChangeCount() const {
    double v = 0;
    if (auto c = attribute(head(), "ChangeCount"))
        numbers(*c, &v, 1);
    return int(v);
}

bool ColorBookFile::getID(std::string& out) const {
    out.clear();
    if (auto id = attribute(head(), "ID"))
        for (char c : id->substr(0, 61)) {
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and would end the ID like a control character.
            if (static_cast<unsigned char>(c) < 0x20)
                break;
            out += c;
        }
    return !out.empty();
}

bool ColorBookFile::hasCustomerList() const {
    return attribute(head(), "CustomerList").has_value();
}

bool ColorBookFile::hasCustomer(const char* customer) const {
    if (!customer || !*customer)
        return false;
    // The list with its quotes: a hit needs a blank or a quote on either side.
    const View h = head();
    const size_t at = h.find("CustomerList=\"");
    if (at == View::npos)
        return false;
    // 13 is the offset of the opening quote, not of the text behind it, so the list begins with a
    // quote that can serve as the left boundary of the first customer.
    const size_t start = at + 13, end = h.find('"', start + 1);
    const View list = h.substr(start, (end == View::npos ? h.size() : end + 1) - start);
    const size_t len = strlen(customer);
    // A hit inside a longer word does not end the search: in "party art" the customer "art" is
    // first found within "party", rejected for its neighbours, and then accepted as the second
    // word.
    for (size_t p = list.find(customer); p != View::npos; p = list.find(customer, p + 1)) {
        const char before = p > 0 ? list[p - 1] : '"';
        const char after = p + len < list.size() ? list[p + len] : '"';
        if ((before == ' ' || before == '"') && (after == ' ' || after == '"'))
            return true;
    }
    return false;
}

// Names and order must both match, and exactly six inks are required.
bool ColorBookFile::isHexachromeBook() const {
    static const char* const names[6] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    if (!process_ || process_->getCount() != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!process_->at(i)->hasName(names[i]))
            return false;
    return true;
}

// Counts tags, including entries without a name, so the result can be higher than the number of
// colours the iteration delivers.
int ColorBookFile::colorCount() const {
    int n = 0;
    const View e = entries();
    for (size_t at = e.find("<Color"); at != View::npos; at = e.find("<Color", at + 6))
        ++n;
    return n;
}

bool ColorBookFile::hasLabValues() const {
    return entries().find("Lab=\"") != View::npos;
}

bool ColorBookFile::hasDeviceValues() const {
    return (process_ && entries().find("DeviceN=\"") != View::npos) ||
           entries().find("CMYK=\"") != View::npos;
}

// The returned colour belongs to this object and is replaced by the next call of firstColor or
// nextColor; clone it to keep it. makeTable uses the same cursor, so calling it during an
// iteration moves the position.
const SColor* ColorBookFile::firstColor(Reading reading) {
    cursor_ = firstEntry_;
    return nextColor(reading);
}

const SColor* ColorBookFile::nextColor(Reading reading) {
    const bool preferLab = reading.preferLab;
    const Entities decodeNames = reading.decodeNames ? Entities::Decoded : Entities::Kept;
    const View all = View(text_).substr(0, text_.empty() ? 0 : text_.size() - 1);
    if (firstEntry_ == 0 || cursor_ < firstEntry_ || cursor_ >= all.size() ||
        all.compare(cursor_, 6, "<Color") != 0) {
        current_.reset();
        return nullptr;
    }
    // The entry reaches up to the next "<Color", so attributes of nested elements are found as
    // well. findColor looks only inside the tag that carries the name.
    const size_t next = all.find("<Color", cursor_ + 6);
    const View entry = all.substr(cursor_, (next == View::npos ? all.size() : next) - cursor_);
    // The cursor moves on before anything can fail, so it already points to the following entry
    // when a nameless one returns null.
    cursor_ = next == View::npos ? all.size() : next;

    const auto lab = attribute(entry, "Lab"), cmyk = attribute(entry, "CMYK");
    const auto rgb = attribute(entry, "RGB");
    const auto devN = process_ ? attribute(entry, "DeviceN") : std::nullopt;
    enum Source { kNone, kLab, kCMYK, kRGB, kDevN } source = kNone;
    if (preferLab && lab)
        source = kLab;
    else if (devN)
        source = kDevN;
    else if (cmyk)
        source = kCMYK;
    else if (lab)
        source = kLab;
    else if (rgb)
        source = kRGB;
    const auto usable = [](const std::optional<View>& v) { return !missing(v, MinusZero::Kept); };
    const bool dropped = (source == kLab && !usable(lab)) || (source == kCMYK && !usable(cmyk)) ||
                         (source == kDevN && !usable(devN));
    // If the chosen value is marked missing, the choice is made again in a different order, with
    // RGB ahead of DeviceN and Lab. An entry with CMYK="-1 -1 -1 -1", an RGB and a Lab value is
    // thus read as RGB, although Lab ranks above RGB in the first choice.
    if (dropped) {
        source = usable(cmyk)   ? kCMYK
                 : rgb          ? kRGB
                 : usable(devN) ? kDevN
                 : usable(lab)  ? kLab
                                : kNone;
    }

    const auto name = attribute(entry, "Name");
    // Null is also what marks the end of the book, so a loop like the one in makeTable stops at an
    // entry without a name.
    if (!name) {
        current_.reset();
        return nullptr;
    }
    current_ = std::make_unique<SColor>();
    current_->setName((prefix_ + decodeName(*name, decodeNames)).c_str());
    const double none[3] = {-1000, -1000, -1000};
    current_->setLabValue(none);
    double v[SColor::kMaxComponents] = {};
    switch (source) {
    case kCMYK:
        numbers(*cmyk, v, 4);
        current_->setCMYK(v);
        break;
    case kDevN:
        numbers(*devN, v, process_->getCount());
        current_->setDevN(v, process_.get());
        break;
    case kRGB:
        numbers(*rgb, v, 3);
        current_->setRGB(v);
        break;
    case kLab:
        numbers(*lab, v, 3);
        current_->setLab(v, kBookWhite);
        break;
    case kNone:
        break;
    }
    // A device colour also carries the book's Lab value as an addition. The test is stricter than
    // for a main value: a leading "-0" is refused, and all three numbers must be there, so "62.5
    // 10" is left out.
    if ((source == kCMYK || source == kDevN) && lab && !missing(lab, MinusZero::Missing)) {
        double l[3] = {-1, 0, 0};
        if (numbers(*lab, l, 3) == 3 && l[0] >= 0)
            current_->setLabValue(l);
    }
    setAttributes(*current_, entry, kind_, decodeNames);
    return current_.get();
}

std::unique_ptr<SColTable> ColorBookFile::makeTable(Reading reading) {
    auto table = std::make_unique<SColTable>(colorCount() + 10);
    if (process_) {
        // The book's own inks come first; a plain book without any gets the standard process
        // colours, while a PANTONE or HKS book without inks gets no process table.
        table->setProcessTable(process_.get());
    } else if (kind_ == kPlain) {
        SColTable cmyk(4);
        cmyk.addProcessColors();
        table->setProcessTable(&cmyk);
    }
    // Cloning is required because the next step of the iteration destroys the colour c points to.
    for (const SColor* c = firstColor(reading); c; c = nextColor(reading))
        table->add(c->clone());
    return table;
}

// Returns a new colour owned by the caller, or null if the name does not fit the book, is not
// found, or its entry has no usable values. The name must include the book's prefix, and the
// prefix and brand checks are case-sensitive even if nameCase is not.
std::unique_ptr<SColor> ColorBookFile::findColor(const char* searched, LabValues labValues,
                                                 PaperSuffix suffix, NameCase nameCase) const {
    const bool preferLab = labValues == LabValues::First,
               caseSensitive = nameCase == NameCase::Matched;
    bool tolerant = suffix == PaperSuffix::Tolerated;
    if (!searched || !*searched || firstEntry_ == 0)
        return nullptr;
    std::string name = searched;
    if (!prefix_.empty()) {
        if (name.size() <= prefix_.size() || !startsWith(name, prefix_))
            return nullptr;
    } else if (kind_ == kPantone && (name.size() < 8 || !startsWith(name, "PANTONE "))) {
        return nullptr;
    } else if (kind_ == kHKS && (name.size() < 4 || !startsWith(name, "HKS"))) {
        return nullptr;
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const size_t len = name.size();
    if (!tolerant) {
        // In a strict search a name with another paper suffix is refused without reading the
        // entries: in a book with suffix "C", "PANTONE 123 U" ends here.
        if (!suffix_.empty() && suffix_.size() < len &&
            name.compare(len - suffix_.size(), suffix_.size(), suffix_) != 0)
            return nullptr;
    } else if (len >= 5 && !isDigit(name[len - 1])) {
        if (name[len - 2] == ' ')
            name.resize(len - 1);
        else if (name[len - 3] == ' ' && !isDigit(name[len - 2]))
            name.resize(len - 2);
        else if (name[len - 4] == ' ' && !isDigit(name[len - 3]))
            name.resize(len - 3);
        else
            tolerant = false;
    } else if (len < 5) {
        tolerant = false;
    }
    const View all = View(text_).substr(0, text_.size() - 1);
    const View marker = "Name=\"";
    size_t hit = View::npos, valueEnd = 0;
    // The first entry named by the key, or continuing it by up to three characters when
    // tolerant. The book stores names escaped for XML: as we write them, or with a tab or line
    // break as it stands (books of other writers).
    auto searchKey = [&](const std::string& key, bool loose) {
        // The key can be empty when nothing but a suffix followed the prefix; it would match the
        // start of every name.
        if (key.size() > 121 || key.empty())
            return false;
        // Starting at the first entry keeps the book's own name in the head from being found.
        for (size_t at = all.find(marker, firstEntry_); at != View::npos;
             at = all.find(marker, at + marker.size())) {
            const size_t start = at + marker.size();
            if (start + key.size() > all.size())
                break;
            const bool same = caseSensitive
                                  ? all.compare(start, key.size(), key) == 0
                                  : strncasecmp(all.data() + start, key.c_str(), key.size()) == 0;
            if (!same)
                continue;
            const size_t end = all.find('"', start + key.size());
            if (end == View::npos)
                break;
            // Counts what the stored name has beyond the key. For the key "PANTONE 123 " the entry
            // "PANTONE 123 C" has 1 extra character and is accepted when loose, while 4 or more
            // are refused.
            const size_t extra = end - (start + key.size());
            if (extra == 0 || (loose && extra <= 3)) {
                hit = at;
                valueEnd = end;
                return true;
            }
        }
        return false;
    };
    auto search = [&](const std::string& unescapedKey, bool loose) {
        const std::string ours = xmlEscapeName(unescapedKey), plain = xmlEscape(unescapedKey);
        return searchKey(ours, loose) || (plain != ours && searchKey(plain, loose));
    };
    // A tolerant search still takes the entry of exactly that name when the book has one,
    // rather than the first variant with another paper suffix.
    const std::string exact = std::string(searched).substr(prefix_.size());
    const bool found = (tolerant && exact.size() <= 121 && search(exact, false)) ||
                       search(name.substr(prefix_.size()), tolerant);
    if (!found)
        return nullptr;
    const size_t valueStart = hit + marker.size();
    const std::string bookName =
        prefix_ +
        decodeName(all.substr(valueStart, valueEnd - valueStart), Entities::Decoded).substr(0, 121);
    // Goes back from the name to the start of its tag, because the values may stand before the
    // name as well as after it.
    const size_t open = all.rfind('<', hit);
    const size_t close = all.find('>', hit);
    const View entry = all.substr(open, close - open);

    const auto lab = attribute(entry, "Lab"), cmyk = attribute(entry, "CMYK");
    const auto rgb = attribute(entry, "RGB");
    const auto devN = process_ ? attribute(entry, "DeviceN") : std::nullopt;
    auto present = [](const std::optional<View>& v) { return !missing(v, MinusZero::Missing); };
    // The negative first number means that no Lab value was set aside; it is tested before the
    // value is added to a device colour below.
    double aside[3] = {-1, 0, 0};
    auto color = std::make_unique<SColor>();
    color->setName(searched);
    double v[SColor::kMaxComponents] = {};
    bool valuesFound = true;
    if (preferLab && present(lab)) {
        numbers(*lab, v, 3);
        color->setLab(v, kBookWhite);
    } else {
        // Here Lab comes before RGB when no device value is present, and each value must pass the
        // strict test that also refuses "-0".
        if (!preferLab && present(lab))
            numbers(*lab, aside, 3);
        if (present(devN)) {
            numbers(*devN, v, process_->getCount());
            color->setDevN(v, process_.get());
        } else if (present(cmyk)) {
            numbers(*cmyk, v, 4);
            color->setCMYK(v);
        } else if (!preferLab && present(lab)) {
            numbers(*lab, v, 3);
            color->setLab(v, kBookWhite);
        } else if (rgb && present(rgb)) {
            numbers(*rgb, v, 3);
            color->setRGB(v);
        } else {
            valuesFound = false;
        }
        if (valuesFound && !color->IsLab() && aside[0] >= 0)
            color->setLabValue(aside);
    }
    if (!valuesFound)
        return nullptr;
    // The colour keeps the name that was asked for, and the alias tells which entry supplied it:
    // "PANTONE 123 U" answered from "PANTONE 123 C" gets the latter as alias. setAttributes runs
    // afterwards, so an Alias written in the entry is set last.
    if (bookName != searched)
        color->setAlias(bookName.c_str());
    setAttributes(*color, entry, kind_, Entities::Decoded);
    color->setTableName(getName().c_str());
    return color;
}

bool ColorBookFile::save(const char* path) const {
    if (!path || text_.size() < 2)
        return false;
    // The file as read: the head's end marker gets its character back, and the two bytes the
    // reader appended stay out.
    std::string out = text_.substr(0, text_.size() - 2);
    // In a book without colours the marker sits on the added '>', which is already cut off, so
    // there is nothing to restore and the bound check skips it.
    if (firstEntry_ > 0 && firstEntry_ - 1 < out.size())
        out[firstEntry_ - 1] = beforeFirst_;
    // Must follow the restoring above, or the head's end marker would be turned into a blank
    // instead of its own character.
    for (char& c : out)
        if (c == '\0')
            c = ' ';
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered data may not reach the disk until then.
    return fclose(f) == 0 && ok;
}
