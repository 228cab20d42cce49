/*
 * Draws one chat of the picker and its round avatar. The row's constructor builds the parts and
 * setState brings in later changes of tick, availability and count; the tick moves a tint between
 * 0 and 1, from which paintEvent blends the row's colours. A click emits the chat but leaves the
 * tick alone: it changes when the owner answers with setState. The avatar listens to its provider
 * by chat key, and take() swaps the stored picture that its own paintEvent draws.
 */
#include "features/whatsapp_link/presentation/widgets/wa_chat_row.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/contrast.h"
#include "core/design/motion.h"
#include "core/design/styled_text.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"

namespace {

constexpr qreal kRadius = 16;
constexpr qreal kDimmed = 0.45;
constexpr qreal kCheck = 22;

// The row's checkbox, painted from the row's state.
class RowCheck final : public QWidget {
 public:
  // Keeps a plain pointer to the row, which owns this widget through its layout and so outlives
  // it. The mouse passes through, so a click on the box counts as a click on the row.
  explicit RowCheck(const WaChatRow* row) : row_(row) {
    setFixedSize(int(kCheck), int(kCheck));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette p = AppPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in on each side, so the 1.6 pixel outline, half of which lies outside the box, is
    // not cut off.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (row_->isPicked()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(p.blue);
      painter.drawRoundedRect(box, 6, 6);
      // The light theme's blue is a pale fill: a light tick would vanish on it.
      paintIcon(painter, box, BrivoIcon::check, readableOn({p.onPrimary, p.ink}, p.blue, 3.0), 16);
    } else {
      painter.setPen(QPen(p.muted, 1.6));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(box, 6, 6);
    }
  }

 private:
  const WaChatRow* row_;
};

}  // namespace

WaAvatar::WaAvatar(ProviderContainer& container, const WaChat& chat, qreal size, QWidget* parent)
    : QWidget(parent), name_(chat.name), size_(size) {
  setFixedSize(int(size), int(size));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  subscriptions_.push_back(container.listen(
      waAvatarProvider(chat.chatKey),
      [this](const AsyncValue<std::optional<QByteArray>>& value) {
        // While a new picture decodes, the one shown stays.
        if (value.hasValue()) take(value.value());
      },
      Fire::now));
}

// Missing bytes or bytes that do not decode leave the image null, which clears any earlier picture
// and brings back the initial.
void WaAvatar::take(const std::optional<QByteArray>& bytes) {
  QImage decoded;
  if (bytes && decoded.loadFromData(*bytes)) {
    // Scales to cover the square, then cuts out the middle. At size 42 and a pixel ratio of 2 the
    // side is 84: a 200 by 100 picture becomes 168 by 84 and is cut from x = 42.
    const int side = qRound(size_ * devicePixelRatioF());
    decoded = decoded.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    decoded = decoded.copy((decoded.width() - side) / 2, (decoded.height() - side) / 2, side, side);
    // Set after the cropping, which counts in real pixels; from here on the image measures itself
    // in logical ones.
    decoded.setDevicePixelRatio(devicePixelRatioF());
  }
  picture_ = decoded;
  update();
}

QSize WaAvatar::sizeHint() const { return QSize(int(size_), int(size_)); }

void WaAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, size_, size_);
  if (!picture_.isNull()) {
    QPainterPath circle;
    circle.addEllipse(box);
    // The stored picture is square; the clip makes it round.
    painter.setClipPath(circle);
    painter.drawImage(box, picture_);
    return;
  }
  const AppPalette p = AppPalette::of(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.secondary);
  painter.drawEllipse(box);
  QFont f = font();
  setLogicalPixelSize(f, size_ * 0.4);
  f.setWeight(QFont::DemiBold);
  painter.setFont(f);
  painter.setPen(p.onSecondary);
  painter.drawText(box, Qt::AlignCenter, InitialAvatar::initialOf(name_));
}

