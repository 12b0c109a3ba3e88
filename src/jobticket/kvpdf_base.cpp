// The ticket document of KvPDF_Base: opening from files and documents, the working process
// group and resolvable links, new tickets, the combined-process bookkeeping, saving, closing.
#include "jobticket/kvpdf_base.h"

#include <xercesc/sax/ErrorHandler.hpp>

#include "jdf/exception.h"
#include "jdf/jdf_parser.h"
#include <xercesc/sax/SAXParseException.hpp>

#include "base/text_convert.h"
#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvx_attributes.h"
#include "jobticket/up_exception.h"

using namespace JDF;

namespace {

// Keeps the latest parser error (error and fatal error share one text) and the latest
// warning: the parser's message, then where in which file it stopped and, for the messages a
// user meets most, why in plain words (the parser's own words name neither).
class JDFErrorHandler : public xercesc::ErrorHandler {
public:
    // Without a file name the messages speak of "the job ticket"; openJDFText uses this form
    // because its text comes from no file.
    explicit JDFErrorHandler(WString file = WString()) : file_(std::move(file)) {}
    void warning(const xercesc::SAXParseException& e) override {
        warningText = "Warning in the Parser: " + message(e);
    }
    // None of the handlers throws. They only store text, so whoever starts a parse has to look at
    // errorText afterwards to learn that it went wrong.
    void error(const xercesc::SAXParseException& e) override {
        errorText = "Error in the Parser: " + message(e);
    }
    void fatalError(const xercesc::SAXParseException& e) override {
        errorText = "Fatal error in the Parser: " + message(e);
    }
    void resetErrors() override {
        errorText.clear();
        warningText.clear();
    }

    WString errorText;
    WString warningText;

private:
    WString message(const xercesc::SAXParseException& e) const {
        const WString text(e.getMessage() ? e.getMessage() : u"");
        WString where = file_.empty() ? WString("the job ticket") : file_;
        // A line number of 0 or less means that the position is unknown; line and column are then
        // both omitted.
        if (e.getLineNumber() > 0)
            where += ", line " + WString::valueOf(static_cast<long long>(e.getLineNumber())) +
                     ", column " + WString::valueOf(static_cast<long long>(e.getColumnNumber()));
        WString out = text + " (" + where;
        if (const char* why = reason(text))
            out += ": " + WString(why);
        return out + ")";
    }
    // The first two texts must match the parser's message exactly, the third is searched for
    // inside it. If the parser's wording changes, the plain reason disappears but the message
    // itself remains. The results are string literals, so the pointer stays valid.
    static const char* reason(const WString& text) {
        if (text == "invalid document structure")
            return "the file is not XML, it holds no element where the ticket should begin";
        if (text == "unexpected end of input")
            return "the file ends before its elements are closed, it is cut short";
        if (text.indexOf(WString("expected end of tag")) >= 0)
            return "an element is closed by the end tag of another one";
        return nullptr;
    }

    WString file_;
};

// The order is binding: analyseTicket pairs entry i with entry i of its renderer handle array. An
// entry added, removed or moved here needs the same change there, or resources end up in the wrong
// handles.
const char* const kRendererResources[] = {
    "FontPolicy",
    "RenderingParams",
    "ImageSetterParams",
    "InterpretingParams",
    "ColorantControl",
    "ColorSpaceConversionParams",
    "ColorCorrectionParams",
    "TransferFunctionControl",
    "ScreeningParams",
    "Device",
    "KVX:AreaCoverage",
    "TrappingDetails",
};

bool typesContain(const vWString& types, const char* name) {
    for (const WString& t : types)
        if (t == name)
            return true;
    return false;
}

// Parses path into doc; throws RIRI::UPException JDF_ERROR when the parser reported an error.
// False (doc released) when the parse failed without an error.
bool parseTicket(JDFDoc& doc, const WString& path) {
    constexpr const char* kName = "KvPDF_Base::openJDF";
    JDFErrorHandler handler(path);
    handler.resetErrors();
    const bool parsed = doc.Parse(path, false, true, true, &handler);
    // The error text is tested before the parse result, so an error after which the parser still
    // delivered a document also counts as a failure. Warnings are only traced.
    if (!handler.errorText.empty()) {
        doc = JDFDoc();
        DBG_TRACE(DBG::LEVEL_ERROR, kName, handler.errorText);
        throw RIRI::UPException(RIRI::UPException::JDF_ERROR, handler.errorText.getUTF8(), kName,
                                __LINE__, "RIRI::UPException::JDF_ERROR");
    }
    if (!handler.warningText.empty())
        DBG_TRACE(DBG::LEVEL_WARNING, kName, handler.warningText);
    return parsed;
}

} // namespace

