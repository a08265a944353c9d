// The design check of a current source built on the last report's network:
// the spread of its current over the regulator's and the resistors'
// tolerances, the resistors' worst powers and ratings, the regulator's
// headroom and heat, and the network that stays below the wanted current in
// the worst case.  Inputs and results live in DesignState.
#pragma once

#include "app/calc.h"

// The regulators; AUTO takes the LM317 up to its 1500 mA and the LM338 above.
enum {
    CALC_REGULATOR_AUTO = 0,
    CALC_REGULATOR_LM317L = 1,
    CALC_REGULATOR_LM317 = 2,
    CALC_REGULATOR_LM338 = 3,
    CALC_REGULATOR_COUNT = 4,
};

// How the network's resistors are connected.
enum {
    CALC_NETWORK_PARALLEL = 0,
    CALC_NETWORK_SERIES = 1,
    CALC_NETWORK_ARRAY = 2,
};

// The warnings, in the order they are listed.
enum {
    CALC_WARNING_SHORT = 0,
    CALC_WARNING_ABOVE_WANTED,
    CALC_WARNING_OVER_REGULATOR,
    CALC_WARNING_MIN_LOAD,
    CALC_WARNING_ARRAY_RATING,
    CALC_WARNING_HEADROOM,
    CALC_WARNING_COUNT,
};

// The resistor tolerances offered, in percent.
enum { CALC_TOLERANCE_COUNT = 3 };
extern const int32_t calc_tolerances_pct[CALC_TOLERANCE_COUNT];

// Inputs first (set by the caller), then what calc_design writes.  Powers
// and ratings are per resistor, in the report's order (the pair's smaller
// value first, the array's slots 0 to 9).
struct DesignRecord {
    int32_t regulator = CALC_REGULATOR_AUTO;
    int32_t tolerance_pct = 1;   // one of calc_tolerances_pct
    bool voltages_given = false; // headroom and heat only with both voltages
    double vin_v = 0.0;
    double vload_v = 0.0;

    int32_t regulator_used = CALC_REGULATOR_LM317; // AUTO resolved
    int32_t network = CALC_NETWORK_PARALLEL;
    int32_t resistor_count = 2; // 2, or CALC_ARRAY_SIZE
    char resistor_text[CALC_ARRAY_SIZE][CALC_TEXT_SIZE] = {};
    double wanted_ma = 0.0; // the magnitude of the wanted current
    double actual_ma = 0.0; // the report's current at exactly 1.25 V
    double network_ohms = 0.0;
    double i_min_ma = 0.0;
    double i_typ_ma = 0.0;
    double i_max_ma = 0.0;
    double p_max_w[CALC_ARRAY_SIZE] = {};
    double rating_w[CALC_ARRAY_SIZE] = {}; // 0.0: no rating listed is enough
    double p_total_w = 0.0;
    double headroom_v = 0.0;  // only with voltages_given
    double regulator_w = 0.0; // only with voltages_given
    // The worst-case-safe network: the same search for a lowered current.
    // Not found when the lowered current is below every current the
    // searched values give; safe_text and safe_i_max_ma then mean nothing.
    double safe_wanted_ma = 0.0; // the lowered current, signed as searched
    bool safe_found = false;
    char safe_text[CALC_ARRAY_SIZE][CALC_TEXT_SIZE] = {};
    double safe_i_max_ma = 0.0;
    bool warning[CALC_WARNING_COUNT] = {};
};

extern DesignRecord DesignState;

// Works out every result of DesignState from its inputs and the last
// search's result in SelectionState (mode, wanted current, indices).  The
// safe network's search runs on SelectionState too; its fields are put
// back as they were, so the calculator sees no difference.
void calc_design(void);

// The regulator's name ("LM317L", "LM317", "LM338"); for AUTO, "auto".
const char *calc_regulator_name(int32_t regulator);
// The highest current the regulator is made for, mA.
double calc_regulator_max_ma(int32_t regulator);
// The warning's name (such as "above-wanted") and its one sentence of advice.
const char *calc_warning_name(int32_t warning);
const char *calc_warning_advice(int32_t warning);
// The network's name: "parallel", "series" or "array".
const char *calc_network_name(int32_t network);

// The figures of DesignState as text (calc_design_format.cpp), for the
// wanted current as entered: a JSON object, a CSV row under
// calc_design_csv_header, or a readable block of lines.  Each fills `text`
// (`size` bytes, NUL-terminated) and returns false when it did not all fit.
// CALC_DESIGN_TEXT_SIZE holds the longest, an array's block with every
// warning (about 2,300 bytes), with voltages of 300 digits besides.
enum { CALC_DESIGN_TEXT_SIZE = 4096 };
extern const char calc_design_csv_header[];
bool calc_design_json(char *text, int32_t size, int32_t wanted);
bool calc_design_csv(char *text, int32_t size, int32_t wanted);
bool calc_design_text(char *text, int32_t size, int32_t wanted);
