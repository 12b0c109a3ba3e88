// The montage of the document assembly tool: the ordered document parts, the paper table, the
// one- or two-sided layout and the message list of all its documents. Stored as a montage text
// (key-value settings) in document-set files and, compressed, as "DocMontage" in the first
// page's "KRVS_Tools" of every assembled document; builds the assembled document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "tools/document_assembly/da_paper_table.h"

class AnyAbort;
class AnyProgress;
class ConfigFile;
class DADocPart;

class DAMontage {
public:
    // With an active host document: its montage when it holds one, else the document as the
    // only part. The papers file is read when it exists.
    DAMontage(AVDoc active, const FilePath& papersFile);
    // Without a host window: the document itself (may be null).
    DAMontage(PDDoc document, const FilePath& papersFile);
    ~DAMontage();
    DAMontage(const DAMontage&) = delete;
    DAMontage& operator=(const DAMontage&) = delete;

    // Parts. Indices are 0-based; the new part goes behind the place chosen and is selected.
    // Where the new part goes: behind the last selected part (the last part when none is
    // selected), or behind the last part.
    enum class Place : bool { AtEnd, BehindSelection };
    // Whether the selection up to that place is cleared before the new part is selected.
    enum class Selection : bool { Cleared, Kept };
    int InsertDocument(PDDoc doc, Place place, Selection selection);
    int InsertFile(const FilePath& path, Place place, Selection selection);
    int InsertDocumentAt(PDDoc doc, int index);
    int InsertFileAt(const FilePath& path, int index);
    int DuplicatePart(int index);
    int DuplicateSelectedParts();
    bool MovePart(int from, int to);
    bool RemovePart(int index);
    int RemoveSelectedParts();
    int SplitPart(int index, int position);
    void UpdateOffsets();

    // Papers and layout.
    void SetSeparator(int index, int kind);
    void SetSeparatorPaper(int index, int paper);
    void SetSingleLayout(bool oneSided);
    bool IsSingleLayout() const { return oneSided_; }
    bool IsPaperUsed(int paper) const;
    void ReportPaperChanges(const DAPaperTable& stored);

    // Persistence.
    bool WriteSettings(ConfigFile& text) const;
    bool ReadSettings(const ConfigFile& text);
    bool WriteFile(const FilePath& path) const;
    bool ReadFile(const FilePath& path);
    bool WriteToDocument(PDDoc doc) const;
    bool ReadFromDocument(PDDoc doc);

    // Builds the assembled document: saved to the path and shown, or shown untitled with an
    // empty path. False, with no document left open, when a part failed or the montage holds
    // errors; an abort ends the run after the current part.
    bool CreateDocument(const FilePath& output, AnyProgress* progress, AnyAbort* abort);
    // The title of the next untitled document (the first part's file name without its
    // extension, "_" and the counter); counts up.
    std::string NextUntitledName();

    int Count() const { return static_cast<int>(parts_.size()); }
    DADocPart* Part(int index) const {
        return index >= 0 && index < Count() ? parts_[static_cast<size_t>(index)].get() : nullptr;
    }
    AnyInfo& Messages() { return info_; }
    DAPaperTable& Papers() { return papers_; }
    const FilePath& Folder() const { return folder_; }

private:
    void init(const FilePath& papersFile);
    int placeFor(Place place, Selection selection);

    AnyInfo info_;
    FilePath folder_;
    std::vector<std::unique_ptr<DADocPart>> parts_;
    int counter_ = 0;
    DAPaperTable papers_;
    bool oneSided_ = false;
};
