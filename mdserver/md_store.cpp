/*
 * Keeps metadata items, their binary contents and user password records in one SQLite file. A
 * single connection is shared by the threads that call in, so work on the database after
 * construction runs under mutex_, with check() and the file's helpers relying on the caller's
 * lock. Changes of several rows also open a StoreTransaction after taking the lock, so leaving
 * early by return or exception rolls them back before the lock is given up. Passwords are kept as
 * salted keys with a text saying how each was made, which lets old records be checked as they were
 * written and remade at the current work factor once the plain password is at hand.
 */
#include "md_store.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <semaphore>
#include <set>
#include <stdexcept>

namespace {

// Owns one prepared statement for the length of a scope. If preparing fails, the destructor does
// not run, but SQLite has then left st_ null and there is nothing to finalize. SQLite keeps its
// own copy of the SQL, so the text may come from a temporary string.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Strings are bound as blobs, and SQLite holds a blob and a text of the same bytes to be
    // different values. A name or id written by this bind is therefore found only by a lookup that
    // binds it the same way, not by a quoted literal in the SQL. SQLITE_TRANSIENT makes SQLite
    // copy the bytes at once, so a temporary such as current.text() may be passed.
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int v) {
        sqlite3_bind_int(st_, i, v);
        return *this;
    }
    // True means a row is ready to read, false that the statement has finished. Everything else
    // throws, including a broken UNIQUE constraint and a database still locked when the busy
    // timeout runs out.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error("sqlite step failed");
    }
    // Copies the bytes out, because SQLite's pointer lasts only until the statement moves on or is
    // finalized. A NULL column and a zero-length blob both come back as an empty string; columns
    // added later to old rows rely on this.
    std::string text(int col) {
        const void* p = sqlite3_column_blob(st_, col);
        const int n = sqlite3_column_bytes(st_, col);
        return p ? std::string(static_cast<const char*>(p), n) : std::string();
    }
    int integer(int col) { return sqlite3_column_int(st_, col); }

private:
    sqlite3_stmt* st_ = nullptr;
};

