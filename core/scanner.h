// The base of every language scanner: the line-by-line scanning protocol, the
// range state carried between lines, the sorted attribute list, listeners
// told about attribute changes, and the per-language settings file.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_scan.h"
#include "core/encoding.h"
#include "core/token_attributes.h"

namespace corvane {

using CharSet = std::bitset<256>;

// Roles for DefaultAttribute.
enum TDefaultRole : int {
  drComment = 0,
  drIdentifier = 1,
  drKeyword = 2,
  drString = 3,
  drWhitespace = 4,
  drSymbol = 5,
};

// A named object with an owner that frees it.
class TComponent {
 public:
  virtual ~TComponent() = default;
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

// A character set given as a list of characters and "a-z" ranges, or as a
// table of the characters (a CharTable of the keyword tables).
CharSet MakeCharSet(std::string_view chars);
CharSet MakeCharSet(const std::array<bool, 256>& table);

// How much of a language a scanner knows: the language as the scanner was
// first written (Classic: its kinds, ranges and attributes never change), or
// as it is written today (Current), which may add kinds, ranges and
// attributes of its own.
enum class SyntaxLevel : std::uint8_t { Classic, Current };

class TCustomScanner : public TComponent {
 public:
  using Listener = std::function<void(TCustomScanner&)>;
  using ListenerId = std::size_t;

  TCustomScanner();
  ~TCustomScanner() override;
  TCustomScanner(const TCustomScanner&) = delete;
  TCustomScanner& operator=(const TCustomScanner&) = delete;

