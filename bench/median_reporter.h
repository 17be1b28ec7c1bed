#pragma once
// The console report of a benchmark program that keeps each benchmark's median (or its single run,
// without repetitions), so that the program can print ratios of them at the end; and the median
// of a benchmark's own measurements.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace vizorel::bench {

// The middle value (the upper of the two middle ones); 0 of none.
inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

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
                for (const auto& [counterName, counter] : run.counters)
                    counters_[run.run_name.str() + ":" + counterName] = counter.value;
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

    // A counter of it, the same way.
    double counter(const std::string& name, const std::string& counterName) const
    {
        const auto found = counters_.find(name + ":" + counterName);
        return found == counters_.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> counters_;
    std::map<std::string, double> cpuMedians_;
};

}  // namespace vizorel::bench
