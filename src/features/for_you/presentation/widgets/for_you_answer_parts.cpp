/*
 * Builds the pieces inside answering cards: tags, reply chips, message lines, the list of needs,
 * the switch row and the reply body that puts several of them together. A tap on a chip or switch
 * leaves as a signal that carries the action, and running it is up to whoever listens. Each piece
 * is filled once from the card in its constructor. After that only the busy state changes, through
 * setBusy, which stops and restores the taps without building the widgets again.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/brivo_switch.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/di/core_providers.h"
#include "core/text/markdown_links.h"
#include "core/utils/time_format.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/text_action.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"

// ---- the small parts of answering cards

ForYouCloseButton::ForYouCloseButton(QWidget* parent)
    : IconAction(
          BrivoIcon::close, QStringLiteral("Dismiss"), [this] { emit tapped(); },
          IconActionStyle{.iconSize = 18, .box = 26}, parent) {
  setObjectName(QStringLiteral("foryou-close"));
}

ForYouTags::ForYouTags(const QStringList& tags, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-tags"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* wrap = new WrapRow(8);
  for (const QString& tag : tags)
    wrap->add(new ForYouChipView(
        tag, [](const AppPalette& p) { return p.cardHigh; }, false, QStringLiteral("foryou-tag"),
        12, 500, QMargins(12, 6, 12, 6)));
  column->addWidget(wrap);
}

ForYouReplyChips::ForYouReplyChips(const ForYouCard& card,
                                   const std::function<QString(const QString&)>& keyFor, bool busy,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-reply-chips"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* wrap = new WrapRow(8);
  for (const ForYouAction& a : card.actions) {
    // Actions of another style get no chip here.
    if (a.style != ForYouActionStyle::fill) continue;
    auto* chip = new ChipPill(a.label, false);
    // Calling an empty std::function throws, so without keyFor the chip gets an empty name.
    chip->setObjectName(keyFor ? keyFor(a.id) : QString());
    // Kept as a pair so that setBusy can bind each chip to its own action again.
    chips_.append({chip, a});
    wrap->add(chip);
  }
  // The chips get their tap handler nowhere else, so this call is needed even when busy is false,
  // and it must follow the loop that fills chips_.
  setBusy(busy);
  column->addWidget(wrap);
}

// Busy puts in an empty handler. Otherwise each handler owns a copy of its action and does not
// refer back to the entry in chips_.
void ForYouReplyChips::setBusy(bool busy) {
  for (const auto& [chip, action] : chips_)
    if (chip)
      chip->setOnTap(busy ? std::function<void()>() : [this, a = action] { emit actionTapped(a); });
}

ForYouWaMessages::ForYouWaMessages(const QStringList& lines, int limit, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-wa-messages"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const ForYouWaLines plan = forYouWaLines(lines, limit);
  const TextStyle style{.size = 13, .lineHeight = 1.45};
  // Set only when the plan has a line for the earlier messages; it then stands above the shown
  // ones.
  if (plan.earlier) {
    auto* earlier = forYouText(*plan.earlier, style, forYouMuted(), "foryou-wa-earlier");
    earlier->setMaxLines(1);
    column->addWidget(earlier);
  }
  for (const QString& line : plan.shown) {
    auto* text = forYouText(line, style, forYouInk(), "foryou-wa-line");
    // One line per message keeps the height dependent on the number of messages and not on their
    // length.
    text->setMaxLines(1);
    column->addWidget(text);
  }
}

ForYouWaReplyFill::ForYouWaReplyFill(const ForYouCard& card, QWidget* quotedDraft,
                                     const std::function<QString(const QString&)>& keyFor,
                                     bool busy, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-wa-reply-fill"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (quotedDraft) {
    // Ignoring the height hint lets the draft take just the space left over, with the stretch of 1
    // below, so a long draft gives way to the reply chips instead of pushing them out. The
    // horizontal policy stays as it was.
    quotedDraft->setSizePolicy(quotedDraft->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    column->addWidget(quotedDraft, 1);
  }
  const bool anyFill = std::any_of(card.actions.begin(), card.actions.end(), [](const auto& a) {
    return a.style == ForYouActionStyle::fill;
  });
  // Without a fill action there is no strip and the draft has the whole height; chips_ stays
  // empty, so a later setBusy does nothing.
  if (!anyFill) return;
  column->addSpacing(10);
  auto* strip = new QWidget;
  auto* line = new QHBoxLayout(strip);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  for (const ForYouAction& a : card.actions) {
    if (a.style != ForYouActionStyle::fill) continue;
    auto* chip = new ChipPill(a.label, false);
    chip->setObjectName(keyFor ? keyFor(a.id) : QString());
    chips_.append({chip, a});
    line->addWidget(chip);
  }
  setBusy(busy);
  // The strip grows to the width of the scroll area; the stretch takes the spare width and keeps
  // the chips together at the start.
  line->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("foryou-wa-replies"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // This hides the bar but keeps the scroll range, so chips wider than the card can still be
  // reached by scrolling.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scroll->setWidget(strip);
  // Set after setWidget, which fills the strip with the window colour; the card shows through.
  strip->setAutoFillBackground(false);
  // Read once the chips are in the strip, since an empty strip would give too small a height. With
  // both bars hidden, the area is exactly as high as the row of chips.
  scroll->setFixedHeight(strip->sizeHint().height());
  column->addWidget(scroll);
}

void ForYouWaReplyFill::setBusy(bool busy) {
  for (const auto& [chip, action] : chips_)
    if (chip)
      chip->setOnTap(busy ? std::function<void()>() : [this, a = action] { emit actionTapped(a); });
}

ForYouNeedsList::ForYouNeedsList(const QStringList& needs, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-reply-needs"));
  auto* list = new QVBoxLayout(this);
  list->setContentsMargins(14, 14, 14, 14);
  list->setSpacing(4);
  list->addWidget(new SectionCaps(QStringLiteral("Needs from you"), QMargins(0, 0, 0, 8), 0.2));
  // With no needs the heading stands alone in its padding.
  for (const QString& need : needs)
    list->addWidget(forYouText(QStringLiteral("•  ") + need,
                               TextStyle{.size = 15, .lineHeight = 1.45}, forYouInk()));
}

// The palette is looked up at each paint, so the colour follows the palette in force. The area
// outside the rounded corners is left unpainted.
void ForYouNeedsList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 16, 16);
  painter.fillPath(path, AppPalette::of(this).cardHigh);
}

ForYouSwitchRow::ForYouSwitchRow(const ForYouAction& action, bool busy, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* label = forYouText(action.label, TextStyle{.size = 15, .lineHeight = 1.35}, forYouInk());
  label->setMaxLines(2);
  row->addWidget(label, 1);
  const bool on = action.isOn();
  switch_ = new BrivoSwitch(on);
  switch_->setObjectName(QStringLiteral("foryou-switch"));
  switch_->setAccessibleName(action.label);
  switch_->setEnabled(!busy);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  if (action.about) setToolTip(*action.about);
  setAccessibleName(action.label);
  // A checkable button flips itself before it emits clicked. With on true, the click makes it
  // false, and the handler sets it back to true before passing the action on. The button's own
  // toggled signal would not do here, since it also fires on setChecked and the reset would report
  // itself.
  connect(switch_, &QAbstractButton::clicked, this, [this, action, on](bool) {
    // The switch keeps showing the card's value until the card comes back changed.
    switch_->setChecked(on);
    emit toggled(action);
  });
}

// Needs no null check, unlike ForYouReplyBody::setBusy, because the constructor makes the switch
// in every case.
void ForYouSwitchRow::setBusy(bool busy) { switch_->setEnabled(!busy); }

ForYouReplyBody::ForYouReplyBody(ProviderContainer& container, const ForYouCard& card, bool busy,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-reply-body"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool pending = card.isPendingReply();
  // A pending reply shows its needs as a list below, so the fact with that label is left out or
  // they would appear twice. Letter case does not matter: "Needs From You" is skipped too, while
  // any other difference in the label keeps the fact.
  for (const ForYouFact& f : card.facts)
    if (!(pending && f.label.toLower() == QLatin1String("needs from you")))
      column->addWidget(forYouFactLine(container, f));
  // The list of needs takes the place of the draft, so a card shows one or the other.
  if (pending)
    column->addWidget(new ForYouNeedsList(card.needs));
  else
    column->addWidget(new ForYouDraft(card.body, card.signature, card.signatureImage));
  if (const std::optional<ForYouAction> toggle = card.toggle()) {
    column->addSpacing(14);
    auto* row = new ForYouSwitchRow(*toggle, busy);
    row->setObjectName(ForYouSwitchRow::switchKey(card.id));
    // Passed on as actionTapped, so a listener hears the switch through the body's own signal.
    connect(row, &ForYouSwitchRow::toggled, this, &ForYouReplyBody::actionTapped);
    column->addWidget(row);
    switch_ = row;
  }
}

void ForYouReplyBody::setBusy(bool busy) {
  // A card without a toggle has no switch row.
  if (switch_) switch_->setBusy(busy);
}
