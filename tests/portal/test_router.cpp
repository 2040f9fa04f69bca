// Requests as the handlers see them, and which handler takes them.
#include <gtest/gtest.h>

#include "portal/router.h"

namespace quenby::portal::test {
namespace {

// Follows a request from its encoded text to its handler: decoding and lookup of query values and
// headers, the choice among registered routes, and the address the request is counted under. The
// functions are called directly, with no server. Broken escapes such as %zz stay as they are,
// repeated names keep their order with the first one winning a lookup, and a missing query value
// is told apart from an empty one while a missing header is just empty.
TEST(Router, QueriesAreDecodedAsTheGameAndBrowsersEncodeThem) {
    EXPECT_EQ(percentDecode("a%20b+c%2B%26%zz%4"), "a b c+&%zz%4");
    EXPECT_EQ(percentDecode("/user/a+b%2Fc", false), "/user/a+b/c");
    EXPECT_EQ(
        parseQuery("mail=anna%40example.org&&flag&x=1=2&mail=second"),
        (NameValues{{"mail", "anna@example.org"}, {"flag", ""}, {"x", "1=2"}, {"mail", "second"}}));
    Request request;
    request.query = parseQuery("mail=a&mail=b");
    request.headers = {{"Content-Type", "text/plain"}};
    EXPECT_EQ(request.queryValue("mail"), "a");
    EXPECT_EQ(request.queryValue("other"), std::nullopt);
    EXPECT_EQ(request.header("content-type"), "text/plain");
    EXPECT_EQ(request.header("Origin"), "");
}

// The same path is registered both as exact and as prefix, so the first answer shows which one
// wins.
TEST(Router, ExactPathsThenTheLongestPrefixThenMethodOrNotFound) {
    Router router;
    auto answer = [](std::string text) {
        return [text](const Request&) {
            Response response;
            response.body = text;
            return response;
        };
    };
    router.add("GET", "/dll/", answer("exact"));
    router.addPrefix("GET", "/dll/", answer("short"));
    router.addPrefix("GET", "/dll/linux/", answer("long"));
    router.add("POST", "/r0005.asp", answer("score"));
    auto route = [&router](std::string method, std::string path) {
        Request request;
        request.method = std::move(method);
        request.path = std::move(path);
        Response response = router.route(request);
        return std::to_string(response.status) + " " + response.body;
    };
    EXPECT_EQ(route("GET", "/dll/"), "200 exact");
    EXPECT_EQ(route("GET", "/dll/x"), "200 short");
    EXPECT_EQ(route("GET", "/dll/linux/curl"), "200 long");
    EXPECT_EQ(route("POST", "/r0005.asp"), "200 score");
    // The path is known under POST, so a GET hears 405; 404 is for paths without a route.
    EXPECT_EQ(route("GET", "/r0005.asp"), "405 method not allowed\n");
    EXPECT_EQ(route("GET", "/nothing"), "404 not found\n");
    router.setNotFound(answer("page"));
    // The handler's response is passed on unchanged, status included: this one leaves 200, so a
    // real page has to set 404 itself.
    EXPECT_EQ(route("GET", "/nothing"), "200 page");
}

TEST(Router, OnlyATrustedProxyNamesTheClient) {
    const std::vector<std::string> proxies = {"127.0.0.1"};
    // The last address in the list is taken, the one the nearest proxy added. Earlier ones came
    // with the request and could be anything its sender wrote.
    EXPECT_EQ(clientAddress("127.0.0.1", "198.51.100.1, 203.0.113.7", proxies), "203.0.113.7");
    EXPECT_EQ(clientAddress("127.0.0.1", "2001:db8::1", proxies), "2001:db8::1");
    EXPECT_EQ(clientAddress("127.0.0.1", "", proxies), "127.0.0.1");
    // Text that is not an address is dropped, and the connection's own address stands.
    EXPECT_EQ(clientAddress("127.0.0.1", "evil<script>", proxies), "127.0.0.1");
    // This peer is not in the proxy list, so its header is ignored.
    EXPECT_EQ(clientAddress("192.0.2.9", "203.0.113.7", proxies), "192.0.2.9");
}

}  // namespace
}  // namespace quenby::portal::test
