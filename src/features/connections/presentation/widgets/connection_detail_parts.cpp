/*
 * Builds three sections about one connection: its activity, its routines and its details. Each
 * widget lays out its children once, in its constructor, from the values passed in, so changed
 * data needs a new widget. Taps are turned into signals that carry the item or id concerned, and
 * the owner of the section decides what happens. The wording comes from static functions that need
 * no widget: captionOf(), scheduleLine() and entries().
 */
#include "features/connections/presentation/widgets/connection_detail_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_switch.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/utils/time_format.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "core/widgets/wrap_row.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/settings/domain/cron_schedule.h"

namespace {

// Also installs the layout on the owner, so call it once per widget: Qt refuses a second layout on
// a widget that has one.
QVBoxLayout* columnOf(QWidget* owner, int spacing) {
  owner->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// There is no default case, so the compiler can warn when a new kind is added without a word. A
// note, or a value outside the enum, falls through to the last line.
QString kindWord(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::request:
      return QStringLiteral("Asked Brivo");
    case ActivityKind::handoff:
      return QStringLiteral("Handoff");
    case ActivityKind::note:
      break;
  }
  return QStringLiteral("Note");
}

PillButton* smallPill(const QString& label, std::function<void()> tap, const QString& key,
                      std::optional<BrivoIcon> icon = std::nullopt) {
  return new OutlinePill(label, std::move(tap),
                         PillOptions{.icon = icon,
                                     .expand = false,
                                     .height = 36,
                                     .fontSize = 13.5,
                                     .padding = 14,
                                     .key = key});
}

// One routine: its name and schedule; a tap edits it, the switch turns it on or off.
class RoutineRow final : public Tappable {
 public:
  // The row and its switch are separate click targets, and both emit signals of the list they
  // belong to, so this class declares none. The handlers copy the routine, so a signal carries it
  // as it was when the row was built.
  RoutineRow(const Routine& routine, bool disconnected, ConnectionRoutineList* list) {
    setObjectName(QStringLiteral("connection-routine-row-") + routine.id);
    // Not drawn, as paintEvent() below paints no text; it gives the button a name that assistive
    // tools can read.
    setText(routine.name);
    setAttribute(Qt::WA_TranslucentBackground);
    letRowShrink(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new StyledText(routine.name, TextStyle{.size = 15, .weight = 500}, &ink);
    name->setMaxLines(2);
    // Without this the label, lying over the row, would be the target of the click instead of the
    // row. The schedule line needs the same.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    auto* line = new StyledText(ConnectionRoutineList::scheduleLine(routine, disconnected),
                                TextStyle{.size = 13}, &muted);
    line->setObjectName(QStringLiteral("connection-routine-line-") + routine.id);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(line);
    row->addLayout(column, 1);
    auto* toggle = new BrivoSwitch(routine.enabled);
    toggle->setObjectName(QStringLiteral("connection-routine-") + routine.id);
    toggle->setAccessibleName(routine.name);
    // A disconnected connection's routine can be switched off, not on.
    toggle->setEnabled(!(disconnected && !routine.enabled));
    // Listens to clicked, not toggled, so setting the switch from code does not look like a
    // request by the user. The flag is the state the user wants, while routine.enabled still holds
    // the old one.
    connect(toggle, &QAbstractButton::clicked, list,
            [list, routine](bool on) { emit list->toggle(routine, on); });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    connect(this, &QAbstractButton::clicked, list, [list, routine] { emit list->edit(routine); });
  }

 protected:
  // Replaces the button's own painting: only the ink is drawn, over the full rectangle, and the
  // child widgets show the rest.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    paintInk(p, shape, AppPalette::of(this).ink);
  }
};

}  // namespace

// ---- activity ----

QString ConnectionActivityList::captionOf(const ConnectionActivity& item, const Clock& clock) {
  // Joins time and kind, as in a time label followed by " · Handoff".
  return dateTimeLabel(item.createdAt, clock) + QStringLiteral(" · ") + kindWord(item.kind);
}

ConnectionActivityList::ConnectionActivityList(const QList<ConnectionActivity>& items,
                                               const Clock& clock, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("connection-activity"));
  QVBoxLayout* column = columnOf(this, 16);
  if (items.isEmpty()) {
    column->addWidget(new QuietNote(QString::fromLatin1(kEmpty)));
    return;
  }
  for (const ConnectionActivity& item : items) {
    auto* block = new QWidget;
    QVBoxLayout* inside = columnOf(block, 4);
    inside->addWidget(new StyledText(captionOf(item, clock), TextStyle{.size = 12.5}, &muted));
    auto* summary = new StyledText(item.summary, TextStyle{.size = 15, .lineHeight = 1.4}, &ink);
    summary->setObjectName(QStringLiteral("activity-summary-") + item.id);
    inside->addWidget(summary);
    // An item that needs attention loses its review pill once dismissed. If it has no conversation
    // either, no pill row is made, so no empty gap is left under the summary.
    const bool reviewable = item.needsAttention && !item.dismissed;
    if (reviewable || item.conversationId) {
      // Both pills can appear together, review first. Their handlers copy what they need, because
      // the loop's item is gone when they are tapped.
      auto* pills = new WrapRow(8);
      if (reviewable)
        pills->add(smallPill(
            QStringLiteral("Review handoff"), [this, item] { emit review(item); },
            QStringLiteral("activity-review-") + item.id));
      if (item.conversationId)
        pills->add(smallPill(
            QStringLiteral("Open chat"), [this, id = *item.conversationId] { emit openChat(id); },
            QStringLiteral("activity-chat-") + item.id, BrivoIcon::chatBubble));
      inside->addSpacing(4);
      inside->addWidget(pills);
    }
    column->addWidget(block);
  }
}

