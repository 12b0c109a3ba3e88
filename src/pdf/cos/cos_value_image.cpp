/*
 * Turns a Cos value, or chosen entries of a dictionary, into a text by which two values can be
 * compared, with the streams met on the way listed beside it. Both image functions run a fresh
 * ValueWriter inside pdfTry and leave the image empty when the host raised or the nesting ran too
 * deep. Object numbers stay out of the text: indirect objects are numbered in the order they are
 * first met, so separate objects of equal structure can match. Stream data are read only in
 * cosSameValue, once the texts agree.
 */
#include "pdf/cos/cos_value_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"

namespace {

class ValueWriter {
public:
    ValueWriter(CosValueImage& image, const char* const* skipped, size_t count) : image_(image) {
        for (size_t i = 0; i < count; ++i)
            skipped_.push_back(ASAtomFromString(skipped[i]));
    }

    // False when the objects nest deeper than the image follows (they are then taken as changed).
    bool whole() const { return !tooDeep_; }

    // tooDeep_ stays set, so after the first value past the limit each later call returns at once
    // and the walk unwinds. With 2000 levels open, the next one trips it. The text is then
    // incomplete, and writeImage drops it.
    void write(CosObj obj) {
        if (tooDeep_ || depth_ >= kMaxDepth) {
            tooDeep_ = true;
            return;
        }
        ++depth_;
        writeValue(obj);
        --depth_;
    }

    void writeEntries(CosObj dict, const char* const* keys, size_t count, ImageKeys which) {
        if (which == ImageKeys::Others) {
            // The given keys are left out of this dictionary only; dictionaries nested in it go by
            // skipped_ alone.
            std::vector<ASAtom> left(skipped_);
            for (size_t i = 0; i < count; ++i)
                left.push_back(ASAtomFromString(keys[i]));
            writeDict(dict, false, &left);
            return;
        }
        // Sorted, so the order in which the caller lists the keys does not matter. A listed key is
        // written even if it is among the skipped ones, and an absent one gives "- ", distinct
        // from the "n " of a null that is there.
        std::vector<std::string> names(keys, keys + count);
        std::sort(names.begin(), names.end());
        image_.text += "<< ";
        for (const std::string& key : names) {
            const ASAtom atom = ASAtomFromString(key.c_str());
            writeBytes('/', key);
            if (CosDictKnown(dict, atom))
                write(CosDictGet(dict, atom));
            else
                image_.text += "- ";
        }
        image_.text += ">> ";
    }

private:
    // Far beyond any page's nesting, well within the stack.
    static constexpr int kMaxDepth = 2000;

    void writeValue(CosObj obj) {
        std::string& t = image_.text;
        if (CosObjIsIndirect(obj)) {
            // The number is the count of indirect objects met before. A direct array naming one
            // indirect integer 7 twice gives "[ O0 #7 R0 ] ", while two separate objects would
            // give O0 and O1, so sharing counts as part of the value. Stopping at R also ends
            // cycles.
            const auto [at, fresh] = seen_.emplace(CosObjGetID(obj), seen_.size());
            t += (fresh ? "O" : "R") + std::to_string(at->second) + ' ';
            if (!fresh)
                return;
        }
        switch (CosObjGetType(obj)) {
        case CosNull:
            t += "n ";
            break;
        case CosInteger:
            t += "#" + std::to_string(CosInteger64Value(obj)) + ' ';
            break;
        case CosReal: {
            // A number by its value: a space made anew holds 1.0 where the saved file reads
            // back the integer 1.
            const double v = CosDoubleValue(obj);
            char buffer[40];
            // Below this bound a double holds whole numbers exactly and fits a long long, so 1.0
            // gives "#1 " as the integer does, and -0.0 gives "#0 ". Others, such as 0.5, get 17
            // digits, enough to tell any two doubles apart.
            if (v == std::floor(v) && std::fabs(v) < 9.0e15)
                std::snprintf(buffer, sizeof buffer, "#%lld ", static_cast<long long>(v));
            else
                std::snprintf(buffer, sizeof buffer, "#%.17g ", v);
            t += buffer;
            break;
        }
        case CosBoolean:
            t += CosBooleanValue(obj) ? "t " : "f ";
            break;
        case CosName:
            writeBytes('/', ASAtomGetString(CosNameValue(obj)));
            break;
        case CosString: {
            ASTArraySize length = 0;
            const char* data = CosStringValue(obj, &length);
            writeBytes('(', std::string(data ? data : "", data ? size_t(length) : 0));
            break;
        }
        case CosArray:
            t += "[ ";
            for (const PDFEntry& e : pdfEntries(obj))
                write(e.key);
            t += "] ";
            break;
        case CosDict:
            writeDict(obj, false);
            break;
        case CosStream:
            // The number is the stream's index in the list, which lets cosSameValue pair the
            // streams of two images by position.
            t += "S" + std::to_string(image_.streams.size()) + ' ';
            image_.streams.push_back(obj);
            writeDict(CosStreamDict(obj), true);
            break;
        default:
            t += "? ";
            break;
        }
    }

