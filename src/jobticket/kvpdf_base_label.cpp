// The proof label and the proof colour bar: reading the request and its file (an image file
// becomes a PDF first), placing the mark on every surface with room made for it, listing the
// file in the marks run list, and the process colorants of the surfaces' colorant control.
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_layout_support.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;
using namespace kvlayout;

namespace {

// Added to the height h of the label or bar when room is made for it, so the moved contents start
// this far beyond the mark.
constexpr double kGap = 8.5;
// Compared with the start of a PDF's "Creator" entry to recognise earlier conversions. If it
// changes, files converted before count as someone else's and new conversions move on to the next
// free name.
const char kConversionMark[] = "Folioprep21 image conversion";

// The PDF an image converts to: base.pdf in folder, unless a file of that name exists that an
// earlier conversion did not write; then the first free or earlier-converted base-N.pdf.
OSPath conversionTarget(const OSPath& folder, const std::wstring& base) {
    // With a foreign base.pdf present and no base-1.pdf, the answer is base-1.pdf. After
    // base-9999.pdf the search gives up with an empty path, which the caller has to check.
    for (int n = 0; n < 10000; ++n) {
        OSPath candidate = folder;
        candidate.append(n == 0 ? base + L".pdf" : base + L"-" + std::to_wstring(n) + L".pdf");
        if (!candidate.exists())
            return candidate;
        KvPDFTool existing(candidate.getPath());
        // rfind with position 0 tests for a prefix, so text after the mark in the entry does no
        // harm. A file recognised here is written over by the new conversion.
        if (existing.getInfoValue("Creator").rfind(kConversionMark, 0) == 0)
            return candidate;
    }
    return OSPath();
}

// The mark's Ord after every mark of the Layout, or -1 when a surface has the mark already (its
// position attribute).
int labelOrd(const JDFLayout& layout, const char* position) {
    // One Ord serves all surfaces, so the maximum runs over the whole Layout. Marks with 0, 1 and
    // 4 give 5, and a Layout without marks gives 0. The position attribute on a single surface is
    // enough for -1.
    bool done = false;
    int maxOrd = -1;
    const std::vector<SurfaceVisit> sheets = layoutSheets(layout);
    for (const SurfaceVisit& v : sheets)
        for (const JDFSurface& s : v.surfaces) {
            done = done || s.HasAttribute(position);
            for (const KElement& m : s.GetChildElements("MarkObject"))
                if (m.HasAttribute("Ord"))
                    maxOrd = std::max(maxOrd, m.GetIntAttribute("Ord"));
        }
    return done ? -1 : maxOrd + 1;
}

// The label at the top left of every surface, or the bar centred along its foot (orientation
// 0) or its left edge, with the surface's contents box kept as its CMM box.
void placeLabelOrBar(const JDFLayout& layout, KvPDF_Base::ProofMark proofMark, int orientation,
                     int ord, const char* position, double w, double h, double mbx, double mby) {
    // addLabelOrBar calls this after shiftAndResizeSCB_Layout, so the contents box read here, and
    // with it W and H, is the one that call left behind.
    for (const SurfaceVisit& v : layoutSheets(layout))
        for (JDFSurface s : v.surfaces) {
            double box[4] = {0, 0, 0, 0};
            readInheritedRect(s, "SurfaceContentsBox", box);
            writeRect(s, "KVX:CMMBox", box);
            KElement mark = s.AppendElement("MarkObject");
            mark.SetIntAttribute("Ord", ord);
            const double W = box[2] - box[0], H = box[3] - box[1];
            if (proofMark == KvPDF_Base::ProofMark::CPPLabel) {
                const double clip[4] = {0, 0, w, h};
                const double ctm[6] = {1, 0, 0, 1, 0, 0};
                writeRect(mark, "ClipBox", clip);
                writeMatrix(mark, "CTM", ctm);
                // The mark object itself stays at the origin with an identity matrix; the top left
                // corner is told by the position attribute alone. With H = 800 and h = 30 it reads
                // 0, 770.
                kvxSetAttribute(s, position, JDFXYPair(0, H - h).GetString());
            } else if (orientation == 0) {
                // A bar 400 wide on a box 1000 wide starts at 300 and is clipped from 300 to 700.
                // The matrix puts the point (mbx, mby) of the bar's page on (x0, 0), so a page
                // that does not start at 0,0 still fills its clip.
                const double x0 = (W - w) * 0.5;
                const double clip[4] = {x0, 0, x0 + w, h};
                const double ctm[6] = {1, 0, 0, 1, x0 - mbx, 0 - mby};
                writeRect(mark, "ClipBox", clip);
                writeMatrix(mark, "CTM", ctm);
                kvxSetAttribute(s, position, JDFXYPair(x0, 0).GetString());
            } else {
                // The bar is turned a quarter counterclockwise, so its length w runs up the edge
                // and its height h goes across. That is why w is centred in H and the clip is h
                // wide and w high. With mbx and mby at 0, the page point (w, h) lands on (0, y0 +
                // w).
                const double y0 = (H - w) * 0.5;
                const double clip[4] = {0, y0, h, y0 + w};
                const double ctm[6] = {0, 1, -1, 0, h, y0 - mby};
                writeRect(mark, "ClipBox", clip);
                writeMatrix(mark, "CTM", ctm);
                kvxSetAttribute(s, position, JDFXYPair(0, y0).GetString());
            }
        }
}

// The Layout's marks run list: the one a link uses for "Marks", else a new one linked for marks
// (the documents' run lists named as such first).
JDFRunList marksRunListOf(KvPDF_Base& base) {
    // The list already known to the object is the starting value, but a linked run list used for
    // "Marks" takes precedence over it, and of several the last one found stays.
    JDFRunList marksRunList = base.marksRunList;
    if (base.resolvedLinks)
        for (const KElement& k : *base.resolvedLinks) {
            JDFResource target = JDFResourceLink(k).GetLinkRoot();
            if (target.isNull() || target.GetLocalName() != "RunList")
                continue;
            // The process usage stands on the link and not on the run list, so all links of the
            // target have to be looked at.
            for (const JDFResourceLink& l : target.GetLinks())
                if (l.GetProcessUsage() == "Marks")
                    marksRunList = JDFRunList(target);
        }
    if (marksRunList.isNull()) {
        JDFNode root = base.jdfDoc->GetJDFRoot();
        // A "Product" root hands the new list to its first process group if there is one;
        // otherwise the root itself takes it.
        JDFNode working = root;
        if (root.GetType() == "Product") {
            std::vector<JDFNode> groups = root.GetvJDFNode("ProcessGroup");
            if (!groups.empty())
                working = groups[0];
        }
        if (base.resolvedLinks)
            for (KElement& k : *base.resolvedLinks) {
                JDFResourceLink link(k);
                JDFResource target = link.GetLinkRoot();
                // Only links without a process usage are named, so a usage the ticket already
                // gives is kept. Afterwards the document lists can be told from the marks list by
                // their links.
                if (!target.isNull() && target.GetLocalName() == "RunList" &&
                    KvJDF_IsDocumentRunList(link) && KvJDF_HasResourceLink(target) &&
                    !link.HasAttribute("ProcessUsage"))
                    link.SetProcessUsage("Document");
            }
        JDFRunList created(working.AppendMatchingResource("RunList", "Marks"));
        created.SetStatus("Available");
        // The new list may come back linked already; then its links are just made inputs. A second
        // link is not added.
        std::vector<JDFResourceLink> links = created.GetLinks();
        if (!links.empty()) {
            for (JDFResourceLink& l : links)
                l.SetUsage("Input");
        } else {
            JDFResourceLink l = working.LinkResource(created, true);
            l.SetProcessUsage("Marks");
        }
        marksRunList = created;
    }
    return marksRunList;
}

// The run list's pages for the mark: the resource itself, a RunPage partition of each
// signature's leaf (its own pages moved to RunPage 0), or a RunPage partition of the root; none
// for other keys.
std::vector<JDFResource> labelRunPages(const JDFRunList& marksRunList, const JDFResource& R,
                                       int ord) {
    std::vector<JDFResource> pages;
    const std::vector<WString> keys = R.GetPartIDKeys();
    const WString ordText = WString::valueOf(ord);
    // Only the first partition key decides. An unpartitioned list has no place for a further page,
    // so the resource itself is filled in.
    if (keys.empty()) {
        pages.push_back(R);
    } else if (keys[0] == "SignatureName") {
        for (JDFResource leaf : R.GetLeaves()) {
            // In JDF a partition inherits what its parent holds. If the leaf kept its own pages,
            // the label's partition added below would inherit them, so they move down to a sibling
            // partition first.
            JDFResource first = leaf.AddPartition("RunPage", "0");
            if (KElement le = leaf.GetElement("LayoutElement"); !le.isNull()) {
                // The copy has to be made before the removal, because le is the leaf's own child.
                first.CopyElement(le);
                leaf.RemoveChild(le);
            }
            for (const char* a : {"LogicalPage", "Pages", "NPage", "Status"})
                if (leaf.HasAttribute(a)) {
                    first.SetAttribute(a, leaf.GetAttribute(a));
                    leaf.RemoveAttribute(a);
                }
            // Every leaf gets the label's page, so each signature finds it by its RunPage.
            pages.push_back(leaf.AddPartition("RunPage", ordText));
        }
    } else if (keys[0] == "RunPage") {
        // The new page goes under the root of the run list, beside the existing RunPage
        // partitions, even when the link points to a single partition.
        pages.push_back(marksRunList.GetResourceRoot().AddPartition("RunPage", ordText));
    }
    return pages;
}

} // namespace

