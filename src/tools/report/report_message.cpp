// Report messages: merging of rectangles, counting, gathering and sorting, and the stored form
// in the checked document's pages.
#include "tools/report/report_message.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/code_page.h"
#include "base/text_convert.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_text.h"

namespace {

// Rounded half away from zero, bounded to the integer range of PDF.
ASInt32 storedCoordinate(double v) {
    const double r = std::round(v);
    // Both bounds are tested in negated form so that a NaN, for which every comparison is false,
    // leaves here with the lower bound and never reaches the cast.
    if (!(r > -2147483647.0))
        return -2147483647;
    if (!(r < 2147483647.0))
        return 2147483647;
    return static_cast<ASInt32>(r);
}

std::wstring narrowToWide(int, const std::string& text) {
    return wideOfReportText(text);
}

std::string wideToNarrow(int, const std::wstring& text) {
    return reportTextOf(text);
}

// Leaves out untouched when the key is missing or holds another type, so the caller's earlier
// value acts as the default. A real number such as 3.0 is not accepted.
bool readInt(CosObj dict, const char* key, int& out) {
    CosObj v = pdfDictGet(dict, key);
    if (CosObjGetType(v) != CosInteger)
        return false;
    out = CosIntegerValue(v);
    return true;
}

} // namespace

// ---- ReportMessage ----

void ReportMessage::set(int sev, int grp, int chk, const char* messageText, const char* second,
                        const double* rect, int pageIndex) {
    severity = sev;
    group = grp;
    check = chk;
    page = pageIndex;
    // A null and an empty text end up the same, which keeps equals() from telling them apart.
    hasText_ = messageText && *messageText;
    text_ = hasText_ ? messageText : "";
    second_ = second ? second : "";
    if (second_.size() > kMaxSecondText)
        second_.resize(kMaxSecondText);
    // The wide text is a cache of the narrow one. Without clearing it, writeCos() would find it
    // filled and store the text of the previous use.
    wide_.clear();
    rects_.clear();
    if (rect)
        rects_.emplace_back(rect[0], rect[1], rect[2], rect[3]);
}

// Page, second text and rectangles are left out on purpose of the comparison: messages that differ
// only in those count as equal, and merging adds just the rectangles to the earlier one.
bool ReportMessage::equals(const ReportMessage& other) const {
    if (severity != other.severity || group != other.group || check != other.check)
        return false;
    if (hasText_ != other.hasText_)
        return false;
    return !hasText_ || text_ == other.text_;
}

void ReportMessage::mergeRects(const ReportMessage& added, int detailLimit) {
    // A single new rectangle is compared with the last one held, not with the whole list, so the
    // result depends on the order in which findings arrive.
    if (added.rects_.size() == 1 && !rects_.empty()) {
        ObjRect& r1 = rects_.back();
        const ObjRect& r2 = added.rects_.front();
        if (rectCount() > detailLimit) {
            // Past the limit the last rectangle grows instead of the list. With a limit of 3,
            // single additions stop at four rectangles, since the count must exceed 3 before this
            // branch is taken.
            r1.unite(r2);
        } else if (r1.TouchesWithin(r2, 5)) {
            r1.unite(r2);
        } else if (r1.OverlapsWithin(r2, 5, 5) &&
                   ((std::fabs(r1.y0 - r2.y0) <= 5 && std::fabs(r1.y1 - r2.y1) <= 5) ||
                    (std::fabs(r1.x0 - r2.x0) <= 5 && std::fabs(r1.x1 - r2.x1) <= 5))) {
            // Overlapping rectangles are joined only when they line up in one direction: vertical
            // extents 100 to 112 and 102 to 114 differ by 2 at both edges, which is within 5.
            r1.unite(r2);
        } else if (!r1.EqualsWithin(r2, 1)) {
            // A rectangle within 1 of the last one is taken as a repeat and dropped; what remains
            // is a separate area.
            rects_.push_back(r2);
        }
        return;
    }
    // Reached when this message has no rectangles yet or the added one has none or several; they
    // are appended without any comparison or limit.
    rects_.insert(rects_.end(), added.rects_.begin(), added.rects_.end());
}

