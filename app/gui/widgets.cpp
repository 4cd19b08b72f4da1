/*
 * Paints the colour swatches and lists and keeps the window's stored values. TOwnerDrawList leaves
 * drawing to OwnerDrawDelegate, which asks the list back for each row's font, colours, swatch and
 * elided text, so painting and tool tips share the same measurements. Choosing a row, by mouse or
 * Enter, ends in the one chosen_ callback. TFormStorage creates its INI object on Load or when
 * first written, and Save updates the file from it.
 */
#include "app/gui/widgets.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "app/gui/editor.h"
#include "app/gui/theming.h"
#include "core/token_attributes.h"

namespace corvane::gui {

void TShape::SetBrush(TColor c) {
  if (c == brush_) return;
  brush_ = c;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  // The border is the black around an inner fill, not a drawn line: a
  // one-pixel line falls between device pixels when the screen is scaled
  // by a fraction, and then may not show at all.
  QPainter p(this);
  const QColor fill = ToQColor(brush_);
  p.fillRect(rect(), Qt::black);
  // A brush that gives no valid QColor is painted white.
  p.fillRect(rect().adjusted(1, 1, -1, -1), fill.isValid() ? fill : QColor(Qt::white));
}

// Changes only the weight of the current font; the base handler still runs, so the button keeps
// its own hover behaviour.
void TBoldBtn::enterEvent(QEnterEvent* event) {
  QFont f = font();
  f.setBold(true);
  setFont(f);
  QPushButton::enterEvent(event);
}

void TBoldBtn::leaveEvent(QEvent* event) {
  QFont f = font();
  f.setBold(false);
  setFont(f);
  QPushButton::leaveEvent(event);
}

namespace {

constexpr int kRowHeight = 12;
// 12 - 2 = 10 leaves one pixel free above and below the swatch.
constexpr int kSwatchSide = kRowHeight - 2;

// Silver lies this far from black towards white.
constexpr double kDimmed = 192.0 / 255.0;

// Draws rows without the base class's paint, so an item's own font or colour roles have no effect.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawDelegate(TOwnerDrawList* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = list_->isEnabled();
    const QPalette& pal = list_->palette();
    p->save();
    p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    p->setFont(list_->RowFont());
    // A selected row of a disabled list falls back to RowTextColor, which can dim it.
    const QColor text = selected && enabled ? pal.color(QPalette::HighlightedText)
                                            : ToQColor(list_->RowTextColor(index.row()));
    if (list_->HasSwatches()) {
      // A frame in the text's colour shows on any page; a disabled list
      // shows its colours faintly, as it shows its names.
      const QRect swatch(option.rect.left() + 2,
                         option.rect.top() + (option.rect.height() - kSwatchSide) / 2, kSwatchSide,
                         kSwatchSide);
      p->fillRect(swatch, text);
      const QColor fill = ToQColor(list_->RowSwatch(index.row()));
      const QRect inside = swatch.adjusted(1, 1, -1, -1);
      // The background goes in first: it is what shows for an invalid colour, and it shines
      // through the 0.35 opacity of a disabled list.
      p->fillRect(inside, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
      if (fill.isValid()) {
        if (!enabled) p->setOpacity(0.35);
        p->fillRect(inside, fill);
        p->setOpacity(1);
      }
    }
    p->setPen(text);
    p->drawText(list_->TextRect(option.rect), Qt::AlignLeft | Qt::AlignVCenter,
                list_->ShownText(index.row()));
    p->restore();
  }
  // Width 0 asks for no horizontal room, as long names are elided rather than scrolled.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {0, kRowHeight};
  }

 private:
  TOwnerDrawList* list_;
};

}  // namespace

