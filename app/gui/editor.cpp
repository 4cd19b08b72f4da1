#include "app/gui/editor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "export/html_writer.h"

namespace corvane::gui {

QColor ToQColor(TColor c) {
  if (c == clNone) return {};
  const auto rgb = static_cast<std::uint32_t>(ResolveColor(c));
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

TColor FromQColor(const QColor& c) {
  if (!c.isValid()) return clNone;
  return static_cast<TColor>(static_cast<std::uint32_t>(c.red()) |
                             (static_cast<std::uint32_t>(c.green()) << 8) |
                             (static_cast<std::uint32_t>(c.blue()) << 16));
}

// --- TScannerHighlighter ---

namespace {

// Loading.
constexpr qsizetype kLoadSlice = 128 * 1024;  // characters put in before LoadText returns
constexpr qsizetype kLoadPiece = 64 * 1024;   // characters taken at a time
constexpr qsizetype kSliceMax = 256 * 1024;   // a later slice puts in at most this many
constexpr qint64 kSliceMs = 20;               // or ends after this long
constexpr int kIdleMs = 5;                    // a feed with nothing ready is asked again after

// What a block's formats were made from: stale when any of it changed.
struct FormatMark : QTextBlockUserData {
  int generation = 0;
  int rangeBefore = 0;
  int revision = 0;
};

}  // namespace

TScannerHighlighter::TScannerHighlighter(TEditor* editor)
    : QObject(editor),
      editor_(editor),
      document_(editor->document()),
      codec_(std::make_unique<TextCodec>(Encoding::Utf8)) {
  connect(document_, &QTextDocument::contentsChange, this, &TScannerHighlighter::ContentsChanged);
  connect(editor_, &QPlainTextEdit::updateRequest, this, [this] { Schedule(); });
}

TScannerHighlighter::~TScannerHighlighter() {
  Unhook();
}

void TScannerHighlighter::Unhook() {
  if (scanner_ && listener_) scanner_->UnhookChange(listener_);
  listener_ = 0;
}

void TScannerHighlighter::SetScanner(TCustomScanner* scanner) {
  if (scanner == scanner_) return;
  Unhook();
  scanner_ = scanner;
  if (scanner_) {
    syntax_ = scanner_->Syntax();
    listener_ = scanner_->HookChange([this](TCustomScanner& s) {
      // An attribute or Enabled: the ranges stay, the formats go; another
      // syntax level reads every line anew.
      const bool rules = s.Syntax() != syntax_;
      syntax_ = s.Syntax();
      Restart(rules);
    });
  }
  Restart(true);
}

void TScannerHighlighter::SetTextEncoding(Encoding e) {
  if (e == codec_->encoding()) return;
  codec_ = std::make_unique<TextCodec>(e);
  Restart(true);
}

void TScannerHighlighter::Restart(bool ranges) {
  formats_.clear();
  ++generation_;
  if (ranges) valid_ = tailFrom_ = tailEnd_ = 0;
  Schedule();
}

void TScannerHighlighter::Schedule() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    ColourVisible();
  });
}

void TScannerHighlighter::ContentsChanged(int position, int /*removed*/, int added) {
  if (reformatting_) return;
  const int first = document_->findBlock(position).blockNumber();
  const int last = document_->findBlock(position + added).blockNumber();
  const int delta = document_->blockCount() - blockCount_;
  blockCount_ = document_->blockCount();
  if (valid_ > first) {
    // The blocks after the edit keep states that are right again as soon
    // as the state before one of them comes out as it was.
    tailFrom_ = last + 1;
    tailEnd_ = std::max(tailFrom_, valid_ + delta);
    valid_ = first;
  } else if (tailEnd_ > first) {
    tailEnd_ = std::min(tailEnd_, first);
  }
  Schedule();
}

int TScannerHighlighter::RangeBefore(const QTextBlock& block) const {
  const QTextBlock previous = block.previous();
  return previous.isValid() ? previous.userState() : 0;
}

