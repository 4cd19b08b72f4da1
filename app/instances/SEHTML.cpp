#include "app/instances/instances.h"
#include "scanners/html_scanner.h"

namespace corvane::instances {

// Colours the application's own HTML page; never offered as a language.
std::unique_ptr<TCustomScanner> MakeSEHTML() {
  auto s = std::make_unique<THTMLScanner>();
  s->AndAttri->SetForeground(clNavy);
  s->ASPAttri->SetBackground(clNone);
  s->ASPAttri->SetForeground(clNone);
  s->CommentAttri->SetForeground(clGray);
  s->KeyAttri->SetForeground(clGreen);
  s->TextAttri->SetForeground(clBlack);
  s->ValueAttri->SetStyle(fsBold);
  s->SetDefaultFilter("HTML Document (*.htm,*.html)|*.htm;*.html");
  return s;
}

}  // namespace corvane::instances
