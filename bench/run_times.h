// Google Benchmark's console table, keeping the real time per iteration of
// each benchmark for the programs' own summaries.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace quenby::bench {

class RunTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // A repeated benchmark keeps its median.
            bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
            seconds_[run.run_name.str()] = run.GetAdjustedRealTime() / perSecond;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // By the name given to the benchmark, with or without what Google
    // Benchmark appends ("/iterations:1/manual_time"); -1 when it did not run.
    double seconds(const std::string& name) const {
        for (const auto& [run, value] : seconds_) {
            if (run == name || run.rfind(name + "/", 0) == 0) return value;
        }
        return -1.0;
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace quenby::bench
