// Keeping the work in the host with windows (under Xvfb): File > Save and Save As through the
// standard file dialog, and the question before a changed document closes or the host quits,
// played as a user answers them. The saved files are read by qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "pdf_test_support.h"
#include "view_test_support.h"

using namespace fphost;
using fphost_test::PluginHost;

namespace {

// The page count qpdf reads from a file, -1 when it cannot.
int qpdfPages(const std::string& path) {
    auto r = fptest::runProgram({"qpdf", "--show-npages", path});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

// What a modal dialog of the host showed when it came up: its text and its buttons' labels.
struct Shown {
    int count = 0;
    std::string text, buttons;
};

// Plays the user at the next modal dialogs: each time a message dialog or a file chooser of the
// host is on the screen, `answer` runs with it (a message dialog's buttons are clicked, a file
// chooser is given a name and accepted). Runs inside the dialog's own loop.
struct DialogPlayer {
    std::function<void(GtkWidget*)> answer;
    Shown shown;
    guint source = 0;
    explicit DialogPlayer(std::function<void(GtkWidget*)> a) : answer(std::move(a)) {
        source = g_timeout_add(20, &DialogPlayer::poll, this);
    }
    ~DialogPlayer() { g_source_remove(source); }
    DialogPlayer(const DialogPlayer&) = delete;
    DialogPlayer& operator=(const DialogPlayer&) = delete;
    static void labels(GtkWidget* w, std::string& out) {
        if (GTK_IS_BUTTON(w) && gtk_widget_get_visible(w) && gtk_button_get_label(GTK_BUTTON(w)))
            out += std::string(gtk_button_get_label(GTK_BUTTON(w))) + "|";
        if (GTK_IS_CONTAINER(w)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* l = children; l; l = l->next)
                labels(GTK_WIDGET(l->data), out);
            g_list_free(children);
        }
    }
    static std::string messageText(GtkWidget* dialog) {
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        std::string shown = text ? text : "";
        g_free(text);
        return shown;
    }
    static gboolean poll(gpointer data) {
        auto* self = static_cast<DialogPlayer*>(data);
        // A question over a file chooser (its replace confirmation) is answered first.
        GtkWidget* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            GtkWidget* w = GTK_WIDGET(l->data);
            if (GTK_IS_DIALOG(w) && gtk_widget_get_mapped(w) &&
                (!found || GTK_IS_MESSAGE_DIALOG(w)))
                found = w;
        }
        g_list_free(all);
        if (!found)
            return G_SOURCE_CONTINUE;
        if (GTK_IS_MESSAGE_DIALOG(found)) {
            ++self->shown.count;
            self->shown.text = messageText(found);
            self->shown.buttons.clear();
            labels(found, self->shown.buttons);
        }
        self->answer(found);
        return G_SOURCE_CONTINUE;
    }
};

// Clicks the button of the dialog whose label is `label`.
bool clickLabelled(GtkWidget* w, const std::string& label) {
    if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
        gtk_button_get_label(GTK_BUTTON(w)) == label) {
        gtk_button_clicked(GTK_BUTTON(w));
        return true;
    }
    bool done = false;
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = children; l && !done; l = l->next)
            done = clickLabelled(GTK_WIDGET(l->data), label);
        g_list_free(children);
    }
    return done;
}

// Gives the file chooser `path` and presses its Save button once the chooser took the name.
void chooseFile(GtkWidget* dialog, const std::string& path) {
    if (!GTK_IS_FILE_CHOOSER(dialog))
        return;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    const std::filesystem::path p(path);
    gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    char* chosen = gtk_file_chooser_get_filename(chooser);
    if (chosen && path == chosen)
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_free(chosen);
}

// The host with windows and the test plug-in, and what a user does in it.
struct HostWindows : PluginHost {
    // A document of `pages` pages opened in its window.
    AVDoc openPdf(const std::string& name, int pages) {
        const std::string path = (dir_ / name).string();
        fphost_test::writeTestPdf(path, pages);
        AVDoc d = openDocumentThroughTable(path);
        iterateUntil([&] { return d->view && gtk_widget_get_mapped(d->view->area()); });
        return d;
    }
    // The host's File menu item, clicked as the user clicks it; false when it is off.
    bool click(const char* name) {
        AVMenuItem item = Views::instance().findMenuItem(Host::instance().atomFromString(name));
        if (!item || !item->widget || !askEnabled(item->enabled))
            return false;
        gtk_menu_item_activate(GTK_MENU_ITEM(item->widget));
        iterateUntil([] { return !g_main_context_pending(nullptr); });
        return true;
    }
    static bool isOpen(AVDoc d) {
        const auto& docs = Views::instance().docs;
        return std::find(docs.begin(), docs.end(), d) != docs.end();
    }
};

