#include "masterdata/md_color_book_cache.h"

#include "base/config_file.h"
#include "base/file_sys.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_query.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_settings.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kName = "MDColorBookCache";
constexpr const char* kClientID = "KRVS:Folioprep21";

std::string numberedFile(const std::string& folder, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.xml", number);
    return folder + name;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes "00001.xml" onwards up to the first missing number.
void removeNumberedFiles(const std::string& folder) {
    for (int i = 1;; ++i) {
        const std::string path = numberedFile(folder, i);
        if (!fileExists(path))
            break;
        ::unlink(path.c_str());
    }
}

bool makeFolder(const std::string& path) {
    const int e = FileSys::makeDir(path);
    return e == 0 || e == EEXIST;
}

const char* orderName(int kind) {
    return kind == MDColorBookCache::kDunmerelleOrder ? "DunmerelleColorBookOrder" : "Default";
}

bool activeOf(MDElement& item) {
    bool active = true;
    auto* orderItem = dynamic_cast<MDColorBookOrderItem*>(&item);
    if (orderItem && !orderItem->isActive(active))
        active = true;
    return active;
}

// The "Name" of the colour book an order item refers to: 1 read, 0 the book could not be
// fetched, -1 its name could not be read.
int itemBookName(MDElement& item, std::string& name) {
    auto* orderItem = dynamic_cast<MDColorBookOrderItem*>(&item);
    if (!orderItem)
        return 0;
    MDS_SERVICE_ERROR error;
    MDDataPtr book;
    orderItem->getColorBook(error, book);
    if (!error.ok() || !book)
        return 0;
    return book->getAttribute("Name", name) ? 1 : -1;
}

const char* colorTypeText(int type) {
    switch (type) {
    case kColorTransparent:
        return "Transparent";
    case kColorOpaque:
        return "Opaque";
    case kColorOpaqueIgnore:
        return "OpaqueIgnore";
    case kColorDieline:
        return "DieLine";
    default:
        return "Normal";
    }
}

std::vector<double> cmykOf(const SColor& c) {
    double cmyk[4] = {};
    if (!c.getCMYK(cmyk))
        return {};
    return std::vector<double>(cmyk, cmyk + 4);
}

} // namespace

MDColorBookCache::MDColorBookCache(const std::string& serverName, const std::string& baseFolder,
                                   const ConfigFile* settings, int kind)
    : kind_(kind) {
    DBG_TRACE_SCOPE(kName);
    if (settings)
        readFlags(*settings);
    if (MDServiceAccess::init(MDServiceAccess::XMLParser::Left).ok()) {
        std::string user, password;
        const std::string logon = MDSSettings::cacheLogonFile();
        if (!mdsReadLogonFile(logon, user, password)) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "no usable logon file " << DBG::narrow(logon)
                                              << " (it must exist and be readable by its owner "
                                                 "only)");
        } else {
            MDServiceAccess::getService(serverName, MDSSettings::defaultServerPort(), user,
                                        password, kClientID, service_);
        }
        if (!service_) {
            service_.reset();
            MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left);
        }
    }
    makeBasePath(serverName, baseFolder);
    if (service_)
        loadFiles(kind_);
}

MDColorBookCache::~MDColorBookCache() {
    list_.reset();
    if (service_) {
        service_.reset();
        MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left);
    }
}

void MDColorBookCache::readFlags(const ConfigFile& settings) {
    int32_t n = 0;
    const char* text = nullptr;
    if (settings.GetLong("MDS_NCOL", n) != ConfigFile::kOk ||
        settings.GetString("MDS_UCOL", &text) != ConfigFile::kOk || !text || n <= 0)
        return;
    const size_t length = std::strlen(text);
    if (length < 2 * static_cast<size_t>(n) - 1)
        return;
    flags_.assign(static_cast<size_t>(n), 1);
    for (int32_t i = 0; i < n; ++i)
        flags_[size_t(i)] = text[2 * size_t(i)] == '0' ? 0 : 1;
}

