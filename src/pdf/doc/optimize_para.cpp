#include "pdf/doc/optimize_para.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/file_replace.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "base/text_convert.h"
#include "color/cmm_para.h"

namespace {

const char* const kModeNames[] = {"None",   "Automatic", "Nearest",  "Box",
                                  "Linear", "Bicubic",   "Gaussian", "Bessel"};
const char* const kOptimizeBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
const char* const kFilterNames[] = {"Auto", "Zip", "Jpg", "None", "Fax", "Jpx"};

std::wstring wide(const char* s) {
    return utf8ToWide(s);
}

std::unique_ptr<JSONObject> text(const char* s) {
    return std::make_unique<JSONString>(std::string_view(s), false);
}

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

void put(JSONDict& d, const char* key, const char* v) {
    d.insert(wide(key).c_str(), text(v));
}

const JSONObject* member(const JSONObject* dict, const char* key) {
    if (!dict || !dict->isDict())
        return nullptr;
    const JSONObject* v = dict->get(wide(key).c_str());
    return v && !v->isNull() ? v : nullptr;
}

void read(const JSONObject* g, const char* key, bool& field) {
    if (const JSONObject* v = member(g, key); v && v->isBoolean())
        field = v->asBool();
}

void read(const JSONObject* g, const char* key, double& field) {
    if (const JSONObject* v = member(g, key); v && v->isNumber() && std::isfinite(v->asDouble()))
        field = v->asDouble();
}

void read(const JSONObject* g, const char* key, int32_t& field) {
    if (const JSONObject* v = member(g, key); v && v->isNumber() && std::isfinite(v->asDouble()))
        field = int32_t(std::clamp(v->asDouble(), -2147483648.0, 2147483647.0));
}

bool readName(const JSONObject* g, const char* key, std::string& out) {
    const JSONObject* v = member(g, key);
    if (!v || !v->isString())
        return false;
    out = wideToUtf8(v->asString());
    return true;
}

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

struct Number {
    const char* group;
    const char* key;
    double OptimizePara::*field;
};

const Number kNumbers[] = {
    {"Shrink", "Width", &OptimizePara::shrinkWidth},
    {"Shrink", "Density", &OptimizePara::shrinkDensity},
    {"Convert", "Reso", &OptimizePara::convertReso},
    {"Convert", "Density", &OptimizePara::convertDensity},
    {"Convert", "Size", &OptimizePara::convertSize},
};

const char* const kGroups[] = {"Bitmap",   "ColorIma", "Content", "Convert",
                               "Document", "GrayIma",  "Shrink",  "Text"};

} // namespace

const char* optimizeModeName(int32_t mode) {
    return mode >= 1 && mode <= 7 ? kModeNames[mode] : "None";
}

int32_t optimizeModeFromName(const std::string& name) {
    for (int32_t i = 1; i <= 7; ++i)
        if (name == kModeNames[i])
            return i;
    return 0;
}

const char* optimizeBoxName(int32_t box) {
    return box >= 0 && box <= 4 ? kOptimizeBoxNames[box] : "";
}

int32_t optimizeBoxFromName(const std::string& name) {
    for (int32_t i = 1; i <= 4; ++i)
        if (name == kOptimizeBoxNames[i])
            return i;
    return 0;
}

std::unique_ptr<JSONDict> OptimizePara::toJSON() const {
    auto root = std::make_unique<JSONDict>();
    JSONDict* opt = group(*root, "Optimize");
    for (const char* g : kGroups)
        group(*opt, g);
    auto at = [opt](const char* g) { return static_cast<JSONDict*>(opt->get(wide(g).c_str())); };
    for (const ImageGroup& g : kImageGroups) {
        JSONDict& d = *at(g.name);
        const int32_t filter = this->*g.filter;
        put(d, "Filter", kFilterNames[filter >= 1 && filter <= 5 ? filter : 0]);
        put(d, "Mode", optimizeModeName(this->*g.mode));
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
    put(*at("Content"), "OutBox", optimizeBoxName(outBox));
    put(*at("Content"), "ClipBox", optimizeBoxName(clipBox));
    return root;
}

bool OptimizePara::readJSON(const JSONObject* json) {
    const JSONObject* opt = member(json, "Optimize");
    if (!opt)
        opt = member(json, "ColorIma") ? json : nullptr;
    if (!opt)
        return false;
    std::string name;
    for (const ImageGroup& g : kImageGroups) {
        const JSONObject* d = member(opt, g.name);
        if (readName(d, "Filter", name))
            this->*g.filter = imageFilterFromName(name.c_str());
        if (readName(d, "Mode", name))
            this->*g.mode = optimizeModeFromName(name);
        if (g.quality)
            read(d, "Quality", this->*g.quality);
        read(d, "Refilter", this->*g.refilter);
        read(d, "Resample", this->*g.resample);
        read(d, "Reso", this->*g.reso);
        read(d, "Thresh", this->*g.thresh);
    }
    for (const Flag& f : kFlags)
        read(member(opt, f.group), f.key, this->*f.field);
    for (const Number& n : kNumbers)
        read(member(opt, n.group), n.key, this->*n.field);
    if (readName(member(opt, "Content"), "OutBox", name))
        outBox = optimizeBoxFromName(name);
    if (readName(member(opt, "Content"), "ClipBox", name))
        clipBox = optimizeBoxFromName(name);
    return true;
}

std::string OptimizePara::toText() const {
    const std::unique_ptr<JSONDict> json = toJSON();
    std::vector<char> buffer(size_t(json->getMaxTextLength()) + 16);
    const int64_t n = json->write(buffer.data(), int64_t(buffer.size()), true);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

bool OptimizePara::readText(const std::string& text) {
    JSONParser parser(text);
    return parser.ok() && readJSON(parser.root.get());
}

void OptimizePara::reset() {
    for (bool* step : {&colorResample, &grayResample, &bitmapResample, &colorRefilter,
                       &grayRefilter, &bitmapRefilter, &removeOutputIntent, &removeAlternateImages,
                       &removeThumbnails, &removeTovanexComments, &removeThirdPartyComments,
                       &removePrivateData, &removeInvisible, &removeOutside, &clipObjects,
                       &textType1, &textTrueType, &textOpenType, &shrinkOn, &convertOn})
        *step = false;
}

bool OptimizePara::load(const std::string& path, std::string* why) {
    std::string text;
    if (!readWholeFile(path, text)) {
        if (why)
            *why = "not readable";
        return false;
    }
    JSONParser parser(text);
    if (!parser.ok()) {
        if (why)
            *why = parser.errorMessage;
        return false;
    }
    if (!readJSON(parser.root.get())) {
        if (why)
            *why = "no optimise settings";
        return false;
    }
    return true;
}

bool OptimizePara::save(const std::string& path) const {
    const std::string text = toText();
    return !text.empty() && replaceFileContents(path, text.data(), text.size());
}
