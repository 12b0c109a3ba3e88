// CFF2 import settings, the line-type table and the conversion of CFF2 files.
#include "toolui/cff2_import.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/cff2_converter.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/tool_environment.h"

namespace {

using CFF2Table = std::array<std::unique_ptr<SColor>, kCFF2LineTypes>;

CFF2ImportSettings g_cff2Settings;
// Null means that nothing was loaded since start or since the last save, and cff2Table() then
// builds the defaults on demand. Pointers from GetCFF2LineType point into this table, so they end
// with a load, a save or a new colour in their slot.
std::unique_ptr<CFF2Table> g_cff2Table;

struct CFF2DefaultType {
    const char* name;
    double cmyk[4];
};
// Entry i belongs to line type i + 1, because slot 0 has no default. The ink values are fractions,
// so cutting lines are full magenta plus full yellow.
const CFF2DefaultType kCFF2Defaults[4] = {
    {"CFF2-Cutting", {0, 1, 1, 0}},
    {"CFF2-Creasing", {1, 0, 1, 0}},
    {"CFF2-Perforating", {0.45, 0.45, 0.9, 0}},
    {"CFF2-CuttingCreasing", {0.5, 0.25, 0.25, 0}},
};

// Without cmyk the colour gets a name but no components, which is how NewCFF2LineType starts a
// line type.
std::unique_ptr<SColor> cff2Dieline(const char* name, const double* cmyk) {
    return std::make_unique<SColor>(name, kColorDieline, cmyk ? 4 : 0, cmyk, -1.0);
}

// Only empty slots are filled, so types read from the settings win. It also means that a line type
// 1 to 4 deleted by the user is back after the next load.
void fillCFF2Defaults(CFF2Table& table) {
    for (int i = 1; i <= 4; ++i)
        if (!table[i])
            table[i] = cff2Dieline(kCFF2Defaults[i - 1].name, kCFF2Defaults[i - 1].cmyk);
}

// The table as loaded, or the defaults when no settings were read (or they were saved since).
CFF2Table& cff2Table() {
    if (!g_cff2Table) {
        g_cff2Table = std::make_unique<CFF2Table>();
        fillCFF2Defaults(*g_cff2Table);
    }
    return *g_cff2Table;
}

std::string cff2ColKey(int index) {
    char key[16];
    std::snprintf(key, sizeof key, "CFF2_Col%d", index);
    return key;
}

// "C M Y K - name"; the numbers must all read (in the C locale) and lie in 0..1.
std::unique_ptr<SColor> parseCFF2LineType(const char* text) {
    // The first separator ends the numbers, so a name may contain another one: "0 1 1 0 - A - B"
    // gives the name "A - B".
    const char* dash = std::strstr(text, " - ");
    if (!dash)
        return nullptr;
    double cmyk[4];
    const char* p = text;
    for (double& v : cmyk) {
        while (*p == ' ')
            ++p;
        char* end = nullptr;
        v = strtod(p, &end);
        // The fourth number may end exactly at the separator but not beyond it. The finite test is
        // needed because NaN compares false with both 0 and 1 and would pass the range check.
        if (end == p || end > dash || !std::isfinite(v) || v < 0 || v > 1)
            return nullptr;
        p = end;
    }
    return cff2Dieline(dash + 3, cmyk);
}

} // namespace

CFF2ImportSettings& CFF2Settings() {
    return g_cff2Settings;
}

double CFF2UnitFactor(int unit) {
    switch (unit) {
    case 0:
        return 72.0 / 25.4;
    case 1:
        return 720.0 / 25.4;
    case 3:
        return 72.0;
    case 4:
        return 72.0 / 25400.0;
    default:
        return 1.0;
    }
}

double CFF2LineWidthPoints() {
    if (!g_cff2Settings.fixedWidth)
        return -1;
    return g_cff2Settings.width * CFF2UnitFactor(g_cff2Settings.lengthUnit);
}

