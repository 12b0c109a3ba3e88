/*
 * Moves optimisation settings between the fields of OptimizePara and JSON, as text or as a file.
 * Tables of member pointers pair JSON keys with fields, and writing and reading loop over the same
 * rows, so the two directions stay in step. Reading works on top of the present values: a missing
 * key leaves its field alone, and numbers are held to bounds. Text that does not parse is turned
 * down before a field is touched.
 */
#include "pdf/doc/optimize_para.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/file_path.h"
#include "base/file_replace.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "base/text_convert.h"
#include "color/cmm_para.h"

namespace {

// The index is the mode number stored in the fields, so the order is fixed; resampleModeName and
// resampleModeFromName both rely on it.
const char* const kModeNames[] = {"None",   "Automatic", "Nearest",  "Box",
                                  "Linear", "Bicubic",   "Gaussian", "Bessel"};
const char* const kOptimizeBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
// Indexed by the filter number when writing. Reading goes through imageFilterFromName instead, so
// a changed name has to be known there too.
const char* const kFilterNames[] = {"Auto", "Zip", "Jpg", "None", "Fax", "Jpx"};

std::wstring wide(const char* s) {
    return utf8ToWide(s);
}

std::unique_ptr<JSONObject> text(const char* s) {
    return std::make_unique<JSONString>(std::string_view(s), false);
}

// The parent takes ownership; the raw pointer is fetched before the move and is good only while
// the parent keeps the entry.
JSONDict* group(JSONDict& parent, const char* key) {
    auto d = std::make_unique<JSONDict>();
    JSONDict* raw = d.get();
    parent.insert(wide(key).c_str(), std::move(d));
    return raw;
}

void put(JSONDict& d, const char* key, bool v) {
    d.insert(wide(key).c_str(), std::make_unique<JSONBoolean>(v));
}

void put(JSONDict& d, const char* key, double v) {
    d.insert(wide(key).c_str(), std::make_unique<JSONNumber>(v));
}

// Needed beside the bool overload: without it a string literal would convert to bool and be stored
// as true.
void put(JSONDict& d, const char* key, const char* v) {
    d.insert(wide(key).c_str(), text(v));
}

// Answers null for a null or non-dictionary parent, so lookups can be nested and a missing group
// simply reads as missing keys.
const JSONObject* member(const JSONObject* dict, const char* key) {
    if (!dict || !dict->isDict())
        return nullptr;
    return dict->get(wide(key).c_str());
}

// Values of another JSON type go through the model's accessors: a number as a flag is true when
// not zero, a boolean as a number is 0 or 1.
void read(const JSONObject* g, const char* key, bool& field) {
    if (const JSONObject* v = member(g, key))
        field = v->asBool();
}

// Set files are shared: a number read is held to what the pages accept, and one that is not
// finite keeps the field. True when the key was present with a finite number.
bool readBounded(const JSONObject* g, const char* key, double& field, double least,
                 double most) {
    const JSONObject* v = member(g, key);
    if (!v)
        return false;
    const double x = v->asDouble();
    if (!std::isfinite(x))
        return false;
    field = std::clamp(x, least, most);
    return true;
}

// Rounded to the nearest integer, halves away from zero (89.5 reads as 90).
void readBounded(const JSONObject* g, const char* key, int32_t& field, int32_t least,
                 int32_t most) {
    // The double copy selects the overload above and carries the old value. Clamping comes before
    // rounding, and since both bounds are whole numbers the rounded result cannot leave them.
    double x = field;
    if (readBounded(g, key, x, least, most))
        field = int32_t(std::round(x));
}

// The bounds of the images page: targets 8 to 2400 pixels per inch, a threshold from its
// target to ten times it (at most 10000), a JPEG quality of 1 to 100.
constexpr double kTargetLeast = 8, kTargetMost = 2400, kThresholdMost = 10000;
constexpr int32_t kQualityLeast = 1, kQualityMost = 100;

// A value that is no string gives a name no code has.
bool readName(const JSONObject* g, const char* key, std::string& out) {
    const JSONObject* v = member(g, key);
    if (!v)
        return false;
    out = v->isString() ? wideToUtf8(v->asString()) : std::string();
    return true;
}

// One row per image class, which lets a single loop write or read all three although their fields
// have different names.
struct ImageGroup {
    const char* name;
    double OptimizePara::*reso;
    int32_t OptimizePara::*mode;
    double OptimizePara::*thresh;
    int32_t OptimizePara::*filter;
    int32_t OptimizePara::*quality; // none for bitmaps
    bool OptimizePara::*resample;
    bool OptimizePara::*refilter;
};

const ImageGroup kImageGroups[] = {
    {"ColorIma", &OptimizePara::colorReso, &OptimizePara::colorMode, &OptimizePara::colorThresh,
     &OptimizePara::colorFilter, &OptimizePara::colorQuality, &OptimizePara::colorResample,
     &OptimizePara::colorRefilter},
    {"GrayIma", &OptimizePara::grayReso, &OptimizePara::grayMode, &OptimizePara::grayThresh,
     &OptimizePara::grayFilter, &OptimizePara::grayQuality, &OptimizePara::grayResample,
     &OptimizePara::grayRefilter},
    {"Bitmap", &OptimizePara::bitmapReso, &OptimizePara::bitmapMode, &OptimizePara::bitmapThresh,
     &OptimizePara::bitmapFilter, nullptr, &OptimizePara::bitmapResample,
     &OptimizePara::bitmapRefilter},
};

struct Flag {
    const char* group;
    const char* key;
    bool OptimizePara::*field;
};

// A row here is enough to have a flag written and read. clearFlags keeps its own list, so a new
// flag that switches a step on has to be added there as well.
const Flag kFlags[] = {
    {"Document", "OutputIntent", &OptimizePara::removeOutputIntent},
    {"Document", "AlternateImages", &OptimizePara::removeAlternateImages},
    {"Document", "Thumbnails", &OptimizePara::removeThumbnails},
    {"Document", "TovanexComments", &OptimizePara::removeTovanexComments},
    {"Document", "ThirdPartyComments", &OptimizePara::removeThirdPartyComments},
    {"Document", "PrivateData", &OptimizePara::removePrivateData},
    {"Content", "Invisible", &OptimizePara::removeInvisible},
    {"Content", "Outside", &OptimizePara::removeOutside},
    {"Content", "Clip", &OptimizePara::clipObjects},
    {"Text", "Type1", &OptimizePara::textType1},
    {"Text", "TrueType", &OptimizePara::textTrueType},
    {"Text", "OpenType", &OptimizePara::textOpenType},
    {"Shrink", "On", &OptimizePara::shrinkOn},
    {"Convert", "On", &OptimizePara::convertOn},
};

// The text and graphics page's numbers with the widest range its entries take (lengths in
// points, the resolution in pixels per inch).
struct Number {
    const char* group;
    const char* key;
    double OptimizePara::*field;
    double least, most;
};

// Out-of-range numbers are moved to the nearer bound, not refused: a Shrink Width of 5 reads as 1,
// a Convert Reso of 2 as 8.
const Number kNumbers[] = {
    {"Shrink", "Width", &OptimizePara::shrinkWidth, 0.1, 1},
    {"Shrink", "Density", &OptimizePara::shrinkDensity, 0.001, 10},
    {"Convert", "Reso", &OptimizePara::convertReso, 8, 9999},
    {"Convert", "Density", &OptimizePara::convertDensity, 0, 10},
    {"Convert", "Size", &OptimizePara::convertSize, 3, 1440},
};

// Every group named in the tables above must appear here, because toJSON creates the groups from
// this list and then uses them without a null test.
const char* const kGroups[] = {"Bitmap",   "ColorIma", "Content", "Convert",
                               "Document", "GrayIma",  "Shrink",  "Text"};

} // namespace

