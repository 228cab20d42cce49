/*
 * Draws the parts of Discover: the tab strip, the idea card, the empty view and the content of the
 * try sheet. The first three keep no feed; they show what they are given and answer taps with
 * signals, leaving it to their owner to act and to supply new data. The try sheet works the other
 * way round: a tap closes the sheet with a DiscoverTryChoice, which showDiscoverTrySheet() returns
 * to the coroutine waiting for it.
 */
#include "features/discover/presentation/widgets/discover_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/pills.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/icon_action.h"

namespace {

constexpr qreal kCardRadius = 20;
constexpr qreal kPickedBorderOpacity = 0.35;
constexpr qreal kQuietFillOpacity = 0.6;

StyledText* text(const QString& words, TextStyle style, StyledText::ColorFn color = {}) {
  auto* label = new StyledText(words, style, std::move(color));
  return label;
}

QColor primary(const AppPalette& p) { return p.primary; }

IconView* markOf(const QString& category, qreal size, IconView::ColorFn color) {
  const DiscoverIcon icon = discoverIcon(category);
  auto* view = new IconView(icon.icon, size, std::move(color));
  view->setStyle(icon.style);
  return view;
}

// Stands in for layout spacing, which is zero in these columns, so that each pair of neighbours
// can have its own distance. Mouse events pass through to what lies beneath.
QWidget* gap(int height) {
  auto* box = new QWidget;
  box->setFixedHeight(height);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  return box;
}

// The parameter type matters: a DiscoverRun or DiscoverSetUpApps is turned into a
// DiscoverTryChoice before it is boxed, and a std::any gives back only the exact type it holds.
// Content that is not inside a sheet ignores the tap.
void closeSheetWith(QWidget* inside, DiscoverTryChoice choice) {
  if (BrivoSheet* sheet = BrivoSheet::of(inside)) sheet->popWith(std::any(choice));
}

// "Works best with …": rich text for its one link. The connector names are the catalogue's,
// escaped all the same. Its colours follow the theme it is shown in (rich text would keep its
// default blue for the link).
class SetUpLine final : public QLabel {
 public:
  explicit SetUpLine(const QStringList& missing) : missing_(missing) {
    setObjectName(QStringLiteral("discover-try-set-up"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QFont small = font();
    small.setPixelSize(13);
    setFont(small);
    recolour();
  }

 protected:
  bool event(QEvent* event) override {
    // The label is built before it has a place in a window, so the colours found by the
    // constructor are looked up again when it is shown.
    if (event->type() == themeChangeEventType() || event->type() == QEvent::Show) recolour();
    return QLabel::event(event);
  }

 private:
  void recolour() {
    const AppPalette p = AppPalette::of(this);
    // Setting the text means parsing the rich text again, so unchanged colours end here. The
    // stored colours start out invalid, which lets the first call through to set the text.
    if (p.primary == shownPrimary_ && p.muted == shownMuted_) return;
    shownPrimary_ = p.primary;
    shownMuted_ = p.muted;
    // The arg() call belongs to the last literal alone, as a member call binds tighter than the
    // plus signs. A percent sign and digit in a connector's name are therefore left as they are.
    // The names are joined first and escaped together: Gmail and Google Calendar read "Works best
    // with Gmail, Google Calendar."
    setText(QStringLiteral("Works best with ") +
            missing_.join(QStringLiteral(", ")).toHtmlEscaped() +
            QStringLiteral(". <a href=\"setup\" style=\"color:%1\">Set it up</a> or continue "
                           "and Brivo will ask when it needs access.")
                .arg(p.primary.name()));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, p.muted);
    colours.setColor(QPalette::Link, p.primary);
    setPalette(colours);
  }

  QStringList missing_;
  QColor shownPrimary_;
  QColor shownMuted_;
};

}  // namespace

// Serves tab labels and idea categories alike. The match is exact and case-sensitive: "Travel"
// finds the plane, while "travel", a category new to the table and the "For You" tab fall through
// to the outlined sparkles.
DiscoverIcon discoverIcon(const QString& text) {
  struct Row {
    const char* text;
    DiscoverIcon icon;
  };
  static const Row kRows[] = {
      {"Trending", {BrivoIcon::trendingUp, IconStyle::rounded}},
      {"Work", {BrivoIcon::work, IconStyle::rounded}},
      {"Home & Family", {BrivoIcon::home, IconStyle::outlined}},
      {"Money", {BrivoIcon::wallet, IconStyle::outlined}},
      {"Health & Wellness", {BrivoIcon::favorite, IconStyle::rounded}},
      {"Shopping", {BrivoIcon::shoppingBag, IconStyle::outlined}},
      {"Social & Relationships", {BrivoIcon::group, IconStyle::rounded}},
      {"Travel", {BrivoIcon::flight, IconStyle::outlined}},
      {"Productivity", {BrivoIcon::bolt, IconStyle::outlined}},
  };
  for (const Row& row : kRows)
    if (text == QString::fromUtf8(row.text)) return row.icon;
  return {BrivoIcon::sparkles, IconStyle::outlined};
}

// ---- tab bar

DiscoverTabBar::DiscoverTabBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("discover-tabs"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  row_ = new QHBoxLayout(strip);
  row_->setContentsMargins(0, 2, 0, 2);
  row_->setSpacing(8);
  // The stretch stays last and keeps the chips at the left; setTabs() inserts them by index in
  // front of it.
  row_->addStretch(1);
  scroll_->setWidget(strip);
  outer->addWidget(scroll_);
  setFixedHeight(40);
}

void DiscoverTabBar::setTabs(const QStringList& tabs, const QString& selected) {
  // Chips are rebuilt when the labels or their order change. Otherwise just the selection is
  // updated, so choosing a tab keeps the chips and the place the row is scrolled to.
  if (tabs != tabs_) {
    // Deleted later, because the tap that led here may come from one of these chips and its
    // handler still has to return.
    for (ChipPill* chip : chips_) chip->deleteLater();
    chips_.clear();
    tabs_ = tabs;
    for (int i = 0; i < tabs.size(); ++i) {
      const QString tab = tabs[i];
      auto* chip = new ChipPill(
          tab, false, [this, tab] { emit tabTapped(tab); }, markOf(tab, 16, {}));
      chip->setObjectName(tabKey(tab));
      // Each chip keeps its whole label; the row scrolls instead of squeezing them.
      chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      // Index i puts the new chips in feed order at the front, ahead of the stretch and of old
      // chips still waiting to be deleted.
      row_->insertWidget(i, chip);
      chips_.append(chip);
    }
  }
  // Relies on chips_ and tabs_ having the same length and order. A selected name that is not among
  // the tabs leaves every chip unselected.
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(tabs_[i] == selected);
}

// ---- idea card

DiscoverIdeaCard::DiscoverIdeaCard(const DiscoverIdea& idea, bool saved, bool picked,
                                   QWidget* parent)
    : QWidget(parent), picked_(picked) {
  setObjectName(keyFor(idea.id));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 14);
  // The shadow falls outside the card, over the page, with nothing to cut it at the card's edge.
  installBoxShadows(
      this,
      [this] {
        const AppPalette p = AppPalette::of(this);
        return picked_ ? p.shadowLarge : p.shadowSmall;
      },
      [] { return qreal(kCardRadius); });
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(markOf(idea.category, 15, primary));
  // The stretch factor gives the category the spare width, which pushes the picked mark to the
  // right edge.
  top->addWidget(text(idea.category, TextStyle{.size = 12, .weight = 500}, muted), 1);
  if (picked) {
    top->addWidget(new IconView(BrivoIcon::sparkles, 14, primary));
    auto* mark =
        text(QStringLiteral("Picked for you"), TextStyle{.size = 12, .weight = 600}, primary);
    mark->setObjectName(QStringLiteral("discover-picked"));
    top->addWidget(mark);
  }
  column->addLayout(top);
  column->addWidget(gap(10));
  auto* headline = text(idea.headline, TextStyle{.size = 17, .weight = 600, .lineHeight = 1.3});
  column->addWidget(headline);
  column->addWidget(gap(6));
  column->addWidget(text(idea.description, TextStyle{.size = 14, .lineHeight = 1.45}, muted));
  // The gap belongs to the example, so a card without one does not end up with a double distance
  // above its buttons.
  if (!idea.example.isEmpty()) {
    column->addWidget(gap(8));
    column->addWidget(
        text(idea.example, TextStyle{.size = 13, .lineHeight = 1.45, .italic = true}, muted));
  }
  column->addWidget(gap(14));

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  auto* tryIt = new InkPill(
      QStringLiteral("Try with Brivo"), [this] { emit tryTapped(); },
      PillOptions{.height = 40, .fontSize = 14, .key = tryKey(idea.id)});
  buttons->addWidget(tryIt, 1);
  const QString about = QStringLiteral("“") + idea.headline + QStringLiteral("”");
  // The saved flag is fixed for the life of the card: icon, label, colour and checked state all
  // come from it. The card does not change itself on a tap; a new one built from the changed feed
  // shows the result.
  auto* save = new IconAction(
      saved ? BrivoIcon::bookmarkAdded : BrivoIcon::bookmark,
      saved ? QStringLiteral("Remove ") + about + QStringLiteral(" from saved ideas")
            : QStringLiteral("Save ") + about + QStringLiteral(" for later"),
      [this] { emit saveTapped(); },
      IconActionStyle{.color = saved ? IconView::ColorFn(primary) : IconView::ColorFn(),
                      .iconSize = 20,
                      .box = 40});
  save->setCheckable(true);
  save->setChecked(saved);
  save->setObjectName(saveKey(idea.id));
  buttons->addWidget(save);
  share_ = new IconAction(
      BrivoIcon::share, QStringLiteral("Share ") + about,
      [this] {
        // Measured at the tap, since the card may have moved or scrolled after it was built. A 40
        // by 40 button with its corner at 900, 300 on the screen gives the rectangle 900, 300, 40,
        // 40; a hidden or empty button gives no origin at all.
        std::optional<QRect> origin;
        if (share_->isVisible() && !share_->size().isEmpty())
          origin = QRect(share_->mapToGlobal(QPoint(0, 0)), share_->size());
        emit shareTapped(origin);
      },
      IconActionStyle{.iconSize = 20, .box = 40});
  share_->setObjectName(shareKey(idea.id));
  buttons->addWidget(share_);
  column->addLayout(buttons);
}

void DiscoverIdeaCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  const QRectF box = QRectF(rect());
  QPainterPath path;
  // The half-pixel inset keeps the one-pixel border whole: on a card 300 wide the path runs from
  // 0.5 to 299.5, so the pen covers 0 to 1 and 299 to 300 and is not cut at the edge.
  path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
  painter.fillPath(path, p.card);
  QColor border = picked_ ? p.primary : p.hairline;
  if (picked_) border.setAlphaF(kPickedBorderOpacity);
  // The border comes after the fill, which would otherwise cover its inner half. The painter has
  // no brush set, so drawPath() adds just the line.
  painter.setPen(QPen(border, 1));
  painter.drawPath(path);
}

// ---- empty view

DiscoverEmpty::DiscoverEmpty(bool searching, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("discover-empty"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 24, 20, 24);
  column->setSpacing(0);
  auto* title = text(
      searching ? QStringLiteral("No ideas match that yet") : QStringLiteral("Nothing here yet"),
      TextStyle{.size = 16, .weight = 600});
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  // Asking instead needs words to send, so an empty tab shows the title alone. The signal carries
  // no text; the receiver has to know the query.
  if (searching) {
    column->addWidget(gap(6));
    auto* line = text(QStringLiteral("Brivo can still help — ask it directly."),
                      TextStyle{.size = 14}, muted);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    column->addWidget(gap(14));
    auto* ask = new InkPill(
        QStringLiteral("Ask Brivo instead"), [this] { emit askTapped(); },
        PillOptions{.expand = false,
                    .height = 40,
                    .fontSize = 14,
                    .key = QStringLiteral("discover-ask-instead")});
    column->addWidget(ask, 0, Qt::AlignHCenter);
  }
}

