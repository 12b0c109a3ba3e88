// The host's page view for the view tests: the in-process host with windows, its tables bound
// for the view code, a one-page document shown with AVDocOpenFromPDDoc, scripted input played
// into the view itself, and the view's own image.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

namespace viewtest {

// A page of 300 x 200 points (unless a test sets another size before SetUp) with a light
// background and a few filled shapes, shown at zoom 1 in a window of about 420 x 320 pixels.
class PageViewHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plays a script ("click X Y", "drag X1 Y1 X2 Y2 [STEPS] [mods]", "key right shift"...)
    // into the page view and runs the main context until it was handled.
    void play(const std::string& script);
    // "" when the images are equal, else how many pixels differ and the first of them.
    static std::string difference(const std::vector<unsigned char>& a,
                                  const std::vector<unsigned char>& b);
    // The view's shown image as bytes (width x height x 4).
    std::vector<unsigned char> shown() const;
    // The rendered page without what the plug-in drew, as bytes.
    std::vector<unsigned char> pageImage() const;
    // Pixel (0xRRGGBB) of the shown image, and of the rendered page, at a device point.
    uint32_t pixel(int x, int y) const;
    uint32_t pagePixel(int x, int y) const;
    // Saves the document (full, garbage collected) and answers qpdf --json of the file.
    std::string saveAndDumpJson(const std::string& name);
    // The page's Contents.
    CosObj contents() const;

    int pageWidth_ = 300, pageHeight_ = 200;
    PDDoc pd_ = nullptr;
    AVDoc doc_ = nullptr;
    AVPageView pv_ = nullptr;
    std::filesystem::path dir_;
};

} // namespace viewtest
