// vantreel-design: the design check for scripts and spreadsheets.  Each
// wanted current, from the command line or one a line from standard input,
// goes through the calculator's own search and calc_design, and its figures
// are printed as a text block, a JSON object or a CSV row (the formats of
// calc_design_format.cpp), with the C library's stdio (no console layer:
// the output is plain UTF-8 text).
//
// Exit status: 0; 1 after a bad current (the others are still computed) or
// when the output cannot be written or the input read; 2 for a bad option
// or value, with nothing on standard output.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/calc_design.h"
#include "text/txt.h"
#include "vantreel_version.h"

enum { CALC_FORMAT_TEXT, CALC_FORMAT_JSON, CALC_FORMAT_CSV };
enum { CALC_EXIT_OK = 0, CALC_EXIT_FAULT = 1, CALC_EXIT_USAGE = 2 };
// A line of standard input that holds a current is much shorter than this.
enum { CALC_LINE_SIZE = 80 };

static const char calc_program[] = "vantreel-design";
static const char calc_usage[] =
    "usage: vantreel-design [--e12] [--no-sub-ohm] [--array] [--regulator LM317L|LM317|LM338] "
    "[--tolerance 1|2|5] [--vin V --vload V] [--format text|json|csv] [CURRENT...]";
static const char calc_current_rule[] = "a current is a whole number of milliamps from -5000 to 5000, not 0";

// The command's state: what the options chose and how the run is going.
struct DesignCommandRecord {
    int format = CALC_FORMAT_TEXT;
    bool vin_given = false;
    bool vload_given = false;
    int current_args = 0;       // currents among the arguments
    int written = 0;            // currents printed so far
    bool bad_current = false;   // a current was rejected: status 1 at the end
    bool output_failed = false; // said once; nothing more is tried
};
static DesignCommandRecord DesignCommand;

static void calc_usage_error(const char *what, const char *arg)
{
    fprintf(stderr, "%s: %s '%s' (%s)\n", calc_program, what, arg, calc_usage);
}

// A current as the calculator takes it, but strictly: an optional sign and
// digits, nothing else.
static bool calc_parse_current(const char *text, int32_t *value)
{
    int32_t sign = 1;
    if (*text == '-' || *text == '+') {
        sign = *text == '-' ? -1 : 1;
        text++;
    }
    if (*text == '\0') {
        return false;
    }
    int32_t magnitude = 0;
    for (; *text != '\0'; text++) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > CALC_WANTED_LIMIT_MA) {
            return false;
        }
    }
    *value = sign * magnitude;
    return magnitude != 0;
}

// A voltage: a finite number, not below 0, and nothing after it.
static bool calc_parse_volts(const char *text, double *volts)
{
    char *end = nullptr;
    const double value = strtod(text, &end);
    if (end == text || *end != '\0' || !isfinite(value) || value < 0.0) {
        return false;
    }
    *volts = value;
    return true;
}

