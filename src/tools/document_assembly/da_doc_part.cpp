// The part's page model, papers, rotations, register text and its montage-text keys.
#include "tools/document_assembly/da_doc_part.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/any_info.h"
#include "base/c_locale.h"
#include "base/config_file.h"
#include "base/text_convert.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/document_assembly/da_paper_table.h"

namespace {

// Stored counts are outside input: a page, blank or insert count beyond this is cut to it, so
// a damaged montage never makes a placeholder or a list of a billion pages.
constexpr int32_t kDAMaxStoredCount = 10000;
// A4 in points, used for a crop or trim box whose key is missing or breaks off early.
const double kDADefaultBox[4] = {0, 0, 595.2756, 841.8898};

// Joins a key stem and the part's index, so "Blank" for part 3 becomes "Blank_3".
std::string daKey(const char* stem, int i) {
    return std::string(stem) + "_" + std::to_string(i);
}

// Brings an angle into 0 to 359. The remainder keeps the sign in C++, so -90 needs the added 360
// to become 270; 450 becomes 90. The wide parameter lets callers add two 32-bit angles without
// overflow.
int daNormalAngle(long long angle) {
    const long long a = angle % 360;
    return static_cast<int>(a < 0 ? a + 360 : a);
}

bool daGetLong(const ConfigFile& text, const char* stem, int i, int32_t& value) {
    return text.GetLong(daKey(stem, i).c_str(), value) == ConfigFile::kOk;
}

int32_t daBounded(int32_t v) {
    return v < 0 ? 0 : std::min(v, kDAMaxStoredCount);
}

// "%lf %lf %lf %lf" in the C locale; the box keeps its value where the text stops.
void daReadBox(const char* text, double box[4]) {
    const char* p = text;
    for (int k = 0; k < 4 && p; ++k) {
        char* end = nullptr;
        const double v = strtodC(p, &end);
        if (end == p || !std::isfinite(v))
            return;
        box[k] = v;
        p = end;
    }
}

// The entries of a per-page list text ("%d," each): at most `count`, each read at the place
// reached, then its digits and the one character behind them skipped. A place without a
// number keeps the preset.
std::vector<int32_t> daReadList(const char* text, int32_t count, int32_t preset) {
    std::vector<int32_t> out;
    const char* p = text;
    // The text's length limits the list as well as count does, so a huge stored count cannot make
    // a huge list. "5,,7" with a count of 3 gives 5, the preset and 7.
    while (p && *p && static_cast<int32_t>(out.size()) < count) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end != p) {
            // Clamped before narrowing, so an oversized number becomes the nearest 32-bit limit
            // instead of wrapping round.
            out.push_back(static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)));
            p = end;
        } else {
            out.push_back(preset);
        }
        if (*p)
            ++p;
    }
    return out;
}

// Each number is followed by a comma, the last one too. daReadList skips that comma and stops at
// the end of the text, so no extra entry appears when the list is read back.
std::string daWriteList(const std::vector<int32_t>& list) {
    std::string out;
    for (int32_t v : list)
        out += std::to_string(v) + ",";
    return out;
}

} // namespace

// Counts the selected source pages, the blanks and, for an even part with an odd sum, one filler.
// Three selected pages without blanks give 4.
int DADocPart::logicalCount() const {
    const int sb = SelectedCount() + blanks_;
    return sb + (even_ && sb % 2 ? 1 : 0);
}

// The filler exists only when the sum is odd and always comes last, directly behind the blanks.
bool DADocPart::isFiller(int q) const {
    const int sb = SelectedCount() + blanks_;
    return even_ && sb % 2 && q == sb;
}

// The highest slot GetSlot gives to a page, blank or filler is the source pages plus the blanks
// less one, so this size covers them all and leaves 8 entries to spare.
int DADocPart::listSize() const {
    return SourcePageCount() + blanks_ + 8;
}