void DiscoverEmpty::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
  // Draws an outline without a fill, so the page shows through.
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}

// ---- try sheet

QWidget* discoverTrySheetContent(const DiscoverIdea& idea, const QStringList& missing) {
  // Created without a parent: whoever asks for the content has to take ownership of it.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("discover-try-sheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  column->addWidget(text(idea.headline, TextStyle{.size = 20, .weight = 600, .lineHeight = 1.3}));
  column->addWidget(gap(6));
  column->addWidget(text(idea.description, TextStyle{.size = 15, .lineHeight = 1.45}, muted));
  column->addWidget(gap(16));

  auto* quiet = new QWidget;
  quiet->setObjectName(QStringLiteral("discover-try-instruction"));
  auto* quietColumn = new QVBoxLayout(quiet);
  quietColumn->setContentsMargins(16, 14, 16, 14);
  quietColumn->setSpacing(6);
  quietColumn->addWidget(text(QStringLiteral("WHAT BRIVO WILL DO"),
                              TextStyle{.size = 11, .weight = 600, .letterSpacing = 1.2}, muted));
  quietColumn->addWidget(text(idea.instruction, TextStyle{.size = 14, .lineHeight = 1.45}));
  // Paints the fill from outside, which saves a widget class of its own. The filter runs before
  // the widget handles the event, and returning false lets that handling go on, so the texts come
  // out on top of the fill.
  struct QuietFill : QObject {
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Paint) return false;
      auto* widget = static_cast<QWidget*>(watched);
      QPainter painter(widget);
      painter.setRenderHint(QPainter::Antialiasing);
      QColor fill = AppPalette::of(widget).secondary;
      // Scales the colour's own opacity instead of replacing it: an opaque colour ends at 0.6, one
      // at 0.5 ends at 0.3.
      fill.setAlphaF(fill.alphaF() * kQuietFillOpacity);
      QPainterPath path;
      path.addRoundedRect(QRectF(widget->rect()), 16, 16);
      painter.fillPath(path, fill);
      return false;
    }
  };
  // The widget is also the filter's parent, so the two go together.
  quiet->installEventFilter(new QuietFill(quiet));
  column->addWidget(quiet);

  if (!missing.isEmpty()) {
    column->addWidget(gap(14));
    auto* line = new SetUpLine(missing);
    // The address of the link is not looked at, because the line has just the one; a second link
    // would need to be told apart here.
    QObject::connect(line, &QLabel::linkActivated, line,
                     [line] { closeSheetWith(line, DiscoverSetUpApps{}); });
    column->addWidget(line);
  }

  const bool once = idea.can(DiscoverExecution::once);
  // Captures by reference, which holds because it is called only within this function. The choose
  // handler inside it lives as long as the pill and so copies the content pointer and the
  // execution.
  const auto button = [&](bool filled, const QString& label, BrivoIcon icon, const QString& key,
                          DiscoverExecution execution) {
    column->addWidget(gap(10));
    QWidget* pill = nullptr;
    PillOptions options{.icon = icon, .key = key};
    auto* anchor = content;
    const auto choose = [anchor, execution] { closeSheetWith(anchor, DiscoverRun{execution}); };
    if (filled)
      pill = new InkPill(label, choose, options);
    else
      pill = new OutlinePill(label, choose, options);
    column->addWidget(pill);
  };
  // Sets the group of buttons apart: the first one sits 8 plus 10 below what comes before, the
  // others 10 below each other. An idea that cannot be run in any of the three ways gets neither
  // buttons nor this gap.
  if (once || idea.can(DiscoverExecution::routine) || idea.can(DiscoverExecution::intent))
    column->addWidget(gap(8));
  if (once)
    button(true, QStringLiteral("Do this now"), BrivoIcon::sparkles,
           QStringLiteral("discover-try-once"), DiscoverExecution::once);
  // Filled when "Do this now" is missing, so that one of the two leads. With both, the routine is
  // outlined; the intent is outlined in each case, even when it stands alone.
  if (idea.can(DiscoverExecution::routine))
    button(!once, QStringLiteral("Make this a Routine"), BrivoIcon::repeat,
           QStringLiteral("discover-try-routine"), DiscoverExecution::routine);
  if (idea.can(DiscoverExecution::intent))
    button(false, QStringLiteral("Add to my Intents"), BrivoIcon::target,
           QStringLiteral("discover-try-intent"), DiscoverExecution::intent);
  return content;
}

QCoro::Task<std::optional<DiscoverTryChoice>> showDiscoverTrySheet(QWidget* context,
                                                                   DiscoverIdea idea,
                                                                   QStringList missing) {
  // The idea and names are taken by value, as they have to last through the wait, and the builder
  // holds copies of its own. The choice type asked for below must stay the one closeSheetWith()
  // boxes.
  const BrivoSheet::Builder build = [idea, missing](BrivoSheet&) {
    return discoverTrySheetContent(idea, missing);
  };
  std::optional<DiscoverTryChoice> choice =
      co_await showBrivoSheet<DiscoverTryChoice>(context, build);
  co_return choice;
}
