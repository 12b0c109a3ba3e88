// PDFBatchTrap: the host batch command "KRVS_BATCH_Trap_21" that traps every page of every
// document of a batch sequence with a trap set named in its parameters ("TrapSet"), optionally
// mapping spot colours first ("SpotMap"), taking old traps off first ("Retrap") and trapping
// imposed sheets as flat pages ("SheetFlat"). It sits on the common command frame, which fills
// the slots, writes the processing log's lines and passes the run's messages to the report hook.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/file_lookup.h"
#include "pdf/doc/pdf_batch.h"

class CmmPara;
class TrapColor;
class TrapParams;

struct TrapBatchParams {
    std::string setName = "defaultSet";
    // 0 none, 1 every spot colour, 2 the spot colours the set does not hold as inks.
    int32_t spotMap = 2;
    bool retrap = false;
    bool useJobTicket = false;
    bool sheetFlat = false;
};

class PDFBatchTrap : public PDFBatch {
public:
    // setFolder: the user's trap sets; fallbackFolder: the sets shipped with the plug-in (a set
    // missing from the first is looked for there); both end with a separator or are empty.
    // profiles: where the spot mapping's profiles are found, the user's then the installation's.
    // colourSetFile: the spot mapping's colour-management settings ("TrapColSet"), may be empty.
    PDFBatchTrap(const char* tempFolder, const char* setFolder, const char* fallbackFolder,
                 const FileLookup& profiles, const char* colourSetFile, const char* groupTitle,
                 const char* genericTitle, const BatchHooks& hooks);
    ~PDFBatchTrap() override;

    static PDFBatchTrap* instance();
    static void readRecord(ASCab params, TrapBatchParams& out);
    static void writeRecord(ASCab params, const TrapBatchParams& in);
    // A set name is a plain file name: no separator, no "." or "..", not empty.
    static bool isPlainSetName(const std::string& name);

    const TrapBatchParams& params() const { return params_; }
    const TrapColor* loadedColors() const { return colors_.get(); }
    const CmmPara* spotMapping() const { return mapping_.get(); }

    // Loads the set the command's parameters name unless one is loaded; reports 320 with the
    // name (for `page`, -1 the document) when it cannot.
    bool prepareTrapSet(AVCommand command, int page);
    // The spot mapping for the table and mode, or null. A colour-set file that is there and
    // refused (CmmPara::readKeySet as a tool's own matching) gives null with what is wrong
    // in fault.
    std::unique_ptr<CmmPara> buildSpotMapping(const TrapColor& table, int32_t mode,
                                              std::string* fault = nullptr) const;
    void releaseTrapSet();

protected:
    void setDefaults() override;
    void readParams(ASCab params) override;
    void writeParams(ASCab params) const override;
    void adaptParams(ASCab params) const override;
    void* record() override { return &params_; }
    const char* logText(int language) const override;
    std::unique_ptr<PDFTool> makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                      AnyAbort* abort, AnyProgress* progress) override;
    bool process(PDFTool& tool, AnyInfo& info, AVCommand command) override;
    AVCommandStatus preflight(AVCommand command) override;
    AVCommandStatus postflight(AVCommand command) override;
    const char* summary() const override;
    std::vector<BatchKey> keyTable() const override;
    std::vector<std::string> foundNames(const char* key) const override;

private:
    void reportPage(int page, AnyInfo& info, AVCommand command);

    std::string setFolder_;
    std::string fallbackFolder_;
    FileLookup profiles_;
    std::string colourSetFile_;
    std::string genericTitle_;
    TrapBatchParams params_;
    mutable std::string logText_;
    std::unique_ptr<TrapColor> colors_;
    std::unique_ptr<TrapParams> trapParams_;
    std::unique_ptr<CmmPara> mapping_;
};

// The command as the batch wrapper makes it at start-up.
std::unique_ptr<PDFBatchTrap> createTrapBatchCommand(const char* tempFolder, const char* setFolder,
                                                     const char* fallbackFolder,
                                                     const FileLookup& profiles,
                                                     const char* colourSetFile,
                                                     const BatchHooks& hooks);
