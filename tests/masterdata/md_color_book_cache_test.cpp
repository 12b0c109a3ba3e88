// The colour-book cache against our own server (mdserver): books and orders exported to
// numbered files (checked with xmllint), used flags through the settings, change checks, the
// edits written back to the server, and the owner-only logon file.
#include "masterdata/md_color_book_cache.h"

#include "base/config_file.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_query.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_settings.h"

#include "masterdata/md_server_peer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

using fptest::MDServerProcess;
namespace fs = std::filesystem;

namespace {

// A colour as addBook sends it: its name and its three Lab values in the order L, a, b.
struct BookColor {
    const char* name;
    std::vector<double> lab;
};

// Each test gets its own server process, folder and logon file. admin_ is a separate client
// session that fills the server and reads it back, while the caches from open() make their own
// connection, so a test sees what really reached the server. Port, logon path and service count
// are static state shared by all tests, which is why TearDown has to put them back.
class ColorBookCache : public ::testing::Test {
protected:
    // The order matters: port, folder and logon file are in place before the service access starts
    // and admin_ connects. The ASSERTs stop a test whose setup failed, as its later failures would
    // say nothing about the cache.
    void SetUp() override {
        fptest::useFreeReceiverPorts();
        MDSSettings::setDefaultServerPort(server_.port());
        fs::create_directory(dir_ / "maker");
        logonFile_ = (dir_ / "logon").string();
        ASSERT_TRUE(
            mdsWriteLogonFile(logonFile_, MDServerProcess::kUser, MDServerProcess::kPassword));
        MDSSettings::setCacheLogonFile(logonFile_);
        ASSERT_TRUE(MDServiceAccess::init(MDServiceAccess::XMLParser::Left).ok());
        // The call's own result is not used; the check of admin_ below tells whether a session was
        // made.
        MDServiceAccess::getService("127.0.0.1", server_.port(), MDServerProcess::kUser,
                                    MDServerProcess::kPassword, "test", admin_);
        ASSERT_TRUE(admin_);
    }
    void TearDown() override {
        // The session is released first, so that no handle of the test is left when the service
        // access is shut down.
        admin_.reset();
        // Runs until the count is zero, however many inits are still open, and so relies on each
        // deinit lowering it. The next SetUp then starts from nothing.
        while (MDServiceAccess::initCount() > 0)
            MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left);
        // Without these resets a later test in the same process would look for this test's server
        // port and logon file, both gone by then.
        MDSSettings::setDefaultServerPort(6321);
        MDSSettings::setReceiverPortRange(31273, 31306);
        MDSSettings::setCacheLogonFile(defaultLogon_);
    }

    // The constructor gets neither port nor user: the cache takes them from the default port and
    // the logon file that SetUp put into the settings. Each call makes a new cache, which stands
    // for a new session over the same files. Settings may be null, and then no saved flags are
    // passed in.
    std::unique_ptr<MDColorBookCache> open(int kind, const ConfigFile* settings = nullptr) {
        return std::make_unique<MDColorBookCache>("127.0.0.1", base(), settings, kind);
    }
    std::string base() const { return (dir_ / "maker").string(); }
    // Kinds count from 0 and folders from 1: kind 0 is in ColorTables1 and kind 2 in ColorTables3.
    fs::path folder(int kind) const {
        return dir_ / "maker" / "Tovanex" / "127.0.0.1" /
               ("ColorTables" + std::to_string(kind + 1));
    }