// One write transaction; rolled back unless committed. Taken at once (IMMEDIATE), so two
// writers never both read and then write.
class StoreTransaction {
public:
    // If BEGIN fails, the constructor throws and the destructor does not run, so no ROLLBACK is
    // sent for a transaction that was not opened.
    explicit StoreTransaction(sqlite3* db) : db_(db) { run("BEGIN IMMEDIATE"); }
    ~StoreTransaction() {
        if (!done_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;
    void commit() {
        run("COMMIT");
        // Set only after COMMIT has succeeded: a commit that throws leaves it false, and the
        // destructor then rolls back.
        done_ = true;
    }

private:
    void run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    bool done_ = false;
};

// The order is tied to the column numbers in rowItem(); a column added or moved here must be
// changed there too.
const char* const kItemColumns = "id, type, version, content, psi, changes, owner";

MDItem rowItem(Statement& s) {
    MDItem i;
    i.id = s.text(0);
    i.type = s.text(1);
    i.version = s.text(2);
    i.content = s.text(3);
    i.privatServerInfo = s.text(4);
    i.changeCount = s.integer(5);
    i.owner = s.text(6);
    return i;
}

// Leaves the owner out, so an item keeps the one it was inserted with. An id with no row updates
// nothing and raises no error, which is why callers run check() first in the same transaction.
void writeItem(sqlite3* db, const MDItem& item) {
    Statement u(db, "UPDATE items SET type = ?, version = ?, content = ?, psi = ?, changes = ? "
                    "WHERE id = ?");
    u.bind(1, item.type).bind(2, item.version).bind(3, item.content);
    u.bind(4, item.privatServerInfo).bind(5, item.changeCount).bind(6, item.id);
    u.step();
}

void insertItem(sqlite3* db, const MDItem& item) {
    Statement i(db, "INSERT INTO items (id, type, version, content, psi, changes, owner) VALUES "
                    "(?, ?, ?, ?, ?, ?, ?)");
    i.bind(1, item.id).bind(2, item.type).bind(3, item.version).bind(4, item.content);
    i.bind(5, item.privatServerInfo).bind(6, item.changeCount).bind(7, item.owner);
    i.step();
}

// How a password's key was made: scrypt with N = 2^work, r and p ("scrypt:work:r:p"), or, for
// records of stores written before (no text), one salted SHA-256 digest.
struct StoreKdf {
    // Zero marks the plain digest: text() writes it as an empty string and parse() turns an empty
    // string back into it. Otherwise this is the exponent of N, so 14 means N = 16384.
    int work = 0;
    int r = 8;
    int p = 1;
    bool legacy() const { return work == 0; }
    std::string text() const {
        return legacy() ? std::string()
                        : "scrypt:" + std::to_string(work) + ":" + std::to_string(r) + ":" +
                              std::to_string(p);
    }
    // Reads back what text() wrote, e.g. "scrypt:14:8:1" as work 14, r 8, p 1. The ranges are
    // checked before the numbers are used, since work becomes a shift count and work and r decide
    // how much memory a derivation asks for. Text of any other form throws, which storeMatches()
    // and storeWeaker() turn into an answer.
    static StoreKdf parse(const std::string& text) {
        StoreKdf k;
        if (text.empty())
            return k;
        if (std::sscanf(text.c_str(), "scrypt:%d:%d:%d", &k.work, &k.r, &k.p) != 3 ||
            k.work < MDStore::kMinPasswordWork || k.work > MDStore::kMaxPasswordWork || k.r < 1 ||
            k.r > 32 || k.p < 1 || k.p > 16)
            throw std::runtime_error("a password record of an unknown kind");
        return k;
    }
    // New records take the default r and p and differ only in work, so storeWeaker() can rank them
    // by work alone.
    static StoreKdf scrypt(int work) {
        StoreKdf k;
        k.work = work;
        return k;
    }
};

// Two lower-case digits for each byte, with the leading zero kept (10 gives "0a"), so n bytes make
// 2n characters. The buffer's third place is for the terminator snprintf writes.
std::string storeHex(const unsigned char* bytes, std::size_t n) {
    std::string hex;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        hex += b;
    }
    return hex;
}

// Each key takes 128 x r x N bytes while it is made: a few at once keep the server's memory
// bounded however many logons arrive together.
std::counting_semaphore<8>& storeDerivations() {
    // Eight is the most the type can count to; four is the number of slots, so a fifth derivation
    // waits for one to finish. loadUsers() waits for a slot while holding mutex_, so code holding
    // a slot must not wait for mutex_, or the two could block each other.
    static std::counting_semaphore<8> slots(4);
    return slots;
}

// Makes the hex text kept as digest or seed; the same parameters, salt and password give the same
// 64 characters. The salt goes in as its stored hex text, not as the bytes it spells. The plain
// digest needs little memory and takes no slot.
std::string storeDerive(const StoreKdf& k, const std::string& salt, const std::string& password) {
    if (k.legacy())
        return mdSha256Hex(salt + password);
    const uint64_t n = uint64_t(1) << k.work;
    // OpenSSL refuses a derivation that needs more than the limit it is given, and its own default
    // would be too low for large N. This is scrypt's need plus 1 MiB: work 14, r 8, p 1 gives 128
    // x 8 x (16384 + 1 + 2) + 1048576 = 17828864 bytes.
    const uint64_t memory = 128 * uint64_t(k.r) * (n + uint64_t(k.p) + 2) + (1u << 20);
    unsigned char key[32];
    storeDerivations().acquire();
    const int ok = EVP_PBE_scrypt(password.data(), password.size(),
                                  reinterpret_cast<const unsigned char*>(salt.data()), salt.size(),
                                  n, uint64_t(k.r), uint64_t(k.p), memory, key, sizeof key);
    // Released before the result is looked at, so a failed derivation gives its slot back before
    // the throw.
    storeDerivations().release();
    if (ok != 1)
        throw std::runtime_error("scrypt failed");
    return storeHex(key, sizeof key);
}

// A record of a kind this store does not know matches no password.
bool storeMatches(const std::string& kdf, const std::string& salt, const std::string& digest,
                  const std::string& password) {
    std::string computed;
    try {
        computed = storeDerive(StoreKdf::parse(kdf), salt, password);
    } catch (const std::runtime_error&) {
        return false;
    }
    // Lengths are compared first because CRYPTO_memcmp reads the same count from both sides; its
    // time does not depend on where the bytes differ. A derivation that failed has also ended as
    // false above.
    return computed.size() == digest.size() &&
           CRYPTO_memcmp(computed.data(), digest.data(), digest.size()) == 0;
}

// A record made at a lower work factor than the store's, or a digest of before.
bool storeWeaker(const std::string& kdf, int work) {
    try {
        const StoreKdf k = StoreKdf::parse(kdf);
        return k.legacy() || k.work < work;
    } catch (const std::runtime_error&) {
        return true;
    }
}

// The store's file is made readable by its owner only before SQLite opens it (an empty file is
// an empty database), and one made before is narrowed to that; SQLite gives its journal the
// file's own mode.
void storeOwnerOnly(const std::string& path) {
    // The mode applies only if this call creates the file; an existing one keeps its mode until
    // the fchmod below.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // SQLite's open says why
    struct stat st {};
    // 077 covers the bits of group and others. A file of mode 0644 has some of them set and
    // becomes 0644 & 0700 = 0600.
    if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        fchmod(fd, st.st_mode & 0700);
    // POSIX drops a process's record locks on a file when any descriptor of it is closed, so this
    // one has to be closed before SQLite opens the file and takes locks.
    close(fd);
    // A journal left by an earlier run keeps the mode it has, so it is narrowed separately.
    const std::string journal = path + "-journal";
    if (stat(journal.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        chmod(journal.c_str(), st.st_mode & 0700);
}

} // namespace

std::string mdSha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("digest failed");
    return storeHex(digest, n);
}

// Returns 2n characters for n random bytes. A failing generator throws, so no predictable salt or
// id is handed out.
std::string mdRandomHex(int n) {
    std::string bytes(static_cast<std::size_t>(n), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), n) != 1)
        throw std::runtime_error("no random bytes");
    return storeHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Opens or creates the store, brings older tables up to date and loads the work factor. The order
