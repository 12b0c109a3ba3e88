#include "masterdata/md_color_book.h"

#include "base/text_convert.h"
#include "masterdata/imd_service.h"
#include "masterdata/md_query.h"

#include <cstring>

MDS_SERVICE_ERROR& MDDeviceNSpace::addSeparationSpec(MDS_SERVICE_ERROR& error,
                                                     MDElementPtr& separation) {
    const int last = getLastNumber("SeparationSpec");
    createElement(error, "SeparationSpec", separation);
    if (separation)
        setNumber(separation, last + 1);
    if (error.ok()) {
        std::vector<MDElementPtr> separationSpecs;
        getSeparationSpecs(error, separationSpecs);
        setSeparationCount(static_cast<int>(separationSpecs.size()));
    }
    return error;
}

MDS_SERVICE_ERROR& MDColorBookOrderItem::getColorBookView(MDS_SERVICE_ERROR& error,
                                                          MDViewPtr& view) {
    std::string id;
    if (!getColorBookID(id)) {
        view.reset();
        error = MDS_SERVICE_ERROR(1);
        return error;
    }
    IMDService* service = data_ ? data_->getService() : nullptr;
    if (!service) {
        view.reset();
        error = MDS_SERVICE_ERROR(1);
        return error;
    }
    std::vector<MDViewPtr> views;
    MDQueryPtr query(new MDAttributeQuery("ID", MDAttributeQuery::EQUVAL, id));
    error = service->queryView("ColorBookView", query, views);
    if (views.size() == 1)
        view = views.front();
    else
        view.reset();
    return error;
}

MDS_SERVICE_ERROR& MDColorBook::addDeviceNSpace(MDS_SERVICE_ERROR& error, MDElementPtr& space) {
    std::vector<MDElementPtr> spaces;
    getElements(error, "DeviceNSpace", spaces);
    if (spaces.empty())
        return createElement(error, "DeviceNSpace", space);
    space.reset();
    return error;
}

void toUTF8(const char* text, std::string& out) {
    out.clear();
    if (!text || !*text)
        return;
    out = ansiToUtf8(std::string_view(text, std::strlen(text)));
}
