// The colour-tables page and the defaults page against our master-data server (mdserver in a
// child process): the page lists the server's order, and its moves, use flags, deletions, new
// and edited tables reach the server, as the server's own service reads them back; the defaults
// page connects to a server that answers and gives up, with its error line and without hanging,
// on one that refuses and on one that accepts but never answers.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/config_file.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_color_book_cache.h"
#include "masterdata/md_query.h"
#include "masterdata/md_server_peer.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_settings.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "tools/spot/pnl_spot_prefs.h"
#include "tools/spot/pnl_spot_table.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_table_list.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;
using fptest::MDServerProcess;

namespace {

constexpr const char* kOrder = "DunmerelleColorBookOrder";

// Our server with three colour books in the tool set's order (the second not in use), a log-on
// of its user for the client, and the service the test reads the server back with.
class ServedTables {
public:
    ServedTables() {
        fptest::useFreeReceiverPorts();
        MDSSettings::setDefaultServerPort(server_.port());
        EXPECT_TRUE(mdsWriteLogonFile(logon(), MDServerProcess::kUser, MDServerProcess::kPassword));
        MDSSettings::setCacheLogonFile(logon());
        EXPECT_TRUE(MDServiceAccess::init(MDServiceAccess::XMLParser::Left).ok());
        MDServiceAccess::getService("127.0.0.1", server_.port(), MDServerProcess::kUser,
                                    MDServerProcess::kPassword, "test", admin_);
        if (!admin_) {
            ADD_FAILURE() << "no service of our server: " << server_.log();
            return;
        }
        solid = addBook("Pantone Solid", {"Red 032"});
        hks = addBook("HKS Selection", {"HKS 43"});
        house = addBook("House Colours", {"Brand Blue", "Brand Sand"});
        ready_ = setOrder({{solid, true}, {hks, false}, {house, true}});
    }
    ~ServedTables() {
        admin_.reset();
        while (MDServiceAccess::initCount() > 0)
            MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left);
        MDSSettings::setDefaultServerPort(oldPort_);
        MDSSettings::setReceiverPortRange(31273, 31306);
        MDSSettings::setCacheLogonFile(oldLogon_);
    }
    ServedTables(const ServedTables&) = delete;
    ServedTables& operator=(const ServedTables&) = delete;

    bool ready() const { return ready_; }
    int port() const { return server_.port(); }
    std::string log() const { return server_.log(); }

    std::string addBook(const std::string& name, const std::vector<std::string>& colors) {
        MDDataPtr item;
        EXPECT_TRUE(admin_->create("ColorBook", item).ok());
        item.as<MDColorBook>()->setName(name);
        double l = 30;
        for (const std::string& color : colors) {
            MDS_SERVICE_ERROR e;
            MDElementPtr c;
            item.as<MDColorBook>()->addColor(e, c);
            c.as<MDColor>()->setName(color);
            c.as<MDColor>()->setLab({l, 20, -30});
            l += 20;
        }
        EXPECT_TRUE(admin_->update(item).ok());
        std::string id;
        item->getID(id);
        return id;
    }
    // The tool set's order replaced by these (book id, active) items.
    bool setOrder(const std::vector<std::pair<std::string, bool>>& items) {
        std::vector<MDDataPtr> orders;
        admin_->query("ColorBookOrder", MDQueryPtr(new MDAttributeQuery("Name", kOrder)), orders);
        for (MDDataPtr& old : orders)
            admin_->remove(old);
        MDDataPtr order;
        if (!admin_->create("ColorBookOrder", order).ok())
            return false;
        order->setAttribute("Name", kOrder);
        for (const auto& [id, active] : items) {
            MDS_SERVICE_ERROR e;
            MDElementPtr item;
            order->createElement(e, "ColorBookOrderItem", item);
            if (!item.as<MDColorBookOrderItem>())
                return false;
            item.as<MDColorBookOrderItem>()->setColorBookID(id);
            item.as<MDColorBookOrderItem>()->setActive(active);
        }
        return admin_->update(order).ok();
    }
    // The server's order as "name+" (in use) or "name-" items, joined by spaces.
    std::string order() {
        std::vector<MDDataPtr> orders;
        admin_->query("ColorBookOrder", MDQueryPtr(new MDAttributeQuery("Name", kOrder)), orders);
        if (orders.size() != 1)
            return "<" + std::to_string(orders.size()) + " orders>";
        MDS_SERVICE_ERROR e;
        std::vector<MDElementPtr> items;
        orders[0].as<MDColorBookOrder>()->getItems(e, items);
        std::string out;
        for (const MDElementPtr& item : items) {
            std::string id, active, name = "?";
            item->getAttribute("ColorBookID", id);
            item->getAttribute("active", active);
            std::vector<MDDataPtr> books;
            admin_->query("ColorBook", books);
            for (MDDataPtr& b : books) {
                std::string bid;
                b->getID(bid);
                if (bid == id)
                    b.as<MDColorBook>()->getName(name);
            }
            out += (out.empty() ? "" : " ") + name + (active == "false" ? "-" : "+");
        }
        return out;
    }
    // The colour names of the server's book of that name ("<none>" without one).
    std::string colors(const std::string& book) {
        std::vector<MDDataPtr> books;
        admin_->query("ColorBook", MDQueryPtr(new MDAttributeQuery("Name", book)), books);
        if (books.size() != 1)
            return "<" + std::to_string(books.size()) + " books>";
        MDS_SERVICE_ERROR e;
        std::vector<MDElementPtr> list;
        books[0].as<MDColorBook>()->getColors(e, list);
        std::string out;
        for (const MDElementPtr& c : list) {
            std::string name;
            c->getAttribute("Name", name);
            out += (out.empty() ? "" : ",") + name;
        }
        return out;
    }