// matters: the file mode is set before SQLite opens the file, the busy timeout before the first
// statement that could meet a lock, and the missing columns are added before any method reads
// them.
MDStore::MDStore(const std::string& path) {
    storeOwnerOnly(path);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; it holds the message and
        // still has to be closed. The message is copied first because closing frees it.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    // Another process holding the file briefly is waited for, not failed on.
    sqlite3_busy_timeout(db_, 5000);
    exec("CREATE TABLE IF NOT EXISTS items (seq INTEGER PRIMARY KEY AUTOINCREMENT, id BLOB "
         "UNIQUE, type BLOB, version BLOB, content BLOB, psi BLOB, changes INTEGER, owner BLOB)");
    exec("CREATE TABLE IF NOT EXISTS contents (id BLOB PRIMARY KEY, bytes BLOB)");
    // IF NOT EXISTS leaves an older table as it is, hence the column checks below. This definition
    // has no kdf columns, so a new store also gets them from the ALTER statements.
    exec("CREATE TABLE IF NOT EXISTS users (name BLOB PRIMARY KEY, salt BLOB, digest BLOB, "
         "role BLOB, seedsalt BLOB, seed BLOB)");
    exec("CREATE TABLE IF NOT EXISTS counter (n INTEGER)");
    // Stores written before items had owners and users had roles: their items are the
    // administrators' to change, their users plain users.
    if (!hasColumn("items", "owner"))
        exec("ALTER TABLE items ADD COLUMN owner BLOB");
    if (!hasColumn("users", "role")) {
        // The added columns have no default, so old rows hold NULL. It reads as an empty string,
        // which isAdmin() does not take for "admin".
        exec("ALTER TABLE users ADD COLUMN role BLOB");
        exec("ALTER TABLE users ADD COLUMN seedsalt BLOB");
        exec("ALTER TABLE users ADD COLUMN seed BLOB");
    }
    // Stores written before keys were derived: their digests are SHA-256 (no kind).
    if (!hasColumn("users", "kdf")) {
        exec("ALTER TABLE users ADD COLUMN kdf BLOB");
        exec("ALTER TABLE users ADD COLUMN seedkdf BLOB");
    }
    exec("CREATE TABLE IF NOT EXISTS settings (key BLOB PRIMARY KEY, value BLOB)");
    // The journal stays (emptied) between transactions: it keeps its mode, and no transaction
    // makes a file anew.
    exec("PRAGMA journal_mode=TRUNCATE");
    // The factor is kept in the file, so the default is written only when no setting is found.
    // setPasswordWork() locks mutex_ itself, so the constructor must not be holding it here.
    Statement w(db_, "SELECT value FROM settings WHERE key = 'password-work'");
    if (w.step())
        work_ = std::stoi(w.text(0));
    else
        setPasswordWork(kDefaultPasswordWork);
}

