/*
 * Creates one configured scanner per table entry, names it and hands it to an owner, then looks
 * scanners up by name, language or extension. The catalogue's constructor fixes the order:
 * scanners first, then the HTML writer, which starts out on the PASCAL scanner, then the two
 * sorted lists. Those lists hold plain pointers into the owner, so they are valid only as long as
 * it is. Syntax level and settings reach the scanners through the list by instance.
 */
#include "app/catalogue.h"

#include <algorithm>
#include <optional>

#include "app/instances/instances.h"

namespace corvane {

// Case matters here, unlike in the lists; if two components share a name, the one added first is
// returned.
TComponent* TComponentOwner::FindComponent(std::string_view name) const {
  for (const auto& c : components_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

namespace {

// The instances, in the main window's creation order. Each language joins
// with its factory in app/instances/.
struct InstanceEntry {
  std::string_view name;
  std::unique_ptr<TCustomScanner> (*make)();
};

// The order counts: BuildList walks the owner backwards, so of two instances with the same
// language name the later one here is listed.
constexpr InstanceEntry kInstances[] = {
    {"PASCAL", instances::MakePASCAL},
    {"SEHTML", instances::MakeSEHTML},
    {"HTML", instances::MakeHTML},
    {"PHP", instances::MakePHP},
    {"PERL", instances::MakePERL},
    {"INI", instances::MakeINI},
    {"VisualBasic", instances::MakeVisualBasic},
    {"CPP", instances::MakeCPP},
    {"INNO", instances::MakeINNO},
    {"JAVA", instances::MakeJAVA},
    {"JAVASCRIPT", instances::MakeJAVASCRIPT},
    {"XML", instances::MakeXML},
    {"BORLANDFORM", instances::MakeBORLANDFORM},
    {"FOXPRO", instances::MakeFOXPRO},
};

void SortByText(TScannerList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
}

bool Contains(const TScannerList& list, std::string_view text) {
  return std::any_of(list.begin(), list.end(),
                     [&](const auto& e) { return CompareText(e.first, text) == 0; });
}

template <class KeyOf>
void BuildList(const TComponentOwner& owner, TScannerList& list, bool append, KeyOf keyOf) {
  if (!append) list.clear();
  // Counts down without the unsigned index wrapping: three components give 2, 1, 0, and an empty
  // owner gives no pass. Going backwards lets the last created scanner claim a key, since Contains
  // then turns earlier ones away.
  for (std::size_t i = owner.ComponentCount(); i-- > 0;) {
    auto* scanner = dynamic_cast<TCustomScanner*>(owner.Component(i));
    if (scanner == nullptr) continue;
    const std::optional<std::string> key = keyOf(*scanner);
    // With append, entries already in the list win over new ones with an equal key.
    if (key && !Contains(list, *key)) list.emplace_back(*key, scanner);
  }
  SortByText(list);
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

void CreateScannerInstances(TComponentOwner& owner) {
  for (const InstanceEntry& entry : kInstances) {
    auto scanner = entry.make();
    scanner->SetName(std::string(entry.name));
    owner.Add(std::move(scanner));
  }
}

void ListByLanguage(const TComponentOwner& owner, TScannerList& list, bool append) {
  BuildList(owner, list, append, [](const TCustomScanner& s) -> std::optional<std::string> {
    return std::string(s.LanguageName());
  });
}

void ListByInstance(const TComponentOwner& owner, TScannerList& list, bool append) {
  BuildList(owner, list, append, [](const TCustomScanner& s) -> std::optional<std::string> {
    // Leaving it out here also keeps SetSyntax and LoadSettings away from it, as they walk this
    // list.
    if (s.Name() == kPageHtmlInstance) return std::nullopt;
    return s.Name();
  });
}

std::string CombinedFilter(const TScannerList* list) {
  std::string out;
  if (list == nullptr) return out;
  for (const auto& [name, scanner] : *list) {
    if (scanner == nullptr || scanner->DefaultFilter().empty()) continue;
    out += scanner->DefaultFilter();
    // A bar is added only where the filter lacks one, so "A|*.a" and "B|*.b|" join to
    // "A|*.a|B|*.b|".
    if (out.back() != '|') out += '|';
  }
  return out;
}

std::vector<std::string> FilterDescriptions(const TScannerList& list) {
  std::vector<std::string> out;
  for (const auto& [name, scanner] : list) {
    // Skips the same scanners as CombinedFilter, so the descriptions keep step with the filters
    // joined there.
    if (scanner == nullptr || scanner->DefaultFilter().empty()) continue;
    const std::string& filter = scanner->DefaultFilter();
    const std::size_t at = filter.find("  ");
    out.push_back(at == std::string::npos ? std::string() : filter.substr(0, at + 1));
  }
  return out;
}

TCustomScanner* FindByExtension(const TScannerList* list, std::string_view ext) {
  const std::string lower = LowerAscii(ext);
  if (lower.empty() || list == nullptr) return nullptr;
  for (const auto& [name, scanner] : *list) {
    if (scanner == nullptr) continue;
    const std::string filter = LowerAscii(scanner->DefaultFilter());
    const std::size_t bar = filter.find('|');
    if (bar == std::string::npos) continue;
    // Only the part after the first bar is searched, since the description before it can repeat
    // the patterns, as in "HTML Document (*.htm,*.html)|*.htm;*.html".
    const std::string_view patterns = std::string_view(filter).substr(bar + 1);
    const std::size_t at = patterns.find(lower);
    if (at == std::string_view::npos) continue;
    const std::size_t after = at + lower.size();
    if (after == patterns.size() || patterns[after] == ';') return scanner;
  }
  return nullptr;
}

std::unique_ptr<TOstrelExporter> MakeHtmlWriter() {
  auto w = std::make_unique<TOstrelExporter>();
  w->SetName("HEX");
  w->SetColor(clWindow);
  w->SetCreateHTMLFragment(true);
  w->SetDefaultFilter("HTML Document (*.htm,*.html)|*.htm;*.html");
  TFont font;
  font.Name = DefaultFaceIn(Encoding::Utf8);
  font.Size = 10;
  font.Color = clBlack;
  w->SetFont(&font);
  w->SetHTMLFontSize(fs02);
  w->SetTitle("Untitled");
  w->SetUseBackground(true);
  return w;
}

std::string DefaultFaceIn(Encoding e) {
  return e == Encoding::Utf8 ? "ＭＳ ゴシック"
                             : "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
}

void PrepareWriter(TOstrelExporter& writer, TCustomScanner& scanner, Encoding e,
                   THTMLFontSize size) {
  writer.SetHighlighter(&scanner);
  writer.SetTextEncoding(e);
  scanner.SetTextEncoding(e);
  writer.SetHTMLFontSize(size);
  // Starts from the current font so that size and colour survive and only the face changes.
  TFont font = writer.Font();
  font.Name = DefaultFaceIn(e);
  writer.SetFont(&font);
}

// The folder may end in a slash or not: "cfg" and "cfg/" both give "cfg/Settings/CPP.ini", and an
// empty folder gives a relative path.
std::string SettingsFileOf(const std::string& folder, const TCustomScanner& scanner) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "Settings/" + scanner.Name() + ".ini";
}

TScannerCatalogue::TScannerCatalogue() {
  CreateScannerInstances(owner_);
  writer_ = owner_.Add(MakeHtmlWriter());
  // Needs the scanners in the owner already, or Instance would find no PASCAL.
  writer_->SetHighlighter(Instance("PASCAL"));
  ListByLanguage(owner_, byLanguage_, false);
  ListByInstance(owner_, byInstance_, false);
}

// Instance names are tried before language names, so a name that is both means the instance.
TCustomScanner* TScannerCatalogue::FindOffered(std::string_view name) const {
  for (const auto& [instance, scanner] : byInstance_)
    if (CompareText(instance, name) == 0) return scanner;
  for (const auto& [language, scanner] : byLanguage_)
    if (CompareText(language, name) == 0) return scanner;
  return nullptr;
}

// A missing name, or one held by a component that is no scanner, gives null.
TCustomScanner* TScannerCatalogue::Instance(std::string_view name) const {
  return dynamic_cast<TCustomScanner*>(owner_.FindComponent(name));
}

void TScannerCatalogue::SetSyntax(SyntaxLevel level) const {
  for (const auto& [instance, scanner] : byInstance_) scanner->SetSyntax(level);
}

void TScannerCatalogue::LoadSettings(const std::string& folder) const {
  for (const auto& [instance, scanner] : byInstance_)
    scanner->LoadSettings(SettingsFileOf(folder, *scanner));
}

}  // namespace corvane
