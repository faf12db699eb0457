#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Times of one kind of step, in nanoseconds, and their summary.
class TLatencySamples
{
public:
    explicit TLatencySamples(std::string name)
        : m_name(std::move(name))
    {
    }

    // Runs the step and keeps how long it took.
    template <typename Step>
    void Time(Step &&step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        m_ns.push_back(timer.nsecsElapsed());
    }
    void Add(std::int64_t ns) { m_ns.push_back(ns); }

    const std::string &Name() const { return m_name; }
    const std::vector<std::int64_t> &Samples() const { return m_ns; }

    // Nearest rank: the smallest sample with at least q of the samples at or below it.
    std::int64_t Quantile(double q) const
    {
        if (m_ns.empty())
            return 0;
        std::vector<std::int64_t> sorted = m_ns;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
        return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
    }
    std::int64_t Median() const
    {
        if (m_ns.empty())
            return 0;
        std::vector<std::int64_t> sorted = m_ns;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    // "<name> n=<count> median_ns=<..> p99_ns=<..> max_ns=<..>", one line, for the run script.
    void Print() const
    {
        const std::int64_t max = m_ns.empty() ? 0 : *std::max_element(m_ns.begin(), m_ns.end());
        std::printf("%s n=%zu median_ns=%lld p99_ns=%lld max_ns=%lld\n", m_name.c_str(), m_ns.size(),
                    static_cast<long long>(Median()), static_cast<long long>(Quantile(0.99)),
                    static_cast<long long>(max));
    }

private:
    std::string m_name;
    std::vector<std::int64_t> m_ns;
};

// With "--samples FILE": every sample as "name,index,ns", for a closer look.
inline void WriteSamples(const char *path, const std::vector<const TLatencySamples *> &all)
{
    std::ofstream out(path);
    out << "step,index,ns\n";
    for (const TLatencySamples *samples : all) {
        for (std::size_t i = 0; i < samples->Samples().size(); ++i)
            out << samples->Name() << ',' << i + 1 << ',' << samples->Samples()[i] << '\n';
    }
}

// Copies /proc/self/smaps (the mappings and their resident sizes) to a file.
inline void CopySmaps(const char *path)
{
    std::ifstream in("/proc/self/smaps");
    std::ofstream out(path);
    out << in.rdbuf();
}

inline bool HasArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == name)
            return true;
    }
    return false;
}

// The value after a "--name" argument, or null.
inline const char *ArgumentValue(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == name)
            return argv[i + 1];
    }
    return nullptr;
}