int TScannerHighlighter::Scan(const QTextBlock& block, int number, int rangeBefore,
                              QList<QTextLayout::FormatRange>* formats) {
  if (number == 0)
    scanner_->ResetRange();
  else
    scanner_->SetRange(rangeBefore);
  const QString text = block.text();
  codec_->Encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                     static_cast<std::size_t>(text.size())),
                 line_);
  scanner_->SetTextEncoding(codec_->encoding());
  scanner_->SetLine(line_.bytes.c_str(), number + 1);
  const std::size_t end = line_.bytes.size();
  while (!scanner_->AtEndOfLine()) {
    if (formats) {
      if (const TTokenAttributes* attribute = scanner_->TokenAttribute()) {
        const auto start = static_cast<std::size_t>(scanner_->TokenStart());
        const std::size_t stop = std::min(end, start + scanner_->TokenText().size());
        if (start < stop) {
          const int from = line_.unitOfByte[start];
          const int to = line_.unitOfByte[stop];
          if (to > from) formats->append({from, to - from, FormatOf(attribute)});
        }
      }
    }
    scanner_->Next();
  }
  return scanner_->GetRange();
}

void TScannerHighlighter::EnsureRanges(int upTo) {
  if (!scanner_) return;
  upTo = std::min(upTo, document_->blockCount() - 1);
  if (valid_ > upTo) return;
  QTextBlock block = document_->findBlockByNumber(valid_);
  while (block.isValid() && valid_ <= upTo) {
    const int range = Scan(block, valid_, RangeBefore(block), nullptr);
    const bool settles = valid_ >= tailFrom_ && valid_ < tailEnd_ && range == block.userState();
    block.setUserState(range);
    ++valid_;
    if (settles) {
      valid_ = tailEnd_;
      tailFrom_ = tailEnd_ = 0;
      if (valid_ > upTo) return;
      block = document_->findBlockByNumber(valid_);
      continue;
    }
    block = block.next();
  }
}

const QTextCharFormat& TScannerHighlighter::FormatOf(const TTokenAttributes* attribute) {
  auto it = formats_.find(attribute);
  if (it != formats_.end()) return *it;
  QTextCharFormat f;
  if (const QColor fg = ToQColor(attribute->Foreground()); fg.isValid()) f.setForeground(fg);
  if (const QColor bg = ToQColor(attribute->Background()); bg.isValid()) f.setBackground(bg);
  const TFontStyles style = attribute->Style();
  if (style & fsBold) f.setFontWeight(QFont::Bold);
  if (style & fsItalic) f.setFontItalic(true);
  if (style & fsUnderline) f.setFontUnderline(true);
  if (style & fsStrikeOut) f.setFontStrikeOut(true);
  return *formats_.insert(attribute, f);
}

void TScannerHighlighter::ColourVisible() {
  const auto [first, last] = editor_->VisibleBlocks();
  const bool colouring = scanner_ && scanner_->Enabled();
  if (colouring) EnsureRanges(last);
  QList<QTextLayout::FormatRange> formats;
  int number = first;
  for (QTextBlock block = document_->findBlockByNumber(first); block.isValid() && number <= last;
       block = block.next(), ++number) {
    const int before = colouring ? RangeBefore(block) : 0;
    auto* mark = static_cast<FormatMark*>(block.userData());
    if (mark && mark->generation == generation_ && mark->rangeBefore == before &&
        mark->revision == block.revision())
      continue;
    if (!mark) {
      mark = new FormatMark;
      block.setUserData(mark);  // the block owns it
    }
    mark->generation = generation_;
    mark->rangeBefore = before;
    mark->revision = block.revision();
    formats.clear();
    if (colouring) Scan(block, number, before, &formats);
    if (formats.isEmpty() && block.layout()->formats().isEmpty()) continue;
    reformatting_ = true;
    block.layout()->setFormats(formats);
    document_->markContentsDirty(block.position(), block.length());
    reformatting_ = false;
  }
}

// --- TEditor ---

TEditor::TEditor(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(nullptr), blink_(new QTimer(this)) {
  highlighter_ = new TScannerHighlighter(this);
  slice_ = new QTimer(this);
  slice_->setSingleShot(true);
  slice_->setInterval(0);
  connect(slice_, &QTimer::timeout, this, [this] { LoadSlice(false, kSliceMs); });
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setAcceptDrops(true);
  // A caret past the end of its line goes back to the end when something
  // else moves it or changes the text (the slices of a loading text aside).
  const auto moved = [this] {
    if (!steering_) DropBeyond();
  };
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, moved);
  connect(this, &QPlainTextEdit::selectionChanged, this, moved);
  connect(document(), &QTextDocument::contentsChange, this, [this] {
    if (!highlighter_->Reformatting() && !Loading()) DropBeyond();
  });
  // The editor sets the scroll range anew when its size or the text's
  // changes; a range stretched to a caret past the end stays stretched.
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int min, int max) {
    if (beyond_ > 0 && stretch_ > max) horizontalScrollBar()->setRange(min, stretch_);
  });
  connect(blink_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    viewport()->update(CaretRect());
  });
}