    std::string solid, hks, house;

private:
    std::string logon() const { return (dir_.path() / "logon").string(); }

    fptest::TempDir dir_;
    MDServerProcess server_;
    IMDServicePtr admin_;
    bool ready_ = false;
    const std::string oldLogon_ = MDSSettings::cacheLogonFile();
    const int oldPort_ = MDSSettings::defaultServerPort();
};

// The user's data of the test, a local pool with one table, and the page of choice in a dialog
// (entered), with the tool's message list.
class ServerPageSetup {
public:
    explicit ServerPageSetup(bool serverUsed) : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        CloseMasterData();
        ReleaseColorTableList(ColorTableSettings::Discarded);
        GlobalSettings()->SetString("PRTSER", "127.0.0.1");
        GlobalSettings()->SetLong("MDSUSE", serverUsed ? 1 : 0);
        pool = fs::path(GetColorPoolFolder());
        fs::create_directories(pool);
        fptest::writeFile(
            pool / "Local",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"Local\">\n"
            "<Color Name=\"Local 1\" CMYK=\"0.1 0.2 0.3 0.4\"/>\n</ColorTable>\n");
        run.reportList = &lines;
        // The tool's message list is the one of a bound document.
        EXPECT_TRUE(settingstest::makeNumberedPages(job, 1));
        view = std::make_unique<settingstest::HostView>(job);
        EXPECT_TRUE(model.AttachDocument(&run, view->view()));
        lines.Clear();
    }
    ~ServerPageSetup() {
        if (dialog) {
            if (tables)
                tables->LeavePage();
            if (prefs)
                prefs->LeavePage();
            dialog->Destroy();
            fptest::pumpWindows();
        }
        PnlSpotTable::SetSeams(nullptr, nullptr);
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        model.DetachDocument();
        view.reset();
        CloseMasterData();
        ReleaseColorTableList(ColorTableSettings::Discarded);
        GlobalSettings()->SetLong("MDSUSE", 0);
        WriteSettings();
    }
    template <class Page>
    Page* open() {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Spot Colours", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* page = new Page(dialog, &model);
        sizer->Add(page, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
        page->EnterPage();
        if constexpr (std::is_same_v<Page, PnlSpotTable>)
            tables = page;
        else
            prefs = page;
        return page;
    }
    std::string names() const {
        std::string out;
        for (int r = 0; r < tables->m_gridTables->GetNumberRows(); ++r)
            out +=
                (out.empty() ? "" : ",") + tables->m_gridTables->GetCellValue(r, 0).utf8_string();
        return out;
    }
    void select(int row) {
        tables->m_gridTables->ClearSelection();
        tables->ClickRow(row, ControlKey::Up, ShiftKey::Up);
    }
    std::string lastLine() const { return lines.lines.empty() ? "" : lines.lines.back(); }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fs::path pool;
    fs::path job = user_.path() / "job.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{GetStringTable()};
    fptest::MessageLines lines;
    SpotData model;
    wxDialog* dialog = nullptr;
    PnlSpotTable* tables = nullptr;
    PnlSpotPrefs* prefs = nullptr;
};