struct SaveHost : HostWindows {
    void SetUp() override {
        if (!fphost_test::haveDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        startHost(true);
        ASSERT_TRUE(Views::instance().hasUI());
    }
};

TEST_F(SaveHost, TheFileMenuOffersSaveAndSaveAsBesideOpenCloseAndQuit) {
    std::string titles;
    AVMenu file = Views::instance().findMenu(Host::instance().atomFromString("File"));
    ASSERT_NE(file, nullptr);
    for (AVMenuItem i : file->items)
        titles += i->title + "|";
    EXPECT_EQ(titles, "Open...|Save|Save As...|Close|Quit|");
    // Without a document there is nothing to save.
    EXPECT_FALSE(click("Save"));
    EXPECT_FALSE(click("SaveAs"));
}

TEST_F(SaveHost, AChangedDocumentAsksBeforeItClosesAndCancelSaveAndDontSaveDoWhatTheySay) {
    AVDoc d = openPdf("work.pdf", 3);
    const std::string path = d->path;
    // Unchanged: the close asks nothing.
    {
        DialogPlayer none([](GtkWidget*) {});
        AVDoc other = openPdf("other.pdf", 1);
        ASSERT_TRUE(click("Close"));
        EXPECT_FALSE(isOpen(other));
        EXPECT_EQ(none.shown.count, 0);
    }
    AVDocBringToFront(d);
    PDDocDeletePages(d->pdDoc, 0, 0);
    {
        DialogPlayer cancel([](GtkWidget* w) { clickLabelled(w, "_Cancel"); });
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(cancel.shown.count, 1);
        EXPECT_EQ(cancel.shown.text, "Save the changes to \"work.pdf\" before closing?");
        EXPECT_EQ(cancel.shown.buttons, "Do_n't Save|_Cancel|_Save|");
    }
    EXPECT_TRUE(isOpen(d));
    EXPECT_EQ(qpdfPages(path), 3);
    // Closing the window asks the same.
    {
        DialogPlayer cancel([](GtkWidget* w) { clickLabelled(w, "_Cancel"); });
        gtk_window_close(GTK_WINDOW(d->window));
        iterateUntil([&] { return cancel.shown.count > 0 && !g_main_context_pending(nullptr); });
        EXPECT_EQ(cancel.shown.count, 1);
    }
    EXPECT_TRUE(isOpen(d));
    {
        DialogPlayer save([](GtkWidget* w) { clickLabelled(w, "_Save"); });
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(save.shown.count, 1);
    }
    EXPECT_FALSE(isOpen(d));
    EXPECT_TRUE(fphost_test::qpdfChecks(path));
    EXPECT_EQ(qpdfPages(path), 2);
    // Reopened, the saved document is what the user left.
    d = openDocumentThroughTable(path);
    EXPECT_EQ(PDDocGetNumPages(d->pdDoc), 2);
    PDDocDeletePages(d->pdDoc, 0, 0);
    {
        DialogPlayer dontSave([](GtkWidget* w) { clickLabelled(w, "Do_n't Save"); });
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(dontSave.shown.count, 1);
    }
    EXPECT_FALSE(isOpen(d));
    EXPECT_EQ(qpdfPages(path), 2);
}

TEST_F(SaveHost, SaveWritesTheSameFileAndSaveAsAnotherNameThroughTheFileDialog) {
    AVDoc d = openPdf("first.pdf", 4);
    const std::string first = d->path, second = (dir_ / "second.pdf").string();
    PDDocDeletePages(d->pdDoc, 3, 3);
    {
        DialogPlayer none([](GtkWidget*) {});
        ASSERT_TRUE(click("Save"));
        EXPECT_EQ(none.shown.count, 0);
    }
    EXPECT_TRUE(fphost_test::qpdfChecks(first));
    EXPECT_EQ(qpdfPages(first), 3);
    EXPECT_FALSE(docHasChanges(d));
    PDDocDeletePages(d->pdDoc, 0, 0);
    {
        DialogPlayer chooser([&](GtkWidget* w) { chooseFile(w, second); });
        ASSERT_TRUE(click("SaveAs"));
    }
    EXPECT_TRUE(fphost_test::qpdfChecks(second));
    EXPECT_EQ(qpdfPages(second), 2);
    EXPECT_EQ(qpdfPages(first), 3);
    // The window now shows the new file, and it has nothing left to save.
    EXPECT_EQ(d->path, second);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d->window)), "second.pdf");
    {
        DialogPlayer none([](GtkWidget*) {});
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(none.shown.count, 0);
    }
    // Save As onto an existing file: the chooser confirms the replacement; cancelling the
    // chooser saves nothing.
    d = openDocumentThroughTable(second);
    PDDocDeletePages(d->pdDoc, 0, 0);
    {
        DialogPlayer cancel([](GtkWidget* w) {
            if (GTK_IS_FILE_CHOOSER(w))
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
        });
        ASSERT_TRUE(click("SaveAs"));
    }
    EXPECT_EQ(qpdfPages(second), 2);
    EXPECT_TRUE(docHasChanges(d));
    {
        DialogPlayer replace([&](GtkWidget* w) {
            if (GTK_IS_MESSAGE_DIALOG(w))
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
            else
                chooseFile(w, first);
        });
        ASSERT_TRUE(click("SaveAs"));
    }
    EXPECT_TRUE(fphost_test::qpdfChecks(first));
    EXPECT_EQ(qpdfPages(first), 1);
}

TEST_F(SaveHost, QuitAsksForEveryChangedDocumentAndCancelKeepsTheHostRunning) {
    AVDoc a = openPdf("a.pdf", 2);
    AVDoc b = openPdf("b.pdf", 3);
    openPdf("c.pdf", 1); // unchanged: never asked about
    PDDocDeletePages(a->pdDoc, 0, 0);
    PDDocDeletePages(b->pdDoc, 0, 0);
    const std::string pathA = a->path, pathB = b->path;
    {
        DialogPlayer cancel([](GtkWidget* w) { clickLabelled(w, "_Cancel"); });
        ASSERT_TRUE(click("Quit"));
        EXPECT_EQ(cancel.shown.count, 1);
        EXPECT_EQ(cancel.shown.text, "Save the changes to \"b.pdf\" before closing?");
    }
    EXPECT_FALSE(Views::instance().quitting);
    EXPECT_EQ(Views::instance().docs.size(), 3u);
    {
        // b saved, a not.
        int asked = 0;
        DialogPlayer answers(
            [&](GtkWidget* w) { clickLabelled(w, asked++ == 0 ? "_Save" : "Do_n't Save"); });
        ASSERT_TRUE(click("Quit"));
        EXPECT_EQ(answers.shown.count, 2);
        EXPECT_EQ(answers.shown.text, "Save the changes to \"a.pdf\" before closing?");
    }
    EXPECT_TRUE(Views::instance().quitting);
    EXPECT_TRUE(Views::instance().docs.empty());
    EXPECT_EQ(qpdfPages(pathA), 2);
    EXPECT_TRUE(fphost_test::qpdfChecks(pathB));
    EXPECT_EQ(qpdfPages(pathB), 2);
}

