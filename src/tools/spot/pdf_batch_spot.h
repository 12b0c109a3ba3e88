// PDFBatchSpot: the host batch command "KRVS_BATCH_Spot_21" that converts the spot colours of
// every document of a batch sequence by a spot-colour table of the tool's set folder, chosen by
// name ("SpotSet"). Nothing is loaded between documents: each one builds its own spot-colour
// engine over the table file.
#pragma once

#include <string>
#include <vector>

#include "pdf/doc/pdf_batch.h"

class ColorBookList;

class PDFBatchSpot : public PDFBatchSetName {
public:
    // The colour tables the engine matches inks with.
    using BookSupplier = ColorBookList* (*)();

    // setFolder ends with a separator (or is null); shippedFolder (or null) holds the sets
    // installed with the plug-in, which stand in for a set the user's folder lacks. The dialog
    // and description hooks get the set-name record, a std::string.
    PDFBatchSpot(const char* tempFolder, const char* setFolder, BookSupplier books,
                 const char* groupTitle, const char* genericTitle, const BatchHooks& hooks,
                 const char* shippedFolder = nullptr);
    ~PDFBatchSpot() override;

    // The set name of a parameter cabinet: "SpotSet"; "none" and a missing key give "".
    static std::string readName(ASCab params);
    static void writeName(ASCab params, const std::string& name);
    // The table file of a set name: the set folder followed by the name, or the installed set
    // of that name when only the installation has one; "" for a name that is no plain file name
    // (a separator, "..", a drive or root form).
    std::string setFile(const std::string& name) const;

protected:
    std::unique_ptr<PDFTool> makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                      AnyAbort* abort, AnyProgress* progress) override;
    bool process(PDFTool& tool, AnyInfo& info, AVCommand command) override;
    // A set that is nowhere to be had stops the sequence before any document is touched.
    AVCommandStatus preflight(AVCommand command) override;
    const char* summary() const override;

private:
    // True when the set name reads a file (an empty name needs none); else adds 1019.
    bool findSet(const std::string& name, std::string& path, AnyInfo& info) const;

    BookSupplier books_ = nullptr;
};
