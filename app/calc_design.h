// The design check of a current source built on the last report's network:
// the spread of its current over the regulator's and the resistors'
// tolerances and the resistors' drift, the resistors' worst powers,
// ratings and the parts to buy, the regulator's headroom, heat and
// junction temperature, and the network that stays below the wanted
// current in the worst case.  Inputs and results live in DesignState, as
// named figures that a drawing of the circuit can be made from.
#pragma once

#include "app/calc.h"
#include "app/calc_text.h"

// The regulators; AUTO takes the LM317 while its highest current stays
// within the LM317's 1500 mA, the LM338 above.
enum {
    CALC_REGULATOR_AUTO = 0,
    CALC_REGULATOR_LM317L = 1,
    CALC_REGULATOR_LM317 = 2,
    CALC_REGULATOR_LM338 = 3,
    CALC_REGULATOR_COUNT = 4,
};

// The packages; DEFAULT takes the regulator's first one.
enum {
    CALC_PACKAGE_DEFAULT = 0,
    CALC_PACKAGE_TO92 = 1,
    CALC_PACKAGE_TO220 = 2,
    CALC_PACKAGE_DPAK = 3,
    CALC_PACKAGE_TO3 = 4,
    CALC_PACKAGE_COUNT = 5,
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
    CALC_WARNING_OVER_REGULATOR,
    CALC_WARNING_MIN_LOAD,
    CALC_WARNING_OVER_RATING,
    CALC_WARNING_ARRAY_RATING,
    CALC_WARNING_HEADROOM,
    CALC_WARNING_NO_CURRENT,
    CALC_WARNING_OVER_VOLTAGE,
    CALC_WARNING_OVER_POWER,
    CALC_WARNING_NEEDS_HEAT_SINK,
    CALC_WARNING_TOO_HOT,
    CALC_WARNING_COUNT,
};

// A package a regulator comes in, with the figures of the regulator in it.
struct CalcPackageData {
    int32_t package = CALC_PACKAGE_DEFAULT; // DEFAULT: no more packages
    double theta_ja = 0.0;                  // K/W, junction to free air
    double theta_jc = 0.0;                  // K/W, junction to case; 0.0: takes no heat sink
    double p_spec_w = 0.0;                  // the power up to which its figures hold; 0.0: none given
};

// The packages a regulator comes in, at most; the reference's three figures.
enum { CALC_PACKAGES_MAX = 2 };
enum { CALC_VREF_MIN = 0, CALC_VREF_TYP = 1, CALC_VREF_MAX = 2 };

// The typical data-sheet figures of a regulator.  Currents in mA, voltages
// in V, temperatures in degrees C.
struct CalcRegulatorData {
    const char *name;
    double max_ma;                               // the most current it is made for
    double vref_v[3];                            // between OUT and ADJ: least, typical, most
    double adjust_typ_ma;                        // from the adjust pin into the load
    double adjust_max_ma;
    double min_load_ma;                          // below which it may not regulate
    double vdiff_max_v;                          // input less output up to which its figures hold
    double tj_max_c;                             // the junction's limit
    CalcPackageData packages[CALC_PACKAGES_MAX]; // the first is the default
};

// The table of the regulators' figures, by CALC_REGULATOR_ (not AUTO).
const CalcRegulatorData &calc_regulator(int32_t regulator);
// The package's figures in the regulator, or nullptr when the regulator
// does not come in it.  DEFAULT gives the regulator's first package.
const CalcPackageData *calc_regulator_package(int32_t regulator, int32_t package);
// "TO-92", "TO-220", "DPAK", "TO-3"; "default" for DEFAULT.
const char *calc_package_name(int32_t package);

// The resistor tolerances offered, in percent.
enum { CALC_TOLERANCE_COUNT = 6 };
extern const double calc_tolerances_pct[CALC_TOLERANCE_COUNT];

// The numeric inputs with a range: each value must lie within it (ends
// included), or it is not taken.
enum {
    CALC_INPUT_VOLTS = 0, // vin and vload
    CALC_INPUT_AMBIENT,
    CALC_INPUT_HEATSINK,
    CALC_INPUT_TCR,
    CALC_INPUT_COUNT,
};
struct CalcRange {
    double least;
    double most;
};
extern const CalcRange calc_input_ranges[CALC_INPUT_COUNT];
// Whether `value` is a number within the input's range.
bool calc_input_ok(int32_t input, double value);
// Whether `tolerance_pct` is one of calc_tolerances_pct.
bool calc_tolerance_ok(double tolerance_pct);

// Resistors of one value, to buy.
struct DesignPart {
    int32_t count = 0;
    double ohms = 0.0;                // nominal
    char text[CALC_TEXT_SIZE] = {};   // as the report writes it
    double rating_w = 0.0;            // the highest of its resistors'; 0.0: above every rating sold
};

// A network of resistors and what it takes, in the report's order (the
// pair's smaller value first, the array's slots 0 to 9).
struct DesignNetwork {
    int32_t resistor_count = 2; // 2, or CALC_ARRAY_SIZE
    char resistor_text[CALC_ARRAY_SIZE][CALC_TEXT_SIZE] = {};
    double ohms[CALC_ARRAY_SIZE] = {}; // nominal
    double network_ohms = 0.0;
    double i_min_ma = 0.0;
    double i_typ_ma = 0.0;
    double i_max_ma = 0.0;
    double excess_pct = 0.0; // of i-max over the wanted current
    double p_max_w[CALC_ARRAY_SIZE] = {};
    double rating_w[CALC_ARRAY_SIZE] = {}; // 0.0: above every rating sold
    int32_t part_count = 0;
    DesignPart parts[CALC_ARRAY_SIZE]; // smallest value first
};

