// The version description file (".ptv"): a key file naming the versions and an optional base
// entry, each one PDF file whole or, page by page, pages of several files.
#include "tools/versioning/vers_engine.h"

#include <cstdio>
#include <string>

#include "base/any_info.h"
#include "base/config_file.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"

namespace {

// A key that GetLong does not deliver gives the fallback, so the callers' range checks cover it as
// well: with 0 as the fallback, a job without NumFiles fails the test for at least one file.
int32_t versKeyInt(const ConfigFile& keys, const std::string& key, int32_t fallback) {
    int32_t v = fallback;
    return keys.GetLong(key.c_str(), v) == ConfigFile::kOk ? v : fallback;
}

// A missing key and an empty value both come back as an empty text. The result is a copy,
// independent of the buffer behind v.
std::string versKeyText(const ConfigFile& keys, const std::string& key) {
    const char* v = nullptr;
    return keys.GetString(key.c_str(), &v) == ConfigFile::kOk && v ? std::string(v) : std::string();
}

std::string versKeyName(const char* format, int a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string versKeyName(const char* format, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// "f,p" with both numbers; anything else is no page reference.
bool versParsePageRef(const std::string& text, int* file, int* page) {
    // %n does not count as a field, so sscanf answers 2 for a good text and consumed tells where
    // reading stopped. "3,12" gives 2 with 4 of 4 characters read; "3,12x" also gives 2 but stops
    // at 4 of 5 and is rejected.
    int consumed = 0;
    return std::sscanf(text.c_str(), " %d , %d %n", file, page, &consumed) == 2 &&
           consumed == static_cast<int>(text.size());
}

} // namespace

bool VersEngine::readDescription(const FilePath& path) {
    ConfigFile keys;
    if (path.empty() || keys.Read(path.getUtf8().c_str()) != ConfigFile::kOk)
        return false;
    // The counts are checked before the engine is touched, so a job refused here leaves the
    // current set as it was.
    const int32_t versions = versKeyInt(keys, "NumVersion", 0);
    const bool hasBase = versKeyInt(keys, "NumBase", 0) > 0;
    const int32_t files = versKeyInt(keys, "NumFiles", 0);
    const int32_t pages = versKeyInt(keys, "NumPages", 0);
    // Every version and every file needs keys of its own, so no count can exceed the keys.
    if (files < 1 || versions < 1 || pages < 1 || versions > keys.Count() || files > keys.Count())
        return false;

    // From here on the former set is gone even if the job is refused later; fromDescription_ stays
    // false until the last entry has been built.
    closeDocuments();
    entries_.clear();
    sources_->clear();
    fromDescription_ = false;
    mode_ = hasBase ? kBaseAndVersionFiles : kVersionFiles;
    const int n = versions + (hasBase ? 1 : 0);
    // Versions come first and the base last: NumVersion=2 with a base makes entries 0 and 1 from
    // NameV1 and NameV2, entry 2 from NameB1, and baseIndex_ 2.
    for (int i = 0; i < n; ++i) {
        Entry e;
        e.name = versKeyText(keys, i < versions ? versKeyName("NameV%d", i + 1)
                                                : versKeyName("NameB%d", i - versions + 1));
        if (e.name.empty())
            e.name = i < versions ? versKeyName("Version%d", i + 1)
                                  : versKeyName("Base%d", i - versions + 1);
        e.selected = true;
        entries_.push_back(std::move(e));
    }
    masterIndex_ = 0;
    baseIndex_ = hasBase ? versions : 0;
    comparedIndex_ = versions > 1 ? 1 : 0;

    auto refuse = [&](const std::string& what) {
        if (messages_)
            messages_->addMessageUTF8(kInfoError, 56, what.c_str(), kInfoAddNew);
        return false;
    };
    std::vector<FilePath> paths;
    int64_t sourcePages = 0;
    for (int f = 1; f <= files; ++f) {
        FilePath p;
        p.assignUtf8(versKeyText(keys, versKeyName("File%d", f)).c_str());
        if (p.empty() || !p.exists())
            return refuse(p.empty() ? versKeyName("File%d", f) : p.getUtf8());
        PDFTool* source = sources_->open(p);
        if (!source)
            return false;
        sourcePages += source->numPages();
        paths.push_back(p);
    }
    // A page map longer than every listed page together can only come from a broken job.
    if (pages > sourcePages + keys.Count())
        return refuse("NumPages");
    if (folder_.empty())
        folder_ = paths[0].getDirectory().getUtf8();

    for (int i = 0; i < n; ++i) {
        const bool base = i >= versions;
        const int k = base ? 1 : i + 1;
        const char* whole = base ? "B%d" : "V%d";
        const char* byPage = base ? "B%d_%d" : "V%d_%d";
        Entry& e = entries_[static_cast<size_t>(i)];
        const std::string wholeKey = versKeyName(whole, k);
        // A Find result below Count means that the key exists. A whole-file key wins over page
        // keys, and its value is the 1-based number of a listed file; a value that cannot be read
        // becomes 0 and is refused.
        if (keys.Find(wholeKey.c_str()) < keys.Count()) {
            const int32_t f = versKeyInt(keys, wholeKey, 0);
            if (f < 1 || f > files)
                return refuse(wholeKey);
            e.file = std::make_unique<VersFile>(sources_.get(), paths[static_cast<size_t>(f - 1)]);
            if (e.file->pageCount() <= 0)
                return false;
            continue;
        }
        e.file = std::make_unique<VersFile>(sources_.get(), pages);
        int f = 0, p = 0;
        // Page keys count from 0, file numbers from 1. f and p must keep their values between
        // rounds, because a missing key repeats the page before it: V1_0=2,5 without V1_1 puts 2,5
        // in both places.
        for (int j = 0; j < pages; ++j) {
            const std::string pageKey = versKeyName(byPage, k, j);
            if (keys.Find(pageKey.c_str()) < keys.Count()) {
                if (!versParsePageRef(versKeyText(keys, pageKey), &f, &p) || f < 1 || f > files)
                    return refuse(pageKey);
            } else if (j == 0) {
                return refuse(pageKey); // the first page has no page to repeat
            }
            if (!e.file->setPage(paths[static_cast<size_t>(f - 1)], j, p))
                return refuse(pageKey);
        }
        e.file->simplify();
    }
    fromDescription_ = true;
    return true;
}
