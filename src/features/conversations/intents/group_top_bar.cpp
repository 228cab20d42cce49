/*
 * Provides the top of a thread: an emoji avatar, a header bar with its buttons, and a row that
 * tells what is going on. The owner pushes state in through the setters, and the bar answers only
 * with the signals backTapped and menuTapped. The avatar draws its emoji into an image of its own
 * to give it an outline. The bar's top margin follows the safe area and is worked out again on
 * events that may change it. The working row swaps its orb only when the waiting state changes.
 */
#include "features/conversations/intents/group_top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/mascot_orb.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "records/step_narration.h"

namespace {

// The page's margin, as the thread's header keeps it.
constexpr int kTopBarSide = ThreadHeader::kPageMargin;
// The strength of the muted outline round an intent's emoji.
constexpr qreal kEmojiOutline = 0.7;

// A round icon button of the bar.
class BarIcon final : public Tappable {
 public:
  BarIcon(BrivoIcon icon, const QString& tip) : icon_(icon) {
    setToolTip(tip);
    setAccessibleName(tip);
    setFixedSize(36, 36);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette pal = AppPalette::of(this);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    paintInk(p, circle, pal.ink);
    // A disabled button stays in place and only turns muted, which is how the menu button looks
    // until setMenuShown(true).
    paintIcon(p, QRectF(rect()), icon_, isEnabled() ? pal.ink : pal.muted, 22);
  }

 private:
  BrivoIcon icon_;
};

}  // namespace

IntentEmojiAvatar::IntentEmojiAvatar(QString emoji, qreal size, QWidget* parent)
    : QWidget(parent), emoji_(std::move(emoji)), size_(size) {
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
  // The emoji is drawn apart first, so that its outline can go round it: a pale emoji (the plate
  // of 🍽) on the pale disc of the light theme was a white blot nobody could make out.
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels to stay sharp: 36 at a ratio of 2 makes a 72 by 72 image. Setting the
  // ratio on the image lets the painters below keep using logical coordinates. A new image holds
  // undefined pixels, so it is cleared first.
  QImage glyph(QSizeF(size_ * ratio, size_ * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  glyph.setDevicePixelRatio(ratio);
  glyph.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the image is copied.
    QPainter g(&glyph);
    g.setFont(TextStyle{.size = size_ * 0.45}.font());
    g.setPen(pal.ink);
    g.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, emoji_);
  }
  // Painting on the copy detaches it, so glyph keeps its own colours.
  QImage outline = glyph;
  {
    QPainter o(&outline);
    // SourceIn keeps the fill only where the copy already has ink, which turns the emoji into a
    // silhouette in one colour.
    o.setCompositionMode(QPainter::CompositionMode_SourceIn);
    o.fillRect(QRectF(0, 0, size_, size_), ColorFade::fade(pal.muted, kEmojiOutline));
  }
  const qreal step = 1.0;  // one logical pixel round the glyph
  // Eight shifted silhouettes make the rim: a dot at (10, 10) leaves marks from 9 to 11 in both
  // directions. The glyph is drawn last so that it covers the middle.
  for (const QPointF offset :
       {QPointF(-step, 0), QPointF(step, 0), QPointF(0, -step), QPointF(0, step),
        QPointF(-step, -step), QPointF(step, step), QPointF(-step, step), QPointF(step, -step)})
    p.drawImage(offset, outline);
  p.drawImage(QPointF(0, 0), glyph);
}

// ---------------------------------------------------------------------------------------------

