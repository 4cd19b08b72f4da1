/*
 * Decides which language a file is in, by its name first and by its first bytes when the name
 * tells nothing. LanguageForFile runs both steps: LanguageByName tries the user's mappings, the
 * catalogue's filters, the name table and last the folder, and LanguageByContent tries modelines,
 * a "#!" line, known openings and an INI section. The tables pair a pattern with a scanner's
 * instance name, and a table's answer reaches the caller of LanguageForFile only if the catalogue
 * offers that scanner. NamePatternsOf and ContentRulesOf print the same tables, so a new row
 * changes both the detection and what is listed.
 */
#include "app/file_types.h"

#include "app/languages.h"

namespace corvane {

namespace {

// One row of any of the tables below. What a pattern means depends on the table: a file name, a
// modeline word, a program or the start of a text. Both views point at literals, so an instance
// returned from a row stays valid for the whole run.
struct Rule {
  std::string_view pattern;  // "*.ext", or a whole file name
  std::string_view instance;
};

// The names each language's files usually have, beyond the catalogue's
// filters. By instance, in the order `corvane languages` lists them.
constexpr Rule kNames[] = {
    {"*.lfm", "BORLANDFORM"}, {"*.fmx", "BORLANDFORM"}, {"*.cc", "CPP"},
    {"*.cxx", "CPP"},         {"*.c++", "CPP"},         {"*.hh", "CPP"},
    {"*.hxx", "CPP"},         {"*.h++", "CPP"},         {"*.ipp", "CPP"},
    {"*.tcc", "CPP"},         {"*.tpp", "CPP"},         {"*.txx", "CPP"},
    {"*.inl", "CPP"},         {"*.cppm", "CPP"},        {"*.ixx", "CPP"},
    {"*.xhtml", "HTML"},      {"*.shtml", "HTML"},      {"*.desktop", "INI"},
    {"*.service", "INI"},     {"*.socket", "INI"},      {"*.target", "INI"},
    {"*.mount", "INI"},       {"*.automount", "INI"},   {"*.swap", "INI"},
    {"*.timer", "INI"},       {"*.path", "INI"},        {"*.slice", "INI"},
    {"*.scope", "INI"},       {"*.device", "INI"},      {"*.network", "INI"},
    {"*.netdev", "INI"},      {"*.link", "INI"},        {"*.nspawn", "INI"},
    {"*.dnssd", "INI"},       {"*.inf", "INI"},         {"*.url", "INI"},
    {"*.isl", "INI"},         {"*.fpc", "INI"},         {".editorconfig", "INI"},
    {".gitconfig", "INI"},    {".gitmodules", "INI"},   {"hgrc", "INI"},
    {".hgrc", "INI"},         {"*.mjs", "JAVASCRIPT"},  {"*.cjs", "JAVASCRIPT"},
    {"*.jsm", "JAVASCRIPT"},  {"*.jsx", "JAVASCRIPT"},  {"*.json", "JAVASCRIPT"},
    {"*.pp", "PASCAL"},       {"*.lpr", "PASCAL"},      {"*.t", "PERL"},
    {"*.pod", "PERL"},        {"*.psgi", "PERL"},       {"*.plx", "PERL"},
    {"*.pmc", "PERL"},        {"cpanfile", "PERL"},     {"*.php4", "PHP"},
    {"*.php5", "PHP"},        {"*.php7", "PHP"},        {"*.php8", "PHP"},
    {"*.phps", "PHP"},        {"*.phpt", "PHP"},        {"*.vb", "VisualBasic"},
    {"*.vbs", "VisualBasic"}, {"*.vba", "VisualBasic"}, {"*.svg", "XML"},
    {"*.plist", "XML"},       {"*.rss", "XML"},         {"*.atom", "XML"},
    {"*.xul", "XML"},         {"*.wsdl", "XML"},        {"*.rng", "XML"},
    {"*.xaml", "XML"},        {"*.kml", "XML"},         {"*.gpx", "XML"},
    {"*.ui", "XML"},          {"*.qrc", "XML"},         {"*.glade", "XML"},
    {"*.policy", "XML"},      {"*.csproj", "XML"},      {"*.vcxproj", "XML"},
    {"*.dproj", "XML"},       {"*.lpk", "XML"},         {"*.lpi", "XML"},
    {"*.lps", "XML"},
};

// The words modelines use for a language: an Emacs mode ("-*- C++ -*-",
// "-*- mode: perl -*-") or a Vim file type ("vim: set ft=perl:").
constexpr Rule kModes[] = {
    {"c++", "CPP"},
    {"cpp", "CPP"},
    {"c", "CPP"},
    {"cc", "CPP"},
    {"objc", "CPP"},
    {"html", "HTML"},
    {"xhtml", "HTML"},
    {"mhtml", "HTML"},
    {"ini", "INI"},
    {"dosini", "INI"},
    {"conf-windows", "INI"},
    {"systemd", "INI"},
    {"iss", "INNO"},
    {"inno", "INNO"},
    {"java", "JAVA"},
    {"javascript", "JAVASCRIPT"},
    {"js", "JAVASCRIPT"},
    {"js2", "JAVASCRIPT"},
    {"pascal", "PASCAL"},
    {"delphi", "PASCAL"},
    {"opascal", "PASCAL"},
    {"perl", "PERL"},
    {"cperl", "PERL"},
    {"pod", "PERL"},
    {"php", "PHP"},
    {"vb", "VisualBasic"},
    {"vbnet", "VisualBasic"},
    {"visual-basic", "VisualBasic"},
    {"foxpro", "FOXPRO"},
    {"xml", "XML"},
    {"nxml", "XML"},
    {"xsd", "XML"},
    {"xslt", "XML"},
    {"xsl", "XML"},
    {"svg", "XML"},
};

// Programs a "#!" line runs, with or without a version after the name.
constexpr Rule kInterpreters[] = {
    {"perl", "PERL"},      {"php", "PHP"},           {"node", "JAVASCRIPT"},
    {"gjs", "JAVASCRIPT"}, {"nodejs", "JAVASCRIPT"},
};

// What a first line starts with (after a byte order mark and blanks), case
// ignored; "<!DOCTYPE" not followed by html is any XML document type.
constexpr Rule kStarts[] = {
    {"<?xml", "XML"},  {"<?php", "PHP"},     {"<!DOCTYPE html", "HTML"},
    {"<html", "HTML"}, {"<!DOCTYPE", "XML"}, {"<svg", "XML"},
};

// Changes ASCII letters only, whatever the locale: 'A' is 65 and becomes 97, 'a'. Bytes of
// multi-byte characters above 0x7F pass unchanged.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Equal sizes are also what keeps b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Takes off carriage returns as well, because lines are cut at the line feed and those of a CR LF
// text still end in one. A text of blanks alone becomes empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole word has to match, case ignored. A word not in the table gives nothing, and the
// callers then carry on with the next line.
std::optional<std::string_view> ByMode(std::string_view word) {
  for (const Rule& r : kModes)
    if (EqualNoCase(r.pattern, word)) return r.instance;
  return std::nullopt;
}

// "perl", "perl5.36", "php8.2": the name with a version after it.
bool Names(std::string_view program, std::string_view name) {
  // What follows the name may be digits and dots only, or nothing. So "nodejs" does not pass as
  // "node" and needs a row of its own. Case counts here, unlike in the other tables of words.
  if (!program.starts_with(name)) return false;
  for (const char c : program.substr(name.size()))
    if ((c < '0' || c > '9') && c != '.') return false;
  return true;
}

// The program a "#!" line runs: the last component of its first word, or
// of the word after "env" (and env's options).
std::string_view Interpreter(std::string_view line) {
  // Each call takes the next word off the line and returns the part after its last slash; at the
  // end of the line it returns an empty word. For "/usr/bin/env -S perl -w" the calls give "env",
  // "-S" and "perl".
  auto word = [&line]() {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    std::string_view w = line.substr(0, end);
    line.remove_prefix(end);
    return FileNameOf(w);
  };
  std::string_view program = word();
  if (program != "env") return program;
  // env's options and NAME=value settings come before the program.
  program = word();
  while (program.starts_with("-") || program.find('=') != std::string_view::npos) program = word();
  // Empty when the line ends first: an empty word neither starts with "-" nor holds "=", so the
  // loop stops there, and an empty program matches no row.
  return program;
}

// The Emacs mode of a line holding "-*- MODE -*-" or "-*- mode: MODE; ... -*-".
std::optional<std::string_view> EmacsMode(std::string_view line) {
  const std::size_t open = line.find("-*-");
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view inside = line.substr(open + 3);
  const std::size_t close = inside.find("-*-");
  if (close == std::string_view::npos) return std::nullopt;
  inside = inside.substr(0, close);
  // Without a colon everything between the markers is the mode; with one it is a list of settings
  // parted by semicolons.
  if (inside.find(':') == std::string_view::npos) return ByMode(Trim(inside));
  while (!inside.empty()) {
    const std::size_t semi = inside.find(';');
    const std::string_view setting = inside.substr(0, semi);
    // The last setting has no semicolon and needs its own case: npos + 1 wraps round to 0, which
    // would remove nothing and loop for ever.
    inside.remove_prefix(semi == std::string_view::npos ? inside.size() : semi + 1);
    const std::size_t colon = setting.find(':');
    // The first "mode" setting decides, even when its word is unknown. In "coding: utf-8; mode:
    // perl" the first setting is passed over and the second gives PERL.
    if (colon != std::string_view::npos && EqualNoCase(Trim(setting.substr(0, colon)), "mode"))
      return ByMode(Trim(setting.substr(colon + 1)));
  }
  return std::nullopt;
}

// The file type of a line holding a Vim modeline: "vim: set ft=perl :",
// "vi:ft=xml", "ex: filetype=cpp", "vim: syntax=php".
std::optional<std::string_view> VimFileType(std::string_view line) {
  for (const std::string_view marker : {"vim:", "vi:", "ex:", "Vim:"}) {
    for (std::size_t at = line.find(marker); at != std::string_view::npos;
         at = line.find(marker, at + 1)) {
      if (at > 0 && !IsBlank(line[at - 1])) continue;  // "xvi:" is no modeline
      std::string_view rest = line.substr(at + marker.size());
      for (std::size_t i = 0; i < rest.size(); ++i) {
        // A key counts only at the start, after a blank or after a colon; otherwise the "ft="
        // inside "shift=4" would be taken for one.
        if (i > 0 && !IsBlank(rest[i - 1]) && rest[i - 1] != ':') continue;
        for (const std::string_view key : {"filetype=", "ft=", "syntax=", "syn="}) {
          if (!rest.substr(i).starts_with(key)) continue;
          std::string_view value = rest.substr(i + key.size());
          std::size_t end = 0;
          // A dot ends the value too, so of a combined type such as "php.html" the first part,
          // "php", is looked up.
          while (end < value.size() && !IsBlank(value[end]) && value[end] != ':' &&
                 value[end] != '.' && value[end] != '\r')
            ++end;
          // The first key found settles the line: with "ft=python", which has no row, later keys
          // and markers are not tried.
          return ByMode(value.substr(0, end));
        }
      }
    }
  }
  return std::nullopt;
}

// "[Unit]", "[Desktop Entry]", "[core]": a section name alone on its line.
bool IsSection(std::string_view line) {
  line = Trim(line);
  // At least one character must stand between the brackets, so "[]" is refused and the name below
  // has a front and a back to look at.
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
  const std::string_view name = line.substr(1, line.size() - 2);
  if (IsBlank(name.front()) || IsBlank(name.back())) return false;
  // Quotes, commas, braces and inner brackets keep out arrays such as ["a", "b"]. The cast matters
  // where char is signed: bytes from 0x80 on would be negative there and count as control
  // characters.
  for (const char c : name)
    if (c == '[' || c == ']' || c == '"' || c == '\'' || c == ',' || c == '{' || c == '}' ||
        c == '=' || static_cast<unsigned char>(c) < 0x20)
      return false;
  return true;
}

}  // namespace

const std::string* FileTypeMap::Find(std::string_view ext) const {
  // Searched from the back so that the latest mapping wins: after .pp=PASCAL and then .pp=CPP, the
  // answer is CPP. The pointer returned goes into the map and is good until the map changes.
  for (auto it = extensions.rbegin(); it != extensions.rend(); ++it)
    if (EqualNoCase(it->first, ext)) return &it->second;
  return nullptr;
}

// Returns an empty string on success, else the message to show. The map is written to last, so a
// refused mapping leaves it unchanged.
std::string AddExtensionMapping(FileTypeMap& map, std::string_view text,
                                const TScannerCatalogue& catalogue) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos)
    return "--map-ext takes .EXT=LANG (such as .pp=PASCAL), not \"" + std::string(text) + "\"";
  std::string ext(Trim(text.substr(0, eq)));
  const std::string_view lang = Trim(text.substr(eq + 1));
  // Only the star is removed, the dot stays. "*.pp", ".pp" and "pp" all end up as ".pp", the form
  // ExtensionOf returns and Find compares with.
  if (ext.starts_with("*.")) ext.erase(0, 1);
  if (!ext.starts_with(".")) ext.insert(0, 1, '.');
  // A lone "." is too short. A second dot is refused because ExtensionOf starts at the last one: a
  // file "a.tar.gz" has ".gz", so a mapping for ".tar.gz" could not match.
  if (ext.size() < 2 || ext.find_first_of("./", 1) != std::string::npos)
    return "--map-ext takes one extension such as .pp before the \"=\", not \"" +
           std::string(text) + "\"";
  const TCustomScanner* scanner = FindLanguage(catalogue, lang);
  if (!scanner)
    return "--map-ext " + std::string(text) + ": unknown language \"" + std::string(lang) + "\"";
  for (char& c : ext) c = Lower(c);
  // Keeps the scanner's instance name rather than the user's word for it, since LanguageByName
  // looks it up with FindOffered.
  map.extensions.emplace_back(std::move(ext), scanner->Name());
  return {};
}

