// JDF::URL and its connections. A URL splits into protocol, user info, host, port, path,
// query and reference. Text without a protocol parses with an empty protocol (the whole text
// is the path); a single letter before the colon is a drive letter, not a protocol, and is
// refused with MalformedURLException. http URLs open an HttpURLConnection, an HTTP/1.1 client
// that goes through the proxy named by the system properties "http.proxyHost" and
// "http.proxyPort" when both are set.
#pragma once

#include "jdf/input_stream.h"
#include "jdf/message_header.h"
#include "jdf/output_stream.h"
#include "jdf/wstring.h"

#include <memory>

namespace JDF {

class Socket;
class URLConnection;

class URL {
public:
    // Throws MalformedURLException.
    explicit URL(const WString& text);

    const WString& getProtocol() const { return protocol_; }
    const WString& getHost() const { return host_; }
    void setHost(const WString& host) { host_ = host; }
    // -1 when the URL names none.
    int getPort() const { return port_; }
    int getDefaultPort() const;
    const WString& getPath() const { return path_; }
    const WString& getQuery() const { return query_; }
    // Path and query.
    WString getFile() const;
    const WString& getRef() const { return ref_; }
    const WString& getUserInfo() const { return userInfo_; }
    WString toString() const;

    // Throws MalformedURLException for a protocol without a connection kind.
    std::unique_ptr<URLConnection> openConnection() const;

private:
    WString protocol_, userInfo_, host_, path_, query_, ref_;
    int port_ = -1;
};

class URLConnection {
public:
    explicit URLConnection(const URL& url) : url_(url) {}
    virtual ~URLConnection() = default;

    const URL& getURL() const { return url_; }
    bool isConnected() const { return connected_; }
    void setDoOutput(bool v) { doOutput_ = v; }
    bool getDoOutput() const { return doOutput_; }
    void setDoInput(bool v) { doInput_ = v; }
    void setRequestProperty(const WString& name, const WString& value) {
        requestProperties_.set(name, value);
    }
    WString getRequestProperty(const WString& name) const {
        return requestProperties_.findValue(name);
    }
    // Milliseconds; 0 waits without limit.
    void setConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
    void setReadTimeout(int ms) { readTimeoutMs_ = ms; }

    virtual void connect() = 0;
    virtual InputStream& getInputStream() = 0;
    virtual OutputStream& getOutputStream() = 0;

protected:
    URL url_;
    bool connected_ = false;
    bool doOutput_ = false;
    bool doInput_ = true;
    MessageHeader requestProperties_;
    int connectTimeoutMs_ = 0;
    int readTimeoutMs_ = 0;
};

class HttpURLConnection : public URLConnection {
public:
    explicit HttpURLConnection(const URL& url);
    ~HttpURLConnection() override;

    // "GET" by default; "POST" once output is enabled and the method was not set.
    void setRequestMethod(const WString& method) { method_ = method; }
    void connect() override;
    // The request body (output must be enabled); sent when the response is first asked for.
    OutputStream& getOutputStream() override;
    // The response body, whatever the status code.
    InputStream& getInputStream() override;
    int getResponseCode();
    WString getResponseMessage();
    WString getHeaderField(const WString& name);
    const MessageHeader& getHeaderFields();
    void disconnect();
    // Largest response header line accepted.
    static constexpr std::size_t kMaxHeaderLine = 16384;

private:
    void sendRequest();
    void readResponse();
    std::unique_ptr<Socket> socket_;
    WString method_;
    std::unique_ptr<ByteArrayOutputStream> body_;
    bool requestSent_ = false;
    bool responseRead_ = false;
    int responseCode_ = -1;
    WString responseMessage_;
    MessageHeader responseHeaders_;
    std::unique_ptr<InputStream> bodyStream_;
    std::unique_ptr<InputStream> socketBuffer_;
};

} // namespace JDF