KvPDF_Base::KvPDF_Base() = default;

KvPDF_Base::~KvPDF_Base() {
    // An external document survives this, because closeJDF releases only the owned one.
    closeJDF();
}

void KvPDF_Base::SetDebugLevel(int level, WString application) {
    DBG::DBG_Client2& client = DBG::DBG_Client2::instance();
    // "NATIVE" selects the narrow start of the client under the fixed name "KvPDF"; any other text
    // is itself the name, passed on as wide characters.
    if (application == "NATIVE")
        client.initA("KvPDF", DBG::LOGGER_NAMEDPIPE, "");
    else
        client.initW(application.getWide().c_str(), DBG::LOGGER_NAMEDPIPE, "");
    debugLevel = level;
    client.setLevel(static_cast<std::uint32_t>(level));
    // The scope opens last, when the client already has its pipe and its level; the other methods
    // open theirs first.
    DBG_TRACE_SCOPE("KvPDF_Base::SetDebugLevel");
}

int KvPDF_Base::openJT(OSPath path, IfMissing missing) {
    DBG_TRACE_SCOPE("KvPDF_Base::openJT");
    OSPath local = OSPath::getLocalPath(path);
    if (!(local == path)) {
        DBG_TRACE(DBG::LEVEL_TEST, "KvPDF_Base::openJT",
                  "Using >" << local.getPath() << "< instead of >" << path.getPath() << "<");
        path = local;
    }
    return openJDF(path, nullptr, missing);
}

int KvPDF_Base::openJDF(OSPath path, JDFDoc* doc, IfMissing missing) {
    constexpr const char* kName = "KvPDF_Base::openJDF";
    DBG_TRACE_SCOPE(kName);
    // closeJDF leaves this flag alone, so each open clears it itself. Otherwise a ticket without
    // "KVX:ToolType" would inherit the answer of the one before.
    pageProofTool = false;
    // Closing also sets externalDoc to null, and the test further down relies on that to tell a
    // caller's document from an owned one.
    if (jdfDoc)
        closeJDF();
    if (doc) {
        externalDoc = doc;
        jdfDoc = doc;
    } else {
        ownedDoc_ = std::make_unique<JDFDoc>(JDFDoc::kJDF);
        jdfDoc = ownedDoc_.get();
    }
    pageDocTables = std::make_unique<PageDocTables>();
    // A caller's document is already parsed, so file check, creation and parsing are all skipped
    // and only the analysis runs on it.
    if (!externalDoc) {
        const WString pathText(path.getPath());
        if (!path.isFile() && missing == IfMissing::Create) {
            // The empty ticket is on disk before it is parsed.
            newJDF(NewTicket::Empty);
            saveJDFas(path);
            // newJDF found the document made above, closed it and so dropped the page tables as
            // well; they have to be made again.
            pageDocTables = std::make_unique<PageDocTables>();
        }
        // The owned document is gone here when newJDF failed, since it then closes everything.
        // parseOwnedTicket dereferences ownedDoc_ and needs one to parse into.
        if (!ownedDoc_) {
            ownedDoc_ = std::make_unique<JDFDoc>();
            jdfDoc = ownedDoc_.get();
        }
        if (!parseOwnedTicket(pathText))
            return 0;
    }
    if (analyseTicket(RendererResources::Read)) {
        // The path is stored only once the analysis has succeeded, because every closeJDF on the
        // way clears it. From here on saveJDF has a target.
        ticketPath = WString(path.getPath());
        return 1;
    }
    return 0;
}

