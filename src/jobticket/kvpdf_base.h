// KvPDF_Base: the object through which the imposition engine and the job-ticket reader and
// writer hold one JDF job ticket. It opens the ticket from a file, from a document the caller
// holds, or as a new empty ticket; reports parser errors; finds the working process group and
// the resource links that resolve; tidies the combined-process bookkeeping and saves; closes.
// Besides it keeps the cached resource handles of its subclasses, the cursor of the layout
// readers and the layout transforms that rewrite a ticket's Layout for its output.
//
// Results: int operations answer 1 for success and 0 for failure (newJDF answers 0 when the
// ticket was made). Getters (getJT_...) preset their outputs, answer true whatever they find
// and leave the defaults where the ticket, Layout, signature, sheet or surface they need is
// missing. Tickets are outside input: a parser error throws RIRI::UPException JDF_ERROR, a
// foreign exception in a save UNSPECIFIED_EX; the layout operations let the JDF layer's
// exceptions (JDF::Exception, for example a malformed number) pass to their caller.
//
// Every operation opens a trace scope under its qualified name ("KvPDF_Base::openJDF"). One
// object is used by one thread at a time.
//
// Members are public: the reader and writer subclasses and the engine work on them directly.
// Handles are JDF element handles (a null handle: not looked up or not present); the vector
// handles are null until made. All are dropped on close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "infra/os_path.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_layout.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_run_list.h"
#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_sheet_rec.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/layout_modification_params.h"
#include "jobticket/page_doc_tables.h"

// The conversion callbacks the layout pipeline registers with the marks replacer: a path to
// its "file:" URL, and a file URL to the path a URIResolver (the user data) finds for it (a
// text without the file scheme is copied). Both answer true; an unresolvable URL leaves path
// as the caller set it.
bool KvPDFPath2URLCB(const JDF::WString& path, JDF::WString& url, void* unused = nullptr);
bool KvPDFURL2PathCB(const JDF::WString& url, JDF::WString& path, void* resolver);

// Where a sheet's media size is read: also through the job node's media links and turned with
// a layout turned by 90 or 270 degrees, or from the sheet's own media only, as it is written.
enum class SheetMedia : bool { AsLaidOut, SheetOnly };
// The media of one sheet of a partitioned Layout: its size (width, height keep the caller's
// values when none is found) and the offset of the media from its transfer curves, corrected
// for the layout's effective rotation. Answers 1.
int getSheetMediaSizeAndOffset(JDF::JDFResource sheet, double& width, double& height,
                               double& offsetX, double& offsetY,
                               const LayoutModificationParams& params, SheetMedia from);
// Which of a sheet's partitioned media a size is written to.
enum class MediaKind : bool { NonPaper, Paper };
// Writes the sheet's (paper or non-paper) media Dimension, keeping "KVX:LeadingEdge" with the
// edge it named. Answers 1.
int setSheetMediaDimension(JDF::JDFResource sheet, double width, double height, MediaKind kind);

// Reads a JDF ColorPool into pool: its ColorantSetName and, appended in document order, each
// Color that has a Name (with its DeviceNColor entries); flag tells whether the list is not
// empty afterwards. The JDF layer's exceptions (a malformed CMYK, say) pass to the caller.
void ProcessColorPool(const JDF::KElement& colorPool, ColorPoolRec& pool);

class KvPDF_Base {
public:
    KvPDF_Base();
    KvPDF_Base(const KvPDF_Base&) = delete;
    KvPDF_Base& operator=(const KvPDF_Base&) = delete;
    // Closes a ticket that is still open.
    virtual ~KvPDF_Base();

    // Ticket document (opening, saving, closing).

    void SetDebugLevel(int level, JDF::WString application);
    // What opening does when the ticket file is not there: the open fails, or an empty ticket
    // is written to that path first and then opened.
    enum class IfMissing { Fail, Create };

