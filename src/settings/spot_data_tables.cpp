// SpotData: the operations on the colour-table list of the tool set - duplicating, deleting,
// renaming and moving tables of the colour pool, and forwarding the list's changes to the
// master-data server when it is in use. No file of a folder whose path holds "Master Data" is
// written, renamed or deleted here; a rename never replaces an existing file.
#include "settings/spot_data.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/checked_format.h"
#include "base/file_path.h"
#include "base/xml_part.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "toolui/color_table_list.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

constexpr uint16_t kTableWriteError = 57;
constexpr uint16_t kTableDeleteError = 59;
constexpr uint16_t kTableRenameError = 60;

bool spotTablesPlainName(const char* name) {
    if (!name || !*name)
        return false;
    const std::string n = name;
    return n != "." && n != ".." && n.find_first_of("/\\:") == std::string::npos;
}

bool spotTablesExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Renames without ever replacing the target: renameat2 with RENAME_NOREPLACE where the kernel
// and file system have it, else a hard link and the removal of the old name.
bool spotTablesRenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                  RENAME_NOREPLACE) == 0)
        return true;
    if (errno != ENOSYS && errno != EINVAL)
        return false;
#endif
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    return ::unlink(from.c_str()) == 0;
}

} // namespace

std::string SpotData::writablePool() const {
    const std::string pool = GetColorPoolFolder();
    if (pool.empty() || pool.find("Master Data") != std::string::npos)
        return std::string();
    return pool;
}

bool SpotData::serverFailed() {
    if (context_ && context_->reportList) {
        context_->reportList->Clear();
        context_->reportList->AddNarrowText(
            kReportError,
            FormatWithText(AppText("IDS_STAT_CONNECT_MDS_FAILED").c_str(),
                           GetMasterDataServer().c_str(), 1023)
                .c_str(),
            ReportRepeat::Add);
    }
    return false;
}

bool SpotData::DuplicateTable(int position) {
    ColorBookList* list = GetColorTableList();
    ColorBookFile* book = list ? list->at(position) : nullptr;
    const std::string pool = writablePool();
    bool ok = false;
    std::unique_ptr<SColTable> table =
        book ? book->makeTable({.preferLab = false, .decodeNames = false}) : nullptr;
    const std::string name = book ? book->getName() : std::string();
    if (table && table->getCount() > 0 && !pool.empty() && !name.empty() &&
        spotTablesPlainName(name.c_str())) {
        std::string path;
        for (int n = 1;; ++n) {
            // The table is written with ".xml" appended: neither form may name a file.
            path = pool + name + "_" + std::to_string(n);
            if (!spotTablesExists(path) && !spotTablesExists(path + ".xml"))
                break;
        }
        if (!table->writeXML(FilePath(path.c_str()), SColor::XMLNames::ToUtf8)) {
            if (context_)
                context_->info()->addMessage(kInfoError, kTableWriteError, path.c_str(),
                                             kInfoMergeEqual);
        } else {
            int status = 0;
            auto copy = std::make_unique<ColorBookFile>(path.c_str(), &status);
            if (status != 0 && status != 4) {
                std::remove((path + ".xml").c_str());
            } else {
                list->insert(std::move(copy), position + 1, list->useAt(position));
                ok = true;
            }
        }
    }
    ShowMessages({.clearList = true});
    return ok;
}

bool SpotData::DeleteTable(int index) {
    ColorBookList* list = GetColorTableList();
    if (IsMasterDataUsed()) {
        if (!ServerDeleteTable(index))
            return false;
        if (list && list->at(index))
            list->remove(index);
        ShowMessages({.clearList = true});
        return true;
    }
    ColorBookFile* book = list ? list->at(index) : nullptr;
    const std::string pool = writablePool();
    if (!book || pool.empty()) {
        ShowMessages({.clearList = true});
        return false;
    }
    const std::string fileName = book->fileName();
    if (!fileName.empty()) {
        std::string path = pool + fileName;
        if (!spotTablesExists(path))
            path += ".xml";
        if (std::remove(path.c_str()) != 0) {
            if (context_)
                context_->info()->addMessage(kInfoError, kTableDeleteError, path.c_str(),
                                             kInfoMergeEqual);
            ShowMessages({.clearList = true});
            return false;
        }
    }
    list->remove(index);
    ShowMessages({.clearList = true});
    return true;
}

