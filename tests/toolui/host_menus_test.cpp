// The plug-in's menus and toolbar in the in-process host: items found, added and ordered, the
// family submenu under "Extensions", the toolbar's remembered hidden state, toolbar icons from a
// PDF on newer hosts, and the tools' commands in the "Edit" menu.
#include "toolui/host_menus.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/host.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "views/view_state.h"

namespace {

std::string itemName(AVMenuItem item) {
    return ASAtomGetString(AVMenuItemGetName(item));
}

// The names of a menu's items, top to bottom.
std::vector<std::string> itemsOf(const char* menuName) {
    std::vector<std::string> out;
    AVMenu menu = AVMenubarAcquireMenuByName(AVAppGetMenubar(), menuName);
    if (!menu)
        return out;
    for (ASInt32 i = 0; i < AVMenuGetNumMenuItems(menu); ++i) {
        AVMenuItem item = AVMenuAcquireMenuItemByIndex(menu, i);
        out.push_back(itemName(item));
        AVMenuItemRelease(item);
    }
    AVMenuRelease(menu);
    return out;
}

int g_executed = 0;
void executeA(void*) {
    g_executed = 1;
}
void executeB(void*) {
    g_executed = 2;
}

class HostMenusTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

// A PNG of one colour and a one-page PDF of another, as the icon files of one name.
void writeIconPair(const std::filesystem::path& folder, const std::string& stem, bool withPdf) {
    std::filesystem::create_directories(folder);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (folder / (stem + ".png")).c_str());
    cairo_surface_destroy(s);
    if (!withPdf)
        return;
    const std::string content = "0 0 1 rg 0 0 24 24 re f\n";
    const std::string pdf =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 24 24]/Contents 4 0 R>>endobj\n"
        "4 0 obj<</Length " +
        std::to_string(content.size()) + ">>stream\n" + content +
        "endstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    fptest::writeFile(folder / (stem + ".pdf"), pdf);
}

// The colour in the middle of an icon: 'r' red, 'b' blue, '?' otherwise.
char iconColour(AVIcon icon) {
    if (!icon || !icon->pixbuf)
        return '?';
    GdkPixbuf* p = icon->pixbuf;
    const guchar* px = gdk_pixbuf_get_pixels(p) +
                       gdk_pixbuf_get_rowstride(p) * (gdk_pixbuf_get_height(p) / 2) +
                       gdk_pixbuf_get_n_channels(p) * (gdk_pixbuf_get_width(p) / 2);
    if (px[0] > 200 && px[2] < 60)
        return 'r';
    if (px[2] > 200 && px[0] < 60)
        return 'b';
    return '?';
}

} // namespace

TEST_F(HostMenusTest, ItemsAreFoundAddedOnceAndOrdered) {
    AVMenu file = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "File");
    AVMenu edit = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Edit");
    ASSERT_TRUE(file && edit);
    AddHostMenuItem(edit, "First", "KRVS:TestFirst21", 0, executeA, nullptr, nullptr, nullptr);
    AddHostMenuItem(edit, "Last", "KRVS:TestLast21", -1, executeA, nullptr, nullptr, nullptr);
    EXPECT_EQ(itemsOf("Edit").front(), "KRVS:TestFirst21");
    EXPECT_EQ(itemsOf("Edit").back(), "KRVS:TestLast21");
    // A name the menu bar has anywhere adds nothing but gets the new procedures.
    const size_t files = itemsOf("File").size();
    AddHostMenuItem(file, "Again", "KRVS:TestFirst21", 0, executeB, nullptr, nullptr, nullptr);
    EXPECT_EQ(itemsOf("File").size(), files);
    ASInt32 index = -2;
    AVMenuItem first = FindMenuItem(edit, "KRVS:TestFirst21", &index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(index, 0);
    g_executed = 0;
    AVMenuItemExecute(first);
    EXPECT_EQ(g_executed, 2);
    AVMenuItemRelease(first);
    EXPECT_EQ(FindMenuItem(file, "KRVS:TestFirst21", &index) != nullptr, true);
    EXPECT_EQ(index, -1); // in the menu bar, not in "File"
    AVMenuItemRelease(AddMenuItemAtEnd(file, "End", "KRVS:TestEnd21"));
    EXPECT_EQ(itemsOf("File").back(), "KRVS:TestEnd21");

    // Tool items go above their anchors.
    struct Anchor {
        int type;
        const char* anchor;
    };
    for (const char* name : {"KRVS:LayoutPages21", "KRVS:Versioning21", "KRVS:ImExport21"})
        AddHostMenuItem(edit, name, name, -1, nullptr, nullptr, nullptr, nullptr);
    for (const Anchor& a : {Anchor{3, "KRVS:ImExport21"}, Anchor{4, "KRVS:Versioning21"},
                            Anchor{6, "KRVS:Versioning21"}, Anchor{5, "KRVS:LayoutPages21"}}) {
        SCOPED_TRACE(a.type);
        ASInt32 at = -1;
        AVMenuItemRelease(FindMenuItem(edit, a.anchor, &at));
        EXPECT_EQ(FindMenuPosition(edit, a.type), at);
    }
    EXPECT_EQ(FindMenuPosition(edit, 2), 0);
    EXPECT_EQ(FindMenuPosition(edit, 7), -1);
    EXPECT_EQ(FindMenuPosition(file, 3), -1); // no anchor in that menu
    struct Name {
        int type;
        const char* name;
    };
    for (const Name& n :
         {Name{2, "KRVS:Folioprep21"}, Name{3, "KRVS:Versioning21"},
          Name{4, "KRVS:ViewAccelaration21"}, Name{5, "KRVS:Wireframe21"},
          Name{6, "KRVS:LayoutPages21"}, Name{7, "KRVS:PageAssemble21"},
          Name{8, "KRVS:RegisterCtrl21"}, Name{9, "KRVS:BarcodeEditor21"},
          Name{10, "KRVS:ImpositionEditor21"}, Name{11, "KRVS:PDFVTCtrlMenu21"},
          Name{12, "KRVS:ImExport21"}, Name{13, "KRVS:ImExport21"}, Name{0, "KRVS:xxxx11"}})
        EXPECT_STREQ(MenuItemName(n.type), n.name) << n.type;
    AVMenuRelease(file);
    AVMenuRelease(edit);
}

