#pragma once
// The console report of a benchmark program that keeps each benchmark's median (or its single run,
// without repetitions), so that the program can print ratios of them at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace vizorel::bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                medians_[run.run_name.str()] = run.GetAdjustedRealTime();
                cpuMedians_[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The real time of the benchmark of that name; 0 when it did not run.
    double median(const std::string& name) const
    {
        const auto found = medians_.find(name);
        return found == medians_.end() ? 0 : found->second;
    }

    // Its CPU time, the same way.
    double cpuMedian(const std::string& name) const
    {
        const auto found = cpuMedians_.find(name);
        return found == cpuMedians_.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> cpuMedians_;
};

}  // namespace vizorel::bench
