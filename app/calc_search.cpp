// The two searches: the best pair of table values, in parallel or in
// series, and the best array of ten table values in parallel.
//
// Both keep the first best candidate in their fixed visiting order.  A
// candidate is taken only when its current is not above the wanted one and
// strictly above the best so far, and the best is then kept in its stored
// form, the current plus 5e-7 mA, so that a later candidate must beat it by
// more than that to replace it.  Every double operation below is rounded in
// the order written; the choice among near-equal candidates depends on it.
#include "app/calc.h"

// The regulator's 1.25 V in mA x ohm: one resistor R carries 1250 / R mA.
static const double calc_volts_ma_ohm = calc_milli * calc_search_vref_v;
// Added to both sides of each comparison before comparing.
static const double calc_compare_bias = 5e-6;
// The stored form of a current is ((scale * current) + half) / scale.
static const double calc_store_scale = 1000000.0;
static const double calc_store_half = 0.5;
// The array search's working slots start at 91 kohm; no array value may be
// below 2.4 ohm.
static const int32_t calc_array_top = CALC_TABLE_SIZE - 1;
static const double calc_array_min_ohms = 2.4;
// The array search starts at the value of one resistor that carries a
// tenth of the wanted current: 1250 / (wanted / 10) = 12500 / wanted ohms.
static const double calc_array_start_ma_ohm = calc_volts_ma_ohm * double(CALC_ARRAY_SIZE);
// The window's widest half width: its last pass runs over ten entries,
// from four above the start entry down to five below it.
static const int32_t calc_array_half_width_max = 5;

static double calc_stored_form(double candidate_ma)
{
    return ((calc_store_scale * candidate_ma) + calc_store_half) / calc_store_scale;
}

// The acceptance test of both searches, on the candidate's current and the
// biased wanted current: not above the wanted current, strictly above the
// best so far.  `best_level` is the biased stored form of the best so far.
static bool calc_accepts(double candidate_ma, double wanted_level, double best_level)
{
    const double candidate_level = calc_compare_bias + candidate_ma;
    return wanted_level >= candidate_level && candidate_level > best_level;
}

// Takes a pair: its indices, and its current in the stored form.
static void calc_take_pair(int32_t i, int32_t j, double candidate_ma, double *best_level)
{
    SelectionState.pair_index[0] = i;
    SelectionState.pair_index[1] = j;
    SelectionState.actual_ma = calc_stored_form(candidate_ma);
    *best_level = calc_compare_bias + SelectionState.actual_ma;
}

// Visits every ordered pair (i, j) of the entries above index_floor that lie
// series_step apart, counting down from the top of the table, and keeps the
// first best.  Only the first of the two visits of a pair of different
// entries (i > j) can be taken, so the result is put in ascending order at
// the end.
void calc_pair_search(void)
{
    const int32_t step = SelectionState.series_step;
    const int32_t top = CALC_TABLE_SIZE - step;
    const int32_t floor_index = SelectionState.index_floor;
    const double *table = SelectionState.value_table;

    // wanted_ma does not change during the search, so neither does the
    // choice of network nor the biased limit.
    const double wanted_ma = SelectionState.wanted_ma;
    const bool parallel = wanted_ma > 0.0;
    const double wanted_level = calc_compare_bias + (parallel ? wanted_ma : 0.0 - wanted_ma);
    double best_level = calc_compare_bias + SelectionState.actual_ma;

    if (parallel) {
        // 1250 x ((1 / Rj) + (1 / Ri)).  The reciprocals of the visited
        // entries are worked out once: the same doubles that dividing at
        // each visit gives.
        double reciprocal[CALC_TABLE_SIZE] = {};
        for (int32_t k = top; k > floor_index; k -= step) {
            reciprocal[k] = 1.0 / table[k];
        }
        for (int32_t i = top; i > floor_index; i -= step) {
            const double a = reciprocal[i];
            for (int32_t j = top; j > floor_index; j -= step) {
                const double b = reciprocal[j] + a;
                const double candidate_ma = calc_volts_ma_ohm * b;
                if (calc_accepts(candidate_ma, wanted_level, best_level)) {
                    calc_take_pair(i, j, candidate_ma, &best_level);
                }
            }
        }
    } else {
        // 1250 / (Ri + Rj).
        for (int32_t i = top; i > floor_index; i -= step) {
            const double ohms_i = table[i];
            for (int32_t j = top; j > floor_index; j -= step) {
                const double candidate_ma = calc_volts_ma_ohm / (ohms_i + table[j]);
                if (calc_accepts(candidate_ma, wanted_level, best_level)) {
                    calc_take_pair(i, j, candidate_ma, &best_level);
                }
            }
        }
    }

    if (SelectionState.pair_index[1] < SelectionState.pair_index[0]) {
        const int32_t smaller = SelectionState.pair_index[1];
        SelectionState.pair_index[1] = SelectionState.pair_index[0];
        SelectionState.pair_index[0] = smaller;
    }
}

