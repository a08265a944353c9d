#include "platform/stream_keys.h"

namespace plat {

namespace {

constexpr int enter = 13;

} // namespace

int stream_key(StreamKeys &keys, uint8_t byte)
{
    const bool after_cr = keys.after_cr;
    const bool line_end = byte == '\n' || byte == '\r';
    keys.after_cr = byte == '\r';
    keys.mid_line = !line_end;
    if (byte == '\n' && after_cr)
        return no_stream_key; // the line feed of a CR LF pair
    if (line_end)
        return enter;
    if (is_key_prefix_byte(byte))
        return no_stream_key;
    return byte;
}

int stream_keys_ended(StreamKeys &keys)
{
    if (!keys.mid_line)
        return no_stream_key;
    keys.mid_line = false;
    return enter;
}

} // namespace plat