// Every file under the folder, with its contents, to see that nothing there was written.
std::vector<std::pair<std::string, std::string>> folderFiles(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out.emplace_back(entry.path().string(), fptest::readFile(entry.path()));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The server's order is the list: its tables in order with their use flags, the names and flags
// not editable in place; a move, the menu's use flags and a confirmed deletion change the order
// on the server; a declined deletion changes nothing; Refresh brings a table added on the server.
TEST(SpotTablesServer, ThePageShowsAndChangesTheServersOrder) {
    WINDOWTEST_NEED_HOST();
    ServedTables server;
    ASSERT_TRUE(server.ready());
    ServerPageSetup s(true);
    const auto localBefore = folderFiles(s.pool);
    PnlSpotTable* p = s.open<PnlSpotTable>();
    ASSERT_TRUE(IsMasterDataUsed()) << s.lastLine();
    wxGrid* grid = p->m_gridTables;
    EXPECT_EQ(s.names(), "Pantone Solid,HKS Selection,House Colours") << server.log();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetCellValue(0, 1).utf8_string(), AppText("IDS_CMBO_YES_LOW"));
    EXPECT_EQ(grid->GetCellValue(1, 1).utf8_string(), AppText("IDS_CMBO_NO_LOW"));
    EXPECT_EQ(grid->GetCellValue(2, 3).utf8_string(), "2");
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(grid->IsReadOnly(r, 0)) << r;
        EXPECT_TRUE(grid->IsReadOnly(r, 1)) << r;
    }
    EXPECT_TRUE(p->m_btnRefresh->IsEnabled());
    EXPECT_EQ(server.order(), "Pantone Solid+ HKS Selection- House Colours+");
    s.select(2);
    EXPECT_FALSE(p->m_btnCopy->IsEnabled());
    EXPECT_TRUE(p->m_btnEdit->IsEnabled());

    // House Colours to the top: the server's order follows, each book with its flag.
    fptest::clickButton(p->m_btnTop);
    EXPECT_EQ(s.names(), "House Colours,Pantone Solid,HKS Selection");
    EXPECT_EQ(server.order(), "House Colours+ Pantone Solid+ HKS Selection-");
    // And one down again.
    fptest::clickButton(p->m_btnDown);
    EXPECT_EQ(s.names(), "Pantone Solid,House Colours,HKS Selection");
    EXPECT_EQ(server.order(), "Pantone Solid+ House Colours+ HKS Selection-");

    // The menu's use flags: on the server first, then in the row.
    s.select(1);
    wxCommandEvent unused(wxEVT_MENU, PnlSpotTable::kUnusedItem);
    p->GetEventHandler()->ProcessEvent(unused);
    EXPECT_EQ(grid->GetCellValue(1, 1).utf8_string(), AppText("IDS_CMBO_NO_LOW"));
    EXPECT_EQ(server.order(), "Pantone Solid+ House Colours- HKS Selection-");
    s.select(2);
    wxCommandEvent used(wxEVT_MENU, PnlSpotTable::kUsedItem);
    p->GetEventHandler()->ProcessEvent(used);
    EXPECT_EQ(server.order(), "Pantone Solid+ House Colours- HKS Selection+");

    // Deleting asks first, naming the server; No keeps everything.
    std::vector<std::string> asked;
    int answer = 5104;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        asked.push_back(d.GetMessage().utf8_string());
        return answer;
    });
    s.select(1);
    fptest::clickButton(p->m_btnDelete);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("127.0.0.1"), std::string::npos) << asked[0];
    EXPECT_EQ(s.names(), "Pantone Solid,House Colours,HKS Selection");
    EXPECT_EQ(server.colors("House Colours"), "Brand Blue,Brand Sand");
    answer = 5103;
    s.select(1);
    fptest::clickButton(p->m_btnDelete);
    EXPECT_EQ(s.names(), "Pantone Solid,HKS Selection");
    EXPECT_EQ(server.colors("House Colours"), "<0 books>");
    EXPECT_EQ(server.order(), "Pantone Solid+ HKS Selection+");

    // A table added on the server shows after Refresh.
    const std::string late = server.addBook("Late Book", {"Late 1"});
    ASSERT_TRUE(server.setOrder({{server.solid, true}, {server.hks, true}, {late, true}}));
    fptest::clickButton(p->m_btnRefresh);
    EXPECT_EQ(s.names(), "Pantone Solid,HKS Selection,Late Book") << server.log();
    EXPECT_TRUE(p->selectedRows().empty());
    // Nothing of this touched the local pool.
    EXPECT_EQ(folderFiles(s.pool), localBefore);
}

