/*
 * Shows one conversation as a tappable card and decides whether a conversation matches a search.
 * The constructor reads the conversation once and lays out avatar, title, people, an optional
 * status line and the dot; paintEvent() draws only the card behind these children. Search and
 * display share titleOf(), so an untitled conversation is found by the title the user sees.
 */
#include "features/conversations/intents/intent_row.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/intents/group_top_bar.h"

namespace {

QString titleOf(const Conversation& c) {
  return c.title.trimmed().isEmpty() ? QStringLiteral("New chat") : c.title;
}

}  // namespace

bool intentMatches(const Conversation& conversation, const QString& query) {
  // Case and outer spaces do not count, and a blank query matches everything. " NEW " finds an
  // untitled conversation, because its shown title is "New chat".
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  return titleOf(conversation).toLower().contains(q) ||
         conversation.lastMessage.value_or(QString()).toLower().contains(q) ||
         conversation.category.value_or(QString()).toLower().contains(q);
}

IntentRow::IntentRow(const Conversation& conversation, QWidget* parent) : Tappable(parent) {
  setObjectName(QStringLiteral("intent-") + conversation.id);
  setAccessibleName(titleOf(conversation));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(new IntentEmojiAvatar(conversation.displayEmoji(), 44), 0, Qt::AlignTop);
  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  auto* title = new StyledText(titleOf(conversation), TextStyle{.size = 16, .weight = 500});
  title->setMaxLines(1);
  middle->addWidget(title);
  auto* people = new QHBoxLayout;
  people->setSpacing(6);
  people->addWidget(new AvatarStack({QStringLiteral("You")}));
  people->addWidget(new StyledText(QStringLiteral("You"), TextStyle{.size = 13},
                                   [](const AppPalette& p) { return p.muted; }));
  people->addStretch(1);
  middle->addLayout(people);
  const QString line = intentStatusLine(conversation);
  // An empty status line adds no widget, so it leaves no gap under the people.
  if (!line.isEmpty()) {
    // One open request is enough to draw the status in the strong ink colour.
    const bool needsYou = conversation.needsYou >= 1;
    status_ = new StyledText(line, TextStyle{.size = 14}, [needsYou](const AppPalette& p) {
      return needsYou ? p.ink : p.muted;
    });
    status_->setMaxLines(2);
    middle->addWidget(status_);
  }
  row->addLayout(middle, 1);
  auto* dot = new StatusDot(conversation.isActive(), 8);
  dot->setObjectName(QStringLiteral("intent-status-dot"));
  row->addWidget(dot, 0, Qt::AlignVCenter);
  row->addWidget(
      new IconView(BrivoIcon::chevronRight, 20, [](const AppPalette& p) { return p.muted; }), 0,
      Qt::AlignVCenter);
}

void IntentRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  // Inset by half a pixel on each side to keep the smoothed edge inside the widget.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
  p.fillPath(shape, pal.card);
  paintInk(p, shape, pal.ink);
}

void IntentRow::contextMenuEvent(QContextMenuEvent* event) {
  // Accepting keeps the event from going on to the parent; the row opens no menu itself and leaves
  // that to whoever listens to the signal.
  event->accept();
  emit actionsRequested();
}
