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
    if (call.argument.starts_with('/') && ::stat(call.argument.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode)) {
        std::ifstream file(call.argument, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        call.fileText = text.str();
    }
    Launch launch = next_++;
    outcomes_[launch] = worked(call);
    calls.push_back(std::move(call));
    return launch;
}

UrlOpener::Outcome RecordingUrlOpener::outcome(Launch launch) {
    auto found = outcomes_.find(launch);
    if (found == outcomes_.end()) return Outcome::Failed;
    bool succeeded = found->second;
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

}  // namespace quenby
