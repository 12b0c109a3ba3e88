// The spot-colour tool's CFF2 colour table: the die-line purposes remembered per colour name.
#include "settings/spot_data.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/json_parser.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_col_match.h"
#include "settings/spot_handler.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr const char* kCff2File = "CFF2Table.json";
constexpr int kCff2Cutting = 101;

// Without a ToolEnvironment the bare file name is left, which resolves against the working
// directory. Otherwise the folder text is joined directly in front of the name, with no separator
// added here.
std::string cff2Path() {
    ToolEnvironment* env = ToolEnvironment::Get();
    return (env ? env->ConfigFolder() : std::string()) + kCff2File;
}

} // namespace

// Drops the table in memory, including colours not yet written, and loads it again. cff2_ is
// non-null afterwards whatever was found on disk, so callers of cff2Table() can use the result
// unchecked. cff2Unread_ notes that something at the path could not be taken over, which
// WriteCFF2Table() consults before replacing it.
void SpotData::ReadCFF2Table() {
    cff2_.reset();
    cff2Unread_ = false;
    cff2Changed_ = false;
    const std::string path = cff2Path();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        std::string why;
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        JSONParser parser(text);
        if (parser.ok())
            cff2_ = std::make_unique<SColTable>(parser.root.get(), 0);
        else
            why = parser.errorMessage;
        if (!cff2_) {
            cff2Unread_ = true;
            if (context_) {
                const std::string message = path + (why.empty() ? "" : " (" + why + ")");
                context_->info()->addMessage(kInfoError, 56, message.c_str(), kInfoMergeEqual);
            }
        }
    } else if (std::filesystem::exists(path, ec)) {
        // Something other than a regular file, such as a folder, holds the name. It counts as
        // unread too, but raises no message.
        cff2Unread_ = true;
    }
    if (!cff2_)
        cff2_ = std::make_unique<SColTable>(20);
}

// Loads on first use, so nothing has to call ReadCFF2Table() beforehand. The pointer is borrowed
// and a later ReadCFF2Table() invalidates it.
SColTable* SpotData::cff2Table() {
    if (!cff2_)
        ReadCFF2Table();
    return cff2_.get();
}

void SpotData::WriteCFF2Table() {
    // An unreadable file is left as it is until a colour has been learned since the last read;
    // from then on the new table may replace it. An empty table is not written, so it cannot wipe
    // an existing file.
    if (!cff2_ || cff2_->getCount() == 0 || (cff2Unread_ && !cff2Changed_))
        return;
    if (cff2_->writeJSON(FilePath(cff2Path().c_str())))
        cff2Unread_ = false;
}

int SpotData::CFF2PurposeFor(const char* name) {
    const SColor* entry = name ? cff2Table()->find(name) : nullptr;
    // Only purposes above 100 count as remembered. An entry with 144 gives 144, while one with
    // 100, an unknown name or a null name gives 101.
    return entry && entry->getPurpose() > 100 ? entry->getPurpose() : kCff2Cutting;
}

void SpotData::LearnCFF2Colour(const SColor& colour) {
    SColTable* table = cff2Table();
    const char* name = colour.getName();
    if (!name || !*name)
        return;
    // A known name gets just its purpose updated and keeps its other values. A new name is added
    // as a copy, so the caller's colour stays its own; the cast is there because add() takes a
    // non-const pointer.
    if (SColor* entry = table->find(name))
        entry->setPurpose(colour.getPurpose());
    else
        table->add(const_cast<SColor*>(&colour), SColTable::InkEntry::Copied);
    cff2Changed_ = true;
}

