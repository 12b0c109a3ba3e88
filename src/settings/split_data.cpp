// The split model: part sizes of a divided length, their mirrored order, and the split sets.
#include "settings/split_data.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fixed_point.h"
#include "settings/set_files.h"
#include "toolui/tool_run_context.h"

namespace {

// Divides a width into parts whose sizes add up to it, and keeps that sum when a part, the part
// count or the width changes. Sizes are held in the order of an unmirrored page and in
// lengthUnit_; GetPartSize and SetPartSize translate for mirrored pages, and the set files hold
// thousandths of a millimetre. SelectSet reads a set and passes it through FitToWidth, since the
// stored parts may belong to another width. currentSet_ steers this: a set index or kEditedSet
// means the parts are worth keeping, -1 means an equal split.
constexpr const char* kSplitSetKey = "SPLIT_SET";
constexpr const char* kSplitNumKey = "SplitNum";
constexpr const char* kSplitMirrorKey = "SplitMir";
constexpr uint16_t kSplitReadError = 56;  // "IDS_FILE_READ_ERR"
constexpr uint16_t kSplitWriteError = 57; // "IDS_FILE_WRITE_ERR"
// Sums of the parts count as the whole length within this.
constexpr double kSplitSumTolerance = 0.01;

// Keys count from 1, so part 0 is stored as "SplitSz1".
std::string splitSizeKey(int k) {
    char key[24];
    snprintf(key, sizeof key, "SplitSz%d", k + 1);
    return key;
}

} // namespace

// Only finds the index of the stored set; its sizes are read when AttachDocument calls SelectSet.
SplitData::SplitData(double width) : width_(width) {
    LoadSetNames("SplitSets");
    currentSet_ = -1;
    std::string name;
    if (ReadStoredSetName(kSplitSetKey, name)) {
        const int index = FindSet(name.c_str());
        if (index < static_cast<int>(setNames_.size()))
            currentSet_ = index;
    }
}

SplitData::SplitData(const SplitData& other)
    : DialogData(other), owner_(other.owner_), count_(other.count_), mirror_(other.mirror_),
      width_(other.width_) {
    for (int k = 0; k < kMaxParts; ++k)
        sizes_[k] = other.sizes_[k];
}

SplitData::~SplitData() = default;

// Three points in the current unit, about 1.06 in millimetres.
double SplitData::MinPartSize() const {
    return ConvertLength(3.0, kUnitPoint, lengthUnit_);
}

bool SplitData::IsMirrored(int page) const {
    if (mirror_ == 0)
        return false;
    const bool even = page % 2 == 0;
    // Mode 1 mirrors the even page numbers, 0 among them; other non-zero modes mirror the odd
    // ones.
    return mirror_ == 1 ? even : !even;
}

double SplitData::usedSum() const {
    double sum = 0;
    for (int k = 0; k < count_; ++k)
        sum += sizes_[k];
    return sum;
}

double SplitData::GetPartSize(int k, int page) const {
    if (k < 0 || k >= count_)
        return 0;
    // With three parts on a mirrored page, part 0 reads sizes_[2].
    return sizes_[IsMirrored(page) ? count_ - 1 - k : k];
}

void SplitData::SetPartSize(int k, double size, int page) {
    if (k < 0 || k >= count_)
        return;
    const double least = MinPartSize();
    // The upper limit leaves the least size for the other parts: width 300, three parts and a
    // least size of 3 allow at most 294.
    if (size < least)
        size = least;
    else if (size > width_ - (count_ - 1) * least)
        size = width_ - (count_ - 1) * least;
    const bool mirrored = IsMirrored(page);
    if (mirrored)
        k = count_ - 1 - k;
    // What a neighbour has to take up; negative when the part grows. Three parts of 100 with part
    // 0 set to 150 give -50, and part 1 drops to 50.
    const double d = sizes_[k] - size;
    sizes_[k] = size;
    // Neighbours in the order the page shows them: the part that follows on screen first.
    const int order[3] = {mirrored ? k - 1 : k + 1, mirrored ? k + 1 : k - 1, k - 1};
    bool taken = false;
    for (int n : order) {
        if (n < 0 || n >= count_ || n == k)
            continue;
        // A neighbour that would fall to the least size or below is passed over for the one on the
        // other side.
        if (sizes_[n] + d > least) {
            sizes_[n] += d;
            taken = true;
            break;
        }
    }
    // When no neighbour can absorb the change, the other parts share the rest equally. With 200,
    // 50, 50 and part 0 set to 260, part 1 would become -10, so both others become 20.
    if (!taken && count_ > 1) {
        const double each = (width_ - size) / (count_ - 1);
        for (int n = 0; n < count_; ++n)
            if (n != k)
                sizes_[n] = each;
    }
    // Marks the sizes as set by hand, which makes FitToWidth keep them.
    currentSet_ = kEditedSet;
}

int SplitData::SetPartCount(int n) {
    const double least = MinPartSize();
    if (n > kMaxParts)
        n = kMaxParts;
    if (n < kMinParts)
        n = kMinParts;
    // Lowers the count until the parts reach the least size, but not below kMinParts, where they
    // may stay smaller.
    while (n > kMinParts && width_ / n < least)
        --n;
    // Asking for the present count again must not wipe out sizes set by hand, as long as they
    // still fill the width.
    if (n == count_ && std::fabs(usedSum() - width_) <= kSplitSumTolerance)
        return n;
    count_ = n;
    for (int k = 0; k < kMaxParts; ++k)
        sizes_[k] = k < n ? width_ / n : 0;
    currentSet_ = -1;
    return n;
}