TEST_F(SaveHost, ADocumentThePlugInSavedThroughTheTableClosesWithoutAQuestion) {
    AVDoc d = openPdf("plugin.pdf", 3);
    PDDocDeletePages(d->pdDoc, 2, 2);
    // The plug-in's save: the table's entry, onto the document's own file.
    HFT table = Host::instance().tableByName("PDModel");
    auto save = reinterpret_cast<decltype(&PDDocSaveWithParams)>(
        Host::instance().currentEntry(table, HFT_SELECTOR(PDModelHFTProcs, PDDocSaveWithParams)));
    PDDocSaveParams params{};
    params.size = sizeof params;
    params.saveFlags = PDSaveIncremental;
    save(d->pdDoc, &params);
    {
        DialogPlayer none([](GtkWidget*) {});
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(none.shown.count, 0);
    }
    EXPECT_TRUE(fphost_test::qpdfChecks((dir_ / "plugin.pdf").string()));
    EXPECT_EQ(qpdfPages((dir_ / "plugin.pdf").string()), 2);
}

} // namespace

namespace {

// A key pressed with Ctrl (and Shift) as real GDK events into a widget's window.
void pressCtrlKey(GtkWidget* widget, guint keyval, bool shift = false) {
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkDevice* keyboard =
        gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(window));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = keyval;
        e->key.state = GDK_CONTROL_MASK | (shift ? GDK_SHIFT_MASK : 0);
        gdk_event_set_device(e, keyboard);
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
}

// The texts of every label inside w, each followed by "|".
void labelTexts(GtkWidget* w, std::string& out) {
    if (GTK_IS_LABEL(w))
        out += std::string(gtk_label_get_text(GTK_LABEL(w))) + "|";
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = children; l; l = l->next)
            labelTexts(GTK_WIDGET(l->data), out);
        g_list_free(children);
    }
}

std::string windowTitle(GtkWidget* w) {
    const char* t = w ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
    return t ? t : "";
}

} // namespace

// The menus as GTK desktop programs have them: a check box only on an item that can be
// marked, the usual shortcuts shown beside their items and working from the main window and a
// document window, Select All as words.
TEST_F(SaveHost, MenusShowCheckBoxesOnlyOnCheckableItemsAndTheUsualShortcuts) {
    Views& v = Views::instance();
    struct Shortcut {
        const char* item;
        guint key;
        GdkModifierType modifiers;
    };
    const Shortcut shortcuts[] = {
        {"Open", GDK_KEY_O, GDK_CONTROL_MASK},
        {"Save", GDK_KEY_S, GDK_CONTROL_MASK},
        {"SaveAs", GDK_KEY_S, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
        {"Close", GDK_KEY_W, GDK_CONTROL_MASK},
        {"Quit", GDK_KEY_Q, GDK_CONTROL_MASK},
        {"Undo", GDK_KEY_Z, GDK_CONTROL_MASK},
        {"Redo", GDK_KEY_Z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
        {"SelectAll", GDK_KEY_A, GDK_CONTROL_MASK},
    };
    for (const Shortcut& s : shortcuts) {
        SCOPED_TRACE(s.item);
        AVMenuItem item = v.findMenuItem(Host::instance().atomFromString(s.item));
        ASSERT_TRUE(item && item->widget);
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(item->widget));
        ASSERT_TRUE(GTK_IS_ACCEL_LABEL(label));
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
        EXPECT_EQ(key, s.key);
        EXPECT_EQ(modifiers, s.modifiers);
    }
    int checkBoxes = 0;
    for (const char* menu : {"File", "Edit", "View"})
        for (AVMenuItem i : v.findMenu(Host::instance().atomFromString(menu))->items) {
            SCOPED_TRACE(i->title);
            ASSERT_NE(i->widget, nullptr);
            EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(i->widget));
            checkBoxes += GTK_IS_CHECK_MENU_ITEM(i->widget) ? 1 : 0;
        }
    EXPECT_EQ(checkBoxes, 0);
    // The test plug-in's item has a marked procedure: it is checkable.
    AVMenuItem own = v.findMenuItem(Host::instance().atomFromString("FPTest:Item"));
    ASSERT_TRUE(own && own->widget);
    EXPECT_TRUE(GTK_IS_CHECK_MENU_ITEM(own->widget));
    EXPECT_EQ(v.findMenuItem(Host::instance().atomFromString("SelectAll"))->title, "Select All");

    // Ctrl+O in the main window opens the file dialog; Ctrl+W in the document's window closes
    // it; Ctrl+S there saves it.
    {
        int choosers = 0;
        DialogPlayer cancel([&](GtkWidget* w) {
            if (GTK_IS_FILE_CHOOSER(w)) {
                ++choosers;
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
            }
        });
        pressCtrlKey(v.mainWindow, GDK_KEY_o);
        iterateUntil([] { return !g_main_context_pending(nullptr); });
        EXPECT_EQ(choosers, 1);
    }
    AVDoc d = openPdf("keys.pdf", 3);
    PDDocDeletePages(d->pdDoc, 0, 0);
    pressCtrlKey(d->view->area(), GDK_KEY_s);
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    EXPECT_EQ(qpdfPages((dir_ / "keys.pdf").string()), 2);
    {
        DialogPlayer none([](GtkWidget*) {});
        pressCtrlKey(d->view->area(), GDK_KEY_w);
        iterateUntil([&] { return !isOpen(d); });
        EXPECT_FALSE(isOpen(d));
        EXPECT_EQ(none.shown.count, 0);
    }
}

// The document window's title marks unsaved changes, and the question before a changed
// document closes has a title of its own.
TEST_F(SaveHost, TheTitleMarksUnsavedChangesAndTheSaveQuestionHasATitle) {
    AVDoc d = openPdf("marked.pdf", 3);
    EXPECT_EQ(windowTitle(d->window), "marked.pdf");
    PDDocDeletePages(d->pdDoc, 0, 0);
    EXPECT_TRUE(iterateUntil([&] { return windowTitle(d->window) == "*marked.pdf"; }))
        << windowTitle(d->window);
    ASSERT_TRUE(click("Save"));
    EXPECT_TRUE(iterateUntil([&] { return windowTitle(d->window) == "marked.pdf"; }))
        << windowTitle(d->window);
    PDDocDeletePages(d->pdDoc, 0, 0);
    std::string questionTitle;
    {
        DialogPlayer cancel([&](GtkWidget* w) {
            questionTitle = windowTitle(w);
            clickLabelled(w, "_Cancel");
        });
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(cancel.shown.count, 1);
    }
    EXPECT_EQ(questionTitle, "Save Changes");
    EXPECT_TRUE(isOpen(d));
}

