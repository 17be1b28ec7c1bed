#pragma once
// What the two list benchmarks share: their program around the benchmarks (Qt's offscreen platform,
// the run, a report of the medians' ratios), the locales, and the reference they are measured
// against, `ls -1` of the same folder in the same locale (BM_LsOne).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>
#include <vector>

namespace vizorel::bench {

// The locales each list is measured in, by index (the benchmarks' range argument).
inline const char* const locales[] = {"C.UTF-8", "sk_SK.UTF-8"};

// `ls -1 folder > /dev/null` with LC_ALL set, waited for.
void runLs(const std::string& folder, const char* locale);

// The reference: `ls -1` of the folder given to ListBenchmarkProgram::run, in locale
// locales[state.range(0)]. Registered by each benchmark as BENCHMARK(BM_LsOne)->DenseRange(0, 1).
void BM_LsOne(benchmark::State& state);

// The program: built first in main, it starts Qt on the offscreen platform and reads the benchmark
// flags; run() measures everything registered and prints, after the usual report, each list
// benchmark's median against BM_LsOne's in the same locale.
class ListBenchmarkProgram {
public:
    ListBenchmarkProgram(int& argc, char** argv);
    ~ListBenchmarkProgram();
    ListBenchmarkProgram(const ListBenchmarkProgram&) = delete;
    ListBenchmarkProgram& operator=(const ListBenchmarkProgram&) = delete;

    // `lists`: the benchmarks compared with BM_LsOne over `lsFolder`, each run `repeats` times.
    int run(const std::string& lsFolder, std::vector<std::string> lists, int repeats);

private:
    QApplication application_;
};

}  // namespace vizorel::bench
