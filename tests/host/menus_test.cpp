// Menu bar, menus and items through the table's entries (no display needed).
#include <gtest/gtest.h>

#include "view_test_support.h"

using namespace fphost;

namespace {

struct Menus : ::testing::Test {
    void SetUp() override {
        Host::reset();
        Views::reset(false);
    }
    void TearDown() override { Views::reset(false); }
    ASCallback callback(HFTEntry p) { return Host::instance().createCallback(nullptr, p); }
    std::string title(AVMenuItem i) {
        char buf[64];
        AVMenuItemGetTitle(i, buf, sizeof buf);
        return buf;
    }
};

std::vector<std::string> gRan;
void execute(void* d) {
    gRan.push_back(static_cast<const char*>(d));
}
bool gEnabled = true;
ASBool enabled(void*) {
    return gEnabled;
}

TEST_F(Menus, TheHostsMenusAreFoundByName) {
    AVMenubar bar = AVAppGetMenubar();
    for (const char* name : {"File", "Edit", "View", "Window", "Help", "Extensions",
                             "UsingExtensions", "AboutExtensions"}) {
        SCOPED_TRACE(name);
        AVMenu m = AVMenubarAcquireMenuByName(bar, name);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(ASAtomGetString(AVMenuGetName(m)), name);
        AVMenuRelease(m);
    }
    EXPECT_EQ(AVMenubarAcquireMenuByName(bar, "NoSuchMenu"), nullptr);
    EXPECT_EQ(AVMenubarGetNumMenus(bar), 6);
    AVMenu file = AVMenubarAcquireMenuByIndex(bar, 0);
    EXPECT_EQ(AVMenubarGetMenuIndex(bar, file), 0);
    EXPECT_EQ(AVMenubarAcquireMenuByIndex(bar, 6), nullptr);
    // Undo and Redo wait for a tool to give them procedures.
    AVMenuItem undo = AVMenubarAcquireMenuItemByName(bar, "Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(AVMenuItemIsEnabled(undo));
}

TEST_F(Menus, MenusAndItemsGoWhereTheirPositionSays) {
    AVMenubar bar = AVAppGetMenubar();
    AVMenu mine = AVMenuNew("Mine", "T:Mine", nullptr);
    AVMenubarAddMenu(bar, mine, APPEND_MENU);
    EXPECT_EQ(AVMenubarGetMenuIndex(bar, mine), AVMenubarGetNumMenus(bar) - 1);
    AVMenu first = AVMenuNew("First", "T:First", nullptr);
    AVMenubarAddMenu(bar, first, 0);
    EXPECT_EQ(AVMenubarGetMenuIndex(bar, first), 0);
    EXPECT_THROW(AVMenubarAddMenu(bar, first, 2), ASHostError); // one place only

    AVMenu sub = AVMenuNew("Sub", "T:Sub", nullptr);
    AVMenuItem opener = AVMenuItemNew("Open sub", "T:Opener", sub, false, 0, 0, nullptr, nullptr);
    struct Case {
        const char* name;
        ASInt32 position;
    } cases[] = {{"T:a", APPEND_MENUITEM}, {"T:b", 0}, {"T:c", 1}, {"T:d", -1}, {"T:e", 99}};
    for (const Case& c : cases)
        AVMenuAddMenuItem(mine,
                          AVMenuItemNew(c.name, c.name, nullptr, false, 0, 0, nullptr, nullptr),
                          c.position);
    AVMenuAddMenuItem(mine, opener, 2);
    std::vector<std::string> order;
    for (ASInt32 i = 0; i < AVMenuGetNumMenuItems(mine); ++i)
        order.push_back(ASAtomGetString(AVMenuItemGetName(AVMenuAcquireMenuItemByIndex(mine, i))));
    EXPECT_EQ(order, (std::vector<std::string>{"T:b", "T:c", "T:Opener", "T:a", "T:d", "T:e"}));

    AVMenuAddMenuItem(sub, AVMenuItemNew("Deep", "T:Deep", nullptr, false, 0, 0, nullptr, nullptr),
                      0);
    // Found over the whole bar, submenus included.
    AVMenuItem deep = AVMenubarAcquireMenuItemByName(bar, "T:Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(AVMenuItemGetParentMenu(deep), sub);
    EXPECT_EQ(AVMenuItemAcquireSubmenu(opener), sub);
    EXPECT_EQ(AVMenuGetParentMenuItem(sub), opener);
    EXPECT_EQ(AVMenubarAcquireMenuByName(bar, "T:Sub"), sub);
    EXPECT_EQ(AVMenuGetMenuItemIndex(mine, opener), 2);

    AVMenuItemRemove(opener);
    EXPECT_EQ(AVMenubarAcquireMenuItemByName(bar, "T:Deep"), nullptr);
    EXPECT_EQ(AVMenuGetMenuItemIndex(mine, opener), -1);
    // An item lives in one menu.
    AVMenuItem a = AVMenubarAcquireMenuItemByName(bar, "T:a");
    EXPECT_THROW(AVMenuAddMenuItem(sub, a, 0), ASHostError);
    AVMenuRemove(mine);
    EXPECT_EQ(AVMenubarGetMenuIndex(bar, mine), -1);
}

TEST_F(Menus, ExecuteAsksEnabledFirstAndMarkedIsFalseWithoutAProcedure) {
    gRan.clear();
    AVMenuItem i = AVMenuItemNew("A && B", "T:Item", nullptr, false, 0, 0, nullptr, nullptr);
    EXPECT_EQ(title(i), "A && B");
    AVMenuItemSetExecuteProc(i, callback(reinterpret_cast<HFTEntry>(&execute)),
                             const_cast<char*>("ran"));
    AVMenuItemSetComputeEnabledProc(i, callback(reinterpret_cast<HFTEntry>(&enabled)), nullptr);
    gEnabled = true;
    AVMenuItemExecute(i);
    gEnabled = false;
    AVMenuItemExecute(i);
    EXPECT_EQ(gRan, (std::vector<std::string>{"ran"}));
    EXPECT_FALSE(AVMenuItemIsEnabled(i));
    EXPECT_FALSE(AVMenuItemIsMarked(i));
    AVMenuItemSetTitle(i, "Renamed");
    EXPECT_EQ(title(i), "Renamed");
    char small[4];
    EXPECT_EQ(AVMenuItemGetTitle(i, small, sizeof small), 7); // the full length
    EXPECT_STREQ(small, "Ren");
    EXPECT_THROW(AVMenuItemSetExecuteProc(i, reinterpret_cast<ASCallback>(&gRan), nullptr),
                 ASHostError); // not a host callback
}

} // namespace
