#include "jdf/xml_platform.h"

#include <mutex>
#include <xercesc/util/PlatformUtils.hpp>

namespace JDF {

void xmlInitialize() {
    static std::once_flag once;
    std::call_once(once, [] { xercesc::XMLPlatformUtils::Initialize(); });
}

} // namespace JDF
