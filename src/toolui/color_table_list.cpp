// The module-wide colour-table list and its settings file.
#include "toolui/color_table_list.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/code_page.h"
#include "base/config_file.h"
#include "base/file_sys.h"
#include "base/text_convert.h"
#include "base/xml_part.h"
#include "color/color_book_list.h"
#include "masterdata/md_color_book_cache.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace {

// The pool's list, made on first use by GetColorTableList or WriteColorTableSettings. It is always
// dropped together with g_colorPool, so that a list never outlives the folder it was read from;
// pointers handed out earlier end with it.
std::unique_ptr<ColorBookList> g_colorTables;
// The pool the list was read from; empty until first use.
std::string g_colorPool;
// A non-null source means a connection that had its service when it was made: ConnectMasterData
// relies on this and answers true at once when it is set.
std::unique_ptr<ColorBookServer> g_masterData;
// Set by a failed connection or refresh and cleared by the next one that succeeds; CloseMasterData
// leaves it as it is.
bool g_masterDataLoadFailed = false;

// The master-data server's colour-table set the tools show.
constexpr int kColorTableSetOfTools = MDColorBookCache::kDunmerelleOrder;

// Any non-zero number counts as true; a key that is missing or does not read as a number gives the
// fallback.
bool colorTableFlag(const ConfigFile& settings, const char* key, bool fallback) {
    int32_t v = 0;
    return settings.GetLong(key, v) == ConfigFile::kOk ? v != 0 : fallback;
}

