/*
 * Builds the shared parts of a page: scroll areas with a shade at the top, the padded column
 * inside them, a page with a composer pinned to its bottom, and form fields, rows and circles. The
 * scroll builders nest: fillWithPageColumn calls thinPageScroll, which goes through
 * fillWithPageScroll to pageScroll, where the shade is attached. The shade and the composer page's
 * children stand in no layout, so they are placed by hand from resize, scroll and layout events.
 * The composer's factory is one static shared by all composer pages and consulted while a page is
 * constructed, so it must be registered before that.
 */
#include "core/widgets/page_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/menu_button.h"
#include "core/design/page_margin.h"
#include "core/design/pills.h"
#include "core/widgets/thin_scroll_bar.h"

// With the default bottomRoom of 32 and a bottom safe inset of 34, the bottom margin is 66.
QMargins pagePadding(const QWidget* context, int bottomRoom) {
  return QMargins(kPageMargin, MenuButton::clearance(context), kPageMargin,
                  safeAreaInsets(context).bottom() + bottomRoom);
}

namespace {

// The page's colour over the top of a page scroll, down to just below the shell's floating menu
// button and fading out there, shown while the page shows the button and its content has moved:
// what scrolls up passes under the shade, never under the button. At rest the shade is gone and
// the page's header sits beside the button.
class MenuShade final : public QWidget {
 public:
  // Below the button the shade fades into the content over this height.
  static constexpr int kFade = 12;
  // shadeUnderMenu looks for this name to tell whether a scroll already has its shade.
  static constexpr char kName[] = "page-menu-shade";

  // The shade is a child of the scroll, not of its viewport, so it stays in place while the
  // content moves. It starts hidden and sync alone decides when it shows.
  explicit MenuShade(QAbstractScrollArea* scroll) : QWidget(scroll), scroll_(scroll) {
    setObjectName(QString::fromLatin1(kName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    // The viewport's size and place decide where the shade goes, and no layout passes them on, so
    // its events are watched here.
    scroll->viewport()->installEventFilter(this);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
        event->type() == QEvent::Show)
      sync();
    // False lets the viewport still handle the event itself.
    return false;
  }
  bool event(QEvent* event) override {
    // The menu button can come or go with no scroll or resize; without this the shade would keep
    // its old state until the next one.
    if (event->type() == MenuVisibility::changeEventType()) sync();
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    const QColor page = AppPalette::of(this).background;
    // The same colour at alpha 0, so the fade changes only the opacity and keeps the page's hue.
    QColor clear = page;
    clear.setAlpha(0);
    // A height of 68 gives 56 solid and 12 fading. In a view so low that the shade is under 12
    // high, the solid part is 0 and the fade fills what there is.
    const int solid = std::max(0, height() - kFade);
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), solid), page);
    QLinearGradient fade(0, solid, 0, height());
    fade.setColorAt(0, page);
    fade.setColorAt(1, clear);
    p.fillRect(QRect(0, solid, width(), height() - solid), fade);
  }

 private:
  // Works out visibility and geometry afresh from the current state, so it may be called at any
  // time and in any order.
  void sync() {
    const QWidget* view = scroll_->viewport();
    // How far the button reaches into the view, measured in the window both stand in.
    const int buttonBottom = MenuButton::clearance(this) + MenuButton::kSize;
    const int viewTop = view->mapTo(view->window(), QPoint(0, 0)).y();
    // With the button's bottom at 60 and the view's top at 20, reach is 52: 40 beside the button
    // and 12 of fade. With the view's top at 60, reach is just 12, the button ends where the view
    // begins, and no shade is needed.
    const int reach = buttonBottom + kFade - viewTop;
    const bool shown =
        reach > kFade && underShownMenu() && scroll_->verticalScrollBar()->value() > 0;
    if (shown) {
      // The viewport's geometry is in the scroll's coordinates, which are also the shade's, so it
      // needs no mapping. The height stops at the view's own, and raise keeps the shade above the
      // viewport, its sibling.
      const QRect box = view->geometry();
      setGeometry(box.x(), box.y(), box.width(), std::min(reach, box.height()));
      raise();
    }
    setVisible(shown);
  }

  // Only inside the shell, under its flag: a sheet or a window of its own has no button above.
  bool underShownMenu() const {
    // The nearest MenuVisibility ancestor decides, even if another one further out says otherwise.
    for (const QWidget* w = scroll_->parentWidget(); w; w = w->parentWidget())
      if (auto* flag = qobject_cast<const MenuVisibility*>(w)) return flag->menuVisible();
    return false;
  }

  // Not owned: the scroll is this widget's parent and deletes it.
  QAbstractScrollArea* scroll_;
};

}  // namespace

