// CFF2 die-line files opened through the host: the plug-in's conversion handler makes them PDF
// documents with the line types of the settings, as layers and dieline colours; a file that is
// not CFF2 makes no document; the documents view's container makes the same document of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/config_file.h"
#include "in_process_session.h"
#include "pdf/cos/cos_access.h"
#include "support/test_support.h"
#include "toolui/doc_container.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// A 100 x 50 mm sheet with one line each of types 1 (cutting), 2 (creasing) and 7.
const char* kDieText = "$BOF\nV2\nORDER\nEND\nMAIN,Box\nUM\nLL,0,0\nUR,100,50\nSCALE,1,1\n"
                       "L,1,1,0,10,10,90,10\nL,1,2,0,10,20,90,20\nL,2,7,0,10,30,90,30\nEND\n"
                       "$EOF\n";

// Opens each file through the host's table and saves what opened as NAME.pdf beside it.
std::map<std::string, std::string> openAndSave(const fs::path& user,
                                               const std::vector<fs::path>& files) {
    // Report keys use the whole file name and the saved file uses the stem: box.cf2 reports
    // "box.cf2.saved" and is written to box.pdf. Two files with the same stem in one folder would
    // therefore write to the same PDF.
    return shelltest::runInProcessSession(user.string(), "", [&](std::ostream& r, AVDoc) {
        for (const fs::path& file : files) {
            const std::string key = file.filename().string();
            // Set before the guarded block, so a raised error leaves it null and the file is
            // reported as not opened, next to its error code.
            AVDoc doc = nullptr;
            DURING
            doc = fphost::openDocumentThroughTable(file.string());
            HANDLER
            r << key << ".error=" << ERRORCODE << "\n";
            END_HANDLER
            r << key << ".opened=" << (doc != nullptr) << "\n";
            if (!doc)
                continue;
            PDDoc pd = AVDocGetPDDoc(doc);
            r << key << ".pages=" << PDDocGetNumPages(pd) << "\n";
            const std::string out = (file.parent_path() / (file.stem().string() + ".pdf")).string();
            // The path is released after END_HANDLER, which is reached whether the save succeeds
            // or raises.
            ASPathName path = pdfPathFromCString(ASGetDefaultFileSys(), out.c_str());
            DURING
            PDDocSave(pd, PDSaveFull, path, ASGetDefaultFileSys(), nullptr, nullptr);
            r << key << ".saved=1\n";
            HANDLER
            r << key << ".saved=0\n";
            END_HANDLER
            ASFileSysReleasePath(ASGetDefaultFileSys(), path);
            // Closed without a question about saving, which nobody would be there to answer.
            AVDocClose(doc, true);
        }
    });
}

// Returns void because ASSERT_EQ needs it. It has to run before the session starts, so that the
// host finds the file when it loads its settings.
void writeSettings(const fs::path& user, const std::map<std::string, std::string>& keys) {
    fs::create_directories(user / "Config");
    ConfigFile settings;
    for (const auto& [key, value] : keys)
        settings.SetString(key.c_str(), value.c_str());
    ASSERT_EQ(settings.Write((user / "Config" / "Folioprep21.prefs").c_str()), ConfigFile::kOk);
}

} // namespace

