// Terminal bytes to the key codes that the Windows run-time's _getch gives
// for the same keys, from the table that the page shares
// (platform/key_codes.h): the byte of a plain key; a prefix, 224 or 0, then
// a second code for the cursor block, the function keys and Shift-Tab,
// alone or with Shift, Ctrl or Alt; 0 then the scan code of its key on a US
// layout for Alt with a character.
//
// The decoder knows the VT/xterm forms: CSI (ESC [, or the 8-bit 0x9B) and
// SS3 (ESC O) sequences, with or without modifier parameters (ESC [ 1 ; 5 A
// is Ctrl-Up), the Linux console's ESC [ [ A to E for F1 to F5, and ESC
// before a character for Alt.  An unknown sequence is consumed whole and
// gives nothing.  The terminal's erase byte (VERASE, usually 127) and
// Ctrl-H both give 8; a line feed (Ctrl-J, or Enter typed while the
// terminal was still in its line mode) gives 13, as Enter does.  Bytes of
// multi-byte UTF-8 characters come out as they are, except the byte 224
// (0xE0, a lead byte, or a Latin-1 a grave), which is dropped: it would
// pose as the prefix of the cursor block and take the next key with it.  A
// key whose codes do not all fit in the queue is dropped whole.
//
// Time draws the line between the user's keys and the terminal's
// sequences: the reader calls timeout() when no byte follows within
// esc_timeout_ms.  A lone Esc, and the introducer of a sequence alone
// (ESC [, ESC O, ESC ]), followed by that pause, is what the user typed:
// Esc, or Alt with [, O or ].  Once a byte has followed the introducer
// without a pause (and at once after 0x9B or 0x9D, which no key sends) the
// sequence is the terminal's and is read to its end however long that
// takes, so that a sequence which comes in pieces never leaves keys.  A
// byte that no sequence holds (a control byte, DEL, or in a CSI one above
// 0x7E) breaks it off and is a key, so that a sequence never finished does
// not hold Enter or Backspace.
//
// The terminal's answers are no keys, whenever they come and however they
// are split: an operating system command (ESC ] or 0x9D, a number, up to
// BEL or ST, such as the background colour of OSC 11), and a cursor
// position report, CSI row ; col R.  The report's bytes are those of F3
// with a modifier when the row is 1 (ESC [ 1 ; 2 R is Shift-F3): there they
// are a report while one is awaited (expect_cursor_report) and when they
// repeat the report the start-up had (heard_cursor_report).  Nor are mouse
// reports, which a terminal sends when another program left it in a mouse
// mode: SGR (CSI < b ; x ; y M or m) and urxvt's (CSI b ; x ; y M) are
// sequences like any other; X10's CSI M is followed by three raw bytes of
// any value, or in the UTF-8 mode by three characters of one or two bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace plat {

// An answer of the terminal to the start-up's questions, among the bytes
// read from it: where the cursor is (CSI 6 n), or its background colour
// (OSC 11 ; ?).
struct TerminalAnswer {
    enum Kind { cursor, background } kind = cursor;
    size_t start = 0, length = 0; // where it stands among the bytes searched
    int row = 0, col = 0;         // cursor: CSI row ; col R, from 1
    uint8_t rgb[3] = {};          // background: OSC 11 ; rgb:R/G/B, each scaled to 0-255
};

// The first answer in `bytes`, 7-bit or 8-bit; false when there is none
// (yet: the rest of it may still be on its way).
bool find_terminal_answer(const uint8_t *bytes, size_t count, TerminalAnswer *found);

class KeyDecoder {
public:
    static constexpr int esc_timeout_ms = 50;

    void set_erase(uint8_t erase) { erase_ = erase; }
    void feed(uint8_t byte);
    void timeout();              // no further byte came: a lone Esc is Esc
    // The start-up asked where the cursor is, and has no answer yet.
    void expect_cursor_report() { report_awaited_ = true; }
    // The start-up's answer, row and column from 1: the terminal may send
    // it again.
    void heard_cursor_report(int row, int col);
    // A key or an answer begun and not finished: a sequence, or a UTF-8
    // character.
    bool partial() const { return state_ != ground || utf8_left_ > 0; }
    // What the bytes so far mean depends on whether a pause follows: the
    // reader waits esc_timeout_ms for the next byte, and otherwise for ever.
    bool awaits_pause() const;
    int pop();                   // the next code, or -1 for none

private:
    enum State { ground, escape, csi, ss3, linux_fkey, osc_start, osc, osc_escape, mouse };
    void push(int code);
    void push_extended(int prefix, int code);
    void push_key(int key, int modifier);
    void finish_csi(uint8_t final);
    bool is_cursor_report(uint8_t final);
    void begin_sequence(State state, int alt_code);
    void end_before(uint8_t byte);
    // The bytes of each state.
    void feed_ground(uint8_t byte);
    void feed_escape(uint8_t byte);
    void feed_sequence(uint8_t byte);
    void feed_linux_fkey(uint8_t byte);
    void feed_osc_start(uint8_t byte);
    void feed_osc(uint8_t byte);
    void feed_mouse(uint8_t byte);

    State state_ = ground;
    uint8_t erase_ = 127;
    int params_[4] = {};
    int nparams_ = 0;
    bool private_ = false; // a CSI with a private marker or intermediates: no key of ours
    bool report_awaited_ = false;
    int heard_row_ = 0, heard_col_ = 0; // the report the start-up had; 0: none
    int utf8_left_ = 0;    // continuation bytes still due to a UTF-8 character
    int alt_code_ = -1;    // ESC [ or ESC O with no sequence is Alt-[ or Alt-O: its code; -1 for 0x9B
    int length_ = 0;       // bytes of the sequence after its introducer
    // An X10 mouse report: its bytes so far, and its characters in the
    // UTF-8 mode while the bytes can be that mode's.
    int mouse_bytes_ = 0, mouse_chars_ = 0;
    bool mouse_utf8_ = false;
    bool mouse_lead_ = false; // the last byte leads a two-byte character
    int queue_[8] = {};
    int head_ = 0, count_ = 0;
};

} // namespace plat