// An undo back to what the file holds leaves nothing unsaved, as desktop editors have it: the
// title's mark goes and the close asks nothing. A change only partly put back, or one the host
// cannot follow, keeps both. A copy saved beside the file holds the file's objects
// (same_objects.py over qpdf) whenever the title says nothing is unsaved, and not after a change
// only partly put back.
TEST_F(SaveHost, AnUndoBackToTheSavedStateLeavesNothingUnsaved) {
    auto page = [](PDDoc pd, int n) {
        PDPage p = PDDocAcquirePage(pd, n);
        CosObj dict = PDPageGetCosObj(p);
        PDPageRelease(p);
        return dict;
    };
    auto key = [](const char* name) { return ASAtomFromString(name); };
    // What an undo holds of an entry: its value before the change, put back or taken out.
    struct Held {
        CosObj dict{};
        ASAtom name = ASAtomNull;
        CosObj value{};
        void take(CosObj d, ASAtom k) {
            dict = d;
            name = k;
            value = CosDictGet(d, k);
        }
        void putBack() const {
            if (CosObjGetType(value) == CosNull)
                CosDictRemove(dict, name);
            else
                CosDictPut(dict, name, value);
        }
    };
    struct Case {
        const char* name;
        std::function<void(PDDoc, std::vector<Held>&)> change;
        // Puts back what the change took (all of it, or as the case says).
        std::function<void(PDDoc, std::vector<Held>&)> back;
        bool unsavedAfter;
        // What a saved copy holds after `back`: the file's objects, others, or either (a
        // change the host cannot follow).
        enum { Same, Other, Either } copy = Same;
    };
    static const auto putAll = [](PDDoc, std::vector<Held>& held) {
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            it->putBack();
    };
    const Case cases[] = {
        {"an entry changed and put back",
         [&](PDDoc pd, std::vector<Held>& held) {
             CosObj p = page(pd, 0);
             held.push_back({});
             held.back().take(p, key("Rotate"));
             CosDictPut(p, key("Rotate"), CosNewInteger(PDDocGetCosDoc(pd), false, 90));
         },
         putAll, false},
        {"a new object linked in and unlinked again",
         [&](PDDoc pd, std::vector<Held>& held) {
             CosObj p = page(pd, 0);
             held.push_back({});
             held.back().take(p, key("KRVS_Tools"));
             CosObj record = CosNewDict(PDDocGetCosDoc(pd), true, 2);
             CosDictPut(record, key("Kind"), CosNewName(PDDocGetCosDoc(pd), false, key("Coat")));
             CosDictPut(p, key("KRVS_Tools"), record);
         },
         putAll, false},
        // The page's own entries are written anew behind the changed one, as an undo that
        // puts back a whole dictionary's entries does.
        {"entries put back in another order",
         [&](PDDoc pd, std::vector<Held>& held) {
             CosObj p = page(pd, 1);
             for (const char* k : {"Rotate", "MediaBox", "Resources", "Contents"}) {
                 held.push_back({});
                 held.back().take(p, key(k));
             }
             CosDictPut(p, key("Rotate"), CosNewInteger(PDDocGetCosDoc(pd), false, 270));
         },
         [](PDDoc, std::vector<Held>& held) {
             for (size_t i = 1; i < held.size(); ++i)
                 CosDictRemove(held[i].dict, held[i].name);
             putAll(nullptr, held);
         },
         false},
        {"two pages changed, one put back",
         [&](PDDoc pd, std::vector<Held>& held) {
             for (int n : {0, 2}) {
                 CosObj p = page(pd, n);
                 held.push_back({});
                 held.back().take(p, key("Rotate"));
                 CosDictPut(p, key("Rotate"), CosNewInteger(PDDocGetCosDoc(pd), false, 180));
             }
         },
         [](PDDoc, std::vector<Held>& held) { held.front().putBack(); }, true, Case::Other},
        // The host cannot follow what a caller marks as needing a save itself, nor an
        // annotation added and removed: the mark stays until the next save.
        {"a change a caller marks itself",
         [](PDDoc pd, std::vector<Held>&) { PDDocSetFlags(pd, PDDocNeedsSave); },
         [](PDDoc, std::vector<Held>&) {}, true, Case::Either},
        // A direct array of one page stored in another is shared by both: a change through
        // either could not be followed.
        {"a page's own array linked into another page and out",
         [&](PDDoc pd, std::vector<Held>& held) {
             CosObj p = page(pd, 0);
             held.push_back({});
             held.back().take(p, key("KRVS_Box"));
             CosDictPut(p, key("KRVS_Box"), CosDictGet(page(pd, 1), key("MediaBox")));
         },
         putAll, true, Case::Same},
        {"an annotation added and removed",
         [&](PDDoc pd, std::vector<Held>&) {
             CosDoc cos = PDDocGetCosDoc(pd);
             CosObj a = CosNewDict(cos, true, 3);
             CosDictPut(a, key("Type"), CosNewName(cos, false, key("Annot")));
             CosDictPut(a, key("Subtype"), CosNewName(cos, false, key("Square")));
             CosObj rect = CosNewArray(cos, false, 4);
             for (int i = 0; i < 4; ++i)
                 CosArrayPut(rect, i, CosNewInteger(cos, false, 10 + 40 * (i / 2)));
             CosDictPut(a, key("Rect"), rect);
             PDPage p = PDDocAcquirePage(pd, 0);
             PDPageAddAnnot(p, -2, a);
             PDPageRelease(p);
         },
         [](PDDoc pd, std::vector<Held>&) {
             PDPage p = PDDocAcquirePage(pd, 0);
             PDPageRemoveAnnot(p, PDPageGetNumAnnots(p) - 1);
             PDPageRelease(p);
         },
         true, Case::Either},
    };
    const std::string sameObjects =
        (fptest::sourceDir() / "tests" / "support" / "same_objects.py").string();
    auto holdsTheFile = [&](AVDoc d) {
        const std::string copy = (dir_ / "copy.pdf").string();
        fphost_test::saveAs(d->pdDoc, copy, PDSaveFull | PDSaveCopy);
        return fptest::runProgram({fptest::python3(), sameObjects, d->path, copy}).exitCode == 0;
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "undone" + std::to_string(++n) + ".pdf";
        AVDoc d = openPdf(name, 3);
        ASSERT_EQ(windowTitle(d->window), name);
        std::vector<Held> held;
        c.change(d->pdDoc, held);
        EXPECT_TRUE(iterateUntil([&] { return windowTitle(d->window) == "*" + name; }))
            << windowTitle(d->window);
        if (c.copy != Case::Either)
            EXPECT_FALSE(holdsTheFile(d));
        c.back(d->pdDoc, held);
        const std::string want = (c.unsavedAfter ? "*" : "") + name;
        EXPECT_TRUE(iterateUntil([&] { return windowTitle(d->window) == want; }))
            << windowTitle(d->window);
        if (c.copy != Case::Either)
            EXPECT_EQ(holdsTheFile(d), c.copy == Case::Same);
        {
            DialogPlayer dontSave([](GtkWidget* w) { clickLabelled(w, "Do_n't Save"); });
            ASSERT_TRUE(click("Close"));
            EXPECT_EQ(dontSave.shown.count, c.unsavedAfter ? 1 : 0);
        }
        EXPECT_FALSE(isOpen(d));
    }
    // A save moves the state an undo comes back to: undone to what was opened the document
    // differs from its file; redone to what was saved it holds the file again.
    AVDoc d = openPdf("resaved.pdf", 2);
    CosObj p = page(d->pdDoc, 0);
    Held opened;
    opened.take(p, key("Rotate"));
    CosDictPut(p, key("Rotate"), CosNewInteger(PDDocGetCosDoc(d->pdDoc), false, 90));
    ASSERT_TRUE(click("Save"));
    EXPECT_TRUE(iterateUntil([&] { return windowTitle(d->window) == "resaved.pdf"; }))
        << windowTitle(d->window);
    Held saved;
    saved.take(p, key("Rotate"));
    opened.putBack();
    EXPECT_TRUE(iterateUntil([&] { return windowTitle(d->window) == "*resaved.pdf"; }))
        << windowTitle(d->window);
    EXPECT_FALSE(holdsTheFile(d));
    saved.putBack();
    EXPECT_TRUE(iterateUntil([&] { return windowTitle(d->window) == "resaved.pdf"; }))
        << windowTitle(d->window);
    EXPECT_TRUE(holdsTheFile(d));
    {
        DialogPlayer none([](GtkWidget* w) { clickLabelled(w, "_Cancel"); });
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(none.shown.count, 0);
    }
    EXPECT_FALSE(isOpen(d));
}