void shadeUnderMenu(QAbstractScrollArea* scroll) {
  // A second call for the same scroll adds nothing. The search stops at direct children, so the
  // shade of a scroll nested in the content is not taken for this one's.
  if (!scroll->findChild<QWidget*>(QString::fromLatin1(MenuShade::kName),
                                   Qt::FindDirectChildrenOnly))
    new MenuShade(scroll);
}

QScrollArea* pageScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the view's width, so with the horizontal bar off it wraps or shrinks
  // instead of running out of reach.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  shadeUnderMenu(scroll);
  return scroll;
}

// The owner must not have a layout yet, as Qt refuses to install a second one.
QScrollArea* fillWithPageScroll(QWidget* owner) {
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = pageScroll(owner);
  outer->addWidget(scroll);
  return scroll;
}

namespace {

// Styles a scroll bar thin again when it is polished and whenever its theme changes.
class ThinBarStyler : public QObject {
 public:
  // The bar is both parent and watched object, so the styler lives exactly as long as the bar it
  // styles.
  explicit ThinBarStyler(QScrollBar* bar) : QObject(bar) { bar->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish || event->type() == themeChangeEventType())
      styleThinScrollBar(static_cast<QScrollBar*>(watched));
    return false;
  }
};

}  // namespace

// Without an owner the scroll has no parent, and the caller must place it in a widget or delete
// it. The bar is styled once right away; the styler covers later polishing and theme changes.
QScrollArea* thinPageScroll(QWidget* owner) {
  QScrollArea* scroll = owner ? fillWithPageScroll(owner) : pageScroll(nullptr);
  styleThinScrollBar(scroll->verticalScrollBar());
  new ThinBarStyler(scroll->verticalScrollBar());
  return scroll;
}

QVBoxLayout* pageColumn(QScrollArea* scroll, const QWidget* context) {
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(pagePadding(context));
  column->setSpacing(0);
  // The column is installed before the content is handed over. The scroll then owns the content
  // and deletes any widget it held before, so a second pageColumn call on one scroll destroys the
  // first column.
  scroll->setWidget(content);
  return column;
}

// The owner also serves as the context from which the margins are measured.
QVBoxLayout* fillWithPageColumn(QWidget* owner) { return pageColumn(thinPageScroll(owner), owner); }

QWidget* pageGap(int height) {
  auto* spacer = new QWidget;
  spacer->setFixedHeight(height);
  return spacer;
}

// An explicit letterSpacing of 0 counts as given and is kept; the size decides only when the
// optional is empty.
TextStyle pageTitleStyle(qreal size, std::optional<qreal> letterSpacing, int weight) {
  return TextStyle{.size = size,
                   .weight = weight,
                   .letterSpacing = letterSpacing.value_or(size >= 34 ? -0.8 : -0.6),
                   .lineHeight = 1.15};
}

// Composer page --------------------------------------------------------------------------------

namespace {
// A static inside a function is built on first use, so a factory can be registered however early
// start-up does it. The returned reference lets the setter and the constructor share one object.
ComposerPage::ComposerFactory& composerFactory() {
  static ComposerPage::ComposerFactory factory;
  return factory;
}

// The page's colour behind the composer, reached over a short fade above it: the composer draws
// its hint and field on a clear ground, and without this the body's content would show through
// them as it scrolls under.
class ComposerBackdrop final : public QWidget {
 public:
  explicit ComposerBackdrop(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("composer-backdrop"));
    // Presses on the backdrop go through to the body, so content seen through the fade can still
    // be tapped.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QColor page = AppPalette::of(this).background;
    QColor clear = page;
    clear.setAlpha(0);
    // The gradient covers the top 24 pixels and ends in the full page colour, where the solid
    // rectangle takes over without a seam.
    QLinearGradient fade(0, 0, 0, ComposerPage::kComposerFade);
    fade.setColorAt(0, clear);
    fade.setColorAt(1, page);
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), ComposerPage::kComposerFade), fade);
    p.fillRect(rect().adjusted(0, ComposerPage::kComposerFade, 0, 0), page);
  }
};
}  // namespace

