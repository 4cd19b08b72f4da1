// Theme files: the INI text the settings files use, with colours written
// #RRGGBB and styles as words.
//
//   [Theme]
//   Name=my-dark
//   Description=Light text on a dark page
//   Background=#1E1E1E
//   Text=#D4D4D4
//   Line numbers=#8A8A8A            (else Text)
//   Line numbers background=#1E1E1E (else Background)
//   Highlighted line=#2C2C2C        (else Background)
//
//   [Keyword]                       one section per token class
//   Foreground=#569CD6              #RRGGBB, or none for the page's text colour
//   Background=#000000              optional
//   Style=bold italic               bold, italic, underline, strikeout, or none
//
//   [CPP:Reserved word]             one attribute of one scanner instance
//   Foreground=#FF0000
//
// A classic theme ("Classic=yes" under [Theme]) applies nothing but its
// attribute sections; it needs no page colours, and its class sections and
// page colours, if any, are not kept.
#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"
#include "themes/theme.h"

namespace corvane {

// A theme file cannot be used. The message names the file and, for what is
// wrong inside it, the line and the key.
class ThemeFileError : public Error {
 public:
  using Error::Error;
};

// The theme of a file's text; source names it in messages. Throws
// ThemeFileError at the first thing wrong.
Theme ReadThemeText(std::string_view text, std::string_view source);

// Reads the file as the settings files are read: only a regular file of at
// most 1 MB, never waiting on a pipe or device. Throws ThemeFileError.
Theme ReadThemeFile(const std::string& path);

// The theme as a file that ReadThemeText reads back as the same theme.
std::string WriteThemeText(const Theme& theme);

// "#RRGGBB" of an RGB colour 0x00BBGGRR.
std::string ColorHex(TColor rgb);
// "bold italic", or "none".
std::string StyleWords(TFontStyles style);

}  // namespace corvane
