// The main window: the source page, the HTML page, the colour settings page
// and the about page, and the conversion workflow that ties them together.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/gui/editor.h"
#include "app/gui/platform.h"
#include "app/gui/theming.h"
#include "app/gui/widgets.h"
#include "app/workflow.h"
#include "core/text_codec.h"
#include "export/formats.h"

namespace corvane::gui {

class TMainFrm : public QWidget {
  Q_OBJECT
 public:
  // arguments: the program's arguments (the first after the program names a
  // file to open); settingsFolder: where "Settings/" and "設定.ini" live.
  TMainFrm(const QStringList& arguments, std::string settingsFolder, TPlatform* platform,
           QWidget* parent = nullptr);
  ~TMainFrm() override;

  // --- Workflow ---
  void OpenFile(const QString& path);
  void MarkConversionNeeded();
  bool ConversionNeeded() const { return flag_.Needed(); }
  TCustomScanner* CurrentScanner() const;
  const TScannerCatalogue& Catalogue() const { return *catalogue_; }
  Encoding DocumentEncoding() const { return encoding_; }
  // Switches the document to the encoding; a file is read again in it.
  void ChangeEncoding(Encoding e);
  int ConversionCount() const { return conversions_; }
  const std::string& TemporaryFile() const { return tempFile_; }

  // Files opened lately, the latest first; none missing that was tried.
  const std::vector<QString>& RecentFiles() const { return recent_; }
  // Opens one of them; one that cannot be opened is told and dropped.
  void OpenRecent(const QString& path);
  // The find bar over the page's editor: the next or previous match of
  // its text, round past the end; false when there is none.
  void ShowFindBar();
  bool FindInEditor(bool backward);

  // HTML page actions.
  void SelectAllAndCopy();
  void SaveHtmlAs();
  void OpenInBrowser();
  void ConvertAgain();

  // --- Controls ---
  QTabWidget* PC;
  // Source page. The tool bar is two bars side by side, the second (the
  // language and encoding boxes) going below the first when the window is
  // too narrow for both.
  QWidget* SourceBars;
  QToolBar* SourceBar;
  QToolBar* LangBar;
  QWidget* LangPanel;
  QComboBox* LangBox;
  QComboBox* SizeBox;
  QComboBox* EncodingBox;
  TEditor* SE;
  QMenu* SEMenu;
  QAction* OpenAction;
  QAction* CutAction;
  QAction* CopyAction;
  QAction* PasteAction;
  QAction* UndoAction;
  QAction* RedoAction;
  // HTML page.
  QToolBar* TB;
  // A line above the page telling what its conversion could not keep
  // (characters the encoding cannot hold); hidden when there is none.
  QLabel* HtmlNotice;
  QStackedWidget* HtmlStack;
  TEditor* HE;
  QMenu* HEMenu;
  // The busy panel: its caption, and after a failed conversion what went
  // wrong and a button to try again.
  QWidget* BusyPanel;
  QLabel* CP;
  QPushButton* RetryButton;
  QAction* CopyAllAction;
  QAction* SaveAction;
  QAction* BrowserAction;
  QAction* ConvertAction;
  // Colour page.
  QWidget* ColorPage;
  QWidget* HLPanel;
  TShape* Cus1;
  TBoldBtn* BoldBtn1;
  TShape* Cus2;
  TBoldBtn* BoldBtn2;
  QRadioButton* cbStyleBold;
  QRadioButton* cbStyleItalic;
  QRadioButton* None;
  QButtonGroup* StyleButtons;
  TShape* Shape1;
  TShape* Shape2;
  TOwnerDrawList* cbxAttrSelect;
  TOwnerDrawList* cbxAttrForeground;
  TOwnerDrawList* cbxAttrBackground;
  // Beside the lists, when the page has room: the language's sample text
  // coloured as its attributes are now.
  TEditor* Preview;
  // Below the page's controls: a theme, written into the current
  // language's attributes or into every language's.
  QComboBox* ThemeBox;
  QPushButton* ApplyThemeBtn;
  QPushButton* ApplyThemeAllBtn;
  // The language as written today, for a language whose scanner knows it.
  QCheckBox* CurrentSyntaxBox;
  // Under the pages: finds in the source or the HTML editor.
  QWidget* FindBar;
  QLineEdit* FindEdit;
  QToolButton* FindNextBtn;
  QToolButton* FindPrevBtn;
  QToolButton* FindCloseBtn;
  QLabel* FindStatus;
  // The open button's drop-down of recent files.
  QMenu* RecentMenu;
  // About page.
  QLabel* TitleLabel;
  TRichLabel* Notice;
  TFormStorage Storage;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildSourcePage();
  void BuildHtmlPage();
  void BuildColorPage();
  void BuildAboutPage();
  void FillColorLists();
  void BuildFindBar();
  // The editor the find bar acts on: the HTML page's on that page.
  TEditor* FindTarget() const;
  // The window's caption: the file's name before the program's.
  void ShowTitle();
  void AddRecent(const QString& path);
  void FillRecentMenu();
  // The recent files, last language and folder from the file, and back.
  void RestoreRecent();
  void StoreRecent();
  // The colour page's controls in the order they are laid out.
  void OrderColorPageTabs();