bool SpotData::RenameTable(int index, const char* newFileName) {
    ColorBookList* list = GetColorTableList();
    ColorBookFile* book = list ? list->at(index) : nullptr;
    const std::string pool = writablePool();
    if (!book || book->fileName().empty() || pool.empty())
        return false;
    const std::string target = pool + (newFileName ? newFileName : "");
    // The entry's name lacks the ".xml" a file may be stored with.
    std::string source = pool + book->fileName();
    if (!spotTablesExists(source))
        source += ".xml";
    bool ok = spotTablesPlainName(newFileName) && !spotTablesExists(target) &&
              spotTablesRenameNoReplace(source, target);
    if (ok) {
        int status = 0;
        auto renamed = std::make_unique<ColorBookFile>(target.c_str(), &status);
        list->replace(index, std::move(renamed), list->useAt(index));
    } else if (context_) {
        context_->info()->addMessage(kInfoError, kTableRenameError, target.c_str(),
                                     kInfoMergeEqual);
    }
    ShowMessages({.clearList = true});
    return ok;
}

bool SpotData::MoveTable(int from, int to) {
    ColorBookList* list = GetColorTableList();
    if (!list || from < 0 || from >= list->count() || to < 0 || to >= list->count())
        return true;
    bool result = true;
    const ColorBookFile* moving = list->at(from);
    if (IsMasterDataUsed())
        result = ServerMoveTable(from, to);
    // The server's steps moved the entry along as far as they went; the list ends at `to`
    // whatever the server answered.
    int at = from;
    for (int i = 0; i < list->count(); ++i)
        if (list->at(i) == moving)
            at = i;
    list->move(at, to);
    return result;
}

bool SpotData::ServerStoreTables(const int* positions, int count, bool flag) {
    ColorBookServer* server = IsMasterDataUsed() && EnsureMasterDataConnection()
                                   ? MasterDataSource()
                                   : nullptr;
    if (!server)
        return serverFailed();
    // A table the server lacks goes up first. The client refuses to upload one it has, which
    // is every entry of the server's own list: that refusal must not keep the flags back.
    for (int i = 0; i < count; ++i)
        server->uploadBook(positions[i]);
    const bool ok = count <= 0 || server->setActiveFlags(positions, count, flag);
    return ok || serverFailed();
}

bool SpotData::ServerInsertTable(int position) {
    ColorBookServer* server = IsMasterDataUsed() && EnsureMasterDataConnection()
                                   ? MasterDataSource()
                                   : nullptr;
    // The book and its place in the order: the server's list is its order.
    ColorBookList* list = GetColorTableList();
    const bool active = !list || list->isEnabled(position);
    return (server && server->uploadBook(position) && server->addToOrder(position, active)) ||
           serverFailed();
}

bool SpotData::ServerUpdateTable(int position) {
    ColorBookServer* server = IsMasterDataUsed() && EnsureMasterDataConnection()
                                   ? MasterDataSource()
                                   : nullptr;
    return (server && server->updateBook(position)) || serverFailed();
}

bool SpotData::ServerMoveTable(int from, int to) {
    ColorBookServer* server = IsMasterDataUsed() && EnsureMasterDataConnection()
                                   ? MasterDataSource()
                                   : nullptr;
    bool ok = server != nullptr;
    // The server keeps an order of neighbours: the entry travels by swaps. The client names the
    // books of a swap by their list positions, so the list follows each swap; with the list
    // left behind, the second swap of a longer move exchanged the wrong books.
    ColorBookList* list = GetColorTableList();
    for (int i = from; ok && i != to; i += to > from ? 1 : -1) {
        const int next = to > from ? i + 1 : i - 1;
        ok = server->swapBooks(i, next);
        if (ok && list && list->at(i) && list->at(next))
            list->move(i, next);
    }
    return ok || serverFailed();
}

void SpotData::MarkServerListChanged() {
    if (ColorBookServer* server = IsMasterDataUsed() ? MasterDataSource() : nullptr)
        server->markListChanged();
}

bool SpotData::ServerDeleteTable(int position) {
    ColorBookServer* server = IsMasterDataUsed() && EnsureMasterDataConnection()
                                   ? MasterDataSource()
                                   : nullptr;
    return (server && server->removeBook(position)) || serverFailed();
}
