// The locale's character set, on a terminal: how each code page 437
// character is sent.
#include "platform/posix/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "platform/model/cp437.h"

namespace plat {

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

// A character set in which the text (ASCII, sent unconverted) reads as
// it is: each ASCII character its own byte.  UTF-16 and UTF-32 are not
// such sets: their characters hold NUL bytes, and a byte order mark comes
// first.
bool ascii_compatible(iconv_t to)
{
    static const uint16_t probes[] = {'A', '~', ' '};
    for (uint16_t ch : probes) {
        char out[8];
        if (convert(to, ch, out) != 1 || out[0] != char(ch))
            return false;
    }
    return true;
}

} // namespace

void TerminalCharset::open()
{
    CharsetName name;
    const char *charset = locale_charset(name);
    iconv_t to = charset ? iconv_open(charset, "UTF-8") : iconv_t(-1);
    if (to != iconv_t(-1) && !ascii_compatible(to)) {
        iconv_close(to);
        to = iconv_t(-1); // every character above 0x7F a stand-in
    }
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