// A table made with the editor from the page goes up to the server and into its order; the
// same table edited there is updated on the server.
TEST(SpotTablesServer, NewAndEditedTablesAreStoredOnTheServer) {
    WINDOWTEST_NEED_HOST();
    ServedTables server;
    ASSERT_TRUE(server.ready());
    ServerPageSetup s(true);
    PnlSpotTable* p = s.open<PnlSpotTable>();
    ASSERT_TRUE(IsMasterDataUsed()) << s.lastLine();
    ASSERT_EQ(p->m_gridTables->GetNumberRows(), 3);
    std::vector<std::string> messages;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        messages.push_back(d.GetMessage().utf8_string());
        return 5100;
    });
    // A name the server already has is refused by the editor, whatever its letter case.
    PnlSpotTable::SetSeams(
        [&](DlgSpotCTable& d) {
            fptest::typeInto(d.m_textNewName, "house colours");
            fptest::clickButton(d.m_btnNew);
            return d.SaveTable() ? 5100 : 5101;
        },
        nullptr);
    s.select(0);
    fptest::clickButton(p->m_btnNew);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(p->m_gridTables->GetNumberRows(), 3);
    EXPECT_EQ(server.colors("House Colours"), "Brand Blue,Brand Sand");

    PnlSpotTable::SetSeams(
        [&](DlgSpotCTable& d) {
            fptest::typeInto(d.m_textNewName, "Press Greens");
            fptest::clickButton(d.m_btnNew);
            fptest::clickButton(d.m_btnNew);
            return d.SaveTable() ? 5100 : 5101;
        },
        nullptr);
    p->m_gridTables->ClearSelection();
    p->ClickRow(0, ControlKey::Held, ShiftKey::Up);
    fptest::clickButton(p->m_btnNew);
    EXPECT_EQ(s.names(), "Pantone Solid,HKS Selection,House Colours,Press Greens") << s.lastLine();
    EXPECT_EQ(server.colors("Press Greens"), "NewColor,NewColor1") << server.log();
    EXPECT_EQ(server.order(), "Pantone Solid+ HKS Selection- House Colours+ Press Greens+");
    // The server's list, asked again, still holds it.
    fptest::clickButton(p->m_btnRefresh);
    EXPECT_EQ(s.names(), "Pantone Solid,HKS Selection,House Colours,Press Greens");

    // Edit: the second colour removed and the first renamed; the server's book follows.
    PnlSpotTable::SetSeams(
        [&](DlgSpotCTable& d) {
            if (d.table() && d.table()->getCount() == 2) {
                d.table()->at(0)->setName("Meadow");
                d.table()->removeAt(1);
            }
            return d.SaveTable() ? 5100 : 5101;
        },
        nullptr);
    s.select(3);
    fptest::clickButton(p->m_btnEdit);
    EXPECT_EQ(server.colors("Press Greens"), "Meadow") << s.lastLine();
    EXPECT_EQ(p->m_gridTables->GetCellValue(3, 3).utf8_string(), "1");
}

