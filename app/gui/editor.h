// The editor control: a plain-text editor that colours its lines with a
// scanner, holding Unicode text while the scanner sees the bytes of the
// document's encoding.
#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextLayout>
#include <memory>
#include <string>
#include <vector>

#include "app/text_codec.h"
#include "core/scanner.h"

namespace corvane::gui {

// The screen colour of a colour value; invalid for clNone.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

class TEditor;

// Colours lines through the scanner protocol: the range after each line is
// kept as the line's block state (the first line starts from ResetRange),
// and token byte ranges in the document's encoding are mapped back to
// characters. Work follows what is on screen: range states are computed up
// to the last visible line (scanning only, which is fast), and formats are
// applied to visible lines only, so a large file shows at once. An edit
// rescans from its line until a state matches the one it had before, so
// typing stays immediate. Repaints when the scanner reports a change of an
// attribute or of Enabled.
class TScannerHighlighter : public QObject {
 public:
  explicit TScannerHighlighter(TEditor* editor);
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

  // Brings the formats of the lines on screen up to date.
  void ColourVisible();
  // Lines whose range state is known (for tests and measurements).
  int ValidRanges() const { return valid_; }

 private:
  void Unhook();
  void Restart(bool ranges);
  void Schedule();
  void ContentsChanged(int position, int removed, int added);
  // Brings the range states of blocks [0, upTo] up to date.
  void EnsureRanges(int upTo);
  // Scans the block from the range before it; fills formats when given.
  int Scan(const QTextBlock& block, int number, int rangeBefore,
           QList<QTextLayout::FormatRange>* formats);
  int RangeBefore(const QTextBlock& block) const;
  const QTextCharFormat& FormatOf(const TTokenAttributes* attribute);

  TEditor* editor_;
  QTextDocument* document_;
  TCustomScanner* scanner_ = nullptr;
  TCustomScanner::ListenerId listener_ = 0;
  std::unique_ptr<TextCodec> codec_;
  EncodedText line_;
  QHash<const TTokenAttributes*, QTextCharFormat> formats_;
  int valid_ = 0;       // blocks [0, valid_) hold their range state
  int tailFrom_ = 0;    // after an edit: blocks [tailFrom_, tailEnd_) hold
  int tailEnd_ = 0;     // states that are right if the state before is
  int blockCount_ = 1;  // block count at the last change
  int generation_ = 1;  // formats of an older generation are stale
  bool reformatting_ = false;
  bool pending_ = false;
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

  // The first and last block numbers on screen.
  std::pair<int, int> VisibleBlocks() const;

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
  // are read as line breaks. A long text shows its beginning at once and
  // the rest follows in slices while the window stays responsive.
  void LoadText(const QString& text);
  // Puts in whatever of a loading text is still to come.
  void FinishLoading();
  bool Loading() const { return !pendingText_.isEmpty(); }

 signals:
  void FileDropped(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void InsertLineBreak();
  void InsertTab();

  void LoadSlice();
  // Puts the next n characters of the loading text in; ends the loading
  // after the last.
  void AppendPending(qsizetype n);

  TScannerHighlighter* highlighter_;
  QString pendingText_;  // the rest of a text being loaded
  qsizetype pendingFrom_ = 0;
  QMenu* contextMenu_ = nullptr;
  bool acceptFiles_ = false;
};

}  // namespace corvane::gui