// A one-sided part takes two positions for each logical page, its front and its back. Inserts are
// added after that doubling.
int DADocPart::GetPageCount(Inserts inserts) const {
    const int p = oneSided_ ? 2 * logicalCount() : logicalCount();
    return inserts == Inserts::With ? p + inserts_ : p;
}

int DADocPart::logicalIndex(int position) const {
    return oneSided_ ? position / 2 : position;
}

// Gives the source page at a position, or a negative marker for anything else; callers tell them
// apart by testing for 0 or more. The order of the tests matters: backs are sorted out before the
// position is halved, since front and back share one logical index.
int DADocPart::GetSourcePage(int position) const {
    if (position < 0)
        return kSeparator;
    if (position >= GetPageCount(Inserts::Without))
        return kBeyond;
    if (oneSided_ && position % 2)
        return kBack;
    const int q = logicalIndex(position);
    const int s = SelectedCount();
    // With five selected pages in inverse order, index 0 fetches entry 4 of the selection.
    if (q < s)
        return range_.pageAt(inverse_ ? s - 1 - q : q);
    return isFiller(q) ? kFiller : kBlank;
}

// Maps a position to its index in papers_ and rotations_. Source pages use their own page number,
// so their entries remain theirs when the selection changes, and blanks follow behind all source
// pages. With 10 source pages, 4 of them selected, logical index 5 is the second blank and gets
// slot 11.
int DADocPart::GetSlot(int position) const {
    const int q = logicalIndex(position);
    if (q < 0)
        return 0;
    const int s = SelectedCount();
    const int n = SourcePageCount();
    if (q < s)
        return range_.pageAt(q);
    // The filler has no entry of its own: it shares the last blank's slot or, without blanks, that
    // of the last source page.
    if (isFiller(q))
        return blanks_ + n - 1;
    return q + n - s;
}

// In a one-sided part only fronts qualify: with three selected pages the last one sits at position
// 4, as 4 / 2 + 1 is 3.
bool DADocPart::IsLastSourcePosition(int position) const {
    const int s = SelectedCount();
    if (!oneSided_)
        return s == position + 1;
    return position % 2 == 0 && s == position / 2 + 1;
}

bool DADocPart::GetPageBox(int position, double rect[4], int boxKind) {
    static const char* const kBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    int page = 0;
    // A blank, filler, back or insert takes the box of the nearest source page before it. If there
    // is none, page 0 serves.
    for (int p = std::max(position, 0); p >= 0; --p) {
        const int d = GetSourcePage(p);
        if (d >= 0) {
            page = d;
            break;
        }
    }
    // An unknown kind falls back to the crop box. Without a tool rect is left untouched, and a box
    // counts as found unless its width and height are both zero.
    const char* box = kBoxes[boxKind >= 0 && boxKind <= 4 ? boxKind : 1];
    if (!tool_)
        return false;
    tool_->getShownPageBox(page, box, rect);
    return rect[2] != rect[0] || rect[3] != rect[1];
}

// Reports the first selected page's trim size and whether the others match it within half a point
// in both directions. The search ends at the first page that differs. Without a tool or a
// selection the size is 0 by 0 and the result true.
bool DADocPart::GetTrimSize(double* width, double* height, int unit) {
    double w = 0, h = 0;
    bool all = true;
    const int s = SelectedCount();
    for (int k = 0; k < s && tool_; ++k) {
        double r[4];
        tool_->getShownPageBox(range_.pageAt(k), "TrimBox", r);
        const double pw = std::fabs(r[2] - r[0]);
        const double ph = std::fabs(r[3] - r[1]);
        if (k == 0) {
            w = pw;
            h = ph;
        } else if (std::fabs(pw - w) > 0.5 || std::fabs(ph - h) > 0.5) {
            all = false;
            break;
        }
    }
    // The factors turn points into millimetres (0), centimetres (1), inches (3) or micrometres
    // (4); other units stay in points. An A4 width of 595.2756 points gives 210 for unit 0.
    double f = 1.0;
    switch (unit) {
    case 0:
        f = 0.35277777777777775;
        break;
    case 1:
        f = 0.035277777777777776;
        break;
    case 3:
        f = 1.0 / 72.0;
        break;
    case 4:
        f = 352.77777777777777;
        break;
    default:
        break;
    }
    *width = w * f;
    *height = h * f;
    return all;
}