void MDColorBookCache::makeBasePath(const std::string& serverName, const std::string& baseFolder) {
    basePath_.clear();
    // The server name becomes one folder: a name that would climb or nest gives no cache.
    if (serverName.empty() || serverName == "." || serverName == ".." ||
        serverName.find('/') != std::string::npos || baseFolder.empty())
        return;
    std::string base = baseFolder;
    if (base.back() != '/')
        base += '/';
    base += "Tovanex/";
    if (!makeFolder(base))
        return;
    base += serverName + "/";
    if (!makeFolder(base))
        return;
    basePath_ = base;
}

std::string MDColorBookCache::cacheFolder(int kind) const {
    if (basePath_.empty() || kind < kAllBooks || kind > kDunmerelleOrder)
        return std::string();
    const std::string folder = basePath_ + "ColorTables" + std::to_string(kind + 1) + "/";
    return makeFolder(folder) ? folder : std::string();
}

void MDColorBookCache::loadFiles(int kind) {
    const std::string folder = cacheFolder(kind);
    if (folder.empty())
        return;
    for (int i = 1;; ++i) {
        const std::string path = numberedFile(folder, i);
        if (!fileExists(path))
            break;
        const auto use = flags_.size() < size_t(i) || flags_[size_t(i) - 1] != 0
                             ? ColorBookList::Use::Enabled
                             : ColorBookList::Use::Disabled;
        if (!list_)
            list_ = std::make_unique<ColorBookList>(50, false, true);
        int status = 1;
        auto book = std::make_unique<ColorBookFile>(path.c_str(), &status);
        // A book without colours is kept: the server may hold one.
        if (status == 0 || status == 4)
            list_->add(std::move(book), use);
        else
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "skipping " << DBG::narrow(path) << " (status " << status << ")");
    }
}

void MDColorBookCache::clearFiles(int kind) {
    const std::string folder = cacheFolder(kind);
    if (!folder.empty())
        removeNumberedFiles(folder);
    list_.reset();
}

void MDColorBookCache::saveFiles() {
    const std::string folder = cacheFolder(kind_);
    if (folder.empty())
        return;
    removeNumberedFiles(folder);
    if (!list_)
        return;
    for (int i = 0; i < list_->count(); ++i) {
        if (!list_->at(i)->save(numberedFile(folder, i + 1).c_str())) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "cannot write the cache file " << i + 1);
            clearFiles(kind_);
            return;
        }
    }
}

void MDColorBookCache::save(ConfigFile& settings) {
    if (!list_)
        return;
    const int n = list_->count();
    std::string text;
    for (int i = 0; i < n; ++i)
        text += list_->isEnabled(i) ? "1 " : "0 ";
    settings.SetLong("MDS_NCOL", n);
    settings.SetString("MDS_UCOL", text.c_str());
    if (modified_)
        saveFiles();
}

bool MDColorBookCache::refresh(int kind, Export exportBooks) {
    DBG_TRACE_SCOPE(kName);
    if (!service_)
        return false;
    if (exportBooks == Export::Forced || !list_ || kind != kind_) {
        clearFiles(kind_);
        const bool exported = kind == kAllBooks ? exportAllBooks() : exportOrder(kind);
        checkPending_ = modified_ = !exported;
        if (!exported)
            return false;
    }
    kind_ = kind;
    return true;
}

bool MDColorBookCache::writeFile(int kind, int number, const MDDataPtr& item) const {
    const std::string folder = cacheFolder(kind);
    if (folder.empty() || !item)
        return false;
    const XMLDataPtr data = item->getXMLData();
    if (!data)
        return false;
    const std::string path = numberedFile(folder, number);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const std::string& content = data->content;
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && written;
}

bool MDColorBookCache::exportAllBooks() {
    std::vector<MDDataPtr> books;
    if (!service_->query("ColorBook", books).ok())
        return false;
    const std::string folder = cacheFolder(kAllBooks);
    if (folder.empty())
        return false;
    // Files of an earlier export must not follow the new ones.
    removeNumberedFiles(folder);
    if (books.empty())
        return true;
    int n = 0;
    for (const MDDataPtr& book : books) {
        if (!writeFile(kAllBooks, n + 1, book))
            break;
        ++n;
    }
    const bool all = n == static_cast<int>(books.size());
    if (all)
        loadFiles(kAllBooks);
    else
        clearFiles(kAllBooks);
    return all;
}

