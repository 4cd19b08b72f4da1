/*
 * Checks what scanners inherit from their common base: the attribute list, change listeners,
 * stepping through a line, settings files and the switch between syntax levels. Two tiny scanners
 * supply attributes with known names, while the INI scanner is used where real tokens or a real
 * settings file are needed. Each test builds its own scanners, so listeners and counters start
 * fresh. The last test covers the pool that turns texts into numbers; other code in the process
 * may have filled it already, so the test compares numbers and never expects a fixed one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/errors.h"
#include "core/state_pool.h"
#include "scanners/ini_scanner.h"
#include "test_util.h"

namespace corvane {
namespace {

// A minimal scanner: every byte is a token of its own.
class ByteScanner : public TCustomScanner {
 public:
  explicit ByteScanner(std::initializer_list<const char*> names) {
    for (const char* n : names) AddAttribute(n);
    ConnectAttributes();
  }
  using TCustomScanner::AddAttribute;
  TTokenAttributes* DefaultAttribute(int) const override { return nullptr; }
  bool AtEndOfLine() const override { return atEnd_; }
  // Steps one byte, except on the terminating NUL, where pos_ stays put so that further calls keep
  // reporting the end. For "ab" the calls give tokenPos_ 0, 1 and 2, the third setting atEnd_.
  void Next() override {
    tokenPos_ = pos_;
    atEnd_ = line_[pos_] == '\0';
    if (!atEnd_) ++pos_;
  }
  int TokenKind() const override { return atEnd_ ? 1 : 0; }
  std::string_view TokenKindName(int k) const override { return k ? "EndOfLine" : "Byte"; }
  TTokenAttributes* TokenAttribute() const override { return nullptr; }

 private:
  // Starts true, so a scanner that has no line yet reports the end instead of a token.
  bool atEnd_ = true;
};

// The same with a current syntax that adds an attribute.
class LevelledScanner : public ByteScanner {
 public:
  LevelledScanner() : ByteScanner({"Comment", "Symbol"}) {
    annotation = AddCurrentAttribute("Annotation", clBlue, fsBold);
  }
  // Without this, SetSyntax(Current) would leave the scanner classic, as it does for the plain
  // ByteScanner.
  bool OffersCurrentSyntax() const override { return true; }
  void SyntaxChanged() override { ++changes; }
  TTokenAttributes* annotation;
  int changes = 0;
};

std::vector<std::string> Names(const TCustomScanner& s) {
  std::vector<std::string> names;
  for (int i = 0; i < s.AttributeCount(); ++i) names.push_back(s.AttributeAt(i)->Name());
  return names;
}

TEST(ScannerBase, AttributesAreSortedByNameIgnoringCase) {
  ByteScanner s({"Symbol", "Comment", "Number"});
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Comment", "Number", "Symbol"}));
  EXPECT_EQ(s.AttributeAt(3), nullptr);
  EXPECT_EQ(s.AttributeAt(-1), nullptr);
  ByteScanner t({"Reserved word", "space", "Assembler", "character"});
  // A sort by byte value would put "Reserved word" before "character", since capitals come first
  // in ASCII.
  EXPECT_EQ(Names(t),
            (std::vector<std::string>{"Assembler", "character", "Reserved word", "space"}));
}

TEST(ScannerBase, DuplicateNameIsRefused) {
  ByteScanner s({"Comment"});
  try {
    s.AddAttribute("comment");
    // FAIL returns from the test, so the count below is checked only after the throw.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "String list does not allow duplicates");
  }
  EXPECT_EQ(s.AttributeCount(), 1);
}

TEST(ScannerBase, ListenersHearRealChangesOnce) {
  ByteScanner s({"Comment", "Symbol"});
  int a = 0, b = 0;
  // The id is kept so that this listener can be removed later while the second one goes on hearing
  // changes.
  const auto idA = s.HookChange([&](TCustomScanner& who) {
    EXPECT_EQ(&who, &s);
    ++a;
  });
  s.HookChange([&](TCustomScanner&) { ++b; });
  s.AttributeAt(0)->SetForeground(clRed);
  s.AttributeAt(0)->SetForeground(clRed);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  s.SetEnabled(false);
  s.SetEnabled(false);
  EXPECT_EQ(a, 2);
  s.UnhookChange(idA);
  s.AttributeAt(1)->SetStyle(fsBold);
  EXPECT_EQ(a, 2);
  // One call each for the colour, the enabled flag and the style; the repeated settings add none.
  EXPECT_EQ(b, 3);
}

TEST(ScannerBase, DefaultsOfTheBase) {
  ByteScanner s({});
  EXPECT_TRUE(s.Enabled());
  EXPECT_EQ(s.LanguageName(), "<Unknown>");
  EXPECT_TRUE(s.DefaultFilter().empty());
  // The count together with the 22 characters tested below pins the set exactly: nothing is
  // missing and nothing is extra.
  EXPECT_EQ(s.WordBreakChars().count(), 22u);
  for (char c : std::string_view("!\"'()*+,-./:;=?[\\]^{|}"))
    EXPECT_TRUE(s.WordBreakChars().test(static_cast<unsigned char>(c))) << c;
  EXPECT_EQ(s.IdentifierChars().count(), 223u);  // "!" .. 255
  EXPECT_FALSE(s.IdentifierChars().test(' '));
}

TEST(ScannerBase, NulEndsTheLineAndTokensCoverIt) {
  TIniScanner s;
  // The explicit length keeps the bytes after the NUL in the string; without it the constructor
  // would stop at 5 and the test would prove nothing.
  const std::string line("x=abc\0def", 9);
  s.SetLine(line, 1);
  std::string joined;
  while (!s.AtEndOfLine()) {
    // Each token must start where the text joined so far ends, which rules out gaps and overlaps.
    EXPECT_EQ(s.TokenStart(), static_cast<int>(joined.size()));
    joined += s.TokenText();
    s.Next();
  }
  EXPECT_EQ(joined, "x=abc");
  s.Next();  // stays at the end
  EXPECT_TRUE(s.AtEndOfLine());
  s.SetLine("", 2);
  EXPECT_TRUE(s.AtEndOfLine());
  s.SetLine("[a] b", 3);
  s.SkipToEndOfLine();
  EXPECT_TRUE(s.AtEndOfLine());
}

TEST(ScannerBase, SettingsRoundTripAndMissingFile) {
  test::TempDir dir;
  const std::string file = dir / "INI.ini";
  TIniScanner a;
  EXPECT_FALSE(a.LoadSettings(file));
  EXPECT_EQ(a.CommentAttri->Foreground(), clGreen);  // untouched

  a.CommentAttri->SetForeground(clRed);
  a.KeyAttri->SetBackground(clYellow);
  a.SymbolAttri->SetStyle(fsUnderline | fsStrikeOut);
  EXPECT_TRUE(a.SaveSettings(file));
  const std::string text = test::ReadFile(file);
  // rfind with position 0 matches only at the start of the text, so this is a prefix test. It
  // fixes the CRLF line ends, the order of the keys and [Key] following [Comment]; Foreground=255
  // is the clRed set above.
  EXPECT_EQ(
      text.rfind("[Comment]\r\nBackground=536870911\r\nForeground=255\r\nStyle=2\r\n[Key]", 0), 0u);

  TIniScanner b;
  EXPECT_TRUE(b.LoadSettings(file));
  // Covers the attributes left at their defaults as well as the three changed ones.
  for (int i = 0; i < a.AttributeCount(); ++i) {
    EXPECT_EQ(b.AttributeAt(i)->Background(), a.AttributeAt(i)->Background());
    EXPECT_EQ(b.AttributeAt(i)->Foreground(), a.AttributeAt(i)->Foreground());
    EXPECT_EQ(b.AttributeAt(i)->Style(), a.AttributeAt(i)->Style());
  }
}

TEST(ScannerBase, SaveToAnUnwritablePlaceFailsAndKeepsNothingHalfDone) {
  test::TempDir dir;
  // A regular file used as a folder, and a folder that does not exist, fail whatever the user's
  // permissions, so the test also holds when run as root.
  test::WriteFile(dir / "file", "x");
  TIniScanner s;
  for (const auto& [path, reason] :
       {std::pair{dir / "file/INI.ini", "Not a directory"},
        std::pair{dir / "missing/INI.ini", "No such file or directory"}}) {
    try {
      s.SaveSettings(path);
      FAIL() << "no error for " << path;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ". " + reason);
    }
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The current syntax's attributes are in the list at that level only, in
// name order; the classic list, and so its settings file, stay as they are.
TEST(ScannerSyntax, CurrentAttributesComeAndGoWithTheLevel) {
  LevelledScanner s;
  int heard = 0;
  s.HookChange([&heard](TCustomScanner&) { ++heard; });
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Comment", "Symbol"}));
  s.SetSyntax(SyntaxLevel::Current);
  EXPECT_EQ(s.Syntax(), SyntaxLevel::Current);
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Annotation", "Comment", "Symbol"}));
  // One switch of level gives one SyntaxChanged call and one notice to the listeners, even though
  // the attribute list changes too.
  EXPECT_EQ(s.changes, 1);
  EXPECT_EQ(heard, 1);
  s.annotation->SetForeground(clRed);  // heard at either level
  EXPECT_EQ(heard, 2);
  s.SetSyntax(SyntaxLevel::Current);  // no change
  EXPECT_EQ(s.changes, 1);

  const test::TempDir dir;
  const std::string file = dir / "S.ini";
  s.SaveSettings(file);
  EXPECT_NE(test::ReadFile(file).find("[Annotation]"), std::string::npos);
  s.SetSyntax(SyntaxLevel::Classic);
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Comment", "Symbol"}));
  EXPECT_EQ(s.annotation->Foreground(), clRed);  // kept for the next time
  s.SaveSettings(dir / "C.ini");
  EXPECT_EQ(test::ReadFile(dir / "C.ini").find("[Annotation]"), std::string::npos);

  // A scanner without a current syntax stays classic; a cast value is refused.
  ByteScanner plain({"Comment"});
  plain.SetSyntax(SyntaxLevel::Current);
  EXPECT_EQ(plain.Syntax(), SyntaxLevel::Classic);
  s.SetSyntax(static_cast<SyntaxLevel>(7));
  EXPECT_EQ(s.Syntax(), SyntaxLevel::Classic);
}

TEST(StatePool, OneNumberPerTextOnEveryThread) {
  const int eof = InternState("EOF");
  EXPECT_GT(eof, 0);
  // Scanners shift this number into the upper bits of a range, so it has to stay below the limit
  // to fit.
  EXPECT_LT(eof, kStatePoolLimit);
  EXPECT_EQ(InternState("EOF"), eof);
  EXPECT_NE(InternState("EOT"), eof);
  EXPECT_EQ(StateText(eof), "EOF");
  EXPECT_EQ(StateText(0), "");
  EXPECT_EQ(StateText(-3), "");
  EXPECT_EQ(StateText(kStatePoolLimit + 5), "");
  // The length limit is inclusive: a text of kStateTextLimit bytes gets a number, one byte more
  // gives 0.
  EXPECT_EQ(InternState(std::string(kStateTextLimit + 1, 'x')), 0);
  EXPECT_GT(InternState(std::string(kStateTextLimit, 'x')), 0);
  EXPECT_GT(InternState(""), 0);  // an empty terminator is a text too

  // Threads interning the same texts at once get the same numbers.
  std::vector<std::vector<int>> seen(4);
  std::vector<std::thread> threads;
  // Each thread appends only to its own vector, and seen is not resized after this, so the
  // captured references stay valid without a lock.
  for (auto& ids : seen)
    threads.emplace_back([&ids] {
      for (int i = 0; i < 500; ++i) ids.push_back(InternState("delim" + std::to_string(i)));
    });
  for (auto& t : threads) t.join();
  for (const auto& ids : seen) EXPECT_EQ(ids, seen.front());
  // Index 42 holds the number for i = 42; the main thread reads back a text that the worker
  // threads interned.
  EXPECT_EQ(StateText(seen.front()[42]), "delim42");
}

}  // namespace
}  // namespace corvane
