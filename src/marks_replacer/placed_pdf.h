// PlacedPDF: one object placed on a sheet surface, a page of a content file or of a mark
// file, with its placement and trim matrices, its clip, its order and identifiers and the job
// texts of the content that mark texts can show. The marks replacer fills it and hands copies
// to the sheet document.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "marks_replacer/sheet_side.h"

class PDFTool;

class PlacedPDF {
public:
    using Matrix = std::array<double, 6>;
    using Rect = std::array<double, 4>;
    static constexpr Rect kDefaultClip = {0, 0, 32767, 32767};

    // Whether the page is one of a content file or of a mark file.
    enum class Kind : bool { Content, Mark };
    // A null matrix is the identity, a null clip the default rectangle; the rotation follows
    // from the matrix. Empty texts are stored as absent.
    PlacedPDF(const FilePath& file, int page, Kind kind, SheetSide side, const double* matrix,
              const double* clip, const char* clipPath, const wchar_t* documentName,
              const wchar_t* posName, const wchar_t* listName, const wchar_t* comment,
              const wchar_t* pageObjID, int order);
    PlacedPDF(const PlacedPDF& other);
    PlacedPDF& operator=(const PlacedPDF&) = delete;
    virtual ~PlacedPDF() = default;

    // Degrees; a negative value or one of 360 and more is corrected by one turn only.
    void setRotation(int degrees);
    int rotation() const { return rotation_; }

    // Null gives the identity.
    void setTrimMatrix(const double* m);
    const Matrix& trimMatrix() const { return trim_; }
    const Matrix& matrix() const { return matrix_; }
    const Rect& clip() const { return clip_; }
    // Null when there is none.
    const char* clipPath() const { return clipPath_.empty() ? nullptr : clipPath_.c_str(); }

    // Optional page boxes (x0 y0 x1 y1); a box is set when its x0 differs from its x1. The
    // getters give null for a box that is not set.
    void setFinalPageBox(const double* box) { setBox(0, box); }
    void setPageTrimBox(const double* box) { setBox(1, box); }
    void setPageMediaBox(const double* box) { setBox(2, box); }
    const double* finalPageBox() const { return box(0); }
    const double* pageTrimBox() const { return box(1); }
    const double* pageMediaBox() const { return box(2); }

    // Text fields: null when absent (an empty text is stored as absent).
    const wchar_t* documentName() const { return text(documentName_); }
    const wchar_t* posName() const { return text(posName_); }
    const wchar_t* listName() const { return text(listName_); }
    const wchar_t* comment() const { return text(comment_); }
    const wchar_t* pageObjID() const { return text(pageObjID_); }
    const wchar_t* pProfile() const { return text(pProfile_); }
    const wchar_t* creator() const { return text(creator_); }
    const wchar_t* producer() const { return text(producer_); }
    const wchar_t* title() const { return text(title_); }
    const wchar_t* author() const { return text(author_); }
    const wchar_t* subject() const { return text(subject_); }
    const wchar_t* keywords() const { return text(keywords_); }
    const wchar_t* sectionNo() const { return text(sectionNo_); }
    const wchar_t* articleName() const { return text(articleName_); }
    const wchar_t* articleID() const { return text(articleID_); }
    const wchar_t* creationDate() const { return text(creationDate_); }
    const wchar_t* modDate() const { return text(modDate_); }
    void setPProfile(const wchar_t* t) { pProfile_ = t ? t : L""; }
    void setCreator(const wchar_t* t) { creator_ = t ? t : L""; }
    void setProducer(const wchar_t* t) { producer_ = t ? t : L""; }
    void setTitle(const wchar_t* t) { title_ = t ? t : L""; }
    void setAuthor(const wchar_t* t) { author_ = t ? t : L""; }
    void setSubject(const wchar_t* t) { subject_ = t ? t : L""; }
    void setKeywords(const wchar_t* t) { keywords_ = t ? t : L""; }
    void setSectionNo(const wchar_t* t) { sectionNo_ = t ? t : L""; }
    void setArticleName(const wchar_t* t) { articleName_ = t ? t : L""; }
    void setArticleID(const wchar_t* t) { articleID_ = t ? t : L""; }
    void setCreationDate(const wchar_t* t) { creationDate_ = t ? t : L""; }
    void setModDate(const wchar_t* t) { modDate_ = t ? t : L""; }

    // Clip rectangles that only touch are disjoint.
    bool isDisjoint(const PlacedPDF& other) const;
    // Horizontal plus vertical excess of the point beyond the clip rectangle.
    double distanceTo(double x, double y) const;

    // Plain fields written by their users.
    FilePath file;
    int page = 0;
    bool mark = false;
    bool front = false;
    bool postScriptFile = false;
    bool bleedUse = true;
    // The opened file, borrowed; set and cleared by the sheet creation.
    PDFTool* document = nullptr;
    int order = 0;
    int layoutID = 0;
    int amount = 0;
    int foldingID = 0;

private:
    static const wchar_t* text(const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); }
    void setBox(int index, const double* box);
    const double* box(int index) const;

    Matrix matrix_;
    Matrix trim_;
    Rect clip_;
    std::string clipPath_;
    std::wstring documentName_, posName_, listName_, comment_, pageObjID_;
    int rotation_ = 0;
    std::unique_ptr<std::array<double, 12>> boxes_;
    std::wstring pProfile_, creator_, producer_, title_, author_, subject_, keywords_;
    std::wstring sectionNo_, articleName_, articleID_, creationDate_, modDate_;
};
