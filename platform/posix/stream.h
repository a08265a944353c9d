// Standard output and input that are no terminal: output batched and sent
// unchanged, keys read a byte at a time.
#pragma once

#include <stddef.h>

namespace plat {

// Output: the bytes go out unchanged, batched, when the batch is full,
// before every key wait and at the end (stream_flush).
void stream_write(const char *bytes, size_t count);
void stream_flush();

// Keys from `fd`, by the rule of platform/stream_keys.h.  At the end of
// the input no_more_keys comes, and keeps coming: the end of a terminal's
// input (Ctrl-D) is not read past.  `on_read`, when given, hears of every piece of input read.
void stream_keys_open(int fd, void (*on_read)(const char *bytes, size_t count) = nullptr);
int stream_wait_key();

} // namespace plat
