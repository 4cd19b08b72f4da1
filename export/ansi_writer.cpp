#include "export/ansi_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "export/exporter_output.h"
#include "export/html_writer.h"

namespace corvane {

namespace {

using Background = FormatOptions::Background;
using Palette = FormatOptions::Palette;

struct Rgb {
  int r, g, b;
};

constexpr Rgb Split(TColor c) {
  const auto u = static_cast<std::uint32_t>(c);
  return {static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
          static_cast<int>((u >> 16) & 0xFF)};
}

constexpr TColor Join(Rgb c) {
  return static_cast<TColor>(static_cast<std::uint32_t>(c.r) |
                             static_cast<std::uint32_t>(c.g) << 8 |
                             static_cast<std::uint32_t>(c.b) << 16);
}

// Each 8-bit channel value in linear light.
const std::array<double, 256>& LinearChannel() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double c = static_cast<double>(i) / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

double Luminance(Rgb c) {
  const auto& lin = LinearChannel();
  return 0.2126 * lin[static_cast<std::size_t>(c.r)] + 0.7152 * lin[static_cast<std::size_t>(c.g)] +
         0.0722 * lin[static_cast<std::size_t>(c.b)];
}

double Contrast(double la, double lb) {
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double BackgroundLuminance(Background background) {
  return background == Background::Dark ? 0.0 : 1.0;
}

bool Readable(Rgb c, double against, double minContrast) {
  return Contrast(Luminance(c), against) >= minContrast;
}

// A colour in the Oklab space, where distances follow what people see;
// the text colours are matched to palette entries in it.
struct Lab {
  double l, a, b;
};

Lab ToLab(Rgb c) {
  const auto& lin = LinearChannel();
  const double r = lin[static_cast<std::size_t>(c.r)], g = lin[static_cast<std::size_t>(c.g)],
               b = lin[static_cast<std::size_t>(c.b)];
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// How far a palette entry is from the colour wanted: the Oklab distance
// with lightness at half (the contrast has already set the lightness), and
// more for turning a colour grey or a grey colourful, and for a hue apart,
// so that a dark green is shown green, not grey or black.
double HueDistance(const Lab& want, const Lab& entry) {
  const double dl = (want.l - entry.l) * 0.5, da = want.a - entry.a, db = want.b - entry.b;
  const double cw = std::hypot(want.a, want.b), ce = std::hypot(entry.a, entry.b);
  // How colourful each looks: 0 for grey, 1 from a mild colour on.
  const double sw = std::min(1.0, cw / 0.05), se = std::min(1.0, ce / 0.05);
  const double cosine = cw > 0 && ce > 0 ? (want.a * entry.a + want.b * entry.b) / (cw * ce) : 1;
  return dl * dl + da * da + db * db + 0.2 * (sw - se) * (sw - se) + 0.1 * sw * se * (1 - cosine);
}

struct Hsl {
  double h, s, l;  // degrees, 0..1, 0..1
};

Hsl ToHsl(Rgb c) {
  const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  const double l = (hi + lo) / 2, d = hi - lo;
  if (d == 0) return {0, 0, l};
  const double s = std::min(1.0, d / (1 - std::fabs(2 * l - 1)));
  double h;
  if (hi == r)
    h = std::fmod((g - b) / d + 6, 6.0);
  else if (hi == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  return {h * 60, s, l};
}

Rgb FromHsl(Hsl c) {
  const double chroma = (1 - std::fabs(2 * c.l - 1)) * c.s;
  const double sector = c.h / 60;
  const double x = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(sector) % 6) {
    case 0:
      r = chroma, g = x;
      break;
    case 1:
      r = x, g = chroma;
      break;
    case 2:
      g = chroma, b = x;
      break;
    case 3:
      g = x, b = chroma;
      break;
    case 4:
      r = x, b = chroma;
      break;
    default:
      r = chroma, b = x;
      break;
  }
  const double m = c.l - chroma / 2;
  const auto channel = [m](double v) {
    return static_cast<int>(std::clamp(std::lround((v + m) * 255), 0L, 255L));
  };
  return {channel(r), channel(g), channel(b)};
}

// The palettes' colours, with their luminance.
struct PaletteColor {
  Rgb rgb;
  double luminance;
  Lab lab;
};

const std::array<PaletteColor, 240>& Palette256() {
  static const std::array<PaletteColor, 240> table = [] {
    constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
    std::array<PaletteColor, 240> t{};
    for (int i = 0; i < 216; ++i) {
      const Rgb c{kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
      t[static_cast<std::size_t>(i)] = {c, Luminance(c), ToLab(c)};
    }
    for (int i = 0; i < 24; ++i) {
      const Rgb c{8 + 10 * i, 8 + 10 * i, 8 + 10 * i};
      t[static_cast<std::size_t>(216 + i)] = {c, Luminance(c), ToLab(c)};
    }
    return t;
  }();
  return table;
}

const std::array<PaletteColor, 16>& Palette16() {
  static const std::array<PaletteColor, 16> table = [] {
    constexpr Rgb kColors[] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                               {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                               {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                               {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::array<PaletteColor, 16> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = {kColors[i], Luminance(kColors[i]), ToLab(kColors[i])};
    return t;
  }();
  return table;
}

template <std::size_t N>
int Nearest(const std::array<PaletteColor, N>& palette, TColor rgb, double readableAgainst,
            double minContrast) {
  const Rgb c = Split(rgb);
  int best = -1;
  long bestDistance = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const PaletteColor& p = palette[i];
    if (readableAgainst >= 0 && Contrast(p.luminance, readableAgainst) < minContrast) continue;
    const long dr = p.rgb.r - c.r, dg = p.rgb.g - c.g, db = p.rgb.b - c.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  // Past 4.58:1 a background may have no entry with the contrast: the one
  // with the most.
  if (best < 0) {
    for (std::size_t i = 0; i < N; ++i)
      if (best < 0 ||
          Contrast(palette[i].luminance, readableAgainst) >
              Contrast(palette[static_cast<std::size_t>(best)].luminance, readableAgainst))
        best = static_cast<int>(i);
  }
  return best;
}

// What one more use of a palette entry costs when colours must share: about
// the hue distance of two neighbouring hues, so that colours spread over the
// entries but never far from their hue.
constexpr double kShareCost = 0.03;

// The palette's entries as one list, whichever palette.
struct PaletteView {
  const PaletteColor* colors;
  std::size_t size;
  int firstIndex;  // of the first entry in SGR codes
};

PaletteView ViewOf(Palette palette) {
  if (palette == Palette::Colors256) return {Palette256().data(), Palette256().size(), 16};
  return {Palette16().data(), Palette16().size(), 0};
}

// The entry (its SGR index) nearest the colour's hue among those with the
// contrast against the background, else the one with the most contrast.
int NearestHue(const PaletteView& view, Rgb want, double against, double minContrast) {
  const Lab lab = ToLab(want);
  std::size_t best = view.size, most = 0;
  double bestDistance = 0;
  for (std::size_t i = 0; i < view.size; ++i) {
    const PaletteColor& p = view.colors[i];
    const double contrast = Contrast(p.luminance, against);
    if (contrast > Contrast(view.colors[most].luminance, against)) most = i;
    if (contrast < minContrast) continue;
    const double distance = HueDistance(lab, p.lab);
    if (best == view.size || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return view.firstIndex + static_cast<int>(best == view.size ? most : best);
}

// The assignment of rows to columns (rows <= columns) of least total cost
// (cost row-major), as the column of each row: the Hungarian method with
// potentials. A few dozen rows at most, once per export.
std::vector<int> LeastCostAssignment(const std::vector<double>& cost, int rows, int columns) {
  const double inf = std::numeric_limits<double>::infinity();
  const auto n = static_cast<std::size_t>(columns) + 1;
  std::vector<double> u(static_cast<std::size_t>(rows) + 1), v(n), least(n);
  std::vector<int> rowOf(n), way(n);
  std::vector<char> used(n);
  for (int i = 1; i <= rows; ++i) {
    rowOf[0] = i;
    std::size_t j0 = 0;
    std::fill(least.begin(), least.end(), inf);
    std::fill(used.begin(), used.end(), 0);
    do {
      used[j0] = 1;
      const auto i0 = static_cast<std::size_t>(rowOf[j0]);
      double delta = inf;
      std::size_t j1 = 0;
      for (std::size_t j = 1; j < n; ++j) {
        if (used[j]) continue;
        const double reduced =
            cost[(i0 - 1) * static_cast<std::size_t>(columns) + j - 1] - u[i0] - v[j];
        if (reduced < least[j]) {
          least[j] = reduced;
          way[j] = static_cast<int>(j0);
        }
        if (least[j] < delta) {
          delta = least[j];
          j1 = j;
        }
      }
      for (std::size_t j = 0; j < n; ++j) {
        if (used[j]) {
          u[static_cast<std::size_t>(rowOf[j])] += delta;
          v[j] -= delta;
        } else {
          least[j] -= delta;
        }
      }
      j0 = j1;
    } while (rowOf[j0] != 0);
    do {
      const auto j1 = static_cast<std::size_t>(way[j0]);
      rowOf[j0] = rowOf[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<int> columnOf(static_cast<std::size_t>(rows));
  for (std::size_t j = 1; j < n; ++j)
    if (rowOf[j] != 0) columnOf[static_cast<std::size_t>(rowOf[j] - 1)] = static_cast<int>(j - 1);
  return columnOf;
}

// Text of a control byte as the terminal shows it: caret notation (with
// "M-" before it for 0x80 to 0x9F) in reverse video, so that it cannot be
// taken for the same characters in the source. Shift-JIS lead bytes from
// 0xE0 without their character show as "M-" and the byte less 0x80.
const std::array<std::string, 256>& EscapeTexts() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    const auto caret = [](int c) {
      return std::string{'^', c == 0x7F ? '?' : static_cast<char>(c + 0x40)};
    };
    for (int c = 0; c < 0x20; ++c)
      if (c != '\t') t[static_cast<std::size_t>(c)] = "\x1b[7m" + caret(c) + "\x1b[27m";
    t[0x7F] = "\x1b[7m" + caret(0x7F) + "\x1b[27m";
    for (int c = 0x80; c < 0xA0; ++c)
      t[static_cast<std::size_t>(c)] = "\x1b[7mM-" + caret(c - 0x80) + "\x1b[27m";
    for (int c = 0xE0; c <= 0xFC; ++c)
      t[static_cast<std::size_t>(c)] =
          std::string("\x1b[7mM-") + static_cast<char>(c - 0x80) + "\x1b[27m";
    return t;
  }();
  return table;
}

}  // namespace

double RelativeLuminance(TColor rgb) {
  return Luminance(Split(rgb));
}

double ContrastRatio(TColor a, TColor b) {
  return Contrast(RelativeLuminance(a), RelativeLuminance(b));
}

TColor ReadableAgainst(TColor rgb, double backgroundLuminance, double minContrast) {
  const Rgb c = Split(rgb);
  if (Readable(c, backgroundLuminance, minContrast)) return rgb;
  // Lightness moves every channel the same way, so the contrast grows
  // steadily towards white (or black): halve the step to the least move.
  // One of the two ends always has the contrast (at least 4.58:1).
  const bool lift = Contrast(1.0, backgroundLuminance) >= Contrast(0.0, backgroundLuminance);
  const Hsl hsl = ToHsl(c);
  double fails = hsl.l, passes = lift ? 1.0 : 0.0;
  for (int i = 0; i < 30; ++i) {
    const double mid = (fails + passes) / 2;
    (Readable(FromHsl({hsl.h, hsl.s, mid}), backgroundLuminance, minContrast) ? passes : fails) =
        mid;
  }
  return Join(FromHsl({hsl.h, hsl.s, passes}));
}

TColor ReadableOn(TColor rgb, Background background, double minContrast) {
  return ReadableAgainst(rgb, BackgroundLuminance(background), minContrast);
}

int Nearest256(TColor rgb, double readableAgainst, double minContrast) {
  return 16 + Nearest(Palette256(), rgb, readableAgainst, minContrast);
}

int Nearest16(TColor rgb, double readableAgainst, double minContrast) {
  return Nearest(Palette16(), rgb, readableAgainst, minContrast);
}

TAnsiWriter::TAnsiWriter(const FormatOptions& options) : options_(options) {
  SetLineOptions(LineOptionsOf(options));
  // Every byte from 0x80 that starts no character comes to EncodeDoubleByte,
  // and a character a scanner cuts between two tokens stays whole, so no
  // markup ever comes between a lead byte and its trail byte.
  TrackAttributesItself();
  ReencodeCharacters();
  TAnsiWriter::TextEncodingChanged();
}

// The escapes of control bytes for the text encoding.
void TAnsiWriter::TextEncodingChanged() {
  const auto& texts = EscapeTexts();
  for (int c = 0; c < 0x20; ++c) SetReplacement(static_cast<unsigned char>(c), texts[c]);
  SetReplacement(0x7F, texts[0x7F]);
  SetReplacement(0x80, texts[0x80]);
  // Bytes 0x80 to 0x9F never start a UTF-8 character, so where a character
  // would start they stand alone. In Shift-JIS, 0x81 to 0x9F are lead bytes
  // (and a terminal reading Shift-JIS takes them as such): they are left to
  // the engine, which keeps a lead byte with its trail byte.
  for (int c = 0x81; c < 0xA0; ++c)
    SetReplacement(static_cast<unsigned char>(c), TextEncoding() == Encoding::Utf8
                                                      ? std::string_view(texts[c])
                                                      : std::string_view());
}

void TAnsiWriter::EncodeDoubleByte(std::string_view character, std::string& out) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (TextEncoding() == Encoding::Utf8) {
    // U+0080 to U+009F, the C1 controls in UTF-8.
    if (character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0) {
      out.append(EscapeTexts()[static_cast<unsigned char>(character[1])]);
      return;
    }
  } else if (character.size() == 1 && IsShiftJisLead(first)) {
    // A lead byte without its trail byte: 0x81 to 0x9F would reach a
    // terminal as C1 controls, and any would take the next byte with it.
    out.append(EscapeTexts()[first]);
    return;
  }
  out.append(character);
}

bool TAnsiWriter::IsDefaultForeground(TColor c) const {
  return c == clNone || c == clWindowText || c == Font().Color ||
         ResolveColor(c) == ResolveColor(Font().Color);
}

TColor TAnsiWriter::ShownBackground(TColor rgb) const {
  switch (options_.palette) {
    case Palette::TrueColor:
      break;
    case Palette::Colors256:
      return Join(Palette256()[static_cast<std::size_t>(Nearest256(rgb) - 16)].rgb);
    case Palette::Colors16:
      return Join(Palette16()[static_cast<std::size_t>(Nearest16(rgb))].rgb);
  }
  return rgb;
}

std::string TAnsiWriter::Header() {
  // The attributes may have changed since the last export.
  if (options_.ansiDistinctColors) {
    assignedValid_ = false;
    foregroundCodes_ = {};
    for (CachedShow& c : shows_) c.valid = false;
  }
  return {};
}

TColor TAnsiWriter::OwnBackground(const TTokenAttributes* attribute) const {
  if (attribute && UseBackground() && attribute->Background() != clNone) {
    const TColor b = ResolveColor(attribute->Background());
    if (b != ResolveColor(Color())) return b;
  }
  return kNone;
}

void TAnsiWriter::AssignColors() {
  assigned_.clear();
  assignedFor_ = Highlighter();
  assignedValid_ = true;
  // What was cached came from another choice.
  foregroundCodes_ = {};
  for (CachedShow& c : shows_) c.valid = false;
  if (Highlighter() == nullptr) return;
  std::vector<TColor> colors;
  for (int i = 0; i < Highlighter()->AttributeCount(); ++i) {
    const TTokenAttributes* a = Highlighter()->AttributeAt(i);
    // Text on a background of its own is told apart by the background.
    if (IsDefaultForeground(a->Foreground()) || OwnBackground(a) != kNone) continue;
    colors.push_back(ResolveColor(a->Foreground()));
  }
  std::sort(colors.begin(), colors.end());
  colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
  if (colors.empty()) return;
  const double against = BackgroundLuminance(options_.background);
  const double minContrast = options_.ansiMinContrast;
  if (options_.palette == Palette::TrueColor) {
    // Two colours that differ in lightness alone can meet where the
    // contrast is just reached: the later one goes further from the
    // background.
    for (TColor c : colors) {
      TColor shown = ReadableAgainst(c, against, minContrast);
      Hsl hsl = ToHsl(Split(shown));
      const double step = Contrast(1.0, against) >= Contrast(0.0, against) ? 0.03 : -0.03;
      for (int tries = 0;
           tries < 32 && std::any_of(assigned_.begin(), assigned_.end(),
                                     [shown](const Assigned& a) { return a.shown == shown; });
           ++tries) {
        hsl.l = std::clamp(hsl.l + step, 0.0, 1.0);
        shown = Join(FromHsl(hsl));
      }
      assigned_.push_back({c, shown});
    }
    return;
  }
  // The entries to choose from: those with the contrast, each colour on an
  // entry of its own. Where they are too few to keep the colours apart,
  // also those down to the classic contrast, as few as will do. Where even
  // those are too few, colours share the entries nearest their hue, spread
  // over them as far as the hues allow. The entry that shows like the
  // terminal's own text (black on light, white on dark) is left to the text.
  const PaletteView view = ViewOf(options_.palette);
  std::size_t own = 0;
  for (std::size_t i = 1; i < view.size; ++i)
    if (Contrast(view.colors[i].luminance, against) > Contrast(view.colors[own].luminance, against))
      own = i;
  struct Candidate {
    std::size_t entry;
    double penalty;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < view.size; ++i) {
    const double contrast = Contrast(view.colors[i].luminance, against);
    if (i == own) continue;
    if (contrast >= minContrast)
      candidates.push_back({i, 0});
    else if (contrast >= kAnsiMinContrast)
      candidates.push_back({i, 10});
  }
  if (candidates.empty()) return;
  const std::size_t rows = colors.size();
  const bool share = rows > candidates.size();
  // Each further use of an entry costs as much as a small step of hue.
  const double reuse = share ? kShareCost : 0;
  const std::size_t uses = share ? rows : 1;
  const std::size_t columns = candidates.size() * uses;
  std::vector<Lab> wanted;
  for (TColor c : colors) wanted.push_back(ToLab(Split(ReadableAgainst(c, against, minContrast))));
  std::vector<double> cost(rows * columns);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t u = 0; u < uses; ++u)
      for (std::size_t k = 0; k < candidates.size(); ++k)
        cost[r * columns + u * candidates.size() + k] =
            HueDistance(wanted[r], view.colors[candidates[k].entry].lab) +
            (share ? 0 : candidates[k].penalty) + reuse * static_cast<double>(u);
  const std::vector<int> columnOf =
      LeastCostAssignment(cost, static_cast<int>(rows), static_cast<int>(columns));
  for (std::size_t r = 0; r < rows; ++r) {
    const auto k = static_cast<std::size_t>(columnOf[r]) % candidates.size();
    assigned_.push_back({colors[r], view.firstIndex + static_cast<int>(candidates[k].entry)});
  }
}

int TAnsiWriter::DistinctShown(TColor rgb, TColor behind) {
  if (behind == kNone) {
    if (!assignedValid_ || assignedFor_ != Highlighter()) AssignColors();
    for (const Assigned& a : assigned_)
      if (a.rgb == rgb) return a.shown;
  }
  const double against = behind == kNone ? BackgroundLuminance(options_.background)
                                         : RelativeLuminance(ShownBackground(behind));
  const TColor readable = ReadableAgainst(rgb, against, options_.ansiMinContrast);
  if (options_.palette == Palette::TrueColor) return readable;
  return NearestHue(ViewOf(options_.palette), Split(readable), against, options_.ansiMinContrast);
}

std::string_view TAnsiWriter::ColorCode(TColor rgb, bool background, TColor behind) {
  if (background) behind = kNone;
  // A new highlighter since the choice: choose again (and drop the codes).
  if (options_.ansiDistinctColors && !background && assignedValid_ && assignedFor_ != Highlighter())
    AssignColors();
  auto& cache = background ? backgroundCodes_ : foregroundCodes_;
  const auto key = static_cast<std::uint32_t>(rgb) ^ static_cast<std::uint32_t>(behind) * 31u;
  CachedCode& entry = cache[(key * 0x9E3779B1u) >> 27];
  if (entry.rgb == rgb && entry.behind == behind) return {entry.code, entry.size};
  char* const begin = entry.code;
  char* const end = entry.code + sizeof entry.code;
  char* o = begin;
  const auto put = [&o](std::string_view s) {
    std::memcpy(o, s.data(), s.size());
    o += s.size();
  };
  const auto number = [&o, end](int n) { o = std::to_chars(o, end, n).ptr; };
  // Text keeps the contrast against what is behind it: the terminal's
  // background, or the token's own as the palette shows it.
  const double against = background        ? -1.0
                         : behind == kNone ? BackgroundLuminance(options_.background)
                                           : RelativeLuminance(ShownBackground(behind));
  const bool distinct = options_.ansiDistinctColors && !background;
  const int chosen = distinct ? DistinctShown(rgb, behind) : -1;
  const TColor shown = background ? rgb
                       : distinct ? chosen
                                  : ReadableAgainst(rgb, against, options_.ansiMinContrast);
  switch (options_.palette) {
    case Palette::TrueColor: {
      const Rgb c = Split(shown);
      put(background ? "48;2;" : "38;2;");
      number(c.r);
      put(";");
      number(c.g);
      put(";");
      number(c.b);
      break;
    }
    case Palette::Colors256:
      put(background ? "48;5;" : "38;5;");
      number(distinct ? chosen : Nearest256(shown, against, options_.ansiMinContrast));
      break;
    case Palette::Colors16: {
      const int n = distinct ? chosen : Nearest16(shown, against, options_.ansiMinContrast);
      number((n < 8 ? 30 : 82) + n + (background ? 10 : 0));
      break;
    }
  }
  entry.rgb = rgb;
  entry.behind = behind;
  entry.size = static_cast<unsigned char>(o - begin);
  return {entry.code, entry.size};
}

void TAnsiWriter::TrackAttribute(bool isSpace, const TTokenAttributes* attribute) {
  if (Settled(attribute)) return;
  Look to;
  to.background = OwnBackground(attribute);
  if (to.background == kNone) to.background = lineBackground_;
  if (isSpace) {
    // Blanks keep the text colour and style; only a background shows.
    to.foreground = shown_.foreground;
    to.style = shown_.style;
  } else if (attribute) {
    if (!IsDefaultForeground(attribute->Foreground()))
      to.foreground = ResolveColor(attribute->Foreground());
    to.style = attribute->Style() & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
  }
  // On a background of its own the text takes the document's colour, the
  // one the colour scheme puts on it, rather than the terminal's.
  if (to.background != kNone && to.foreground == kNone) to.foreground = ResolveColor(Font().Color);
  if (isSpace) {
    if (to == shown_) return;
    Unsettle();
  } else if (attribute) {
    Settle(attribute);
    if (to == shown_) return;
  } else {
    Unsettle();
    if (to == shown_) return;
  }
  Show(to);
}

void TAnsiWriter::Show(const Look& to) {
  // A new highlighter since the choice: choose again (and drop the escapes).
  if (options_.ansiDistinctColors && assignedValid_ && assignedFor_ != Highlighter())
    AssignColors();
  const auto u = [](TColor c) { return static_cast<std::uint32_t>(c); };
  const std::uint32_t hash =
      (u(shown_.foreground) * 0x9E3779B1u) ^ (u(shown_.background) * 0x85EBCA77u) ^
      (u(to.foreground) * 0xC2B2AE3Du) ^ (u(to.background) * 0x27D4EB2Fu) ^
      ((static_cast<std::uint32_t>(shown_.style) << 4 | to.style) * 0x165667B1u);
  CachedShow& cached = shows_[hash >> 27];
  if (cached.valid && cached.from == shown_ && cached.to == to) {
    Out().Append(std::string_view(cached.sgr, cached.size));
    shown_ = to;
    return;
  }
  // Switching something off starts from the terminal's defaults: "0" is
  // understood everywhere, where the single switches are not.
  const bool reset = (shown_.foreground != kNone && to.foreground == kNone) ||
                     (shown_.background != kNone && to.background == kNone) ||
                     (shown_.style & ~to.style) != 0;
  const Look from = reset ? Look{} : shown_;
  char sgr[80];
  std::size_t n = 0;
  const auto put = [&sgr, &n](std::string_view s) {
    if (n > 2) sgr[n++] = ';';
    std::memcpy(sgr + n, s.data(), s.size());
    n += s.size();
  };
  sgr[n++] = '\x1b';
  sgr[n++] = '[';
  if (reset) put("0");
  static constexpr std::string_view kStyleCodes[] = {"1", "3", "4", "9"};
  for (int bit = 0; bit < 4; ++bit)
    if ((to.style & ~from.style) & (1 << bit)) put(kStyleCodes[bit]);
  // The text colour depends on the background behind it.
  if (to.foreground != from.foreground ||
      (to.foreground != kNone && to.background != from.background))
    put(ColorCode(to.foreground, false, to.background));
  if (to.background != from.background) put(ColorCode(to.background, true));
  sgr[n++] = 'm';
  Out().Append(std::string_view(sgr, n));
  cached.from = shown_;
  cached.to = to;
  cached.size = static_cast<unsigned char>(n);
  std::memcpy(cached.sgr, sgr, n);
  cached.valid = true;
  shown_ = to;
}

void TAnsiWriter::CloseLastAttribute() {
  if (!(shown_ == Look{})) Out().Append("\x1b[0m");
  shown_ = Look{};
  Unsettle();
}

void TAnsiWriter::StartLine() {
  if (NumbersLines()) {
    // A dim gutter of one tab stop: the code's tabs stay where they were.
    char number[32];
    char* end = std::to_chars(number, number + sizeof number, LineNumber()).ptr;
    const auto digits = static_cast<std::size_t>(end - number);
    Out().Append("\x1b[2m");
    if (digits < 7) Out().Append(std::string_view("       ", 7 - digits));
    Out().Append(std::string_view(number, digits));
    Out().Append("\x1b[0m ");
  }
  lineBackground_ = LineHighlighted() ? ResolveColor(HighlightColor()) : kNone;
  if (lineBackground_ != kNone) {
    // The line's blanks show it too, from the first column.
    Show(LineLook());
    Unsettle();
  }
}

TAnsiWriter::Look TAnsiWriter::LineLook() const {
  return {ResolveColor(Font().Color), lineBackground_, 0};
}

void TAnsiWriter::WriteLineBreak() {
  if (lineBackground_ != kNone) {
    // Erasing to the end of the line fills it with the background shown.
    if (!(shown_ == LineLook())) Show(LineLook());
    Out().Append("\x1b[K");
    lineBackground_ = kNone;
  }
  // Every line ends in the terminal's defaults: nothing runs on into the
  // next line, or past the end of the output.
  CloseLastAttribute();
  Out().Append("\n");
}

}  // namespace corvane
