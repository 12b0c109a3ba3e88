/*
 * Sets a parser up for plain, non-validating reading and turns its error callbacks into one stored
 * message.
 */
#include "base/xml_settings_parser.h"

#include <xercesc/sax/SAXParseException.hpp>

#include "base/xml_wide_text.h"

void GuardSettingsParser(xercesc::XercesDOMParser& parser) {
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
}

void SettingsParseErrors::record(const xercesc::SAXParseException& e) {
    // Later errors leave the text as it is. resetErrors clears the flag but not the text, so the
    // next error after it writes a new message over the old one.
    if (!failed) {
        message = L"line " + std::to_wstring(e.getLineNumber());
        if (place_ == Place::LineAndColumn)
            message += L", column " + std::to_wstring(e.getColumnNumber());
        message += L": " + XMLTextToWide(e.getMessage());
    }
    failed = true;
}
