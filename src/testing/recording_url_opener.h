#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url_opener.h"

namespace quenby {

// A test double that records every call. openUrl succeeds when
// openUrlSucceeds is set; a program succeeds when its name is in
// workingPrograms.
class RecordingUrlOpener : public UrlOpener {
public:
    struct Call {
        // Empty for openUrl.
        std::string program;
        std::string argument;
        bool operator==(const Call&) const = default;
    };

    bool openUrl(std::string_view url) override;
    bool runProgram(std::string_view program, std::string_view argument) override;

    // The URLs of the calls that succeeded, in order.
    std::vector<std::string> openedUrls() const;

    bool openUrlSucceeds = true;
    std::set<std::string, std::less<>> workingPrograms;
    std::vector<Call> calls;
};

}  // namespace quenby
