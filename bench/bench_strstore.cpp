// StrStore on long texts: building a text of up to 10 MB by small appends, and searching it.
// The complexity reports should come out linear (O(N)).

#include "foundation/strstore.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const char* const Line = "<p class=\"note\">Some paragraph text of a document</p>\n";

// A text of about `bytes` characters built line by line, with a marker line at the end.
StrStore buildText(long bytes) {
    StrStore s;
    char number[16];
    int i = 0;
    while (s.getStringLength() < bytes) {
        std::snprintf(number, sizeof number, "%d ", i++);
        s << number << Line;
    }
    s << "<!-- END MARKER -->";
    return s;
}

void BM_AppendLines(benchmark::State& state) {
    const long bytes = state.range(0);
    for (auto _ : state) {
        StrStore s = buildText(bytes);
        benchmark::DoNotOptimize(s.getString());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_AppendLines)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_FindString(benchmark::State& state) {
    const long bytes = state.range(0);
    StrStore s = buildText(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(s.findString("END MARKER", 1));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_FindString)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_FindStringNoCase(benchmark::State& state) {
    const long bytes = state.range(0);
    StrStore s = buildText(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(s.findString("end marker", 5));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_FindStringNoCase)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A pattern that matches partially at almost every position: a naive search would be
// quadratic in the pattern's length.
void BM_FindNoCaseRepetitive(benchmark::State& state) {
    const long bytes = state.range(0);
    StrStore hay(0, static_cast<int>(bytes) + 2);
    char a = 'a';
    hay.setStringLength(static_cast<int>(bytes) + 1, &a);
    hay << 'b';
    StrStore pattern(0, 1002);
    char upper = 'A';
    pattern.setStringLength(1001, &upper);
    pattern << 'B';
    for (auto _ : state) benchmark::DoNotOptimize(findNoCase(hay.getString(), pattern.getString()));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_FindNoCaseRepetitive)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state) {
    const long bytes = state.range(0);
    StrStore original = buildText(bytes);
    for (auto _ : state) {
        state.PauseTiming();
        StrStore s(original);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.replaceAll("paragraph", "PARAGRAPH TEXT", 1));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_ReplaceAll)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
