// Terminal bytes to the key codes that the Windows run-time's _getch gives
// for the same keys: the byte of a plain key; 224 then a second code for
// the cursor block (Up 72, Down 80, Left 75, Right 77, Home 71, End 79,
// Insert 82, Delete 83, Page Up 73, Page Down 81, F11 133, F12 134); 0 then
// a second code for F1 to F10 (59 to 68) and Shift-Tab (15).
//
// The decoder knows the VT/xterm forms: CSI (ESC [) and SS3 (ESC O)
// sequences, with or without modifier parameters (ESC [ 1 ; 5 A is Up), and
// the Linux console's ESC [ [ A to E for F1 to F5.  An unknown sequence is
// consumed whole and gives nothing.  A lone Esc is told apart from the start
// of a sequence by time: the reader calls timeout() when no byte follows
// within esc_timeout_ms.  The terminal's erase byte (VERASE, usually 127)
// and Ctrl-H both give 8; a line feed (Ctrl-J, or Enter typed while the
// terminal was still in its line mode) gives 13, as Enter does.  Bytes of multi-byte UTF-8 characters come out
// as they are, except the byte 224 (0xE0, a lead byte, or a Latin-1 a
// grave), which is dropped: it would pose as the prefix of the cursor block
// and take the next key with it.  A key whose codes do not all fit in the
// queue is dropped whole.
//
// While a cursor position report is awaited (expect_cursor_report), the
// first CSI row ; col R is that report and no key (alone, the same bytes
// are Shift-F3 and the like).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace plat {

// The terminal's answer to CSI 6 n: CSI row ; col R, row and column from 1.
struct CursorReport {
    size_t start = 0, length = 0; // where it stands among the bytes searched
    int row = 0, col = 0;
};

// The first cursor position report in `bytes`; false when there is none
// (yet: the rest of it may still be on its way).
bool find_cursor_report(const uint8_t *bytes, size_t count, CursorReport *found);

class KeyDecoder {
public:
    static constexpr int esc_timeout_ms = 50;

    void set_erase(uint8_t erase) { erase_ = erase; }
    void feed(uint8_t byte);
    void timeout();              // no further byte came: a lone Esc is Esc
    void expect_cursor_report() { report_awaited_ = true; }
    bool partial() const { return state_ != ground; }
    int pop();                   // the next code, or -1 for none

private:
    enum State { ground, escape, csi, ss3, linux_fkey };
    void push(int code);
    void push_extended(int prefix, int code);
    void finish_csi(uint8_t final);

    State state_ = ground;
    uint8_t erase_ = 127;
    int params_[4] = {};
    int nparams_ = 0;
    bool private_ = false; // a CSI with a private marker or intermediates: no key of ours
    bool report_awaited_ = false;
    int length_ = 0;
    int queue_[8] = {};
    int head_ = 0, count_ = 0;
};

} // namespace plat
