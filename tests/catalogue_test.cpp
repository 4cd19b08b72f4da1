#include "app/catalogue.h"

#include <gtest/gtest.h>

#include "scanners/ini_scanner.h"
#include "scanners/pas_scanner.h"

namespace corvane {
namespace {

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
  EXPECT_EQ(cat.FindOffered("SEHTML"), nullptr);
  EXPECT_EQ(cat.FindOffered("cobol"), nullptr);
}

TEST(Catalogue, ConfiguredInstances) {
  const TScannerCatalogue cat;
  auto* pas = dynamic_cast<TPasScanner*>(cat.Instance("PASCAL"));
  ASSERT_NE(pas, nullptr);
  EXPECT_EQ(pas->CommentAttri->Foreground(), clNavy);
  EXPECT_EQ(pas->CommentAttri->Style(), fsItalic);
  EXPECT_EQ(pas->DirectiveAttri->Foreground(), clGreen);
  EXPECT_EQ(pas->DirectiveAttri->Style(), 0);
  EXPECT_EQ(pas->NumberAttri->Foreground(), clNavy);
  EXPECT_FALSE(pas->PackageSource());
  EXPECT_EQ(pas->DefaultFilter(),
            "Pascal (Delphi) ファイル  (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc");
  EXPECT_EQ(cat.Instance("INI")->DefaultFilter(), "INI ファイル  (*.ini)|*.ini");
}

// The search by extension over the full set of configured filters.
TEST(Catalogue, FindByExtension) {
  const char* filters[][2] = {
      {"BORLANDFORM", "Borland フォーム ファイル  (*.dfm;*.xfm)|*.dfm;*.xfm"},
      {"CPP", "C++ ファイル  (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp"},
      {"FOXPRO", "Foxpro ファイル  (*.prg)|*.prg"},
      {"HTML", "HTML ドキュメント  (*.htm,*.html)|*.htm;*.html"},
      {"INI", "INI ファイル  (*.ini)|*.ini"},
      {"INNO", "Inno Setup スクリプト  (*.iss)|*.iss"},
      {"JAVA", "Java ファイル  (*.java)|*.java"},
      {"JAVASCRIPT", "Javascript ファイル  (*.js)|*.js"},
      {"PASCAL", "Pascal (Delphi) ファイル  (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc"},
      {"PERL", "Perl ファイル  (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi"},
      {"PHP", "PHP ファイル  (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc"},
      {"VisualBasic", "Visual Basic ファイル  (*.bas)|*.bas"},
      {"XML", "XML ドキュメント  (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd"},
      {"NOBAR", "no bar here .txt"},
  };
  std::vector<std::unique_ptr<TIniScanner>> owned;
  TScannerList list;
  for (const auto& f : filters) {
    owned.push_back(std::make_unique<TIniScanner>());
    owned.back()->SetName(f[0]);
    owned.back()->SetDefaultFilter(f[1]);
    list.emplace_back(f[0], owned.back().get());
  }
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
  auto* first = owner.Add(std::make_unique<TIniScanner>());
  first->SetName("FIRST");
  auto* second = owner.Add(std::make_unique<TIniScanner>());
  second->SetName("SEHTML");
  TScannerList list;
  ListByLanguage(owner, list, false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].second, second);
  ListByInstance(owner, list, false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].second, first);
  ListByInstance(owner, list, true);  // appending skips names already present
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace corvane
