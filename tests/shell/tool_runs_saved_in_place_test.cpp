// A tool's run on an open document, then the window's File > Save onto the document's own file:
// the save appends every object made since the file was read, so one the run made and then
// dropped would stay in the file for good as a live object that nothing refers to. Each of the
// four batch commands runs on the window's document (its registered command, as the batch runs
// it) over pages of Ghostscript (a spot in a form, spot text; for trapping, whose spot mapping
// converts them, also spot and DeviceN shadings, shading patterns and a mesh, a DeviceN space
// with a None colorant, whose companion space the mapping leaves unused, and a form placed
// twice), cairo (text, a form and an image, a soft mask), ReportLab (spots), pdfTeX (an embedded
// font, a placed page) and pikepdf (a soft mask and a transparency group), made by
// tests/support/spot_objects.py and producer_files.py. Trapping converts a document's pages one
// by one: pages sharing their resources and fonts (three hand-written pages, qpdf's merge of
// four producers' pages, two pages whose forms name one font dictionary, made here) are among
// its cases, with forms that several pages draw (Ghostscript's two pages, qpdf's object streams
// of them, and three pages made here). The colour run also goes over what it makes only where a page needs it: the
// preserved Black separation (Ghostscript's image page, without black), the set's JPEG
// encoding of a converted photo (Pillow; LibreOffice Writer, from office_files.py, beside
// Draw's gradient), a DeviceN image's None channel dropped (made by hand) and a DeviceN
// shading pattern (Ghostscript). The spot run with a set that maps Black (printed on Gold's
// plate, or left out) splits the process and gray colours onto the set's inks and gives the
// inks' definitions to the spaces naming them: a split no colour took, an ink's space that
// only lent its definition, the Separation the ink table takes of a DeviceN's spot, a partial
// DeviceN no content kept, an image copied again by a later step and the preserved Black
// separation leave nothing behind (every file of the three scripts but the encrypted ones). The oracle: qpdf (through pikepdf,
// tests/support/unreached_objects.py) walks the saved file from its trailer and finds every
// object numbered past the source's reached; qpdf --check reads the file, and the save
// appended to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_commands.h"
#include "core/in_process_tables.h"
#include "fpsdk/calls.h"
#include "in_process_session.h"
#include "script_files.h"
#include "shell_walk.h"
#include "support/test_support.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

struct Command {
    const char* key; // for the report
    const char* name;
    std::vector<std::pair<const char*, const char*>> params;
    std::vector<const char*> files;
};

// Two pages, each drawing a form of its own that paints a spot and text in one font dictionary
// both forms name, as writers that share a document's fonts write them.
const char* const kSharedFonts = R"(
import sys
import pikepdf
pdf = pikepdf.new()
fonts = pdf.make_indirect(pikepdf.Dictionary(F1=pdf.make_indirect(pikepdf.Dictionary(
    Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica))))
tint = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0, 0.4, 1, 0], N=1)
spot = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/PANTONE 151 C'),
                      pikepdf.Name.DeviceCMYK, tint])
for text in (b'One', b'Two'):
    form = pdf.make_stream(b'/CS0 cs 1 scn 20 20 160 60 re f 0 0 0 1 k BT /F1 24 Tf '
                           b'20 120 Td (' + text + b') Tj ET')
    form.Type, form.Subtype, form.BBox = pikepdf.Name.XObject, pikepdf.Name.Form, [0, 0, 200, 200]
    form.Resources = pikepdf.Dictionary(Font=fonts, ColorSpace=pikepdf.Dictionary(CS0=spot))
    page = pdf.add_blank_page(page_size=(200, 200))
    page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm0=form))
    page.Contents = pdf.make_stream(b'/Fm0 Do')
pdf.save(sys.argv[1])
)";

// One form drawn by three pages, each page's resources its own, beside a spot each page paints
// itself: the form paints a spot and text, or only text with resources of a font and a
// procedure set; its resources are an object of their own, or written in the form.
const char* const kSharedForms = R"(
import os, sys
import pikepdf
spot = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/PANTONE 151 C'),
                      pikepdf.Name.DeviceCMYK,
                      pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                         C1=[0, 0.4, 1, 0], N=1)])
