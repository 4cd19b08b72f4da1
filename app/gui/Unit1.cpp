#include "app/gui/Unit1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <string_view>
#include <utility>

#include "app/gui/icons.h"
#include "app/gui/language.h"
#include "app/load_budget.h"
#include "app/resolve.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "themes/builtin_themes.h"

namespace corvane::gui {

namespace {

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string S(const QString& s) {
  return s.toUtf8().toStdString();
}
std::u16string_view U16(const QString& s) {
  return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Bytes of the page's encoding turned into text piece by piece. A piece is
// cut after its last byte below 0x40: such a byte is a character of its own
// in either encoding (none continues a character), so the pieces decode
// exactly as the whole would. Invalid bytes are kept (as the source's are),
// so the page saves the very bytes the conversion wrote.
class PieceDecoder {
 public:
  explicit PieceDecoder(Encoding e) : codec_(e) {}
  void Add(std::string_view bytes, QString& out) {
    std::size_t cut = bytes.size();
    while (cut > 0 && static_cast<unsigned char>(bytes[cut - 1]) >= 0x40) --cut;
    if (cut == 0) {
      carry_.append(bytes);
      return;
    }
    if (carry_.empty()) {
      Decode(bytes.substr(0, cut), out);
    } else {
      carry_.append(bytes.substr(0, cut));
      Decode(carry_, out);
    }
    carry_.assign(bytes.substr(cut));
  }
  void Finish(QString& out) {
    Decode(carry_, out);
    carry_.clear();
  }
  // The page's end: a line break unless the text ends with one (a final
  // break starts no line), and the generated-by line.
  void End(QString& out) {
    Finish(out);
    if (last_ != 0 && last_ != u'\n' && last_ != u'\r') out += QLatin1Char('\n');
    out += QString::fromUtf8(GeneratedByLine());
  }

 private:
  void Decode(std::string_view bytes, QString& out) {
    if (bytes.empty()) return;
    const std::u16string text = codec_.DecodeKeepingBytes(bytes);
    if (text.empty()) return;
    out.append(QStringView(text.data(), static_cast<qsizetype>(text.size())));
    last_ = text.back();
  }
  TextCodec codec_;
  std::string carry_;
  char16_t last_ = 0;  // the last character decoded; 0: none yet
};

// A conversion streamed into the temporary file (through a temporary file
// beside it, renamed over it at the end) and into the page. The lines come
// from the source one by one; between pieces the scanner may colour
// something else, so its range is kept here.
class ConversionFeed : public TTextFeed {
 public:
  // Takes the next line's bytes; End after the last, Failed when the text
  // cannot be converted (the feed's failure told why).
  enum class Take { Line, End, Failed };
  using Lines = std::function<Take(std::string& line)>;
  ConversionFeed(TCustomExporter& writer, Encoding e, Lines lines, std::string path,
                 std::function<void(const std::string&)> failed)
      : writer_(writer),
        scanner_(*writer.Highlighter()),
        decoder_(e),
        lines_(std::move(lines)),
        path_(std::move(path)),
        failed_(std::move(failed)) {}

  // Makes the file's temporary file; 0 or the errno value.
  int Open() {
    if (const int err = file_.Open(path_)) return err;
    writer_.BeginStream([this](std::string_view bytes) {
      if (!error_) error_ = file_.Write(bytes);
      Decoded([&](QString& to) { decoder_.Add(bytes, to); });
    });
    range_ = scanner_.GetRange();
    return 0;
  }

  Result Next(QString& out, qsizetype want, bool wait) override {
    if (!ended_) {
      scanner_.SetRange(range_);
      while (readySize_ < want && !error_ && !ended_) {
        const Take take = lines_(line_);
        if (take == Take::Failed) {
          file_.Abandon();
          return Result::Failed;
        }
        if (take == Take::End) {
          writer_.EndStream();
          Decoded([&](QString& to) { decoder_.End(to); });
          ended_ = true;
          if (!error_)  // to disk away from the window
            committing_ = std::async(std::launch::async, [this] { return file_.Commit(); });
          break;
        }
        writer_.StreamTerminatedLine(line_);                   // a string's bytes end with a NUL
        if (line_.capacity() > kPiece) line_ = std::string();  // no huge line kept
      }
      range_ = scanner_.GetRange();
      if (error_) return Fail();
    }
    // The text in pieces, so what is handed out is freed as it goes.
    while (!ready_.empty() && out.size() < want) {
      readySize_ -= ready_.front().size();
      if (out.isEmpty())
        out.swap(ready_.front());
      else
        out += ready_.front();
      ready_.pop_front();
    }
    if (!out.isEmpty() || !ended_) return Result::More;
    if (!wait && committing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      return Result::More;
    error_ = committing_.get();
    if (error_) return Fail();
    return Result::Done;
  }

 private:
  // Pieces of 2 MB: memory of that size comes from the system and goes back
  // to it when freed (see SetMemoryPolicy), so a huge line's text does not
  // stay on the heap beside the page it went into.
  static constexpr qsizetype kPiece = 1024 * 1024;

  // Decodes into the last piece of the text not handed out yet.
  template <typename Decode>
  void Decoded(Decode decode) {
    if (ready_.empty() || ready_.back().size() >= kPiece) ready_.emplace_back();
    const qsizetype before = ready_.back().size();
    decode(ready_.back());
    readySize_ += ready_.back().size() - before;
  }

  Result Fail() {
    failed_(Format("Cannot create file \"%s\". %s", {path_, std::strerror(error_)}));
    return Result::Failed;
  }

  TCustomExporter& writer_;
  TCustomScanner& scanner_;
  PieceDecoder decoder_;
  Lines lines_;
  std::string path_;
  std::function<void(const std::string&)> failed_;
  FileReplacement file_;
  int error_ = 0;
  int range_ = 0;
  bool ended_ = false;
  std::string line_;
  std::deque<QString> ready_;  // decoded, not yet handed out
  qsizetype readySize_ = 0;
  std::future<int> committing_;  // after file_: ends (waits) first
};

// The temporary file read back piece by piece. UTF-8 with a byte order mark
// (the browser copy) is read as UTF-8, anything else in the document's
// encoding.
class PageFileFeed : public TTextFeed {
 public:
  PageFileFeed(std::string path, Encoding e, std::function<void(const std::string&)> failed)
      : path_(std::move(path)), encoding_(e), failed_(std::move(failed)) {}
  ~PageFileFeed() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Opens the file and reads its start (so a file that cannot be read at
  // all is known before the page is touched); 0 or the errno value.
  int Open() {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return errno;
    while (start_.size() < 3) {
      const int got = Read(start_);
      if (got < 0) return -got;
      if (got == 0) break;
    }
    const bool bom = std::string_view(start_).starts_with("\xEF\xBB\xBF");
    decoder_.emplace(bom ? Encoding::Utf8 : encoding_);
    if (bom) start_.erase(0, 3);
    return 0;
  }

  Result Next(QString& out, qsizetype want, bool) override {
    if (!start_.empty()) {
      decoder_->Add(start_, out);
      start_ = std::string();
    }
    std::string bytes;
    while (out.size() < want) {
      bytes.clear();
      const int got = Read(bytes);
      if (got < 0) {
        failed_(Format("Cannot open file \"%s\". %s", {path_, std::strerror(-got)}));
        return Result::Failed;
      }
      if (got == 0) {
        decoder_->End(out);
        return Result::Done;
      }
      decoder_->Add(bytes, out);
    }
    return Result::More;
  }

 private:
  // Appends what one read gives; its size, or minus the errno value.
  int Read(std::string& to) {
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -errno;
      to.append(buf, static_cast<std::size_t>(n));
      return static_cast<int>(n);
    }
  }
  std::string path_;
  Encoding encoding_;
  std::function<void(const std::string&)> failed_;
  int fd_ = -1;
  std::string start_;
  std::optional<PieceDecoder> decoder_;
};

constexpr const char* kNoBrowser =
    "ウェブブラウザを起動できませんでした。\n"
    "既定のウェブブラウザを設定するか、環境変数 BROWSER にブラウザを指定してください。\n%s";

std::string PreviewFileName(const std::string& page) {
  return page.ends_with(".htm") ? page + "l" : page + ".html";
}

// A page that does not open as an HTML document (the writer's fragment
// does not) gets an <html> line after its byte order mark: without it the
// desktop types the file by its text, as C source for example.
int WritePreview(const std::string& page, const std::string& preview) {
  std::string bytes;
  if (const int err = ReadWholeFile(page, bytes)) return err;
  std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t first = start;
  while (first < bytes.size() &&
         std::string_view(" \t\r\n").find(bytes[first]) != std::string_view::npos)
    ++first;
  const auto opens = [&](std::string_view word) {
    if (bytes.size() - first < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(bytes[first + i])) != word[i]) return false;
    return true;
  };
  if (!opens("<!doctype html") && !opens("<html")) bytes.insert(start, "<html>\r\n");
  return ReplaceFileAtomically(preview, bytes);
}

// The first of the families the machine has, else the fallback.
QString FirstFamily(std::initializer_list<const char*> names, const QString& fallback) {
  const QStringList families = QFontDatabase::families();
  for (const char* name : names)
    if (families.contains(QString::fromUtf8(name))) return QString::fromUtf8(name);
  return fallback;
}

// Why a pipe, device or socket is not opened.
constexpr const char* kNotRegular = "Not a regular file";

// Why that name cannot be read as a file, or null when it can (a pipe or a
// device is not opened for reading: it could block).
const char* WhyNotReadable(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::strerror(ENOENT);
  if (info.isDir()) return std::strerror(EISDIR);
  if (!info.isFile()) return kNotRegular;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return nullptr;
}

// Japanese fixed-pitch faces: they draw the backslash as a yen sign, so
// they only fill in the characters the fixed-pitch font lacks.
constexpr std::initializer_list<const char*> kJapaneseFixedFaces = {
    "ＭＳ ゴシック", "IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP"};

// Faces whose backslash is a yen sign, by any of their names.
bool DrawsYenForBackslash(const QString& family) {
  static const QStringList faces = {
      "ＭＳ ゴシック", "MS Gothic",     "ＭＳ 明朝",     "MS Mincho",
      "IPAGothic",     "IPAゴシック",   "IPAPGothic",    "IPA Pゴシック",
      "IPAexGothic",   "IPAexゴシック", "IPAMincho",     "IPA明朝",
      "TakaoGothic",   "Takaoゴシック", "TakaoExGothic", "TakaoExゴシック"};
  return faces.contains(family, Qt::CaseInsensitive);
}

// The system's fixed-pitch face; where that is one with a yen sign
// for a backslash (a Japanese locale's "monospace" often is), the first
// fixed-pitch face that draws a backslash.
QString FixedFamily() {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The face itself, not an alias such as "monospace": in a list of
  // families an alias Qt does not know is passed over for the next.
  const QString face = QFontInfo(system).family();
  if (!DrawsYenForBackslash(system.family()) && !DrawsYenForBackslash(face)) return face;
  const QStringList installed = QFontDatabase::families();
  for (const char* name : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Ubuntu Mono",
                           "Source Code Pro", "Courier New"})
    if (installed.contains(QString::fromUtf8(name))) return QString::fromUtf8(name);
  for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
    if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family) &&
        !DrawsYenForBackslash(family))
      return family;
  return system.family();
}