// Ticking the server box connects: to a server that answers (the box stays ticked, the folder is
// locked, the success line), to one that refuses and to one that never answers (the box and
// "MDSUSE" off again, the folder free, the failure line as an error). Untick frees the folder.
TEST(SpotPrefsServer, ConnectingToServersThatAnswerAndThatDoNot) {
    WINDOWTEST_NEED_HOST();
    ServedTables served;
    ASSERT_TRUE(served.ready());
    // A port nothing listens on, and a listener that takes connections and never answers.
    const fptest::ClosedPort closedPort;
    const int closed = closedPort.port();
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    socklen_t size = sizeof address;
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    const int silentPort = ntohs(address.sin_port);
    const int connectTimeout = MDSSettings::soapConnectTimeout();
    const int ioTimeout = MDSSettings::soapIOTimeout();
    MDSSettings::setSoapTimeouts(2, 2);

    struct Case {
        const char* what;
        int port;
        bool used;
        const char* line;
    };
    const Case cases[] = {
        {"a server that answers", served.port(), true,
         "0 Connected to the master-data server 127.0.0.1"},
        {"a closed port", closed, false,
         "2 The master-data server 127.0.0.1 does not answer; the colour tables of the local "
         "colour pool are used."},
        {"a server that never answers", silentPort, false,
         "2 The master-data server 127.0.0.1 does not answer; the colour tables of the local "
         "colour pool are used."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MDSSettings::setDefaultServerPort(c.port);
        ServerPageSetup s(false);
        PnlSpotPrefs* page = s.open<PnlSpotPrefs>();
        EXPECT_FALSE(page->m_chkServer->GetValue());
        EXPECT_TRUE(page->m_txtFolder->IsEnabled());
        EXPECT_EQ(page->m_txtServer->GetValue().utf8_string(), "127.0.0.1");
        page->m_chkServer->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, 3551);
        tick.SetEventObject(page->m_chkServer);
        tick.SetInt(1);
        page->GetEventHandler()->ProcessEvent(tick);
        EXPECT_EQ(page->m_chkServer->GetValue(), c.used);
        EXPECT_EQ(IsMasterDataUsed(), c.used);
        EXPECT_EQ(page->m_txtFolder->IsEnabled(), !c.used);
        EXPECT_EQ(page->m_btnFolder->IsEnabled(), !c.used);
        ASSERT_EQ(s.lines.lines.size(), 1u) << s.lastLine();
        EXPECT_EQ(s.lastLine(), c.line);
        int32_t stored = -1;
        GlobalSettings()->GetLong("MDSUSE", stored);
        EXPECT_EQ(stored, c.used ? 1 : 0);
        // The list the tool then uses: the server's tables, or the local pool's.
        ColorBookList* list = s.model.LoadColorTable();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->count() > 0 ? list->at(0)->getName() : "",
                  c.used ? "Pantone Solid" : "Local");
        if (c.used) {
            // Unticking: the pool again, the folder free, no line.
            page->m_chkServer->SetValue(false);
            wxCommandEvent untick(wxEVT_CHECKBOX, 3551);
            untick.SetEventObject(page->m_chkServer);
            untick.SetInt(0);
            page->GetEventHandler()->ProcessEvent(untick);
            EXPECT_FALSE(IsMasterDataUsed());
            EXPECT_TRUE(page->m_txtFolder->IsEnabled());
            EXPECT_TRUE(s.lines.lines.empty());
            ASSERT_TRUE(s.model.LoadColorTable());
            EXPECT_EQ(s.model.LoadColorTable()->at(0)->getName(), "Local");
        }
    }
    MDSSettings::setSoapTimeouts(connectTimeout, ioTimeout);
    MDSSettings::setDefaultServerPort(served.port());
    close(silent);
}

