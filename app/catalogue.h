// The configured scanner instances of the application and the catalogue
// operations over them: the lists by language and by instance name, the
// open-dialog filter, the combo box texts and the search by extension.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scanner.h"
#include "export/html_writer.h"

namespace corvane {

// Owns components and frees them with itself; keeps their creation order.
class TComponentOwner {
 public:
  template <class T>
  T* Add(std::unique_ptr<T> component) {
    T* raw = component.get();
    components_.push_back(std::move(component));
    return raw;
  }
  std::size_t ComponentCount() const { return components_.size(); }
  TComponent* Component(std::size_t i) const { return components_[i].get(); }
  // The component with that instance name (exact), or null.
  TComponent* FindComponent(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<TComponent>> components_;
};

// (name, scanner) pairs kept sorted by name, ignoring case.
using TScannerList = std::vector<std::pair<std::string, TCustomScanner*>>;

// Creates every scanner instance of the main window in its order, each with
// its configuration applied (before any settings file is read).
void CreateScannerInstances(TComponentOwner& owner);

// The application's HTML writer HEX, configured: fragment, background
// spans, window colour, black "ＭＳ ゴシック" font, size 2, title "Untitled".
std::unique_ptr<TOstrelExporter> MakeHtmlWriter();

// The writer's font face in the document's encoding.
std::string DefaultFaceIn(Encoding e);

// Points the writer at the scanner for text in that encoding: both tell
// multi-byte characters apart the same way, the size is set, and the font
// face is the default face written in that encoding.
void PrepareWriter(TOstrelExporter& writer, TCustomScanner& scanner, Encoding e,
                   THTMLFontSize size);

// Instance that colours the application's own HTML page; never offered.
inline constexpr std::string_view kPageHtmlInstance = "SEHTML";

void ListByLanguage(const TComponentOwner& owner, TScannerList& list, bool append);
void ListByInstance(const TComponentOwner& owner, TScannerList& list, bool append);
std::string CombinedFilter(const TScannerList* list);
std::vector<std::string> FilterDescriptions(const TScannerList& list);
// ext is the extension with its dot (".pas"); null when no scanner claims it.
TCustomScanner* FindByExtension(const TScannerList* list, std::string_view ext);

// The settings file of an instance below a settings folder:
// <folder>/Settings/<instance name>.ini
std::string SettingsFileOf(const std::string& folder, const TCustomScanner& scanner);

// The instances and both lists, built once.
class TScannerCatalogue {
 public:
  TScannerCatalogue();

  const TComponentOwner& Owner() const { return owner_; }
  const TScannerList& ByLanguage() const { return byLanguage_; }
  const TScannerList& ByInstance() const { return byInstance_; }

  // An offered scanner by instance name or language name, ignoring case.
  TCustomScanner* FindOffered(std::string_view name) const;
  // Any scanner instance by its exact instance name (SEHTML included).
  TCustomScanner* Instance(std::string_view name) const;
  // The HTML writer HEX.
  TOstrelExporter& Writer() const { return *writer_; }

  // LoadSettings for every offered scanner from <folder>/Settings/.
  void LoadSettings(const std::string& folder) const;
  // Every offered scanner at that syntax level (those without a current
  // syntax stay classic); before LoadSettings, so the current syntax's own
  // attributes read theirs.
  void SetSyntax(SyntaxLevel level) const;

 private:
  TComponentOwner owner_;
  TOstrelExporter* writer_;
  TScannerList byLanguage_;
  TScannerList byInstance_;
};

}  // namespace corvane
