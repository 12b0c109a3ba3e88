// SpotHandler: construction, the table file, the scan of the document's inks and their use,
// the alias rules, the colour-book matches, and the building, flagging and ordering of the
// rows. Row edits are in spot_handler_edit.cpp, runs and picking in spot_handler_run.cpp.
#include "settings/spot_handler.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "base/any_info.h"
#include "base/code_page.h"
#include "base/config_file.h"
#include "base/key_set_check.h"
#include "color/color_book_list.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/press_cmyk.h"
#include "pdf/content/cmyk_parse.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"
#include "settings/list_press.h"
#include "trapping/layer_color.h"
#include "trapping/page.h"

namespace {

constexpr int kSpotTableRoom = 20;
constexpr int64_t kSpotContentBuffer = 10 * 1024 * 1024;

// Two null names count as different, so a row without a name is not found by a search for any
// text. The comparison is byte for byte, with case and encoding counting.
bool spotSameText(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// An ink with DeviceN colorants or more than four components always prints as Process.
void spotForceProcess(SColor& ink) {
    if (ink.hasDeviceNComponents() && ink.getOutput() != kOutputProcess)
        ink.setOutput(kOutputProcess);
}

} // namespace

// The range goes in through the initialiser list because openTable runs the first scan at once,
// and that scan reads range_ to decide which pages to walk.
SpotHandler::SpotHandler(PDFTool* tool, ColorBookList* books, const char* tablePath,
                         const PageRange& range, const SColTable* preset, DPartNode* records)
    : tool_(tool), books_(books), range_(range) {
    openTable(tablePath, preset, records);
}

// Same as the constructor above, but the range is built from two page numbers. It must be complete
// before openTable, whose scan copies it. Without a tool the page count is 0.
SpotHandler::SpotHandler(PDFTool* tool, ColorBookList* books, const char* tablePath,
                         int32_t first, int32_t last, const SColTable* preset,
                         DPartNode* records)
    : tool_(tool), books_(books) {
    const int32_t pages = tool ? tool->numPages() : 0;
    range_.reset(pages, 0);
    range_.setRange(PageRange::kPageList, first, last);
    openTable(tablePath, preset, records);
}

// The copy gets its own SColTable, so alias and spelling changes made by its scan do not reach the
// other handler's table, while the list of books stays shared by pointer. The other handler must
// have a table, since it is dereferenced here; openTable sees to that, as readTableFile returns
// one even when reading fails.
SpotHandler::SpotHandler(const SpotHandler& other, PDFTool* tool, const PageRange& range)
    : outputProfile(other.outputProfile), spotContainer(other.spotContainer),
      intent(other.intent), blackPoint(other.blackPoint), tool_(tool), books_(other.books_),
      spotTable_(std::make_unique<SColTable>(*other.spotTable_)), tablePath_(other.tablePath_),
      range_(range) {
    rescan(HeldPage::Dropped);
}

SpotHandler::~SpotHandler() {
    releasePage();
}

// The order matters: the records limit the pages scanned, and the table with the preset's settings
// supplies the default output and alias options that the scan applies. So all three must be in
// place before rescan. An empty path leaves tablePath_ as it was, unlike loadTable, which clears
// it.
void SpotHandler::openTable(const char* tablePath, const SColTable* preset, DPartNode* records) {
    dropPreviewSplits();
    records_ = records;
    if (tablePath && *tablePath)
        tablePath_ = tablePath;
    spotTable_ = readTableFile(tablePath_.c_str(), nullptr);
    applyPreset(preset);
    rescan(HeldPage::Dropped);
    reserveContentBuffer(kSpotContentBuffer);
    initFontEncodings();
}

void SpotHandler::applyPreset(const SColTable* preset) {
    if (preset)
        spotTable_->copySettings(*preset);
}

// ---- the table file ----

bool SpotHandler::isJSONPath(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    // The name must be longer than the extension itself: "a.json" has 6 characters and passes, a
    // bare ".json" has 5 and does not. Case is ignored, so "A.JSON" passes too.
    return n > 5 && strncasecmp(path + n - 5, ".json", 5) == 0;
}

// The result is not null: with an empty path, a refused file or a failed read the caller gets an
// empty table. Only `ok` tells that case from a file that was read, so a caller that passes null
// for it, as openTable and loadTable do, carries on with the empty table.
std::unique_ptr<SColTable> SpotHandler::readTableFile(const char* path, bool* ok,
                                                      std::string* fault) {
    bool read = false;
    std::unique_ptr<SColTable> table;
    if (path && *path) {
        if (isJSONPath(path)) {
            table = std::make_unique<SColTable>(FilePath(path), &read, fault);
        } else {
            // The table is the user's file: a value that does not fit its key refuses it whole.
            ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
            // The file has to be read before the check, because the rules are derived from the
            // keys found in it. A failure of either step leaves `table` null, and the fallback
            // below then supplies the empty one.
            if (KeySetCheck::read(path, *cfg, {}, fault) &&
                KeySetCheck::check(*cfg, SColTable::configRules(*cfg), fault))
                table = std::make_unique<SColTable>(*cfg, &read);
        }
    }
    if (!read || !table)
        table = std::make_unique<SColTable>(kSpotTableRoom);
    if (ok)
        *ok = read;
    return table;
}

bool SpotHandler::writeTableFile(const SColTable& table, const char* path) {
    if (!path || !*path)
        return false;
    if (isJSONPath(path))
        return table.writeJSON(FilePath(path));
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // The file is written only once the table has gone into the configuration in full, so a
    // failure in the first step leaves an existing file untouched.
    return table.writeConfig(*cfg) && cfg->Write(path) == ConfigFile::kOk;
}

bool SpotHandler::loadTable(const char* path, const SColTable* preset) {
    tablePath_ = path ? path : "";
    // The rows point into the old table until the rescan below rebuilds them.
    rows_.clear();
    spotTable_ = readTableFile(tablePath_.c_str(), nullptr);
    applyPreset(preset);
    return rescan(HeldPage::Dropped);
}

// The given path is remembered even when the write fails, so a later call without a path tries the
// same file again.
bool SpotHandler::saveTable(const char* path) {
    if (path && *path)
        tablePath_ = path;
    return writeTableFile(*spotTable_, tablePath_.c_str());
}

// ---- the scan ----

bool SpotHandler::rescan(HeldPage held) {
    if (held == HeldPage::Dropped)
        releasePage();
    rows_.clear();
    const bool inksRead = readDocumentInks();
    adoptDocumentSpellings();
    // Without a tool the document list holds just the four process inks, so nearly every alias in
    // the user's table would look unknown and be lost.
    if (tool_)
        keepKnownAliases();
    applyAliasRules();
    matchBooks();
    bool ok = inksRead;
    if (inksRead)
        ok = findUsedInks();
    buildRows();
    return ok;
}

// Redoes aliases, book matches and rows from the inks of the last scan, without reading a page. It
// needs a scan to have run, since it works on docInks_.
bool SpotHandler::refresh() {
    applyAliasRules();
    matchBooks();
    buildRows();
    return true;
}

// An ink of the user's table that the document spells in another encoding (the table's
// "Gr\xFCn" read in the ANSI code page, the document's UTF-8 "Gr\xC3\xBCn" as Ghostscript
// writes it) is that ink: the entry takes the document's bytes, so its settings reach the
// document's plate without renaming it. An entry whose own spelling the document has too
// stays as it is.
void SpotHandler::adoptDocumentSpellings() {
    for (int i = 0; i < docInks_->getCount(); ++i) {
        const char* name = docInks_->at(i)->getName();
        if (!name || spotTable_->contains(name))
            continue;
        const std::wstring text = nameToWide(name);
        // Only the first entry that spells the same text is renamed. Going on could give two
        // entries of the table the same name, and lookups by name could then reach just one of
        // them.
        for (int k = 0; k < spotTable_->getCount(); ++k) {
            SColor* local = spotTable_->at(k);
            const char* own = local->getName();
            if (own && !docInks_->contains(own) && nameToWide(own) == text) {
                local->setName(name);
                break;
            }
        }
    }
}

// A local ink whose alias names no known ink keeps its entry: only the alias goes. (The user's
// table is never thinned by a scan.)
void SpotHandler::keepKnownAliases() {
    for (int i = 0; i < spotTable_->getCount(); ++i) {
        SColor* ink = spotTable_->at(i);
        const char* alias = ink->getAlias();
        if (!alias)
            continue;
        // bookInks_ still holds the matches of the previous scan here, as matchBooks runs later,
        // and it is null on the first scan.
        const bool known = docInks_->contains(alias) || spotTable_->contains(alias) ||
                           (bookInks_ && bookInks_->contains(alias));
        if (!known)
            ink->setAlias(nullptr);
    }
}

// Fills docInks_ with the four process inks first and the document's own inks behind them. The
// pages are those of record 0 if there is one, else the whole document: 12 pages give 0 to 11. A
// document without pages gives last = -1, so nothing is read and the result is still true.
bool SpotHandler::readDocumentInks() {
    docInks_ = std::make_unique<SColTable>(kSpotTableRoom);
    docInks_->addProcessColors();
    for (int i = 0; i < 4; ++i)
        docInks_->at(i)->setOutput(kOutputProcess);
    bool ok = true;
    if (tool_) {
        int32_t first = 0, last = tool_->numPages() - 1;
        if (records_)
            if (DPartNode* record = records_->getRecord(0))
                record->getRecordRange(&first, &last);
        if (last >= first) {
            const bool filled = tool_->fillColorTable(docInks_.get(), first, last, InkOutput::Own);
            if (books_)
                docInks_->applyColorBook(*books_, {.typeAndPurpose = true, .overprint = true});
            ok = filled && tool_->adaptInks(docInks_.get(), first, last);
        }
    }
    // Counting from 4 relies on the process inks being the first four entries, so this has to come
    // before the sort.
    for (int i = 4; i < docInks_->getCount(); ++i) {
        SColor* ink = docInks_->at(i);
        if (!ink->isProcessName())
            ink->setOutput(spotTable_->output);
    }
    // Sorting must be finished before matchBooks, which records its results by position in this
    // table.
    docInks_->sort();
    return ok;
}

// Rebuilds the aliases of the document's inks from the options. With a default output other than
// Separate or Process nothing is changed, not even cleared.
void SpotHandler::applyAliasRules() {
    const int output = spotTable_->output;
    if (output != kOutputSeparate && output != kOutputProcess)
        return;
    SColTable& t = *docInks_;
    // Starting from nothing lets an option that was switched off lose its effect. It also removes
    // the aliases that matchBooks wrote for book names, so turning UseTables off takes them away
    // as well.
    t.clearAliases();
    if (spotTable_->AutoAlias)
        // The PANTONE paper suffixes (CVC, CVU, CV) are reduced only with the colour tables in
        // use, where the reduced name is what a book lists; otherwise the ink keeps its plate.
        t.normalizeNames({.paperSuffixes = spotTable_->UseTables,
                          .twoLetterSuffixes = true,
                          .processNames = true});
    t.convertUtf8Names();
    if (spotTable_->AliasLocale)
        t.escapeUnmappableNames();
    if (spotTable_->AliasTrim)
        t.trimNames();
    if (spotTable_->AliasBadChar)
        t.escapeReservedNames();
    if (spotTable_->AliasMacWin)
        t.convertMacRomanNames();
    if (spotTable_->AliasASCII)
        t.escapeNonAsciiNames();
}

int SpotHandler::processComponents() const {
    const SColTable* process = spotTable_->getProcessTable();
    return process ? process->getCount() : 4;
}

// Looks up each document ink in the books. bookIndex_ runs parallel to docInks_ and holds the
// position of the match in bookInks_, or -1. With 6 inks of which only the third and fifth match,
// it reads -1, -1, 0, -1, 1, -1.
void SpotHandler::matchBooks() {
    const int n = docInks_->getCount();
    const SColTable* process = spotTable_->getProcessTable();
    // Rows may point into bookInks_ and aliasTargets_, which are replaced just below, so they go
    // first. Callers must run buildRows afterwards to get rows again.
    rows_.clear();
    bookIndex_.assign(size_t(n), -1);
    bookInks_ = std::make_unique<SColTable>(n, process);
    aliasTargets_ = std::make_unique<SColTable>(n, process);
    const int components = processComponents();
    const bool useTables = spotTable_->UseTables;
    for (int i = 0; i < n; ++i) {
        SColor* ink = docInks_->at(i);
        std::unique_ptr<SColor> match;
        if (books_)
            match =
                books_->findColorModel(*ink, ColorBookFile::NameCase::Ignored, components, process);
        const char* alias = ink->getAlias();
        // These four names count as matches even when no book lists them, so an ink aliased to one
        // of them gets a plain colour of that name.
        if (!match && alias &&
            (spotSameText(alias, "Orange") || spotSameText(alias, "Green") ||
             spotSameText(alias, "Red") || spotSameText(alias, "Blue")))
            match = std::make_unique<SColor>(alias, 0, 0, nullptr, -1);
        const bool found = match != nullptr;
        if (match) {
            spotForceProcess(*match);
            // A book entry that is itself an alias is presented under the name it points to, so
            // the document's ink is aliased straight to the final name and no chain arises.
            if (match->getAlias()) {
                const std::string name = match->getAlias();
                match->setName(name.c_str());
                match->setAlias(nullptr);
            }
            if (useTables && (!alias || !spotSameText(alias, match->getName())))
                ink->setAlias(match->getName());
            bookIndex_[size_t(i)] = bookInks_->add(std::move(match));
        }
        alias = ink->getAlias();
        // An alias has to lead to an existing row or buildRows drops it. If ink A has alias B, and
        // B is neither a book match in use nor in the document, the user's table or the targets so
        // far, a copy of A named B is made. A second ink with alias B then shares that target.
        if (alias && !(found && useTables) && !docInks_->contains(alias) &&
            !spotTable_->contains(alias) && !aliasTargets_->contains(alias)) {
            auto target = std::make_unique<SColor>(*ink, false);
            const std::string name = alias;
            target->setName(name.c_str());
            target->setAlias(nullptr);
            aliasTargets_->add(std::move(target));
        }
    }
}

// Collects the inks that the chosen pages really paint. The table is first filled with the
// candidates for those pages, then the page contents are walked and the candidates not met are
// removed.
bool SpotHandler::findUsedInks() {
    usedInks_ = std::make_unique<SColTable>(std::max(docInks_->getCount(), 1));
    if (!tool_)
        return true;
    PageRange pages(range_);
    const int32_t count = tool_->numPages();
    // The record narrows the pages only while the range is the whole document in one piece. With
    // 12 pages, range 0 to 11 and a record of 3 to 5, pages 3 to 5 are walked; a chosen range of 0
    // to 3 is kept as it is. The change is made to the local copy, not to range_.
    if (records_ && pages.intervalCount() == 1 && pages.mode() == PageRange::kPageList &&
        pages.first() == 0 && pages.last() == count - 1)
        if (DPartNode* record = records_->getRecord(0)) {
            int32_t first = 0, last = 0;
            record->getRecordRange(&first, &last);
            if (first >= 0 && last >= first)
                pages.setRange(PageRange::kPageList, first, last);
        }
    tool_->fillColorTable(usedInks_.get(), pages, InkOutput::Own);
    for (int i = 0; i < usedInks_->getCount(); ++i)
        if (!usedInks_->at(i)->isProcessName())
            usedInks_->at(i)->setOutput(spotTable_->output);

    // `watched`, `seen` and usedInks_ share their indexes, so the table must not change until the
    // walk is over. An ink without a name still takes a place to keep them aligned.
    std::vector<ASAtom> watched;
    for (int i = 0; i < usedInks_->getCount(); ++i) {
        const char* name = usedInks_->at(i)->getName();
        watched.push_back(ASAtomFromString(name ? name : ""));
    }
    std::vector<bool> seen(watched.size(), false);
    bool process[4] = {false, false, false, false};
    bool ok = true;
    auto allSeen = [&] {
        bool all = process[0] && process[1] && process[2] && process[3];
        for (bool s : seen)
            all = all && s;
        return all;
    };
    PDDoc doc = tool_->getPDDoc();
    // The walk ends as soon as all four process plates and every candidate have been met, since
    // further pages could add nothing. It also ends at the first page that cannot be parsed.
    for (int32_t k = 0; k < pages.count() && ok && !allSeen(); ++k) {
        const int32_t p = pages.pageAt(k);
        if (p < 0 || p >= count)
            continue;
        CMYKParse walker(watched.data(), static_cast<int>(watched.size()), false);
        if (!press_)
            press_ = makeListPress(tool_->getTempFolder().osPath().c_str());
        walker.press = press_.get();
        bool parsed = false;
        tool_->hostFrame([&] {
            PageHolder page(doc, p);
            parsed =
                walker.setPage(page.get()) && walker.parseContents(dictGet(page.obj(), "Contents"));
            // The walker lets go of its state while the page is still held; the holder releases
            // the page at the end of this block. The usage flags are read after the reset.
            walker.reset();
        });
        process[0] = process[0] || walker.usesCyan;
        process[1] = process[1] || walker.usesMagenta;
        process[2] = process[2] || walker.usesYellow;
        process[3] = process[3] || walker.usesBlack;
        for (size_t i = 0; i < seen.size() && i < walker.watchedFound.size(); ++i)
            seen[i] = seen[i] || walker.watchedFound[i];
        // A damaged page is named with its damage, as the run names it; other refusals of the
        // walker with the page they stopped on.
        if (!parsed && PageContentsRead::checkPages(doc, p, p, tool_->getInfo(),
                                                    PageContentsRead::Misfits::Quiet)) {
            if (AnyInfo* info = tool_->getInfo()) {
                const std::string text = "page " + std::to_string(p + 1) + ": " +
                                         walker.errorText();
                info->addMessage(kInfoError, 200, text.c_str(), kInfoMergeEqual);
            }
        }
        ok = ok && parsed;
    }
    if (!allSeen())
        for (int i = int(seen.size()) - 1; i >= 0; --i)
            if (!seen[size_t(i)])
                usedInks_->removeAt(i);
    static const char* const kPlates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // A process plate that the contents paint but the table lacks is added by name, because
    // buildRows sets the used flag by looking up names here.
    for (int j = 0; j < 4; ++j)
        if (process[j] && !usedInks_->contains(kPlates[j]))
            usedInks_->add(std::make_unique<SColor>(kPlates[j], 0, 0, nullptr, -1));
    return ok;
}

// ---- rows ----

int SpotHandler::findColor(const char* name) const {
    if (!name)
        return -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (spotSameText(rows_[i].color ? rows_[i].color->getName() : nullptr, name))
            return int(i);
    return -1;
}

SColor* SpotHandler::getRowColor(const char* name) const {
    const int i = findColor(name);
    return i >= 0 ? rows_[size_t(i)].color : nullptr;
}

int SpotHandler::indexOfColor(const SColor* color) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].color == color)
            return int(i);
    return -1;
}

