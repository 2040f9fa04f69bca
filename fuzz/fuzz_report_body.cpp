// The score server's reading of a report body: whatever arrives, a report
// read from it keeps the client's limits, and judging and fingerprinting it
// never fail.
#include "fuzz_support.h"
#include "net/score_report.h"
#include "portal/report_fields.h"
#include "portal/report_judge.h"

using namespace quenby;
using namespace quenby::portal;
using quenby::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    ReadReport read = readReportBody(body, kScrambleKey);
    require(read.fields.has_value() == read.problem.empty());
    if (!read.fields) return 0;
    const ReportFields& f = *read.fields;
    require(!f.userName.empty() && f.userName.size() <= ScoreReport::kMaxUserName);
    require(f.password.size() <= ScoreReport::kMaxPassword);
    require(f.machine.size() <= 36);
    for (const std::string& text : {f.userName, f.password, f.systemText, f.machine}) {
        for (char c : text) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    static const PortalConfig config = PortalConfig::defaults();
    Verdict verdict = judgeReport(f, config);
    require(verdict.genuine() == (verdict.text() == "genuine"));
    require(reportFingerprint(f).size() == 64);
    return 0;
}
