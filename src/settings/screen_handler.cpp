// The screening sets of a document: stored set files, the screenings found in the document, and
// their application to page ranges.
#include "settings/screen_handler.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "base/key_set_check.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/screening_params.h"
#include "settings/xml_screenings.h"

namespace {

// At most this much of a halftone's screening description is read.
constexpr size_t kScreenDescriptionRead = 256;

// Comparing from position 0 cannot raise, and a text shorter than the prefix simply compares
// unequal: "Doc" does not start with "Document-".
bool screenStartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The alias may be null, meaning the ink is screened under its own name. With an alias the ink
// uses the screen of the colour the alias names.
std::unique_ptr<SColor> screenInk(const char* name, const char* alias, double angle) {
    auto ink = std::make_unique<SColor>(name, 0, 0, nullptr, -1.0);
    ink->setAlias(alias);
    ScreeningParams::setInkAngle(*ink, angle);
    return ink;
}

// The catalogue's angle entry for the colour, or null.
XMLAngle* screenAngleFor(XMLAngles* angles, const char* colour) {
    // Null is accepted for both arguments, so registerHalftone can ask without a catalogue, or for
    // a system the catalogue does not list, and then keeps the angle read from the halftone.
    if (!angles || !colour)
        return nullptr;
    return static_cast<XMLAngle*>(angles->findListItem(colour));
}

} // namespace

// The order matters: load() at the end builds file paths from the folder with its closing slash
// and merges documentInks_ into the loaded sets, so both must be complete by then.
ScreenHandler::ScreenHandler(PDFTool* tool, const char* setFolder, XMLScreenings* catalogue,
                             DPartNode* record)
    : tool_(tool), record_(record), documentInks_(std::make_unique<SColTable>(20)),
      setFolder_(setFolder ? setFolder : "") {
    if (!setFolder_.empty() && setFolder_.back() != '/')
        setFolder_ += '/';
    int first = 0;
    int last = -1;
    considered(first, last);
    if (tool_ && last >= first) {
        tool_->fillColorTable(documentInks_.get(), first, last, InkOutput::Own);
        documentInks_->sort();
        // The document's inks start as Ignore. When mergeDocumentInks copies them into a set they
        // add no screen of their own there, and writeEntry leaves out inks with this output.
        for (int i = 0; i < documentInks_->getCount(); ++i)
            documentInks_->at(i)->setOutput(kOutputIgnore);
    }
    load(catalogue);
}

ScreenHandler::~ScreenHandler() = default;

// Answers an inclusive, zero-based page range; last < first means no pages, as without a tool. The
// record's range is clamped to the document: with 10 pages, a record range of 3 to 20 becomes 3 to
// 9. A record without a first record falls back to all pages.
void ScreenHandler::considered(int& first, int& last) const {
    first = 0;
    last = tool_ ? tool_->numPages() - 1 : -1;
    if (!record_)
        return;
    if (DPartNode* r = record_->getRecord(0)) {
        int32_t a = 0;
        int32_t b = -1;
        r->getRecordRange(&a, &b);
        first = std::max(a, 0);
        last = std::min(b, last);
    }
}

