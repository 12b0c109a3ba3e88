// The reading of the settings files a user may edit by hand (the preferences, the imposition
// editor's settings): outside input, so no DTD, entity or validation, and the first error kept
// as a text for the caller's message instead of thrown.
#pragma once

#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

// No DTD loaded or validated, no entity resolved or kept as a reference, no namespaces.
void GuardSettingsParser(xercesc::XercesDOMParser& parser);

class SettingsParseErrors : public xercesc::ErrorHandler {
public:
    // Where the message places the error: its line, or its line and column.
    enum class Place : bool { Line, LineAndColumn };
    explicit SettingsParseErrors(Place place) : place_(place) {}

    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { record(e); }
    void fatalError(const xercesc::SAXParseException& e) override { record(e); }
    void resetErrors() override { failed = false; }

    bool failed = false;
    // The first error: "line N: text", or "line N, column M: text".
    std::wstring message;

private:
    void record(const xercesc::SAXParseException& e);
    Place place_;
};
