// The program driver: console set-up, the table, the command line, then
// either the explanation screen or the usage banner and the prompt loop.
#include "app/calc.h"
#include "console/con.h"
#include "text/txt.h"


// A help switch: exactly "/?" or "-?", or "help" (lower case) found by the
// single-pass search within the first six characters.
static int calc_is_help(const char *arg)
{
    return txt_compare(arg, 3, "/?") == 0 || txt_compare(arg, 3, "-?") == 0 || txt_find(arg, 6, "help") != 0;
}

// One switch, in either of its two exact forms; the bound takes in the
// terminator, so only the whole argument matches.
static int calc_is_switch(const char *arg, const char *upper, const char *lower)
{
    return txt_compare(arg, 4, upper) == 0 || txt_compare(arg, 4, lower) == 0;
}

static void calc_write_banner(void)
{
    con_write("\n  VANTREEL: TO SELECT RESISTOR ARRAYS FOR CURRENT REGULATED BY LM317 AND LM338\n",
              CALC_BRIGHT_WHITE);
    con_write("\n  The default output is for a PARALLEL network. Use negative input for SERIES.\n",
              CALC_LIGHT_GREY);
    con_write("\n  Commandline switches:   (Not case sensitive.)\n", CALC_LIGHT_GREY);
    con_write("\n    /? ", CALC_DARK_GREEN);
    con_write("   Detailed explanation. (If this switch is used, others are ignored.)", CALC_LIGHT_GREY);
    con_write("\n    1R+", CALC_DARK_GREEN);
    con_write("   Disable resistors below 1 ohm. (Inaccurate for current above 1.5A.)", CALC_LIGHT_GREY);
    con_write("\n    E12", CALC_DARK_GREEN);
    con_write("   Use E12 series, not E24. (Trades accuracy for easier availability.)", CALC_LIGHT_GREY);
    con_write("\n    A10", CALC_DARK_GREEN);
    con_write("   Ten parallel 0.6W metal film resistors. (Overrides range switches.)", CALC_LIGHT_GREY);
}

int calc_main(int argc, char **argv)
{
    con_init();
    ConsoleState.fill_colour = CALC_LIGHT_GREY;
    con_clear();
    calc_build_table();

    for (int i = argc - 1; i >= 0; --i) {
        if (calc_is_help(argv[i])) {
            calc_explain();
            return 0;
        }
    }
    for (int i = argc - 1; i >= 0; --i)
        if (calc_is_switch(argv[i], "1R+", "1r+"))
            SelectionState.index_floor = CALC_FLOOR_BELOW_ONE_OHM;
    for (int i = argc - 1; i >= 0; --i)
        if (calc_is_switch(argv[i], "E12", "e12"))
            SelectionState.series_step = CALC_STEP_E12;
    for (int i = argc - 1; i >= 0; --i)
        if (calc_is_switch(argv[i], "A10", "a10"))
            SelectionState.series_step = CALC_STEP_ARRAY;

    calc_write_banner();

    for (;;) {
        SelectionState.actual_ma = 0.0;
        SelectionState.wanted_ma = 0.0;
        con_write("\n\n  Enter a current in MILLIAMPS  (Enter `0' to terminate)...  ", CALC_LIGHT_GREY);
        calc_read_current();
        if (SelectionState.wanted_ma == 0.0) {
            con_write("\n  Program halted by user input.\n\n", CALC_LIGHT_GREY);
            return 0;
        }
        if (calc_array_mode())
            calc_array_search();
        else
            calc_pair_search();
        con_report_begin();
        calc_report();
        con_report_end();
    }
}