std::optional<std::string_view> LanguageByName(const TScannerCatalogue& catalogue,
                                               std::string_view path, const FileTypeMap& userMap) {
  const std::string_view name = FileNameOf(path);
  const std::string_view ext = ExtensionOf(name);
  // The user's mapping goes first and so overrides the catalogue and the table. If its language is
  // not offered, the search goes on with the next rules instead of giving up.
  if (!ext.empty())
    if (const std::string* mapped = userMap.Find(ext))
      if (const TCustomScanner* scanner = catalogue.FindOffered(*mapped)) return scanner->Name();
  if (const TCustomScanner* scanner = FindByExtension(&catalogue.ByLanguage(), ext))
    return scanner->Name();
  for (const Rule& r : kNames) {
    // Without its star the pattern "*.pp" is compared with the extension, case ignored, so "A.PP"
    // matches. A whole file name such as "cpanfile" has to match exactly, case included.
    const bool match = r.pattern.starts_with("*.")
                           ? !ext.empty() && EqualNoCase(r.pattern.substr(1), ext)
                           : r.pattern == name;
    if (match)
      if (const TCustomScanner* scanner = catalogue.FindOffered(r.instance)) return scanner->Name();
  }
  // A unit's drop-in folder ("foo.service.d/x.conf") holds pieces of the unit.
  if (EqualNoCase(ext, ".conf") && name.size() < path.size()) {
    // The name being shorter than the path means a slash stands before it, which the 1 accounts
    // for. "foo.service.d/x.conf" has 20 bytes and its name 6, so the first 13, "foo.service.d",
    // are the folder.
    const std::string_view folder = FileNameOf(path.substr(0, path.size() - name.size() - 1));
    if (folder.size() > 2 && folder.ends_with(".d"))
      if (const auto unit = LanguageByName(catalogue, folder.substr(0, folder.size() - 2), {});
          unit && *unit == "INI")
        return unit;
  }
  return std::nullopt;
}

