// The imposition editor's settings over any bytes, read as the plug-in reads them at start-up:
// the first byte says which file the rest is (bit 0: the factory file instead of the working
// file; bit 1: the working file under the previous release's name, taken over at load). Every
// catalogue is asked, the user's entries are written back and saved, and a second run reads
// the saved file again (migrated files must not scale twice, nor fail to load).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "impose_editor/impo_alert.h"
#include "impose_editor/settings.h"
#include "scratch_dir.h"

namespace {

const char kFactory[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<IVSettings Version="103">
  <FOLDINGSCHEMA>
    <SCHEMA Name="F4-1 2x1" Description="One fold" Columns="2" Rows="1">
      <ELEM Ordinal="3" Orientation="0"/><ELEM Ordinal="0" Orientation="0"/>
    </SCHEMA>
  </FOLDINGSCHEMA>
  <PAGESIZES><ELEM Name="A4" Width="210000" Height="297000"/></PAGESIZES>
  <PAPERSIZES><ELEM Name="35x50" Width="500000" Height="350000"/></PAPERSIZES>
  <EXPWINSIZES><ELEM Name="QP 74" Width="525000" Height="459000"/></EXPWINSIZES>
  <COLORBARS><ELEM Name="Strip" Width="14.173" Height="22.677" Repeat="1"/></COLORBARS>
</IVSettings>
)";

const char kWorking[] = R"(<IVSettings Version="101"><PAGESIZES>
<ELEM Name="P" Width="210" Height="297"/></PAGESIZES></IVSettings>)";

void askAll(Settings& s) {
    std::vector<SchemaSetting> schemas;
    std::vector<SizeSetting> pages, sheets, windows;
    std::vector<ColorBarSetting> bars;
    s.IsLoaded();
    s.UserVersion();
    s.GetFoldingSchemas(schemas);
    s.GetPageSizes(pages);
    s.GetPaperSizes(sheets, 9877.8, 9877.8);
    s.GetExpWinSizes(windows, 9877.8, 9877.8);
    s.GetColorBars(bars);
    s.SetFoldingSchemas(schemas);
    s.SetPaperSizes(sheets);
    s.SetExpWinSizes(windows);
}

struct Folders {
    std::filesystem::path base, config;
    Folders()
        : base(fuzzeditor::scratchDir() / "base"), config(fuzzeditor::scratchDir() / "config") {
        fuzzeditor::useScratchFolders();
        // Alerts go nowhere: a broken file's message is the expected answer.
        ImpoAlert::SetErrorSink([](const std::wstring&) {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folders folders;
    fuzzeditor::clearFolder(folders.base);
    fuzzeditor::clearFolder(folders.config);
    const uint8_t mode = size ? data[0] : 0;
    const uint8_t* text = size ? data + 1 : data;
    const size_t length = size ? size - 1 : 0;
    const auto fixed = [](const char* t) {
        return std::pair(reinterpret_cast<const uint8_t*>(t), std::char_traits<char>::length(t));
    };
    const auto [factory, factorySize] = mode & 1 ? std::pair(text, length) : fixed(kFactory);
    const auto [working, workingSize] = mode & 1 ? fixed(kWorking) : std::pair(text, length);
    fuzzeditor::writeBytes(folders.base / "TOXSettings21.xml", factory, factorySize);
    fuzzeditor::writeBytes(folders.config / (mode & 2 ? "TOXSettings20.xml" : "TOXSettings21.xml"),
                           working, workingSize);
    for (int run = 0; run < 2; ++run) {
        Settings* s = Settings::Instance();
        askAll(*s);
        s->Save();
        Settings::Exit();
    }
    fuzzeditor::checkFileHandles();
    return 0;
}
