/*
 * Checks a scanner for installer scripts together with the keyword table it looks words up in.
 * Lines are turned into "Kind:text" tokens and compared, while the table tests look inside
 * TKeywordList, whose slots are indexed by TInnoScanner::HashWord and hold chains of entries
 * linked by next. The word lists, the hash and the order within a chain have to agree for a word
 * to be recognised. Further tests cover the splitting of word lists and the attribute of each
 * token kind.
 */
#include "scanners/inno_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;

// Rules that cannot be expressed in the golden files: line-break and NUL
// bytes inside a line, and control characters before comments.
TEST(InnoScanner, LineBreaksAndControlCharacters) {
  // A line break ends any open token, so the string, section and constant rows leave their closing
  // character to be scanned afresh. The word "string" is a Keyword only if a colon follows
  // directly or after blanks and tabs; with a carriage return or 0x01 in between it stays a
  // Parameter. The length 5 keeps the NUL inside the std::string.
  const Line cases[] = {
      {"", ""},
      {std::string("ab\0cd", 5), "Identifier:ab"},
      {"a\r\nb", "Identifier:a Space:\r\n Identifier:b"},
      {"a\n\rb", "Identifier:a Space:\n Space:\r Identifier:b"},
      {"a\r\rb", "Identifier:a Space:\r Space:\r Identifier:b"},
      {"\x01\x1f ;c", "Space:\x01\x1f  Comment:;c"},
      {"\r;c", "Space:\r Comment:;c"},
      {"\r#d", "Space:\r Directive:#d"},
      {";c\rd", "Comment:;c Space:\r Identifier:d"},
      {"#d\ne", "Directive:#d Space:\n Identifier:e"},
      {"k=v\r\nw", "Identifier:k String:=v Space:\r\n Identifier:w"},
      {"\"ab\rc\"", "String:\"ab Space:\r Identifier:c String:\""},
      {"[S\nx]", "Section:[S Space:\n Identifier:x OtherChar:]"},
      {"{a\rb}", "Constant:{a Space:\r Identifier:b OtherChar:}"},
      {"{\r", "Constant:{ Space:\r"},
      {"string\r:", "Parameter:string Space:\r Symbol::"},
      {"string \x01:", "Parameter:string Space: \x01 Symbol::"},
  };
  TInnoScanner s;
  ExpectLines(s, cases);
}

TEST(InnoScanner, ConstantStepsOverDoubleByteCharacters) {
  TInnoScanner s;
  // In Shift-JIS 0x83 is a lead byte, so the first closing brace below is its trail byte and only
  // the second one ends the constant, leaving x outside.
  s.SetTextEncoding(Encoding::ShiftJis);
  // The trail byte is never taken for a brace or a line end of its own.
  EXPECT_EQ(ScanLine(s, "{\x83}}x"), "Constant:{\x83}} Identifier:x");
  EXPECT_EQ(ScanLine(s, "{\x83{a}"), "Constant:{\x83{a}");
  // A trail byte that is a line feed still ends the token; nothing is lost.
  EXPECT_EQ(ScanLine(s, "{\x83\n}"), "Constant:{\x83 Space:\n OtherChar:}");
  // In UTF-8 the character is three bytes long; one cut off by the end of the line goes into the
  // token as far as it reaches.
  s.SetTextEncoding(Encoding::Utf8);
  EXPECT_EQ(ScanLine(s, "{\xe3\x81\x82}"), "Constant:{\xe3\x81\x82}");
  EXPECT_EQ(ScanLine(s, "{\xe3\x81"), "Constant:{\xe3\x81");
  // Outside constants a double-byte character is never kept together.
  EXPECT_EQ(ScanLine(s, "\xe3\x81\x82"), "OtherChar:\xe3 OtherChar:\x81 OtherChar:\x82");
}