// Works on jdfDoc, whether owned or external, and fills the renderer handles, pageProofTool and
// resolvedLinks. A failure inside is not passed on: it is traced, the ticket is closed and the
// answer is false.
bool KvPDF_Base::analyseTicket(RendererResources rendererResources) {
    constexpr const char* kName = "KvPDF_Base::openJDF";
    try {
        JDFNode root = jdfDoc->GetJDFRoot();
        // This exception is caught at the end of this same method, so a document without a JDF
        // root takes the ordinary failure path.
        if (root.isNull())
            throw Exception("the document element is not a JDF node");
        if (rendererResources == RendererResources::Read) {
            KElement* const renderer[] = {
                &rendererFontPolicy,
                &rendererRenderingParams,
                &rendererImageSetterParams,
                &rendererInterpretingParams,
                &rendererColorantControl,
                &rendererColorSpaceConversionParams,
                &rendererColorCorrectionParams,
                &rendererTransferFunctionControl,
                &rendererScreeningParams,
                &rendererDevice,
                &rendererAreaCoverage,
                &rendererTrappingDetails,
            };
            // All handles are emptied before the first lookup, so if a lookup throws, none still
            // refers to an earlier document.
            for (KElement* r : renderer)
                *r = KElement();
            for (std::size_t i = 0; i < std::size(kRendererResources); ++i)
                *renderer[i] =
                    KvJDF_GetRootResource(*jdfDoc, kRendererResources[i], WString(), "Input");
        }
        if (root.HasAttribute("KVX:ToolType")) {
            const WString tool = root.GetAttribute("KVX:ToolType");
            pageProofTool = tool == "PageSetter" || tool == "PageProofer";
        }
        // The working node: the process group that prints (digitally, else conventionally),
        // else the last process group, else the root.
        JDFNode working = root;
        // With process groups for conventional printing, digital printing and cutting, in this
        // order, the digital one is chosen although it comes second; without it the conventional
        // one, and without both the cutting group, being the last. Of several digital groups the
        // first counts. A root of another type is its own working node.
        if (root.GetType() == "Product") {
            std::vector<JDFNode> groups = root.GetvJDFNode("ProcessGroup");
            JDFNode digital, conventional;
            for (const JDFNode& g : groups) {
                const vWString types = g.GetTypes();
                if (digital.isNull() && typesContain(types, "DigitalPrinting"))
                    digital = g;
                if (conventional.isNull() && typesContain(types, "ConventionalPrinting"))
                    conventional = g;
            }
            working = !digital.isNull()        ? digital
                      : !conventional.isNull() ? conventional
                      : !groups.empty()        ? groups.back()
                                               : root;
        }
        for (const JDFNode& node : working.GetvJDFNode()) {
            const std::vector<JDFResourceLink> links = node.GetResourceLinks();
            // The vector is made at the first node that has links. It stays null when no node has
            // one, and it can exist and be empty when no link resolves, so users must handle both.
            if (!links.empty() && !resolvedLinks)
                resolvedLinks = std::make_unique<vElement>();
            for (const JDFResourceLink& link : links) {
                JDFResource target = link.GetTarget();
                // A link whose target is missing, or whose target has no leaves, is left out.
                if (!target.isNull() && !target.GetLeaves(false).empty())
                    resolvedLinks->push_back(link);
            }
        }
        return true;
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "The job ticket could not be analysed: " << DBG::narrow(e.what()));
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "The job ticket could not be analysed");
    }
    // The callers see the failed analysis: no ticket stays open and the answer is 0.
    closeJDF();
    return false;
}

