// The HTTP server in process: a handler that throws gets a 500 and the
// server keeps serving; stop() ends run.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/curl/curl_http_transport.h"
#include "portal/http_server.h"

namespace quenby::portal::test {
namespace {

// Runs a real server on a loopback port in a second thread and sends it requests with curl, to
// show that an exception in a handler costs one answer and not the server.
TEST(HttpServer, AHandlerThatThrowsGetsAServerErrorAndTheServerGoesOn) {
    Router router;
    router.add("GET", "/throws", [](const Request&) -> Response {
        throw std::runtime_error("a library's exception");
    });
    router.add("GET", "/fine", [](const Request& request) {
        Response response;
        response.body = "fine from " + request.peerAddress;
        return response;
    });
    ServerLimits limits;
    HttpServer server(limits, router, 2);
    std::string error;
    // Port 0 lets the system pick a free one, read back through port(). Listening comes before the
    // thread, so the first request finds an open socket.
    ASSERT_TRUE(server.listen("127.0.0.1", 0, error)) << error;
    std::thread running([&server] { server.run(); });

    CurlHttpTransport transport;
    auto get = [&](std::string_view path) {
        HttpRequest request;
        request.host = "127.0.0.1";
        request.port = server.port();
        request.path = path;
        HttpResponse response;
        TransportError failure;
        EXPECT_TRUE(transport.request(request, response, failure)) << failure.text;
        return std::to_string(response.status) + " " + response.body;
    };
    // The exception's own text stays out of the answer.
    EXPECT_EQ(get("/throws"), "500 server error\n");
    EXPECT_EQ(get("/fine"), "200 fine from 127.0.0.1");
    server.stop();
    // Returns only once run() has ended, so a stop() without effect would hang here.
    running.join();
}

}  // namespace
}  // namespace quenby::portal::test
