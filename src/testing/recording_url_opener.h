#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url_opener.h"

namespace quenby {

// A test double that records every call and decides its outcome at once:
// openUrl succeeds when openUrlSucceeds is set; a program succeeds when its
// name is in workingPrograms.
class RecordingUrlOpener : public UrlOpener {
public:
    struct Call {
        // Empty for openUrl.
        std::string program;
        std::string argument;
        // The content of the file the argument names when it is an absolute
        // path to a regular file, read at the call (a local page may be gone
        // once it has been shown).
        std::string fileText{};
        bool operator==(const Call&) const = default;
    };

    Launch openUrl(std::string_view target) override;
    Launch runProgram(std::string_view program, std::string_view argument) override;
    Outcome outcome(Launch launch) override;

    // The arguments of the calls that succeeded, in order.
    std::vector<std::string> openedUrls() const;
    // The calls that succeeded, in order.
    std::vector<Call> succeededCalls() const;
    // The pages the succeeded calls showed, in order: a URL as it was
    // handed on, a local forwarding page as the address it forwards to.
    std::vector<std::string> shownPages() const;

    bool openUrlSucceeds = true;
    std::set<std::string, std::less<>> workingPrograms;
    std::vector<Call> calls;

private:
    bool worked(const Call& call) const;
    Launch record(Call call);

    std::map<Launch, bool> outcomes_;
    Launch next_ = 1;
};

// The address a forwarding page sends the browser to, read from its
// refresh; none when the text holds no refresh.
std::optional<std::string> forwardedAddress(std::string_view pageText);

}  // namespace quenby