    // openJDF on the local form of path (OSPath::getLocalPath).
    int openJT(OSPath path, IfMissing missing);
    // 1 when a ticket is open; 0 when no document could be made or parsed, and after a failed
    // analysis (the ticket is then closed). Throws RIRI::UPException JDF_ERROR on parser errors.
    int openJDF(OSPath path, JDF::JDFDoc* doc, IfMissing missing);
    int openJDF(JDF::WString path);
    // The ticket from its XML text (UTF-8 inside); a parser error throws RIRI::UPException
    // JDF_ERROR.
    int openJDFText(const JDF::WString& xml);
    // Opens on the caller's document, which the caller keeps owning.
    int setJDFDoc(JDF::JDFDoc* doc, OSPath path);
    // 0 when the new ticket was made, 1 when making it failed. The new ticket is empty, or a
    // Product root holding a Combined node of the prepress processes.
    enum class NewTicket : bool { Empty, WithProcessGroup };
    int newJDF(NewTicket newTicket);
    // Write to a temporary file beside the target and rename it over the target: 1 when
    // written (or when no ticket is open), 0 with an ERROR trace when the write failed, the
    // old file then whole. A foreign exception becomes RIRI::UPException UNSPECIFIED_EX.
    int saveJDF();
    int saveJDFas(OSPath path);
    int saveJT();
    int saveJTas(JDF::WString path);
    void cleanupJDF();
    // The node whose Types the process indexes count in and whose links cleanupJDF tidies: the
    // root; a writer names the node it writes the job into.
    virtual JDF::JDFNode processNode() const;
    int closeJDF();
    int closeJT();
    bool hasJT_Layout(JDF::WString& descriptiveName);
    bool getJT_ToolType_RendererPageProof(bool& isPageProof);
    [[noreturn]] void UnifyUnknownException(const std::string& name);

    // Paths and URLs. The conversions use no state of the object.
    static void PlatformPath2URL(JDF::WString& s);
    static void URL2PlatformPath(JDF::WString& s);
    // Resolves a file URL next to the ticket or in searchPath; other texts come back as they
    // are. False (path unchanged) when the URL cannot be resolved.
    bool resolveURI(JDF::WString uri, JDF::WString searchPath, JDF::WString& path);

    // Colorant control: brings a surface's used colours in line with the job's ColorantControl.
    static bool
    checkColorantControlAndUpdateSurfaceUsedColors(const ColorantControlRec& colorantControl,
                                                   const int32_t& spotColorInks,
                                                   std::vector<ImpoColorant>& usedColors);
    // Appends each CMYK name of process ("Cyan" to "Black") that no used colour has as a
    // process colorant, full in its own component; other names add nothing.
    static void addMissingProcessColorants(const std::vector<std::wstring>& process,
                                           std::vector<ImpoColorant>& usedColors);

    // Geometry: m becomes m followed by n.
    static void concatCTM(double m[6], const double n[6]);

    // Layout structure readers. The getters work on the cursor (current signature, sheet,
    // surface and placed object); a missing prerequisite leaves the documented defaults.
    bool getJT_FirstSignature(bool& flag);
    bool getJT_LayoutNumSignatures(int& count);
    bool getJT_LayoutSignature(int i, JDF::WString& name);
    bool getJT_SignatureNumSheets(int& count);
    bool getJT_SignatureMaxOrd(int& maxOrd);
    bool getJT_Sheet(int j, JDF::WString& name);
    JDF::WString getJT_SheetDescriptiveName(int& sheetNumber);
    bool getJT_SheetSCB(double& llx, double& lly, double& urx, double& ury);
    // The leaf partitions of the selected surface (1 unpartitioned), 0 when none was found.
    int getJT_FrontSurface(JDF::WString& side);
    int getJT_BackSurface(JDF::WString& side);
    std::vector<ImpoLayerInfo> getJT_LayoutLayerListDetails();
    JDF::WString getJT_TemplateType();
    bool getJT_NumPOs(int& count);
    bool getJT_Po(int i, double& x, double& y, int& hasPhaseOrigin);
    bool getJT_PoCTM(double& a, double& b, double& c, double& d, double& e, double& f);
    bool getJT_PoCl(double& llx, double& lly, double& urx, double& ury, JDF::WString& clip,
                    JDF::WString& sourceClip);
    int getJT_PoD(int& documentIndex);
    JDF::WString getJT_PoDescriptiveName(std::vector<PlacedObjectAttr>& attributes);
    int getJT_PoMd(int& isMark, int& markDocument);
    int getJT_PoOrd(int& reserved, int& pageOrd, int& layerID, JDF::WString& variant, int& ordID,
                    int& rawOrd);
    // Whether each placed object's renderer fields are read too (by
    // getJT_PlacedObject_Renderer_JDFParams for the selected signature, sheet and surface).
    enum class RendererFields : bool { Skipped, Read };
    // Whether the placed mark objects' documents are read, or left out.
    enum class MarkObjects : bool { Read, Skipped };
    // Reads the whole Layout into contents, one ImpoSheetRec per sheet. documents is accepted
    // and not read.
    void getJT_LayoutContents(ImpoLayoutContents& contents, const JDF::WString& templateType,
                              const std::vector<ImpoDocumentRec>& documents, double& maxWidth,
                              double& maxHeight, int& spreadOrientation, RendererFields renderer,
                              MarkObjects marks);

