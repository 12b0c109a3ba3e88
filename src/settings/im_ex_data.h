// The model of parameter-set import and export: which categories of the user-data folder are
// copied (the tools' set folders, the colour tables with their settings, the ICC profiles),
// whether an import replaces files of the same name, and the exchange folder. Export copies
// from the user-data folder into the exchange folder, import back; both with progress and abort
// from the dialog's run context. Host thread only.
#pragma once

#include <string>
#include <vector>

#include "toolui/dialog_data.h"

class ImExData : public DialogData {
public:
    // The defaults, then "IMEX_Flg9" and "IMEX_Path" of the global settings.
    ImExData();
    ImExData(const ImExData& other);
    ImExData& operator=(const ImExData&) = delete;
    // Stores "IMEX_Flg9" and "IMEX_Path".
    ~ImExData() override;

    DialogData* Clone() const override { return new ImExData(*this); }
    bool IsEqual(const DialogData& other) const override;

    // The path with a separator unless it ends in "/", ":" or "\".
    void SetExchangeFolder(const char* path);
    const std::string& exchangeFolder() const { return exchangeFolder_; }

    bool Export(ToolRunContext* context);
    bool Import(ToolRunContext* context);
    // Copies the enabled categories' folders of sourceRoot into targetRoot, then the colour-
    // table settings file. Roots that are one folder, or of which one lies inside the other,
    // copy nothing and answer false; so does an abort between folders. Symbolic links are not
    // followed.
    bool CopySetFolders(const std::string& sourceRoot, const std::string& targetRoot,
                        ToolRunContext* context);

    // What the last copy did: the files written and the files of the same name kept (import
    // without replacing), the folder copied to (export) or from (import), and how it ended.
    enum class Outcome { kNone, kCopied, kNoFolder, kOverlap, kStopped };
    struct CopyReport {
        Outcome outcome = Outcome::kNone;
        int written = 0;
        int kept = 0;
        std::string folder;
    };
    const CopyReport& lastCopy() const { return lastCopy_; }
    // The copy's answer for one file (copy, or keep an existing target unless asked to
    // replace it), counted into the report.
    int DecideFile(bool targetExists);

    // The folder names of the enabled categories, in table order.
    std::vector<std::string> FolderNames() const;

    // The "IMEX_Flg9" text: the replace flag, then the nine category flags, blank-separated.
    std::string FlagText() const;

    bool reportSets = true;
    bool geometrySets = true;
    bool colourSets = true;
    bool spotSets = true;
    bool colourTables = true;
    bool iccProfiles = true;
    bool varnishTemplates = true;
    bool trappingSets = true;
    bool screeningSets = true;
    bool replaceExisting = true;

private:
    bool* flag(int position);
    std::string exchangeFolder_;
    CopyReport lastCopy_;
};
