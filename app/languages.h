// The names a language goes by: its instance name ("PASCAL"), its language
// name ("ObjectPascal") and the common aliases people type ("pas", "c++",
// "js", ...). `corvane --lang` and ConvertToHtml take them all.
#pragma once

#include <string>
#include <string_view>

#include "app/catalogue.h"

namespace corvane {

// The offered scanner an instance name, a language name or a common alias
// names, case ignored; null when none does.
TCustomScanner* FindLanguage(const TScannerCatalogue& catalogue, std::string_view name);

// The aliases of an instance, comma-separated, as `corvane languages` lists
// them.
std::string AliasesOf(std::string_view instance);

// The offered languages, one line each, "  INSTANCE (Language name)", in
// the order of their language names: the list an unknown name is answered
// with.
std::string LanguageList(const TScannerCatalogue& catalogue);

}  // namespace corvane