    // Renderer parameters (the renderer handles above). The readers change nothing in the
    // ticket and answer 1. A resource the ticket lacks leaves its record untouched (present
    // stays 0), but for the transfer-function source (1, the document) and the screening's
    // device type and area coverage, which are read without a ScreeningParams. Keys (signatureName, sheetName, side; empty ones are left out) select the
    // deepest partition under implicit usage; attributes and child elements are inherited from
    // the enclosing partitions. A per-resource reader that meets a malformed value (a "KVX:"
    // boolean other than "true" or "false", a number that is none) writes its ERROR text and
    // puts its record back as it was before the call, so a half-read record never counts as
    // read.
    //
    // The job's renderer parameters: the root node's process types and "KVX:SpoolDirectory",
    // then each part whose present is still 0 (reset first, read with empty keys), and always
    // the colour adjustments last.
    int getJT_Renderer_JDFParams(RendererParamsRec& params);
    // What the colorant-control reader does besides: read the colour pool too; put a lone pool
    // colour "ProofColor" out in black; let the colorants the colour output mode drops replace
    // the colorant params.
    enum class PoolColors : bool { Skipped, Read };
    enum class ProofColor : bool { Kept, InBlack };
    enum class DroppedColorants : bool { Discarded, ToParams };
    // The renderer fields of placed object placedObjectIndex of the current surface, for the
    // current signature, sheet and side (every part reset first). Nothing is read without a
    // document, Layout and selection, or for an index outside the surface's placed objects.
    // The last three arguments go to the colorant-control reader.
    int getJT_PlacedObject_Renderer_JDFParams(int placedObjectIndex, PlacedObjectDetails& fields,
                                              int colorOutputMode, ProofColor proofColor,
                                              DroppedColorants dropped);
    // The resource root is read; no keys.
    int getJT_Renderer_JDFFontPolicy(FontPolicyRec& rec);
    int getJT_Renderer_JDFRenderingParams(RenderingParamsRec& rec,
                                          const JDF::WString& signatureName,
                                          const JDF::WString& sheetName, const JDF::WString& side);
    // The absolute imaging window and BurnOutArea are read together or not at all.
    int getJT_Renderer_JDFImageSetterParams(ImageSetterParamsRec& rec,
                                            const JDF::WString& signatureName,
                                            const JDF::WString& sheetName,
                                            const JDF::WString& side);
    int getJT_Renderer_JDFInterpretingParams(InterpretingParamsRec& rec,
                                             const JDF::WString& signatureName,
                                             const JDF::WString& sheetName,
                                             const JDF::WString& side);
    int getJT_Renderer_JDFColorSpaceConversionParams(ColorSpaceConversionRec& rec,
                                                     const JDF::WString& signatureName,
                                                     const JDF::WString& sheetName,
                                                     const JDF::WString& side);
    int getJT_Renderer_JDFTransferFunctionControl(TransferFunctionRec& rec,
                                                  const JDF::WString& signatureName,
                                                  const JDF::WString& sheetName,
                                                  const JDF::WString& side);
    // The AutomatedOverPrintParams of the RenderingParams; nothing when its root has none.
    int getJT_Renderer_JDFAutomatedOverprintParams(AutomatedOverprintRec& rec,
                                                   const JDF::WString& signatureName,
                                                   const JDF::WString& sheetName,
                                                   const JDF::WString& side);
    // processUsage (a process of a combined root node's Types) picks the ScreeningParams
    // linked for it by CombinedProcessIndex; the Device's DeviceType and the area coverage
    // are read whenever a ticket is open.
    int getJT_Renderer_JDFScreeningParams(ScreeningParamsRec& rec,
                                          const JDF::WString& processUsage,
                                          const JDF::WString& signatureName,
                                          const JDF::WString& sheetName, const JDF::WString& side);
    int getJT_Renderer_JDFTrappingDetails(TrappingDetailsRec& rec,
                                          const JDF::WString& signatureName,
                                          const JDF::WString& sheetName, const JDF::WString& side);
    // The first ColorCorrectionOp; an adjustment the ticket lacks keeps the record's value.
    // present: any of the seven adjustments is not 0.
    int getJT_Renderer_AbstractProfileParams(AbstractProfileRec& rec);

