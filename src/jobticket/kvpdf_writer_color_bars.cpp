// Colour bars (control strips) and colour pickers: per sheet surface a page of patches in the
// surface's own colours, shared by every surface whose patches come out the same (one content
// key per page).
#include <algorithm>
#include <cctype>
#include <string>

#include "base/text_convert.h"
#include "infra/dbg_client.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvpdf_writer.h"
#include "jobticket/mark_sheet_walk.h"

namespace {

// 5 mm x 8 mm; the top 8.6 points of a patch are left to its labels.
const double kCbPatch[4] = {0, 0, 14.173228346456694, 22.677165354330707};
// The painted part of a patch ends at 22.68 - 8.6 = 14.08 points, so the label lines at 15.4 and
// 18.4 stand clear above it. A change here has to be checked against those two offsets.
constexpr double kCbLabelBand = 8.6;
constexpr double kCbLabelSize = 2.83;
constexpr double kCbPickerHeight = 14.173228346456694;
constexpr const wchar_t* kCbEmptyKey = L"EMPTYPAGE";

// Index 0 to 3 means the same ink in this table, in the two after it and in the has and due arrays
// further down, so their order has to stay in step.
const wchar_t* const kCbProcess[4] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
const char* const kCbLetters[4] = {"C", "M", "Y", "K"};
const double kCbProcessValues[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
// A spot's label comes from its place in the job spot list, taken modulo 20: place 4 gives S1, and
// place 20 starts again at X. The picker compares its field texts with these same labels.
const char* const kCbSpotLabels[20] = {"X",  "Z",  "V",   "U",   "S1",  "S2",  "S3",
                                       "S4", "S5", "S6",  "S7",  "S8",  "S9",  "S10",
                                       "S11", "S12", "S13", "S14", "S15", "S16"};

int cbProcessIndex(const std::wstring& name) {
    for (int k = 0; k < 4; ++k)
        if (name == kCbProcess[k])
            return k;
    return -1;
}

// A colour's position in the job spot list; one missing from it takes the next position
// after the list.
std::size_t cbSpotPosition(const std::vector<ImpoColorant>& spots, const std::wstring& name) {
    for (std::size_t k = 0; k < spots.size(); ++k)
        if (spots[k].name == name)
            return k;
    return spots.size();
}

// Sorting the spots of the whole job gives a spot the same place, and so the same label and key
// number, on whichever surface it appears.
std::vector<ImpoColorant> cbJobSpots(const std::vector<ImpoColorant>& colours) {
    std::vector<ImpoColorant> spots;
    for (const ImpoColorant& c : colours)
        if (cbProcessIndex(c.name) < 0)
            spots.push_back(c);
    KvPDFTool::sortUsedColors(spots);
    return spots;
}

// Fills in for an empty colour list. The colour values stay at their defaults because a process
// patch uses the name alone and takes its values from kCbProcessValues.
std::vector<ImpoColorant> cbVirtualProcessColours() {
    std::vector<ImpoColorant> list(4);
    for (int k = 0; k < 4; ++k) {
        list[k].name = kCbProcess[k];
        list[k].alias = L"virtual Color";
        list[k].componentCount = 4;
    }
    KvPDFTool::sortUsedColors(list);
    return list;
}

// One patch: where, in which colour, how strong, and its two labels.
struct CbPatch {
    double x = 0;
    double y = 0;
    std::string ink;
    int count = 4;
    double values[8] = {};
    double tint = 1;
    std::string letter;
    std::string tintText;
};

CbPatch cbProcessPatch(int k, double x, double tint, const char* tintText) {
    CbPatch p;
    p.x = x;
    p.ink = wideToUtf8(kCbProcess[k]);
    std::copy(kCbProcessValues[k], kCbProcessValues[k] + 4, p.values);
    p.tint = tint;
    p.letter = kCbLetters[k];
    p.tintText = tintText;
    return p;
}

CbPatch cbSpotPatch(const ImpoColorant& c, std::size_t position, double x, double tint,
                    const char* tintText) {
    CbPatch p;
    p.x = x;
    p.ink = wideToUtf8(c.name);
    // The clamp keeps the count within the eight slots of values. The copy takes eight values
    // regardless, so slots past the count are filled but not counted.
    p.count = std::clamp(c.componentCount, 0, 8);
    std::copy(c.colorValues, c.colorValues + 8, p.values);
    p.tint = tint;
    p.letter = kCbSpotLabels[position % 20];
    p.tintText = tintText;
    return p;
}

int cbNewPageAfterLast(KvPDFTool& tool, const double box[4]) {
    return tool.createPage(box, tool.numPages() - 1);
}

// The page of a key: the stored one, else a new page drawn by draw and stored (unless the key
// is empty).
template <typename Draw>
void cbPageForKey(std::map<std::wstring, int32_t>& pages, const std::wstring& key,
                  KvPDFTool& tool, const double box[4], int32_t& page, Draw draw) {
    // On a hit nothing is drawn, and the box of the page made first stays in force for later
    // surfaces. An empty key is not stored, so a surface that yields one gets a page of its own.
    // Both paths set page, which lets callers assign it right after.
    const auto found = pages.find(key);
    if (found != pages.end()) {
        page = found->second;
        return;
    }
    page = cbNewPageAfterLast(tool, box);
    draw(page);
    if (!key.empty())
        pages[key] = page;
}

// The mark kinds whose objects show a mark page of their own per surface.
constexpr int32_t kControlStripKind = 5;
constexpr int32_t kColorPickerKind = 7;

// Which of a surface's active objects of one mark kind take a page: the first only, every one
// but the first (the back's marks that back on front laid on the front), or every one.
enum class MarksTaking { kFirst, kAllButFirst, kEvery };

// Objects that are inactive or of another kind are passed over and do not count as the first. With
// three matching objects A, B and C, kFirst sets A, kAllButFirst sets B and C, and kEvery sets the
// three.
void cbAssign(ImpoSurfaceRec& surface, int32_t markKind, int32_t page, MarksTaking taking) {
    const bool firstOnly = taking == MarksTaking::kFirst;
    const bool skipFirst = taking == MarksTaking::kAllButFirst;
    bool first = true;
    for (PlacedObjectRec& o : surface.vPlacedObjects) {
        if (!o.active || o.Details.markKind != markKind)
            continue;
        if (!(skipFirst && first)) {
            o.Details.pageInFile = o.Details.secondPage = page;
            if (firstOnly)
                return;
        }
        first = false;
    }
}

} // namespace

// Builds the patches and the key side by side, then draws only if no page is stored under that
// key. A patch that leaves no trace in the key would let differing surfaces share a page. Patch
// size and strip type are not in the key, as they stay the same through one mark document.
void KvPDF_Writer::CreateVariableSurfaceColorBar(const std::vector<ImpoColorant>& jobSpots,
                                                 const ImpoSurfaceRec& surface, KvPDFTool* tool,
                                                 int32_t& page, const double patch[4],
                                                 const ColorBarParams& strip) {
    DBG_TRACE_SCOPE("KvPDF_Writer::CreateVariableSurfaceColorBar");
    const std::vector<ImpoColorant>& list = surface.vColorants;
    bool has[4] = {false, false, false, false};
    std::vector<const ImpoColorant*> spots;
    for (const ImpoColorant& c : list) {
        const int k = cbProcessIndex(c.name);
        if (k >= 0)
            has[k] = true;
        else
            spots.push_back(&c);
    }
    const std::size_t n = spots.size();
    const bool several = list.size() > 1;
    const bool blackOnly = list.size() == 1 && list[0].name == L"Black";
    // A strip without a type is a plain bar, whatever its document is named.
    const bool density =
        !strip.name.empty() && strip.Bar.name == L"ZUD_DensityStrip" && !blackOnly;
    const double* area = surface.printableArea;
    // The strip runs along the height of the printable area when rotation is 1, else along its
    // width.
    const double L = strip.rotation == 1 ? area[3] - area[1] : area[2] - area[0];
    const double W = patch[2] - patch[0];
    const double H = patch[3] - patch[1];
    // With several colours, an absent process ink still takes up room. Cyan, Black and one spot
    // give 3 + 2 = 5 patch widths: columns 0 to 3 for the process inks and column 4 for the spot.
    const int missing = !has[0] + !has[1] + !has[2] + !has[3];
    const double c = static_cast<double>(list.size()) + (several ? missing : 0);
    const double box[4] = {0, 0, density || blackOnly ? L : c * W, H};

    if (list.empty()) {
        cbPageForKey(markPageMap_, kCbEmptyKey, *tool, box, page, [](int32_t) {});
        return;
    }

    // The rows of patches and the key that names what they show.
    std::wstring key;
    std::vector<CbPatch> patches;
    // State carried from row to row: Q is the left edge of the next row (for black alone, of the
    // next patch), U the row's number of patches, 7 and 6 by turns, f the next solid spot and g
    // the next 80 percent spot.
    double Q = 0;
    int U = 7;
    int r = 0;
    std::size_t f = 0, g = 0;
    bool spotMode = false;
    bool due[4] = {true, false, false, false};
    int p = 0;
    const bool anyProcess = has[0] || has[1] || has[2] || has[3];
    // W > 0 keeps the loop finite, since Q grows by multiples of W until it reaches L. Without
    // repeat the body runs once.
    const bool repeat = !strip.name.empty() && (density || blackOnly) && W > 0;
    auto switchRowWidth = [&] { U = U == 7 ? 6 : 7; };
    do {
        if (blackOnly) {
            // p steps from -1 to -10 and starts over, giving codes 97 to 106 for 10 to 100
            // percent. The first row reads 10, 20, 30, 100, 40, 50, 60 and the second 70, 80, 90,
            // 100, 100, 10.
            p = p == -10 ? -1 : p - 1;
            int code;
            // The fourth patch of a row is solid, and p takes back its step so that the tints go
            // on where they stopped: 30, then 100, then 40.
            if (r == 3) {
                p = p + 1;
                code = 106;
            } else {
                code = 96 - p;
                if (r + 1 == U) {
                    r = -1;
                    switchRowWidth();
                }
            }
            patches.push_back(cbProcessPatch(3, Q, (code - 96) / 10.0,
                                             std::to_string(code * 10 - 960).c_str()));
            key += std::to_wstring(code);
            Q += W;
        } else {
            // A process ink keeps its own column even when others are absent, and with several
            // colours the gap goes into the key as 0. Cyan, Black and the job's first spot begin
            // the key with 10045.
            for (int k = 0; k < 4; ++k) {
                if (has[k]) {
                    patches.push_back(cbProcessPatch(k, Q + k * W, 1, "100"));
                    key += std::to_wstring(k + 1);
                } else if (several) {
                    key += L"0";
                }
            }
            int i = 4;
            // Solid spots fill the row from column 4: three places in a row of seven, two in a row
            // of six. f goes on where the last row ended, so five spots appear as 0, 1, 2 and then
            // 3, 4.
            for (std::size_t drawn = 0; drawn < n && i < U; ++drawn) {
                const std::size_t k = cbSpotPosition(jobSpots, spots[f]->name);
                patches.push_back(cbSpotPatch(*spots[f], k, Q + i * W, 1, "100"));
                key += std::to_wstring(k + 5);
                ++i;
                f = (f + 1) % n;
            }
            while (i < U) {
                // Without process inks the turn goes to the spots at once. The colour list is not
                // empty here, so there is then at least one spot and the modulo by n is defined.
                if (!anyProcess)
                    spotMode = true;
                if (!spotMode) {
                    const int before = i;
                    for (int k = 0; k < 4 && i < U; ++k) {
                        // An ink whose predecessor in the cycle is absent may go without being
                        // due, because nothing would hand it the turn. With the four process inks
                        // alone, the rows end in C M Y, then K C, then M Y K.
                        const int previous = (k + 3) % 4;
                        if (!has[k] || !(due[k] || !has[previous]))
                            continue;
                        patches.push_back(cbProcessPatch(k, Q + i * W, 0.8, "80"));
                        due[k] = false;
                        due[(k + 1) % 4] = true;
                        key += std::to_wstring(k);
                        ++i;
                        if (k == 3 && n > 0)
                            spotMode = true;
                    }
                    if (i == before)
                        break; // nothing is due: the row ends
                } else {
                    // The end of a row may cut the run of spots; spotMode and g survive it, and
                    // the turn returns to the process inks once g is back at 0.
                    const std::size_t k = cbSpotPosition(jobSpots, spots[g]->name);
                    patches.push_back(cbSpotPatch(*spots[g], k, Q + i * W, 0.8, "80"));
                    key += std::to_wstring(k + 4);
                    ++i;
                    g = (g + 1) % n;
                    if (g == 0)
                        spotMode = false;
                }
            }
            // Q has to move before the width is switched, since it advances by the width of the
            // row just built.
            Q += U * W;
            switchRowWidth();
        }
        ++r;
    } while (repeat && Q < L);

    cbPageForKey(markPageMap_, key, *tool, box, page, [&](int32_t at) {
        // The matrix shifts the rectangle, whereas a label carries pt.x in its own x coordinate.
        const double rect[4] = {patch[0], patch[1], patch[2], patch[3] - kCbLabelBand};
        for (const CbPatch& pt : patches) {
            const double matrix[6] = {1, 0, 0, 1, pt.x, 0};
            tool->addRectToContents(at, pt.ink.c_str(), pt.count, pt.values, rect, matrix, pt.tint);
            const double lines[2] = {patch[1] + 15.4, patch[1] + 18.4};
            const std::string* texts[2] = {&pt.letter, &pt.tintText};
            for (int t = 0; t < 2; ++t) {
                const double w =
                    KvPDFTool::getTextWidth("Helvetica", 1, kCbLabelSize, texts[t]->c_str());
                const double x = patch[0] + pt.x + (W - w) / 2;
                tool->addTextToContents(at, pt.ink.c_str(), pt.count, pt.values, "Helvetica", 1,
                                        &kCbLabelSize, texts[t]->c_str(), &x, &lines[t], &pt.tint);
            }
        }
    });
}

// Fields are stacked upwards from the bottom of the page, as wide as the printable area and
// without labels. A field may hold a process letter or a spot label; one that matches neither
// leaves its row blank.
void KvPDF_Writer::CreateVariableSurfaceColorPicker(const std::vector<ImpoColorant>& colours,
                                                    const ImpoSurfaceRec& surface, KvPDFTool* tool,
                                                    int32_t& page,
                                                    const ColorPickerStripParams& picker) {
    DBG_TRACE_SCOPE("KvPDF_Writer::CreateVariableSurfaceColorPicker");
    const std::vector<ImpoColorant> jobSpots = cbJobSpots(colours);
    struct Candidate {
        const ImpoColorant* colour;
        std::string label;
    };
    std::vector<Candidate> candidates;
    std::size_t surfaceSpots = 0;
    for (const ImpoColorant& c : surface.vColorants) {
        if (cbProcessIndex(c.name) >= 0)
            continue;
        ++surfaceSpots;
        // Labels follow the job's spot list, not the order on the surface, and a field can reach
        // the surface's first three spots.
        if (candidates.size() < 3)
            candidates.push_back({&c, kCbSpotLabels[cbSpotPosition(jobSpots, c.name) % 20]});
    }
    const double X = surface.printableArea[2] - surface.printableArea[0];
    int m = 0;
    // A dash removes its field, while an empty text keeps a blank row. The fields C, -, K, X give
    // m = 3 and a height of 42.52; K then sits in row 1, at 14.17.
    for (const std::wstring& t : picker.fieldTexts)
        m += t != L"-";
    const double box[4] = {0, 0, X, m * kCbPickerHeight};
    if (surface.vColorants.empty()) {
        cbPageForKey(markPageMap_, kCbEmptyKey, *tool, box, page, [](int32_t) {});
        return;
    }
    std::wstring key;
    std::vector<CbPatch> patches;
    int dashes = 0;
    std::size_t spotPatches = 0;
    for (int index = 0; index < 4; ++index) {
        const std::wstring& t = picker.fieldTexts[index];
        if (t == L"-") {
            ++dashes;
            continue;
        }
        const double y = (index - dashes) * kCbPickerHeight;
        std::string T = wideToUtf8(t);
        // Upper-casing lets c stand for C. The cast to unsigned char is needed because toupper
        // must not be given a negative char.
        for (char& ch : T)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const int k = T == "C" ? 0 : T == "M" ? 1 : T == "Y" ? 2 : T == "K" ? 3 : -1;
        if (k >= 0) {
            CbPatch p = cbProcessPatch(k, 0, 1, "");
            p.y = y;
            patches.push_back(p);
            // A field that yields no patch adds nothing to the key. If none yields one, the key is
            // empty and the blank page is not shared.
            key += t;
        } else if (!t.empty() && spotPatches < surfaceSpots) {
            for (const Candidate& c : candidates)
                if (c.label == T) {
                    CbPatch p = cbSpotPatch(*c.colour, 0, 0, 1, "");
                    p.y = y;
                    patches.push_back(p);
                    key += c.colour->name;
                    ++spotPatches;
                    break;
                }
        }
    }
    cbPageForKey(markPageMap_, key, *tool, box, page, [&](int32_t at) {
        const double rect[4] = {0, 0, X, kCbPickerHeight};
        for (const CbPatch& p : patches) {
            const double matrix[6] = {1, 0, 0, 1, 0, p.y};
            tool->addRectToContents(at, p.ink.c_str(), p.count, p.values, rect, matrix, 1.0);
        }
    });
}

bool KvPDF_Writer::CreateVariableColorBar(ImpoFileRef* record, ImpoOutputRec& output,
                                          const ColorBarParams& strip, BackSide backSide,
                                          const JobDataRec& job) {
    constexpr const char* kName = "KvPDF_Writer::CreateVariableColorBar";
    const bool backOnFront = backSide == BackSide::OnFront;
    DBG_TRACE_SCOPE(kName);
    const std::vector<ImpoColorant> jobSpots = cbJobSpots(output.vColorants);
    // When the colorant control check returns false, the list gets the plain sort instead. Its
    // order decides the sequence of the spots in the bar and in the key.
    auto order = [&](std::vector<ImpoColorant>& list) {
        if (!checkColorantControlAndUpdateSurfaceUsedColors(
                job.Renderer.ColorantControl, job.Renderer.ColorSpaceConversion.spotColorInks,
                list))
            KvPDFTool::sortUsedColors(list);
    };
    return writeMarkDocument(record, kName, "Creating Colorbar PDF Content", [&](KvPDFTool& tool) {
        if (output.sheetCount < 1)
            return;
        // The map is a member, and page numbers left from another mark document would point into
        // the wrong file.
        markPageMap_.clear();
        int32_t page = 0;
        // An empty list shows the process colours for the one call, and is empty again.
        auto surfacePage = [&](ImpoSurfaceRec& surface, bool ordered, bool virtualWhenEmpty) {
            if (ordered)
                order(surface.vColorants);
            const bool swap = surface.vColorants.empty() && virtualWhenEmpty;
            if (swap)
                surface.vColorants = cbVirtualProcessColours();
            CreateVariableSurfaceColorBar(jobSpots, surface, &tool, page, kCbPatch, strip);
            if (swap)
                surface.vColorants.clear();
        };
        walkMarkSheets(output, [&](ImpoSheetRec& sheet) {
            if (output.sidesCode != 2) {
                // With the back laid on the front, an empty front gets the blank page instead of
                // process colours.
                surfacePage(sheet.Front, !sheet.Front.vColorants.empty() || backOnFront,
                            !backOnFront);
                // Further strips on the front are left alone here; with the back laid on the front
                // they take the back's page below.
                cbAssign(sheet.Front, kControlStripKind, page, MarksTaking::kFirst);
            }
            if (output.sidesCode == 2 || output.sidesCode == 3 || backOnFront) {
                surfacePage(sheet.Back, !sheet.Back.vColorants.empty(), true);
                if (backOnFront)
                    cbAssign(sheet.Front, kControlStripKind, page, MarksTaking::kAllButFirst);
                cbAssign(sheet.Back, kControlStripKind, page, MarksTaking::kEvery);
            }
        });
    });
}

bool KvPDF_Writer::CreateVariableColorPickerMark(ImpoFileRef* record, ImpoOutputRec& output,
                                                 const ColorPickerStripParams& picker,
                                                 BackSide backSide) {
    constexpr const char* kName = "KvPDF_Writer::CreateVariableColorPickerMark";
    const bool backOnFront = backSide == BackSide::OnFront;
    DBG_TRACE_SCOPE(kName);
    std::vector<ImpoColorant> colours = output.vColorants;
    KvPDFTool::sortUsedColors(colours);
    return writeMarkDocument(record, kName, "Creating Colorpicker PDF Content", [&](KvPDFTool& tool) {
        if (output.sheetCount < 1)
            return;
        markPageMap_.clear();
        int32_t page = 0;
        auto surfacePage = [&](ImpoSurfaceRec& surface, bool virtualWhenEmpty) {
            // Sorts the surface's own list in place, so the new order remains in the job data
            // after the call.
            if (!surface.vColorants.empty())
                KvPDFTool::sortUsedColors(surface.vColorants);
            const bool swap = surface.vColorants.empty() && virtualWhenEmpty;
            if (swap)
                surface.vColorants = cbVirtualProcessColours();
            CreateVariableSurfaceColorPicker(colours, surface, &tool, page, picker);
            if (swap)
                surface.vColorants.clear();
        };
        walkMarkSheets(output, [&](ImpoSheetRec& sheet) {
            if (output.sidesCode != 2) {
                surfacePage(sheet.Front, !backOnFront);
                cbAssign(sheet.Front, kColorPickerKind, page, MarksTaking::kFirst);
            }
            if (output.sidesCode == 2 || output.sidesCode == 3 || backOnFront) {
                surfacePage(sheet.Back, true);
                if (backOnFront)
                    cbAssign(sheet.Front, kColorPickerKind, page, MarksTaking::kAllButFirst);
                cbAssign(sheet.Back, kColorPickerKind, page, MarksTaking::kEvery);
            }
        });
    });
}
