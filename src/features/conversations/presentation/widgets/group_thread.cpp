/*
 * Provides the widgets of a group's thread: a top bar, a row telling what is going on, a two-tab
 * switch, and the view behind the "Being handled" tab. The owner pushes data in through setters,
 * and taps go out through callbacks. BeingHandledView keeps the last data it was given and
 * rebuilds its column from it, reusing card views by message id and passing activity messages to
 * ActivityLog. That log paints its rows itself and caches their line breaks for one width at a
 * time.
 */
#include "features/conversations/presentation/widgets/group_thread.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <set>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/mascot_orb.h"
#include "core/design/menu_button.h"
#include "core/design/motion.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/design/text_style.h"
#include "core/utils/time_format.h"
#include "records/step_narration.h"

namespace {

constexpr int kSide = 16;

// A round icon button of the bar.
class BarIcon final : public Tappable {
 public:
  BarIcon(BrivoIcon icon, const QString& tip, std::function<void()> onTap)
      : icon_(icon), onTap_(std::move(onTap)) {
    setToolTip(tip);
    setAccessibleName(tip);
    setFixedSize(36, 36);
    // The callback is read at the moment of the click, so setOnTap can replace it without
    // connecting again.
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (onTap_) onTap_();
    });
  }
  // An empty callback also disables the button, which then paints its icon muted.
  void setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    setEnabled(static_cast<bool>(onTap_));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette pal = AppPalette::of(this);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    paintInk(p, circle, pal.ink);
    paintIcon(p, QRectF(rect()), icon_, isEnabled() ? pal.ink : pal.muted, 22);
  }

 private:
  BrivoIcon icon_;
  std::function<void()> onTap_;
};

// A checkable tab whose look follows two things: the checked state sets the font weight, and an
// animated fill sets the background and the icon and text colour. Toggling drives the fill, and
// each new fill value asks for a repaint.
class TabPill final : public Tappable {
 public:
  TabPill(GroupTab tab, std::function<void()> onTap)
      : tab_(tab), fill_(new ClockAnimation(this, GroupTabBar::kTabChange)) {
    setObjectName(QStringLiteral("intent-tab-") + groupTabName(tab));
    setText(groupTabLabel(tab));
    setAccessibleName(groupTabLabel(tab));
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    connect(fill_, &ClockAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
      // A pill that is not visible jumps to its end value, so the tab chosen during construction
      // appears filled at once instead of animating when first shown.
      if (!isVisible() || animationsDisabled(this)) {
        fill_->setValue(on ? 1 : 0);
        update();
      } else if (on) {
        fill_->forward();
      } else {
        fill_->reverse();
      }
    });
  }
  // How far the pill is filled: 1 selected, 0 not, in between while it changes.
  double fill() const { return fill_->value(); }
  // Text of the count badge, empty for none. It is a plain field, so whoever changes it must also
  // call updateGeometry() and update(), as setPendingCount does.
  QString badge;
  QSize sizeHint() const override {
    // Measured in the heavier weight of the selected state even when unselected, so the hint does
    // not change when the selection moves.
    const QFont font = TextStyle{.size = 14, .weight = 600}.font();
    // The 26 is the gap of 6 and the badge width of 20 used in paintEvent. A label 50 wide gives
    // 16 + 18 + 6 + 50 + 16 = 106 without a badge and 132 with one.
    const int badgeWidth = badge.isEmpty() ? 0 : 26;
    return {16 + 18 + 6 + QFontMetrics(font).horizontalAdvance(text()) + badgeWidth + 16, 36};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette pal = AppPalette::of(this);
    const QPainterPath shape = stadiumPath(QRectF(rect()));
    const double fill = fill_->value();
    if (fill > 0) {
      QColor card = pal.card;
      // The fill scales the card colour's own alpha: an alpha of 0.8 at half fill becomes 0.4.
      card.setAlphaF(card.alphaF() * fill);
      p.fillPath(shape, card);
    }
    paintInk(p, shape, pal.ink);
    const QColor color = mix(pal.muted, pal.ink, fill);
    const BrivoIcon icon =
        tab_ == GroupTab::conversation ? BrivoIcon::chatBubble : BrivoIcon::checkCircle;
    paintIcon(p, QRectF(16, 9, 18, 18), icon, color, 18);
    const QFont font = TextStyle{.size = 14, .weight = isChecked() ? 600 : 500}.font();
    p.setFont(font);
    p.setPen(color);
    const int textX = 16 + 18 + 6;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    p.drawText(QRect(textX, 0, textWidth + 2, height()), Qt::AlignVCenter, text());
    if (!badge.isEmpty()) {
      const QRectF dot(textX + textWidth + 6, (height() - 18) / 2.0, 20, 18);
      p.setPen(Qt::NoPen);
      p.setBrush(pal.primary);
      p.drawRoundedRect(dot, 9, 9);
      p.setPen(pal.onPrimary);
      p.setFont(TextStyle{.size = 11, .weight = 600}.font());
      p.drawText(dot, Qt::AlignCenter, badge);
    }
  }

 private:
  // Blends each channel, alpha included, in a straight line: from 0.2 to 0.6 at t = 0.25 gives
  // 0.3.
  static QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
  }

  GroupTab tab_;
  ClockAnimation* fill_;
};

}  // namespace

