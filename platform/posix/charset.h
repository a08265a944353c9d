// The locale's character set on a terminal: the bytes that show each
// code page 437 character there.
#pragma once

#include <stdint.h>

namespace plat {

// How a terminal in the locale's character set is sent each code page 437
// character: as UTF-8 in a UTF-8 locale (and with no locale, or "C"); in
// another character set as the C library's converter (iconv) writes it,
// with a readable stand-in where the set lacks the character: "u" for the
// micro sign, "?" for the rest.  A character set whose ASCII characters are
// not single bytes of their own (UTF-16, UTF-32) gets the stand-ins.
class TerminalCharset {
public:
    struct Glyph {
        char bytes[8];
        uint8_t length;
    };

    // Reads the locale from the environment (LC_ALL, LC_CTYPE, LANG) and
    // prepares every character.
    void open();
    const Glyph &glyph(uint8_t ch) const { return glyphs_[ch]; }

private:
    Glyph glyphs_[256] = {};
};

} // namespace plat
