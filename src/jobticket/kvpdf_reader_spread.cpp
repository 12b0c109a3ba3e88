// Spread parameters: one- or two-sided printing and its turning axis from the job's Sides,
// the spread box from the job's medium, and the spread orientation.
#include <string>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/up_exception.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace {

// The spread type and axis of a Sides value; false for a value the engine cannot print.
// "OneSided" is the standard's name of one-sided work, "OneSidedFront" the older one.
bool spreadOfSides(const WString& sides, int32_t& type, int32_t& axis) {
    if (sides == "OneSidedFront" || sides == "OneSided") {
        type = 1;
        axis = 0;
    } else if (sides == "TwoSidedFlipX") {
        type = 2;
        axis = 1;
    } else if (sides == "TwoSidedFlipY") {
        type = 2;
        axis = 0;
    } else {
        return false;
    }
    return true;
}

// Sides of the layout the engine cannot print (the back alone, "Unknown") would be imposed as
// some other work: the job is refused with the value instead.
[[noreturn]] void refuseSides(const char* function, const WString& sides) {
    const std::string text = "Unsupported 'Sides' attribute found: " + sides.getUTF8();
    DBG_TRACE(DBG::LEVEL_WARNING, function, DBG::narrow(text));
    throw RIRI::UPException(RIRI::UPException::JDF_ERROR, text, function, __LINE__,
                            "RIRI::UPException::JDF_ERROR");
}

// "Media0": longer than five characters, and the text from the sixth on an integer equal to 0.
bool spreadIsFirstTray(const WString& name) {
    const std::u16string& s = name.str();
    if (s.size() <= 5)
        return false;
    const std::u16string tail = s.substr(5);
    if (tail.empty())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (!(tail[i] >= u'0' && tail[i] <= u'9') && !(i == 0 && (tail[i] == u'-' || tail[i] == u'+')))
            return false;
    return WString(tail).toLongLong() == 0;
}

} // namespace

void KvPDF_Reader::readSpreadSides(int32_t* type, int32_t* axis) {
    constexpr const char* kName = "KvPDF_Reader::getJT_SpreadType";
    int32_t t = 0, a = 0;
    const auto deliver = [&] {
        if (type)
            *type = t;
        if (axis)
            *axis = a;
    };
    if (!layoutPreparationParams.isNull() &&
        layoutPreparationParams.HasInheritedAttribute("Sides")) {
        const WString sides = layoutPreparationParams.GetInheritedAttribute("Sides");
        if (spreadOfSides(sides, t, a))
            deliver();
        else
            refuseSides(kName, sides);
    }
    // A stripping ticket says it by its work style; the engine refuses one it cannot print.
    if (layoutPreparationParams.isNull() && !strippingParams.isNull()) {
        const std::vector<JDFResource> leaves = strippingParams.GetLeaves(false);
        const KElement s = leaves.empty() ? KElement(strippingParams) : KElement(leaves.front());
        if (s.HasAttribute("WorkStyle")) {
            const WString style = s.GetAttribute("WorkStyle");
            if (style == "Simplex")
                t = 1, a = 0;
            else if (style == "WorkAndBack" || style == "Perfecting" || style == "WorkAndTurn")
                t = 2, a = 0;
            else if (style == "WorkAndTumble")
                t = 2, a = 1;
            if (style == "Simplex" || style == "WorkAndBack" || style == "Perfecting" ||
                style == "WorkAndTurn" || style == "WorkAndTumble")
                deliver();
        }
    }
    // The proofing extension's own text keeps the layout's sides when it is not known.
    const JDFResource proofing =
        jdfDoc ? KvJDF_GetResource(*jdfDoc, "ProofingParams", WString(), "Input") : JDFResource();
    if (!proofing.isNull() && proofing.HasAttribute("KVX:Sides")) {
        const WString sides = proofing.GetAttribute("KVX:Sides");
        if (spreadOfSides(sides, t, a))
            deliver();
        else
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "Unsupported 'Sides' attribute found: " << sides);
    }
}

int KvPDF_Reader::getJT_SpreadType(int32_t& type) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SpreadType");
    readSpreadSides(&type, nullptr);
    return 1;
}

int KvPDF_Reader::getJT_SpreadAxis(int32_t& axis) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SpreadAxis");
    readSpreadSides(nullptr, &axis);
    return 1;
}

int KvPDF_Reader::getJT_SpreadBox(double& x1, double& y1, double& x2, double& y2) {
    constexpr const char* kName = "KvPDF_Reader::getJT_SpreadBox";
    DBG_TRACE_SCOPE(kName);
    if (!mediaLinks || mediaLinks->empty())
        return 1;
    const auto setBox = [&](const KElement& medium, bool warn) {
        if (!medium.HasAttribute("Dimension")) {
            if (warn)
                DBG_TRACE(DBG::LEVEL_WARNING, kName, "Media has no Dimension");
            else
                DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Media has no Dimension");
            return;
        }
        const JDF::JDFXYPair size(medium.GetAttribute("Dimension"));
        KvJDF_CheckMediaDimension(medium, medium.GetAttribute("Dimension"), size.GetX(),
                                  size.GetY());
        x1 = 0;
        y1 = 0;
        x2 = size.GetX();
        y2 = size.GetY();
    };
    if (mediaLeaves && !mediaLeaves->empty()) {
        for (const KElement& leaf : *mediaLeaves) {
            if (JDFResource(leaf).GetStatus() != "Available")
                continue;
            if (leaf.HasAttribute("Brand")) {
                const std::vector<WString> tags = leaf.GetAttribute("RunTags").tokenize(" ");
                if (tags.empty() || tags[0] != "Media0")
                    continue;
            } else {
                DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Media has no Brand");
            }
            setBox(leaf, true);
        }
        return 1;
    }
    for (const KElement& medium : *mediaLinks) {
        const KElement location = medium.GetElement("Location");
        if (location.isNull()) {
            setBox(medium, false);
            continue;
        }
        if (location.HasAttribute("LocationName") &&
            spreadIsFirstTray(location.GetAttribute("LocationName")))
            setBox(medium, true);
    }
    return 1;
}

int KvPDF_Reader::getJT_SpreadOri(int32_t& orientation) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SpreadOri");
    orientation = 0;
    return 1;
}