// A stored table name names a file of the pool itself: no folder part, root, "." or "..".
bool colorTablePlainName(const std::string& name) {
    // The name is appended directly to the pool path, so a separator or colon in it would lead
    // elsewhere. "Inks/Spot.xml" is refused for its slash, while "Spot..xml" passes, since dots
    // count only when they are the whole name.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

// Names written by older releases in the ANSI code page are read as such.
std::string colorTableNameUtf8(const char* stored) {
    // Plain ASCII is valid UTF-8 too and comes back unchanged. The stored text must not be null,
    // as its length is taken first.
    const size_t n = strlen(stored);
    return isValidUTF8(stored, n) ? std::string(stored, n) : ansiToUtf8(stored);
}

// Opens one table of the pool; null for a table that does not read.
std::unique_ptr<ColorBookFile> colorTableOpen(const std::string& pool, const std::string& name) {
    // Starting at 1 makes a read that never sets the status count as failed; 0 and 4 are the two
    // results accepted. The pool must already end with a separator, because the name is simply
    // joined to it.
    int status = 1;
    auto book = std::make_unique<ColorBookFile>((pool + name).c_str(), &status);
    if (status != 0 && status != 4)
        return nullptr;
    return book;
}

std::string colorTableConfigPath() {
    return ToolEnvironment::Get()->ConfigFolder() + kColorTableSettingsFile;
}

// The pool's list, made from its files and "ColorTable21.prefs".
std::unique_ptr<ColorBookList> colorTableReadPool(const std::string& pool) {
    std::vector<std::string> files = FileSys::list(pool, FileSys::Entries::Files);
    const int fileCount = static_cast<int>(files.size());
    // Marks the files that a settings entry has named, so that the second loop below adds just the
    // remaining ones.
    std::vector<bool> struck(files.size(), false);
    auto list = std::make_unique<ColorBookList>(fileCount + 2, false, true);
    ConfigFile stored;
    const std::string config = colorTableConfigPath();
    bool labProcess = false, labOther = true;
    if (!ToolEnvironment::Get()->ConfigFolder().empty() &&
        stored.Read(config.c_str()) == ConfigFile::kOk) {
        int32_t count = 0;
        if (stored.GetLong("CTAB_NUM", count) == ConfigFile::kOk) {
            // Entries are numbered from 1. One that is missing or has no plain name is passed
            // over, and the later ones are still read.
            for (int32_t i = 1; i <= count; ++i) {
                char key[32];
                snprintf(key, sizeof key, "CTAB_T%d", i);
                const char* value = nullptr;
                if (stored.GetString(key, &value) != ConfigFile::kOk || !value)
                    continue;
                const std::string name = colorTableNameUtf8(value);
                if (!colorTablePlainName(name))
                    continue;
                snprintf(key, sizeof key, "CTAB_U%d", i);
                const auto use = colorTableFlag(stored, key, true) ? ColorBookList::Use::Enabled
                                                                   : ColorBookList::Use::Disabled;
                // Names match their files in any letter case; on a file system that tells
                // letters apart the table is opened under the file's own name.
                std::string fileName = name;
                // The search goes on after the first match so that every file the entry matches is
                // struck. With files "spot" and "Spot.xml", the entry "Spot" opens "spot" and
                // strikes both, so the second file is not added later as a table of its own.
                bool found = false;
                for (size_t f = 0; f < files.size(); ++f) {
                    if (!MatchesTableFileName(name.c_str(), files[f].c_str()))
                        continue;
                    if (!found && !struck[f])
                        fileName = files[f];
                    found = true;
                    struck[f] = true;
                }
                // With no matching file the stored name itself is tried. A table that does not
                // open is left out, and its struck file is not tried again below.
                if (auto book = colorTableOpen(pool, fileName))
                    list->add(std::move(book), use);
            }
        }
        labProcess = colorTableFlag(stored, "CTAB_LABP", labProcess);
        labOther = colorTableFlag(stored, "CTAB_LABO", labOther);
    }
    // Taken before the remaining files are added, since it asks how much of the pool the settings
    // covered. With 10 files, 5 listed tables or fewer lead to a full sort; with 6 the stored
    // order stays and the new tables follow at the end.
    const bool sortAll = list->count() <= fileCount / 2;
    for (size_t f = 0; f < files.size(); ++f) {
        // "SCVarnish" gets into the list through a settings entry only; merely lying in the pool
        // does not add it.
        if (struck[f] || files[f] == "SCVarnish")
            continue;
        if (auto book = colorTableOpen(pool, files[f]))
            list->add(std::move(book), ColorBookList::Use::Enabled);
    }
    if (sortAll)
        list->sort();
    list->setPreferLab(labProcess, labOther);
    return list;
}

// The master-data list, reloaded when the server's set changed; the current one (or none)
// when the server does not answer.
ColorBookList* colorTableMasterData() {
    // The present list is kept at hand as the answer for a failed connection or refresh, and as
    // the source of the two Lab flags.
    ColorBookList* current = g_masterData ? g_masterData->list() : nullptr;
    bool labProcess = false, labOther = true;
    if (current) {
        // The flags are read before the refresh, because they are set again on whatever list it
        // leaves; a reload thus keeps the user's choice. Without a list they come from the values
        // CloseMasterData stored.
        labProcess = current->preferLab(0);
        labOther = current->preferLab(1);
    } else if (ConfigFile* settings = GlobalSettings()) {
        labProcess = colorTableFlag(*settings, "MDS_LABP", false);
        labOther = colorTableFlag(*settings, "MDS_LABO", true);
    }
    if (!EnsureMasterDataConnection())
        return current;
    const bool changed = g_masterData->checkForChanges(kColorTableSetOfTools);
    // A reload is needed in three cases: the server reports a change, nothing is loaded yet, or
    // the source holds another set than the tools show.
    if (changed || !g_masterData->list() || g_masterData->kind() != kColorTableSetOfTools) {
        // Without a service the refresh is not attempted and the load counts as failed at once.
        g_masterDataLoadFailed =
            !g_masterData->hasService() || !g_masterData->refresh(kColorTableSetOfTools, changed);
        if (g_masterDataLoadFailed)
            return current;
    }
    ColorBookList* list = g_masterData->list();
    if (!list)
        return current;
    list->setPreferLab(labProcess, labOther);
    return list;
}

} // namespace

