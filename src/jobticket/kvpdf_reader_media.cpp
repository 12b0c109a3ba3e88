// Media configuration in the job ticket: the media types an output device offers, by a
// partition of the job's medium ("Media0", "Media1", ...), by position in the media list or by
// the tray named in their Location, with their sizes and exposing windows.
#include <string>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace {

// A tray name such as "Media3": longer than five characters, the rest an integer equal to n.
bool mediaTrayIs(const KElement& medium, int n) {
    // A medium without a Location or LocationName names no tray, so it can only be found by its
    // position in the list.
    const KElement location = medium.GetElement("Location");
    if (location.isNull() || !location.HasAttribute("LocationName"))
        return false;
    const std::u16string name = location.GetAttribute("LocationName").str();
    // The first five characters are counted, not compared. "Media" alone leaves nothing to parse
    // and is refused.
    if (name.size() <= 5)
        return false;
    // The rest is parsed as a floating-point number, so "Media3" gives 3 and matches n = 3. A text
    // such as "Media3.0" would also compare equal to 3, which is why a point after the prefix is
    // refused separately.
    double v = 0;
    return WString::parseNumber(std::u16string_view(name).substr(5), v) && v == double(n) &&
           name.find(u'.', 5) == std::u16string::npos;
}

// Working copy of the output values of getJT_MConfigMediaSize_At. It starts from what the caller
// passed in, so an attribute the ticket lacks leaves the caller's value standing.
struct ReaderMediaSize {
    double width, height, windowWidth, windowHeight, offsetX, offsetY;
    WString windowName, windowSizeName;
    bool centre;
    int roll;
};

void mediaRollCheck(const KElement& medium, ReaderMediaSize& s) {
    if (medium.HasAttribute("MediaUnit") && medium.GetAttribute("MediaUnit") == "Roll") {
        DBG_TRACE(DBG::LEVEL_INFO, "KvPDF_Reader::getJT_MConfigMediaSize_At",
                  "Media is 'Roll material'");
        // Roll is only ever raised to 1 here. For other media units the caller's value stays, so a
        // caller that wants a clear answer has to pass 0.
        s.roll = 1;
    }
}

// Attributes of a partition are read with inheritance, of a resource as they stand.
bool mediaHas(const JDFResource& medium, const char* name) {
    return medium.HasInheritedAttribute(name);
}

WString mediaGet(const JDFResource& medium, const char* name) {
    return medium.GetInheritedAttribute(name);
}

// Dimension and the window attributes; the exposing window only in the list forms.
void mediaReadSize(const JDFResource& medium, ReaderMediaSize& s, bool exposingWindow) {
    // Later attributes override earlier ones, so the order matters. Dimension "1000 700" sets both
    // the medium and its window. KVX:ExpWinSize "900 600" then changes the window alone, giving
    // 1000 x 700 with a 900 x 600 window. In the list forms, KVX:ExposingWindow "1100 800" finally
    // replaces all four numbers.
    const JDF::JDFXYPair dimension(mediaGet(medium, "Dimension"));
    s.width = s.windowWidth = dimension.GetX();
    s.height = s.windowHeight = dimension.GetY();
    if (mediaHas(medium, "KVX:ExpWinDescriptiveName"))
        s.windowName = mediaGet(medium, "KVX:ExpWinDescriptiveName");
    if (mediaHas(medium, "KVX:ExpWinSizeName"))
        s.windowSizeName = mediaGet(medium, "KVX:ExpWinSizeName");
    if (mediaHas(medium, "KVX:ExpWinSize")) {
        const JDF::JDFXYPair window(mediaGet(medium, "KVX:ExpWinSize"));
        s.windowWidth = window.GetX();
        s.windowHeight = window.GetY();
    }
    if (mediaHas(medium, "KVX:ExpWinOffset")) {
        const JDF::JDFXYPair offset(mediaGet(medium, "KVX:ExpWinOffset"));
        s.offsetX = offset.GetX();
        s.offsetY = offset.GetY();
    }
    if (exposingWindow && mediaHas(medium, "KVX:ExposingWindow")) {
        const JDF::JDFXYPair window(mediaGet(medium, "KVX:ExposingWindow"));
        s.width = s.windowWidth = window.GetX();
        s.height = s.windowHeight = window.GetY();
    }
    if (mediaHas(medium, "KVX:CenterMediaInExposingWindow")) {
        const WString centre = mediaGet(medium, "KVX:CenterMediaInExposingWindow");
        // Only the exact words "true" and "false" are accepted. The sizes are already in s when
        // this throws, so getJT_MConfigMediaSize_At still hands them to its caller before passing
        // the exception on.
        if (centre != "true" && centre != "false")
            throw JDF::IllegalArgumentException(WString("not a boolean: ") + centre);
        s.centre = centre == "true";
    }
}

} // namespace

