// MDStore: updates that check and raise the change count in one transaction, the rights of
// owners and administrators, removals and uploads all or none, the users file as the roll of
// users, and a store written before items had owners.
#include "md_store.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

namespace {

MDItem item(const std::string& id, const std::string& owner) {
    MDItem i;
    i.id = id;
    i.type = "ColorBook";
    i.version = "1.0";
    i.content = "<ColorBook/>";
    i.owner = owner;
    return i;
}

// Writes the count into the content as the server's stamp does, without a parser.
bool stampCount(MDItem& i) {
    i.content = "<ColorBook ID=\"" + i.id + "\" ChangeCount=\"" + std::to_string(i.changeCount) +
                "\"/>";
    return true;
}

MDChange change(const std::string& id, int expected) {
    MDChange c;
    c.item = item(id, "");
    c.expectedCount = expected;
    return c;
}

const MDCaller kAlice{"alice", false};
const MDCaller kBob{"bob", false};
const MDCaller kRoot{"root", true};

} // namespace

TEST(MDStore, UpdatesCheckTheCountAndTheCallersRights) {
    fptest::TempDir dir;
    MDStore store((dir.path() / "s.sqlite").string());
    store.insert({item("a", "alice"), item("b", "bob"), item("meta", "")});
    struct Case {
        const char* what;
        MDCaller caller;
        std::vector<MDChange> changes;
        MDStoreResult result;
        int countOfA; // afterwards
    } cases[] = {
        {"owner, current count", kAlice, {change("a", 0)}, MDStoreResult::Ok, 1},
        {"owner, stale count", kAlice, {change("a", 0)}, MDStoreResult::Conflict, 1},
        {"owner, no count given", kAlice, {change("a", -1)}, MDStoreResult::Ok, 2},
        {"another user", kBob, {change("a", 2)}, MDStoreResult::Denied, 2},
        {"administrator", kRoot, {change("a", 2)}, MDStoreResult::Ok, 3},
        {"the server's own item", kAlice, {change("meta", 0)}, MDStoreResult::Denied, 3},
        {"unknown item", kAlice, {change("x", 0)}, MDStoreResult::Unknown, 3},
        // All or none: the first change would do, the second is refused.
        {"one of two refused", kAlice, {change("a", 3), change("b", 0)}, MDStoreResult::Denied, 3},
        {"both the administrator's", kRoot, {change("a", 3), change("b", 0)}, MDStoreResult::Ok, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MDItem> stored;
        std::string failed;
        EXPECT_EQ(store.update(c.changes, c.caller, stampCount, stored, failed), c.result);
        MDItem a;
        ASSERT_TRUE(store.get("a", a));
        EXPECT_EQ(a.changeCount, c.countOfA);
        EXPECT_EQ(a.owner, "alice");
        if (c.result == MDStoreResult::Ok) {
            ASSERT_EQ(stored.size(), c.changes.size());
            EXPECT_NE(stored[0].content.find("ChangeCount=\"" + std::to_string(c.countOfA) + "\""),
                      std::string::npos);
        } else {
            EXPECT_TRUE(stored.empty());
        }
    }
}

TEST(MDStore, RemovalsAndUploadsAreAllOrNone) {
    fptest::TempDir dir;
    MDStore store((dir.path() / "s.sqlite").string());
    store.insert({item("a", "alice"), item("b", "bob"), item("c", "alice")});
    std::vector<MDItem> removed;
    std::size_t missing = 0;
    EXPECT_EQ(store.remove({"a", "b"}, kAlice, removed, missing), MDStoreResult::Denied);
    MDItem kept;
    EXPECT_TRUE(store.get("a", kept));
    EXPECT_EQ(store.remove({"a", "gone", "a"}, kAlice, removed, missing), MDStoreResult::Ok);
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(missing, 1u);
    EXPECT_FALSE(store.get("a", kept));
    MDItem stored;
    EXPECT_EQ(store.putBinary("b", "bytes", kAlice, stampCount, stored), MDStoreResult::Denied);
    std::string bytes;
    EXPECT_FALSE(store.getBinary("b", bytes));
    EXPECT_EQ(store.putBinary("c", "bytes", kAlice, stampCount, stored), MDStoreResult::Ok);
    EXPECT_EQ(stored.changeCount, 1);
    EXPECT_TRUE(store.getBinary("c", bytes));
    EXPECT_EQ(bytes, "bytes");
}

// Writers on threads of their own, each reading the count and writing against it, as clients
// do: every acknowledged update has a count of its own, and the last count is their number.
TEST(MDStore, ConcurrentWritersLoseNoAcknowledgedUpdate) {
    fptest::TempDir dir;
    MDStore store((dir.path() / "s.sqlite").string());
    store.insert({item("a", "alice")});
    constexpr int kWriters = 16, kTries = 25;
    std::vector<std::vector<int>> counts(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int t = 0; t < kTries; ++t) {
                MDItem now;
                store.get("a", now);
                std::vector<MDItem> stored;
                std::string failed;
                if (store.update({change("a", now.changeCount)}, kAlice, stampCount, stored,
                                 failed) == MDStoreResult::Ok)
                    counts[w].push_back(stored[0].changeCount);
            }
        });
    for (std::thread& t : writers)
        t.join();
    std::vector<int> all;
    for (const auto& c : counts)
        all.insert(all.end(), c.begin(), c.end());
    std::sort(all.begin(), all.end());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a count twice";
    MDItem a;
    ASSERT_TRUE(store.get("a", a));
    EXPECT_EQ(a.changeCount, static_cast<int>(all.size()));
    EXPECT_EQ(all.back(), a.changeCount);
}