std::pair<int, int> TEditor::VisibleBlocks() const {
  QTextBlock block = firstVisibleBlock();
  const int first = block.isValid() ? block.blockNumber() : 0;
  int last = first;
  const qreal bottom = viewport()->height();
  const QPointF offset = contentOffset();
  for (; block.isValid(); block = block.next()) {
    if (blockBoundingGeometry(block).translated(offset).top() > bottom) break;
    last = block.blockNumber();
  }
  return {first, last};
}

void TEditor::paintEvent(QPaintEvent* event) {
  highlighter_->ColourVisible();  // what is about to show, coloured first
  QPlainTextEdit::paintEvent(event);
  // Past the end of a line the caret is ours to draw (the editor's own is
  // hidden then).
  if (beyond_ > 0 && caretOn_ && hasFocus()) {
    QPainter p(viewport());
    p.fillRect(CaretRect(), palette().color(QPalette::Text));
  }
}

namespace {

// Marks a block that continues the line of the block before it.
constexpr int kRowProperty = QTextFormat::UserProperty + 0x2C0;

QTextBlockFormat RowFormat() {
  QTextBlockFormat f;
  f.setProperty(kRowProperty, true);
  return f;
}

// The format of a block that starts a line.
QTextBlockFormat LineFormat(QTextBlockFormat f) {
  f.clearProperty(kRowProperty);
  return f;
}

// What toPlainText makes of the document's own characters.
void AsPlainText(QString& text) {
  for (QChar& c : text) {
    switch (c.unicode()) {
      case 0xFDD0:  // beginning and end of a frame
      case 0xFDD1:
      case QChar::ParagraphSeparator:
      case QChar::LineSeparator:
        c = QLatin1Char('\n');
        break;
      case QChar::Nbsp:
        c = QLatin1Char(' ');
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool TEditor::ContinuesLine(const QTextBlock& block) {
  return block.blockFormat().boolProperty(kRowProperty);
}

QString TEditor::LineFrom(QTextBlock& block) {
  QString line = block.text();
  block = block.next();
  while (block.isValid() && ContinuesLine(block)) {
    line += block.text();
    block = block.next();
  }
  return line;
}

QStringList TEditor::Lines() const {
  QStringList lines;
  for (QTextBlock b = document()->begin(); b.isValid();) lines.append(LineFrom(b));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

QString TEditor::JoinedRange(int from, int to) const {
  QTextCursor c(document());
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  QString text = c.selectedText();
  if (!rowsMade_) return text;
  // The break before a row is the character just before the row's start.
  std::vector<qsizetype> cuts;
  for (QTextBlock b = document()->findBlock(from).next(); b.isValid() && b.position() <= to;
       b = b.next())
    if (ContinuesLine(b) && b.position() - 1 >= from && b.position() - 1 < to)
      cuts.push_back(b.position() - 1 - from);
  if (cuts.empty()) return text;
  QString joined;
  joined.reserve(text.size() - static_cast<qsizetype>(cuts.size()));
  qsizetype kept = 0;
  for (const qsizetype cut : cuts) {
    joined += QStringView(text).mid(kept, cut - kept);
    kept = cut + 1;
  }
  joined += QStringView(text).mid(kept);
  return joined;
}

QString TEditor::Text() const {
  if (!rowsMade_) return toPlainText();
  QString text = JoinedRange(0, document()->characterCount() - 1);
  AsPlainText(text);
  return text;
}

QString TEditor::SelectedText() const {
  const QTextCursor c = textCursor();
  QString s = JoinedRange(c.selectionStart(), c.selectionEnd());
  s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  s.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return s;
}

QMimeData* TEditor::createMimeDataFromSelection() const {
  const QTextCursor c = textCursor();
  if (rowsMade_ &&
      document()->findBlock(c.selectionStart()) != document()->findBlock(c.selectionEnd())) {
    // Across rows: the lines whole, as plain text.
    QString text = JoinedRange(c.selectionStart(), c.selectionEnd());
    AsPlainText(text);
    auto* data = new QMimeData;
    data->setText(text);
    return data;
  }
  return QPlainTextEdit::createMimeDataFromSelection();
}

// --- Loading ---

void TEditor::StartLoading() {
  StopLoading();
  setPlainText(QString());
  document()->setUndoRedoEnabled(false);  // the loading is no edit to undo
  loading_ = true;
  afterCr_ = cutting_ = lastIsRow_ = rowsMade_ = false;
  held_.clear();
  rowFill_ = 0;
  slices_ = 0;
}

void TEditor::LoadText(const QString& text) {
  StartLoading();
  pending_ = text;  // shared, not copied
  LoadSlice(true, kLoadSlice);
}

void TEditor::LoadFeed(std::unique_ptr<TTextFeed> feed) {
  StartLoading();
  feed_ = std::move(feed);
  LoadSlice(true, kLoadSlice);
}

void TEditor::StopLoading() {
  slice_->stop();
  feed_.reset();
  pending_.clear();
  pendingFrom_ = 0;
  if (!loading_) return;
  loading_ = false;
  document()->setUndoRedoEnabled(true);
}

void TEditor::FinishLoading() {
  if (loading_) LoadSlice(false, -1);
}

void TEditor::EndLoading(bool whole) {
  StopLoading();
  document()->setModified(false);
  emit LoadingEnded(whole);
}

void TEditor::LoadSlice(bool first, qint64 limit) {
  slice_->stop();
  ++slices_;
  QElapsedTimer clock;
  clock.start();
  qsizetype put = 0;
  bool failed = false;
  bool idle = false;
  {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (;;) {
      if (pendingFrom_ < pending_.size()) {
        const qsizetype n = std::min(kLoadPiece, pending_.size() - pendingFrom_);
        Put(QStringView(pending_).mid(pendingFrom_, n), end);
        pendingFrom_ += n;
        put += n;
      } else if (feed_) {
        pending_.clear();
        pendingFrom_ = 0;
        // A text that comes whole at once is whole when LoadFeed returns.
        const TTextFeed::Result r = feed_->Next(pending_, kLoadPiece, first || limit < 0);
        if (r == TTextFeed::Result::Failed) {
          failed = true;
          break;
        }
        if (r == TTextFeed::Result::Done) feed_.reset();
        idle = r == TTextFeed::Result::More && pending_.isEmpty();
        if (idle) break;  // the next slice looks again, a little later
        continue;
      } else {
        break;
      }
      if (limit >= 0 && (first ? put >= limit : put >= kSliceMax || clock.elapsed() >= limit))
        break;
    }
    if (!failed && !feed_ && pendingFrom_ >= pending_.size() && !held_.isEmpty()) {
      end.insertText(held_);  // the last line, without a break after it
      held_.clear();
    }
    end.endEditBlock();
  }
  if (first) moveCursor(QTextCursor::Start);  // where a loaded text is entered
  if (failed) return EndLoading(false);
  if (!feed_ && pendingFrom_ >= pending_.size()) return EndLoading(true);
  slice_->start(idle ? kIdleMs : 0);
}

void TEditor::Put(QStringView text, QTextCursor& end) {
  QString run;  // whole lines, put in with one insertion
  const qsizetype n = text.size();
  qsizetype i = 0;
  if (afterCr_ && n > 0 && text[0] == QLatin1Char('\n')) i = 1;  // the CR's LF
  afterCr_ = false;
  while (i < n) {
    qsizetype j = i;
    while (j < n && text[j] != QLatin1Char('\n') && text[j] != QLatin1Char('\r')) ++j;
    const QStringView part = text.mid(i, j - i);
    if (cutting_) {
      PutRows(part, run, end);
    } else if (held_.size() + part.size() <= longLine_) {
      held_ += part;
    } else {
      // Too long for one block: into rows from the line's start.
      cutting_ = true;
      PutRows(held_, run, end);
      held_.clear();
      PutRows(part, run, end);
    }
    if (j == n) break;
    if (text[j] == QLatin1Char('\r')) {
      if (j + 1 < n && text[j + 1] == QLatin1Char('\n'))
        ++j;
      else if (j + 1 == n)
        afterCr_ = true;
    }
    // The line's end. A block after rows is a line, not a row, so it comes
    // with a format of its own (blocks put in with run take the last's).
    if (lastIsRow_) {
      if (!run.isEmpty()) end.insertText(run);
      run.clear();
      end.insertBlock(LineFormat(end.blockFormat()));
      lastIsRow_ = false;
    } else {
      run += held_;
      run += QLatin1Char('\n');
    }
    held_.clear();
    cutting_ = false;
    rowFill_ = 0;
    i = j + 1;
  }
  if (!run.isEmpty()) end.insertText(run);
}

void TEditor::PutRows(QStringView text, QString& run, QTextCursor& end) {
  qsizetype i = 0;
  while (i < text.size()) {
    if (rowFill_ >= rowLength_) {
      if (text[i].isLowSurrogate()) {  // a pair stays in one row
        run += text[i++];
        ++rowFill_;
        continue;
      }
      if (!run.isEmpty()) end.insertText(run);
      run.clear();
      end.insertBlock(RowFormat());
      lastIsRow_ = rowsMade_ = true;
      rowFill_ = 0;
    }
    const qsizetype take = std::min(rowLength_ - rowFill_, text.size() - i);
    run += text.mid(i, take);
    rowFill_ += take;
    i += take;
  }
}

namespace {
bool IsBlankChar(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
constexpr int kTabWidth = 8;
}  // namespace

void TEditor::InsertLineBreak() {
  QTextCursor c = textCursor();
  c.beginEditBlock();
  c.removeSelectedText();
  const QString lineText = c.block().text();
  int indent = 0;
  while (indent < lineText.size() && IsBlankChar(lineText[indent])) ++indent;
  indent = std::min(indent, c.positionInBlock());
  c.insertBlock(LineFormat(c.blockFormat()));  // a line of its own, never a row
  c.insertText(lineText.left(indent));
  // Trim the blanks left at the end of the line just left.
  const QTextBlock left = c.block().previous();
  const QString leftText = left.text();
  int keep = static_cast<int>(leftText.size());
  while (keep > 0 && IsBlankChar(leftText[keep - 1])) --keep;
  if (keep < leftText.size()) {
    QTextCursor trim(left);
    trim.setPosition(left.position() + keep);
    trim.setPosition(left.position() + static_cast<int>(leftText.size()), QTextCursor::KeepAnchor);
    trim.removeSelectedText();
  }
  c.endEditBlock();
  setTextCursor(c);
}

void TEditor::InsertTab() {
  QTextCursor c = textCursor();
  c.beginEditBlock();
  c.removeSelectedText();
  const int column = c.positionInBlock();
  int target = (column / kTabWidth + 1) * kTabWidth;
  // Smart tab: the next word start of the nearest line above that reaches
  // past the caret.
  for (QTextBlock b = c.block().previous(); b.isValid(); b = b.previous()) {
    const QString above = b.text();
    if (above.trimmed().isEmpty()) continue;
    if (above.size() <= column) break;
    int i = column;
    while (i < above.size() && !IsBlankChar(above[i])) ++i;
    while (i < above.size() && IsBlankChar(above[i])) ++i;
    if (i < above.size()) target = i;
    break;
  }
  c.insertText(QString(target - column, QLatin1Char(' ')));
  c.endEditBlock();
  setTextCursor(c);
}

bool TEditor::RowKey(QKeyEvent* event) {
  if (isReadOnly() || beyond_ > 0 || textCursor().hasSelection()) return false;
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool back = event->key() == Qt::Key_Backspace;
  if (mods != Qt::NoModifier || !(back || event->key() == Qt::Key_Delete)) return false;
  // The cut is no character: the key acts on the one beyond it.
  QTextCursor c = textCursor();
  if (back ? !(c.atBlockStart() && ContinuesLine(c.block()))
           : !(c.atBlockEnd() && ContinuesLine(c.block().next())))
    return false;
  c.movePosition(back ? QTextCursor::PreviousBlock : QTextCursor::NextBlock);
  if (back) c.movePosition(QTextCursor::EndOfBlock);
  if (back ? c.atBlockStart() : c.atBlockEnd()) return false;  // an empty row: joined as Qt does
  c.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                 QTextCursor::KeepAnchor);
  c.removeSelectedText();
  setTextCursor(c);
  return true;
}

void TEditor::keyPressEvent(QKeyEvent* event) {
  // Shift may be needed to type the plus sign; the keypad's keys count too.
  if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_Plus:
      case Qt::Key_Equal:
        return ZoomBy(1);
      case Qt::Key_Minus:
        return ZoomBy(-1);
      case Qt::Key_0:
        return ResetZoom();
      default:
        break;
    }
  }
  if (RowKey(event)) return;
  if (caretPastEnd_ && !isReadOnly() && PastEndKey(event)) return;
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (!isReadOnly() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    InsertLineBreak();
    return;
  }
  if (!isReadOnly() && event->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
    PadThen([this] { InsertTab(); });
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// --- Zoom ---

void TEditor::ZoomBy(int steps) {
  if (!zoom_) unzoomed_ = font();
  QFont f = font();
  const bool points = f.pointSizeF() > 0;
  const int size = points ? qRound(f.pointSizeF()) : f.pixelSize();
  const int zoomed = std::clamp(size + steps, kMinZoomedSize, std::max(kMaxZoomedSize, size));
  if (zoomed == size) return;
  if (points)
    f.setPointSize(zoomed);
  else
    f.setPixelSize(zoomed);
  const int base = points ? qRound(unzoomed_.pointSizeF()) : unzoomed_.pixelSize();
  zooming_ = true;
  setFont(f);
  zooming_ = false;
  zoom_ = zoomed - base;
  if (!zoom_) setFont(unzoomed_);  // back at the start: the very font again
}

void TEditor::ResetZoom() {
  if (!zoom_) return;
  zooming_ = true;
  setFont(unzoomed_);
  zooming_ = false;
  zoom_ = 0;
}

void TEditor::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    wheelZoom_ = 0;
    return QPlainTextEdit::wheelEvent(event);
  }
  // A notch is 120; finer wheels add up to whole steps.
  wheelZoom_ += event->angleDelta().y();
  const int steps = wheelZoom_ / 120;
  wheelZoom_ -= steps * 120;
  if (steps) ZoomBy(steps);
  event->accept();
}

void TEditor::changeEvent(QEvent* event) {
  // A font set from outside is the editor's own again, unzoomed.
  if (event->type() == QEvent::FontChange && !zooming_) zoom_ = 0;
  QPlainTextEdit::changeEvent(event);
}

// --- The caret past the end of a line ---

namespace {

// Whether the key puts text in (as the editor itself decides it).
bool TypesText(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty() || !text.front().isPrint()) return false;
  const auto mods = event->modifiers();
  return !(mods & Qt::ControlModifier) || (mods & Qt::AltModifier);
}

bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TEditor::SetCaretPastEndOfLine(bool on) {
  caretPastEnd_ = on;
  if (!on) DropBeyond();
}

qreal TEditor::SpaceWidth() const {
  const qreal w = QFontMetricsF(document()->defaultFont()).horizontalAdvance(QLatin1Char(' '));
  return w > 0 ? w : 1;
}

QPointF TEditor::BlockOrigin(const QTextBlock& block) const {
  return contentOffset() + blockBoundingGeometry(block).topLeft() + block.layout()->position();
}

qreal TEditor::CaretX() const {
  const QTextCursor c = textCursor();
  const QTextBlock block = c.block();
  document()->documentLayout()->blockBoundingRect(block);  // laid out
  const QTextLine line = block.layout()->lineForTextPosition(c.positionInBlock());
  if (!line.isValid()) return 0;
  return line.cursorToX(c.positionInBlock()) + beyond_ * SpaceWidth();
}

QRect TEditor::CaretRect() const {
  if (beyond_ == 0) return cursorRect();
  const QTextCursor c = textCursor();
  const QTextBlock block = c.block();
  const QPointF origin = BlockOrigin(block);
  const QTextLine line = block.layout()->lineForTextPosition(c.positionInBlock());
  if (!line.isValid()) return cursorRect();
  // Whole pixels as the editor's own caret takes them.
  return QRect(qRound(origin.x() + CaretX()), qRound(origin.y() + line.y()),
               std::max(1, nativeCaretWidth_), static_cast<int>(std::ceil(line.height())));
}

void TEditor::SetBeyond(int columns) {
  columns = std::max(0, columns);
  if (columns == beyond_) return;
  if (beyond_ == 0) {
    nativeCaretWidth_ = cursorWidth();
    setCursorWidth(0);
  } else if (columns == 0) {
    setCursorWidth(nativeCaretWidth_);
  }
  beyond_ = columns;
  if (beyond_ == 0) stretch_ = 0;
  caretOn_ = true;
  if (beyond_ > 0 && hasFocus() && QApplication::cursorFlashTime() > 0)
    blink_->start(QApplication::cursorFlashTime() / 2);
  else
    blink_->stop();
  viewport()->update();
  updateMicroFocus();
}

void TEditor::DropBeyond() {
  goalX_ = -1;
  SetBeyond(0);
}

void TEditor::PadThen(const std::function<void()>& act) {
  const int columns = beyond_;
  QTextCursor c = textCursor();
  if (columns == 0 || c.hasSelection()) {
    act();
    return;
  }
  // The lines are laid out again only at the end of the edit, so the view
  // follows the caret then, from where it was.
  const int scrolled = horizontalScrollBar()->value();
  c.beginEditBlock();
  c.insertText(QString(columns, QLatin1Char(' ')));
  setTextCursor(c);
  DropBeyond();
  act();
  c.endEditBlock();
  horizontalScrollBar()->setValue(scrolled);
  ensureCursorVisible();
}

void TEditor::ShowCaretBeyond() {
  // Only across: the caret's line is already on screen. The scroll range
  // reaches as far as the longest line, so it is stretched to the caret.
  const QRect r = CaretRect();
  QScrollBar* h = horizontalScrollBar();
  const int margin = static_cast<int>(std::ceil(SpaceWidth()));
  const int room = viewport()->width();
  if (r.right() + margin >= room) {
    const int v = h->value() + r.right() + margin - room + 1;
    if (v > h->maximum()) {
      stretch_ = v;
      h->setMaximum(v);
    }
    h->setValue(v);
  } else if (r.left() < 0) {
    h->setValue(h->value() + r.left() - margin);
  }
  viewport()->update();
}

void TEditor::PlaceAt(const QTextBlock& block, qreal x) {
  document()->documentLayout()->blockBoundingRect(block);  // laid out
  const QTextLayout* layout = block.layout();
  QTextCursor c = textCursor();
  const QTextLine line = layout->lineForTextPosition(c.block() == block ? c.positionInBlock() : 0);
  if (!line.isValid()) return;
  const int length = block.length() - 1;
  int position = length;
  int beyond = 0;
  const qreal end = line.cursorToX(length);
  if (line.lineNumber() == layout->lineCount() - 1 && x > end)
    beyond = static_cast<int>(std::lround((x - end) / SpaceWidth()));
  else
    position = line.xToCursor(x);
  c.setPosition(block.position() + position);
  steering_ = true;
  setTextCursor(c);
  steering_ = false;
  SetBeyond(beyond);
}

void TEditor::MoveVertically(QKeyEvent* event) {
  const qreal x = goalX_ >= 0 ? goalX_ : CaretX();
  const QTextCursor before = textCursor();
  const int scrolled = horizontalScrollBar()->value();
  // The editor moves a line or a page and scrolls to it; the column is
  // then put back.
  steering_ = true;
  QPlainTextEdit::keyPressEvent(event);
  steering_ = false;
  const QTextCursor after = textCursor();
  if (after.hasSelection()) {
    DropBeyond();
    return;
  }
  if (after.block() == before.block()) {
    // No line to go to: the caret stays where it was.
    if (after.position() != before.position()) {
      steering_ = true;
      setTextCursor(before);
      steering_ = false;
    }
  } else {
    PlaceAt(after.block(), x);
  }
  horizontalScrollBar()->setValue(scrolled);
  if (beyond_ > 0)
    ShowCaretBeyond();
  else
    ensureCursorVisible();
  goalX_ = x;
}

bool TEditor::PastEndKey(QKeyEvent* event) {
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool plain = mods == Qt::NoModifier;
  if (plain && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                key == Qt::Key_PageDown)) {
    MoveVertically(event);
    return true;
  }
  if (IsModifierKey(key)) return false;
  goalX_ = -1;
  const QTextCursor c = textCursor();
  if (plain && key == Qt::Key_Right && !c.hasSelection() && c.atBlockEnd()) {
    SetBeyond(beyond_ + 1);
    ShowCaretBeyond();
    return true;
  }
  if (beyond_ == 0) return false;
  if ((plain && key == Qt::Key_Left) ||
      (key == Qt::Key_Backspace && (plain || mods == Qt::ShiftModifier))) {
    SetBeyond(beyond_ - 1);
    if (beyond_ > 0)
      ShowCaretBeyond();
    else
      ensureCursorVisible();
    return true;
  }
  if (plain && key == Qt::Key_Delete) {
    // Joins the next line at the caret's column; nothing on the last line.
    if (c.block().next().isValid()) PadThen([&] { QPlainTextEdit::keyPressEvent(event); });
    return true;
  }
  // Padded with the tab below, or in insertFromMimeData.
  if ((plain && key == Qt::Key_Tab) || event->matches(QKeySequence::Paste)) return false;
  if (TypesText(event)) {
    PadThen([&] { QPlainTextEdit::keyPressEvent(event); });
    return true;
  }
  DropBeyond();
  return false;
}

void TEditor::PlaceFromClick(const QPointF& pos) {
  const QTextCursor c = textCursor();
  int beyond = 0;
  if (!c.hasSelection() && c.atBlockEnd() &&
      cursorForPosition(pos.toPoint()).position() == c.position()) {
    const QTextBlock block = c.block();
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    if (line.isValid()) {
      const qreal x = pos.x() - BlockOrigin(block).x();
      const qreal end = line.cursorToX(block.length() - 1);
      if (x > end) beyond = static_cast<int>(std::lround((x - end) / SpaceWidth()));
    }
  }
  SetBeyond(beyond);
}

void TEditor::mousePressEvent(QMouseEvent* event) {
  const bool plain = event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier);
  if (plain && !dragText_ && textCursor().hasSelection()) {
    // A press inside the selection would start dragging it: the selection
    // goes first, so the press starts a new one.
    setTextCursor(cursorForPosition(event->position().toPoint()));
  }
  goalX_ = -1;
  QPlainTextEdit::mousePressEvent(event);
  if (plain && caretPastEnd_ && !isReadOnly()) PlaceFromClick(event->position());
}

void TEditor::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) &&
      caretPastEnd_ && !isReadOnly())
    PlaceFromClick(event->position());
}

