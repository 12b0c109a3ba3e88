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
#include "jobticket/impo_sheet_rec.h"
#include "jobticket/layout_modification_params.h"
#include "jobticket/page_doc_tables.h"

// The conversion callbacks the layout pipeline registers with the marks replacer: a path to
// its "file:" URL, and a file URL to the path a URIResolver (the user data) finds for it (a
// text without the file scheme is copied). Both answer true; an unresolvable URL leaves path
// as the caller set it.
bool KvPDFPath2URLCB(const JDF::WString& path, JDF::WString& url);
bool KvPDFURL2PathCB(const JDF::WString& url, JDF::WString& path, void* resolver);

class KvPDF_Base {
public:
    KvPDF_Base();
    KvPDF_Base(const KvPDF_Base&) = delete;
    KvPDF_Base& operator=(const KvPDF_Base&) = delete;
    // Closes a ticket that is still open.
    virtual ~KvPDF_Base();

    // Ticket document (opening, saving, closing).

    void SetDebugLevel(int level, JDF::WString application);
    // openJDF on the local form of path (OSPath::getLocalPath).
    int openJT(OSPath path, bool create);
    // 1 when a ticket is open; 0 when no document could be made or parsed, and after a failed
    // analysis (the ticket is then closed). Throws RIRI::UPException JDF_ERROR on parser errors.
    int openJDF(OSPath path, JDF::JDFDoc* doc, bool create);
    int openJDF(JDF::WString path);
    // Opens on the caller's document, which the caller keeps owning.
    int setJDFDoc(JDF::JDFDoc* doc, OSPath path);
    // 0 when the new ticket was made, 1 when making it failed.
    int newJDF(bool withProcessGroup);
    // Write to a temporary file beside the target and rename it over the target: 1 when
    // written (or when no ticket is open), 0 with an ERROR trace when the write failed, the
    // old file then whole. A foreign exception becomes RIRI::UPException UNSPECIFIED_EX.
    int saveJDF();
    int saveJDFas(OSPath path);
    int saveJT();
    int saveJTas(JDF::WString path);
    void cleanupJDF();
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

    // Geometry: m becomes m followed by n.
    static void concatCTM(double m[6], const double n[6]);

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
    JDF::JDFResource masterPage;    // "KVX:MasterPage"
    JDF::JDFResource sheetInfoResource;
    std::unique_ptr<JDF::vElement> sheetInfoLeaves;

    // Renderer resources, looked up by openJDF(path, doc, create).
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
    bool writerFlag = false;
    int32_t debugLevel = 0;
    ImpoLayoutContents layoutContents;

protected:
    // The owned document behind jdfDoc when no external document is used.
    std::unique_ptr<JDF::JDFDoc> ownedDoc_;

private:
    int saveTo(const JDF::WString& target, const char* operation);
    // The analysis of an opened ticket; false (ticket closed) when it failed.
    bool analyseTicket(bool rendererResources);
};
