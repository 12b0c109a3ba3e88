// What the user is told of an exception that an editor handler caught.
#include "impose_editor/caught_error.h"

#include <cstring>
#include <new>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "infra/dbg_client.h"
#include "view/qvx_properties.h"

namespace {

constexpr const char* kName = "CaughtError::Text";

std::wstring tableText(const char* key) {
    return QVXProperties::Instance().GetString(key);
}

std::wstring multiByte(const char* text) {
    std::wstring out;
    WStringAssignMultiByte(out, text ? text : "");
    return out;
}

} // namespace

namespace CaughtError {

std::wstring HostText(ASErrorCode code) {
    if (!code)
        return {};
    char buffer[1024] = {};
    try {
        ASGetErrorString(code, buffer, sizeof buffer);
    } catch (...) {
        buffer[0] = 0;
    }
    buffer[sizeof buffer - 1] = 0;
    return multiByte(buffer);
}

std::wstring Text(std::exception_ptr caught) {
    if (!caught)
        return {};
    try {
        std::rethrow_exception(caught);
    } catch (const IVException& e) {
        if (e.kind() == IVException::ALREADY_INFORMED)
            return {};
        if (e.kind() == IVException::USER_MESSAGE)
            return multiByte(e.getText());
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "IVException: " << e.getText());
    } catch (const TException& e) {
        return multiByte(e.getText());
    } catch (const ASHostError& e) {
        // The bare "host error" says nothing; the host names what failed.
        const std::wstring text = HostText(e.code());
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "host error " << e.code() << ": " << text);
        if (!text.empty())
            return text;
    } catch (const std::bad_alloc&) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "out of memory");
        return tableText("IDS_NOT_ENOUGH_MEMORY");
    } catch (const std::exception& e) {
        // A library's own message is for the trace, not for the user.
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unknown error: " << e.what());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unknown error");
    }
    return tableText("IDS_ERR_UNKNOWN");
}

void Report(std::exception_ptr caught) {
    const std::wstring text = Text(caught);
    if (!text.empty())
        ImpoAlert::Error(text);
}

} // namespace CaughtError
