// The data types the master-data client knows, in the order its schema check names them; the
// server's "Meta" items list the types it supports.
#pragma once

// The array has 25 entries and no terminating null, so a loop must take its bounds from the array
// itself, as a range-for or std::size does. Being inline, it is one object shared by the units
// that include this header, and its length is known at compile time. The position of a name
// carries meaning, because it sets the order in which the types are reported: the first 24 stand
// alphabetically and "Meta" comes last. A new type changes the length without any other edit here,
// since the compiler counts the entries.
inline constexpr const char* kMDSDataTypes[] = {"AimCurveSet",
                                                "CalibrationInkSet",
                                                "CalibrationPaperSort",
                                                "CalibrationPressGroup",
                                                "ColorBook",
                                                "ColorBookOrder",
                                                "ColorBookView",
                                                "Customer",
                                                "CustomerContactView",
                                                "Device",
                                                "DeviceGroup",
                                                "ICCProfile",
                                                "ImageSetter",
                                                "Ink",
                                                "Organization",
                                                "OrganizationalUnit",
                                                "Paper",
                                                "PaperStretch",
                                                "PermissionGroup",
                                                "Person",
                                                "ProcessStandard",
                                                "ScreeningSystem",
                                                "Section",
                                                "User",
                                                "Meta"};

// The rows of the services' namespace table with the service URI implURI, ended by an empty
// row (struct Namespace of the SOAP runtime).
#define MDS_NAMESPACE_ROWS(implURI)                                                                \
    {                                                                                              \
        {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/",                                  \
         "http://www.w3.org/*/soap-envelope", nullptr},                                            \
            {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/",                              \
             "http://www.w3.org/*/soap-encoding", nullptr},                                        \
            {"xsi", "http://www.w3.org/2001/XMLSchema-instance",                                   \
             "http://www.w3.org/*/XMLSchema-instance", nullptr},                                   \
            {"xsd", "http://www.w3.org/2001/XMLSchema", nullptr, nullptr},                         \
            {"impl", implURI, nullptr, nullptr}, {                                                 \
            nullptr, nullptr, nullptr, nullptr                                                     \
        }                                                                                          \
    }
