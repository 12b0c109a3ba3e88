/*
 * Holds the placement of one page on a sheet surface and answers geometric questions about it. The
 * constructor fills the placement matrix first, then derives the trim matrix and the rotation from
 * it; later calls can replace these two without touching the placement matrix. The three page
 * boxes share one array that is allocated when the first of them is set.
 */
#include "marks_replacer/placed_pdf.h"

#include <algorithm>

namespace {

constexpr PlacedPDF::Matrix kPlacedIdentity = {1, 0, 0, 1, 0, 0};

// The quarter turn a placement matrix makes; a mirror or a shear counts as none.
int placedRotationOf(const PlacedPDF::Matrix& m) {
    // The 0.1 margin keeps rounding noise near zero from counting as a turn. {0, 1, -1, 0} gives
    // 90 and {-1, 0, 0, -1} gives 180.
    if (m[0] < -0.1 && m[3] < -0.1)
        return 180;
    if (m[1] < -0.1 && m[2] > 0.1)
        return 270;
    if (m[1] > 0.1 && m[2] < -0.1)
        return 90;
    return 0;
}

} // namespace

PlacedPDF::PlacedPDF(const FilePath& filePath, int pageIndex, Kind kind, SheetSide side,
                     const double* m, const double* clipRect, const char* path,
                     const wchar_t* documentName, const wchar_t* posName, const wchar_t* listName,
                     const wchar_t* comment, const wchar_t* pageObjID, int orderNumber)
    : file(filePath), page(pageIndex), mark(kind == Kind::Mark), front(side == SheetSide::Front),
      order(orderNumber), matrix_(kPlacedIdentity), clip_(kDefaultClip),
      clipPath_(path ? path : ""), documentName_(documentName ? documentName : L""),
      posName_(posName ? posName : L""), listName_(listName ? listName : L""),
      comment_(comment ? comment : L""), pageObjID_(pageObjID ? pageObjID : L"") {
    if (m)
        std::copy(m, m + 6, matrix_.begin());
    if (clipRect)
        std::copy(clipRect, clipRect + 4, clip_.begin());
    // Runs after the matrix is filled, so trim and placement agree until setTrimMatrix is called.
    trim_ = matrix_;
    rotation_ = placedRotationOf(matrix_);
}

// Written out because boxes_ is a unique_ptr and needs a deep copy. A new field must be added here
// by hand, or copies silently lose it. The document pointer is shared, not duplicated.
PlacedPDF::PlacedPDF(const PlacedPDF& o)
    : file(o.file), page(o.page), mark(o.mark), front(o.front), postScriptFile(o.postScriptFile),
      bleedUse(o.bleedUse), document(o.document), order(o.order), layoutID(o.layoutID),
      amount(o.amount), foldingID(o.foldingID), matrix_(o.matrix_), trim_(o.trim_),
      clip_(o.clip_), clipPath_(o.clipPath_), documentName_(o.documentName_),
      posName_(o.posName_), listName_(o.listName_), comment_(o.comment_),
      pageObjID_(o.pageObjID_), rotation_(o.rotation_),
      boxes_(o.boxes_ ? std::make_unique<std::array<double, 12>>(*o.boxes_) : nullptr),
      pProfile_(o.pProfile_), creator_(o.creator_), producer_(o.producer_), title_(o.title_),
      author_(o.author_), subject_(o.subject_), keywords_(o.keywords_),
      sectionNo_(o.sectionNo_), articleName_(o.articleName_), articleID_(o.articleID_),
      creationDate_(o.creationDate_), modDate_(o.modDate_) {}

void PlacedPDF::setRotation(int degrees) {
    // -90 becomes 270 and 450 becomes 90, but 720 becomes 360.
    if (degrees < 0)
        degrees += 360;
    else if (degrees >= 360)
        degrees -= 360;
    rotation_ = degrees;
}

void PlacedPDF::setTrimMatrix(const double* m) {
    if (m)
        std::copy(m, m + 6, trim_.begin());
    else
        trim_ = kPlacedIdentity;
}

void PlacedPDF::setBox(int index, const double* b) {
    // The new array starts as zeros, so the boxes not yet given read as unset. Box 2 takes
    // elements 8 to 11.
    if (!boxes_)
        boxes_ = std::make_unique<std::array<double, 12>>();
    if (b)
        std::copy(b, b + 4, boxes_->begin() + 4 * index);
    else
        std::fill_n(boxes_->begin() + 4 * index, 4, 0.0);
}

const double* PlacedPDF::box(int index) const {
    if (!boxes_)
        return nullptr;
    // The result points into this object's own array: it ends with the object, and a later set of
    // the same box changes what it shows.
    const double* b = boxes_->data() + 4 * index;
    return b[0] != b[2] ? b : nullptr;
}

bool PlacedPDF::isDisjoint(const PlacedPDF& o) const {
    return clip_[0] >= o.clip_[2] || clip_[1] >= o.clip_[3] || o.clip_[0] >= clip_[2] ||
           o.clip_[1] >= clip_[3];
}

double PlacedPDF::distanceTo(double x, double y) const {
    // Stays 0 inside the rectangle. For a clip of {0, 0, 100, 50} the point (110, 60) gives 10 +
    // 10 = 20, not the diagonal.
    double d = 0;
    if (x > clip_[2])
        d += x - clip_[2];
    else if (x < clip_[0])
        d += clip_[0] - x;
    if (y > clip_[3])
        d += y - clip_[3];
    else if (y < clip_[1])
        d += clip_[1] - y;
    return d;
}
