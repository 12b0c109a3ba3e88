// Records the trace client's output for the HTTP, JMF and URI tests: installs itself as the
// only logger for its lifetime and restores an empty client afterwards.
#pragma once

#include "infra/dbg_client.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fptest {

class TraceRecorder {
public:
    explicit TraceRecorder(std::uint32_t mask = DBG::DEFAULT_LEVEL_MASK | DBG::LEVEL_DEBUG) {
        auto& client = DBG::DBG_Client2::instance();
        client.deleteLoggers();
        savedMask_ = client.getLevel();
        client.setLevelMask(mask);
        std::unique_ptr<DBG::KV_LoggerBase> logger = std::make_unique<Sink>(*this);
        client.addLogger(logger);
    }
    ~TraceRecorder() {
        auto& client = DBG::DBG_Client2::instance();
        client.deleteLoggers();
        client.setLevelMask(savedMask_);
    }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    std::vector<std::wstring> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // Records that hold text.
    std::size_t count(const std::wstring& text) {
        std::size_t n = 0;
        for (const auto& r : records())
            if (r.find(text) != std::wstring::npos)
                ++n;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    class Sink : public DBG::KV_LoggerBase {
    public:
        explicit Sink(TraceRecorder& owner) : KV_LoggerBase(L"Test"), owner_(owner) {}
        void close() override {}
        void write(std::uint32_t, const std::wstring& record, std::uint64_t, Record) override {
            std::lock_guard lock(owner_.mutex_);
            owner_.records_.push_back(record);
        }

    private:
        TraceRecorder& owner_;
    };

    std::mutex mutex_;
    std::vector<std::wstring> records_;
    std::uint32_t savedMask_ = DBG::DEFAULT_LEVEL_MASK;
};

} // namespace fptest
