// vantreel-design: the design check for scripts and spreadsheets.  Each
// wanted current, from the command line or one a line from standard input,
// goes through the calculator's own search and calc_design, and its figures
// are printed as a text block (calc_design_format.cpp), a JSON object or a
// CSV row (design_json.cpp), or drawn as an SVG document
// (calc_draw_format.cpp), with the C library's stdio (no console layer:
// the output is plain UTF-8 text).  The options are read by getopt_long.
//
// Exit status: 0; 1 after a bad current (the others are still computed) or
// when the output cannot be written or the input read; 2 for a bad option
// or value, with nothing on standard output.
#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/calc_design.h"
#include "app/calc_draw.h"
#include "app/design_json.h"
#include "platform/command_streams.h"
#include "text/txt.h"
#include "vantreel_version.h"

enum { CALC_FORMAT_TEXT, CALC_FORMAT_JSON, CALC_FORMAT_CSV, CALC_FORMAT_SVG };
enum { CALC_EXIT_OK = 0, CALC_EXIT_FAULT = 1, CALC_EXIT_USAGE = 2 };
// What is kept of a line of standard input, past its leading blanks: a
// current is much shorter, and a line longer than this is no current.
enum { CALC_LINE_SIZE = 80 };

static const char calc_program[] = "vantreel-design";
static const char calc_usage[] =
    "usage: vantreel-design [--e12] [--no-sub-ohm] [--array] [--regulator LM317L|LM317|LM338] "
    "[--package TO-92|TO-220|DPAK|TO-3] [--tolerance 0.1|0.5|1|2|5|10] [--tcr PPM] [--vin V --vload V] "
    "[--ambient C] [--heatsink K/W] [--format text|json|csv|svg] [CURRENT...]";
static const char calc_current_rule[] = "a current is a whole number of milliamps from -5000 to 5000, not 0";

