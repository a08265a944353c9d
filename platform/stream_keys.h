// Keys from a stream (a pipe, a file, a terminal in its own line mode):
// the one rule that every back end reading such keys follows, so that the
// same bytes give the same keys on POSIX and on Windows.
//
//   - each byte is a key, in the codes of plat_next_key;
//   - a line feed, or a carriage return with or without a line feed after
//     it, is Enter (13);
//   - at the end of the input, a last line without a line end gets one
//     Enter, so that it is an entry like any other;
//   - a byte that plat_next_key gives only as the first of a key's two
//     codes is no key: alone it would take the next key with it;
//   - a line is one entry: Esc and Ctrl-C empty the field but never end
//     the entry, as the line editor would on an empty field; each comes
//     after a blank, so the field it meets is never empty;
//   - a NUL byte is nothing at all, not even a part of a line: keys in
//     UTF-16 or UTF-32 (ASCII with NUL bytes between) give the keys that
//     ASCII gives, CR NUL LF NUL one Enter.
#pragma once

#include <stdint.h>

#include "platform/key_codes.h"

namespace plat {

// The first code of the two of an extended key (the cursor block).
constexpr bool is_key_prefix_byte(uint8_t byte)
{
    return byte == cursor_prefix;
}

constexpr int no_stream_key = -1;

// What the rule remembers between bytes.
struct StreamKeys {
    bool after_cr = false;     // the last byte was a carriage return
    bool mid_line = false;     // bytes came since the last line end
    int held = no_stream_key;  // the second key of the last byte, not yet given
};

// The key that `byte` gives, or no_stream_key.  A byte that gives two
// keys holds the second: the reader asks for it (stream_held_key) before
// it reads the next byte.
int stream_key(StreamKeys &keys, uint8_t byte);
int stream_held_key(StreamKeys &keys);

// The input has ended: Enter for a last line without a line end, once,
// then no_stream_key.
int stream_keys_ended(StreamKeys &keys);

} // namespace plat