  void LanguageChanged();
  void SizeChanged();
  // The size box's entry, an index into the font size lists.
  int SizeEntry() const;
  void PageChanged(int index);
  // Shows the HTML page: converts when the flag is set, else reads the
  // temporary file again. The page's first screen is there when this
  // returns, the rest follows in slices of the event loop (a conversion
  // writes the temporary file as it goes).
  void ShowHtmlPage();
  // A conversion of the source into the temporary file and the page, or
  // nothing when it cannot start (the user has been told).
  std::unique_ptr<TTextFeed> StartConversion();
  // The temporary file read back, or nothing when it cannot be read (the
  // user has been told).
  std::unique_ptr<TTextFeed> ReadPage(const std::string& path);
  // The end of the page's loading.
  void PageLoaded(bool whole);
  // The busy panel in place of the page, and its actions off.
  void ShowBusyPanel();
  // Puts in the rest of a loading page; false when it could not come whole
  // (the user has been told).
  bool FinishPage();
  // Writes the HTML page's lines with CR LF (UTF-8 with a byte order mark,
  // else in the document's encoding); 0 or the errno value.
  int SavePage(const std::string& path, bool utf8Bom);
  void ElementSelected();
  void StyleChosen(StyleChoice choice);
  void ColorChosen(bool foreground, int index);
  void PickCustomColor(bool foreground);
  // Writes the theme chosen in the theme box into the current language, or
  // into every language, and remembers it for them.
  void ApplyChosenTheme(bool allLanguages);
  // The current language's theme: in the theme box, on both editors, and
  // in the colours of the HTML page's own scanner.
  void ShowLanguageTheme();
  // The current language at the chosen syntax level: its elements listed
  // again, both pages scanned again.
  void SyntaxChosen(bool current);
  // The current language's sample in the preview.
  void ShowSample();
  // The element list of the current language, the first one selected.
  void FillElementList();
  void SelectLanguageEntry(int index);
  void RestoreForm();
  bool NormalState() const;
  void NoteNormalFrame();
  // Throws Error when the window values cannot be written. True when
  // another window had changed the chosen values in the file meanwhile.
  bool StoreForm();
  // A chosen value of the form storage as it is written.
  std::string ChosenValue(std::string_view key) const;
  // Saves the window values and every language's settings; what could not
  // be saved and which files had changed meanwhile, or nothing.
  std::optional<std::string> SaveEverything();
  // Saves every language's settings; adds what could not be saved to lost
  // and the files changed meanwhile to changed, one line each.
  void SaveLanguageSettings(std::string& lost, std::string& changed);
  // The settings that could not be read at start, told once.
  void TellUnreadableSettings();
  // The busy panel after a conversion that could not be shown.
  void ShowFailure(const std::string& message);
  // The open dialog, offering every language's files; opens the file chosen.
  void ChooseAndOpenFile();
  // Where the open and save dialogs start: the current file's folder, else
  // the home folder.
  QString DialogFolder() const;
  void ShowError(const std::string& message);
  // The file's bytes, or nothing after telling the user why not.
  std::optional<std::string> ReadOrTell(const std::string& path);
  // Shows the bytes decoded in that encoding as the source text.
  void ShowSource(std::string_view bytes, Encoding e);
  void SetDocumentEncoding(Encoding e);
  // The lines a conversion takes: the selection, else the whole text, in
  // the document's encoding; counts the characters it cannot hold.
  std::vector<std::string> SourceLines(std::size_t* unencodable) const;
  // Those lines in another format (styles inline), or nothing.
  std::optional<std::string> SourceAs(OutputFormat format) const;
  int LineWithNul() const;

  std::unique_ptr<TScannerCatalogue> catalogue_;
  // The settings as read, so a save keeps what another window wrote.
  ScannerSettingsFiles settingsFiles_;
  TIniBaseline formBaseline_;
  LanguageThemes themes_;
  std::string pageTheme_ = "classic";            // the theme the HTML page's scanner has
  std::vector<std::string> unreadableSettings_;  // told once the window is up
  TPlatform* platform_;
  std::string settingsFolder_;
  ConversionFlag flag_;
  Encoding encoding_ = Encoding::Utf8;
  QString fileName_;  // the file the source text came from, if any
  // Kept in the window values' file, each written only once it has a value.
  std::vector<QString> recent_;
  std::set<QString> recentDropped_;  // not to come back from the file
  bool recentChanged_ = false;
  std::string lastLanguage_;  // instance name, once the user chose one
  QString lastFolder_;        // the folder of the file opened last
  bool lastChanged_ = false;
  std::string tempFile_;
  int conversions_ = 0;
  bool shownOnce_ = false;
  // The frame's offset from the inside while the window was last in its
  // normal state: a maximised window's frame differs. None until then (a
  // window shown maximised sits where the stored frame was).
  QPoint normalFrame_;
  bool settingsSaved_ = false;
  QString missingArgument_;  // a file named at start that could not be opened
  // Messages of the start, held until the window shows.
  bool holdErrors_ = false;
  std::vector<std::string> heldErrors_;
  std::string failure_;  // what went wrong in the last conversion
  // The page loading: a conversion into that file (else the file read
  // back), the characters it could not encode, and whether it failed.
  bool converting_ = false;
  std::string convertingTo_;
  std::size_t unencodable_ = 0;
  bool pageFailed_ = false;
};

}  // namespace corvane::gui