    // A server book with Lab colours; its ID.
    std::string addBook(const std::string& name, const std::vector<BookColor>& colors) {
        // The book is filled locally and sent with update; its ID is read after that. An empty
        // colour vector is allowed and makes a book without colours.
        MDDataPtr item;
        EXPECT_TRUE(admin_->create("ColorBook", item).ok());
        auto* book = item.as<MDColorBook>();
        book->setName(name);
        for (const BookColor& c : colors) {
            MDS_SERVICE_ERROR e;
            MDElementPtr color;
            book->addColor(e, color);
            color.as<MDColor>()->setName(c.name);
            color.as<MDColor>()->setLab(c.lab);
        }
        EXPECT_TRUE(admin_->update(item).ok());
        std::string id;
        item->getID(id);
        return id;
    }
    // The flag has three states: true, false, and nullopt, which leaves the active attribute off
    // the item. The order test expects an item without the attribute to count as used.
    struct OrderEntry {
        std::string bookID;
        std::optional<bool> active;
    };
    // Items are added in the order of the entries, which is the order the cache's list is expected
    // to have. A failed ASSERT ends this helper but not the calling test.
    void addOrder(const std::string& name, const std::vector<OrderEntry>& entries) {
        MDDataPtr order;
        ASSERT_TRUE(admin_->create("ColorBookOrder", order).ok());
        order->setAttribute("Name", name);
        for (const OrderEntry& entry : entries) {
            MDS_SERVICE_ERROR e;
            MDElementPtr item;
            order->createElement(e, "ColorBookOrderItem", item);
            auto* orderItem = item.as<MDColorBookOrderItem>();
            ASSERT_TRUE(orderItem);
            orderItem->setColorBookID(entry.bookID);
            if (entry.active)
                orderItem->setActive(*entry.active);
        }
        ASSERT_TRUE(admin_->update(order).ok());
    }
    // Queries the server anew on each call, so the result shows its present state and not what a
    // cache holds. An empty name asks for all books.
    std::vector<MDDataPtr> serverBooks(const std::string& name = "") {
        std::vector<MDDataPtr> books;
        if (name.empty())
            admin_->query("ColorBook", books);
        else
            admin_->query("ColorBook", MDQueryPtr(new MDAttributeQuery("Name", name)), books);
        return books;
    }
    // The order's items as (colour-book id, active text) pairs.
    std::vector<std::pair<std::string, std::string>> orderItems(const std::string& name) {
        std::vector<MDDataPtr> orders;
        admin_->query("ColorBookOrder", MDQueryPtr(new MDAttributeQuery("Name", name)), orders);
        std::vector<std::pair<std::string, std::string>> out;
        // With no order of that name, or with more than one, the result stays empty, so the
        // comparison in the test fails instead of reading the wrong order.
        if (orders.size() != 1)
            return out;
        MDS_SERVICE_ERROR e;
        std::vector<MDElementPtr> items;
        orders[0].as<MDColorBookOrder>()->getItems(e, items);
        for (const MDElementPtr& item : items) {
            // Declared inside the loop, so a value from one item cannot carry over to the next
            // when an attribute is missing.
            std::string id, active;
            item->getAttribute("ColorBookID", id);
            item->getAttribute("active", active);
            out.emplace_back(id, active);
        }
        return out;
    }
    // The flags come in list order, so they can be compared side by side with names().
    static std::vector<bool> usedFlags(const ColorBookList& list) {
        std::vector<bool> flags;
        for (int i = 0; i < list.count(); ++i)
            flags.push_back(list.isEnabled(i));
        return flags;
    }
    static std::vector<std::string> names(const ColorBookList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.at(i)->getName());
        return out;
    }
    // A book file of our own, added to the cache's list the way the tools add one.
    void addLocalBook(MDColorBookCache& cache, const std::string& fileName,
                      const std::string& text) {
        // The file lies in the test's folder, outside the cache's numbered files. It gets a number
        // there when the cache saves its list.
        const fs::path path = dir_ / fileName;
        fptest::writeFile(path, text);
        // Starts at a value the check below refuses, so a constructor that never set the status
        // would be noticed.
        int status = 1;
        auto book = std::make_unique<ColorBookFile>(path.c_str(), &status);
        ASSERT_TRUE(status == 0 || status == 4) << status;
        // The list takes ownership of the book and puts it at the end, so its index is the count
        // before the call.
        cache.list()->add(std::move(book), ColorBookList::Use::Enabled);
    }

    // Members are destroyed in reverse order: the session handle goes first, then the server
    // process, and the folder with its files last.
    fptest::TempDir dir_;
    MDServerProcess server_;
    std::string logonFile_;
    // Read when the fixture object is built, which is before SetUp replaces the path.
    const std::string defaultLogon_ = MDSSettings::cacheLogonFile();
    IMDServicePtr admin_;
};

} // namespace

