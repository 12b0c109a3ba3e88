// Defaults of the imposition records that need code: the format lists of text marks, the
// colour of a text mark and the abstract profile's private path.
#include "jobticket/impo_data_rec.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/text_convert.h"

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

std::string& privateFolderText() {
    static std::string folder;
    return folder;
}

void removePrivateFolder() {
    std::error_code ec;
    if (!privateFolderText().empty())
        std::filesystem::remove_all(privateFolderText(), ec);
}

} // namespace

OSPath jobTicketPrivateFolder() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string templ = OSPath::getTempPath().nativePath();
        if (!templ.empty() && templ.back() != '/')
            templ += '/';
        templ += "fp-jobticket-XXXXXX";
        if (::mkdtemp(templ.data())) {
            privateFolderText() = templ;
            std::atexit(removePrivateFolder);
        }
    });
    if (privateFolderText().empty())
        return OSPath();
    return OSPath(utf8ToWide(privateFolderText() + "/"));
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