// Unlike the overload with a document, this one neither reads the renderer resources nor sets
// ticketPath. saveJDF therefore gets no target from it, and such a ticket is saved with saveJDFas.
int KvPDF_Base::openJDF(WString path) {
    constexpr const char* kName = "KvPDF_Base::openJDF";
    DBG_TRACE_SCOPE(kName);
    pageProofTool = false;
    if (jdfDoc)
        closeJDF();
    ownedDoc_ = std::make_unique<JDFDoc>();
    jdfDoc = ownedDoc_.get();
    pageDocTables = std::make_unique<PageDocTables>();
    if (!parseOwnedTicket(path))
        return 0;
    return analyseTicket(RendererResources::Skipped) ? 1 : 0;
}

// Expects ownedDoc_ to be set and jdfDoc to point to it. Both are reset together on failure, so
// jdfDoc never points to a released document.
bool KvPDF_Base::parseOwnedTicket(const WString& path) {
    bool parsed = false;
    try {
        parsed = parseTicket(*ownedDoc_, path);
    } catch (...) {
        ownedDoc_.reset();
        jdfDoc = nullptr;
        pageDocTables.reset();
        throw;
    }
    if (!parsed) {
        ownedDoc_.reset();
        jdfDoc = nullptr;
        pageDocTables.reset();
    }
    return parsed;
}

int KvPDF_Base::openJDFText(const WString& xml) {
    constexpr const char* kName = "KvPDF_Base::openJDF";
    DBG_TRACE_SCOPE(kName);
    pageProofTool = false;
    if (jdfDoc)
        closeJDF();
    // The same bounds as a ticket file: no DOCTYPE, no entity, limited size and depth.
    JDFParser parser;
    parser.m_maxBytes = JDFDoc::kMaxTicketBytes;
    parser.m_maxDepth = JDFDoc::kMaxTicketDepth;
    JDFErrorHandler handler;
    handler.resetErrors();
    // The text is parsed into a local document. The previous ticket is already closed, so when the
    // error below is thrown the object simply has no ticket and nothing must be undone.
    JDFDoc parsed = parser.ParseReporting(xml.getUTF8(), handler);
    // A null document without an error text also throws here, whereas a ticket file that fails
    // without an error makes openJDF answer 0.
    if (!handler.errorText.empty() || parsed.isNull()) {
        const WString text =
            handler.errorText.empty() ? WString("Fatal error in the Parser") : handler.errorText;
        DBG_TRACE(DBG::LEVEL_ERROR, kName, text);
        throw RIRI::UPException(RIRI::UPException::JDF_ERROR, text.getUTF8(), kName, __LINE__,
                                "RIRI::UPException::JDF_ERROR");
    }
    if (!handler.warningText.empty())
        DBG_TRACE(DBG::LEVEL_WARNING, kName, handler.warningText);
    ownedDoc_ = std::make_unique<JDFDoc>(std::move(parsed));
    jdfDoc = ownedDoc_.get();
    pageDocTables = std::make_unique<PageDocTables>();
    return analyseTicket(RendererResources::Read) ? 1 : 0;
}

int KvPDF_Base::setJDFDoc(JDFDoc* doc, OSPath path) {
    DBG_TRACE_SCOPE("KvPDF_Base::setJDFDoc");
    // Set before opening so that the path is there while openJDF runs with no earlier ticket to
    // close. After a failed analysis closeJDF has emptied it again.
    ticketFile = path;
    const int result = openJDF(OSPath(), doc, KvPDF_Base::IfMissing::Fail);
    // openJDF closes a ticket that was open, which forgets the path again.
    if (result == 1)
        ticketFile = path;
    return result;
}

