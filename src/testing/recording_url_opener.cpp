#include "testing/recording_url_opener.h"

namespace quenby {

bool RecordingUrlOpener::openUrl(std::string_view url) {
    calls.push_back({"", std::string(url)});
    return openUrlSucceeds;
}

bool RecordingUrlOpener::runProgram(std::string_view program, std::string_view argument) {
    calls.push_back({std::string(program), std::string(argument)});
    return workingPrograms.find(program) != workingPrograms.end();
}

std::vector<std::string> RecordingUrlOpener::openedUrls() const {
    std::vector<std::string> urls;
    for (const Call& call : calls) {
        bool worked = call.program.empty()
                          ? openUrlSucceeds
                          : workingPrograms.find(call.program) != workingPrograms.end();
        if (worked) urls.push_back(call.argument);
    }
    return urls;
}

}  // namespace quenby
