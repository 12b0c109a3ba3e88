// The model of the separation tool: every page of the bound document with its plate name (a
// pre-separated page) or its inks, the separation sets the pages form, and the tool's commands:
// show a selected page, Create (runs of pages become separation sets of the chosen plates),
// Automatic (single separation pages regrouped), Regroup (the selected separation pages made one
// set), Composite (each set combined into one page) and Reseparate (composite pages split into
// one page per ink). The plate choice of Create lives in "FXSepCreate" of the Config folder. No
// parameter sets. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolui/dialog_data.h"

class PDFToolX;
class PressCMYK;
class SepColourList;

struct SepPageEntry {
    enum Kind : int32_t { kSeparation = 0, kCombined = 1, kComposite = 2 };
    char text[512] = {0}; // plate name (separation page) or ink text
    double cmyk[4] = {1, 0, 1, 0};
    int32_t page = -1;
    int32_t group = -1; // the entries of one separation set share it
    uint8_t selected = 0;
    int32_t kind = kComposite;
};

class SeparationData : public DialogData {
public:
    static constexpr int kPlateCount = 12;

    SeparationData();
    // The common settings only: no document object, plate choice or table.
    SeparationData(const SeparationData& other);
    SeparationData& operator=(const SeparationData&) = delete;
    ~SeparationData() override;

    DialogData* Clone() const override { return new SeparationData(*this); }
    // No parameter sets: nothing happens.
    bool SelectSetByName(const char*) override { return true; }
    bool SelectSet(int) override { return true; }
    bool IsEqual(const DialogData& other) const override;
    // The base binding; on a first binding the document object (records of a PDF/VT document
    // read, a wire-frame or low-resolution view undone), the plate choice and the page table.
    // Says when no page is separated and when pages hold combined separations.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    // Stores the plate choice and frees table, plate choice and document object.
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "Config"; }
    PDFTool* GetPDFTool() const override;

    // Rebuilds the page table (of a PDF/VT document whose records are equally long from the
    // first record, repeated record by record); sorted by group, then page. Always true.
    bool Scan();

    // Runs of k pages become separation sets of the k plates that are on.
    bool CreateSeparations();
    // Each separation set becomes one composite page; answers the pages made.
    int MakeComposite();
    // Each composite page is split into one page per ink (modifier flag 1 or 4 keeps the
    // composite page); answers the pages made.
    int Reseparate();
    int Reseparate(uint32_t modifierKeys);
    // Single separation pages that match the following ones are regrouped into sets.
    bool GroupAutomatically();
    // The selected separation pages become one set.
    bool GroupSelected();
    // Pages whose plate is oldName get the new name (none, empty or equal: kept) and the colour
    // (none: kept); answers the pages changed.
    int RenamePlate(const char* oldName, const char* newName, const double* cmyk);
    // Shows the first selected entry's page; false when nothing is selected.
    bool GoToSelectedPage();

    // Queries over the table.
    SepPageEntry* GetEntryForPage(int page);
    bool AnySelected() const;
    bool AnySeparated() const;
    bool AnySelectedSeparated() const;
    bool HasNonSeparatedPages() const;
    bool HasLoneSeparation() const;
    bool HasColouredPages() const;
    int CountSeparated() const;
    int CountCombined() const;

    // The plate choice (null while unbound) and the key file it is kept in.
    SepColourList* plateChoice() const { return plates_.get(); }
    static std::string PlateChoicePath();
    bool SavePlateChoice() const;

    const std::vector<SepPageEntry>& entries() const { return entries_; }
    std::vector<SepPageEntry>& entries() { return entries_; }

private:
    void sortEntries();
    // The ink text of a page that is no separation page.
    void describeInks(SepPageEntry& entry, int32_t page);

    std::unique_ptr<PDFToolX> tool_;
    // The press the page lists' inks convert RGB and Lab colours for (made on first use).
    std::unique_ptr<PressCMYK> press_;
    std::unique_ptr<SepColourList> plates_;
    std::vector<SepPageEntry> entries_;
};