// ---- routines ----

QString ConnectionRoutineList::scheduleLine(const Routine& routine, bool disconnected) {
  // Enabled is tested first, so a routine still on for a disconnected connection shows its
  // schedule, which matches its switch: it can still be turned off. The hint about reconnecting
  // appears only for a paused one.
  if (routine.enabled) return describeCron(routine.schedule);
  return disconnected ? QStringLiteral("Paused · reconnect them to turn it on")
                      : QStringLiteral("Paused");
}

// With no routines a note takes the card's place, but the buttons and the closing note below are
// added either way, so a first routine can be started from here.
ConnectionRoutineList::ConnectionRoutineList(const QList<Routine>& routines, bool disconnected,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("connection-routines"));
  QVBoxLayout* column = columnOf(this, 12);
  if (routines.isEmpty()) {
    column->addWidget(new QuietNote(QString::fromLatin1(kEmpty)));
  } else {
    QList<QWidget*> rows;
    for (const Routine& routine : routines) rows << new RoutineRow(routine, disconnected, this);
    column->addWidget(new RowCard(rows, 22, {}, true));
  }
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(smallPill(
      QStringLiteral("New routine"), [this] { emit add(); },
      QStringLiteral("connection-routine-add"), BrivoIcon::add));
  auto* all = new TextAction(QStringLiteral("See all routines"), [this] { emit seeAll(); });
  all->setObjectName(QStringLiteral("connection-routine-see-all"));
  buttons->addWidget(all);
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addWidget(new QuietNote(QStringLiteral(
      "A routine drafts messages for you to approve; Brivo never sends on its own.")));
}

// ---- about ----

QList<std::pair<QString, QString>> ConnectionAbout::entries(const Connection& connection) {
  // The order of the calls is the order on the page. The helper drops values that are empty or
  // only spaces, but keeps the others as typed, without trimming them.
  const ConnectionDraft& d = connection.draft;
  QList<std::pair<QString, QString>> shown;
  const auto add = [&](const char* label, const QString& value) {
    if (!value.trimmed().isEmpty()) shown.append({QString::fromUtf8(label), value});
  };
  add("Role", d.role);
  add("Services & responsibilities", d.services);
  add("Standing instructions · private", d.instructions);
  add("Preferred language", d.language);
  add("Address", d.address);
  add("Location", d.location);
  add("Who to ask for", d.contactPerson);
  add("Opening hours", d.hours);
  add("Best times to reach them", d.contactTimes);
  // Needs its own check because the dash alone would make the value non-blank and slip past the
  // helper. A start of 22:00 and an end of 07:00 give "22:00–07:00"; an empty start leaves the
  // entry out.
  if (!d.quietStart.isEmpty()) add("Quiet hours", d.quietStart + QChar(0x2013) + d.quietEnd);
  // Opting out takes the place of the channel, so a preferred channel is not shown for someone who
  // has opted out.
  add("Reach them by", d.optedOut ? QStringLiteral("Opted out of messages") : labelOf(d.channel));
  // Listed only beside a phone number; a WhatsApp number on its own gets no entry here.
  if (!d.phone.isEmpty() && !d.whatsapp.isEmpty()) add("WhatsApp", d.whatsapp);
  return shown;
}

// Each label and value share a tight column with a gap of 2, while pairs sit 14 apart, so a label
// reads as belonging to the value under it.
ConnectionAbout::ConnectionAbout(const Connection& connection, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("connection-about"));
  QVBoxLayout* column = columnOf(this, 14);
  for (const auto& [label, value] : entries(connection)) {
    auto* pair = new QWidget;
    QVBoxLayout* inside = columnOf(pair, 2);
    inside->addWidget(new StyledText(label, TextStyle{.size = 12.5}, &muted));
    inside->addWidget(new StyledText(value, TextStyle{.size = 15, .lineHeight = 1.4}, &ink));
    column->addWidget(pair);
  }
  column->addWidget(new QuietNote(QStringLiteral(
      "Notes and instructions are private. Brivo never puts them in a message to them.")));
}
