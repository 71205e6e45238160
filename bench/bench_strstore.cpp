// StrStore on long texts: building a text of up to 10 MB by small appends, and searching it.
// The complexity reports should come out linear (O(N)). And the located text's two most
// frequent operations in a validation: a token made of one piece of a line, and words cut
// from a tag with their places.

#include "foundation/strstore.h"
#include "foundation/strstoreex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const Line = "<p class=\"note\">Some paragraph text of a document</p>\n";

// A text of about `bytes` characters built line by line, with a marker line at the end.
StrStore buildText(long bytes)
{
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

void BM_AppendLines(benchmark::State& state)
{
    const long bytes = state.range(0);
    for (auto _ : state) {
        StrStore s = buildText(bytes);
        benchmark::DoNotOptimize(s.getString());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_AppendLines)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_FindString(benchmark::State& state)
{
    const long bytes = state.range(0);
    StrStore s = buildText(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(s.findString("END MARKER", 1));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_FindString)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_FindStringNoCase(benchmark::State& state)
{
    const long bytes = state.range(0);
    StrStore s = buildText(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(s.findString("end marker", 5));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_FindStringNoCase)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A pattern that matches partially at almost every position: a naive search would be
// quadratic in the pattern's length.
void BM_FindNoCaseRepetitive(benchmark::State& state)
{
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
BENCHMARK(BM_FindNoCaseRepetitive)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state)
{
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
BENCHMARK(BM_ReplaceAll)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A token of one short piece, emptied and filled again as the tokenizer does for every
// token, the piece's length running through 1..24.
void BM_TokenPieces(benchmark::State& state)
{
    const char* line = "table tr td class=\"cell\" id=\"x1\" p a href=\"page.html\"";
    const int lineLength = static_cast<int>(std::strlen(line));
    StrStoreEx token;
    SpecificLocation place;
    place.set(1, 10, 10);
    int n = 0;
    for (auto _ : state) {
        const int count = 1 + n % 24;
        const int start = n % (lineLength - count);
        token.StrStore::clear();
        place.setColumn(start + 1);
        benchmark::DoNotOptimize(token.appendWithLoc(line + start, count, place));
        ++n;
    }
}
BENCHMARK(BM_TokenPieces);

// Words of 1..20 characters cut with their places out of a tag's text.
void BM_CutWords(benchmark::State& state)
{
    StrStoreEx tag;
    SpecificLocation place;
    place.set(5, 3, 3);
    tag.addTextWithLoc("td class=\"cell\" id=\"x1\" style=\"width: 20px\" title=\"a cell\"", &place);
    const char* text = tag.getString();
    const int length = tag.getStringLength();
    StrStoreEx word;
    int n = 0;
    for (auto _ : state) {
        const int count = 1 + n % 20;
        const int start = n % (length - count);
        benchmark::DoNotOptimize(word.assignRangeWithLoc(tag, text + start, text + start + count - 1));
        ++n;
    }
}
BENCHMARK(BM_CutWords);

}  // namespace
