/*
 * Both kinds of launch go through record, which keeps the call and files its outcome under a new
 * launch number for outcome to hand out once. The lists of succeeded calls do not read those
 * stored outcomes: they judge the recorded calls again through worked, so they follow the success
 * settings as they stand when the list is asked for.
 */
#include "testing/recording_url_opener.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace quenby {

UrlOpener::Launch RecordingUrlOpener::openUrl(std::string_view target) {
    return record({"", std::string(target), {}});
}

UrlOpener::Launch RecordingUrlOpener::runProgram(std::string_view program,
                                                 std::string_view argument) {
    return record({std::string(program), std::string(argument), {}});
}

UrlOpener::Launch RecordingUrlOpener::record(Call call) {
    struct stat info {};
    // The leading slash keeps URLs and relative names from being looked up as files, and the
    // regular-file test keeps directories and pipes from being opened.
    if (call.argument.starts_with('/') && ::stat(call.argument.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode)) {
        std::ifstream file(call.argument, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        call.fileText = text.str();
    }
    Launch launch = next_++;
    // worked reads the call, so it runs before the call is moved into the list.
    outcomes_[launch] = worked(call);
    calls.push_back(std::move(call));
    return launch;
}

UrlOpener::Outcome RecordingUrlOpener::outcome(Launch launch) {
    auto found = outcomes_.find(launch);
    if (found == outcomes_.end()) return Outcome::Failed;
    bool succeeded = found->second;
    // A launch answers once: asked again it is unknown, and an unknown launch counts as failed.
    outcomes_.erase(found);
    return succeeded ? Outcome::Succeeded : Outcome::Failed;
}

bool RecordingUrlOpener::worked(const Call& call) const {
    return call.program.empty() ? openUrlSucceeds
                                : workingPrograms.find(call.program) != workingPrograms.end();
}

std::vector<RecordingUrlOpener::Call> RecordingUrlOpener::succeededCalls() const {
    std::vector<Call> succeeded;
    for (const Call& call : calls) {
        if (worked(call)) succeeded.push_back(call);
    }
    return succeeded;
}

std::vector<std::string> RecordingUrlOpener::openedUrls() const {
    std::vector<std::string> urls;
    for (const Call& call : succeededCalls()) urls.push_back(call.argument);
    return urls;
}

std::vector<std::string> RecordingUrlOpener::shownPages() const {
    std::vector<std::string> pages;
    for (const Call& call : succeededCalls()) {
        // A call without file text has no refresh, so its argument is listed unchanged.
        auto forwarded = forwardedAddress(call.fileText);
        pages.push_back(forwarded ? *forwarded : call.argument);
    }
    return pages;
}

std::optional<std::string> forwardedAddress(std::string_view pageText) {
    constexpr std::string_view kRefresh = "http-equiv=\"refresh\" content=\"0; url=";
    // The match is exact: other spacing, letter case or delay finds no refresh.
    std::size_t at = pageText.find(kRefresh);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = pageText.substr(at + kRefresh.size());
    std::size_t end = rest.find('"');
    if (end == std::string_view::npos) return std::nullopt;
    std::string address;
    // A single pass from left to right undoes each escape once, so &amp;#39; becomes &#39; and not
    // an apostrophe.
    for (std::string_view value = rest.substr(0, end); !value.empty();) {
        if (value.starts_with("&amp;")) {
            address += '&';
            value.remove_prefix(5);
        } else if (value.starts_with("&#39;")) {
            address += '\'';
            value.remove_prefix(5);
        } else {
            address += value.front();
            value.remove_prefix(1);
        }
    }
    return address;
}

}  // namespace quenby