// The family first, then the Japanese faces the machine has.
QFont WithJapaneseFallback(QFont f) {
  const QStringList installed = QFontDatabase::families();
  QStringList families{f.family()};
  for (const char* name : kJapaneseFixedFaces) {
    const QString face = QString::fromUtf8(name);
    if (installed.contains(face) && !families.contains(face)) families += face;
  }
  f.setFamilies(families);
  return f;
}

QFont EditorFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setFamily(FixedFamily());
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(13);
  return WithJapaneseFallback(f);
}

// A stored editor font: a face with a yen sign for a backslash (as the
// editors once used first) gives way to the fixed-pitch one, its size and
// style kept.
QFont StoredEditorFont(QFont stored) {
  if (DrawsYenForBackslash(stored.family())) stored.setFamily(FixedFamily());
  return WithJapaneseFallback(stored);
}

QFont InterfaceFont() {
  QFont f = QApplication::font();
  f.setFamily(FirstFamily({"ＭＳ Ｐゴシック", "IPAPGothic", "IPAexGothic"}, f.family()));
  return f;
}

// The platform's keys for those standard actions, in that order.
QList<QKeySequence> StandardKeys(std::initializer_list<QKeySequence::StandardKey> standard) {
  QList<QKeySequence> keys;
  for (const QKeySequence::StandardKey key : standard) keys += QKeySequence::keyBindings(key);
  return keys;
}

// Keys of our own choosing.
QList<QKeySequence> Keys(std::initializer_list<QKeyCombination> combinations) {
  QList<QKeySequence> keys;
  for (const QKeyCombination c : combinations) keys.append(QKeySequence(c));
  return keys;
}

// One button of a tool bar: the window's member that keeps its action, its
// icon (the desktop theme's of that name, else our drawing), its label, its
// keys and what it does. A row without a member is a separator.
struct Tool {
  QAction* TMainFrm::*action;
  const char* themeIcon;
  Glyph glyph;
  const char* label;
  QList<QKeySequence> keys;
  std::function<void()> run;
};
const Tool kSeparator{};

// The rows' buttons, in order, on the bar. A button's tool tip is its label
// with its first key; its keys work wherever the focus is on its page.
void AddTools(TMainFrm& window, QToolBar* bar, QWidget* page, std::initializer_list<Tool> tools) {
  for (const Tool& tool : tools) {
    if (!tool.action) {
      bar->addSeparator();
      continue;
    }
    const QString label = Tr(tool.label);
    QAction* a = bar->addAction(ToolIcon(tool.themeIcon, tool.glyph), label);
    a->setShortcuts(tool.keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    page->addAction(a);
    if (!tool.keys.isEmpty())
      a->setToolTip(label + QStringLiteral(" (") +
                    tool.keys.front().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    QObject::connect(a, &QAction::triggered, &window, tool.run);
    window.*tool.action = a;
  }
}

// A context-menu item showing the editor's own key for it (the editor
// handles the key itself).
QAction* AddMenuItem(QMenu* menu, const char* text, QKeySequence::StandardKey key) {
  QAction* a = menu->addAction(Tr(text));
  a->setShortcut(key);
  a->setShortcutContext(Qt::WidgetShortcut);  // acts only while the menu itself is open
  return a;
}

// Dialog filters from the "name|patterns|name|patterns" form.
QString DialogFilter(std::string_view filter) {
  QStringList parts = Q(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    const qsizetype paren = name.lastIndexOf(QLatin1Char('('));
    if (paren > 0 && name.endsWith(QLatin1Char(')'))) name = name.left(paren).trimmed();
    name = Tr(std::string_view(S(name)));
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns.replace(QLatin1Char(','), QLatin1Char(' '));
    out.append(name + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')'));
  }
  return out.join(QStringLiteral(";;"));
}

// Tool bars side by side, or one under the other when they do not fit.
// The height follows the width (the page's layout asks for it), so the
// bars always get their own height and their buttons are never squeezed.
class WrappingBars : public QWidget {
 public:
  explicit WrappingBars(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void Add(QWidget* bar, int stretch) {
    bar->setParent(this);
    bars_.push_back({bar, stretch});
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    int row = 0, column = 0;
    for (const Bar& b : bars_) {
      row = std::max(row, b.widget->sizeHint().height());
      column += b.widget->sizeHint().height();
    }
    return Fits(width) ? row : column;
  }
  QSize sizeHint() const override {
    int width = 0;
    for (const Bar& b : bars_) width += b.widget->sizeHint().width();
    return {width, heightForWidth(width)};
  }
  QSize minimumSizeHint() const override {
    int width = 0;
    for (const Bar& b : bars_) width = std::max(width, b.widget->minimumSizeHint().width());
    return {width, heightForWidth(width)};
  }

 protected:
  bool event(QEvent* event) override {
    // A bar's size changed (a box's entries, the style).
    if (event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      Arrange();
    }
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Arrange();
  }

 private:
  struct Bar {
    QWidget* widget;
    int stretch;
  };
  bool Fits(int width) const {
    int needed = 0;
    for (const Bar& b : bars_) needed += b.widget->sizeHint().width();
    return needed <= width;
  }
  void Arrange() {
    if (!Fits(width())) {
      int y = 0;
      for (const Bar& b : bars_) {
        const int h = b.widget->sizeHint().height();
        b.widget->setGeometry(0, y, width(), h);
        y += h;
      }
      return;
    }
    int spare = width(), stretches = 0;
    for (const Bar& b : bars_) {
      spare -= b.widget->sizeHint().width();
      stretches += b.stretch;
    }
    int x = 0;
    for (const Bar& b : bars_) {
      int w = b.widget->sizeHint().width();
      if (stretches > 0 && b.stretch > 0) w += spare * b.stretch / stretches;
      b.widget->setGeometry(x, 0, w, height());
      x += w;
    }
  }
  std::vector<Bar> bars_;
};

// The pages, in the order of their tabs.
enum Page { kSourcePage, kHtmlPage, kColorPage, kAboutPage };

// The language box's width on the source page (on the colour page it
// takes the panel's).
constexpr int kLangBoxWidth = 200;

constexpr int kDesignWidth = 439;  // the colour page's layout is given for this size
constexpr int kDesignHeight = 194;
// The preview beside the lists comes once the page has room for one this
// wide, and then takes this share of the width beyond it.
constexpr int kPreviewMinWidth = 160;
constexpr int kPreviewShare = 60;  // per cent
constexpr int kPreviewGap = 8;

// The colour page places its controls in three columns (the elements, the
// text colours, the background colours) at the spots given for the
// smallest page. Width beyond that goes partly to the preview at the right
// and partly to the columns, in proportion to their widths, so no list
// grows alone; a control stretches with its column or keeps to its right
// edge. Height beyond it goes to what stretches down.
class AnchoredPage : public QWidget {
 public:
  enum Anchor { Fixed = 0, Right = 1, StretchWidth = 2, StretchHeight = 4 };
  enum Column { Elements, TextColours, Backgrounds };
  using QWidget::QWidget;
  void Place(QWidget* w, QRect design, int anchors, Column column) {
    items_.push_back({w, design, anchors, column});
    Apply(items_.back());
  }
  // The preview, from the top of the controls to the bottom of the lists.
  void SetPreview(QWidget* w) {
    preview_ = w;
    ApplyPreview();
  }
  // The extra width of each column.
  std::array<int, 3> Extra() const {
    const int dx = std::max(0, width() - kDesignWidth);
    const int spare = dx - PreviewSlot();
    // Rounded at the columns' edges, so no two differ by more than a pixel.
    const auto edge = [spare](int design) {
      return (spare * design + kColumnsWidth / 2) / kColumnsWidth;
    };
    const int b1 = edge(kColumnWidth[0]);
    const int b2 = edge(kColumnWidth[0] + kColumnWidth[1]);
    return {b1, b2 - b1, spare - b2};
  }
  // The width the preview takes with its gap; 0 while there is no room.
  int PreviewSlot() const {
    const int dx = std::max(0, width() - kDesignWidth);
    if (dx < kPreviewMinWidth + kPreviewGap) return 0;
    return kPreviewMinWidth + kPreviewGap +
           (dx - kPreviewMinWidth - kPreviewGap) * kPreviewShare / 100;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (const Item& item : items_) Apply(item);
    ApplyPreview();
  }

 private:
  static constexpr int kColumnWidth[3] = {143, 137, 137};
  static constexpr int kColumnsWidth = 143 + 137 + 137;
  struct Item {
    QWidget* widget;
    QRect design;
    int anchors;
    Column column;
  };
  void Apply(const Item& item) const {
    const int dy = std::max(0, height() - kDesignHeight);
    QRect r = item.design;
    const std::array<int, 3> extra = Extra();
    int before = 0;
    for (int c = 0; c < item.column; ++c) before += extra[c];
    const int own = extra[item.column];
    r.translate(before, 0);
    if (item.anchors & Right) r.translate(own, 0);
    if (item.anchors & StretchWidth) r.setWidth(r.width() + own);
    if (item.anchors & StretchHeight) r.setHeight(r.height() + dy);
    item.widget->setGeometry(r);
  }
  void ApplyPreview() const {
    if (!preview_) return;
    const int slot = PreviewSlot();
    preview_->setVisible(slot > 0);
    if (slot == 0) return;
    const int dy = std::max(0, height() - kDesignHeight);
    // The lists end 8 pixels above the page's design bottom.
    preview_->setGeometry(width() - slot + kPreviewGap - (kDesignWidth - 431), 8,
                          slot - kPreviewGap, 178 + dy);
  }
  std::vector<Item> items_;
  QWidget* preview_ = nullptr;
};

}  // namespace

namespace {

constexpr const char* kUnsaved = "次の設定を保存できませんでした。";
constexpr const char* kChangedElsewhere =
    "次のファイルは、このウィンドウを開いている間にほかで変更されていました。"
    "このウィンドウで変えた値だけを書き込み、ほかで変えた値はそのまま残しました:";

// The form storage's values that are the user's choices, not the window's
// place: written back only when changed here (see TIniBaseline).
constexpr const char* kChosenValues[] = {"Cus1.Brush", "Cus2.Brush", "SizeBox.ItemIndex",
                                         "SE.Font"};

// The recent files, the last language (an instance name) and the last
// folder, in a section of their own: keys File1..File10, Language, Folder.
constexpr const char* kRecentSection = "Recent";
constexpr std::size_t kMaxRecent = 10;
std::string RecentKey(std::size_t i) {
  return "File" + std::to_string(i + 1);
}

// Every pattern of a "name|patterns|..." filter, once each, in order.
std::string SupportedPatterns(std::string_view filter) {
  QStringList patterns;
  const QStringList parts = Q(filter).split(QLatin1Char('|'));
  for (qsizetype i = 1; i < parts.size(); i += 2)
    for (const QString& p :
         parts[i].split(QRegularExpression(QStringLiteral("[;, ]")), Qt::SkipEmptyParts))
      if (!patterns.contains(p, Qt::CaseInsensitive)) patterns.append(p);
  return S(patterns.join(QLatin1Char(';')));
}

}  // namespace

TMainFrm::TMainFrm(const QStringList& arguments, std::string settingsFolder, TPlatform* platform,
                   QWidget* parent)
    : QWidget(parent), platform_(platform), settingsFolder_(std::move(settingsFolder)) {
  setObjectName(QStringLiteral("MainFrm"));
  setMinimumSize(450, 250);
  setWindowIcon(ProgramIcon());
  setFont(InterfaceFont());
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PC = new QTabWidget(this);
  PC->setObjectName(QStringLiteral("PC"));
  layout->addWidget(PC);
  BuildSourcePage();
  BuildHtmlPage();
  BuildColorPage();
  BuildAboutPage();
  connect(PC, &QTabWidget::currentChanged, this, &TMainFrm::PageChanged);
  // Ctrl+Tab and Ctrl+Page Down go to the next page, with Shift or Page Up
  // to the previous, from anywhere in the window (the editors included).
  auto turn = [this](int step) {
    PC->setCurrentIndex((PC->currentIndex() + step + PC->count()) % PC->count());
  };
  for (const auto& [key, step] : std::initializer_list<std::pair<QKeyCombination, int>>{
           {Qt::CTRL | Qt::Key_Tab, 1},
           {Qt::CTRL | Qt::Key_PageDown, 1},
           {Qt::CTRL | Qt::Key_Backtab, -1},
           {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
           {Qt::CTRL | Qt::Key_PageUp, -1}})
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
            [turn, step = step] { turn(step); });
  // Ctrl+Q leaves as closing the window does, saving what closing saves.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
          &QWidget::close);
  BuildFindBar();

  // The colour lists, then the scanners with their lists and settings.
  FillColorLists();
  catalogue_ = std::make_unique<TScannerCatalogue>();
  HE->SetScanner(catalogue_->Instance(kPageHtmlInstance));
  Storage.SetFileName(settingsFolder_ + "/設定.ini");
  // Caption and about title.
  ShowTitle();
  TitleLabel->setText(Q(kApplicationTitle));
  unreadableSettings_ = settingsFiles_.Load(settingsFolder_, catalogue_->ByInstance());
  // The language box.
  for (const std::string& d : FilterDescriptions(catalogue_->ByLanguage())) {
    // A scanner's name for its files, in the window's language: kept as it
    // stands where the table gives it no other.
    const QString name = Q(d), translated = Tr(std::string_view(S(name.trimmed())));
    LangBox->addItem(translated == name.trimmed() ? name : translated);
  }
  // The file named on the command line, else the first language.
  // A name that opens nothing is reported once the window is up.
  const QString first = arguments.size() > 1 ? arguments[1] : QString();
  if (!first.isEmpty() && QFileInfo(first).isFile()) {
    holdErrors_ = true;  // told over the window, once it is up
    OpenFile(first);
    holdErrors_ = false;
  } else {
    SelectLanguageEntry(0);
    missingArgument_ = first;
  }
  // The source page, with a conversion needed.
  PC->setCurrentIndex(kSourcePage);
  MarkConversionNeeded();
  LanguageChanged();
}