    // The length goes first because the bytes may themselves hold spaces, brackets or zeros: the
    // name AB becomes "/2:AB ", and no content can pass for structure.
    void writeBytes(char kind, const std::string& bytes) {
        image_.text += kind + std::to_string(bytes.size()) + ':' + bytes + ' ';
    }

    // Entries in the order of their keys: a dictionary made again may enumerate otherwise.
    void writeDict(CosObj dict, bool stream, const std::vector<ASAtom>* left = nullptr) {
        std::vector<std::pair<std::string, CosObj>> entries;
        // A stream's value is its decoded data: how it is stored is not.
        static const ASAtom length = ASAtomFromString("Length");
        static const ASAtom filter = ASAtomFromString("Filter");
        static const ASAtom parms = ASAtomFromString("DecodeParms");
        const std::vector<ASAtom>& skipped = left ? *left : skipped_;
        for (const PDFEntry& e : pdfEntries(dict)) {
            const ASAtom key = CosNameValue(e.key);
            // The three storage keys are dropped only from a stream's own dictionary; a plain
            // dictionary with a Length keeps it.
            if ((stream && (key == length || key == filter || key == parms)) ||
                std::find(skipped.begin(), skipped.end(), key) != skipped.end())
                continue;
            entries.emplace_back(ASAtomGetString(key), e.value);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        image_.text += "<< ";
        for (const auto& [key, value] : entries) {
            writeBytes('/', key);
            write(value);
        }
        image_.text += ">> ";
    }

    CosValueImage& image_;
    std::unordered_map<int32_t, size_t> seen_;
    std::vector<ASAtom> skipped_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

template <typename Write>
bool writeImage(CosValueImage& image, const char* const* skipped, size_t count, Write&& body) {
    image = CosValueImage();
    bool whole = false;
    const bool read = pdfTry([&] {
        ValueWriter writer(image, skipped, count);
        body(writer);
        whole = writer.whole();
    });
    if (read && whole)
        return true;
    // Empty text marks a failed image, since even an empty dictionary writes something.
    image = CosValueImage();
    return false;
}

} // namespace

bool cosValueImage(CosObj root, const char* const* skippedKeys, size_t skippedCount,
                   CosValueImage& image) {
    return writeImage(image, skippedKeys, skippedCount,
                      [&](ValueWriter& writer) { writer.write(root); });
}

bool cosEntriesImage(CosObj dict, const char* const* keys, size_t keyCount, ImageKeys which,
                     const char* const* skippedKeys, size_t skippedCount, CosValueImage& image) {
    return writeImage(image, skippedKeys, skippedCount, [&](ValueWriter& writer) {
        writer.writeEntries(dict, keys, keyCount, which);
    });
}

bool cosSameValue(const CosValueImage& a, const CosValueImage& b) {
    // Two failed images are not equal, though both texts are empty.
    if (a.text.empty() || a.text != b.text || a.streams.size() != b.streams.size())
        return false;
    for (size_t i = 0; i < a.streams.size(); ++i) {
        if (CosObjEqual(a.streams[i], b.streams[i]))
            continue;
        // The image keeps stream objects, not their data, so this compares the data as they read
        // now. A stream that cannot be read counts as different.
        std::vector<char> x, y;
        if (!pdfReadStreamData(a.streams[i], x) || !pdfReadStreamData(b.streams[i], y) || x != y)
            return false;
    }
    return true;
}