// Reaches pages built afterwards; existing ones keep the composer they have. With an empty factory
// a page has none.
void ComposerPage::setComposerFactory(ComposerFactory factory) {
  composerFactory() = std::move(factory);
}

ComposerPage::ComposerPage(ProviderContainer& container, const BodyBuilder& body,
                           const QString& hint, std::function<void(const QString&)> onSend,
                           QWidget* parent)
    : QWidget(parent) {
  // The body gets its insets as it is built and must apply them itself, since the page lays it
  // over its full area. With a bottom safe inset of 34 the bottom one is 172 (138 + 34), which
  // lets the last item scroll clear of the composer.
  if (body) body_ = body(pagePadding(this, kComposerRoom));
  if (body_) body_->setParent(this);
  if (composerFactory()) composer_ = composerFactory()(container, hint, std::move(onSend));
  if (QWidget* composer = composer_.widget) {
    // Stacking follows the order of adding: body, then backdrop, then composer on top. The
    // backdrop exists exactly when the composer does, and placeChildren relies on that.
    backdrop_ = new ComposerBackdrop(this);
    composer->setParent(this);
    composer->raise();
  }
}

void ComposerPage::setComposerText(const QString& text) {
  // A factory may leave setText empty, and calling an empty function would throw.
  if (composer_.widget && composer_.setText) composer_.setText(text);
}

void ComposerPage::resizeEvent(QResizeEvent*) { placeChildren(); }

// The composer grows with its text and chips and asks its parent, which has no layout, again.
bool ComposerPage::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) placeChildren();
  return QWidget::event(event);
}

void ComposerPage::placeChildren() {
  // The body runs to the page's bottom edge, under the composer, so its content can scroll beneath
  // the fade.
  if (body_) body_->setGeometry(rect());
  if (QWidget* composer = composer_.widget) {
    // A composer whose text wraps needs a height for this exact width; its plain size hint is used
    // only if its height does not depend on the width.
    const int wanted = composer->hasHeightForWidth() ? composer->heightForWidth(width())
                                                     : composer->sizeHint().height();
    const int h = std::clamp(wanted, composer->minimumHeight(), composer->maximumHeight());
    // On a page 800 high with a composer of 120, the composer starts at 680 and the backdrop at
    // 656, 144 high, so that its solid part begins exactly at the composer's top.
    composer->setGeometry(0, height() - h, width(), h);
    backdrop_->setGeometry(0, height() - h - kComposerFade, width(), h + kComposerFade);
  }
}

// Field ----------------------------------------------------------------------------------------

KeyboardType effectiveKeyboard(std::optional<KeyboardType> requested, int maxLines) {
  // The limit of 2 must match the one in BrivoField's constructor, or a single-line editor could
  // ask for the multi-line keyboard.
  if (requested) return *requested;
  return maxLines < 2 ? KeyboardType::text : KeyboardType::multiline;
}

namespace {

Qt::InputMethodHints hintsFor(KeyboardType type, TextCapitalization caps) {
  Qt::InputMethodHints hints;
  switch (type) {
    case KeyboardType::multiline:
      hints |= Qt::ImhMultiLine;
      break;
    case KeyboardType::phone:
      hints |= Qt::ImhDialableCharactersOnly;
      break;
    case KeyboardType::email:
      hints |= Qt::ImhEmailCharactersOnly;
      break;
    case KeyboardType::number:
      hints |= Qt::ImhFormattedNumbersOnly;
      break;
    case KeyboardType::url:
      hints |= Qt::ImhUrlCharactersOnly;
      break;
    case KeyboardType::text:
      break;
  }
  // Sentences and words add no hint, which leaves capitals to the input method's default.
  if (caps == TextCapitalization::none) hints |= Qt::ImhNoAutoUppercase;
  if (caps == TextCapitalization::characters) hints |= Qt::ImhUppercaseOnly;
  return hints;
}

class FieldBox : public QWidget {
 public:
  FieldBox(QWidget* parent, qreal radius) : QWidget(parent), radius_(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  // The radius as requested, such as 999 for a single line, not the curve a low box can actually
  // show.
  qreal radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(rect(), radius_), AppPalette::of(this).secondary);
  }

 private:
  qreal radius_;
};

}  // namespace