// Settings and table are both built afresh, so nothing of an earlier load shows through where a
// key is missing.
void LoadCFF2Settings(const ConfigFile* settings) {
    g_cff2Settings = CFF2ImportSettings();
    g_cff2Table = std::make_unique<CFF2Table>();
    CFF2Table& table = *g_cff2Table;
    if (settings) {
        int32_t value = 0;
        if (settings->GetLong("CFF2_Fixed", value) == ConfigFile::kOk)
            g_cff2Settings.fixedWidth = value != 0;
        // A unit code outside the range is dropped, not clamped, and the default pt stays.
        if (settings->GetLong("CFF2_LUnit", value) == ConfigFile::kOk && value >= 0 && value <= 4)
            g_cff2Settings.lengthUnit = value;
        // The width is stored as a whole number of ten-thousandths of the unit: 5000 reads as 0.5.
        // Zero is accepted, negative values are not.
        if (settings->GetLong("CFF2_Width", value) == ConfigFile::kOk && value >= 0)
            g_cff2Settings.width = value / 10000.0;
        for (int i = 0; i < kCFF2LineTypes; ++i) {
            const char* text = nullptr;
            if (settings->GetString(cff2ColKey(i).c_str(), &text) != ConfigFile::kOk || !text)
                continue;
            table[i] = parseCFF2LineType(text);
            // Only a text that has the separator but bad numbers is logged; one without it just
            // leaves the slot empty.
            if (!table[i] && std::strstr(text, " - "))
                DBG_TRACE(DBG::LEVEL_WARNING, "LoadCFF2Settings",
                          "malformed line type " << i << ": " << DBG::narrow(text));
        }
    }
    // This has to follow the reading loop: a slot 1 to 4 whose text was missing or malformed is
    // still empty here and gets its default.
    fillCFF2Defaults(table);
}

bool CFF2SettingsAreDefault() {
    const CFF2ImportSettings defaults;
    // The exact comparison of the widths holds after a save and a load, since 1.0 is stored as
    // 10000 and divides back to exactly 1.0.
    if (g_cff2Settings.fixedWidth != defaults.fixedWidth ||
        g_cff2Settings.lengthUnit != defaults.lengthUnit || g_cff2Settings.width != defaults.width)
        return false;
    // Without a table the next access would build the defaults, so there is nothing to compare.
    if (!g_cff2Table)
        return true;
    for (int i = 0; i < kCFF2LineTypes; ++i) {
        const SColor* c = (*g_cff2Table)[i].get();
        // Slot 0 and the slots from 5 up are empty by default, so a colour in one of them is
        // already a change.
        if (i < 1 || i > 4) {
            if (c)
                return false;
            continue;
        }
        double cmyk[4] = {0, 0, 0, 0};
        if (!c || !c->getName() || std::strcmp(c->getName(), kCFF2Defaults[i - 1].name) != 0 ||
            !c->getCMYK(cmyk))
            return false;
        for (int k = 0; k < 4; ++k)
            if (std::fabs(cmyk[k] - kCFF2Defaults[i - 1].cmyk[k]) > 1e-9)
                return false;
    }
    return true;
}

void SaveCFF2Settings(ConfigFile* settings) {
    if (settings) {
        settings->SetLong("CFF2_Fixed", g_cff2Settings.fixedWidth ? 1 : 0);
        settings->SetLong("CFF2_LUnit", g_cff2Settings.lengthUnit);
        // Rounding matters because a product such as 0.29 * 10000 can land just below the whole
        // number, and a plain cast would then lose one unit.
        settings->SetLong("CFF2_Width",
                          static_cast<int32_t>(std::lround(g_cff2Settings.width * 10000)));
        // Without a table the colour keys already in the file stay as they are; only the three
        // plain settings are written.
        if (g_cff2Table) {
            for (int i = 0; i < kCFF2LineTypes; ++i) {
                const std::string key = cff2ColKey(i);
                const SColor* c = (*g_cff2Table)[i].get();
                if (!c) {
                    settings->Remove(key.c_str());
                    continue;
                }
                double cmyk[4] = {0, 0, 0, 0};
                c->getCMYK(cmyk);
                char text[512];
                // This is the form parseCFF2LineType reads back. Two decimals are kept, so 0.456
                // returns as 0.46, while the default inks survive unchanged.
                std::snprintf(text, sizeof text, "%.2lf %.2lf %.2lf %.2lf - %s", cmyk[0], cmyk[1],
                              cmyk[2], cmyk[3], c->getName() ? c->getName() : "");
                settings->SetString(key.c_str(), text);
            }
        }
    }
    // The table goes even when settings is null. To see the saved line types again,
    // LoadCFF2Settings must run first.
    g_cff2Table.reset();
}

