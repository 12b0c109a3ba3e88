// CMMPage: the colour conversion of a range of pages of one open document into the colour
// space of a target profile. One object serves one run of the document's colour-matching run:
// it opens the colour handle, checks the profiles, prepares auxiliary colour spaces, and then
// converts colour-space resources, page contents, shadings and images in that order, polling
// the abort flag between steps and reporting its counts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/any_info.h"
#include "base/object.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/paint_side.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_col_match.h"

class AnyAbort;
class AnyProgress;
class CMM_Hdl;
class CMM_Hdl_ID;
class CmmPara;
class CSSplit;
struct ImageAttrs;
class PDFContentBuf;
class PDFCSpace;
class PDFCSpaceSet;
class PDFFunc;
class PDFResObj;
class PDFShade;
class PDFTempFile;
class PDFTool;
class PDFXImage;
class SColTable;
class SColor;

class CMMPage : public CMMPageEngine {
public:
    // name: the tool's temporary folder (spill files, generated profiles).
    CMMPage(PDFTool* tool, const char* name, AnyInfo* info, AnyAbort* abort, AnyProgress* progress);
    ~CMMPage() override;
    CMMPage(const CMMPage&) = delete;
    CMMPage& operator=(const CMMPage&) = delete;

    // The run's options (InkDefinitions, RunMode, InkLooks, GrayObjects) are the engine
    // seam's, so the document's run hands them on as they are.
    bool matchPages(CmmPara* para, int32_t* usedInfo, int32_t first, int32_t last, SColTable* inks,
                    InkDefinitions inkOption, uint8_t* usedColours, RunMode apply,
                    InkLooks inkTableOption, GrayObjects keepGray, const char* targetProfile,
                    const char* description) override;
    bool convertedAny() const override;
    void setPageReach(PageReach* reach) override { keptReach_ = reach; }
    void setMadeSpaces(MadeSpaces* spaces) override { madeSpaces_ = spaces; }
    void countChangedBefore(const ChangedBefore& changed) override {
        changedBefore_ = changed;
        clearChangedSpaces();
        changedSpaces_.insert(changed.renamedDigests.begin(), changed.renamedDigests.end());
    }

    // The run: pages first..last (0-based, both included). pageFlags: 4 bytes per page (C, M,
    // Y, K in use) or null. The profile texts count only with pdfxTarget or pdfxSource.
    bool convertPages(CmmPara* para, int32_t* imageCount, int32_t first, int32_t last,
                      SColTable* inks, InkDefinitions inkOption, uint8_t* pageFlags, RunMode apply,
                      InkLooks inkTableOption, GrayObjects keepGray, const char* targetProfilePath,
                      const char* targetProfileName);

    // Steps of the run (each answers whether it succeeded).
    bool checkProfiles(int32_t first, int32_t last, uint8_t linkFlags[9]);
    void reportProfiles(const uint8_t linkFlags[9]);
    // The run markers of the range's XObjects, shadings and patterns (forms, patterns and Type 3
    // fonts walked).
    void removeMarkers(int32_t first, int32_t last);
    bool colorSpaces(int32_t first, int32_t last, SColTable* inks, bool inkOption);
    bool CMMContents(int32_t first, int32_t last);
    bool Shadings(int32_t first, int32_t last);
    bool CMMXObjects(int32_t first, int32_t last);
    // After the image step: converted images drop the pages' Photoshop editing data; the host
    // learns which pages changed.
    void finishImagePages(int32_t first, int32_t last);
    // Message 204 with the host error's code, severity, system and text.
    void addHostError(ASErrorCode code);

    // 0..3 process plate, 4 other plate, 1000 + n listed separations, -1 composite page.
    static int pageSeparation(CosObj page);
    // Converted images above this many bytes (100 MiB; 0 restores it) are built through a
    // temporary file of the run's folder instead of in memory. For tests.
    static void setWholeImageLimit(int64_t bytes);
    // Converted images above this many bytes (4 MiB; 0 restores it) are converted and encoded
    // on threads (threads: how many; 0 the hardware's, at most 8). The result is the same
    // either way. For tests and benchmarks.
    static void setThreadedImageLimit(int64_t bytes, int threads = 0);
    // The threads that convert an image of this many converted bytes (1 below the limit).
    static int imageThreadsFor(int64_t bytes);
    // Test seam: a function called with a step's name ("CMMPage::checkProfiles",
    // "CMMPage::colorSpaces", "CMMPage::CMMContents", "CMMPage::Shadings",
    // "CMMPage::CMMXObjects") as the step begins, inside the step's own handler, so a test can
    // make the step fail as exhausted memory or a fault would; "CMMPage::convertPages" comes
    // once the preparations have entered their spaces into the range's resources. Null, as in
    // the product: nothing is called. Process-wide; answers the previous hook.
    using StepHook = void (*)(const char* step);
    static StepHook setStepHook(StepHook hook);

    // The run prepared for single queries (profile check, target): false when the profiles do
    // not fit. convertPages prepares its own run.
    bool prepareRun(CmmPara* para, int32_t first, int32_t last, SColTable* inks);

    // The transform for a source space, or -1 when it is not to be converted. classes: the
    // colorant classes of a Separation/DeviceN (mapColorants); with them and the set's spot
    // profile folder the spot engine converts its colorants as inks by their Lab values.
    // spotUse: the number of spot colorants whose colour (an alternate) is asked for, with
    // their names in colorants; the set's spot mode then decides CMYK-to-CMYK conversion and
    // the spot intents apply. positions (four, -1 absent): asked for, a DeviceN of Cyan,
    // Magenta and Yellow (and Black) over a CMYK alternate gets the CMYK transform and the
    // plates of its process colorants, which are to be converted in place.
    int findTransform(PDFCSpace& space, int intent, bool image, bool create, bool* throughCMYK,
                      bool cmykToCMYK, const int* classes = nullptr, int spotUse = 0,
                      const ASAtom* colorants = nullptr, int* positions = nullptr);
    // findTransform's flags by name: the object class asked for (which planColorants and the
    // Indexed conversions pass on), a missing transform made (or only one made earlier found),
    // CMYK converted to CMYK (or kept). And the intents the steps pass: relative colorimetric,
    // and none of the object's own (an intent the set does not name: the set's default applies).
    static constexpr bool kForImage = true, kForGraphics = false;
    static constexpr bool kCreate = true, kFindOnly = false;
    static constexpr bool kCMYKToCMYK = true, kKeepCMYK = false;
    static constexpr int kRelativeIntent = 1;
    static constexpr int kNoObjectIntent = 5;
    // Whether a failed conversion is reported; worker threads convert silently.
    enum class Failures : bool { Silent, Reported };
    // Converts one colour through a transform; out receives the target's components.
    bool convertColor(int transform, const double* in, double* out,
                      Failures failures = Failures::Reported);

    // Colorant classes of a Separation/DeviceN space, one per colorant: -1 None, 0..31 converted,
    // 32 and up a spot that keeps its own plate. Answers 0 (nothing converts), 1 (all convert)
    // or 2 (some spots stay). labSpots: set when converted spots are inks defined by Lab values
    // that the spot engine converts. table: an ink table whose output modes decide the spots
    // (Process converts); without one the set decides.
    int mapColorants(PDFCSpace& space, const ASAtom* names, int* classes, bool* labSpots = nullptr,
                     SColTable* table = nullptr);
    // The DeviceN of the process colorants (the target's own, or those of DeviceCMYK)
    // followed by the spots that stay (a copy of the cached space; named in the current
    // resources' ColorSpace dictionary when they have one).
    enum class ProcessPlates : bool { DeviceCMYK, Target };
    void makePartialDeviceN(PDFCSpace& source, const ASAtom* names, const int* classes,
                            ProcessPlates plates, PDFCSpace& result);
    // Whether the space already is such a DeviceN (an earlier run made it): the process
    // colorants in their order, then only spots that stay; or, where the colorant map prints
    // process plates on other inks, the space its split makes of CMYK (or of some of its
    // plates) first. It then stays as it is; its process values convert in place where CMYK
    // converts.
    bool isPartialDeviceN(PDFCSpace& space, const ASAtom* names, const int* classes) const;
    // Whether a space of process colorants alone is one the colorant map's split writes for
    // CMYK colours (or for some of its plates): its colorants are those of such a split's
    // space, in their order. It then stays as it is, as a run over its own output finds it.
    bool isSplitOfCMYK(PDFCSpace& space, const ASAtom* names) const;
    // Whether a DeviceN whose converted colorants are process colorants, each named once,
    // beside spots that stay, stays as it is: where the set converts no CMYK (a CMYK target
    // without a source profile for CMYK) and maps no colorant, each colorant already paints its
    // own plate.
    bool keepsProcessColorants(PDFCSpace& space, const ASAtom* names, const int* classes,
                               bool image) const;
    // The kept spots' tints into their places of a partial DeviceN from `first` on; a plate
    // named twice takes the stronger tint.
    static void keptTints(const int* classes, int components, int first, const double* in,
                          double* out);
    // One colour of a classified space: mode 1 through the tint transform into the alternate,
    // mode 2 into the partial DeviceN (process values, then the kept spots).
    bool convertColor(const int* classes, int components, int mode, PDFCSpace& alternate,
                      PDFFunc* function, const double* in, double* out,
                      Failures failures = Failures::Reported);
    // Removes the converted Separation/DeviceN and device entries from the ColorSpace
    // dictionary of a resource dictionary whose content was rewritten.
    bool convertResourceColorSpaces(CosObj resources);

