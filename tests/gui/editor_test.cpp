// The editor control on its own, driven by real key and mouse events: the
// caret past the end of a line, and text that cannot be dragged away.
#include "app/gui/editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <functional>

namespace corvane::gui {
namespace {

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

void Keys(QWidget* w, int key, int times) {
  for (int i = 0; i < times; ++i) Key(w, key);
}

void Type(QWidget* w, const QString& text) {
  for (QChar ch : text) Key(w, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
}

void Mouse(QWidget* viewport, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(viewport, &e);
}

void Click(QWidget* viewport, QPointF at) {
  Mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
  Mouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Counts the requests for the selection's data: a drag starts with one.
class WatchedEditor : public TEditor {
 public:
  mutable int selectionDataRequests = 0;

 protected:
  QMimeData* createMimeDataFromSelection() const override {
    ++selectionDataRequests;
    return TEditor::createMimeDataFromSelection();
  }
};

class Editor : public testing::Test {
 protected:
  WatchedEditor e;

  void SetUp() override {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(13);
    e.setFont(f);
    e.resize(400, 200);
    e.SetCaretPastEndOfLine(true);
    e.show();
    QApplication::setActiveWindow(&e);
    e.setFocus();
    QApplication::processEvents();
  }
  // Text in, caret at the end of a line.
  void Start(const QString& text, int line) {
    e.setPlainText(text);
    QTextCursor c(e.document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::EndOfBlock);
    e.setTextCursor(c);
  }
  qreal Space() const { return QFontMetricsF(e.font()).horizontalAdvance(QLatin1Char(' ')); }
  int Line() const { return e.textCursor().blockNumber(); }
  std::string Text() const { return e.toPlainText().toStdString(); }
  // A point in the viewport the given number of columns past the end of
  // the line (columns plus a little, so it rounds to them).
  QPointF PastEnd(int line, qreal columns) {
    QTextCursor c(e.document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::EndOfBlock);
    const QRect end = e.cursorRect(c);
    return {end.left() + columns * Space(), end.center().y() + 0.0};
  }
};

TEST_F(Editor, RightAtTheEndOfALineGoesPastItAndTypingFillsWithSpaces) {
  Start(QStringLiteral("ab\ncd"), 0);
  const QRect end = e.CaretRect();
  Keys(&e, Qt::Key_Right, 3);
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(e.CaretColumn(), 5);
  EXPECT_EQ(e.ColumnsBeyondEnd(), 3);
  EXPECT_EQ(Text(), "ab\ncd");  // moving adds nothing
  EXPECT_NEAR(e.CaretRect().left(), end.left() + 3 * Space(), 1.0);
  EXPECT_EQ(e.CaretRect().top(), end.top());
  Type(&e, QStringLiteral("xy"));
  EXPECT_EQ(Text(), "ab   xy\ncd");
  EXPECT_EQ(e.CaretColumn(), 7);
  EXPECT_EQ(e.ColumnsBeyondEnd(), 0);
}

TEST_F(Editor, KeysPastTheEndOfALine) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> keys;
    QString text;  // afterwards
    int line, column;
  };
  const QString ab = QStringLiteral("ab\ncd");
  const Case cases[] = {
      {"Left steps back a column", [](QWidget* w) { Key(w, Qt::Key_Left); }, ab, 0, 4},
      {"Backspace steps back, deleting nothing", [](QWidget* w) { Key(w, Qt::Key_Backspace); }, ab,
       0, 4},
      {"Left back to the end and on", [](QWidget* w) { Keys(w, Qt::Key_Left, 4); }, ab, 0, 1},
      {"End goes to the real end", [](QWidget* w) { Key(w, Qt::Key_End); }, ab, 0, 2},
      {"Home goes to the start", [](QWidget* w) { Key(w, Qt::Key_Home); }, ab, 0, 0},
      {"Right goes on", [](QWidget* w) { Key(w, Qt::Key_Right); }, ab, 0, 6},
      {"Enter breaks at the real end", [](QWidget* w) { Key(w, Qt::Key_Return, {}, "\r"); },
       "ab\n\ncd", 1, 0},
      {"Tab fills, then tabs", [](QWidget* w) { Key(w, Qt::Key_Tab, {}, "\t"); }, "ab      \ncd", 0,
       8},
      {"Delete joins the next line at the caret", [](QWidget* w) { Key(w, Qt::Key_Delete); },
       "ab   cd", 0, 5},
      {"Paste fills first",
       [](QWidget* w) {
         QApplication::clipboard()->setText(QStringLiteral("P\nQ"));
         Key(w, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
       },
       "ab   P\nQ\ncd", 1, 1},
      {"Shift+Left selects from the real end",
       [](QWidget* w) { Key(w, Qt::Key_Left, Qt::ShiftModifier); }, ab, 0, 1},
      {"a modifier alone keeps the caret where it is",
       [](QWidget* w) { Key(w, Qt::Key_Shift, Qt::ShiftModifier); }, ab, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(ab, 0);
    Keys(&e, Qt::Key_Right, 3);
    ASSERT_EQ(e.CaretColumn(), 5);
    c.keys(&e);
    EXPECT_EQ(Text(), c.text.toStdString());
    EXPECT_EQ(Line(), c.line);
    EXPECT_EQ(e.CaretColumn(), c.column);
    // Past the end only where the line has no character.
    EXPECT_EQ(e.ColumnsBeyondEnd(),
              std::max(0, c.column - static_cast<int>(e.textCursor().block().text().size())));
  }
}

TEST_F(Editor, UpAndDownKeepTheColumnAcrossShortLines) {
  Start(QStringLiteral("abcdefgh\nab\n\nabcdefgh"), 0);
  Keys(&e, Qt::Key_Left, 2);
  ASSERT_EQ(e.CaretColumn(), 6);
  struct Step {
    int key, line, column, beyond;
  };
  const Step steps[] = {
      {Qt::Key_Down, 1, 6, 4}, {Qt::Key_Down, 2, 6, 6},
      {Qt::Key_Down, 3, 6, 0}, {Qt::Key_Down, 3, 6, 0},  // no line below: stays
      {Qt::Key_Up, 2, 6, 6},   {Qt::Key_Up, 1, 6, 4},
      {Qt::Key_Up, 0, 6, 0},   {Qt::Key_Up, 0, 6, 0},  // no line above
  };
  for (const Step& s : steps) {
    Key(&e, s.key);
    EXPECT_EQ(Line(), s.line);
    EXPECT_EQ(e.CaretColumn(), s.column);
    EXPECT_EQ(e.ColumnsBeyondEnd(), s.beyond);
  }
  // A page at a time too.
  QStringList lines;
  for (int i = 0; i < 60; ++i) lines.append(i % 3 ? QStringLiteral("abcdefgh") : QString());
  Start(lines.join('\n'), 1);
  Keys(&e, Qt::Key_Left, 2);
  for (int key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}) {
    const int before = Line();
    Key(&e, key);
    EXPECT_NE(Line(), before);
    EXPECT_EQ(e.CaretColumn(), 6);
  }
  Keys(&e, Qt::Key_PageUp, 3);
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(e.CaretColumn(), 6);
  EXPECT_EQ(e.ColumnsBeyondEnd(), 6);

  // From past the end of a short line on to longer ones.
  Start(QStringLiteral("ab\nabcdefgh\nabc"), 0);
  Keys(&e, Qt::Key_Right, 10);
  Key(&e, Qt::Key_Down);
  EXPECT_EQ(e.CaretColumn(), 12);
  EXPECT_EQ(e.ColumnsBeyondEnd(), 4);
  Key(&e, Qt::Key_Down);
  EXPECT_EQ(e.CaretColumn(), 12);
  Type(&e, QStringLiteral("z"));
  EXPECT_EQ(Text(), "ab\nabcdefgh\nabc         z");
}

TEST_F(Editor, AClickPastTheEndPutsTheCaretInThatColumn) {
  Start(QStringLiteral("abc\nab\nabcd"), 2);
  Click(e.viewport(), PastEnd(1, 3.2));
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(e.CaretColumn(), 5);
  EXPECT_NEAR(e.CaretRect().left(), PastEnd(1, 3).x(), 1.0);
  Type(&e, QStringLiteral("z"));
  EXPECT_EQ(Text(), "abc\nab   z\nabcd");
  // Within the line, and just past its end, the caret is in the text.
  Click(e.viewport(), PastEnd(0, -1.2));
  EXPECT_EQ(e.CaretColumn(), 2);
  EXPECT_EQ(e.ColumnsBeyondEnd(), 0);
  Click(e.viewport(), PastEnd(0, 7));
  Click(e.viewport(), PastEnd(0, 0.3));
  EXPECT_EQ(e.CaretColumn(), 3);
  EXPECT_EQ(e.ColumnsBeyondEnd(), 0);
}

TEST_F(Editor, UndoTakesTheFillingBackAndEditsBringTheCaretBack) {
  Start(QStringLiteral("ab\ncd"), 0);
  Keys(&e, Qt::Key_Right, 3);
  Type(&e, QStringLiteral("xyz"));
  ASSERT_EQ(Text(), "ab   xyz\ncd");
  for (int i = 0; i < 2 && e.toPlainText() != "ab\ncd"; ++i)
    Key(&e, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
  EXPECT_EQ(Text(), "ab\ncd");
  EXPECT_EQ(e.ColumnsBeyondEnd(), 0);

  // Whatever else moves the caret or changes the text ends the columns
  // past the end.
  const std::pair<const char*, std::function<void()>> others[] = {
      {"undo", [&] { e.undo(); }},
      {"a move", [&] { e.moveCursor(QTextCursor::Start); }},
      {"an edit elsewhere", [&] { QTextCursor(e.document()).insertText(QStringLiteral("#")); }},
      {"select all", [&] { e.selectAll(); }},
      {"the option turned off", [&] { e.SetCaretPastEndOfLine(false); }},
  };
  for (const auto& [name, act] : others) {
    SCOPED_TRACE(name);
    e.SetCaretPastEndOfLine(true);
    Start(QStringLiteral("ab\ncd"), 1);
    Type(&e, QStringLiteral("e"));
    Keys(&e, Qt::Key_Right, 2);
    ASSERT_EQ(e.ColumnsBeyondEnd(), 2);
    act();
    EXPECT_EQ(e.ColumnsBeyondEnd(), 0);
    EXPECT_EQ(e.cursorWidth(), 1);  // the editor's own caret is back
    EXPECT_LE(e.CaretColumn(), e.textCursor().block().text().size());
  }
}

TEST_F(Editor, WithTheOptionOffTheCaretStaysInTheText) {
  e.SetCaretPastEndOfLine(false);
  Start(QStringLiteral("abcdef\nab\ncd"), 0);
  Key(&e, Qt::Key_Right);
  EXPECT_EQ(Line(), 1);  // on to the next line
  EXPECT_EQ(e.CaretColumn(), 0);
  Start(QStringLiteral("abcdef\nab\ncd"), 0);
  Key(&e, Qt::Key_Down);
  EXPECT_EQ(e.CaretColumn(), 2);
  Click(e.viewport(), PastEnd(2, 5));
  EXPECT_EQ(Line(), 2);
  EXPECT_EQ(e.CaretColumn(), 2);
  Type(&e, QStringLiteral("z"));
  EXPECT_EQ(Text(), "abcdef\nab\ncdz");
  EXPECT_EQ(e.ColumnsBeyondEnd(), 0);
}

TEST_F(Editor, TheCaretPastTheEndIsDrawnWhereItIsAlsoScrolled) {
  Start(QString(80, QLatin1Char('a')) + QStringLiteral("\nab"), 1);
  const QRect end = e.CaretRect();
  Keys(&e, Qt::Key_Right, 4);
  QRect caret = e.CaretRect();
  EXPECT_NEAR(caret.left(), end.left() + 4 * Space(), 1.0);
  const auto drawn = [&](QRect r) {
    const QImage shot = e.viewport()->grab().toImage();
    const QColor ink = e.palette().color(QPalette::Text);
    return shot.pixelColor(r.left(), r.center().y()) == ink &&
           shot.pixelColor(r.left(), r.top() + 1) == ink;
  };
  EXPECT_TRUE(drawn(caret));
  EXPECT_EQ(e.cursorWidth(), 0);  // the editor's own caret stays hidden

  // Scrolled across, the caret goes with the text.
  e.horizontalScrollBar()->setValue(30);
  QApplication::processEvents();
  EXPECT_EQ(e.CaretRect().left(), caret.left() - 30);
  EXPECT_TRUE(drawn(e.CaretRect()));

  // Far past the right edge, further than any line reaches, the view
  // follows the caret.
  Keys(&e, Qt::Key_Right, 150);
  QApplication::processEvents();
  caret = e.CaretRect();
  EXPECT_EQ(e.CaretColumn(), 156);
  EXPECT_GE(caret.left(), 0);
  EXPECT_LT(caret.right(), e.viewport()->width());
  EXPECT_TRUE(drawn(caret));
  // And back past the left edge.
  Keys(&e, Qt::Key_Left, 150);
  QApplication::processEvents();
  caret = e.CaretRect();
  EXPECT_GE(caret.left(), 0);
  EXPECT_LT(caret.right(), e.viewport()->width());

  // So too where no line needs scrolling, and what is typed there shows.
  Start(QStringLiteral("ab\ncd"), 0);
  QApplication::processEvents();
  ASSERT_EQ(e.horizontalScrollBar()->maximum(), 0);
  Keys(&e, Qt::Key_Right, 100);
  QApplication::processEvents();
  caret = e.CaretRect();
  EXPECT_GE(caret.left(), 0);
  EXPECT_LT(caret.right(), e.viewport()->width());
  EXPECT_GT(e.horizontalScrollBar()->value(), 0);
  Type(&e, QStringLiteral("x"));
  QApplication::processEvents();
  EXPECT_EQ(Text(), "ab" + std::string(100, ' ') + "x\ncd");
  caret = e.CaretRect();
  EXPECT_GE(caret.left(), 0);
  EXPECT_LT(caret.right(), e.viewport()->width());
}

TEST_F(Editor, TextCanBeDraggedOnlyWhenAllowed) {
  e.SetCaretPastEndOfLine(false);
  // Presses inside the selection "some text", then moves well past the
  // drag distance, to the "p" of "</pre>".
  const auto pressAndMove = [&] {
    e.setPlainText(QStringLiteral("<pre>some text</pre>\nmore"));
    QTextCursor c(e.document());
    c.setPosition(5);
    c.setPosition(14, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    e.selectionDataRequests = 0;
    c.setPosition(7);
    const QPointF inside = e.cursorRect(c).center();
    Mouse(e.viewport(), QEvent::MouseButtonPress, inside, Qt::LeftButton);
    c.setPosition(17);
    const QPointF to = e.cursorRect(c).center();
    EXPECT_GT(to.x() - inside.x(), QApplication::startDragDistance());
    Mouse(e.viewport(), QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(e.viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EQ(Text(), "<pre>some text</pre>\nmore");
  };
  ASSERT_TRUE(e.DragText());
  pressAndMove();
  EXPECT_EQ(e.selectionDataRequests, 1);  // the drag's

  e.SetDragText(false);
  pressAndMove();
  EXPECT_EQ(e.selectionDataRequests, 0);
  // The press started a selection of its own instead.
  EXPECT_EQ(e.textCursor().selectedText().toStdString(), "me text</p");

  // A right click keeps the selection (for the context menu's copy).
  const QPointF inside = e.cursorRect().center() - QPointF(3 * Space(), 0);
  QMouseEvent right(QEvent::MouseButtonPress, inside, e.viewport()->mapToGlobal(inside),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(e.viewport(), &right);
  EXPECT_EQ(e.textCursor().selectedText().toStdString(), "me text</p");
}

}  // namespace
}  // namespace corvane::gui

// --- Loading, and lines cut into rows ---

namespace corvane::gui {
namespace {

// Hands its pieces over one per call; fails after them when told to.
class PieceFeed : public TTextFeed {
 public:
  PieceFeed(QStringList pieces, bool fail) : pieces_(std::move(pieces)), fail_(fail) {}
  Result Next(QString& out, qsizetype, bool) override {
    if (next_ < pieces_.size()) out += pieces_[next_++];
    if (next_ < pieces_.size()) return Result::More;
    return fail_ ? Result::Failed : Result::Done;
  }

 private:
  QStringList pieces_;
  qsizetype next_ = 0;
  bool fail_;
};

// The blocks' texts, rows and all.
QStringList Blocks(const TEditor& e) {
  QStringList blocks;
  for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) blocks.append(b.text());
  return blocks;
}

TEST_F(Editor, AFeedComesInOverSeveralTurnsAndEndsOnce) {
  // Pieces of 100 KB: the first slice takes two, the rest follow as the
  // event loop turns. A CR LF cut between two pieces is one break.
  const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\r');
  QStringList pieces;
  QString whole;
  for (int i = 0; i < 40; ++i) {
    QString piece = QStringLiteral("\n") + line.repeated(1000);
    if (i == 0) piece.remove(0, 1);
    pieces.append(piece);
    whole += piece;
  }
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "whole");
    QList<bool> ended;
    const auto c =
        QObject::connect(&e, &TEditor::LoadingEnded, [&](bool whole) { ended.append(whole); });
    e.LoadFeed(std::make_unique<PieceFeed>(pieces, fail));
    EXPECT_TRUE(e.Loading());
    EXPECT_EQ(e.LoadSlices(), 1);
    EXPECT_GT(e.document()->blockCount(), 100);  // a screen and more
    EXPECT_EQ(e.textCursor().position(), 0);
    while (e.Loading()) QApplication::processEvents();
    EXPECT_GT(e.LoadSlices(), 2);
    EXPECT_EQ(ended, QList<bool>{!fail});
    if (!fail) {
      EXPECT_EQ(e.Lines().size(), 40000);
      whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      whole.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      EXPECT_EQ(e.Text(), whole);
      EXPECT_FALSE(e.document()->isModified());
      EXPECT_TRUE(e.document()->isUndoRedoEnabled());
    }
    QObject::disconnect(c);
  }

  // Finishing puts the rest in at once; stopping leaves it out, silently.
  QList<bool> ended;
  QObject::connect(&e, &TEditor::LoadingEnded, [&](bool whole) { ended.append(whole); });
  e.LoadFeed(std::make_unique<PieceFeed>(pieces, false));
  e.FinishLoading();
  EXPECT_FALSE(e.Loading());
  EXPECT_EQ(e.Lines().size(), 40000);
  e.LoadFeed(std::make_unique<PieceFeed>(pieces, false));
  e.StopLoading();
  QApplication::processEvents();
  EXPECT_FALSE(e.Loading());
  EXPECT_LT(e.Lines().size(), 40000);
  EXPECT_EQ(ended, QList<bool>{true});
}

TEST_F(Editor, LongLinesShowInRowsButAreGivenWhole) {
  e.SetRowLength(4, 5);
  // "𝄞" is a surrogate pair: it stays in one row. Lines of 5 stay whole.
  e.LoadText(QStringLiteral("abcdefghij\r\n12345\r\nxyz𝄞w\r"));
  EXPECT_EQ(Blocks(e), QStringList({"abcd", "efgh", "ij", "12345", "xyz𝄞", "w", ""}));
  EXPECT_EQ(e.Lines(), QStringList({"abcdefghij", "12345", "xyz𝄞w"}));
  EXPECT_EQ(e.Text(), QStringLiteral("abcdefghij\n12345\nxyz𝄞w\n"));

  // A selection across a cut, copied, is the text itself.
  QTextCursor c(e.document());
  c.setPosition(2);
  c.setPosition(14, QTextCursor::KeepAnchor);  // "cd|efgh|ij", the break and "1"
  e.setTextCursor(c);
  EXPECT_EQ(e.SelectedText(), QStringLiteral("cdefghij\r\n1"));
  e.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cdefghij\n1"));

  // Backspace and Delete at a cut take the character beyond it.
  c.setPosition(5);  // the start of the row "efgh"
  e.setTextCursor(c);
  Key(&e, Qt::Key_Backspace);
  EXPECT_EQ(e.Lines().first(), "abcefghij");
  c = e.textCursor();
  c.movePosition(QTextCursor::EndOfBlock);  // after "abc"
  e.setTextCursor(c);
  Key(&e, Qt::Key_Delete);
  EXPECT_EQ(e.Lines().first(), "abcfghij");

  // Enter and a pasted line break in a row end the line for real.
  c.setPosition(e.document()->findBlockByNumber(1).position() + 1);  // "f|gh"
  e.setTextCursor(c);
  Key(&e, Qt::Key_Return);
  EXPECT_EQ(e.Lines().mid(0, 2), QStringList({"abcf", "ghij"}));
  QApplication::clipboard()->setText(QStringLiteral("P\nQ\nR"));
  c.setPosition(e.document()->findBlockByNumber(3).position() + 1);  // "i|j"
  e.setTextCursor(c);
  e.paste();
  EXPECT_EQ(e.Lines(), QStringList({"abcf", "ghiP", "Q", "Rj", "12345", "xyz𝄞w"}));
  // Undo brings the rows back as they were.
  e.undo();
  e.undo();
  EXPECT_EQ(e.Lines(), QStringList({"abcfghij", "12345", "xyz𝄞w"}));
}

}  // namespace
}  // namespace corvane::gui