// Creates exactly one editor, line_ or multi_, and leaves the other null; the other methods tell
// the two kinds of field apart by that. The parameter is moved from in the initialiser list, so
// everything below must read options_.
BrivoField::BrivoField(BrivoFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (options_.label) {
    label_ = new SectionCaps(*options_.label, QMargins(4, 0, 0, 0), 0.15);
    column->addWidget(label_);
    column->addSpacing(6);
  }
  const bool single = options_.maxLines < 2;
  // 999 in the design: a full stadium for one line, gently rounded for several.
  box_ = new FieldBox(this, single ? 999 : 20);
  auto* inside = new QVBoxLayout(box_);
  inside->setContentsMargins(16, 12, 16, 12);
  const auto hints = hintsFor(keyboard(), options_.capitalization);
  if (single) {
    line_ = new QLineEdit(options_.text, box_);
    bareInputDecoration(line_, options_.hint, 15);
    line_->setInputMethodHints(hints);
    if (!options_.key.isEmpty()) line_->setObjectName(options_.key);
    // Connected after the editor got its starting text, so that text is not reported as a change.
    // An empty function must not be connected, as the first edit would call it and throw.
    if (options_.onChanged) connect(line_, &QLineEdit::textChanged, this, options_.onChanged);
    // A single line submits on Enter whatever its keyboard action is; the action matters only to
    // the multi-line editor.
    connect(line_, &QLineEdit::returnPressed, this, [this] {
      if (options_.onSubmit) options_.onSubmit(line_->text());
    });
    if (options_.trailing) {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(8);
      row->addWidget(line_, 1);
      row->addWidget(options_.trailing, 0, Qt::AlignVCenter);
      inside->addLayout(row);
    } else {
      inside->addWidget(line_);
    }
  } else {
    multi_ = new QPlainTextEdit(options_.text, box_);
    bareInputDecoration(multi_, options_.hint, 15);
    multi_->setInputMethodHints(hints);
    multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field instead of typing a tab character.
    multi_->setTabChangesFocus(true);
    if (!options_.key.isEmpty()) multi_->setObjectName(options_.key);
    // The height is fitted first, so onChanged already sees the field at its new size.
    connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
      fitLines();
      if (options_.onChanged) options_.onChanged(multi_->toPlainText());
    });
    multi_->installEventFilter(this);
    inside->addWidget(multi_);
    // The starting text came before the connection above, so the first fit has to be asked for.
    fitLines();
  }
  column->addWidget(box_);
  // The field takes the width it is offered, while its height stays at the layout's hint and so
  // follows the editor's fixed height.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QWidget* BrivoField::editor() const {
  return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(multi_);
}

// The cast holds because box_ is only ever given a FieldBox.
qreal BrivoField::boxRadius() const { return static_cast<FieldBox*>(box_)->radius(); }

QString BrivoField::text() const { return line_ ? line_->text() : multi_->toPlainText(); }

// Text set from code that differs from the current text reaches onChanged just as typing does, so
// a handler that sets the text again must settle on a value or it will loop.
void BrivoField::setText(const QString& text) {
  if (line_)
    line_->setText(text);
  else
    multi_->setPlainText(text);
}

void BrivoField::fitLines() {
  if (!multi_) return;
  int lines = 0;
  // Counts wrapped lines, not just paragraphs: a paragraph wrapped into three counts as 3. One not
  // laid out yet reports 0 lines and counts as 1.
  for (QTextBlock b = multi_->document()->begin(); b.isValid(); b = b.next())
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  // With limits of 2 and 5, one line of text gets the height of two, and eight lines get that of
  // five and scroll. minLines must not exceed maxLines, since clamp is undefined for reversed
  // bounds.
  lines = std::clamp(lines, std::max(1, options_.minLines), std::max(1, options_.maxLines));
  const QFontMetricsF fm(multi_->font());
  // Rounded up so that the last line is not cut: three lines at 18.4 make 55.2, hence 56, plus the
  // frame at top and bottom.
  multi_->setFixedHeight(qCeil(lines * fm.lineSpacing()) + 2 * multi_->frameWidth());
}

bool BrivoField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == multi_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const auto action = options_.action.value_or(KeyboardAction::none);
    // A field with a keyboard action submits on Enter; without one, Enter breaks the line.
    if (enter && action != KeyboardAction::none && !(key->modifiers() & Qt::ShiftModifier)) {
      if (options_.onSubmit) options_.onSubmit(multi_->toPlainText());
      // Consumed even when there is no onSubmit, so a field with an action gets line breaks from
      // Shift+Enter only.
      return true;
    }
  }
  if (watched == multi_ && event->type() == QEvent::Resize) fitLines();
  return QWidget::eventFilter(watched, event);
}

