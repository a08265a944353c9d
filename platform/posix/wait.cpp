#include "platform/posix/wait.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/signals.h"

namespace plat {

Wait wait_fd(int fd, short events, int timeout_ms)
{
    struct pollfd fds[2] = {{fd, events, 0}, {signal_fd(), POLLIN, 0}};
    int ready = poll(fds, signal_fd() >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0)
        return errno == EINTR ? Wait::signalled : Wait::failed;
    if (ready == 0)
        return Wait::timed_out;
    if (fds[1].revents & POLLIN) {
        drain_signal_pipe(); // which signals came is kept apart from the wake-up
        return Wait::signalled;
    }
    return Wait::ready;
}

Written write_fully(int fd, const char *bytes, size_t count, bool may_wait)
{
    const int signals_before = terminating_signal_count();
    while (count > 0) {
        if (terminating_signal_count() != signals_before)
            return Written::signalled;
        ssize_t n = write(fd, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && may_wait) {
            if (wait_fd(fd, POLLOUT, -1) == Wait::failed)
                return Written::failed;
        } else {
            if (n == 0)
                errno = EIO;
            return Written::failed;
        }
    }
    return Written::all;
}

} // namespace plat