TMainFrm::~TMainFrm() {
  // Saved when the window closed; a window that never showed saves now.
  if (!settingsSaved_) {
    std::string lost, changed;
    SaveLanguageSettings(lost, changed);
    if (!lost.empty()) ShowError(TrS(kUnsaved) + lost);
  }
  // The editors outlive the scanners and the writer (children go after the
  // members).
  for (TEditor* editor : {SE, HE, Preview}) {
    editor->StopLoading();
    editor->Highlighter().ReleaseScanner();
  }
}

void TMainFrm::ShowError(const std::string& message) {
  if (holdErrors_) return heldErrors_.push_back(message);
  platform_->ShowError(this, Q(message));
}

// --- Pages -------------------------------------------------------------

void TMainFrm::BuildSourcePage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bars = new WrappingBars(page);
  SourceBars = bars;
  SourceBar = new QToolBar(SourceBars);
  SourceBar->setObjectName(QStringLiteral("SourceBar"));
  SourceBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  LangBar = new QToolBar(SourceBars);
  LangBar->setObjectName(QStringLiteral("LangBar"));
  bars->Add(SourceBar, 0);
  bars->Add(LangBar, 1);
  SE = new TEditor(page);
  SE->setObjectName(QStringLiteral("SE"));
  SE->setFont(EditorFont());
  SE->SetAcceptFiles(true);
  SE->SetCaretPastEndOfLine(true);

  using K = QKeySequence;
  AddTools(
      *this, SourceBar, page,
      {
          {&TMainFrm::OpenAction, "document-open", Glyph::Open, "ファイルを開く",
           StandardKeys({K::Open}), [this] { ChooseAndOpenFile(); }},
          kSeparator,
          {&TMainFrm::CutAction, "edit-cut", Glyph::Cut, "切り取り", StandardKeys({K::Cut}),
           [this] { SE->cut(); }},
          {&TMainFrm::CopyAction, "edit-copy", Glyph::Copy, "コピー", StandardKeys({K::Copy}),
           [this] { SE->copy(); }},
          {&TMainFrm::PasteAction, "edit-paste", Glyph::Paste, "貼り付け", StandardKeys({K::Paste}),
           [this] { SE->paste(); }},
          kSeparator,
          {&TMainFrm::UndoAction, "edit-undo", Glyph::Undo, "元に戻す", StandardKeys({K::Undo}),
           [this] { SE->undo(); }},
          {&TMainFrm::RedoAction, "edit-redo", Glyph::Redo, "やり直し",
           Keys({Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}), [this] { SE->redo(); }},
          kSeparator,
      });
  OpenAction->setObjectName(QStringLiteral("OpenAction"));
  // The open button's arrow drops down the files opened lately.
  RecentMenu = new QMenu(this);
  RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
  if (auto* open = qobject_cast<QToolButton*>(SourceBar->widgetForAction(OpenAction))) {
    open->setMenu(RecentMenu);
    open->setPopupMode(QToolButton::MenuButtonPopup);
  }
  FillRecentMenu();
  SizeBox = new QComboBox(SourceBar);
  SizeBox->setObjectName(QStringLiteral("SizeBox"));
  SizeBox->setToolTip(Tr("文字サイズ"));
  for (std::size_t i = 1; i <= kEditorFontSizes.size(); ++i) SizeBox->addItem(QString::number(i));
  SizeBox->setCurrentIndex(kDefaultSizeEntry);
  SourceBar->addWidget(SizeBox);
  SourceBar->addSeparator();
  LangPanel = new QWidget(LangBar);
  LangPanel->setFixedWidth(kLangBoxWidth);
  auto* lp = new QHBoxLayout(LangPanel);
  lp->setContentsMargins(0, 0, 0, 0);
  LangBox = new QComboBox(LangPanel);
  LangBox->setObjectName(QStringLiteral("LangBox"));
  LangBox->setToolTip(tr("言語"));
  LangBox->setMaxVisibleItems(15);
  LangBox->setFixedWidth(kLangBoxWidth);
  lp->addWidget(LangBox);
  LangBar->addWidget(LangPanel);
  LangBar->addSeparator();
  EncodingBox = new QComboBox(LangBar);
  EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
  EncodingBox->setToolTip(Tr("文字コード (ファイルはこの文字コードで読み直します)"));
  EncodingBox->addItem(QStringLiteral("UTF-8"), static_cast<int>(Encoding::Utf8));
  EncodingBox->addItem(QStringLiteral("Shift_JIS"), static_cast<int>(Encoding::ShiftJis));
  EncodingBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  EncodingBox->setMinimumContentsLength(4);
  EncodingBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  LangBar->addWidget(EncodingBox);

  SEMenu = new QMenu(SE);
  QAction* undo = AddMenuItem(SEMenu, "元に戻す(&U)", QKeySequence::Undo);
  connect(undo, &QAction::triggered, SE, &QPlainTextEdit::undo);
  SEMenu->addSeparator();
  QAction* cut = AddMenuItem(SEMenu, "切り取り(&T)", QKeySequence::Cut);
  connect(cut, &QAction::triggered, SE, &QPlainTextEdit::cut);
  QAction* copy = AddMenuItem(SEMenu, "コピー(&C)", QKeySequence::Copy);
  connect(copy, &QAction::triggered, SE, &QPlainTextEdit::copy);
  QAction* paste = AddMenuItem(SEMenu, "貼り付け(&P)", QKeySequence::Paste);
  connect(paste, &QAction::triggered, SE, &QPlainTextEdit::paste);
  QAction* remove = AddMenuItem(SEMenu, "削除(&D)", QKeySequence::Delete);
  connect(remove, &QAction::triggered, SE, [this] { SE->textCursor().removeSelectedText(); });
  SEMenu->addSeparator();
  connect(AddMenuItem(SEMenu, "すべて選択(&A)", QKeySequence::SelectAll), &QAction::triggered, SE,
          &QPlainTextEdit::selectAll);
  SE->SetContextMenu(SEMenu);

  // What cannot act is greyed out, on the tool bar and in the menu alike.
  for (QAction* a : {CutAction, CopyAction, cut, copy, remove}) {
    a->setEnabled(false);
    connect(SE, &QPlainTextEdit::copyAvailable, a, &QAction::setEnabled);
  }
  for (QAction* a : {UndoAction, undo}) {
    a->setEnabled(false);
    connect(SE, &QPlainTextEdit::undoAvailable, a, &QAction::setEnabled);
  }
  RedoAction->setEnabled(false);
  connect(SE, &QPlainTextEdit::redoAvailable, RedoAction, &QAction::setEnabled);
  auto pasteable = [this, paste] {
    const bool can = SE->canPaste();
    PasteAction->setEnabled(can);
    paste->setEnabled(can);
  };
  pasteable();
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, pasteable);

  v->addWidget(SourceBars);
  v->addWidget(SE);
  PC->addTab(page, Tr("ソース"));

  connect(LangBox, &QComboBox::activated, this, [this] {
    LanguageChanged();
    if (const TCustomScanner* scanner = CurrentScanner()) {
      lastLanguage_ = scanner->Name();
      lastChanged_ = true;
    }
  });
  connect(SizeBox, &QComboBox::activated, this, [this] { SizeChanged(); });
  connect(EncodingBox, &QComboBox::activated, this, [this](int index) {
    ChangeEncoding(static_cast<Encoding>(EncodingBox->itemData(index).toInt()));
  });
  connect(SE, &QPlainTextEdit::textChanged, this, [this] { MarkConversionNeeded(); });
  connect(SE, &TEditor::FileDropped, this, [this](const QString& path) {
    // What cannot be read is refused before the language changes.
    if (const char* why = WhyNotReadable(path)) {
      ShowError(Format("Cannot open file \"%s\". %s", {S(path), why}));
      return;
    }
    OpenFile(path);
  });
}

