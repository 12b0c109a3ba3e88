// Reading and writing the resource folder's key-value files, listing and decoding its images.
#include "render3d/resource_files.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Folioprep3D {

namespace {

// Numbers in the C locale whatever the process's locale.
bool resourceNumber(const std::string& text, double& out)
{
    // from_chars skips no blanks itself, hence the loop. Text after the number is ignored, so
    // "0.35 mm" reads as 0.35, and on failure out keeps its earlier value, which lets callers
    // preset a default.
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p != b;
}

// Goes through double, so a fraction is cut towards zero: "2.9" gives 2.
int32_t resourceInt(const std::string& text, int32_t fallback)
{
    double v = 0;
    return resourceNumber(text, v) ? static_cast<int32_t>(v) : fallback;
}

// to_chars without a precision writes the shortest text that reads back as the same double, so
// saving and loading does not drift.
std::string resourceNumberText(double v)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : "0";
}

// Values stay on one line.
std::string resourceOneLine(std::string text)
{
    // A line break inside a value would end its line early, and the reader would take the rest for
    // another pair or for the end of the block.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

} // namespace

// The first match wins when a key is repeated. The result refers into block or to fallback, so it
// must not be used after they are gone.
const std::string& blockValue(const ResourceBlock& block, const char* key,
                              const std::string& fallback)
{
    for (const auto& [k, v] : block)
        if (k == key)
            return v;
    return fallback;
}

// Blocks are separated by blank lines, and several in a row create no empty block. A file that
// cannot be opened gives the same empty list as one without pairs.
std::vector<ResourceBlock> readResourceBlocks(const std::string& path)
{
    std::vector<ResourceBlock> blocks;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return blocks;
    ResourceBlock current;
    std::string line;
    auto finish = [&] {
        if (!current.empty())
            blocks.push_back(std::move(current));
        // A moved-from vector has no specified content, so it is cleared before the next block is
        // collected.
        current.clear();
    };
    while (std::getline(in, line)) {
        // Binary mode keeps the '\r' of CRLF files. It has to go before the empty test, or a blank
        // line in such a file would not end a block.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            finish();
            continue;
        }
        if (line[0] == '#')
            continue;
        // Splits at the first '=', so "note=a=b" has the value "a=b". Nothing is trimmed: "name =
        // x" gets the key "name " with its blank, which a lookup of "name" does not find.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        current.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    // The last block may end with the file instead of a blank line.
    finish();
    return blocks;
}

