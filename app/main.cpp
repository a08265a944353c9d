// The process: the platform's start, the calculator, and the platform's
// one way out with the calculator's status.
#include "app/calc.h"
#include "platform/platform.h"

int main(int argc, char **argv)
{
    plat_startup();
    plat_exit(calc_main(argc, argv));
}
