// Small controls of the main window: colour swatches, the buttons whose
// caption turns bold under the mouse, the owner-drawn lists of the colour
// page, the rich-text label of the about page and the form storage.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core/colors.h"
#include "core/ini_file.h"

namespace corvane::gui {

// A plain rectangle filled with a colour (white until set).
class TShape : public QWidget {
 public:
  explicit TShape(QWidget* parent = nullptr) : QWidget(parent) {}
  TColor Brush() const { return brush_; }
  void SetBrush(TColor c);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor brush_ = clWhite;
};

// A push button whose caption is bold while the mouse pointer is over it.
class TBoldBtn : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// An owner-drawn list with rows 12 pixels high, every row bold, the
// selected one on the highlight colour. Text takes the list's palette:
// its text colour, or for a dimmed row (and every row of a disabled list
// that dims them) one between text and page, as silver is between black
// and white. A list of colours shows each row's colour in a swatch before
// its name. A name wider than the list ends in an ellipsis; its tool tip
// gives it whole.
class TOwnerDrawList : public QListWidget {
 public:
  using DimmedFn = std::function<bool(int row, const QString& text, bool enabled)>;
  // The colour a row stands for; clNone: no colour (an empty swatch).
  using SwatchFn = std::function<TColor(int row)>;
  explicit TOwnerDrawList(DimmedFn dimmed, QWidget* parent = nullptr, SwatchFn swatch = {});
  // The colour the row's text is drawn in when not selected.
  TColor RowTextColor(int row) const;
  bool HasSwatches() const { return static_cast<bool>(swatch_); }
  TColor RowSwatch(int row) const { return swatch_ ? swatch_(row) : clNone; }
  // Called with the row the user chooses: one clicked, or the highlighted
  // one on Enter. Arrowing through the rows only moves the highlight.
  void SetOnChosen(std::function<void(int row)> chosen) { chosen_ = std::move(chosen); }
  // A name too long for the list is cut with an ellipsis and shows whole
  // in the row's tool tip (empty for a name that fits).
  QString ShownText(int row) const;
  QString RowToolTip(int row) const;
  QFont RowFont() const;
  // Where a row's name is drawn within the row's rectangle.
  QRect TextRect(const QRect& row) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  DimmedFn dimmed_;
  SwatchFn swatch_;
  std::function<void(int row)> chosen_;
};

// A label showing rich text whose links open in the desktop's browser.
class TRichLabel : public QLabel {
 public:
  explicit TRichLabel(QWidget* parent = nullptr);
};

// Keeps values of the window's controls in one INI file, under the section
// of the window: read when the window is first shown, written when it
// closes. Values are text; the file is replaced whole when saved.
class TFormStorage {
 public:
  TFormStorage() = default;
  explicit TFormStorage(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

  // Reads the file afresh (a missing file has no values).
  void Load();
  std::optional<std::string> Read(const std::string& key) const;
  std::optional<int> ReadInteger(const std::string& key) const;
  void Write(const std::string& key, const std::string& value);
  void WriteInteger(const std::string& key, long long value);
  // Throws Error("Unable to write to <file>. <reason>").
  void Save();
  // The file as last loaded (or an empty one), for merging into it.
  TIniFile& File() {
    if (!ini_) ini_.emplace(fileName_);
    return *ini_;
  }
  // Why the file could not be read on loading, or "".
  std::string LoadProblem() const { return ini_ ? ini_->LoadProblem() : std::string(); }

  static constexpr const char* kSection = "TMainFrm";

 private:
  std::string fileName_;
  std::optional<TIniFile> ini_;
};

}  // namespace corvane::gui