    // How the colours of one Separation/DeviceN space convert (see cmm_page_state.h).
    struct ColorantPlan;
    // False (with 217) when the space's colorants convert but its tint transform cannot be
    // evaluated; plan.mode 0 means the space stays.
    bool planColorants(PDFCSpace& space, int intent, bool image, ColorantPlan& plan);
    // A Separation or DeviceN whose converted inks are Process recipes of an n-colour target's
    // own inks: the plan prints the recipes, added up, on those plates, beside the spots that
    // stay (mode 2). False for any other.
    bool planRecipe(const ASAtom* names, int mode, PDFCSpace& space, ColorantPlan& plan);
    // A colour of the planned space in the plan's output space.
    bool convertPlanned(ColorantPlan& plan, const double* in, double* out);
    // The same through function (the plan's tint transform or a copy of it). Silent: nothing
    // is reported and nothing of the page changes, so several threads may convert at once,
    // each with a function of its own, while the page waits.
    bool convertPlanned(ColorantPlan& plan, PDFFunc* function, Failures failures, const double* in,
                        double* out);

    // The colorant map's splits of the range's colour spaces (process subsets, gray, the
    // pages' spaces, repeated DeviceN colorants), installed under fresh names.
    void prepareSplitColorSpaces(int32_t first, int32_t last);
    // The split of a space and process subset mask; a tint-range split only for a tint
    // (values[0]) in its range. Null for none.
    CSSplit* findSplit(PDFCSpace& space, int mask, const double* values);
    int splitCount() const { return static_cast<int>(splits_.size()); }

    void readDefaultColorSpaces(CosObj resources);
    PDFCSpace* getDefaultSpace(PDFCSpace& space);

    // Counters of the run.
    int objectCount() const { return objectCount_; }
    int imageCount() const { return imageCount_; }
    int shadingCount() const { return shadingCount_; }
    int colorSpaceCount() const { return colorSpaceCount_; }
    // Annotations (form fields among them) whose printed appearance was converted.
    int appearanceCount() const { return appearanceCount_; }
    PDFCSpace* target() const { return target_.get(); }
    int transformCount() const { return static_cast<int>(transforms_.size()); }

    // The colour the content conversion writes for one painting alone, and the overprint it is
    // painted with: a colour of space (values: 16.16 numbers) filling, or with stroke stroking,
    // an object of objectClass (the black-overprint types' bits: 1 filled paths, 2 text, 4
    // strokes, ...) painted with overprint, decided as a page's first painting is: matched to
    // the ink table, its overprint decided, mapped through its colorant classes, then the
    // colour rules. Nothing of the document changes. False without a prepared set (prepareRun).
    struct LoneColor {
        PDFCSpace space;
        ASFixed values[PDFCSpace::kMaxComponents] = {};
        int count = 0;
        bool overprint = false;
        // A rule changed the colour; the transform (or an ink's own conversion) converted it.
        bool changed = false;
        bool converted = false;
        // It reaches no plate: not painted at all.
        bool paintsNothing = false;
    };
    // The tints at which the overprint decision takes a colour for no ink (each component at or
    // below noInk) and for paper white (a gray, or an RGB of equal components, at or above
    // white). The content conversion decides with kRunOverprintTints; a caller that shows the
    // decision by rules of its own gives its own.
    struct OverprintTints {
        double noInk;
        double white;
    };
    static constexpr OverprintTints kRunOverprintTints{0.0019, 0.9981};
    // blended: painted inside a transparency group or under a blend mode.
    bool decideLoneColor(const PDFCSpace& space, const ASFixed* values, bool stroke,
                         int objectClass, bool overprint, LoneColor& out,
                         const OverprintTints& tints, bool blended = false);
    // The same for an image XObject or a shading of one colour (values as numbers of the
    // space, intent null for the set's), painted alone with overprint: the content's overprint
    // decision for it, then the image step's or shading step's conversion of it (an image's
    // converted 8-bit samples read back). False without a prepared set.
    bool decideLoneImage(const PDFCSpace& space, const double* values, ASAtom intent,
                         bool overprint, LoneColor& out);
    bool decideLoneShading(const PDFCSpace& space, const double* values, ASAtom intent,
                           bool overprint, LoneColor& out);
    // An inline image of one colour (8-bit samples), through the content step's inline road.
    bool decideLoneInlineImage(const PDFCSpace& space, const double* values, ASAtom intent,
                               bool overprint, LoneColor& out);

protected:
    struct StreamRun;

