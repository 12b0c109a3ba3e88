// The image mark: a picture (a PDF page, a JPEG or JPEG 2000 image) placed like a barcode. The
// picture comes from one file, from each file of a folder in turn (one per record), or from a
// file named by a data-source field of the variable-data mark set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "marks/barcode_data.h"

class BarcodeDataImage : public BarcodeData {
public:
    enum : int { kSourceFile = 0, kSourceFolder = 1, kSourceField = 2 };

    BarcodeDataImage();
    BarcodeDataImage(const BarcodeDataImage& other);
    ~BarcodeDataImage() override;
    BarcodeData* Clone() const override { return new BarcodeDataImage(*this); }

    void PrepareForDocument(PDFTool* tool) override;
    bool IsEqual(const BarcodeData& other) const override;
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override;
    bool FitsFixedWidth() const override { return true; }
    bool FitsFixedHeight() const override { return true; }
    double GetQuietZone() const override { return 0; }
    bool IsImage() const override { return true; }
    bool HasImageSource() const override;
    bool HasPlaceholders() const override { return source_ != kSourceFile; }
    bool UsesPlaceholder(const char* name) const override;
    bool IsVDPCompatible(const VDPMarkSet* markSet) const override;
    bool MakeVDPCompatible(const VDPMarkSet* markSet) override;
    PDFXObject* GetImageXObject(PDFTool* tool) override;
    void SetImageXObject(CosObj obj) override;
    void SetMarkSet(VDPMarkSet* markSet) override;
    int GetImageIndex() const override { return index_; }
    bool SelectImage(int index, ImageSource source) override;
    int GetImageCount() const override;
    bool GetEditorFlag() const override { return true; }
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;

    bool SetImageFile(const FilePath& path);
    bool SetFolder(const FilePath& path);
    void SetFieldSource(const char* name);
    void SetSource(int source);
    // The field's name without "$[" and "]"; empty when there is none.
    std::string GetFieldName() const;
    bool GetImageBox(double rect[4]) const;
    // The picture read again from its path into the tool's document (the mark set's default
    // picture when it cannot be read); messages go to the tool's AnyInfo.
    void LoadPicture(PDFTool* tool);
    // Whether a picture is loaded.
    bool HasPicture() const { return imageForm_ != nullptr; }

    int GetSource() const { return source_; }
    const FilePath& GetImagePath() const { return imagePath_; }
    const FilePath& GetFolderPath() const { return folderPath_; }
    const std::vector<std::string>& GetFileList() const { return files_; }

private:
    void RebuildFileList();
    void UpdateImage();
    void ValidateSource();
    // The field's record count (its data source's records), 0 when not found.
    int FieldRecords() const;

    VDPMarkSet* markSet_ = nullptr;
    FilePath imagePath_;
    FilePath folderPath_;
    int source_ = kSourceFile;
    int index_ = 0;
    std::vector<std::string> files_;
    std::unique_ptr<PDFXObject> imageForm_;
};
