// The platform's record, and the write of the back ends with a screen.
#include "platform/model/backend.h"

namespace plat {

PlatformRecord PlatformState;

void write_to_screen(const char *bytes, size_t count)
{
    PlatformState.screen.write(bytes, count);
}

} // namespace plat