// A row only borrows its ink: the pointer leads into one of the handler's tables, and changes made
// through it change that table. Replacing a table therefore calls for new rows.
void SpotHandler::appendRow(SColor* color, int source) {
    SpotRow r;
    r.color = color;
    r.source = source;
    rows_.push_back(r);
}

// Merges the tables into one list in which the user's own entry wins over a book ink, and a book
// ink over the document's. The passes depend on their order, as each later one adds only names
// that have no row yet.
void SpotHandler::buildRows() {
    rows_.clear();
    rows_.reserve(size_t(docInks_->getCount() + spotTable_->getCount() +
                         aliasTargets_->getCount() + bookInks_->getCount() + 10));
    const bool useTables = spotTable_->UseTables;
    // Pass 1: the document's inks.
    for (int i = 0; i < docInks_->getCount(); ++i) {
        SColor* ink = docInks_->at(i);
        const char* name = ink->getName();
        const bool used = usedInks_ && name && usedInks_->contains(name);
        const int bi = size_t(i) < bookIndex_.size() ? bookIndex_[size_t(i)] : -1;
        SColor* match = bi >= 0 ? bookInks_->at(bi) : nullptr;
        if (SColor* local = spotTable_->find(name)) {
            appendRow(local, SpotRow::kLocal);
        } else if (useTables && match) {
            if (spotSameText(match->getName(), name)) {
                // The book's ink stands in for the document's ink of the same name, so the row
                // shows the book's colour and the used flag is set on it below.
                appendRow(match, SpotRow::kGlobal);
            } else {
                appendRow(ink, SpotRow::kPDF);
                // The flag is set here and not at the end of the loop, because the match may be
                // appended next and rows_.back() would then be the book's row.
                rows_.back().used = used;
                const char* alias = ink->getAlias();
                if (!alias || (findColor(alias) < 0 && !docInks_->contains(alias)))
                    appendRow(match, SpotRow::kGlobal);
                continue;
            }
        } else {
            appendRow(ink, SpotRow::kPDF);
        }
        rows_.back().used = used;
    }
    // Counts the rows of the first pass, book inks included, before the other passes append
    // theirs.
    docRowCount_ = rowCount();
    // Pass 2: alias targets that exist nowhere else.
    for (int i = 0; i < aliasTargets_->getCount(); ++i)
        if (findColor(aliasTargets_->at(i)->getName()) < 0)
            appendRow(aliasTargets_->at(i), SpotRow::kPDF);
    // Pass 3: the rest of the user's table, each with the book ink it prints onto.
    for (int i = 0; i < spotTable_->getCount(); ++i) {
        SColor* ink = spotTable_->at(i);
        if (findColor(ink->getName()) >= 0)
            continue;
        appendRow(ink, SpotRow::kLocal);
        const char* alias = ink->getAlias();
        if (alias && findColor(alias) < 0)
            if (SColor* book = bookInks_->find(alias))
                appendRow(book, SpotRow::kGlobal);
    }
    // Pass 4: aliases name a row that is no alias itself; Ignore follows the target.
    for (SpotRow& r : rows_) {
        SColor* c = r.color;
        if (const char* alias = c->getAlias()) {
            const int t = findColor(alias);
            const SColor* target = t >= 0 ? rows_[size_t(t)].color : nullptr;
            // An alias goes if its target has no row, is an alias itself or is the ink itself.
            // Rows are handled in order, so the outcome can depend on it: with A to B and B to a
            // missing name, A keeps its alias if B comes first, as B has lost its own by then, but
            // loses it if A comes first.
            if (!target || target->getAlias() || target == c)
                c->setAlias(nullptr);
            else if (target->getOutput() == kOutputIgnore)
                c->setOutput(kOutputIgnore);
        }
        // The alias is read again because it may have been cleared above, and setting Ignore drops
        // it too.
        if (c->getAlias())
            r.source = SpotRow::kAlias;
        spotForceProcess(*c);
    }
    countPlates();
    orderRows();
}