// The page tables are not made here and ticketPath is not set: openJDF makes the tables itself
// afterwards, and a new ticket is saved with saveJDFas.
int KvPDF_Base::newJDF(NewTicket newTicket) {
    const bool withProcessGroup = newTicket == NewTicket::WithProcessGroup;
    DBG_TRACE_SCOPE("KvPDF_Base::newJDF");
    try {
        if (jdfDoc)
            closeJDF();
        ownedDoc_ = std::make_unique<JDFDoc>(JDFDoc::kJDF);
        jdfDoc = ownedDoc_.get();
        if (withProcessGroup) {
            JDFNode root = jdfDoc->GetJDFRoot();
            root.Init();
            root.SetType("Product");
            JDFNode combined = root.AddJDFNode("Combined");
            // The position in this list is the number that CombinedProcessIndex refers to:
            // LayoutPreparation 0, Imposition 1, DigitalPrinting 2.
            combined.SetTypes(
                WString("LayoutPreparation Imposition DigitalPrinting").tokenize(" \t\n"));
            combined.Init();
        }
        return 0;
    } catch (...) {
        // closeJDF answers 1, which is this method's value for failure, and it also removes the
        // half-made document.
        return closeJDF();
    }
}

// Shared by all save methods; operation is the name under which errors are traced and thrown. The
// ticket is tidied before the target is checked, so cleanupJDF's changes remain in the open
// document even when nothing gets written.
int KvPDF_Base::saveTo(const WString& target, const char* operation) {
    if (!jdfDoc)
        return 1;
    try {
        cleanupJDF();
        if (target.empty()) {
            DBG_TRACE(DBG::LEVEL_ERROR, operation, "No file to save the job ticket to");
            return 0;
        }
        if (!jdfDoc->Write2File(target)) {
            DBG_TRACE(DBG::LEVEL_ERROR, operation,
                      "Failed to write the job ticket to " << target << "; the file is as it was");
            return 0;
        }
    } catch (...) {
        // This call never returns, so the 1 below is reached only after a successful write. An
        // exception that cleanupJDF has already converted arrives here too and is wrapped once
        // more under this operation's name.
        UnifyUnknownException(operation);
    }
    return 1;
}

int KvPDF_Base::saveJDF() {
    DBG_TRACE_SCOPE("KvPDF_Base::saveJDF");
    return saveTo(ticketPath, "KvPDF_Base::saveJDF");
}

// Writes a copy under path without changing ticketPath; a later saveJDF still goes to the file
// that was opened.
int KvPDF_Base::saveJDFas(OSPath path) {
    DBG_TRACE_SCOPE("KvPDF_Base::saveJDFas");
    return saveTo(WString(path.getPath()), "KvPDF_Base::saveJDFas");
}

int KvPDF_Base::saveJT() {
    DBG_TRACE_SCOPE("KvPDF_Base::saveJT");
    return saveJDF();
}

int KvPDF_Base::saveJTas(WString path) {
    DBG_TRACE_SCOPE("KvPDF_Base::saveJTas");
    return saveJDFas(OSPath(path.getWide()));
}

JDFNode KvPDF_Base::processNode() const {
    return jdfDoc ? jdfDoc->GetJDFRoot() : JDFNode();
}