std::optional<std::string_view> LanguageByContent(std::string_view text) {
  // substr stops at the end of a shorter text, so callers may pass any length.
  text = text.substr(0, kFirstBytesLooked);
  // A NUL marks binary data or UTF-16, for which none of the rules below is meant.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The first lines, a last one cut off by the limit left out.
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty() && lines.size() < 5;) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos && text.size() == kFirstBytesLooked) break;
    lines.push_back(Trim(rest.substr(0, end)));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  // Modelines go before all other signs, so one in the first five lines overrides even a "#!"
  // line. A modeline with an unknown word does not end the search.
  for (const std::string_view line : lines) {
    if (const auto mode = EmacsMode(line)) return mode;
    if (const auto type = VimFileType(line)) return type;
  }
  // Reached with an empty text or with a first line that runs past the limit. The "#!" branch
  // below needs at least one line to take the front of.
  if (lines.empty()) return std::nullopt;
  // The "#!" has to be the very first bytes, so trimming has not moved it and the two characters
  // cut off the first line are exactly these.
  if (text.starts_with("#!")) {
    const std::string_view program = Interpreter(lines.front().substr(2));
    for (const Rule& r : kInterpreters)
      if (Names(program, r.pattern)) return r.instance;
    return std::nullopt;  // a script of a language not offered
  }
  // Unlike "#!", an opening tag may follow blank lines as well as blanks.
  std::string_view start = text;
  while (!start.empty() &&
         (IsBlank(start.front()) || start.front() == '\r' || start.front() == '\n'))
    start.remove_prefix(1);
  // The order of the rows matters: "<!DOCTYPE html" stands before the shorter "<!DOCTYPE", which
  // would otherwise claim HTML pages as XML.
  for (const Rule& r : kStarts) {
    if (!StartsWithNoCase(start, r.pattern)) continue;
    // "<html" is the tag itself, not "<htmlfoo".
    if (r.pattern == "<html" || r.pattern == "<svg") {
      const std::size_t n = r.pattern.size();
      if (start.size() > n && start[n] != '>' && !IsBlank(start[n]) && start[n] != '\r' &&
          start[n] != '\n')
        continue;
    }
    return r.instance;
  }
  // An INI file: comments and blank lines, then a section.
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos && text.size() == kFirstBytesLooked) break;
    const std::string_view line = Trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // Comments and blank lines are passed over without a limit on their number, as this loop walks
    // the whole text rather than the five lines collected above.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (IsSection(line)) return "INI";
    // The first line with content decides: "a=1" followed by "[b]" is not taken for INI.
    break;
  }
  return std::nullopt;
}

