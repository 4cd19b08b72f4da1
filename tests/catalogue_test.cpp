/*
 * Checks how the scanners of a TScannerCatalogue are listed, named and found. A table of languages
 * in list order is the reference for the language and instance lists, the filter descriptions and
 * the combined filter. Lookups by name and by extension are then tried with hits and misses. The
 * last test builds lists from a hand-made owner to pin down what happens to scanners of equal
 * language.
 */
#include "app/catalogue.h"

#include <gtest/gtest.h>

#include "scanners/ini_scanner.h"

namespace corvane {
namespace {

// One offered language. The blank at the end of each description is part of the expected text.
struct Row {
  const char* language;
  const char* instance;
  const char* description;  // FilterDescriptions entry
};

// The offered languages in list order.
const Row kRows[] = {
    {"Borland Form definition", "BORLANDFORM", "Borland フォーム ファイル "},
    {"C++", "CPP", "C++ ファイル "},
    {"Foxpro", "FOXPRO", "Foxpro ファイル "},
    {"HTML document", "HTML", "HTML ドキュメント "},
    {"INI file", "INI", "INI ファイル "},
    {"Inno Setup script", "INNO", "Inno Setup スクリプト "},
    {"Java", "JAVA", "Java ファイル "},
    {"Javascript", "JAVASCRIPT", "Javascript ファイル "},
    {"ObjectPascal", "PASCAL", "Pascal (Delphi) ファイル "},
    {"Perl", "PERL", "Perl ファイル "},
    {"PHP", "PHP", "PHP ファイル "},
    {"Visual Basic", "VisualBasic", "Visual Basic ファイル "},
    {"XML document", "XML", "XML ドキュメント "},
};

// The table ascends by language and by instance name alike when case is ignored (Perl before PHP),
// which is why one index can serve both lists. Expected rows are limited to the instances the
// catalogue has, so the test follows a smaller set of scanners.
TEST(Catalogue, ListsFollowTheTableForTheInstancesPresent) {
  const TScannerCatalogue cat;
  std::vector<const Row*> expected;
  for (const Row& r : kRows)
    if (cat.Instance(r.instance)) expected.push_back(&r);
  ASSERT_EQ(cat.ByLanguage().size(), expected.size());
  ASSERT_EQ(cat.ByInstance().size(), expected.size());
  const std::vector<std::string> descriptions = FilterDescriptions(cat.ByLanguage());
  std::string combined;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [language, scanner] = cat.ByLanguage()[i];
    EXPECT_EQ(language, expected[i]->language);
    EXPECT_EQ(scanner->Name(), expected[i]->instance);
    EXPECT_EQ(cat.ByInstance()[i].second, scanner);  // both lists share indexes
    EXPECT_EQ(descriptions[i], expected[i]->description);
    // Each filter is followed by a bar, the last one included.
    combined += scanner->DefaultFilter() + "|";
  }
  EXPECT_EQ(CombinedFilter(&cat.ByLanguage()), combined);
  for (const auto& [name, scanner] : cat.ByInstance()) EXPECT_NE(name, "SEHTML");
}

TEST(Catalogue, FindOfferedByInstanceOrLanguageName) {
  const TScannerCatalogue cat;
  EXPECT_EQ(cat.FindOffered("pascal"), cat.Instance("PASCAL"));
  EXPECT_EQ(cat.FindOffered("ObjectPascal"), cat.Instance("PASCAL"));
  EXPECT_EQ(cat.FindOffered("ini FILE"), cat.Instance("INI"));
  // SEHTML is withheld from lookup by name just as it is from the instance list.
  EXPECT_EQ(cat.FindOffered("SEHTML"), nullptr);
  EXPECT_EQ(cat.FindOffered("cobol"), nullptr);
}

// The search by extension over the configured filters and one without "|".
TEST(Catalogue, FindByExtension) {
  const TScannerCatalogue cat;
  // A copy, so that the extra entry does not reach the catalogue. The entries point to scanners,
  // so noBar is usable through the list only while it lives.
  TScannerList list = cat.ByLanguage();
  TIniScanner noBar;
  noBar.SetName("NOBAR");
  noBar.SetDefaultFilter("no bar here .txt");
  list.emplace_back("NOBAR", &noBar);
  // Case is ignored and the whole extension has to match: .cp is not taken for the start of .cpp.
  // The .txt in the filter without a bar does not count, and neither an empty extension nor a lone
  // dot finds a scanner.
  const struct {
    const char* ext;
    const char* instance;  // null: none
  } cases[] = {
      {".pas", "PASCAL"}, {".PAS", "PASCAL"}, {".inc", "PASCAL"}, {".h", "CPP"},
      {".hpp", "CPP"},    {".htm", "HTML"},   {".html", "HTML"},  {".xsl", "XML"},
      {".xslt", "XML"},   {".dtd", "XML"},    {".php3", "PHP"},   {".cgi", "PERL"},
      {".cp", nullptr},   {".css", nullptr},  {".vbs", nullptr},  {".txt", nullptr},
      {"", nullptr},      {".", nullptr},
  };
  for (const auto& c : cases) {
    const TCustomScanner* found = FindByExtension(&list, c.ext);
    if (c.instance == nullptr) {
      // The message is built only when the check fails, so found is not dereferenced while it is
      // null.
      EXPECT_EQ(found, nullptr) << c.ext << " found " << found->Name();
    } else {
      ASSERT_NE(found, nullptr) << c.ext;
      EXPECT_EQ(found->Name(), c.instance) << c.ext;
    }
  }
  EXPECT_EQ(FindByExtension(nullptr, ".pas"), nullptr);
  EXPECT_EQ(CombinedFilter(nullptr), "");
  const TScannerList empty;
  EXPECT_EQ(CombinedFilter(&empty), "");
  EXPECT_EQ(FilterDescriptions(list).back(), "");  // no two blanks in a row
}

TEST(Catalogue, ListBuildingKeepsTheLaterOfTwoEqualLanguages) {
  TComponentOwner owner;
  // Two scanners of one class share a language but not an instance name. By language the later
  // one, SEHTML, wins; by instance SEHTML is left out and FIRST remains.
  auto* first = owner.Add(std::make_unique<TIniScanner>());
  first->SetName("FIRST");
  auto* second = owner.Add(std::make_unique<TIniScanner>());
  second->SetName("SEHTML");
  TScannerList list;
  ListByLanguage(owner, list, false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].second, second);
  // Passing false replaces what the list held, so the size is one again and not two.
  ListByInstance(owner, list, false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].second, first);
  ListByInstance(owner, list, true);  // appending skips names already present
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace corvane
