// Waiting on a descriptor, for keys or for room to write, in a way that a
// signal always wakes.
#pragma once

#include <stddef.h>

namespace plat {

enum class Wait { ready, timed_out, signalled, failed };

// Milliseconds of a clock that only goes forward, for deadlines.
long now_ms();

// Waits until `fd` is ready for `events` (poll's POLLIN or POLLOUT), a
// signal comes, or `timeout_ms` passes (-1: no limit).  A signal is only
// noted here: the caller acts on it with check_signals.
Wait wait_fd(int fd, short events, int timeout_ms);

// Reads keys from `fd` once wait_fd gave `waited` (ready or failed): the
// count read; 0 when there is nothing after all and the wait goes on; -1
// at the end of the keys.  A failure to read is reported, except from a
// terminal that hung up (EIO), which ends the keys quietly.
long read_keys(int fd, Wait waited, void *buf, size_t size);

enum class Written { all, signalled, failed };

// Writes every byte.  An output that another program left non-blocking
// (its flags are shared, so they stay) is waited on until it takes more,
// for at most `limit_ms` in all (-1: no limit).  Gives up when a
// terminating signal comes meanwhile: a terminal that takes no output could
// hold the program for ever.  On failure errno tells why.
Written write_fully(int fd, const char *bytes, size_t count, int limit_ms = -1);

} // namespace plat