SColor* GetCFF2LineType(int index) {
    if (index < 0 || index >= kCFF2LineTypes)
        return nullptr;
    return cff2Table()[index].get();
}

// Slot 0 can be loaded, read and saved, but it is not counted here, and neither the editing
// functions nor the conversion touch it.
int CountCFF2LineTypes() {
    int n = 0;
    for (int i = 1; i < kCFF2LineTypes; ++i)
        n += cff2Table()[i] ? 1 : 0;
    return n;
}

// kCFF2LineTypes serves as the "not found" value and ends both loops once a slot is found. With
// start 98 and slots 98 and 99 filled, the second loop begins again at 1. In a full table nothing
// is created and 100 is returned.
int NewCFF2LineType(int start) {
    CFF2Table& table = cff2Table();
    int found = kCFF2LineTypes;
    for (int i = std::max(start, 1); i < kCFF2LineTypes && found == kCFF2LineTypes; ++i)
        if (!table[i])
            found = i;
    if (found == kCFF2LineTypes && start > 0)
        for (int i = 1; i < kCFF2LineTypes && found == kCFF2LineTypes; ++i)
            if (!table[i])
                found = i;
    if (found < kCFF2LineTypes)
        table[found] = cff2Dieline("CFF2-Color", nullptr);
    return found;
}

void SetCFF2LineType(int index, const SColor* colour) {
    if (index < 1 || index >= kCFF2LineTypes)
        return;
    // The table owns its copy and the caller keeps the original. The clone is made before the old
    // colour is released, so passing the slot's own colour works too.
    cff2Table()[index] = colour ? colour->clone() : nullptr;
}

// The target must be empty, so a move never overwrites a line type; moving a slot onto itself
// returns false for the same reason.
bool MoveCFF2LineType(int from, int to) {
    if (from < 1 || from >= kCFF2LineTypes || to < 1 || to >= kCFF2LineTypes)
        return false;
    CFF2Table& table = cff2Table();
    if (!table[from] || table[to])
        return false;
    table[to] = std::move(table[from]);
    return true;
}

bool ConvertCFF2File(const char* path, PDDoc* out, std::string* why) {
    DBG_TRACE_SCOPE("ConvertCFF2File");
    if (why)
        why->clear();
    if (!out)
        return false;
    *out = nullptr;
    if (!path || !*path)
        return false;
    const double width = CFF2LineWidthPoints();
    CFF2Converter converter{FilePath(path)};
    CFF2Table& table = cff2Table();
    for (int i = 1; i < kCFF2LineTypes; ++i) {
        const SColor* c = table[i].get();
        if (!c)
            continue;
        double cmyk[4] = {0, 0, 0, 0};
        c->getCMYK(cmyk);
        // The layer is named after the line type: the text after "CFF2-", else the whole name.
        const char* name = c->getName() ? c->getName() : "";
        // "CFF2-Cutting" gives the layer "Cutting". A name that is just "CFF2-" is kept whole, as
        // the layer name would otherwise be empty.
        const char* layer = std::strncmp(name, "CFF2-", 5) == 0 && name[5] ? name + 5 : name;
        converter.setLineTypeInk(i, name, cmyk, layer);
    }
    // Checked before the document is created, so a file of another kind needs no clean-up.
    if (!converter.isValid()) {
        DBG_TRACE(DBG::LEVEL_ERROR, "ConvertCFF2File", "not a CFF2 file: " << DBG::narrow(path));
        return false;
    }
    // Declared outside the try block so that the clean-up below can still close the document after
    // an exception.
    PDDoc doc = nullptr;
    bool ok = false;
    try {
        doc = PDDocCreate();
        AnyInfo info;
        const std::string host =
            ToolEnvironment::Get() ? ToolEnvironment::Get()->HostFolder() : "";
        // The tool lives only inside the try block: it is destroyed before the document is closed
        // or handed to the caller. It gets the address of info, which is declared earlier and so
        // outlives it.
        PDFTool tool(doc, FilePath(DBG::tempFolder().c_str()), &info, nullptr, nullptr,
                     FilePath(host.c_str()));
        ok = converter.convert(tool, width);
    } catch (const ASHostError& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "ConvertCFF2File", "host error " << e.code());
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "ConvertCFF2File", DBG::narrow(e.what()));
    }
    if (!ok && converter.failedLine() > 0) {
        const std::string reason =
            "line " + std::to_string(converter.failedLine()) + ": " + converter.failure();
        DBG_TRACE(DBG::LEVEL_ERROR, "ConvertCFF2File",
                  DBG::narrow(path) << L" refused, " << DBG::narrow(reason));
        if (why)
            *why = reason;
    }
    if (!ok) {
        // A failed conversion leaves no document behind.
        if (doc) {
            // A host error raised while closing is swallowed, and the caller still gets the plain
            // failure.
            DURING
            PDDocClose(doc);
            HANDLER
            END_HANDLER
        }
        return false;
    }
    *out = doc;
    return true;
}

