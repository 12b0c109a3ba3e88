// Defaults of the imposition records that need code: the format lists of text marks, the
// colour of a text mark and the abstract profile's private path.
#include "jobticket/impo_data_rec.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/text_convert.h"
#include "base/xml_part.h"

TextMarkContent::TextMarkContent()
    : vDateFormats{L"MM/DD/YY",    L"DD/MM/YY",  L"DD-MM-YYYY", L"DD MM YYYY",
                   L"DD-MMM-YYYY", L"DD-MMM-YY", L"DD-MM-YY",   L"YY-MM-DD",
                   L"YY MM DD",    L"DD MM YY",  L"YYYY-MM-DD", L"YYYY MM DD"},
      vTimeFormats{L"HH:MM", L"HH:MM:SS"} {}

MarkTextRec::MarkTextRec() {
    color.name = L"All";
    color.density = 0.5;
}

namespace {

// The folder and the process that made it: a forked child that inherits the path uses it but
// leaves it to its maker.
struct PrivateFolder {
    std::mutex lock;
    std::string path;
    pid_t owner = 0;
    bool atExit = false;
};

PrivateFolder& privateFolder() {
    static PrivateFolder* folder = new PrivateFolder; // outlives the exit handlers
    return *folder;
}

const bool gCleanupRegistered = (RegisterXmlPartCleanup(&removeJobTicketPrivateFolder), true);

} // namespace

OSPath jobTicketPrivateFolder() {
    PrivateFolder& f = privateFolder();
    std::lock_guard guard(f.lock);
    if (f.path.empty()) {
        const OSPath made = OSPath::makePrivateTempFolder(L"fp-jobticket-");
        if (!made.getPath().empty()) {
            f.path = made.nativePath();
            while (f.path.size() > 1 && f.path.back() == '/')
                f.path.pop_back();
            f.owner = ::getpid();
            if (!f.atExit) {
                f.atExit = true;
                std::atexit(removeJobTicketPrivateFolder);
            }
        }
    }
    if (f.path.empty())
        return OSPath();
    return OSPath(utf8ToWide(f.path + "/"));
}

void removeJobTicketPrivateFolder() {
    PrivateFolder& f = privateFolder();
    std::lock_guard guard(f.lock);
    if (f.path.empty() || f.owner != ::getpid())
        return;
    std::error_code ec;
    std::filesystem::remove_all(f.path, ec);
    f.path.clear();
    f.owner = 0;
}

void removeReaderMarkFiles(std::vector<ImpoFileRef>& files) {
    for (ImpoFileRef& file : files) {
        if (!file.madeByReader)
            continue;
        std::error_code ec;
        std::filesystem::remove(file.path.nativePath(), ec);
        file.madeByReader = false;
    }
}

void removeReaderMarkFiles(ImpoDataRec& record) {
    removeReaderMarkFiles(record.Template.Data.vFiles);
    removeReaderMarkFiles(record.PrintLayout.vReferencedFiles);
    for (ImpoLayoutParams& layout : record.vAlternativeLayouts)
        removeReaderMarkFiles(layout.vReferencedFiles);
}

AbstractProfileRec::AbstractProfileRec() {
    OSPath folder = jobTicketPrivateFolder();
    if (!folder.getPath().empty()) {
        profilePath = folder;
        profilePath.append(L"AbstractProfile.icc");
    }
}
