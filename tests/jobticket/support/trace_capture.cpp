#include "jobticket/support/trace_capture.h"

namespace jttest {

namespace {

class CollectingSink : public DBG::KV_LoggerBase {
public:
    explicit CollectingSink(std::shared_ptr<std::vector<std::wstring>> out)
        : KV_LoggerBase(L"Collecting"), out_(std::move(out)) {}
    void close() override {}
    void write(std::uint32_t, const std::wstring& record, std::uint64_t, Record) override {
        out_->push_back(record);
    }

private:
    std::shared_ptr<std::vector<std::wstring>> out_;
};

} // namespace

TraceCapture::TraceCapture()
    : records_(std::make_shared<std::vector<std::wstring>>()),
      savedMask_(DBG::DBG_Client2::instance().getLevel()) {
    DBG::DBG_Client2& client = DBG::DBG_Client2::instance();
    client.deleteLoggers();
    std::unique_ptr<DBG::KV_LoggerBase> sink = std::make_unique<CollectingSink>(records_);
    client.addLogger(sink);
    client.setLevelMask(0x3BFF & ~DBG::LEVEL_ENTER & ~DBG::LEVEL_LEAVE);
}

TraceCapture::~TraceCapture() {
    DBG::DBG_Client2& client = DBG::DBG_Client2::instance();
    client.deleteLoggers();
    client.setLevelMask(savedMask_);
}

int TraceCapture::count(const std::wstring& text) const {
    int n = 0;
    for (const std::wstring& r : *records_)
        n += r.find(text) != std::wstring::npos;
    return n;
}

int TraceCapture::count(const std::wstring& text, const std::wstring& level) const {
    int n = 0;
    for (const std::wstring& r : *records_)
        n += r.find(text) != std::wstring::npos && r.find(level) != std::wstring::npos;
    return n;
}

std::wstring TraceCapture::all() const {
    std::wstring out;
    for (const std::wstring& r : *records_)
        out += r;
    return out;
}

} // namespace jttest