cases = (('shared_spot_form', b'/CS0 cs 1 scn 20 20 160 60 re f ', True),
         ('shared_text_form', b'', True),
         ('shared_direct_form', b'/CS0 cs 1 scn 20 20 160 60 re f ', False))
for name, painted, indirect in cases:
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font,
                                                Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    res = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font),
                             ProcSet=[pikepdf.Name.PDF, pikepdf.Name.Text])
    if painted:
        res.ColorSpace = pikepdf.Dictionary(CS0=spot)
    form = pdf.make_stream(painted + b'0 g BT /F1 24 Tf 20 120 Td (Form) Tj ET')
    form.Type, form.Subtype, form.BBox = pikepdf.Name.XObject, pikepdf.Name.Form, [0, 0, 200, 200]
    form.Resources = pdf.make_indirect(res) if indirect else res
    for n in range(3):
        page = pdf.add_blank_page(page_size=(200, 200))
        page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm0=form),
                                            ColorSpace=pikepdf.Dictionary(CS1=spot))
        page.Contents = pdf.make_stream(b'/CS1 cs 0.5 scn 100 150 60 30 re f /Fm0 Do')
    pdf.save(os.path.join(sys.argv[1], name + '.pdf'))
)";

// A run of one command on one file: the copy the window opens and saves, and the file it was
// made from.
struct WindowRun {
    std::string key; // for the report
    fs::path bound;
    fs::path source;
};

// Each command runs on the window's document of each of its runs (its registered command, as
// the batch runner runs it; the runs in the commands' order), then the window's File > Save
// writes the document onto its file. Reports per run key: "work" (the command's status), "said",
// "needed" (the document marked as needing a save after the run), "saved" and "unsaved". A
// command without name runs nothing: its documents are opened and saved ("saved").
// The plug-in module is the installed one, which finds the installed sets beside it.
std::map<std::string, std::string> runOnWindowDocuments(const fs::path& user,
                                                        const std::vector<Command>& commands,
                                                        const std::vector<WindowRun>& runs) {
    return shellwalk::runSession(user.string(), [&](std::ostream& out) {
        // The host's calls for this program's own code; the module has its own binding.
        fphost::bindInProcessTables();
        using SeqProc = AVCommandStatus (*)(AVCommand);
        using FileProc = AVCommandStatus (*)(AVCommand, PDDoc);
        using fphost::BatchCommands;
        size_t at = 0;
        for (const Command& c : commands) {
            if (!c.name) {
                // No command: the document as the window's save alone writes it.
                for (size_t i = 0; i < c.files.size(); ++i, ++at) {
                    AVDoc doc = fphost::openDocumentThroughTable(runs[at].bound.string());
                    shelltest::pump();
                    out << runs[at].key << ".saved=" << (doc && shelltest::runMenuItem("Save"))
                        << "\n";
                    if (doc)
                        AVDocClose(doc, true);
                    shelltest::pump();
                }
                continue;
            }
            AVCommand cmd = AVAppFindGlobalCommandByName(ASAtomFromString(c.name));
            out << c.key << ".found=" << (cmd != nullptr) << "\n";
            if (!cmd) {
                at += c.files.size();
                continue;
            }
            ASCab params = ASCabNew();
            for (const auto& [key, value] : c.params) {
                char* text = static_cast<char*>(ASmalloc(std::strlen(value) + 1));
                std::memcpy(text, value, std::strlen(value) + 1);
                ASCabPutString(params, key, text); // the cabinet owns it
            }
            AVCommandSetParams(cmd, params);
            ASCabDestroy(params);
            // The command's messages, as the batch runner lends it a report.
            std::string said;
            BatchServices services;
            services.report = [&](ASInt32, ASErrorCode, const std::string& message) {
                said += message + " / ";
            };
            services.progress = [](ASInt32, ASInt32) {};
            services.cancelled = [] { return false; };
            cmd->services = &services;
            const AVCommandHandler h = cmd->handler;
            auto sequence = [&](ASCallback AVCommandHandlerRec::*step) {
                auto p = BatchCommands::slot<SeqProc>(h, step);
                return p ? p(cmd) : kAVCommandReady;
            };
            auto file = [&](ASCallback AVCommandHandlerRec::*step, PDDoc pd) {
                auto p = BatchCommands::slot<FileProc>(h, step);
                return p ? p(cmd, pd) : kAVCommandReady;
            };
            sequence(&AVCommandHandlerRec::PreflightSequence);
            for (size_t i = 0; i < c.files.size(); ++i, ++at) {
                const auto& [key, bound, source] = runs[at];
                AVDoc doc = fphost::openDocumentThroughTable(bound.string());
                shelltest::pump();
                if (!doc) {
                    out << key << ".work=not opened\n";
                    continue;
                }
                PDDoc pd = AVDocGetPDDoc(doc);
                said.clear();
                cmd->avDoc = doc;
                cmd->pdDoc = nullptr;
                AVCommandStatus st = file(&AVCommandHandlerRec::PreflightFile, pd);
                if (st != kAVCommandInError)
                    st = AVCommandWork(cmd);
                file(&AVCommandHandlerRec::PostflightFile, pd);
                cmd->avDoc = nullptr;
                out << key << ".work=" << st << "\n";
                out << key << ".said=" << said << "\n";
                out << key << ".needed=" << ((PDDocGetFlags(pd) & PDDocNeedsSave) != 0) << "\n";
                out << key << ".saved=" << shelltest::runMenuItem("Save") << "\n";
                out << key << ".unsaved=" << ((PDDocGetFlags(pd) & PDDocNeedsSave) != 0) << "\n";
                AVDocClose(doc, true);
                shelltest::pump();
            }
            sequence(&AVCommandHandlerRec::PostflightSequence);
            cmd->services = nullptr;
        }
    });
}

} // namespace