const char* resampleModeName(int32_t mode) {
    return mode >= 1 && mode <= 7 ? kModeNames[mode] : "None";
}

// The search starts at 1 because "None" and unknown names both end in 0, resampling off.
int32_t resampleModeFromName(const std::string& name) {
    for (int32_t i = 1; i <= 7; ++i)
        if (name == kModeNames[i])
            return i;
    return 0;
}

const char* pageBoxName(int32_t box) {
    return box >= 0 && box <= 4 ? kOptimizeBoxNames[box] : "";
}

// An unknown name gives 0, the same answer as "MediaBox", so callers cannot tell the two apart.
int32_t pageBoxFromName(const std::string& name) {
    for (int32_t i = 1; i <= 4; ++i)
        if (name == kOptimizeBoxNames[i])
            return i;
    return 0;
}

// The groups are created first, all inside one "Optimize" dictionary, and then filled from the
// tables.
std::unique_ptr<JSONDict> OptimizePara::toJSON() const {
    auto root = std::make_unique<JSONDict>();
    JSONDict* opt = group(*root, "Optimize");
    for (const char* g : kGroups)
        group(*opt, g);
    auto at = [opt](const char* g) { return static_cast<JSONDict*>(opt->get(wide(g).c_str())); };
    for (const ImageGroup& g : kImageGroups) {
        JSONDict& d = *at(g.name);
        // A filter number outside 1..5 is written as "Auto", which also keeps the index inside the
        // name table.
        const int32_t filter = this->*g.filter;
        put(d, "Filter", kFilterNames[filter >= 1 && filter <= 5 ? filter : 0]);
        put(d, "Mode", resampleModeName(this->*g.mode));
        // Bitmaps have no quality field, so their group gets no such key. The cast to double is
        // required: an integer would fit the bool and the double overload of put equally well and
        // not compile.
        if (g.quality)
            put(d, "Quality", double(this->*g.quality));
        put(d, "Refilter", this->*g.refilter);
        put(d, "Resample", this->*g.resample);
        put(d, "Reso", this->*g.reso);
        put(d, "Thresh", this->*g.thresh);
    }
    for (const Flag& f : kFlags)
        put(*at(f.group), f.key, this->*f.field);
    for (const Number& n : kNumbers)
        put(*at(n.group), n.key, this->*n.field);
    put(*at("Content"), "OutBox", pageBoxName(outBox));
    put(*at("Content"), "ClipBox", pageBoxName(clipBox));
    return root;
}

