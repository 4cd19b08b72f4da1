// The editor control: a plain-text editor that colours its lines with a
// scanner, holding Unicode text while the scanner sees the bytes of the
// document's encoding.
#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/scanner.h"
#include "core/text_codec.h"

class QMimeData;
class QTimer;

namespace corvane::gui {

// Text handed to a loading editor piece by piece (see TEditor::LoadFeed).
class TTextFeed {
 public:
  enum class Result { More, Done, Failed };
  virtual ~TTextFeed() = default;
  // Appends the next piece of text to out, about want characters (a piece
  // may be shorter, or longer when it cannot be cut); line breaks may be CR
  // LF, LF or CR. More with nothing appended: nothing is ready yet (never
  // so when wait is set: the feed then waits for it). Done: out holds the
  // last piece. Failed: the text cannot be had whole (the feed has told
  // why).
  virtual Result Next(QString& out, qsizetype want, bool wait) = 0;
};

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
  // Formats are being put on a block (no change of the text).
  bool Reformatting() const { return reformatting_; }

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
  SyntaxLevel syntax_ = SyntaxLevel::Classic;  // the scanner's, as last scanned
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

// The editor. A loaded line longer than LongLine characters is shown cut
// into rows of RowLength characters (Qt lays a block out whole, so one
// block of megabytes would hold the window up): a row after the first is a
// block marked as continuing the line. Only the view is cut: Lines, Text, SelectedText,
// copying and dragging give the lines whole, Enter and pasted line breaks
// end lines for real, and Backspace and Delete at the cut act on the
// characters beside it.
//
// Editing behaviour: new lines take the previous line's
// indent, trailing blanks are trimmed from a line when it is left with
// Enter, the tab key inserts spaces (to the next word start of the line
// above, else the next tab stop), and dropped files are announced instead
// of inserted when AcceptFiles is on.
//
// With CaretPastEndOfLine on, the caret may stand past the end of a line,
// so many space widths beyond it (lines are not wrapped: a block is a
// line). Right at the end of a line and a click beyond it put it there, and
// Up, Down, Page Up and Page Down keep its column even across shorter
// lines. Left and Backspace step back a column, End goes to the real end.
// Text typed, pasted or tabbed there, and Delete joining the next line,
// first fill the line with spaces up to the caret, in the same undo step;
// Enter there breaks the line at its real end. Anything else that moves
// the caret or changes the text takes it back to the real end.
//
// With DragText off, a press inside the selection starts a new selection
// instead of dragging the selected text away.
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
  bool CaretPastEndOfLine() const { return caretPastEnd_; }
  void SetCaretPastEndOfLine(bool on);
  bool DragText() const { return dragText_; }
  void SetDragText(bool on) { dragText_ = on; }

  // The caret's column: characters before it in its line, and the columns
  // it stands beyond the line's end.
  int CaretColumn() const { return textCursor().positionInBlock() + beyond_; }
  int ColumnsBeyondEnd() const { return beyond_; }
  // Where the caret is drawn, in viewport coordinates.
  QRect CaretRect() const;

  // The editor's lines, without an empty last one (so a text ending with a
  // line break has no further line, and an empty editor has no lines at
  // all).
  QStringList Lines() const;
  // The whole text as toPlainText gives it, with LF between lines.
  QString Text() const;
  // The selected text with CR LF line breaks; empty without a selection.
  QString SelectedText() const;
  // Whether the block is a row continuing the line of the block before.
  static bool ContinuesLine(const QTextBlock& block);
  // The line that starts at the block, its rows joined; the block moves on
  // to the next line's.
  static QString LineFrom(QTextBlock& block);
  // Loaded lines longer than LongLine characters are cut into rows of
  // RowLength. Laying out and painting take a few microseconds a character
  // of a block (however little of it shows), so a screen of rows stays
  // well under 0.1 s, and a single line up to LongLine about that.
  static constexpr qsizetype kRowLength = 512;
  static constexpr qsizetype kLongLine = 16384;
  qsizetype RowLength() const { return rowLength_; }
  qsizetype LongLine() const { return longLine_; }
  void SetRowLength(qsizetype row, qsizetype longLine) {
    rowLength_ = std::max<qsizetype>(row, 2);
    longLine_ = std::max(longLine, rowLength_);
  }