// With five rectangles, n = 2 and skip = 2, rectangles 2 and 3 are written and 2 + 2 < 5 gives
// true; the next call with skip = 4 writes one and gives false. The buffer must hold 4 * n
// doubles.
bool ReportMessage::getRects(double* out, int n, int skip) const {
    int written = 0;
    for (int i = std::max(skip, 0); i < rectCount() && written < n; ++i, ++written) {
        const ObjRect& r = rects_[static_cast<size_t>(i)];
        out[4 * written] = r.x0;
        out[4 * written + 1] = r.y0;
        out[4 * written + 2] = r.x1;
        out[4 * written + 3] = r.y1;
    }
    return std::max(skip, 0) + written < rectCount();
}

CosObj ReportMessage::writeCos(CosDoc doc, int language) {
    CosObj dict = CosNewDict(doc, false, 7);
    pdfDictPut(dict, "S", CosNewInteger(doc, false, severity));
    pdfDictPut(dict, "C", CosNewInteger(doc, false, group));
    pdfDictPut(dict, "I", CosNewInteger(doc, false, check));
    pdfDictPut(dict, "P", CosNewInteger(doc, false, page));
    if (!second_.empty())
        pdfDictPut(
            dict, "A",
            CosNewString(doc, false, second_.data(), static_cast<ASTArraySize>(second_.size())));
    // Converted on the first write and kept, which is why writing is not const. A message read
    // from a document already has its wide text and skips this.
    if (hasText_ && wide_.empty())
        wide_ = narrowToWide(language, text_);
    if (!wide_.empty()) {
        const std::string utf8 = wideToUtf8(wide_);
        pdfDictPut(dict, "T",
                   CosNewString(doc, false, utf8.data(), static_cast<ASTArraySize>(utf8.size())));
    }
    if (!rects_.empty()) {
        CosObj array =
            CosNewArray(doc, rects_.size() > 2, static_cast<ASTArraySize>(4 * rects_.size()));
        ASTArraySize i = 0;
        // Coordinates are stored as whole numbers, so a message read back can differ slightly from
        // the one written: 10.4 returns as 10.
        for (const ObjRect& r : rects_)
            for (double v : {r.x0, r.y0, r.x1, r.y1})
                CosArrayPut(array, i++, CosNewInteger(doc, false, storedCoordinate(v)));
        pdfDictPut(dict, "R", array);
    }
    return dict;
}

bool ReportMessage::readCos(CosObj dict, int language, int pageCount) {
    // Missing entries keep the defaults of a fresh message: severity 0 fails the range test below,
    // while group 0, check 0 and page -1 pass it. The group is tested before it indexes the table
    // of group sizes.
    readInt(dict, "S", severity);
    readInt(dict, "C", group);
    readInt(dict, "I", check);
    readInt(dict, "P", page);
    // Stored findings come from any file: what does not name a severity, group, check and
    // page of this document is no finding of ours.
    if (severity < 1 || severity > 4 || group < 0 || group >= kGroupCount || check < 0 ||
        check >= PreflightProfile::kGroupSizes[group] || page < -1 || page >= pageCount)
        return false;
    CosObj second = pdfDictGet(dict, "A");
    if (CosObjGetType(second) == CosString) {
        ASTArraySize n = 0;
        const char* bytes = CosStringValue(second, &n);
        // The string comes with a length, so it is cut to the limit first and then at the first
        // zero byte.
        second_.assign(bytes, std::min<size_t>(n, kMaxSecondText));
        const size_t nul = second_.find('\0');
        if (nul != std::string::npos)
            second_.resize(nul);
    }
    CosObj textObj = pdfDictGet(dict, "T");
    if (CosObjGetType(textObj) == CosString) {
        ASTArraySize n = 0;
        const char* bytes = CosStringValue(textObj, &n);
        wide_ = utf8ToWide(std::string_view(bytes, n));
        const size_t nul = wide_.find(L'\0');
        if (nul != std::wstring::npos)
            wide_.resize(nul);
        // The narrow text is derived from the wide one after the cut, so both hold the same text,
        // and an empty result counts as no text.
        text_ = wideToNarrow(language, wide_);
        hasText_ = !text_.empty();
    }
    CosObj rects = pdfDictGet(dict, "R");
    if (CosObjGetType(rects) == CosArray) {
        const ASTArraySize n = CosArrayLength(rects);
        // Only complete groups of four are read: an array of 9 numbers gives two rectangles and
        // the ninth number is ignored.
        for (ASTArraySize i = 0; i + 3 < n && rects_.size() < kMaxStoredRects; i += 4) {
            double v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = pdfGetNumber(CosArrayGet(rects, i + static_cast<ASTArraySize>(k)));
            rects_.emplace_back(v[0], v[1], v[2], v[3]);
        }
    }
    return true;
}