    // Layout modification parameters: fills params from the open ticket and writes
    // "KVX:ScaleToFitMedia" and "KVX:EffectiveRotation" back into the Layout.
    // A medium larger than the largest is read like any other, or left as it is.
    enum class LargeMedia : bool { Read, Kept };
    bool getJT_LayoutModificationParams(LayoutModificationParams& params, double& maxContentWidth,
                                        double& maxContentHeight, bool& rotationGiven,
                                        LargeMedia largeMedia);
    // Layout transforms: they work in place on the open ticket's Layout (signature, sheet and
    // surface partitions in document order) and answer true; the JDF layer's exceptions pass.
    // Mark objects keep their untransformed geometry in "KVX:XMR_" attributes (not for the
    // automatic imposer's tickets). Matrices are a b c d e f; the same array may be passed for
    // front and back.
    //
    // Grows every contents box by dx, dy at its upper right and moves the objects by the side's
    // matrix, clipping them to the grown box; under "ClipToMaxPage" a too large sheet is brought
    // to the media size (and centred, e and f written back into the matrices).
    bool shiftAndResizeSCB_Layout(double frontMatrix[6], double backMatrix[6], double dx, double dy,
                                  const LayoutModificationParams& params);
    // The image shift per side with centring on the media; surfacesPerSheet -1, -2 and -3
    // remove the fronts, remove the backs, turn the backs.
    bool shiftAndHandleSides_Layout(const double frontMatrix[6], const double backMatrix[6],
                                    const LayoutModificationParams& params);
    // A general per-side transform; under "ReduceToFit" without scaling the fit scale is
    // computed per sheet and written into the matrices' a and d (and fitScaleX/Y).
    bool transform_Layout(double frontMatrix[6], double backMatrix[6],
                          LayoutModificationParams& params);
    // Applies the finished Tile resource: one TileID partition per tile under every surface.
    bool tile_Layout();
    // Turns the layout by 90, 180 or 270 degrees in whole micrometres; answers 1.
    int rotate_Layout(int angle, JDF::WString sequenceType);
    // Decides from the first sheet of layoutContents whether the layout is to be turned by 90.
    void setJT_LayoutModifications_RotateParam(LayoutModificationParams& params);
    // Fits every surface to the page size; false when the page size is not positive.
    bool adjust_Layout2PageSize(const LayoutModificationParams& params);
    // Clips every surface to its clip area (the caller's rectangle, the contents box, the
    // content or the paper, by clipAreaSource).
    bool clip_Layout(LayoutModificationParams& params, const double area[4]);

