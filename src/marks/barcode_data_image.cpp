/*
 * Keeps a picture mark's source, path and loaded form in step. UpdateImage turns source_ and
 * index_ into imagePath_ without reading the picture. Reading waits for PrepareForDocument, which
 * needs a mark set and a tool and does nothing while imageForm_ is set; SetSource and SelectImage
 * therefore drop the form when they change the picture. Until a form is loaded, the symbol
 * measures 1 by 1.
 */
#include "marks/barcode_data_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_sys.h"
#include "base/fixed_point.h"
#include "marks/vdp_csv_reader.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool.h"

namespace {

bool hasImageExtension(const std::string& name) {
    // A bare extension is not a picture name. This rejects ".pdf", and the size test in the loop
    // does the same for ".jpeg".
    if (name.size() <= 4)
        return false;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* ext : {".pdf", ".jpg", ".jpx", ".jpeg"}) {
        const size_t n = std::strlen(ext);
        if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0)
            return true;
    }
    return false;
}

} // namespace

BarcodeDataImage::BarcodeDataImage() : BarcodeData(60, "") {
    showText_ = false;
}

// The form is held by a unique_ptr and cannot be copied with the other members. The copy gets its
// own wrapper around the same name and object, so it need not read the picture again. The mark set
// pointer is shared.
BarcodeDataImage::BarcodeDataImage(const BarcodeDataImage& other)
    : BarcodeData(other), markSet_(other.markSet_), imagePath_(other.imagePath_),
      folderPath_(other.folderPath_), source_(other.source_), index_(other.index_),
      files_(other.files_) {
    if (other.imageForm_)
        imageForm_ =
            std::make_unique<PDFXObject>(other.imageForm_->name(), other.imageForm_->object());
}

BarcodeDataImage::~BarcodeDataImage() = default;

bool BarcodeDataImage::IsEqual(const BarcodeData& other) const {
    // The type test must come before the cast below. The file list, mark set and loaded form are
    // not compared, so a mark with its picture loaded can equal one without.
    if (!BarcodeData::IsEqual(other) || other.GetType() != GetType())
        return false;
    const auto& o = static_cast<const BarcodeDataImage&>(other);
    return imagePath_.wide() == o.imagePath_.wide() && folderPath_.wide() == o.folderPath_.wide() &&
           source_ == o.source_ && index_ == o.index_;
}

double BarcodeDataImage::GetSymbolWidth() const {
    double box[4];
    if (imageForm_ && imageForm_->getBBox(box))
        return box[2] - box[0];
    return 1;
}

double BarcodeDataImage::GetSymbolHeight() const {
    double box[4];
    if (imageForm_ && imageForm_->getBBox(box))
        return box[3] - box[1];
    return 1;
}

bool BarcodeDataImage::HasImageSource() const {
    // A path of one space is the mark UpdateImage sets for a field that may be empty. It names no
    // file but counts as a deliberate source.
    if (!imagePath_.exists() && imagePath_.narrow() != " ")
        return false;
    if (!markSet_)
        return true;
    // The mark set's default image merely stands in for a missing picture, so it does not count as
    // a source.
    return imagePath_.wide() != markSet_->getDefaultImage().wide();
}

bool BarcodeDataImage::UsesPlaceholder(const char* name) const {
    return source_ == kSourceField && BarcodeData::UsesPlaceholder(name);
}

bool BarcodeDataImage::IsVDPCompatible(const VDPMarkSet*) const {
    return source_ == kSourceFile;
}

bool BarcodeDataImage::MakeVDPCompatible(const VDPMarkSet*) {
    if (source_ == kSourceFile)
        return false;
    // Switching to a single file keeps a non-empty imagePath_, so the picture chosen last stays.
    SetSource(kSourceFile);
    return true;
}

PDFXObject* BarcodeDataImage::GetImageXObject(PDFTool* tool) {
    PrepareForDocument(tool);
    return imageForm_.get();
}

void BarcodeDataImage::SetImageXObject(CosObj obj) {
    imageForm_.reset();
    if (CosObjGetType(obj) != CosNull)
        imageForm_ = std::make_unique<PDFXObject>(ASAtomNull, obj);
}

void BarcodeDataImage::SetMarkSet(VDPMarkSet* markSet) {
    if (markSet == markSet_)
        return;
    markSet_ = markSet;
    // The source has to be validated first, because UpdateImage picks the path according to
    // source_.
    ValidateSource();
    UpdateImage();
}

bool BarcodeDataImage::SelectImage(int index, ImageSource source) {
    const int count = std::max(GetImageCount(), 1);
    // An index past the end wraps round: 7 with 3 files selects 1. A negative index selects 0. The
    // count is at least 1, so the remainder is defined.
    index = index < 0 ? 0 : index % count;
    if (index != index_) {
        index_ = index;
        imageForm_.reset();
        UpdateImage();
    }
    if (source == ImageSource::FileList) {
        // The source is switched after UpdateImage has found the path from the folder or field.
        // Done earlier, UpdateImage would leave the previous path in place; done here, the mark is
        // fixed on the selected picture.
        source_ = kSourceFile;
        markText_.clear();
    }
    return true;
}