namespace {

AVConversionStatus convertCFF2ToPDF(ASUns32, ASPathName inPath, ASFileSys fileSys, PDDoc* outDoc,
                                    void*) {
    if (!outDoc)
        return kAVConversionFailed;
    *outDoc = nullptr;
    char path[4096];
    if (!inPath || !pdfPathToString(fileSys, inPath, path, sizeof path))
        return kAVConversionFailed;
    // The host calls this function directly, so standard exceptions are turned into a failure
    // status here and do not unwind into the host.
    try {
        std::string why;
        if (ConvertCFF2File(path, outDoc, &why))
            return kAVConversionSuccess;
        // The host only says the file did not open; the record that refused it is named here.
        if (!why.empty()) {
            const std::string note =
                "The CFF2 file " + std::string(path) + " cannot be converted: " + why + ".";
            DURING
            AVAlertNote(note.c_str());
            HANDLER
            END_HANDLER
        }
        return kAVConversionFailed;
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "convertCFF2ToPDF", DBG::narrow(e.what()));
        return kAVConversionFailed;
    }
}

AVConversionToPDFHandlerRec g_cff2Handler;
bool g_cff2Registered = false;

} // namespace

void RegisterCFF2Conversion() {
    if (g_cff2Registered)
        return;
    AVConversionToPDFHandlerRec& h = g_cff2Handler;
    // Clearing comes first, since it would wipe the size and every other field set below; fields
    // not set stay zero.
    std::memset(&h, 0, sizeof h);
    h.size = sizeof(AVConversionToPDFHandlerRec);
    h.convFilter.filterDescription =
        ASTextFromScriptText("Common File Format (CFF2)", kASEUnicodeScript);
    std::snprintf(h.convFilter.fileDescs[0].extension, sizeof h.convFilter.fileDescs[0].extension,
                  "%s", "cf2");
    std::snprintf(h.convFilter.fileDescs[1].extension, sizeof h.convFilter.fileDescs[1].extension,
                  "%s", "cff");
    // Must match the number of fileDescs entries filled above.
    h.convFilter.numFileDescs = 2;
    std::snprintf(h.uniqueID, sizeof h.uniqueID, "%s", kCFF2HandlerId);
    h.canDoSync = true;
    h.priority = 1;
    h.convert = ASCallbackCreateProto(&convertCFF2ToPDF);
    DURING
    AVAppRegisterToPDFHandler(&h);
    // Reached only when the registration raised no host error. After an error the flag stays false
    // and a later call tries again.
    g_cff2Registered = true;
    HANDLER
    DBG_TRACE(DBG::LEVEL_ERROR, "RegisterCFF2Conversion", "host error " << ERRORCODE);
    END_HANDLER
}
