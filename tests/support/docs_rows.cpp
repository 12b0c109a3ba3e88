#include "support/docs_rows.h"

#include <wx/splitter.h>
#include <wx/string.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <typeinfo>

#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/docs_view.h"
#include "toolui/go_node.h"
#include "view/gev_shapes.h"
#include "view/qvx_properties.h"

namespace fptest {

namespace {

// The selection's colour behind a selected row's text (GONode::Draw).
constexpr const char* kSelection = "79,141,203";

void collectViews(wxWindow* w, std::vector<DocsView*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (auto* docs = dynamic_cast<DocsView*>(c))
            out.push_back(docs);
        collectViews(c, out);
    }
}

// The shown nodes in the order they are drawn: the roots, each expanded node's children.
void shownNodes(GONode* n, std::vector<GONode*>& out) {
    for (; n; n = n->NextSibling()) {
        out.push_back(n);
        if (n->expanded)
            shownNodes(n->FirstChild(), out);
    }
}

} // namespace

std::vector<DocsRowInk> docsRowsInk(wxTopLevelWindow* top, const std::string& png) {
    std::vector<DocsRowInk> rows;
    const WindowImage image = drawWindow(top);
    if (image.width == 0 || !image.writePng(png))
        return rows;
    std::vector<DocsView*> views;
    collectViews(top, views);
    std::vector<std::string> boxes;
    for (size_t v = 0; v < views.size(); ++v) {
        DocsView* docs = views[v];
        const WindowRect client = clientRectInTopLevel(docs);
        // The view's own background, where its rows leave its left margin free.
        const uint32_t back = image.at(std::min(client.x + 2, image.width - 1),
                                       std::min(client.y + 2, image.height - 1));
        const std::string background = std::to_string(back >> 16 & 0xFF) + "," +
                                       std::to_string(back >> 8 & 0xFF) + "," +
                                       std::to_string(back & 0xFF);
        std::vector<GONode*> nodes;
        shownNodes(docs->Root(), nodes);
        for (GONode* n : nodes) {
            if (!n->Label() || n->Kind() == L"PageNode" || n->Kind() == L"PageNodePart")
                continue;
            GEVRect text = n->Label()->GetBounds();
            text.x += n->Position().x;
            text.y += n->Position().y;
            GEVRect device;
            docs->get_DC().PageToDeviceRect(text, device);
            DocsRowInk row;
            row.view = std::string(typeid(*docs).name()) + " #" + std::to_string(v);
            row.text = wxString(n->Label()->Text()).utf8_string();
            row.fontPixels = n->Style().size * docs->get_DC().get_Zoom();
            row.measured = {client.x + int(std::lround(device.x)),
                            client.y + int(std::lround(device.y)),
                            int(std::lround(device.width)), int(std::lround(device.height))};
            row.viewRight = client.x + client.width;
            // Rows wholly inside the view's height; their ink from a little before the text
            // (and above and below it, for accents and descenders) to the view's edge. A
            // selected row's text stands on the selection, which reaches past the text by the
            // node's margin: there the box ends a pixel inside the selection.
            const int reach = int(std::ceil(0.4 * device.height)) + 1;
            if (row.measured.y - reach < client.y ||
                row.measured.y + row.measured.height + reach > client.y + client.height)
                continue;
            const double margin = docs->get_DC().PageToDeviceLenX(n->HighlightMargin());
            const int right =
                n->selected ? std::min(row.viewRight, int(std::floor(device.x + device.width +
                                                                     margin)) + client.x - 1)
                            : row.viewRight;
            const int left = n->selected
                                 ? client.x + int(std::ceil(device.x - margin)) + 1
                                 : row.measured.x - 4;
            boxes.push_back(std::to_string(left) + "," + std::to_string(row.measured.y - reach) +
                            "," + std::to_string(right) + "," +
                            std::to_string(row.measured.y + row.measured.height + reach) + ":" +
                            (n->selected ? kSelection : background));
            rows.push_back(row);
        }
    }
    if (rows.empty())
        return rows;
    std::vector<std::string> argv = {python3(),
                                     (sourceDir() / "tests/support/text_ink.py").string(), png};
    argv.insert(argv.end(), boxes.begin(), boxes.end());
    const RunResult r = runProgram(argv);
    std::istringstream lines(r.out);
    std::string line;
    size_t i = 0;
    while (std::getline(lines, line) && i < rows.size()) {
        int a = -1, b = -1;
        if (std::sscanf(line.c_str(), "%d %d", &a, &b) == 2) {
            rows[i].inkLeft = a;
            rows[i].inkRight = b;
        }
        ++i;
    }
    if (r.exitCode != 0 || i != rows.size()) {
        std::fprintf(stderr, "text_ink.py: %s\n", r.out.c_str());
        rows.clear();
    }
    return rows;
}

std::string cutDocsRows(const std::vector<DocsRowInk>& rows) {
    std::string out;
    for (const DocsRowInk& r : rows) {
        const int end = r.measured.x + r.measured.width;
        // A glyph's side bearing leaves about a tenth of the size before the measured end.
        const double bearing = 0.1 * r.fontPixels + 1;
        std::string why;
        if (end > r.viewRight)
            why += " measured to " + std::to_string(end) + " past the view's edge";
        if (r.inkRight < 0)
            why += " shows no ink";
        else if (r.inkRight >= r.viewRight)
            why += " has ink at the view's edge";
        else if (r.inkRight < end - bearing)
            why += " ends at " + std::to_string(r.inkRight) + ", short of " + std::to_string(end);
        if (!why.empty())
            out += "\"" + r.text + "\" in " + r.view + why + " (view ends at " +
                   std::to_string(r.viewRight) + "); ";
    }
    return out;
}