// The folder is looked up once and then kept until ReleaseColorTableList or SetColorPoolSetting
// clears it. An empty result is not kept in effect: the next call looks again.
std::string GetColorPoolFolder() {
    if (!g_colorPool.empty())
        return g_colorPool;
    const char* value = nullptr;
    ConfigFile* settings = GlobalSettings();
    if (settings && settings->GetString("COL_POOL", &value) == ConfigFile::kOk &&
        IsExistingFolder(value))
        g_colorPool = WithFolderSeparator(value);
    else
        g_colorPool = ToolEnvironment::Get()->OnDemandFolder();
    return g_colorPool;
}

bool IsMasterDataColorPool() {
    // The whole path is searched, with letter case respected, so a parent folder of that name
    // counts as well.
    return GetColorPoolFolder().find("Master Data") != std::string::npos;
}

ColorBookList* GetColorTableList() {
    const std::string pool = GetColorPoolFolder();
    if (IsMasterDataUsed()) {
        // An empty server list is treated like no answer, and the pool's list takes its place.
        ColorBookList* server = colorTableMasterData();
        if (server && server->count() > 0)
            return server;
    }
    if (!g_colorTables && !pool.empty())
        g_colorTables = colorTableReadPool(pool);
    return g_colorTables.get();
}

void WriteColorTableSettings() {
    // A list not yet read is read first, so that the file is written from the pool's present
    // state. While master data is used this is skipped, and with no pool list in memory the
    // settings file stays untouched.
    if (!g_colorTables && !IsMasterDataUsed() && !GetColorPoolFolder().empty())
        g_colorTables = colorTableReadPool(GetColorPoolFolder());
    if (!g_colorTables || ToolEnvironment::Get()->ConfigFolder().empty())
        return;
    ConfigFile out;
    const int count = g_colorTables->count();
    // The keys run from 1 while the list counts from 0: table 0 goes to "CTAB_T1" and "CTAB_U1",
    // as colorTableReadPool expects them.
    out.SetLong("CTAB_NUM", count);
    for (int i = 0; i < count; ++i) {
        char key[32];
        snprintf(key, sizeof key, "CTAB_T%d", i + 1);
        out.SetString(key, g_colorTables->at(i)->fileName().c_str());
        snprintf(key, sizeof key, "CTAB_U%d", i + 1);
        out.SetLong(key, g_colorTables->isEnabled(i) ? 1 : 0);
    }
    out.SetLong("CTAB_LABP", g_colorTables->preferLab(0) ? 1 : 0);
    out.SetLong("CTAB_LABO", g_colorTables->preferLab(1) ? 1 : 0);
    out.Write(colorTableConfigPath().c_str());
}

void ReleaseColorTableList(ColorTableSettings kept) {
    if (kept == ColorTableSettings::Written && g_colorTables) {
        // A pool changed since the list was read: its order says nothing about the new pool.
        const char* value = nullptr;
        ConfigFile* settings = GlobalSettings();
        const bool otherPool = settings &&
                               settings->GetString("COL_POOL", &value) == ConfigFile::kOk &&
                               WithFolderSeparator(value) != g_colorPool;
        // Must come before the reset below: with the list gone, WriteColorTableSettings would read
        // the pool again and store that state instead of the user's order and flags.
        if (!otherPool)
            WriteColorTableSettings();
    }
    g_colorTables.reset();
    g_colorPool.clear();
}

void SetColorPoolSetting(const char* path) {
    ConfigFile* settings = GlobalSettings();
    if (!settings || !IsExistingFolder(path))
        return;
    const std::string folder = WithFolderSeparator(path);
    // The default folder is stored as the absence of the key, which makes GetColorPoolFolder fall
    // back on OnDemandFolder.
    if (folder == ToolEnvironment::Get()->OnDemandFolder())
        settings->Remove("COL_POOL");
    else
        settings->SetString("COL_POOL", folder.c_str());
    // Only the memory is cleared here; order and flags that were not written before are dropped
    // with the list.
    g_colorTables.reset();
    g_colorPool.clear();
}

