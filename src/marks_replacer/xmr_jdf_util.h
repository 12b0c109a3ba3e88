// Lookups of the job ticket for the marks replacer: the resources linked to a JDF node, and
// what a job's ColorantControl makes of a colorant (output, process conversion, ignored, or
// an alias onto another colorant).
#pragma once

#include <vector>

#include "jdf/jdf_node.h"
#include "jdf/kelement.h"
#include "jdf/wstring.h"

class XMR_JDFUtil {
public:
    // The resources linked from the node's ResourceLinkPool under exactly that resource name
    // ("RunList", "KVX:ImposerParams"), in pool order. An empty usage or process usage adds
    // no condition on the link. A missing pool gives an empty list.
    std::vector<JDF::KElement> getLinkedResources(const JDF::JDFNode& node,
                                                  const JDF::WString& resourceName,
                                                  const JDF::WString& usage,
                                                  const JDF::WString& processUsage) const;
    // Linked with usage "Input".
    std::vector<JDF::KElement> getInputResources(const JDF::JDFNode& node,
                                                 const JDF::WString& resourceName) const;
    // Element 0 of getLinkedResources / getInputResources, null when there is none.
    JDF::KElement getLinkedResource(const JDF::JDFNode& node, const JDF::WString& resourceName,
                                    const JDF::WString& usage,
                                    const JDF::WString& processUsage) const;
    JDF::KElement getInputResource(const JDF::JDFNode& node,
                                   const JDF::WString& resourceName) const;
};

class XMR_ColorantControl {
public:
    // An invalid (null) element leaves every list empty.
    explicit XMR_ColorantControl(const JDF::KElement& colorantControl = JDF::KElement());

    void setColorantControl(const JDF::KElement& colorantControl);
    void reset();
    bool isProcessColor(const JDF::WString& name) const;
    // The replacement colorant name, "Output", "Ignore" or "Process".
    JDF::WString getTarget(const JDF::WString& name) const;

    JDF::vWString colorantOrder;
    JDF::vWString colorantParams;
    // First alias wins; insertion order is kept.
    std::vector<std::pair<JDF::WString, JDF::WString>> aliasMap;
    JDF::vWString deviceNSeparations;

    // The replacement of an alias, null when the name has none.
    const JDF::WString* findAlias(const JDF::WString& name) const;
};
