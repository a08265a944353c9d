// The platform's record, the write of the back ends with a screen, and the
// entry's echo for those without one.
#include "platform/model/backend.h"

#include <string.h>

namespace plat {

PlatformRecord PlatformState;

void write_to_screen(const char *bytes, size_t count)
{
    PlatformState.screen.write(bytes, count);
}

size_t echo_length(EchoRecord &echo, const char *bytes, size_t count)
{
    if (!echo.pending)
        return 0;
    const char *line_feed = static_cast<const char *>(memchr(bytes, '\n', count));
    if (!line_feed)
        return count;
    echo.pending = false;
    return size_t(line_feed - bytes);
}

} // namespace plat
