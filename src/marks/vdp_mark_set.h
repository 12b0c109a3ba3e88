// VDPMarkSet: the variable-data marks of one page with up to two CSV data sources, the image
// folder of image marks and the settings of the record-by-record replacement. It is stored in
// the page (KRVS_Tools/VDPMarks) and in settings files as the same key-value text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "marks/placeholder_values.h"

class AnyAbort;
class AnyInfo;
class BarcodeFont;
class AnyProgress;
class BarcodeData;
class ConfigFile;
class PDFTool;
class PDFXObject;
class PDFXObjSet;
class PlacedFontNamesScope;
class VDPCSVReader;
class VDPMark;

class VDPMarkSet {
public:
    using ImageCallback = PDFXObject* (*)(const FilePath& path, PDFTool* tool, double resolution,
                                          void* data);
    using BeforeFileCallback = void (*)(PDFTool* document, void* data);
    using AfterFileCallback = void (*)(void* data);

    explicit VDPMarkSet(int32_t capacity);
    VDPMarkSet(const VDPMarkSet& other);
    VDPMarkSet& operator=(const VDPMarkSet&) = delete;
    virtual ~VDPMarkSet();
    VDPMarkSet* clone() const;

    // Mark list.
    int32_t append(VDPMark* mark);
    // A mark whose name the set already holds: a copy is added all the same, or the index of
    // the one held is the answer and nothing is added.
    enum class SameName : bool { Added, Reused };
    // The index of the copy added (or of the mark reused); job-data marks stay last.
    int32_t addMark(const VDPMark& mark, SameName sameName);
    int32_t indexOf(const char* name, int32_t length) const;
    int32_t indexOfW(const wchar_t* name) const;
    VDPMark* findMark(const char* name, int32_t length) const;
    int32_t countType(int type) const;
    void removeAt(int32_t index);
    void replaceAt(int32_t index, const VDPMark& mark);
    int32_t removeType(int type, int32_t from);
    int32_t removeType(int type) { return removeType(type, count_ - 1); }
    void clear();
    int32_t sortMarks();
    void addDefaultMarks();
    bool mergeFrom(VDPMarkSet& other);
    int32_t pruneUnreferenced(PDFTool& tool);
    void removeUnreferenced(BarcodeData* const* barcodes, int32_t number);
    int getNUpOrder() const;
    void setNUpOrder(int order);

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    VDPMark* at(int32_t i) const { return i >= 0 && i < count_ ? marks_[size_t(i)] : nullptr; }

    // Storage.
    bool read(PDFTool& tool, int32_t page);
    bool save(PDFTool& tool, int32_t page);
    bool remove(PDFTool& tool, int32_t page);
    // Whether page n already stores what save would write, as the editor reads a stored set:
    // both without the marks that no barcode of the document refers to, in sorted order, the
    // writing window's stamps (language, IVDP) aside. False when the page stores no readable
    // set.
    bool isStoredAlike(PDFTool& tool, int32_t page) const;
    bool readSettings(const ConfigFile& settings);
    bool writeSettings(ConfigFile& settings) const;
    bool loadSettingsFile(const FilePath& path);
    bool saveSettingsFile(const FilePath& path) const;

    // Data sources (i: 0 or 1).
    VDPCSVReader* getReader(int i);
    int countSources();
    int32_t recordCount();
    // The first source whose header has the column; null with column -1 and source 2.
    VDPCSVReader* findColumn(const char* name, int32_t length, int32_t* column, int32_t* source);
    int32_t getEncoding(int i) const;
    void setEncoding(int32_t code, int i);
    void setSourceUsed(bool used, int i);
    bool isSourceUsed(int i) const { return used_[i]; }
    bool setSource(const FilePath& path, int32_t encoding, int i, const VDPMarkSet* previous);
    void rebuildFieldMarks(const VDPMarkSet* previous);
    bool setImageFolder(const FilePath& path);
    const FilePath& resolveImagePath(int32_t record, int32_t column, int32_t source);
    const FilePath& getSourcePath(int i) const { return sourcePaths_[i]; }
    const std::string& getSourceUNC(int i) const { return sourceUNC_[i]; }
    int32_t getCSVMode(int i) const { return csvModes_[i]; }
    void setCSVMode(int i, int32_t mode) { csvModes_[i] = mode; }

    // Replacement per record.
    int32_t update(PDFTool& tool, const char* const* monthNames);
    bool selectRecord(int32_t record);
    // The names and values of the marks that have a valid value for the record selected: what
    // the placeholders of a template are replaced by, in one pass.
    PlaceholderValues placeholderValues() const;
    BarcodeData* makePreview(const BarcodeData& barcode) const;
    // Every barcode is drawn on the scratch page, a page at the end of the document that is
    // cleared for each; without one (-1) a scratch page is made and removed again.
    bool replaceMarks(PDFTool& tool, int32_t page, int32_t record, int32_t slot,
                      int32_t scratchPage = -1);
    bool replaceRecords(PDFTool& tool, int32_t first, int32_t last, AnyProgress* progress,
                        AnyAbort* abort, int32_t nUp);
    // Whether each file written is opened in the host afterwards.
    enum class Results : bool { Closed, Opened };
    // Where the files go: beside the document, or into the tool's temporary folder.
    enum class FilesFolder : bool { Document, Temporary };
    bool replaceToFiles(PDFTool& tool, int32_t first, int32_t last, int32_t perFile,
                        Results results, AnyProgress* progress, AnyAbort* abort, FilesFolder folder,
                        int32_t nUp);
    PDFXObject* createImageForm(const FilePath& path, PDFTool& tool);
    // The output file name of a chunk (records 0-based, last the run's highest record).
    static std::string recordFileSuffix(int32_t firstRecord, int32_t lastRecord, int32_t last);

