// Toolbars, buttons, their placement, position records and icons (no display needed).
#include <gtest/gtest.h>

#include "view_test_support.h"

using namespace fphost;

namespace {

// Toolbars are registered by name in state shared by the whole host, and a second "T:Bar" is
// refused. Clearing the views before and after each test lets several tests use the same names.
struct Toolbars : ::testing::Test {
    void SetUp() override {
        Host::reset();
        Views::reset(false);
    }
    void TearDown() override { Views::reset(false); }
    AVToolButton button(const char* name) {
        return AVToolButtonNew(ASAtomFromString(name), nullptr, false, false);
    }
    // Reads the names back by index, so a test can compare the whole placement as one list.
    std::vector<std::string> order(AVToolBar bar) {
        std::vector<std::string> out;
        for (ASInt32 i = 0; i < AVToolBarGetNumButtons(bar); ++i)
            out.push_back(ASAtomGetString(AVToolButtonGetName(AVToolBarGetButtonByIndex(bar, i))));
        return out;
    }
};

TEST_F(Toolbars, ButtonsGoBeforeOrAfterTheirAnchorOrToTheEnds) {
    AVToolBar bar = AVToolBarNew("T:Bar", "Test bar");
    EXPECT_EQ(AVAppGetToolBarByName("T:Bar"), bar);
    EXPECT_THROW(AVToolBarNew("T:Bar", "again"), ASHostError);
    AVToolButton product = button("T:Product");
    // The bar grows like this: Product; Product, End; then AfterProduct goes in between them;
    // BeforeProduct goes in ahead of Product; and Start goes to the front.
    AVToolBarAddButton(bar, product, true, nullptr); // before nothing: the start
    AVToolBarAddButton(bar, button("T:End"), false, nullptr);
    AVToolBarAddButton(bar, button("T:AfterProduct"), false, product);
    AVToolBarAddButton(bar, button("T:BeforeProduct"), true, product);
    AVToolBarAddButton(bar, button("T:Start"), true, nullptr);
    EXPECT_EQ(order(bar), (std::vector<std::string>{"T:Start", "T:BeforeProduct", "T:Product",
                                                    "T:AfterProduct", "T:End"}));
    EXPECT_EQ(AVToolBarGetButtonByName(bar, ASAtomFromString("T:End")),
              AVToolBarGetButtonByIndex(bar, 4));
    EXPECT_EQ(AVToolBarGetButtonByName(bar, ASAtomFromString("T:None")), nullptr);
    // A button that is already on the bar cannot be added a second time.
    EXPECT_THROW(AVToolBarAddButton(bar, product, false, nullptr), ASHostError);
    // Removal needs only the button, which knows its bar; five buttons become four.
    AVToolButtonRemove(product);
    EXPECT_EQ(order(bar).size(), 4u);
}

TEST_F(Toolbars, PositionRecordsAreKeptPerToolbarAndPlace) {
    AVToolBarPositionRec pos{};
    // The record states its own size, and the host checks it before accepting the record.
    pos.size = sizeof pos;
    pos.stackRank = 1;
    pos.offset = 2147483647;
    pos.offsetLimit = 16385;
    pos.hidden = 1;
    AVAppRegisterToolBarPosition("T:Bar", false, &pos);
    AVToolBarPositionRec got{};
    ASSERT_TRUE(AVAppGetToolBarPosition("T:Bar", false, &got));
    EXPECT_EQ(got.offsetLimit, 16385);
    EXPECT_EQ(got.hidden, 1);
    // The flag is part of the key: a record stored under false is not found under true.
    EXPECT_FALSE(AVAppGetToolBarPosition("T:Bar", true, &got));
    pos.size = 20; // a record too small is refused
    EXPECT_THROW(AVAppRegisterToolBarPosition("T:Bar", false, &pos), ASHostError);
}

TEST_F(Toolbars, IconsComeFromPNGAndBadDataIsRefused) {
    // A 1 x 1 PNG made by the host's image library.
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 2);
    gchar* data = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb, &data, &size, "png", nullptr, nullptr));
    AVIcon icon = AVIconNewFromPNG(data, size);
    EXPECT_NE(icon, nullptr);
    AVToolButton b = button("T:Icon");
    AVToolButtonSetIcon(b, icon);
    // The encoded bytes are freed only after the icon has been made from them and set on the
    // button.
    g_free(data);
    g_object_unref(pb);
    const char junk[] = "not a png";
    EXPECT_THROW(AVIconNewFromPNG(junk, sizeof junk), ASHostError);
}

TEST_F(Toolbars, LabelsAndHelpTextAreKept) {
    AVToolButton b = button("T:Label");
    // The two escaped bytes are one accented letter in UTF-8, and the label must give back the
    // same bytes.
    AVToolButtonSetLabelText(b, ASTextFromScriptText("Vue \xC3\xA9", kASEUnicodeScript), 100);
    AVToolButtonSetHelpText(b, "help");
    EXPECT_EQ(b->label, "Vue \xC3\xA9");
    EXPECT_EQ(b->labelPriority, 100);
    EXPECT_EQ(b->help, "help");
    EXPECT_TRUE(AVToolButtonIsEnabled(b)); // no procedure: enabled
    EXPECT_FALSE(AVToolButtonIsMarked(b));
}

} // namespace
