/*
 * Steps through a line token by token, owns the attributes that tokens refer to, and tells
 * listeners about changes. Setting a line scans its first token at once, and Next then moves on
 * until the end of the line. Active attributes sit in a list sorted by name; those of the current
 * syntax level move between it and a spare list, so indexing, loading and saving cover only the
 * active ones.
 */
#include "core/scanner.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/ini_file.h"
#include "core/keyword_table.h"
#include "core/state_pool.h"

namespace corvane {

CharSet MakeCharSet(std::string_view chars) {
  return MakeCharSet(MakeCharTable(chars));
}

CharSet MakeCharSet(const std::array<bool, 256>& table) {
  CharSet set;
  for (std::size_t c = 0; c < table.size(); ++c) set.set(c, table[c]);
  return set;
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

const CharSet& DefaultIdentifierChars() {
  static const CharSet set = [] {
    CharSet s;
    for (int c = 33; c <= 255; ++c) s.set(static_cast<std::size_t>(c));
    return s;
  }();
  return set;
}

}  // namespace

// In ",-." the dash makes a range from 44 to 46, which includes the dash itself (45), so all three
// characters are set.
TCustomScanner::TCustomScanner() : wordBreakChars_(MakeCharSet("!\"'()*+,-./:;=?[\\]^{|}")) {}

TCustomScanner::~TCustomScanner() = default;

TTokenAttributes* TCustomScanner::AttributeAt(int index) const {
  if (index < 0 || index >= AttributeCount()) return nullptr;
  return attributes_[static_cast<std::size_t>(index)].get();
}

const CharSet& TCustomScanner::IdentifierChars() const {
  return DefaultIdentifierChars();
}

void TCustomScanner::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  NotifyChange();
}

void TCustomScanner::SetLine(const char* text, int lineNumber) {
  SetLine(text, std::strlen(text), lineNumber);
}

void TCustomScanner::SetLine(const char* text, std::size_t length, int lineNumber) {
  // Only the pointer is kept, so the text must stay in place while the line is scanned.
  line_ = text;
  lineEnd_ = text + length;
  lineNumber_ = lineNumber;
  pos_ = 0;
  tokenPos_ = 0;
  Next();
}

void TCustomScanner::SkipToEndOfLine() {
  while (!AtEndOfLine()) Next();
}

// marks needs room for capacity + 1 entries, as the extra start tells where the last token ends.
// On return the scanner stands on the next token, so another call goes on from there.
std::size_t TCustomScanner::ScanTokens(TokenMark* marks, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && !AtEndOfLine()) {
    marks[n++] = {tokenPos_, TokenAttribute(), TokenKind()};
    const std::size_t end = pos_;
    Next();
    // A scanner may leave bytes between its tokens: the batch ends there.
    if (tokenPos_ != end) {
      // With a token over bytes 0 to 2 and the next one at 5, marks[1].start is 3, so the gap is
      // not counted into the token.
      marks[n].start = end;
      return n;
    }
  }
  marks[n].start = tokenPos_;
  return n;
}