std::optional<std::string_view> LanguageForFile(const TScannerCatalogue& catalogue,
                                                std::string_view path, std::string_view firstBytes,
                                                const FileTypeMap& userMap) {
  // The content is not looked at once the name has given a language, even where the two would
  // disagree.
  if (const auto byName = LanguageByName(catalogue, path, userMap)) return byName;
  if (const auto byContent = LanguageByContent(firstBytes))
    if (const TCustomScanner* scanner = catalogue.FindOffered(*byContent)) return scanner->Name();
  return std::nullopt;
}

std::string NamePatternsOf(const TCustomScanner& scanner) {
  const std::string& filter = scanner.DefaultFilter();
  const std::size_t bar = filter.find('|');
  // The patterns are what follows the first bar of the filter. With "Pascal|*.pas" as its filter,
  // PASCAL would give "*.pas;*.pp;*.lpr"; with no bar in it, only the table's patterns are listed.
  std::string out = bar == std::string::npos ? std::string() : filter.substr(bar + 1);
  for (const Rule& r : kNames)
    if (r.instance == scanner.Name()) {
      if (!out.empty()) out += ';';
      out += r.pattern;
    }
  return out;
}

// Returns a view into the path. Only "/" parts folders, and a path ending in one has an empty
// name.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ExtensionOf(std::string_view path) {
  // The folders are cut off first, so the dot in "v1.2/readme" does not count. The result keeps
  // its dot: "a.tar.gz" gives ".gz", and ".gitconfig" is an extension as a whole.
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string ContentRulesOf(std::string_view instance) {
  // For "PHP" the result is "modeline php; first line #!php,<?php". An instance without a row in
  // these tables, such as BORLANDFORM, gives an empty string.
  std::string modes;
  for (const Rule& r : kModes)
    if (r.instance == instance) modes += (modes.empty() ? "" : ",") + std::string(r.pattern);
  std::string firsts;
  for (const Rule& r : kInterpreters)
    if (r.instance == instance) firsts += (firsts.empty() ? "#!" : ",#!") + std::string(r.pattern);
  for (const Rule& r : kStarts)
    if (r.instance == instance) firsts += (firsts.empty() ? "" : ",") + std::string(r.pattern);
  // The section rule is code in LanguageByContent and not a table row, so it is added by hand and
  // has to be kept in step with it.
  if (instance == "INI") firsts += (firsts.empty() ? "" : ",") + std::string("[section]");
  std::string out;
  if (!modes.empty()) out = "modeline " + modes;
  if (!firsts.empty()) out += (out.empty() ? "" : "; ") + ("first line " + firsts);
  return out;
}

}  // namespace corvane
