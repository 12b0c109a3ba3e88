// Ghostscript's pdfwrite converting into CMYK beside the engine (ColorConversionStrategy=CMYK,
// relative colorimetric, no black point compensation), with the engine's profiles as its
// defaults: the press profile for CMYK, the engine's RGB profile and, where the build has it,
// the gray profile of the shipped set.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "child_run.h"

namespace cmmbench {

inline double cpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Ghostscript's own profile folder, copied into dir/icc with the engine's profiles (the build's
// folder profiles, and rgb) in place of its defaults.
inline std::filesystem::path ghostscriptProfiles(const std::filesystem::path& dir,
                                                 const std::filesystem::path& profiles,
                                                 const std::filesystem::path& rgb) {
    namespace fs = std::filesystem;
    const fs::path icc = dir / "icc";
    const fs::copy_options over = fs::copy_options::overwrite_existing;
    fs::create_directories(icc);
    for (const auto& f : fs::directory_iterator("/usr/share/color/icc/ghostscript"))
        fs::copy_file(f.path(), icc / f.path().filename(), over);
    fs::copy_file(profiles / "FOGRA39_coated.icc", icc / "default_cmyk.icc", over);
    fs::copy_file(rgb, icc / "default_rgb.icc", over);
    if (fs::exists(profiles / "Gray_DotGain15.icc"))
        fs::copy_file(profiles / "Gray_DotGain15.icc", icc / "default_gray.icc", over);
    return icc;
}

// One pdfwrite run of source into out as a child; its own peak memory (KiB) and processor time
// are added. False where Ghostscript failed.
inline bool ghostscriptConvert(const std::filesystem::path& icc, const std::string& source,
                               const std::string& out, long* peak, double* cpu) {
    const std::string dir = "-sICCProfilesDir=" + icc.string() + "/";
    const fpbench::ChildRun run =
        fpbench::runMeasured({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", dir,
                              "-sDEVICE=pdfwrite", "-sColorConversionStrategy=CMYK",
                              "-dRenderIntent=1", "-dBlackPtComp=0", "-o", out, source});
    *peak = std::max(*peak, run.usage.ru_maxrss);
    *cpu += cpuSeconds(run.usage);
    return run.exitCode == 0;
}

} // namespace cmmbench