  // Replaces the text with the lines; breaks of any kind (CR LF, LF, CR)
  // are read as line breaks. A long text shows its beginning at once and
  // the rest follows in slices while the window stays responsive.
  void LoadText(const QString& text);
  // The same with text that a feed hands over piece by piece: its first
  // pieces before this returns, the rest in slices of the event loop.
  // LoadingEnded tells how it ended (at once for a short text).
  void LoadFeed(std::unique_ptr<TTextFeed> feed);
  // Puts in whatever of a loading text is still to come.
  void FinishLoading();
  // Ends a loading where it is, without LoadingEnded.
  void StopLoading();
  bool Loading() const { return loading_; }
  // Zoom (Ctrl+wheel, Ctrl+plus, Ctrl+minus, Ctrl+0): steps of one point
  // (one pixel for a font sized in pixels) over the font set last, which
  // stays the editor's own (UnzoomedFont); setting a font ends the zoom.
  int Zoom() const { return zoom_; }
  void ZoomBy(int steps);
  void ResetZoom();
  QFont UnzoomedFont() const { return zoom_ ? unzoomed_ : font(); }
  static constexpr int kMinZoomedSize = 4;
  static constexpr int kMaxZoomedSize = 200;
  // Turns of the event loop that put loaded text in (the first included).
  int LoadSlices() const { return slices_; }

 signals:
  void FileDropped(const QString& path);
  // whole: the text came in whole; else the feed failed.
  void LoadingEnded(bool whole);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  using QPlainTextEdit::inputMethodQuery;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  void InsertLineBreak();
  void InsertTab();

  // Caret past the end of a line.
  bool PastEndKey(QKeyEvent* event);
  void MoveVertically(QKeyEvent* event);
  // Puts the caret in the block at layout x, beyond the end if x is.
  void PlaceAt(const QTextBlock& block, qreal x);
  void SetBeyond(int columns);
  // Back to the real end of the line (after a move or an edit).
  void DropBeyond();
  // Fills the line with spaces up to the caret, then runs act, as one edit.
  void PadThen(const std::function<void()>& act);
  void ShowCaretBeyond();
  qreal SpaceWidth() const;
  // The caret's x in its block's layout, columns beyond the end included.
  qreal CaretX() const;
  QPointF BlockOrigin(const QTextBlock& block) const;
  void PlaceFromClick(const QPointF& pos);

  // Backspace and Delete at the cut between two rows: true when handled.
  bool RowKey(QKeyEvent* event);
  // The document's text from..to with the breaks between rows taken out.
  QString JoinedRange(int from, int to) const;

  void StartLoading();
  // Puts loaded text in until the limit: characters for the first slice,
  // else milliseconds (none when negative); ends the loading after the
  // last piece.
  void LoadSlice(bool first, qint64 limit);
  // Puts text at the end, cutting long lines into rows. The end of a line
  // shorter than LongLine is held back until the line's end comes (or the
  // text's).
  void Put(QStringView text, QTextCursor& end);
  // Puts the text of a line being cut at the end.
  void PutRows(QStringView text, QString& run, QTextCursor& end);
  void EndLoading(bool whole);

  TScannerHighlighter* highlighter_;
  std::unique_ptr<TTextFeed> feed_;
  QString pending_;  // text taken in but not yet put in
  qsizetype pendingFrom_ = 0;
  bool loading_ = false;
  bool afterCr_ = false;    // the text put in last ended with a CR
  QString held_;            // the start of the last line, not put in yet
  bool cutting_ = false;    // the last line is being cut into rows
  qsizetype rowFill_ = 0;   // characters in the last row
  bool lastIsRow_ = false;  // the last block continues the line before it
  bool rowsMade_ = false;   // a loading cut a line into rows
  qsizetype rowLength_ = kRowLength;
  qsizetype longLine_ = kLongLine;
  int slices_ = 0;
  QTimer* slice_;
  QMenu* contextMenu_ = nullptr;
  bool acceptFiles_ = false;
  bool dragText_ = true;
  bool caretPastEnd_ = false;
  int beyond_ = 0;            // columns the caret stands past the line's end
  int nativeCaretWidth_ = 1;  // the width of the editor's own caret
  bool steering_ = false;     // the caret is being moved here, not elsewhere
  qreal goalX_ = -1;          // the x Up and Down keep to; < 0: none
  int stretch_ = 0;           // the scroll range stretched to such a caret
  QTimer* blink_;
  bool caretOn_ = true;
  int zoom_ = 0;
  QFont unzoomed_;
  bool zooming_ = false;  // the font is being set by the zoom
  int wheelZoom_ = 0;     // wheel turn not yet a whole step
};

}  // namespace corvane::gui