MDStore::~MDStore() {
    // SQLite will not close a connection that still has unfinalized statements; the Statement
    // objects here are locals, gone by the time their method returns.
    sqlite3_close(db_);
}

void MDStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied before sqlite3_free() releases it.
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

bool MDStore::hasColumn(const char* table, const char* column) {
    // A table name cannot be a bound parameter, so it is joined into the SQL; pass only fixed
    // names. Column 1 of each table_info row is the column's name.
    Statement s(db_, (std::string("PRAGMA table_info(") + table + ")").c_str());
    while (s.step())
        if (s.text(1) == column)
            return true;
    return false;
}

// On false the caller's item is left untouched.
bool MDStore::get(const std::string& id, MDItem& item) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, (std::string("SELECT ") + kItemColumns + " FROM items WHERE id = ?").c_str());
    s.bind(1, id);
    if (!s.step())
        return false;
    item = rowItem(s);
    return true;
}

std::vector<MDItem> MDStore::ofType(const std::string& type) {
    std::lock_guard<std::mutex> g(mutex_);
    // seq grows with each insert and is not changed by updates, so items come back in the order
    // they were added, however often they were edited.
    Statement s(db_, (std::string("SELECT ") + kItemColumns +
                      " FROM items WHERE type = ? ORDER BY seq")
                         .c_str());
    s.bind(1, type);
    std::vector<MDItem> out;
    while (s.step())
        out.push_back(rowItem(s));
    return out;
}

// All or none: a repeated id, in the list or already stored, breaks the UNIQUE constraint, and the
// throw rolls back the items before it.
void MDStore::insert(const std::vector<MDItem>& items) {
    std::lock_guard<std::mutex> g(mutex_);
    StoreTransaction t(db_);
    for (const MDItem& item : items)
        insertItem(db_, item);
    t.commit();
}

// Takes no lock; the caller must hold mutex_ and, if it goes on to write, a transaction, so that
// the row judged is the row changed. The item is filled in for Denied as well as Ok.
MDStoreResult MDStore::check(const std::string& id, const MDCaller& caller, MDItem& item) {
    Statement s(db_, (std::string("SELECT ") + kItemColumns + " FROM items WHERE id = ?").c_str());
    s.bind(1, id);
    if (id.empty() || !s.step())
        return MDStoreResult::Unknown;
    item = rowItem(s);
    return caller.mayChange(item) ? MDStoreResult::Ok : MDStoreResult::Denied;
}