// Looks up the partition whose RunTags is "Media" plus n, so n = 0 asks for "Media0". The lookup
// follows the PartUsage of the medium itself. The result can be null, and callers test for that
// before reading from it.
JDFResource KvPDF_Reader::mediaPartition(int n) const {
    JDF::JDFAttributeMap map;
    map.put("RunTags", WString("Media" + std::to_string(n)));
    return media.GetPartition(map, media.GetPartUsage());
}

int KvPDF_Reader::getJT_MConfigNumMediaTypes(int& count) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_MConfigNumMediaTypes");
    if (!mediaLinks || mediaLinks->empty())
        return 0;
    // adoptMedia empties the leaves as soon as another medium joins the list. A job with several
    // media is therefore counted by list entries, and the partition count below applies to a
    // single partitioned medium. There three leaves give a count of 4. Where 0 is returned, count
    // is left as it was.
    if (!mediaLeaves || mediaLeaves->empty())
        count = static_cast<int>(mediaLinks->size());
    else if (media.HasAttribute("RunTags") || media.HasAttribute("SheetIndex"))
        count = static_cast<int>(mediaLeaves->size()) + 1;
    else
        return 0;
    return count;
}

WString KvPDF_Reader::getJT_MConfigMediaTypeResName_At(int n) {
    constexpr const char* kName = "KvPDF_Reader::getJT_MConfigMediaTypeResName_At";
    DBG_TRACE_SCOPE(kName);
    WString name;
    if (!mediaLinks || mediaLinks->empty())
        return name;
    // With leaves present n names a partition and the list is not consulted. Brand is read with
    // inheritance, so a partition without its own takes the one above it.
    if (mediaLeaves && !mediaLeaves->empty()) {
        const JDFResource partition = mediaPartition(n);
        if (!partition.isNull() && partition.HasInheritedAttribute("Brand"))
            name = partition.GetInheritedAttribute("Brand");
        return name;
    }
    int i = 0;
    for (const KElement& medium : *mediaLinks) {
        // A medium with a Location is matched by tray name alone, never by position, yet it still
        // uses up a position. The loop does not stop at a match, so the last one wins: for n = 1,
        // a second entry without Location is taken first and then replaced by a later one located
        // in "Media1" that has a Brand.
        if (!medium.GetElement("Location").isNull()) {
            if (mediaTrayIs(medium, n) && medium.HasAttribute("Brand"))
                name = medium.GetAttribute("Brand");
        } else if (i == n) {
            if (medium.HasAttribute("Brand"))
                name = medium.GetAttribute("Brand");
            else
                DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Media has no Brand");
        }
        ++i;
    }
    return name;
}