    void addError(int severity, int code, const char* text, AnyInfoMerge merge = kInfoMergeEqual);
    bool aborted();
    static void enterStep(const char* step) {
        if (stepHook_)
            stepHook_(step);
    }
    static inline StepHook stepHook_ = nullptr;
    bool readProfileKinds(const char* path, int* kind, int* pcs, bool* link);
    const char* targetProfilePath() const;
    const char* cmykOverride() const;
    // The steps of findTransform (cmm_page_profiles.cpp): whether spots' alternates go from
    // CMYK to CMYK under the set's spot mode, the intent, the source profile of the request,
    // a transform made earlier for it, and a new one.
    struct TransformRequest;
    bool spotsConvertCMYKToCMYK(int spotUse, const ASAtom* colorants);
    int transformIntent(PDFCSpace& space, int intent, bool image, bool spots);
    void findSourceProfile(PDFCSpace& space, bool image, bool cmykToCMYK, int* positions,
                           TransformRequest& request);
    int madeTransform(const TransformRequest& request, int requestClass, int searchIntent);
    int makeTransform(const TransformRequest& request, bool image, int requestClass,
                      int searchIntent, const int* classes);
    // The steps of convertPages (cmm_page.cpp): the run's state set, the range prepared
    // (profiles checked, resources separated, helper spaces entered), the conversion steps in
    // their order, the clean-up that ends every run, and the run's messages (false when it was
    // aborted).
    void startRun(CmmPara* para, SColTable* inks, uint8_t* pageFlags, bool apply,
                  bool inkTableOption, bool keepGray, const char* targetProfilePath,
                  const char* targetProfileName);
    bool prepareRange(int32_t first, int32_t last, uint8_t links[9]);
    bool runConversionSteps(int32_t first, int32_t last, SColTable* inks, bool inkOption, bool ok);
    void endRun(int32_t first, int32_t last, bool ok);
    bool reportRun(bool ok);
    // Whether the run changed content: objects, images, shadings, inks or colour spaces.
    bool changedContent() const;
    void makeLabTarget(int32_t first, int32_t last);
    void makeDeviceNTarget(int32_t first, int32_t last);
    // The steps of convertResourceColorSpaces over one entry (cmm_page_colorants.cpp): the
    // entry read (false when it stays as it is), a Separation/DeviceN whose colorants convert
    // taken as its alternate (false when the entry is settled), a space the target stands for
    // (true when the entry goes), and a pattern's base rebuilt. Changes: each entry's new value,
    // or the null object where it goes, in order.
    struct SpaceEntry;
    using EntryChanges = std::vector<std::pair<ASAtom, CosObj>>;
    bool readSpaceEntry(ASAtom key, CosObj value, SpaceEntry& entry);
    bool convertSpotEntry(SpaceEntry& entry, EntryChanges& changes);
    bool targetStandsFor(SpaceEntry& entry, EntryChanges& changes);
    void rebuildPatternBase(SpaceEntry& entry);
    void preparePreservedSeparations(int32_t first, int32_t last);
    // A preserved separation as a colour paints with it: one that still stands in directly is
    // made the document's own object first, in every resource that names it.
    const PDFCSpace& preservedSeparation(std::unique_ptr<PDFCSpace>& slot);
    // Which preserved separations a content used: the black one, the one of "All".
    struct HelperUse {
        bool black = false;
        bool all = false;
    };
    // Removes the preserved separations from a page's colour spaces when its content did not
    // use them.
    void removeHelperColorSpaces(CosObj resources, HelperUse used);
    // The same for every page of the range and its forms' and patterns' resources.
    void removeUnusedHelpers(int32_t first, int32_t last);
    // After a run: the forms' and patterns' own resources of the range lose the preserved
    // separations their converted content does not name (see formHelperUse_).
    void removeUnusedFormHelpers(int32_t first, int32_t last);
    // After a run under a colorant map: the partial DeviceN spaces it entered into resources
    // that no content it wrote names go (what paints in them paints in their split).
    void removeUnnamedComposedSpaces();
    // Notes what a page's rewrite asks of its resource dictionary: whether its converted
    // entries may go (its content was rewritten whole) and the preserved separations it used.
    // Pages of the range may share one dictionary: it is cleaned once all of them are done.
    enum class ConvertedEntries : bool { Kept, Removed };
    void noteResourceCleanup(CosObj resources, ConvertedEntries entries, HelperUse used);
    // Pages of the range get copies of what pages outside the range reach too, down their
    // resources: category dictionaries, forms, tiling patterns and Type 3 fonts with their
    // resources, ExtGStates with their soft masks and groups. What the run enters, replaces,
    // removes or sets then reaches no page it leaves alone. restoreRangeResources puts the
    // originals back: all of them after a run that changed nothing, else where the copy
    // ended equal to its original. Every page's resources are read first; a page tree that
    // cannot be read, or a copy that fails, stops the run (message 3, false) with nothing
    // separated.
    bool separateRangeResources(int32_t first, int32_t last);
    void restoreRangeResources(bool all);
    // Takes the indirect copies out of the document that the range's pages do not reach.
    void dropUnreachedCopies(const std::vector<CosObj>& copies);
    // The indirect objects the pages first..last reach, their inherited resources included:
    // every entry followed but the page tree's /Parent.
    std::unordered_set<ASUns64> reachedByPages(int32_t first, int32_t last) const;
    // Edits of resource dictionaries made for one page of the range (entries entered or
    // replaced, dictionaries made; page -1: no page's, kept): undoEditsOfPagesNotConverted takes
    // them back on the pages the content step did not convert, where no converted page holds
    // the dictionary too.
    // The ink table's edits are the run's, for any page of the range: kAnyPage. They are taken
    // back unless the content step went through the whole range or a page it converted (or
    // passed as separated) holds the object.
    static constexpr int32_t kAnyPage = -2;
    void putForPage(int32_t page, CosObj holder, ASAtom key, CosObj value);
    // A space replaced in every dictionary holding it, as putForPage notes it.
    void replaceSpaceFor(int32_t page, PDFCSpace& space, CosObj obj);
    // Before an edit of a space's own objects (its array, alternate and base arrays, DeviceN
    // attributes, profile stream dictionaries): how they are, for the undo.
    void noteSpaceEdit(int32_t page, CosObj obj, int depth = 0);
    // The same for one object edited in place (an array, a dictionary or a stream's).
    void noteObjectEdit(int32_t page, CosObj obj);
    void restoreObject(CosObj obj, CosObj was);
    // The holder's dictionary under the key; a new one (direct or indirect) when it has none.
    CosObj dictForPage(int32_t page, CosObj holder, ASAtom key, CosStorage made);
    CosObj pageResourcesFor(int32_t page, CosObj pageObj);
    void undoEditsOfPagesNotConverted();
    // A colour space as the range may edit it in place. Where a page outside the range reaches
    // its array or what lies below it (alternate and base arrays, profile streams, a DeviceN's
    // colorant spaces), those objects are replaced by the run's one copy of each (an object
    // above one of them is copied too) and the space's parents get the new top; the space then
    // reads it. False, with nothing changed, when a copy is needed but a parent is reached from
    // outside as well, or there is none (an image's or shading's own space). Profile streams
    // are copied only when the edit is to them.
    enum class ProfileStreams : bool { Shared, Copied };
    bool ownSpace(int32_t page, PDFCSpace& space, ProfileStreams profiles);
    CosObj ownedSpaceObject(CosObj obj, int depth, ProfileStreams profiles);
    bool reachedOutside(CosObj obj) const;
    ASAtom newColorSpaceName(int32_t first, int32_t last);
    void addColorSpaceToResources(int32_t first, int32_t last, ASAtom name, CosObj space);
    // The resource dictionaries of the page's forms and patterns that have their own.
    std::vector<CosObj> ownResources(PDPage page);