    // Proof label and proof colour bar. getJT_CPPLabelParams reads the request of the
    // LayoutPreparationParams and answers the URL of the PDF to place (empty when nothing is to
    // be placed), converting a TIFF or CT image into a PDF beside the ticket first (or in the
    // temporary folder); it fills the file's first page's MediaBox and TrimBox.
    JDF::WString getJT_CPPLabelParams(double labelMediaBox[4], double labelTrimBox[4],
                                      bool& isCPPLabel, int& barOrientation, bool& barAutomatic);
    // The two proof marks share their placing; they differ in geometry and position attribute.
    enum class ProofMark { CPPLabel, ColorBar };
    // Make room below (or, for a vertical bar, left of) the content of every surface, place the
    // mark and list its file as a page of the marks run list. A second call changes nothing.
    bool addCPPLabel2Layout(const JDF::WString& labelURL, double& w, double& h,
                            const LayoutModificationParams& params, double& maxSCBWidth,
                            double& maxSCBHeight);
    bool addColorBar2Layout(const JDF::WString& labelURL, double& w, double& h, int& barOrientation,
                            bool& barAutomatic, const LayoutModificationParams& params,
                            double& maxSCBWidth, double& maxSCBHeight, double& mbx, double& mby);
    // Adds the process colorants of the job's colour model to every surface's ColorantOrder.
    bool addProcessColors2ColorantControl();
    // The colorant control of the job (all three keys empty), a signature, a sheet or a side:
    // the partition the keys select under implicit usage, then the PartVersion partition and
    // the Separation list of the job's link Parts (for a side of a partitioned resource). The
    // order drops pool colours of type Transparent (colorOutputMode 2) or DieLine and
    // Transparent (3), into vColorantParams with DroppedColorants::ToParams; ProofColor::InBlack
    // puts a lone "ProofColor" out in black. Without a ColorantControl the record stays untouched
    // (present 0). Always 1: a failure ends the reading with an ERROR, keeping what was read.
    int getJT_Renderer_JDFColorantControl(ColorantControlRec& rec,
                                          const JDF::WString& signatureName,
                                          const JDF::WString& sheetName, const JDF::WString& side,
                                          PoolColors poolColors, int colorOutputMode,
                                          ProofColor proofColor, DroppedColorants dropped);
    // Only the colour pool of the job or of one signature (empty name: the job). Always 1.
    int getJT_Renderer_JDFColorantControl(ColorPoolRec& pool, const JDF::WString& signatureName);

    // The layout modification pipeline: adapts the open ticket's Layout to its output in place
    // (nothing is saved). 1 when nothing had to change or the steps ran to their end (also
    // without a ticket or Layout), 0 after a booklet attempt, which this system cannot carry
    // out and which leaves the ticket as it was. A malformed ticket ends the run with
    // RIRI::UPException JDF_ERROR. layoutParams is accepted and not read; rotationCode turns the
    // caller's clip rectangle (1 = 90, 2 = 180, 3 = 270 degrees).
    enum class ProcessColors : bool { Left, Added };
    int modify_Layout(OSPath tilingFolder, LayoutModificationParams& params,
                      ImpoLayoutParams layoutParams, int rotationCode, ProcessColors processColors);

    // The media of the current sheet; false with the WARNING "Sheet: No Media Dimensions
    // found" or "Signature: No Media Dimensions found".
    bool getJT_SheetMediaDimensions(double& width, double& height, double& boxLlx, double& boxLly,
                                    double& boxUrx, double& boxUry, JDF::WString& name,
                                    JDF::WString& mediaType, JDF::WString& location,
                                    JDF::WString& mediaUnit);

    // Document state.
    JDF::JDFDoc* jdfDoc = nullptr;
    JDF::JDFDoc* externalDoc = nullptr;
    std::unique_ptr<JDF::vElement> resolvedLinks;

