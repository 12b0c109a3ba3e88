// The plug-in's XML part as the rest of it reaches it: everything that stands on Xerces-C (job
// tickets, imposition, master data, the XML preferences and files). A program that links the
// libraries whole (the tests) has it from its start; the plug-in module has it as
// folioprep21_xml.so beside itself and loads it the first time a part of it is asked for, so a
// start that reads no ticket never loads the XML library and the network libraries below it.
// The windows module names it, so a start with windows has it too.
#pragma once

#include <string>

class ColorBookList;
class ConfigFile;

// The master-data server's colour books (MDColorBookCache) as the modules outside the XML part
// call them. Wholly abstract with an inline destructor: a module that calls it needs neither
// the part's code nor its type information (the sanitizers' type checks read the latter).
class ColorBookServer {
public:
    virtual ~ColorBookServer() = default;
    virtual bool hasService() const = 0;
    // Which books the list holds (MDColorBookCache::Kind).
    virtual int kind() const = 0;
    // The books read from the cache files; null before any were read.
    virtual ColorBookList* list() const = 0;
    virtual bool checkForChanges(int kind) = 0;
    virtual bool refresh(int kind, bool force) = 0;
    virtual void markListChanged() = 0;
    virtual void save(ConfigFile& settings) = 0;
    // Edits written back to the server; indices are list positions.
    virtual bool setActiveFlags(const int* indices, int count, bool active) = 0;
    virtual bool uploadBook(int index) = 0;
    virtual bool swapBooks(int first, int second) = 0;
    virtual bool removeBook(int index) = 0;
    virtual bool updateBook(int index) = 0;
    virtual bool addToOrder(int index, bool active) = 0;
};

struct XmlPart {
    // Starts the XML library (once; later calls do nothing); throws when it cannot start.
    void (*start)();
    // The master-data server's colour books; null when they cannot be made. The caller owns
    // the result.
    ColorBookServer* (*makeColorBookCache)(const std::string& serverName,
                                            const std::string& baseFolder,
                                            const ConfigFile* settings, int kind);
};

// The part registers itself as it loads.
void RegisterXmlPart(const XmlPart* part);
// The part when it is there, without loading it.
const XmlPart* FindXmlPart();
// The part, loaded at the first call and started; null when the module cannot be loaded. Throws
// what its start throws.
const XmlPart* GetXmlPart();
// What the part's code keeps in the temporary folder for the session (the job-ticket code's
// private folder) goes when the plug-in unloads, not only when the process ends: a process that
// ends without its exit handlers (a forked session's _exit) left it behind. The part registers
// how as it loads; CleanUpXmlPart does nothing when it never registered.
void RegisterXmlPartCleanup(void (*cleanup)());
void CleanUpXmlPart();
// Opens the module (the plug-in sets it; a program that links the part has no need of one).
using XmlPartLoader = void (*)();
void SetXmlPartLoader(XmlPartLoader loader);