// Returns the URL of a PDF to place, or an empty string for every case in which there is nothing
// to place or the file cannot be used. The output arguments may be filled in even then, so callers
// must go by the returned URL.
WString KvPDF_Base::getJT_CPPLabelParams(double labelMediaBox[4], double labelTrimBox[4],
                                         bool& isCPPLabel, int& barOrientation,
                                         bool& barAutomatic) {
    constexpr const char* kName = "KvPDF_Base::getJT_CPPLabelParams";
    DBG_TRACE_SCOPE(kName);
    WString result;
    if (!jdfDoc || layoutPreparationParams.isNull())
        return result;
    // A label request wins over a colour bar: the bar is looked at only when there is no
    // "KVX:CPPLabel".
    KElement request = KvJDF_Leaf(layoutPreparationParams).GetElement("KVX:CPPLabel");
    if (!request.isNull()) {
        isCPPLabel = true;
    } else {
        request = KvJDF_Leaf(layoutPreparationParams).GetElement("KVX:ProofColorBar");
        if (request.isNull())
            return result;
        isCPPLabel = false;
        // Without this attribute the caller's orientation and automatic flag stay as passed in.
        // "Vertical" gives 1 and any other word 0; "Automatic" also sets the flag, which
        // addLabelOrBar looks at once it knows the sheet sizes.
        if (request.HasAttribute("KVX:ProofColorBarOrientation")) {
            barAutomatic = false;
            const WString o = request.GetAttribute("KVX:ProofColorBarOrientation");
            barOrientation = o == "Vertical" ? 1 : 0;
            barAutomatic = o == "Automatic";
        }
    }
    if (request.HasAttribute("KVX:MatchProofColorBar"))
        (void)request.GetBoolAttribute("KVX:MatchProofColorBar");
    KElement fileSpec = request.GetElement("FileSpec");
    if (fileSpec.isNull() || !fileSpec.HasAttribute("URL"))
        return result;
    // For a PDF this URL goes back just as the ticket has it; the local path serves only to open
    // the file. An image replaces it below with the URL of the converted file.
    WString url = fileSpec.GetAttribute("URL");
    WString local;
    if (!resolveURI(url, WString(), local)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to resolve URI: " << url);
        return result;
    }
    const OSPath path(local.getWide());
    if (!path.isFile()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "The file '" << local << "' does not exist!");
        return result;
    }
    const std::wstring ext = path.getExtension();
    std::unique_ptr<KvPDFTool> pdf;
    if (ext == L".TIF" || ext == L".tif" || ext == L".TIFF" || ext == L".tiff" || ext == L".CT" ||
        ext == L".ct") {
        OSPath folder(OSPath(ticketPath.getWide()).getDirectory());
        // A ticket without a folder of its own: the converted label goes to a folder of its
        // own in the temporary folder, where no file of the name someone else left is read
        // or written over; the ticket names it, so it stays.
        OSKeptFolder own(L"fp-label-");
        if (folder.getPath().empty() || !folder.isDirectory())
            folder = own.get();
        if (folder.getPath().empty())
            return result;
        const OSPath target = conversionTarget(folder, path.getBaseName());
        if (target.getPath().empty())
            return result;
        // PlatformPath2URL rewrites its argument in place, so url first holds the plain path and
        // then the URL that is returned.
        url = WString(target.getPath());
        PlatformPath2URL(url);
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  (ext[1] == L'C' || ext[1] == L'c' ? "Creating PDF file from CT file: "
                                                    : "Creating PDF file from TIFF file: ")
                      << local << " to: " << target.getPath());
        // The constructor with two paths does the conversion, from the image to the target; the
        // one with a single path opens an existing PDF. Either way pdf stands for the PDF whose
        // boxes are read next.
        pdf = std::make_unique<KvPDFTool>(path.toString().c_str(), target.toString().c_str());
    } else {
        pdf = std::make_unique<KvPDFTool>(path.getPath());
    }
    double media[4] = {0, 0, 0, 0}, trim[4] = {0, 0, 0, 0};
    // The label as it is placed and seen: a trim box past its media is cut to it, or the
    // label's cell on the sheet would be larger than what it draws.
    pdf->getShownPageBox(0, "MediaBox", media);
    pdf->getShownPageBox(0, "TrimBox", trim);
    pdf.reset();
    std::copy(media, media + 4, labelMediaBox);
    std::copy(trim, trim + 4, labelTrimBox);
    // Both sides must be larger than zero, because the trim box gives the size of the mark. An
    // empty or reversed box ends in the error below.
    if (trim[2] > trim[0] && trim[3] > trim[1])
        return url;
    DBG_TRACE(DBG::LEVEL_ERROR, kName, "Invalid TrimBox size: " << local);
    return result;
}

