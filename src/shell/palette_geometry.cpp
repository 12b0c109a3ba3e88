// Tool palette geometry: defaults, stored window state and the page and size rules.
#include "shell/palette_geometry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/config_file.h"

namespace {

// Reads up to n integers separated by white space; returns how many parsed.
int readInts(const char* text, int* out, int n) {
    int count = 0;
    const char* p = text;
    while (count < n) {
        char* end = nullptr;
        long v = strtol(p, &end, 10);
        if (end == p)
            break;
        out[count++] = static_cast<int>(v);
        p = end;
    }
    return count;
}

} // namespace

double PaletteGeometry::DisplayScale(double dpi) {
    if (dpi <= 100.0)
        return 1.0;
    return dpi / 96.0 * 0.9;
}

void PaletteGeometry::InitDefaults(double scale, bool russian, int paletteHeight,
                                   int splitterHeight, int upperHeight, int lowerHeight) {
    s = scale;
    maxPaneHeight = static_cast<int>(700 * s);
    maxListHeight = static_cast<int>(100 * s);
    F0 = static_cast<int>((paletteHeight - splitterHeight) * s);
    T = static_cast<int>((splitterHeight - upperHeight - lowerHeight) * s);
    W0 = russian ? 570 : 550;
    B = 295;
    L0 = 50;
    if (s != 1.0) {
        W0 = static_cast<int>(W0 * s);
        B = static_cast<int>(B * s);
        L0 = static_cast<int>(L0 * s);
    }
    L = L0;
    const int extra[kPages] = {
        static_cast<int>(35 * s), 0, 0, 0, static_cast<int>(110 * s), 10, 20, 0, 0, 56};
    for (int i = 0; i < kPages; ++i) {
        // B + 35 s and B + 110 s are truncated as a whole.
        if (i == 0)
            m[i] = static_cast<int>(B + 35 * s);
        else if (i == 4)
            m[i] = static_cast<int>(B + 110 * s);
        else
            m[i] = B + extra[i];
        p[i] = m[i];
        h[i] = p[i] + T + L0 + F0;
    }
    minWidth = static_cast<int>(W0 + 33 * s);
    maxWidth = static_cast<int>(static_cast<int>(800 * s) + 33 * s);
    currentWidth = W0;
    pendingSash = kNoSash;
}

PaletteGeometry::Placement PaletteGeometry::LoadWindowState(const ConfigFile* settings,
                                                            int requestedPage) {
    Placement out;
    const char* text = nullptr;
    if (requestedPage < -1 || requestedPage >= kPages)
        requestedPage = -1;
    if (requestedPage == -1) {
        int32_t stored = -1;
        if (settings && settings->GetLong("DlgTBIdx", stored) == ConfigFile::kOk && stored >= 0 &&
            stored < kPages)
            requestedPage = stored;
        else
            requestedPage = 0;
    }
    out.page = requestedPage;

    if (settings && settings->GetString("DlgXY", &text) == ConfigFile::kOk) {
        int xy[2];
        if (readInts(text, xy, 2) == 2) {
            out.x = xy[0];
            out.y = xy[1];
        }
    }
    if (settings && settings->GetString("DlgSash", &text) == ConfigFile::kOk) {
        int v[11];
        if (readInts(text, v, 11) == 11) {
            L = std::min(std::max(v[0], L0), maxListHeight);
            for (int i = 0; i < kPages; ++i) {
                if (v[i + 1] >= p[i])
                    p[i] = std::max(std::min(v[i + 1], maxPaneHeight), B);
            }
        }
    }
    for (int i = 0; i < kPages; ++i)
        h[i] = p[i] + T + L0 + F0;
    if (settings && settings->GetString("DlgHt", &text) == ConfigFile::kOk) {
        int v[10];
        if (readInts(text, v, 10) == 10) {
            for (int i = 0; i < kPages; ++i) {
                if (v[i] > h[i])
                    h[i] = std::min(v[i], maxPaneHeight);
            }
        }
    }
    if (settings && settings->GetString("DlgWt", &text) == ConfigFile::kOk) {
        int w;
        if (readInts(text, &w, 1) == 1 && w > W0 && w < 2 * W0)
            currentWidth = w;
    }
    out.width = currentWidth;
    out.height = p[out.page] + T + F0 + L;
    lastDialogHeight = out.height;

    if (settings && settings->GetString("DlgCheck", &text) == ConfigFile::kOk) {
        int flags[kPages];
        int n = readInts(text, flags, kPages);
        // Flags the text does not give leave their tools visible.
        for (int i = n; i < kPages; ++i)
            flags[i] = 1;
        bool any = false;
        for (int i = 0; i < n; ++i)
            any = any || flags[i] != 0;
        if (!any)
            flags[0] = 1;
        for (int i = 0; i < kPages; ++i)
            out.checks[i] = flags[i] == 1;
        out.storedChecks = n;
    } else {
        for (bool& c : out.checks)
            c = true;
    }
    return out;
}

