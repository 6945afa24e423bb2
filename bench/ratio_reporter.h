#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Prints the runs as usual and keeps every run's real time per iteration,
// so that a program can print its ratios (medians over repetitions) at the
// end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                seconds_[baseName(r.run_name.str())].push_back(r.GetAdjustedRealTime()
                                                               / benchmark::GetTimeUnitMultiplier(r.time_unit));
        ConsoleReporter::ReportRuns(runs);
    }

    // Median in seconds over repetitions; negative when the benchmark did not run.
    double median(const std::string& name) const
    {
        const auto it = seconds_.find(baseName(name));
        if (it == seconds_.end() || it->second.empty())
            return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    void ratio(const std::string& what, const std::string& top, const std::string& bottom) const
    {
        const double a = median(top);
        const double b = median(bottom);
        if (a < 0 || b <= 0)
            return;
        std::printf("  %-58s %8.2fx   (%.4g / %.4g ms)\n", what.c_str(), a / b, a * 1e3, b * 1e3);
    }

    void absolute(const std::string& what, const std::string& name) const
    {
        const double a = median(name);
        if (a >= 0)
            std::printf("  %-58s %8.3f ms\n", what.c_str(), a * 1e3);
    }

private:
    // The name as registered: without the "/iterations:N", "/repeats:N" and
    // "/real_time" (or "/manual_time") the library appends for the options given.
    static std::string baseName(std::string name)
    {
        static const char* const options[] = {"real_time", "manual_time", "process_time", "iterations:", "repeats:",
                                              "min_time:", "min_warmup_time:", "threads:"};
        for (;;) {
            const size_t at = name.rfind('/');
            if (at == std::string::npos)
                return name;
            const std::string last = name.substr(at + 1);
            bool option = false;
            for (const char* o : options)
                option = option || last.rfind(o, 0) == 0;
            if (!option)
                return name;
            name.erase(at);
        }
    }

    std::map<std::string, std::vector<double>> seconds_;
};
