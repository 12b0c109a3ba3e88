// MDStore: the master-data server's items, binary contents and users in one SQLite file.
// Every operation is serialised by the store's own lock; failures throw std::runtime_error.
#pragma once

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
    // Inserts or replaces by id; a new item goes last.
    void put(const MDItem& item);
    bool remove(const std::string& id);
    std::string newID();
    bool empty();

    void setBinary(const std::string& id, const std::string& bytes);
    bool getBinary(const std::string& id, std::string& bytes);

    // Passwords are kept as salted SHA-256 digests only.
    void setPassword(const std::string& user, const std::string& password);
    bool checkPassword(const std::string& user, const std::string& password);
    bool hasUser(const std::string& user);

private:
    void exec(const char* sql);
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

// SHA-256 of text as lower-case hex.
std::string mdSha256Hex(const std::string& text);
// n random bytes as lower-case hex.
std::string mdRandomHex(int n);
