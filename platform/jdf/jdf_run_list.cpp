#include "jdf/jdf_run_list.h"

namespace JDF {

WString JDFRunList::GetFileURL() const {
    KElement layoutElement = GetLayoutElement();
    if (layoutElement.isNull())
        return WString();
    KElement fileSpec = layoutElement.GetElement("FileSpec");
    return fileSpec.isNull() ? WString() : fileSpec.GetAttribute("URL");
}

JDFIntegerRangeList JDFRunList::GetPages() const {
    return JDFIntegerRangeList(GetInheritedAttribute("Pages"));
}

void JDFRunList::SetPages(const JDFIntegerRangeList& pages) {
    SetAttribute("Pages", pages.GetString());
    bool open = false;
    for (const JDFIntegerRange& r : pages.ranges())
        open = open || r.GetLeft() < 0 || r.GetRight() < 0;
    if (!open)
        SetNPage(static_cast<int>(pages.GetElementCount()));
}

JDFRunList JDFRunList::AddPDF(const WString& url, int first, int last) {
    int n = 1;
    for (bool taken = true; taken; ++n) {
        taken = false;
        for (const JDFResource& p : GetPartitions())
            taken = taken || p.GetAttribute("Run") == "R" + WString::valueOf(n);
        if (!taken)
            break;
    }
    JDFRunList run(AddPartition("Run", "R" + WString::valueOf(n)));
    KElement fileSpec = run.GetCreateLayoutElement().GetCreateElement("FileSpec");
    fileSpec.SetAttribute("URL", url);
    run.SetPages(JDFIntegerRangeList(JDFIntegerRange(first, last)));
    run.SetStatus("Available");
    return run;
}

} // namespace JDF
