// Start-up of the XML library behind the JDF layer. Every document, parser and writer calls
// xmlInitialize() first; it initialises Xerces once per process (thread-safe) and the library
// stays up until the process ends.
#pragma once

#include <memory>

namespace JDF {
void xmlInitialize();

// Releases what Xerces hands out to be released by its holder: documents, parsers, serializers,
// outputs, nodes taken out of a document.
struct XercesReleaser {
    template <class T> void operator()(T* object) const {
        if (object)
            object->release();
    }
};
template <class T> using XercesPtr = std::unique_ptr<T, XercesReleaser>;
} // namespace JDF