void BrivoField::showEvent(QShowEvent*) {
  if (options_.autofocus) {
    // Cleared on first use, so showing the field again later does not pull the focus back to it.
    options_.autofocus = false;
    editor()->setFocus(Qt::OtherFocusReason);
  }
}

// Quiet note, link row, soft circle -------------------------------------------------------------

QuietNote::QuietNote(const QString& text, Qt::Alignment alignment, QWidget* parent)
    : StyledText(
          text, TextStyle{.size = 14, .lineHeight = 1.5},
          [](const AppPalette& p) { return p.muted; }, parent) {
  setAlignment(alignment);
}

LinkRow::LinkRow(const QString& title, const QString& subtitle, std::function<void()> onTap,
                 QWidget* leading, QWidget* trailing, QWidget* parent)
    : Tappable(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The button's own text is never drawn, as paintEvent is overridden and the labels show the
  // words; assistive tools read it as the button's name.
  setText(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(0);
  if (leading) {
    // The elements in the row let the mouse through, so a press anywhere lands on the row itself.
    leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    row->addSpacing(12);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  title_ = new StyledText(title, TextStyle{.size = 15, .weight = 500},
                          [](const AppPalette& p) { return p.ink; });
  title_->setMaxLines(1);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(title_);
  if (!subtitle.isEmpty()) {
    subtitle_ = new StyledText(subtitle, TextStyle{.size = 13},
                               [](const AppPalette& p) { return p.muted; });
    subtitle_->setMaxLines(1);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(subtitle_);
  }
  // The stretch gives the texts all spare width and pushes the trailing element to the right edge.
  row->addLayout(column, 1);
  row->addSpacing(8);
  trailing_ =
      trailing ? trailing : new IconView(BrivoIcon::chevronRight, 18, [](const AppPalette& p) {
        return ColorFade::fade(p.muted, 0.7);
      });
  // This holds for a trailing widget passed in as well: it shows something but never gets a click
  // of its own.
  trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(trailing_, 0, Qt::AlignVCenter);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The vertical policy is Fixed, so this hint sets the row's height: 14 above and below the taller
// of the texts and the side elements.
QSize LinkRow::sizeHint() const { return layout()->sizeHint(); }
QSize LinkRow::minimumSizeHint() const { return layout()->minimumSize(); }

// Paints nothing but the ink, over the full rectangle with square corners; whatever is behind the
// row shows through.
void LinkRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath all;
  all.addRect(rect());
  paintInk(p, all, AppPalette::of(this).ink);
}

SoftCircle::SoftCircle(QWidget* child, qreal diameter, std::optional<QColor> fill, QWidget* parent)
    : QWidget(parent), child_(child), diameter_(diameter), fill_(std::move(fill)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Uses diameter_, which the initialiser list has already set. The child is not placed here but
  // in resizeEvent, by which time an icon has its final size.
  setFixedSize(sizeHint());
  if (child_) {
    child_->setParent(this);
    // Icons inside take 0.48 of the circle, in the muted colour.
    if (auto* icon = qobject_cast<IconView*>(child_)) {
      // A circle of 40 gives an icon of 19.2. Both calls replace whatever size and colour the icon
      // came with.
      icon->setIconSize(0.48 * diameter_);
      icon->setColorFn([](const AppPalette& p) { return p.muted; });
    }
  }
}

// A given fill stays the same in every theme; otherwise the colour is looked up at each paint and
// follows the theme.
QColor SoftCircle::fillColor() const { return fill_.value_or(AppPalette::of(this).cardHigh); }

QSize SoftCircle::sizeHint() const { return QSizeF(diameter_, diameter_).toSize(); }

void SoftCircle::resizeEvent(QResizeEvent*) {
  if (!child_) return;
  const QSize s = child_->sizeHint();
  // Centres the child at its own hinted size: one 20 wide in a circle of 40 starts at 10. One
  // larger than the circle gets a negative offset and stays centred.
  child_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(),
                      s.height());
}

void SoftCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fillColor());
  p.drawEllipse(QRectF(rect()));
}

void clearLayout(QLayout* layout) {
  // Taking index 0 works until the layout is empty, because the remaining items move down. takeAt
  // hands over the item, which is deleted here; that leaves its widget alive, so the widget needs
  // its own deleteLater.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}
