/*
 * Defines the platform's one record and two helpers for the back ends: screen writes go into the
 * model, and a failure is reported once on standard error.
 */
#include "platform/posix/backend.h"

#include <string.h>
#include <unistd.h>

namespace plat {

PlatformRecord PlatformState;

void write_to_screen(const char *bytes, size_t count)
{
    PlatformState.screen.write(bytes, count);
}

void report_failure(const char *what, int error)
{
    // Only the first failure prints; later ones return at once.
    if (PlatformState.failed)
        return;
    PlatformState.failed = true;
    const char *why = error != 0 ? strerror(error) : "nothing written";
    const char *parts[] = {"vantreel: cannot ", what, ": ", why, "\n"};
    for (const char *part : parts)
        (void)!write(STDERR_FILENO, part, strlen(part));
}

} // namespace plat
