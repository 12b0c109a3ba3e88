// Findings as notes on the checked pages: a column of notes at the crop box's top left for
// document and page findings, and notes at the objects' centres for object findings.
#include "tools/report/report_message.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/code_page.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/report/report_text.h"

namespace {

// Indexed by severity, with the same colours as the navigator's marks.
const double kNoteColors[5][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 0}};

} // namespace

// Groups 4, 5 and 6 get a note for each rectangle, the others one for the first. With 12
// rectangles and 5 notes allowed that is 5 or 1; without rectangles it is 0.
int ReportMessageStore::noteCount(const ReportMessage& message, int allowed) const {
    int n = std::min(message.rectCount(), allowed);
    if (n > 1 && message.group != 4 && message.group != 5 && message.group != 6)
        n = 1;
    return n;
}

// Null filters let every group and every severity from 1 to 4 through; severity 0 gets no notes.
// The result turns false at the first note that fails, which also ends all loops.
bool ReportMessageStore::addNotes(PDFTool& doc, int maximum, const uint8_t* groups,
                                  const uint8_t* severities) {
    // One counter serves both the limit and the notes' names, so the names stay unique over all
    // pages added in one call.
    int number = 0;
    bool ok = true;
    auto passes = [&](const ReportMessage& m, int severity) {
        return m.severity == severity &&
               (!groups || (m.group >= 0 && m.group < 7 && groups[m.group]));
    };
    auto place = [&](int page, const ReportMessage& m, const double rect[4]) {
        char name[32];
        std::snprintf(name, sizeof name, "KRVS:Rep%d", ++number);
        // Read as PDFDocEncoding unless it is UTF-16.
        const std::string contents = noteTextOf(m.text());
        const int s = m.severity >= 1 && m.severity <= 4 ? m.severity : 0;
        ok = doc.addNote(page, name, "Korvantis PDF Report", contents.data(),
                         static_cast<int>(contents.size()), kNoteColors[s], rect) &&
             ok;
    };
    const int pages = std::min(pageCount(), doc.numPages());
    // Pages are served in order, so a document with many findings may use up the limit before its
    // later pages.
    for (int p = 0; p < pages && number < maximum && ok; ++p) {
        double crop[4] = {0, 0, 0, 0};
        // Notes go in the page's visible corner: a crop box past the media is cut to it.
        doc.getShownPageBox(p, "CropBox", crop);
        int column = 0;
        std::vector<std::pair<double, double>> placed;
        auto columnNote = [&](const ReportMessage& m) {
            ++column;
            // With a crop box 0 0 612 792 the first note takes 10 762 30 782 and the second 10 732
            // 30 752: squares of 20 points, 10 apart.
            const double rect[4] = {crop[0] + 10, crop[3] - 30.0 * column, crop[0] + 30,
                                    crop[3] - 30.0 * column + 20};
            place(p, m, rect);
        };
        // The gravest findings come first, so on the page where the limit is reached the lesser
        // ones are left out.
        for (int severity = 4; severity >= 1 && number < maximum && ok; --severity) {
            if (severities && !severities[severity])
                continue;
            // Document findings belong to no page and are put on the first.
            if (p == 0)
                for (int i = 0; i < document_.count() && number < maximum && ok; ++i)
                    if (passes(document_.at(i), severity))
                        columnNote(document_.at(i));
            ReportMessageList& pageMessages = pages_[static_cast<size_t>(p)];
            for (int i = 0; i < pageMessages.count() && number < maximum && ok; ++i)
                if (passes(pageMessages.at(i), severity))
                    columnNote(pageMessages.at(i));
            ReportMessageList& objectMessages = objects_[static_cast<size_t>(p)];
            for (int i = 0; i < objectMessages.count() && number < maximum && ok; ++i) {
                const ReportMessage& m = objectMessages.at(i);
                if (!passes(m, severity))
                    continue;
                // Without a rectangle there is no centre to use, so the finding joins the column.
                if (m.rectCount() == 0) {
                    columnNote(m);
                    continue;
                }
                const int n = noteCount(m, maximum - number);
                for (int r = 0; r < n && number < maximum && ok; ++r) {
                    const ObjRect& box = m.rects()[static_cast<size_t>(r)];
                    double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
                    // A centre within 2.5 points of an earlier one in both directions is moved
                    // right and down: with a note at 100,100, one at 101,99 goes to 106,94, so
                    // both can be seen.
                    for (const auto& corner : placed) {
                        if (std::fabs(corner.first - cx) <= 2.5 &&
                            std::fabs(corner.second - cy) <= 2.5) {
                            cx += 5;
                            cy -= 5;
                            break;
                        }
                    }
                    placed.emplace_back(cx, cy);
                    // The centre becomes the upper left corner of the note, which extends right
                    // and down from it.
                    const double rect[4] = {cx, cy - 20, cx + 20, cy};
                    place(p, m, rect);
                }
            }
        }
    }
    return ok;
}