bool KvPDF_Reader::getJT_MConfigMediaSize_At(int n, double& width, double& height,
                                             double& windowWidth, double& windowHeight,
                                             double& offsetX, double& offsetY,
                                             WString& windowName, WString& windowSizeName,
                                             bool& centre, int& roll) {
    constexpr const char* kName = "KvPDF_Reader::getJT_MConfigMediaSize_At";
    DBG_TRACE_SCOPE(kName);
    ReaderMediaSize s{width, height, windowWidth, windowHeight, offsetX, offsetY,
                windowName, windowSizeName, centre, roll};
    // The values read so far stay written when a malformed attribute throws.
    const auto deliver = [&](bool sizes) {
        // These values are handed over in both modes. The four sizes follow only when sizes is
        // true, so a medium without a Dimension leaves the caller's sizes alone but can still
        // report roll material.
        offsetX = s.offsetX;
        offsetY = s.offsetY;
        windowName = s.windowName;
        windowSizeName = s.windowSizeName;
        centre = s.centre;
        roll = s.roll;
        if (!sizes)
            return;
        width = s.width;
        height = s.height;
        windowWidth = s.windowWidth;
        windowHeight = s.windowHeight;
    };
    try {
        if (mediaLinks && !mediaLinks->empty()) {
            if (mediaLeaves && !mediaLeaves->empty()) {
                const JDFResource partition = mediaPartition(n);
                if (!partition.isNull())
                    mediaRollCheck(partition, s);
                if (!partition.isNull() && partition.HasInheritedAttribute("Dimension")) {
                    mediaReadSize(partition, s, false);
                } else {
                    DBG_TRACE(DBG::LEVEL_WARNING, kName,
                              "Media patition " << n
                                                << " has no Dimension! Trying to read from "
                                                   "Media Resource...");
                    // This is the one case that returns false: neither the partition nor the
                    // medium as a whole has a Dimension.
                    if (!media.HasAttribute("Dimension")) {
                        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Media Resource has no Dimension!");
                        deliver(false);
                        return false;
                    }
                    const JDF::JDFXYPair dimension(media.GetAttribute("Dimension"));
                    s.width = s.windowWidth = dimension.GetX();
                    s.height = s.windowHeight = dimension.GetY();
                    mediaRollCheck(media, s);
                    mediaReadSize(media, s, false);
                }
            } else {
                int i = 0;
                for (const KElement& element : *mediaLinks) {
                    const JDFResource medium(element);
                    if (i == n) {
                        // The unit is checked before the sizes are parsed, so roll is already set
                        // if a malformed value throws and the catch block delivers.
                        mediaRollCheck(medium, s);
                        if (medium.HasAttribute("Dimension"))
                            mediaReadSize(medium, s, true);
                        else
                            DBG_TRACE(DBG::LEVEL_WARNING, kName, "Media has no Dimension");
                    }
                    // Position and tray name are both tried, and a later match overwrites what an
                    // earlier one read.
                    if (mediaTrayIs(medium, n) && medium.HasAttribute("Dimension"))
                        mediaReadSize(medium, s, true);
                    ++i;
                }
            }
        }
    } catch (...) {
        // This path skips the replacement of zero sizes below, so the caller may see a plain 0
        // here.
        deliver(true);
        throw;
    }
    // A zero dimension means endless material. Dimension "0 700" yields width 28352, height 700
    // and roll 1, while the window width stays 0 unless a window attribute set it. The test also
    // applies when no medium was read and the caller passed in 0.
    if (s.width == 0) {
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Dimension X = 0 -> Set Media to 'Roll material'");
        s.width = 28352;
        s.roll = 1;
    }
    if (s.height == 0) {
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Dimension Y = 0 -> Set Media to 'Roll material'");
        s.height = 28352;
        s.roll = 1;
    }
    deliver(true);
    return true;
}

WString KvPDF_Reader::getJT_MConfigMediaTypeResID_At(int) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_MConfigMediaTypeResID_At");
    return WString();
}

WString KvPDF_Reader::getJT_MConfigMediaTypeResPath_At(int) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_MConfigMediaTypeResPath_At");
    return WString();
}

int KvPDF_Reader::getJT_MConfigMediaImArea_At(int, double&, double&, double&, double&) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_MConfigMediaImArea_At");
    return 1;
}