// Ten resistors in parallel, at most two different values, from a window of
// entries around the one that would carry a tenth of the wanted current.
// The window grows by one entry at each end per pass; each entry of it is
// written into slot 0, 1, ..., 9 in turn and the array is weighed after
// every single write.
void calc_array_search(void)
{
    const double *table = SelectionState.value_table;
    int32_t slot[CALC_ARRAY_SIZE];
    // 1 / R of each slot's value, kept beside the slot: the same doubles
    // that dividing at each evaluation would give.
    double slot_reciprocal[CALC_ARRAY_SIZE];
    const double top_reciprocal = 1.0 / table[calc_array_top];
    for (int32_t m = 0; m < CALC_ARRAY_SIZE; m++) {
        slot[m] = calc_array_top;
        slot_reciprocal[m] = top_reciprocal;
    }

    // The array is always a parallel one: only the magnitude counts.
    if (SelectionState.wanted_ma < 0.0) {
        SelectionState.wanted_ma = 0.0 - SelectionState.wanted_ma;
    }
    const double wanted_ma = SelectionState.wanted_ma;
    const double target_ohms = calc_array_start_ma_ohm / wanted_ma;

    // The lowest entry above the target: scan down to the first entry that
    // is not above it and step back up one.
    int32_t start_index = calc_array_top;
    while (start_index > 0 && table[start_index] > target_ohms) {
        start_index--;
    }
    start_index++;

    const double wanted_level = calc_compare_bias + wanted_ma;
    double best_level = calc_compare_bias + SelectionState.actual_ma;

    for (int32_t half_width = 0; half_width <= calc_array_half_width_max; half_width++) {
        for (int32_t fill_index = start_index + half_width - 1;
             fill_index >= start_index - half_width; fill_index--) {
            if (calc_array_min_ohms > table[fill_index]) {
                continue;
            }
            const double fill_reciprocal = 1.0 / table[fill_index];
            for (int32_t m = 0; m < CALC_ARRAY_SIZE; m++) {
                slot[m] = fill_index;
                slot_reciprocal[m] = fill_reciprocal;

                double sum = slot_reciprocal[0];
                for (int32_t k = 1; k < CALC_ARRAY_SIZE; k++) {
                    sum = slot_reciprocal[k] + sum;
                }
                const double candidate_ma = calc_volts_ma_ohm * sum;
                if (calc_accepts(candidate_ma, wanted_level, best_level)) {
                    SelectionState.actual_ma = calc_stored_form(candidate_ma);
                    best_level = calc_compare_bias + SelectionState.actual_ma;
                    for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++) {
                        SelectionState.array_index[k] = slot[k];
                    }
                }
            }
        }
    }
}

// The smallest wanted current the array search can take: below it even the
// table's top entry is not above the start resistance, and the window would
// begin past the end of the table.
double calc_array_floor_ma(void)
{
    return calc_array_start_ma_ohm / SelectionState.value_table[calc_array_top];
}

// The search of the run's mode for `wanted_ma`, from no result, as the
// driver runs it after an entry: for the design check, which asks again.
void calc_search_for(double wanted_ma)
{
    SelectionState.wanted_ma = wanted_ma;
    SelectionState.actual_ma = 0.0;
    if (calc_array_mode()) {
        calc_array_search();
    } else {
        calc_pair_search();
    }
}