// Save As of a file opened by a relative path proposes the file's own folder and name (it
// proposed the relative path as a name in the working folder).
// File > Open of a file a window shows already brings that window to the front, by the file
// (another name of it too), so no two windows propose their own saves of one file; another file
// opens a window of its own.
TEST_F(SaveHost, OpeningAFileThatIsOpenBringsItsWindowToTheFront) {
    AVDoc first = openPdf("first.pdf", 2);
    AVDoc second = openPdf("second.pdf", 3);
    ASSERT_EQ(Views::instance().activeDoc, second);
    std::filesystem::create_symlink(first->path, dir_ / "link.pdf");
    fphost_test::writeTestPdf((dir_ / "third.pdf").string(), 1);
    // The chooser reads its folder in the background, and a selection made before it has read
    // it can give way to another file of the folder; each naming starts that reading again, so a
    // name is given again only after a while. Accepted once the chooser has shown the file in
    // its folder over two looks.
    auto openThroughMenu = [&](const std::filesystem::path& file) {
        int held = 0;
        gint64 named = 0;
        DialogPlayer chooser([&](GtkWidget* w) {
            if (!GTK_IS_FILE_CHOOSER(w))
                return;
            GtkFileChooser* c = GTK_FILE_CHOOSER(w);
            char* chosen = gtk_file_chooser_get_filename(c);
            char* folder = gtk_file_chooser_get_current_folder(c);
            const bool taken = chosen && file == chosen && folder && file.parent_path() == folder;
            g_free(folder);
            g_free(chosen);
            held = taken ? held + 1 : 0;
            if (held >= 2) {
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
            } else if (!taken && g_get_monotonic_time() - named > G_USEC_PER_SEC) {
                gtk_file_chooser_set_filename(c, file.c_str());
                named = g_get_monotonic_time();
            }
        });
        EXPECT_TRUE(click("Open"));
    };
    // Focus reaches a window some time after it is presented: each step waits for its own, so
    // that a late one of the step before never speaks for this one.
    auto frontWindow = [] {
        AVDoc active = Views::instance().activeDoc;
        return active && active->window && gtk_window_is_active(GTK_WINDOW(active->window))
                   ? active
                   : nullptr;
    };
    struct Case {
        const char* file;
        size_t windows;
        AVDoc front; // nullptr: the new window
    };
    const Case cases[] = {
        {"first.pdf", 2, first},
        {"second.pdf", 2, second},
        {"link.pdf", 2, first},
        {"third.pdf", 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        openThroughMenu(dir_ / c.file);
        EXPECT_EQ(Views::instance().docs.size(), c.windows);
        if (c.front)
            iterateUntil([&] { return frontWindow() == c.front; });
        else
            iterateUntil([&] {
                AVDoc d = frontWindow();
                return d && d != first && d != second;
            });
        AVDoc active = Views::instance().activeDoc;
        ASSERT_NE(active, nullptr);
        if (c.front) {
            EXPECT_EQ(active, c.front);
        } else {
            EXPECT_NE(active, first);
            EXPECT_NE(active, second);
            EXPECT_EQ(std::filesystem::path(active->path).filename(), c.file);
        }
    }
}

TEST_F(SaveHost, SaveAsProposesTheFolderAndNameOfAFileOpenedByARelativePath) {
    std::filesystem::create_directories(dir_ / "in");
    fphost_test::writeTestPdf((dir_ / "in" / "rl_v1.pdf").string(), 2);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    AVDoc d = openDocumentThroughTable("in/rl_v1.pdf");
    std::filesystem::current_path(before);
    ASSERT_NE(d, nullptr);
    iterateUntil([&] { return d->view && gtk_widget_get_mapped(d->view->area()); });
    std::string folder, name;
    int asked = 0;
    {
        DialogPlayer look([&](GtkWidget* w) {
            if (!GTK_IS_FILE_CHOOSER(w))
                return;
            // The chooser tells its folder once it has read it: asked again until then.
            gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
            gchar* n = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(w));
            folder = f ? f : "";
            name = n ? n : "";
            g_free(f);
            g_free(n);
            if (!folder.empty() || ++asked > 200)
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
        });
        ASSERT_TRUE(click("SaveAs"));
    }
    EXPECT_EQ(folder, std::filesystem::canonical(dir_ / "in").string());
    EXPECT_EQ(name, "rl_v1.pdf");
}

