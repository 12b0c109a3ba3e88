// MDService: binary content of an item over plain HTTP ("Content/Put" and "Content/Get").
#include "masterdata/md_service.h"

#include "masterdata/md_data.h"
#include "masterdata/mds_settings.h"

#include "jdf/url.h"

#include <algorithm>
#include <memory>

namespace {

// Header values go on one line: every CR and LF becomes a blank, so no value can end the
// header or start another.
JDF::WString headerValue(std::string v) {
    // Characters are replaced one for one, so CR LF between two words becomes two blanks and the
    // length stays the same.
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
    // The connection writes a field without value as a bare name; a blank keeps the colon and
    // reads back as the empty value.
    return JDF::WString::fromUTF8(v.empty() ? std::string(" ") : v);
}

// Callers must have checked data and its XML data for null. The item's record travels in the
// headers, for Get as for Put, which leaves the body to the binary content alone.
void setItemHeaders(JDF::HttpURLConnection& c, MDData* data, const std::string& ticket) {
    c.setRequestProperty("connection", "close");
    c.setRequestProperty("MIME-Version", "1.0");
    c.setRequestProperty("Content-type", "application/octetstream");
    c.setRequestProperty("Content-transfer-encoding", "binary");
    c.setRequestProperty("DataTypeID", headerValue(data->getXMLData()->dataTypeID));
    c.setRequestProperty("DataVersion", headerValue(data->getXMLData()->dataVersion));
    c.setRequestProperty("MDData", headerValue(data->getXMLData()->content));
    c.setRequestProperty("SessionTicket", headerValue(ticket));
    c.setRequestProperty("PrivatServerInfo", headerValue(data->getXMLData()->privatServerInfo));
}

// A connection for an item's content request with its method and headers; null when the URL
// opens none.
std::unique_ptr<JDF::HttpURLConnection> open(const std::string& url, const char* method,
                                             MDData* data, const std::string& ticket) {
    std::unique_ptr<JDF::URLConnection> c = JDF::URL(JDF::WString::fromUTF8(url)).openConnection();
    // The cast is tested while c still owns the object, so the early return frees a connection of
    // another kind. After the release, result must take the pointer at once, as nothing else would
    // delete it.
    auto* http = dynamic_cast<JDF::HttpURLConnection*>(c.get());
    if (!http)
        return nullptr;
    c.release();
    std::unique_ptr<JDF::HttpURLConnection> result(http);
    result->setConnectTimeout(MDSSettings::contentConnectTimeoutMs());
    result->setReadTimeout(MDSSettings::contentReadTimeoutMs());
    result->setRequestMethod(method);
    result->setDoOutput(true);
    result->setDoInput(true);
    setItemHeaders(*result, data, ticket);
    return result;
}

} // namespace

// Reads the stream from its current position and consumes it, so a caller that tries again must
// rewind it first. A failed transfer, exceptions included, comes back as id 2; after a 200 the
// outcome is that of getByID.
MDS_SERVICE_ERROR MDService::putContent(MDData* data, std::istream& content) {
    const std::string url = contentURL("Put");
    if (!data || !data->getXMLData())
        return MDS_SERVICE_ERROR(2, "Could not transfer binary file");
    try {
        std::unique_ptr<JDF::HttpURLConnection> c = open(url, "PUT", data, m_sessionTicket);
        if (!c)
            return MDS_SERVICE_ERROR(2, "Failed to open connection: " + url);
        JDF::OutputStream& out = c->getOutputStream();
        std::vector<char> buffer(16384);
        while (content.good()) {
            // The last read is usually short and sets the stream's fail state, so gcount decides
            // what is sent: 40000 bytes go out as 16384, 16384 and 7232. An empty stream sends no
            // bytes and still completes the request.
            content.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const std::streamsize n = content.gcount();
            if (n <= 0)
                break;
            out.write(buffer.data(), static_cast<long>(n));
        }
        out.close();
        c->connect();
        const int code = c->getResponseCode();
        // Other success codes such as 201 or 204 count as failures too.
        if (code != 200)
            return MDS_SERVICE_ERROR(2, c->getResponseMessage().getUTF8());
        std::string id;
        data->getID(id);
        const std::string type = data->getXMLData()->dataTypeID;
        MDDataPtr reread;
        // The server has accepted the content by now, so an error from this read does not mean
        // that the upload failed. If the read succeeds but gives no item, data keeps its old
        // record and the result is still ok.
        MDS_SERVICE_ERROR result = getByID(type, id, reread);
        if (result.ok() && reread)
            data->setXMLData(reread->getXMLData());
        return result;
    } catch (...) {
        return MDS_SERVICE_ERROR(2, "Could not transfer binary file");
    }
}

// out receives nothing before the server has answered 200. A read that throws later leaves the
// bytes written so far in it, so the caller must discard them when the result is an error.
MDS_SERVICE_ERROR MDService::getContent(MDData* data, std::ostream& out) {
    const std::string url = contentURL("Get");
    if (!data || !data->getXMLData())
        return MDS_SERVICE_ERROR(2, "Could not transfer binary file");
    try {
        std::unique_ptr<JDF::HttpURLConnection> c = open(url, "GET", data, m_sessionTicket);
        if (!c)
            return MDS_SERVICE_ERROR(2, "Failed to open connection: " + url);
        c->connect();
        const int code = c->getResponseCode();
        if (code != 200)
            return MDS_SERVICE_ERROR(2, c->getResponseMessage().getUTF8());
        JDF::InputStream& in = c->getInputStream();
        std::vector<char> buffer(16384);
        for (;;) {
            // A round may fill just part of the buffer; writing n bytes keeps leftovers of the
            // round before out of the output. An empty body ends the loop at once and gives id 0.
            const long n = in.read(buffer.data(), static_cast<long>(buffer.size()));
            if (n <= 0)
                break;
            out.write(buffer.data(), n);
        }
        in.close();
        return MDS_SERVICE_ERROR(0);
    } catch (...) {
        return MDS_SERVICE_ERROR(2, "Could not transfer binary file");
    }
}