// The options; the long ones have codes above every character.
enum {
    CALC_OPTION_HELP = 'h',
    CALC_OPTION_E12 = 256,
    CALC_OPTION_NO_SUB_OHM,
    CALC_OPTION_ARRAY,
    CALC_OPTION_REGULATOR,
    CALC_OPTION_PACKAGE,
    CALC_OPTION_TOLERANCE,
    CALC_OPTION_TCR,
    CALC_OPTION_VIN,
    CALC_OPTION_VLOAD,
    CALC_OPTION_AMBIENT,
    CALC_OPTION_HEATSINK,
    CALC_OPTION_FORMAT,
    CALC_OPTION_VERSION,
};
static const struct option calc_options[] = {
    {"e12", no_argument, nullptr, CALC_OPTION_E12},
    {"no-sub-ohm", no_argument, nullptr, CALC_OPTION_NO_SUB_OHM},
    {"array", no_argument, nullptr, CALC_OPTION_ARRAY},
    {"regulator", required_argument, nullptr, CALC_OPTION_REGULATOR},
    {"package", required_argument, nullptr, CALC_OPTION_PACKAGE},
    {"tolerance", required_argument, nullptr, CALC_OPTION_TOLERANCE},
    {"tcr", required_argument, nullptr, CALC_OPTION_TCR},
    {"vin", required_argument, nullptr, CALC_OPTION_VIN},
    {"vload", required_argument, nullptr, CALC_OPTION_VLOAD},
    {"ambient", required_argument, nullptr, CALC_OPTION_AMBIENT},
    {"heatsink", required_argument, nullptr, CALC_OPTION_HEATSINK},
    {"format", required_argument, nullptr, CALC_OPTION_FORMAT},
    {"help", no_argument, nullptr, CALC_OPTION_HELP},
    {"version", no_argument, nullptr, CALC_OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};
// In order ('+': options and currents mixed are taken one by one here, so
// that "-350" is a current), silent (':': the messages are ours), -h.
static const char calc_short_options[] = "+:h";

// The command's state: what the options chose and how the run is going.
struct DesignCommandRecord {
    int format = CALC_FORMAT_TEXT;
    bool vin_given = false;
    bool vload_given = false;
    int written = 0;            // currents printed so far
    bool bad_current = false;   // a current was rejected: status 1 at the end
    bool output_failed = false; // said once; nothing more is tried
    std::vector<std::string> csv_columns;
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

static bool calc_is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// A plain decimal: digits, then optionally a point and more digits, after
// a minus sign where `negative` allows one.  No exponent, hex, inf or nan.
static bool calc_parse_decimal(const char *text, bool negative, double *value)
{
    const char *at = text + (negative && *text == '-' ? 1 : 0);
    if (!calc_is_digit(*at)) {
        return false;
    }
    while (calc_is_digit(*at)) {
        at++;
    }
    if (*at == '.') {
        at++;
        if (!calc_is_digit(*at)) {
            return false;
        }
        while (calc_is_digit(*at)) {
            at++;
        }
    }
    if (*at != '\0') {
        return false;
    }
    *value = strtod(text, nullptr);
    return true;
}

// A number of an input with a range; false after a usage message.
static bool calc_take_number(const char *value, int32_t input, const char *what, double *number)
{
    if (!calc_parse_decimal(value, input == CALC_INPUT_AMBIENT, number) || !calc_input_ok(input, *number)) {
        calc_usage_error(what, value);
        return false;
    }
    return true;
}

// The index of `name` among `count` names, upper or lower case; -1 for none.
static int32_t calc_find_name(const char *name, int32_t first, int32_t count, const char *(*name_of)(int32_t))
{
    char upper[CALC_TEXT_SIZE] = {};
    if (strlen(name) >= sizeof upper) {
        return -1;
    }
    strncpy(upper, name, sizeof upper - 1);
    txt_case(upper, CALC_TEXT_SIZE, 1);
    for (int32_t k = first; k < count; k++) {
        if (strcmp(upper, name_of(k)) == 0) {
            return k;
        }
    }
    return -1;
}

// A current is an argument that is no option: one that does not start with
// '-', or a minus sign followed by a digit.
static bool calc_is_current_argument(const char *arg)
{
    return arg[0] != '-' || arg[1] == '\0' || calc_is_digit(arg[1]);
}

static void calc_print_help(void)
{
    printf("%s\n\n", calc_usage);
    printf("The design check of an LM317/LM338 constant-current source, for each\n"
           "wanted CURRENT (whole mA, -5000 to 5000, not 0; negative for series):\n"
           "the network the calculator chooses, the lowest, typical and highest\n"
           "current over the regulator's and the resistors' tolerances and drift,\n"
           "each resistor's worst power and rating, the parts to buy, the headroom,\n"
           "the regulator's heat and junction temperature, the heat sink it needs,\n"
           "and the network that stays below the wanted current in the worst\n"
           "case.  Without CURRENT, one current a line from standard input.\n\n"
           "  --e12              E12 values only, not E24\n"
           "  --no-sub-ohm       no resistors below 1 ohm\n"
           "  --array            ten resistors in parallel (overrides the two above)\n"
           "  --regulator NAME   LM317L, LM317 or LM338 (default: the LM317 while\n"
           "                     its highest current is 1500 mA or less, else the\n"
           "                     LM338)\n"
           "  --package NAME     TO-92 (LM317L), TO-220, DPAK (LM317), TO-3 (LM338);\n"
           "                     default TO-92 for the LM317L, TO-220 otherwise\n"
           "  --tolerance PCT    the resistors' tolerance: 0.1, 0.5, 1, 2, 5 or 10\n"
           "                     (default 1)\n"
           "  --tcr PPM          the resistors' drift, ppm/K, 0 to 5000 (default 100)\n"
           "  --vin V --vload V  input and load voltages, 0 to 1000, for headroom\n"
           "                     and heat\n"
           "  --ambient C        the air around the regulator, -55 to 150 (default 40)\n"
           "  --heatsink K/W     the heat sink's thermal resistance, 0.01 to 1000\n"
           "                     (default none)\n"
           "  --format FORMAT    text (default), json, csv, or svg: the circuit,\n"
           "                     its current and its heat drawn, for one CURRENT\n"
           "  -h, --help         this text\n"
           "  --version          the version\n\n"
           "Numbers are plain decimals (12, 6.4, -10 for the ambient).\n"
           "Exit status: 0; 1 after a bad current or when the output cannot be\n"
           "written; 2 for a bad option or value.\n");
}

// One option and its value.  Returns false after a usage message.
static bool calc_take_option(int option, const char *value, const char *element)
{
    DesignRecord &d = DesignState;
    double number = 0.0;
    switch (option) {
    case CALC_OPTION_E12:
        // --array wins whatever the order, as A10 does over E12.
        if (!calc_array_mode()) {
            SelectionState.series_step = CALC_STEP_E12;
        }
        return true;
    case CALC_OPTION_NO_SUB_OHM:
        SelectionState.index_floor = CALC_FLOOR_BELOW_ONE_OHM;
        return true;
    case CALC_OPTION_ARRAY:
        SelectionState.series_step = CALC_STEP_ARRAY;
        return true;
    case CALC_OPTION_REGULATOR:
        d.regulator = calc_find_name(value, CALC_REGULATOR_LM317L, CALC_REGULATOR_COUNT, calc_regulator_name);
        if (d.regulator < 0) {
            calc_usage_error("unknown regulator", value);
            return false;
        }
        return true;
    case CALC_OPTION_PACKAGE:
        d.package = calc_find_name(value, CALC_PACKAGE_TO92, CALC_PACKAGE_COUNT, calc_package_name);
        if (d.package < 0) {
            calc_usage_error("unknown package", value);
            return false;
        }
        return true;
    case CALC_OPTION_TOLERANCE:
        if (!calc_parse_decimal(value, false, &number) || !calc_tolerance_ok(number)) {
            calc_usage_error("bad tolerance", value);
            return false;
        }
        d.tolerance_pct = number;
        return true;
    case CALC_OPTION_TCR:
        return calc_take_number(value, CALC_INPUT_TCR, "bad tcr", &d.tcr_ppm);
    case CALC_OPTION_VIN:
        DesignCommand.vin_given = true;
        return calc_take_number(value, CALC_INPUT_VOLTS, "bad voltage", &d.vin_v);
    case CALC_OPTION_VLOAD:
        DesignCommand.vload_given = true;
        return calc_take_number(value, CALC_INPUT_VOLTS, "bad voltage", &d.vload_v);
    case CALC_OPTION_AMBIENT:
        return calc_take_number(value, CALC_INPUT_AMBIENT, "bad ambient temperature", &d.ambient_c);
    case CALC_OPTION_HEATSINK:
        d.heatsink_given = true;
        return calc_take_number(value, CALC_INPUT_HEATSINK, "bad heat sink", &d.heatsink_k_per_w);
    case CALC_OPTION_FORMAT:
        if (strcmp(value, "text") == 0) {
            DesignCommand.format = CALC_FORMAT_TEXT;
        } else if (strcmp(value, "json") == 0) {
            DesignCommand.format = CALC_FORMAT_JSON;
        } else if (strcmp(value, "csv") == 0) {
            DesignCommand.format = CALC_FORMAT_CSV;
        } else if (strcmp(value, "svg") == 0) {
            DesignCommand.format = CALC_FORMAT_SVG;
        } else {
            calc_usage_error("unknown format", value);
            return false;
        }
        return true;
    case ':':
        calc_usage_error("no value after", element);
        return false;
    default: // '?': an option of no such name, an ambiguous abbreviation, or a value where none is taken
        calc_usage_error("unknown option", element);
        return false;
    }
}

// The inputs together: both voltages or neither, a package that the
// regulator in use comes in (with the regulator chosen by the current,
// one that both of its choices come in), and a heat sink only on a
// package that takes one.  False after a usage message.
static bool calc_inputs_agree(void)
{
    DesignRecord &d = DesignState;
    if (DesignCommand.vin_given != DesignCommand.vload_given) {
        calc_usage_error("give both voltages, not only", DesignCommand.vin_given ? "--vin" : "--vload");
        return false;
    }
    d.voltages_given = DesignCommand.vin_given;
    const int32_t automatic[] = {CALC_REGULATOR_LM317, CALC_REGULATOR_LM338};
    for (int32_t regulator : automatic) {
        const int32_t in_use = d.regulator == CALC_REGULATOR_AUTO ? regulator : d.regulator;
        const CalcPackageData *package = calc_regulator_package(in_use, d.package);
        if (package == nullptr) {
            calc_usage_error(d.regulator == CALC_REGULATOR_AUTO ? "give the regulator for the package"
                                                                 : "the regulator comes in no package",
                             calc_package_name(d.package));
            return false;
        }
        if (d.heatsink_given && !(package->theta_jc > 0.0)) {
            calc_usage_error("a heat sink does not fit the package", calc_package_name(package->package));
            return false;
        }
    }
    return true;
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

// The search and the design check of one current, then its output.
static void calc_design_current(int32_t wanted)
{
    calc_search_for(double(wanted));
    calc_design();
    if (DesignCommand.format == CALC_FORMAT_JSON) {
        // A JSON array of the objects, one a line; each object is the
        // library's.
        printf("%s%s", DesignCommand.written > 0 ? ",\n" : "[\n", design_json_text(design_json(wanted)).c_str());
    } else if (DesignCommand.format == CALC_FORMAT_CSV) {
        const nlohmann::ordered_json object = design_json(wanted);
        printf("%s", design_csv_line(design_csv_cells(object, DesignCommand.csv_columns)).c_str());
    } else if (DesignCommand.format == CALC_FORMAT_SVG) {
        static char svg[CALC_DRAW_TEXT_SIZE];
        char title[CALC_LINE_SIZE];
        snprintf(title, sizeof title, "A current source for %d mA, drawn by %s", int(wanted), calc_program);
        calc_draw();
        if (!calc_draw_svg(svg, CALC_DRAW_TEXT_SIZE, title)) {
            // Never for the drawings of this program: the buffer holds the largest.
            fprintf(stderr, "%s: the drawing of %d mA is too large\n", calc_program, int(wanted));
            DesignCommand.bad_current = true;
            return;
        }
        printf("%s", svg);
    } else {
        // Text blocks a blank line apart.
        static char text[CALC_DESIGN_TEXT_SIZE];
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

// A line of standard input as it is read: its text from the first byte
// that is no blank, up to CALC_LINE_SIZE - 1 bytes (a NUL written as \0),
// and the blanks that followed the text so far, which count only when
// more text follows them.
struct CalcLine {
    char text[CALC_LINE_SIZE];
    int32_t length;
    int32_t blanks;
    bool bytes;    // anything at all, for the last line without a line feed
    bool nul;      // a NUL byte: no current, whatever else the line holds
    bool too_long; // more text than the buffer holds: no current either
};

static bool calc_is_blank(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r';
}

static void calc_line_append(CalcLine *line, const char *bytes, int32_t count)
{
    const int32_t blanks = line->blanks;
    line->blanks = 0;
    if (line->too_long || line->length + blanks + count >= CALC_LINE_SIZE) {
        line->too_long = true;
        return;
    }
    memset(line->text + line->length, ' ', size_t(blanks));
    memcpy(line->text + line->length + blanks, bytes, size_t(count));
    line->length += blanks + count;
    line->text[line->length] = '\0';
}

// One line read: skipped when blank, else a current or a bad one.  False
// when the output could not be written.
static bool calc_take_line(CalcLine *line, long number)
{
    if (line->too_long) {
        // What was kept, as a start of the line.
        const int32_t shown = line->length < CALC_LINE_SIZE - 4 ? line->length : CALC_LINE_SIZE - 4;
        memcpy(line->text + shown, "...", 4);
    }
    if (line->length == 0 && !line->too_long) {
        return true;
    }
    int32_t wanted = 0;
    if (line->nul || line->too_long || !calc_parse_current(line->text, &wanted)) {
        calc_bad_current(number, line->text);
        return true;
    }
    calc_design_current(wanted);
    // Each answer as soon as it is known, for a program at the other end
    // of a pipe that waits for it.
    return calc_output_ok();
}

// One current a line, read byte by byte so that no byte (a NUL among
// them) can make a line end anywhere but at its line feed.  Blank lines,
// of any length, are skipped, and blanks around a current too.  False when
// the input could not be read or the output written.
static bool calc_read_currents(void)
{
    CalcLine line = {};
    long number = 0;
    for (;;) {
        const int ch = getc(stdin);
        if (ch == EOF || ch == '\n') {
            if (ch == '\n' || line.bytes) {
                number++;
                if (!calc_take_line(&line, number)) {
                    return false;
                }
            }
            if (ch == EOF) {
                break;
            }
            line = CalcLine{};
            continue;
        }
        line.bytes = true;
        if (ch == '\0') {
            line.nul = true;
            calc_line_append(&line, "\\0", 2);
        } else if (calc_is_blank(ch)) {
            line.blanks += line.length > 0 ? 1 : 0;
        } else {
            const char byte = char(ch);
            calc_line_append(&line, &byte, 1);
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
    plat_command_streams();
    calc_build_table();

    // Options first, wherever they stand, so that an error leaves standard
    // output untouched.  The currents are gathered at the front of argv
    // (argv[1] to argv[currents]): the elements written there were all
    // read before, and getopt_long, in order, looks only at those after.
    int currents = 0;
    bool options_done = false;
    opterr = 0;
    while (optind < argc) {
        const char *element = argv[optind];
        if (options_done || calc_is_current_argument(element)) {
            argv[++currents] = argv[optind++];
            continue;
        }
        if (strcmp(element, "--") == 0) {
            options_done = true;
            optind++;
            continue;
        }
        const int option = getopt_long(argc, argv, calc_short_options, calc_options, nullptr);
        if (option == CALC_OPTION_HELP) {
            calc_print_help();
            return calc_output_ok() ? CALC_EXIT_OK : CALC_EXIT_FAULT;
        }
        if (option == CALC_OPTION_VERSION) {
            printf("%s %s\n", calc_program, VANTREEL_VERSION);
            return calc_output_ok() ? CALC_EXIT_OK : CALC_EXIT_FAULT;
        }
        if (!calc_take_option(option, optarg, element)) {
            return CALC_EXIT_USAGE;
        }
    }
    if (!calc_inputs_agree()) {
        return CALC_EXIT_USAGE;
    }
    // One document is one drawing set.
    if (DesignCommand.format == CALC_FORMAT_SVG && currents != 1) {
        char count[CALC_LINE_SIZE];
        snprintf(count, sizeof count, "%d", currents);
        calc_usage_error("svg draws one CURRENT, not", count);
        return CALC_EXIT_USAGE;
    }
    if (currents == 0 && plat_input_is_terminal()) {
        fprintf(stderr, "%s: no current given, and no lines to read (%s)\n", calc_program, calc_usage);
        return CALC_EXIT_USAGE;
    }

    if (DesignCommand.format == CALC_FORMAT_CSV) {
        // The columns are those of any design's object: these are of 1 mA.
        calc_search_for(1.0);
        calc_design();
        DesignCommand.csv_columns = design_csv_columns(design_json(1));
        printf("%s", design_csv_line(DesignCommand.csv_columns).c_str());
    }
    bool ok = true;
    if (currents > 0) {
        for (int i = 1; i <= currents; i++) {
            int32_t wanted = 0;
            if (calc_parse_current(argv[i], &wanted)) {
                calc_design_current(wanted);
            } else {
                calc_bad_current(0, argv[i]);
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