// Marks the rows that need a separation of their own. An aliased ink passes its need on to its
// target, so two used inks aliased to the same Separate ink make one plate, not two. An ink with
// getCreateColor set counts even if no page uses it.
void SpotHandler::countPlates() {
    // The flags are cleared in a loop of their own, because an alias may mark a row further down,
    // which a combined loop would wipe again.
    for (SpotRow& r : rows_)
        r.plate = false;
    for (SpotRow& r : rows_) {
        if (!r.used && !r.color->getCreateColor())
            continue;
        if (const char* alias = r.color->getAlias()) {
            const int t = findColor(alias);
            if (t >= 0 && rows_[size_t(t)].color->getOutput() == kOutputSeparate)
                rows_[size_t(t)].plate = true;
        } else if (r.color->getOutput() == kOutputSeparate) {
            r.plate = true;
        }
    }
    plateCount_ = 0;
    for (const SpotRow& r : rows_)
        plateCount_ += r.plate ? 1 : 0;
}

// Process rows, then the rows that need plates, then the used rows, then the rest.
void SpotHandler::orderRows() {
    const size_t n = rows_.size();
    // The first four places are left alone, and a list of four rows or fewer is not touched. `p`
    // is not reset between the flags, so the second round begins behind the plate rows.
    size_t p = 4;
    for (bool SpotRow::*flag : {&SpotRow::plate, &SpotRow::used}) {
        for (; p < n; ++p) {
            if (rows_[p].*flag)
                continue;
            size_t q = p + 1;
            while (q < n && !(rows_[q].*flag))
                ++q;
            if (q >= n)
                break;
            // Swapping does not keep the order of the rows passed over: A, B, C with only C
            // flagged becomes C, B, A.
            std::swap(rows_[p], rows_[q]);
        }
    }
}

