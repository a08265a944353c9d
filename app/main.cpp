#include "app/calc.h"
#include "platform/platform.h"

int main(int argc, char **argv)
{
    plat_startup();
    return plat_shutdown(calc_main(argc, argv));
}