bool MDColorBookCache::findOrder(int kind, std::vector<MDDataPtr>& orders,
                                 std::vector<MDElementPtr>& items) {
    orders.clear();
    items.clear();
    MDQueryPtr query(new MDAttributeQuery("Name", MDAttributeQuery::EQUVAL, orderName(kind)));
    if (!service_->query("ColorBookOrder", query, orders).ok() || orders.empty())
        return false;
    auto* order = orders.front().as<MDColorBookOrder>();
    if (!order)
        return false;
    MDS_SERVICE_ERROR error;
    order->getItems(error, items);
    return true;
}

bool MDColorBookCache::exportOrder(int kind) {
    std::vector<MDDataPtr> orders;
    std::vector<MDElementPtr> items;
    if (!findOrder(kind, orders, items))
        return false;
    const std::string folder = cacheFolder(kind);
    if (folder.empty())
        return false;
    removeNumberedFiles(folder);
    if (items.empty())
        return true;
    // Each used flag stays with the book written, so that files and flags pair up when a
    // book cannot be fetched.
    std::vector<std::uint8_t> flags;
    bool all = true;
    for (const MDElementPtr& item : items) {
        auto* orderItem = item.as<MDColorBookOrderItem>();
        if (!orderItem)
            continue;
        MDS_SERVICE_ERROR error;
        MDDataPtr book;
        orderItem->getColorBook(error, book);
        if (!error.ok() || !book)
            continue;
        if (!writeFile(kind, static_cast<int>(flags.size()) + 1, book)) {
            all = false;
            break;
        }
        flags.push_back(activeOf(*item) ? 1 : 0);
    }
    if (all) {
        flags_ = std::move(flags);
        loadFiles(kind);
    } else {
        clearFiles(kind);
    }
    return all;
}

bool MDColorBookCache::checkForChanges(int kind) {
    DBG_TRACE_SCOPE(kName);
    if (!checkPending_ || !service_ || !list_)
        return false;
    const bool changed = kind == kAllBooks ? isAllChanged() : isOrderChanged(kind);
    checkPending_ = modified_ = false;
    return changed;
}

bool MDColorBookCache::isAllChanged() {
    if (kind_ != kAllBooks)
        return true;
    std::vector<MDViewPtr> views;
    if (!service_->queryView("ColorBookView", views).ok() ||
        static_cast<int>(views.size()) != list_->count())
        return true;
    for (size_t i = 0; i < views.size(); ++i) {
        std::string name, id;
        int changeCount = 0;
        if (!views[i] || !views[i]->getAttribute("Name", name) || !views[i]->getID(id) ||
            !views[i]->getIntAttribute("ChangeCount", changeCount))
            return true;
        if (!matchesLocal(static_cast<int>(i), name, id, changeCount, BookUse::Used))
            return true;
    }
    return false;
}

bool MDColorBookCache::isOrderChanged(int kind) {
    if (kind != kind_)
        return true;
    std::vector<MDDataPtr> orders;
    std::vector<MDElementPtr> items;
    if (!findOrder(kind, orders, items) || orders.size() != 1 || !list_ ||
        static_cast<int>(items.size()) != list_->count())
        return true;
    for (size_t p = 0; p < items.size(); ++p) {
        auto* orderItem = items[p].as<MDColorBookOrderItem>();
        if (!orderItem)
            return true;
        const bool active = activeOf(*orderItem);
        MDS_SERVICE_ERROR error;
        MDViewPtr view;
        orderItem->getColorBookView(error, view);
        std::string name, id;
        int changeCount = 0;
        if (!error.ok() || !view || !view->getAttribute("Name", name) || !view->getID(id) ||
            !view->getIntAttribute("ChangeCount", changeCount))
            return true;
        if (!matchesLocal(static_cast<int>(p), name, id, changeCount,
                          active ? BookUse::Used : BookUse::Unused))
            return true;
    }
    return false;
}