QString groupTabLabel(GroupTab tab) {
  return tab == GroupTab::conversation ? QStringLiteral("Conversation")
                                       : QStringLiteral("Being handled");
}

QString groupTabName(GroupTab tab) {
  return tab == GroupTab::conversation ? QStringLiteral("conversation") : QStringLiteral("handled");
}

// Cards that still wait for an answer, in the order of the messages. A message with the card role
// but no card data is left out.
QList<Message> pendingCards(const QList<Message>& messages) {
  QList<Message> out;
  for (const Message& m : messages)
    if (m.role == MessageRole::card && m.card && m.card->status == CardStatus::pending) out << m;
  return out;
}

// A count of open requests is treated like working, so the text does not claim that nothing goes
// on while the user is needed.
QString nothingHandledText(const std::optional<Conversation>& conversation) {
  if (conversation &&
      (conversation->status == ConversationStatus::working || conversation->needsYou > 0))
    return QStringLiteral("Brivo is getting started…");
  return QStringLiteral("Nothing being handled right now.");
}

// ---------------------------------------------------------------------------------------------

IntentEmojiAvatar::IntentEmojiAvatar(QString emoji, qreal size, QWidget* parent)
    : QWidget(parent), emoji_(std::move(emoji)), size_(size) {
  // The size hint reads size_, which the initialiser list has already set.
  setFixedSize(sizeHint());
  setAccessibleName(emoji_);
}

void IntentEmojiAvatar::setEmoji(const QString& emoji) {
  emoji_ = emoji;
  setAccessibleName(emoji_);
  update();
}

QSize IntentEmojiAvatar::sizeHint() const { return {int(size_), int(size_)}; }

void IntentEmojiAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  p.setPen(Qt::NoPen);
  p.setBrush(pal.cardHigh);
  p.drawEllipse(QRectF(0, 0, size_, size_));
  // The emoji scales with the circle: a size of 36 gives a font size of 16.2.
  p.setFont(TextStyle{.size = size_ * 0.45}.font());
  p.setPen(pal.ink);
  p.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, emoji_);
}

// ---------------------------------------------------------------------------------------------

GroupTopBar::GroupTopBar(std::function<void()> onBack, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("intent-top-bar"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSide, 10, kSide, 6);
  row->setSpacing(10);
  auto* back = new BarIcon(BrivoIcon::arrowBack, QStringLiteral("Back"), std::move(onBack));
  back->setObjectName(QStringLiteral("intent-back"));
  row->addWidget(back);
  avatar_ = new IntentEmojiAvatar(Conversation::categoryEmoji(std::nullopt), 36);
  row->addWidget(avatar_);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  title_ = new StyledText({}, TextStyle{.size = 16, .weight = 600});
  title_->setMaxLines(1);
  names->addWidget(title_);
  auto* members = new StyledText(QStringLiteral("You"), TextStyle{.size = 13},
                                 [](const AppPalette& p) { return p.muted; });
  members->setMaxLines(1);
  names->addWidget(members);
  row->addLayout(names, 1);
  // The end button starts hidden and appears once setEndAction gets a callback.
  end_ = new EndButton({});
  end_->hide();
  row->addWidget(end_);
  auto* menu = new BarIcon(BrivoIcon::moreVert, QStringLiteral("More"), {});
  menu->setObjectName(QStringLiteral("intent-menu"));
  menu->setEnabled(false);
  menu_ = menu;
  row->addWidget(menu_);
  syncMenuRoom();
}

