// The tty's descriptor as the line to the terminal drawn on.
#include "platform/posix/term_line.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/signals.h"
#include "platform/posix/startup.h"
#include "platform/posix/wait.h"

namespace plat {

namespace {

// Ending by a signal, the last writes give a slow terminal this long to
// take them, and a terminal that takes nothing no longer.
constexpr int ending_write_limit_ms = 500;

// The terminal takes no more: a terminating signal cut the write short,
// and is acted on now, not at the next key wait, which may never come; a
// terminal that hung up (EIO) ends the program quietly; any other failure
// is reported.  Either way nothing more can be shown, and the program ends.
[[noreturn]] void give_up(Written why, int error)
{
    if (why == Written::signalled)
        check_signals();
    else if (error != EIO)
        report_failure("write the output", error);
    plat_exit(0);
}

} // namespace

bool TtyLine::open(int fd)
{
    if (!isatty(fd))
        return false;
    fd_ = fd;
    return true;
}

bool TtyLine::size(int *cols, int *rows)
{
    struct winsize ws = {};
    if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    *cols = ws.ws_col;
    *rows = ws.ws_row;
    return true;
}

// Ending, the descriptor is made non-blocking for the write, which then
// waits only briefly, and given its flags back after it: it is shared with
// the shell.
bool TtyLine::write(const char *bytes, size_t count, bool ending)
{
    const int flags = ending ? fcntl(fd_, F_GETFL) : -1;
    if (flags >= 0)
        fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    const Written done = write_fully(fd_, bytes, count, ending ? ending_write_limit_ms : -1);
    const int error = errno;
    if (flags >= 0)
        fcntl(fd_, F_SETFL, flags);
    if (done != Written::all && !ending)
        give_up(done, error);
    return done == Written::all;
}

bool TtyLine::write_now(const char *bytes, size_t count)
{
    ssize_t n;
    while ((n = ::write(fd_, bytes, count)) < 0 && errno == EINTR)
        continue;
    return n == ssize_t(count);
}

} // namespace plat