bool MDColorBookCache::matchesLocal(int position, const std::string& name, const std::string& id,
                                    int changeCount, BookUse use) {
    ColorBookFile* book = list_ ? list_->at(position) : nullptr;
    if (!book)
        return false;
    std::string localName, localID;
    book->getNameText(localName);
    book->getID(localID);
    if (strcasecmp(localName.c_str(), name.c_str()) != 0 ||
        strcasecmp(localID.c_str(), id.c_str()) != 0 || book->getChangeCount() != changeCount)
        return false;
    list_->setEnabled(position, use == BookUse::Used);
    return true;
}

std::string MDColorBookCache::bookName(int index) const {
    ColorBookFile* book = list_ ? list_->at(index) : nullptr;
    std::string name;
    if (book)
        toUTF8(book->getName().c_str(), name);
    return name;
}

bool MDColorBookCache::findBooks(const std::string& name, std::vector<MDDataPtr>& books) {
    books.clear();
    MDQueryPtr query(new MDAttributeQuery("Name", MDAttributeQuery::EQUVAL, name));
    return service_->query("ColorBook", query, books).ok();
}

bool MDColorBookCache::findServerBooks(int index, std::string& name,
                                       std::vector<MDDataPtr>& books) {
    name = bookName(index);
    return !name.empty() && findBooks(name, books) && !books.empty();
}

int MDColorBookCache::editGuard() const {
    if (!service_)
        return -1;
    return list_ ? 0 : 1;
}

bool MDColorBookCache::setActiveFlags(const int* indices, int count, bool active) {
    DBG_TRACE_SCOPE(kName);
    if (const int g = editGuard(); g != 0)
        return g > 0;
    std::vector<MDDataPtr> orders;
    std::vector<MDElementPtr> items;
    if (!findOrder(kind_, orders, items))
        return false;
    bool changed = false;
    bool endedEarly = false;
    for (int n = 0; indices && n < count && !items.empty() && !endedEarly; ++n) {
        const int k = indices[n];
        const std::string name = bookName(k);
        if (name.empty()) {
            endedEarly = true;
            break;
        }
        for (size_t q = static_cast<size_t>(k); q < items.size(); ++q) {
            std::string serverName;
            const int read = itemBookName(*items[q], serverName);
            if (read == 0)
                continue;
            if (read < 0) {
                endedEarly = true;
                break;
            }
            if (serverName == name) {
                items[q].as<MDColorBookOrderItem>()->setActive(active);
                changed = true;
                break;
            }
        }
    }
    if (changed)
        return service_->update(orders).ok();
    return !endedEarly;
}

void MDColorBookCache::fillColor(const SColTable& table, int position, MDElement& element) {
    const SColor* c = table.at(position);
    auto* color = dynamic_cast<MDColor*>(&element);
    if (!c || !color)
        return;
    std::string name;
    toUTF8(c->getName(), name);
    color->setName(name);
    color->setColorType(colorTypeText(c->getType()));
    const int n = c->getComponentCount();
    const SColTable* process = table.getProcessTable();
    auto deviceN = [&] {
        double values[SColor::kMaxComponents] = {};
        if (process && c->mapToColorants(*process, values))
            color->setDeviceN(std::vector<double>(values, values + n));
        else
            color->setDeviceN(std::vector<double>(c->getComponents(), c->getComponents() + n));
    };
    if (c->getColorants()) {
        deviceN();
    } else if (n == 3) {
        double lab[3];
        if (c->getLab(lab))
            color->setLab(std::vector<double>(lab, lab + 3));
    } else if (n <= 4) {
        const std::vector<double> cmyk = cmykOf(*c);
        if (!cmyk.empty())
            color->setCMYK(cmyk);
    } else {
        deviceN();
    }
}

bool MDColorBookCache::addColors(MDData& book, const SColTable& table) {
    auto* colorBook = dynamic_cast<MDColorBook*>(&book);
    if (!colorBook)
        return false;
    for (int i = 0; i < table.getCount(); ++i) {
        MDS_SERVICE_ERROR error;
        MDElementPtr color;
        colorBook->addColor(error, color);
        if (!error.ok() || !color)
            return false;
        fillColor(table, i, *color);
    }
    return true;
}