TEST_F(HostMenusTest, FamilySubmenuUnderExtensionsMadeWhereTheHostLacksIt) {
    AVMenubar bar = AVAppGetMenubar();
    // Without "Extensions" and "Window" the menu goes to the menu count less 7.
    for (const char* name : {"Extensions", "Window"})
        if (AVMenu m = AVMenubarAcquireMenuByName(bar, name)) {
            AVMenuRemove(m);
            AVMenuRelease(m);
        }
    const ASInt32 count = AVMenubarGetNumMenus(bar);
    AVMenu family = GetFamilySubmenu();
    ASSERT_NE(family, nullptr);
    EXPECT_STREQ(ASAtomGetString(AVMenuGetName(family)), "KRVS:TovanexSub21");
    AVMenu extensions = AVMenubarAcquireMenuByName(bar, "Extensions");
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(AVMenubarGetMenuIndex(bar, extensions), std::max(count - 7, 0));
    EXPECT_EQ(itemsOf("Extensions"), std::vector<std::string>{"KRVS:Tovanex21"});
    // Asked again, the same submenu.
    AVMenu again = GetFamilySubmenu();
    EXPECT_EQ(again, family);
    AVMenuRelease(again);
    AVMenuRelease(family);
    AVMenuRelease(extensions);
}

TEST_F(HostMenusTest, TheToolbarIsHiddenOnlyWhenTheHostRemembersTwo) {
    ASSERT_NE(CreateFamilyToolbar(), nullptr);
    EXPECT_NE(GetFamilyToolbar(), nullptr);
    for (int value : {0, 1, 2, 3}) {
        SCOPED_TRACE(value);
        AVAppSetNamedValue("KRVSTB21IsHidden", value);
        RegisterToolbarPosition();
        AVToolBarPositionRec position{};
        ASSERT_TRUE(AVAppGetToolBarPosition("KRVS:Tovanex21", false, &position));
        EXPECT_EQ(position.size, sizeof position);
        EXPECT_EQ(position.hidden, value == 2 ? 1 : 0);
        EXPECT_EQ(position.stackRank, 1);
        EXPECT_EQ(position.offset, 0x7FFFFFFF);
        EXPECT_EQ(position.offsetLimit, 0x4001);
    }
}

TEST_F(HostMenusTest, ToolbarIconsPreferAPdfOnNewerHostsAndEveryImageIdLoads) {
    fptest::TempDir plugin;
    writeIconPair(plugin / "FPImages21", "Both", true);
    writeIconPair(plugin / "FPImages21", "PngOnly", false);
    ToolEnvironment* previous = ToolEnvironment::Set(new ToolEnvironment(plugin.path().string()));
    const ASVersion version = gAcroViewVersion;
    struct Case {
        ASVersion host;
        const char* file;
        char colour;
    };
    const Case cases[] = {{0xC0003, "Both.png", 'b'},
                          {0xC0002, "Both.png", 'r'},
                          {0xC0003, "PngOnly.png", 'r'},
                          {0xC0003, "Missing.png", '?'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.host));
        gAcroViewVersion = c.host;
        AVIcon icon = LoadToolbarIcon(c.file);
        EXPECT_EQ(iconColour(icon), c.colour);
    }
    gAcroViewVersion = version;
    delete ToolEnvironment::Set(previous);
    // Every image id of the installation gives a host icon.
    EXPECT_EQ(LoadToolIcon(0), nullptr);
    EXPECT_NE(LoadToolIcon(501), nullptr);
    EXPECT_NE(LoadToolIcon(120), nullptr);
}

