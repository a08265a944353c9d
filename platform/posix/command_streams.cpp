// The standard streams of a command on POSIX systems: they are bytes, and
// a terminal shows what the locale says.
#include "platform/command_streams.h"

#include <unistd.h>

void plat_command_streams(void) {}

bool plat_input_is_terminal(void)
{
    return isatty(STDIN_FILENO) != 0;
}
