#include "app/gui/editor.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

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
  if (scanner_)
    listener_ = scanner_->HookChange([this](TCustomScanner&) {
      // An attribute or Enabled: the ranges stay, the formats go.
      Restart(false);
    });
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

TEditor::TEditor(QWidget* parent) : QPlainTextEdit(parent), highlighter_(nullptr) {
  highlighter_ = new TScannerHighlighter(this);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setAcceptDrops(true);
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
}

QStringList TEditor::Lines() const {
  QStringList lines;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) lines.append(b.text());
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

QString TEditor::SelectedText() const {
  QString s = textCursor().selectedText();
  s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  s.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return s;
}

namespace {
constexpr qsizetype kLoadSlice = 128 * 1024;  // characters per slice
}  // namespace

void TEditor::LoadText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  pendingText_.clear();
  pendingFrom_ = 0;
  if (t.size() <= kLoadSlice) {
    setPlainText(t);
    return;
  }
  // The first slice ends at a line break, so the rest goes in whole lines.
  qsizetype cut = t.lastIndexOf(QLatin1Char('\n'), kLoadSlice);
  if (cut < 0) cut = kLoadSlice;
  setPlainText(t.left(cut));
  pendingText_ = std::move(t);
  pendingFrom_ = cut;
  document()->setUndoRedoEnabled(false);  // the loading is no edit to undo
  QTimer::singleShot(0, this, &TEditor::LoadSlice);
}

void TEditor::AppendPending(qsizetype n) {
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  end.insertText(pendingText_.mid(pendingFrom_, n));
  pendingFrom_ += n;
  if (pendingFrom_ < pendingText_.size()) return;
  pendingText_.clear();
  pendingFrom_ = 0;
  document()->setUndoRedoEnabled(true);
  document()->setModified(false);
}

void TEditor::LoadSlice() {
  if (!Loading()) return;
  AppendPending(std::min(kLoadSlice, pendingText_.size() - pendingFrom_));
  if (Loading()) QTimer::singleShot(0, this, &TEditor::LoadSlice);
}

void TEditor::FinishLoading() {
  if (Loading()) AppendPending(pendingText_.size() - pendingFrom_);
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
  c.insertBlock();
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

void TEditor::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (!isReadOnly() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    InsertLineBreak();
    return;
  }
  if (!isReadOnly() && event->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
    InsertTab();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TEditor::contextMenuEvent(QContextMenuEvent* event) {
  if (contextMenu_)
    contextMenu_->exec(event->globalPos());
  else
    QPlainTextEdit::contextMenuEvent(event);
}

void TEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptFiles_ && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    return;
  }
  QPlainTextEdit::dragEnterEvent(event);
}

void TEditor::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptFiles_ && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    return;
  }
  QPlainTextEdit::dragMoveEvent(event);
}

void TEditor::dropEvent(QDropEvent* event) {
  if (acceptFiles_ && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    // Only the first file counts; the rest of a multiple drop is ignored.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) emit FileDropped(urls.first().toLocalFile());
    return;
  }
  QPlainTextEdit::dropEvent(event);
}

}  // namespace corvane::gui
