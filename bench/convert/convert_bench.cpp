// The conversions and formats a refresh calls, each on the values it meets in a record: a price,
// a volume in shares, a turnover, lots, a change percent, a quote time. Beside them the standard
// library's fastest routines for the same job (std::from_chars, std::to_chars), which check no
// form and round no halves: a floor, not a target.

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/Ratios.h"
#include "core/Convert.h"

namespace {

using duvanto::bench::BenchmarkBody;
using duvanto::bench::Ratio;

// A few values of each kind, cycled, so that no single input is learnt by the branches.
const std::vector<std::string> kPrices = {"10.090", "9.990", "10.150", "171.230", "5.120"};
const std::vector<std::string> kVolumes = {"1234500", "12300", "800", "20000", "100"};
const std::vector<std::string> kTurnovers = {"12456789.120", "987654321.000", "45012.500"};
const std::vector<std::string> kTimes = {"14:59:57", "09:05:03", "10:30:00", "13:01:45"};
const std::array<float, 5> kSingles = {10.09f, 12300.0f, -0.03f, 171.23f, 0.5f};
const std::array<double, 5> kLots = {123.45, 12345.0, 8.0, 200.5, 0.4};
const std::array<double, 5> kLimits = {11.055, 8.9550000001, 188.353, 5.632, 10.0};
const std::array<double, 5> kPercents = {0.004975, -0.0123, 0.1, 0.0, -0.00005};

template <typename Input, typename Op>
BenchmarkBody Cycle(const Input& inputs, Op op) {
    return [&inputs, op](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            auto result = op(inputs[i]);
            benchmark::DoNotOptimize(result);
            i = i + 1 == inputs.size() ? 0 : i + 1;
        }
    };
}

double FromChars(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string ToChars(float value) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

std::string ToCharsFixed2(double value) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2).ptr;
    return std::string(buf, end);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace duvanto;
    const int rounds = bench::TakeRounds(argc, argv, 3);
    const std::vector<std::pair<std::string, BenchmarkBody>> families = {
        {"ToDouble/price", Cycle(kPrices, [](const std::string& t) { return ToDouble(t); })},
        {"ToDouble/volume", Cycle(kVolumes, [](const std::string& t) { return ToDouble(t); })},
        {"ToDouble/turnover", Cycle(kTurnovers, [](const std::string& t) { return ToDouble(t); })},
        {"Reference/from_chars/price", Cycle(kPrices, FromChars)},
        {"ToSingle/price", Cycle(kPrices, [](const std::string& t) { return ToSingle(t); })},
        {"SingleToText", Cycle(kSingles, [](float v) { return SingleToText(v); })},
        {"Reference/to_chars/single", Cycle(kSingles, ToChars)},
        {"Format0/lots", Cycle(kLots, [](double v) { return Format0(v); })},
        {"Format00/limit", Cycle(kLimits, [](double v) { return Format00(v); })},
        {"Reference/to_chars/fixed2", Cycle(kLimits, ToCharsFixed2)},
        {"FormatPercent", Cycle(kPercents, [](double v) { return FormatPercent(v); })},
        {"FormatHM", Cycle(kTimes, [](const std::string& t) { return FormatHM(t); })},
    };
    bench::RegisterRounds(rounds, families, benchmark::kNanosecond);
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"ToDouble/price", "Reference/from_chars/price"},
                                    {"SingleToText", "Reference/to_chars/single"},
                                    {"Format0/lots", "Reference/to_chars/fixed2"},
                                    {"Format00/limit", "Reference/to_chars/fixed2"},
                                    {"FormatPercent", "Reference/to_chars/fixed2"},
                                });
}
