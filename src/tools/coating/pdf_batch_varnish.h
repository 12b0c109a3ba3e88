// PDFBatchVarnish: the host batch command "KRVS_BATCH_Varnish_21" that adds coating forms to every
// page of each document of a batch sequence, in a coating ink of the coating tool's ink table
// ("SCVarnish"), over the areas chosen by object kind, separation and colour value. Its settings
// live in the host's parameter store ("Varnish*" keys), not in a parameter set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/doc/pdf_batch.h"

// The command's parameter record. Texts are kept within their record sizes (127 and 15 bytes,
// cut at a character boundary).
struct VarnishBatchParams {
    static constexpr size_t kNameSize = 128;
    static constexpr size_t kBoxSize = 16;

    std::string colorName = "none";
    std::string separation; // empty: all separations
    std::string pageBox = "TrimBox";
    double colorValue = 1.0;
    double spread = 0;
    double minimum = 0.003;
    double maximum = 9.999;
    int32_t objectKinds = 0;
    bool fullPage = true;
    bool roundJoins = true;

    // The kinds the engine takes: all (0xFFF) with full page.
    int32_t engineKinds() const { return fullPage ? 0xFFF : objectKinds; }

    // The stored forms of the numbers: value x 1000 + 0.5 truncated; the spread rounded half
    // away from zero.
    static int32_t storedValue(double value);
    static int32_t storedSpread(double spread);
    // The text cut to size - 1 bytes, never inside a UTF-8 character.
    static std::string bounded(const std::string& text, size_t size);
};

class SColTable;
class SColor;

class PDFBatchVarnish : public PDFBatch {
public:
    // inkFile: the coating tool's ink table (a key file), may be empty; shippedInkFile (or
    // null): the table installed with the plug-in, read when the user has none. The dialog and
    // description hooks get the VarnishBatchParams record.
    PDFBatchVarnish(const char* tempFolder, const char* inkFile, const char* groupTitle,
                    const char* genericTitle, const BatchHooks& hooks,
                    const char* shippedInkFile = nullptr);
    ~PDFBatchVarnish() override;

    // The record from the "Varnish*" keys (each key missing or out of range keeps the record's
    // value) and into them.
    static void readRecord(ASCab params, VarnishBatchParams& out);
    static void writeRecord(ASCab params, const VarnishBatchParams& in);

    const VarnishBatchParams& params() const { return params_; }
    const std::string& inkFile() const { return inkFile_; }

protected:
    void setDefaults() override;
    void readParams(ASCab params) override;
    void writeParams(ASCab params) const override;
    void* record() override { return &params_; }
    const char* logText(int language) const override;
    bool process(PDFTool& tool, AnyInfo& info, AVCommand command) override;
    // A table that is nowhere to be had, or a colour it lacks, stops the sequence before any
    // document is touched.
    AVCommandStatus preflight(AVCommand command) override;
    const char* summary() const override;
    std::vector<BatchKey> keyTable() const override;
    std::vector<std::string> foundNames(const char* key) const override;

private:
    // The coating inks of the user's table, else of the installed one; null (with the
    // message added) when neither reads.
    std::unique_ptr<SColTable> readInks(AnyInfo& info) const;
    // The record's colour in the table; null (with the message added) when it has none.
    SColor* findInk(SColTable& table, const VarnishBatchParams& params, AnyInfo& info) const;

    std::string inkFile_;
    std::string shippedInkFile_;
    VarnishBatchParams params_;
};