bool MatchesTableFileName(const char* name, const char* fileName) {
    if (!name || !fileName)
        return false;
    if (strcasecmp(name, fileName) == 0)
        return true;
    // For the name "Spot" and the file "SPOT.XML", n is 4 and the file's length 8, so the first
    // four letters and the ending are compared. The test is one-way: the name "Spot.xml" does not
    // match a file "Spot".
    const size_t n = strlen(name);
    return strlen(fileName) == n + 4 && strncasecmp(name, fileName, n) == 0 &&
           strcasecmp(fileName + n, ".xml") == 0;
}

bool IsMasterDataUsed() {
    ConfigFile* settings = GlobalSettings();
    return settings && colorTableFlag(*settings, "MDSUSE", false);
}

std::string GetMasterDataServer() {
    const char* value = nullptr;
    ConfigFile* settings = GlobalSettings();
    if (!settings || settings->GetString("PRTSER", &value) != ConfigFile::kOk || !value)
        return std::string();
    return value;
}

bool ConnectMasterData() {
    if (g_masterData)
        return true;
    const std::string server = GetMasterDataServer();
    if (server.empty())
        return false;
    // The cache is the XML part's (loaded now when it was not yet); without it there is no
    // service either.
    const XmlPart* part = nullptr;
    try {
        // An exception while the XML part loads is treated as having no part, so the callers see
        // an ordinary failed connection.
        part = GetXmlPart();
    } catch (...) {
        part = nullptr;
    }
    if (part)
        g_masterData.reset(part->makeColorBookCache(server, ToolEnvironment::Get()->UserDataFolder(),
                                                    GlobalSettings(), kColorTableSetOfTools));
    // A source without a service is deleted again; kept, it would pass for a connection at the
    // next call.
    if (!g_masterData || !g_masterData->hasService()) {
        g_masterData.reset();
        g_masterDataLoadFailed = true;
        return false;
    }
    g_masterDataLoadFailed = false;
    return true;
}

bool EnsureMasterDataConnection() {
    if (!IsMasterDataUsed())
        return false;
    if (g_masterData || ConnectMasterData())
        return true;
    // The settings exist here, since IsMasterDataUsed answers false without them. Switching the
    // use off keeps later calls from trying the failed server each time.
    GlobalSettings()->SetLong("MDSUSE", 0);
    return false;
}

bool SetMasterDataUseSetting(bool flag) {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return false;
    if (flag == IsMasterDataUsed())
        return true;
    // The switch is stored before connecting and taken back when that fails. Switching off leaves
    // an existing source in place, ready for the next switch on.
    settings->SetLong("MDSUSE", flag ? 1 : 0);
    if (!flag)
        return true;
    if (ConnectMasterData())
        return true;
    settings->SetLong("MDSUSE", 0);
    return false;
}

bool SetMasterDataServerSetting(const char* name) {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return false;
    if (!name || strcasecmp(name, GetMasterDataServer().c_str()) == 0)
        return true;
    // The old source must go before the connection below, because ConnectMasterData answers true
    // for any existing source and would stay with the old server.
    CloseMasterData();
    if (*name)
        settings->SetString("PRTSER", name);
    else
        settings->Remove("PRTSER");
    if (!IsMasterDataUsed())
        return true;
    // An empty name ends here as a failure when master data is in use: the server key is gone, no
    // connection is made and the use is switched off.
    if (ConnectMasterData())
        return true;
    settings->SetLong("MDSUSE", 0);
    return false;
}

void CloseMasterData() {
    if (!g_masterData)
        return;
    // Flags and state are taken from the source while it still exists; without settings nothing is
    // stored, but the source is deleted all the same.
    if (ConfigFile* settings = GlobalSettings()) {
        if (ColorBookList* list = g_masterData->list()) {
            settings->SetLong("MDS_LABP", list->preferLab(0) ? 1 : 0);
            settings->SetLong("MDS_LABO", list->preferLab(1) ? 1 : 0);
        }
        g_masterData->save(*settings);
    }
    g_masterData.reset();
}

// The source stays owned here and CloseMasterData deletes it, so the pointer must not be kept
// across that call.
ColorBookServer* MasterDataSource() {
    return g_masterData.get();
}

bool MasterDataLoadFailed() {
    return g_masterDataLoadFailed;
}
