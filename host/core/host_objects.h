// The host's own records behind the opaque handles of files, paths, texts and streams, for the
// host's modules that make or read them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "fpsdk/as_types.h"

struct _t_ASPathName {
    std::string path; // UTF-8, "/" separators
};

struct _t_ASFile {
    int fd;
    std::string path;
    ASUns16 mode;
};

struct _t_ASText {
    std::u16string units;
};

// A read stream over memory, a file, or a reader of the host's own (decoded PDF streams).
struct _t_ASStm {
    const char* data = nullptr;
    size_t length = 0;
    size_t pos = 0;
    ASFile file = nullptr;
    std::function<size_t(char*, size_t)> reader;
    std::function<void()> onClose;
    std::string pending; // bytes read ahead by a reader (the content lexer) and given back
};

namespace fphost {

ASPathName newPathName(const std::string& utf8Path);
const std::string& pathText(ASPathName path);
ASText newText(std::u16string units);
ASText checkText(ASText t);

} // namespace fphost