// Every word of every list, as written, in upper and in lower case.
TEST(InnoScanner, EveryKeywordIsRecognised) {
  const std::string keywords =
      "AdminPrivilegesRequired AllowNoIcons AllowRootDirectory AllowUNCPath AlwaysRestart "
      "AlwaysShowComponentsList AlwaysShowDirOnReadyPage AlwaysShowGroupOnReadyPage "
      "AlwaysUsePersonalGroup AppCopyright AppId AppMutex AppName AppPublisher AppPublisherURL "
      "AppSupportURL AppUpdatesURL AppVerName AppVersion Attribs BackColor BackColor2 "
      "BackColorDirection BackSolid Bits ChangesAssociations Check CodeFile Comment Components "
      "Compression CompressLevel CopyMode CreateAppDir CreateUninstallRegKey DefaultDirName "
      "DefaultGroupName DefaultUserInfoName DefaultUserInfoOrg Description DestDir DestName "
      "DirExistsWarning DisableAppendDir DisableDirExistsWarning DisableDirPage "
      "DisableFinishedPage DisableProgramGroupPage DisableReadyMemo DisableReadyPage "
      "DisableStartupPrompt DiskClusterSize DiskSize DiskSpaceMBLabel DiskSpanning "
      "DontMergeDuplicateFiles EnableDirDoesntExistWarning ExtraDiskSpaceRequired Filename Flags "
      "FlatComponentsList FontInstall GroupDescription HotKey IconFilename IconIndex "
      "InfoAfterFile InfoBeforeFile InstallMode InternalCompressLevel Keyword LicenseFile "
      "MessagesFile MinVersion Name OnlyBelowVersion OutputBaseFilename OutputDir "
      "OverwriteUninstRegEntries Parameters Password PrivilegesRequired ReserveBytes Root "
      "RunOnceId Section ShowComponentSizes Source SourceDir StatusMsg Subkey Tasks Type Types "
      "UninstallDisplayIcon UninstallDisplayName UninstallFilesDir UninstallLogMode "
      "UninstallRestartComputer UninstallStyle Uninstallable UpdateUninstallLogAppName "
      "UsePreviousAppDir UsePreviousGroup UsePreviousTasks UsePreviousSetupType "
      "UsePreviousUserInfo UserInfoPage UseSetupLdr ValueData ValueName ValueType "
      "WindowResizable WindowShowCaption WindowStartMaximized WindowVisible "
      "WizardImageBackColor WizardImageFile WizardSmallImageBackColor WizardSmallImageFile "
      "WizardStyle WorkingDir";
  const std::string parameters =
      "HKCC HKCR HKCU HKLM HKU alwaysoverwrite alwaysskipifsameorolder append binary classic "
      "closeonexit comparetimestamp confirmoverwrite createkeyifdoesntexist "
      "createonlyiffileexists createvalueifdoesntexist deleteafterinstall deletekey "
      "deletevalue dirifempty dontcloseonexit dontcreatekey disablenouninstallwarning dword "
      "exclusive expandsz external files filesandordirs fixed fontisnttruetype ignoreversion "
      "iscustom isreadme modern multisz new noerror none normal nowait onlyifdestfileexists "
      "onlyifdoesntexist onlyifnewer overwrite overwritereadonly postinstall "
      "preservestringtype promptifolder regserver regtypelib restart restartreplace "
      "runmaximized runminimized sharedfile shellexec showcheckbox skipifnotsilent "
      "skipifsilent silent skipifdoesntexist skipifsourcedoesntexist unchecked "
      "uninsalwaysuninstall uninsclearvalue uninsdeleteentry uninsdeletekey "
      "uninsdeletekeyifempty uninsdeletesection uninsdeletesectionifempty uninsdeletevalue "
      "uninsneveruninstall useapppaths verysilent waituntilidle";
  const struct {
    std::vector<std::string> words;
    const char* kind;
  } lists[] = {{Words(keywords), "Keyword"}, {Words(parameters), "Parameter"}};
  // The counts catch a word lost or joined to its neighbour when the lists are edited. With
  // "string", tested apart below, they make 122 + 76 + 1 = 199, the number of entries
  // KeywordListShape expects.
  ASSERT_EQ(lists[0].words.size(), 122u);
  ASSERT_EQ(lists[1].words.size(), 76u);

  TInnoScanner s;
  for (const auto& list : lists) {
    for (const std::string& word : list.words) {
      for (const std::string& w : {word, Upper(word), Lower(word)})
        EXPECT_EQ(ScanLine(s, w), std::string(list.kind) + ":" + w);
      // One letter more or less is no keyword.
      EXPECT_EQ(ScanLine(s, word + "x"), "Identifier:" + word + "x");
      // Calling rfind with position 0 tests for a prefix, as it can match only at the very start
      // of the result.
      EXPECT_EQ(ScanLine(s, word.substr(1)).rfind("Identifier:", 0), 0u) << word;
    }
  }
  // The one word whose kind depends on a colon after it.
  for (const char* w : {"string", "String", "STRING"}) {
    EXPECT_EQ(ScanLine(s, w), std::string("Parameter:") + w);
    // Looking ahead to the colon changes only the kind of the word; the blanks and the colon still
    // come out as tokens of their own.
    EXPECT_EQ(ScanLine(s, std::string(w) + " \t :"),
              std::string("Keyword:") + w + " Space: \t  Symbol::");
  }
  EXPECT_EQ(ScanLine(s, "string=x"), "Parameter:string String:=x");
  EXPECT_EQ(ScanLine(s, "strings:"), "Identifier:strings Symbol::");
  // Digits weigh nothing, so any digit matches the digit of a keyword.
  EXPECT_EQ(ScanLine(s, "BackColor0"), "Keyword:BackColor0");
  EXPECT_EQ(ScanLine(s, "BackColor_"), "Identifier:BackColor_");
}