void TEditor::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  caretOn_ = true;
  if (beyond_ == 0) return;
  if (QApplication::cursorFlashTime() > 0) blink_->start(QApplication::cursorFlashTime() / 2);
  viewport()->update();
}

void TEditor::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  blink_->stop();
  if (beyond_ > 0) viewport()->update();
}

void TEditor::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() || !event->preeditString().isEmpty())
    PadThen([&] { QPlainTextEdit::inputMethodEvent(event); });
  else
    QPlainTextEdit::inputMethodEvent(event);
}

QVariant TEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (beyond_ > 0 && query == Qt::ImCursorRectangle)
    return QRectF(CaretRect().translated(viewport()->geometry().topLeft()));
  return QPlainTextEdit::inputMethodQuery(query);
}

void TEditor::insertFromMimeData(const QMimeData* source) {
  PadThen([&] {
    const QString text = source && source->hasText() ? source->text() : QString();
    qsizetype brk = 0;
    while (brk < text.size() && text[brk] != QLatin1Char('\r') && text[brk] != QLatin1Char('\n') &&
           text[brk] != QChar::ParagraphSeparator)
      ++brk;
    if (brk == text.size()) brk = -1;
    QTextCursor c = textCursor();
    if (brk < 0 || !ContinuesLine(c.block()) || isReadOnly()) {
      QPlainTextEdit::insertFromMimeData(source);
      return;
    }
    // Into a row: the blocks after the first break are lines of their own,
    // not rows.
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertText(text.left(brk));
    const qsizetype rest = brk + (text.mid(brk, 2) == QLatin1String("\r\n") ? 2 : 1);
    c.insertBlock(LineFormat(c.blockFormat()));
    c.insertText(text.mid(rest));
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
  });
}

