/*
 * Holds the rules behind the editor and its colour settings, and keeps scanner settings in ini
 * files. The first functions build the lines to convert, check a font, and translate between
 * colours or styles and the choices that stand for them. ScannerSettingsFiles reads the syntax
 * level and the attributes into the scanners and notes each value in baseline_. A later Save on
 * the same object merges the scanners' values against those notes, so it can report files that
 * were changed elsewhere in the meantime.
 */
#include "app/workflow.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/errors.h"

namespace corvane {

// An empty selection counts as none. A selection "ab" becomes "ab\r\n" and gives one line, while
// "ab\r\n" gives "ab" and an empty line.
std::vector<std::string> ConversionLines(const std::vector<std::string>& editorLines,
                                         const std::optional<std::string>& selection) {
  // The buffer is a text split at CR LF; a final CR LF starts no line, and
  // adding an empty line appends CR LF.
  std::string text;
  int emptyLinesToAdd = 0;
  if (!selection || selection->empty()) {
    for (const std::string& line : editorLines) text += line + "\r\n";
    // At most 2 bytes means no lines at all or a single empty one. The two added breaks then give
    // two or three empty lines, so the result is never empty.
    if (text.size() <= 2) emptyLinesToAdd = 2;
  } else {
    text = *selection;
    emptyLinesToAdd = 1;
  }
  for (int i = 0; i < emptyLinesToAdd; ++i) text += "\r\n";

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Only the pair CR LF ends a line; a lone CR or LF inside a selection stays part of its line.
    const std::size_t brk = text.find("\r\n", start);
    if (brk == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, brk - start));
    start = brk + 2;
  }
  return lines;
}

// The pixel size counts only when the point size is not positive. Both limits are inclusive, and a
// family that is empty or just blanks and tabs fails.
bool IsSaneEditorFont(std::string_view family, double pointSize, int pixelSize) {
  if (family.find_first_not_of(" \t") == std::string_view::npos) return false;
  const double size = pointSize > 0 ? pointSize : pixelSize;
  return size >= 1 && size <= kMaxEditorFontSize;
}

// Returning kCustomColorIndex means that the colour is not among the listed ones, so a caller has
// to keep the colour itself as well; ViewOfElement returns both.
int IndexOfColor(TColor c) {
  for (int i = 0; i < kCustomColorIndex; ++i)
    if (kColorList[static_cast<std::size_t>(i)].value == c) return i;
  return kCustomColorIndex;
}

// Reverses IndexOfColor when custom is the original colour. An index outside the list, negative
// ones included, also gives custom.
TColor ColorOfIndex(int index, TColor custom) {
  if (index < 0 || index >= kCustomColorIndex) return custom;
  return kColorList[static_cast<std::size_t>(index)].value;
}

}  // namespace corvane

namespace corvane {

ElementView ViewOfElement(std::string_view name, const TTokenAttributes* attribute) {
  if (IsFixedAttribute(name) || attribute == nullptr)
    return {false, 0, 0, StyleChoice::None, clNone, clNone};
  const TFontStyles style = attribute->Style();
  // Italic is tested first, so an attribute that is both bold and italic shows as Italic.
  const StyleChoice choice = (style & fsItalic) ? StyleChoice::Italic
                             : (style & fsBold) ? StyleChoice::Bold
                                                : StyleChoice::None;
  return {true,
          IndexOfColor(attribute->Foreground()),
          IndexOfColor(attribute->Background()),
          choice,
          attribute->Foreground(),
          attribute->Background()};
}

TFontStyles StylesOfChoice(StyleChoice choice) {
  switch (choice) {
    case StyleChoice::Bold:
      return fsBold;
    case StyleChoice::Italic:
      return fsItalic;
    case StyleChoice::None:
      break;
  }
  return 0;
}

// White and clNone are replaced by black, for listed and custom colours alike; a disabled entry is
// silver whatever its colour.
TColor ColorEntryTextColor(int index, TColor custom, bool enabled) {
  if (!enabled) return clSilver;
  if (index == kCustomColorIndex) return custom == clWhite || custom == clNone ? clBlack : custom;
  const TColor c = ColorOfIndex(index, custom);
  return c == clWhite || c == clNone ? clBlack : c;  // "なし" has no colour to show
}

namespace {

// The keys of an attribute's section and the values it writes.
struct AttributeKey {
  std::string_view name;
  std::int32_t (*value)(const TTokenAttributes&);
};
// Load and Save both walk this table, so a value is remembered and later merged under the same key
// and in the same decimal form.
constexpr AttributeKey kAttributeKeys[] = {
    {"Background",
     [](const TTokenAttributes& a) { return static_cast<std::int32_t>(a.Background()); }},
    {"Foreground",
     [](const TTokenAttributes& a) { return static_cast<std::int32_t>(a.Foreground()); }},
    {"Style",
     [](const TTokenAttributes& a) { return static_cast<std::int32_t>(a.IntegerStyle()); }},
};

// Why the settings folder keeps every file from being read, or "".
std::string SettingsFolderProblem(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode)
               ? std::string()
               : Format("\"%s\" is not a folder; the built-in colours are used", {folder});
  // Copied at once, before a later call can overwrite errno.
  const int err = errno;
  if (err == ENOENT) return {};  // no settings yet
  return Format("Cannot open folder \"%s\". %s; the built-in colours are used",
                {folder, std::strerror(err)});
}

}  // namespace

