/*
 * Resolves a typed name to a scanner of the catalogue and lists the names on offer. One constant
 * alias table serves both lookup and listing: it leads from an alias to an instance name, which
 * the catalogue must still resolve, so an alias alone does not make a language available.
 */
#include "app/languages.h"

namespace corvane {

namespace {

struct Alias {
  std::string_view name;
  std::string_view instance;
};

// By instance, in the order `corvane languages` shows them.
constexpr Alias kAliases[] = {
    {"dfm", "BORLANDFORM"},
    {"c", "CPP"},
    {"cpp", "CPP"},
    {"c++", "CPP"},
    {"cxx", "CPP"},
    {"h", "CPP"},
    {"prg", "FOXPRO"},
    {"foxpro", "FOXPRO"},
    {"vfp", "FOXPRO"},
    {"html", "HTML"},
    {"htm", "HTML"},
    {"ini", "INI"},
    {"iss", "INNO"},
    {"inno", "INNO"},
    {"java", "JAVA"},
    {"js", "JAVASCRIPT"},
    {"javascript", "JAVASCRIPT"},
    {"pas", "PASCAL"},
    {"pascal", "PASCAL"},
    {"delphi", "PASCAL"},
    {"objectpascal", "PASCAL"},
    {"pl", "PERL"},
    {"perl", "PERL"},
    {"php", "PHP"},
    {"vb", "VisualBasic"},
    {"bas", "VisualBasic"},
    {"vb6", "VisualBasic"},
    {"visualbasic", "VisualBasic"},
    {"xml", "XML"},
    {"xsl", "XML"},
};

}  // namespace

TCustomScanner* FindLanguage(const TScannerCatalogue& catalogue, std::string_view name) {
  // The catalogue's own names come first, so an alias cannot shadow them.
  if (TCustomScanner* scanner = catalogue.FindOffered(name)) return scanner;
  for (const Alias& a : kAliases)
    if (CompareText(a.name, name) == 0) return catalogue.FindOffered(a.instance);
  return nullptr;
}

std::string AliasesOf(std::string_view instance) {
  std::string out;
  // The comparison is exact here, unlike in FindLanguage: "PERL" gives "pl,perl", while "perl"
  // gives an empty string.
  for (const Alias& a : kAliases)
    if (a.instance == instance) {
      if (!out.empty()) out += ',';
      out += a.name;
    }
  return out;
}

std::string LanguageList(const TScannerCatalogue& catalogue) {
  std::string names;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    names += "  ";
    names += scanner->Name();
    names += " (";
    names += language;
    names += ")\n";
  }
  return names;
}

}  // namespace corvane