    // Resources cached by the ticket reader and writer and by the layout readers.
    JDF::JDFResource component;
    JDF::JDFResource media;
    std::unique_ptr<JDF::vElement> mediaLinks;
    std::unique_ptr<JDF::vElement> mediaLeaves;
    JDF::JDFResource layoutPreparationParams;
    std::unique_ptr<JDF::vElement> layoutPreparationLeaves;
    // The LayoutPreparationParams as the readers take them: the job's leaf (the first), read and
    // written through its enclosing partitions, so that an order system's partitioned ticket
    // keeps its values where it states them (our own tickets have the one resource).
    KvJDF_Leaf preparation() const;
    JDF::JDFResource digitalPrintingParams;
    std::unique_ptr<JDF::vElement> digitalPrintingLeaves;
    JDF::JDFResource cuttingParams;
    std::unique_ptr<JDF::vElement> cuttingLeaves;
    JDF::JDFLayout layout;
    JDF::JDFResource conventionalPrintingParams;
    JDF::JDFResource paperMedia;
    JDF::JDFResource plateMedia;
    JDF::JDFResource transferCurvePool;
    std::unique_ptr<JDF::vElement> layoutLeaves;
    JDF::JDFSignature currentSignature;
    JDF::JDFSheet currentSheet;
    JDF::JDFSurface currentSurface;
    std::unique_ptr<PageDocTables> pageDocTables;
    JDF::JDFRunList documentRunList;
    JDF::JDFRunList documentRunListOut;
    JDF::JDFRunList pagePoolRunList;
    JDF::JDFRunList marksRunList;
    JDF::JDFResource colorantControl;
    JDF::JDFResource colorSpaceConversionParams;
    JDF::JDFResource interpretingParams;
    JDF::JDFResource renderingParams;
    JDF::JDFResource screeningParams;
    JDF::JDFResource fontPolicy;
    JDF::JDFResource foldingSchema; // "KVX:FoldingSchema"
    // StrippingParams and Assembly of a ticket without LayoutPreparationParams (reader only).
    JDF::JDFResource strippingParams;
    JDF::JDFResource assembly;
    JDF::JDFResource masterPage; // "KVX:MasterPage"
    JDF::JDFResource sheetInfoResource;
    std::unique_ptr<JDF::vElement> sheetInfoLeaves;

    // Renderer resources, looked up by openJDF(path, doc, missing).
    JDF::JDFResource rendererFontPolicy;
    JDF::JDFResource rendererRenderingParams;
    JDF::JDFResource rendererImageSetterParams;
    JDF::JDFResource rendererInterpretingParams;
    JDF::JDFResource rendererColorantControl;
    JDF::JDFResource rendererColorSpaceConversionParams;
    JDF::JDFResource rendererColorCorrectionParams;
    JDF::JDFResource rendererTransferFunctionControl;
    JDF::JDFResource rendererScreeningParams;
    JDF::JDFResource rendererDevice;
    JDF::KElement rendererAreaCoverage; // "KVX:AreaCoverage"
    JDF::JDFResource rendererTrappingDetails;

    // The ColorantControl partitions the writer made last (null in a reader).
    JDF::JDFResource signatureColorantControl;
    JDF::JDFResource sheetColorantControl;
    JDF::JDFResource sideColorantControl;
    // Switches of the mark-document reader: fill the dynamic marks of each mark document, and
    // save the ticket's "_XMR" copy with the new marks files.
    bool runMarksReplacer = true;
    bool saveMarksTicket = false;
    // The page whose boxes getPDF_PDFBoxes reads.
    int32_t pageIndex = 0;

    // Writer state and the CombinedProcessIndex values (-1: not part of the working node).
    JDF::WString signatureName;
    JDF::WString sheetName;
    int32_t layoutPreparationIndex = 0;
    int32_t impositionIndex = 0;
    int32_t colorSpaceConversionIndex = 0;
    int32_t interpretingIndex = 0;
    int32_t renderingIndex = 0;
    int32_t screeningIndex = 0;
    int32_t digitalPrintingIndex = 0;

    // Placed-object state of the layout readers.
    bool isMark = false;
    int32_t pageOrd = 0;
    int32_t rawOrd = 0;
    JDF::WString descriptiveName;
    JDF::WString sheetDescriptiveName;
    JDF::WString signatureDescriptiveName;
    JDF::WString variantName;
    int32_t layerID = -1;
    JDF::WString variant;
    int32_t ordID = -1;
    int32_t documentIndex = 0;
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    double clipBox[4] = {-1, -1, -1, -1};
    JDF::WString clipPath;
    JDF::WString sourceClipPath;
    std::vector<PlacedObjectAttr> extensionAttributes;
    bool readerFlag = false;
    int32_t signatureMaxOrd = 0;

    // Ticket identity and flags.
    JDF::WString ticketPath; // the file of openJDF(path, ...); saveJDF's target
    OSPath ticketFile;       // the path given to setJDFDoc
    JDF::WString openedPath;
    JDF::WString defaultMarksFolder;
    JDF::WString readerText;
    bool pageProofTool = false; // root "KVX:ToolType" is "PageSetter" or "PageProofer"
    // The ticket reader's: a folder opened instead of a ticket, the marks replacer's output
    // file of the last mark document, and whether a link to the Layout is no input.
    JDF::WString folderPath;
    JDF::WString marksOutputFile;
    // The mark objects the marks replacer drew onto a page of a marks file of this reading
    // (one page per mark object of a surface, placed already): the index of that file's record
    // among the mark documents and the page. The layout readers place that page in the
    // object's stead.
    struct ReplacedMarkObject {
        JDF::KElement object;
        int32_t record = -1;
        int32_t page = -1;
    };
    std::vector<ReplacedMarkObject> replacedMarkObjects;
    bool layoutIsOutput = false;
    bool writerFlag = false;
    int32_t debugLevel = 0;
    ImpoLayoutContents layoutContents;

protected:
    // The owned document behind jdfDoc when no external document is used.
    std::unique_ptr<JDF::JDFDoc> ownedDoc_;

protected:
    // Shared by the layout readers.
    void readPlacedObjects(ImpoSurfaceRec& surface, const JDF::WString& templateType,
                           ImpoLayoutContents& contents, bool withRendererParams, bool noMarks,
                           const wchar_t* sideLabel);
    // Steps of readPlacedObjects for one object: its origin, ordinals, name and mark flag; its
    // document (false: a mark object skipped); its matrix (none for a replaced mark) and clip.
    void readPlacedObjectIdentity(PlacedObjectRec& object, int index, const JDF::KElement* element);
    bool placedObjectDocument(PlacedObjectRec& object, const ReplacedMarkObject* replaced,
                              const JDF::WString& templateType, ImpoLayoutContents& contents,
                              bool noMarks, const wchar_t* sideLabel);
    void readPlacedObjectPlacement(PlacedObjectRec& object, bool replaced);
    // getJT_Po for a placed object already found.
    void readPo(const JDF::KElement& object, double& x, double& y, int& hasPhaseOrigin);
    bool addLabelOrBar(ProofMark mark, const JDF::WString& labelURL, double w, double h,
                       int& orientation, bool automatic, const LayoutModificationParams& params,
                       double maxSCBWidth, double maxSCBHeight, double mbx, double mby);
    int modifyLayout(const OSPath& tilingFolder, LayoutModificationParams& params, int rotationCode,
                     bool addProcessColors);
    void tileLayout(const OSPath& folder, LayoutModificationParams& params, double maxW,
                    double maxH);
    int bookletAttempt(LayoutModificationParams& params);
    // "KVX:SequenceType" of the ProcessGroup ancestors of the root node.
    JDF::WString jobSequenceType() const;

private:
    int saveTo(const JDF::WString& target, const char* operation);
    // Whether the analysis reads the ticket's renderer resources as well.
    enum class RendererResources : bool { Skipped, Read };
    // The analysis of an opened ticket; false (ticket closed) when it failed.
    bool analyseTicket(RendererResources rendererResources);
    // Parses the ticket file path into the owned document. When the parse fails (false) or
    // throws (passed on), no ticket stays: the document and the page tables are released.
    bool parseOwnedTicket(const JDF::WString& path);
};
