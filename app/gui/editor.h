// The editor control: a plain-text editor that colours its lines with a
// scanner, holding Unicode text while the scanner sees the bytes of the
// document's encoding.
#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <memory>
#include <string>
#include <vector>

#include "app/text_codec.h"
#include "core/scanner.h"

namespace corvane::gui {

// The screen colour of a colour value; invalid for clNone.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// Colours every line through the scanner protocol: the range after a line
// is the line's block state, the first line starts from ResetRange, and
// token byte ranges are mapped back to characters. Repaints when the
// scanner reports a change of an attribute or of Enabled.
class TScannerHighlighter : public QSyntaxHighlighter {
 public:
  explicit TScannerHighlighter(QTextDocument* document);
  ~TScannerHighlighter() override;

  TCustomScanner* Scanner() const { return scanner_; }
  void SetScanner(TCustomScanner* scanner);
  // Lets go of the scanner without repainting (before the scanner goes).
  void ReleaseScanner() {
    Unhook();
    scanner_ = nullptr;
  }
  Encoding TextEncoding() const { return codec_->encoding(); }
  void SetTextEncoding(Encoding e);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  void Unhook();
  void ScheduleRehighlight();
  const QTextCharFormat& FormatOf(const TTokenAttributes* attribute);

  TCustomScanner* scanner_ = nullptr;
  TCustomScanner::ListenerId listener_ = 0;
  std::unique_ptr<TextCodec> codec_;
  EncodedText line_;
  QHash<const TTokenAttributes*, QTextCharFormat> formats_;
  bool rehighlightPending_ = false;
};

// The editor. Editing behaviour: new lines take the previous line's
// indent, trailing blanks are trimmed from a line when it is left with
// Enter, the tab key inserts spaces (to the next word start of the line
// above, else the next tab stop), and dropped files are announced instead
// of inserted when AcceptFiles is on.
class TEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TEditor(QWidget* parent = nullptr);

  TScannerHighlighter& Highlighter() { return *highlighter_; }
  void SetScanner(TCustomScanner* scanner) { highlighter_->SetScanner(scanner); }
  TCustomScanner* Scanner() const { return highlighter_->Scanner(); }

  void SetAcceptFiles(bool on) { acceptFiles_ = on; }
  void SetContextMenu(QMenu* menu) { contextMenu_ = menu; }

  // The editor's lines: its blocks, without an empty last one (so a text
  // ending with a line break has no further line, and an empty editor has
  // no lines at all).
  QStringList Lines() const;
  // The selected text with CR LF line breaks; empty without a selection.
  QString SelectedText() const;
  // Replaces the text with the lines; breaks of any kind (CR LF, LF, CR)
  // are read as line breaks.
  void LoadText(const QString& text);

 signals:
  void FileDropped(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void InsertLineBreak();
  void InsertTab();

  TScannerHighlighter* highlighter_;
  QMenu* contextMenu_ = nullptr;
  bool acceptFiles_ = false;
};

}  // namespace corvane::gui