int BarcodeDataImage::FieldRecords() const {
    // The shortest usable reference has four characters: "$[", a one-letter name and "]".
    if (!markSet_ || markText_.size() < 4)
        return 0;
    const std::string name = GetFieldName();
    int32_t column = -1, source = 2;
    const VDPCSVReader* r =
        markSet_->findColumn(name.c_str(), int32_t(name.size()), &column, &source);
    return r ? r->recordCount() : 0;
}

// The result is at least 1 even for an empty folder or an unknown field, so callers can divide by
// it or clamp to it.
int BarcodeDataImage::GetImageCount() const {
    if (source_ == kSourceFolder)
        return files_.empty() ? 1 : int(files_.size());
    if (source_ == kSourceField)
        return std::max(FieldRecords(), 1);
    return 1;
}

void BarcodeDataImage::RebuildFileList() {
    // Clearing first means a missing folder leaves an empty list, not the names of the previous
    // one. Names are kept without their folder; UpdateImage joins the two.
    files_.clear();
    if (folderPath_.empty() || !folderPath_.exists())
        return;
    for (const std::string& name : FileSys::list(folderPath_.osPath(), FileSys::Entries::Files))
        if (hasImageExtension(name))
            files_.push_back(name);
}

void BarcodeDataImage::UpdateImage() {
    // Without a mark set there is no field to look up and no default image, so the path stays as
    // it is.
    if (!markSet_)
        return;
    const VDPMark* fieldMark = nullptr;
    if (source_ == kSourceFolder && !files_.empty()) {
        imagePath_ = folderPath_;
        // The name is appended to a folder path that SetFolder and ReadSettings have ended with a
        // separator. The remainder keeps a stored index within a list that has become shorter: 5
        // with 3 files gives file 2.
        imagePath_.appendUtf8(files_[size_t(index_) % files_.size()].c_str());
    } else if (source_ == kSourceField && markText_.size() >= 4) {
        const std::string name = GetFieldName();
        int32_t column = -1, source = 2;
        const VDPCSVReader* r =
            markSet_->findColumn(name.c_str(), int32_t(name.size()), &column, &source);
        // The previous record's path is dropped before the lookup. If the column or its records
        // are missing, the path stays empty and the choice below applies, rather than the last
        // picture being repeated.
        imagePath_.reset();
        fieldMark = markSet_->findMark(name.c_str(), 0);
        if (r && r->recordCount() >= 1)
            imagePath_ = markSet_->resolveImagePath(index_ % r->recordCount(), column, source);
    }
    if (imagePath_.empty()) {
        // The type test guards the cast. A field that may be empty gets a single space, which
        // keeps the default image out and tells HasImageSource that the gap is intended.
        if (fieldMark && fieldMark->getType() == VDPMark::kField &&
            static_cast<const VDPMarkField*>(fieldMark)->emptyAllowed())
            imagePath_.set(" ");
        else
            imagePath_ = markSet_->getDefaultImage();
    }
}

// A field must have a record and a folder must exist; otherwise the mark falls back to a single
// file at index 0. The path is untouched, so the last picture can still be used.
void BarcodeDataImage::ValidateSource() {
    bool keep = source_ == kSourceFile;
    if (source_ == kSourceField)
        keep = markText_.size() > 3 && FieldRecords() >= 1;
    else if (source_ == kSourceFolder)
        keep = !folderPath_.empty() && folderPath_.exists();
    if (!keep) {
        source_ = kSourceFile;
        index_ = 0;
    }
}

void BarcodeDataImage::PrepareForDocument(PDFTool* tool) {
    if (imageForm_ || !markSet_ || !tool)
        return;
    if (!imagePath_.empty())
        imageForm_.reset(markSet_->createImageForm(imagePath_, *tool));
    const FilePath& fallback = markSet_->getDefaultImage();
    // The fallback is tried just when it differs from the path that has already failed; otherwise
    // the same file would be read twice.
    if (!imageForm_ && imagePath_.wide() != fallback.wide() && !fallback.empty() &&
        fallback.exists()) {
        // The default image's messages are not the run's: they go to a list of their own.
        AnyInfo own;
        // The second tool works on the same document and folders, so the form it creates belongs
        // where the first would have put it. The message list is declared before the tool and so
        // outlives it.
        PDFTool second(tool->getPDDoc(), tool->getTempFolder(), &own, nullptr, nullptr,
                       tool->getResourceFolder());
        imageForm_.reset(markSet_->createImageForm(fallback, second));
    }
}

void BarcodeDataImage::LoadPicture(PDFTool* tool) {
    // Without this reset, PrepareForDocument would return at once and keep the old picture.
    imageForm_.reset();
    PrepareForDocument(tool);
}

