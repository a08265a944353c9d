#include "platform/stream_keys.h"

namespace plat {

namespace {

constexpr int blank = ' ';
constexpr int ctrl_c = 3; // Esc and Ctrl-C would end the entry on an empty field

} // namespace

int stream_key(StreamKeys &keys, uint8_t byte)
{
    if (byte == 0)
        return no_stream_key; // the high bytes of ASCII in UTF-16 and UTF-32
    const bool after_cr = keys.after_cr;
    const bool line_end = byte == '\n' || byte == '\r';
    keys.after_cr = byte == '\r';
    keys.mid_line = !line_end;
    if (byte == '\n' && after_cr)
        return no_stream_key; // the line feed of a CR LF pair
    if (line_end)
        return key_enter;
    if (is_key_prefix_byte(byte))
        return no_stream_key;
    if (byte == key_escape || byte == ctrl_c) {
        keys.held = byte;
        return blank;
    }
    return byte;
}

int stream_held_key(StreamKeys &keys)
{
    const int key = keys.held;
    keys.held = no_stream_key;
    return key;
}

int stream_keys_ended(StreamKeys &keys)
{
    if (!keys.mid_line)
        return no_stream_key;
    keys.mid_line = false;
    return key_enter;
}

} // namespace plat
