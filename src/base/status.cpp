#include "base/status.h"

#include <unistd.h>

void Status::set(int32_t type, int32_t number, const Object* caller) {
    if (type == 0) {
        clear();
        return;
    }
    StatusEntry e;
    e.type = type;
    e.number = number;
    e.processId = int32_t(::getpid());
    e.caller = caller;
    if (caller)
        e.texts[kStVersion] = caller->version();
    entries_.insert(entries_.begin(), std::move(e));
}

void Status::setText(int index, const char* text) {
    if (entries_.empty() || index < 0 || index > 5)
        return;
    if (text)
        entries_.front().texts[index] = text;
    else
        entries_.front().texts[index].reset();
}

const char* Status::findText(int index) const {
    if (index < 0 || index > 5)
        return nullptr;
    for (const StatusEntry& e : entries_)
        if (e.texts[index])
            return e.texts[index]->c_str();
    return nullptr;
}

void Status::pop() {
    if (!entries_.empty())
        entries_.erase(entries_.begin());
}

void Status::copyFrom(const Status& other) {
    if (&other == this)
        return;
    if (other.entries_.empty()) {
        clear();
        return;
    }
    entries_.insert(entries_.begin(), other.entries_.begin(), other.entries_.end());
}

void Status::report(std::ostream& out) const {
    if (entries_.empty()) {
        out << "OK" << std::endl;
        return;
    }
    static const char* const labels[6] = {"version  ", "host     ", "process  ",
                                          "file     ", "device   ", "text     "};
    for (const StatusEntry& e : entries_) {
        out << "process id     : " << e.processId << "\nerror type     : " << e.type
            << "\nerror number   : " << e.number;
        if (e.caller)
            out << "\ncalling Object : " << static_cast<const void*>(e.caller);
        for (int k = 0; k < 6; ++k)
            if (e.texts[k])
                out << "\n" << labels[k] << " : " << *e.texts[k];
        out << std::endl;
    }
}

const char* Status::version() const {
    return "v01.00 230298 Status";
}

int& Status::classSize(int& size) const {
    size = 12;
    return size;
}

void Status::dump(std::ostream& out) const {
    Object::dump(out);
    report(out);
    out << std::endl;
}
