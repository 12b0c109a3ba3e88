#include "support/docs_rows.h"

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

} // namespace fptest
