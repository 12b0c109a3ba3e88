// Forward declarations and handle names of the master-data model.
#pragma once

#include "masterdata/counted_ptr.h"
#include "masterdata/mds_service_error.h"
#include "masterdata/xml_data.h"

// The names alone are enough to spell the handle types below; code that looks inside an item needs
// the header that defines its class as well.
class IMDService;
class IMDElement;
class MDData;
class MDElement;
class MDView;
class MDQuery;

using MDDataPtr = CountedPtr<MDData>;
using MDElementPtr = CountedPtr<MDElement>;
using MDViewPtr = CountedPtr<MDView>;
using IMDElementPtr = CountedPtr<IMDElement>;
using MDQueryPtr = CountedPtr<MDQuery>;
using IMDServicePtr = CountedPtr<IMDService>;
