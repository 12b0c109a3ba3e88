#include "md_store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int v) {
        sqlite3_bind_int(st_, i, v);
        return *this;
    }
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error("sqlite step failed");
    }
    std::string text(int col) {
        const void* p = sqlite3_column_blob(st_, col);
        const int n = sqlite3_column_bytes(st_, col);
        return p ? std::string(static_cast<const char*>(p), n) : std::string();
    }
    int integer(int col) { return sqlite3_column_int(st_, col); }

private:
    sqlite3_stmt* st_ = nullptr;
};

MDItem rowItem(Statement& s) {
    MDItem i;
    i.id = s.text(0);
    i.type = s.text(1);
    i.version = s.text(2);
    i.content = s.text(3);
    i.privatServerInfo = s.text(4);
    i.changeCount = s.integer(5);
    return i;
}

} // namespace

std::string mdSha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("digest failed");
    std::string hex;
    char b[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", digest[i]);
        hex += b;
    }
    return hex;
}

std::string mdRandomHex(int n) {
    std::string bytes(static_cast<std::size_t>(n), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), n) != 1)
        throw std::runtime_error("no random bytes");
    std::string hex;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    return hex;
}

MDStore::MDStore(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    exec("CREATE TABLE IF NOT EXISTS items (seq INTEGER PRIMARY KEY AUTOINCREMENT, id BLOB "
         "UNIQUE, type BLOB, version BLOB, content BLOB, psi BLOB, changes INTEGER)");
    exec("CREATE TABLE IF NOT EXISTS contents (id BLOB PRIMARY KEY, bytes BLOB)");
    exec("CREATE TABLE IF NOT EXISTS users (name BLOB PRIMARY KEY, salt BLOB, digest BLOB)");
    exec("CREATE TABLE IF NOT EXISTS counter (n INTEGER)");
}

MDStore::~MDStore() {
    sqlite3_close(db_);
}

void MDStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

bool MDStore::get(const std::string& id, MDItem& item) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT id, type, version, content, psi, changes FROM items WHERE id = ?");
    s.bind(1, id);
    if (!s.step())
        return false;
    item = rowItem(s);
    return true;
}

std::vector<MDItem> MDStore::ofType(const std::string& type) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT id, type, version, content, psi, changes FROM items WHERE type = ? "
                     "ORDER BY seq");
    s.bind(1, type);
    std::vector<MDItem> out;
    while (s.step())
        out.push_back(rowItem(s));
    return out;
}

void MDStore::put(const MDItem& item) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement u(db_, "UPDATE items SET type = ?, version = ?, content = ?, psi = ?, changes = ? "
                     "WHERE id = ?");
    u.bind(1, item.type).bind(2, item.version).bind(3, item.content);
    u.bind(4, item.privatServerInfo).bind(5, item.changeCount).bind(6, item.id);
    u.step();
    if (sqlite3_changes(db_) > 0)
        return;
    Statement i(db_, "INSERT INTO items (id, type, version, content, psi, changes) VALUES "
                     "(?, ?, ?, ?, ?, ?)");
    i.bind(1, item.id).bind(2, item.type).bind(3, item.version).bind(4, item.content);
    i.bind(5, item.privatServerInfo).bind(6, item.changeCount);
    i.step();
}

bool MDStore::remove(const std::string& id) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "DELETE FROM items WHERE id = ?");
    s.bind(1, id);
    s.step();
    const bool removed = sqlite3_changes(db_) > 0;
    Statement c(db_, "DELETE FROM contents WHERE id = ?");
    c.bind(1, id);
    c.step();
    return removed;
}

std::string MDStore::newID() {
    return "MD" + mdRandomHex(8);
}

bool MDStore::empty() {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM items");
    s.step();
    return s.integer(0) == 0;
}

void MDStore::setBinary(const std::string& id, const std::string& bytes) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "INSERT OR REPLACE INTO contents (id, bytes) VALUES (?, ?)");
    s.bind(1, id).bind(2, bytes);
    s.step();
}

bool MDStore::getBinary(const std::string& id, std::string& bytes) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT bytes FROM contents WHERE id = ?");
    s.bind(1, id);
    if (!s.step())
        return false;
    bytes = s.text(0);
    return true;
}

void MDStore::setPassword(const std::string& user, const std::string& password) {
    const std::string salt = mdRandomHex(16);
    const std::string digest = mdSha256Hex(salt + password);
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "INSERT OR REPLACE INTO users (name, salt, digest) VALUES (?, ?, ?)");
    s.bind(1, user).bind(2, salt).bind(3, digest);
    s.step();
}

bool MDStore::checkPassword(const std::string& user, const std::string& password) {
    std::string salt, digest;
    {
        std::lock_guard<std::mutex> g(mutex_);
        Statement s(db_, "SELECT salt, digest FROM users WHERE name = ?");
        s.bind(1, user);
        if (!s.step())
            return false;
        salt = s.text(0);
        digest = s.text(1);
    }
    return mdSha256Hex(salt + password) == digest;
}

bool MDStore::hasUser(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT 1 FROM users WHERE name = ?");
    s.bind(1, user);
    return s.step();
}
