// MDColorBookCache: the colour books of a master-data server as numbered colour-table files in a
// cache folder, read into the colour-book list the spot-colour tools show; it checks whether the
// server's books changed and writes the tools' edits (upload, colours, removal, order and
// "active" flags) back to the server.
#pragma once

#include "masterdata/imd_service.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ColorBookList;
class ConfigFile;
class MDColorBookOrder;
class MDElement;
class SColTable;

// The plug-in's module, which does not link the master-data code, reaches it as a
// ColorBookServer (base/xml_part.h).
class MDColorBookCache {
public:
    // Which books the cache holds.
    enum Kind { kAllBooks = 0, kDefaultOrder = 1, kDunmerelleOrder = 2 };

    // Logs on to serverName (port: the default server port setting) with the cache's logon
    // file and reads the files of kind kept under baseFolder. The caller deletes the object
    // when hasService() is false afterwards. settings may be null (every book is then used).
    MDColorBookCache(const std::string& serverName, const std::string& baseFolder,
                     const ConfigFile* settings, int kind);
    ~MDColorBookCache();
    MDColorBookCache(const MDColorBookCache&) = delete;
    MDColorBookCache& operator=(const MDColorBookCache&) = delete;

    // True when the next refresh should export again (asks the server once after construction
    // or a failed refresh).
    bool checkForChanges(int kind);
    // True when the cache holds kind afterwards. Forced: the books are exported again even when
    // the cache already holds kind.
    enum class Export : bool { WhenMissing, Forced };
    bool refresh(int kind, Export exportBooks);
    // The list changed on the server's side (a tool's edit): the next check asks again.
    void markListChanged() { checkPending_ = true; }
    // Stores the used flags ("MDS_NCOL", "MDS_UCOL") and rewrites the files after edits.
    void save(ConfigFile& settings);

    // Edits written back to the server; indices are list positions. False without a service,
    // true with a service but no list (nothing done).
    bool setActiveFlags(const int* indices, int count, bool active);
    bool uploadBook(int index);
    bool swapBooks(int first, int second);
    bool removeBook(int index);
    bool updateBook(int index);
    // The server book named like list entry index takes position index of the tool set's
    // order (the items from there on move one down), with the active value; an order without
    // it would drop the book from every later list.
    bool addToOrder(int index, bool active);

    bool hasService() const { return static_cast<bool>(service_); }
    int kind() const { return kind_; }
    // The books read from the files; null before any were read.
    ColorBookList* list() const { return list_.get(); }
    // "<base>/Tovanex/<server>/"; empty when the folders could not be made.
    const std::string& basePath() const { return basePath_; }
    // The cache folder of a kind, "ColorTables1/" to "ColorTables3/" under the base path.
    std::string cacheFolder(int kind) const;
    const std::vector<std::uint8_t>& storedFlags() const { return flags_; }

private:
    void readFlags(const ConfigFile& settings);
    void makeBasePath(const std::string& serverName, const std::string& baseFolder);
    void loadFiles(int kind);
    void clearFiles(int kind);
    void saveFiles();
    bool exportAllBooks();
    bool exportOrder(int kind);
    bool isAllChanged();
    bool isOrderChanged(int kind);
    // Whether a cached book that matches the server's is marked used in the list.
    enum class BookUse : bool { Unused, Used };
    bool matchesLocal(int position, const std::string& name, const std::string& id, int changeCount,
                      BookUse use);
    // The order of kind on the server ("Default" or "DunmerelleColorBookOrder") and its
    // items; false when the query fails or finds none.
    bool findOrder(int kind, std::vector<MDDataPtr>& orders, std::vector<MDElementPtr>& items);
    // The "ColorBook" items named name.
    bool findBooks(const std::string& name, std::vector<MDDataPtr>& books);
    // Cached book index's name and the server's books of that name; false when it has no name,
    // the query fails or finds none.
    bool findServerBooks(int index, std::string& name, std::vector<MDDataPtr>& books);
    // An edit of the server's books of cached book index: the edit guard's answer, false when
    // there are none, else what change answers given the book's name and those books.
    bool
    editServerBooks(int index,
                    const std::function<bool(const std::string&, std::vector<MDDataPtr>&)>& change);
    // Removes the first of found when the server still calls it name, and the order's items of
    // it; true only when a book was removed.
    bool removeServerBook(const std::string& name, std::vector<MDDataPtr>& found);
    // Cached book index's name in UTF-8; empty when it has none or index is outside the list.
    std::string bookName(int index) const;
    // Writes one item's content as file number of kind's folder.
    bool writeFile(int kind, int number, const MDDataPtr& item) const;
    // Adds one "Color" element per colour of the table to book.
    bool addColors(MDData& book, const SColTable& table);
    static void fillColor(const SColTable& table, int position, MDElement& color);
    // The common guard of the edits: 0 go on, 1 answer true, -1 answer false.
    int editGuard() const;

    IMDServicePtr service_;
    int kind_;
    std::unique_ptr<ColorBookList> list_;
    std::string basePath_;
    std::vector<std::uint8_t> flags_;
    bool checkPending_ = true;
    bool modified_ = false;
};

// The cache's logon: a file of "User=" and "Password=" lines (ConfigFile form) that only its
// owner may read or write. false (and nothing read) when the file is missing, belongs to
// another user, or is open to group or others.
bool mdsReadLogonFile(const std::string& path, std::string& user, std::string& password);
// Writes the file with mode 0600, replacing it whole.
bool mdsWriteLogonFile(const std::string& path, const std::string& user,
                       const std::string& password);
