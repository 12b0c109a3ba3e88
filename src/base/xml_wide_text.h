// Wide text to the XML parser's UTF-16 text (XMLCh) and back, every character kept: characters
// beyond the basic plane become surrogate pairs and pairs become one character again.
#pragma once

#include <string>

#include <xercesc/util/XercesDefs.hpp>

std::u16string WideToXMLText(const std::wstring& text);
// Empty for no text.
std::wstring XMLTextToWide(const XMLCh* text);