// Takes one flag for each position without inserts and turns them into a mask over source pages.
// Backs and the filler are ignored, since they follow from the other pages. With fewer than two
// source pages nothing changes.
void DADocPart::SetPageSelection(const uint8_t* flags) {
    const int n = SourcePageCount();
    if (n < 2 || !flags)
        return;
    std::vector<uint8_t> pages(static_cast<size_t>(n), 0);
    int dropped = 0;
    const int positions = GetPageCount(Inserts::Without);
    for (int p = 0; p < positions; ++p) {
        const int d = GetSourcePage(p);
        if (d >= 0 && d < n && flags[p])
            pages[static_cast<size_t>(d)] = 1;
        else if (d == kBlank && !flags[p])
            ++dropped;
    }
    // Both fields are changed only after the loop, because GetSourcePage and the number of
    // positions depend on them.
    blanks_ = std::max(blanks_ - dropped, 0);
    range_.setFromMask(pages.data());
}

// Lowering the count leaves the lists as they are; raising it again overwrites the old entries
// behind the former blanks. An empty list needs no widening, as it means that all pages share one
// value.
void DADocPart::SetBlankCount(int count) {
    const int old = blanks_;
    blanks_ = std::max(count, 0);
    if (blanks_ <= old)
        return;
    const size_t n = static_cast<size_t>(SourcePageCount());
    const size_t need = n + static_cast<size_t>(blanks_);
    const size_t from = n + static_cast<size_t>(old);
    auto widen = [&](std::vector<int32_t>& list, int32_t fresh) {
        if (list.empty())
            return;
        if (list.size() < need)
            list.resize(need + 8, fresh);
        // The new blank pages look like the last page before them.
        if (from >= 1 && from - 1 < list.size())
            std::fill(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), list[from - 1]);
    };
    widen(papers_, paper_);
    widen(rotations_, 0);
}

// The separator comes before the part at negative positions, the inserts behind its last page, and
// both have a paper of their own. An empty list means that the pages share paper_.
int DADocPart::GetPaper(int position) const {
    if (position < 0 && separator_ != kNoSeparator)
        return separatorPaper_;
    if (inserts_ > 0 && position >= GetPageCount(Inserts::Without))
        return insertPaper_;
    if (!papers_.empty()) {
        const size_t slot = static_cast<size_t>(GetSlot(position));
        // A list shorter than the positions (a stored one) gives the part's paper beyond it.
        return slot < papers_.size() ? DAPaperTable::Valid(papers_[slot]) : paper_;
    }
    return paper_;
}

void DADocPart::SetPaper(int position, int paper) {
    paper = DAPaperTable::Valid(paper);
    if (position < 0 && separator_ != kNoSeparator) {
        separatorPaper_ = paper;
        return;
    }
    if (inserts_ == 0 || position < GetPageCount(Inserts::Without)) {
        // The list is created only when a page first departs from the part's paper, so a uniform
        // part stays without one and WriteSettings stores none.
        if (papers_.empty()) {
            if (paper == paper_)
                return;
            papers_.assign(static_cast<size_t>(listSize()), paper_);
        }
        const size_t slot = static_cast<size_t>(GetSlot(position));
        // A list read from a montage may be shorter than the part; the added entries take the
        // part's paper, which is what GetPaper reports for them already.
        if (slot >= papers_.size())
            papers_.resize(std::max(slot + 1, static_cast<size_t>(listSize())), paper_);
        papers_[slot] = paper;
        return;
    }
    insertPaper_ = paper;
}

