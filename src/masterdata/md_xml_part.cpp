// The XML part's registration (base/xml_part.h): what the rest of the plug-in asks of it.
#include "base/xml_part.h"

#include <new>

#include "jdf/xml_platform.h"
#include "masterdata/md_color_book_cache.h"

namespace {

// Adapter that gives an MDColorBookCache the ColorBookServer interface, so callers work through
// base/xml_part.h without seeing the cache. It owns the cache by value and adds no state of its
// own.
class ServerColorBooks final : public ColorBookServer {
public:
    ServerColorBooks(const std::string& serverName, const std::string& baseFolder,
                     const ConfigFile* settings, int kind)
        : cache_(serverName, baseFolder, settings, kind) {}

    bool hasService() const override { return cache_.hasService(); }
    int kind() const override { return cache_.kind(); }
    ColorBookList* list() const override { return cache_.list(); }
    bool checkForChanges(int kind) override { return cache_.checkForChanges(kind); }
    // The flag becomes the cache's enum: true asks for a forced export, false for one when it is
    // missing.
    bool refresh(int kind, bool force) override {
        return cache_.refresh(kind, force ? MDColorBookCache::Export::Forced
                                          : MDColorBookCache::Export::WhenMissing);
    }
    void markListChanged() override { cache_.markListChanged(); }
    void save(ConfigFile& settings) override { cache_.save(settings); }
    bool setActiveFlags(const int* indices, int count, bool active) override {
        return cache_.setActiveFlags(indices, count, active);
    }
    bool uploadBook(int index) override { return cache_.uploadBook(index); }
    bool swapBooks(int first, int second) override { return cache_.swapBooks(first, second); }
    bool removeBook(int index) override { return cache_.removeBook(index); }
    bool updateBook(int index) override { return cache_.updateBook(index); }
    bool addToOrder(int index, bool active) override { return cache_.addToOrder(index, active); }

private:
    MDColorBookCache cache_;
};

// The caller takes over the object, as nothing here keeps it. A null result means that its memory
// could not be had; an exception from the cache's constructor still passes through.
ColorBookServer* makeColorBookCache(const std::string& serverName, const std::string& baseFolder,
                                    const ConfigFile* settings, int kind) {
    return new (std::nothrow) ServerColorBooks(serverName, baseFolder, settings, kind);
}

// Registered by address, so it has static storage and stands before gRegistered, whose initialiser
// runs the registration as a side effect during static initialisation.
const XmlPart kXmlPart{&JDF::xmlInitialize, &makeColorBookCache};
const bool gRegistered = (RegisterXmlPart(&kXmlPart), true);

} // namespace

// Every program that links the master-data library names this (src/masterdata/CMakeLists.txt),
// so that the registration above is linked in although nothing calls into this unit.
extern "C" void FolioprepXmlPart() {}