// A server name edited while the server is off is not stored; ticking the box then connects to
// the edited name. With the server used, leaving the name entry connects to the new name at once.
TEST(SpotPrefsServer, TheNameEntryConnectsOnlyWhileTheServerIsUsed) {
    WINDOWTEST_NEED_HOST();
    ServedTables served;
    ASSERT_TRUE(served.ready());
    ServerPageSetup s(false);
    GlobalSettings()->SetString("PRTSER", "192.0.2.1");
    PnlSpotPrefs* page = s.open<PnlSpotPrefs>();
    page->m_txtServer->ChangeValue("localhost");
    page->m_txtServer->SetModified(true);
    fptest::sendKillFocus(page->m_txtServer);
    EXPECT_EQ(GetMasterDataServer(), "192.0.2.1");
    page->m_chkServer->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, 3551);
    tick.SetEventObject(page->m_chkServer);
    tick.SetInt(1);
    page->GetEventHandler()->ProcessEvent(tick);
    EXPECT_TRUE(IsMasterDataUsed()) << s.lastLine();
    EXPECT_EQ(GetMasterDataServer(), "localhost");
    EXPECT_EQ(s.lastLine(), "0 Connected to the master-data server localhost");
    // Used: a new name is stored and connected when the entry is left.
    page->m_txtServer->ChangeValue("127.0.0.1");
    page->m_txtServer->SetModified(true);
    fptest::sendKillFocus(page->m_txtServer);
    EXPECT_EQ(GetMasterDataServer(), "127.0.0.1");
    EXPECT_TRUE(IsMasterDataUsed());
    EXPECT_EQ(s.lastLine(), "0 Connected to the master-data server 127.0.0.1");
}

// With the server used, the page offers neither Copy nor Rename: Copy is disabled for every
// row, the Rename item is off for a user table whose name cell is read-only, and a rename asked
// through the menu opens no editor; the server's books and order and the pool stay as they were.
// Once the server is switched off, the same page copies and renames the pool's table on disk,
// and the server still holds what it held.
TEST(SpotTablesServer, CopyAndRenameWorkOnThePoolsTablesOnly) {
    WINDOWTEST_NEED_HOST();
    ServedTables server;
    ASSERT_TRUE(server.ready());
    ServerPageSetup s(true);
    const auto localBefore = folderFiles(s.pool);
    PnlSpotTable* p = s.open<PnlSpotTable>();
    ASSERT_TRUE(IsMasterDataUsed()) << s.lastLine();
    wxGrid* grid = p->m_gridTables;
    ASSERT_EQ(s.names(), "Pantone Solid,HKS Selection,House Colours") << server.log();
    const std::string order = server.order();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        s.select(row);
        EXPECT_FALSE(p->m_btnCopy->IsEnabled());
        ASSERT_NE(p->PrepareMenu(), nullptr);
        EXPECT_FALSE(p->PrepareMenu()->IsEnabled(PnlSpotTable::kRenameItem));
        // The grid refuses an editor on the name cell as well.
        grid->SetGridCursor(row, 0);
        EXPECT_FALSE(grid->CanEnableCellControl());
    }
    // House Colours is a user table, so Edit and Delete stay offered.
    EXPECT_TRUE(p->m_btnEdit->IsEnabled());
    EXPECT_TRUE(p->m_btnDelete->IsEnabled());
    wxCommandEvent rename(wxEVT_MENU, PnlSpotTable::kRenameItem);
    p->GetEventHandler()->ProcessEvent(rename);
    fptest::pumpWindows();
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    p->LeavePage();
    p->EnterPage();
    EXPECT_EQ(s.names(), "Pantone Solid,HKS Selection,House Colours");
    EXPECT_EQ(server.order(), order);
    EXPECT_EQ(server.colors("House Colours"), "Brand Blue,Brand Sand");
    EXPECT_EQ(folderFiles(s.pool), localBefore);

    // The server off (as the defaults page switches it): the pool's table, copied and renamed.
    p->LeavePage();
    s.model.SetMasterDataUse(false);
    p->EnterPage();
    ASSERT_FALSE(IsMasterDataUsed());
    ASSERT_EQ(s.names(), "Local");
    s.select(0);
    EXPECT_TRUE(p->m_btnCopy->IsEnabled());
    EXPECT_TRUE(p->PrepareMenu()->IsEnabled(PnlSpotTable::kRenameItem));
    fptest::clickButton(p->m_btnCopy);
    EXPECT_EQ(s.names(), "Local,Local_1");
    const bool plain = fs::exists(s.pool / "Local_1");
    EXPECT_TRUE(plain || fs::exists(s.pool / "Local_1.xml"));
    p->ApplyCellValue(0, 1, "Local Copy");
    EXPECT_TRUE(fs::exists(s.pool / "Local Copy"));
    EXPECT_FALSE(fs::exists(s.pool / (plain ? "Local_1" : "Local_1.xml")));
    EXPECT_NE(fptest::readFile(s.pool / "Local").find("Local 1"), std::string::npos);
    EXPECT_EQ(server.order(), order);
    EXPECT_EQ(server.colors("Local"), "<0 books>");
    EXPECT_EQ(server.colors("Local_1"), "<0 books>");
    EXPECT_EQ(server.colors("House Colours"), "Brand Blue,Brand Sand");
}

