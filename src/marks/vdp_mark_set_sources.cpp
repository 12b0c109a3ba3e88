// The data sources of a mark set: readers opened on demand, field marks derived from the
// column names, column lookup and image paths named by fields.
#include <cstdio>
#include <cstring>

#include "base/obj_string.h"
#include "marks/vdp_csv_reader.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"

VDPCSVReader* VDPMarkSet::getReader(int i) {
    if (i < 0 || i > 1 || !used_[i])
        return nullptr;
    if (!readers_[i] && !sourcePaths_[i].empty() && sourcePaths_[i].exists())
        readers_[i] = std::make_unique<VDPCSVReader>(sourcePaths_[i], encodings_[i]);
    return readers_[i] && readers_[i]->columnCount() > 0 ? readers_[i].get() : nullptr;
}

int VDPMarkSet::countSources() {
    return (getReader(0) != nullptr) + (getReader(1) != nullptr);
}

int32_t VDPMarkSet::recordCount() {
    int32_t n = -1;
    for (int i = 0; i < 2; ++i)
        if (const VDPCSVReader* r = getReader(i))
            n = n < 0 ? r->recordCount() : std::min(n, r->recordCount());
    return n < 0 ? 0 : n;
}

VDPCSVReader* VDPMarkSet::findColumn(const char* name, int32_t length, int32_t* column,
                                     int32_t* source) {
    *column = -1;
    *source = 2;
    if (!name)
        return nullptr;
    const int32_t n = length > 0 ? length : int32_t(std::strlen(name));
    for (int i = 0; i < 2; ++i)
        if (VDPCSVReader* r = getReader(i)) {
            const int32_t c = r->findColumn(name, n);
            if (c >= 0) {
                *column = c;
                *source = i;
                return r;
            }
        }
    return nullptr;
}

int32_t VDPMarkSet::getEncoding(int i) const {
    return readers_[i] ? readers_[i]->encoding() : encodings_[i];
}

void VDPMarkSet::setEncoding(int32_t code, int i) {
    if (readers_[i])
        readers_[i]->setEncoding(code);
    encodings_[i] = code;
    rebuildFieldMarks(nullptr);
}

void VDPMarkSet::setSourceUsed(bool used, int i) {
    if (used_[i] == used)
        return;
    used_[i] = used;
    rebuildFieldMarks(nullptr);
}

bool VDPMarkSet::setSource(const FilePath& path, int32_t encoding, int i,
                           const VDPMarkSet* previous) {
    const bool changed = path.wide() != sourcePaths_[i].wide();
    if (!path.empty() && !path.exists())
        return false;
    if (changed) {
        sourcePaths_[i] = path;
        sourceUNC_[i].clear();
    }
    readers_[i].reset();
    if (!path.empty() && path.exists()) {
        readers_[i] =
            std::make_unique<VDPCSVReader>(path, encoding != 0 ? encoding : encodings_[i]);
        encodings_[i] = readers_[i]->encoding();
        used_[i] = used_[i] || changed;
        if (sourceUNC_[i].empty())
            sourceUNC_[i] = path.getUNCPath();
    }
    rebuildFieldMarks(previous);
    return true;
}

void VDPMarkSet::rebuildFieldMarks(const VDPMarkSet* previous) {
    if (hasConfiguration())
        removeType(VDPMark::kJobData);
    const int32_t last = count_ - 1;
    for (int i = 0; i < 2; ++i) {
        VDPCSVReader* r = getReader(i);
        if (!r)
            continue;
        for (int32_t c = 0; c < r->columnCount(); ++c) {
            int32_t length = 0;
            const char* text = r->getColumnName(c, &length);
            if (length <= 0)
                continue;
            const std::string name(text, size_t(length));
            VDPMarkField* mark = nullptr;
            if (VDPMark* existing = findMark(name.c_str(), 0)) {
                if (existing->getType() == VDPMark::kField) {
                    mark = static_cast<VDPMarkField*>(existing->clone());
                } else {
                    // A mark of another kind gives way: it takes the first free "name_k".
                    for (int k = 1;; ++k) {
                        char renamed[600];
                        std::snprintf(renamed, sizeof renamed, "%s_%d", name.c_str(), k);
                        if (indexOf(renamed, 0) < 0) {
                            existing->setName(renamed);
                            break;
                        }
                    }
                }
            }
            if (!mark)
                mark = new VDPMarkField(name.c_str(), 0, VDPMarkField::EmptyValue::Refused);
            if (previous) {
                const VDPMark* old = previous->findMark(name.c_str(), 0);
                if (old && old->getType() == VDPMark::kField) {
                    const auto* f = static_cast<const VDPMarkField*>(old);
                    mark->setEmptyAllowed(f->emptyAllowed());
                    mark->setOrder(f->order());
                    mark->setColumn(f->column());
                }
            }
            append(mark);
        }
    }
    removeType(VDPMark::kField, last);
    if (hasConfiguration())
        addJobDataKeys();
}

bool VDPMarkSet::setImageFolder(const FilePath& path) {
    if (!path.empty() && !path.exists())
        return false;
    if (path.empty()) {
        imageFolder_.reset();
        return true;
    }
    FilePath folder = path;
    folder.addSeparator();
    if (folder.wide() != imageFolder_.wide())
        imageFolder_ = folder;
    return true;
}

const FilePath& VDPMarkSet::resolveImagePath(int32_t record, int32_t column, int32_t source) {
    const VDPCSVReader* r = source == 0 || source == 1 ? getReader(source) : nullptr;
    if (column < 0 || !r || record < 0 || record >= r->recordCount() ||
        column >= r->columnCount()) {
        resolvedImage_ = defaultImage_;
        return resolvedImage_;
    }
    const std::string field = r->getFieldText(record, column);
    ObjString text{std::string_view(field)};
    if (text.bytes.size() > 7 && text.bytes.compare(0, 7, "file://") == 0) {
        if (text.bytes.compare(0, 17, "file://localhost/") == 0)
            text.bytes.erase(7, 9);
        text.fileUrlToPath();
        // A URL naming another host has no local path here: the text stays as it was, so
        // the missing file is reported.
        if (text.bytes.compare(0, 2, "//") == 0)
            text.bytes = field;
    }
    resolvedImage_.reset();
    resolvedImage_.assignUtf8(text.bytes.c_str());
    if (!resolvedImage_.empty() && !resolvedImage_.exists() && !imageFolder_.empty() &&
        imageFolder_.exists()) {
        FilePath joined = imageFolder_;
        joined.appendUtf8(text.bytes.c_str());
        if (joined.exists())
            resolvedImage_ = joined;
    }
    return resolvedImage_;
}
