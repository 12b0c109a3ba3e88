/*
 * Keeps the data sets the engine works on and fills the input set from a job ticket. Each set
 * carries one validity flag: invalidate drops it, set changes it directly, and validate here
 * merely reports it. DataIn adds the job-ticket record, which invalidate empties and setDefault
 * prepares for use. DataParser::get then copies the ticket into that record, appending print
 * ranges, so the record should be reset between two tickets. BaseEngine connects this work to the
 * process-wide trace client.
 */
#include "imposition/riri_data.h"

#include "infra/dbg_client.h"

using JDF::WString;

namespace RIRI {

Data::Data() {
    DBG_TRACE_SCOPE("Data::Data");
}

Data::~Data() = default;

void Data::invalidate() {
    DBG_TRACE_SCOPE("Data::invalidate");
    valid_ = false;
}

// Leaves the flag alone: giving a set its defaults does not make it valid.
void Data::setDefault() {
    DBG_TRACE_SCOPE("Data::setDefault");
}

// Checks nothing itself. The flag becomes true only through set(true), and the overrides below add
// no rules of their own, so they return whatever was last recorded.
bool Data::validate() {
    DBG_TRACE_SCOPE("Data::validate");
    return valid_;
}

DataIn::DataIn() : jobData_(std::make_unique<JobDataRec>()) {
    DBG_TRACE_SCOPE("DataIn::DataIn");
}

DataIn::~DataIn() {
    DBG_TRACE_SCOPE("DataIn::~DataIn");
}

void DataIn::invalidate() {
    DBG_TRACE_SCOPE("DataIn::invalidate");
    Data::invalidate();
    JobDataRec& r = *jobData_;
    r.jobTicketPath = OSPath();
    r.reference = 0;
    // get stores the size of the document list here, so -1 tells a record that was never filled
    // from a ticket read that found 0 documents.
    r.documentCount = -1;
    r.vDocuments.clear();
    r.tiffContent = 0;
    r.copies = -1;
    r.jobName.clear();
    r.vRootAttributes.clear();
    r.vColorantOrder.clear();
    r.vColorantAliases.clear();
    r.printRangeMode = -1;
    r.vPrintRanges.clear();
    r.spareInt = 0;
    r.printRangeSurfaces = -1;
    r.flag = 0;
}

// Differs from invalidate in the range fields, which get usable values instead of -1, and in
// leaving the ticket path, the documents, their count and the TIFF mark untouched.
void DataIn::setDefault() {
    DBG_TRACE_SCOPE("DataIn::setDefault");
    Data::setDefault();
    JobDataRec& r = *jobData_;
    r.reference = 0;
    r.copies = -1;
    r.jobName.clear();
    r.vRootAttributes.clear();
    r.vColorantOrder.clear();
    r.vColorantAliases.clear();
    r.printRangeMode = 0;
    r.vPrintRanges.clear();
    r.spareInt = 0;
    r.printRangeSurfaces = 2;
    r.flag = 0;
}

bool DataIn::validate() {
    DBG_TRACE_SCOPE("DataIn::validate");
    return Data::validate();
}

DataOut::DataOut() : placeholder_(std::make_unique<Placeholder>()) {
    DBG_TRACE_SCOPE("DataOut::DataOut");
}

DataOut::~DataOut() {
    DBG_TRACE_SCOPE("DataOut::~DataOut");
}

void DataOut::invalidate() {
    DBG_TRACE_SCOPE("DataOut::invalidate");
    Data::invalidate();
}

bool DataOut::validate() {
    DBG_TRACE_SCOPE("DataOut::validate");
    return Data::validate();
}

JobDataIn::JobDataIn() : placeholder_(std::make_unique<Placeholder>()) {
    DBG_TRACE_SCOPE("JobDataIn::JobDataIn");
}

JobDataIn::~JobDataIn() {
    DBG_TRACE_SCOPE("JobDataIn::~JobDataIn");
}

void JobDataIn::invalidate() {
    DBG_TRACE_SCOPE("JobDataIn::invalidate");
    Data::invalidate();
}

void JobDataIn::setDefault() {
    DBG_TRACE_SCOPE("JobDataIn::setDefault");
    Data::setDefault();
}

bool JobDataIn::validate() {
    DBG_TRACE_SCOPE("JobDataIn::validate");
    return Data::validate();
}

DataWriter::DataWriter() {
    DBG_TRACE_SCOPE("DataWriter::DataWriter");
}

DataWriter::~DataWriter() {
    DBG_TRACE_SCOPE("DataWriter::~DataWriter");
}

DataParser::DataParser() {
    DBG_TRACE_SCOPE("DataParser::DataParser");
}

DataParser::~DataParser() {
    DBG_TRACE_SCOPE("DataParser::~DataParser");
}

int DataParser::get(KvPDF_Reader& reader, JobDataRec& record, Documents documents) {
    const bool readDocuments = documents == Documents::Read;
    constexpr const char* kName = "DataParser::get";
    DBG_TRACE_SCOPE(kName);
    if (readDocuments) {
        record.vDocuments.clear();
        record.pagePlacement.clear();
        WString pageList;
        bool tiff = false;
        const std::vector<ReferencedFileRec> files = reader.getJT_ReferencedFiles(pageList, tiff);
        record.pagePlacement = pageList.getWide();
        record.tiffContent = tiff ? 1 : 0;
        for (const ReferencedFileRec& f : files) {
            ImpoDocumentRec d;
            d.url = f.url;
            d.localPath = f.path;
            d.localPathText = f.path.getPath();
            // Each referenced file becomes a document of its own with exactly one page range.
            d.pageRanges = {{f.firstPage, f.lastPage}};
            d.localInts[0] = f.docIndex;
            d.localInts[1] = f.logicalPage;
            d.version = f.partVersion;
            // Traced before the push_back, because the move leaves the strings of d unspecified.
            DBG_TRACE(DBG::LEVEL_TEST, kName,
                      "FileSpec = >" << d.url << "< - Adobe DI = >" << d.localPathText << "<");
            record.vDocuments.push_back(std::move(d));
        }
    } else if (!record.vDocuments.empty()) {
        // With the documents kept, just the first one gets its path text rebuilt from its path;
        // the others stay as they are. The emptiness test above is what makes front() legal.
        ImpoDocumentRec& first = record.vDocuments.front();
        first.localPathText = first.localPath.getPath();
        DBG_TRACE(DBG::LEVEL_TEST, kName, "-> " << first.localPathText);
    }
    // Set in both branches, so even a kept, empty list turns the -1 left by invalidate into 0.
    record.documentCount = static_cast<int32_t>(record.vDocuments.size());

    // The mode starts from -1 and not from the record, so an earlier mode cannot leak into this
    // ticket. The surfaces start from the record, so a default of 2 survives if the reader leaves
    // the variable alone.
    int32_t mode = -1, surfaces = record.printRangeSurfaces;
    reader.getJT_PrintRangeMode(mode, surfaces);
    record.printRangeMode = mode;
    record.printRangeSurfaces = surfaces;
    // A negative mode means no ranges are read; those already in the record stay.
    if (mode >= 0) {
        int32_t n = 0;
        reader.getJT_NumPrintRanges(n);
        for (int32_t i = 0; i < n; ++i) {
            // For example, a ticket range of 0 to 4 is stored as 1 to 5, while the starting pair 0
            // and -1 would be stored as 1 and -1, from the first to the last.
            int32_t first = 0, last = -1;
            reader.getJT_PrintRange(i, first, last);
            // The ticket counts sheets and pages from 0, the engine from 1 (the writer takes one
            // off again); a number counting from the end stays as it is.
            record.vPrintRanges.emplace_back(first >= 0 ? first + 1 : first,
                                             last >= 0 ? last + 1 : last);
        }
    }
    // The round trip through unsigned keeps the unset mark: -1 becomes 4294967295 and, if the
    // reader does not change it, turns back into -1.
    uint32_t copies = static_cast<uint32_t>(record.copies);
    reader.getJT_NumCopies(copies);
    record.copies = static_cast<int32_t>(copies);
    record.jobName = reader.getJT_JobName().getWide();
    record.vRootAttributes = reader.getJT_RootAttributes();
    reader.getJT_Renderer_JDFParams(record.Renderer);
    // The aliases are handed over by reference, while the order is returned and replaces the
    // stored one only when it has entries.
    std::vector<std::wstring> order = reader.getJT_ColorantOrder(record.vColorantAliases);
    if (!order.empty())
        record.vColorantOrder = std::move(order);
    return 0;
}

JobDataParser::JobDataParser() {
    DBG_TRACE_SCOPE("JobDataParser::JobDataParser");
}

JobDataParser::~JobDataParser() {
    DBG_TRACE_SCOPE("JobDataParser::~JobDataParser");
}

// Tracing is configured before the scope opens, so the constructor's own ENTER record already
// follows the new level. Without enable the client is left as it is and debugLevel_ stays 0.
BaseEngine::BaseEngine(bool enable, int32_t level, const std::wstring& application) {
    if (enable)
        setDebugLevel(level, application);
    DBG_TRACE_SCOPE("BaseEngine::BaseEngine");
}

BaseEngine::~BaseEngine() {
    DBG_TRACE_SCOPE("BaseEngine::~BaseEngine");
}

void BaseEngine::setDebugLevel(int32_t level, const std::wstring& application) {
    DBG::DBG_Client2& client = DBG::DBG_Client2::instance();
    if (application == L"NATIVE")
        client.initA("RIRI", DBG::LOGGER_NAMEDPIPE, "");
    else
        client.initW(application.c_str(), DBG::LOGGER_NAMEDPIPE, "");
    // This keeps the level as requested. The client's mask can hold more, since setLevel does not
    // clear bits outside SETLEVEL_BITS, such as LEVEL_ENTER.
    debugLevel_ = level;
    client.setLevel(static_cast<std::uint32_t>(level));
    // Opened only now, so that its entry is traced under the new level.
    DBG_TRACE_SCOPE("BaseEngine::setDebugLevel");
}

Methods::Methods() {
    DBG_TRACE_SCOPE("Methods::Methods");
}

Methods::~Methods() {
    DBG_TRACE_SCOPE("Methods::~Methods");
}

} // namespace RIRI