// The label has no orientation and no page offset, so fixed values are passed for them. w, h and
// the two maxima go on by value, and the caller's variables stay unchanged although they are
// references here.
bool KvPDF_Base::addCPPLabel2Layout(const WString& labelURL, double& w, double& h,
                                    const LayoutModificationParams& params, double& maxSCBWidth,
                                    double& maxSCBHeight) {
    DBG_TRACE_SCOPE("KvPDF_Base::addCPPLabel2Layout");
    int orientation = 0;
    bool automatic = false;
    double zero = 0;
    return addLabelOrBar(ProofMark::CPPLabel, labelURL, w, h, orientation, automatic, params,
                         maxSCBWidth, maxSCBHeight, zero, zero);
}

// barOrientation is the one argument that can come back changed, when the automatic choice lays
// the bar along the foot.
bool KvPDF_Base::addColorBar2Layout(const WString& labelURL, double& w, double& h,
                                    int& barOrientation, bool& barAutomatic,
                                    const LayoutModificationParams& params, double& maxSCBWidth,
                                    double& maxSCBHeight, double& mbx, double& mby) {
    DBG_TRACE_SCOPE("KvPDF_Base::addColorBar2Layout");
    return addLabelOrBar(ProofMark::ColorBar, labelURL, w, h, barOrientation, barAutomatic, params,
                         maxSCBWidth, maxSCBHeight, mbx, mby);
}

