// The keyboard of a terminal in raw mode.  A key wait draws what is
// pending, then waits for a byte or a signal; a lone Esc is told from the
// start of a key sequence by a short pause (KeyDecoder::esc_timeout_ms),
// waited for only while the decoder awaits it: the rest of a sequence that
// has begun is waited for without limit.
#include "platform/posix/tty.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/model/backend.h"
#include "platform/posix/keys.h"
#include "platform/posix/signals.h"
#include "platform/posix/term_writer.h"
#include "platform/posix/wait.h"

namespace plat {

namespace {

// The keyboard's one record.
struct TtyRecord {
    struct termios saved_mode;         // the terminal's mode when the program started
    struct termios raw_mode;           // the program's own
    volatile sig_atomic_t fd = -1;     // the keyboard while in raw mode; read by the signal handler
    KeyDecoder decoder;
    uint8_t buf[256];                  // bytes read and not yet decoded
    size_t pos = 0, len = 0;
};

TtyRecord T;

// How long the start-up waits for the terminal to say its background
// colour and where its cursor is: a local terminal answers at once, and one
// that does not answer at all costs no more than this.
constexpr int answer_wait_ms = 150;

// Reads what the terminal sends into the keys not yet decoded until the
// cursor report is among them, and takes out every answer up to it: the
// background colour comes first if at all, since a terminal answers in
// the order asked.  False when the time is up, the room is full or the
// terminal has gone.
bool read_answers(int *col, int *row)
{
    const long deadline = now_ms() + answer_wait_ms;
    for (;;) {
        TerminalAnswer answer;
        while (find_terminal_answer(T.buf, T.len, &answer)) {
            memmove(T.buf + answer.start, T.buf + answer.start + answer.length,
                    T.len - answer.start - answer.length);
            T.len -= answer.length;
            if (answer.kind == TerminalAnswer::background) {
                TermWriter::heard_background(Rgb{answer.rgb[0], answer.rgb[1], answer.rgb[2]});
                continue;
            }
            T.decoder.heard_cursor_report(answer.row, answer.col); // it may come again
            *row = answer.row - 1;
            *col = answer.col - 1;
            return true;
        }
        long left = deadline - now_ms();
        if (left <= 0 || T.len == sizeof T.buf)
            return false;
        struct pollfd fds = {T.fd, POLLIN, 0};
        int ready = poll(&fds, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        ssize_t n = read(T.fd, T.buf + T.len, sizeof T.buf - T.len);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        T.len += size_t(n);
    }
}

} // namespace

bool tty_raw_begin(int fd)
{
    if (!isatty(fd) || tcgetattr(fd, &T.saved_mode) != 0)
        return false;
    T.raw_mode = T.saved_mode;
    T.raw_mode.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    T.raw_mode.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
    T.raw_mode.c_cc[VMIN] = 1;
    T.raw_mode.c_cc[VTIME] = 0;
    // Known to the signal handler before the mode changes.  TCSANOW keeps
    // keys typed ahead while the program started.
    T.fd = fd;
    if (tcsetattr(fd, TCSANOW, &T.raw_mode) != 0) {
        T.fd = -1;
        return false;
    }
    // With no erase character set (stty erase undef) the usual 127 stays.
    if (T.saved_mode.c_cc[VERASE] != _POSIX_VDISABLE)
        T.decoder.set_erase(uint8_t(T.saved_mode.c_cc[VERASE]));
    return true;
}

void tty_restore(Haste haste)
{
    if (haste != Haste::patient) {
        if (T.fd >= 0)
            tcsetattr(T.fd, TCSANOW, &T.saved_mode);
        return;
    }
    // TCSADRAIN waits for the output to go out; a signal may cut it short.
    while (T.fd >= 0 && tcsetattr(T.fd, TCSADRAIN, &T.saved_mode) != 0 && errno == EINTR)
        continue;
    T.fd = -1;
}

void tty_raw_again()
{
    while (T.fd >= 0 && tcsetattr(T.fd, TCSANOW, &T.raw_mode) != 0 && errno == EINTR)
        continue;
}

// The same device, or both the controlling terminal: /dev/tty is a device
// of its own (5:0 on Linux) that stands for the controlling terminal, and
// only the controlling terminal tells its session (tcgetsid).
bool tty_same_terminal(int a, int b)
{
    struct stat sa, sb;
    if (!isatty(a) || !isatty(b) || fstat(a, &sa) != 0 || fstat(b, &sb) != 0)
        return false;
    if (sa.st_rdev == sb.st_rdev)
        return true;
    const pid_t session = tcgetsid(a);
    return session >= 0 && tcgetsid(b) == session;
}

bool tty_ask_cursor(int out_fd, int *col, int *row)
{
    TtyLine line;
    if (T.fd < 0 || T.pos != 0 || !tty_same_terminal(T.fd, out_fd) || !line.open(out_fd) ||
        !TermWriter::ask(line))
        return false;
    if (read_answers(col, row))
        return true;
    T.decoder.expect_cursor_report(); // an answer that comes late is no key
    return false;
}

int tty_wait_key()
{
    for (;;) {
        check_signals();
        int code = T.decoder.pop();
        if (code >= 0)
            return code;
        if (T.pos < T.len) {
            T.decoder.feed(T.buf[T.pos++]);
            continue;
        }
        PlatformState.ops.flush();
        Wait w = wait_fd(T.fd, POLLIN, T.decoder.awaits_pause() ? KeyDecoder::esc_timeout_ms : -1);
        if (w == Wait::signalled)
            continue;
        if (w == Wait::timed_out) {
            T.decoder.timeout();
            continue;
        }
        long n = read_keys(T.fd, w, T.buf, sizeof T.buf);
        if (n == 0)
            continue;
        if (n < 0)
            return no_more_keys;
        T.pos = 0;
        T.len = size_t(n);
    }
}

} // namespace plat