// The host's dialogs belong to the document window they are asked over and open centred on it,
// whole on the screen: the save question, the Open and the Save As choosers (they opened where
// GTK put a window without a parent, away from the document).
TEST_F(SaveHost, TheHostsDialogsOpenCentredOverTheDocumentWindow) {
    AVDoc d = openPdf("centred.pdf", 2);
    gtk_window_move(GTK_WINDOW(d->window), 700, 400);
    iterateUntil([&] {
        gint x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(d->window), &x, &y);
        return x == 700 && y == 400;
    });
    GdkRectangle parent{};
    gdk_window_get_origin(gtk_widget_get_window(d->window), &parent.x, &parent.y);
    parent.width = gtk_widget_get_allocated_width(d->window);
    parent.height = gtk_widget_get_allocated_height(d->window);
    GdkRectangle screen{};
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    struct Case {
        const char* item;
        const char* cancel;
        bool changed;
    };
    for (const Case& c : {Case{"Close", "_Cancel", true}, Case{"Open", "_Cancel", false},
                          Case{"SaveAs", "_Cancel", false}}) {
        SCOPED_TRACE(c.item);
        if (c.changed)
            PDDocDeletePages(d->pdDoc, 0, 0);
        GtkWindow* owner = nullptr;
        GdkRectangle at{};
        {
            DialogPlayer look([&](GtkWidget* w) {
                // Read once GTK has placed it, then answered.
                if (!gtk_widget_get_window(w) || !gdk_window_is_viewable(gtk_widget_get_window(w)))
                    return;
                owner = gtk_window_get_transient_for(GTK_WINDOW(w));
                gdk_window_get_origin(gtk_widget_get_window(w), &at.x, &at.y);
                at.width = gtk_widget_get_allocated_width(w);
                at.height = gtk_widget_get_allocated_height(w);
                if (GTK_IS_FILE_CHOOSER(w))
                    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
                else
                    clickLabelled(w, c.cancel);
            });
            ASSERT_TRUE(click(c.item));
        }
        EXPECT_EQ(owner, GTK_WINDOW(d->window));
        // (A chooser grows by its header after GTK placed it: a few pixels off the centre.)
        const int cx = at.x + at.width / 2, cy = at.y + at.height / 2;
        EXPECT_NEAR(cx, parent.x + parent.width / 2, 24) << at.x << "," << at.y;
        EXPECT_NEAR(cy, parent.y + parent.height / 2, 24) << at.x << "," << at.y;
        EXPECT_GE(at.x, screen.x);
        EXPECT_GE(at.y, screen.y);
        EXPECT_LE(at.x + at.width, screen.x + screen.width);
        EXPECT_LE(at.y + at.height, screen.y + screen.height);
    }
    EXPECT_TRUE(isOpen(d));
}

namespace {

// The labels of a menu shell's items as the widgets show them (mnemonic marks included).
std::vector<std::string> shownLabels(GtkWidget* shell) {
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* c = children; c; c = c->next)
        if (GTK_IS_MENU_ITEM(c->data) && !GTK_IS_SEPARATOR_MENU_ITEM(c->data)) {
            const char* l = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
            out.push_back(l ? l : "");
        }
    g_list_free(children);
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts)
        out += p + "|";
    return out;
}

// The buttons of a dialog whose label is cut (given less width than it asks for).
void cutButtons(GtkWidget* w, std::string& out) {
    if (GTK_IS_BUTTON(w) && gtk_widget_get_visible(w)) {
        int minimum = 0, natural = 0;
        gtk_widget_get_preferred_width(w, &minimum, &natural);
        if (gtk_widget_get_allocated_width(w) < minimum)
            out += std::string(gtk_button_get_label(GTK_BUTTON(w)) ?: "?") + "|";
    }
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = children; l; l = l->next)
            cutButtons(GTK_WIDGET(l->data), out);
        g_list_free(children);
    }
}

// A widget's own drawing, written to `path`; the columns that hold ink (darker than the
// background), as first and last, or -1 when there is none.
std::pair<int, int> drawWidget(GtkWidget* w, const std::string& path) {
    const int width = gtk_widget_get_allocated_width(w),
              height = gtk_widget_get_allocated_height(w);
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(drawn);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    cairo_surface_flush(drawn);
    cairo_surface_write_to_png(drawn, path.c_str());
    const unsigned char* data = cairo_image_surface_get_data(drawn);
    const int stride = cairo_image_surface_get_stride(drawn);
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + y * stride + 4 * x;
            if (p[0] + p[1] + p[2] < 3 * 100) {
                first = first < 0 || x < first ? x : first;
                last = x > last ? x : last;
            }
        }
    cairo_surface_destroy(drawn);
    return {first, last};
}

struct LanguageCase {
    const char* language;
    const char* bar;
    const char* fileItems;
    const char* editItems;
    const char* question;
    const char* lost;
    const char* questionTitle;
    const char* buttons;
    const char* cancel;
    const char* openTitle;
    const char* saveAsTitle;
    const char* handTip;
    // A failed save's and a failed open's notes ("%s": the file's name) and the reasons from
    // the host's error texts.
    const char* saveFailed;
    const char* openFailed;
    const char* cannotWrite;
    const char* ioError;
    const char* notAPdf;
    const char* codeTail;
    // A text of GTK's own in the file chooser (a place of its side bar), from GTK's translations.
    const char* toolkitPlace;
};

