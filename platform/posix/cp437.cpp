// Code page 437 and the locale's character set.
#include "platform/posix/cp437.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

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

} // namespace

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

namespace {

constexpr uint16_t micro_sign = 0x00B5;
using CharsetName = char[64]; // room for the longest name of a character set

// The name of the locale's character set, or nullptr for UTF-8.  With no
// locale set (or "C") the terminal is taken to be a modern UTF-8 one; a
// locale the C library knows answers for itself (en_US is Latin-1); one it
// does not know is judged by its name ("de_DE.ISO-8859-1@euro").
const char *locale_charset(CharsetName &name)
{
    const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char *locale = nullptr;
    for (const char *variable : names) {
        const char *v = getenv(variable);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (!locale || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0)
        return nullptr;
    if (setlocale(LC_CTYPE, "")) {
        const char *codeset = nl_langinfo(CODESET);
        bool utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
        snprintf(name, sizeof name, "%s", codeset);
        setlocale(LC_CTYPE, "C");
        return utf8 ? nullptr : name;
    }
    const char *dot = strchr(locale, '.');
    if (!dot || strncasecmp(dot + 1, "utf-8", 5) == 0 || strncasecmp(dot + 1, "utf8", 4) == 0)
        return nullptr;
    snprintf(name, sizeof name, "%.*s", int(strcspn(dot + 1, "@")), dot + 1);
    return name;
}

size_t utf8_encode(uint16_t u, char *out)
{
    if (u < 0x80) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (u >> 12));
    out[1] = char(0x80 | ((u >> 6) & 0x3F));
    out[2] = char(0x80 | (u & 0x3F));
    return 3;
}

// One character in the character set of `to`; 0 when it has none for it.
size_t convert(iconv_t to, uint16_t u, char (&out)[8])
{
    if (to == iconv_t(-1))
        return 0;
    char utf8[3];
    char *in = utf8, *put = out;
    size_t in_left = utf8_encode(u, utf8), out_left = sizeof out;
    iconv(to, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to, &in, &in_left, &put, &out_left) == size_t(-1) ||
        iconv(to, nullptr, nullptr, &put, &out_left) == size_t(-1))
        return 0;
    return sizeof out - out_left;
}

} // namespace

void TerminalCharset::open()
{
    CharsetName name;
    const char *charset = locale_charset(name);
    iconv_t to = charset ? iconv_open(charset, "UTF-8") : iconv_t(-1);
    for (int ch = 0; ch < 256; ++ch) {
        Glyph &g = glyphs_[ch];
        uint16_t u = cp437_to_unicode(uint8_t(ch));
        if (!charset || u < 0x80) {
            g.length = uint8_t(utf8_encode(u, g.bytes));
        } else if ((g.length = uint8_t(convert(to, u, g.bytes))) == 0) {
            g.bytes[0] = u == micro_sign ? 'u' : '?';
            g.length = 1;
        }
    }
    if (to != iconv_t(-1))
        iconv_close(to);
}

} // namespace plat
