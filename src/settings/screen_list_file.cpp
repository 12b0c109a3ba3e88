/*
 * Reads a whole file into one zero-terminated buffer, looks in it for the list tag and then for
 * the first screenings tag after that, and builds the XMLScreenings from that tag up to the end of
 * the bytes read; the destructor releases it.
 */
#include "settings/screen_list_file.h"

#include <cstring>
#include <fstream>

#include "settings/xml_screenings.h"

namespace {

constexpr const char* kScreenListTag = "<ScreenList";
constexpr const char* kScreeningsTag = "<Screenings";

} // namespace

ScreenListFile::ScreenListFile(const char* path) {
    // Set ahead of the early returns, so that text() is an empty string when nothing is read.
    text_.assign(1, '\0');
    if (!path)
        return;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return;
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return;
    text_.assign(static_cast<size_t>(size) + 1, '\0');
    in.seekg(0);
    in.read(text_.data(), size);
    // Counts what arrived, so a short read ends the text early.
    length_ = static_cast<size_t>(in.gcount());
    text_[length_] = '\0';
    if (length_ == 0)
        return;
    char* begin = text_.data();
    char* end = begin + length_;
    const size_t listTag = std::strlen(kScreenListTag);
    char* list = static_cast<char*>(memmem(begin, length_, kScreenListTag, listTag));
    if (!list || static_cast<size_t>(end - list) < listTag)
        return;
    char* after = list + listTag;
    char* screenings = static_cast<char*>(
        memmem(after, static_cast<size_t>(end - after), kScreeningsTag, std::strlen(kScreeningsTag)));
    if (!screenings)
        return;
    screenings_ = new XMLScreenings(screenings, static_cast<size_t>(end - screenings));
}

ScreenListFile::~ScreenListFile() {
    Object::Release(screenings_);
}