// ---- ReportMessageList ----

ReportMessageList::ReportMessageList(int capacity) {
    // This is only a reservation, and the list can grow past it: 0 reserves 10 places, 5000
    // reserves 1024.
    messages_.reserve(static_cast<size_t>(capacity <= 0 ? 10 : std::min(capacity, 1024)));
}

int ReportMessageList::add(const ReportMessage& message, Merge merge, int detailLimit) {
    if (merge == Merge::IntoEqual) {
        // Searched from the end, so the latest equal message takes the rectangles. The counters
        // stay as they are because no message is added.
        for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
            if (it->equals(message)) {
                it->mergeRects(message, detailLimit);
                return 0;
            }
        }
    }
    messages_.push_back(message);
    // Severity 2 has no counter of its own; ReportMessageStore::countSeverity() works it out from
    // the total.
    switch (message.severity) {
    case 4:
        ++errors;
        break;
    case 3:
        ++warnings;
        break;
    case 1:
        ++fixed;
        break;
    default:
        break;
    }
    return message.severity;
}

int ReportMessageList::changeSeverity(int group, int check, int from, int to, int detailLimit) {
    int changed = 0;
    // Counted before anything moves, so that a call without a match leaves the list, its order and
    // pointers into it intact.
    for (const ReportMessage& m : messages_)
        if (m.group == group && m.check == check && m.severity == from)
            ++changed;
    if (changed == 0)
        return 0;
    // The list is rebuilt through add(), which recounts the severities from zero and merges equal
    // messages, including ones that were appended separately before. Pointers obtained earlier
    // from find() or at() no longer hold.
    std::vector<ReportMessage> old = std::move(messages_);
    messages_.clear();
    errors = warnings = fixed = 0;
    for (ReportMessage& m : old) {
        if (m.group == group && m.check == check && m.severity == from)
            m.severity = to;
        add(m, Merge::IntoEqual, detailLimit);
    }
    // Counts the messages before merging: two that change and then merge into an earlier one still
    // give 2.
    return changed;
}

// Gives the first match in list order. The pointer leads into the vector, so a later add() can
// invalidate it.
ReportMessage* ReportMessageList::find(int group, int check) {
    for (ReportMessage& m : messages_)
        if (m.group == group && m.check == check)
            return &m;
    return nullptr;
}

// Messages with 0, 1 and 3 rectangles count as 3 by message and as 1 + 1 + 3 = 5 by rectangle.
int ReportMessageList::countGroupSeverity(int group, int severity, MessageCount count) const {
    const bool countRects = count == MessageCount::Rects;
    int n = 0;
    for (const ReportMessage& m : messages_)
        if (m.group == group && m.severity == severity)
            n += countRects ? std::max(1, m.rectCount()) : 1;
    return n;
}

int ReportMessageList::countGroup(int group, MessageCount count) const {
    const bool countRects = count == MessageCount::Rects;
    int n = 0;
    for (const ReportMessage& m : messages_)
        if (m.group == group)
            n += countRects ? std::max(1, m.rectCount()) : 1;
    return n;
}

CosObj ReportMessageList::writeCos(CosDoc doc, int language) {
    CosObj array =
        CosNewArray(doc, messages_.size() > 9, static_cast<ASTArraySize>(messages_.size()));
    ASTArraySize i = 0;
    for (ReportMessage& m : messages_)
        CosArrayPut(array, i++, m.writeCos(doc, language));
    return array;
}

void ReportMessageList::readCos(CosObj array, int language, int pageCount) {
    if (CosObjGetType(array) != CosArray)
        return;
    const ASTArraySize n = CosArrayLength(array);
    // The reservation is capped because the length comes from the document; longer arrays are
    // still read in full.
    messages_.reserve(messages_.size() + std::min<size_t>(n, 4096));
    for (ASTArraySize i = 0; i < n; ++i) {
        CosObj element = CosArrayGet(array, i);
        if (CosObjGetType(element) != CosDict)
            continue;
        ReportMessage m;
        // Stored entries are kept apart even when equal, and add() restores the counters, which
        // are not stored themselves.
        if (m.readCos(element, language, pageCount))
            add(m, Merge::Never, 0);
    }
}

