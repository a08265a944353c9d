// Standard output and input that are no terminal: a file, a pipe, or a
// device without a screen.
#include "platform/posix/stream.h"

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/model/backend.h"
#include "platform/stream_keys.h"
#include "platform/posix/signals.h"
#include "platform/posix/startup.h"
#include "platform/posix/wait.h"

namespace plat {

namespace {

// The streams' one record.
struct StreamRecord {
    char batch[1 << 16]; // output not yet written
    size_t used = 0;
    bool dead = false;   // output failed: the rest is dropped
    char input[1 << 12]; // keys read and not yet given
    size_t pos = 0, len = 0;
    StreamKeys keys;       // the rule's memory between bytes
    bool ended = false;    // the input has ended; a terminal's end (Ctrl-D) would not last
    int in_fd = -1;
    void (*on_read)(const char *bytes, size_t count) = nullptr;
};

StreamRecord R;

// The end of the input, after the Enter of a last line without one.
int input_ended()
{
    R.ended = true;
    int key = stream_keys_ended(R.keys);
    return key == no_stream_key ? no_more_keys : key;
}

} // namespace

void stream_write(const char *bytes, size_t count)
{
    while (count > 0 && !R.dead) {
        if (R.used == sizeof R.batch)
            stream_flush();
        size_t n = count < sizeof R.batch - R.used ? count : sizeof R.batch - R.used;
        memcpy(R.batch + R.used, bytes, n);
        R.used += n;
        bytes += n;
        count -= n;
    }
}

// A reader that went away (EPIPE) ends the program quietly: nobody is left
// to read what it would say.  Any other failure (a full disk, a file size
// limit, a closed or read-only descriptor) is reported, and the program
// ends at once with status 1: there is nothing to gain from going on.
void stream_flush()
{
    if (R.used == 0 || R.dead)
        return;
    Written done = write_fully(STDOUT_FILENO, R.batch, R.used);
    R.used = 0;
    if (done == Written::all)
        return;
    R.dead = true;
    if (errno != EPIPE)
        report_failure("write the output", errno);
    plat_exit(0);
}

void stream_keys_open(int fd, void (*on_read)(const char *bytes, size_t count))
{
    R.in_fd = fd;
    R.on_read = on_read;
}

int stream_wait_key()
{
    for (;;) {
        check_signals();
        if (int key = stream_held_key(R.keys); key != no_stream_key)
            return key;
        if (R.pos == R.len) {
            if (R.ended)
                return no_more_keys;
            PlatformState.ops.flush();
            // An input that another program left non-blocking waits here.
            Wait w = wait_fd(R.in_fd, POLLIN, -1);
            if (w == Wait::signalled)
                continue;
            long n = read_keys(R.in_fd, w, R.input, sizeof R.input);
            if (n == 0)
                continue;
            if (n < 0)
                return input_ended();
            R.pos = 0;
            R.len = size_t(n);
            if (R.on_read)
                R.on_read(R.input, R.len);
        }
        int key = stream_key(R.keys, uint8_t(R.input[R.pos++]));
        if (key != no_stream_key)
            return key;
    }
}

} // namespace plat