// Brings Types, the process indexes and the resource links of the process node into agreement. It
// runs before every save and also does its work on handles that a reader or writer has filled;
// null handles are skipped.
void KvPDF_Base::cleanupJDF() {
    DBG_TRACE_SCOPE("KvPDF_Base::cleanupJDF");
    if (!jdfDoc)
        return;
    try {
        JDFNode root = processNode();
        vWString types = root.GetTypes();
        // Tested before Imposition is inserted below, so a list that came empty is still treated
        // as one to rebuild when a layout adds to it.
        const bool rebuild = types.empty();
        if (!layout.isNull() && !typesContain(types, "Imposition")) {
            // Inserting at the front moves every other process up by one, so the indexes are
            // computed only afterwards. "DigitalPrinting" with a layout becomes "Imposition
            // DigitalPrinting": impositionIndex is 0 and digitalPrintingIndex is 1.
            types.insert(types.begin(), WString("Imposition"));
            root.SetTypes(types);
        }
        struct Slot {
            const char* process;
            int32_t* index;
        } slots[] = {
            {"LayoutPreparation", &layoutPreparationIndex},
            {"Imposition", &impositionIndex},
            {"ColorSpaceConversion", &colorSpaceConversionIndex},
            {"Interpreting", &interpretingIndex},
            {"Rendering", &renderingIndex},
            {"Screening", &screeningIndex},
            {"DigitalPrinting", &digitalPrintingIndex},
        };
        // If a process occurs twice, its last position wins. A process missing from Types leaves
        // its index as it was, so a -1 set beforehand reaches the deletion test below.
        for (std::size_t i = 0; i < types.size(); ++i)
            for (Slot& s : slots)
                if (types[i] == s.process) {
                    *s.index = static_cast<int32_t>(i);
                    break;
                }

        // Deletes a resource and every link to it; its handle is cleared, so nothing keeps
        // pointing at the freed element.
        auto deleteResource = [](KElement& handle) {
            if (handle.isNull())
                return;
            // The handle may be a partition; going to the root removes the whole resource with all
            // its partitions.
            JDFResource root(JDFResource(handle).GetResourceRoot());
            for (JDFResourceLink& link : root.GetLinks())
                link.DeleteNode();
            root.DeleteNode();
            handle = KElement();
        };
        // Gives the links of a companion resource the same process index as the main resource of
        // its group. A null companion is skipped.
        auto setLinks = [](const KElement& companion, int32_t index, bool cpi, bool input) {
            if (companion.isNull())
                return;
            for (JDFResourceLink& link : JDFResource(companion).GetLinks()) {
                if (cpi)
                    link.SetCombinedProcessIndex(JDFIntegerList(index));
                if (input)
                    link.SetUsage("Input");
            }
        };
        // A resource that goes with the main resource of a process: cpi says whether its links get
        // the process index, deleted whether it is removed together with the main resource.
        struct Companion {
            KElement* handle;
            bool cpi;
            bool deleted;
        };
        struct Group {
            const char* process;
            int32_t index;
            KElement* main;
            bool mainUsageInput;
            std::vector<Companion> companions;
        };
        // The indexes are copied into this table, so it must be built after the loop that computes
        // them. The folding schema and the master page are kept when their group is deleted, and
        // the links of the marks run list get their usage but no process index.
        Group groups[] = {
            {"LayoutPreparation",
             layoutPreparationIndex,
             &layoutPreparationParams,
             false,
             {{&pagePoolRunList, true, true},
              {&foldingSchema, true, false},
              {&masterPage, true, false}}},
            {"Imposition",
             impositionIndex,
             &layout,
             true,
             {{&marksRunList, false, true}, {&documentRunList, true, true}}},
            {"ColorSpaceConversion",
             colorSpaceConversionIndex,
             &colorSpaceConversionParams,
             false,
             {}},
            {"Interpreting", interpretingIndex, &interpretingParams, false, {}},
            {"Rendering", renderingIndex, &renderingParams, false, {}},
            {"Screening", screeningIndex, &screeningParams, false, {}},
            {"DigitalPrinting", digitalPrintingIndex, &digitalPrintingParams, false, {}},
        };
        // A group has three outcomes: a negative index with an empty original Types deletes its
        // resources, an index of 0 or more corrects the links, and a negative index with given
        // Types changes nothing. A main resource without any link is passed over, companions
        // included.
        for (Group& g : groups) {
            if (g.main->isNull())
                continue;
            // The links are collected before the loop because deleting the resource inside it
            // removes them from the document.
            const std::vector<JDFResourceLink> links =
                JDFResource(*g.main).GetResourceRoot().GetLinks();
            for (JDFResourceLink link : links) {
                if (g.index < 0 && rebuild) {
                    // The first link's round deletes the resource and clears the handle, so the
                    // rounds for further links find it null and do nothing.
                    if (!g.main->isNull())
                        deleteResource(*g.main);
                    for (Companion& c : g.companions)
                        if (c.deleted)
                            deleteResource(*c.handle);
                } else if (g.index >= 0) {
                    link.SetCombinedProcessIndex(JDFIntegerList(g.index));
                    if (g.mainUsageInput)
                        link.SetUsage("Input");
                    if (rebuild)
                        types.emplace_back(g.process);
                    for (Companion& c : g.companions)
                        setLinks(*c.handle, g.index, c.cpi, true);
                }
            }
        }
        if (rebuild)
            root.SetTypes(types);
    } catch (...) {
        UnifyUnknownException("KvPDF_Base::cleanupJDF");
    }
}