// ---- ReportMessageStore ----

ReportMessageStore::ReportMessageStore(int pageCount, int language)
    : document_(10), language_(language) {
    // Both vectors get one list per page, so the loops below can index them with a single bound. A
    // negative page count gives an empty store.
    const size_t n = static_cast<size_t>(std::max(pageCount, 0));
    pages_.reserve(n);
    objects_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        pages_.emplace_back(5);
        objects_.emplace_back(10);
    }
}

int ReportMessageStore::countGroupSeverity(int group, int severity, MessageCount count) const {
    int n = document_.countGroupSeverity(group, severity, count);
    for (size_t i = 0; i < pages_.size(); ++i)
        n += pages_[i].countGroupSeverity(group, severity, count) +
             objects_[i].countGroupSeverity(group, severity, count);
    return n;
}

int ReportMessageStore::countGroup(int group, MessageCount count) const {
    int n = document_.countGroup(group, count);
    for (size_t i = 0; i < pages_.size(); ++i)
        n += pages_[i].countGroup(group, count) + objects_[i].countGroup(group, count);
    return n;
}

int ReportMessageStore::countSeverity(int severity) const {
    auto sum = [this](auto field) {
        int n = field(document_);
        for (size_t i = 0; i < pages_.size(); ++i)
            n += field(pages_[i]) + field(objects_[i]);
        return n;
    };
    switch (severity) {
    case 1:
        return sum([](const ReportMessageList& l) { return l.fixed; });
    case 3:
        return sum([](const ReportMessageList& l) { return l.warnings; });
    case 4:
        return sum([](const ReportMessageList& l) { return l.errors; });
    case 2:
        // Whatever is not fixed, a warning or an error: of 10 messages with 1, 2 and 3 of those, 4
        // remain.
        return countMessages() - countSeverity(1) - countSeverity(3) - countSeverity(4);
    default:
        return 0;
    }
}

int ReportMessageStore::countMessages() const {
    int n = document_.count();
    for (size_t i = 0; i < pages_.size(); ++i)
        n += pages_[i].count() + objects_[i].count();
    return n;
}

int compareReportMessages(const ReportMessage& first, const ReportMessage& second) {
    if (first.severity != second.severity)
        return first.severity > second.severity ? -1 : 1;
    if (first.check != second.check)
        return first.check < second.check ? -1 : 1;
    // Length decides before content, so "b" sorts ahead of "aa"; equal lengths also let the byte
    // comparison use one size for both texts.
    const size_t la = first.text().size(), lb = second.text().size();
    if (la != lb)
        return la < lb ? -1 : 1;
    const int c = std::memcmp(first.text().data(), second.text().data(), la);
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (first.page != second.page)
        return first.page < second.page ? -1 : 1;
    return 0;
}

int ReportMessageStore::collectGroup(int group, ReportMessage** out, int maximum) {
    int n = 0;
    auto take = [&](ReportMessageList& list) {
        for (int i = 0; i < list.count() && n < maximum; ++i)
            if (list.at(i).group == group)
                out[n++] = &list.at(i);
    };
    take(document_);
    for (ReportMessageList& l : pages_)
        take(l);
    for (ReportMessageList& l : objects_)
        take(l);
    // The maximum has already been applied while gathering, in the order document, pages, objects,
    // so sorting arranges the chosen messages but does not choose them. Equal ones keep that
    // order.
    if (n > 1)
        std::stable_sort(out, out + n, [](const ReportMessage* a, const ReportMessage* b) {
            return compareReportMessages(*a, *b) < 0;
        });
    return n;
}

int ReportMessageStore::collectForPage(int page, const uint8_t* groups, const uint8_t* severities,
                                       ReportMessage** out, int maximum) {
    if (page < 0 || page >= pageCount())
        return 0;
    int n = 0;
    // With a filter present, a group or severity outside its table is rejected instead of being
    // used as an index.
    auto passes = [&](const ReportMessage& m) {
        return (!groups || (m.group >= 0 && m.group < 7 && groups[m.group])) &&
               (!severities || (m.severity >= 0 && m.severity < 5 && severities[m.severity]));
    };
    for (ReportMessageList* list :
         {&pages_[static_cast<size_t>(page)], &objects_[static_cast<size_t>(page)]})
        for (int i = 0; i < list->count() && n < maximum; ++i)
            if (passes(list->at(i)))
                out[n++] = &list->at(i);
    return n;
}