// Follows one kind through a full cycle: export, list, settings, and a second session that starts
// from the files.
TEST_F(ColorBookCache, AllBooksBecomeNumberedFilesAndAList) {
    addBook("Pantone Solid", {{"Red 032", {50, 70, 40}}, {"Blue 072", {25, 30, -80}}});
    addBook("HKS Selection", {{"HKS 43", {40, 10, -60}}});
    addBook("House Colours", {});

    auto cache = open(MDColorBookCache::kAllBooks);
    ASSERT_TRUE(cache->hasService());
    // The folder is still empty, so opening alone gives a service but no list.
    EXPECT_FALSE(cache->list());
    ASSERT_TRUE(cache->refresh(MDColorBookCache::kAllBooks, MDColorBookCache::Export::WhenMissing));
    // The name is built for single digits: i = 2 gives 00002.xml.
    for (int i = 1; i <= 3; ++i) {
        const fs::path file = folder(0) / ("0000" + std::to_string(i) + ".xml");
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(fptest::runCommand("xmllint --noout " + file.string()), 0) << file;
    }
    EXPECT_FALSE(fs::exists(folder(0) / "00004.xml"));
    ASSERT_TRUE(cache->list());
    EXPECT_EQ(names(*cache->list()),
              (std::vector<std::string>{"Pantone Solid", "HKS Selection", "House Colours"}));
    EXPECT_EQ(usedFlags(*cache->list()), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(cache->list()->at(0)->colorCount(), 2);
    // Nothing changed since the export.
    EXPECT_FALSE(cache->checkForChanges(MDColorBookCache::kAllBooks));

    ConfigFile settings;
    // Saving writes the number of books and one flag for each. Every flag is followed by a space,
    // so three used books give "1 1 1 " with the space at the end.
    cache->save(settings);
    int32_t n = 0;
    const char* text = nullptr;
    EXPECT_EQ(settings.GetLong("MDS_NCOL", n), ConfigFile::kOk);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(settings.GetString("MDS_UCOL", &text), ConfigFile::kOk);
    EXPECT_STREQ(text, "1 1 1 ");

    // A later session reads the files without asking the server for the books.
    auto again = open(MDColorBookCache::kAllBooks, &settings);
    // The list is there straight after opening, without a refresh.
    ASSERT_TRUE(again->list());
    EXPECT_EQ(again->list()->count(), 3);
}

// Each case exports the books, edits the first file as if it were out of date, and lets a new
// session compare it with the server. A different ID, change count or name counts as a change; a
// name that differs in case alone does not.
TEST_F(ColorBookCache, ChangesFoundByNameIDAndChangeCount) {
    const std::string id = addBook("Pantone Solid", {{"Red 032", {50, 70, 40}}});
    addBook("HKS Selection", {{"HKS 43", {40, 10, -60}}});
    struct Case {
        const char* what;
        std::string from, to; // an edit of the first cached file
        bool changed;
    };
    const std::vector<Case> cases = {
        {"unchanged", "", "", false},
        {"name in other case", "Name=\"Pantone Solid\"", "Name=\"PANTONE SOLID\"", false},
        {"other id", "ID=\"" + id + "\"", "ID=\"X" + id + "\"", true},
        {"change count", "ChangeCount=\"1\"", "ChangeCount=\"7\"", true},
        {"other name", "Name=\"Pantone Solid\"", "Name=\"Pantone Solids\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The exporting cache ends with this block, before the file is edited. The forced
            // export also writes the files afresh, so the edit of one case does not reach the
            // next.
            auto cache = open(MDColorBookCache::kAllBooks);
            ASSERT_TRUE(
                cache->refresh(MDColorBookCache::kAllBooks, MDColorBookCache::Export::Forced));
        }
        if (!c.from.empty()) {
            const fs::path file = folder(0) / "00001.xml";
            std::string text = fptest::readFile(file);
            const size_t at = text.find(c.from);
            // An edit whose text is not in the file would change nothing and quietly repeat the
            // first case, so the search has to succeed.
            ASSERT_NE(at, std::string::npos) << text;
            text.replace(at, c.from.size(), c.to);
            fptest::writeFile(file, text);
        }
        auto cache = open(MDColorBookCache::kAllBooks);
        ASSERT_TRUE(cache->list());
        EXPECT_EQ(cache->checkForChanges(MDColorBookCache::kAllBooks), c.changed);
        // Asked once after opening: later checks wait for a failed refresh.
        EXPECT_FALSE(cache->checkForChanges(MDColorBookCache::kAllBooks));
    }
}

// The usual sequence for a caller: check for changes, then refresh with an export that depends on
// the answer. The files of the first session are still there, so the changed list needs
// Export::Forced.
TEST_F(ColorBookCache, RenamedServerBookIsExportedAgain) {
    addBook("Pantone Solid", {{"Red 032", {50, 70, 40}}});
    addBook("HKS Selection", {{"HKS 43", {40, 10, -60}}});
    {
        auto cache = open(MDColorBookCache::kAllBooks);
        ASSERT_TRUE(
            cache->refresh(MDColorBookCache::kAllBooks, MDColorBookCache::Export::WhenMissing));
    }
    MDDataPtr book = serverBooks("HKS Selection").at(0);
    book.as<MDColorBook>()->setName("HKS Auswahl");
    ASSERT_TRUE(admin_->update(book).ok());

    auto cache = open(MDColorBookCache::kAllBooks);
    // Kept in a variable, because a second check in the same session would answer false.
    const bool changed = cache->checkForChanges(MDColorBookCache::kAllBooks);
    EXPECT_TRUE(changed);
    ASSERT_TRUE(cache->refresh(MDColorBookCache::kAllBooks,
                               changed ? MDColorBookCache::Export::Forced
                                       : MDColorBookCache::Export::WhenMissing));
    EXPECT_EQ(names(*cache->list()), (std::vector<std::string>{"Pantone Solid", "HKS Auswahl"}));
}

// A change the cache is told of is asked for again: a rename on the server after the one check
// of the session is found once the list is marked changed.
TEST_F(ColorBookCache, AMarkedListIsCheckedAgain) {
    addBook("Pantone Solid", {{"Red 032", {50, 70, 40}}});
    addBook("HKS Selection", {{"HKS 43", {40, 10, -60}}});
    auto cache = open(MDColorBookCache::kAllBooks);
    ASSERT_TRUE(cache->refresh(MDColorBookCache::kAllBooks, MDColorBookCache::Export::WhenMissing));
    EXPECT_FALSE(cache->checkForChanges(MDColorBookCache::kAllBooks));
    MDDataPtr book = serverBooks("HKS Selection").at(0);
    book.as<MDColorBook>()->setName("HKS Auswahl");
    ASSERT_TRUE(admin_->update(book).ok());
    // The server already has the new name here, but the session's one check was used up above.
    EXPECT_FALSE(cache->checkForChanges(MDColorBookCache::kAllBooks));
    cache->markListChanged();
    EXPECT_TRUE(cache->checkForChanges(MDColorBookCache::kAllBooks));
    ASSERT_TRUE(cache->refresh(MDColorBookCache::kAllBooks, MDColorBookCache::Export::Forced));
    EXPECT_EQ(names(*cache->list()), (std::vector<std::string>{"Pantone Solid", "HKS Auswahl"}));
}

// The three entries cover the three states of the flag: missing, false and true give used, not
// used and used, saved as "1 0 1 ". The second order holds one book and serves the change of kind
// at the end.
TEST_F(ColorBookCache, OrderGivesUsedFlagsAndMDSUCOL) {
    const std::string a = addBook("Pantone Solid", {{"Red 032", {50, 70, 40}}});
    const std::string b = addBook("HKS Selection", {{"HKS 43", {40, 10, -60}}});
    const std::string c = addBook("House Colours", {{"Brand Blue", {30, 10, -50}}});
    addOrder("DunmerelleColorBookOrder", {{a, std::nullopt}, {b, false}, {c, true}});
    addOrder("Default", {{c, true}});

    auto cache = open(MDColorBookCache::kDunmerelleOrder);
    ASSERT_TRUE(
        cache->refresh(MDColorBookCache::kDunmerelleOrder, MDColorBookCache::Export::WhenMissing));
    for (const char* file : {"00001.xml", "00002.xml", "00003.xml"})
        EXPECT_EQ(fptest::runCommand("xmllint --noout " + (folder(2) / file).string()), 0);
    ASSERT_TRUE(cache->list());
    EXPECT_EQ(names(*cache->list()),
              (std::vector<std::string>{"Pantone Solid", "HKS Selection", "House Colours"}));
    EXPECT_EQ(usedFlags(*cache->list()), (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(cache->checkForChanges(MDColorBookCache::kDunmerelleOrder));

    ConfigFile settings;
    cache->save(settings);
    const char* text = nullptr;
    int32_t n = 0;
    EXPECT_EQ(settings.GetLong("MDS_NCOL", n), ConfigFile::kOk);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(settings.GetString("MDS_UCOL", &text), ConfigFile::kOk);
    EXPECT_STREQ(text, "1 0 1 ");

    // The next session takes the flags from the settings and the books from the files.
    auto next = open(MDColorBookCache::kDunmerelleOrder, &settings);
    ASSERT_TRUE(next->list());
    // The flags match the order again, although this session has not refreshed.
    EXPECT_EQ(usedFlags(*next->list()), (std::vector<bool>{true, false, true}));

    // Another kind goes to its own folder; the "Default" order of kind 1.
    ASSERT_TRUE(
        next->refresh(MDColorBookCache::kDefaultOrder, MDColorBookCache::Export::WhenMissing));
    // The cache was opened for another kind; a refresh with a new kind switches it over, list and
    // folder included.
    EXPECT_EQ(next->kind(), MDColorBookCache::kDefaultOrder);
    EXPECT_TRUE(fs::exists(folder(1) / "00001.xml"));
    // The "Default" order has one item, so one file is written, although the server has three
    // books.
    EXPECT_FALSE(fs::exists(folder(1) / "00002.xml"));
    EXPECT_EQ(names(*next->list()), (std::vector<std::string>{"House Colours"}));
}

// The middle item names a book the server does not have. Three items therefore give two files and
// two flags: false for the first book, and true for the book of the third item.
TEST_F(ColorBookCache, FlagsStayWithTheBooksWrittenWhenABookIsMissing) {
    const std::string a = addBook("Pantone Solid", {{"Red 032", {50, 70, 40}}});
    const std::string c = addBook("House Colours", {{"Brand Blue", {30, 10, -50}}});
    addOrder("DunmerelleColorBookOrder", {{a, false}, {"no-such-book", true}, {c, true}});
    auto cache = open(MDColorBookCache::kDunmerelleOrder);
    ASSERT_TRUE(
        cache->refresh(MDColorBookCache::kDunmerelleOrder, MDColorBookCache::Export::WhenMissing));
    EXPECT_EQ(names(*cache->list()), (std::vector<std::string>{"Pantone Solid", "House Colours"}));
    EXPECT_EQ(usedFlags(*cache->list()), (std::vector<bool>{false, true}));
    // The order has an item more than the cache: it counts as changed.
    auto other = open(MDColorBookCache::kDunmerelleOrder);
    // Three order items stand against two cached books, and the missing book can never fill the
    // gap, so the check answers true right after an export.
    EXPECT_TRUE(other->checkForChanges(MDColorBookCache::kDunmerelleOrder));
}

// One long sequence in which each step builds on the state the last one left, so steps cannot be
// moved or dropped alone. The cache is edited by list index and the result is read back through
// admin_. The indexes of the local books added later depend on the list still holding its three
// first entries.
TEST_F(ColorBookCache, EditsShowOnTheServer) {
    const std::string a = addBook("Pantone Solid", {{"Red 032", {50, 70, 40}}});
    const std::string b = addBook("HKS Selection", {{"HKS 43", {40, 10, -60}}});
    const std::string c = addBook("House Colours", {{"Brand Blue", {30, 10, -50}}});
    addOrder("DunmerelleColorBookOrder", {{a, true}, {b, true}, {c, false}});
    auto cache = open(MDColorBookCache::kDunmerelleOrder);
    ASSERT_TRUE(
        cache->refresh(MDColorBookCache::kDunmerelleOrder, MDColorBookCache::Export::WhenMissing));
    ASSERT_EQ(cache->list()->count(), 3);

    // Active flags of the order items.
    const int first[] = {0};
    EXPECT_TRUE(cache->setActiveFlags(first, 1, false));
    EXPECT_EQ(orderItems("DunmerelleColorBookOrder"),
              (std::vector<std::pair<std::string, std::string>>{
                  {a, "false"}, {b, "true"}, {c, "false"}}));

    // Two books change places, each with its active value (positions below 9 too).
    EXPECT_TRUE(cache->swapBooks(0, 1));
    EXPECT_EQ(orderItems("DunmerelleColorBookOrder"),
              (std::vector<std::pair<std::string, std::string>>{
                  {b, "true"}, {a, "false"}, {c, "false"}}));

    // Removal is true only when a book was removed.
    EXPECT_TRUE(cache->removeBook(2));
    EXPECT_TRUE(serverBooks("House Colours").empty());
    // Its order item goes with it.
    EXPECT_EQ(orderItems("DunmerelleColorBookOrder"),
              (std::vector<std::pair<std::string, std::string>>{{b, "true"}, {a, "false"}}));
    EXPECT_FALSE(cache->removeBook(2));
    // Neither book of a swap found: nothing changes and the answer says so.
    EXPECT_FALSE(cache->swapBooks(1, 2));

    // An upload of a book the server has is refused and sends nothing.
    const size_t before = serverBooks().size();
    EXPECT_FALSE(cache->uploadBook(0));
    EXPECT_EQ(serverBooks().size(), before);

    // A local Hexachrome book goes up with its DeviceN space and six separations.
    addLocalBook(*cache, "hexa.xml",
                 "<?xml version=\"1.0\"?>\n<ColorBook Name=\"Local Hexa\" Kind=\"Hexachrome\">\n"
                 "<Color Name=\"H One\" DeviceN=\"0.1 0.2 0.3 0.4 0.5 0.6\" "
                 "ColorType=\"Opaque\"/>\n"
                 "<Color Name=\"H Two\" DeviceN=\"1 0 0 0 0 0\" ColorType=\"Transparent\"/>\n"
                 "</ColorBook>\n");
    // Index 3, not 2: the removal above took the third book off the server, but the cache's list
    // still has its three entries and the local book comes after them.
    ASSERT_TRUE(cache->uploadBook(3));
    std::vector<MDDataPtr> up = serverBooks("Local Hexa");
    ASSERT_EQ(up.size(), 1u);
    // Into the order: position 3 lies past its two items, so it comes last.
    std::string hexa;
    up[0]->getID(hexa);
    // The 3 is the book's index in the cache's list. The order has two items by now, so the new
    // one becomes its third, with the active value passed here.
    EXPECT_TRUE(cache->addToOrder(3, false));
    EXPECT_EQ(orderItems("DunmerelleColorBookOrder"),
              (std::vector<std::pair<std::string, std::string>>{
                  {b, "true"}, {a, "false"}, {hexa, "false"}}));
    MDS_SERVICE_ERROR e;
    std::vector<MDElementPtr> spaces, separationSpecs, colors;
    up[0]->getElements(e, "DeviceNSpace", spaces);
    ASSERT_EQ(spaces.size(), 1u);
    std::string text;
    EXPECT_TRUE(spaces[0]->getAttribute("Name", text));
    EXPECT_EQ(text, "Hexachrome");
    spaces[0]->getElements(e, "SeparationSpec", separationSpecs);
    ASSERT_EQ(separationSpecs.size(), 6u);
    // Index 4 is the fifth separation, the first one after the four standard process colours.
    EXPECT_TRUE(separationSpecs[4]->getAttribute("Name", text));
    EXPECT_EQ(text, "Orange");
    up[0].as<MDColorBook>()->getColors(e, colors);
    ASSERT_EQ(colors.size(), 2u);
    std::vector<double> values;
    EXPECT_TRUE(colors[0]->getDoubleListAttribute("DeviceN", values));
    // All six values have to come back in the file's order, since their position ties them to a
    // separation.
    EXPECT_EQ(values, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
    EXPECT_TRUE(colors[0]->getAttribute("ColorType", text));
    EXPECT_EQ(text, "Opaque");
    EXPECT_TRUE(colors[1]->getAttribute("ColorType", text));
    EXPECT_EQ(text, "Transparent");

    // A plain Lab book goes up without DeviceN space; its colours keep their Lab values.
    addLocalBook(*cache, "plain.xml",
                 "<ColorTable Name=\"Local Lab\">\n"
                 "<Color Name=\"Warm Grey\" Lab=\"60 2 8\"/>\n</ColorTable>\n");
    ASSERT_TRUE(cache->uploadBook(4));
    up = serverBooks("Local Lab");
    ASSERT_EQ(up.size(), 1u);
    // Emptied before reuse, so that the check sees the result of this call and not the element
    // found for the earlier book.
    spaces.clear();
    up[0]->getElements(e, "DeviceNSpace", spaces);
    EXPECT_TRUE(spaces.empty());
    colors.clear();
    up[0].as<MDColorBook>()->getColors(e, colors);
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_TRUE(colors[0]->getDoubleListAttribute("Lab", values));
    ASSERT_EQ(values.size(), 3u);
    // Compared with a small tolerance, as the values have been through text and back.
    EXPECT_NEAR(values[0], 60, 1e-6);
    EXPECT_NEAR(values[2], 8, 1e-6);

    // A cached book of no colours empties the server book; a second update finds no colours
    // and changes nothing.
    addLocalBook(*cache, "empty.xml", "<ColorBook Name=\"HKS Selection\"></ColorBook>\n");
    // The local file gives no ID, so its name is what ties it to the server book. Index 5 follows
    // the three exported books and the two local ones before it.
    ASSERT_TRUE(cache->updateBook(5));
    colors.clear();
    serverBooks("HKS Selection").at(0).as<MDColorBook>()->getColors(e, colors);
    EXPECT_TRUE(colors.empty());
    EXPECT_FALSE(cache->updateBook(5));

    // The edits rewrite the cache files at the end: six books, none lost.
    ConfigFile settings;
    // Three exported books and three local ones make six files. The book removed from the server
    // is still counted, because the list never dropped it.
    cache->save(settings);
    EXPECT_TRUE(fs::exists(folder(2) / "00006.xml"));
    EXPECT_FALSE(fs::exists(folder(2) / "00007.xml"));
    int32_t n = 0;
    settings.GetLong("MDS_NCOL", n);
    EXPECT_EQ(n, 6);
}

// Three ways to end up without a service. In all of them each call has to answer false and the
// cache has to leave the service count as it found it.
TEST_F(ColorBookCache, WithoutServiceNothingIsDone) {
    struct Case {
        const char* what;
        int mode; // of the logon file; 0: no file
        bool closedPort;
    };
    const Case cases[] = {
        {"no logon file", 0, false},
        {"logon file readable by the group", 0640, false},
        {"closed port", 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path: the first removes the file, and the others write it again
        // before they set its mode.
        if (c.mode == 0) {
            fs::remove(logonFile_);
        } else {
            ASSERT_TRUE(
                mdsWriteLogonFile(logonFile_, MDServerProcess::kUser, MDServerProcess::kPassword));
            // The mode is set after writing, because the writer itself makes the file 0600. With
            // 0640 the content is right but the group may read it, and that alone makes the cache
            // refuse it.
            chmod(logonFile_.c_str(), c.mode);
        }
        // Declared inside the loop, so the object that supplies the closed port lives until the
        // case has finished with it.
        const fptest::ClosedPort closed;
        MDSSettings::setDefaultServerPort(c.closedPort ? closed.port() : server_.port());
        // Taken before opening: a cache that fails to connect has to give back any init it made,
        // or the count would grow with each failure.
        const int inits = MDServiceAccess::initCount();
        auto cache = open(MDColorBookCache::kAllBooks);
        EXPECT_FALSE(cache->hasService());
        EXPECT_EQ(MDServiceAccess::initCount(), inits);
        // Even a forced export does nothing here. The edits below answer false as well, unlike
        // those of a cache that has a service but no list, which answer true.
        EXPECT_FALSE(cache->refresh(MDColorBookCache::kAllBooks, MDColorBookCache::Export::Forced));
        EXPECT_FALSE(cache->checkForChanges(MDColorBookCache::kAllBooks));
        const int index[] = {0};
        EXPECT_FALSE(cache->setActiveFlags(index, 1, true));
        EXPECT_FALSE(cache->uploadBook(0));
        EXPECT_FALSE(cache->removeBook(0));
        EXPECT_FALSE(cache->updateBook(0));
        EXPECT_FALSE(cache->swapBooks(0, 1));
    }
}

// Covers the file's mode, the refusal to read it when others could, the round trip of awkward
// characters, and what a cache does with the logon it finds.
TEST_F(ColorBookCache, LogonFileIsTheOwnersAlone) {
    struct stat st;
    ASSERT_EQ(stat(logonFile_.c_str(), &st), 0);
    // The mask leaves the permission bits, so the file type in st_mode does not disturb the
    // comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string user, password;
    EXPECT_TRUE(mdsReadLogonFile(logonFile_, user, password));
    EXPECT_EQ(user, MDServerProcess::kUser);
    EXPECT_EQ(password, MDServerProcess::kPassword);
    // 0604 adds read permission for others. The read must then fail and also empty both strings,
    // which still hold the values of the successful read above.
    chmod(logonFile_.c_str(), 0604);
    EXPECT_FALSE(mdsReadLogonFile(logonFile_, user, password));
    EXPECT_TRUE(user.empty() && password.empty());

    // A password with line breaks and the escape character reads back as written.
    ASSERT_TRUE(mdsWriteLogonFile(logonFile_, "bob", "a~b\nc=d"));
    EXPECT_TRUE(mdsReadLogonFile(logonFile_, user, password));
    EXPECT_EQ(password, "a~b\nc=d");

    // With a list but the edits' guards: a cache with service and no list answers true.
    auto cache = open(MDColorBookCache::kAllBooks);
    EXPECT_FALSE(cache->hasService()); // bob is no user of the server
    ASSERT_TRUE(mdsWriteLogonFile(logonFile_, MDServerProcess::kUser, MDServerProcess::kPassword));
    // A new cache is opened after the file is rewritten, so that it connects with the new logon.
    cache = open(MDColorBookCache::kAllBooks);
    ASSERT_TRUE(cache->hasService());
    EXPECT_FALSE(cache->list());
    // No list has been loaded, so there is no book to send or swap, and the calls answer true
    // without doing anything.
    EXPECT_TRUE(cache->uploadBook(0));
    EXPECT_TRUE(cache->swapBooks(0, 1));
}