bool writeResourceBlocks(const std::string& path, const std::vector<ResourceBlock>& blocks,
                         const char* heading)
{
    std::ostringstream text;
    if (heading)
        text << "# " << heading << "\n\n";
    for (const ResourceBlock& b : blocks) {
        for (const auto& [k, v] : b)
            text << k << '=' << resourceOneLine(v) << '\n';
        text << '\n';
    }
    // The whole text goes to a temporary file beside the target, which the rename then replaces in
    // one step. On a failure the old file stays as it was.
    const std::string data = text.str();
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    // close() stands before && so that the descriptor is released even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

// Collects into a local map and replaces groups only if at least one block was usable. On false
// the caller's materials are unchanged, whether the file was absent or held nothing valid.
bool readMaterialFile(const std::string& path, MaterialGroups& groups)
{
    MaterialGroups read;
    for (const ResourceBlock& b : readResourceBlocks(path)) {
        const std::string& name = blockValue(b, "name");
        const int32_t group = resourceInt(blockValue(b, "group"), -1);
        if (name.empty() || group < 0)
            continue;
        View3DMaterial m;
        m.name = name;
        m.description = blockValue(b, "description");
        m.type = resourceInt(blockValue(b, "type"), 0);
        resourceNumber(blockValue(b, "value"), m.value);
        // Parsed as int because extracting into a uint8_t would read a single character. Clamping
        // comes before the cast, so 300 becomes 255 and does not wrap to 44. Once a component
        // fails to parse, it and the ones after it keep their defaults.
        std::istringstream colour(blockValue(b, "color"));
        for (uint8_t& c : m.color) {
            int v = 0;
            if (colour >> v)
                c = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        read[group].push_back(m);
    }
    if (read.empty())
        return false;
    groups = std::move(read);
    return true;
}

// The keys must match those readMaterialFile looks up. A material with an empty name is written
// but dropped on the next read.
bool writeMaterialFile(const std::string& path, const MaterialGroups& groups)
{
    std::vector<ResourceBlock> blocks;
    for (const auto& [group, list] : groups)
        for (const View3DMaterial& m : list) {
            std::string colour;
            for (int i = 0; i < 4; ++i)
                colour += (i ? " " : "") + std::to_string(m.color[i]);
            blocks.push_back({{"group", std::to_string(group)},
                              {"name", m.name},
                              {"description", m.description},
                              {"type", std::to_string(m.type)},
                              {"value", resourceNumberText(m.value)},
                              {"color", colour}});
        }
    return writeResourceBlocks(path, blocks, "Folioprep 3D materials, one block each");
}

bool readSubstrateFile(const std::string& path, std::vector<View3DSubstrateGroup>& groups)
{
    std::vector<View3DSubstrateGroup> read;
    for (const ResourceBlock& b : readResourceBlocks(path)) {
        const std::string& group = blockValue(b, "group");
        View3DSubstrate s;
        s.name = blockValue(b, "name");
        s.note = blockValue(b, "note");
        // Thickness has no fallback: a substrate whose number is absent or unreadable is left out.
        if (group.empty() || s.name.empty() || !resourceNumber(blockValue(b, "thickness"), s.thickness))
            continue;
        auto it = std::find_if(read.begin(), read.end(),
                               [&](const View3DSubstrateGroup& g) { return g.name == group; });
        if (it == read.end()) {
            read.push_back(View3DSubstrateGroup{{}, group});
            // push_back may have moved the elements, so the iterator is taken afresh. Groups stay
            // in the order of their first appearance.
            it = read.end() - 1;
        }
        it->substrates.push_back(s);
    }
    if (read.empty())
        return false;
    groups = std::move(read);
    return true;
}

bool readTemplateFile(const std::string& path, std::vector<View3DTemplate>& templates)
{
    std::vector<View3DTemplate> read;
    for (const ResourceBlock& b : readResourceBlocks(path)) {
        View3DTemplate t;
        t.texts[0] = blockValue(b, "name");
        if (t.texts[0].empty())
            continue;
        t.texts[1] = blockValue(b, "text1");
        t.texts[2] = blockValue(b, "text2");
        t.texts[3] = blockValue(b, "text3");
        // Only the name is required; an absent or unreadable size becomes 0.
        t.numbers[0] = resourceInt(blockValue(b, "width"), 0);
        t.numbers[1] = resourceInt(blockValue(b, "height"), 0);
        read.push_back(t);
    }
    if (read.empty())
        return false;
    templates = std::move(read);
    return true;
}

std::vector<std::string> listImages(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With ec a folder that cannot be opened gives an empty range, not an exception, so the list
    // comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if ((ext == ".jpg" || ext == ".jpeg") && entry.is_regular_file(ec))
            names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting makes the list repeatable. It goes by character
    // code: "B.jpg" comes before "a.jpg".
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// base has to stay the first member, because the error callback casts libjpeg's pointer to it back
// to the whole struct.
struct ResourceJpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void resourceJpegFailed(j_common_ptr info)
{
    // libjpeg's own recovery: back to the reader's setjmp point, nothing of C++ in between.
    std::longjmp(reinterpret_cast<ResourceJpegErrors*>(info->err)->jump, 1);
}

// Replaces libjpeg's printing of warnings to stderr; decoding carries on after them.
void resourceJpegQuiet(j_common_ptr, int) {}

} // namespace

bool loadJpeg(const std::string& path, EnvImage& image)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<uint8_t> rgb;
    jpeg_decompress_struct info{};
    ResourceJpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    // The default error_exit ends the process, so a broken file must be routed to the jump
    // instead.
    errors.base.error_exit = resourceJpegFailed;
    errors.base.emit_message = resourceJpegQuiet;
    // Set before jpeg_create_decompress, since that call can already report an error. The zeroed
    // info lets the destroy call cope with a decoder that was never created.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Belongs between these two calls: reading the header sets a default colour space, and
    // starting the decoder fixes the output format.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t row = static_cast<size_t>(info.output_width) * 3;
    // An environment needs no more than this; a larger file is refused, not decoded.
    if (info.output_components != 3 || info.output_width > 8192 || info.output_height > 8192) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    // At the size limits this comes to 8192 * 3 * 8192 bytes, about 201 MB.
    rgb.resize(row * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = rgb.data() + row * info.output_scanline;
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    // image is first touched here, after the last row is decoded, so a failed load leaves the
    // caller's picture alone. The sizes are copied before info is destroyed.
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    image.rgb = std::move(rgb);
    return image.width > 0 && image.height > 0;
}

} // namespace Folioprep3D