WaChatRow::WaChatRow(ProviderContainer& container, const WaChat& chat, bool picked, bool tappable,
                     qint64 newCount, QWidget* parent)
    : Tappable(parent), chat_(chat), picked_(picked), tappable_(tappable) {
  setObjectName(keyOf(chat.chatKey));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 14, 10);
  row->setSpacing(12);
  avatar_ = new WaAvatar(container, chat, 42);
  row->addWidget(avatar_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new StyledText(titleText(), TextStyle{.size = 15.5, .weight = 500});
  title_->setMaxLines(1);
  subtitle_ = new StyledText(subtitleOf(chat), TextStyle{.size = 13},
                             [](const AppPalette& p) { return p.muted; });
  subtitle_->setMaxLines(1);
  // A hidden line takes no room, so a title without a subtitle sits centred between the two
  // stretches.
  subtitle_->setVisible(!subtitleOf(chat).isEmpty());
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(subtitle_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addStretch(1);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  count_ = new StyledText(QString(), TextStyle{.size = 13, .weight = 500},
                          [](const AppPalette& p) { return p.blue; });
  count_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(count_, 0, Qt::AlignVCenter);
  check_ = new RowCheck(this);
  row->addWidget(check_, 0, Qt::AlignVCenter);
  tint_ = new ClockAnimation(this, kColorChange);
  // Set straight to its end, so a picked row that is built while scrolling into view appears
  // tinted at once instead of animating.
  tint_->setValue(picked ? 1 : 0);
  connect(tint_, &ClockAnimation::valueChanged, this, [this] { update(); });
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (tappable_) emit tapped(chat_);
  });
  // Fills in the count, the dimming and the accessible name. It must come last, since it uses
  // count_, check_ and tint_; picked_ already has its value, so no animation starts.
  setState(picked, tappable, newCount);
}

QString WaChatRow::keyOf(const QString& chatKey) { return QStringLiteral("wa-chat-") + chatKey; }

QString WaChatRow::subtitleOf(const WaChat& chat) {
  QStringList parts;
  if (chat.cook) parts << QStringLiteral("Cook");
  if (chat.label) parts << *chat.label;
  const QString detail = chat.detail();
  // Without a name the detail is already the title, so it is left out here to avoid showing it
  // twice.
  if (!detail.isEmpty() && !chat.name.isEmpty()) parts << detail;
  return parts.join(QStringLiteral(" · "));
}

QString WaChatRow::titleText() const { return chat_.name.isEmpty() ? chat_.detail() : chat_.name; }
QString WaChatRow::subtitleText() const { return subtitle_->text(); }
QString WaChatRow::newCountText() const {
  // Asks for visibility relative to the row, so the answer also holds while the row itself is not
  // on screen.
  return count_->isVisibleTo(this) ? count_->text() : QString();
}

// May be called with unchanged values, as the list does on each layout pass: the tint moves only
// when the tick differs, and a row that is already dimmed keeps its effect.
void WaChatRow::setState(bool picked, bool tappable, qint64 newCount) {
  if (picked != picked_) {
    picked_ = picked;
    picked ? tint_->forward() : tint_->reverse();
  }
  tappable_ = tappable;
  setEnabled(tappable);
  count_->setText(newCount > 0 ? QString::number(newCount) + QStringLiteral(" new") : QString());
  count_->setVisible(newCount > 0);
  if (tappable) {
    // Qt deletes the installed effect here, so the check for an existing one below never meets a
    // stale pointer.
    setGraphicsEffect(nullptr);
  } else if (!graphicsEffect()) {
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(kDimmed);
    setGraphicsEffect(dim);
  }
  setAccessibleName(titleText() + (subtitleText().isEmpty() ? QString() : ", " + subtitleText()));
  check_->update();
  update();
}

QSize WaChatRow::sizeHint() const { return QSize(320, kHeight); }

void WaChatRow::paintEvent(QPaintEvent*) {
  const AppPalette p = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal t = tint_->value();
  QColor pickedFill = p.blue;
  pickedFill.setAlphaF(0.28);
  const QColor fill = lerpColor(p.card, pickedFill, t);
  const QColor outline = lerpColor(p.hairline, p.blue, t);
  // The outline grows from 1 to 1.4 pixels with the tint. The box is inset by half of that, 0.7
  // when fully picked, to keep the whole stroke inside the widget.
  const qreal width = 1 + 0.4 * t;
  const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
  const QPainterPath shape = roundedPath(box, kRadius);
  painter.fillPath(shape, fill);
  painter.strokePath(shape, QPen(outline, width));
  paintInk(painter, shape, p.ink);
}