// Without a conversation the title is empty and the avatar shows the emoji for no category, the
// same one the constructor starts with.
void GroupTopBar::setConversation(const std::optional<Conversation>& conversation) {
  title_->setText(conversation ? conversation->displayTitle() : QString());
  avatar_->setEmoji(conversation ? conversation->displayEmoji()
                                 : Conversation::categoryEmoji(std::nullopt));
}

void GroupTopBar::setEndAction(EndButton::EndAction onEnd) {
  // The callback is tested before it is moved away; in the other order the test would read a
  // moved-from function.
  end_->setVisible(static_cast<bool>(onEnd));
  end_->setEndAction(std::move(onEnd));
}

void GroupTopBar::setMenuAction(std::function<void()> onMenu) {
  // The cast holds because menu_ is set once, in the constructor, to a BarIcon.
  static_cast<BarIcon*>(menu_)->setOnTap(std::move(onMenu));
}

bool GroupTopBar::event(QEvent* event) {
  // The menu's visibility is looked up from this widget, so the margin is worked out again when
  // the bar gets another parent or is shown; the constructor's result may predate both.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) syncMenuRoom();
  return QWidget::event(event);
}

void GroupTopBar::syncMenuRoom() {
  // Clear of the shell's floating menu button where the shell shows one.
  const int left = MenuVisibility::of(this) ? kSide + 52 : kSide;
  layout()->setContentsMargins(left, 10, kSide, 6);
}

// ---------------------------------------------------------------------------------------------

WorkingOrbRow::WorkingOrbRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("intent-working-orb"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSide, 4, kSide, 4);
  row->setSpacing(10);
  orbSlot_ = new QVBoxLayout;
  orbSlot_->setContentsMargins(0, 0, 0, 0);
  row->addLayout(orbSlot_);
  text_ = new StyledText({}, TextStyle{.size = 14});
  text_->setMaxLines(2);
  row->addWidget(text_, 1);
}

// A non-blank activity wins over the fixed texts, even while waiting; the colour and the orb still
// follow the waiting state.
void WorkingOrbRow::setConversation(const Conversation& conversation) {
  const bool waiting = conversation.status == ConversationStatus::waiting;
  const QString activity = conversation.activity.value_or(QString()).trimmed();
  const QString text = !activity.isEmpty() ? narrateStatus(activity)
                                           : (waiting ? QStringLiteral("Waiting for you")
                                                      : QStringLiteral("Brivo is on it…"));
  text_->setText(text);
  text_->setColorFn([waiting](const AppPalette& p) { return waiting ? p.ink : p.muted; });
  setAccessibleName(QStringLiteral("Brivo: ") + text);
  // The orb is replaced just when the waiting state changes, so a mere change of text leaves the
  // current one in place.
  if (waiting_ != waiting) {
    waiting_ = waiting;
    // Deleting the widget also takes it out of its layout, so the slot is empty for the new orb.
    delete orb_;
    orb_ = new MascotOrb(waiting ? MascotState::needsYou : MascotState::thinking, 28);
    orbSlot_->addWidget(orb_);
  }
}

QString WorkingOrbRow::text() const { return text_->text(); }

// ---------------------------------------------------------------------------------------------

