// The statistics of the benchmark table (bench/run.sh prints it): medians
// over the runs the other benchmark programs wrote, the latency figures of
// their lines, Google Benchmark's figures from its CSV, and the ratios, units
// and target checks of the table's cells. One figure a call, on standard
// output; the run script only runs the programs and lays the table out.
//
//   bench_stats column FILE N[/M]             median over the lines of column N, or of N / M
//   bench_stats latency FILE STEP KEY         median over the runs of KEY (in ns) of STEP, in ms
//   bench_stats benchmark CSV NAME UNIT DEC   NAME's real time in UNIT (us, ms), DEC places:
//                                             its median over repetitions, else its one run
//   bench_stats divide A B [DEC [SUFFIX]]     A / B to DEC places (all without DEC); "n/a" when B <= 0
//   bench_stats check A OP B                  "yes" when A OP B holds (OP: <= or <), else "NO"
//   bench_stats over A B D [DEC [SUFFIX]]     (A - B) / D: what A costs over a fixed B, per D;
//                                             "n/a" when D <= 0
//
// A median of no values is "nan". Columns count from 1, as in the files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: bench_stats column FILE N[/M] | latency FILE STEP KEY | benchmark CSV NAME UNIT DEC"
                         " | divide A B [DEC [SUFFIX]] | over A B D [DEC [SUFFIX]] | check A OP B\n");
    return 2;
}

std::optional<double> Number(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A figure handed on to the next step of the script: all its digits that count.
void PrintFull(double value)
{
    if (std::isnan(value))
        std::printf("nan\n");
    else
        std::printf("%.12g\n", value);
}

void PrintPlaces(double value, int places, const char *suffix = "")
{
    if (std::isnan(value))
        std::printf("nan\n");
    else
        std::printf("%.*f%s\n", places, value, suffix);
}

std::vector<std::string> Fields(const std::string &line, char separator)
{
    std::vector<std::string> fields;
    if (separator == ' ') {
        std::istringstream words(line);
        for (std::string word; words >> word;)
            fields.push_back(word);
        return fields;
    }
    std::string field;
    std::istringstream cells(line);
    while (std::getline(cells, field, separator))
        fields.push_back(field);
    return fields;
}

bool ReadLines(const char *path, std::vector<std::string> &lines)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "bench_stats: cannot read %s\n", path);
        return false;
    }
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

// The median over the lines of one column, or of the ratio of two ("1/2").
int Column(const char *path, const std::string &which)
{
    const std::size_t slash = which.find('/');
    const int numerator = std::atoi(which.substr(0, slash).c_str());
    const int denominator = slash == std::string::npos ? 0 : std::atoi(which.substr(slash + 1).c_str());
    if (numerator < 1 || (slash != std::string::npos && denominator < 1))
        return Usage();
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return 1;
    std::vector<double> values;
    for (const std::string &line : lines) {
        const std::vector<std::string> fields = Fields(line, ' ');
        const auto at = [&fields](int column) {
            return column <= static_cast<int>(fields.size()) ? Number(fields[column - 1]) : std::nullopt;
        };
        const std::optional<double> top = at(numerator);
        if (!top)
            continue;
        if (denominator == 0) {
            values.push_back(*top);
        } else if (const std::optional<double> bottom = at(denominator); bottom && *bottom != 0) {
            values.push_back(*top / *bottom);
        }
    }
    PrintFull(Median(values));
    return 0;
}

// The runs' lines are "<step> n=<count> median_ns=<..> p99_ns=<..> max_ns=<..>".
int Latency(const char *path, const std::string &step, const std::string &key)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return 1;
    std::vector<double> values;
    for (const std::string &line : lines) {
        const std::vector<std::string> fields = Fields(line, ' ');
        if (fields.empty() || fields[0] != step)
            continue;
        for (std::size_t f = 1; f < fields.size(); ++f) {
            const std::size_t equals = fields[f].find('=');
            if (equals != std::string::npos && fields[f].substr(0, equals) == key) {
                if (const std::optional<double> value = Number(fields[f].substr(equals + 1)))
                    values.push_back(*value);
            }
        }
    }
    PrintPlaces(Median(values) / 1e6, 3);
    return 0;
}