GroupTopBar::GroupTopBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("intent-top-bar"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  // The same emoji that setConversation() falls back to without a conversation.
  avatar_ = new IntentEmojiAvatar(Conversation::categoryEmoji(std::nullopt), 36);
  auto* trailing = new QWidget;
  trailing->setAttribute(Qt::WA_TranslucentBackground);
  auto* ends = new QHBoxLayout(trailing);
  ends->setContentsMargins(0, 0, 0, 0);
  ends->setSpacing(4);
  end_ = new EndButton({});
  end_->hide();
  ends->addWidget(end_);
  menu_ = new BarIcon(BrivoIcon::moreVert, QStringLiteral("More"));
  menu_->setObjectName(QStringLiteral("intent-menu"));
  menu_->setEnabled(false);
  connect(menu_, &QAbstractButton::clicked, this, &GroupTopBar::menuTapped);
  ends->addWidget(menu_);
  // Takes the avatar and the trailing buttons, so both have to be built before it.
  header_ = new PageHeader(PageHeaderVariant::back, {},
                           {.subtitle = QStringLiteral("You"),
                            .trailing = trailing,
                            .onBack = [this] { emit backTapped(); },
                            .leading = avatar_});
  header_->setTitle({});
  header_->subtitleText()->setMaxLines(1);
  header_->backButton()->setObjectName(QStringLiteral("intent-back"));
  column->addWidget(header_);
  syncTop();
}

StyledText* GroupTopBar::titleText() const { return header_->titleText(); }

void GroupTopBar::setConversation(const std::optional<Conversation>& conversation) {
  header_->setTitle(conversation ? conversation->displayTitle() : QString());
  avatar_->setEmoji(conversation ? conversation->displayEmoji()
                                 : Conversation::categoryEmoji(std::nullopt));
}

void GroupTopBar::setEndAction(EndButton::EndAction onEnd) {
  // Whether there is an action must be read before the next line moves it away.
  end_->setVisible(static_cast<bool>(onEnd));
  end_->setEndAction(std::move(onEnd));
}

void GroupTopBar::setMenuShown(bool shown) { menu_->setEnabled(shown); }

bool GroupTopBar::event(QEvent* event) {
  // The margins are only refreshed here; the event still goes on to QWidget for its normal
  // handling.
  if (MenuVisibility::mayHaveChanged(event)) syncTop();
  return QWidget::event(event);
}

void GroupTopBar::syncTop() {
  // Adds the safe area to the header's own top space, so an inset of 24 moves the content down by
  // 24. It needs the layout set up in the constructor.
  layout()->setContentsMargins(kTopBarSide, safeAreaInsets(this).top() + ThreadHeader::kTop,
                               kTopBarSide, ThreadHeader::kBottom);
}

// ---------------------------------------------------------------------------------------------

WorkingOrbRow::WorkingOrbRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("intent-working-orb"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kTopBarSide, 4, kTopBarSide, 4);
  row->setSpacing(10);
  orbSlot_ = new QVBoxLayout;
  orbSlot_->setContentsMargins(0, 0, 0, 0);
  row->addLayout(orbSlot_);
  text_ = new StyledText({}, TextStyle{.size = 14});
  text_->setMaxLines(2);
  row->addWidget(text_, 1);
}

void WorkingOrbRow::setConversation(const Conversation& conversation) {
  const bool waiting = conversation.status == ConversationStatus::waiting;
  const QString activity = conversation.activity.value_or(QString()).trimmed();
  // A stated activity wins even while waiting; the fixed texts are used when it is absent or only
  // spaces. Waiting then still shows in the colour and the orb.
  const QString text = !activity.isEmpty() ? narrateStatus(activity)
                                           : (waiting ? QStringLiteral("Waiting for you")
                                                      : QStringLiteral("Brivo is on it…"));
  text_->setText(text);
  text_->setColorFn([waiting](const AppPalette& p) { return waiting ? p.ink : p.muted; });
  setAccessibleName(QStringLiteral("Brivo: ") + text);
  // waiting_ starts empty and so differs from either value, which makes the first call build the
  // orb. Later calls with the same state leave the running orb alone and change only the text.
  // Deleting the old orb also takes it out of orbSlot_.
  if (waiting_ != waiting) {
    waiting_ = waiting;
    delete orb_;
    orb_ = new MascotOrb(waiting ? MascotState::needsYou : MascotState::thinking, 28);
    orbSlot_->addWidget(orb_);
  }
}

QString WorkingOrbRow::text() const { return text_->text(); }