bool MDColorBookCache::uploadBook(int index) {
    DBG_TRACE_SCOPE(kName);
    if (const int g = editGuard(); g != 0)
        return g > 0;
    const std::string name = bookName(index);
    std::vector<MDDataPtr> found;
    if (name.empty() || !findBooks(name, found) || !found.empty())
        return false;
    MDDataPtr item;
    if (!service_->create("ColorBook", item).ok() || !item.as<MDColorBook>())
        return false;
    auto* book = item.as<MDColorBook>();
    book->setName(name);
    const std::unique_ptr<SColTable> table = list_->at(index)->makeTable({.decodeNames = true});
    bool filled = static_cast<bool>(table);
    const SColTable* process = table ? table->getProcessTable() : nullptr;
    if (filled && process && !process->isProcessCMYK()) {
        MDS_SERVICE_ERROR error;
        MDElementPtr space;
        book->addDeviceNSpace(error, space);
        auto* deviceN = space.as<MDDeviceNSpace>();
        filled = error.ok() && deviceN;
        if (filled)
            deviceN->setName(process->isProcessCMYKOG() ? "Hexachrome" : "DeviceN");
        for (int i = 0; filled && i < process->getCount(); ++i) {
            MDElementPtr separation;
            deviceN->addSeparationSpec(error, separation);
            auto* separationSpec = separation.as<MDSeparationSpec>();
            filled = error.ok() && separationSpec;
            if (!filled)
                break;
            std::string colorant;
            toUTF8(process->at(i)->getName(), colorant);
            separationSpec->setName(colorant);
            const std::vector<double> cmyk = cmykOf(*process->at(i));
            if (!cmyk.empty())
                separationSpec->setCMYK(cmyk);
        }
    }
    if (filled)
        filled = addColors(*book, *table);
    if (filled && service_->update(item).ok()) {
        modified_ = true;
        return true;
    }
    // The item made above would stay on the server as a nameless empty book.
    service_->remove(item);
    return false;
}

bool MDColorBookCache::editServerBooks(
    int index, const std::function<bool(const std::string&, std::vector<MDDataPtr>&)>& change) {
    if (const int g = editGuard(); g != 0)
        return g > 0;
    std::string name;
    std::vector<MDDataPtr> found;
    return findServerBooks(index, name, found) && change(name, found);
}

bool MDColorBookCache::updateBook(int index) {
    DBG_TRACE_SCOPE(kName);
    return editServerBooks(index, [&](const std::string&, std::vector<MDDataPtr>& found) {
        auto* book = found.front().as<MDColorBook>();
        if (!book)
            return false;
        MDS_SERVICE_ERROR error;
        std::vector<MDElementPtr> colors;
        book->getColors(error, colors);
        if (!error.ok() || colors.empty())
            return false;
        for (const MDElementPtr& color : colors)
            book->removeColor(color);
        const std::unique_ptr<SColTable> table = list_->at(index)->makeTable({.decodeNames = true});
        if (!table || !addColors(*book, *table))
            return false;
        if (!service_->update(found.front()).ok())
            return false;
        modified_ = true;
        return true;
    });
}

bool MDColorBookCache::removeBook(int index) {
    DBG_TRACE_SCOPE(kName);
    return editServerBooks(index, [&](const std::string& name, std::vector<MDDataPtr>& found) {
        return removeServerBook(name, found);
    });
}

bool MDColorBookCache::removeServerBook(const std::string& name, std::vector<MDDataPtr>& found) {
    std::string serverName;
    if (!found.front()->getAttribute("Name", serverName) || serverName != name)
        return false;
    std::string id;
    found.front()->getID(id);
    if (!service_->remove(found.front()).ok())
        return false;
    modified_ = true;
    // The order's items of the removed book would name a book the server no longer has.
    std::vector<MDDataPtr> orders;
    std::vector<MDElementPtr> items;
    if (!id.empty() && findOrder(kind_, orders, items)) {
        bool dropped = false;
        for (const MDElementPtr& item : items) {
            std::string bookID;
            auto* orderItem = item.as<MDColorBookOrderItem>();
            if (orderItem && orderItem->getColorBookID(bookID) && bookID == id) {
                orders.front()->removeElement(item);
                dropped = true;
            }
        }
        if (dropped)
            service_->update(orders);
    }
    return true;
}