  // --- Identity and configuration ---
  int AttributeCount() const { return static_cast<int>(attributes_.size()); }
  // The attribute at that position of the list sorted by name; null when the
  // index is out of range.
  TTokenAttributes* AttributeAt(int index) const;
  // Role 0..5 (TDefaultRole) to the language's attribute; null otherwise.
  virtual TTokenAttributes* DefaultAttribute(int role) const = 0;
  const std::string& DefaultFilter() const { return defaultFilter_; }
  void SetDefaultFilter(std::string filter) { defaultFilter_ = std::move(filter); }
  virtual const CharSet& IdentifierChars() const;
  const CharSet& WordBreakChars() const { return wordBreakChars_; }
  void SetWordBreakChars(const CharSet& chars) { wordBreakChars_ = chars; }
  virtual std::string_view SampleSource() const { return {}; }
  virtual std::string_view LanguageName() const { return "<Unknown>"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // The syntax level. A scanner that knows no newer syntax stays Classic.
  // Going to Current adds the current syntax's own attributes to the list
  // (sorted by name among the others), going back takes them out; the
  // range is reset. Meant to be set before settings are loaded.
  virtual bool OffersCurrentSyntax() const { return false; }
  SyntaxLevel Syntax() const { return syntax_; }
  void SetSyntax(SyntaxLevel level);
  // How multi-byte characters are told apart where a rule keeps one together.
  Encoding TextEncoding() const { return encoding_; }
  void SetTextEncoding(Encoding e) { encoding_ = e; }

  // --- Scanning protocol ---
  // Starts scanning a line. The text is NOT copied: it must stay alive and
  // unchanged until the next SetLine. It ends at its first NUL byte. The
  // first token is scanned at once.
  void SetLine(const char* text, int lineNumber);
  void SetLine(const std::string& text, int lineNumber) {
    SetLine(text.c_str(), text.size(), lineNumber);
  }
  // The same for a text whose length is known: text[length] is NUL.
  void SetLine(const char* text, std::size_t length, int lineNumber);
  virtual bool AtEndOfLine() const = 0;
  virtual void Next() = 0;
  std::string_view TokenText() const { return {line_ + tokenPos_, pos_ - tokenPos_}; }
  int TokenStart() const { return static_cast<int>(tokenPos_); }
  virtual int TokenKind() const = 0;
  // Name of a token kind of this scanner, as its enumeration spells it
  // ("Keyword", "EndOfLine", ...); empty for an ordinal it does not have.
  virtual std::string_view TokenKindName(int kind) const = 0;
  virtual TTokenAttributes* TokenAttribute() const = 0;
  virtual int GetRange() const { return 0; }
  virtual void SetRange(int) {}
  virtual void ResetRange() {}
  // Appends the range as a token dump shows it: its number. A scanner
  // whose ranges hold state pool numbers (core/state_pool.h) shows the
  // pool's text instead, so that a dump does not depend on what else the
  // process has met (see AppendPooledRange).
  virtual void AppendRange(int range, std::string& out) const;
  void SkipToEndOfLine();
  int LineNumber() const { return lineNumber_; }

  // --- Many tokens per call ---
  // A token of the current line: where it starts, its kind and attribute
  // (what TokenStart, TokenKind and TokenAttribute tell while it is the
  // current token). It ends where the next mark starts.
  struct TokenMark {
    std::size_t start;
    const TTokenAttributes* attribute;
    int kind;
  };
  // Writes the current token and those after it into marks, up to capacity
  // tokens or the end of the line, moving on as Next does, and returns how
  // many it wrote: 0 at the end of the line. marks holds capacity + 1
  // entries: the start of the one after the last token written is where
  // that token ends. The same tokens as the Next protocol, many per call.
  virtual std::size_t ScanTokens(TokenMark* marks, std::size_t capacity);

  // --- Change notification ---
  ListenerId HookChange(Listener listener);
  void UnhookChange(ListenerId id);

  // --- Settings file ---
  // True when every attribute found its section. Never fails: a file that
  // cannot be used leaves the colours as they are (SettingsFileProblem in
  // core/ini_file.h says why).
  bool LoadSettings(const std::string& fileName);
  // Throws Error("Unable to write to <file>") when the file cannot be
  // written, or is there but cannot be read (it is kept as it is).
  bool SaveSettings(const std::string& fileName);

 protected:
  // Adds an attribute to the sorted list and returns it. A name equal to one
  // present (ignoring case) throws Error("String list does not allow duplicates").
  TTokenAttributes* AddAttribute(std::unique_ptr<TTokenAttributes> attribute);
  TTokenAttributes* AddAttribute(std::string name, TColor foreground = clNone,
                                 TFontStyles style = 0, TColor background = clNone);
  // An attribute of the current syntax only: made now, in the list while
  // the scanner is at the current level.
  TTokenAttributes* AddCurrentAttribute(std::string name, TColor foreground = clNone,
                                        TFontStyles style = 0, TColor background = clNone);
  // Called when the level changed (after the attributes moved): a scanner
  // switches its rules and tables here.
  virtual void SyntaxChanged() {}
  // Routes every attribute's change to the listeners.
  void ConnectAttributes();
  void NotifyChange();

  // Character classes most scanners share: blanks that run on (codes 1-9,
  // 11, 12 and 14-32), and the bytes where a line's text ends.
  static constexpr bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 && u != '\n' && u != '\r';
  }
  static constexpr bool EndsLine(char c) { return c == '\0' || c == '\n' || c == '\r'; }
  // The whitespace rules most scanners share: a run of blanks from the scan
  // position; a line feed alone; a carriage return with a line feed after it.
  void SkipBlankRun() {
    if (IsBlank(line_[++pos_]))
      pos_ = Offset(FastByteScan().skipBlanks(line_, line_ + pos_, lineEnd_));
  }
  // Moves the scan position to the first byte that ends the line (NUL, LF
  // or CR) or is one of stops, searching many bytes at a time.
  void SkipToLineEndOr(StopBytes stops) {
    pos_ = Offset(FastByteScan().findStop(line_, line_ + pos_, lineEnd_, stops));
  }
  std::size_t Offset(const char* p) const { return static_cast<std::size_t>(p - line_); }
  void SkipLineBreak() {
    if (line_[pos_++] == '\r' && line_[pos_] == '\n') ++pos_;
  }

  // Appends "state:text" for a range made of a state of the scanner's own
  // and a pool number, the text with bytes outside printable ASCII, "\" and
  // ":" written \xHH.
  static void AppendPooledRange(int state, int poolNumber, std::string& out);

  // Bytes of the character at offset pos of the line.
  std::size_t CharLengthAt(std::size_t pos) const {
    return MultiByteLength(encoding_, line_ + pos);
  }

  // Current line, its end (a NUL: the bytes up to it may be read at once),
  // scan position and start of the current token.
  const char* line_ = "";
  const char* lineEnd_ = line_;
  std::size_t pos_ = 0;
  std::size_t tokenPos_ = 0;

 private:
  std::vector<std::unique_ptr<TTokenAttributes>> attributes_;  // sorted by name
  // The current syntax's own attributes while the level is Classic.
  std::vector<std::unique_ptr<TTokenAttributes>> currentOnly_;
  std::vector<TTokenAttributes*> currentAttributes_;  // all of them, either way
  SyntaxLevel syntax_ = SyntaxLevel::Classic;
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId nextListenerId_ = 1;
  CharSet wordBreakChars_;
  std::string defaultFilter_;
  int lineNumber_ = 0;
  Encoding encoding_ = Encoding::ShiftJis;
  bool enabled_ = true;
};

// Case-insensitive ordering of names (ASCII letters folded), as the
// attribute list and the catalogue lists use it.
int CompareText(std::string_view a, std::string_view b);

}  // namespace corvane
