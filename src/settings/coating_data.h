// The model of the coating tool: the coating inks (the key file "SCVarnish" of the colour-table
// folder), the coating options that the panel, the batch dialog and the batch command share
// ("COAT_*" keys of the global settings), the object kinds as the coating engine's flag word,
// the separation filter with its maximum value, the template folder and file, and the binding
// to the open document with its inks. Host thread only.
//
// For the coating tool and its batch command: SpreadValue, ObjectFlags, GetPageBoxName and the
// amount in 1/10000 are what the coating engine takes; ReadSettings and WriteSettings keep them
// between sessions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolui/dialog_data.h"
#include "view/graphic_handler.h"

class PDFToolX;
class SColTable;

class CoatingData : public DialogData, public GraphicHandler {
public:
    static constexpr const char* kInkFile = "SCVarnish";
    static constexpr const char* kTemplateFolder = "VarnishTemplates";
    static constexpr const char* kDefaultTemplate = "Template.pdf";
    static constexpr const char* kDefaultInk = "Varnish";
    // Object kinds of the flag word.
    enum : int32_t {
        kAllKinds = 4095,
        kKindGraphic = 1 | 4,
        kKindText = 2,
        kKindShade = 8 | 16,
        kKindImage = 32,
        kKindBitmap = 64,
        kKindBackground = 2048,
    };

    // The defaults, then ReadSettings.
    CoatingData();
    // The settings and ink tables; no document tool.
    CoatingData(const CoatingData& other);
    CoatingData& operator=(const CoatingData&) = delete;
    ~CoatingData() override;

    DialogData* Clone() const override { return new CoatingData(*this); }
    // The tool has no parameter sets: both change nothing and answer true.
    bool SelectSetByName(const char*) override { return true; }
    bool SelectSet(int) override { return true; }
    bool IsEqual(const DialogData& other) const override;
    // The base binding, then a document object with the inks of the document (of the first
    // record of a PDF/VT document), completed from the colour tables; "Varnish" when there is
    // no coating ink yet.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    // The folder of the coating-ink file.
    const char* GetSetFolderName() const override { return "ColorTables"; }
    PDFTool* GetPDFTool() const override;

    void ReadSettings();
    void WriteSettings();
    // Only "COAT_LenUnit" (the batch dialog closes).
    void WriteLengthUnit();

    void SetCoatingInk(const char* name);
    // A new separation filter resets the maximum value: 9.99 for none, 4 for "CMYK", 1 else.
    void SetSeparationName(const char* name);
    static double GetDefaultMaximum(const char* separation);
    // The folder (created when it is the default one) and the file of the templates; see the
    // rules in the source.
    void SetTemplate(const char* folder, const char* file);
    // folder + separator + file.
    static std::string TemplatePath(const std::string& folder, const std::string& file);

    // The object kinds as the engine's flag word (full page: all kinds).
    int32_t ObjectFlags() const;
    // The spread as the engine takes it: 0, minus the spread or the spread (spread type 0..2).
    double SpreadValue() const;
    // "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox" for 0..4 ("BleedBox" else).
    const char* GetPageBoxName() const;
    // Whether a page of the run's selection paints the current coating ink.
    bool HasCoatingInk() const;

    SColTable* coatingInks() const { return coatingInks_.get(); }
    SColTable* documentInks() const { return documentInks_.get(); }
    const std::string& coatingInk() const { return coatingInk_; }
    const std::string& separation() const { return separation_; }
    const std::string& templateFolder() const { return templateFolder_; }
    const std::string& templateFile() const { return templateFile_; }

    int amount = 10000;   // 1/10000
    int pageBox = 2;      // 0 MediaBox .. 4 ArtBox
    bool fullPage = true;
    bool background = false;
    bool text = false;
    bool graphic = false;
    bool bitmap = false;
    bool image = false;
    bool shade = false;
    int minimum = 0;      // 1/10000, not stored
    int maximum = 99900;  // 1/10000, follows the separation
    double spread = 0.25; // points
    int spreadType = 0;
    bool roundJoins = true;

private:
    void initDefaults();
    std::string inkFilePath() const;

    std::unique_ptr<PDFToolX> tool_;
    std::unique_ptr<SColTable> coatingInks_;
    std::unique_ptr<SColTable> documentInks_;
    std::string coatingInk_;
    std::string separation_;
    std::string templateFolder_;
    std::string templateFile_;
};
