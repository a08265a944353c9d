// vantreel ended otherwise than by its way out (plat_exit), for
// stray_ends.py: the shipped program's start, calculator and back ends,
// with one of the ends that the shipped program never takes, named by the
// first argument; the arguments after it are the program's own.
//
//   exit-at-end-of-keys  exit(0) where the keys have ended, in place of the
//                        way out that the back end takes there
//   exit-after-report    exit(0) as soon as a report is written whole,
//                        before it is drawn or sent
//   return               main returns calc_main's status
//
// Each is what one plain exit in app/, or a main that forgot plat_exit,
// would do: the net (a handler of exit's that plat_startup registers) must
// leave the terminal and the output as the way out does.  Built with the
// tests only, never shipped.
#include <stdlib.h>
#include <string.h>

#include "app/calc.h"
#include "platform/platform.h"
#include "platform/model/backend.h"

namespace {

void (*shipped_told)(PlatEvent event);

void exit_at_end_of_keys(int)
{
    exit(0);
}

void exit_after_report(PlatEvent event)
{
    if (shipped_told)
        shipped_told(event);
    if (event == PLAT_REPORT_ENDS)
        exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    const char *way = argc > 1 ? argv[1] : "";
    const bool at_end_of_keys = strcmp(way, "exit-at-end-of-keys") == 0;
    const bool after_report = strcmp(way, "exit-after-report") == 0;
    if (!at_end_of_keys && !after_report && strcmp(way, "return") != 0)
        return 2;
    plat_startup();
    plat::Backend &ops = plat::PlatformState.ops;
    if (at_end_of_keys)
        ops.end_program = exit_at_end_of_keys;
    if (after_report) {
        shipped_told = ops.told;
        ops.told = exit_after_report;
    }
    // The program's own arguments, its name first (calc_main reads every
    // one for its switches).
    argv[1] = argv[0];
    return calc_main(argc - 1, argv + 1);
}
