// The screening state of one open document: the screening sets the user can assign (the set
// files of the tool's set folder, plus one "Document-n" entry for every screening of the program
// found written into the document), the halftones the document's graphics states name, and the
// writing and removal of a combination of up to six sets over a page range. Object screening of
// single objects of the current page is ScreenSelection's; its owner, the screening tool model,
// hands it the entries and halftones kept here.
//
// A plain class: its creator owns it. Host thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class AnyAbort;
class AnyProgress;
class DPartNode;
class PageRange;
class PDFHalftone;
class PDFObjSet;
class PDFTool;
class SColTable;
class ScreeningParams;
class XMLScreening;
class XMLScreenings;

class ScreenHandler {
public:
    // The name of a found screening that equals the default one, and the prefix of the other
    // found screenings ("Document-1" ...).
    static constexpr const char* kDefaultName = "ZentrikDefault";
    static constexpr const char* kDocumentPrefix = "Document-";

    // Considers the pages of the record's first record (all pages without a record), collects
    // their inks (each set to Ignore), loads the set folder and scans the document.
    ScreenHandler(PDFTool* tool, const char* setFolder, XMLScreenings* catalogue,
                  DPartNode* record);
    virtual ~ScreenHandler();
    ScreenHandler(const ScreenHandler&) = delete;
    ScreenHandler& operator=(const ScreenHandler&) = delete;

    // Replaces all entries by the readable set files of the folder (sorted without regard to
    // case), then registers the document's screenings.
    void load(XMLScreenings* catalogue);
    // A set file whose value does not fit its key (the screening and ink-table rules) or that was
    // cut short does not load; its name and the fault are kept for refusals().
    bool loadEntry(const char* path, int index);
    // The set files the last load passed over as refused: name, then the fault with its key.
    const std::vector<std::pair<std::string, std::string>>& refusals() const { return refused_; }

    int count() const { return static_cast<int>(names_.size()); }
    const std::string& name(int i) const { return names_[static_cast<size_t>(i)]; }
    ScreeningParams* params(int i) const { return params_[static_cast<size_t>(i)].get(); }
    SColTable* inks(int i) const { return inks_[static_cast<size_t>(i)].get(); }
    const SColTable& documentInks() const { return *documentInks_; }
    PDFObjSet* halftones() const { return halftones_.get(); }
    PDFTool* tool() const { return tool_; }
    const std::string& setFolder() const { return setFolder_; }

    int findName(const char* name) const;
    int findEntry(const ScreeningParams& params, const SColTable& inks) const;
    // -1 for a foreign halftone; the first entry that made it; count() when none did.
    int findHalftoneEntry(PDFHalftone& halftone) const;
    bool isUnusedSet(int index) const;
    bool hasOwnHalftones() const;
    bool hasForeignHalftones() const;
    bool hasScreenedSpotInks(int index) const;

    // Copies of the parameters and inks under the name (or "Document", or "ZentrikDefault" for
    // the default screening), made unique with "-1", "-2" ...; answers the index.
    int addEntry(const ScreeningParams& params, const SColTable& inks, const char* name);
    // A copy of entry `index`, or the defaults of the catalogue's first screening; -1 when none
    // could be made. The new entry has no name.
    int newEntry(XMLScreenings* catalogue, int index);
    bool paramsFromCatalogue(XMLScreenings* catalogue, const char* system,
                             ScreeningParams& params, SColTable& inks) const;
    bool anglesFromCatalogue(XMLScreening* screening, SColTable& inks) const;
    // Gives the inks without a screen of their own the available screens in turn.
    static void distributeInks(SColTable& inks);
    // The entry takes ownership of what is given (null keeps the old one).
    void replaceEntry(int index, ScreeningParams* params, SColTable* inks);
    // Writes the entry as the set file of the name (empty: its own); a new name deletes the old
    // name's file and renames the entry. A name that is no plain file name of the folder, or
    // that begins "Document-", is refused.
    bool saveEntry(int index, const char* name);
    bool writeEntry(const char* path, int index) const;
    // Deletes a stored set's file first; a file that does not delete keeps the entry (false).
    bool removeEntry(int index);
    void mergeDocumentInks(SColTable& inks) const;

    // Rebuilds the halftone set from the considered pages; Registered makes every halftone of
    // the program that no entry made a "Document-n" entry.
    enum class UnknownHalftones : bool { Left, Registered };
    void scanDocument(UnknownHalftones registration, XMLScreenings* catalogue);
    int registerHalftone(PDFHalftone& halftone, int number, XMLScreenings* catalogue);
    // Entry indices (-1 for none) of the default set and of the image, bitmap, blend, graphic
    // and text sets; answers the painting operations screened.
    int apply(const PageRange& range, int defaultIndex, int image, int bitmap, int blend,
              int graphic, int text, AnyAbort* abort, AnyProgress* progress);
    // OwnScreening::Kept: only foreign halftones go (answers 0); Removed: all screening goes
    // and the trailing "Document-" entries are dropped (answers their number).
    enum class OwnScreening : bool { Removed, Kept };
    int removeScreening(int first, int last, OwnScreening ownScreening);
    int removeScreeningRange(const PageRange& range, OwnScreening ownScreening);

    // A set name is one plain file name of the set folder, not one of the document's own.
    static bool isValidSetName(const char* name);
    static bool isDocumentName(const std::string& name);

private:
    int appendEntry(std::string name, std::unique_ptr<ScreeningParams> params,
                    std::unique_ptr<SColTable> inks);
    // Drops trailing "Document-" entries; answers how many.
    int dropDocumentEntries();
    // Whether a halftone of the document carries this system's screen information, or lacks
    // it; one that cannot be read counts as neither.
    enum class ScreenInfo : bool { Carried, Lacked };
    bool anyHalftone(ScreenInfo info) const;
    bool fromCatalogue(XMLScreening* screening, ScreeningParams& params, SColTable& inks) const;
    void considered(int& first, int& last) const;

    PDFTool* tool_;
    DPartNode* record_;
    std::unique_ptr<SColTable> documentInks_;
    std::unique_ptr<PDFObjSet> halftones_;
    std::string setFolder_;
    std::vector<std::string> names_;
    std::vector<std::pair<std::string, std::string>> refused_;
    std::vector<std::unique_ptr<ScreeningParams>> params_;
    std::vector<std::unique_ptr<SColTable>> inks_;
};
