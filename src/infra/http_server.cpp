/*
 * Connects the application's handlers to the listener and worker machinery. Starting and stopping
 * are passed to the implementation object, whose connections call back into handleRequest() on
 * worker threads.
 */
#include "infra/http_server.h"

#include "infra/dbg_client.h"
#include "infra/http_server_exception.h"
#include "infra/http_server_impl.h"

#include "jdf/exception.h"

#include <new>

namespace KJDF {

HttpServer::HttpServer(int port, Connections connections, int backlog,
                       const HttpServerSettings& settings)
    : keepAlive_(connections == Connections::KeptAlive), settings_(settings) {
    // The implementation's constructor reads getSettings() through this reference, so settings_
    // must already be initialised here.
    impl_.reset(new (std::nothrow) HttpServerImpl(*this, port, backlog));
    if (!impl_)
        throw std::bad_alloc();
}

HttpServer::~HttpServer() {
    try {
        shutdown();
    } catch (...) {
    }
}

void HttpServer::start(bool quiet) {
    impl_->start(quiet);
}

void HttpServer::shutdown() {
    impl_->shutdown();
}

void HttpServer::handleGETRequest(HttpRequest&, HttpResponse& response) {
    response.setStatus(405);
}

void HttpServer::handleRequest(HttpRequest& request, HttpResponse& response) {
    // The method is compared ignoring case: "post" reaches the POST handler, "HEAD" gets 400.
    if (request.isPOST())
        handlePOSTRequest(request, response);
    else if (request.isGET())
        handleGETRequest(request, response);
    else
        response.setStatus(400);
}

} // namespace KJDF