// With the server switched on but not answering when the page is entered, the page lists the
// local pool's tables, editable as local ones, and the server counts as off.
TEST(SpotTablesServer, AServerThatDoesNotAnswerLeavesThePoolsTables) {
    WINDOWTEST_NEED_HOST();
    const int oldPort = MDSSettings::defaultServerPort();
    const fptest::ClosedPort closed;
    MDSSettings::setDefaultServerPort(closed.port());
    {
        ServerPageSetup s(true);
        PnlSpotTable* p = s.open<PnlSpotTable>();
        EXPECT_EQ(s.names(), "Local");
        EXPECT_FALSE(IsMasterDataUsed());
        int32_t stored = -1;
        GlobalSettings()->GetLong("MDSUSE", stored);
        EXPECT_EQ(stored, 0);
        EXPECT_FALSE(p->m_gridTables->IsReadOnly(0, 0));
        EXPECT_FALSE(p->m_btnRefresh->IsEnabled());
        EXPECT_TRUE(p->m_btnNew->IsEnabled());
    }
    MDSSettings::setDefaultServerPort(oldPort);
}

// The colour-table folder typed into the defaults page: the current folder without its trailing
// separator stores nothing, a folder that does not exist is not stored and the entry shows the
// current one again, an existing folder becomes "COL_POOL" and the tables page then lists its
// tables; an entry left without an edit changes nothing.
TEST(SpotPrefsServer, TheTypedColourTableFolderIsStoredOnlyWhenItExists) {
    WINDOWTEST_NEED_HOST();
    ServerPageSetup s(false);
    const fs::path other = s.user_.path() / "Other Pool";
    fs::create_directories(other);
    fptest::writeFile(
        other / "Elsewhere",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"Elsewhere\">\n"
        "<Color Name=\"E 1\" CMYK=\"0 0 0 1\"/>\n</ColorTable>\n");
    PnlSpotPrefs* page = s.open<PnlSpotPrefs>();
    const std::string current = GetColorPoolFolder();
    auto stored = [] {
        const char* value = nullptr;
        return GlobalSettings()->GetString("COL_POOL", &value) == ConfigFile::kOk && value
                   ? std::string(value)
                   : std::string("<none>");
    };
    const std::string before = stored();
    struct Case {
        const char* what;
        std::string typed;
        bool modified;
        std::string pool;
        std::string shown;
    };
    const std::string shownCurrent = current.substr(0, current.size() - 1);
    const Case cases[] = {
        {"the current folder without its separator", shownCurrent, true, current, shownCurrent},
        {"a folder that does not exist", (s.user_.path() / "missing").string(), true, current,
         shownCurrent},
        {"an existing folder, not edited", other.string(), false, current, other.string()},
        {"an existing folder", other.string(), true, other.string() + "/", other.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->m_txtFolder->ChangeValue(wxString::FromUTF8(c.typed));
        page->m_txtFolder->SetModified(c.modified);
        fptest::sendKillFocus(page->m_txtFolder);
        EXPECT_EQ(GetColorPoolFolder(), c.pool);
        EXPECT_EQ(page->m_txtFolder->GetValue().utf8_string(), c.shown);
        EXPECT_EQ(stored(), c.pool == current ? before : c.pool);
    }
    ColorBookList* list = s.model.LoadColorTable();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->at(0)->getName(), "Elsewhere");
}