    // Content rewrite.
    // False (the page reported, its content kept) when the page's content does not read whole.
    bool contentsRead(int32_t index, CosObj page);
    bool rewritePage(int32_t index, PDPage page, bool paperBackground, bool* changed);
    bool rewriteStream(StreamRun& run, CosObj stream);
    bool writePaperBackground(StreamRun& run, CosObj page);
    bool rewriteOperator(StreamRun& run);
    // The operators rewriteOperator hands on, by what they do: the intent, an ExtGState, a
    // device colour, a colour space, colour values, the text render mode, a path's start or a
    // text (the colours are written before them), a painting operator, an XObject or shading.
    bool rewriteIntent(StreamRun& run);
    bool rewriteExtGState(StreamRun& run);
    bool rewriteDeviceColor(StreamRun& run, bool stroke, ASInt32 kind, int n);
    bool rewriteColorSpace(StreamRun& run, bool stroke);
    bool rewriteColorValues(StreamRun& run, bool stroke);
    bool rewriteTextMode(StreamRun& run);
    // Before what reads the render mode other than text (a soft mask set or painting under
    // one, a pattern's cell painted: readers draw these with the mode where they stand), the
    // content's own mode where the rewrite moved it on to its text. sides: the sides painted
    // (bit 0 fill, bit 1 stroke), 0 for a gs.
    bool writeModeReadBefore(StreamRun& run, int sides, bool setsSoftMask = false);
    bool rewritePathStartOrText(StreamRun& run, bool text);
    bool rewritePaintingOperator(StreamRun& run, ASAtom op);
    bool rewriteDrawnObject(StreamRun& run, ASAtom op);
    bool rewriteInlineImage(StreamRun& run, ASStm stm, ASInt32* offset);
    // An inline image read whole, its colours converted as its painting asks: 0 it is to be
    // written (writeInlineImageOut), 1 it leaves the content, -1 a write failed.
    struct InlineImage;
    int convertInlineImage(StreamRun& run, InlineImage& image);
    // The steps of rewriteInlineImage, in order, over one image (cmm_page_inline_images.cpp):
    // the operands before it written, the image read (false, with 200, when it does not read
    // whole), its overprint written and its samples converted (false on a failed write), the
    // rows through the transform t or the plan, a DeviceN's channels of colorants that do not
    // paint left out, the converted samples' attributes (false when they cannot be made), gray
    // on the Black plate, and the image written back inline or as an image XObject.
    bool writeWaitingOperands(StreamRun& run);
    bool readInlineImage(StreamRun& run, ASStm stm, ASInt32* offset, InlineImage& image);
    bool convertInlineSamples(StreamRun& run, InlineImage& image);
    bool splitInlineImage(StreamRun& run, InlineImage& image, PDFCSpace& source, int t,
                          bool converts);
    void nameSplitSpace(StreamRun& run, InlineImage& image, PDFCSpace& space);
    void convertInlineRows(InlineImage& image, PDFCSpace& source, int t, bool grayThroughCMYK);
    void keepPaintingInlineColorants(StreamRun& run, InlineImage& image);
    bool convertedInlineAttrs(StreamRun& run, InlineImage& image);
    void paintInlineGrayAsBlack(StreamRun& run, InlineImage& image, PDFCSpace& painted);
    bool writeInlineImageOut(StreamRun& run, InlineImage& image);
    static bool namesIndexedBase(const InlineImage& image);
    void markDone(CosObj obj);
    bool writePendingColors(StreamRun& run, PaintSides sides, int objectClass);
    // A stencil mask paints with the fill colour, written first as for any fill. Answers -1 on a
    // failed write, 1 when the colour paints nothing (the mask is dropped), else 0.
    int writeStencilFill(StreamRun& run);
    bool writeColor(StreamRun& run, PaintSide side, bool* changed);
    // The overprint decisions and the ink and colorant mapping of the sides being written, as a
    // painting asks them before its colours are decided; true when a side changed.
    bool decidePaintingSides(StreamRun& run, PaintSides sides, int objectClass);
    // The colour rules of one side, in the order they apply (cmm_page_color_rules.cpp); the
    // decision leaves the output alone.
    struct ColorDecision;
    void decideColor(StreamRun& run, bool stroke, ColorDecision& decision);
    void takeSideColor(StreamRun& run, bool stroke, ColorDecision& decision);
    // Neutral colours as gray, gray that overprints on the black plate, a black-only spot
    // through the gray profile.
    void applyNeutralRules(ColorDecision& decision);
    // A Separation/DeviceN of process colorants as the CMYK it paints.
    void applyProcessColorantRule(ColorDecision& decision);
    // An ICC black, a black-only CMYK for gray, the CMYK gray, CMY-black and rich-black rules.
    void applyCMYKBlackRules(ColorDecision& decision);
    // Whether the colour goes through the target's transform.
    bool convertsThroughTransform(ColorDecision& decision);
    void convertThroughTransform(ColorDecision& decision);
    void convertProcessColorantsInPlace(ColorDecision& decision);
    void applyColorantMapSplit(ColorDecision& decision);
    // An overprinting black onto the kept black, black for a gray target, default spaces.
    void applyBlackPlateRules(ColorDecision& decision);
    // A DeviceN with None colorants as the space of its real ones.
    void keepRealColorants(StreamRun& run, ColorDecision& decision);
    // The minimum dot and the tint scale; the components to write.
    void applyDotAndTintRules(StreamRun& run, ColorDecision& decision);
    // A colour that must reach no plate: white, the kept black at 0, or not painted.
    void applyInvisibleRule(StreamRun& run, ColorDecision& decision);
    void noteTargetFamily(StreamRun& run, ColorDecision& decision);
    // The decided space's resource name (entered when it has none).
    ASAtom nameDecidedSpace(StreamRun& run, ColorDecision& decision);
    bool writeColorLine(StreamRun& run, const ColorDecision& decision, ASAtom csName);
    void noteVisible(StreamRun& run, ColorDecision& decision);
    // The preserved separations, the colorant map's splits and the replacement inks, made for
    // single colours (decideLoneColor) and entered into no page's resources.
    void prepareLoneColors();
    // Around one lone image or shading (cmm_page_lone_objects.cpp): the run's single-colour
    // preparations (false without a set), the content's overprint decision for the object
    // (true when it paints nothing and goes), and after it the marks, spaces and splits made
    // for it taken away.
    struct LoneRun;
    bool beginLoneObject();
    bool paintLoneObject(StreamRun& run, CosObj obj, LoneColor& out);
    void endLoneObject();
    static bool loneSamples(PDFCSpace& space, const double* values, int bits,
                            std::vector<uint8_t>& samples, std::vector<double>& decode);
    bool readLoneImage(CosObj image, LoneColor& out);
    // The colour of an image's first pixel: samples of rec's depth and Decode in space (an
    // Indexed space's entry of the lookup, in its base).
    bool readLoneSamples(const PDFCSpace& space, const ImageAttrs& rec, const uint8_t* samples,
                         LoneColor& out);
    // Writes the intent line after the colours: the intent (4 or 9: the document's own) when
    // it differs from the one in force in the output.
    bool writeIntent(StreamRun& run, int intent);
    // Rounds a colour converted to CMYK under overprint mode 1 so that it paints the plates
    // its source painted (source: the values before conversion).
    static void keepOverprintPlates(bool fromCMYK, const double* source, double* cmyk);
    void refreshBlack(StreamRun& run, int objectClass);
    // The set's overprint-mode option on the ExtGStates of a resource dictionary.
    // Applies the set's overprint-mode option to the ExtGStates of the resources and finds
    // those that only switch overprint, for the content rewrite to name.
    void setOverprintMode(CosObj resources);
    // Notes a state that only switches overprint; false once all four pairs are known.
    bool findOverprintStates(CosObj resources, ASAtom name, CosObj gs);
    void copyOverprintExtGStates(CosObj source, CosObj target);
    // Copies the colour spaces that resource-less forms name into the target's resources.
    void copySharedFormSpaces(CosObj source, CosObj target);
    // Transparency groups of a page or form (and the soft masks of its ExtGStates) blend in the
    // target's device space.
    void retargetGroupSpaces(CosObj resources, CosObj holder);
    // Pages whose content needed no change: their groups lose "K" and are retargeted once the
    // run has converted anything, else they stay.
    void settleUnconvertedGroups(bool convertedAny);
    // A page's or form's groups move to the target's space as its content asks: at once, or,
    // where it painted with tiling patterns, once the pattern step has converted their cells.
    void retargetAfterContent(const StreamRun& run, CosObj resources, CosObj holder);
    void settlePatternGroups();
    // Whether a group moves to the target's space, its content's answers joined with what the
    // cells of the tiling patterns it painted with paint in.
    bool groupMoves(bool inTarget, bool keptForeign, const std::vector<CosObj>& cells) const;
    bool decideOverprint(StreamRun& run, PaintSide side, bool* blackFlag, bool blend,
                         int objectClass);
    // The parts of the decision by the colour's space (cmm_page_overprint.cpp).
    struct OverprintQuestion;
    bool decideSeparationOverprint(StreamRun& run, OverprintQuestion& q, bool* blackFlag);
    bool decideCMYKOverprint(OverprintQuestion& q, bool* blackFlag);
    bool decideGrayOverprint(OverprintQuestion& q, bool* blackFlag);
    // RGB (and what the neutral rule writes as gray) and every other space.
    bool decideOtherOverprint(StreamRun& run, OverprintQuestion& q, bool blend, bool* blackFlag);
    // The gray the set's neutral rule writes a colour as (an RGB of near-equal components, a
    // Lab black or white; space already in place of its default), else -1. intent: the one the
    // content last wrote; inkConverted: the colour came out of an ink's own conversion.
    double neutralGray(PDFCSpace& space, const double* v, int n, bool blend, int intent,
                       bool inkConverted);
    // An image or shading the content paints: its markers for the image and shading steps, and
    // the intent and overprint pair it is painted with written before it. drop: it paints
    // nothing and leaves the content. False when the output cannot be written.
    bool paintObject(StreamRun& run, CosObj obj, bool* drop);
    // What paintObject decides of the object, before it writes anything: the space it paints
    // in, whether that paints no ink, its one ink of the ink table, and its overprint pair.
    struct PaintedObject {
        PDFCSpace space{PDFCSpace::kUnset};
        bool spot = false;
        bool allNone = false;
        bool paintsNothing = false;
        const SColor* ink = nullptr;
        bool fillOP = false;
        bool strokeOP = false;
        // The black rule forced the overprint.
        bool forced = false;
        // In None, left as it is by the spot tool's run.
        bool keptNone = false;
    };
    void decidePaintedObject(StreamRun& run, CosObj obj, PaintedObject& p);
    // The overprint mark the image and shading steps read, or drop for an object that paints
    // nothing in overprint.
    void markPaintedOverprint(CosObj obj, const PaintedObject& p, bool* drop);
    // The overprint pair an inline image in space is painted with, written before it.
    bool paintInlineImage(StreamRun& run, PDFCSpace& space, bool* overprint);
    void decideInlineOverprint(StreamRun& run, PDFCSpace& space, bool* fill, bool* stroke);
    // A Separation/DeviceN inline image read by the graphics profiles as gray or CMYK: source,
    // attrs and data become those of the device image; false when it stays.
    bool inlineProcessSamples(PDFCSpace& source, ImageAttrs& attrs,
                              std::vector<unsigned char>& data, bool overprint);
    // The intent the content paints an image or shading with, as its "KRVS_RI".
    void recordIntent(StreamRun& run, CosObj obj);
    // The named XObject of the form's resources, else the page's (where: its dictionary).
    CosObj findXObject(StreamRun& run, ASAtom name, CosObj* where);
    static bool isFormXObject(CosObj obj);
    static bool isImageMaskXObject(CosObj obj);
    // Marks the named pattern of the current resources as painted in a blending context.
    void markPatternBlending(StreamRun& run, ASAtom name);
    ASAtom inlineBlackSeparation(CosObj resources);
    // Writes the shared ExtGState of the pair when it differs from the pair in force.
    bool writeOverprintPair(StreamRun& run, bool fillOP, bool strokeOP);
    // The ink of the ink table for a Separation/DeviceN with one real colorant, or null.
    const SColor* singleInk(PDFCSpace& space);
    // A side whose colour is the colour an ink of the ink table replaces takes that ink's
    // Separation at the matching tint; a CMYK 100 % in all four becomes the "All" separation.
    bool matchInkTable(StreamRun& run, PaintSide paint);
    // The inks that replace colours, installed under fresh names; false when there are none.
    bool prepareReplacementInks(int32_t first, int32_t last);
    // Drops the run's colour spaces of the ink-table colours and of the Black and All
    // separations; the ink table keeps the definitions it came with.
    void releaseSeparationColorSpaces();
    // The ink table's overprint setting of an ink: 0 overprint, 1 knockout, -1 none.
    int inkOverprint(const char* name) const;
    // Black, or the ink the set's colorant map prints Black on (the run's kept black): the
    // overprint and kept-black rules treat either as the black colorant.
    bool isBlackColorant(ASAtom name) const;
    // An overprinting DeviceN side without its colorants that paint nothing; true when replaced.
    // The reduced space enters the resources only when it is written (enterColorSpace, under a
    // name made from the source's).
    bool reduceDeviceN(StreamRun& run, PaintSide paint);
    // What mapping a Separation/DeviceN side through its colorant classes did.
    struct SideMapping {
        bool mapped = false;
        // From a space of one colorant.
        bool fromOne = false;
        // The spot engine's colour, in the target already.
        bool inkConverted = false;
    };
    // A Separation/DeviceN side (an uncoloured pattern's: its underlying space) whose colorants
    // the set converts takes the colour they convert to: the alternate's, or the partial
    // DeviceN's when spots stay; true when the side changed.
    bool mapSeparationColor(StreamRun& run, PaintSide paint);
    // What mapSeparationColor learns of one space of the page's content, kept for the page's
    // rewrite: a crowded page paints thousands of objects in a few spaces, and each question
    // reads the space's array through the host again (see cmm_page_state.h).
    struct SeparationMemo;
    SeparationMemo& separationMemo(PDFCSpace& space, int intent);
    ASAtom overprintGStateName(StreamRun& run, bool fill, bool stroke);
    bool operatorFailed(StreamRun& run);
    void noteUsedPlates(uint8_t* plates, PDFCSpace& space, const ASFixed* values);
    CosObj findNamed(StreamRun& run, const char* category, ASAtom name, CosObj* where);
    // The name of an unnamed space in the ColorSpace resources in force: an entry of equal value,
    // else the first free key made of prefix and a number.
    ASAtom enterColorSpace(StreamRun& run, PDFCSpace& space, const char* prefix = "csp");
    bool namedForRun(const StreamRun& run, ASAtom name) const;
    // The run's Pattern space (an indirect array, made once) over base: uncoloured patterns
    // whose colour changed space are painted through it.
    CosObj patternSpaceOver(PDFCSpace& base);