TEST(InnoScanner, KeywordListShape) {
  TInnoScanner s;
  const TKeywordList& list = s.Keywords();
  EXPECT_LE(list.Count(), 512);
  int used = 0, entries = 0, longest = 0;
  // Each chain is walked to check that lengths never decrease and that hashing a word leads back
  // to the slot it sits in. A lookup through the hash would miss an entry kept in any other slot.
  for (int i = 0; i < list.Count(); ++i) {
    int chain = 0, lastLength = 0;
    for (const TKeywordEntry* e = list.HeadAt(i); e != nullptr; e = e->next) {
      EXPECT_GE(e->length, lastLength) << e->keyword;
      EXPECT_EQ(e->length, static_cast<int>(e->keyword.size()));
      std::size_t n = 0;
      EXPECT_EQ(TInnoScanner::HashWord(e->keyword.c_str(), &n), i) << e->keyword;
      EXPECT_EQ(n, e->keyword.size());
      lastLength = e->length;
      ++chain;
    }
    if (chain > 0) ++used;
    entries += chain;
    longest = std::max(longest, chain);
  }
  // 199 entries in 161 slots mean that 38 words share a slot with an earlier one. A changed weight
  // or word list is likely to move these totals.
  EXPECT_EQ(entries, 199);
  EXPECT_EQ(used, 161);
  EXPECT_EQ(longest, 3);
  EXPECT_EQ(list.HeadAt(-1), nullptr);
  EXPECT_EQ(list.HeadAt(list.Count()), nullptr);

  // h = h * 7 + weight; "_" weighs 1, letters 2..27, digits 0.
  std::size_t n = 0;
  // By hand: A gives 2, b gives 2 * 7 + 3 = 17, "_" gives 17 * 7 + 1 = 120 and 9 gives 120 * 7 =
  // 840, and 840 % 512 is 328. Hashing stops at "-", so n is 4.
  EXPECT_EQ(TInnoScanner::HashWord("Ab_9-x", &n), (((2 * 7 + 3) * 7 + 1) * 7 + 0) % 512);
  EXPECT_EQ(n, 4u);
  // Long words wrap in 32 bits and keep the low nine bits.
  const std::string longWord(40, 'z');
  // Unsigned arithmetic wraps at 2 to the 32nd, which 512 divides, so the wrapping leaves the
  // remainder modulo 512 as it was.
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < longWord.size(); ++i) h = h * 7u + 27u;
  EXPECT_EQ(TInnoScanner::HashWord(longWord.c_str(), &n), static_cast<int>(h % 512));
}

// Copies the words of one slot in chain order, so the result outlives changes to the list. An
// empty slot has a null head and gives an empty vector.
std::vector<std::string> Chain(const TKeywordList& list, int index) {
  std::vector<std::string> out;
  for (const TKeywordEntry* e = list.HeadAt(index); e != nullptr; e = e->next)
    out.push_back(e->keyword);
  return out;
}

TEST(KeywordList, ChainsKeepLengthThenInsertionOrder) {
  TKeywordList list;
  // A new entry goes behind all entries of the same or smaller length: "a" arrives fifth but moves
  // to the front, and "xx" lands between "bb" and "ccc".
  for (const char* w : {"ccc", "bb", "dddd", "xx", "a", "yyy", "eeee"})
    list.AttachAt(3, std::make_unique<TKeywordEntry>(w, 7));
  EXPECT_EQ(Chain(list, 3),
            (std::vector<std::string>{"a", "bb", "xx", "ccc", "yyy", "dddd", "eeee"}));
  // Count is the highest slot used plus one, not the number of entries: seven words in slot 3 give
  // 4, and filling slot 9 later gives 10.
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.HeadAt(0), nullptr);
  EXPECT_EQ(list.HeadAt(3)->kind, 7);

  list.AttachAt(9, std::make_unique<TKeywordEntry>("z", 1));
  EXPECT_EQ(list.Count(), 10);
  EXPECT_EQ(Chain(list, 9), std::vector<std::string>{"z"});
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.HeadAt(3), nullptr);
}

