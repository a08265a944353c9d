#include "app/calc.h"
#include "platform/platform.h"

int main(int argc, char **argv)
{
    plat_startup();
    plat_exit(calc_main(argc, argv));
}