int SplitData::FitToWidth(double w) {
    width_ = w;
    const double least = MinPartSize();
    const bool keepsParts =
        currentSet_ == kEditedSet ||
        (currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size()));
    // The first part has to leave more than the least size over; otherwise the parts are dropped
    // for an equal split.
    if (keepsParts && sizes_[0] < w - least) {
        double sum = 0;
        int k = 0;
        // Keeps leading parts while enough width remains, then gives the rest to the next one.
        // Parts of 100, 100, 100 become 100 and 80 at width 180 with least size 3, and 100, 100,
        // 200 at width 400.
        while (k < count_ - 1 && sum + sizes_[k] < w - least) {
            sum += sizes_[k];
            ++k;
        }
        sizes_[k] = w - sum;
        for (int n = k + 1; n < kMaxParts; ++n)
            sizes_[n] = 0;
        count_ = k + 1;
    } else {
        for (int k = 0; k < count_; ++k)
            sizes_[k] = w / count_;
        currentSet_ = -1;
    }
    return count_;
}

bool SplitData::SelectSet(int index) {
    if (index < 0 || index >= static_cast<int>(setNames_.size())) {
        // An edited state survives, and other indices outside the list mean no set. Neither reads
        // a file nor changes the sizes.
        currentSet_ = index == kEditedSet ? kEditedSet : -1;
        return true;
    }
    if (!DialogData::SelectSet(index)) {
        currentSet_ = -1;
        return false;
    }
    const std::string path = GetSettingsPath();
    ConfigFile file;
    bool result = true;
    if (!ReadSetKeyFile(path, file)) {
        if (context_)
            context_->info()->addMessage(kInfoError, kSplitReadError, path.c_str(),
                                         kInfoMergeEqual);
        currentSet_ = -1;
        result = false;
    } else {
        int32_t count = 0;
        if (file.GetLong(kSplitNumKey, count) == ConfigFile::kOk) {
            // A count outside the range falls back to kMinParts, which also keeps the loop inside
            // sizes_.
            count_ = count >= kMinParts && count <= kMaxParts ? count : kMinParts;
            for (int k = 0; k < count_; ++k) {
                int32_t micrometres = 0;
                if (file.GetLong(splitSizeKey(k).c_str(), micrometres) == ConfigFile::kOk)
                    sizes_[k] = ConvertLength(micrometres / 1000.0, kUnitMM, lengthUnit_);
            }
        }
        int32_t mirror = 0;
        if (file.GetLong(kSplitMirrorKey, mirror) == ConfigFile::kOk)
            mirror_ = mirror;
    }
    // Runs after a failed read as well; currentSet_ is -1 by then, so the width is split equally.
    FitToWidth(width_);
    ShowMessages({});
    return result;
}

// Acts as the save: once the base has made the name current, the present parts are written to its
// file. The file is built from nothing, so other keys it held are not carried over.
bool SplitData::SelectSetByName(const char* name) {
    bool ok = DialogData::SelectSetByName(name);
    if (ok && currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size())) {
        ConfigFile file;
        file.SetLong(kSplitNumKey, count_);
        for (int k = 0; k < count_; ++k) {
            const double mm = ConvertLength(sizes_[k], lengthUnit_, kUnitMM);
            // Adding 0.5 rounds to the nearest thousandth: 105.0004 mm is stored as 105000.
            file.SetLong(splitSizeKey(k).c_str(), static_cast<int32_t>(mm * 1000 + 0.5));
        }
        if (mirror_ != 0)
            file.SetLong(kSplitMirrorKey, mirror_);
        const std::string path = GetSettingsPath();
        if (file.Write(path.c_str()) != ConfigFile::kOk) {
            if (context_)
                context_->info()->addMessage(kInfoError, kSplitWriteError, path.c_str(),
                                             kInfoMergeEqual);
            ok = false;
        }
    }
    if (!ok)
        ShowMessages({});
    return ok;
}

bool SplitData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const SplitData*>(&other);
    if (!o || !DialogData::IsEqual(other) || count_ != o->count_)
        return false;
    // Sizes are compared exactly, without the tolerance that SetPartCount allows for their sum.
    for (int k = 0; k < count_; ++k)
        if (sizes_[k] != o->sizes_[k])
            return false;
    return true;
}

bool SplitData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    if (!DialogData::AttachDocument(context, documentView))
        return false;
    // Loads the set found by the constructor. A set that cannot be read does not make the binding
    // fail.
    SelectSet(currentSet_);
    return true;
}

void SplitData::DetachDocument() {
    owner_ = nullptr;
    DialogData::DetachDocument();
}

void SplitData::UpdateView(ViewRedraw redraw) {
    if (owner_)
        owner_->UpdateView(redraw);
}

// Parts and width are converted together so that their sum still holds, and lengthUnit_ changes
// last because the conversions start from the old unit.
void SplitData::SetLengthUnit(int code) {
    if (code == lengthUnit_)
        return;
    for (int k = 0; k < count_; ++k)
        sizes_[k] = ConvertLength(sizes_[k], lengthUnit_, code);
    width_ = ConvertLength(width_, lengthUnit_, code);
    lengthUnit_ = code;
}
