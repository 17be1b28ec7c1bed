#pragma once
// What the list benchmarks measure themselves against: `ls -1` of the same folder in the same
// locale, a scratch folder under /tmp, and a report of the medians' ratios.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vizorel::bench {

// The locales each list is measured in, by index (the benchmarks' range argument).
inline const char* const locales[] = {"C.UTF-8", "sk_SK.UTF-8"};

// A fresh folder under /tmp, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// `ls -1 folder > /dev/null` with LC_ALL set, waited for.
void runLs(const std::string& folder, const char* locale);

// Prints, after the usual report, each list benchmark's median against the median of BM_LsOne in
// the same locale. Benchmarks are named NAME/LOCALE-INDEX/iterations:1/repeats:R/real_time.
class LsRatioReporter : public benchmark::ConsoleReporter {
public:
    LsRatioReporter(std::vector<std::string> lists, int repeats) : lists_(std::move(lists)), repeats_(repeats) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<std::string> lists_;
    int repeats_;
    std::map<std::string, double> medians_;
};

}  // namespace vizorel::bench