// The host's Edit menu holds Undo, Redo, Copy, Paste and Select All itself: a tool's command of
// these runs through the host's item (one Undo on Ctrl+Z), the others get items of their own.
TEST_F(HostMenusTest, EditCommandsOfThePageViewEditors) {
    const std::vector<std::string> before = itemsOf("Edit");
    ToolEditMenu edit("Edit");
    EXPECT_EQ(edit.separatorName(), "KVRW:EditHyphen");
    EXPECT_EQ(ToolEditMenu("Extension").separatorName(), "KVRW:Hyphen"); // nine characters
    edit.Install(ToolEditMenu::kUndo, executeA, nullptr, nullptr, nullptr);
    edit.Install(ToolEditMenu::kRedo, executeB, nullptr, nullptr, nullptr);
    edit.Install(2, executeB, nullptr, nullptr, nullptr); // a separator index: nothing
    EXPECT_EQ(itemsOf("Edit"), before);
    // Each of Ctrl+Z and Ctrl+Shift+Z is on one item of the menu bar, which runs the tool's.
    auto itemsOnShortcut = [](char key, AVFlagBits16 modifiers) {
        std::vector<std::string> on;
        AVMenu menu = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Edit");
        for (ASInt32 i = 0; i < AVMenuGetNumMenuItems(menu); ++i) {
            AVMenuItem item = AVMenuAcquireMenuItemByIndex(menu, i);
            if (item->shortcut == key && item->flags == modifiers)
                on.push_back(itemName(item));
            AVMenuItemRelease(item);
        }
        AVMenuRelease(menu);
        return on;
    };
    EXPECT_EQ(itemsOnShortcut('Z', 2), std::vector<std::string>{"Undo"});
    EXPECT_EQ(itemsOnShortcut('Z', 3), std::vector<std::string>{"Redo"});
    g_executed = 0;
    EXPECT_TRUE(fptest::runHostMenuItem("Undo"));
    EXPECT_EQ(g_executed, 1);
    EXPECT_TRUE(fptest::runHostMenuItem("Redo"));
    EXPECT_EQ(g_executed, 2);
    edit.Install(ToolEditMenu::kZoomIn, executeA, nullptr, nullptr, nullptr);
    std::vector<std::string> items = itemsOf("Edit");
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], "ZoomIn:KRVS21");
    EXPECT_EQ(items[1], "KVRW:EditHyphen");
    EXPECT_EQ(items.size(), before.size() + 2);
    edit.Install(ToolEditMenu::kSelectNone, executeB, nullptr, nullptr, nullptr);
    items = itemsOf("Edit");
    EXPECT_EQ(items[1], "SelNone:KRVS21");
    EXPECT_EQ(items[2], "KVRW:EditHyphen");
    struct Shortcut {
        int index;
        const char* name;
        char key;
        AVFlagBits16 modifiers;
        const char* title;
    };
    const Shortcut shortcuts[] = {
        {ToolEditMenu::kZoomIn, "ZoomIn:KRVS21", '0', 2, "Folioprep Zoom In"},
        {ToolEditMenu::kSelectNone, "SelNone:KRVS21", 'A', 3, "Folioprep Select None"},
    };
    for (const Shortcut& s : shortcuts) {
        SCOPED_TRACE(s.name);
        AVMenuItem item = FindMenuItem(nullptr, s.name, nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut, s.key);
        EXPECT_EQ(item->flags, s.modifiers);
        EXPECT_EQ(item->title, s.title);
        AVMenuItemRelease(item);
    }
    EXPECT_EQ(ToolEditMenu::GetShortcutKey(ToolEditMenu::kZoomOut), '1');
    EXPECT_EQ(ToolEditMenu::GetShortcutModifiers(ToolEditMenu::kSelectNone), 3);
    EXPECT_EQ(ToolEditMenu::GetShortcutKey(7), 64);
    EXPECT_EQ(ToolEditMenu::ItemName(7), "XXX21");
    // Removing all takes out what was installed; the separator stays, the host's items are off.
    edit.Remove(ToolEditMenu::kAll);
    items = itemsOf("Edit");
    EXPECT_EQ(items.front(), "KVRW:EditHyphen");
    EXPECT_EQ(items.size(), before.size() + 1);
    EXPECT_FALSE(fptest::hostMenuItemOn("Undo"));
    EXPECT_FALSE(fptest::hostMenuItemOn("Redo"));
    // In a menu the host has no items of, undo and redo get items of their own above the
    // separator.
    ToolEditMenu extension("Extensions");
    extension.Install(ToolEditMenu::kUndo, executeA, nullptr, nullptr, nullptr);
    extension.Install(ToolEditMenu::kRedo, executeB, nullptr, nullptr, nullptr);
    items = itemsOf("Extensions");
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
              (std::vector<std::string>{"Undo:KRVS21", "Redo:KRVS21", "KVRW:Hyphen"}));
    extension.Remove(ToolEditMenu::kAll);
    // A menu the host does not have: nothing happens.
    ToolEditMenu missing("NoSuchMenu");
    missing.Install(ToolEditMenu::kUndo, executeA, nullptr, nullptr, nullptr);
    missing.Remove(ToolEditMenu::kAll);
    EXPECT_EQ(FindMenuItem(nullptr, "Undo:KRVS21", nullptr), nullptr);
}
