// The export document: one page holding the rendered view as a Flate-compressed RGB image.
#include "render3d/render3d_private.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace Folioprep3D {

namespace {

// write() may take only part of the data, so the loop goes on from the bytes already accepted.
bool writeAllTo(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Fixed notation with two decimals, since PDF numbers allow no exponent: 595.276 becomes "595.28".
std::string pdfNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v); // C locale: the library never sets another
    return text;
}

} // namespace

// The pixels must be packed without row padding, width * height * 3 bytes, and both dimensions
// must be above zero because the scale divides by them.
bool writeImagePDF(const std::string& path, const uint8_t* rgbTopDown, int width, int height,
                   double pageWidth, double pageHeight)
{
    const size_t raw = static_cast<size_t>(width) * height * 3;
    // compressBound gives the worst case, so one compress2 call is enough. packedSize goes in as
    // the capacity and comes back as the length used.
    uLongf packedSize = compressBound(static_cast<uLong>(raw));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, rgbTopDown,
                  static_cast<uLong>(raw), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packedSize);

    // The image fills the page's width or height, centred, keeping its aspect.
    const double scale = std::min(pageWidth / width, pageHeight / height);
    // A 2000 x 1000 image on a 600 x 800 page gets scale min(0.3, 0.8) = 0.3, so it is drawn 600 x
    // 300 at offset (0, 250).
    const double iw = width * scale, ih = height * scale;
    const std::string content = "q " + pdfNumber(iw) + " 0 0 " + pdfNumber(ih) + " " +
                                pdfNumber((pageWidth - iw) / 2) + " " +
                                pdfNumber((pageHeight - ih) / 2) + " cm /Im0 Do Q\n";
    // Position decides the object number: entry i is written as object i + 1, and references such
    // as "4 0 R" rely on it. Reordering the entries means renumbering them.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdfNumber(pageWidth) + " " +
            pdfNumber(pageHeight) +
            "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
            std::to_string(height) +
            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
            std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The table needs the byte offset where each object starts, so it is taken before
        // appending. The first is 15, the length of the two header lines.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[24];
        // A cross-reference entry must be exactly 20 bytes, which is why a space precedes the
        // newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    // Written beside the target and renamed over it, so a failure leaves no half file.
    const size_t slash = path.find_last_of('/');
    // The temporary file shares the target's folder because rename() cannot cross file systems.
    std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                       ".fp3d-export-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // umask() can only be read by setting it, so the old value is put straight back. mkstemp makes
    // the file private to its owner; with a mask of 022 the export ends up as 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && writeAllTo(fd, out) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace Folioprep3D
