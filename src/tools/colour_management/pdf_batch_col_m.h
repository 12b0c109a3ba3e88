// PDFBatchColM: the host batch command "KRVS_BATCH_CMM_21" that converts the colours of every
// document of a batch sequence with a colour-matching parameter set chosen by name ("ColMSet").
// It sits on the common command frame: its record is the set name, the frame fills the slots,
// writes the processing log's start and end lines and passes the run's messages to the report
// hook; the command adds the set loading before the sequence and the conversion of a document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/doc/pdf_batch.h"

class CmmPara;

class PDFBatchColM : public PDFBatchSetName {
public:
    // setFolder and profileFolder end with a separator (or are null). The dialog and
    // description hooks get the set-name record, a std::string.
    PDFBatchColM(const char* tempFolder, const char* profileFolder, const char* setFolder,
                 const char* groupTitle, const char* genericTitle, const BatchHooks& hooks);
    ~PDFBatchColM() override;

    // The command of the process, or null.
    static PDFBatchColM* instance();

    // The set name of a parameter cabinet: "ColMSet"; "none" and a missing key give "".
    static std::string readName(ASCab params);
    static void writeName(ASCab params, const std::string& name);

    // The installation's sets and the profiles they name: a set the set folder lacks is read
    // from there (so that the shipped "Standard EURO" is found in a user's empty set folder),
    // with the profiles of that folder. Both end with a separator (or are empty).
    void setFactoryFolders(const char* setFolder, const char* profileFolder);

    const CmmPara* loadedSet() const { return set_.get(); }
    // The brand text is the command title: converted pages carry it as the title of their
    // colour-control note. The brand flag, handed to the run beside it, is set when the text
    // begins with "Quor".
    const std::string& brandText() const { return brandText_; }
    static bool brandFlag(const std::string& brandText);

protected:
    std::unique_ptr<PDFTool> makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                      AnyAbort* abort, AnyProgress* progress) override;
    bool process(PDFTool& tool, AnyInfo& info, AVCommand command) override;
    AVCommandStatus preflight(AVCommand command) override;
    AVCommandStatus postflight(AVCommand command) override;
    const char* summary() const override;

private:
    // Loads the set the command's parameters name unless it is loaded; reports 1019 on failure.
    bool loadSet(AVCommand command);
    // The file of a set and the profile folder it is read with; false when neither folder
    // holds it (or the name is no plain file name).
    bool findSet(const std::string& name, std::string& path, std::string& profiles) const;

    std::string profileFolder_;
    std::string factoryProfileFolder_;
    // The profile folder of the loaded set.
    std::string loadedProfileFolder_;
    std::string brandText_;
    std::unique_ptr<CmmPara> set_;
    // The name the loaded set was read for: a changed name (the dialog) loads anew.
    std::string loadedName_;
};

// The command as the batch wrapper makes it at start-up. Its title is the brand followed by the
// colour-management tool's feature title, a text of the caller's language.
// factorySetFolder and factoryProfileFolder: the installation's (setFactoryFolders; null: none).
std::unique_ptr<PDFBatchColM> createCmmBatchCommand(const char* tempFolder,
                                                    const char* profileFolder,
                                                    const char* setFolder, const char* featureTitle,
                                                    const BatchHooks& hooks,
                                                    const char* factorySetFolder = nullptr,
                                                    const char* factoryProfileFolder = nullptr);