// Can be called with no ticket open. A handle added to the class must be emptied here as well, or
// it outlives its document. pageProofTool, the process indexes and the placed-object fields keep
// their values.
int KvPDF_Base::closeJDF() {
    DBG_TRACE_SCOPE("KvPDF_Base::closeJDF");
    resolvedLinks.reset();
    component = media = JDFResource();
    mediaLinks.reset();
    mediaLeaves.reset();
    layoutPreparationParams = JDFResource();
    layoutPreparationLeaves.reset();
    digitalPrintingParams = JDFResource();
    digitalPrintingLeaves.reset();
    cuttingParams = JDFResource();
    cuttingLeaves.reset();
    layout = JDFLayout();
    conventionalPrintingParams = paperMedia = plateMedia = transferCurvePool = JDFResource();
    layoutLeaves.reset();
    currentSignature = JDFSignature();
    currentSheet = JDFSheet();
    currentSurface = JDFSurface();
    replacedMarkObjects.clear();
    pageDocTables.reset();
    documentRunList = documentRunListOut = pagePoolRunList = marksRunList = JDFRunList();
    colorantControl = colorSpaceConversionParams = interpretingParams = renderingParams =
        screeningParams = fontPolicy = foldingSchema = masterPage = sheetInfoResource =
            strippingParams = assembly = JDFResource();
    sheetInfoLeaves.reset();
    rendererFontPolicy = rendererRenderingParams = rendererImageSetterParams =
        rendererInterpretingParams = rendererColorantControl = rendererColorSpaceConversionParams =
            rendererColorCorrectionParams = rendererTransferFunctionControl =
                rendererScreeningParams = rendererDevice = rendererTrappingDetails = JDFResource();
    rendererAreaCoverage = KElement();
    signatureColorantControl = sheetColorantControl = sideColorantControl = JDFResource();
    // Comes after all handles are emptied, so none of them refers to the tree being freed.
    // externalDoc has to keep its value up to this test.
    if (!externalDoc)
        ownedDoc_.reset();
    jdfDoc = nullptr;
    externalDoc = nullptr;
    ticketPath.clear();
    ticketFile = OSPath();
    return 1;
}

int KvPDF_Base::closeJT() {
    DBG_TRACE_SCOPE("KvPDF_Base::closeJT");
    return closeJDF();
}

// On false isPageProof is not written, so callers must preset it, as hasJT_Layout does.
bool KvPDF_Base::getJT_ToolType_RendererPageProof(bool& isPageProof) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_ToolType_RendererPageProof");
    if (!pageProofTool)
        return false;
    DBG_TRACE(DBG::LEVEL_INFO, "KvPDF_Base::getJT_ToolType_RendererPageProof",
              "SCB will be set to PlacedObject's bounding box");
    isPageProof = true;
    return true;
}