// Google Benchmark's CSV: a header line that starts with "name", then one line
// a run and, with repetitions, the aggregates ("NAME_median").
int Benchmark(const char *path, const std::string &name, const std::string &unit, int places)
{
    const std::map<std::string, double> nanoseconds{{"ns", 1}, {"us", 1e3}, {"ms", 1e6}, {"s", 1e9}};
    if (!nanoseconds.count(unit))
        return Usage();
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return 1;
    std::map<std::string, std::size_t> column;
    std::optional<double> median;
    std::optional<double> single;
    for (std::string line : lines) {
        line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
        const std::vector<std::string> fields = Fields(line, ',');
        if (fields.empty())
            continue;
        if (fields[0] == "name") {
            for (std::size_t f = 0; f < fields.size(); ++f)
                column[fields[f]] = f;
            continue;
        }
        if (!column.count("real_time") || !column.count("time_unit"))
            continue;
        const std::size_t timeAt = column["real_time"];
        const std::size_t unitAt = column["time_unit"];
        if (fields.size() <= std::max(timeAt, unitAt) || !nanoseconds.count(fields[unitAt]))
            continue;
        const std::optional<double> time = Number(fields[timeAt]);
        if (!time)
            continue;
        const double inUnit = *time * nanoseconds.at(fields[unitAt]) / nanoseconds.at(unit);
        if (fields[0] == name + "_median")
            median = inUnit;
        else if (fields[0] == name && !single)
            single = inUnit;
    }
    PrintPlaces(median ? *median : single ? *single : NAN, places);
    return 0;
}

int Divide(const std::string &a, const std::string &b, const char *places, const char *suffix)
{
    const std::optional<double> top = Number(a);
    const std::optional<double> bottom = Number(b);
    if (!top || !bottom || !(*bottom > 0)) {
        std::printf("n/a\n");
        return 0;
    }
    if (places)
        PrintPlaces(*top / *bottom, std::atoi(places), suffix ? suffix : "");
    else
        PrintFull(*top / *bottom);
    return 0;
}

// The examiner's tool's rows: its time over an empty folder's, per file, and
// its peak memory over an empty folder's, per byte of the files.
int Over(const std::string &a, const std::string &b, const std::string &d, const char *places, const char *suffix)
{
    const std::optional<double> top = Number(a);
    const std::optional<double> fixed = Number(b);
    const std::optional<double> per = Number(d);
    if (!top || !fixed || !per || !(*per > 0)) {
        std::printf("n/a\n");
        return 0;
    }
    if (places)
        PrintPlaces((*top - *fixed) / *per, std::atoi(places), suffix ? suffix : "");
    else
        PrintFull((*top - *fixed) / *per);
    return 0;
}

int Check(const std::string &a, const std::string &op, const std::string &b)
{
    const std::optional<double> left = Number(a);
    const std::optional<double> right = Number(b);
    if (op != "<=" && op != "<")
        return Usage();
    const bool holds = left && right && (op == "<=" ? *left <= *right : *left < *right);
    std::printf("%s\n", holds ? "yes" : "NO");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    const std::string &what = args[0];
    if (what == "column" && args.size() == 3)
        return Column(argv[2], args[2]);
    if (what == "latency" && args.size() == 4)
        return Latency(argv[2], args[2], args[3]);
    if (what == "benchmark" && args.size() == 5)
        return Benchmark(argv[2], args[2], args[3], std::atoi(argv[5]));
    if (what == "divide" && args.size() >= 3 && args.size() <= 5)
        return Divide(args[1], args[2], args.size() >= 4 ? argv[4] : nullptr, args.size() == 5 ? argv[5] : nullptr);
    if (what == "over" && args.size() >= 4 && args.size() <= 6)
        return Over(args[1], args[2], args[3], args.size() >= 5 ? argv[5] : nullptr, args.size() == 6 ? argv[6] : nullptr);
    if (what == "check" && args.size() == 4)
        return Check(args[1], args[2], args[3]);
    return Usage();
}