void TMainFrm::BuildHtmlPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  TB = new QToolBar(page);
  TB->setObjectName(QStringLiteral("TB"));
  TB->setToolButtonStyle(Qt::ToolButtonIconOnly);
  using K = QKeySequence;
  AddTools(*this, TB, page,
           {
               {&TMainFrm::CopyAllAction, "edit-select-all", Glyph::CopyAll, "すべて選択してコピー",
                Keys({Qt::CTRL | Qt::SHIFT | Qt::Key_C}), [this] { SelectAllAndCopy(); }},
               kSeparator,
               {&TMainFrm::SaveAction, "document-save-as", Glyph::Save, "名前を付けて保存",
                StandardKeys({K::Save, K::SaveAs}), [this] { SaveHtmlAs(); }},
               kSeparator,
               {&TMainFrm::BrowserAction, "internet-web-browser", Glyph::Browser, "ブラウザで開く",
                Keys({Qt::CTRL | Qt::Key_B}), [this] { OpenInBrowser(); }},
               kSeparator,
               {&TMainFrm::ConvertAction, "view-refresh", Glyph::Convert, "再変換",
                Keys({Qt::Key_F5, Qt::CTRL | Qt::Key_R}), [this] { ConvertAgain(); }},
           });

  // What a conversion has to tell about the page, above it.
  HtmlNotice = new QLabel(page);
  HtmlNotice->setObjectName(QStringLiteral("HtmlNotice"));
  HtmlNotice->setWordWrap(true);
  HtmlNotice->setTextFormat(Qt::PlainText);
  HtmlNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
  HtmlNotice->setContentsMargins(6, 3, 6, 3);
  HtmlNotice->hide();
  HtmlStack = new QStackedWidget(page);
  HE = new TEditor(HtmlStack);
  HE->setObjectName(QStringLiteral("HE"));
  HE->setFont(EditorFont());
  HE->setAcceptDrops(false);
  HE->SetDragText(false);
  HE->SetCaretPastEndOfLine(true);  // edits like the source editor
  HEMenu = new QMenu(HE);
  QAction* heCopy = AddMenuItem(HEMenu, "コピー", QKeySequence::Copy);
  connect(heCopy, &QAction::triggered, HE, &QPlainTextEdit::copy);
  HEMenu->setDefaultAction(heCopy);
  heCopy->setEnabled(false);
  connect(HE, &QPlainTextEdit::copyAvailable, heCopy, &QAction::setEnabled);
  HE->SetContextMenu(HEMenu);
  connect(HE, &TEditor::LoadingEnded, this, &TMainFrm::PageLoaded);
  BusyPanel = new QWidget(HtmlStack);
  BusyPanel->setObjectName(QStringLiteral("BusyPanel"));
  BusyPanel->setAutoFillBackground(true);
  auto* busy = new QVBoxLayout(BusyPanel);
  CP = new QLabel(Tr("変換中 ・・・"), BusyPanel);
  CP->setObjectName(QStringLiteral("CP"));
  CP->setAlignment(Qt::AlignCenter);
  CP->setWordWrap(true);
  CP->setTextInteractionFlags(Qt::TextSelectableByMouse);
  RetryButton = new QPushButton(ToolIcon("view-refresh", Glyph::Convert), Tr("再変換"), BusyPanel);
  RetryButton->setObjectName(QStringLiteral("RetryButton"));
  RetryButton->setToolTip(ConvertAction->toolTip());
  RetryButton->hide();
  connect(RetryButton, &QPushButton::clicked, this, &TMainFrm::ConvertAgain);
  busy->addStretch(1);
  busy->addWidget(CP);
  busy->addWidget(RetryButton, 0, Qt::AlignHCenter);
  busy->addStretch(1);
  HtmlStack->addWidget(HE);
  HtmlStack->addWidget(BusyPanel);
  v->addWidget(TB);
  v->addWidget(HtmlNotice);
  v->addWidget(HtmlStack);
  PC->addTab(page, QStringLiteral("HTML"));
}

void TMainFrm::BuildColorPage() {
  // The controls in their places, and the theme row below them.
  ColorPage = new QWidget;
  auto* v = new QVBoxLayout(ColorPage);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* page = new AnchoredPage(ColorPage);
  v->addWidget(page, 1);
  using A = AnchoredPage;
  HLPanel = new QWidget(page);
  HLPanel->setObjectName(QStringLiteral("HLPanel"));
  new QHBoxLayout(HLPanel);
  HLPanel->layout()->setContentsMargins(0, 0, 0, 0);
  page->Place(HLPanel, {0, 8, 142, 20}, A::StretchWidth, A::Elements);
  Cus1 = new TShape(page);
  Cus1->setObjectName(QStringLiteral("Cus1"));
  page->Place(Cus1, {150, 8, 97, 25}, A::StretchWidth, A::TextColours);
  BoldBtn1 = new TBoldBtn(Tr("・・・"), page);
  BoldBtn1->setObjectName(QStringLiteral("BoldBtn1"));
  page->Place(BoldBtn1, {254, 8, 33, 25}, A::Right, A::TextColours);
  Cus2 = new TShape(page);
  Cus2->setObjectName(QStringLiteral("Cus2"));
  page->Place(Cus2, {294, 8, 97, 25}, A::StretchWidth, A::Backgrounds);
  BoldBtn2 = new TBoldBtn(Tr("・・・"), page);
  BoldBtn2->setObjectName(QStringLiteral("BoldBtn2"));
  page->Place(BoldBtn2, {398, 8, 33, 25}, A::Right, A::Backgrounds);

  // The buttons are laid out inside the frame, below its title, in the
  // spots given for them as far as the font allows; "B" and "I" are drawn
  // as what they mean.
  auto* group = new QGroupBox(Tr("スタイル"), page);
  group->setObjectName(QStringLiteral("StyleGroup"));
  page->Place(group, {0, 40, 141, 43}, A::Fixed, A::Elements);
  auto* styles = new QHBoxLayout(group);
  styles->setContentsMargins(8, 0, 4, 2);
  styles->setSpacing(4);
  cbStyleBold = new QRadioButton(QStringLiteral("B"), group);
  cbStyleBold->setObjectName(QStringLiteral("cbStyleBold"));
  QFont bold = cbStyleBold->font();
  bold.setBold(true);
  cbStyleBold->setFont(bold);
  cbStyleItalic = new QRadioButton(QStringLiteral("I"), group);
  cbStyleItalic->setObjectName(QStringLiteral("cbStyleItalic"));
  QFont italic = cbStyleItalic->font();
  italic.setItalic(true);
  cbStyleItalic->setFont(italic);
  None = new QRadioButton(Tr("なし"), group);
  None->setObjectName(QStringLiteral("None"));
  for (QRadioButton* b : {cbStyleBold, cbStyleItalic, None}) styles->addWidget(b);
  StyleButtons = new QButtonGroup(this);
  StyleButtons->addButton(cbStyleBold);
  StyleButtons->addButton(cbStyleItalic);
  StyleButtons->addButton(None);

  Shape1 = new TShape(page);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  page->Place(Shape1, {150, 48, 137, 25}, A::StretchWidth, A::TextColours);
  Shape2 = new TShape(page);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  page->Place(Shape2, {294, 48, 137, 25}, A::StretchWidth, A::Backgrounds);
  auto label = [&](const char* text, QRect r, A::Column column) {
    auto* l = new QLabel(Tr(text), page);
    page->Place(l, r, A::StretchWidth, column);
  };
  label("エレメント：", {0, 88, 140, 16}, A::Elements);
  label("文字色：", {152, 88, 135, 16}, A::TextColours);
  label("背景色：", {296, 88, 135, 16}, A::Backgrounds);

  cbxAttrSelect = new TOwnerDrawList(
      [](int, const QString& text, bool) { return IsFixedAttribute(S(text)); }, page);
  cbxAttrSelect->setObjectName(QStringLiteral("cbxAttrSelect"));
  page->Place(cbxAttrSelect, {0, 104, 143, 82}, A::StretchWidth | A::StretchHeight, A::Elements);
  const auto dimmedWhenDisabled = [](int, const QString&, bool enabled) { return !enabled; };
  cbxAttrForeground = new TOwnerDrawList(
      dimmedWhenDisabled, page, [this](int row) { return ColorOfIndex(row, Cus1->Brush()); });
  cbxAttrForeground->setObjectName(QStringLiteral("cbxAttrForeground"));
  page->Place(cbxAttrForeground, {150, 104, 137, 82}, A::StretchWidth | A::StretchHeight,
              A::TextColours);
  cbxAttrBackground = new TOwnerDrawList(
      dimmedWhenDisabled, page, [this](int row) { return ColorOfIndex(row, Cus2->Brush()); });
  cbxAttrBackground->setObjectName(QStringLiteral("cbxAttrBackground"));
  page->Place(cbxAttrBackground, {294, 104, 137, 82}, A::StretchWidth | A::StretchHeight,
              A::Backgrounds);
  for (const auto& [w, tip] : std::initializer_list<std::pair<QWidget*, QString>>{
           {HLPanel, tr("色とスタイルを設定する言語")},
           {Cus1, tr("カスタムの文字色")},
           {BoldBtn1, tr("カスタムの文字色を選びます")},
           {Cus2, tr("カスタムの背景色")},
           {BoldBtn2, tr("カスタムの背景色を選びます")},
           {group, tr("選択したエレメントのスタイル")},
           {cbStyleBold, tr("太字")},
           {cbStyleItalic, tr("斜体")},
           {None, tr("太字も斜体もなし")},
           {Shape1, tr("選択したエレメントの文字色")},
           {Shape2, tr("選択したエレメントの背景色")},
           {cbxAttrSelect, tr("色とスタイルを設定するエレメント")},
           {cbxAttrForeground, tr("文字色 (クリックまたは Enter で設定します)")},
           {cbxAttrBackground, tr("背景色 (クリックまたは Enter で設定します)")}})
    w->setToolTip(tip);

  // The language's sample, coloured by the current scanner itself, so it
  // shows every change of an attribute as the source editor does.
  Preview = new TEditor(page);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setFont(EditorFont());
  Preview->setReadOnly(true);
  Preview->setAcceptDrops(false);
  Preview->setLineWrapMode(QPlainTextEdit::NoWrap);
  Preview->setFocusPolicy(Qt::ClickFocus);
  Preview->setToolTip(tr("この言語の見本を、いまの色とスタイルで表示します"));
  Preview->setPlaceholderText(tr("この言語には見本がありません"));
  page->SetPreview(Preview);

  auto* themes = new QHBoxLayout;
  themes->setContentsMargins(0, 0, kDesignWidth - 431, 4);  // the lists' right margin
  themes->setSpacing(6);
  auto* themeLabel = new QLabel(Tr("テーマ："), ColorPage);
  ThemeBox = new QComboBox(ColorPage);
  ThemeBox->setObjectName(QStringLiteral("ThemeBox"));
  ThemeBox->setToolTip(tr("適用するテーマ"));
  themeLabel->setBuddy(ThemeBox);
  for (const Theme& t : BuiltinThemes()) {
    ThemeBox->addItem(Q(t.name));
    ThemeBox->setItemData(ThemeBox->count() - 1, Tr(std::string_view(t.description)),
                          Qt::ToolTipRole);
  }
  ApplyThemeBtn = new QPushButton(Tr("この言語に適用"), ColorPage);
  ApplyThemeBtn->setObjectName(QStringLiteral("ApplyThemeBtn"));
  ApplyThemeBtn->setToolTip(Tr("テーマの色とスタイルを、この言語のすべてのエレメントに設定します"));
  ApplyThemeAllBtn = new QPushButton(Tr("全言語に適用"), ColorPage);
  ApplyThemeAllBtn->setObjectName(QStringLiteral("ApplyThemeAllBtn"));
  ApplyThemeAllBtn->setToolTip(Tr("テーマの色とスタイルを、すべての言語のエレメントに設定します"));
  CurrentSyntaxBox = new QCheckBox(Tr("現在の構文"), ColorPage);
  CurrentSyntaxBox->setObjectName(QStringLiteral("CurrentSyntaxBox"));
  CurrentSyntaxBox->setToolTip(
      Tr("この言語を今日の書き方で解析します（新しいキーワード、リテラル、"
         "複数行の構文など）"));
  themes->addWidget(CurrentSyntaxBox);
  themes->addSpacing(12);
  themes->addWidget(themeLabel);
  themes->addWidget(ThemeBox, 1);
  themes->addWidget(ApplyThemeBtn);
  themes->addWidget(ApplyThemeAllBtn);
  v->addLayout(themes);
  PC->addTab(ColorPage, Tr("強調設定"));

  connect(cbxAttrSelect, &QListWidget::currentRowChanged, this, [this] { ElementSelected(); });
  connect(cbStyleBold, &QRadioButton::clicked, this, [this] { StyleChosen(StyleChoice::Bold); });
  connect(cbStyleItalic, &QRadioButton::clicked, this,
          [this] { StyleChosen(StyleChoice::Italic); });
  connect(None, &QRadioButton::clicked, this, [this] { StyleChosen(StyleChoice::None); });
  cbxAttrForeground->SetOnChosen([this](int row) { ColorChosen(true, row); });
  cbxAttrBackground->SetOnChosen([this](int row) { ColorChosen(false, row); });
  connect(BoldBtn1, &QPushButton::clicked, this, [this] { PickCustomColor(true); });
  connect(BoldBtn2, &QPushButton::clicked, this, [this] { PickCustomColor(false); });
  connect(ApplyThemeBtn, &QPushButton::clicked, this, [this] { ApplyChosenTheme(false); });
  connect(ApplyThemeAllBtn, &QPushButton::clicked, this, [this] { ApplyChosenTheme(true); });
  connect(CurrentSyntaxBox, &QCheckBox::toggled, this, [this](bool on) { SyntaxChosen(on); });
}