// Dropping the list makes the part uniform again, and the separator and inserts follow even when
// they are not in use.
void DADocPart::SetAllPapers(int paper) {
    paper = DAPaperTable::Valid(paper);
    papers_.clear();
    paper_ = separatorPaper_ = insertPaper_ = paper;
}

void DADocPart::SetSeparatorPaperField(int paper) {
    separatorPaper_ = DAPaperTable::Valid(paper);
}

// Tries to replace the list by a single paper. A false result leaves everything as it was. With no
// separator or inserts, a list that gives paper 3 at every position is dropped and paper_ becomes
// 3.
bool DADocPart::CompactPapers() {
    if (separator_ != kNoSeparator && separatorPaper_ != paper_)
        return false;
    if (inserts_ > 0 && insertPaper_ != paper_)
        return false;
    int common = paper_;
    if (!papers_.empty()) {
        const int positions = GetPageCount(Inserts::Without);
        for (int p = 0; p < positions; ++p) {
            const int q = GetPaper(p);
            if (p == 0)
                common = q;
            else if (q != common)
                return false;
        }
    }
    papers_.clear();
    paper_ = common;
    return true;
}

bool DADocPart::UsesPaper(int paper) const {
    if (paper_ == paper)
        return true;
    if (separator_ != kNoSeparator && separatorPaper_ == paper)
        return true;
    if (inserts_ > 0 && insertPaper_ == paper)
        return true;
    if (!papers_.empty()) {
        const int positions = GetPageCount(Inserts::Without);
        // The step of 2 skips the backs of a one-sided part; they share the slot of their front
        // and so its paper.
        for (int p = 0; p < positions; p += oneSided_ ? 2 : 1)
            if (GetPaper(p) == paper)
                return true;
    }
    return false;
}

// Lists the papers in use as ascending numbers counted from 1, so the papers 0 and 2 give "1,3".
// The returned reference points to paperList_, which the next call overwrites.
const std::wstring& DADocPart::GetPaperList() {
    // Indexed by paper, so every stored paper must lie within the table. The setters and
    // ReadSettings keep to this by passing their values through Valid.
    bool used[DAPaperTable::kCount] = {};
    if (!papers_.empty()) {
        const int positions = GetPageCount(Inserts::Without);
        for (int p = 0; p < positions; p += oneSided_ ? 2 : 1)
            used[GetPaper(p)] = true;
    } else {
        used[paper_] = true;
    }
    if (separator_ != kNoSeparator)
        used[separatorPaper_] = true;
    if (inserts_ >= 1)
        used[insertPaper_] = true;
    paperList_.clear();
    for (int i = 0; i < DAPaperTable::kCount; ++i) {
        if (!used[i])
            continue;
        if (!paperList_.empty())
            paperList_ += L',';
        paperList_ += std::to_wstring(i + 1);
    }
    return paperList_;
}

int DADocPart::GetRotation(int position) {
    const int slot = GetSlot(position);
    int r = 0;
    // Only slots of real pages have a rotation in the document; blanks have just the stored one. A
    // page rotated by 90 with a stored 270 comes out as 0.
    if (tool_ && doc_ && slot >= 0 && slot < tool_->numPages())
        r = tool_->getPageRotate(slot);
    if (slot >= 0 && static_cast<size_t>(slot) < rotations_.size())
        r += rotations_[static_cast<size_t>(slot)];
    return daNormalAngle(r);
}

void DADocPart::RotateAll(int angle) {
    // No list is made for a full turn, so an unrotated part stays without rotation keys.
    if (rotations_.empty()) {
        if (daNormalAngle(angle) == 0)
            return;
        rotations_.assign(static_cast<size_t>(listSize()), 0);
    }
    for (int32_t& v : rotations_)
        v = daNormalAngle(static_cast<long long>(v) + angle);
}