// ---- option, range and book changes ----

bool SpotHandler::setTableOption(bool SColTable::*option, bool on) {
    spotTable_.get()->*option = on;
    applyAliasRules();
    matchBooks();
    buildRows();
    return true;
}

bool SpotHandler::setAutoAlias(bool on) {
    return setTableOption(&SColTable::AutoAlias, on);
}
bool SpotHandler::setAliasTrim(bool on) {
    return setTableOption(&SColTable::AliasTrim, on);
}
bool SpotHandler::setAliasMacWin(bool on) {
    return setTableOption(&SColTable::AliasMacWin, on);
}
bool SpotHandler::setAliasBadChar(bool on) {
    return setTableOption(&SColTable::AliasBadChar, on);
}
bool SpotHandler::setAliasASCII(bool on) {
    return setTableOption(&SColTable::AliasASCII, on);
}
bool SpotHandler::setUseTables(bool on) {
    return setTableOption(&SColTable::UseTables, on);
}

bool SpotHandler::setDefaultOutput(int output) {
    auto plain = [](int o) { return o == kOutputSeparate || o == kOutputProcess; };
    const bool booksDiffer = books_ && books_->preferLab(0) != books_->preferLab(1);
    // This must be worked out before the new output is stored, as it needs the old one. A change
    // between Separate and Process leaves aliases and rows valid unless the books answer preferLab
    // differently for 0 and 1; then counting the plates again is enough, and the rows keep their
    // order.
    const bool rebuild = !plain(output) || !plain(spotTable_->output) || booksDiffer;
    spotTable_->output = output;
    // The user's table is left out, so its entries keep the output chosen for them.
    for (SColTable* t : {docInks_.get(), usedInks_.get(), bookInks_.get()}) {
        if (!t)
            continue;
        for (int i = 0; i < t->getCount(); ++i) {
            SColor* ink = t->at(i);
            if (ink->isProcessName())
                continue;
            ink->setOutput(output);
            spotForceProcess(*ink);
        }
    }
    if (rebuild) {
        // Ignore drops the aliases (SColor::setOutput): the rules give them back.
        applyAliasRules();
        matchBooks();
        buildRows();
    } else {
        countPlates();
    }
    return true;
}

