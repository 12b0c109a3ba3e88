/*
 * Copies one change event onto another, field by field; both then hold the same item through
 * data_, and assigning an event to itself changes nothing.
 */
#include "masterdata/mds_change_event.h"

#include "masterdata/md_data.h"

MDSChangeEvent& MDSChangeEvent::operator=(const MDSChangeEvent& other) {
    if (this == &other)
        return *this;
    dataType_ = other.dataType_;
    action_ = other.action_;
    id_ = other.id_;
    ownEvent = other.ownEvent;
    clientHostName_ = other.clientHostName_;
    clientName_ = other.clientName_;
    data_ = other.data_;
    requestURL_ = other.requestURL_;
    serverHostName_ = other.serverHostName_;
    return *this;
}