TEST(KeywordList, DuplicateIsRejectedAndChainKept) {
  TKeywordList list;
  for (const char* w : {"Alpha", "Beta", "Gamma_2"})
    list.AttachAt(0, std::make_unique<TKeywordEntry>(w, 0));
  for (const char* dup : {"ALPHA", "gamma_2", "beta"}) {
    try {
      list.AttachAt(0, std::make_unique<TKeywordEntry>(dup, 0));
      ADD_FAILURE() << dup << " accepted";
    } catch (const Error& e) {
      // The message names the entry already in the list.
      std::string expected = dup;
      // Finds the stored spelling, so "gamma_2" expects a message about "Gamma_2". The sizes are
      // compared first because this form of std::equal reads as many characters from w as expected
      // has.
      for (const char* w : {"Alpha", "Beta", "Gamma_2"})
        if (expected.size() == std::string_view(w).size() &&
            std::equal(expected.begin(), expected.end(), w,
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
          expected = w;
      EXPECT_STREQ(e.what(), ("Keyword \"" + expected + "\" already in list").c_str());
    }
  }
  // The order comes from the lengths 4, 5 and 7, and the three rejected entries have left no trace
  // in it.
  EXPECT_EQ(Chain(list, 0), (std::vector<std::string>{"Beta", "Alpha", "Gamma_2"}));
  // Differing only in a digit is not a duplicate.
  list.AttachAt(0, std::make_unique<TKeywordEntry>("Gamma_3", 0));
  EXPECT_EQ(Chain(list, 0).back(), "Gamma_3");

  // With nothing to join, an entry is the head of its own chain.
  TKeywordEntry head("a", 0);
  EXPECT_EQ(head.Attach(nullptr), &head);
}

TEST(KeywordList, SplitKeywordList) {
  const CharSet word = MakeCharSet("0-9A-Za-z_");
  std::vector<std::string> got;
  const std::function<void(std::string_view, int)> add = [&](std::string_view w, int kind) {
    got.push_back(std::string(w) + "/" + std::to_string(kind));
  };
  // Any run of characters outside the set separates words, so "b-c;d" gives three of them. Empty
  // pieces are dropped, and each word arrives with the kind passed in, 4.
  SplitKeywordList(4, ",a_1,, b-c;d,", word, add);
  EXPECT_EQ(got, (std::vector<std::string>{"a_1/4", "b/4", "c/4", "d/4"}));
  got.clear();
  SplitKeywordList(4, "", word, add);
  SplitKeywordList(4, ",;", word, add);
  // Without a callback the words go nowhere and nothing is thrown, whereas calling an empty
  // std::function would throw std::bad_function_call.
  SplitKeywordList(4, "a,b", word, nullptr);
  EXPECT_TRUE(got.empty());
}

// Which attribute each kind of token carries.
TEST(InnoScanner, AttributeOfEachKind) {
  // Kind and attribute names part ways for Keyword, Parameter and OtherChar, which show as
  // "Reserved word", "Preprocessor" and "Identifier". The row "=v" is a String that includes the
  // equals sign, and the end of the line has no attribute.
  const KindCase cases[] = {
      {0, ";c", "Comment", "Comment"},        {0, "{app}", "Constant", "Constant"},
      {0, "foo", "Identifier", "Identifier"}, {0, "Flags", "Keyword", "Reserved word"},
      {0, "1", "Number", "Number"},           {0, "HKLM", "Parameter", "Preprocessor"},
      {0, "[Setup]", "Section", "Section"},   {0, " ", "Space", "Space"},
      {0, "\"s\"", "String", "String"},       {0, "=v", "String", "String"},
      {0, ":", "Symbol", "Symbol"},           {0, "{{", "OtherChar", "Identifier"},
      {0, "#x", "Directive", "Directive"},    {0, "", "EndOfLine", ""},
  };
  TInnoScanner s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane
