// Defaults and deep copies of the imposition records; the job-ticket code's private folder.
#include "jobticket/impo_data_rec.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "jobticket/job_f_rect.h"
#include "jobticket/layout_modification_params.h"
#include "jobticket/up_exception.h"

TEST(ImpoRecords, DefaultsAreTheDocumentedOnes) {
    TextMarkContent content;
    // ASSERT, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(content.vDateFormats.size(), 12u);
    EXPECT_EQ(content.vDateFormats.front(), L"MM/DD/YY");
    EXPECT_EQ(content.vDateFormats.back(), L"YYYY MM DD");
    EXPECT_EQ(content.vTimeFormats, (std::vector<std::wstring>{L"HH:MM", L"HH:MM:SS"}));
    EXPECT_EQ(content.dateFormat, L"MM/DD/YY");
    EXPECT_EQ(content.timeFormat, L"HH:MM");

    LayoutModificationRec mod;
    EXPECT_EQ(mod.adjustmentX, L"Center");
    EXPECT_EQ(mod.adjustmentY, L"Bottom");
    EXPECT_EQ(mod.pageSizeProportional, 1);
    EXPECT_EQ(mod.pageSize[0], -1);

    ImpoMarkRec mark;
    EXPECT_EQ(mark.onFront, 1);
    EXPECT_EQ(mark.onBack, 1);
    EXPECT_EQ(mark.scale, 1.0);
    EXPECT_EQ(mark.Text.font, L"Helvetica-Bold");
    EXPECT_EQ(mark.Text.fontSize, 10);
    EXPECT_EQ(mark.Text.color.name, L"All");
    EXPECT_EQ(mark.Text.color.density, 0.5);

    PullLayParams pull;
    EXPECT_EQ(pull.sides, 1);
    EXPECT_EQ(pull.size[1], -1);
    EXPECT_EQ(pull.lineWidth, -1);
    ColorPickerStripParams strip;
    for (const std::wstring& t : strip.fieldTexts)
        EXPECT_EQ(t, L"-");
    ImpoLayoutParams layout;
    EXPECT_EQ(layout.masterPageSizeGiven, 0);
    EXPECT_EQ(layout.pageProoferFlag, 1);

    ImpoColorant colorant;
    EXPECT_EQ(colorant.colorType, 0);
    EXPECT_EQ(colorant.overprint, 2);
    EXPECT_EQ(colorant.outputMode, 2);
    EXPECT_EQ(colorant.componentCount, -1);
    for (double v : colorant.colorBlock)
        EXPECT_EQ(v, 0);
    PageMetaData page;
    EXPECT_EQ(page.labelNumber, -1);
    EXPECT_EQ(page.pageValue, -1);
    EXPECT_EQ(page.spareInt3, -1);
    EXPECT_EQ(page.hasBleed, 0);

    RendererParamsRec renderer;
    // The sum is 0 when none of the six parts is marked present, so one check covers them all.
    EXPECT_EQ(renderer.FontPolicy.present + renderer.Rendering.present +
                  renderer.ImageSetter.present + renderer.Interpreting.present +
                  renderer.ColorantControl.present + renderer.Screening.present,
              0);
    EXPECT_EQ(renderer.AutomatedOverprint.lineArtBlackLevel, -1);
    EXPECT_EQ(renderer.AutomatedOverprint.textSizeThreshold, -1);
    // The abstract profile goes into a private folder of this process.
    const std::filesystem::path profile(renderer.AbstractProfile.profilePath.nativePath());
    EXPECT_EQ(profile.filename(), "AbstractProfile.icc");
    const auto perms = std::filesystem::status(profile.parent_path()).permissions();
    // The mask drops bits beyond the nine access bits, such as a set-group-ID bit inherited from
    // the folder above. What remains must be 0700: full access for the owner and none for others.
    // A folder that did not exist would fail here too.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    // A second record names the same file, so the folder belongs to the process and not to the
    // single record.
    EXPECT_EQ(renderer.AbstractProfile.profilePath.getPath(),
              RendererParamsRec().AbstractProfile.profilePath.getPath());

    LayoutModificationParams params;
    EXPECT_TRUE(params.apply);
    EXPECT_EQ(params.maxMediaDimension, 4394.67);
    EXPECT_EQ(params.surfacesPerSheet, 3);
    EXPECT_EQ(params.media.dimensionX, -1);
    ImpoSheetRec sheet;
    EXPECT_EQ(sheet.Info.media.dimensionX, -1);
    PlacedObjectRec object;
    EXPECT_EQ(object.Details.resolvedFile, -1);
    EXPECT_EQ(object.rect[3], -1);
    EXPECT_EQ(object.layerID, -1);
}

TEST(ImpoRecords, CopiesOutliveTheirSourceWhole) {
    // The source lives on the heap so that it can be destroyed in the middle of the test, while
    // its copies are still in use.
    auto data = std::make_unique<ImpoDataRec>();
    data->impoMethod = 2;
    ImpoSheetRec sheet;
    sheet.Info.sheetName = L"FB001";
    PlacedObjectRec object;
    object.extensionAttributes.push_back({L"KVX:Custom", L"c1"});
    // edit() gives write access to a renderer record, and the arrow operator used further down
    // only reads it. These records need their own check because their copies share data, unlike
    // the plain vectors around them.
    object.Details.ColorantControl.edit().vColorantAliases.push_back({L"Spot1", {L"Gold"}});
    object.Details.Trapping.edit().vTrapRegions.resize(2);
    sheet.Front.vPlacedObjects.push_back(object);
    sheet.vBackVariants.resize(3);
    data->PrintLayout.Sig.vSheets.push_back(sheet);
    ImpoMarkRec mark;
    mark.Text.vLines = {L"<<JobName>>"};
    data->PrintLayout.Marks.vPDFMarks.push_back(mark);
    data->vAlternativeLayouts.resize(2);
    data->Template.Data.vLayers.push_back({L"L1", L"Level", L"1 2"});

    ImpoDataRec copy = *data;
    // Assignment to an existing record is a separate path from copy construction, so both are made
    // from the same source and held to the same values.
    ImpoDataRec assigned;
    assigned = *data;
    data.reset(); // the source is gone; nothing of the copies may refer to it
    for (const ImpoDataRec* c : {&copy, &assigned}) {
        EXPECT_EQ(c->impoMethod, 2);
        // Stops the test before element 0 of an empty vector is touched.
        ASSERT_EQ(c->PrintLayout.Sig.vSheets.size(), 1u);
        const ImpoSheetRec& s = c->PrintLayout.Sig.vSheets[0];
        EXPECT_EQ(s.Info.sheetName, L"FB001");
        EXPECT_EQ(s.Front.vPlacedObjects.at(0).extensionAttributes.at(0).value, L"c1");
        EXPECT_EQ(s.Front.vPlacedObjects[0].Details.ColorantControl->vColorantAliases[0].values[0],
                  L"Gold");
        EXPECT_EQ(s.vBackVariants.size(), 3u);
        EXPECT_EQ(c->PrintLayout.Marks.vPDFMarks.at(0).Text.vLines.at(0), L"<<JobName>>");
        EXPECT_EQ(c->Template.Data.vLayers.at(0).versionIDs, L"1 2");
    }
    // Both copies came from one source, so a change in the first must not show in the second.
    copy.PrintLayout.Sig.vSheets[0].Info.sheetName = L"changed";
    EXPECT_EQ(assigned.PrintLayout.Sig.vSheets[0].Info.sheetName, L"FB001");
    // A placed object's renderer records are shared by its copies until one of them changes.
    copy.PrintLayout.Sig.vSheets[0]
        .Front.vPlacedObjects[0]
        .Details.Trapping.edit()
        .vTrapRegions.clear();
    EXPECT_TRUE(copy.PrintLayout.Sig.vSheets[0]
                    .Front.vPlacedObjects[0]
                    .Details.Trapping->vTrapRegions.empty());
    // Had edit() changed the shared record in place, the count here would be 0 instead of 2.
    EXPECT_EQ(assigned.PrintLayout.Sig.vSheets[0]
                  .Front.vPlacedObjects[0]
                  .Details.Trapping->vTrapRegions.size(),
              2u);
}

