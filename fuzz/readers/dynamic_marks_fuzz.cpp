// Dynamic marks files over any bytes, read by both readers that take one: the job-ticket
// reader's (the file a ticket names, read into the list of marks with their default and
// variable values) and the marks replacer's (the file kept for the mark variables of each
// surface, read a second time over the first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jobticket/dynamic_marks_contents.h"
#include "jobticket/kvpdf_reader.h"
#include "marks_replacer/marks_replacer.h"
#include "reader_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = fuzzreaders::freshFolder("marks");
    const std::filesystem::path file = fuzzreaders::writeInput(dir / "DynamicMarks.xml", data, size);
    {
        KvPDF_Reader reader;
        DynamicMarksContents contents;
        contents.uri = L"file://" + file.wstring();
        if (reader.getJT_DynamicMarksContents(contents))
            for (const DynamicMarkEntry& mark : contents.marks)
                if (mark.defaultValues.empty() && !mark.variableValues.empty())
                    std::abort(); // variable values only beside default ones
    }
    {
        MarksReplacer replacer;
        replacer.setDynamicMarksXML(file.c_str());
        replacer.setDynamicMarksXML(file.c_str());
    }
    fuzzfiles::checkFileHandles();
    return 0;
}