bool ReportMessageStore::writePage(PDFTool& doc, int i) {
    CosDoc cos = doc.getCosDoc();
    PageHolder page(doc.getPDDoc(), i);
    CosObj pageObj = page.obj();
    ReportMessageList& pageMessages = pages_[static_cast<size_t>(i)];
    ReportMessageList& objectMessages = objects_[static_cast<size_t>(i)];
    CosObj tools = pdfDictGet(pageObj, "KRVS_Tools");
    // A later page without findings loses its old entry, so results of an earlier run do not
    // linger. The first page is always written because it carries the version and language.
    if (i > 0 && pageMessages.empty() && objectMessages.empty()) {
        if (CosObjGetType(tools) == CosDict)
            pdfDictRemove(tools, "Report");
        return true;
    }
    tools = pdfToolsRecordMade(cos, pageObj, {.indirect = true, .sizeHint = 4});
    CosObj report = CosNewDict(cos, false, 5);
    if (i == 0) {
        // The length 9 must match the string. GetReportVersion() reads its leading digits and
        // gives 0 when no version is stored.
        pdfDictPut(report, "Version", CosNewString(cos, false, "21.00.018", 9));
        pdfDictPut(report, "Lang", CosNewInteger(cos, false, language_));
        if (!document_.empty())
            pdfDictPut(report, "DocMsg", document_.writeCos(cos, language_));
    }
    if (!pageMessages.empty())
        pdfDictPut(report, "PMsg", pageMessages.writeCos(cos, language_));
    if (!objectMessages.empty())
        pdfDictPut(report, "OMsg", objectMessages.writeCos(cos, language_));
    // Attached only once it is complete, replacing the earlier report as a whole.
    pdfDictPut(tools, "Report", report);
    return true;
}

bool ReportMessageStore::writeToDocument(PDFTool& doc, const uint8_t* selection) {
    const int n = std::min(pageCount(), doc.numPages());
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        // The first page is written even when not selected, since the document's own messages are
        // stored there. Other unselected pages keep what they have.
        if (i > 0 && selection && !selection[i])
            continue;
        DURING
        writePage(doc, i);
        // A page that fails makes the result false, but the remaining pages are still written.
        HANDLER
        ok = false;
        END_HANDLER
    }
    return ok;
}

// Messages are appended to the lists, so a store that already holds some keeps them beside those
// read. After a failure, what was read up to then also stays.
bool ReportMessageStore::readFromDocument(PDFTool& doc) {
    const int n = std::min(pageCount(), doc.numPages());
    bool failed = false, found = false, olderForm = false;
    for (int i = 0; i < n && !failed && !olderForm; ++i) {
        DURING
        PageHolder page(doc.getPDDoc(), i);
        CosObj tools = pdfDictGet(page.obj(), "KRVS_Tools");
        CosObj report =
            CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "Report") : CosNewNull();
        if (CosObjGetType(report) == CosDict) {
            int lang = 0;
            // Taken before the lists because they are read with it; writePage() stores it on the
            // first page, which is visited first.
            if (readInt(report, "Lang", lang))
                language_ = lang;
            document_.readCos(pdfDictGet(report, "DocMsg"), language_, pageCount());
            auto readLists = [&](const char* oldKey, const char* key,
                                 std::vector<ReportMessageList>& lists) {
                CosObj old = pdfDictGet(report, oldKey);
                if (CosObjGetType(old) == CosArray) {
                    // In this form one record holds an array with an element for each page, so the
                    // page loop ends after it. For 12 pages an array of 11 elements fails, as its
                    // entries could not be matched to pages.
                    olderForm = true;
                    if (static_cast<int>(CosArrayLength(old)) != pageCount()) {
                        failed = true;
                        return;
                    }
                    for (int k = 0; k < pageCount(); ++k)
                        lists[static_cast<size_t>(k)].readCos(
                            CosArrayGet(old, static_cast<ASTArraySize>(k)), language_, pageCount());
                } else {
                    lists[static_cast<size_t>(i)].readCos(pdfDictGet(report, key), language_,
                                                          pageCount());
                }
            };
            readLists("PageMsg", "PMsg", pages_);
            readLists("ObjMsg", "OMsg", objects_);
            found = true;
        }
        HANDLER
        failed = true;
        END_HANDLER
    }
    // A document without any report record also gives false, not an empty success.
    return !failed && found;
}