// True means that the set of used inks changed and the rows were rebuilt. It does not tell whether
// all pages could be parsed. On false, the new range is stored all the same and existing row
// pointers stay valid.
bool SpotHandler::setPageRange(const PageRange& range) {
    std::set<std::string> before;
    if (usedInks_)
        for (int i = 0; i < usedInks_->getCount(); ++i)
            before.insert(usedInks_->at(i)->getName() ? usedInks_->at(i)->getName() : "");
    range_ = range;
    findUsedInks();
    std::set<std::string> after;
    for (int i = 0; i < usedInks_->getCount(); ++i)
        after.insert(usedInks_->at(i)->getName() ? usedInks_->at(i)->getName() : "");
    // The used flags follow the names; an equal count alone proves nothing.
    if (before == after)
        return false;
    buildRows();
    return true;
}

bool SpotHandler::setPages(int32_t first, int32_t last) {
    const int32_t pages = tool_ ? tool_->numPages() : range_.pageCount();
    PageRange r(pages, PageRange::kPageList, first, last, range_.current());
    return setPageRange(r);
}

bool SpotHandler::setColorBooks(ColorBookList* books) {
    const int before = bookInks_ ? bookInks_->getCount() : 0;
    books_ = books;
    matchBooks();
    // The rows point into the book matches just made anew.
    buildRows();
    // The rows are new in either case. False comes back only when every document ink had a match
    // before and has one now: 6 inks with 6 matches both times give false, 5 matches both times
    // give true.
    return !(before == bookInks_->getCount() && before == docInks_->getCount());
}