std::string_view SyntaxText(const TCustomScanner& scanner) {
  return scanner.Syntax() == SyntaxLevel::Current ? kSyntaxCurrent : kSyntaxClassic;
}

std::vector<std::string> ScannerSettingsFiles::Load(const std::string& folder,
                                                    const TScannerList& list) {
  std::vector<std::string> problems;
  std::string settings = folder;
  if (!settings.empty() && settings.back() != '/') settings += '/';
  settings += "Settings";
  // A folder that is not one is told once, not once for every file in it.
  if (std::string problem = SettingsFolderProblem(settings); !problem.empty())
    problems.push_back(std::move(problem));
  // Silences only the messages for single files; the scanners below are still loaded.
  const bool folderTold = !problems.empty();
  for (const auto& entry : list) {
    TCustomScanner& scanner = *entry.second;
    const TIniFile ini(SettingsFileOf(folder, scanner));
    if (std::string problem = SettingsFileProblem(ini); !problem.empty() && !folderTold)
      problems.push_back(std::move(problem));
    // The level first: the current syntax's own attributes read theirs too.
    if (scanner.OffersCurrentSyntax()) {
      const std::string level = ini.ReadString(kSyntaxSection, kSyntaxKey, "");
      // Whatever fails to match kSyntaxCurrent selects Classic, so a level left over from before
      // the load does not survive it.
      const bool current =
          level.size() == kSyntaxCurrent.size() && CompareText(level, kSyntaxCurrent) == 0;
      scanner.SetSyntax(current ? SyntaxLevel::Current : SyntaxLevel::Classic);
      // Notes the level now in effect, not the text found in the file, since Save compares with
      // the scanner's state in the same form.
      baseline_.Remember(ini, kSyntaxSection, kSyntaxKey, std::string(SyntaxText(scanner)));
    }
    for (int i = 0; i < scanner.AttributeCount(); ++i) {
      TTokenAttributes& attribute = *scanner.AttributeAt(i);
      attribute.LoadFromIni(ini);
      for (const AttributeKey& key : kAttributeKeys)
        baseline_.Remember(ini, attribute.Name(), key.name, std::to_string(key.value(attribute)));
    }
  }
  return problems;
}

SettingsSaveReport ScannerSettingsFiles::Save(const std::string& folder, const TScannerList& list) {
  std::error_code ignored;  // a folder that cannot be made fails the writes
  std::filesystem::create_directories(std::filesystem::path(folder) / "Settings", ignored);
  SettingsSaveReport report;
  for (const auto& entry : list) {
    const TCustomScanner& scanner = *entry.second;
    TIniFile ini(SettingsFileOf(folder, scanner));
    bool changedElsewhere = false;
    // The level is written once it is current, or once the file has it: a
    // classic language's file stays as it always was.
    if (scanner.OffersCurrentSyntax() && (scanner.Syntax() == SyntaxLevel::Current ||
                                          ini.ReadValue(kSyntaxSection, kSyntaxKey).has_value()))
      changedElsewhere |=
          baseline_.Merge(ini, kSyntaxSection, kSyntaxKey, std::string(SyntaxText(scanner)))
              .changedElsewhere;
    for (int i = 0; i < scanner.AttributeCount(); ++i) {
      const TTokenAttributes& attribute = *scanner.AttributeAt(i);
      for (const AttributeKey& key : kAttributeKeys)
        changedElsewhere |=
            baseline_.Merge(ini, attribute.Name(), key.name, std::to_string(key.value(attribute)))
                .changedElsewhere;
    }
    // A file that cannot be written is reported and the loop goes on to the next scanner. Skipping
    // Commit leaves the baseline without values that never reached the disk.
    try {
      ini.UpdateFile();
    } catch (const Error& e) {
      report.failures.emplace_back(e.what());
      continue;
    }
    baseline_.Commit(ini);
    if (changedElsewhere) report.changedElsewhere.push_back(ini.FileName());
  }
  return report;
}

// Works through a fresh ScannerSettingsFiles on which no Load has run, and drops the list of files
// changed elsewhere. Every scanner is tried before the failures are thrown as one Error, a line
// for each.
void SaveScannerSettings(const std::string& folder, const TScannerList& list) {
  const SettingsSaveReport report = ScannerSettingsFiles().Save(folder, list);
  if (report.failures.empty()) return;
  std::string message;
  for (const std::string& failure : report.failures) {
    if (!message.empty()) message += '\n';
    message += failure;
  }
  throw Error(message);
}

}  // namespace corvane
