// The console's character set, code page 437.
#pragma once

#include <stdint.h>

namespace plat {

// The Unicode code point of a code page 437 byte: 0x00-0x1F and 0x7F as
// their glyphs, 0x80-0xFF as the characters of the page (0xE6 is the
// micro sign).
uint16_t cp437_to_unicode(uint8_t ch);

} // namespace plat