TEST(ToolRunsSavedInPlace, TheWindowsSaveAfterEachCommandAppendsNothingTheDocumentDoesNotReach) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir dir;
    // By name; a name both scripts write is the second's, the first's under "script/name".
    std::map<std::string, fs::path> sources;
    // Every file of the scripts, by the key sources holds it under.
    std::vector<std::string> scriptFiles;
    for (const char* script : {"spot_objects.py", "producer_files.py", "office_files.py"})
        for (const fs::path& f : shelltest::unpackedScriptFiles(script, dir / script)) {
            const std::string name = f.filename().string();
            if (sources.count(name)) {
                const std::string first = std::string("spot_objects.py/") + name;
                sources[first] = sources[name];
                std::replace(scriptFiles.begin(), scriptFiles.end(), name, first);
            }
            sources[name] = f;
            scriptFiles.push_back(name);
        }
    sources["shared_fonts.pdf"] = dir / "made" / "shared_fonts.pdf";
    fs::create_directories(dir / "made");
    const auto made = fptest::runProgram(
        {fptest::python3(), "-c", kSharedFonts, sources["shared_fonts.pdf"].string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const auto forms =
        fptest::runProgram({fptest::python3(), "-c", kSharedForms, (dir / "made").string()});
    ASSERT_EQ(forms.exitCode, 0) << forms.out;
    for (const char* name :
         {"shared_spot_form.pdf", "shared_text_form.pdf", "shared_direct_form.pdf"})
        sources[name] = dir / "made" / name;
    // Sets that make a colorant map: Black on Gold's plate, and Black left out.
    fs::create_directories(dir / "user" / "SpotSets");
    fptest::writeFile(dir / "user" / "SpotSets" / "BlackOnGold",
                      "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\nSCT_ALIAS0=Gold\n"
                      "SCT_VAL0=0 0 0 4 -1 0 0 0 1 0 0 0 0\n");
    fptest::writeFile(dir / "user" / "SpotSets" / "BlackLeftOut",
                      "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\n"
                      "SCT_VAL0=0 0 2 4 -1 0 0 0 1 0 0 0 0\n");
    // Every script file under both sets: spots of DeviceN spaces whose Separations the ink
    // table takes, images a later step copies again, partial DeviceN spaces left unnamed.
    // The encrypted ones are left out: the window asks for their password.
    std::vector<const char*> blackMapped;
    for (const std::string& name : scriptFiles)
        if (name.rfind("qpdf_rc4", 0) != 0 && name.rfind("qpdf_aes", 0) != 0)
            blackMapped.push_back(name.c_str());
    const std::vector<Command> commands = {
        {"colour",
         "KRVS_BATCH_CMM_21",
         {{"ColMSet", "Standard EURO"}},
         {"gs_form.pdf", "cairo_text_form_image.pdf", "cairo_smask.pdf", "reportlab_spots.pdf",
          "hand_soft_mask_group.pdf", "gs_image.pdf", "gs_shading_dnnone_pattern.pdf",
          "pillow_rgb.pdf", "hand_spot_images.pdf", "lo_draw.pdf", "lo_writer.pdf"}},
        {"spot",
         "KRVS_BATCH_Spot_21",
         {{"SpotSet", "Default"}},
         {"gs_form.pdf", "cairo_text_form_image.pdf", "reportlab_spots.pdf",
          "hand_soft_mask_group.pdf"}},
        {"spot-black-on-gold", "KRVS_BATCH_Spot_21", {{"SpotSet", "BlackOnGold"}}, blackMapped},
        {"spot-black-left-out", "KRVS_BATCH_Spot_21", {{"SpotSet", "BlackLeftOut"}}, blackMapped},
        {"coating",
         "KRVS_BATCH_Varnish_21",
         {{"VarnishCName", "Varnish"}},
         {"gs_form.pdf", "cairo_text_form_image.pdf", "reportlab_spots.pdf",
          "hand_soft_mask_group.pdf"}},
        {"trapping",
         "KRVS_BATCH_Trap_21",
         {},
         {"gs_text.pdf",
          "cairo_text_form_image.pdf",
          "cairo_smask.pdf",
          "reportlab_spots.pdf",
          "hand_soft_mask_group.pdf",
          "gs_shading_sep.pdf",
          "gs_shading_dn2_pattern.pdf",
          "gs_mesh.pdf",
          "gs_patterns.pdf",
          "gs_devicen_none.pdf",
          "pdftex_imported.pdf",
          "spot_objects.py/gs_form.pdf",
          "hand_shared_resources.pdf",
          "qpdf_merged.pdf",
          "shared_fonts.pdf",
          "gs_form.pdf",
          "qpdf_objstm.pdf",
          "shared_spot_form.pdf",
          "shared_text_form.pdf",
          "shared_direct_form.pdf"}},
    };
    // Each run works on a copy of its own, the document the window opens and saves.
    std::vector<WindowRun> runs;
    for (const Command& c : commands)
        for (const char* f : c.files) {
            ASSERT_TRUE(sources.count(f)) << f;
            const fs::path bound = dir / c.key / f;
            fs::create_directories(bound.parent_path());
            fs::copy_file(sources[f], bound);
            runs.push_back({std::string(c.key) + "." + f, bound, sources[f]});
        }
    auto r = runOnWindowDocuments(dir / "user", commands, runs);
    for (const auto& [k, v] : r)
        std::cerr << k << "=" << v << "\n";
    ASSERT_EQ(r["exit"], "0");
    for (const Command& c : commands)
        EXPECT_EQ(r[std::string(c.key) + ".found"], "1") << c.name;
    for (const auto& [key, bound, source] : runs) {
        SCOPED_TRACE(key);
        EXPECT_EQ(r[key + ".work"], std::to_string(kAVCommandDone)) << r[key + ".said"];
        EXPECT_EQ(r[key + ".saved"], "1");
        EXPECT_EQ(r[key + ".unsaved"], "0");
        // A run that changed nothing leaves the file as it was; one that changed it appends.
        EXPECT_GE(fs::file_size(bound), fs::file_size(source));
        const auto check = fptest::runProgram({"qpdf", "--check", bound.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        const auto u = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/support/unreached_objects.py").string(), source.string(),
             bound.string()});
        ASSERT_EQ(u.exitCode, 0) << u.out;
        EXPECT_EQ(u.out, "");
    }
}

// A run that writes nothing leaves the document as it read it, in memory too: the window's
// document is not marked as needing a save, and a later save (File > Save appends whatever
// changed) writes the objects the window's save alone writes of the file. Each command runs over
// the spot pages of tests/support/spot_objects.py, and again over what its first run saved
// (where the coating and trapping runs find their own work, and the spot runs the spaces they
// made): colour and spot runs whose set redefines an ink in a space they then convert nothing in
// (a DeviceN image's own space under a set with a colorant map), or that write the inks' record
// of a page, name their spaces anew or enter helpers before they know they convert nothing, and
// the spot mapping of a trapping run that finds its traps. The oracle: qpdf --json of both
// files (tests/support/same_objects.py), every object reached from the trailer.
TEST(ToolRunsSavedInPlace, ARunThatWritesNothingLeavesTheDocumentsObjectsAsTheyWere) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir dir;
    std::map<std::string, fs::path> sources;
    for (const fs::path& f : shelltest::unpackedScriptFiles("spot_objects.py", dir / "spots"))
        sources[f.filename().string()] = f;
    ASSERT_FALSE(sources.empty());
    std::vector<const char*> names;
    for (const auto& [name, file] : sources)
        names.push_back(name.c_str());
    const fs::path user = dir / "user";
    fs::create_directories(user / "SpotSets");
    // Sets with a colorant map (Black on Gold's plate, Black left out) and one that takes both
    // spots of the pages to process.
    fptest::writeFile(user / "SpotSets" / "BlackOnGold",
                      "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\nSCT_ALIAS0=Gold\n"
                      "SCT_VAL0=0 0 0 4 -1 0 0 0 1 0 0 0 0\n");
    fptest::writeFile(user / "SpotSets" / "BlackLeftOut",
                      "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\n"
                      "SCT_VAL0=0 0 2 4 -1 0 0 0 1 0 0 0 0\n");
    fptest::writeFile(user / "SpotSets" / "ToProcess",
                      "SCT_VERS=1\nSCT_NUM=2\n"
                      "SCT_NAME0=Gold\nSCT_VAL0=0 0 1 4 -1 0 0.2 0.8 0.1 0 0 0 0\n"
                      "SCT_NAME1=PANTONE 2728 C\nSCT_VAL1=0 0 1 4 -1 0.9 0.7 0 0 0 0 0 0\n");
    const std::vector<Command> commands = {
        {"colour", "KRVS_BATCH_CMM_21", {{"ColMSet", "Standard EURO"}}, names},
        {"spot", "KRVS_BATCH_Spot_21", {{"SpotSet", "Default"}}, names},
        {"spot-black-on-gold", "KRVS_BATCH_Spot_21", {{"SpotSet", "BlackOnGold"}}, names},
        {"spot-black-left-out", "KRVS_BATCH_Spot_21", {{"SpotSet", "BlackLeftOut"}}, names},
        {"spot-to-process", "KRVS_BATCH_Spot_21", {{"SpotSet", "ToProcess"}}, names},
        {"coating", "KRVS_BATCH_Varnish_21", {{"VarnishCName", "Varnish"}}, names},
        {"trapping", "KRVS_BATCH_Trap_21", {}, names},
    };
    for (const std::string pass : {"once", "again"}) {
        SCOPED_TRACE(pass);
        // The window's save gives a document without information dictionary one: the first
        // runs' documents compare with theirs saved without a run, the second runs' (saved
        // once) with themselves.
        std::vector<Command> passCommands = commands;
        if (pass == "once")
            passCommands.insert(passCommands.begin(), {"as-read", nullptr, {}, names});
        std::vector<WindowRun> runs;
        for (const Command& c : passCommands)
            for (const char* f : c.files) {
                // The second run's document is the file its first run saved.
                const fs::path source = pass == "once" ? sources[f] : dir / "once" / c.key / f;
                const fs::path bound = dir / pass / c.key / f;
                fs::create_directories(bound.parent_path());
                fs::copy_file(source, bound);
                const fs::path before = pass == "once" ? dir / "once" / "as-read" / f : source;
                runs.push_back({std::string(c.key) + "." + f, bound, before});
            }
        auto r = runOnWindowDocuments(user, passCommands, runs);
        ASSERT_EQ(r["exit"], "0");
        for (const auto& [key, bound, before] : runs) {
            SCOPED_TRACE(key);
            EXPECT_EQ(r[key + ".saved"], "1");
            if (key.rfind("as-read.", 0) == 0)
                continue;
            EXPECT_EQ(r[key + ".work"], std::to_string(kAVCommandDone)) << r[key + ".said"];
            if (r[key + ".needed"] == "0")
                EXPECT_EQ(fptest::sameObjects(before, bound), "same\n") << r[key + ".said"];
        }
    }
}