GroupTabBar::GroupTabBar(std::function<void(GroupTab)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
  setObjectName(QStringLiteral("intent-tabs"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* strip = new QWidget;
  auto* pills = new QHBoxLayout(strip);
  pills->setContentsMargins(4, 4, 4, 4);
  pills->setSpacing(4);
  for (GroupTab tab : {GroupTab::conversation, GroupTab::handled}) {
    auto* pill = new TabPill(tab, [this, tab] {
      // A click has already flipped the checkable pill by now, so a tap on the selected one has
      // unchecked it; setTab checks it again. It also runs before the callback, which therefore
      // sees the new tab as current.
      setTab(tab);
      if (onChange_) onChange_(tab);
    });
    pills_ << pill;
    pills->addWidget(pill);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSide, 4, kSide, 4);
  row->addStretch(1);
  row->addWidget(new GlassBox(strip, 22));
  row->addStretch(1);
  setTab(GroupTab::conversation);
}

// Selects without calling onChange_, so the owner can set the tab without hearing its own change
// back. The pills are indexed by the enum's value, so the order they are created in must match it:
// conversation first, handled second.
void GroupTabBar::setTab(GroupTab tab) {
  tab_ = tab;
  for (int i = 0; i < pills_.size(); ++i) pills_[i]->setChecked(i == int(tab));
}

void GroupTabBar::setPendingCount(int count) {
  pending_ = count;
  auto* handled = static_cast<TabPill*>(pills_[int(GroupTab::handled)]);
  // A count of zero or less removes the badge.
  handled->badge = count > 0 ? QString::number(count) : QString();
  // The badge is part of the size hint, so the layout must ask for the width again as well as
  // repaint.
  handled->updateGeometry();
  handled->update();
}

QString GroupTabBar::badgeOf(GroupTab tab) const {
  return static_cast<TabPill*>(pills_[int(tab)])->badge;
}

QAbstractButton* GroupTabBar::pill(GroupTab tab) const { return pills_[int(tab)]; }

double GroupTabBar::fillOf(GroupTab tab) const {
  return static_cast<TabPill*>(pills_[int(tab)])->fill();
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kLogRadius = 20;
constexpr QMargins kLogPadding{14, 10, 14, 10};
constexpr int kLogGap = 10;  // between the step and its time
constexpr int kLogMaxLines = 3;
const TextStyle kLogText{.size = 14};
const TextStyle kLogTime{.size = 12};

// The text broken into lines at a width; the last kept line ends in an ellipsis when more
// followed.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines) {
  QStringList out;
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Two lines are already kept when the limit is 3, so this line takes all the remaining text,
    // not just what the layout put on it. Eliding leaves it unchanged if it fits and otherwise
    // cuts it with an ellipsis.
    if (out.size() == maxLines - 1) {
      const QString rest = text.mid(line.textStart()).simplified();
      out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, int(width));
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

}  // namespace

ActivityLog::ActivityLog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("being-handled-log"));
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag the layout would not ask heightForWidth, and rows that wrap at a narrow
  // width would not get their height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  installBoxShadows(
      this, [this] { return AppPalette::of(this).shadowSmall; },
      []() -> qreal { return kLogRadius; });
}

void ActivityLog::setRows(QList<Row> rows) {
  // Equal rows keep the measured lines and cause no repaint, which matters because the view sets
  // them on each rebuild.
  if (rows == rows_) return;
  rows_ = std::move(rows);
  // No real width is -1, so the next request measures again.
  laidWidth_ = -1;
  updateGeometry();
  update();
}

// Returns one entry for each row, in the same order, measured for the given width. Just the latest
// width is cached, so asking for another one replaces the entries, and a reference from an earlier
// call then shows the new ones.
const std::vector<ActivityLog::Laid>& ActivityLog::laidOut(int width) const {
  if (width == laidWidth_) return laid_;
  laidWidth_ = width;
  laid_.clear();
  laid_.reserve(rows_.size());
  const QFont text = kLogText.font();
  const QFont time = kLogTime.font();
  const qreal lineHeight = QFontMetricsF(text).lineSpacing();
  for (const Row& row : rows_) {
    const qreal timeWidth = QFontMetricsF(time).horizontalAdvance(row.at);
    // What is left for the step beside its time: at a width of 360 with a time 40 wide, 360 - 14 -
    // 14 - 40 - 10 = 282. The floor of 40 keeps a usable line width when the log is very narrow.
    const qreal room =
        std::max<qreal>(40, width - kLogPadding.left() - kLogPadding.right() - timeWidth - kLogGap);
    Laid laid;
    laid.lines = wrapped(row.text, text, room, kLogMaxLines);
    // A row counts at least one line. Two lines with a spacing of 17 give 34 + 20 = 54.
    laid.height = std::max<qreal>(1, laid.lines.size()) * lineHeight + kLogPadding.top() +
                  kLogPadding.bottom();
    laid_.push_back(std::move(laid));
  }
  return laid_;
}

// The lines as broken at the present width; a row number out of range gives an empty list.
QStringList ActivityLog::linesOf(int row) const {
  const auto& laid = laidOut(width());
  return row >= 0 && row < int(laid.size()) ? laid[row].lines : QStringList();
}