void OptimizePara::fromJSON(const JSONObject* json) {
    if (!json)
        return;
    // Accepts both the wrapped form that toJSON writes and a dictionary that holds the groups
    // directly.
    const JSONObject* opt = member(json, "Optimize");
    if (!opt || !opt->isDict())
        opt = json;
    std::string name;
    for (const ImageGroup& g : kImageGroups) {
        const JSONObject* d = member(opt, g.name);
        if (readName(d, "Filter", name))
            this->*g.filter = imageFilterFromName(name.c_str());
        if (readName(d, "Mode", name))
            this->*g.mode = resampleModeFromName(name);
        if (g.quality)
            readBounded(d, "Quality", this->*g.quality, kQualityLeast, kQualityMost);
        read(d, "Refilter", this->*g.refilter);
        read(d, "Resample", this->*g.resample);
        readBounded(d, "Reso", this->*g.reso, kTargetLeast, kTargetMost);
        // Taken after Reso has been read, since the threshold's bounds depend on the target now in
        // force. A target of 150 allows 150 to 1500; one of 1200 allows 1200 to 10000, as ten
        // times the target would pass the cap.
        const double target = this->*g.reso;
        readBounded(d, "Thresh", this->*g.thresh, target, std::min(10 * target, kThresholdMost));
    }
    for (const Flag& f : kFlags)
        read(member(opt, f.group), f.key, this->*f.field);
    for (const Number& n : kNumbers)
        readBounded(member(opt, n.group), n.key, this->*n.field, n.least, n.most);
    if (readName(member(opt, "Content"), "OutBox", name))
        outBox = pageBoxFromName(name);
    if (readName(member(opt, "Content"), "ClipBox", name))
        clipBox = pageBoxFromName(name);
}

// On a parse error the fields stay as they were and the answer is false.
bool OptimizePara::parseText(const char* text, size_t length) {
    JSONParser parser(text, length);
    if (!parser.ok())
        return false;
    fromJSON(parser.root.get());
    return true;
}

// The buffer is sized from the model's own upper limit plus a small reserve, and the string is cut
// to the length write reports. A result of zero or less gives an empty string, which writeFile
// takes as failure.
std::string OptimizePara::toText() const {
    const std::unique_ptr<JSONDict> json = toJSON();
    std::vector<char> buffer(size_t(json->getMaxTextLength()) + 16);
    const int64_t n = json->write(buffer.data(), int64_t(buffer.size()), JSONLayout::LineBreaks);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// Switches off each step but leaves modes, targets, thresholds, filters, qualities and boxes
// alone, so a step switched on later still finds its settings.
void OptimizePara::clearFlags() {
    for (bool* step : {&colorResample,
                       &grayResample,
                       &bitmapResample,
                       &colorRefilter,
                       &grayRefilter,
                       &bitmapRefilter,
                       &removeOutputIntent,
                       &removeAlternateImages,
                       &removeThumbnails,
                       &removeTovanexComments,
                       &removeThirdPartyComments,
                       &removePrivateData,
                       &removeInvisible,
                       &removeOutside,
                       &clipObjects,
                       &textType1,
                       &textTrueType,
                       &textOpenType,
                       &shrinkOn,
                       &convertOn})
        *step = false;
}

// why may be null and is written only on failure. A null buffer means the file could not be read;
// a buffer of length 0 means it was empty.
bool OptimizePara::readFile(const FilePath& path, std::string* why) {
    size_t length = 0;
    const std::unique_ptr<char[]> text = path.readAll(length);
    if (!text || length == 0) {
        if (why)
            *why = text ? "empty" : "not readable";
        return false;
    }
    // Parses here instead of calling parseText, because the parser's error message is needed for
    // why.
    JSONParser parser(text.get(), length);
    if (!parser.ok()) {
        if (why)
            *why = parser.errorMessage;
        return false;
    }
    fromJSON(parser.root.get());
    return true;
}

// Empty text is refused before the replacement, so a failed conversion leaves an existing file as
// it was.
bool OptimizePara::writeFile(const FilePath& path) const {
    const std::string text = toText();
    return !text.empty() && replaceFileContents(path.osPath(), text.data(), text.size());
}