// Derives the purpose from the name alone, without the table. The result is 0 for names that do
// not begin with the case-sensitive prefix CFF2, a listed purpose for the fixed names, 101 to 198
// for a numbered name and 199 for the rest.
int SpotData::CFF2PurposeOfName(const char* name) {
    if (!name || std::strncmp(name, "CFF2", 4) != 0)
        return 0;
    static const struct {
        const char* name;
        int purpose;
    } kNamed[] = {{"CFF2-Cutting", 101},       {"CFF2-Creasing", 102},
                  {"CFF2-Perforating", 103},   {"CFF2-CuttingCreasing", 104},
                  {"CFF2-Dimensions", 144},    {"CFF2-Axes", 145},
                  {"CFF2-PartialCutting", 147}, {"CFF2-Bleed", 192}};
    for (const auto& k : kNamed)
        if (std::strcmp(name, k.name) == 0)
            return k.purpose;
    const size_t length = std::strlen(name);
    size_t digits = length;
    // Stopping at index 4 keeps the 2 of the prefix from being read as part of the number, so
    // plain "CFF2" has no digits and ends at 199.
    while (digits > 4 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    // One or two trailing digits are accepted: "CFF2-17" gives 117 and "CFF2-05" gives 105.
    // "CFF2-123" has three digits and "CFF2-99" exceeds 98, so both give 199.
    if (digits < length && length - digits <= 2) {
        const int n = std::atoi(name + digits);
        if (n >= 1 && n <= 98)
            return 100 + n;
    }
    return 199;
}

void SpotData::GetCFF2Folder(std::string& path) const {
    bool shift = false;
    DURING
    shift = (AVSysGetModifiers() & 1) != 0;
    HANDLER
    END_HANDLER
    const char* stored = nullptr;
    ConfigFile* settings = GlobalSettings();
    // With the modifier bit set the stored folder is skipped and path keeps what the caller passed
    // in.
    if (!shift && settings && settings->GetString("CFF2_FOLDER", &stored) == ConfigFile::kOk &&
        stored)
        path = stored;
    std::error_code ec;
    // The check also covers a path the caller supplied. An empty or vanished folder is replaced by
    // the document's own path, provided a document is attached.
    if ((path.empty() || !std::filesystem::exists(path, ec)) && doc_)
        path = GetDocumentFilePath();
}

// The rows a CFF2 dialog flagged: used on the selected pages and marked (the added flag).
bool SpotData::MarkCFF2Dielines() {
    if (!tool_ || !engine_)
        return false;
    cff2Table();
    for (int i = 0; i < engine_->rowCount(); ++i) {
        const SpotRow* r = engine_->row(i);
        if (!r->used || !r->added || !r->color)
            continue;
        // The purpose comes from the remembered table by colour name, so a colour not learned yet
        // is marked as 101.
        r->color->setPurpose(CFF2PurposeFor(r->color->getName()));
        r->color->setType(kColorDieline);
    }
    return true;
}

bool SpotData::ExportCFF2Page(const char* outputPath) {
    if (!tool_ || !engine_)
        return false;
    // An engine without rows counts as success, with no file written and no report.
    if (engine_->rowCount() == 0)
        return true;
    SColTable scratch(engine_->rowCount());
    for (int i = 0; i < engine_->rowCount(); ++i) {
        const SpotRow* r = engine_->row(i);
        if (!r->used || !r->added || !r->color)
            continue;
        // The page writer gets copies in a table of its own, which leaves the engine's rows out of
        // its reach. Learning happens before the write, so the purposes are remembered even if the
        // export fails; the table reaches the disk through WriteCFF2Table().
        scratch.add(r->color, SColTable::InkEntry::Copied);
        LearnCFF2Colour(*r->color);
    }
    bool ok = false;
    if (scratch.getCount() > 0 && outputPath)
        ok = tool_->writePageToFile(std::max(range_.current(), 0), scratch,
                                    FilePath(outputPath), 0.5, 1, nullptr);
    if (context_) {
        ReportList* list = context_->reportList;
        if (list)
            list->Clear();
        const bool errors = context_->info()->hasErrors();
        if (ok && list)
            list->AddNarrowText(kReportInfo, "IDS_SPOT_CFF2_OKAY", ReportRepeat::Add);
        else if (errors)
            ShowMessages({});
        else if (list)
            list->AddNarrowText(kReportWarning, "IDS_SPOT_CFF2_NOEXPORT", ReportRepeat::Add);
        // The folder is remembered whenever no error was recorded, which includes a run without
        // flagged rows that wrote nothing.
        if (!errors && outputPath)
            if (ConfigFile* settings = GlobalSettings())
                settings->SetString("CFF2_FOLDER",
                                    FilePath(outputPath).getDirectory().narrow().c_str());
    }
    return ok;
}
