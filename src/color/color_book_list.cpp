#include "color/color_book_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/code_page.h"
#include "base/text_convert.h"

ColorBookList::ColorBookList(int initialCapacity, bool preferLabProcess, bool preferLabOther)
    : preferLab_{preferLabProcess, preferLabOther}, capacity_(std::max(0, initialCapacity) + 2) {
    books_.reserve(size_t(capacity_));
}

void ColorBookList::add(std::unique_ptr<ColorBookFile> book, Use use) {
    insert(std::move(book), count(), use);
}

void ColorBookList::insert(std::unique_ptr<ColorBookFile> book, int position, Use use) {
    if (!book)
        return;
    if (count() >= capacity_) {
        capacity_ += 5;
        books_.reserve(size_t(capacity_));
    }
    position = std::clamp(position, 0, count());
    books_.insert(books_.begin() + position, std::move(book));
    enabled_.insert(enabled_.begin() + position, use == Use::Enabled);
}

void ColorBookList::replace(int position, std::unique_ptr<ColorBookFile> book, Use use) {
    if (position < 0 || position >= count() || !book)
        return;
    books_[size_t(position)] = std::move(book);
    enabled_[size_t(position)] = use == Use::Enabled;
}

void ColorBookList::remove(int position) {
    if (position < 0 || position >= count())
        return;
    books_.erase(books_.begin() + position);
    enabled_.erase(enabled_.begin() + position);
}

void ColorBookList::move(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    auto book = std::move(books_[size_t(from)]);
    const bool on = enabled_[size_t(from)];
    books_.erase(books_.begin() + from);
    enabled_.erase(enabled_.begin() + from);
    books_.insert(books_.begin() + to, std::move(book));
    enabled_.insert(enabled_.begin() + to, on);
}

int ColorBookList::indexOf(const char* fileName) const {
    for (int i = 0; i < count(); ++i)
        if (fileName && books_[size_t(i)]->fileName() == fileName)
            return i;
    return -1;
}

int ColorBookList::countKind(int kind) const {
    return int(std::count_if(books_.begin(), books_.end(),
                             [kind](const auto& b) { return b->kind() == kind; }));
}

namespace {

int kindRank(int kind) {
    return kind == ColorBookFile::kPlain ? 0 : kind == ColorBookFile::kPantone ? 1 : 2;
}

// Negative: a before b.
int compareBooks(const ColorBookFile& a, const ColorBookFile& b) {
    if (kindRank(a.kind()) != kindRank(b.kind()))
        return kindRank(a.kind()) - kindRank(b.kind());
    if (a.isHexachromeBook() != b.isHexachromeBook())
        return a.isHexachromeBook() ? 1 : -1;
    const std::string na = a.getName(), nb = b.getName();
    if (a.kind() == ColorBookFile::kPantone) {
        auto late = [](const std::string& n) {
            return n.size() > 10 && n[9] >= 'A' && n[9] <= 'Z';
        };
        if (late(na) != late(nb))
            return late(na) ? 1 : -1;
    }
    if (na.empty() != nb.empty())
        return na.empty() ? 1 : -1;
    return na.compare(nb);
}

bool beginsWithText(const std::string& s, const char* p) {
    return s.compare(0, strlen(p), p) == 0;
}

} // namespace

void ColorBookList::sort() {
    std::vector<size_t> order(books_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return compareBooks(*books_[a], *books_[b]) < 0;
    });
    std::vector<std::unique_ptr<ColorBookFile>> sorted;
    for (size_t i : order)
        sorted.push_back(std::move(books_[i]));
    books_ = std::move(sorted);
    enabled_.assign(books_.size(), true);
}

std::unique_ptr<SColor> ColorBookList::findColor(const SColor& color,
                                                 ColorBookFile::NameCase nameCase) const {
    return findColorFiltered(color, nameCase, 0, nullptr, nullptr);
}

std::unique_ptr<SColor> ColorBookList::findColorModel(const SColor& color,
                                                      ColorBookFile::NameCase nameCase, int n,
                                                      const SColTable* table) const {
    return findColorFiltered(color, nameCase, n, table, nullptr);
}