int ActivityLog::heightForWidth(int width) const {
  qreal total = 0;
  for (const Laid& laid : laidOut(width)) total += laid.height + 1;  // and its divider
  // The last row has no divider, hence the 1 taken off: rows of 54 and 37 give 55 + 38 - 1 = 92.
  // Without rows the result is held at 0. Rounding up keeps a fractional line height from being
  // cut.
  return int(std::ceil(std::max<qreal>(0, total - 1)));
}

QSize ActivityLog::sizeHint() const { return {360, heightForWidth(360)}; }

void ActivityLog::changeEvent(QEvent* event) {
  // The line breaks and heights were measured with fonts, so a font change drops them even though
  // the width is the same.
  if (event->type() == QEvent::FontChange) laidWidth_ = -1;
  QWidget::changeEvent(event);
}

void ActivityLog::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  // The half-pixel inset keeps the outline, one pixel wide, inside the widget instead of half cut
  // off at its edge.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLogRadius);
  p.fillPath(shape, pal.card);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
  const QFont text = kLogText.font();
  const QFont time = kLogTime.font();
  const QFontMetricsF textMetrics(text);
  const QFontMetricsF timeMetrics(time);
  const QRect exposed = event->rect();
  const auto& laid = laidOut(width());
  qreal y = 0;
  // Rows below the exposed area end the loop. Those above it are not drawn but still add their
  // height, because each row's position is the sum of the ones before.
  for (qsizetype i = 0; i < rows_.size() && y < exposed.bottom() + 1; ++i) {
    const qreal h = laid[i].height;
    if (i > 0) {
      p.setPen(QPen(pal.hairline, 1));
      // The divider lies in the one-pixel gap before the row: after a first row of 54 the next
      // starts at 55, and the line is centred on 54.5.
      p.drawLine(QPointF(0, y - 0.5), QPointF(width(), y - 0.5));
    }
    if (y + h >= exposed.top()) {
      const qreal timeWidth = timeMetrics.horizontalAdvance(rows_[i].at);
      p.setFont(time);
      p.setPen(pal.muted);
      // Drawing at a point places the text's baseline there, so the ascent is added to the top of
      // the row.
      p.drawText(QPointF(width() - kLogPadding.right() - timeWidth,
                         y + kLogPadding.top() + timeMetrics.ascent()),
                 rows_[i].at);
      p.setFont(text);
      p.setPen(pal.ink);
      qreal baseline = y + kLogPadding.top() + textMetrics.ascent();
      for (const QString& line : laid[i].lines) {
        p.drawText(QPointF(kLogPadding.left(), baseline), line);
        baseline += textMetrics.lineSpacing();
      }
    }
    y += h + 1;
  }
}

// ---------------------------------------------------------------------------------------------

