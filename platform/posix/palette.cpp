#include "platform/posix/palette.h"

#include <math.h>

namespace plat {

namespace {

constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
// The contrast the second ink of a pair aims at (WCAG's enhanced level),
// so that the two greens differ.
constexpr double far_contrast = 7.0;
// An ink may be this far from the hue of its ramp, in degrees, to stand
// for it from the 256-colour palette.
constexpr double hue_window = 20.0;
constexpr int first_cube_entry = 16, first_grey_entry = 232, palette_size = 256;
constexpr int cube_levels[6] = {0, 95, 135, 175, 215, 255};

// A channel's value in linear light.  The choice of the inks weighs a few
// thousand colours, so the 256 values are worked out once, at the first.
double linear(uint8_t v)
{
    static double table[256];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            table[i] = c <= 0.03928 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
        }
        made = true;
    }
    return table[v];
}

// A ramp from black through the pure colour to white: step 0 to 255 raises
// the ramp's own channel, 256 to 510 the two others.  Brightness grows with
// the step.
enum Hue { green, red };
constexpr int ramp_end = 510;

Rgb ramp(Hue hue, int step)
{
    const uint8_t own = uint8_t(step < 255 ? step : 255), others = uint8_t(step > 255 ? step - 255 : 0);
    return hue == green ? Rgb{others, own, others} : Rgb{own, others, others};
}

double hue_of(Rgb c, bool *grey)
{
    const int hi = c.r > c.g ? (c.r > c.b ? c.r : c.b) : (c.g > c.b ? c.g : c.b);
    const int lo = c.r < c.g ? (c.r < c.b ? c.r : c.b) : (c.g < c.b ? c.g : c.b);
    *grey = hi == lo;
    if (*grey)
        return 0;
    const double d = hi - lo;
    double h = hi == c.r ? (c.g - c.b) / d : hi == c.g ? 2 + (c.b - c.r) / d : 4 + (c.r - c.g) / d;
    return h < 0 ? h * 60 + 360 : h * 60;
}

bool near_hue(Rgb c, Hue hue)
{
    bool grey;
    double h = hue_of(c, &grey), want = hue == green ? 120 : 0;
    double off = fabs(h - want);
    return !grey && (off < 180 ? off : 360 - off) <= hue_window;
}

// What an ink must be: against a known background, at least min_contrast
// on the side the inks take (lighter or darker than the background), and,
// for the second ink of a pair, further from the background than `beyond`;
// against an unknown one, unknown_min_contrast against black and white.
struct Need {
    const Rgb *background;
    bool lighter;       // the inks are lighter than the background
    double beyond = -1; // a luminance to pass on the side of the inks; -1: none
    bool meets(Rgb c) const
    {
        const double l = luminance(c);
        if (!background)
            return contrast_ratio(c, black) >= unknown_min_contrast && contrast_ratio(c, white) >= unknown_min_contrast;
        const double lb = luminance(*background);
        return (lighter ? l > lb : l < lb) && contrast_ratio(c, *background) >= min_contrast &&
               (beyond < 0 || (lighter ? l > beyond : l < beyond));
    }
};

// The 24-bit ink of a ramp: the step that meets the need and whose
// contrast is the least that reaches `aim` (or, short of it, the most);
// for an unknown background the darkest or lightest step that meets it.
// False when no step meets the need.
bool ideal_ink(Hue hue, const Need &need, double aim, bool lightest, Rgb *ideal)
{
    int best = -1;
    double best_score = 0;
    for (int step = 0; step <= ramp_end; ++step) {
        const Rgb c = ramp(hue, step);
        if (!need.meets(c))
            continue;
        double score;
        if (!need.background) {
            score = lightest ? step : -step;
        } else {
            const double k = contrast_ratio(c, *need.background);
            score = k >= aim ? 1000 - k : k; // above the aim the least contrast wins
        }
        if (best < 0 || score > best_score) {
            best = step;
            best_score = score;
        }
    }
    if (best >= 0)
        *ideal = ramp(hue, best);
    return best >= 0;
}

int distance2(Rgb a, Rgb b)
{
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The palette entry nearest to `ideal` that meets the need, of the ramp's
// hue where one does (a second ink only of that hue: a grey is no second
// green); -1 when none meets it.
int nearest_entry(Rgb ideal, Hue hue, const Need &need)
{
    int best = -1;
    const int passes = need.beyond < 0 ? 2 : 1;
    for (int pass = 0; pass < passes && best < 0; ++pass)
        for (int i = first_cube_entry; i < palette_size; ++i) {
            const Rgb c = palette_colour(i);
            if ((pass == 0 && !near_hue(c, hue)) || !need.meets(c))
                continue;
            if (best < 0 || distance2(c, ideal) < distance2(palette_colour(best), ideal))
                best = i;
        }
    return best;
}

// The ink of a ramp for the need, aiming at `aim`; false when neither the
// ramp nor the palette has one.  Black or white meets any one contrast
// need, so only a second ink can be missing.
bool ink(Hue hue, const Need &need, double aim, bool lightest, bool direct, Ink *out)
{
    Rgb ideal;
    if (!ideal_ink(hue, need, aim, lightest, &ideal))
        return false;
    if (direct) {
        *out = Ink{ideal, -1};
        return true;
    }
    const int i = nearest_entry(ideal, hue, need);
    if (i >= 0)
        *out = Ink{palette_colour(i), i};
    return i >= 0;
}

} // namespace

double luminance(Rgb c)
{
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast_ratio(Rgb a, Rgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

Rgb palette_colour(int index)
{
    if (index >= first_grey_entry) {
        const uint8_t v = uint8_t(8 + 10 * (index - first_grey_entry));
        return Rgb{v, v, v};
    }
    const int i = index - first_cube_entry;
    return Rgb{uint8_t(cube_levels[i / 36]), uint8_t(cube_levels[i / 6 % 6]), uint8_t(cube_levels[i % 6])};
}

Palette choose_palette(const Rgb *background, bool direct)
{
    // Light inks on a dark background, dark ones on a light background:
    // the side with the more room.  The middle is where both sides give
    // the same contrast to black and to white.
    const double middle = sqrt(0.05 * 1.05) - 0.05;
    const bool lighter = background && luminance(*background) < middle;
    const Need need{background, lighter};
    Palette p;
    if (!background) {
        ink(green, need, 0, false, direct, &p.dark_green);
        ink(green, need, 0, true, direct, &p.light_green);
        ink(red, need, 0, true, direct, &p.light_red);
        return p;
    }
    // The ink nearer the background in brightness is the one that just
    // reaches min_contrast: on a dark background the dark green, on a light
    // one the light green and the light red.  The other aims further, and
    // is the near one again where the background leaves no room.
    Ink &near_green = lighter ? p.dark_green : p.light_green;
    Ink &far_green = lighter ? p.light_green : p.dark_green;
    ink(green, need, min_contrast, false, direct, &near_green);
    Need beyond = need;
    beyond.beyond = luminance(near_green.rgb);
    if (!ink(green, beyond, far_contrast, false, direct, &far_green))
        far_green = near_green;
    ink(red, need, lighter ? far_contrast : min_contrast, false, direct, &p.light_red);
    return p;
}

} // namespace plat