TCustomScanner::ListenerId TCustomScanner::HookChange(Listener listener) {
  const ListenerId id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void TCustomScanner::UnhookChange(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void TCustomScanner::NotifyChange() {
  // A listener may hook or unhook while being told; work on a copy.
  const auto listeners = listeners_;
  // A listener unhooked during the round is still called in it; one hooked during the round waits
  // for the next.
  for (const auto& [id, listener] : listeners) listener(*this);
}

TTokenAttributes* TCustomScanner::AddAttribute(std::unique_ptr<TTokenAttributes> attribute) {
  // The binary search needs the list sorted by CompareText, and inserting at the found place keeps
  // it so.
  const auto at = std::lower_bound(
      attributes_.begin(), attributes_.end(), attribute->Name(),
      [](const auto& a, const std::string& name) { return CompareText(a->Name(), name) < 0; });
  if (at != attributes_.end() && CompareText((*at)->Name(), attribute->Name()) == 0)
    throw Error("String list does not allow duplicates");
  return attributes_.insert(at, std::move(attribute))->get();
}

TTokenAttributes* TCustomScanner::AddAttribute(std::string name, TColor foreground,
                                               TFontStyles style, TColor background) {
  auto attribute = std::make_unique<TTokenAttributes>(std::move(name));
  attribute->SetForeground(foreground);
  attribute->SetBackground(background);
  attribute->SetStyle(style);
  return AddAttribute(std::move(attribute));
}

TTokenAttributes* TCustomScanner::AddCurrentAttribute(std::string name, TColor foreground,
                                                      TFontStyles style, TColor background) {
  auto attribute = std::make_unique<TTokenAttributes>(std::move(name));
  attribute->SetForeground(foreground);
  attribute->SetBackground(background);
  attribute->SetStyle(style);
  // Hooked here because ConnectAttributes reaches only the active list, and this attribute may go
  // to currentOnly_.
  attribute->SetOnChange([this](TTokenAttributes&) { NotifyChange(); });
  TTokenAttributes* raw = attribute.get();
  currentAttributes_.push_back(raw);
  if (syntax_ == SyntaxLevel::Current)
    AddAttribute(std::move(attribute));
  else
    currentOnly_.push_back(std::move(attribute));
  return raw;
}

void TCustomScanner::SetSyntax(SyntaxLevel level) {
  if (level != SyntaxLevel::Classic && level != SyntaxLevel::Current) return;
  if (!OffersCurrentSyntax()) level = SyntaxLevel::Classic;
  if (level == syntax_) return;
  syntax_ = level;
  if (level == SyntaxLevel::Current) {
    for (auto& attribute : currentOnly_) AddAttribute(std::move(attribute));
    currentOnly_.clear();
  } else {
    // The objects are moved to the spare list, not destroyed, so raw pointers to them and their
    // colours survive a switch back.
    for (TTokenAttributes* attribute : currentAttributes_) {
      const auto at = std::find_if(attributes_.begin(), attributes_.end(),
                                   [attribute](const auto& a) { return a.get() == attribute; });
      if (at == attributes_.end()) continue;
      currentOnly_.push_back(std::move(*at));
      attributes_.erase(at);
    }
  }
  // Listeners are told last, after the attribute list and the range have been brought to the new
  // level.
  SyntaxChanged();
  ResetRange();
  NotifyChange();
}

void TCustomScanner::AppendRange(int range, std::string& out) const {
  out += std::to_string(range);
}

void TCustomScanner::AppendPooledRange(int state, int poolNumber, std::string& out) {
  out += std::to_string(state);
  out += ':';
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : StateText(poolNumber)) {
    const auto u = static_cast<unsigned char>(c);
    // The separator and the backslash are escaped too, which keeps the text unambiguous: state 5
    // with "a:b" gives 5:a\x3Ab.
    if (u < 0x20 || u >= 0x7F || c == '\\' || c == ':') {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
}

void TCustomScanner::ConnectAttributes() {
  for (auto& attribute : attributes_)
    attribute->SetOnChange([this](TTokenAttributes&) { NotifyChange(); });
}

bool TCustomScanner::LoadSettings(const std::string& fileName) {
  const TIniFile ini(fileName);
  bool all = true;
  // The load stands left of && so that it runs for each active attribute even after one has
  // failed.
  for (auto& attribute : attributes_) all = attribute->LoadFromIni(ini) && all;
  return all;
}

bool TCustomScanner::SaveSettings(const std::string& fileName) {
  // The existing file is read first, so its other sections and keys are kept. A failed save leaves
  // by UpdateFile's exception, not by a false result.
  TIniFile ini(fileName);
  for (auto& attribute : attributes_) attribute->SaveToIni(ini);
  ini.UpdateFile();
  return true;
}

}  // namespace corvane
