/*
 * Coats the pages of a document from settings that the host keeps as texts and whole numbers in a
 * parameter cabinet. readRecord and writeRecord translate between those keys and a
 * VarnishBatchParams record, which holds fractions where the cabinet holds thousandths. preflight
 * tests with a record of its own that the ink table reads and has the chosen ink; process repeats
 * both lookups for its document and passes the values of params_ to a VarnishHandler. readInks and
 * findInk serve both, and they explain a null result through messages in the AnyInfo they are
 * given.
 */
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

// Meant for values from zero up: the default minimum 0.003 becomes 3.5 and is cut to 3, the
// default maximum 9.999 becomes 9999.5 and is cut to 9999. Without the added half, a product that
// lands just below a whole number would be stored one thousandth too low.
int32_t V::storedValue(double value) {
    return int32_t(value * 1000 + 0.5);
}

int32_t V::storedSpread(double spread) {
    const double v = spread * 1000;
    return int32_t(v < 0 ? v - 0.5 : v + 0.5);
}

std::string VarnishBatchParams::bounded(const std::string& text, size_t size) {
    // With size 0 the subtraction below would wrap round to the largest size_t.
    if (size == 0)
        return {};
    if (text.size() < size)
        return text;
    size_t n = size - 1;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back until text[n] begins
    // a character. With size 16 and a two-byte character in bytes 14 and 15, n goes from 15 to 14
    // and the character is dropped whole. text[n] exists because the text has at least size bytes
    // here.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// Fields are overwritten one at a time, so out must already hold usable values; a null cabinet
// leaves it untouched. An empty text or a negative number counts as a missing key, with the spread
// as the exception.
void PDFBatchVarnish::readRecord(ASCab params, VarnishBatchParams& out) {
    if (!params)
        return;
    std::string s = readString(params, "VarnishCName");
    if (!s.empty())
        out.colorName = V::bounded(s, V::kNameSize);
    s = readString(params, "VarnishSepName");
    // The record means every separation by an empty string, but an empty text in the cabinet
    // counts as missing, so the cabinet holds the word All instead.
    if (!s.empty())
        out.separation = s == "All" ? std::string() : V::bounded(s, V::kNameSize);
    s = readString(params, "VarnishCBox");
    if (!s.empty())
        out.pageBox = V::bounded(s, V::kBoxSize);
    // Stored values of this key start at 0, which leaves -1 free to mark a missing one; 500 is
    // read as 0.5.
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
    // A shrinking spread is negative, so no negative number is free to mark a missing key, and 0,
    // the exact edge, is taken in its place. A stored -1250 gives -1.25.
    out.spread = ASCabGetInt(params, "VarnishSpread", 0) / 1000.0;
    v = ASCabGetInt(params, "VarnishColMin", -1);
    if (v >= 0)
        out.minimum = v / 1000.0;
    v = ASCabGetInt(params, "VarnishColMax", -1);
    if (v >= 0)
        out.maximum = v / 1000.0;
}

// The counterpart of readRecord: both must agree on key names and on the factor of 1000, or
// settings change on their way through the cabinet. An empty ink name or page box is not written,
// so a value already under that key stays.
void PDFBatchVarnish::writeRecord(ASCab params, const VarnishBatchParams& in) {
    if (!params)
        return;
    if (!in.colorName.empty())
        putString(params, "VarnishCName", V::bounded(in.colorName, V::kNameSize).c_str());
    // Written even when empty, as All, so that a filter stored earlier is replaced and cannot come
    // back at the next read.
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

// Null paths become empty strings, since a std::string must not be built from a null pointer;
// readInks later tests for emptiness.
PDFBatchVarnish::PDFBatchVarnish(const char* tempFolder, const char* inkFile,
                                 const char* groupTitle, const char* genericTitle,
                                 const BatchHooks& hooks, const char* shippedInkFile)
    : PDFBatch(tempFolder, nullptr), inkFile_(inkFile ? inkFile : ""),
      shippedInkFile_(shippedInkFile ? shippedInkFile : "") {
    initCommand(kVarnishCommandName, groupTitle, genericTitle, hooks);
}

PDFBatchVarnish::~PDFBatchVarnish() = default;

// readRecord leaves the field of a missing key alone, so this reset is what keeps values of an
// earlier read from lingering in params_.
void PDFBatchVarnish::setDefaults() {
    params_ = VarnishBatchParams();
}

void PDFBatchVarnish::readParams(ASCab params) {
    readRecord(params, params_);
}

void PDFBatchVarnish::writeParams(ASCab params) const {
    writeRecord(params, params_);
}

const char* PDFBatchVarnish::summary() const {
    return "adds coating forms in a coating ink to every page of each file";
}

// Number ranges are given in stored units, the thousandths that readRecord divides by 1000. The
// twelve object kinds are single bits, so text and images together are 2 + 32 = 34 and all of them
// make 4095, the 0xFFF that engineKinds gives for a full page.
std::vector<BatchKey> PDFBatchVarnish::keyTable() const {
    using T = BatchKey::Type;
    // The tint limits of a colour filter: 999.9 % for all colours, 400 % for the four process
    // colours together, 100 % for one.
    const std::vector<BatchKey::Cap> filterCaps = {
        {.key = "VarnishSepName", .names = {"CMYK"}, .max = 4000},
        {.key = "VarnishSepName", .names = {"Cyan", "Magenta", "Yellow", "Black"}, .max = 1000}};
    return {
        {.name = "VarnishCName",
         .type = T::kName,
         .text = "the coating ink",
         .required = true,
         .choices = "an ink of the coating table \"SCVarnish\" in the user's folder, else in "
                    "the installation",
         .maxBytes = int32_t(V::kNameSize - 1)},
        {.name = "VarnishCValue",
         .type = T::kInteger,
         .text = "the coating's tint in thousandths (1000: 100 %)",
         .min = 0,
         .max = 1000},
        {.name = "VarnishFPage",
         .type = T::kInteger,
         .text = "1: one form over the whole page box (VarnishCBox), whatever VarnishLFlags "
                 "says; 0: forms of the object kinds of VarnishLFlags",
         .min = 0,
         .max = 1},
        {.name = "VarnishCBox",
         .type = T::kName,
         .text = "the page box the coating keeps to (MediaBox and CropBox: the whole media box)",
         .names = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"}},
        {.name = "VarnishLFlags",
         .type = T::kInteger,
         .text = "the object kinds coated while VarnishFPage is 0, added up: 1 fills and 4 "
                 "strokes (graphics), 2 text, 8 and 16 blends, 32 images, 64 bitmaps, 2048 a "
                 "form over the page box beneath them; 128 fills, 256 text, 512 strokes and "
                 "1024 bitmaps whatever their lowest tint (VarnishColMin does not hold for "
                 "them). An object of a kind left out clears the coating beneath it",
         .min = 0,
         .max = 4095},
        {.name = "VarnishSpread",
         .type = T::kInteger,
         .text = "the coating's edge in thousandths of a point: spread outward when positive, "
                 "shrunk when negative, exact at 0",
         .min = -15000,
         .max = 15000},
        {.name = "VarnishRJoin",
         .type = T::kInteger,
         .text = "1: round joins of a spread or shrunk edge (a page box spread gets round "
                 "corners); 0: mitred joins (square corners)",
         .min = 0,
         .max = 1},
        {.name = "VarnishSepName",
         .type = T::kName,
         .text = "the colours whose objects are coated: All every colour, CMYK objects in the "
                 "four process colours, else objects with that process ink",
         .names = {"All", "CMYK", "Cyan", "Magenta", "Yellow", "Black"}},
        {.name = "VarnishColMin",
         .type = T::kInteger,
         .text = "the lowest tint of the colour filter coated, in thousandths (1000: 100 %; "
                 "for All and CMYK the tints of an object's inks added up)",
         .min = 0,
         .max = 9999,
         .atMost = "VarnishColMax",
         .caps = filterCaps},
        {.name = "VarnishColMax",
         .type = T::kInteger,
         .text = "the highest tint of the colour filter coated, in thousandths (for All and "
                 "CMYK the tints of an object's inks added up)",
         .min = 0,
         .max = 9999,
         .caps = filterCaps},
    };
}

// Reads the table afresh on each call and ignores the key. The messages of a failed read end with
// the local AnyInfo, and the caller sees an empty list.
std::vector<std::string> PDFBatchVarnish::foundNames(const char*) const {
    AnyInfo ignored;
    const std::unique_ptr<SColTable> table = readInks(ignored);
    return table ? table->getNames(false) : std::vector<std::string>();
}

const char* PDFBatchVarnish::logText(int language) const {
    return language == 1 ? "Lack-Erzeugung" : "Varnish creation";
}

std::unique_ptr<SColTable> PDFBatchVarnish::readInks(AnyInfo& info) const {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as absent.
    const bool own = !inkFile_.empty() && std::filesystem::exists(inkFile_, ec);
    // The user's table wins as soon as it exists, even if it then fails to read. The installed one
    // is used when the user has none, and with neither at hand inkFile_ stays, so that Read fails
    // and the last message names it.
    const std::string& path = own || shippedInkFile_.empty() ? inkFile_ : shippedInkFile_;
    ConfigFile file;
    if (!path.empty() && file.Read(path.c_str()) == ConfigFile::kOk) {
        // The table is the user's file: a value that does not fit its key refuses it whole.
        std::string fault;
        // The second check runs only after the first succeeded, and fault keeps the reason of the
        // one that refused. The table's constructor also gets the address of read, which is why
        // read is tested again before the table is returned.
        bool read = KeySetCheck::read(path, file, {}, &fault) &&
                    KeySetCheck::check(file, SColTable::configRules(file), &fault);
        auto table = read ? std::make_unique<SColTable>(file, &read) : nullptr;
        if (read)
            return table;
        info.addMessage(kInfoError, kVarnishFileReadError, path.c_str(), kInfoMergeEqual);
        // A refusal by the constructor may leave fault empty; then the message with the path
        // stands alone.
        if (!fault.empty())
            info.addMessageUTF8(
                kInfoError, KeySetCheck::kRefusedCode,
                KeySetCheck::refusal(std::filesystem::path(path).filename().string(), fault)
                    .c_str(),
                kInfoAddNew);
        return nullptr;
    }
    // Missing everywhere: the colour conversion's words for a set that cannot be had.
    info.addMessage(kInfoError, kVarnishTableMissing, inkFile_.empty() ? "-" : inkFile_.c_str(),
                    kInfoMergeEqual);
    return nullptr;
}

// The ink comes from the table that was passed in, so the table has to be kept for as long as the
// ink is used. An empty name is not looked up and shows as a dash in the message.
SColor* PDFBatchVarnish::findInk(SColTable& table, const VarnishBatchParams& params,
                                 AnyInfo& info) const {
    SColor* ink = params.colorName.empty() ? nullptr : table.find(params.colorName.c_str());
    if (!ink) {
        info.addMessage(kInfoError, kVarnishInkMissing,
                        params.colorName.empty() ? "-" : params.colorName.c_str(), kInfoMergeEqual);
        addKeyHint(info, "VarnishCName");
    }
    return ink;
}

// Works on a local record so that params_, which process uses, is not disturbed by the check.
AVCommandStatus PDFBatchVarnish::preflight(AVCommand command) {
    VarnishBatchParams params;
    // A host error while the cabinet is read ends in the empty handler, and the check goes on with
    // the values the record has by then.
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
    // Without a report target or a report hook the messages are dropped, and the returned status
    // alone stops the command.
    if (const ASReportProc target = reportTarget(); target && hooks().report)
        hooks().report(-1, &info, hooks().runContext, target, command);
    return kAVCommandInError;
}

// Returns false at the first step that fails, and also for a document without pages. The table is
// declared before the engine and so is destroyed after it, which keeps p.ink valid for the
// engine's whole life.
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
    // Looks at info as a whole, so an error that was already in it on entry also ends the work
    // here.
    if (info.hasErrors())
        return false;
    VarnishHandler::CoatingParams p;
    p.ink = ink;
    p.tint = params_.colorValue;
    // boxName and filter point into the strings of params_, which must not change while the engine
    // runs. An empty filter means all separations.
    p.boxName = params_.pageBox.c_str();
    p.kinds = params_.engineKinds();
    p.filter = params_.separation.c_str();
    p.lower = params_.minimum;
    p.upper = params_.maximum;
    p.width = params_.spread;
    p.roundJoin = params_.roundJoins;
    // Page numbers count from 0, so a document of three pages is coated from 0 to 2.
    const int32_t count =
        engine->createCoatingPages(0, pages - 1, 1, p, tool.getProgress(), tool.getAbort(),
                                   VarnishHandler::Existing::Removed, nullptr);
    if (info.hasErrors())
        return false;
    // The longest int32_t, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any
    // count.
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    info.addMessage(kInfoInformation, kVarnishObjectCount, text, kInfoMergeEqual);
    // A cancelled run leaves pages without their coating.
    return !(tool.getAbort() && tool.getAbort()->isAborted());
}
