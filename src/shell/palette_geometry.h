// The tool palette's page geometry: defaults and limits, the window state kept in the settings
// file, and the rules of page switches and size changes. No window code: DlgToolMain measures and
// applies, this class decides.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class ConfigFile;

class PaletteGeometry {
public:
    static constexpr int kPages = 10;
    // Pending sash values besides a position.
    static constexpr int kNoSash = -1;
    static constexpr int kScrollList = -2;

    // Display scale: 1 up to 100 dots per inch, else dpi / 96 x 0.9.
    static double DisplayScale(double dpi);

    // Defaults for scale s, from the layout's measured heights (palette, splitter, both panes).
    void InitDefaults(double s, bool russian, int paletteHeight, int splitterHeight,
                      int upperHeight, int lowerHeight);

    struct Placement {
        int page = 0;       // the requested page after the stored one was taken into account
        int x = -1, y = -1; // -1, -1: no stored position
        int width = 0, height = 0;
        bool checks[kPages] = {};
        int storedChecks = -1; // number of "DlgCheck" flags read, -1 without the key
    };
    // Reads "DlgTBIdx", "DlgXY", "DlgSash", "DlgHt", "DlgWt" and "DlgCheck" (settings may be null)
    // for the requested page (-1 none) and gives the placement.
    Placement LoadWindowState(const ConfigFile* settings, int requestedPage);
    // Writes the six keys; the position and width only when x and y are both -999 or more.
    void SaveWindowState(ConfigFile& settings, int x, int y, int width, int currentPage,
                         const std::vector<bool>& checks) const;

    // Page switch from old (-1 none) to new at palette height h: what to apply.
    struct PageLayout {
        bool resize = false;
        int height = 0;    // new palette height when resize
        int minHeight = 0; // palette's minimum height afterwards
        int sash = 0;      // sash position of the new page
        int minPane = 0;   // upper pane's minimum height
    };
    PageLayout ApplyPageLayout(int oldPage, int newPage, int h);
    // Remembers the sash of the current page and the list height.
    void RememberPageLayout(int page, int sashPosition, int lowerHeight);

    // The new sash of a size change (no value: the sash stays). dH = new height - last height,
    // S the sash position, X the page's grow need (none when its page shows no grid or list),
    // F the message list's fit height, Lh its height.
    static std::optional<int> SashForSize(int dH, int S, std::optional<int> X, int F,
                                          bool lowerAtMinimum, int Lh, int B);

    double s = 1.0;
    int W0 = 550, B = 295, L0 = 50, L = 50, F0 = 0, T = 0;
    int minWidth = 0, maxWidth = 0, currentWidth = 0, lastDialogHeight = 0;
    int pendingSash = kNoSash;
    int maxPaneHeight = 700, maxListHeight = 100;
    int m[kPages] = {}, p[kPages] = {}, h[kPages] = {};
};