// True means the existing Layout is to be used; false means there is none to use or it is to be
// made anew from the imposition parameters. The descriptive name is filled in as soon as a Layout
// with one is found, even if the answer is then false.
bool KvPDF_Base::hasJT_Layout(WString& descriptive) {
    constexpr const char* kName = "KvPDF_Base::hasJT_Layout";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc)
        return false;
    bool proof = false;
    getJT_ToolType_RendererPageProof(proof);
    JDFNode root = jdfDoc->GetJDFRoot();
    KElement pool = root.GetAncestorPool();
    // For a page proof ancestors do not count, so there only the file extension can make an
    // engine-made Layout be read.
    const bool hasAncestors = !proof && !pool.isNull() && !pool.GetElement("Ancestor").isNull();
    if (layout.isNull())
        return false;
    if (layout.HasAttribute("DescriptiveName"))
        descriptive = layout.GetAttribute("DescriptiveName");
    const bool engineLayout = layout.HasAttribute("KVX:AgentVersion") &&
                              !layoutPreparationParams.isNull() &&
                              ((!foldingSchema.isNull() && !masterPage.isNull()) || proof);
    if (engineLayout) {
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Found ZovuZarovo created Layout. (Layout can be recreated from Imposition "
                  "Parameters)");
        // An engine-made Layout in job.jdf without ancestors is ignored and the answer is false;
        // the same Layout in job.lyt, or in a ticket with an Ancestor element, is read. The
        // extension is compared exactly as L".lyt".
        const bool readLayout =
            hasAncestors || OSPath(ticketPath.getWide()).getExtension() == L".lyt";
        if (readLayout) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Ignoring Imposition Parameters. (Reading ZovuZarovo created Layout)");
        } else {
            DBG_TRACE(DBG::LEVEL_INFO, kName, "Ignoring existing Layout...");
            return false;
        }
    }
    std::vector<JDFSignature> signatures = layout.GetSignatureVector();
    if (signatures.empty()) {
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Ignoring existing, but empty(!) Layout... (found Layout without Signature!!)");
        return false;
    }
    // Only the first signature is checked for sheets; a later one without sheets does not change
    // the answer. The empty test above makes the access to element 0 valid.
    if (signatures[0].NumSheets() == 0) {
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Ignoring existing, but empty(!) Layout... (found Layout first Signature "
                  "without Sheet!!)");
        return false;
    }
    DBG_TRACE(DBG::LEVEL_INFO, kName, "Working on existing Layout...");
    if (!layoutPreparationParams.isNull())
        kvxSetAttribute(preparation(), "KVX:LayoutMatch", "false");
    return true;
}

KvJDF_Leaf KvPDF_Base::preparation() const {
    // The writer holds the resource and its leaves, the reader the leaf itself; leaves of
    // another LayoutPreparationParams than the one held are not the job's.
    if (layoutPreparationLeaves && !layoutPreparationLeaves->empty()) {
        const JDF::KElement leaf = layoutPreparationLeaves->front();
        // Climbs from the first leaf to the top and accepts it only if the resource held is the
        // leaf itself or one of its ancestors. Otherwise the held resource is wrapped directly,
        // which may be a null handle.
        for (JDF::KElement p = leaf; !p.isNull(); p = p.GetParentNode())
            if (p == layoutPreparationParams)
                return KvJDF_Leaf(leaf);
    }
    return KvJDF_Leaf(layoutPreparationParams);
}

// Only the method name goes into the new exception; the type and text of the one that was caught
// are not kept. Callers that need them must trace them before calling this.
void KvPDF_Base::UnifyUnknownException(const std::string& name) {
    const std::wstring message =
        L"Unknown Exception caught in Method \"" + utf8ToWide(name) + L"\" \n";
    DBG_TRACE(DBG::LEVEL_ERROR, "KvPDF_Base::UnifyUnknownException", message);
    throw RIRI::UPException(RIRI::UPException::UNSPECIFIED_EX, wideToAnsi(message),
                            "KvPDF_Base::UnifyUnknownException", __LINE__,
                            "RIRI::UPException::UNSPECIFIED_EX");
}
