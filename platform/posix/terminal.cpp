// The terminal back end: the screen model shown on a VT/xterm terminal,
// keys read from a terminal in raw mode, and the signals that end the
// program early.
//
// The model is drawn by difference: a copy of what the terminal shows is
// kept, and only the cells that differ are sent, in one write when the
// program is about to wait for a key and when it ends.  A scroll of the
// whole model is a real scroll of the terminal, so that the rows leaving
// the top go into the terminal's scrollback.  The alternate screen is never
// used: the output stays on the terminal after the program ends.
//
// The model keeps the size the terminal had at the start.  After a resize
// (SIGWINCH, and a look at the size before every drawing) the screen is
// cleared and drawn again.  A terminal at least as large as the model shows
// it at its bottom-left corner, as at the start; a smaller one shows the
// part of the model around the cursor, and follows the cursor as it moves,
// drawing everything again whenever the part shown changes.  A scroll of
// the model is a scroll of the terminal only while the model's last row is
// the terminal's last row.
//
// Escape sequences sent (ESC is 0x1B, CSI is ESC [):
//   CSI row ; col H    cursor position
//   CSI n C, CSI n D   cursor forward, backward on the same row
//   CR                 cursor to column 0 of the same row
//   LF                 at the bottom row: scroll the terminal up one row
//   CSI m              default colours (the console's normal colour 7)
//   CSI 1 m, CSI 22 m  bold, not bold (bright white 15 is the default
//                      foreground in bold)
//   CSI 38;5;28 m, CSI 38;5;34 m     dark green 2, light green 10
//   CSI 30-36 / 90-96 m, CSI 39 m    other foreground colours, default foreground
//   CSI 40-47 / 100-107 m, CSI 49 m  background colour, default background
//   CSI ? 25 h         cursor visible, at the end
//   CSI H CSI 2 J      clear the screen, after a resize
//
// Console attributes map to the terminal's 16 colours: bits 1 blue, 2
// green, 4 red, 8 intensity in the foreground, the same shifted by 4 in the
// background.  Light grey on black, the console's normal colour, is the
// terminal's default pair, so a light or dark theme is kept; the program's
// other colours must then read on a white background as well as on black.
// Light red does; bright white (white on white) and the terminal's greens
// (on white, xterm's light green has a contrast of 1.4:1, its dark green
// 2.2:1) do not: bright white is the default foreground in bold, and the
// greens are two of the 256-colour palette that read on both (dark 4.5:1
// on white and on black, light 2.9:1 on white and 7.1:1 on black).
// NO_COLOR in the environment shows everything in the default colours.
// Character bytes are code page 437, sent as UTF-8 (0xE6 is the micro
// sign).
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/keys.h"
#include "platform/posix/posix.h"