// The order matters: the Ord is chosen from the marks already there, then room is made, then the
// mark is placed, and last the marks run list gets a page with the same Ord. Every path returns
// true, also when nothing was added.
bool KvPDF_Base::addLabelOrBar(ProofMark mark, const WString& labelURL, double w, double h,
                               int& orientation, bool automatic,
                               const LayoutModificationParams& params, double maxSCBWidth,
                               double maxSCBHeight, double mbx, double mby) {
    const bool label = mark == ProofMark::CPPLabel;
    const char* kName = label ? "KvPDF_Base::addCPPLabel2Layout" : "KvPDF_Base::addColorBar2Layout";
    if (!jdfDoc || layout.isNull())
        return true;
    const char* position = label ? "KVX:CPPLabelPosition" : "KVX:ColorBarPosition";
    const int ord = labelOrd(layout, position);
    // Stopping here keeps a second call from making room again for a mark that is already placed.
    if (ord < 0) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Layout already has a CPP Label! (unexpected...)");
        return true;
    }
    // w cancels out on both sides, so the test asks whether the largest contents box height
    // exceeds the largest width. If not, the orientation stays as passed in.
    if (!label && automatic && (maxSCBHeight - w) > (maxSCBWidth - w))
        orientation = 0;
    double dx, dy, e, f;
    if (label || orientation == 0) {
        // The Layout widens only if the mark is longer than the widest contents box. With w = 500
        // and a maximum of 420, dx is 80: a bar shifts the contents by 40 to keep them centred, a
        // label leaves all of it on the right. With h = 30 the height grows by 38.5.
        dx = w > maxSCBWidth ? w - maxSCBWidth : 0;
        dy = h + kGap;
        e = label ? 0 : dx * 0.5;
        f = h + kGap;
    } else {
        // For an upright bar the roles swap: the strip is added at the left, and the bar's length
        // is compared with the height.
        dx = h + kGap;
        dy = w > maxSCBHeight ? w - maxSCBHeight : 0;
        e = h + kGap;
        f = dy * 0.5;
    }
    double T[6] = {1, 0, 0, 1, e, f};
    shiftAndResizeSCB_Layout(T, T, dx, dy, params);

    // Placed after the shift, so the new mark is not yet in the Layout when its contents are
    // moved.
    placeLabelOrBar(layout, mark, orientation, ord, position, w, h, mbx, mby);
    marksRunList = marksRunListOf(*this);

    JDFResource R;
    // JDF names a resource link by the resource and "Link", a reference inside an element by
    // "Ref"; only links are followed here. If several have a target, the last one is used.
    for (const JDFResourceLink& l : marksRunList.GetLinks("*"))
        if (l.GetLocalName().endsWith("Link")) {
            JDFResource t = l.GetTarget();
            if (!t.isNull())
                R = t;
        }
    if (R.isNull())
        return true;
    const std::vector<WString> keys = R.GetPartIDKeys();
    if (!keys.empty() && keys[0] != "SignatureName" && keys[0] != "RunPage")
        return true;
    for (JDFResource p : labelRunPages(marksRunList, R, ord)) {
        JDFRunList page(p);
        page.SetPages(JDFIntegerRangeList(JDFIntegerRange(0, 0)));
        page.SetNPage(1);
        // This is the same number as the "Ord" of the MarkObject, and it is what ties the object
        // on the surface to this page of the marks list.
        page.SetIntAttribute("LogicalPage", ord);
        page.SetStatus("Available");
        // The page's own LayoutElement: an inherited one belongs to the other pages.
        KElement le = page.GetCreateElement("LayoutElement");
        KElement fs = le.GetCreateElement("FileSpec");
        fs.SetAttribute("URL", labelURL);
        fs.SetAttribute("MimeType", "application/pdf");
        // Written for the colour bar as well as for the label.
        kvxSetAttribute(le, "KVX:CPPLabel", "true");
    }
    return true;
}