// Applies all changes or none; stored is filled only after the commit, and failedID names the
// change that stopped the run. The stamp callback runs with mutex_ held, so it must not call back
// into the store.
MDStoreResult MDStore::update(const std::vector<MDChange>& changes, const MDCaller& caller,
                              const std::function<bool(MDItem&)>& stamp,
                              std::vector<MDItem>& stored, std::string& failedID) {
    std::lock_guard<std::mutex> g(mutex_);
    StoreTransaction t(db_);
    std::vector<MDItem> written;
    for (const MDChange& change : changes) {
        MDItem old;
        const MDStoreResult r = check(change.item.id, caller, old);
        failedID = change.item.id;
        if (r != MDStoreResult::Ok)
            return r;
        // A negative count means the caller expects none in particular. Later changes see earlier
        // ones: with an item at 5, two changes that both expect 5 end in Conflict, as the first
        // has raised it to 6, while a second with -1 would bring it to 7.
        if (change.expectedCount >= 0 && change.expectedCount != old.changeCount)
            return MDStoreResult::Conflict;
        MDItem item = change.item;
        // Type and owner come from the stored row, whatever the caller sent, and the count goes up
        // by one from it. This happens before stamp runs, so stamp sees the values to be stored.
        item.type = old.type;
        item.owner = old.owner;
        item.changeCount = old.changeCount + 1;
        if (!stamp(item))
            return MDStoreResult::NotXML;
        writeItem(db_, item);
        written.push_back(std::move(item));
    }
    t.commit();
    failedID.clear();
    stored = std::move(written);
    return MDStoreResult::Ok;
}

// Unknown ids are counted and skipped, but one denied item undoes the whole removal. In that case
// removed is left as it was, while missing already holds the count so far.
MDStoreResult MDStore::remove(const std::vector<std::string>& ids, const MDCaller& caller,
                              std::vector<MDItem>& removed, std::size_t& missing) {
    std::lock_guard<std::mutex> g(mutex_);
    StoreTransaction t(db_);
    std::vector<MDItem> gone;
    std::set<std::string> seen;
    missing = 0;
    for (const std::string& id : ids) {
        // Without this, a repeated id would be gone by its second turn and be counted as missing.
        if (!seen.insert(id).second)
            continue;
        MDItem item;
        const MDStoreResult r = check(id, caller, item);
        if (r == MDStoreResult::Unknown) {
            ++missing;
            continue;
        }
        if (r != MDStoreResult::Ok)
            return r;
        Statement s(db_, "DELETE FROM items WHERE id = ?");
        s.bind(1, id);
        s.step();
        // The binary content lives in a table of its own with no link SQLite enforces, so it is
        // deleted along with its item.
        Statement c(db_, "DELETE FROM contents WHERE id = ?");
        c.bind(1, id);
        c.step();
        gone.push_back(std::move(item));
    }
    t.commit();
    removed = std::move(gone);
    return MDStoreResult::Ok;
}

std::string MDStore::newID() {
    // Eight random bytes give "MD" and 16 hex digits. No lookup is made for a clash; the UNIQUE id
    // column would make the insert throw.
    return "MD" + mdRandomHex(8);
}

bool MDStore::empty() {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM items");
    // COUNT(*) yields exactly one row even for an empty table, so the result of step() need not be
    // looked at.
    s.step();
    return s.integer(0) == 0;
}

// The item's raised count and its bytes are written in one transaction, so neither is stored
// without the other. There is no expected count here: the last writer wins. As in update(), stamp
// runs under the lock.
MDStoreResult MDStore::putBinary(const std::string& id, const std::string& bytes,
                                 const MDCaller& caller,
                                 const std::function<bool(MDItem&)>& stamp, MDItem& stored) {
    std::lock_guard<std::mutex> g(mutex_);
    StoreTransaction t(db_);
    MDItem item;
    const MDStoreResult r = check(id, caller, item);
    if (r != MDStoreResult::Ok)
        return r;
    ++item.changeCount;
    // Content that is not XML keeps its text; the count is raised all the same.
    stamp(item);
    writeItem(db_, item);
    Statement s(db_, "INSERT OR REPLACE INTO contents (id, bytes) VALUES (?, ?)");
    s.bind(1, id).bind(2, bytes);
    s.step();
    t.commit();
    stored = item;
    return MDStoreResult::Ok;
}