const LanguageCase kLanguages[] = {
    {"ENU", "File|Edit|View|Window|Extensions|Help|", "Open...|Save|Save As...|Close|Quit|",
     "Undo|Redo|Cut|Copy|Paste|Clear|Select All|",
     "Save the changes to \"lang.pdf\" before closing?", "Changes not saved are lost.",
     "Save Changes", "Do_n't Save|_Cancel|_Save|", "_Cancel", "Open", "Save As", "Hand tool",
     "The document could not be saved as %s: ", "The file %s could not be opened: ",
     "The file cannot be written.", "An input/output error occurred.",
     "The file is not a PDF file, or is damaged beyond repair.", " (error 0x", "Other Locations"},
    {"DEU", "Datei|Bearbeiten|Anzeige|Fenster|Erweiterungen|Hilfe|",
     "Öffnen...|Speichern|Speichern unter...|Schließen|Beenden|",
     "Rückgängig|Wiederholen|Ausschneiden|Kopieren|Einfügen|Löschen|Alles auswählen|",
     "Änderungen an „lang.pdf“ vor dem Schließen speichern?",
     "Nicht gespeicherte Änderungen gehen verloren.", "Änderungen speichern",
     "_Nicht speichern|_Abbrechen|_Speichern|", "_Abbrechen", "Öffnen", "Speichern unter",
     "Hand-Werkzeug", "Das Dokument konnte nicht als %s gespeichert werden: ",
     "Die Datei %s konnte nicht geöffnet werden: ", "Die Datei kann nicht geschrieben werden.",
     "Ein Ein-/Ausgabefehler ist aufgetreten.",
     "Die Datei ist keine PDF-Datei oder ist nicht mehr zu reparieren.", " (Fehler 0x",
     "Andere Orte"},
};

struct LanguageAt {
    const LanguageCase* texts;
    double dpi;
};

void PrintTo(const LanguageAt& c, std::ostream* os) {
    *os << c.texts->language << " at " << c.dpi << " dpi";
}

std::string languageCaseName(const ::testing::TestParamInfo<LanguageAt>& info) {
    return std::string(info.param.texts->language) + "_" +
           std::to_string(static_cast<int>(info.param.dpi));
}

class HostLanguage : public HostWindows, public ::testing::WithParamInterface<LanguageAt> {
protected:
    void SetUp() override {
        if (!fphost_test::haveDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // As a desktop's text scaling (Xft.dpi) sets it before the host starts: the fonts
        // grow with it (the display is opened first to be given it).
        Views::reset(true);
        gdk_screen_set_resolution(gdk_screen_get_default(), GetParam().dpi);
        startHost(true, GetParam().texts->language);
        ASSERT_TRUE(Views::instance().hasUI());
        iterateUntil([] { return !g_main_context_pending(nullptr); });
    }
    void TearDown() override {
        gdk_screen_set_resolution(gdk_screen_get_default(), -1);
        HostWindows::TearDown();
    }
    std::string image(const char* what) const {
        return (fptest::binaryDir() /
                ("host_" + std::string(what) + "_" + languageCaseName({GetParam(), 0}) + ".png"))
            .string();
    }
};

} // namespace

// The host's own texts follow the language it reports to the plug-in (the locale, or
// --language): the menu bar, the File and Edit menus, the tool buttons' tips, the Open and
// Save As choosers and the save question, read from the widgets; the menu bar and the question
// drawn whole at 96 and 144 dpi.
TEST_P(HostLanguage, TheHostsOwnTextsFollowItsLanguage) {
    const LanguageCase& c = *GetParam().texts;
    Views& v = Views::instance();
    std::vector<std::string> bar = shownLabels(v.menubar.widget);
    EXPECT_EQ(joined(bar), c.bar);
    AVMenu file = v.findMenu(Host::instance().atomFromString("File"));
    AVMenu edit = v.findMenu(Host::instance().atomFromString("Edit"));
    ASSERT_TRUE(file && file->widget && edit && edit->widget);
    EXPECT_EQ(joined(shownLabels(file->widget)), c.fileItems);
    EXPECT_EQ(joined(shownLabels(edit->widget)), c.editItems);
    AVToolButton hand = nullptr;
    for (AVToolBar b : v.toolbars)
        for (AVToolButton t : b->buttons)
            if (t->widget && t->name == Host::instance().atomFromString("Hand"))
                hand = t;
    ASSERT_TRUE(hand);
    // GTK keeps a tool item's tip on the button inside it.
    gchar* tip = gtk_widget_get_tooltip_text(gtk_bin_get_child(GTK_BIN(hand->widget)));
    EXPECT_STREQ(tip, c.handTip);
    g_free(tip);

    // The menu bar shows every title whole inside the main window.
    iterateUntil([&] { return gtk_widget_get_allocated_width(v.menubar.widget) > 1; });
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(v.menubar.widget, &minimum, &natural);
    EXPECT_LE(natural, gtk_widget_get_allocated_width(v.mainWindow));
    const auto [first, last] = drawWidget(v.menubar.widget, image("menubar"));
    EXPECT_GE(first, 0);
    EXPECT_LT(last, gtk_widget_get_allocated_width(v.menubar.widget) - 1);

    // The choosers' titles and buttons.
    for (const char* item : {"Open", "SaveAs"}) {
        SCOPED_TRACE(item);
        if (std::string(item) == "SaveAs")
            openPdf("chooser.pdf", 2);
        std::string title, buttons, texts;
        {
            DialogPlayer look([&](GtkWidget* w) {
                if (!GTK_IS_FILE_CHOOSER(w))
                    return;
                title = windowTitle(w);
                buttons = "|";
                DialogPlayer::labels(w, buttons);
                texts = "|";
                labelTexts(w, texts);
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
            });
            ASSERT_TRUE(click(item));
        }
        EXPECT_EQ(title, std::string(item) == "Open" ? c.openTitle : c.saveAsTitle);
        EXPECT_NE(buttons.find(std::string("|") + c.cancel + "|"), std::string::npos) << buttons;
        // GTK's own texts speak the host's language too (test.sh installs the locales).
        EXPECT_NE(texts.find(std::string("|") + c.toolkitPlace + "|"), std::string::npos) << texts;
    }

    // The question before a changed document closes, drawn once GTK has laid it out.
    AVDoc d = openPdf("lang.pdf", 2);
    PDDocDeletePages(d->pdDoc, 0, 0);
    std::string title, lost, cut = "not drawn";
    GdkRectangle at{};
    {
        DialogPlayer question([&](GtkWidget* w) {
            if (!gtk_widget_get_window(w) || !gdk_window_is_viewable(gtk_widget_get_window(w)))
                return;
            title = windowTitle(w);
            gchar* secondary = nullptr;
            g_object_get(w, "secondary-text", &secondary, nullptr);
            lost = secondary ? secondary : "";
            g_free(secondary);
            cut.clear();
            cutButtons(w, cut);
            gdk_window_get_origin(gtk_widget_get_window(w), &at.x, &at.y);
            at.width = gtk_widget_get_allocated_width(w);
            at.height = gtk_widget_get_allocated_height(w);
            drawWidget(w, image("save_question"));
            clickLabelled(w, c.cancel);
        });
        ASSERT_TRUE(click("Close"));
        EXPECT_EQ(question.shown.count, 1);
        EXPECT_EQ(question.shown.text, c.question);
        EXPECT_EQ(question.shown.buttons, c.buttons);
    }
    EXPECT_EQ(title, c.questionTitle);
    EXPECT_EQ(lost, c.lost);
    EXPECT_EQ(cut, "");
    GdkRectangle screen{};
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    EXPECT_GE(at.x, screen.x);
    EXPECT_LE(at.x + at.width, screen.x + screen.width);
    EXPECT_TRUE(isOpen(d)); // cancelled
}

