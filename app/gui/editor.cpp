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

TScannerHighlighter::TScannerHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document), codec_(std::make_unique<TextCodec>(Encoding::Utf8)) {}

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
  formats_.clear();
  if (scanner_)
    listener_ = scanner_->HookChange([this](TCustomScanner&) { ScheduleRehighlight(); });
  rehighlight();
}

void TScannerHighlighter::SetTextEncoding(Encoding e) {
  if (e == codec_->encoding()) return;
  codec_ = std::make_unique<TextCodec>(e);
  rehighlight();
}

void TScannerHighlighter::ScheduleRehighlight() {
  // Several attributes may change in one go (a settings file, a style in
  // steps); the repaint follows them all as soon as control returns.
  if (rehighlightPending_) return;
  rehighlightPending_ = true;
  QTimer::singleShot(0, this, [this] {
    rehighlightPending_ = false;
    formats_.clear();
    rehighlight();
  });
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

void TScannerHighlighter::highlightBlock(const QString& text) {
  if (!scanner_ || !scanner_->Enabled()) return;
  const QTextBlock block = currentBlock();
  if (block.blockNumber() == 0)
    scanner_->ResetRange();
  else
    scanner_->SetRange(previousBlockState());
  codec_->Encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                     static_cast<std::size_t>(text.size())),
                 line_);
  scanner_->SetTextEncoding(codec_->encoding());
  scanner_->SetLine(line_.bytes.c_str(), block.blockNumber() + 1);
  const std::size_t end = line_.bytes.size();
  while (!scanner_->AtEndOfLine()) {
    if (const TTokenAttributes* attribute = scanner_->TokenAttribute()) {
      const auto start = static_cast<std::size_t>(scanner_->TokenStart());
      const std::size_t stop = std::min(end, start + scanner_->TokenText().size());
      if (start < stop) {
        const int from = line_.unitOfByte[start];
        const int to = line_.unitOfByte[stop];
        if (to > from) setFormat(from, to - from, FormatOf(attribute));
      }
    }
    scanner_->Next();
  }
  setCurrentBlockState(scanner_->GetRange());
}

// --- TEditor ---

TEditor::TEditor(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new TScannerHighlighter(document())) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setAcceptDrops(true);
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

void TEditor::LoadText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  setPlainText(t);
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