void DADocPart::RotatePage(int position, int angle) {
    const size_t slot = static_cast<size_t>(GetSlot(position));
    if (rotations_.empty()) {
        if (daNormalAngle(angle) == 0)
            return;
        rotations_.assign(static_cast<size_t>(listSize()), 0);
    }
    // A stored list may end before this slot; the pages in between get 0, which is how GetRotation
    // treats them anyway.
    if (slot >= rotations_.size())
        rotations_.resize(std::max(slot + 1, static_cast<size_t>(listSize())), 0);
    rotations_[slot] = daNormalAngle(static_cast<long long>(rotations_[slot]) + angle);
}

std::wstring DADocPart::GetRegisterText() const {
    std::wstring out;
    const std::wstring number = std::to_wstring(registerNumber_);
    const std::wstring& t = registerText_;
    // Replaces "#N#" in either case by the register number: with number 7, "Tab #n#" becomes "Tab
    // 7". Inserted digits are not scanned again, and a # that starts no complete mark is copied as
    // it stands.
    for (size_t i = 0; i < t.size();) {
        if (t[i] == L'#' && i + 2 < t.size() && (t[i + 1] == L'N' || t[i + 1] == L'n') &&
            t[i + 2] == L'#') {
            out += number;
            i += 3;
        } else {
            out += t[i++];
        }
    }
    return out;
}

// Most values are written only when they differ from what ReadSettings presets, so a changed
// preset there would alter how stored parts read back. Omitted keys are not removed, so text
// should hold no older keys for the same index.
void DADocPart::WriteSettings(ConfigFile& text, int i) {
    auto setLong = [&](const char* stem, int32_t v) { text.SetLong(daKey(stem, i).c_str(), v); };
    auto setString = [&](const char* stem, const std::string& v) {
        text.SetString(daKey(stem, i).c_str(), v.c_str());
    };
    const int32_t n = SourcePageCount();
    setString("File", path_.getUtf8());
    setLong("NumPages", n);
    double crop[4] = {0, 0, 0, 0};
    double trim[4] = {0, 0, 0, 0};
    GetPageBox(0, crop, 1);
    GetPageBox(0, trim, 3);
    setString("CropBox", formatC("%.2lf %.2lf %.2lf %.2lf", crop[0], crop[1], crop[2], crop[3]));
    setString("TrimBox", formatC("%.2lf %.2lf %.2lf %.2lf", trim[0], trim[1], trim[2], trim[3]));
    if (blanks_)
        setLong("Blank", blanks_);
    if (inserts_)
        setLong("Insert", inserts_);
    if (paper_)
        setLong("Paper", paper_);
    if (separatorPaper_ && separator_ != kNoSeparator)
        setLong("SPaper", separatorPaper_);
    if (insertPaper_ && inserts_ > 0)
        setLong("IPaper", insertPaper_);
    setLong("Even", even_ ? 1 : 0);
    if (oneSided_)
        setLong("Single", 1);
    if (inverse_)
        setLong("Inverse", 1);
    if (separator_ != kNoSeparator)
        setLong("Separator", separator_);
    if (expanded_)
        setLong("Expanded", 1);
    const int mode = range_.mode();
    if (mode == PageRange::kEvenPages || mode == PageRange::kOddPages)
        setLong("Range", mode);
    const int intervals = range_.intervalCount();
    // A selection of all pages in one interval is the reader's starting state and is left out: for
    // 10 pages that is 0 to 9.
    if (intervals > 1 || range_.intervalStart(0) != 0 || range_.intervalEnd(intervals - 1) != n - 1)
        setString("Pages", range_.format().get());
    if (separator_ == kRegisterSheet && !registerText_.empty())
        setString("TRr", wideToUtf8(registerText_));
    // The reader takes a list only if its count is present too, so the two keys belong together.
    if (!papers_.empty()) {
        setLong("NPaper", static_cast<int32_t>(papers_.size()));
        setString("Papers", daWriteList(papers_));
    }
    if (!rotations_.empty()) {
        setLong("NRotate", static_cast<int32_t>(rotations_.size()));
        setString("Rotate", daWriteList(rotations_));
    }
}