// A minus sign followed by a digit is a current, not an option.
static bool calc_is_option(const char *arg)
{
    return arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

static void calc_print_help(void)
{
    printf("%s\n\n", calc_usage);
    printf("The design check of an LM317/LM338 constant-current source, for each\n"
           "wanted CURRENT (whole mA, -5000 to 5000, not 0; negative for series):\n"
           "the network the calculator chooses, the lowest, typical and highest\n"
           "current over the regulator's and the resistors' tolerances, each\n"
           "resistor's worst power and rating, the headroom and the regulator's\n"
           "heat, and the network that stays below the wanted current in the\n"
           "worst case.  Without CURRENT, one current a line from standard input.\n\n"
           "  --e12              E12 values only, not E24\n"
           "  --no-sub-ohm       no resistors below 1 ohm\n"
           "  --array            ten resistors in parallel (overrides the two above)\n"
           "  --regulator NAME   LM317L, LM317 or LM338 (default: LM317 up to\n"
           "                     1500 mA, LM338 above)\n"
           "  --tolerance PCT    the resistors' tolerance: 1, 2 or 5 (default 1)\n"
           "  --vin V --vload V  input and load voltages, for headroom and heat\n"
           "  --format FORMAT    text (default), json or csv\n"
           "  --help, --version  this text, the version\n\n"
           "Exit status: 0; 1 after a bad current or when the output cannot be\n"
           "written; 2 for a bad option or value.\n");
}

// Whether the option (its name, before any '=') takes a value.
static bool calc_takes_value(const char *arg)
{
    static const char *const names[] = {"--regulator", "--tolerance", "--vin", "--vload", "--format"};
    const size_t length = strcspn(arg, "=");
    for (const char *name : names) {
        if (strlen(name) == length && strncmp(arg, name, length) == 0) {
            return true;
        }
    }
    return false;
}

// One option and, for those that take one, its value: the next argument
// or the text after '='.  Returns false after a usage message.
static bool calc_take_option(int argc, char **argv, int *index)
{
    const char *arg = argv[*index];
    char name[CALC_LINE_SIZE];
    const char *value = nullptr;
    const char *equals = strchr(arg, '=');
    const size_t name_length = equals != nullptr ? size_t(equals - arg) : strlen(arg);
    if (name_length >= sizeof name) {
        calc_usage_error("unknown option", arg);
        return false;
    }
    memcpy(name, arg, name_length);
    name[name_length] = '\0';

    if (calc_takes_value(name)) {
        if (equals != nullptr) {
            value = equals + 1;
        } else if (*index + 1 < argc) {
            *index += 1;
            value = argv[*index];
        } else {
            calc_usage_error("no value after", name);
            return false;
        }
    } else if (equals != nullptr) {
        calc_usage_error("unknown option", arg);
        return false;
    }

    if (strcmp(name, "--e12") == 0) {
        // --array wins whatever the order, as A10 does over E12.
        if (!calc_array_mode()) {
            SelectionState.series_step = CALC_STEP_E12;
        }
    } else if (strcmp(name, "--no-sub-ohm") == 0) {
        SelectionState.index_floor = CALC_FLOOR_BELOW_ONE_OHM;
    } else if (strcmp(name, "--array") == 0) {
        SelectionState.series_step = CALC_STEP_ARRAY;
    } else if (strcmp(name, "--regulator") == 0) {
        // Upper or lower case: lm317 is the LM317.
        char upper[CALC_TEXT_SIZE] = {};
        strncpy(upper, value, sizeof upper - 1);
        txt_case(upper, CALC_TEXT_SIZE, 1);
        DesignState.regulator = CALC_REGULATOR_AUTO;
        for (int32_t k = CALC_REGULATOR_LM317L; k < CALC_REGULATOR_COUNT; k++) {
            if (strcmp(upper, calc_regulator_name(k)) == 0 && strlen(value) < sizeof upper) {
                DesignState.regulator = k;
            }
        }
        if (DesignState.regulator == CALC_REGULATOR_AUTO) {
            calc_usage_error("unknown regulator", value);
            return false;
        }
    } else if (strcmp(name, "--tolerance") == 0) {
        int32_t pct = 0;
        for (int32_t k = 0; k < CALC_TOLERANCE_COUNT; k++) {
            char text[CALC_TEXT_SIZE];
            snprintf(text, sizeof text, "%d", int(calc_tolerances_pct[k]));
            if (strcmp(value, text) == 0) {
                pct = calc_tolerances_pct[k];
            }
        }
        if (pct == 0) {
            calc_usage_error("bad tolerance", value);
            return false;
        }
        DesignState.tolerance_pct = pct;
    } else if (strcmp(name, "--vin") == 0 || strcmp(name, "--vload") == 0) {
        const bool vin = strcmp(name, "--vin") == 0;
        if (!calc_parse_volts(value, vin ? &DesignState.vin_v : &DesignState.vload_v)) {
            calc_usage_error("bad voltage", value);
            return false;
        }
        (vin ? DesignCommand.vin_given : DesignCommand.vload_given) = true;
    } else if (strcmp(name, "--format") == 0) {
        if (strcmp(value, "text") == 0) {
            DesignCommand.format = CALC_FORMAT_TEXT;
        } else if (strcmp(value, "json") == 0) {
            DesignCommand.format = CALC_FORMAT_JSON;
        } else if (strcmp(value, "csv") == 0) {
            DesignCommand.format = CALC_FORMAT_CSV;
        } else {
            calc_usage_error("unknown format", value);
            return false;
        }
    } else {
        calc_usage_error("unknown option", arg);
        return false;
    }
    return true;
}

// The search and the design check of one current, then its output.
static void calc_design_current(int32_t wanted)
{
    calc_search_for(double(wanted));
    calc_design();
    // A JSON array of the objects; text blocks a blank line apart.
    static char text[CALC_DESIGN_TEXT_SIZE];
    if (DesignCommand.format == CALC_FORMAT_JSON) {
        calc_design_json(text, CALC_DESIGN_TEXT_SIZE, wanted);
        printf("%s%s", DesignCommand.written > 0 ? ",\n" : "[\n", text);
    } else if (DesignCommand.format == CALC_FORMAT_CSV) {
        calc_design_csv(text, CALC_DESIGN_TEXT_SIZE, wanted);
        printf("%s", text);
    } else {
        calc_design_text(text, CALC_DESIGN_TEXT_SIZE, wanted);
        printf("%s%s", DesignCommand.written > 0 ? "\n" : "", text);
    }
    DesignCommand.written++;
}

static void calc_bad_current(long line, const char *text)
{
    if (line > 0) {
        fprintf(stderr, "%s: line %ld: '%s' is no current: %s\n", calc_program, line, text, calc_current_rule);
    } else {
        fprintf(stderr, "%s: '%s' is no current: %s\n", calc_program, text, calc_current_rule);
    }
    DesignCommand.bad_current = true;
}

// Whether everything so far reached the output; one line on standard
// error when not.
static bool calc_output_ok(void)
{
    if (DesignCommand.output_failed) {
        return false;
    }
    if (fflush(stdout) == 0 && !ferror(stdout)) {
        return true;
    }
    fprintf(stderr, "%s: cannot write the output: %s\n", calc_program, strerror(errno));
    DesignCommand.output_failed = true;
    return false;
}

// One current a line; blank lines are skipped, blanks around a current and
// a carriage return before the line feed too.  False when the input could
// not be read or the output written.
static bool calc_read_currents(void)
{
    char line[CALC_LINE_SIZE];
    long number = 0;
    bool continued = false; // the rest of a line too long for the buffer
    while (fgets(line, sizeof line, stdin) != nullptr) {
        size_t length = strlen(line);
        const bool whole = length > 0 && line[length - 1] == '\n';
        if (continued) {
            continued = !whole;
            continue;
        }
        number++;
        if (!whole && !feof(stdin)) {
            continued = true;
            calc_bad_current(number, line); // its start: the rest is skipped
            continue;
        }
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r' ||
                              line[length - 1] == ' ' || line[length - 1] == '\t')) {
            line[--length] = '\0';
        }
        const char *text = line;
        while (*text == ' ' || *text == '\t') {
            text++;
        }
        if (*text == '\0') {
            continue;
        }
        int32_t wanted = 0;
        if (!calc_parse_current(text, &wanted)) {
            calc_bad_current(number, text);
            continue;
        }
        calc_design_current(wanted);
        // Each answer as soon as it is known, for a program at the other
        // end of a pipe that waits for it.
        if (!calc_output_ok()) {
            return false;
        }
    }
    if (ferror(stdin)) {
        fprintf(stderr, "%s: cannot read the input: %s\n", calc_program, strerror(errno));
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    calc_build_table();

    // Options first, wherever they stand: an error leaves standard output
    // untouched.
    bool options_done = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!options_done && strcmp(arg, "--") == 0) {
            options_done = true;
        } else if (!options_done && strcmp(arg, "--help") == 0) {
            calc_print_help();
            return calc_output_ok() ? CALC_EXIT_OK : CALC_EXIT_FAULT;
        } else if (!options_done && strcmp(arg, "--version") == 0) {
            printf("%s %s\n", calc_program, VANTREEL_VERSION);
            return calc_output_ok() ? CALC_EXIT_OK : CALC_EXIT_FAULT;
        } else if (!options_done && calc_is_option(arg)) {
            if (!calc_take_option(argc, argv, &i)) {
                return CALC_EXIT_USAGE;
            }
        } else {
            DesignCommand.current_args++;
        }
    }
    if (DesignCommand.vin_given != DesignCommand.vload_given) {
        calc_usage_error("give both voltages, not only", DesignCommand.vin_given ? "--vin" : "--vload");
        return CALC_EXIT_USAGE;
    }
    DesignState.voltages_given = DesignCommand.vin_given;

    if (DesignCommand.format == CALC_FORMAT_CSV) {
        printf("%s", calc_design_csv_header);
    }
    bool ok = true;
    if (DesignCommand.current_args > 0) {
        options_done = false;
        for (int i = 1; i < argc; i++) {
            const char *arg = argv[i];
            if (!options_done && strcmp(arg, "--") == 0) {
                options_done = true;
                continue;
            }
            if (!options_done && calc_is_option(arg)) {
                // Its value, if it takes one as the next argument, is skipped.
                i += strchr(arg, '=') == nullptr && calc_takes_value(arg) ? 1 : 0;
                continue;
            }
            int32_t wanted = 0;
            if (calc_parse_current(arg, &wanted)) {
                calc_design_current(wanted);
            } else {
                calc_bad_current(0, arg);
            }
        }
    } else {
        ok = calc_read_currents();
    }
    if (DesignCommand.format == CALC_FORMAT_JSON) {
        printf("%s", DesignCommand.written > 0 ? "\n]\n" : "[]\n");
    }
    ok = calc_output_ok() && ok;
    return ok && !DesignCommand.bad_current ? CALC_EXIT_OK : CALC_EXIT_FAULT;
}
