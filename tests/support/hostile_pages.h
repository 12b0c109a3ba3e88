// The hand-made hostile pages of hostile_pages.py and what every run that reads them says:
// the text after "page 1: " of the refusal (message 200), empty for a page that passes.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fptest {

struct HostilePage {
    const char* file;
    std::string says;
};

inline const std::string kTooDeepText =
    "Number of nested Form XObjects is exceeding the limit of 40";
inline const std::string kLoopText = "The content draws itself in a loop: ";
// Text of a cell or glyph shown in the render mode of where it is drawn.
inline std::string handedModeText(int mode) {
    return "(in render mode " + std::to_string(mode) +
           " where it is drawn, which readers take apart)";
}

// Type 3 text in a render mode other than 0 that readers draw apart, and the glyph why ("" for
// the clipping modes).
inline std::string type3Text(int mode, const std::string& glyph) {
    return "(Type 3 text in render mode " + std::to_string(mode) + glyph +
           ", which readers take apart)";
}

// What a soft mask's group paints with the colour of where it is drawn, when that is another
// there than at its gs.
inline std::string inheritedColourText(const char* side) {
    return std::string("(with the ") + side +
           " colour of where its soft mask is drawn, which readers take apart)";
}
inline const HostilePage kHostilePages[] = {
    {"self.pdf", kLoopText + "/Fx draws itself"},
    {"abba.pdf", kLoopText + "/A draws itself through /B"},
    {"pattern.pdf", kLoopText + "/P1 draws itself"},
    {"type3.pdf", kLoopText + "the glyph /a of /T3 draws itself"},
    {"smask.pdf", kLoopText + "the soft mask of /G1 draws itself"},
    {"annot.pdf", kLoopText + "the appearance of annotation 1 draws itself"},
    {"deep50.pdf", kTooDeepText},
    {"saves.pdf", "q (limit reached)"},
    {"bomb.pdf", "a content stream decodes to more than 64 MB and more than 50 times its stored "
                 "size (a compression bomb)"},
    {"deep39.pdf", ""},
    {"shared.pdf", ""},
    // What a soft mask, a Type 3 glyph or a pattern's cell draws in the state of where it is
    // drawn (a form drawn under a pattern or soft mask too): refused where readers take it apart.
    {"mask_under_clip.pdf", "BI (not allowed here)"},
    {"mask_leading.pdf", "(After it) ' (not allowed here)"},
    {"glyph_leading.pdf", "(c) ' (not allowed here)"},
    {"glyph_text_stroked.pdf", "(W) Tj " + handedModeText(1)},
    {"glyph_text_own_mode.pdf", ""},
    {"cell_text_invisible.pdf", "(XW) Tj " + handedModeText(3)},
    {"cell_text_own_mode.pdf", ""},
    {"form_under_pattern.pdf", "(XW) Tj " + handedModeText(3)},
    {"form_under_mask.pdf", "(Clip) Tj " + handedModeText(7)},
    {"form_under_mask_filling.pdf", ""},
    // Type 3 text in a mode other than 0 where readers draw its glyphs apart, and alike.
    {"type3_stroked_apart.pdf", "(a) Tj " + type3Text(1, ", its glyph /a taking fill and "
                                                         "stroke colours set apart")},
    {"type3_stroked_one_colour.pdf", ""},
    {"type3_invisible_d0.pdf", "(a) Tj " + type3Text(3, ", its glyph /a of no colour of its own")},
    {"type3_clipping.pdf", "(a) Tj " + type3Text(7, "")},
    {"type3_mask_glyph.pdf",
     "(a) Tj " + type3Text(0, ", its glyph /a painting an image mask in no colour of its own")},
    {"type3_mask_glyph_black.pdf", ""},
    {"mask_colour_apart.pdf", "f " + inheritedColourText("fill")},
    {"mask_colour_kept.pdf", ""},
};