TEST(MDStore, TheUsersFileIsTheRollOfUsers) {
    fptest::TempDir dir;
    MDStore store((dir.path() / "s.sqlite").string());
    store.loadUsers({{"alice", "a1", false}, {"bob", "b1", false}, {"root", "r1", true}});
    EXPECT_TRUE(store.checkPassword("alice", "a1"));
    EXPECT_FALSE(store.checkPassword("alice", "b1"));
    EXPECT_TRUE(store.isAdmin("root"));
    EXPECT_FALSE(store.isAdmin("alice"));
    // A password changed on the server holds over a reload of the same file ...
    store.setPassword("alice", "a2");
    store.loadUsers({{"alice", "a1", false}, {"bob", "b1", true}, {"root", "r1", true}});
    EXPECT_TRUE(store.checkPassword("alice", "a2"));
    EXPECT_FALSE(store.checkPassword("alice", "a1"));
    EXPECT_TRUE(store.isAdmin("bob"));
    // ... until the file gives a new one; a user the file no longer names is gone.
    store.loadUsers({{"alice", "a3", false}, {"root", "r1", true}});
    EXPECT_TRUE(store.checkPassword("alice", "a3"));
    EXPECT_FALSE(store.hasUser("bob"));
    EXPECT_FALSE(store.checkPassword("bob", "b1"));
    // The store keeps digests, never the passwords.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "s.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM users WHERE digest LIKE '%a3%' OR seed LIKE "
                           "'%a3%' OR digest = 'a3'",
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A store written before items had owners and users roles: it opens, its items are the
// administrators' to change and its users plain users.
TEST(MDStore, OpensAStoreWithoutOwnersOrRoles) {
    fptest::TempDir dir;
    const std::string path = (dir.path() / "old.sqlite").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* schema =
        "CREATE TABLE items (seq INTEGER PRIMARY KEY AUTOINCREMENT, id BLOB UNIQUE, type BLOB, "
        "version BLOB, content BLOB, psi BLOB, changes INTEGER);"
        "CREATE TABLE contents (id BLOB PRIMARY KEY, bytes BLOB);"
        "CREATE TABLE users (name BLOB PRIMARY KEY, salt BLOB, digest BLOB);"
        "CREATE TABLE counter (n INTEGER);"
        // Written as the store writes: every text a blob.
        "INSERT INTO items (id, type, version, content, psi, changes) VALUES (CAST('old' AS "
        "BLOB), CAST('ColorBook' AS BLOB), CAST('1.0' AS BLOB), CAST('<ColorBook/>' AS BLOB), "
        "CAST('' AS BLOB), 4);";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    MDStore store(path);
    store.setPassword("alice", "pw");
    EXPECT_FALSE(store.isAdmin("alice"));
    std::vector<MDItem> stored;
    std::string failed;
    EXPECT_EQ(store.update({change("old", 4)}, kAlice, stampCount, stored, failed),
              MDStoreResult::Denied);
    EXPECT_EQ(store.update({change("old", 4)}, kRoot, stampCount, stored, failed),
              MDStoreResult::Ok);
    EXPECT_EQ(stored.at(0).changeCount, 5);
}
