// MDS_SERVICE_ERROR: the outcome of every master-data operation, returned by value. errorID 0 is
// success; 2 no connection (or a failed content transfer), 3 a failed call without a usable
// server error number, 4 service access not initialised, 105 the server's "already done",
// 130 a version conflict, any other the server's own error number.
#pragma once

#include <string>

class MDS_SERVICE_ERROR {
public:
    explicit MDS_SERVICE_ERROR(int id = 0) : errorID(id) {}
    MDS_SERVICE_ERROR(int id, std::string text) : errorID(id), errorText(std::move(text)) {}
    MDS_SERVICE_ERROR(int id, std::string text, std::string lvl, std::string detail)
        : errorID(id), errorText(std::move(text)), level(std::move(lvl)),
          detailText(std::move(detail)) {}
    MDS_SERVICE_ERROR(const MDS_SERVICE_ERROR&) = default;
    MDS_SERVICE_ERROR& operator=(const MDS_SERVICE_ERROR&) = default;
    virtual ~MDS_SERVICE_ERROR() = default;

    std::string getErrorText() const { return errorText; }
    std::string getLevel() const { return level; }
    std::string getDetailText() const { return detailText; }
    bool ok() const { return errorID == 0; }

    int errorID;
    std::string errorText;
    std::string level;
    std::string detailText;
};
