// Message codes of the variable-data run and its record check (texts from the text table).
#pragma once

#include <cstdint>
#include <string>

enum VDPMessage : uint16_t {
    kVDPAborted = 5,
    kVDPFileOpen = 53,
    kVDPFileFormat = 61,
    kVDPLibException = 204,
    kVDPReplaceFailed = 1830,
    kVDPInvalid = 1831,
    kVDPClipped = 1832,
    kVDPClippedW = 1833,
    kVDPClippedH = 1834,
    kVDPSymbolSize = 1835,
    kVDPCSVMissing = 1836,
    kVDPDataQarn = 1839,
    kVDPTextQarn = 1840,
    kVDPTransformQarn = 1841,
    kVDPImageQarn = 1842,
    kVDPCharset = 1843,
};

// A mark's text as the messages show it: up to 150 characters, cut after a blank with "...".
std::string shortenedVDPText(const std::string& text);