// Adds to each surface's colorant order the process colours it lacks. Existing entries keep their
// places and new ones go to the end, so a second run finds nothing more to add.
bool KvPDF_Base::addProcessColors2ColorantControl() {
    DBG_TRACE_SCOPE("KvPDF_Base::addProcessColors2ColorantControl");
    if (!jdfDoc || layout.isNull() || colorantControl.isNull())
        return true;
    const WString model = colorantControl.GetInheritedAttribute("ProcessColorModel");
    if (model.empty())
        return true;
    // A colour model not listed leaves the names empty, and then no separation is added. For
    // "DeviceN" the names come from the colour space's own separations.
    std::vector<WString> names;
    if (model == "DeviceCMY")
        names = {"Cyan", "Magenta", "Yellow"};
    else if (model == "DeviceCMYK")
        names = {"Cyan", "Magenta", "Yellow", "Black"};
    else if (model == "DeviceGray")
        names = {"Black"};
    else if (model == "DeviceRGB")
        names = {"Red", "Green", "Blue"};
    else if (model == "DeviceN")
        if (KElement space = colorantControl.GetInheritedElement("DeviceNSpace"); !space.isNull())
            for (const KElement& separation : space.GetChildElements("SeparationSpec"))
                names.push_back(separation.GetAttribute("Name"));
    for (const SurfaceVisit& v : layoutSheets(layout)) {
        const WString signature = v.sheet.GetInheritedAttribute("SignatureName");
        const WString sheetName = v.sheet.GetInheritedAttribute("SheetName");
        for (const JDFSurface& s : v.surfaces) {
            const WString side = s.GetAttribute("Side");
            if (!s.HasAttribute("Side") || (side != "Front" && side != "Back"))
                continue;
            // The partition is looked up by signature, sheet and side together. One that does not
            // exist is not created; the surface is passed over.
            JDFResource part = colorantControl.GetResourceRoot().GetPartition(
                {{"SignatureName", signature}, {"SheetName", sheetName}, {"Side", side}});
            if (part.isNull())
                continue;
            KElement order = part.GetCreateElement("ColorantOrder");
            std::vector<WString> present;
            for (const KElement& separation : order.GetChildElements("SeparationSpec"))
                if (separation.HasAttribute("Name"))
                    present.push_back(separation.GetAttribute("Name"));
            // An order of "Cyan" and a spot colour under "DeviceCMYK" ends as "Cyan", the spot
            // colour, "Magenta", "Yellow", "Black".
            for (const WString& n : names)
                if (std::find(present.begin(), present.end(), n) == present.end())
                    order.AppendElement("SeparationSpec").SetAttribute("Name", n);
        }
    }
    return true;
}
