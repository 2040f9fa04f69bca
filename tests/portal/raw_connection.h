#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"

namespace quenby::portal::test {

// A plain TCP connection to the server on 127.0.0.1, for what an HTTP client
// library would not send: a header that never ends, a body sent in two
// parts, a byte at a time.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(std::string_view text);
    // Everything until the server closes, or none when it stays open past
    // limit.
    std::optional<std::string> readToEnd(std::chrono::milliseconds limit);
    // What arrives within limit, the connection left open.
    std::string readFor(std::chrono::milliseconds limit);

private:
    int fd_ = -1;
    bool connected_ = false;
};

// One answer as the server sent it.
struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
};

// One request on a connection of its own ("Connection: close"); none when
// the connection failed or no whole answer came within limit. Safe from
// any thread.
std::optional<RawAnswer> rawRequest(std::uint16_t port, std::string_view verb,
                                    std::string_view path, std::string_view body = {},
                                    std::string_view headers = {},
                                    std::chrono::milliseconds limit = std::chrono::seconds(10));

// A score report posted as the game posts it.
std::optional<RawAnswer> postReport(std::uint16_t port, std::string_view body);

// The program started with arguments (after its name), under the wrapper
// command when one is given (such as prlimit), its output in folder; the
// port it listens on, 0 when it did not come up in time.
std::uint16_t launchPortal(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder,
                           std::unique_ptr<quenby::testing::ChildProcess>& process,
                           const std::vector<std::string>& wrapper = {});

}  // namespace quenby::portal::test