// The damaged files of hostile_pages.py ("damaged") and the one verdict every run gives each:
// refused, saying after "The page content could not be read: " the page and the damage; or
// done, the repair said.
struct DamagedPage {
    const char* file;
    std::string says;      // empty: done
    bool repaired = false; // done, with a repair said
    // Of the pages with hostile resources: one of those every run that reads page content is
    // given too (makeEveryHostilePage); the others only the batch commands' table.
    bool everyRun = false;
};

inline const DamagedPage kDamagedPages[] = {
    {"arrays.pdf", "page 1: [ (an array inside an array)"},
    {"missingcs.pdf", "page 1: ColorSpace Resource /CS0 missing"},
    {"flate.pdf", "page 1: A stream's data is damaged"},
    {"formflate.pdf", "page 1: A stream's data is damaged"},
    {"cut90.pdf", "page 136: A stream's data is damaged"},
    {"xref.pdf", "", true},
    {"cut90small.pdf", "", true},
};

// The pages of hostile_pages.py ("resources") whose resources are hostile, and the one verdict
// every run gives each: refused with the page and what stopped the read, or done (short image data
// read padded with 0, an ICC profile of another count than N read as N's device space).
inline const DamagedPage kResourcePages[] = {
    {"short_raw.pdf", "", false, true},
    {"short_flate.pdf", ""},
    {"cut_flate.pdf", ""},
    {"short_rl.pdf", ""},
    {"short_ahx.pdf", ""},
    {"short_mask.pdf", ""},
    {"short_smask.pdf", "", false, true},
    {"short_stencil_mask.pdf", ""},
    {"short_inline_flate.pdf", "", true, true},
    {"short_dct.pdf", ""},
    {"short_lzw.pdf", ""},
    {"short_a85.pdf", ""},
    {"short_ccitt.pdf", ""},
    {"short_flate_smask.pdf", ""},
    {"short_lzw_mask.pdf", ""},
    {"short_chain.pdf", ""},
    {"cut_jpx.pdf", ""},
    {"long_length.pdf", ""},
    {"icc_n1_rgb_image.pdf", ""},
    {"icc_n4_rgb_image.pdf", ""},
    {"icc_n4_gray_fill.pdf", ""},
    {"icc_n4_rgb_inline.pdf", ""},
    {"matrix_2_31.pdf", ""},
    {"matrix_2_31_image.pdf", ""},
    {"form_matrix_2_31.pdf", ""},
    {"text_matrix_2_31.pdf", ""},
    {"line_width_2_31.pdf", ""},
    {"length_object_damaged.pdf", "", true},
    {"length_object_negative.pdf", "", true},
    {"length_object_missing.pdf", "", true},
    {"objstm_whole.pdf", ""},
    {"short_inline.pdf",
     "page 1: BI (the image's data end after 4 of its 10000 bytes, and readers go on from "
     "different places)",
     false, true},
    {"inline_missing_space.pdf", "page 1: BI (ColorSpace Resource /Missing missing)", false, true},
    {"inline_calcmyk.pdf", "page 1: BI (an image in a colour space of no known kind)"},
    {"indexed_short_image.pdf",
     "page 1: /Im1 Do (an image in an Indexed table of 6 bytes, short of the 768 its 256 entries "
     "take)",
     false, true},
    {"indexed_short_fill.pdf",
     "page 1: /C1 cs (an Indexed table of 8 bytes, short of the 1024 its 256 entries take)", false,
     true},
    {"indexed_short_inline.pdf",
     "page 1: BI (an image in an Indexed table of 3 bytes, short of the 768 its 256 entries take)"},
    {"media_huge.pdf", "page 1: its MediaBox ["},
    {"media_2_31.pdf", "page 1: its MediaBox ["},
    {"media_wide.pdf",
     "page 1: its MediaBox [0 0 99999.5 99999.5] reaches beyond the 32,767 units the host "
     "measures a page in",
     false, true},
    {"media_negative.pdf", "page 1: its MediaBox ["},
    {"width_2_31.pdf", "page 1: /Im1 Do (an image"},
    {"width_2_31_1.pdf", "page 1: /Im1 Do (an image of 2147483647 x 2147483647 pixels, more than "
                         "the 65,536 on a side that the host's engine draws)"},
    {"wide_gray.pdf",
     "page 1: /Im1 Do (an image of 2147483647 x 1 pixels, more than the 65,536 on a side that "
     "the host's engine draws)",
     false, true},
    {"ccitt_columns.pdf", "page 1: /Im1 Do (an image of 2147483647 x 1 pixels, more than"},
    {"ccitt_columns_narrow.pdf",
     "page 1: /Im1 Do (its filter's Columns 2147483647 are wider than any image (65,536 "
     "pixels))",
     false, true},
    {"samples_bomb.pdf", "page 1: /Im1 Do (an image of 16000 x 16000 pixels whose ", false, true},
    {"jpx_lying.pdf", "page 1: /Im1 Do (an image whose "},
    {"jpx_huge.pdf", "page 1: /Im1 Do (an image whose "},
    {"jbig2_lying.pdf",
     "page 1: /Im1 Do (an image whose 41 bytes of JBIG2 data declare a page of 65536 x 65536 "
     "pixels (536870912 bytes to decode), more than such data hold)",
     false, true},
    {"jbig2_flate_lying.pdf",
     "page 1: /Im1 Do (an image whose 26 bytes of JBIG2 data declare a page of 65536 x 65536 "
     "pixels (536870912 bytes to decode), more than such data hold)"},
    {"jpx_a85_lying.pdf",
     "page 1: /Im1 Do (an image whose 270 bytes of JPX data declare a codestream of 60000 x "
     "60000 pixels (14400000000 bytes to decode), more than such data hold)"},
    {"jbig2_globals_lying.pdf",
     "page 1: /Im1 Do (an image whose 132 bytes of JBIG2 data declare a symbol dictionary of "
     "100000000 symbols (800000000 bytes to decode), more than such data hold)",
     false, true},
    {"tint_short.pdf",
     "page 1: /CS0 cs (a DeviceN space whose tint transform is a sampled function whose 10 bytes "
     "of samples are short of the 16 its Size takes)",
     false, true},
    {"tint_length_past_inner_endstream.pdf",
     "page 1: /CS0 cs (a DeviceN space whose tint transform is a sampled function whose 8 bytes "
     "of samples are short of the 16 its Size takes)",
     false, true},
    {"shading_short.pdf",
     "page 1: /Sh0 sh (a shading whose function is a sampled function whose 10 bytes of samples "
     "are short of the 16 its Size takes)",
     false, true},
    {"shading_pattern_short.pdf",
     "page 1: /P0 scn (a shading whose function is a sampled function whose 10 bytes of samples "
     "are short of the 16 its Size takes)",
     false, true},
    {"jbig2_sound.pdf", ""},
    {"jbig2_short.pdf", ""},
    {"inline_jbig2_lying.pdf",
     "page 1: BI (an image whose 41 bytes of JBIG2 data declare a page of 65536 x 65536 pixels "
     "(536870912 bytes to decode), more than such data hold)",
     false, true},
    {"inline_jbig2_flate_lying.pdf",
     "page 1: BI (an image whose 26 bytes of JBIG2 data declare a page of 65536 x 65536 pixels "
     "(536870912 bytes to decode), more than such data hold)"},
    {"inline_jpx_lying.pdf",
     "page 1: BI (an image whose 230 bytes of JPX data declare a codestream of 60000 x 60000 "
     "pixels (14400000000 bytes to decode), more than such data hold)"},
    {"inline_jpx_sound.pdf",
     "page 1: BI (an inline image of JPX data, which only image objects hold)"},
    {"inline_jbig2_sound.pdf", ""},
    {"jbig2_far_lying.pdf",
     "page 1: /Im1 Do (an image whose 70056 bytes of JBIG2 data declare a page of 65536 x 65536 "
     "pixels (536870912 bytes to decode), more than such data hold)",
     false, true},
    {"jpx_far_lying.pdf",
     "page 1: /Im1 Do (an image whose 70323 bytes of JPX data declare a codestream of 60000 x "
     "60000 pixels (14400000000 bytes to decode), more than such data hold)"},
    {"objstm_cut.pdf", "page 1: ColorSpace Resource /CS2 missing"},
    {"objstm_flate_cut.pdf", "page 1: ColorSpace Resource /CS"},
};

