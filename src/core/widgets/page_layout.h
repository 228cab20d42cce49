#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/design_utils.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"

class ProviderContainer;
class QLineEdit;
class QAbstractScrollArea;
class QScrollArea;
class QPlainTextEdit;
class QVBoxLayout;
class QLayout;
class IconView;

// The insets of a full page in the shell: 20 at the sides, clear of the menu button on top, the
// bottom safe inset plus bottomRoom below.
QMargins pagePadding(const QWidget* context, int bottomRoom = 32);

// A page's vertical scroll: frameless, over the background of what holds it, its content as
// wide as the view, never a horizontal bar.
QScrollArea* pageScroll(QWidget* parent);

// Fills owner with a page scroll through a margin-free layout and returns the scroll.
QScrollArea* fillWithPageScroll(QWidget* owner);

// A page scroll (see pageScroll) whose bar is the thin one, in the theme's colours whenever the
// theme changes. With an owner it fills the owner.
QScrollArea* thinPageScroll(QWidget* owner = nullptr);

// The page's column inside a page scroll: a content widget within the page's margins
// (pagePadding), set as the scroll's widget.
QVBoxLayout* pageColumn(QScrollArea* scroll, const QWidget* context);

// Fills owner with a thin-barred page scroll and returns the page's column inside it.
QVBoxLayout* fillWithPageColumn(QWidget* owner);

// Gives a page's scroll the shade that keeps its content from passing under the shell's floating
// menu button (page scrolls have it already): while the content has moved, the page's colour
// covers the view's top down to just below the button.
void shadeUnderMenu(QAbstractScrollArea* scroll);

// A fixed stretch of empty space between a page's parts.
QWidget* pageGap(int height);

// The style of big page titles: tight spacing (−0.8 from 34 up, −0.6 below) unless given. It
// names no colour, so a StyledText draws it in the ink of the theme it is painted in: a colour
// read when the page is built would stay that theme's after the theme changes.
TextStyle pageTitleStyle(qreal size, std::optional<qreal> letterSpacing = std::nullopt,
                         int weight = 500);

// A page with the conversation composer pinned to its bottom.
class ComposerPage : public QWidget {
  Q_OBJECT
 public:
  // The composer a factory makes: its widget, and how to put a text back into its field (a send
  // that failed keeps the user's words).
  struct Composer {
    QWidget* widget = nullptr;
    std::function<void(const QString&)> setText;
  };
  // The composer comes from the conversations feature, which start-up registers.
  using ComposerFactory = std::function<Composer(ProviderContainer& container, const QString& hint,
                                                 std::function<void(const QString&)> onSend)>;
  using BodyBuilder = std::function<QWidget*(const QMargins& insets)>;
  // Leaves room for the composer under the body's last item.
  static constexpr int kComposerRoom = 138;
  // Above the composer the body fades into the page over this height; from the composer's top
  // down nothing of the body shows.
  static constexpr int kComposerFade = 24;

  static void setComposerFactory(ComposerFactory factory);

  ComposerPage(ProviderContainer& container, const BodyBuilder& body, const QString& hint,
               std::function<void(const QString&)> onSend, QWidget* parent = nullptr);

  QWidget* body() const { return body_; }
  QWidget* composer() const { return composer_.widget; }
  // What covers the body under and just above the composer.
  QWidget* backdrop() const { return backdrop_; }
  // Puts a text into the composer's field; nothing without a composer.
  void setComposerText(const QString& text);

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

 private:
  void placeChildren();

  QWidget* body_ = nullptr;
  QWidget* backdrop_ = nullptr;
  Composer composer_;
};

enum class KeyboardType { text, multiline, phone, email, number, url };
enum class KeyboardAction { none, done, next, go, search, send };
enum class TextCapitalization { none, sentences, words, characters };

// The keyboard a field asks for: the given one, else plain text for one line and multi-line
// text otherwise.
KeyboardType effectiveKeyboard(std::optional<KeyboardType> requested, int maxLines);

struct BrivoFieldOptions {
  QString hint;
  std::optional<QString> label;
  int minLines = 1;
  int maxLines = 1;
  QString key;
  std::function<void(const QString&)> onChanged;
  bool autofocus = false;
  TextCapitalization capitalization = TextCapitalization::sentences;
  std::optional<KeyboardType> keyboardType;
  std::optional<KeyboardAction> action;
  std::function<void(const QString&)> onSubmit;
  QString text;  // the field's starting text
  // One line only: an element after the text inside the field's box (such as a show/hide button).
  QWidget* trailing = nullptr;
};

// The labelled text field of forms: a secondary-colour stadium (or a rounded box when it may
// hold several lines).
class BrivoField : public QWidget {
  Q_OBJECT
 public:
  explicit BrivoField(BrivoFieldOptions options, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  QLineEdit* lineEdit() const { return line_; }
  QPlainTextEdit* textEdit() const { return multi_; }
  QWidget* editor() const;
  qreal boxRadius() const;
  KeyboardType keyboard() const {
    return effectiveKeyboard(options_.keyboardType, options_.maxLines);
  }
  StyledText* labelText() const { return label_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent*) override;

 private:
  void fitLines();

  BrivoFieldOptions options_;
  StyledText* label_ = nullptr;
  QWidget* box_;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
};

// A muted note.
class QuietNote : public StyledText {
  Q_OBJECT
 public:
  explicit QuietNote(const QString& text, Qt::Alignment alignment = Qt::AlignLeft,
                     QWidget* parent = nullptr);
};

// A tappable settings-style row: leading element, title and subtitle, trailing chevron.
class LinkRow : public Tappable {
  Q_OBJECT
 public:
  LinkRow(const QString& title, const QString& subtitle, std::function<void()> onTap,
          QWidget* leading = nullptr, QWidget* trailing = nullptr, QWidget* parent = nullptr);

  StyledText* titleText() const { return title_; }
  StyledText* subtitleText() const { return subtitle_; }  // null when there is none
  QWidget* trailing() const { return trailing_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StyledText* title_;
  StyledText* subtitle_ = nullptr;
  QWidget* trailing_;
};

// An icon in a soft circle.
class SoftCircle : public QWidget {
  Q_OBJECT
 public:
  SoftCircle(QWidget* child, qreal diameter, std::optional<QColor> fill = std::nullopt,
             QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  QColor fillColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* child_;
  qreal diameter_;
  std::optional<QColor> fill_;
};

// Empties a layout to fill it again: its widgets are hidden at once and deleted once control is
// back in the event loop, as one of them may be running its own tap.
void clearLayout(QLayout* layout);
