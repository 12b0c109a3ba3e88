// XMR_PageInfo: the job's page list and the PageData of one placement index ("KVX:PgPlIdx"),
// from which the placing code learns the separations a content page uses.
#pragma once

#include <vector>

#include "jdf/jdf_node.h"
#include "jdf/kelement.h"

class XMR_PageInfo {
public:
    XMR_PageInfo() = default;
    virtual ~XMR_PageInfo() = default;

    // Empties the page list and the selection.
    void reset();
    void setPageList(const JDF::JDFResource& pageList) { m_pageList = pageList; }
    const JDF::JDFResource& pageList() const { return m_pageList; }
    int currentIndex() const { return m_currentIndex; }
    const JDF::KElement& pageData() const { return m_pageData; }

    // Selects the PageData of a placement index (cached); a negative index clears the
    // selection. True when a PageData is selected.
    bool getPageData(int placementIndex);
    // The selected PageData's children of that name, else those of its PageList partition.
    std::vector<JDF::KElement> getElements(const JDF::WString& name) const;
    // The "Name" of each SeparationSpec of the page; false when the page is not found.
    bool getColors(int placementIndex, JDF::vWString& names);
    // Cyan, magenta, yellow and black occur among the page's separations; usage untouched
    // when the page is not found.
    bool getCMYKUsage(int placementIndex, bool usage[4]);

private:
    JDF::KElement findPageDataIn(const JDF::JDFResource& partition, int index) const;

    JDF::JDFResource m_pageList;
    int m_currentIndex = -1;
    JDF::KElement m_pageData;
};