void TMainFrm::BuildFindBar() {
  FindBar = new QWidget(this);
  FindBar->setObjectName(QStringLiteral("FindBar"));
  auto* h = new QHBoxLayout(FindBar);
  h->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(tr("検索："), FindBar);
  FindEdit = new QLineEdit(FindBar);
  FindEdit->setObjectName(QStringLiteral("FindEdit"));
  FindEdit->setToolTip(tr("探す文字列 (Enter で次を、Shift+Enter で前を検索)"));
  label->setBuddy(FindEdit);
  auto button = [this](const QString& text, const QString& tip) {
    auto* b = new QToolButton(FindBar);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
  };
  FindPrevBtn = button(tr("前へ"), tr("前を検索 (Shift+F3)"));
  FindNextBtn = button(tr("次へ"), tr("次を検索 (F3)"));
  FindCloseBtn = button(QStringLiteral("×"), tr("検索バーを閉じる (Esc)"));
  FindStatus = new QLabel(FindBar);
  FindStatus->setObjectName(QStringLiteral("FindStatus"));
  h->addWidget(label);
  h->addWidget(FindEdit, 1);
  h->addWidget(FindPrevBtn);
  h->addWidget(FindNextBtn);
  h->addWidget(FindStatus);
  h->addWidget(FindCloseBtn);
  layout()->addWidget(FindBar);
  FindBar->hide();

  const auto close = [this] {
    FindBar->hide();
    FindTarget()->setFocus();
  };
  connect(FindEdit, &QLineEdit::returnPressed, this,
          [this] { FindInEditor(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
  connect(FindNextBtn, &QToolButton::clicked, this, [this] { FindInEditor(false); });
  connect(FindPrevBtn, &QToolButton::clicked, this, [this] { FindInEditor(true); });
  connect(FindCloseBtn, &QToolButton::clicked, this, close);
  connect(FindEdit, &QLineEdit::textEdited, FindStatus, &QLabel::clear);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), FindBar);
  esc->setContext(Qt::WidgetWithChildrenShortcut);
  connect(esc, &QShortcut::activated, this, close);
  // Shift+Enter in the box: the line edit reports Enter alone.
  auto* back = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), FindEdit);
  back->setContext(Qt::WidgetShortcut);
  connect(back, &QShortcut::activated, this, [this] { FindInEditor(true); });
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
          &TMainFrm::ShowFindBar);
  for (const auto& [key, backward] : std::initializer_list<std::pair<QKeyCombination, bool>>{
           {QKeyCombination(Qt::Key_F3), false}, {Qt::SHIFT | Qt::Key_F3, true}})
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
            [this, backward = backward] {
              if (FindBar->isVisible()) FindInEditor(backward);
            });
}

TEditor* TMainFrm::FindTarget() const {
  return PC->currentIndex() == kHtmlPage ? HE : SE;
}

void TMainFrm::ShowFindBar() {
  const int page = PC->currentIndex();
  if (page != kSourcePage && page != kHtmlPage) return;
  // A selection within a line is what to look for.
  const QString selected = FindTarget()->textCursor().selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    FindEdit->setText(selected);
  FindStatus->clear();
  FindBar->show();
  FindEdit->setFocus();
  FindEdit->selectAll();
}

bool TMainFrm::FindInEditor(bool backward) {
  const QString text = FindEdit->text();
  if (text.isEmpty()) return false;
  TEditor* editor = FindTarget();
  if (editor == HE && !FinishPage()) return false;
  const QTextDocument::FindFlags flags =
      backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  const QTextCursor from = editor->textCursor();
  QTextCursor found = editor->document()->find(text, from, flags);
  if (found.isNull()) {  // round past the end (or the start)
    QTextCursor edge(editor->document());
    edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    found = editor->document()->find(text, edge, flags);
  }
  FindStatus->setText(found.isNull() ? tr("見つかりません") : QString());
  if (found.isNull()) return false;
  editor->setTextCursor(found);
  editor->ensureCursorVisible();
  return true;
}

void TMainFrm::ShowTitle() {
  if (fileName_.isEmpty())
    setWindowTitle(Q(kApplicationTitle));
  else
    setWindowTitle(QFileInfo(fileName_).fileName() + QStringLiteral(" — ") + Q(kApplicationTitle));
}

void TMainFrm::AddRecent(const QString& path) {
  const QString file = QFileInfo(path).absoluteFilePath();
  std::erase(recent_, file);
  recent_.insert(recent_.begin(), file);
  if (recent_.size() > kMaxRecent) recent_.resize(kMaxRecent);
  recentDropped_.erase(file);
  recentChanged_ = true;
  FillRecentMenu();
}

void TMainFrm::OpenRecent(const QString& path) {
  if (const char* why = WhyNotReadable(path)) {
    ShowError(Format("Cannot open file \"%s\". %s", {S(path), why}));
    std::erase(recent_, path);
    recentDropped_.insert(path);
    recentChanged_ = true;
    FillRecentMenu();
    return;
  }
  OpenFile(path);
}

void TMainFrm::FillRecentMenu() {
  RecentMenu->clear();
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    const QString path = recent_[i];
    // The number is the item's key; a name's own ampersands stay text.
    QString name = QFileInfo(path).fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* a = RecentMenu->addAction(
        (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("1&0 ")) + name);
    a->setToolTip(path);
    a->setData(path);
    connect(a, &QAction::triggered, this, [this, path] { OpenRecent(path); });
  }
  if (recent_.empty())
    RecentMenu->addAction(tr("(最近使ったファイルはありません)"))->setEnabled(false);
  RecentMenu->setToolTipsVisible(true);
}

void TMainFrm::RestoreRecent() {
  const TIniFile& ini = Storage.File();
  // Files opened before the window showed (the command line's) come first.
  for (std::size_t i = 0; i < kMaxRecent; ++i) {
    const std::optional<std::string> v = ini.ReadValue(kRecentSection, RecentKey(i));
    if (!v || v->empty()) continue;
    const QString file = Q(*v);
    if (recent_.size() < kMaxRecent &&
        std::find(recent_.begin(), recent_.end(), file) == recent_.end())
      recent_.push_back(file);
  }
  FillRecentMenu();
  if (lastFolder_.isEmpty())
    if (const auto folder = ini.ReadValue(kRecentSection, "Folder")) lastFolder_ = Q(*folder);
  const std::optional<std::string> language = ini.ReadValue(kRecentSection, "Language");
  if (!language || !lastLanguage_.empty()) return;
  lastLanguage_ = *language;
  // A file shown already keeps its language.
  if (!fileName_.isEmpty()) return;
  const TScannerList& list = catalogue_->ByLanguage();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].second->Name() == *language) {
      SelectLanguageEntry(static_cast<int>(i));
      LanguageChanged();
    }
}

void TMainFrm::StoreRecent() {
  TIniFile& ini = Storage.File();
  if (recentChanged_) {
    // Ours first, then what another window added meanwhile.
    std::vector<QString> files = recent_;
    for (std::size_t i = 0; i < kMaxRecent && files.size() < kMaxRecent; ++i) {
      const std::optional<std::string> v = ini.ReadValue(kRecentSection, RecentKey(i));
      if (!v || v->empty()) continue;
      const QString file = Q(*v);
      if (!recentDropped_.contains(file) &&
          std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
    }
    for (std::size_t i = 0; i < kMaxRecent; ++i)
      ini.WriteString(kRecentSection, RecentKey(i), i < files.size() ? S(files[i]) : "");
  }
  if (lastChanged_) {
    if (!lastLanguage_.empty()) ini.WriteString(kRecentSection, "Language", lastLanguage_);
    if (!lastFolder_.isEmpty()) ini.WriteString(kRecentSection, "Folder", S(lastFolder_));
  }
}

void TMainFrm::OrderColorPageTabs() {
  const QWidget* order[] = {
      LangBox,  BoldBtn1,      BoldBtn2,          cbStyleBold,       cbStyleItalic,
      None,     cbxAttrSelect, cbxAttrForeground, cbxAttrBackground, CurrentSyntaxBox,
      ThemeBox, ApplyThemeBtn, ApplyThemeAllBtn};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void TMainFrm::BuildAboutPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  TitleLabel = new QLabel(page);
  TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 4);
  TitleLabel->setFont(bold);
  Notice = new TRichLabel(page);
  Notice->setObjectName(QStringLiteral("Notice"));
  Notice->setText(
      Tr("<p>プログラムのソースコードを、構文ごとに色分けした HTML に変換します。"
         "13 の言語に対応し、色とスタイルは「強調設定」で言語ごとに変えられます。</p>"
         "<p><b>利用条件</b><br>本ソフトウェアは現状のまま提供され、明示・黙示を問わず"
         "いかなる保証もありません。変換した HTML は自由にお使いいただけます。</p>"
         "<p><b>謝辞</b><br>画面は <a href=\"https://www.qt.io/\">Qt</a> 6 で作られ、"
         "日本語の表示には IPA フォントを利用しています。</p>"));
  v->addWidget(TitleLabel);
  v->addWidget(Notice, 1);
  PC->addTab(page, Tr("バージョン情報"));
}