void PaletteGeometry::SaveWindowState(ConfigFile& settings, int x, int y, int width,
                                      int currentPage, const std::vector<bool>& checks) const {
    char buf[256];
    if (x >= -999 && y >= -999) {
        snprintf(buf, sizeof buf, "%d %d", x, y);
        settings.SetString("DlgXY", buf);
        snprintf(buf, sizeof buf, "%d", width);
        settings.SetString("DlgWt", buf);
    }
    snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d %d %d %d", L, p[0], p[1], p[2], p[3], p[4],
             p[5], p[6], p[7], p[8], p[9]);
    settings.SetString("DlgSash", buf);
    snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d %d %d", h[0], h[1], h[2], h[3], h[4], h[5],
             h[6], h[7], h[8], h[9]);
    settings.SetString("DlgHt", buf);
    settings.SetLong("DlgTBIdx", currentPage);
    std::string flags;
    for (size_t i = 0; i < checks.size(); ++i) {
        if (i)
            flags += ' ';
        flags += checks[i] ? '1' : '0';
    }
    settings.SetString("DlgCheck", flags.c_str());
}

PaletteGeometry::PageLayout PaletteGeometry::ApplyPageLayout(int oldPage, int newPage, int height) {
    PageLayout out;
    if (oldPage >= 0 && oldPage < kPages)
        h[oldPage] = height;
    if (newPage < 0 || newPage >= kPages)
        return out;
    out.minHeight = T + F0 + L0 + m[newPage];
    // A page switch may grow the palette to the page's height, never shrink it: a palette the
    // user made taller stays so.
    if (h[newPage] - height > 16 || height < out.minHeight) {
        out.resize = true;
        out.height = std::max(h[newPage], out.minHeight);
    }
    out.sash = p[newPage];
    out.minPane = m[newPage];
    return out;
}

void PaletteGeometry::RememberPageLayout(int page, int sashPosition, int lowerHeight) {
    if (page < 0 || page >= kPages)
        return;
    p[page] = sashPosition;
    L = lowerHeight;
}

std::optional<int> PaletteGeometry::SashForSize(int dH, int S, std::optional<int> X, int F,
                                                bool lowerAtMinimum, int Lh, int B) {
    if (!X)
        return std::nullopt;
    const int x = *X;
    if (dH > 0) {
        if (x <= 0)
            return F <= 0 ? std::nullopt : std::optional<int>(kScrollList);
        if (F > 0) {
            if (dH > x + F)
                return S + x;
            if (dH > F)
                return S + dH - F;
            return std::nullopt;
        }
        return dH > x ? S + x : S + dH - F;
    }
    if (lowerAtMinimum)
        return S + dH;
    if (F <= dH)
        return kScrollList;
    if (x < 0 && std::abs(x) >= std::abs(dH))
        return S + dH;
    if (x + F <= dH)
        return S + dH - F;
    if (x < 0)
        return S + x;
    if (Lh + dH >= 34)
        return kScrollList;
    return std::max(S - Lh - dH + 34, B);
}