void TEditor::contextMenuEvent(QContextMenuEvent* event) {
  if (contextMenu_)
    contextMenu_->exec(event->globalPos());
  else
    QPlainTextEdit::contextMenuEvent(event);
}

namespace {
// A dropped file is only read: taken as a copy (or a link), never as a
// move, after which the source may delete the user's file.
bool TakeAsCopy(QDropEvent* event) {
  for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction})
    if (event->possibleActions() & action) {
      event->setDropAction(action);
      event->accept();
      return true;
    }
  event->ignore();
  return false;
}
}  // namespace

void TEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptFiles_ && event->mimeData()->hasUrls()) {
    TakeAsCopy(event);
    return;
  }
  QPlainTextEdit::dragEnterEvent(event);
}

void TEditor::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptFiles_ && event->mimeData()->hasUrls()) {
    TakeAsCopy(event);
    return;
  }
  QPlainTextEdit::dragMoveEvent(event);
}

void TEditor::dropEvent(QDropEvent* event) {
  if (acceptFiles_ && event->mimeData()->hasUrls()) {
    if (!TakeAsCopy(event)) return;
    // Only the first file counts; the rest of a multiple drop is ignored.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) emit FileDropped(urls.first().toLocalFile());
    return;
  }
  DropBeyond();  // the text goes where it is dropped
  QPlainTextEdit::dropEvent(event);
}

}  // namespace corvane::gui