void TMainFrm::FillColorLists() {
  for (TOwnerDrawList* list : {cbxAttrForeground, cbxAttrBackground})
    for (const NamedColor& c : kColorList) list->addItem(Tr(c.name));
}

// --- Workflow ----------------------------------------------------------

TCustomScanner* TMainFrm::CurrentScanner() const {
  const TScannerList& list = catalogue_->ByLanguage();
  if (list.empty()) return nullptr;
  const int index = LangBox->currentIndex();
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index].second
                                                             : list.front().second;
}

void TMainFrm::SelectLanguageEntry(int index) {
  const QSignalBlocker block(LangBox);
  LangBox->setCurrentIndex(index);
}

void TMainFrm::MarkConversionNeeded() {
  flag_.Mark();
  HE->StopLoading();  // a page coming in is out of date already
  ShowBusyPanel();
}

void TMainFrm::ShowBusyPanel() {
  TB->hide();
  HtmlNotice->hide();
  HtmlStack->setCurrentWidget(BusyPanel);
  // Only converting again acts on a page that is not up to date.
  for (QAction* a : {CopyAllAction, SaveAction, BrowserAction}) a->setEnabled(false);
}

void TMainFrm::ShowFailure(const std::string& message) {
  CP->setText(Tr("変換できませんでした。\n\n") + Q(TranslateMessage(message)));
  RetryButton->show();
}

QString TMainFrm::DialogFolder() const {
  if (!fileName_.isEmpty()) {
    const QFileInfo file(fileName_);
    if (file.absoluteDir().exists()) return file.absolutePath();
  }
  if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return lastFolder_;
  return QDir::homePath();
}

void TMainFrm::ChooseAndOpenFile() {
  // Every language's files together first, then all files, then each
  // language's.
  const std::string languages = CombinedFilter(&catalogue_->ByLanguage());
  const std::string combined = S(tr("対応するすべてのファイル")) + "|" +
                               SupportedPatterns(languages) + "|" +
                               TrS("すべてのファイル (*.*)|*.*|") + languages;
  const QString name = platform_->OpenFileName(this, DialogFilter(combined), DialogFolder());
  if (!name.isEmpty()) OpenFile(name);
}

void TMainFrm::OpenFile(const QString& path) {
  // The scanner claiming the extension, else the first language: chosen
  // by the step the command line takes too, so both read a file alike.
  ConversionRequest request;
  request.face = Face::Desktop;
  const QString suffix = QFileInfo(path).suffix();
  // The suffix with its dot: QString appends before the bytes are taken.
  request.file = suffix.isEmpty() ? std::string() : S(QStringLiteral("file.") + suffix);
  TCustomScanner* found = ResolveConversion(request, *catalogue_).scanner;
  SE->SetScanner(found);
  if (found) {
    const TScannerList& list = catalogue_->ByLanguage();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].second == found) SelectLanguageEntry(static_cast<int>(i));
  } else {
    SelectLanguageEntry(0);
    LanguageChanged();
  }
  // The text, in the encoding its bytes show.
  const std::optional<std::string> bytes = ReadOrTell(S(path));
  if (!bytes) return;
  ShowSource(*bytes, DetectEncoding(*bytes));
  fileName_ = path;
  PC->setCurrentIndex(kSourcePage);
  MarkConversionNeeded();
  LanguageChanged();
  ShowTitle();
  AddRecent(path);
  lastFolder_ = QFileInfo(path).absolutePath();
  lastLanguage_ = CurrentScanner()->Name();
  lastChanged_ = true;
}

std::optional<std::string> TMainFrm::ReadOrTell(const std::string& path) {
  // Every way a file comes in is checked here: only a regular file is read
  // (a pipe or a device would block or never end), and only one the pages
  // can hold in the memory this process may still take.
  const auto tell = [&](std::string_view why) -> std::optional<std::string> {
    failure_ = Format("Cannot open file \"%s\". %s", {path, why});
    ShowError(failure_);
    return std::nullopt;
  };
  const MemoryFacts facts = ReadMemoryFacts();
  const std::uint64_t longLine = static_cast<std::uint64_t>(SE->LongLine());
  const std::uint64_t largest = LargestLoadable(facts, longLine);
  std::string bytes;
  const RegularFileResult read = ReadRegularFile(path, bytes, largest);
  switch (read.status) {
    case RegularFileRead::Ok:
      break;
    case RegularFileRead::Missing:
      return tell(std::strerror(ENOENT));
    case RegularFileRead::NotRegular:
      return tell(QFileInfo(Q(path)).isDir() ? std::strerror(EISDIR) : kNotRegular);
    case RegularFileRead::Failed:
      return tell(std::strerror(read.error));
    case RegularFileRead::TooLarge: {
      struct stat st;
      if (::stat(path.c_str(), &st) != 0 || st.st_size < 0 ||
          static_cast<std::uint64_t>(st.st_size) <= largest)
        return tell("It grew while it was read; open it again when it is written.");
      const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
      const std::uint64_t lines = size / longLine + 1;  // the fewest it can have
      const TextShape shape{size, lines, lines};
      return tell(RefusalReason(shape, false, JudgeLoad(CostOfShowing(shape), facts)));
    }
  }
  const TextShape shape = ShapeOfText(bytes, longLine, static_cast<std::uint64_t>(SE->RowLength()));
  if (const LoadVerdict verdict = JudgeLoad(CostOfShowing(shape), facts); !verdict.fits)
    return tell(RefusalReason(shape, true, verdict));
  return bytes;
}

void TMainFrm::ShowSource(std::string_view bytes, Encoding e) {
  SetDocumentEncoding(e);
  // Bytes that are no character of the encoding stay in the text as units
  // that encode back to them: converted and saved, the file's bytes are
  // those the command line converts.
  const std::u16string text = TextCodec(e).DecodeKeepingBytes(bytes);
  SE->LoadText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  SE->document()->setModified(false);
}

void TMainFrm::SetDocumentEncoding(Encoding e) {
  encoding_ = e;
  EncodingBox->setCurrentIndex(EncodingBox->findData(static_cast<int>(e)));
  SE->Highlighter().SetTextEncoding(e);
  HE->Highlighter().SetTextEncoding(e);
}

void TMainFrm::ChangeEncoding(Encoding e) {
  if (e == encoding_) return;
  if (fileName_.isEmpty()) {
    SetDocumentEncoding(e);  // typed text keeps its characters
    MarkConversionNeeded();
    return;
  }
  const bool go = !SE->document()->isModified() ||
                  platform_->Confirm(this, Tr("ファイルを読み直すと、編集した内容は"
                                              "失われます。読み直しますか?"));
  const std::optional<std::string> bytes = go ? ReadOrTell(S(fileName_)) : std::nullopt;
  if (!bytes) {
    SetDocumentEncoding(encoding_);  // the box shows the encoding kept
    return;
  }
  ShowSource(*bytes, e);
  MarkConversionNeeded();
}

void TMainFrm::LanguageChanged() {
  const bool selected = LangBox->currentIndex() >= 0;
  for (QWidget* w :
       std::initializer_list<QWidget*>{cbStyleBold, cbStyleItalic, None, cbxAttrSelect,
                                       cbxAttrForeground, cbxAttrBackground, ApplyThemeBtn})
    w->setEnabled(selected);
  if (!selected) return;
  TCustomScanner* scanner = CurrentScanner();
  SE->SetScanner(scanner);
  ShowLanguageTheme();
  MarkConversionNeeded();
  {
    const QSignalBlocker block(CurrentSyntaxBox);
    CurrentSyntaxBox->setEnabled(scanner->OffersCurrentSyntax());
    CurrentSyntaxBox->setChecked(scanner->Syntax() == SyntaxLevel::Current);
  }
  FillElementList();
  ShowSample();
  if (PC->currentIndex() == kColorPage) cbxAttrSelect->setFocus();
  ElementSelected();
  if (PC->currentIndex() == kSourcePage && isVisible()) SE->setFocus();
}

void TMainFrm::FillElementList() {
  const TCustomScanner* scanner = CurrentScanner();
  const QSignalBlocker block(cbxAttrSelect);
  cbxAttrSelect->clear();
  if (!scanner) return;
  for (int i = 0; i < scanner->AttributeCount(); ++i)
    cbxAttrSelect->addItem(Q(scanner->AttributeAt(i)->Name()));
  cbxAttrSelect->setCurrentRow(0);
}

void TMainFrm::SyntaxChosen(bool current) {
  TCustomScanner* scanner = CurrentScanner();
  if (!scanner) return;
  scanner->SetSyntax(current ? SyntaxLevel::Current : SyntaxLevel::Classic);
  // A theme applied to the language colours the new elements too.
  const Theme& theme = themes_.Of(scanner->Name());
  if (!theme.classic) ApplyThemeToLanguage(theme, *scanner);
  FillElementList();
  ShowSample();
  ElementSelected();
  MarkConversionNeeded();
}

void TMainFrm::ShowSample() {
  TCustomScanner* scanner = CurrentScanner();
  Preview->SetScanner(scanner);
  const std::string_view sample = scanner ? scanner->SampleSource() : std::string_view();
  Preview->LoadText(Q(sample));
}

int TMainFrm::SizeEntry() const {
  return std::clamp(SizeBox->currentIndex(), 0, static_cast<int>(kEditorFontSizes.size()) - 1);
}

void TMainFrm::SizeChanged() {
  MarkConversionNeeded();
  QFont f = SE->font();
  f.setPointSize(kEditorFontSizes[static_cast<std::size_t>(SizeEntry())]);
  SE->setFont(f);
  SE->setFocus();
}

int TMainFrm::LineWithNul() const {
  const QTextCursor c = SE->textCursor();
  const bool selection = c.hasSelection();
  const int from = selection ? c.selectionStart() : 0;
  const int to = selection ? c.selectionEnd() : SE->document()->characterCount();
  for (QTextBlock b = SE->document()->findBlock(from); b.isValid() && b.position() < to;
       b = b.next()) {
    const qsizetype at = b.text().indexOf(QChar(0));
    if (at < 0 || b.position() + at < from || b.position() + at >= to) continue;
    int line = 0;  // the rows of a line count once
    for (QTextBlock a = SE->document()->begin(); a.isValid() && a != b.next(); a = a.next())
      if (!TEditor::ContinuesLine(a)) ++line;
    return line;
  }
  return 0;
}

std::vector<std::string> TMainFrm::SourceLines(std::size_t* unencodable) const {
  const TextCodec codec(encoding_);
  std::vector<std::string> editorLines;
  std::optional<std::string> selection;
  if (const QString sel = SE->SelectedText(); !sel.isEmpty()) {
    selection = codec.Encode(U16(sel), unencodable);
  } else {
    for (const QString& line : SE->Lines()) {
      std::size_t n = 0;
      editorLines.push_back(codec.Encode(U16(line), &n));
      if (unencodable) *unencodable += n;
    }
  }
  return ConversionLines(editorLines, selection);
}

