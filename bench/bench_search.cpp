// Timings of the searches: one pair search in each pair mode, one array
// search, and a sweep over every entry from -5000 to 5000 in E24 mode.
#include <benchmark/benchmark.h>

#include "app/calc.h"

namespace {

void prepare(int32_t series_step, int32_t index_floor)
{
    SelectionState = SelectionRecord{};
    calc_build_table();
    SelectionState.series_step = series_step;
    SelectionState.index_floor = index_floor;
}

// One pair search per iteration, as the driver runs it; the argument is
// the wanted current: positive for a parallel pair, negative for a series
// one.  The evaluation counter is per second.
void pair_search_in_mode(benchmark::State &state, int32_t series_step, int32_t index_floor,
                         double entries_visited)
{
    prepare(series_step, index_floor);
    const double wanted = double(state.range(0));
    for (auto _ : state) {
        SelectionState.wanted_ma = wanted;
        SelectionState.actual_ma = 0.0;
        calc_pair_search();
        benchmark::DoNotOptimize(SelectionState.actual_ma);
        benchmark::ClobberMemory();
    }
    state.counters["evaluations"] =
        benchmark::Counter(double(state.iterations()) * entries_visited * entries_visited,
                           benchmark::Counter::kIsRate);
}

void BM_PairSearch_E24(benchmark::State &state) { pair_search_in_mode(state, 1, 0, 143); }
void BM_PairSearch_E12(benchmark::State &state) { pair_search_in_mode(state, 2, 0, 71); }
void BM_PairSearch_1R(benchmark::State &state) { pair_search_in_mode(state, 1, 23, 120); }
void BM_PairSearch_1R_E12(benchmark::State &state) { pair_search_in_mode(state, 2, 23, 60); }

BENCHMARK(BM_PairSearch_E24)->Arg(350)->Arg(-350);
BENCHMARK(BM_PairSearch_E12)->Arg(350)->Arg(-350);
BENCHMARK(BM_PairSearch_1R)->Arg(350)->Arg(-350);
BENCHMARK(BM_PairSearch_1R_E12)->Arg(350)->Arg(-350);

void BM_ArraySearch(benchmark::State &state)
{
    prepare(3, 0);
    for (auto _ : state) {
        SelectionState.wanted_ma = 1000.0;
        SelectionState.actual_ma = 0.0;
        calc_array_search();
        benchmark::DoNotOptimize(SelectionState.actual_ma);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArraySearch);

// Every accepted entry once, E24 pairs.
void BM_PairSweep_E24(benchmark::State &state)
{
    prepare(1, 0);
    for (auto _ : state) {
        for (int wanted = -5000; wanted <= 5000; wanted++) {
            if (wanted == 0) {
                continue;
            }
            SelectionState.wanted_ma = wanted;
            SelectionState.actual_ma = 0.0;
            calc_pair_search();
            benchmark::DoNotOptimize(SelectionState.actual_ma);
            benchmark::ClobberMemory();
        }
    }
    state.counters["entries"] =
        benchmark::Counter(double(state.iterations()) * 10000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PairSweep_E24)->Unit(benchmark::kMillisecond);

// Reference for the arithmetic bound: the 143 x 143 series currents of
// E24 mode, one division each, stored and nothing else.  The division is
// the costliest step of an evaluation.
double reference_currents[143 * 143];

void BM_Reference_SeriesDivisions(benchmark::State &state)
{
    prepare(1, 0);
    const double *table = SelectionState.value_table;
    for (auto _ : state) {
        int k = 0;
        for (int i = 143; i > 0; i--) {
            for (int j = 143; j > 0; j--) {
                reference_currents[k++] = 1250.0 / (table[i] + table[j]);
            }
        }
        benchmark::DoNotOptimize(reference_currents);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Reference_SeriesDivisions);

} // namespace