    // The ink table.
    bool mapInkTableSpots(int32_t first, int32_t last, PDFCSpaceSet& set, SColTable* inks,
                          bool inkOption, bool separated);
    // The steps of mapInkTableSpots (cmm_page_inks.cpp): a space of the set read as its
    // Separation/DeviceN (false for any other), each colorant mapped (redefined by its ink of
    // the table, or entered into the document's spots) and reported, and the document's spots
    // joined to the table with each ink's look.
    struct SpotSpace;
    bool readSpotSpace(PDFCSpace& entry, SpotSpace& spot);
    void mapSpotColorant(SpotSpace& spot, int i, SColTable* inks, bool inkOption, bool separated,
                         SColTable& local);
    void redefineSpotColorant(SpotSpace& spot, int i, SColor& ink);
    void giveInkLook(SColor* ink, int intent, bool deviceTarget);
    void joinDocumentSpots(int32_t first, int32_t last, SColTable* inks, SColTable& local);
    bool writeTrapInks(int32_t first, int32_t last, SColTable* inks);
    // For targets other than device spaces: the transform (made once per kind) of an ink's
    // CMYK, RGB or Lab alternate into the spot file's CMYK; -1 for none.
    int spotFileTransform(PDFCSpace& alternate, int intent);
    void describeSpotAlternate(PDFCSpace& space);
    // A named space (or an uncoloured pattern's underlying space) that the set's ignore options
    // read as a device space becomes that device space in every resource dictionary holding it.
    void replaceIgnoredSpace(PDFCSpace& space, int32_t page);
    // Beside each named DeviceN with None colorants, the space of its real colorants.
    void addCompanionSpaces(PDFCSpaceSet& set);
    // The plate page of a spot that does not say what it is gets the ink's Separation as its
    // SeparationInfo's ColorSpace; one that says so brings that space into the set.
    void readPlateSpace(PDPage page, PDFCSpaceSet& set, SColTable* inks);
    // ICC spaces without an alternate, and the alternates of Separation/DeviceN spaces, get
    // one; an ICC alternate that stands for Lab is replaced by that Lab space.
    void completeAlternates(PDFCSpaceSet& set, int32_t page);

    // Forms, images, Indexed spaces, shadings.
    // Whether an image of a composite page is one the image step takes: never an image mask;
    // with a colorant map or a tint scale every other image; else one whose kind has no image
    // profile in the set only with a soft mask. One left out still prints the process inks of
    // its kind, noted in the page's flags (four bytes, or null), and loses its run markers.
    bool imageFilter(CosObj image, uint8_t* pageFlags);
    // Converts a form (a pattern cell, a glyph, an appearance) drawn from the parent's content;
    // one drawn while it is being converted, or nested too deep, fails the page with the same
    // text the page's walk gives.
    // What a form's content inherits where it is drawn. kAsDocument: the overprint pair and
    // text render mode the output has in force there are the document's own, so its content
    // may leave them to the drawing, as the document's does; its conversion is kept apart
    // (documentContextForms_), the form itself standing where it needs no change. kAsWritten:
    // the output may have others in force (lines of ours before the drawing, a conversion that
    // does not know its drawings): the converted copy writes its first pair and mode itself.
    enum class FormContext { kAsDocument, kAsWritten };
    bool convertForm(StreamRun& parent, CosObj form, ASAtom name, CosObj where,
                     FormContext context = FormContext::kAsWritten);
    bool convertFormContent(StreamRun& parent, CosObj form, ASAtom name, FormContext context);
    // The context of a form drawn from this point of the content.
    static FormContext formContextAt(const StreamRun& run);
    // The Type 3 font a Tf selects: glyphs that paint in colours of their own (begun with d0)
    // convert as forms do, and the font's entry names a copy of the font with the converted
    // glyphs (the font itself stays for pages outside the run). False on a failed stream.
    bool convertType3Font(StreamRun& run, ASAtom name);
    // plate: -1 a composite page, 0..3 a page of that process plate. copies (may be null)
    // receives the copies of the image its steps made on the way to out.
    bool convertImage(CosObj image, int plate, CosObj* out, bool* changed,
                      std::vector<CosObj>* copies = nullptr);
    // convertImage of the image step's image item (named in its messages), then its tint scale
    // and final colour fixes; false when the run is to stop.
    bool convertStepImage(PDFResObj& item, CosObj image, int plate, CosObj* converted,
                          bool* changed);
    // The steps of CMMXObjects (cmm_page_objects.cpp) over one ImageStep: the images of the
    // range's composite pages that the image filter takes, or of its pages of one plate (a
    // process plate 0..3, another plate 4), walked with each page's default spaces read first
    // (visit answers false to end the walk, pageDone follows each page walked); the images
    // counted, those of the composite pages converted, then those of the pages of one plate;
    // the plates each image paints noted for its page.
    struct ImageStep;
    using ImageVisit = std::function<bool(int32_t page, int plate, PDFResObj& item, CosObj image)>;
    bool walkStepImages(const ImageStep& step, bool platePages, const ImageVisit& visit,
                        const std::function<void()>& pageDone = {});
    void countStepImages(ImageStep& step, bool platePass);
    bool convertCompositeImages(ImageStep& step);
    bool convertPlateImages(ImageStep& step);
    // The image as the step wrote it (converted), or left as it was.
    enum class ImageState : bool { LeftAsIs, Converted };
    void noteImagePlates(int32_t page, CosObj image, ImageState state = ImageState::Converted);
    void reportImageProgress(int32_t value);
    // The resource name of the image being converted, for its messages ("Image" without one).
    const char* imageLabel() const;
    // A copy of a Separation/DeviceN image of process colorants as a DeviceCMYK image, when the
    // set's CMYK image profile is to take it; null otherwise.
    CosObj gatherProcessImage(CosObj image);
    // A new DeviceGray image for an 8-bit Indexed image over DeviceGray (default Decode, no
    // colour-key mask); null otherwise.
    CosObj expandIndexedGray(CosObj image);
    // A copy of the image in the device space that the ignore options put for its space; null
    // when they leave the space.
    CosObj replaceImageSpace(CosObj image);
    bool convertImageSamples(CosObj image, int plate, CosObj* out, bool* changed);
    // The steps of convertImageSamples, in order, over the image's road (cmm_page_state.h):
    // the road decided (false when the image is done without converting its samples, out and
    // changed saying how), the roads that keep the samples, the rows prepared (false, with
    // 1007, for samples it refuses), rows converted (by the road alone, or through the colours
    // of an 8-bit component's values), a large image's rows spilled to a file, the new image
    // stream made (null when it cannot be), its encoding, and what it takes over from the
    // source (answering the image, which the set's encoder may have made anew).
    struct ImageRoad;
    bool decideImageRoad(CosObj image, PDFXImage& ximage, ImageRoad& road, CosObj* out,
                         bool* changed);
    bool imageSamplesConvert(CosObj image, PDFXImage& ximage, ImageRoad& road, CosObj* out,
                             bool* changed);
    bool prepareImageRows(ImageRoad& road);
    bool convertRoadRows(ImageRoad& road, const uint8_t* source, int width, int rows,
                         std::vector<uint8_t>& result);
    bool convertImageRows(ImageRoad& road, const uint8_t* source, int width, int rows,
                          std::vector<uint8_t>& result);
    bool spillConvertedImage(CosObj image, ImageRoad& road, std::unique_ptr<PDFTempFile>& spill);
    CosObj storeConvertedImage(const ImageRoad& road, CosObj stencil,
                               const std::vector<uint8_t>& converted, const PDFTempFile* spill);
    int imageEncoding(const ImageRoad& road) const;
    bool recodesImage(const ImageRoad& road) const;
    CosObj finishConvertedImage(CosObj image, CosObj made, const ImageRoad& road,
                                std::vector<uint8_t>& converted, const PDFTempFile* spill);
    void finalImageColours(CosObj image, CosObj* out, bool* changed);
    // The converted image's view alternate from its 8-bit samples in space.
    void makeViewAlternate(CosObj image, CosObj made, PDFCSpace& space,
                           const std::vector<uint8_t>& samples, int width, int height);
    void convertMatte(CosObj image, int components, int transform);
    // A one-component image of fewer than 8 bits as an Indexed image over output, each of its
    // values converted once by convertRows (source, width, rows, result); false where the image
    // takes the whole road.
    bool lowBitImageAsIndexed(
        CosObj image, PDFCSpace& output,
        const std::function<bool(const uint8_t*, int, int, std::vector<uint8_t>&)>& convertRows,
        CosObj* out);
    bool tintScaledDecode(PDFCSpace& space, const ImageAttrs& rec, double* decode) const;
    void scaleImageTints(CosObj image, CosObj* out, bool* changed);
    bool grayImageAsBlack(CosObj image, const PDFCSpace& space, const ImageAttrs& rec, CosObj* out,
                          bool* changed);
    // True for a Black separation image that grayImageAsBlack would make again: it stays.
    bool blackPlateImage(PDFCSpace& space, ColorantPlan& plan, const ImageAttrs& rec);
    bool convertSamples(PDFCSpace& space, int transform, int bits, int width, int height,
                        const double* decode, const uint8_t* source, std::vector<uint8_t>& dest);
    // Gray samples (1..16 bits, through decode when given) as 8-bit CMYK of black 1 - gray;
    // answers the bytes written (0 for a size it refuses).
    static size_t grayToCMYKSamples(const uint8_t* source, int bits, int width, int height,
                                    const double* decode, std::vector<uint8_t>& out);
    bool convertGrayThroughCMYK(int transform, int bits, int width, int height,
                                const double* decode, const uint8_t* source,
                                std::vector<uint8_t>& dest);
    // An Indexed space (copied into the document when it changes): its base and lookup in the
    // run's target, or through the set's rules. plate 0..3: a page of that process plate keeps
    // the plate's ink as a gray lookup. False only when the lookup is refused (201).
    bool convertIndexed(PDFCSpace& space, int intent, bool image, bool* changed, int plate = -1,
                        bool blended = false);
    // The steps of convertIndexed over one lookup (cmm_page_indexed.cpp), in order: a lookup
    // over process colorants read as CMYK or gray, a base the set ignores taken as the device
    // space, a neutral lookup made gray, the lookup's colours through the transform or the
    // split (false, with 201, when the lookup is shorter than its space says, or when the
    // transform fails), and gray left as it was put on the Black plate.
    struct IndexedLookup;
    void takeProcessLookupAsCMYK(IndexedLookup& lookup);
    void takeIgnoredLookupBase(IndexedLookup& lookup);
    void neutralLookupToGray(IndexedLookup& lookup, bool blended);
    bool convertLookupColours(IndexedLookup& lookup, int intent, bool image, int plate);
    bool convertLookupEntries(PDFCSpace& source, int t, bool throughCMYK,
                              const std::vector<ASUns8>& lookup, int hival, PDFCSpace& converted,
                              std::vector<ASUns8>& result);
    void grayLookupOnBlack(IndexedLookup& lookup, int plate);
    // A lookup over a Separation/DeviceN base converted as the base's colours convert.
    bool convertIndexedSeparation(PDFCSpace& indexed, int intent, bool image, bool* changed);
    // Neutral lookups: true when the lookup became a DeviceGray one.
    bool cmykLookupToGray(PDFCSpace& indexed);
    bool rgbLookupToGray(PDFCSpace& indexed);
    // pattern: the shading pattern that paints the shading, or null for a shading resource;
    // patternOP: the pattern is to overprint.
    bool convertShading(PDFShade& shade, CosObj pattern, CosObj* out, bool* patternOP);
    // The steps of convertShading over the shading's road (cmm_page_shadings.cpp): an Indexed
    // shading's lookup, the content's notes read, the transform or plan decided (for process
    // colorants of a Separation/DeviceN by their own rules), the new shading of converted
    // colours (false when the shading stays, reported), and the repaint of one that paints no
    // ink (answering whether its pattern overprints).
    struct ShadingRoad;
    void convertShadingLookup(PDFShade& shade, CosObj pattern, ShadingRoad& road, CosObj* out);
    void readShadingMarks(PDFShade& shade, CosObj pattern, ShadingRoad& road);
    void decideShadingRoad(PDFShade& shade, ShadingRoad& road);
    void decideProcessShading(ShadingRoad& road, bool grayProfile);
    bool convertShadingColours(PDFShade& shade, ShadingRoad& road,
                               std::unique_ptr<PDFShade>& fresh);
    bool repaintInklessShading(PDFShade& shade, CosObj pattern, std::unique_ptr<PDFShade>& fresh);
    // The run's count of the shadings it converted, each source shading once.
    void countShading(CosObj source);
    // Spaces whose definition changed where they stand (an ink the table redefines, a step
    // before renamed, an Indexed space converted), by what they are now: the content, shadings
    // and images painting in them are converted, though they may stay as they are. Only the
    // report counts them: the run's own steps go by what they converted.
    std::set<std::string> changedSpaces_;
    std::unordered_map<ASUns64, bool> changedSpaceMemo_;
    // Spaces an ink's values left as they were (the set gives what the file says): not changed,
    // though another space the run changed may now read the same; and the spaces an ink did
    // change, by their objects.
    std::unordered_set<ASUns64> unchangedSpaces_;
    std::unordered_set<ASUns64> inkChangedSpaces_;
    void noteChangedSpace(CosObj entry, CosObj edited);
    bool inChangedSpace(const PDFCSpace& space);
    bool inChangedSpace(CosObj space);
    void noteSpacesChangedInPlace();
    void clearChangedSpaces();
    // The input's spaces (inputSpaces_) changed through another that they hold.
    std::vector<size_t> spacesChangedInPlace_;
    int unwrittenChangeCount_ = 0; // paintings (StreamRun::unwrittenChanges)
    std::vector<CosObj> changedSpaceShadings_;
    std::vector<CosObj> changedSpaceImages_;
    int changedSpaceInlineImages_ = 0;
    // The Separation of one plate in which an object that paints no ink is painted again at
    // tint 0 (its "KRVS_OP" decides); false for none.
    bool chooseOverprintInk(PDFCSpace& space, CosObj object, PDFCSpace& ink);
    // Under the set's ignore options a calibrated, Lab or ICC-based space (or such a space one
    // level down: a DeviceN's process space, a Separation/DeviceN alternate, an Indexed base)
    // becomes the device space of its kind, in new arrays; true when anything was replaced.
    bool replaceByDeviceSpace(PDFCSpace& space);
    // A Separation/DeviceN whose alternate's profile the set ignores is read over the device
    // space of its kind (a new array; the document's stays); false when nothing was replaced.
    bool replaceIgnoredAlternate(PDFCSpace& space);
    // Samples of a planned Separation/DeviceN image as 8-bit samples of the plan's output space.
    bool convertSeparationSamples(ColorantPlan& plan, int bits, int width, int height,
                                  const double* decode, const uint8_t* source,
                                  std::vector<uint8_t>& dest);
    struct CellAnswer;
    // The content of a coloured tiling pattern, as a form's.
    bool convertTilingPattern(CosObj pattern, CosObj pageResources, CosObj* out);
    // A coloured pattern the content paints with: a shading's space is judged as the shading
    // step converts it; a tiling pattern's cells wait for the pattern step.
    void notePatternPainting(StreamRun& run, ASAtom name);
    // A stream painted on its own (a pattern cell, an annotation's appearance) converted as a
    // form the page paints: its converted copy in out, or null when nothing changed. Blended:
    // it is painted in a blending context; answers: what its content paints in.
    enum class Backdrop : bool { Plain, Blended };
    bool convertOwnContent(CosObj stream, CosObj pageResources, Backdrop backdrop, int32_t page,
                           CosObj* out, CellAnswer* answers = nullptr);