// False means that no content was stored for the id; content of zero bytes gives true and an empty
// string.
bool MDStore::getBinary(const std::string& id, std::string& bytes) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT bytes FROM contents WHERE id = ?");
    s.bind(1, id);
    if (!s.step())
        return false;
    bytes = s.text(0);
    return true;
}

int MDStore::passwordWork() {
    std::lock_guard<std::mutex> g(mutex_);
    return work_;
}

// Stored records are not touched here. They are remade one at a time, when checkPassword() or
// loadUsers() next has the matching password.
void MDStore::setPasswordWork(int work) {
    if (work < kMinPasswordWork || work > kMaxPasswordWork)
        throw std::invalid_argument("the password work factor is " +
                                    std::to_string(kMinPasswordWork) + " to " +
                                    std::to_string(kMaxPasswordWork));
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES ('password-work', ?)");
    s.bind(1, std::to_string(work));
    s.step();
    // Changed only after the row is stored, so a failed write leaves the factor in memory equal to
    // the one in the file.
    work_ = work;
}

// Makes the users table follow the given list. The seed is a key of the password last taken from
// the list, the digest a key of the one in force. Say the list gave "a" and setPassword() then set
// "b": loading "a" again matches the seed and keeps "b", while loading "c" does not and sets both
// to "c". Users not in the list are deleted, including those setPassword() added.
void MDStore::loadUsers(const std::vector<MDUser>& users) {
    std::lock_guard<std::mutex> g(mutex_);
    StoreTransaction t(db_);
    // Reads work_ directly, since passwordWork() would lock mutex_ a second time.
    const StoreKdf current = StoreKdf::scrypt(work_);
    std::set<std::string> named;
    for (const MDUser& u : users) {
        named.insert(u.name);
        Statement s(db_, "SELECT salt, digest, kdf, seedsalt, seed, seedkdf FROM users WHERE "
                         "name = ?");
        s.bind(1, u.name);
        const bool known = s.step();
        const bool sameSeed = known && storeMatches(s.text(5), s.text(3), s.text(4), u.password);
        const std::string role = u.admin ? "admin" : "user";
        if (sameSeed) {
            Statement r(db_, "UPDATE users SET role = ? WHERE name = ?");
            r.bind(1, role).bind(2, u.name);
            r.step();
            // The file's password is at hand: weak records of it are made anew now.
            if (storeWeaker(s.text(5), work_)) {
                const std::string salt = mdRandomHex(16);
                Statement w(db_, "UPDATE users SET seedsalt = ?, seed = ?, seedkdf = ? WHERE "
                                 "name = ?");
                w.bind(1, salt).bind(2, storeDerive(current, salt, u.password));
                w.bind(3, current.text()).bind(4, u.name);
                w.step();
            }
            // The digest may be of a password set since, which the list does not hold. It is
            // remade here only if the list's password matches it; otherwise that waits for
            // checkPassword().
            if (storeWeaker(s.text(2), work_) &&
                storeMatches(s.text(2), s.text(0), s.text(1), u.password)) {
                const std::string salt = mdRandomHex(16);
                Statement w(db_, "UPDATE users SET salt = ?, digest = ?, kdf = ? WHERE name = ?");
                w.bind(1, salt).bind(2, storeDerive(current, salt, u.password));
                w.bind(3, current.text()).bind(4, u.name);
                w.step();
            }
            continue;
        }
        // One key stands for the password and for the file's seed of it.
        const std::string salt = mdRandomHex(16);
        const std::string key = storeDerive(current, salt, u.password);
        // Replaces the whole row, so the role and both records must be given together. A user
        // added by setPassword() has no seed, fails the match above and also ends up here.
        Statement w(db_, "INSERT OR REPLACE INTO users (name, salt, digest, role, seedsalt, seed, "
                         "kdf, seedkdf) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        w.bind(1, u.name).bind(2, salt).bind(3, key).bind(4, role);
        w.bind(5, salt).bind(6, key).bind(7, current.text()).bind(8, current.text());
        w.step();
    }
    // Names are collected first and deleted after the SELECT is finalized, so no rows are removed
    // from the table while it is being walked.
    std::vector<std::string> gone;
    {
        Statement s(db_, "SELECT name FROM users");
        while (s.step())
            if (!named.count(s.text(0)))
                gone.push_back(s.text(0));
    }
    for (const std::string& name : gone) {
        Statement d(db_, "DELETE FROM users WHERE name = ?");
        d.bind(1, name);
        d.step();
    }
    t.commit();
}

// The key is made before the lock is taken, so other calls do not wait for the slow derivation.
// Role and seed are left alone, which lets loadUsers() tell a password set here from a change in
// its list.
void MDStore::setPassword(const std::string& user, const std::string& password) {
    const StoreKdf current = StoreKdf::scrypt(passwordWork());
    const std::string salt = mdRandomHex(16);
    const std::string digest = storeDerive(current, salt, password);
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "UPDATE users SET salt = ?, digest = ?, kdf = ? WHERE name = ?");
    s.bind(1, salt).bind(2, digest).bind(3, current.text()).bind(4, user);
    s.step();
    // sqlite3_changes() reports on the connection's latest change, so it answers for the UPDATE
    // above only because mutex_ is still held.
    if (sqlite3_changes(db_) > 0)
        return;
    // The seed columns stay NULL, which matches no password: if loadUsers() later lists this name,
    // the list's password takes over.
    Statement i(db_, "INSERT INTO users (name, salt, digest, role, kdf) VALUES (?, ?, ?, "
                     "'user', ?)");
    i.bind(1, user).bind(2, salt).bind(3, digest).bind(4, current.text());
    i.step();
}