bool BarcodeDataImage::SetImageFile(const FilePath& path) {
    if (!path.exists())
        return false;
    // The path is set before SetSource, since UpdateImage leaves a non-empty path alone for a file
    // source.
    imagePath_ = path;
    SetSource(kSourceFile);
    return true;
}

bool BarcodeDataImage::SetFolder(const FilePath& path) {
    if (path.empty() || !path.exists())
        return false;
    folderPath_ = path;
    // The folder must be complete before SetSource, which lists it and builds the first picture's
    // path from it.
    folderPath_.addSeparator();
    SetSource(kSourceFolder);
    return true;
}

void BarcodeDataImage::SetFieldSource(const char* name) {
    markText_.clear();
    if (name && *name) {
        const std::string n = name;
        // Both "Photo" and "$[Photo]" are stored as "$[Photo]". A null or empty name leaves
        // markText_ empty, and the field then has no records.
        const bool wrapped = n.size() > 3 && n.compare(0, 2, "$[") == 0 && n.back() == ']';
        markText_ = wrapped ? n : "$[" + n + "]";
    }
    SetSource(kSourceField);
}

void BarcodeDataImage::SetSource(int source) {
    source_ = source;
    // The list is rebuilt before the index is limited, because GetImageCount depends on it. Here
    // the index is clamped, not wrapped: 7 with 3 files becomes 2. The path follows from that
    // index, and dropping the form makes the next preparation read it.
    if (source == kSourceFolder)
        RebuildFileList();
    index_ = std::clamp(index_, 0, std::max(GetImageCount() - 1, 0));
    UpdateImage();
    imageForm_.reset();
}

std::string BarcodeDataImage::GetFieldName() const {
    if (markText_.size() <= 3)
        return std::string();
    // Cuts two characters in front and one behind: "$[Photo]" has 8, so 5 are taken from position
    // 2.
    return markText_.substr(2, markText_.size() - 3);
}

// Unlike the symbol size, this box has the form's matrix applied. Without a usable form it returns
// false and a unit square, so rect is filled either way.
bool BarcodeDataImage::GetImageBox(double rect[4]) const {
    double m[6];
    if (!imageForm_ || !imageForm_->getBBox(rect)) {
        rect[0] = rect[1] = 0;
        rect[2] = rect[3] = 1;
        return false;
    }
    imageForm_->getMatrix(m);
    TransformBBox(rect, m);
    return true;
}

bool BarcodeDataImage::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData::ReadSettings(s);
    int32_t v = 0;
    if (s.GetLong(Key("BIIM").c_str(), v) == ConfigFile::kOk)
        source_ = v;
    if (s.GetLong(Key("BIRI").c_str(), v) == ConfigFile::kOk)
        index_ = v;
    // Source and index are taken even when the base settings fail, but the paths are not.
    if (!ok)
        return ok;
    const char* text = nullptr;
    bool got = false;
    // The UTF-8 network path is preferred; the ANSI path is read when the former is missing or
    // empty. The picture path below follows the same rule.
    if (s.GetString(Key("BIFUCx").c_str(), &text) == ConfigFile::kOk && text && *text) {
        folderPath_.assignUtf8(text);
        got = !folderPath_.empty();
    }
    if (!got && s.GetString(Key("BIFPAx").c_str(), &text) == ConfigFile::kOk && text)
        folderPath_.setAnsi(text);
    got = false;
    if (s.GetString(Key("BIIUCx").c_str(), &text) == ConfigFile::kOk && text && *text) {
        imagePath_.assignUtf8(text);
        got = !imagePath_.empty();
    }
    if (!got && s.GetString(Key("BIIPAx").c_str(), &text) == ConfigFile::kOk && text)
        imagePath_.setAnsi(text);
    if (!folderPath_.empty())
        folderPath_.addSeparator();
    // Listing has to wait until source and folder have both been read.
    if (source_ == kSourceFolder)
        RebuildFileList();
    return ok;
}

bool BarcodeDataImage::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData::WriteSettings(s);
    s.SetLong(Key("BIIM").c_str(), source_);
    s.SetLong(Key("BIRI").c_str(), index_);
    const auto writePath = [&](const FilePath& path, const char* ansiKey, const char* uncKey) {
        if (path.empty()) {
            // Both keys are removed so that a path stored earlier does not return on the next
            // read.
            s.Remove(Key(ansiKey).c_str());
            s.Remove(Key(uncKey).c_str());
            return;
        }
        s.SetString(Key(ansiKey).c_str(), path.narrow().c_str());
        const std::string unc = path.exists() ? path.getUNCPath() : std::string();
        // The second key is kept just when it adds something. A stale value must go, since
        // ReadSettings would prefer it to the ANSI path.
        if (!unc.empty() && unc != path.narrow())
            s.SetString(Key(uncKey).c_str(), unc.c_str());
        else
            s.Remove(Key(uncKey).c_str());
    };
    writePath(folderPath_, "BIFPAx", "BIFUCx");
    writePath(imagePath_, "BIIPAx", "BIIUCx");
    return ok;
}