TOwnerDrawList::TOwnerDrawList(DimmedFn dimmed, QWidget* parent, SwatchFn swatch)
    : QListWidget(parent), dimmed_(std::move(dimmed)), swatch_(std::move(swatch)) {
  // The list is the delegate's parent and so deletes it; setItemDelegate takes no ownership.
  setItemDelegate(new OwnerDrawDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

TColor TOwnerDrawList::RowTextColor(int row) const {
  const QListWidgetItem* it = item(row);
  // The active colours: a disabled list dims its rows itself.
  const QColor text = palette().color(QPalette::Active, QPalette::Text);
  if (!dimmed_(row, it ? it->text() : QString(), isEnabled())) return FromQColor(text);
  // Black text on a white page gives 255 * 192 / 255 = 192 in each channel, which is silver.
  return FromQColor(Blend(text, palette().color(QPalette::Active, QPalette::Base), kDimmed));
}

void TOwnerDrawList::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, so that one is ignored; with Shift, Ctrl or Alt the
  // key goes to the base class.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (chosen_ && currentRow() >= 0) chosen_(currentRow());
    // Accepted even when no row is chosen, so the key does not travel on to the parent.
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TOwnerDrawList::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  // The row let go on: a press dragged over other rows chooses where it ends.
  if (event->button() != Qt::LeftButton || !chosen_) return;
  const QModelIndex at = indexAt(event->position().toPoint());
  // A release on empty space, or on a row other than the current one, chooses nothing.
  if (at.isValid() && at.row() == currentRow()) chosen_(at.row());
}

QFont TOwnerDrawList::RowFont() const {
  QFont f = font();
  f.setBold(true);
  // 11 pixels keep the text to the fixed 12-pixel row whatever size the list's font has.
  f.setPixelSize(kRowHeight - 1);
  return f;
}

QRect TOwnerDrawList::TextRect(const QRect& row) const {
  QRect r = row.adjusted(2, 0, -2, 0);
  // Moves the text past the swatch: of a row 100 wide, 96 remain after the margins, then 96 - 10 -
  // 4 = 82.
  if (HasSwatches()) r.setLeft(r.left() + kSwatchSide + 4);
  return r;
}

QString TOwnerDrawList::ShownText(int row) const {
  const QListWidgetItem* it = item(row);
  if (!it) return {};
  // The row as wide as the viewport, whether or not it is scrolled into view.
  const QRect rect(0, 0, viewport()->width(), kRowHeight);
  // Uses the same font and margins as the delegate's paint, so the cut falls where the drawing
  // space ends.
  return QFontMetrics(RowFont()).elidedText(it->text(), Qt::ElideRight, TextRect(rect).width());
}

QString TOwnerDrawList::RowToolTip(int row) const {
  const QListWidgetItem* it = item(row);
  return it && ShownText(row) != it->text() ? it->text() : QString();
}

bool TOwnerDrawList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = index.isValid() ? RowToolTip(index.row()) : QString();
    // An empty tip also hides one still showing for another row.
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    // Returning true here keeps the base class from showing tool tips of its own.
    return true;
  }
  return QListWidget::viewportEvent(event);
}

TRichLabel::TRichLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setOpenExternalLinks(true);
  // Links need these interaction flags for setOpenExternalLinks to have any effect.
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void TFormStorage::Load() {
  // Replaces any earlier object, dropping values written but not saved. After SetFileName, this is
  // what moves an already loaded storage to the new file.
  ini_.emplace(fileName_);
}

std::optional<std::string> TFormStorage::Read(const std::string& key) const {
  // Reading does not load by itself: until the INI object exists, every key is absent.
  if (!ini_) return std::nullopt;
  return ini_->ReadValue(kSection, key);
}

std::optional<int> TFormStorage::ReadInteger(const std::string& key) const {
  const std::optional<std::string> v = Read(key);
  std::int32_t value = 0;
  // A missing key and text that is no integer look the same to the caller.
  if (!v || !ParseIniInteger(*v, value)) return std::nullopt;
  return value;
}

void TFormStorage::Write(const std::string& key, const std::string& value) {
  // Does what Load does if nothing was loaded yet, so the file's other values are there before
  // this one is added.
  if (!ini_) ini_.emplace(fileName_);
  ini_->WriteString(kSection, key, value);
}

void TFormStorage::WriteInteger(const std::string& key, long long value) {
  Write(key, std::to_string(value));
}

void TFormStorage::Save() {
  if (!ini_) ini_.emplace(fileName_);
  ini_->UpdateFile();
}

}  // namespace corvane::gui
