// SpotHandler: the edits of single rows - where an ink's definition comes from, imported and
// new inks, keeping aliased rows consistent after an edit, the process map, the create colour,
// the deposit and the removal of inks. Rows change in place; only a rebuild reorders them.
#include "settings/spot_handler.h"

#include <cstring>
#include <string>

#include "color/color_book_list.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "trapping/layer_color.h"

namespace {

// Null matches nothing, not even another null, so an ink without an alias never pairs with an ink
// without a name.
bool spotEditSameText(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

void spotEditForceProcess(SColor& ink) {
    if (ink.hasDeviceNComponents() && ink.getOutput() != kOutputProcess)
        ink.setOutput(kOutputProcess);
}

} // namespace

// The given row is left out of the search, so a row can be checked against the others while it
// still holds the name itself; an index outside the list, such as -1, checks them all.
bool SpotHandler::nameExists(const char* name, int row) const {
    if (!name)
        return false;
    for (int i = 0; i < rowCount(); ++i)
        if (i != row && spotEditSameText(rows_[size_t(i)].color->getName(), name))
            return true;
    return false;
}

const char* SpotHandler::getPlateName(int i) const {
    const SColor* c = rowColor(i);
    if (!c || c->getAlias() || c->getOutput() == kOutputIgnore)
        return nullptr;
    return c->getName();
}

// Returns the source the row has afterwards: the old one when the requested definition cannot be
// found, -1 when there is no such row. Aliased rows and plates are not brought up to date here;
// that is the work of colorChanged.
int SpotHandler::setSource(int i, int source) {
    SpotRow* r = row(i);
    if (!r)
        return -1;
    const int old = r->source;
    if (old == source)
        return old;
    // A copy, because the name is still needed after the row has moved to another ink and while
    // the table gives up the old one.
    const std::string name = r->color->getName() ? r->color->getName() : "";
    switch (source) {
    case SpotRow::kPDF: {
        SColor* doc = docInks_->find(name.c_str());
        if (!doc)
            return old;
        if (old == SpotRow::kAlias)
            doc->setAlias(nullptr);
        // The row is pointed at the document's ink before the table entry goes, so it never refers
        // to a removed ink.
        r->color = doc;
        r->source = SpotRow::kPDF;
        if (old == SpotRow::kLocal || old == SpotRow::kAlias)
            spotTable_->remove(name.c_str());
        break;
    }
    case SpotRow::kGlobal: {
        // The match recorded for the document ink comes first, then a book ink of exactly this
        // name. The books themselves are searched only for a name the document does not declare; a
        // document ink without a match keeps its source.
        SColor* match = nullptr;
        const int d = docInks_->indexOf(name.c_str());
        if (d >= 0 && size_t(d) < bookIndex_.size() && bookIndex_[size_t(d)] >= 0)
            match = bookInks_->at(bookIndex_[size_t(d)]);
        if (!match)
            match = bookInks_->find(name.c_str());
        if (!match) {
            if (d >= 0 || !books_)
                return old;
            std::unique_ptr<SColor> found =
                books_->findColor(*r->color, ColorBookFile::NameCase::Ignored);
            if (!found)
                return old;
            // When the ink found is itself an alias, the name it points to becomes its own, so
            // that it enters bookInks_ as a definition and not as a reference.
            if (found->getAlias()) {
                const std::string alias = found->getAlias();
                found->setName(alias.c_str());
                found->setAlias(nullptr);
            }
            match = bookInks_->at(bookInks_->add(std::move(found)));
        }
        // The book search ignores case but ink names do not. A row "gold" matched by "Gold"
        // therefore keeps its name and becomes an alias of "Gold", whose own row is redirected to
        // the book ink or, if there is none, inserted directly below.
        if (!spotEditSameText(match->getName(), name.c_str())) {
            r->color->setAlias(match->getName());
            r->source = SpotRow::kAlias;
            const int existing = findColor(match->getName());
            if (existing >= 0) {
                rows_[size_t(existing)].color = match;
                rows_[size_t(existing)].source = SpotRow::kGlobal;
            } else {
                SpotRow added;
                added.color = match;
                added.source = SpotRow::kGlobal;
                // Inserting can move the vector's storage, so r must not be used after this. Row i
                // keeps its index, while the rows below it move down by one.
                rows_.insert(rows_.begin() + i + 1, added);
            }
        } else {
            if (old == SpotRow::kAlias)
                match->setAlias(nullptr);
            r->color = match;
            r->source = SpotRow::kGlobal;
            if (old == SpotRow::kLocal || old == SpotRow::kAlias)
                spotTable_->remove(name.c_str());
        }
        break;
    }
    case SpotRow::kLocal: {
        // The alias goes first so that a copy made below does not carry it.
        if (old == SpotRow::kAlias)
            r->color->setAlias(nullptr);
        // An entry the table already has under this name wins over the row's present values; a
        // copy is made only when there is none.
        SColor* local = spotTable_->find(name.c_str());
        if (!local)
            local = spotTable_->at(spotTable_->add(std::make_unique<SColor>(*r->color, false)));
        r->color = local;
        r->source = SpotRow::kLocal;
        break;
    }
    // An alias cannot be asked for directly, so kAlias leaves the row as it is.
    default:
        break;
    }
    // Looked up again, since r may be stale after the insertion above.
    return row(i)->source;
}

bool SpotHandler::makeLocal(int i) {
    return setSource(i, SpotRow::kLocal) == SpotRow::kLocal;
}

// True when other rows were changed along with this one or when the ink has an alias.
bool SpotHandler::colorChanged(int i) {
    SpotRow* r = row(i);
    if (!r)
        return false;
    // The process map is built from the first four rows, so only an edit of one of them can alter
    // it.
    if (i < 4)
        buildProcessMap();
    SColor* c = r->color;
    bool changed = false;
    const char* name = c->getName();
    // Keeps aliases one step deep. If A is an alias of B and B now becomes an alias of C, A is set
    // to C as well; if B is set to Ignore, A gets Ignore too and keeps its alias.
    if (c->getAlias() || c->getOutput() == kOutputIgnore) {
        for (int k = 0; k < rowCount(); ++k) {
            SpotRow& other = rows_[size_t(k)];
            if (k == i || !spotEditSameText(other.color->getAlias(), name))
                continue;
            if (c->getOutput() == kOutputIgnore)
                other.color->setOutput(kOutputIgnore);
            else
                other.color->setAlias(c->getAlias());
            const char* otherName = other.color->getName();
            other.source = other.color->getAlias()                             ? SpotRow::kAlias
                           : otherName && spotTable_->contains(otherName) ? SpotRow::kLocal
                                                                            : SpotRow::kPDF;
            changed = true;
        }
    }
    spotEditForceProcess(*c);
    // An aliased ink gives up its create colour. In the other direction, a row that was an alias
    // and has lost its target counts as a local definition.
    if (c->getAlias()) {
        c->setCreateColor(nullptr, SColor::Kept::Adopted);
        r->source = SpotRow::kAlias;
    } else if (r->source == SpotRow::kAlias) {
        r->source = SpotRow::kLocal;
    }
    countPlates();
    return changed || c->getAlias() != nullptr;
}

void SpotHandler::buildProcessMap() {
    // The cached splits were made from the old contents of the map, so they have to go before it
    // is refilled.
    dropPreviewSplits();
    if (!processMap_)
        processMap_ = std::make_unique<ColorantMap>(4);
    processMap_->clear();
    for (int i = 0; i < 4 && i < rowCount(); ++i) {
        const SColor* c = rows_[size_t(i)].color;
        const char* alias = c->getAlias();
        // A plate that prints as itself gets no entry, so an empty map means that there is nothing
        // to convert. With Cyan aliased to "Gold" and Black ignored, the map holds two entries:
        // Cyan to Gold and Black to None.
        if (!alias && c->getOutput() != kOutputIgnore)
            continue;
        SColor source(c->getName(), 0, 0, nullptr, -1);
        std::unique_ptr<SColor> target;
        // Ignore is tested first and so outranks an alias on the same plate.
        if (c->getOutput() == kOutputIgnore) {
            target = std::make_unique<SColor>("None", 0, 0, nullptr, -1);
        } else if (spotEditSameText(alias, "Cyan") || spotEditSameText(alias, "Magenta") ||
                   spotEditSameText(alias, "Yellow") || spotEditSameText(alias, "Black") ||
                   spotEditSameText(alias, "None") || spotEditSameText(alias, "All")) {
            target = std::make_unique<SColor>(alias, 0, 0, nullptr, -1);
        } else {
            // A target that is not a reserved name needs a definition, and it gets that of the
            // plate's own row under the alias name.
            target = std::make_unique<SColor>(*c, false);
            const std::string name = alias;
            target->setName(name.c_str());
            target->setAlias(nullptr);
        }
        processMap_->add(std::make_unique<ColorantMapEntry>(source, *target, 1.0, nullptr, 0.0));
    }
}

int SpotHandler::addColor(const SColor& color) {
    const int existing = findColor(color.getName());
    if (existing >= 0) {
        // Made local first, so that the values are written into the table's ink and not into the
        // one of the document or a book. The colour is fetched afterwards because this step can
        // replace it.
        makeLocal(existing);
        SColor* c = rows_[size_t(existing)].color;
        c->copyValues(color);
        c->setType(color.getType());
        c->setOutput(color.hasDeviceNComponents() ? int(kOutputProcess) : color.getOutput());
        colorChanged(existing);
        return existing;
    }
    auto copy = std::make_unique<SColor>(color, false);
    spotEditForceProcess(*copy);
    SColor* stored = spotTable_->at(spotTable_->add(std::move(copy)));
    SpotRow r;
    r.color = stored;
    r.source = SpotRow::kGlobal;
    r.added = true;
    rows_.push_back(r);
    return rowCount() - 1;
}

int SpotHandler::newColor(const char* name, int templateRow) {
    std::string free = name ? name : "";
    // Counts up until a name is free: with "Spot" and "Spot1" taken, the new ink is called
    // "Spot2".
    if (findColor(free.c_str()) >= 0)
        for (int k = 1;; ++k) {
            const std::string candidate = free + std::to_string(k);
            if (findColor(candidate.c_str()) < 0) {
                free = candidate;
                break;
            }
        }
    double cmyk[4] = {1, 0, 1, 0};
    // The picked colour serves only when no template row is asked for. It is converted in a copy,
    // which leaves the pick untouched, and if the result is not CMYK the default above stays.
    if (templateRow < 0 && pickedColor_) {
        LayerColor copy(*pickedColor_);
        if (copy.kind() != PDFCSpace::kDeviceCMYK)
            copy.convertToCMYK();
        if (copy.kind() == PDFCSpace::kDeviceCMYK)
            copy.GetComponents(cmyk);
    }
    auto ink = std::make_unique<SColor>(free.c_str(), 0, 4, cmyk, -1);
    if (const SColor* model = rowColor(templateRow)) {
        ink->copyValues(*model);
        ink->setType(model->getType());
        ink->setOutput(model->getOutput());
    }
    SColor* stored = spotTable_->at(spotTable_->add(std::move(ink)));
    SpotRow r;
    r.color = stored;
    r.source = SpotRow::kLocal;
    r.added = true;
    rows_.push_back(r);
    return rowCount() - 1;
}

void SpotHandler::setCreateColor(int i) {
    if (!row(i))
        return;
    // Device and Lab colours are taken over unchanged, while Separation and DeviceN colours go
    // through CMYK. With no pick, another kind of space or a failed conversion, create stays empty
    // and the green below is used.
    std::unique_ptr<SColor> create;
    if (pickedColor_) {
        LayerColor copy(*pickedColor_);
        double v[PDFCSpace::kMaxComponents] = {};
        switch (copy.kind()) {
        case PDFCSpace::kDeviceCMYK:
        case PDFCSpace::kDeviceRGB:
        case PDFCSpace::kDeviceGray:
            copy.GetComponents(v);
            create = std::make_unique<SColor>("", 0, copy.count(), v, -1);
            break;
        case PDFCSpace::kLab:
            copy.GetComponents(v);
            create = std::make_unique<SColor>();
            create->setLab(v);
            break;
        case PDFCSpace::kSeparation:
        case PDFCSpace::kDeviceN:
            copy.convertToCMYK();
            if (copy.kind() == PDFCSpace::kDeviceCMYK) {
                copy.GetComponents(v);
                create = std::make_unique<SColor>("", 0, 4, v, -1);
            }
            break;
        default:
            break;
        }
    }
    if (!create) {
        const double green[3] = {0, 1, 0};
        create = std::make_unique<SColor>("", 0, 3, green, -1);
    }
    // The create colour has to sit on the table's ink, so the row is made local before its colour
    // is fetched; the ink then owns the object released to it.
    makeLocal(i);
    rows_[size_t(i)].color->setCreateColor(create.release(), SColor::Kept::Adopted);
    colorChanged(i);
}

bool SpotHandler::canRemove(int i) const {
    const SpotRow* r = row(i);
    if (!r || r->used || (r->source != SpotRow::kLocal && r->source != SpotRow::kGlobal))
        return false;
    const char* name = r->color->getName();
    if (name && docInks_->contains(name))
        return false;
    // An ink that another row names as its alias must stay, or that row would point to a name
    // without a row.
    for (int k = 0; k < rowCount(); ++k)
        if (k != i && spotEditSameText(rows_[size_t(k)].color->getAlias(), name))
            return false;
    return true;
}

bool SpotHandler::removeColor(int i) {
    if (!canRemove(i))
        return false;
    const std::string name = rows_[size_t(i)].color->getName() ? rows_[size_t(i)].color->getName()
                                                              : "";
    // The count is adjusted by hand, as no recount follows.
    if (rows_[size_t(i)].plate)
        --plateCount_;
    // The row goes before the table's ink, so no row is left holding a removed colour.
    rows_.erase(rows_.begin() + i);
    spotTable_->remove(name.c_str());
    return true;
}

// Scales the ink's own CMYK: 0, 0.5, 1, 0 with a factor of 0.4 gives a deposit of 0, 0.2, 0.4, 0.
void SpotHandler::setDeposit(int i, double factor) {
    if (!row(i) || !makeLocal(i))
        return;
    SColor* c = rows_[size_t(i)].color;
    double cmyk[4] = {};
    c->getCMYK(cmyk);
    // The deposit array holds four CMYK values followed by the tint range. An existing range is
    // kept; a new deposit covers tints 0 to 1.
    const double* old = c->getCMYKBG();
    const double from = old ? old[4] : 0, to = old ? old[5] : 1;
    double deposit[4];
    for (int k = 0; k < 4; ++k)
        deposit[k] = cmyk[k] * factor;
    c->setCMYKBG(deposit, from, to);
    dropPreviewSplits();
}

void SpotHandler::clearDeposit(int i) {
    if (!row(i) || !makeLocal(i))
        return;
    rows_[size_t(i)].color->setCMYKBG(nullptr, 0, 0);
    dropPreviewSplits();
}

// The reverse of setDeposit: as all four channels share one factor, the ratio of the sums returns
// it, for example 0.6 / 1.5 = 0.4. An ink without a deposit also reports 1.
double SpotHandler::getDepositFactor(int i) const {
    const SColor* c = rowColor(i);
    const double* deposit = c ? c->getCMYKBG() : nullptr;
    if (!deposit)
        return 1;
    double cmyk[4] = {};
    c->getCMYK(cmyk);
    const double sum = cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3];
    // An ink with no CMYK coverage has no ratio to report, and dividing by its sum would fail.
    if (sum <= 0)
        return 1;
    return (deposit[0] + deposit[1] + deposit[2] + deposit[3]) / sum;
}
