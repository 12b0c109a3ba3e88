// Writing the system's "KVX:" extensions into a job ticket. They are read by qualified name;
// written, the prefix is bound to the one extension namespace (JMFSettings), declared once on
// the document element when the ticket does not declare it yet. Numbers follow the JDF
// layer's one rule (WString::valueOf); booleans are "true" and "false".
#pragma once

#include "jdf/jdf_number_list.h"
#include "jdf/kelement.h"
#include "jobticket/kvjdf_utils.h"

// Sets the attribute; a name with the prefix "KVX:" goes into the extension namespace.
void kvxSetAttribute(JDF::KElement e, const JDF::WString& name, const JDF::WString& value);
void kvxSetRect(JDF::KElement e, const JDF::WString& name, double llx, double lly, double urx,
                double ury);
void kvxSetMatrix(JDF::KElement e, const JDF::WString& name, const double m[6]);
void kvxSetNumber(JDF::KElement e, const JDF::WString& name, double v);
// Appends a child; a name with the prefix "KVX:" is created in the extension namespace.
JDF::KElement kvxAppendElement(JDF::KElement parent, const JDF::WString& name);
// The same on a partition, where the readers look (KvJDF_Leaf::attributeTarget, elementTarget).
void kvxSetAttribute(const KvJDF_Leaf& leaf, const JDF::WString& name, const JDF::WString& value);
JDF::KElement kvxAppendElement(const KvJDF_Leaf& leaf, const JDF::WString& name);
// The extension namespace's URI.
JDF::WString kvxNamespace();
