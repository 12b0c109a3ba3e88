// The findings of a preflight run: one ReportMessage per finding (severity, group, check, page,
// text and the rectangles of the objects concerned), ReportMessageList with its counters, and
// ReportMessageStore holding the document's list and, per page, a page list and an object list.
// The store is written into the checked document's pages under "KRVS_Tools"/"Report" and read
// back from there, so the findings travel with the document.
//
// Texts: the narrow text is report text (UTF-8, tools/report/report_text.h); the wide text is made
// from it when the message is stored ("T", UTF-8). Rectangles are x0 y0 x1 y1 in page space,
// normalised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "fpsdk/calls.h"

class PDFTool;

class ReportMessage {
public:
    static constexpr size_t kMaxSecondText = 63;
    // Rectangles read from a document beyond this many are dropped.
    static constexpr size_t kMaxStoredRects = 4096;

    ReportMessage() = default;

    // rect: x1 y1 x2 y2 in any order, or null; an empty text leaves the message without text.
    void set(int severity, int group, int check, const char* text, const char* second,
             const double* rect, int page);
    void set(int severity, int group, int check, const char* text, const double* rect, int page) {
        set(severity, group, check, text, "", rect, page);
    }
    void copy(const ReportMessage& other) { *this = other; }

    bool equals(const ReportMessage& other) const;
    void mergeRects(const ReportMessage& added, int detailLimit);
    int rectCount() const { return static_cast<int>(rects_.size()); }
    // Rectangles skip .. skip + n - 1 into out (four doubles each); true when more follow.
    bool getRects(double* out, int n, int skip) const;
    const std::vector<ObjRect>& rects() const { return rects_; }

    bool hasText() const { return hasText_; }
    const std::string& text() const { return text_; }
    const std::string& secondText() const { return second_; }
    const std::wstring& wideText() const { return wide_; }

    // The stored form (in the caller's host exception frame).
    CosObj writeCos(CosDoc doc, int language);
    // false when the dictionary's S, C, I or P lie outside their tables (the message is dropped).
    bool readCos(CosObj dict, int language, int pageCount);

    int severity = 0;
    int group = 0;
    int check = 0;
    int page = -1;

private:
    std::string text_;
    std::string second_;
    bool hasText_ = false;
    std::wstring wide_;
    std::vector<ObjRect> rects_;
};

// What a count of messages counts: each message once, or each of its rectangles (at least one).
enum class MessageCount : bool { Messages, Rects };

class ReportMessageList {
public:
    explicit ReportMessageList(int capacity = 10);

    // The severity of the appended copy, or 0 when merged into an equal earlier message.
    // Whether a message equal to an earlier one is merged into it (its areas up to the limit)
    // or appended as its own.
    enum class Merge : bool { Never, IntoEqual };
    int add(const ReportMessage& message, Merge merge, int detailLimit);
    ReportMessage* find(int group, int check);
    // Messages of the check with severity `from` take severity `to`; those that then equal an
    // earlier one merge into it. Returns the number changed.
    int changeSeverity(int group, int check, int from, int to, int detailLimit);
    int countGroupSeverity(int group, int severity, MessageCount count) const;
    int countGroup(int group, MessageCount count) const;
    int count() const { return static_cast<int>(messages_.size()); }
    ReportMessage& at(int i) { return messages_[static_cast<size_t>(i)]; }
    const ReportMessage& at(int i) const { return messages_[static_cast<size_t>(i)]; }
    bool empty() const { return messages_.empty(); }

    // The stored array: direct for up to 9 messages, indirect beyond.
    CosObj writeCos(CosDoc doc, int language);
    void readCos(CosObj array, int language, int pageCount);

    int errors = 0;
    int warnings = 0;
    int fixed = 0;

private:
    std::vector<ReportMessage> messages_;
};

// Filters: one byte per group (7) and per severity (5); non-zero lets messages through; null
// lets everything through.
class ReportMessageStore {
public:
    ReportMessageStore(int pageCount, int language);

    ReportMessageList& documentList() { return document_; }
    ReportMessageList& pageList(int page) { return pages_[static_cast<size_t>(page)]; }
    ReportMessageList& objectList(int page) { return objects_[static_cast<size_t>(page)]; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int language() const { return language_; }

    int countGroupSeverity(int group, int severity, MessageCount count) const;
    int countGroup(int group, MessageCount count) const;
    int countGroupMessages(int group) const { return countGroup(group, MessageCount::Messages); }
    int countSeverity(int severity) const;
    int countMessages() const;

    // Pointers into the store; collectGroup sorts them (compareReportMessages).
    int collectGroup(int group, ReportMessage** out, int maximum);
    int collectForPage(int page, const uint8_t* groups, const uint8_t* severities,
                       ReportMessage** out, int maximum);

    // selection: a byte per page (non-zero: checked) or null for all pages.
    bool writeToDocument(PDFTool& doc, const uint8_t* selection);
    bool readFromDocument(PDFTool& doc);

    // Notes on the checked pages ("KRVS:Rep" and a running number), at most `maximum`.
    bool addNotes(PDFTool& doc, int maximum, const uint8_t* groups, const uint8_t* severities);
    int noteCount(const ReportMessage& message, int allowed) const;

private:
    bool writePage(PDFTool& doc, int page);

    ReportMessageList document_;
    std::vector<ReportMessageList> pages_;
    std::vector<ReportMessageList> objects_;
    int language_;
};

// Severity descending, then check, text length and text bytes ascending, then page.
int compareReportMessages(const ReportMessage& first, const ReportMessage& second);