void ScreenHandler::load(XMLScreenings* catalogue) {
    // names_, params_ and inks_ are parallel: one index addresses the same entry in all three, so
    // whatever adds or removes an entry must change them together.
    names_.clear();
    params_.clear();
    inks_.clear();
    refused_.clear();
    std::vector<std::string> files;
    // The error code overloads keep the file system from throwing; a missing or unreadable folder
    // just yields no set files, and the document is still scanned.
    std::error_code ec;
    if (!setFolder_.empty())
        for (std::filesystem::directory_iterator it(setFolder_, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back(it->path().filename().string());
    // Names that differ only in case are ordered by their bytes, so "Abc" comes before "abc" and
    // the result does not depend on the order in which the folder lists them.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    names_.reserve(files.size() + 5);
    for (const std::string& file : files) {
        // Files named "Document-..." are passed over as well, because that prefix marks entries
        // that dropDocumentEntries discards without touching the folder.
        if (!isValidSetName(file.c_str()))
            continue;
        // loadEntry fills an existing slot, so an empty entry is appended first. On failure it is
        // still the last one, and popping all three vectors removes exactly that entry.
        const int index = appendEntry(file, nullptr, nullptr);
        if (!loadEntry((setFolder_ + file).c_str(), index)) {
            names_.pop_back();
            params_.pop_back();
            inks_.pop_back();
        }
    }
    // FM sets keep just the inks of their file; the others also take on the document's inks. This
    // has to precede scanDocument, whose findHalftoneEntry compares halftones with these tables.
    // Failed entries are already gone, so neither pointer is null here.
    for (int i = 0; i < count(); ++i)
        if (!params_[static_cast<size_t>(i)]->isFM())
            mergeDocumentInks(*inks_[static_cast<size_t>(i)]);
    scanDocument(UnknownHalftones::Registered, catalogue);
}

// The slot is emptied before anything is read, so a failure leaves both pointers null and the
// caller must drop the entry or cope with nulls. Both objects are built before either is stored,
// so an entry is not left half filled.
bool ScreenHandler::loadEntry(const char* path, int index) {
    if (index < 0 || index >= count())
        return false;
    auto& params = params_[static_cast<size_t>(index)];
    auto& inks = inks_[static_cast<size_t>(index)];
    params.reset();
    inks.reset();
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    if (!path || cfg->Read(path) != 0)
        return false;
    // The set is the user's file: a value that does not fit its key refuses it whole.
    std::vector<KeyRule> rules = ScreeningParams::configRules();
    // The ink rules are derived from the contents of the configuration, so they can be asked for
    // only after Read has succeeded.
    std::vector<KeyRule> inkRules = SColTable::configRules(*cfg);
    rules.insert(rules.end(), inkRules.begin(), inkRules.end());
    std::string fault;
    // Only a failure of these two checks is recorded in refused_. A file that cannot be read at
    // all, or that one of the constructors below turns down, fails without an entry there.
    if (!KeySetCheck::read(path, *cfg, {}, &fault) || !KeySetCheck::check(*cfg, rules, &fault)) {
        refused_.emplace_back(std::filesystem::path(path).filename().string(), fault);
        return false;
    }
    bool ok = false;
    auto p = std::make_unique<ScreeningParams>(*cfg, &ok);
    if (!ok)
        return false;
    auto t = std::make_unique<SColTable>(*cfg, &ok);
    if (!ok)
        return false;
    params = std::move(p);
    inks = std::move(t);
    return true;
}

// Null parameters or inks are allowed, as load() uses them for a slot still to be filled;
// functions that walk the entries therefore test for null. The answer is the new entry's index,
// valid until an entry before it is removed.
int ScreenHandler::appendEntry(std::string name, std::unique_ptr<ScreeningParams> params,
                               std::unique_ptr<SColTable> inks) {
    if (names_.size() == names_.capacity()) {
        names_.reserve(names_.size() + 10);
        params_.reserve(names_.size() + 10);
        inks_.reserve(names_.size() + 10);
    }
    names_.push_back(std::move(name));
    params_.push_back(std::move(params));
    inks_.push_back(std::move(inks));
    return count() - 1;
}

// The comparison is exact, including case, and the first match wins. Null is taken as the empty
// name and so finds the first unnamed entry, such as one made by newEntry.
int ScreenHandler::findName(const char* name) const {
    const std::string wanted = name ? name : "";
    for (int i = 0; i < count(); ++i)
        if (names_[static_cast<size_t>(i)] == wanted)
            return i;
    return -1;
}

int ScreenHandler::findEntry(const ScreeningParams& params, const SColTable& inks) const {
    for (int i = 0; i < count(); ++i) {
        const ScreeningParams* p = params_[static_cast<size_t>(i)].get();
        const SColTable* t = inks_[static_cast<size_t>(i)].get();
        if (p && t && *p == params && t->sameScreening(inks))
            return i;
    }
    return -1;
}

// Three outcomes have to be told apart: -1 for a halftone without screen information or one that
// raises while being asked, a valid index for a match, and count() for one of the program's own
// that no entry made. Compare with count() before appending, since appending changes it.
int ScreenHandler::findHalftoneEntry(PDFHalftone& halftone) const {
    // The result leaves the DURING block through a local variable, because a plain return from
    // inside would skip the removal of the exception handler.
    bool own = false;
    DURING
    own = halftone.hasScreenInfo();
    HANDLER
    own = false;
    END_HANDLER
    if (!own)
        return -1;
    // The first match wins, so a stored set, loaded before the document was scanned, takes
    // precedence over a "Document-n" entry. An entry whose comparison raises counts as no match
    // and the search goes on.
    for (int i = 0; i < count(); ++i) {
        const ScreeningParams* p = params_[static_cast<size_t>(i)].get();
        bool match = false;
        DURING
        match = p && p->matchesHalftone(halftone, inks_[static_cast<size_t>(i)].get());
        HANDLER
        match = false;
        END_HANDLER
        if (match)
            return i;
    }
    return count();
}

// Unnamed and "Document-" entries are not sets and answer false. The rest are tested through
// findHalftoneEntry, which reports the first match: if entries 2 and 4 are equal, a halftone made
// by either is credited to 2, and 4 counts as unused.
bool ScreenHandler::isUnusedSet(int index) const {
    if (index < 0 || index >= count())
        return false;
    const std::string& n = names_[static_cast<size_t>(index)];
    if (n.empty() || isDocumentName(n))
        return false;
    if (!halftones_ || halftones_->count() == 0)
        return true;
    for (int i = 0; i < halftones_->count(); ++i) {
        PDFHalftone ht(ASAtomNull, halftones_->at(i)->object());
        if (findHalftoneEntry(ht) == index)
            return false;
    }
    return true;
}

bool ScreenHandler::anyHalftone(ScreenInfo info) const {
    if (!halftones_)
        return false;
    for (int i = 0; i < halftones_->count(); ++i) {
        PDFHalftone ht(ASAtomNull, halftones_->at(i)->object());
        // Without the separate read flag, a halftone that raises would keep has == false and be
        // taken for one that lacks the information.
        bool read = false, has = false;
        DURING
        has = ht.hasScreenInfo();
        read = true;
        HANDLER
        END_HANDLER
        if (read && has == (info == ScreenInfo::Carried))
            return true;
    }
    return false;
}

bool ScreenHandler::hasOwnHalftones() const {
    return anyHalftone(ScreenInfo::Carried);
}

bool ScreenHandler::hasForeignHalftones() const {
    return anyHalftone(ScreenInfo::Lacked);
}

// Looks for an ink that borrows another colour's screen: an output other than Ignore together with
// an alias, as distributeInks sets them. "Orange" with alias "Cyan" and separate output answers
// true.
bool ScreenHandler::hasScreenedSpotInks(int index) const {
    if (index < 0 || index >= count() || !inks_[static_cast<size_t>(index)])
        return false;
    const SColTable& t = *inks_[static_cast<size_t>(index)];
    for (int i = 0; i < t.getCount(); ++i) {
        const SColor* ink = t.at(i);
        // The "Default" entry carries an alias too, naming the colour whose angle is the default,
        // so it would otherwise make nearly any set from the catalogue answer true.
        if (ink->getName() && std::strcmp(ink->getName(), "Default") == 0)
            continue;
        if (ink->getOutput() != kOutputIgnore && ink->getAlias())
            return true;
    }
    return false;
}

int ScreenHandler::addEntry(const ScreeningParams& params, const SColTable& inks,
                            const char* name) {
    // Default screening overrides the name given by the caller.
    std::string base = params.isDefault(inks)   ? std::string(kDefaultName)
                       : (name && *name)         ? std::string(name)
                                                 : std::string("Document");
    std::string candidate = base;
    // The number is put after the base name, not after the last candidate: with "Flyer" and
    // "Flyer-1" taken, the result is "Flyer-2" and not "Flyer-1-2".
    for (int n = 1; findName(candidate.c_str()) >= 0; ++n)
        candidate = base + "-" + std::to_string(n);
    return appendEntry(candidate, std::make_unique<ScreeningParams>(params),
                       std::make_unique<SColTable>(inks));
}

// Builds parameters and inks from the default dot shape, ruling and angle of one catalogue
// screening. The angles come last, so when they are missing the answer is false although params
// has already been set; callers must discard it then.
bool ScreenHandler::fromCatalogue(XMLScreening* screening, ScreeningParams& params,
                                  SColTable& inks) const {
    if (!screening || !screening->dotshapes() || !screening->rulings())
        return false;
    const int shape = screening->dotshapes()->defaultIndex();
    const int ruling = screening->rulings()->defaultIndex();
    if (shape < 0 || ruling < 0)
        return false;
    std::string system, spot;
    screening->getKey(system);
    screening->dotshapes()->item(shape)->getKey(spot);
    XMLRuling* r = screening->rulings()->item(ruling);
    if (screening->isFM()) {
        // The four numbers are lines per cm, lines per inch, spot size and minimum dot, in the
        // order registerHalftone also uses. FM has a spot size and no frequency, AM the reverse,
        // and the values that do not apply are 0.
        params.set(ScreeningParams::Modulation::FM, system.c_str(), spot.c_str(), 0, 0,
                   r->getInt("Mm"), 0);
    } else {
        // The minimum dot stays 0 when the screening lists none, marks them as optional or has no
        // default among them.
        int minDot = 0;
        XMLMinDots* dots = screening->minDots();
        if (dots && !dots->isOptional() && dots->defaultIndex() >= 0)
            minDot = dots->item(dots->defaultIndex())->getInt("Mm");
        params.set(ScreeningParams::Modulation::AM, system.c_str(), spot.c_str(), r->getInt("lpcm"),
                   r->getInt("lpi"), 0, minDot);
    }
    return anglesFromCatalogue(screening, inks);
}

// A usable index gives deep copies, so editing the new entry leaves the source alone. Any other
// index, such as -1, or an entry with a null part, falls through to the catalogue.
int ScreenHandler::newEntry(XMLScreenings* catalogue, int index) {
    if (index >= 0 && index < count() && params_[static_cast<size_t>(index)] &&
        inks_[static_cast<size_t>(index)])
        return appendEntry(std::string(),
                           std::make_unique<ScreeningParams>(*params_[static_cast<size_t>(index)]),
                           std::make_unique<SColTable>(*inks_[static_cast<size_t>(index)]));
    if (!catalogue || catalogue->firstIndex() < 0)
        return -1;
    XMLScreening* screening = catalogue->screening(0);
    auto params = std::make_unique<ScreeningParams>();
    // Room for the worst case: each catalogue colour, each document ink and one "Default" entry,
    // so 4 angles and 6 document inks give 11. Fewer are used when a document ink shares its name
    // with a catalogue colour.
    const int room = (screening->angles() ? screening->angles()->count() : 0) +
                     documentInks_->getCount() + 1;
    auto inks = std::make_unique<SColTable>(room);
    if (!fromCatalogue(screening, *params, *inks))
        return -1;
    return appendEntry(std::string(), std::move(params), std::move(inks));
}

// Fills the caller's objects and creates no entry. The system is the catalogue key, the same text
// fromCatalogue stores in the parameters.
bool ScreenHandler::paramsFromCatalogue(XMLScreenings* catalogue, const char* system,
                                        ScreeningParams& params, SColTable& inks) const {
    if (!catalogue || !system)
        return false;
    XMLScreening* screening = catalogue->findListItem(system);
    if (!screening || !screening->dotshapes() || !screening->rulings() ||
        screening->dotshapes()->defaultIndex() < 0 || screening->rulings()->defaultIndex() < 0)
        return false;
    return fromCatalogue(screening, params, inks);
}

bool ScreenHandler::anglesFromCatalogue(XMLScreening* screening, SColTable& inks) const {
    XMLAngles* angles = screening ? screening->angles() : nullptr;
    const int def = angles ? angles->defaultIndex() : -1;
    // Tested before the table is cleared, so a screening without a default angle leaves the
    // caller's inks as they were.
    if (def < 0)
        return false;
    inks.clear();
    std::string colour;
    XMLAngle* d = angles->item(def);
    d->getKey(colour);
    // "Default" has to be the first ink, because distributeInks takes entry 0 as the default. Its
    // alias is the colour the angle comes from, and that colour follows again under its own name:
    // with Cyan, Magenta, Yellow, Black and Magenta as default, the table is Default (alias
    // Magenta), Cyan, Magenta, Yellow, Black.
    inks.add(screenInk("Default", colour.c_str(), d->getDouble("Angle")));
    for (int i = 0; i < angles->count(); ++i) {
        XMLAngle* a = angles->item(i);
        a->getKey(colour);
        inks.add(screenInk(colour.c_str(), nullptr, a->getDouble("Angle")));
    }
    if (!screening->isFM())
        mergeDocumentInks(inks);
    return true;
}

// First collects the screens available, then deals them out to the inks that are set to Ignore or
// already have an alias. Collecting is finished before any ink changes, so new assignments cannot
// add to the list. Expects the default entry at index 0.
void ScreenHandler::distributeInks(SColTable& inks) {
    if (inks.getCount() == 0)
        return;
    const SColor* def = inks.at(0);
    std::vector<std::string> screens;
    const char* first = def->getAlias() ? def->getAlias() : def->getName();
    screens.push_back(first ? first : "");
    // The default's colour is at position 0 and Black next, if present; Black and the default's
    // colour are skipped in the loop below so that neither is listed twice.
    if (screens[0] != "Black" && inks.contains("Black"))
        screens.push_back("Black");
    for (int i = 1; i < inks.getCount(); ++i) {
        const SColor* ink = inks.at(i);
        const std::string name = ink->getName() ? ink->getName() : "";
        if (ink->getOutput() != kOutputIgnore && !ink->getAlias() && name != screens[0] &&
            name != "Black")
            screens.push_back(name);
    }
    // Position 0 is the default screen, which needs no alias, so such an ink is set to Ignore.
    // With the screens Cyan (default), Black, Magenta and Yellow, five spot inks in turn get the
    // default, Black, Magenta, Yellow and the default again. The list has at least one element, so
    // the remainder is defined.
    size_t position = 0;
    for (int i = 1; i < inks.getCount(); ++i) {
        SColor* ink = inks.at(i);
        if (ink->getOutput() != kOutputIgnore && !ink->getAlias())
            continue;
        if (position == 0) {
            ink->setOutput(kOutputIgnore);
        } else {
            ink->setOutput(kOutputSeparate);
            ink->setAlias(screens[position].c_str());
        }
        position = (position + 1) % screens.size();
    }
}

// Ownership passes in every case: with an invalid index both objects are deleted, so the caller
// must not touch them afterwards. Never pass a pointer the entry already holds, since reset would
// delete it, and pointers fetched earlier through params() or inks() dangle once replaced.
void ScreenHandler::replaceEntry(int index, ScreeningParams* params, SColTable* inks) {
    if (index < 0 || index >= count()) {
        delete params;
        delete inks;
        return;
    }
    if (params)
        params_[static_cast<size_t>(index)].reset(params);
    if (inks)
        inks_[static_cast<size_t>(index)].reset(inks);
}

// The prefix alone decides: "Document-7" and "Document-final" are both document names, "Document"
// is not.
bool ScreenHandler::isDocumentName(const std::string& name) {
    return screenStartsWith(name, kDocumentPrefix);
}

// Names are appended directly to setFolder_ for writing and deleting, so separators and the two
// directory names are refused to keep the path inside that folder.
bool ScreenHandler::isValidSetName(const char* name) {
    if (!name || !*name)
        return false;
    const std::string n = name;
    return n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\\') == std::string::npos && !isDocumentName(n);
}

bool ScreenHandler::saveEntry(int index, const char* name) {
    if (index < 0 || index >= count() || setFolder_.empty())
        return false;
    // Without a new name the entry's own is used. An unnamed or "Document-" entry therefore has to
    // be given a name, or the check below refuses it.
    std::string target = (name && *name) ? std::string(name) : names_[static_cast<size_t>(index)];
    if (!isValidSetName(target.c_str()))
        return false;
    // The new file is written before the old one is removed, so a failed write leaves the old file
    // and the entry's name unchanged.
    if (!writeEntry((setFolder_ + target).c_str(), index))
        return false;
    std::string& current = names_[static_cast<size_t>(index)];
    if (target != current) {
        // An entry that was unnamed or found in the document has no file under its old name. For a
        // stored set, failing to delete the old file is ignored and the save still counts as done.
        if (isValidSetName(current.c_str())) {
            std::error_code ec;
            std::filesystem::remove(setFolder_ + current, ec);
        }
        current = target;
    }
    return true;
}

bool ScreenHandler::writeEntry(const char* path, int index) const {
    if (!path || index < 0 || index >= count())
        return false;
    const ScreeningParams* params = params_[static_cast<size_t>(index)].get();
    const SColTable* inks = inks_[static_cast<size_t>(index)].get();
    if (!params || !inks)
        return false;
    // Ignored inks, among them document inks merged in without a setting, are not written, so the
    // file does not collect the inks of whichever document was open. They are left out of a copy;
    // the entry's own table keeps them.
    SColTable kept(inks->getCount());
    for (int i = 0; i < inks->getCount(); ++i)
        if (inks->at(i)->getOutput() != kOutputIgnore)
            kept.add(inks->at(i), SColTable::InkEntry::Copied);
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // The file is written last and only when both parts went into the configuration.
    return params->write(*cfg) && kept.writeConfig(*cfg) && cfg->Write(path) == 0;
}

bool ScreenHandler::removeEntry(int index) {
    if (index < 0 || index >= count())
        return false;
    const std::string& n = names_[static_cast<size_t>(index)];
    if (!n.empty() && !isDocumentName(n)) {
        // A name that is no plain file name of the folder never names a file to delete.
        if (!isValidSetName(n.c_str()) || setFolder_.empty())
            return false;
        std::error_code ec;
        const std::string path = setFolder_ + n;
        // The status is that of the entry itself, not of a link's target, so a link pointing
        // nowhere is still deleted. A file that is already gone does not stop the entry from being
        // removed.
        const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
        if (std::filesystem::exists(st) && !std::filesystem::remove(path, ec))
            return false;
    }
    // The path was built before this, because n refers into names_ and is invalid after the erase.
    // Later entries move down by one, so indices held elsewhere must be adjusted.
    names_.erase(names_.begin() + index);
    params_.erase(params_.begin() + index);
    inks_.erase(inks_.begin() + index);
    return true;
}

// An ink known by name takes over the document ink's values; others, including unnamed ones, are
// added as copies, so documentInks_ keeps its own objects. Inks found only in the set stay
// untouched.
void ScreenHandler::mergeDocumentInks(SColTable& inks) const {
    for (int i = 0; i < documentInks_->getCount(); ++i) {
        const SColor* ink = documentInks_->at(i);
        if (SColor* own = ink->getName() ? inks.find(ink->getName()) : nullptr)
            own->copyValues(*ink);
        else
            inks.add(const_cast<SColor*>(ink), SColTable::InkEntry::Copied);
    }
}

void ScreenHandler::scanDocument(UnknownHalftones unknown, XMLScreenings* catalogue) {
    const bool registration = unknown == UnknownHalftones::Registered;
    // The set is emptied in place rather than replaced, so a pointer obtained from halftones()
    // survives a rescan, though its contents do not.
    if (halftones_)
        halftones_->clear();
    else
        halftones_ = std::make_unique<PDFObjSet>(ASAtomFromString("Halftone"), 10);
    if (!tool_)
        return;
    int first = 0;
    int last = -1;
    considered(first, last);
    // The blocks are nested so that the page is released even if reading it raises; the outer one
    // handles a page that cannot be acquired. Either way that page is passed over and the scan
    // continues.
    for (int p = first; p <= last; ++p) {
        PDFExtGSObjSet states(20);
        DURING
        PDPage page = PDDocAcquirePage(tool_->getPDDoc(), p);
        DURING
        states.readPage(page, {});
        collectHalftones(states, *halftones_, HalftoneComponents::Skipped);
        HANDLER
        END_HANDLER
        PDPageRelease(page);
        HANDLER
        END_HANDLER
    }
    if (!registration)
        return;
    // The number is the halftone's position in the set, not a running count of new entries: if the
    // first and third of three halftones are unknown, they become "Document-1" and "Document-3".
    for (int i = 0; i < halftones_->count(); ++i) {
        PDFHalftone ht(ASAtomNull, halftones_->at(i)->object());
        registerHalftone(ht, i + 1, catalogue);
    }
}

int ScreenHandler::registerHalftone(PDFHalftone& halftone, int number, XMLScreenings* catalogue) {
    // Only count() means the program's own and unknown. A foreign halftone's -1 and the index of a
    // matching entry are handed straight back without a new entry.
    const int found = findHalftoneEntry(halftone);
    if (found != count())
        return found;
    // The buffers start out empty, so if the halftone raises while its description is read, the
    // parsing below works on an empty text instead of undefined bytes.
    char text[kScreenDescriptionRead] = "";
    char value[kScreenDescriptionRead] = "";
    char spot[kScreenDescriptionRead] = "";
    char type[8] = "";
    auto params = std::make_unique<ScreeningParams>();
    PDFObjSet components(ASAtomFromString("Halftone"), 10);
    DURING
    halftone.getHalftoneName(text, sizeof text);
    halftone.collectComponents(components);
    HANDLER
    END_HANDLER
    getScreenType(text, type, sizeof type);
    getScreenSystem(text, value, sizeof value);
    getScreenSpotFunction(text, spot, sizeof spot);
    // Whatever is not marked "FM" is taken as AM, including a description without a type.
    params->set(std::strcmp(type, "FM") == 0 ? ScreeningParams::Modulation::FM
                                             : ScreeningParams::Modulation::AM,
                value, spot, getScreenFreqLPCM(text), getScreenFrequency(text),
                getScreenSpotSize(text), getScreenMinDot(text));
    XMLScreening* screening = catalogue ? catalogue->findListItem(value) : nullptr;
    XMLAngles* angles = screening ? screening->angles() : nullptr;
    auto inks = std::make_unique<SColTable>(components.count() + documentInks_->getCount());
    for (int i = 0; i < components.count(); ++i) {
        PDFHalftone component(components.at(i)->name(), components.at(i)->object());
        char own[kScreenDescriptionRead] = "";
        char colour[kScreenDescriptionRead] = "";
        double angle = 0;
        DURING
        component.getHalftoneName(own, sizeof own);
        angle = component.getAngle();
        HANDLER
        END_HANDLER
        const char* name = ASAtomGetString(component.name());
        if (!name || !*name)
            continue;
        getScreenColor(own, colour, sizeof colour);
        // A colour equal to the component's name is no alias. Component "Orange" described with
        // colour "Cyan" gets the alias "Cyan"; component "Cyan" with colour "Cyan" gets none.
        const char* alias = *colour && std::strcmp(colour, name) != 0 ? colour : nullptr;
        // The catalogue's angle for the colour actually used for screening takes precedence over
        // the angle read from the component, which is kept when the catalogue has no entry.
        if (XMLAngle* entry = screenAngleFor(angles, alias ? alias : name))
            angle = entry->getDouble("Angle");
        inks->add(screenInk(name, alias, angle));
    }
    mergeDocumentInks(*inks);
    std::string entryName = std::string(kDocumentPrefix) + std::to_string(number);
    // An entry named this way does not carry the document prefix, so dropDocumentEntries does not
    // remove it.
    if (params->isDefault(*inks))
        entryName = kDefaultName;
    return appendEntry(entryName, std::move(params), std::move(inks));
}

int ScreenHandler::dropDocumentEntries() {
    int dropped = 0;
    // Works from the end and stops at the first other name, relying on scanDocument appending its
    // entries last. Entries before that point keep their indices.
    while (!names_.empty() && isDocumentName(names_.back())) {
        names_.pop_back();
        params_.pop_back();
        inks_.pop_back();
        ++dropped;
    }
    return dropped;
}

int ScreenHandler::apply(const PageRange& range, int defaultIndex, int image, int bitmap,
                         int blend, int graphic, int text, AnyAbort* abort,
                         AnyProgress* progress) {
    if (!tool_)
        return 0;
    // A damaged page of the selection refuses the run before any page changes: the range is
    // screened in pieces below, and a refusal found by a later piece would leave the earlier
    // ones screened.
    if (range.count() > 0 && !tool_->checkPagesRead(range))
        return 0;
    // The order of the six groups is fixed: both arrays reach the document engine by position. An
    // index of -1 or beyond the entries leaves null for its group.
    const int indices[6] = {defaultIndex, image, bitmap, blend, graphic, text};
    const ScreeningParams* params[6] = {};
    const SColTable* tables[6] = {};
    for (int g = 0; g < 6; ++g)
        if (indices[g] >= 0 && indices[g] < count()) {
            // These pointers are borrowed from the entries, so no entry may be removed or replaced
            // until the pages are done; the document entries are dropped only after that.
            params[g] = params_[static_cast<size_t>(indices[g])].get();
            tables[g] = inks_[static_cast<size_t>(indices[g])].get();
        }
    // Asked after each piece, so a piece that has begun is completed and its operations are in the
    // sum even when the run stops.
    auto stopped = [&]() {
        return (abort && abort->isAborted()) || (tool_->getInfo() && tool_->getInfo()->hasErrors());
    };
    int sum = 0;
    const int32_t mode = range.mode();
    const int32_t selected = range.count();
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    if (mode == PageRange::kEvenPages || mode == PageRange::kOddPages) {
        const int32_t first = range.first();
        const int32_t last = range.last();
        int32_t done = 0;
        // Steps by two from range.first(), which must therefore already be a page of the wanted
        // parity. The test for p >= 0 covers a range without a first page.
        for (int32_t p = first; p >= 0 && p <= last; p += 2) {
            sum += tool_->applyScreening(p, p, params, tables, abort, nullptr);
            ++done;
            if (progress && selected > 0)
                progress->setProgress(begin + (end - begin) * done / selected);
            if (stopped())
                break;
        }
    } else if (range.intervalCount() > 1) {
        int32_t done = 0;
        for (int32_t i = 0; i < range.intervalCount(); ++i) {
            const int32_t a = range.intervalStart(i);
            const int32_t b = range.intervalEnd(i);
            const int32_t pages = b >= a ? b - a + 1 : 0;
            if (progress && selected > 0) {
                // Each interval gets a share of the caller's span in proportion to its pages. With
                // intervals of 2 and 6 pages and a span of 0 to 100, the first reports within 0 to
                // 25 and the second within 25 to 100.
                progress->spanBegin = begin + (end - begin) * done / selected;
                progress->spanEnd = begin + (end - begin) * (done + pages) / selected;
            }
            if (pages > 0)
                sum += tool_->applyScreening(a, b, params, tables, abort, progress);
            done += pages;
            if (stopped())
                break;
        }
        // The caller's span is put back after an early stop too, or its later progress would be
        // squeezed into the last interval's share.
        if (progress) {
            progress->spanBegin = begin;
            progress->spanEnd = end;
        }
    } else if (range.last() >= range.first() && range.first() >= 0) {
        sum += tool_->applyScreening(range.first(), range.last(), params, tables, abort, progress);
    }
    // The document's screenings have changed, so the entries found earlier no longer describe it
    // and go, and the halftones are collected afresh without registering new entries. Indices of
    // "Document-" entries held by the caller are invalid after this, also when the run was
    // stopped.
    dropDocumentEntries();
    scanDocument(UnknownHalftones::Left, nullptr);
    return sum;
}

// The document engine's name for the same choice.
static PDFTool::OwnScreening engineOwn(ScreenHandler::OwnScreening own) {
    return own == ScreenHandler::OwnScreening::Kept ? PDFTool::OwnScreening::Kept
                                                    : PDFTool::OwnScreening::Removed;
}

int ScreenHandler::removeScreening(int first, int last, OwnScreening ownScreening) {
    const bool keepOwn = ownScreening == OwnScreening::Kept;
    if (!tool_)
        return 0;
    // An empty range skips the pages and does just the bookkeeping below, which is how
    // removeScreeningRange finishes.
    if (last >= first)
        tool_->removeScreening(first, last, engineOwn(ownScreening));
    if (keepOwn) {
        if (halftones_)
            for (int i = halftones_->count() - 1; i >= 0; --i) {
                // Running backwards keeps the remaining indices right as elements are removed. A
                // halftone that raises keeps own == true and so stays in the set.
                PDFHalftone ht(ASAtomNull, halftones_->at(i)->object());
                bool own = true;
                DURING
                own = ht.hasScreenInfo();
                HANDLER
                END_HANDLER
                if (!own)
                    halftones_->removeAt(i);
            }
        return 0;
    }
    // With all screening removed, the set must not go on naming halftones, since isUnusedSet and
    // the halftone queries answer from it without looking at the pages.
    if (halftones_)
        halftones_->clear();
    return dropDocumentEntries();
}

int ScreenHandler::removeScreeningRange(const PageRange& range, OwnScreening ownScreening) {
    const PDFTool::OwnScreening keepOwn = engineOwn(ownScreening);
    if (!tool_)
        return 0;
    const int32_t mode = range.mode();
    if (mode == PageRange::kEvenPages || mode == PageRange::kOddPages) {
        // The range is split as in apply: single pages for even or odd selections, then separate
        // intervals, then one run. The engine is called directly for each piece, so that the
        // halftone set and entries are updated once at the end instead of after every piece.
        for (int32_t p = range.first(); p >= 0 && p <= range.last(); p += 2)
            tool_->removeScreening(p, p, keepOwn);
    } else if (range.intervalCount() > 1) {
        for (int32_t i = 0; i < range.intervalCount(); ++i)
            if (range.intervalEnd(i) >= range.intervalStart(i))
                tool_->removeScreening(range.intervalStart(i), range.intervalEnd(i), keepOwn);
    } else if (range.last() >= range.first() && range.first() >= 0) {
        tool_->removeScreening(range.first(), range.last(), keepOwn);
    }
    // The pages are done: what remains is the bookkeeping of the halftone set and the entries.
    return removeScreening(0, -1, ownScreening);
}