    // Verification configuration and record check.
    bool loadConfig(const FilePath& path);
    void addJobDataKeys();
    void readDsVersion();
    void getDsVersionNumbers(int* major, int* minor) const;
    bool isDsVersionAbove20() const;
    const char* getDsVersion() const { return dataSourceVersion_; }
    bool isFontAllowed(const BarcodeFont& font) const;
    bool isFontNameAllowed(const char* name) const;
    bool clearDelimiters();
    // Verification: barcodes of the first n-up slot are also checked against the verification
    // system (messages 1839 to 1842).
    enum class CheckMode : bool { Plain, Verification };
    bool prepareCheck(PDFTool& tool, CheckMode mode);
    bool checkRecord(int32_t record, AnyInfo& messages);
    void clearCheck();
    int32_t checkCount() const { return int32_t(checkBarcodes_.size()); }
    BarcodeData* checkBarcode(int32_t i) const { return checkBarcodes_[size_t(i)]; }
    BarcodeData* longestResult(int32_t i) const { return longest_[size_t(i)]; }
    int32_t longestRecord(int32_t i) const { return longestRecord_[size_t(i)]; }

    // Settings of the set.
    int getLanguage() const { return language_; }
    void setLanguage(int language) { language_ = language; }
    bool getCutAndStack() const { return cutAndStack_; }
    void setCutAndStack(bool on) { cutAndStack_ = on; }
    int16_t getIVDP() const { return ivdp_; }
    void setIVDP(int16_t v) { ivdp_ = v; }
    int32_t getPreviewRecord() const { return previewRecord_; }
    void setPreviewRecord(int32_t r) { previewRecord_ = r; }
    const FilePath& getImageFolder() const { return imageFolder_; }
    const FilePath& getDefaultImage() const { return defaultImage_; }
    void setDefaultImage(const FilePath& path) { defaultImage_ = path; }
    double getImageResolution() const { return imageResolution_; }
    void setImageResolution(double dpi) { imageResolution_ = dpi; }
    bool hasConfiguration() const { return !configText_.empty(); }
    void setCallbacks(ImageCallback image, BeforeFileCallback before, AfterFileCallback after,
                      void* data);

private:
    // What a run of records reads and makes once: the template forms' barcodes, the resources
    // of the forms it makes.
    struct RecordRun;
    // The forms of every page of the document into set; a page that cannot be read adds none.
    static void readEveryPagesForms(PDFTool& tool, PDFXObjSet& set);
    // The steps of replaceMarks.
    void readTemplateMarks(PDFTool& tool, PDFXObjSet& forms, int32_t k,
                           std::vector<BarcodeData*>& barcodes,
                           std::vector<std::array<double, 6>>& matrices);
    bool placeMark(PDFTool& tool, BarcodeData& barcode, PDFXObjSet& forms, int i,
                   const std::array<double, 6>& matrix, int32_t t, PlacedFontNamesScope& fontNames,
                   bool& drawn, bool& changed);

    void grow(int32_t by);
    bool hasFieldMarks() const { return countType(0) > 0; }

    FilePath sourcePaths_[2];
    std::string sourceUNC_[2];
    std::unique_ptr<VDPCSVReader> readers_[2];
    int32_t encodings_[2] = {0, 0};
    int32_t csvModes_[2] = {0, 1};
    bool used_[2] = {true, false};
    std::vector<VDPMark*> marks_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    std::string configText_;
    char dataSourceVersion_[12] = "1.0.0";
    int language_ = 999;
    bool cutAndStack_ = false;
    int16_t ivdp_ = 2;
    int32_t previewRecord_ = -1;
    FilePath imageFolder_;
    FilePath resolvedImage_;
    FilePath defaultImage_;
    double imageResolution_ = 300.0;
    ImageCallback imageCallback_ = nullptr;
    BeforeFileCallback beforeFile_ = nullptr;
    AfterFileCallback afterFile_ = nullptr;
    void* callbackData_ = nullptr;
    std::vector<BarcodeData*> checkBarcodes_;
    std::vector<BarcodeData*> longest_;
    std::vector<int32_t> longestRecord_;
    RecordRun* recordRun_ = nullptr; // while a run of records goes on
    // The same run while its records' image marks are made, a PDF/VT document's run too: the
    // fonts they bring are shared however the run reads its forms.
    RecordRun* imageRun_ = nullptr;

    // A new form of the image file in tool's document (createImageForm without the run's kept
    // forms).
    PDFXObject* makeImageForm(const FilePath& path, PDFTool& tool);
};