bool MDColorBookCache::addToOrder(int index, bool active) {
    DBG_TRACE_SCOPE(kName);
    if (const int g = editGuard(); g != 0)
        return g > 0;
    std::string name;
    std::vector<MDDataPtr> found;
    std::vector<MDDataPtr> orders;
    std::vector<MDElementPtr> items;
    if (index < 0 || !findServerBooks(index, name, found) || !findOrder(kind_, orders, items))
        return false;
    std::string id;
    found.front()->getID(id);
    MDS_SERVICE_ERROR error;
    MDElementPtr added;
    orders.front()->createElement(error, "ColorBookOrderItem", added);
    if (!error.ok() || !added.as<MDColorBookOrderItem>())
        return false;
    items.push_back(added);
    // New items come last: the ones from index on pass their book down by one.
    const std::size_t at = std::min(static_cast<std::size_t>(index), items.size() - 1);
    for (std::size_t p = items.size() - 1; p > at; --p) {
        auto* to = items[p].as<MDColorBookOrderItem>();
        auto* from = items[p - 1].as<MDColorBookOrderItem>();
        std::string moved;
        if (!to || !from || !from->getColorBookID(moved))
            return false;
        to->setColorBookID(moved);
        to->setActive(activeOf(*from));
    }
    auto* item = items[at].as<MDColorBookOrderItem>();
    item->setColorBookID(id);
    item->setActive(active);
    if (!service_->update(orders).ok())
        return false;
    modified_ = true;
    return true;
}

bool MDColorBookCache::swapBooks(int first, int second) {
    DBG_TRACE_SCOPE(kName);
    if (const int g = editGuard(); g != 0)
        return g > 0;
    const std::string firstName = bookName(first);
    const std::string secondName = bookName(second);
    std::vector<MDDataPtr> orders;
    std::vector<MDElementPtr> items;
    if (firstName.empty() || secondName.empty() || !findOrder(kind_, orders, items))
        return false;
    struct Found {
        MDColorBookOrderItem* item = nullptr;
        std::string id;
        bool active = true;
    } a, b;
    for (size_t p = static_cast<size_t>(std::min(first, second));
         p < items.size() && !(a.item && b.item); ++p) {
        std::string name;
        if (itemBookName(*items[p], name) != 1)
            return false;
        Found* target = !a.item && name == firstName    ? &a
                        : !b.item && name == secondName ? &b
                                                        : nullptr;
        if (!target)
            continue;
        target->item = items[p].as<MDColorBookOrderItem>();
        target->item->getColorBookID(target->id);
        target->active = activeOf(*target->item);
    }
    // Both books must be found: anything else changes nothing and says so.
    if (!a.item || !b.item)
        return false;
    a.item->setColorBookID(b.id);
    a.item->setActive(b.active);
    b.item->setColorBookID(a.id);
    b.item->setActive(a.active);
    if (!service_->update(orders).ok())
        return false;
    modified_ = true;
    return true;
}

bool mdsReadLogonFile(const std::string& path, std::string& user, std::string& password) {
    user.clear();
    password.clear();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ownerOnly = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    ::close(fd);
    if (!ownerOnly)
        return false;
    ConfigFile file;
    const char* u = nullptr;
    const char* p = nullptr;
    if (file.Read(path.c_str()) != ConfigFile::kOk ||
        file.GetString("User", &u) != ConfigFile::kOk ||
        file.GetString("Password", &p) != ConfigFile::kOk || !u || !*u || !p)
        return false;
    user = u;
    password = p;
    return true;
}

bool mdsWriteLogonFile(const std::string& path, const std::string& user,
                       const std::string& password) {
    if (path.empty())
        return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ConfigFile file;
    file.SetString("User", user.c_str());
    file.SetString("Password", password.c_str());
    std::vector<char> text(4096 + user.size() * 4 + password.size() * 4);
    int32_t length = static_cast<int32_t>(text.size());
    bool ok = file.Format(text.data(), length) == ConfigFile::kOk;
    ok = ok && ::write(fd, text.data(), size_t(length)) == length;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}