// The short images of kResourcePages that each have a twin, NAME_padded.pdf, whose data hold the
// zeros a reader pads them with.
inline const char* const kPaddedTwins[] = {
    "short_raw",   "short_flate",        "short_rl",           "short_ahx", "short_mask",
    "short_smask", "short_stencil_mask", "short_inline_flate", "short_lzw", "short_a85",
    "short_flate_smask", "short_lzw_mask", "short_chain"};

// Writes the hostile pages (or, with damaged, the damaged ones) into dir.
inline RunResult makeHostilePages(const std::filesystem::path& dir, bool damaged = false) {
    std::vector<std::string> argv = {
        python3(), (sourceDir() / "tests/support/hostile_pages.py").string(), dir.string()};
    if (damaged)
        argv.push_back("damaged");
    return runProgram(argv);
}

// Writes the Flate bomb image, imagebomb.pdf, into dir.
inline RunResult makeImageBomb(const std::filesystem::path& dir) {
    return runProgram({python3(), (sourceDir() / "tests/support/hostile_pages.py").string(),
                       dir.string(), "images"});
}

// Writes the pages with hostile resources, and the twins, into dir.
inline RunResult makeHostileResources(const std::filesystem::path& dir) {
    return runProgram({python3(), (sourceDir() / "tests/support/hostile_pages.py").string(),
                       dir.string(), "resources"});
}