namespace plat {

namespace {

// Code page 437 as Unicode code points: 0x00-0x1F and 0x7F as their glyphs,
// 0x80-0xFF as the characters of the page.
constexpr uint16_t cp437_low[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

uint16_t cp437_to_unicode(uint8_t ch)
{
    if (ch < 0x20)
        return cp437_low[ch];
    if (ch == 0x7F)
        return 0x2302;
    if (ch >= 0x80)
        return cp437_high[ch - 0x80];
    return ch;
}

// True unless the locale names a character set other than UTF-8.  With no
// locale set (or "C") the terminal is taken to be a modern UTF-8 one; a
// locale the C library knows answers for itself (en_US is Latin-1); one it
// does not know is judged by its name.
bool locale_is_utf8()
{
    const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char *locale = nullptr;
    for (const char *name : names) {
        const char *v = getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (!locale || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0)
        return true;
    if (setlocale(LC_CTYPE, "")) {
        const char *codeset = nl_langinfo(CODESET);
        bool utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
        setlocale(LC_CTYPE, "C");
        return utf8;
    }
    const char *dot = strchr(locale, '.');
    return !dot || strncasecmp(dot + 1, "utf-8", 5) == 0 || strncasecmp(dot + 1, "utf8", 4) == 0;
}

// Terminating signals caught so far (see on_signal).
volatile sig_atomic_t terminating_signals = 0;

// Writes everything, unless a terminating signal comes meanwhile: a write
// that a signal cut short means a terminal that takes no output (stopped,
// or gone), and trying again could wait for ever.
bool write_all(int fd, const char *bytes, size_t count)
{
    const sig_atomic_t signals_before = terminating_signals;
    while (count > 0) {
        if (terminating_signals != signals_before)
            return false;
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

constexpr Cell unknown_cell{' ', 0, 7};

class Terminal final : public ScrollListener {
public:
    bool open(int fd);
    void flush();
    void close();
    void close_after_signal();
    void stop();
    void go_on();
    void before_scroll_up() override;

private:
    void draw();
    void render();
    bool size_changed();
    bool place_view();
    void prepare();
    void repaint();
    void move_to(int x, int y);
    void set_colour(uint16_t attr);
    void put_glyph(uint8_t ch);
    void emit(const char *s, size_t n);
    void emit(const char *s) { emit(s, strlen(s)); }
    void emitf(const char *format, int a, int b = 0);
    bool skip_by_rewriting(int x, int y);
    void forget_probe_cell();
    void send();
    Cell shown(const Cell &c) const { return colour_ ? c : Cell{c.ch, c.known, 7}; }

    int fd_ = -1;
    bool alive_ = false;
    bool colour_ = true;
    bool utf8_ = true;
    int term_cols_ = 0, term_rows_ = 0;
    int row_offset_ = 0;       // terminal row of model row 0; negative when the terminal is shorter
    int col_offset_ = 0;       // model column at terminal column 0; positive when it is narrower
    bool stale_ = false;       // the terminal no longer shows what front_ says: draw it all again
    bool probe_cell_ = true;   // the start-up probe's cell is still to be forgotten
    std::vector<Cell> front_;  // what the terminal shows, as far as we know
    std::string batch_;        // bytes not yet written
    int cur_x_ = -1, cur_y_ = -1; // terminal cursor in model coordinates; -1: unknown
    int fg_ = -1, bg_ = -1;       // current SGR colours; -1 unknown, 7 and 0 default
};

Terminal terminal;

bool Terminal::open(int fd)
{
    if (!isatty(fd))
        return false;
    fd_ = fd;
    alive_ = true;
    struct winsize ws = {};
    int cols = 80, rows = 25;
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    const char *no_colour = getenv("NO_COLOR");
    colour_ = !(no_colour && *no_colour);
    utf8_ = locale_is_utf8();

    // A terminal taller than the model can address keeps the model at its
    // bottom, so that a scroll of the model is still a scroll of the
    // terminal; a wider one keeps the model at its left.
    Screen &s = io().screen;
    s.reset(cols, rows, unknown_cell);
    term_cols_ = cols;
    term_rows_ = rows;
    row_offset_ = rows - s.rows();
    // Where the cursor stands is not known; after the command line that
    // started the program it is at the start of a row, and the bottom row
    // is a safe guess for the one cell the start-up probe touches.
    s.set_cursor(0, s.rows() - 1);
    front_.assign(size_t(s.cols()) * size_t(s.rows()), unknown_cell);
    batch_.reserve(1 << 16);
    s.set_listener(this);
    return true;
}

void Terminal::emit(const char *s, size_t n)
{
    if (batch_.size() + n > batch_.capacity())
        send();
    batch_.append(s, n);
}

void Terminal::emitf(const char *format, int a, int b)
{
    char buf[32];
    int n = snprintf(buf, sizeof buf, format, a, b);
    emit(buf, size_t(n));
}

void Terminal::send()
{
    if (alive_ && !batch_.empty())
        alive_ = write_all(fd_, batch_.data(), batch_.size());
    batch_.clear();
}

void Terminal::move_to(int x, int y)
{
    if (y == cur_y_ && x == cur_x_)
        return;
    if (cur_y_ >= 0 && cur_x_ < 0 && x == col_offset_ && (y == cur_y_ || (y == cur_y_ + 1 && y + row_offset_ < term_rows_))) {
        // Column unknown (a row just filled, waiting to wrap), row known.
        emit(y == cur_y_ ? "\r" : "\r\n");
    } else if (y == cur_y_ && cur_x_ >= 0) {
        if (x == col_offset_)
            emit("\r");
        else if (x > cur_x_)
            x - cur_x_ == 1 ? emit("\x1b[C") : emitf("\x1b[%dC", x - cur_x_);
        else
            cur_x_ - x == 1 ? emit("\x1b[D") : emitf("\x1b[%dD", cur_x_ - x);
    } else {
        emitf("\x1b[%d;%dH", y + row_offset_ + 1, x - col_offset_ + 1);
    }
    cur_x_ = x;
    cur_y_ = y;
}

void Terminal::set_colour(uint16_t attr)
{
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // console bits to ANSI colour number
    // Foreground by console colour; bright white is also bold.
    static const char *const fg_code[16] = {"30", "34", "38;5;28", "36", "31", "35", "33", "39",
                                            "90", "94", "38;5;34", "96", "91", "95", "93", "39"};
    constexpr int bold_colour = 15;
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
    if (fg == fg_ && bg == bg_)
        return;
    if (fg == 7 && bg == 0) {
        emit("\x1b[m");
    } else {
        char buf[32];
        int n = 0;
        buf[n++] = '\x1b';
        buf[n++] = '[';
        const char *sep = "";
        // With the colour unknown, bold is unknown too, and set either way.
        if (fg != fg_ && (fg_ < 0 || (fg == bold_colour) != (fg_ == bold_colour))) {
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s", fg == bold_colour ? "1" : "22");
            sep = ";";
        }
        if (fg != fg_ && (fg_ < 0 || strcmp(fg_code[fg], fg_code[fg_]) != 0)) {
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s%s", sep, fg_code[fg]);
            sep = ";";
        }
        if (bg != bg_)
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s%d", sep,
                          bg == 0 ? 49 : (bg & 8 ? 100 : 40) + ansi[bg & 7]);
        buf[n++] = 'm';
        emit(buf, size_t(n));
    }
    fg_ = fg;
    bg_ = bg;
}

void Terminal::put_glyph(uint8_t ch)
{
    uint16_t u = cp437_to_unicode(ch);
    char buf[3];
    if (u < 0x80) {
        buf[0] = char(u);
        emit(buf, 1);
    } else if (!utf8_) {
        emit("?", 1);
    } else if (u < 0x800) {
        buf[0] = char(0xC0 | (u >> 6));
        buf[1] = char(0x80 | (u & 0x3F));
        emit(buf, 2);
    } else {
        buf[0] = char(0xE0 | (u >> 12));
        buf[1] = char(0x80 | ((u >> 6) & 0x3F));
        buf[2] = char(0x80 | (u & 0x3F));
        emit(buf, 3);
    }
}

// A short step right over cells the terminal already shows, in the colour
// in use, costs fewer bytes written again than a cursor move.
bool Terminal::skip_by_rewriting(int x, int y)
{
    if (y != cur_y_ || cur_x_ < 0 || x <= cur_x_ || x - cur_x_ > 3)
        return false;
    const Screen &s = io().screen;
    for (int i = cur_x_; i < x; ++i) {
        Cell c = shown(*s.at(i, y));
        if (!c.known || c != front_[size_t(y) * size_t(s.cols()) + size_t(i)] || c.ch < 0x20 || c.ch >= 0x7F ||
            (c.attr & 0x0F) != fg_ || ((c.attr >> 4) & 0x0F) != bg_)
            return false;
    }
    for (int i = cur_x_; i < x; ++i)
        put_glyph(s.at(i, y)->ch);
    cur_x_ = x;
    return true;
}

// The probe of start-up writes and blanks the cell where the cursor is
// taken to be.  The terminal's real cursor may be elsewhere and that cell
// may show something: it stays as the terminal has it.
void Terminal::forget_probe_cell()
{
    probe_cell_ = false;
    Screen &s = io().screen;
    Cell *c = s.at(0, s.rows() - 1);
    if (c && *c == Cell{' ', 1, 7})
        *c = unknown_cell;
}

// Sends every cell in which the model differs from the terminal.
void Terminal::render()
{
    if (probe_cell_)
        forget_probe_cell();
    const Screen &s = io().screen;
    const int end_col = std::min(s.cols(), col_offset_ + term_cols_);
    for (int y = 0; y < s.rows(); ++y) {
        if (y + row_offset_ < 0 || y + row_offset_ >= term_rows_)
            continue; // not on a terminal smaller than the model
        Cell *front = &front_[size_t(y) * size_t(s.cols())];
        for (int x = col_offset_; x < end_col; ++x) {
            Cell want = shown(*s.at(x, y));
            if (want == front[x] || !want.known)
                continue;
            if (!skip_by_rewriting(x, y))
                move_to(x, y);
            set_colour(want.attr);
            put_glyph(want.ch);
            front[x] = want;
            // In the last column a VT terminal waits to wrap: the column is
            // unknown until a carriage return or an absolute move.
            cur_x_ = x + 1 < end_col ? x + 1 : -1;
        }
    }
}

// The model is about to move up one row: what it shows now is drawn, then
// the terminal scrolls too, at its bottom row, with the default colours so
// that the new row is blank like the model's.
void Terminal::before_scroll_up()
{
    const Screen &s = io().screen;
    int bottom = s.rows() - 1;
    if (stale_ || bottom + row_offset_ != term_rows_ - 1) {
        stale_ = true; // the model's last row is not the terminal's: all is drawn at the next flush
        return;
    }
    render();
    set_colour(7);
    if (cur_y_ != bottom)
        emitf("\x1b[%d;%dH", bottom + row_offset_ + 1, 1);
    emit("\r\n");
    cur_y_ = bottom;
    cur_x_ = col_offset_;
    size_t width = size_t(s.cols());
    std::move(front_.begin() + long(width), front_.end(), front_.begin());
    std::fill(front_.end() - long(width), front_.end(), Cell{' ', 1, 7});
}

// The terminal's size now; true when it is not the size last seen, which
// then becomes the size drawn for.
bool Terminal::size_changed()
{
    struct winsize ws = {};
    if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    if (ws.ws_col == term_cols_ && ws.ws_row == term_rows_)
        return false;
    term_cols_ = ws.ws_col;
    term_rows_ = ws.ws_row;
    row_offset_ = term_rows_ - io().screen.rows();
    col_offset_ = 0;
    return true;
}

// Chooses the part of the model shown: all of it at the bottom-left corner
// of a terminal at least as large; else the part shown so far while the
// cursor is in it, or one with the cursor on its last row and, across,
// near its middle.  True when the part shown changed.
bool Terminal::place_view()
{
    const Screen &s = io().screen;
    int rows = row_offset_, cols = col_offset_;
    if (term_rows_ >= s.rows()) {
        rows = term_rows_ - s.rows();
    } else {
        rows = std::clamp(rows, term_rows_ - s.rows(), 0);
        if (s.cursor_y() + rows < 0 || s.cursor_y() + rows >= term_rows_)
            rows = std::clamp(term_rows_ - 1 - s.cursor_y(), term_rows_ - s.rows(), 0);
    }
    if (term_cols_ >= s.cols()) {
        cols = 0;
    } else {
        cols = std::clamp(cols, 0, s.cols() - term_cols_);
        if (s.cursor_x() < cols || s.cursor_x() >= cols + term_cols_)
            cols = std::clamp(s.cursor_x() - term_cols_ / 2, 0, s.cols() - term_cols_);
    }
    bool moved = rows != row_offset_ || cols != col_offset_;
    row_offset_ = rows;
    col_offset_ = cols;
    return moved;
}

// Before a drawing: the terminal's size, the part of the model shown, and
// a clean screen when either changed.
void Terminal::prepare()
{
    bool resized = size_changed();
    if (place_view() || resized || stale_)
        repaint();
}

// After a resize the terminal may have moved or rewrapped what it showed,
// and after the part of the model shown changed it shows the wrong part:
// it is cleared and everything is drawn again.
void Terminal::repaint()
{
    emit("\x1b[m\x1b[H\x1b[2J");
    fg_ = 7;
    bg_ = 0;
    cur_x_ = cur_y_ = -1;
    std::fill(front_.begin(), front_.end(), Cell{' ', 1, 7});
    stale_ = false;
}

// Everything the model shows that the terminal does not, and the cursor.
void Terminal::draw()
{
    prepare();
    render();
    move_to(io().screen.cursor_x(), io().screen.cursor_y());
}

void Terminal::flush()
{
    if (fd_ < 0)
        return;
    draw();
    send();
}

void Terminal::close()
{
    if (fd_ < 0)
        return;
    draw();
    if (fg_ != 7 || bg_ != 0)
        emit("\x1b[m");
    // Leave the shell's prompt on a row of its own.
    if (io().screen.cursor_x() != 0)
        emit("\r\n");
    emit("\x1b[?25h");
    send();
    io().screen.set_listener(nullptr);
    fd_ = -1;
}

// On a terminating signal: what is pending, then the colours and the
// cursor restored, without waiting for a terminal that takes no output.
// After a write that the signal cut short, CAN first ends any escape
// sequence left half sent.
void Terminal::close_after_signal()
{
    const int fd = fd_;
    if (fd < 0)
        return;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (!alive_) {
        batch_.clear();
        alive_ = true;
        emit("\x18");
        fg_ = bg_ = -1;
        cur_x_ = cur_y_ = -1;
    }
    close();
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags); // the descriptor is shared with the shell
}

// Stopped from outside: what is pending is drawn and the colours reset, so
// that the shell writes in its own.  When the program goes on, the shell may
// have written anything anywhere: everything is drawn again.
void Terminal::stop()
{
    if (fd_ < 0)
        return;
    draw();
    set_colour(7);
    send();
}

void Terminal::go_on()
{
    stale_ = true;
    fg_ = bg_ = -1;
    cur_x_ = cur_y_ = -1;
}

// ---- Keyboard ----------------------------------------------------------

struct termios saved_mode, raw_mode;
volatile sig_atomic_t raw_fd = -1; // the keyboard in raw mode; read by the signal handler
KeyDecoder decoder;
uint8_t raw_buf[256];
size_t raw_pos = 0, raw_len = 0;

// ---- Signals -----------------------------------------------------------

int signal_pipe[2] = {-1, -1};
constexpr int caught_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};
volatile sig_atomic_t drawing_terminal = 0; // standard output is a terminal the program draws on

// With a terminal to restore, only tells the main flow: a terminating
// signal ends the program there, with the terminal restored; a resize makes
// it draw again.  Without one there is nothing to draw, and a terminating
// signal ends the program at once, wherever it is, also in a write that
// waits for a reader that does not read (output is written out before the
// program waits for a key; what a signal interrupts is lost, as with any
// buffered output): the keyboard gets its mode back here, and the signal,
// back to its default action, is raised again to be delivered as the
// handler returns.
void on_signal(int signo)
{
    int saved_errno = errno;
    if (signo != SIGWINCH && signo != SIGTSTP) {
        terminating_signals = terminating_signals + 1;
        if (!drawing_terminal) {
            if (raw_fd >= 0)
                tcsetattr(raw_fd, TCSANOW, &saved_mode);
            struct sigaction sa = {};
            sa.sa_handler = SIG_DFL;
            sigemptyset(&sa.sa_mask);
            sigaction(signo, &sa, nullptr);
            raise(signo);
            errno = saved_errno;
            return;
        }
    }
    uint8_t byte = uint8_t(signo);
    (void)!write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

// The terminal gets what is pending and its mode back, without waiting for
// a terminal that takes no output.
[[noreturn]] void end_by_signal(int signo)
{
    if (io().sink == Sink::terminal)
        terminal.close_after_signal();
    if (raw_fd >= 0)
        tcsetattr(raw_fd, TCSANOW, &saved_mode);
    raw_fd = -1;
    signal(signo, SIG_DFL);
    raise(signo);
    _exit(128 + signo);
}

} // namespace

bool terminal_open(int out_fd)
{
    if (!terminal.open(out_fd))
        return false;
    drawing_terminal = 1;
    return true;
}

void terminal_flush()
{
    terminal.flush();
}

void terminal_close()
{
    terminal.close();
}

void signals_install()
{
    signal(SIGPIPE, SIG_IGN);
    if (signal_pipe[0] >= 0 || pipe(signal_pipe) != 0)
        return;
    for (int fd : signal_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int signo : caught_signals)
        sigaction(signo, &sa, nullptr);
}

int signal_fd()
{
    return signal_pipe[0];
}

// Stopped from outside (kill -TSTP; Ctrl-Z is a key in raw mode): the
// terminal gets its mode and colours back while the program is stopped,
// and the program's own again when it goes on.
static void stop_by_signal()
{
    if (io().sink == Sink::terminal)
        terminal.stop();
    if (raw_fd >= 0)
        tcsetattr(raw_fd, TCSANOW, &saved_mode);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP); // the program stops here until SIGCONT
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    if (raw_fd >= 0)
        tcsetattr(raw_fd, TCSANOW, &raw_mode);
    if (io().sink == Sink::terminal)
        terminal.go_on();
}

// A resize only wakes the reader, which draws again before it waits.
void check_signals()
{
    uint8_t signo;
    while (signal_pipe[0] >= 0 && read(signal_pipe[0], &signo, 1) == 1) {
        if (signo == SIGTSTP)
            stop_by_signal();
        else if (signo != SIGWINCH)
            end_by_signal(signo);
    }
}

// With a terminal to keep in order, a stop from outside is caught too;
// without one the default stop is right.
void signals_for_terminal()
{
    if (!drawing_terminal && raw_fd < 0)
        return;
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
}

bool tty_raw_begin(int in_fd)
{
    if (!isatty(in_fd) || tcgetattr(in_fd, &saved_mode) != 0)
        return false;
    raw_mode = saved_mode;
    raw_mode.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw_mode.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    // Known to the signal handler before the mode changes.  TCSANOW keeps
    // keys typed ahead while the program started.
    raw_fd = in_fd;
    if (tcsetattr(in_fd, TCSANOW, &raw_mode) != 0) {
        raw_fd = -1;
        return false;
    }
    // With no erase character set (stty erase undef) the usual 127 stays.
    if (saved_mode.c_cc[VERASE] != _POSIX_VDISABLE)
        decoder.set_erase(uint8_t(saved_mode.c_cc[VERASE]));
    return true;
}

void tty_raw_end()
{
    // TCSADRAIN waits for the output to go out; a signal may cut it short.
    while (raw_fd >= 0 && tcsetattr(raw_fd, TCSADRAIN, &saved_mode) != 0 && errno == EINTR)
        continue;
    raw_fd = -1;
}

int tty_getch(int in_fd)
{
    for (;;) {
        int code = decoder.pop();
        if (code >= 0)
            return code;
        if (raw_pos < raw_len) {
            decoder.feed(raw_buf[raw_pos++]);
            continue;
        }
        output_flush();
        struct pollfd fds[2] = {{in_fd, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
        int ready = poll(fds, signal_pipe[0] >= 0 ? 2 : 1, decoder.partial() ? KeyDecoder::esc_timeout_ms : -1);
        if (ready < 0 && errno == EINTR) {
            check_signals();
            continue;
        }
        if (ready < 0)
            end_of_input();
        if (fds[1].revents & POLLIN)
            check_signals();
        if (ready == 0) {
            decoder.timeout();
            continue;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        ssize_t n = read(in_fd, raw_buf, sizeof raw_buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            end_of_input();
        raw_pos = 0;
        raw_len = size_t(n);
    }
}

} // namespace plat
