/*
 * Turns the option strings that shape the output into an OutputFormat and a FormatOptions, raising
 * UsageError for a value it cannot use. The format has to be known first, since FormatOptionsOf
 * needs it to refuse options that belong to another one. After those refusals the remaining
 * strings become line ranges, a number and enum values. Without --background, the COLORFGBG
 * environment variable may supply the background.
 */
#include "cli/format_options.h"

#include <cstdlib>
#include <string_view>

namespace corvane {

OutputFormat ParseFormatOption(const std::optional<std::string>& format) {
  if (!format) return OutputFormat::Html;
  if (const std::optional<OutputFormat> f = ParseFormat(*format)) return *f;
  throw UsageError{"--format takes html, html5, ansi, rtf, latex or svg, not \"" + *format + "\"",
                   {}};
}

namespace {

void RequireFormat(bool given, std::string_view option, OutputFormat needed, OutputFormat format) {
  if (given && format != needed)
    throw UsageError{
        std::string(option) + " is an option of --format " + std::string(FormatName(needed)), {}};
}

// An option of html5 that latex and svg take too.
void RequireHtml5LatexOrSvg(bool given, std::string_view option, OutputFormat format) {
  if (given && format != OutputFormat::Html5 && format != OutputFormat::Latex &&
      format != OutputFormat::Svg)
    throw UsageError{std::string(option) + " is an option of --format html5, latex and svg", {}};
}

}  // namespace

std::optional<FormatOptions::Background> BackgroundOfColorFgBg(const char* value) {
  if (!value) return std::nullopt;
  const std::string_view v = value;
  // "15;0" leaves "0", which is dark; "0;15" leaves "15", which is light. Without a semicolon the
  // whole value is read.
  const std::string_view last =
      v.substr(v.rfind(';') == std::string_view::npos ? 0 : v.rfind(';') + 1);
  // Two digits at most keep n below 100, and a word such as "default" gives nothing instead of an
  // error.
  if (last.empty() || last.size() > 2) return std::nullopt;
  int n = 0;
  for (const char c : last) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // The dark ones of the 16 terminal colours: black and the dim colours
  // (0-6) and dark grey (8); white, light grey and the bright ones are light.
  return n <= 6 || n == 8 ? FormatOptions::Background::Dark : FormatOptions::Background::Light;
}

FormatOptions FormatOptionsOf(const ScanOptions& o, OutputFormat format) {
  using F = OutputFormat;
  // The refusals come before any value is parsed, so --tab-width=x with html reports the wrong
  // format, not the bad number.
  RequireFormat(o.inlineStyles, "--inline-styles", F::Html5, format);
  RequireHtml5LatexOrSvg(o.tabWidth.has_value(), "--tab-width", format);
  RequireFormat(o.colors.has_value(), "--colors", F::Ansi, format);
  RequireFormat(o.background.has_value(), "--background", F::Ansi, format);
  FormatOptions options;
  options.inlineStyles = o.inlineStyles;
  options.lineNumbers = o.lineNumbers;
  // An option that was not given yields an empty list; for lines, MeasureInput takes that as every
  // line.
  const auto ranges = [](const std::optional<std::string>& value, std::string_view option) {
    if (!value) return std::vector<LineRange>{};
    std::string problem;
    if (auto parsed = ParseLineRanges(*value, &problem)) return *parsed;
    throw UsageError{std::string(option) +
                         " takes line ranges such as 10:20, 30:, :5 or 7, comma-separated, not \"" +
                         *value + "\" (" + problem + ")",
                     {}};
  };
  options.lines = ranges(o.lines, "--lines");
  options.highlightLines = ranges(o.highlightLines, "--highlight-lines");
  if (o.tabWidth) {
    int n = 0;
    for (const char c : *o.tabWidth) {
      // The test on n stops a long number before the int can overflow: "6400" stops at n = 640,
      // while "640" runs to its end and fails the range check below. Zero marks a bad string, and
      // an empty one leaves n at 0 too.
      if (c < '0' || c > '9' || n > 64) {
        n = 0;
        break;
      }
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 64)
      throw UsageError{"--tab-width takes a number from 1 to 64, not \"" + *o.tabWidth + "\"", {}};
    options.tabWidth = n;
  }
  if (o.colors) {
    if (*o.colors == "24bit" || *o.colors == "truecolor")
      options.palette = FormatOptions::Palette::TrueColor;
    else if (*o.colors == "256")
      options.palette = FormatOptions::Palette::Colors256;
    else if (*o.colors == "16")
      options.palette = FormatOptions::Palette::Colors16;
    else
      throw UsageError{"--colors takes 24bit, 256 or 16, not \"" + *o.colors + "\"", {}};
  }
  if (o.background) {
    if (*o.background == "dark")
      options.background = FormatOptions::Background::Dark;
    else if (*o.background == "light")
      options.background = FormatOptions::Background::Light;
    else
      throw UsageError{"--background takes dark or light, not \"" + *o.background + "\"", {}};
  } else if (const auto named = BackgroundOfColorFgBg(std::getenv("COLORFGBG"))) {
    // Reached only without --background, so the option wins over the environment. A variable that
    // names no background leaves the default of FormatOptions in place.
    options.background = *named;
  }
  return options;
}

}  // namespace corvane
