#include "tools/coating/pdf_batch_varnish.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/config_file.h"
#include "base/key_set_check.h"
#include "coating/varnish_handler.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"

namespace {

constexpr const char* kVarnishCommandName = "KRVS_BATCH_Varnish_21";
constexpr uint16_t kVarnishFileReadError = 56;
constexpr uint16_t kVarnishInkMissing = 1033;
constexpr uint16_t kVarnishObjectCount = 1027;
constexpr uint16_t kVarnishTableMissing = 1019;

using V = VarnishBatchParams;

} // namespace

int32_t V::storedValue(double value) {
    return int32_t(value * 1000 + 0.5);
}

int32_t V::storedSpread(double spread) {
    const double v = spread * 1000;
    return int32_t(v < 0 ? v - 0.5 : v + 0.5);
}

std::string VarnishBatchParams::bounded(const std::string& text, size_t size) {
    if (size == 0)
        return {};
    if (text.size() < size)
        return text;
    size_t n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

void PDFBatchVarnish::readRecord(ASCab params, VarnishBatchParams& out) {
    if (!params)
        return;
    std::string s = readString(params, "VarnishCName");
    if (!s.empty())
        out.colorName = V::bounded(s, V::kNameSize);
    s = readString(params, "VarnishSepName");
    if (!s.empty())
        out.separation = s == "All" ? std::string() : V::bounded(s, V::kNameSize);
    s = readString(params, "VarnishCBox");
    if (!s.empty())
        out.pageBox = V::bounded(s, V::kBoxSize);
    ASInt32 v = ASCabGetInt(params, "VarnishCValue", -1);
    if (v >= 0)
        out.colorValue = v / 1000.0;
    v = ASCabGetInt(params, "VarnishLFlags", -1);
    if (v >= 0)
        out.objectKinds = v;
    v = ASCabGetInt(params, "VarnishFPage", -1);
    if (v >= 0)
        out.fullPage = v != 0;
    v = ASCabGetInt(params, "VarnishRJoin", -1);
    if (v >= 0)
        out.roundJoins = v != 0;
    out.spread = ASCabGetInt(params, "VarnishSpread", 0) / 1000.0;
    v = ASCabGetInt(params, "VarnishColMin", -1);
    if (v >= 0)
        out.minimum = v / 1000.0;
    v = ASCabGetInt(params, "VarnishColMax", -1);
    if (v >= 0)
        out.maximum = v / 1000.0;
}

void PDFBatchVarnish::writeRecord(ASCab params, const VarnishBatchParams& in) {
    if (!params)
        return;
    if (!in.colorName.empty())
        putString(params, "VarnishCName", V::bounded(in.colorName, V::kNameSize).c_str());
    putString(params, "VarnishSepName",
              in.separation.empty() ? "All" : V::bounded(in.separation, V::kNameSize).c_str());
    if (!in.pageBox.empty())
        putString(params, "VarnishCBox", V::bounded(in.pageBox, V::kBoxSize).c_str());
    ASCabPutInt(params, "VarnishCValue", V::storedValue(in.colorValue));
    ASCabPutInt(params, "VarnishLFlags", in.objectKinds);
    ASCabPutInt(params, "VarnishFPage", in.fullPage ? 1 : 0);
    ASCabPutInt(params, "VarnishRJoin", in.roundJoins ? 1 : 0);
    ASCabPutInt(params, "VarnishSpread", V::storedSpread(in.spread));
    ASCabPutInt(params, "VarnishColMin", V::storedValue(in.minimum));
    ASCabPutInt(params, "VarnishColMax", V::storedValue(in.maximum));
}

PDFBatchVarnish::PDFBatchVarnish(const char* tempFolder, const char* inkFile,
                                 const char* groupTitle, const char* genericTitle,
                                 const BatchHooks& hooks, const char* shippedInkFile)
    : PDFBatch(tempFolder, nullptr), inkFile_(inkFile ? inkFile : ""),
      shippedInkFile_(shippedInkFile ? shippedInkFile : "") {
    initCommand(kVarnishCommandName, groupTitle, genericTitle, hooks);
}

PDFBatchVarnish::~PDFBatchVarnish() = default;

void PDFBatchVarnish::setDefaults() {
    params_ = VarnishBatchParams();
}

void PDFBatchVarnish::readParams(ASCab params) {
    readRecord(params, params_);
}

void PDFBatchVarnish::writeParams(ASCab params) const {
    writeRecord(params, params_);
}

const char* PDFBatchVarnish::logText(int language) const {
    return language == 1 ? "Lack-Erzeugung" : "Varnish creation";
}

std::unique_ptr<SColTable> PDFBatchVarnish::readInks(AnyInfo& info) const {
    std::error_code ec;
    const bool own = !inkFile_.empty() && std::filesystem::exists(inkFile_, ec);
    const std::string& path = own || shippedInkFile_.empty() ? inkFile_ : shippedInkFile_;
    ConfigFile file;
    if (!path.empty() && file.Read(path.c_str()) == ConfigFile::kOk) {
        // The table is the user's file: a value that does not fit its key refuses it whole.
        std::string fault;
        bool read = KeySetCheck::read(path, file, {}, &fault) &&
                    KeySetCheck::check(file, SColTable::configRules(file), &fault);
        auto table = read ? std::make_unique<SColTable>(file, &read) : nullptr;
        if (read)
            return table;
        info.addMessage(kInfoError, kVarnishFileReadError, path.c_str(), true);
        if (!fault.empty())
            info.addMessageUTF8(
                kInfoError, KeySetCheck::kRefusedCode,
                KeySetCheck::refusal(std::filesystem::path(path).filename().string(), fault)
                    .c_str(),
                false);
        return nullptr;
    }
    // Missing everywhere: the colour conversion's words for a set that cannot be had.
    info.addMessage(kInfoError, kVarnishTableMissing, inkFile_.empty() ? "-" : inkFile_.c_str(),
                    true);
    return nullptr;
}

SColor* PDFBatchVarnish::findInk(SColTable& table, const VarnishBatchParams& params,
                                 AnyInfo& info) const {
    SColor* ink = params.colorName.empty() ? nullptr : table.find(params.colorName.c_str());
    if (!ink)
        info.addMessage(kInfoError, kVarnishInkMissing,
                        params.colorName.empty() ? "-" : params.colorName.c_str(), true);
    return ink;
}

AVCommandStatus PDFBatchVarnish::preflight(AVCommand command) {
    VarnishBatchParams params;
    DURING
    ASCab cab = ASCabNew();
    AVCommandGetParams(command, cab);
    readRecord(cab, params);
    ASCabDestroy(cab);
    HANDLER
    END_HANDLER
    AnyInfo info;
    std::unique_ptr<SColTable> table = readInks(info);
    if (table && findInk(*table, params, info))
        return kAVCommandReady;
    if (const ASReportProc target = reportTarget(); target && hooks().report)
        hooks().report(-1, &info, hooks().runContext, target, command);
    return kAVCommandInError;
}

bool PDFBatchVarnish::process(PDFTool& tool, AnyInfo& info, AVCommand) {
    // The coating ink comes from the tool's ink table, read for each document.
    std::unique_ptr<SColTable> table = readInks(info);
    if (!table)
        return false;
    SColor* ink = findInk(*table, params_, info);
    if (!ink)
        return false;
    const int32_t pages = tool.numPages();
    if (pages <= 0)
        return false;
    ObjRef<VarnishHandler> engine =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&tool, 0, nullptr));
    if (info.hasErrors())
        return false;
    VarnishHandler::CoatingParams p;
    p.ink = ink;
    p.tint = params_.colorValue;
    p.boxName = params_.pageBox.c_str();
    p.kinds = params_.engineKinds();
    p.filter = params_.separation.c_str();
    p.lower = params_.minimum;
    p.upper = params_.maximum;
    p.width = params_.spread;
    p.roundJoin = params_.roundJoins;
    const int32_t count = engine->createCoatingPages(0, pages - 1, 1, p, tool.getProgress(),
                                                     tool.getAbort(), true, nullptr);
    if (info.hasErrors())
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    info.addMessage(kInfoInformation, kVarnishObjectCount, text, true);
    // A cancelled run leaves pages without their coating.
    return !(tool.getAbort() && tool.getAbort()->isAborted());
}
