// MDStore: the master-data server's items, binary contents and users in one SQLite file, which
// it makes (with its journal) readable and writable by its owner only. Every operation is
// serialised by the store's own lock, and every change is one transaction: an update checks
// and raises an item's change count in the same transaction that writes it, so concurrent
// writers never lose an acknowledged change. Failures of SQLite throw std::runtime_error.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

struct MDItem {
    std::string id;
    std::string type;
    std::string version;
    std::string content;
    std::string privatServerInfo;
    int changeCount = 0;
    // The user who created it; empty for the server's own items, which only administrators
    // change.
    std::string owner;
};

// Who asks for a change, as the rights of the store see it.
struct MDCaller {
    std::string user;
    bool admin = false;
    bool mayChange(const MDItem& item) const {
        return admin || (!item.owner.empty() && item.owner == user);
    }
    // The access rights text of the item for this caller: deletable and editable ("{D}{E}") to
    // whoever may change it, nothing to the others.
    const char* rights(const MDItem& item) const { return mayChange(item) ? kAllRights : ""; }
    static constexpr const char* kAllRights = "{D}{E}";
};

// One item of an update: its new values, and the change count the writer read (-1: none
// given, the update is taken whatever the stored count).
struct MDChange {
    MDItem item;
    int expectedCount = -1;
};

enum class MDStoreResult {
    Ok,
    Unknown,  // no item of that ID
    Denied,   // the caller may not change it
    Conflict, // its change count moved on since the writer read it
    NotXML,   // the stamp could not be written into its content
};

// A users-file entry.
struct MDUser {
    std::string name;
    std::string password;
    bool admin = false;
};

class MDStore {
public:
    explicit MDStore(const std::string& path);
    ~MDStore();
    MDStore(const MDStore&) = delete;
    MDStore& operator=(const MDStore&) = delete;

    bool get(const std::string& id, MDItem& item);
    // Items of a type in the order they were created.
    std::vector<MDItem> ofType(const std::string& type);
    // Adds new items (their IDs unused) in one transaction.
    void insert(const std::vector<MDItem>& items);
    // Writes the changes in one transaction, all or none: each item must exist, be the
    // caller's to change and still have the expected count; each gets the next count and is
    // then passed to stamp (which writes ID and count into its content; false: not XML).
    // stored receives the items as written. The first refusal names its item in failedID.
    MDStoreResult update(const std::vector<MDChange>& changes, const MDCaller& caller,
                         const std::function<bool(MDItem&)>& stamp, std::vector<MDItem>& stored,
                         std::string& failedID);
    // Removes the items in one transaction, all or none, when each is the caller's to change;
    // items already gone are passed over and counted in missing. removed receives the others.
    MDStoreResult remove(const std::vector<std::string>& ids, const MDCaller& caller,
                         std::vector<MDItem>& removed, std::size_t& missing);
    std::string newID();
    bool empty();

    // Stores an item's binary content and raises its change count, in one transaction.
    MDStoreResult putBinary(const std::string& id, const std::string& bytes,
                            const MDCaller& caller, const std::function<bool(MDItem&)>& stamp,
                            MDItem& stored);
    bool getBinary(const std::string& id, std::string& bytes);

    // Passwords are kept only as keys derived from them with scrypt (OpenSSL), salted, at the
    // store's work factor: N = 2^work, r 8, p 1, each record with the parameters it was made
    // with. A record made at a lower work factor, or a salted SHA-256 digest of a store written
    // before, is derived again at the next logon that shows its password (and at the next load
    // of a users file that gives it). The users file is the roll of users and their roles:
    // users it no longer names go; a user it adds gets its password, and a user keeps a
    // password changed on the server until the file gives a new one.
    void loadUsers(const std::vector<MDUser>& users);
    void setPassword(const std::string& user, const std::string& password);
    bool checkPassword(const std::string& user, const std::string& password);
    bool hasUser(const std::string& user);
    bool isAdmin(const std::string& user);
    // The work factor new keys are made with, kept in the store (15 for a new store: 32 MiB and
    // about a tenth of a second a key); throws std::invalid_argument outside kMinPasswordWork
    // to kMaxPasswordWork.
    int passwordWork();
    void setPasswordWork(int work);
    static constexpr int kMinPasswordWork = 10;
    static constexpr int kMaxPasswordWork = 20;
    static constexpr int kDefaultPasswordWork = 15;

private:
    void exec(const char* sql);
    bool hasColumn(const char* table, const char* column);
    MDStoreResult check(const std::string& id, const MDCaller& caller, MDItem& item);
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    int work_ = kDefaultPasswordWork;
};

// SHA-256 of text as lower-case hex.
std::string mdSha256Hex(const std::string& text);
// n random bytes as lower-case hex.
std::string mdRandomHex(int n);