    // Annotations print their normal appearance over the page when they are printable and not
    // hidden (form fields among them; trap networks are the trapping's own). Each printed
    // appearance stream: its annotation, its state in a dictionary of states (null for a single
    // stream) and the stream.
    struct Appearance {
        CosObj annot;
        ASAtom state;
        CosObj stream;
    };
    static std::vector<Appearance> printedAppearances(CosObj pageObj);
    // The resource dictionaries of the page's printed appearances.
    static std::vector<CosObj> appearanceResources(CosObj pageObj);
    // The page's printed appearances converted as page content is; an annotation whose look
    // changed names a new appearance dictionary that holds the converted copies.
    bool convertAppearances(int32_t index, CosObj pageObj);

    PDFTool* tool_;
    std::string name_;
    AnyInfo* info_;
    AnyAbort* abort_;
    AnyProgress* progress_;
    PDDoc doc_;
    CosDoc cos_;
    ObjRef<CMM_Hdl> cmm_;
    CmmPara* para_ = nullptr;
    std::unique_ptr<PDFCSpace> target_;
    std::vector<ObjRef<CMM_Hdl_ID>> transforms_;
    // Colour-space names the rewritten contents use.
    std::set<ASAtom> writtenSpaces_;
    // Colour-space names written into forms without resources (they resolve in each page).
    std::set<ASAtom> sharedFormSpaces_;
    struct ResourceCleanup {
        CosObj resources;
        bool clean;
        bool usedBlack;
        bool usedAll;
    };
    // In the order the pages met them, and where each stands by the dictionary's handle (the
    // handles of one dictionary are equal): a run meets one or more a page.
    std::vector<ResourceCleanup> cleanups_;
    std::unordered_map<ASUns64, size_t> cleanupAt_;
    // The preserved separations each form's or pattern's own resources served in the run's
    // conversions of their content (clean unused), by the resources' handle.
    std::unordered_map<ASUns64, ResourceCleanup> formHelperUse_;
    // Resources of their own of forms whose content the run rewrote: their colour-space entries
    // are converted in the image step, as the pages' are after the contents; and their handles.
    std::vector<CosObj> formResources_;
    std::unordered_set<ASUns64> formResourcesHeld_;
    // What separateRangeResources replaced: holder, key, the value before (null: none), the
    // object copied and its copy.
    struct Separated {
        CosObj holder;
        ASAtom key;
        CosObj before;
        CosObj original;
        CosObj copy;
    };
    std::vector<Separated> separated_;
    // What the pages outside the range reach (null when every page is in it): the caller's
    // record kept between runs when it gave one (setPageReach), else the run's own; and the
    // run's copies of those objects the range edits, by the original's handle.
    PageReach ownReach_;
    PageReach* keptReach_ = nullptr;
    // The helper spaces earlier runs made for the document, when the caller keeps them.
    MadeSpaces* madeSpaces_ = nullptr;
    const PageReach* outside_ = nullptr;
    std::unordered_map<ASUns64, CosObj> rangeCopies_;
    struct ResourceEdit {
        int32_t page;
        CosObj holder;
        ASAtom key;
        CosObj before;
        CosObj after;
    };
    std::vector<ResourceEdit> resourceEdits_;
    // An object of a space edited in place, and a direct copy of it as it was before.
    struct ObjectEdit {
        int32_t page;
        CosObj obj;
        CosObj was;
    };
    std::vector<ObjectEdit> objectEdits_;
    // The range, and the separated pages the content step passed (216).
    int32_t rangeFirst_ = 0;
    int32_t rangeLast_ = -1;
    std::vector<int32_t> passedPages_;
    // The page the run is editing for (-1: none), and the pages whose content was converted.
    int32_t editPage_ = -1;
    std::vector<int32_t> convertedPages_;
    // A group whose move to the target's space is settled after the content step (holder:
    // the page or the converted form), with what its content answered (StreamRun::inTarget,
    // keptForeign, cellPatterns).
    struct PendingGroup {
        CosObj holder;
        CosObj resources;
        bool inTarget;
        bool keptForeign;
        std::vector<CosObj> cells;
    };
    // Pages whose content needed no change, and groups that wait for their tiling patterns'
    // cells.
    std::vector<PendingGroup> unconvertedGroups_;
    std::vector<PendingGroup> patternGroups_;
    // What the cells of each tiling pattern the run converted paint in.
    struct CellAnswer {
        CosObj pattern;
        bool inTarget;
        bool keptForeign;
    };
    std::unordered_map<ASUns64, CellAnswer> cellAnswers_;
    // Forms the run converted whose content paints in the target's space (the form and its
    // converted copy): a later drawing of one, which is not converted again, counts for the
    // content drawing it.
    std::unordered_set<ASUns64> paintsInTarget_;
    bool paintsInTarget(CosObj obj) const;
    // Forms converted for drawings in FormContext::kAsDocument, by the form's handle: the
    // converted copy (null: the form needed no change) and the process plates it paints.
    struct DocumentContextForm {
        CosObj copy;
        bool plates[4];
    };
    std::unordered_map<ASUns64, DocumentContextForm> documentContextForms_;
    // Their copies, by the copy's handle: the form each was made from. A drawing in
    // FormContext::kAsWritten that finds one under the form's name (an earlier drawing put it
    // there) takes the form's own converted copy instead, which serves every drawing.
    std::unordered_map<ASUns64, CosObj> documentContextOriginals_;
    // The key under which dict holds value, entered under a fresh key made from name when it
    // holds it under none.
    ASAtom nameBeside(CosObj dict, ASAtom name, CosObj value);
    // Whether an image or shading painting in this space stays in a process family other than
    // the target's (an RGB image the set does not convert).
    bool staysInOtherFamily(const PDFCSpace& painted, bool image);
    std::vector<ObjRef<CSSplit>> splits_;
    // At the run's end: the objects the run made for its helper spaces that no page of the
    // range reaches (splits of process subsets no colour took, a chain's first step, a function
    // a later step replaced, preserved separations and replacement inks nothing painted with,
    // an ink's space made only to lend its definition) leave the document, and a split whose
    // space went with them.
    void dropUnreachedRunSpaces(int32_t first, int32_t last);
    // What dropUnreachedRunSpaces looks at besides the splits: objects of the preserved
    // separations and replacement inks, partial DeviceN spaces, the Separations made for the
    // document's spots in the ink table, copies the image step made, and the ink-table spaces
    // made when a colorant was first looked up (with their inks, whose caches then make them
    // anew when asked).
    std::vector<CosObj> madeHelperObjects_;
    std::vector<std::pair<SColor*, CosObj>> askedInkSpaces_;
    void noteMadeHelper(CosObj space);
    // Spaces findSplit tried that the colorant map leaves as they are.
    std::vector<CosObj> unsplitSpaces_;
    // Images, shadings and patterns converted so far, with what replaced them: an object that
    // several pages share is converted once.
    std::unordered_map<ASUns64, CosObj> replaced_;
    CosObj replacementOf(CosObj original) const;
    struct PatternOver {
        ASInt32 kind;
        CosObj base;
        CosObj pattern;
    };
    std::vector<PatternOver> patternSpaces_;
    // The partial DeviceN spaces of the run.
    std::vector<std::unique_ptr<PDFCSpace>> composedSpaces_;
    // Where makePartialDeviceN entered them: the dictionary, the key and the space.
    struct ComposedEntry {
        CosObj spaces;
        ASAtom key;
        CosObj space;
    };
    std::vector<ComposedEntry> composedEntries_;
    // DeviceN spaces reduced to their painting colorants: source space, dropped colorants.
    struct ReducedSpace {
        CosObj source;
        uint32_t dropped;
        std::unique_ptr<PDFCSpace> space;
    };
    std::vector<ReducedSpace> reducedSpaces_;
    SColTable* inks_ = nullptr;
    // Colours of the content may be replaced by inks (matchInkTable).
    bool spotsMapped_ = false;
    // The inks whose Separation this run made (dropped at its end), and the names the others'
    // Separations had before the run named them.
    std::vector<SColor*> madeInkSpaces_;
    std::vector<std::pair<SColor*, ASAtom>> namedInkSpaces_;
    bool keepGray_ = false;
    bool formNoResources_ = false;
    const char* targetProfilePath_ = nullptr;
    const char* targetProfileName_ = nullptr;
    // The "Black" and "All" separations of the run (installed in the pages' resources). Each
    // stands in as a direct copy until a colour first paints with it (preservedSeparation): a
    // run whose pages never use it makes no object for it.
    std::unique_ptr<PDFCSpace> blackSeparation_;
    std::unique_ptr<PDFCSpace> allSeparation_;
    struct StandIn {
        bool direct = false;
        ASAtom colorant = ASAtomNull;
        double cmyk[4] = {0, 0, 0, 0};
        // The values are an ink's (written as given), not the process defaults.
        NumberForm form = NumberForm::Fixed;
    };
    StandIn blackStandIn_, allStandIn_;
    // The one-colorant companions of DeviceN spaces with None colorants (addCompanionSpaces)
    // stand in as direct copies, one per resource dictionary, until the run ends: those still
    // entered then become one object per companion (settleCompanionSpaces), and one that the
    // run took out again (unused, or on a page put back) leaves no object behind.
    struct CompanionEntry {
        size_t companion; // index into companionStandIns_
        CosObj holder;
        ASAtom key;
        CosObj value;
    };
    struct CompanionStandIn {
        ASAtom key;
        std::vector<CosObj> copies;
    };
    std::vector<CompanionStandIn> companionStandIns_;
    std::vector<CompanionEntry> enteredCompanions() const;
    void settleCompanionSpaces(const std::vector<CompanionEntry>& entered);
    std::unique_ptr<PDFCSpace> defaultCMYK_;
    std::unique_ptr<PDFCSpace> defaultRGB_;
    std::unique_ptr<PDFCSpace> defaultGray_;
    CosObj defaultsFor_;
    bool defaultsRead_ = false;
    std::vector<std::unique_ptr<SeparationMemo>> separationMemos_;
    // The converted colours of every value of a low-bit inline image, by transform, road
    // through CMYK, depth and Decode: pages of small inline images share a few.
    std::map<std::vector<double>, std::vector<uint8_t>> inlineLookups_;
    // The colours a soft mask's group takes from where it is drawn, by the graphics state, the
    // resources it is set under and the render mode (PageContentsRead::softMaskInheritedColours).
    std::map<std::tuple<ASUns64, ASUns64, int>, int> maskInheritedColours_;
    PDFTokenList operands_;
    // The page's own content streams as its check read them, for the page's rewrite.
    std::vector<PageContentsRead::KeptStream> checkedStreams_;
    // The forms being converted, the innermost last.
    ContentNesting formNesting_;
    int objectCount_ = 0;
    // What a step before the run changed, reported with the run's own counts.
    ChangedBefore changedBefore_;
    int imageCount_ = 0;
    int shadingCount_ = 0;
    std::vector<CosObj> countedShadings_;
    // Spaces whose colorants the ink table redefined; with colorSpaceCount_ each space once
    // (countSpace: the resource entry as the run found it, by its value).
    int inkColorantCount_ = 0;
    struct InputSpace {
        CosObj object;
        std::string digest;
    };
    std::vector<InputSpace> inputSpaces_;
    std::vector<size_t> countedSpaces_;
    void noteInputSpaces(int32_t first, int32_t last);
    bool countSpace(CosObj entry);
    int colorSpaceCount_ = 0;
    int appearanceCount_ = 0;
    // The inks of the range's spaces that stay on plates of their own, by name.
    std::set<std::string> keptSpots_;
    int nameCounter_ = 0;
    // spotFileTransform's transforms from CMYK, RGB and Lab (-2 not yet made).
    int spotFileCards_[3] = {-2, -2, -2};
    uint8_t* pageFlags_ = nullptr;
    bool apply_ = true;
    bool inkTableOption_ = true;
    bool aborted_ = false;
    // The shared ExtGStates that only switch overprint, by fill overprint x 2 + stroke overprint.
    CosObj overprintDicts_[4];
    // Their names in resource dictionaries (a page's or a form's), by the dictionary's handle
    // and the same index (ASAtomNull: none yet).
    struct OverprintNames {
        ASAtom name[4] = {ASAtomNull, ASAtomNull, ASAtomNull, ASAtomNull};
    };
    std::unordered_map<ASUns64, OverprintNames> overprintNames_;
    // Objects that carry this run's markers (removed on every exit of the run).
    std::vector<CosObj> marked_;
    int objectClass_ = 0;
    ASAtom imageName_ = ASAtomNull;
};

// Makes the page engine of the document services' colour run; registerColorMatchEngine hands
// it to them (the plug-in does so when it loads).
std::unique_ptr<CMMPageEngine> makeCMMPage(PDFTool& tool, const char* tempFolder, AnyInfo* info,
                                           AnyAbort* abort, AnyProgress* progress);
void registerColorMatchEngine();
