// The engine's base classes: data sets that are invalidated, given their defaults and
// validated; a parser and a writer that each own a job-ticket accessor; the engine base that
// sets up tracing; and the methods holder. The imposition classes derive from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "jobticket/impo_data_rec.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/kvpdf_writer.h"

namespace RIRI {

// A data set: invalid from construction until a validate that passes.
class Data {
public:
    Data();
    virtual ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    virtual void invalidate();
    virtual void setDefault();
    // The valid flag; derived sets check their rules and record the result first.
    virtual bool validate();

    bool get() const { return valid_; }
    void set(bool valid) { valid_ = valid; }

private:
    bool valid_ = false;
};

// The input data set of a job: its job-ticket data.
class DataIn : public Data {
public:
    DataIn();
    ~DataIn() override;
    // Empties the job-ticket data (the page-placement text stays).
    void invalidate() override;
    // The defaults of the job-ticket data; what was read from documents stays.
    void setDefault() override;
    bool validate() override;

    JobDataRec& jobData() { return *jobData_; }
    const JobDataRec& jobData() const { return *jobData_; }

private:
    std::unique_ptr<JobDataRec> jobData_;
};

class DataOut : public Data {
public:
    DataOut();
    ~DataOut() override;
    void invalidate() override;
    bool validate() override;

private:
    struct Placeholder {};
    std::unique_ptr<Placeholder> placeholder_;
};

class JobDataIn : public Data {
public:
    JobDataIn();
    ~JobDataIn() override;
    void invalidate() override;
    void setDefault() override;
    bool validate() override;

private:
    struct Placeholder {};
    std::unique_ptr<Placeholder> placeholder_;
};

class DataWriter {
public:
    DataWriter();
    virtual ~DataWriter();
    KvPDF_Writer& writer() { return writer_; }

private:
    KvPDF_Writer writer_;
};

class DataParser {
public:
    DataParser();
    virtual ~DataParser();
    // Fills record from the ticket open in reader: with the documents read, its content
    // documents (replacing those it held), then the document count, print ranges (appended),
    // copies, job name, renderer parameters and the colorant order and aliases. 0.
    enum class Documents : bool { Kept, Read };
    int get(KvPDF_Reader& reader, JobDataRec& record, Documents documents);
    KvPDF_Reader& reader() { return reader_; }

private:
    KvPDF_Reader reader_;
};

class JobDataParser {
public:
    JobDataParser();
    virtual ~JobDataParser();
    KvPDF_Reader& reader() { return reader_; }

private:
    KvPDF_Reader reader_;
};

class BaseEngine {
public:
    // With enable, tracing is set up at once (setDebugLevel).
    BaseEngine(bool enable, int32_t level, const std::wstring& application);
    virtual ~BaseEngine();
    // Traces under "RIRI" for the application name "NATIVE" (exactly), else under the name
    // given, through the named-pipe logger; then the level.
    void setDebugLevel(int32_t level, const std::wstring& application);
    int32_t debugLevel() const { return debugLevel_; }

private:
    int32_t debugLevel_ = 0;
};

class Methods {
public:
    Methods();
    virtual ~Methods();
};

} // namespace RIRI