// Resets the part, then applies the keys that are present. The order counts, since several later
// keys are judged by values read before them. crop, trim and pageCount are written without a null
// check.
void DADocPart::ReadSettings(const ConfigFile& text, int i, double crop[4], double trim[4],
                             int32_t* pageCount) {
    auto getString = [&](const char* stem) -> const char* {
        const char* v = nullptr;
        return text.GetString(daKey(stem, i).c_str(), &v) == ConfigFile::kOk ? v : nullptr;
    };
    int32_t v = 0;
    blanks_ = inserts_ = 0;
    paper_ = separatorPaper_ = insertPaper_ = 0;
    even_ = true;
    oneSided_ = inverse_ = expanded_ = selected_ = false;
    separator_ = kNoSeparator;
    std::copy_n(kDADefaultBox, 4, crop);
    std::copy_n(kDADefaultBox, 4, trim);
    if (const char* file = getString("File"))
        path_.assignUtf8(file);
    int32_t n = 1;
    if (daGetLong(text, "NumPages", i, v))
        n = std::max(daBounded(v), 1);
    *pageCount = n;
    // The range has to know the page count before the stored intervals and mode are applied to it.
    range_.reset(n, 0);
    if (const char* box = getString("CropBox"))
        daReadBox(box, crop);
    if (const char* box = getString("TrimBox"))
        daReadBox(box, trim);
    if (daGetLong(text, "Blank", i, v))
        blanks_ = daBounded(v);
    if (daGetLong(text, "Insert", i, v))
        inserts_ = daBounded(v);
    if (daGetLong(text, "Paper", i, v))
        paper_ = DAPaperTable::Valid(v);
    if (daGetLong(text, "SPaper", i, v))
        separatorPaper_ = DAPaperTable::Valid(v);
    if (daGetLong(text, "IPaper", i, v))
        insertPaper_ = DAPaperTable::Valid(v);
    if (daGetLong(text, "Even", i, v))
        even_ = v != 0;
    if (daGetLong(text, "Single", i, v))
        oneSided_ = v != 0;
    if (daGetLong(text, "Inverse", i, v))
        inverse_ = v != 0;
    if (daGetLong(text, "Separator", i, v))
        separator_ = v == 1 || v == 2 ? v : kNoSeparator;
    if (daGetLong(text, "Expanded", i, v))
        expanded_ = v != 0;
    if (const char* pages = getString("Pages"))
        range_.parse(pages);
    if (daGetLong(text, "Range", i, v) && (v == 2 || v == 3))
        range_.setMode(v);
    if (const char* reg = getString("TRr")) {
        // The text is used only if a separator was read above, and its presence makes that
        // separator a register sheet whichever stored value it had.
        if (separator_ != kNoSeparator) {
            registerText_ = utf8ToWide(reg);
            separator_ = kRegisterSheet;
        }
    }
    // Only the presence of this key counts. It turns the blanks into inserts, so 3 blanks become 3
    // inserts, provided that no inserts were stored; both counts must therefore be read first.
    if (getString("IBk") && blanks_ > 0 && inserts_ == 0) {
        inserts_ = blanks_;
        blanks_ = 0;
    }
    papers_.clear();
    rotations_.clear();
    const char* list = getString("Papers");
    if (daGetLong(text, "NPaper", i, v) && v > 0 && list) {
        // Entries without a number take the part's paper, which is why paper_ is read before the
        // list.
        papers_ = daReadList(list, v, paper_);
        for (int32_t& p : papers_)
            p = DAPaperTable::Valid(p);
    }
    list = getString("Rotate");
    if (daGetLong(text, "NRotate", i, v) && v > 0 && list) {
        rotations_ = daReadList(list, v, 0);
        // Stored angles may lie outside one turn; reducing them here gives the list the same form
        // that the rotating methods leave.
        for (int32_t& r : rotations_)
            r = daNormalAngle(r);
    }
}