// A save or an open that fails says why in the host's language: the note names the file and
// gives the reason from the host's error texts, read from the dialog shown (and drawn at 96 and
// 144 dpi); the document stays open and changed, its file as it was.
TEST_P(HostLanguage, AFailedSaveOrOpenSaysWhyInTheHostsLanguage) {
    const LanguageCase& c = *GetParam().texts;
    auto withName = [](std::string text, const std::string& name) {
        return text.replace(text.find("%s"), 2, name);
    };
    struct Case {
        const char* what;
        bool readOnly; // else the folder is taken away
        const char* reason;
    };
    const Case cases[] = {{"a read-only folder", true, c.cannotWrite},
                          {"a folder taken away", false, c.ioError}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::filesystem::path folder = dir_ / (k.readOnly ? "locked" : "taken");
        std::filesystem::create_directories(folder);
        AVDoc d = openPdf((folder.filename() / "work.pdf").string(), 3);
        const std::string path = d->path;
        PDDocDeletePages(d->pdDoc, 0, 0);
        std::filesystem::path kept = path;
        if (k.readOnly) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
            if (access(folder.c_str(), W_OK) == 0) {
                // This user writes into any folder (root): the folder refuses nothing.
                std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
                AVDocClose(d, true);
                continue;
            }
        } else {
            std::filesystem::rename(folder, folder.string() + "-away");
            kept = folder.string() + "-away/work.pdf";
        }
        std::string text;
        {
            DialogPlayer note([&](GtkWidget* w) {
                if (!GTK_IS_MESSAGE_DIALOG(w) || !gtk_widget_get_window(w) ||
                    !gdk_window_is_viewable(gtk_widget_get_window(w)))
                    return;
                text = DialogPlayer::messageText(w);
                drawWidget(w, image(k.readOnly ? "save_failed_read_only" : "save_failed_gone"));
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_OK);
            });
            ASSERT_TRUE(click("Save"));
        }
        EXPECT_EQ(text.rfind(withName(c.saveFailed, path) + k.reason + c.codeTail, 0), 0u) << text;
        EXPECT_TRUE(isOpen(d));
        EXPECT_TRUE(docHasChanges(d));
        EXPECT_EQ(qpdfPages(kept.string()), 3);
        if (k.readOnly)
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        AVDocClose(d, true);
    }

    // File > Open of a file that is no PDF.
    const std::string bad = (dir_ / "notes.pdf").string();
    fptest::writeFile(bad, "These are notes, not a PDF file.\n");
    std::string text;
    bool named = false;
    {
        DialogPlayer open([&](GtkWidget* w) {
            if (GTK_IS_FILE_CHOOSER(w)) {
                // Named once: the chooser selects the file when its folder has loaded, and a
                // second naming would start that again.
                GtkFileChooser* chooser = GTK_FILE_CHOOSER(w);
                if (!named) {
                    named = gtk_file_chooser_set_filename(chooser, bad.c_str());
                    return;
                }
                char* chosen = gtk_file_chooser_get_filename(chooser);
                char* folder = gtk_file_chooser_get_current_folder(chooser);
                if (chosen && bad == chosen && folder && dir_.path() == folder)
                    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
                g_free(folder);
                g_free(chosen);
            } else if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_window(w) &&
                       gdk_window_is_viewable(gtk_widget_get_window(w))) {
                text = DialogPlayer::messageText(w);
                drawWidget(w, image("open_failed"));
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_OK);
            }
        });
        ASSERT_TRUE(click("Open"));
        EXPECT_TRUE(iterateUntil([&] { return !text.empty(); })) << "no note";
    }
    EXPECT_EQ(text.rfind(withName(c.openFailed, bad) + c.notAPdf + c.codeTail, 0), 0u) << text;
    EXPECT_TRUE(Views::instance().docs.empty());
}

INSTANTIATE_TEST_SUITE_P(HostTexts, HostLanguage,
                         ::testing::Values(LanguageAt{&kLanguages[0], 96},
                                           LanguageAt{&kLanguages[0], 144},
                                           LanguageAt{&kLanguages[1], 96},
                                           LanguageAt{&kLanguages[1], 144}),
                         &languageCaseName);