std::unique_ptr<SColor> ColorBookList::findColorFiltered(const SColor& color,
                                                         ColorBookFile::NameCase nameCase, int n,
                                                         const SColTable* table,
                                                         const char* customer) const {
    const char* searched = color.getAlias() ? color.getAlias() : color.getName();
    if (!searched || !*searched)
        return nullptr;
    std::string name = searched;
    const bool converted =
        !isPlainAscii(std::string_view(name)) && !isValidUTF8(name.c_str(), name.size());
    if (converted)
        name = ansiToUtf8(name);
    const bool preferLab = preferLab_[color.getOutput() == kOutputProcess ? 0 : 1];
    const bool vendorLike = (name.size() >= 9 && beginsWithText(name, "PANTONE")) ||
                            (name.size() >= 5 && beginsWithText(name, "HKS"));
    const bool haveCustomer = customer && *customer;

    std::unique_ptr<SColor> best;
    bool bestFromCustomer = false, bestQuality = false;
    for (int i = 0; i < count(); ++i) {
        if (!enabled_[size_t(i)])
            continue;
        const ColorBookFile& book = *books_[size_t(i)];
        const bool customerBook = book.hasCustomerList();
        if (customerBook && (!haveCustomer || !book.hasCustomer(customer)))
            continue;
        if (best && bestFromCustomer && !customerBook)
            continue;
        auto hit = book.findColor(
            name.c_str(),
            preferLab ? ColorBookFile::LabValues::First : ColorBookFile::LabValues::InTurn,
            vendorLike && !customerBook ? ColorBookFile::PaperSuffix::Tolerated
                                        : ColorBookFile::PaperSuffix::Exact,
            nameCase);
        if (!hit)
            continue;
        bool quality;
        if (preferLab)
            quality = hit->IsLab();
        else if (n > 0 || table)
            quality = hit->matchesModel(n, table);
        else
            quality = !hit->IsLab();
        bool keep = !best;
        if (!keep && customerBook && !bestFromCustomer)
            keep = true;
        else if (!keep && customerBook == bestFromCustomer) {
            if (quality && !bestQuality)
                keep = true;
            else if (quality == bestQuality && !hit->getAlias() && best->getAlias())
                keep = true;
        }
        if (!keep)
            continue;
        best = std::move(hit);
        bestFromCustomer = customerBook;
        bestQuality = quality;
        if (quality && !best->getAlias() && !(haveCustomer && !customerBook))
            break;
    }
    if (!best)
        return nullptr;
    best->setOutput(color.getOutput());
    // A match that reads as the ink's own name takes the ink's bytes: a UTF-8 name of a
    // document is the book's entry, not a rename to the book's ANSI spelling.
    const bool sameText = best->getName() && color.getName() &&
                          nameToWide(best->getName()) == nameToWide(color.getName());
    if (converted || color.getAlias() || sameText)
        best->setName(color.getName());
    if (color.getAlias()) {
        if (!best->getAlias())
            best->setAlias(color.getAlias());
        else if (best->getName() && !strcmp(best->getAlias(), best->getName()))
            best->setAlias(nullptr);
    }
    return best;
}

std::unique_ptr<SColor> ColorBookList::findColorByName(const char* name, NameOutput output, int n,
                                                       const SColTable* table,
                                                       const char* customer) const {
    if (!name || !*name)
        return nullptr;
    SColor probe;
    probe.setName(name);
    probe.setOutput(output == NameOutput::Process ? kOutputProcess : kOutputSeparate);
    if (auto found = findColorFiltered(probe, ColorBookFile::NameCase::Ignored, n, table, customer))
        return found;

    std::string s = std::string(name).substr(0, 127);
    if (beginsWithText(s, "pantone") || beginsWithText(s, "Pantone"))
        s.replace(0, 7, "PANTONE");
    else if (beginsWithText(s, "hks") || beginsWithText(s, "Hks"))
        s.replace(0, 3, "HKS");
    if (!beginsWithText(s, "PANTONE") && !beginsWithText(s, "HKS")) {
        if (!s.empty() && s[0] == ' ')
            s.erase(0, 1);
        s = "PANTONE " + s;
    } else if (beginsWithText(s, "PANTONE") && s.size() > 7 && s[7] != ' ') {
        s.insert(7, 1, ' ');
    } else if (beginsWithText(s, "HKS") && s.size() > 3 && s[3] != ' ') {
        s.insert(3, 1, ' ');
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (isDigit(s.back())) {
        s += beginsWithText(s, "HKS") ? " K" : " C";
    } else if (s.size() >= 2) {
        if (isDigit(s[s.size() - 2]))
            s.insert(s.size() - 1, 1, ' ');
        if (s[s.size() - 2] == ' ' && s.back() >= 'a' && s.back() <= 'z')
            s.back() = char(s.back() - 'a' + 'A');
    }
    s = s.substr(0, 127);
    if (s == name)
        return nullptr;
    probe.setName(s.c_str());
    return findColorFiltered(probe, ColorBookFile::NameCase::Ignored, n, table, customer);
}

void SColor::setTableNameFromBook(const ColorBookFile& book) {
    setTableName(book.getName().c_str());
}

void SColTable::applyColorBook(const ColorBookList& books, BookSettings taken) {
    const auto [values, typeAndPurpose, overprint] = taken;
    for (auto& ink : inks_) {
        if (ink->hasName("Cyan") || ink->hasName("Magenta") || ink->hasName("Yellow") ||
            ink->hasName("Black"))
            continue;
        auto found = books.findColor(*ink, ColorBookFile::NameCase::Ignored);
        if (!found)
            continue;
        if (values) {
            ink->copyValues(*found);
            adoptModel(*ink);
        }
        if (typeAndPurpose) {
            ink->setType(found->getType());
            ink->setPurpose(found->getPurpose());
        }
        if (overprint)
            ink->setOverprint(found->getOverprint());
    }
}