// The defaults page's boxes, choices and entries, key by key, as the tool writes them: the
// preference table's "SCT_" keys in "SpotTable21.prefs" and the analysis keys in the settings
// file; a second model reads them back and the page shows them again.
TEST(SpotPrefsServer, ThePagesSettingsReachTheirKeys) {
    WINDOWTEST_NEED_HOST();
    ServerPageSetup s(false);
    PnlSpotPrefs* page = s.open<PnlSpotPrefs>();
    // Each key holds its flag only where it differs from its default, else it is removed.
    struct Box {
        wxCheckBox* box;
        const char* key;
        bool value;
        const char* stored;
    };
    const Box boxes[] = {{page->m_chkUseTables, "SCT_UGT", true, "1"},
                         {page->m_chkAutoAlias, "SCT_AAL", false, "<missing>"},
                         {page->m_chkTrim, "SCT_ATR", false, "0"},
                         {page->m_chkBadChars, "SCT_ABC", false, "0"},
                         {page->m_chkMacWin, "SCT_AMW", true, "1"},
                         {page->m_chkAscii, "SCT_ASC", true, "1"}};
    for (const Box& b : boxes)
        b.box->SetValue(b.value);
    page->m_choiceTarget->SetSelection(5);
    page->m_choiceFormula->SetSelection(1);
    page->m_chkRound->SetValue(true);
    page->m_chkHalftone->SetValue(false);
    struct Typed {
        wxTextCtrl* entry;
        const char* text;
    };
    for (const Typed& t : {Typed{page->m_dblWarning, "2.5"}, Typed{page->m_dblError, "7.5"},
                           Typed{page->m_pctZero, "2"}, Typed{page->m_pctOne, "97"}}) {
        t.entry->ChangeValue(t.text);
        t.entry->SetModified(true);
        fptest::sendKillFocus(t.entry);
    }
    page->LeavePage();
    s.model.WriteSettings();
    // The settings file written and read again.
    WriteSettings();
    ReadSettings("Folioprep21.prefs");
    ConfigFile table;
    ASSERT_EQ(table.Read(s.model.GetLocalTablePath()), ConfigFile::kOk);
    auto text = [](const ConfigFile* file, const char* key) {
        const char* value = nullptr;
        return file && file->GetString(key, &value) == ConfigFile::kOk && value
                   ? std::string(value)
                   : std::string("<missing>");
    };
    for (const Box& b : boxes)
        EXPECT_EQ(text(&table, b.key), b.stored) << b.key;
    EXPECT_EQ(text(&table, "SCT_TOP"), "5");
    auto setting = [&](const char* key) { return text(GlobalSettings(), key); };
    EXPECT_EQ(setting("SpotE2000"), "2.500 7.500");
    EXPECT_EQ(setting("SpotTH01"), "0.020 0.970");
    EXPECT_EQ(setting("SpotUDE00"), "0");
    EXPECT_EQ(setting("SpotRND"), "1");
    EXPECT_EQ(setting("SpotSptrl"), "0");

    SpotData again;
    PnlSpotPrefs* shown = new PnlSpotPrefs(s.dialog, &again);
    shown->EnterPage();
    const Box read[] = {
        {shown->m_chkUseTables, "SCT_UGT", true, ""}, {shown->m_chkAutoAlias, "SCT_AAL", false, ""},
        {shown->m_chkTrim, "SCT_ATR", false, ""},     {shown->m_chkBadChars, "SCT_ABC", false, ""},
        {shown->m_chkMacWin, "SCT_AMW", true, ""},    {shown->m_chkAscii, "SCT_ASC", true, ""}};
    for (const Box& b : read)
        EXPECT_EQ(b.box->GetValue(), b.value) << b.key;
    EXPECT_EQ(shown->m_choiceTarget->GetSelection(), 5);
    EXPECT_EQ(shown->m_choiceFormula->GetSelection(), 1);
    EXPECT_TRUE(shown->m_chkRound->GetValue());
    EXPECT_FALSE(shown->m_chkHalftone->GetValue());
    EXPECT_NEAR(shown->m_dblWarning->GetValue(), 2.5, 1e-9);
    EXPECT_NEAR(shown->m_dblError->GetValue(), 7.5, 1e-9);
    EXPECT_NEAR(shown->m_pctZero->GetValue(), 2, 1e-9);
    EXPECT_NEAR(shown->m_pctOne->GetValue(), 97, 1e-9);
    shown->LeavePage();
    shown->Destroy();
}