std::optional<std::string> TMainFrm::SourceAs(OutputFormat format) const {
  FormatOptions options;
  options.inlineStyles = true;  // pasted where no stylesheet goes along
  std::unique_ptr<TCustomExporter> writer = MakeFormatWriter(format, options);
  TCustomScanner* scanner = CurrentScanner();
  if (!writer || !scanner) return std::nullopt;
  const std::vector<std::string> lines = SourceLines(nullptr);
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  scanner->SetTextEncoding(encoding_);
  writer->SetHighlighter(scanner);
  writer->SetTextEncoding(encoding_);
  writer->SetUseBackground(true);
  if (writer->ExportLines(views) != ExportResult::Done) return std::nullopt;
  return std::string(writer->Buffer());
}

std::unique_ptr<TTextFeed> TMainFrm::StartConversion() {
  SE->FinishLoading();
  // The editor's lines are taken one by one, as they are converted; a
  // selection, or an editor too short for a line of its own, is split
  // into lines before.
  const bool byLine = SE->SelectedText().isEmpty() && SE->document()->characterCount() > 2;
  // A NUL ends a line for every scanner: rather than convert a cut text,
  // the user is told where it is (lines taken one by one are checked as
  // they are taken).
  const auto nulIn = [this](int line) {
    failure_ = Format(
        "Line %s holds a NUL character; a NUL ends a line for every scanner, so "
        "the rest of that line would be lost. Remove it and convert again.",
        {std::to_string(line)});
  };
  if (!byLine) {
    if (const int line = LineWithNul()) {
      nulIn(line);
      ShowError(failure_);
      return nullptr;
    }
  }
  std::string temp;
  try {
    temp = platform_->TemporaryFile();
  } catch (const Error& e) {
    failure_ = e.what();
    ShowError(failure_);
    return nullptr;
  }
  unencodable_ = 0;
  HtmlNotice->clear();
  using Take = ConversionFeed::Take;
  ConversionFeed::Lines lines;
  if (byLine) {
    lines = [this, nulIn, block = SE->document()->begin(), number = 0,
             codec = std::make_shared<TextCodec>(encoding_)](std::string& line) mutable {
      if (!block.isValid()) return Take::End;
      const QString text = TEditor::LineFrom(block);
      if (!block.isValid() && text.isEmpty()) return Take::End;  // no line after the last break
      ++number;
      if (text.contains(QChar(0))) {
        nulIn(number);
        return Take::Failed;
      }
      std::size_t n = 0;
      line = codec->Encode(U16(text), &n);
      unencodable_ += n;
      return Take::Line;
    };
  } else {
    auto all = std::make_shared<std::vector<std::string>>(SourceLines(&unencodable_));
    lines = [all, next = std::size_t{0}](std::string& line) mutable {
      if (next == all->size()) return Take::End;
      line = std::move((*all)[next++]);
      return Take::Line;
    };
  }
  TOstrelExporter& writer = catalogue_->Writer();
  PrepareWriter(writer, *CurrentScanner(), encoding_, HtmlFontSizeOfEntry(SizeEntry()));
  auto feed =
      std::make_unique<ConversionFeed>(writer, encoding_, std::move(lines), temp,
                                       [this](const std::string& message) { failure_ = message; });
  if (const int err = feed->Open()) {
    failure_ = Format("Cannot create file \"%s\". %s", {temp, std::strerror(err)});
    ShowError(failure_);
    return nullptr;
  }
  converting_ = true;
  convertingTo_ = temp;
  flag_.Clear();
  return feed;
}

std::unique_ptr<TTextFeed> TMainFrm::ReadPage(const std::string& path) {
  auto feed = std::make_unique<PageFileFeed>(
      path, encoding_, [this](const std::string& message) { failure_ = message; });
  if (const int err = feed->Open()) {
    failure_ = Format("Cannot open file \"%s\". %s", {path, std::strerror(err)});
    ShowError(failure_);
    return nullptr;
  }
  converting_ = false;
  return feed;
}

void TMainFrm::PageChanged(int index) {
  if (!SE->SelectedText().isEmpty()) flag_.Mark();
  // The find bar finds in the editor of the page it shows over.
  if (index != kSourcePage && index != kHtmlPage) FindBar->hide();
  FindStatus->clear();
  // The one language box moves to the page that shows it.
  switch (index) {
    case kSourcePage:
      LangPanel->layout()->addWidget(LangBox);
      LangBox->setFixedWidth(kLangBoxWidth);
      setTabOrder(SizeBox, LangBox);
      setTabOrder(LangBox, EncodingBox);
      SE->setFocus();
      break;
    case kHtmlPage:
      ShowHtmlPage();
      break;
    case kColorPage:
      LangBox->setMinimumWidth(0);
      LangBox->setMaximumWidth(QWIDGETSIZE_MAX);
      HLPanel->layout()->addWidget(LangBox);
      OrderColorPageTabs();
      break;
    default:
      break;
  }
}

void TMainFrm::ShowHtmlPage() {
  RetryButton->hide();
  // A page still coming in and up to date shows as far as it has come.
  if (!HE->Loading() || flag_.Needed()) {
    HE->StopLoading();  // what came in so far stays until the new page starts
    CP->setText(Tr("変換中・・・"));
    CP->repaint();
    std::unique_ptr<TTextFeed> feed;
    if (flag_.Needed()) {
      feed = StartConversion();
    } else {
      CP->setText(Tr("ロード中・・・"));
      CP->repaint();
      feed = ReadPage(tempFile_);
    }
    if (!feed) return ShowFailure(failure_);
    pageFailed_ = false;
    HE->LoadFeed(std::move(feed));
    if (pageFailed_) return;  // told, with the busy panel
  }
  HtmlStack->setCurrentWidget(HE);
  HtmlNotice->setVisible(!HtmlNotice->text().isEmpty());
  TB->show();
  for (QAction* a : {CopyAllAction, SaveAction, BrowserAction}) a->setEnabled(true);
  HE->setFocus();
}

void TMainFrm::PageLoaded(bool whole) {
  const bool conversion = std::exchange(converting_, false);
  if (!whole) {
    // The page cannot come whole: told as a conversion that failed.
    pageFailed_ = true;
    ShowError(failure_);
    if (conversion) flag_.Mark();
    ShowBusyPanel();
    ShowFailure(failure_);
    return;
  }
  if (!conversion) return;
  tempFile_ = convertingTo_;
  ++conversions_;
  // Told on the page it is about, once per conversion: a box on every
  // visit would stand between the user and the page.
  if (unencodable_ > 0) {
    HtmlNotice->setText(
        Q(Format(TrS("%s characters cannot be written in shift_jis and were converted as \"?\". "
                     "Choose UTF-8 to keep them."),
                 {std::to_string(unencodable_)})));
    HtmlNotice->setVisible(HtmlStack->currentWidget() == HE);
  }
}

// --- HTML page actions -------------------------------------------------

bool TMainFrm::FinishPage() {
  if (!HE->Loading()) return true;
  HE->FinishLoading();
  return !pageFailed_;
}

int TMainFrm::SavePage(const std::string& path, bool utf8Bom) {
  const TextCodec codec(utf8Bom ? Encoding::Utf8 : encoding_);
  FileReplacement file;
  if (const int err = file.Open(path)) return err;
  std::string out = utf8Bom ? "\xEF\xBB\xBF" : "";
  for (QTextBlock b = HE->document()->begin(); b.isValid();) {
    const QString line = TEditor::LineFrom(b);
    if (!b.isValid() && line.isEmpty()) break;  // no line after the last break
    out += codec.Encode(U16(line));
    out += "\r\n";
    if (out.size() >= (1u << 20)) {
      if (const int err = file.Write(out)) return err;
      out.clear();
    }
  }
  if (const int err = file.Write(out)) return err;
  return file.Commit();
}