BeingHandledView::BeingHandledView(std::shared_ptr<ThreadRowWidgets> cards, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("being-handled-list"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(kSide, 12, kSide, 12);
  column_->setSpacing(10);
  scroll->setWidget(content_);
  // The scroll area fills what it holds; the page's own colour shows through instead.
  content_->setAutoFillBackground(false);
  // The log is created once and moved in and out of the column by rebuild, so its measured lines
  // outlast a rebuild with the same rows.
  log_ = new ActivityLog(content_);
  log_->hide();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // Nothing has been rendered yet, so this first pass shows the text for an empty list.
  rebuild();
}

BeingHandledView::~BeingHandledView() = default;

// Replaces the whole state; nothing is merged with the previous call. The ids in resolving mark
// the cards that are painted as busy rows.
void BeingHandledView::render(const std::optional<Conversation>& conversation,
                              const QList<Message>& messages, const QSet<QString>& resolving) {
  conversation_ = conversation;
  messages_ = messages;
  resolving_ = resolving;
  rebuild();
}

void BeingHandledView::setLiveCard(QWidget* liveCard) {
  if (liveCard == liveCard_) return;
  if (liveCard_) {
    // The old live card must leave the column before liveCard_ changes: rebuild would no longer
    // know it and would schedule it for deletion. Here it is hidden and not deleted.
    column_->removeWidget(liveCard_);
    liveCard_->hide();
  }
  liveCard_ = liveCard;
  rebuild();
}

// Null both for an unknown id and for a view that has been destroyed meanwhile, since the map
// holds guarded pointers.
QWidget* BeingHandledView::cardView(const QString& messageId) const {
  const auto it = cardViews_.find(messageId);
  return it == cardViews_.end() ? nullptr : it->second.data();
}

// Empties the column and fills it again from the stored state, from top to bottom: live card,
// waiting cards, log, or one line of text when none of these exist. Widgets worth keeping are
// moved, not recreated.
void BeingHandledView::rebuild() {
  // Taken out of the column first: the card views and the live card are kept, the rest goes.
  std::set<QWidget*> kept{log_};
  if (liveCard_) kept.insert(liveCard_);
  for (const auto& [id, view] : cardViews_)
    if (view) kept.insert(view);
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && !kept.count(w)) {
      // Deletion waits for the event loop, so the widget is hidden at once; otherwise it would
      // stay on screen and be counted by texts().
      w->hide();
      w->deleteLater();
    }
    // The item taken out belongs to this loop; deleting it does not delete its widget.
    delete item;
  }
  if (liveCard_) {
    liveCard_->setParent(content_);
    column_->addWidget(liveCard_);
    // Changing the parent hides a widget, so it has to be shown again.
    liveCard_->show();
  }
  const QList<Message> pending = pendingCards(messages_);
  std::map<QString, QPointer<QWidget>> views;
  if (!pending.isEmpty()) {
    column_->addWidget(new SectionCaps(QStringLiteral("Needs you")));
    for (const Message& m : pending) {
      const ThreadRow row{.kind = ThreadRow::Kind::card,
                          .key = m.id,
                          .message = m,
                          .busy = resolving_.contains(m.id)};
      // A card seen in the last pass keeps its widget and is updated in place; a new one is made.
      QWidget* view = cardView(m.id);
      if (view)
        cards_->update(view, row);
      else if (cards_)
        view = cards_->make(row, content_);
      // Without a made view the card's title, or else the message text, stands in. It is not put
      // into the map, so the next rebuild discards it and tries again.
      if (!view)
        view = new StyledText(m.card && !m.card->title.isEmpty() ? m.card->title : m.text,
                              TextStyle{.size = 15, .weight = 500});
      else
        views[m.id] = view;
      column_->addWidget(view);
      view->show();
    }
  }
  // A card that no longer waits loses its view.
  for (auto& [id, view] : cardViews_)
    if (view && !views.count(id)) {
      view->hide();
      view->deleteLater();
    }
  // The new map holds just the cards placed in this pass, so an answered card's id is forgotten
  // along with its view.
  cardViews_ = std::move(views);

  QList<ActivityLog::Row> rows;
  const std::shared_ptr<Clock> clock = clockOf(this);
  // Walks from the end, so the last message of the list becomes the top row of the log.
  for (qsizetype i = messages_.size() - 1; i >= 0; --i) {
    const Message& m = messages_[i];
    if (m.role != MessageRole::activity) continue;
    rows << ActivityLog::Row{narrateActivity(m.text, m.title).text,
                             clockLabel(m.createdAt, *clock)};
  }
  log_->setRows(rows);
  log_->setVisible(!rows.isEmpty());
  if (!rows.isEmpty()) {
    column_->addWidget(new SectionCaps(QStringLiteral("What Brivo did")));
    column_->addWidget(log_);
  }
  // A live card alone is enough to suppress the empty text.
  if (!liveCard_ && pending.isEmpty() && rows.isEmpty()) {
    auto* line = new StyledText(nothingHandledText(conversation_), TextStyle{.size = 15},
                                [](const AppPalette& p) { return p.muted; });
    line->setObjectName(QStringLiteral("being-handled-empty"));
    line->setAlignment(Qt::AlignHCenter);
    column_->addSpacing(40);
    column_->addWidget(line);
  }
  // The stretch takes the spare height, so a short list stays at the top.
  column_->addStretch(1);
}

// Collects what the view would show, even while the view itself is hidden, because visibility is
// tested relative to content_. The order follows the widget tree, which can differ from the
// column.
QStringList BeingHandledView::texts() const {
  QStringList out;
  for (StyledText* t : content_->findChildren<StyledText*>())
    if (t->isVisibleTo(content_) && !t->text().isEmpty()) out << t->text();
  // The log paints its rows directly and has no StyledText children for them, so they are added
  // from its data, in full and not as cut on screen.
  if (log_->isVisibleTo(content_))
    for (const ActivityLog::Row& row : log_->rows()) out << row.text << row.at;
  return out;
}
