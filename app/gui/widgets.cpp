#include "app/gui/widgets.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "app/gui/editor.h"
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
  p.fillRect(rect().adjusted(1, 1, -1, -1), fill.isValid() ? fill : QColor(Qt::white));
}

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

class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawDelegate(TOwnerDrawList* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = list_->palette();
    p->save();
    p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    QFont f = list_->font();
    f.setBold(true);
    f.setPixelSize(kRowHeight - 1);
    p->setFont(f);
    p->setPen(selected && list_->isEnabled() ? pal.color(QPalette::HighlightedText)
                                             : ToQColor(list_->RowTextColor(index.row())));
    p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                index.data().toString());
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {0, kRowHeight};
  }

 private:
  TOwnerDrawList* list_;
};

}  // namespace

TOwnerDrawList::TOwnerDrawList(TextColorFn textColor, QWidget* parent)
    : QListWidget(parent), textColor_(std::move(textColor)) {
  setItemDelegate(new OwnerDrawDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

TColor TOwnerDrawList::RowTextColor(int row) const {
  const QListWidgetItem* it = item(row);
  return textColor_(row, it ? it->text() : QString(), isEnabled());
}

TRichLabel::TRichLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setOpenExternalLinks(true);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void TFormStorage::Load() {
  ini_.emplace(fileName_);
}

std::optional<std::string> TFormStorage::Read(const std::string& key) const {
  if (!ini_) return std::nullopt;
  return ini_->ReadValue(kSection, key);
}

std::optional<int> TFormStorage::ReadInteger(const std::string& key) const {
  const std::optional<std::string> v = Read(key);
  std::int32_t value = 0;
  if (!v || !ParseIniInteger(*v, value)) return std::nullopt;
  return value;
}

void TFormStorage::Write(const std::string& key, const std::string& value) {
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
