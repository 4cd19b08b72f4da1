/*
 * Builds an XML scanner whose default filter also takes in schemas, stylesheets and DTDs, with
 * brace parsing switched off.
 */
#include "app/instances/instances.h"
#include "scanners/xml_scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakeXML() {
  auto s = std::make_unique<TXMLScanner>();
  s->SetDefaultFilter(
      "XML ドキュメント  (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
  s->SetWantBracesParsed(false);
  return s;
}

}  // namespace corvane::instances