// The sets in dir, and every file of them with its verdict ("page 1: " before a hostile page's
// text): what every run that reads page content gives. Of the hostile resources, those marked
// for every run.
inline std::vector<DamagedPage> makeEveryHostilePage(const std::filesystem::path& dir) {
    const RunResult hostile = makeHostilePages(dir), damaged = makeHostilePages(dir, true),
                    resources = makeHostileResources(dir);
    EXPECT_EQ(hostile.exitCode, 0) << hostile.out;
    EXPECT_EQ(damaged.exitCode, 0) << damaged.out;
    EXPECT_EQ(resources.exitCode, 0) << resources.out;
    std::vector<DamagedPage> all;
    for (const HostilePage& h : kHostilePages)
        all.push_back({h.file, h.says.empty() ? "" : "page 1: " + h.says});
    all.insert(all.end(), std::begin(kDamagedPages), std::end(kDamagedPages));
    for (const DamagedPage& r : kResourcePages)
        if (r.everyRun)
            all.push_back(r);
    return all;
}

// What qpdf reads of a saved file, its stream data as stored (damaged data too) and the
// trailer's /ID left out: equal for a document no run changed.
inline std::string qpdfState(const std::filesystem::path& file) {
    return runProgram({python3(), "-c",
                       "import json, subprocess, sys\n"
                       "r = subprocess.run(['qpdf', '--json=2', '--json-stream-data=inline',\n"
                       "    '--decode-level=none', sys.argv[1]], capture_output=True)\n"
                       "j = json.loads(r.stdout)\n"
                       "for part in j['qpdf']:\n"
                       "    t = part.get('trailer') if isinstance(part, dict) else None\n"
                       "    if t and 'value' in t:\n"
                       "        t['value'].pop('/ID', None)\n"
                       "print(json.dumps(j, sort_keys=True))\n",
                       file.string()})
        .out;
}

// Equal texts, else where they part (a long text would bury the failure).
inline ::testing::AssertionResult sameText(const std::string& before, const std::string& after) {
    if (before == after)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        ++at;
    const size_t from = at > 100 ? at - 100 : 0;
    return ::testing::AssertionFailure()
           << "the texts part at " << at << ": before ..." << before.substr(from, 240)
           << "... after ..." << after.substr(from, 240) << "...";
}

} // namespace fptest
