// The colour tables of the tool set: one module-wide, ordered list of the tables of the user's
// colour pool with a use flag per table, whose order and flags are kept in "ColorTable21.prefs"
// of the configuration folder, or instead the tables of the master-data server. Also the switch
// between the two sources and the server name in the global settings.
//
// The list stays owned by this module; it lives until the plug-in unloads or the pool changes.
// User-interface thread only.
#pragma once

#include <string>

class ColorBookList;
class ColorBookServer;

inline constexpr const char* kColorTableSettingsFile = "ColorTable21.prefs";

// The colour pool: "COL_POOL" when it names an existing folder, else "ColorTables" of the
// user-data folder; remembered on first use. Ends with a separator.
std::string GetColorPoolFolder();
// The pool is a master-data cache ("Master Data" in its path).
bool IsMasterDataColorPool();
// The list of the master-data server when master data is used and it answers, else the list of
// the pool (made on first use); null when no pool is known.
ColorBookList* GetColorTableList();
// Writes the order, use flags and list flags of the pool's list to "ColorTable21.prefs".
void WriteColorTableSettings();
// Deletes the list and forgets the pool; with Written, first stores its settings unless the
// settings now name another pool than the one it was read from.
enum class ColorTableSettings : bool { Discarded, Written };
void ReleaseColorTableList(ColorTableSettings kept);
// An existing folder becomes the pool ("COL_POOL", removed for the default folder); the list is
// read afresh from it at its next use.
void SetColorPoolSetting(const char* path);

// Equal ignoring case, or the file name is the name and ".xml" ignoring case.
bool MatchesTableFileName(const char* name, const char* fileName);

bool IsMasterDataUsed();
std::string GetMasterDataServer();
bool ConnectMasterData();
// False when master data is not used; a failed connection switches "MDSUSE" off.
bool EnsureMasterDataConnection();
bool SetMasterDataUseSetting(bool flag);
bool SetMasterDataServerSetting(const char* name);
// Stores the master-data list's flags and the source's own state, and deletes the source.
void CloseMasterData();
// The master-data source while there is one (tests and the colour-table operations).
ColorBookServer* MasterDataSource();
// Whether the last load of the source failed (a new connection is announced again).
bool MasterDataLoadFailed();