// The folder goes with its files when its maker removes it, and the next use makes a new one; a
// forked child that inherited it removes nothing (the folder is its parent's).
TEST(ImpoRecords, ThePrivateFolderIsRemovedByItsMakerOnly) {
    namespace fs = std::filesystem;
    // parent_path() strips the separator at the end of the folder's path. If that separator were
    // missing, the result would be the folder above, and the checks below would look at the wrong
    // place.
    const fs::path first = fs::path(jobTicketPrivateFolder().nativePath()).parent_path();
    ASSERT_TRUE(fs::is_directory(first));
    // With a file inside, removing the folder works only if its contents are deleted as well.
    std::ofstream(first / "kept.pdf") << "x";
    // The child inherits the parent's memory, including what it knows of the folder. It leaves
    // through _exit, so it runs no exit handlers, flushes no copied output buffers and does not go
    // on with the remaining tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        removeJobTicketPrivateFolder();
        ::_exit(0);
    }
    int status = -1;
    // The parent waits for the child to end; otherwise the file could be checked before the child
    // has tried the removal.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(first / "kept.pdf")) << "the child removed its parent's folder";
    removeJobTicketPrivateFolder();
    EXPECT_FALSE(fs::exists(first));
    removeJobTicketPrivateFolder(); // nothing left to remove
    // The removal also forgets the old name: asking again creates a folder under a different one.
    // A path taken earlier, such as first, stays invalid.
    const fs::path second = fs::path(jobTicketPrivateFolder().nativePath()).parent_path();
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_NE(second, first);
}

TEST(UPException, KeepsItsKindThroughCopies) {
    struct Case {
        int32_t kind;
        const char* type;
    } cases[] = {
        {RIRI::UPException::JDF_ERROR, "RIRI::UPException::JDF_ERROR"},
        {RIRI::UPException::VIZIVEZCL_ERROR, "RIRI::UPException::VIZIVEZCL_ERROR"},
        {RIRI::UPException::FILE_NOT_FOUND_ERROR, "RIRI::UPException::FILE_NOT_FOUND_ERROR"},
        {RIRI::UPException::UNSPECIFIED_EX, "RIRI::UPException::UNSPECIFIED_EX"}};
    for (const Case& c : cases) {
        const char* type = RIRI::UPException::typeNameOf(c.kind);
        EXPECT_STREQ(type, c.type);
        try {
            throw RIRI::UPException(c.kind, "", "ImpoDataParser::get", 7, type);
        } catch (const TException& e) {
            // The exception is caught by reference to its base. The cast throws std::bad_cast if
            // the object is not a RIRI::UPException, so a lost type fails the test.
            const auto& up = dynamic_cast<const RIRI::UPException&>(e);
            RIRI::UPException copy(up);
            EXPECT_EQ(copy.kind(), c.kind);
            // Compares the pointers, not the characters: a copy hands on the very name pointer it
            // was given, so that text must outlive every copy. typeNameOf supplies such a pointer
            // here.
            EXPECT_EQ(copy.typeName(), type);
            EXPECT_STREQ(copy.what(), "");
            EXPECT_EQ(copy.line(), 7);
        }
    }
    // A kind without a name yields a null pointer, which a caller must check before using it as
    // text.
    EXPECT_EQ(RIRI::UPException::typeNameOf(9), nullptr);
}
