/*
 * Draws a strip of two pills and keeps exactly one of them selected. A tap goes through setTab(),
 * which sets the checked state of both pills, and is then announced with tabChosen; a call to
 * setTab() from code changes the selection without that signal. Each pill turns its checked state
 * into a fill between 0 and 1, which its painting uses for background and ink. The pills are
 * stored in the order of the enum, and its values serve as their index.
 */
#include "features/conversations/intents/group_tab_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"
#include "core/design/surfaces.h"
#include "core/design/text_style.h"

namespace {

constexpr int kTabSide = 16;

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
      // A hidden pill, or one with animations off, jumps to its end value. This lets the tab
      // selected in the bar's constructor appear filled from the start.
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
  // Plain data with no change notice: whoever sets it must also call updateGeometry() and
  // update(), as setPendingCount() does.
  QString badge;
  QSize sizeHint() const override {
    const QFont font = TextStyle{.size = 14, .weight = 600}.font();
    // The 26 are the gap of 6 and the badge's width of 20 in paintEvent(). The label is measured
    // at weight 600 although an unselected one is drawn at 500, so the pill keeps its width when
    // the selection changes.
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
      // Scales the card colour's own alpha, so an opaque card at fill 0.25 is painted with alpha
      // 0.25.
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
  // Moves each channel linearly: from 0.2 to 0.8 at t = 0.5 gives 0.5.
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

// ---------------------------------------------------------------------------------------------

GroupTabBar::GroupTabBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("intent-tabs"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* strip = new QWidget;
  auto* pills = new QHBoxLayout(strip);
  pills->setContentsMargins(4, 4, 4, 4);
  pills->setSpacing(4);
  for (GroupTab tab : {GroupTab::conversation, GroupTab::handled}) {
    auto* pill = new TabPill(tab, [this, tab] {
      // A click on a checkable button toggles it, so a tap on the selected pill has just unchecked
      // it; setTab() checks it again. It runs before the signal so that listeners find the bar up
      // to date. The signal comes even when the tab was already selected.
      setTab(tab);
      emit tabChosen(tab);
    });
    pills_ << pill;
    pills->addWidget(pill);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kTabSide, 4, kTabSide, 4);
  row->addStretch(1);
  row->addWidget(new GlassBox(strip, 22));
  row->addStretch(1);
  setTab(GroupTab::conversation);
}

void GroupTabBar::setTab(GroupTab tab) {
  tab_ = tab;
  // Only a pill whose state really changes emits toggled, so setting the current tab again starts
  // no animation.
  for (int i = 0; i < pills_.size(); ++i) pills_[i]->setChecked(i == int(tab));
}

void GroupTabBar::setPendingCount(int count) {
  pending_ = count;
  // The cast holds because the constructor puts nothing but TabPill objects into pills_. A count
  // of zero or less clears the badge, while pending_ keeps the number as given.
  auto* handled = static_cast<TabPill*>(pills_[int(GroupTab::handled)]);
  handled->badge = count > 0 ? QString::number(count) : QString();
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