std::string docsRowsFault(wxTopLevelWindow* top, const std::string& stem, bool german,
                          int folders) {
    const char* dpi = std::getenv("FP_TEST_DPI");
    const std::vector<DocsRowInk> rows =
        docsRowsInk(top, windowImageFile(stem + (german ? "DEU_" : "ENU_") + (dpi ? dpi : "96")));
    const std::string folder =
        wxString(QVXProperties::Instance().GetString("IDS_DLG_OPENDOCS")).utf8_string();
    const auto shown = std::count_if(rows.begin(), rows.end(),
                                     [&](const DocsRowInk& r) { return r.text == folder; });
    std::string out;
    if (shown != folders)
        out = std::to_string(shown) + " rows \"" + folder + "\", not " + std::to_string(folders) +
              "; ";
    return out + cutDocsRows(rows);
}

int thumbnailsGap(const WindowImage& image, DocsView* docs) {
    const WindowRect client = clientRectInTopLevel(docs);
    const int x0 = std::max(0, client.x), x1 = std::min(image.width, client.x + client.width);
    // The pages' paper: white, where the toolkit's shading of the view's edges is grey.
    auto paper = [](uint32_t p) {
        return (p >> 16 & 0xFF) >= 250 && (p >> 8 & 0xFF) >= 250 && (p & 0xFF) >= 250;
    };
    // Only the bands of the thumbnails' rows are read: a document's row may reach farther.
    std::vector<GONode*> nodes;
    shownNodes(docs->Root(), nodes);
    int right = -1;
    for (GONode* n : nodes) {
        if (n->Kind() != L"PageNode")
            continue;
        GEVRect bounds, device;
        n->UniteBounds(bounds);
        docs->get_DC().PageToDeviceRect(bounds, device);
        const int y0 = std::max({0, client.y, client.y + int(std::ceil(device.y))});
        const int y1 = std::min({image.height, client.y + client.height,
                                 client.y + int(std::floor(device.y + device.height))});
        // (Two columns in from the edge: the view's border is drawn there.)
        for (int y = y0; y < y1; ++y)
            for (int x = x1 - 3; x > std::max(x0, right); --x)
                if (paper(image.at(x, y))) {
                    right = x;
                    break;
                }
    }
    return right < 0 ? -1 : x1 - 1 - right;
}

bool showFirstDocumentsPages(wxTopLevelWindow* top, DocsView* docs) {
    std::vector<GONode*> nodes;
    shownNodes(docs->Root(), nodes);
    GONode* doc = nullptr;
    for (GONode* n : nodes)
        if (n->Kind() == L"PageNode")
            return waitForWindows([&] { return thumbnailsGap(drawWindow(top), docs) >= 0; });
        else if (!doc && n->Kind() == L"DocNode")
            doc = n;
    if (!doc)
        return false;
    doc->ToggleExpanded(docs->Context());
    docs->OnNodeToggled(doc);
    return waitForWindows([&] {
        docs->RedrawAll();
        return thumbnailsGap(drawWindow(top), docs) >= 0;
    });
}

std::string sashMoveThumbnailsFault(wxTopLevelWindow* top, wxSplitterWindow* splitter,
                                    DocsView* docs, int by, const std::string& png) {
    pumpWindows();
    const WindowImage first = drawWindow(top);
    std::string stem = png;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0)
        stem.resize(stem.size() - 4);
    first.writePng(stem + "_before.png");
    const int before = thumbnailsGap(first, docs);
    const int width = docs->GetClientSize().x;
    if (before <= 2)
        return "before the move the thumbnails end " + std::to_string(before) +
               " px short of the view's edge";
    // What a vertical scroll bar coming or going changes: the rule leaves room for one beside
    // a narrow tree's pages (a fifth of an inch).
    const char* dpi = std::getenv("FP_TEST_DPI");
    const int room = int(std::ceil(0.2 * (dpi ? std::atoi(dpi) : 96)));
    const int at = splitter->GetSashPosition() + by;
    splitter->SetSashPosition(at);
    wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, splitter);
    moved.SetSashPosition(at);
    moved.SetEventObject(splitter);
    splitter->GetEventHandler()->ProcessEvent(moved);
    int after = -1, now = width;
    WindowImage image;
    // Fitted to the new width: as far short of the edge as before. At their largest (a quarter
    // of a page wide in points) they keep their size: their end stays where it was.
    auto fits = [&] {
        return after > 2 && (std::abs(after - before) <= room ||
                             std::abs((now - after) - (width - before)) <= 2);
    };
    waitForWindows([&] {
        docs->RedrawAll();
        image = drawWindow(top);
        after = thumbnailsGap(image, docs);
        now = docs->GetClientSize().x;
        return now != width && fits();
    });
    image.writePng(png);
    if (now == width)
        return "the view kept its width " + std::to_string(width);
    if (!fits())
        return "the thumbnails end " + std::to_string(after) + " px short of the view's edge (" +
               std::to_string(before) + " before), the view " + std::to_string(width) + " -> " +
               std::to_string(now) + " px wide";
    return "";
}

} // namespace fptest
