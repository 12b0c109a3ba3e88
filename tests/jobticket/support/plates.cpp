#include "jobticket/support/plates.h"

#include <sstream>

#include "support/test_support.h"

namespace jttest {

std::map<std::string, bool> inkedPlates(const std::filesystem::path& pdf,
                                        const std::filesystem::path& folder, int page) {
    std::filesystem::create_directories(folder);
    const std::string number = std::to_string(page < 1 ? 1 : page);
    const fptest::RunResult gs = fptest::runProgram(
        {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffsep", "-r72",
         "-dFirstPage=" + number, "-dLastPage=" + number, "-o", (folder / "s.tif").string(),
         pdf.string()});
    std::map<std::string, bool> plates;
    if (gs.exitCode != 0)
        return plates;
    // s(Name).tif per plate: a plate carries ink when its pixels are not all alike.
    const fptest::RunResult py = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, glob, os, numpy; from PIL import Image\n"
         "for f in sorted(glob.glob(os.path.join(sys.argv[1], 's(*).tif'))):\n"
         "    a = numpy.asarray(Image.open(f))\n"
         "    print(os.path.basename(f)[2:-5] + '\\t' + ('1' if a.min() != a.max() else '0'))",
         folder.string()});
    std::istringstream in(py.out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos)
            plates[line.substr(0, tab)] = line.substr(tab + 1) == "1";
    }
    return plates;
}

} // namespace jttest
