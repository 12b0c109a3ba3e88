// SplitData: the settings model of the geometry tool's page split. It divides a length (the width
// or height of the page box the geometry model chooses) into 2 to 10 parts, optionally in
// reversed order on every other page, and keeps named split sets (key files of "SplitSets" in the
// user-data folder, sizes in micrometres). It does no document work; its owner, the geometry
// model, gives it the unit and the length and asks it for part sizes. Host thread only.
#pragma once

#include "toolui/dialog_data.h"

class SplitData : public DialogData {
public:
    static constexpr int kMinParts = 2;
    static constexpr int kMaxParts = 10;
    // The current set index of a split the user edited (it survives a new length like a set).
    static constexpr int kEditedSet = -2;

    // Lists the sets and makes the set named by "SPLIT_SET" of the global settings current.
    explicit SplitData(double width = 0);
    SplitData(const SplitData& other);
    SplitData& operator=(const SplitData&) = delete;
    ~SplitData() override;

    DialogData* Clone() const override { return new SplitData(*this); }
    // Saves the current split under the name (error 57 with the path when it does not write).
    bool SelectSetByName(const char* name) override;
    // Base comparison, part count and the sizes in use; mirror mode, length and owner do not
    // count.
    bool IsEqual(const DialogData& other) const override;
    // Loads a set (error 56 with the path when its file does not read) and fits it to the
    // length; an index outside the list selects none.
    bool SelectSet(int index) override;
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "SplitSets"; }
    void UpdateView(ViewRedraw redraw) override;
    void SetLengthUnit(int code) override;

    // Size of part k as page `page` shows it (reversed on a mirrored page); 0 outside the parts.
    double GetPartSize(int k, int page) const;
    // Clamps the size and gives the difference to a neighbour (or spreads it over all other
    // parts); the split becomes an edited one. A part outside the parts in use changes nothing.
    void SetPartSize(int k, double size, int page);
    // n parts of equal size (2 to 10, fewer while a part would be below the smallest size);
    // answers the count used.
    int SetPartCount(int n);
    // Takes w as the length: a set or an edited split keeps its leading parts and the last part
    // takes the rest; else the length is divided evenly. Answers the part count.
    int FitToWidth(double w);
    // Whether page `page` shows the parts in reversed order.
    bool IsMirrored(int page) const;
    // The smallest part (3 points) in the current unit.
    double MinPartSize() const;

    int partCount() const { return count_; }
    int mirrorMode() const { return mirror_; }
    void setMirrorMode(int mode) { mirror_ = mode; }
    double width() const { return width_; }
    double storedSize(int k) const { return k >= 0 && k < kMaxParts ? sizes_[k] : 0; }
    DialogData* owner() const { return owner_; }
    void setOwner(DialogData* owner) { owner_ = owner; }

private:
    double usedSum() const;

    DialogData* owner_ = nullptr;
    int count_ = kMinParts;
    int mirror_ = 0;
    double sizes_[kMaxParts] = {};
    double width_ = 0;
};