void TMainFrm::SelectAllAndCopy() {
  if (!FinishPage()) return;
  HE->selectAll();
  // A plain-text target gets the HTML source; one that takes rich text
  // gets the code itself, coloured, as HTML with its styles inline and as
  // RTF.
  auto* data = new QMimeData;
  data->setText(HE->Text());
  if (const std::optional<std::string> html = SourceAs(OutputFormat::Html5)) {
    const std::u16string text = TextCodec(encoding_).Decode(*html);
    data->setHtml(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  }
  if (const std::optional<std::string> rtf = SourceAs(OutputFormat::Rtf)) {
    const QByteArray bytes(rtf->data(), static_cast<qsizetype>(rtf->size()));
    data->setData(QStringLiteral("text/rtf"), bytes);
    data->setData(QStringLiteral("application/rtf"), bytes);
  }
  QApplication::clipboard()->setMimeData(data);
}

void TMainFrm::SaveHtmlAs() {
  // The source's name with ".htm" added, in its folder.
  QString proposed = DialogFolder();
  if (!fileName_.isEmpty())
    proposed += QLatin1Char('/') + QFileInfo(fileName_).fileName() + QStringLiteral(".htm");
  const QString name = platform_->SaveFileName(this, proposed);
  if (name.isEmpty() || !FinishPage()) return;
  if (const int err = SavePage(S(name), false))
    ShowError(Format("Cannot create file \"%s\". %s", {S(name), std::strerror(err)}));
}

void TMainFrm::OpenInBrowser() {
  // Written as UTF-8 with a byte order mark, so a browser reads non-ASCII
  // text right whatever the document's encoding; what is saved or copied
  // is not affected.
  if (!FinishPage()) return;
  std::string path;
  try {
    path = platform_->TemporaryFile();
  } catch (const Error& e) {
    ShowError(e.what());
    return;
  }
  if (const int err = SavePage(path, true)) {
    ShowError(Format("Cannot create file \"%s\". %s", {path, std::strerror(err)}));
    return;
  }
  tempFile_ = path;
  // The browser gets a copy the desktop takes for a web page by its name and
  // its first bytes; the page itself, read back on the next visit, stays as
  // edited.
  const std::string preview = PreviewFileName(path);
  if (const int err = WritePreview(path, preview)) {
    ShowError(Format("Cannot create file \"%s\". %s", {preview, std::strerror(err)}));
    return;
  }
  if (!platform_->StartBrowser(Q(preview))) ShowError(Format(TrS(kNoBrowser), {preview}));
}

void TMainFrm::ConvertAgain() {
  MarkConversionNeeded();
  ShowHtmlPage();
}

// --- Colour page -------------------------------------------------------

void TMainFrm::ElementSelected() {
  TCustomScanner* scanner = CurrentScanner();
  const int row = cbxAttrSelect->currentRow();
  if (!scanner || row < 0) return;
  const TTokenAttributes* attribute = scanner->AttributeAt(row);
  const ElementView view = ViewOfElement(S(cbxAttrSelect->item(row)->text()), attribute);
  for (QWidget* w : std::initializer_list<QWidget*>{cbStyleBold, cbStyleItalic, None,
                                                    cbxAttrForeground, cbxAttrBackground})
    w->setEnabled(view.enabled);
  {
    const QSignalBlocker b1(cbxAttrForeground), b2(cbxAttrBackground);
    cbxAttrForeground->setCurrentRow(view.foregroundIndex);
    cbxAttrBackground->setCurrentRow(view.backgroundIndex);
  }
  switch (view.style) {
    case StyleChoice::Italic:
      cbStyleItalic->setChecked(true);
      break;
    case StyleChoice::Bold:
      cbStyleBold->setChecked(true);
      break;
    case StyleChoice::None:
      None->setChecked(true);
      break;
  }
  Shape1->SetBrush(view.foreground);
  Shape2->SetBrush(view.background);
}

void TMainFrm::StyleChosen(StyleChoice choice) {
  TCustomScanner* scanner = CurrentScanner();
  TTokenAttributes* attribute =
      scanner ? scanner->AttributeAt(cbxAttrSelect->currentRow()) : nullptr;
  if (!attribute) return;
  attribute->SetStyle(StylesOfChoice(choice));
  MarkConversionNeeded();
}

void TMainFrm::ColorChosen(bool foreground, int index) {
  TCustomScanner* scanner = CurrentScanner();
  TTokenAttributes* attribute =
      scanner ? scanner->AttributeAt(cbxAttrSelect->currentRow()) : nullptr;
  if (!attribute || index < 0) return;
  const TColor color = ColorOfIndex(index, (foreground ? Cus1 : Cus2)->Brush());
  if (foreground) {
    attribute->SetForeground(color);
    Shape1->SetBrush(color);
  } else {
    attribute->SetBackground(color);
    Shape2->SetBrush(color);
  }
  MarkConversionNeeded();
}

void TMainFrm::PickCustomColor(bool foreground) {
  TShape* swatch = foreground ? Cus1 : Cus2;
  TOwnerDrawList* list = foreground ? cbxAttrForeground : cbxAttrBackground;
  const std::optional<QColor> chosen = platform_->PickColor(this, ToQColor(swatch->Brush()));
  if (!chosen) return;
  swatch->SetBrush(FromQColor(*chosen));
  list->viewport()->update();
  // The fixed elements are shown, never edited: the swatch keeps the
  // colour for later, but no attribute takes it while the list is off.
  if (!list->isEnabled()) return;
  {
    const QSignalBlocker block(list);
    list->setCurrentRow(kCustomColorIndex);
  }
  ColorChosen(foreground, kCustomColorIndex);
}

void TMainFrm::ApplyChosenTheme(bool allLanguages) {
  TCustomScanner* current = CurrentScanner();
  if (!current) return;
  const Theme& theme = OfferedTheme(S(ThemeBox->currentText()));
  for (const auto& [name, scanner] : catalogue_->ByInstance()) {
    if (!allLanguages && scanner != current) continue;
    ApplyThemeToLanguage(theme, *scanner);
    themes_.Set(scanner->Name(), theme.name);
  }
  MarkConversionNeeded();
  ElementSelected();
  ShowLanguageTheme();
}

void TMainFrm::ShowLanguageTheme() {
  const TCustomScanner* scanner = CurrentScanner();
  if (!scanner) return;
  const Theme& theme = themes_.Of(scanner->Name());
  {
    const QSignalBlocker block(ThemeBox);
    ThemeBox->setCurrentIndex(ThemeBox->findText(Q(theme.name)));
  }
  // Classic leaves the editors the window's colours, whatever they become.
  for (TEditor* editor : {SE, HE, Preview})
    editor->setPalette(theme.classic ? QPalette()
                                     : EditorPalette(theme, QApplication::palette(editor)));
  // The HTML page shows its markup in the same theme; that scanner is the
  // page's alone and is never saved.
  if (pageTheme_ != theme.name) {
    ApplyThemeToLanguage(theme, *catalogue_->Instance(kPageHtmlInstance));
    pageTheme_ = theme.name;
  }
}

// --- Form storage ------------------------------------------------------

void TMainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  RestoreForm();
  TellUnreadableSettings();
  if (!heldErrors_.empty()) {
    QTimer::singleShot(0, this, [this] {
      for (const std::string& message : std::exchange(heldErrors_, {})) ShowError(message);
    });
  }
  if (!missingArgument_.isEmpty()) {
    QTimer::singleShot(0, this, [this] {
      const QString path = std::exchange(missingArgument_, QString());
      const QFileInfo info(path);
      const char* why = !info.exists() ? std::strerror(ENOENT)
                        : info.isDir() ? std::strerror(EISDIR)
                                       : kNotRegular;
      ShowError(Format("Cannot open file \"%s\". %s", {S(path), why}));
    });
  }
}

void TMainFrm::TellUnreadableSettings() {
  std::vector<std::string> problems = std::exchange(unreadableSettings_, {});
  if (const std::string problem = Storage.LoadProblem(); !problem.empty())
    problems.push_back(problem + "; the built-in window values are used");
  if (problems.empty()) return;
  std::string message = TrS("次の設定ファイルを読めませんでした。");
  for (const std::string& p : problems) message += "\n" + TrS("・") + p;
  QTimer::singleShot(0, this, [this, message] { ShowError(message); });
}

bool TMainFrm::NormalState() const {
  return !(windowState() & ~Qt::WindowActive);
}

// Noted as Qt notes the normal geometry: at every move and resize in the
// normal state, once shown.
void TMainFrm::NoteNormalFrame() {
  if (shownOnce_ && NormalState()) normalFrame_ = geometry().topLeft() - pos();
}

void TMainFrm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  NoteNormalFrame();
}

void TMainFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  NoteNormalFrame();
}

void TMainFrm::closeEvent(QCloseEvent* event) {
  // Saved while the window is still there, so what could not be saved is
  // told over it, in one message.
  if (const std::optional<std::string> lost = SaveEverything()) ShowError(*lost);
  QWidget::closeEvent(event);
}

std::optional<std::string> TMainFrm::SaveEverything() {
  std::string lost, changed;
  try {
    if (StoreForm()) changed += "\n  " + Storage.FileName();
  } catch (const Error& e) {
    lost += "\n" + TrS("・") + TrS("ウィンドウの位置と大きさ、カスタム色、文字サイズ、フォント:") +
            "\n  ";
    lost += e.what();
  }
  settingsSaved_ = true;
  SaveLanguageSettings(lost, changed);
  std::string message;
  if (!lost.empty()) message = TrS(kUnsaved) + lost;
  if (!changed.empty())
    message += (message.empty() ? "" : "\n\n") + TrS(kChangedElsewhere) + changed;
  if (message.empty()) return std::nullopt;
  return message;
}

void TMainFrm::SaveLanguageSettings(std::string& lost, std::string& changed) {
  const SettingsSaveReport report = settingsFiles_.Save(settingsFolder_, catalogue_->ByInstance());
  if (!report.failures.empty()) {
    lost += "\n" + TrS("・") + TrS("言語ごとの色とスタイル:");
    for (const std::string& failure : report.failures) lost += "\n  " + failure;
  }
  for (const std::string& file : report.changedElsewhere) changed += "\n  " + file;
}

void TMainFrm::RestoreForm() {
  Storage.Load();
  // A place from another screen set-up, or an absurd one, is made to fit
  // the screens there are now.
  StoredPlace stored{Storage.ReadInteger("Left"), Storage.ReadInteger("Top"),
                     Storage.ReadInteger("Width"), Storage.ReadInteger("Height")};
  if (stored.left || stored.top || stored.width || stored.height) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
      screens.append(screen->availableGeometry());
    // Sizes are the inside's; the frame must fit on the screen as well.
    const QSize frame = frameGeometry().size() - size();
    auto outer = [](std::optional<int>& v, int add) {
      if (v && *v > 0) v = static_cast<int>(std::min<long long>(INT_MAX, 0LL + *v + add));
    };
    outer(stored.width, frame.width());
    outer(stored.height, frame.height());
    const QRect place = FitToScreens(stored, frameGeometry(), screens, minimumSize() + frame);
    resize(place.size() - frame);
    // The place is the frame's. Before the window manager has framed the
    // window, move() takes it for the inside's (the window would come up
    // lower by the title bar's height, then creep up on every start), so the
    // native window is told it is the frame's; move() keeps the widget's own
    // geometry in step, else showing would place the inside there again.
    move(place.topLeft());
    if (QWindow* native = windowHandle()) native->setFramePosition(place.topLeft());
  }
  if (const auto state = Storage.ReadInteger("WindowState"); state && *state == 2)
    setWindowState(windowState() | Qt::WindowMaximized);
  if (const auto c = Storage.ReadInteger("Cus1.Brush")) Cus1->SetBrush(*c);
  if (const auto c = Storage.ReadInteger("Cus2.Brush")) Cus2->SetBrush(*c);
  if (const auto i = Storage.ReadInteger("SizeBox.ItemIndex");
      i && *i >= 0 && *i < SizeBox->count())
    SizeBox->setCurrentIndex(*i);
  if (const auto f = Storage.Read("SE.Font")) {
    // An absurd font (no family, a size of millions) keeps the built-in one.
    QFont font = SE->font();
    if (font.fromString(Q(*f)) &&
        IsSaneEditorFont(S(font.family()), font.pointSizeF(), font.pixelSize()))
      SE->setFont(StoredEditorFont(font));
  }
  for (const char* key : kChosenValues)
    formBaseline_.Remember(Storage.File(), TFormStorage::kSection, key, ChosenValue(key));
  themes_.Read(Storage.File(), catalogue_->ByInstance(), formBaseline_);
  RestoreRecent();
  ShowLanguageTheme();
}

std::string TMainFrm::ChosenValue(std::string_view key) const {
  if (key == "Cus1.Brush") return std::to_string(Cus1->Brush());
  if (key == "Cus2.Brush") return std::to_string(Cus2->Brush());
  if (key == "SizeBox.ItemIndex") return std::to_string(SizeBox->currentIndex());
  return S(SE->UnzoomedFont().toString());  // the zoom is for now only
}

bool TMainFrm::StoreForm() {
  // Read again, so that what another window chose meanwhile stays.
  Storage.Load();
  // The place is the frame's; the size is the inside's. A maximised
  // window keeps its normal place, framed as it was in its normal state.
  if (NormalState()) NoteNormalFrame();
  const QRect r = NormalState() ? geometry() : normalGeometry();
  Storage.WriteInteger("Left", r.x() - normalFrame_.x());
  Storage.WriteInteger("Top", r.y() - normalFrame_.y());
  Storage.WriteInteger("Width", r.width());
  Storage.WriteInteger("Height", r.height());
  Storage.WriteInteger("WindowState", isMaximized() ? 2 : 0);
  bool changedElsewhere = false;
  for (const char* key : kChosenValues)
    changedElsewhere |=
        formBaseline_.Merge(Storage.File(), TFormStorage::kSection, key, ChosenValue(key))
            .changedElsewhere;
  changedElsewhere |= themes_.Merge(Storage.File(), catalogue_->ByInstance(), formBaseline_);
  StoreRecent();
  std::error_code ignored;  // a folder that cannot be made fails the write
  std::filesystem::create_directories(settingsFolder_, ignored);
  Storage.Save();
  formBaseline_.Commit(Storage.File());
  return changedElsewhere;
}

}  // namespace corvane::gui