// Copies the record under the lock and derives outside it, so logons do not hold up the rest of
// the store. The record may change in between, which the update at the end allows for.
bool MDStore::checkPassword(const std::string& user, const std::string& password) {
    std::string salt, digest, kdf;
    int work = 0;
    bool known = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        work = work_;
        Statement s(db_, "SELECT salt, digest, kdf FROM users WHERE name = ?");
        s.bind(1, user);
        known = s.step();
        if (known) {
            salt = s.text(0);
            digest = s.text(1);
            kdf = s.text(2);
        }
    }
    const StoreKdf current = StoreKdf::scrypt(work);
    if (!known) {
        // As long as a known name's check, so that the answer's time tells no names.
        storeDerive(current, "no such user", password);
        return false;
    }
    if (!storeMatches(kdf, salt, digest, password))
        return false;
    // The plain password is known at this point, so a weak record can be remade, at the cost of a
    // second derivation for this logon. If two logons do so at once, the first changes the digest
    // and the second's UPDATE finds no row; both still return true.
    if (storeWeaker(kdf, work)) {
        const std::string newSalt = mdRandomHex(16);
        const std::string newDigest = storeDerive(current, newSalt, password);
        std::lock_guard<std::mutex> g(mutex_);
        // Unless the password changed meanwhile.
        Statement u(db_, "UPDATE users SET salt = ?, digest = ?, kdf = ? WHERE name = ? AND "
                         "digest = ?");
        u.bind(1, newSalt).bind(2, newDigest).bind(3, current.text()).bind(4, user);
        u.bind(5, digest);
        u.step();
    }
    return true;
}

bool MDStore::hasUser(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT 1 FROM users WHERE name = ?");
    s.bind(1, user);
    return s.step();
}

bool MDStore::isAdmin(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    Statement s(db_, "SELECT role FROM users WHERE name = ?");
    s.bind(1, user);
    // Compared in C++ rather than in SQL: loadUsers() stores the role as a blob and setPassword()
    // as a text literal, and text() reads both alike. An unknown user or a NULL role gives false.
    return s.step() && s.text(0) == "admin";
}