// What the check says for a warning: at most one sentence.
enum { CALC_ADVICE_SIZE = 96 };

// Inputs first (set by the caller; defaults as a user gets them), then what
// calc_design writes.  A figure with a `_given` flag means nothing without it.
struct DesignRecord {
    int32_t regulator = CALC_REGULATOR_AUTO;
    int32_t package = CALC_PACKAGE_DEFAULT; // one the regulator comes in, or DEFAULT
    double tolerance_pct = 1.0;             // one of calc_tolerances_pct
    double tcr_ppm = 100.0;                 // the resistors' drift, ppm/K
    bool voltages_given = false;            // headroom and heat only with both voltages
    double vin_v = 0.0;
    double vload_v = 0.0;
    double ambient_c = 40.0;
    bool heatsink_given = false; // only where the package takes one
    double heatsink_k_per_w = 0.0;

    int32_t regulator_used = CALC_REGULATOR_LM317; // AUTO resolved
    int32_t package_used = CALC_PACKAGE_TO220;     // DEFAULT resolved
    int32_t network = CALC_NETWORK_PARALLEL;
    double wanted_ma = 0.0; // the magnitude of the wanted current
    double actual_ma = 0.0; // the report's current at exactly 1.25 V
    double drift = 0.0;     // the resistors' change at their hottest, a fraction
    DesignNetwork chosen;   // the report's network; its currents are i-min, i-typ, i-max
    double p_total_w = 0.0;
    // With voltages: the headroom and the least input.
    double headroom_v = 0.0;
    double vin_min_v = 0.0;
    // With voltages and headroom above 0: the regulator's heat.
    bool heat_given = false;
    double regulator_w = 0.0;
    double tj_bare_c = 0.0;
    double tj_sink_c = 0.0; // also with heatsink_given
    bool sink_needed_given = false;
    double sink_needed_k_per_w = 0.0; // 0.0: none needed
    // With voltages and an ambient below the junction's limit.
    bool vin_max_given = false;
    double vin_max_v = 0.0;
    // The worst-case-safe network: the same search for a lowered current.
    // Not found when the lowered current is below every current the
    // searched values give; `safe` then means nothing.
    double safe_wanted_ma = 0.0; // the lowered current, signed as searched
    bool safe_found = false;
    DesignNetwork safe;
    bool warning[CALC_WARNING_COUNT] = {};
};

extern DesignRecord DesignState;

// Works out every result of DesignState from its inputs and the last
// search's result in SelectionState (mode, wanted current, indices).  The
// safe network's search runs on SelectionState too; its fields are put
// back as they were, so the calculator sees no difference.  A package the
// regulator does not come in is taken as DEFAULT, and a heat sink on a
// package that takes none is left out (the callers refuse both first).
void calc_design(void);

// The design check of a report the calculator has written and gone on
// from, for a page that asks while the next entry waits.  The report's
// wanted current (its sign chose parallel or series) is noted when the
// report begins, since the driver clears it before the next prompt.
// calc_design_of_report runs the search again for it with the run's
// switches, from the record as the report left it, which gives the
// report's network, then calc_design, and puts the record back whole, so
// the calculator goes on as if nothing had been asked.  Gives the wanted
// current, or 0 where no report was noted (and then does nothing).
void calc_design_note_report(void);
int32_t calc_design_of_report(void);

// The regulator's name ("LM317L", "LM317", "LM338"); for AUTO, "auto".
const char *calc_regulator_name(int32_t regulator);
// The warning's name (such as "too-hot"), and its sentence of what to do
// for DesignState, into `text` (CALC_ADVICE_SIZE bytes).
const char *calc_warning_name(int32_t warning);
void calc_warning_advice(int32_t warning, char *text);
// The network's name: "parallel", "series" or "array"; and in words, "in
// parallel", "in series", "ten in parallel" (calc_design_format.cpp).
const char *calc_network_name(int32_t network);
const char *calc_network_phrase(int32_t network);

// Rounded as a figure is written: the double nearest the decimal text of
// `value` with `decimals` decimals (so a JSON number and the text agree),
// never -0.
double calc_rounded(double value, int32_t decimals);
// "°C", the ohm sign and the multiplication sign in UTF-8.
extern const char calc_degrees_c[];
extern const char calc_ohm[];
extern const char calc_times[];
// The decimals figures are written with.
enum {
    CALC_MA_DECIMALS = 3,
    CALC_W_DECIMALS = 3,
    CALC_V_DECIMALS = 2,
    CALC_C_DECIMALS = 1,     // temperatures
    CALC_K_PER_W_DECIMALS = 1,
    CALC_PCT_DECIMALS = 1,   // the excess
};

// The figures of DesignState as a readable block of lines
// (calc_design_format.cpp) for the wanted current as entered.  Fills `text`
// (`size` bytes, NUL-terminated) and returns false when it did not all
// fit.  CALC_DESIGN_TEXT_SIZE holds the longest, an array's block with
// every warning.
enum { CALC_DESIGN_TEXT_SIZE = 8192 };
bool calc_design_text(char *text, int32_t size, int32_t wanted);
// The parts as the text block writes them, "7 × 4.3 Ω 1 W 1 %, ...".
bool calc_parts_text(char *text, int32_t size, const DesignNetwork &network);
// Pieces of those texts, for the drawings too: a part's count and value,
// "7 × 4.3 Ω"; a rating as it is sold, "0.125 W", or "above 10 W".
void calc_put_part_value(CalcText *out, const DesignPart &part);
void calc_put_rating(CalcText *out, double rating_w);