TEST(CFF2Open, DieFilesOpenAsDocumentsWithALayerAndAColourPerLineType) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir;
    // Line type 7 gets its own ink name, Scoring, without the CFF2- prefix of the default ones.
    // The width is fixed, and 5000 in unit 0 is the 0.5 mm checked at the end.
    writeSettings(user.path(), {{"CFF2_Col7", "0.00 0.00 0.00 1.00 - Scoring"},
                                {"CFF2_Fixed", "1"},
                                {"CFF2_LUnit", "0"},
                                {"CFF2_Width", "5000"}});
    fptest::writeFile(dir / "box.cf2", kDieText);
    // The extension in capitals shows that the table's match does not depend on case.
    fptest::writeFile(dir / "upper.CFF", kDieText);
    // Not CFF2: no "$BOF" first; a frame without MAIN; empty.
    fptest::writeFile(dir / "text.cf2", std::string("hello\n") + kDieText);
    fptest::writeFile(dir / "nomain.cff", "$BOF\nV2\nORDER\nEND\nSUB,a\nEND\n$EOF\n");
    fptest::writeFile(dir / "empty.cf2", "");
    // All five go through one session, with the good files first; an error raised by one must
    // leave the host able to take the next.
    auto r = openAndSave(user.path(), {dir / "box.cf2", dir / "upper.CFF", dir / "text.cf2",
                                       dir / "nomain.cff", dir / "empty.cf2"});
    EXPECT_EQ(r["running"], "1");
    for (const char* bad : {"text.cf2", "nomain.cff", "empty.cf2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(r[std::string(bad) + ".opened"], "0");
        EXPECT_FALSE(fs::exists(dir / (fs::path(bad).stem().string() + ".pdf")));
    }
    for (const char* good : {"box", "upper"}) {
        SCOPED_TRACE(good);
        // The loop runs over stems, so the extension is put back for the report key; the first
        // letter tells the two files apart.
        EXPECT_EQ(r[std::string(good) + (good[0] == 'b' ? ".cf2" : ".CFF") + ".saved"], "1");
        const fs::path pdf = dir / (std::string(good) + ".pdf");
        auto check = fptest::runProgram({"qpdf", "--check", pdf.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        // The JSON form lists the objects in readable text, so layer and ink names can be searched
        // for even when the file stores its objects compressed.
        auto json = fptest::runProgram({"qpdf", "--json", pdf.string()});
        ASSERT_EQ(json.exitCode, 0);
        for (const char* layer :
             {"Tovanex CFF2 - Cutting", "Tovanex CFF2 - Creasing", "Tovanex CFF2 - Scoring"})
            EXPECT_NE(json.out.find(layer), std::string::npos) << layer;
        // The slash is part of the search: "/Scoring" does not match "/CFF2-Scoring", so the ink
        // must carry the name given in the settings.
        for (const char* ink : {"/CFF2-Cutting", "/CFF2-Creasing", "/Scoring"})
            EXPECT_NE(json.out.find(ink), std::string::npos) << ink;
        // Perforating has no line in the file: no layer of its own.
        EXPECT_EQ(json.out.find("Tovanex CFF2 - Perforating"), std::string::npos);
        // The fixed width, 0.5 mm, on every stroke (written with two decimals).
        auto qdf = fptest::runProgram({"qpdf", "--qdf", "--object-streams=disable", pdf.string(),
                                       "-"});
        // 0.5 mm / 25.4 * 72 = 1.417 points, written as 1.42. The QDF form leaves the page content
        // uncompressed, which is what makes the operator searchable.
        EXPECT_NE(qdf.out.find("1.42 w"), std::string::npos);
        // The newline in front keeps a width that merely ends in 1, such as 11, from matching.
        EXPECT_EQ(qdf.out.find("\n1 w"), std::string::npos);
    }
}

TEST(CFF2Open, TheHostWithoutADisplayOpensThemTooAndRefusesOthers) {
    fptest::TempDir user, dir;
    fptest::writeFile(dir / "die.cff", kDieText);
    // Begins with $BOF like a real die file but has no MAIN block, so the first line alone must
    // not be enough to open it.
    fptest::writeFile(dir / "broken.cf2", std::string("$BOF\nV2\n") + "no main block\n$EOF\n");
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    // Both variables point into the temporary folder, which keeps the run away from the settings
    // of whoever runs the test. No display check is needed, as --headless is given.
    auto r = fptest::runProgram({"env", "XDG_CONFIG_HOME=" + user.path().string(),
                                 "KV_STD_USERDATA=" + user.path().string(), fphost, "--headless",
                                 (dir / "die.cff").string(), (dir / "broken.cf2").string()});
    EXPECT_NE(r.out.find("document opened: " + (dir / "die.cff").string() + " (1 page)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("cannot open " + (dir / "broken.cf2").string()), std::string::npos)
        << r.out;
    // An opened file is reported with its page count in brackets behind the name, so this text
    // would mean that the broken one was opened.
    EXPECT_EQ(r.out.find("broken.cf2 ("), std::string::npos) << r.out;
}

// A die file with a number beyond the format's range opens no document (the host fails the
// open, exit 1), and the note names the file's line and why.
TEST(CFF2Open, AbsurdNumbersRefuseTheFileNamingTheirLine) {
    fptest::TempDir user, dir;
    // UR is the eighth line of the text, which is the number the note must give. 1e308 still fits
    // a double, so reading the number succeeds and only a check of its range can refuse it.
    const std::string absurd = "$BOF\nV2\nORDER\nEND\nMAIN,Box\nUM\nLL,0,0\nUR,1e308,100\n"
                               "L,1,1,0,10,10,90,10\nEND\n$EOF\n";
    const std::string scaled = "$BOF\nV2\nORDER\nEND\nMAIN,Box\nUM\nSCALE,1e300,-1\n"
                               "L,1,1,0,10,10,90,10\nEND\n$EOF\n";
    fptest::writeFile(dir / "absurd.cf2", absurd);
    fptest::writeFile(dir / "scaled.cf2", scaled);
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    for (const auto& [name, says] :
         {std::pair{"absurd.cf2", "line 8: a number is beyond the format's range."},
          std::pair{"scaled.cf2", "line 7: a scale is beyond the format's range."}}) {
        SCOPED_TRACE(name);
        const std::string file = (dir / name).string();
        // One run for each file, so that exit code 1 belongs to this file alone.
        auto r = fptest::runProgram({"env", "XDG_CONFIG_HOME=" + user.path().string(),
                                     "KV_STD_USERDATA=" + user.path().string(), fphost,
                                     "--headless", file});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.out.find("The CFF2 file " + file + " cannot be converted: " + says),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("cannot open " + file), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("document opened"), std::string::npos) << r.out;
    }
}

namespace {

// The saved file in qpdf's normalised form, without the lines that differ between any two
// saves (dates, producer, file identifier).
std::string normalisedPdf(const fs::path& pdf) {
    // --static-id puts a fixed identifier in place of the one made for each save, and switching
    // object streams off writes each object out as plain text.
    auto qdf = fptest::runProgram({"qpdf", "--qdf", "--static-id", "--object-streams=disable",
                                   pdf.string(), "-"});
    std::string out;
    std::istringstream lines(qdf.out);
    // Whole lines are dropped, which relies on the QDF form giving each dictionary entry a line of
    // its own.
    for (std::string line; std::getline(lines, line);)
        if (line.find("/CreationDate") == std::string::npos &&
            line.find("/ModDate") == std::string::npos &&
            line.find("/Producer") == std::string::npos)
            out += line + "\n";
    return out;
}

} // namespace

TEST(CFF2Open, TheHostAndTheDocumentsViewMakeTheSameDocument) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir;
    writeSettings(user.path(), {{"CFF2_Col7", "0.00 0.00 0.00 1.00 - Scoring"}});
    const fs::path die = dir / "die.cf2";
    fptest::writeFile(die, kDieText);
    const fs::path viaHost = dir / "host.pdf", viaContainer = dir / "container.pdf";
    // Used for both routes, so the save options cannot be what makes the files differ. Collecting
    // garbage drops objects nothing refers to, which one route might leave behind and the other
    // not.
    auto save = [](PDDoc pd, const fs::path& out) {
        ASPathName path = pdfPathFromCString(ASGetDefaultFileSys(), out.string().c_str());
        PDDocSave(pd, PDSaveFull | PDSaveCollectGarbage, path, ASGetDefaultFileSys(), nullptr,
                  nullptr);
        ASFileSysReleasePath(ASGetDefaultFileSys(), path);
    };
    auto r = shelltest::runInProcessSession(user.path().string(), "", [&](std::ostream& out, AVDoc) {
        // One guarded block covers both routes: an error in either skips "done=1" and reports its
        // code, which the assertion below prints.
        DURING
        if (AVDoc doc = fphost::openDocumentThroughTable(die.string())) {
            save(AVDocGetPDDoc(doc), viaHost);
            AVDocClose(doc, true);
        }
        DocContainer container;
        const std::string path = die.string();
        // The path is widened one char at a time, which gives the right characters only for an
        // ASCII path such as the temporary one here.
        container.AddPath(OSPath(std::wstring(path.begin(), path.end())), ListedAs::Document);
        // When the container gives no document nothing is saved and "done" is still reported; the
        // check that the second file exists catches that.
        if (PDDoc pd = container.GetPDDoc(0))
            save(pd, viaContainer);
        out << "done=1\n";
        HANDLER
        out << "error=" << ERRORCODE << "\n";
        END_HANDLER
    });
    ASSERT_EQ(r["done"], "1") << r["error"];
    ASSERT_TRUE(fs::exists(viaHost));
    ASSERT_TRUE(fs::exists(viaContainer));
    const std::string host = normalisedPdf(viaHost);
    // Shows that the text compared next is a converted die with the settings applied, and not two
    // empty strings that happen to be equal.
    EXPECT_NE(host.find("Tovanex CFF2 - Scoring"), std::string::npos);
    EXPECT_EQ(host, normalisedPdf(viaContainer));
}
