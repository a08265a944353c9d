// The colours of the program's own three inks (dark green, light green and
// light red; the others are the terminal's own), chosen for the terminal's
// background so that each has a contrast ratio (WCAG's) of at least
// min_contrast against it: green and red of a brightness that the
// background needs, light green lighter than dark green where the
// background leaves room for both.  A background that the terminal did not
// say gets inks of middle brightness, at least unknown_min_contrast
// against black and against white alike.  24-bit colour where the terminal
// takes it, else the nearest qualifying entries of the 256-colour palette
// (16 to 255: the colour cube and the grey ramp, which themes leave as
// they are).
#pragma once

#include <stdint.h>

namespace plat {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

// One ink: its colour, and the palette entry that shows it (-1: 24-bit).
struct Ink {
    Rgb rgb;
    int index = -1;
};

struct Palette {
    Ink dark_green, light_green, light_red;
};

constexpr double min_contrast = 4.5;
constexpr double unknown_min_contrast = 4.4;

// WCAG's relative luminance, and the contrast ratio of two colours.
double luminance(Rgb c);
double contrast_ratio(Rgb a, Rgb b);
// Entries 16 to 255 of the xterm 256-colour palette.
Rgb palette_colour(int index);

// The inks for `background` (nullptr: not known), in 24-bit colour when
// `direct` is true.
Palette choose_palette(const Rgb *background, bool direct);

} // namespace plat
