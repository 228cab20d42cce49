/*
 * Turns one conversation into a list row, built once from the values it has at that moment. Two
 * free functions pick the second line and the status label, tileContent lays out the widgets and
 * gives the labels object names, and the constructor hands that content to GlassPanel and then
 * finds the labels again by those names. Nothing here refreshes the labels later, so a changed
 * conversation needs a new tile.
 */
#include "features/conversations/presentation/widgets/conversation_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"
#include "core/text/markdown_links.h"
#include "core/text/readable_text.h"
#include "core/utils/time_format.h"
#include "core/widgets/page_layout.h"

namespace {

// The small upper-case pill of the status label.
class StatusPill final : public QWidget {
 public:
  StatusPill(StyledText* text, QWidget* parent = nullptr) : QWidget(parent) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(8, 3, 8, 3);
    box->addWidget(text);
    // Maximum keeps the pill from growing wider than its text and margins.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::of(this).secondary);
    const QRectF box = rect();
    // A radius of half the height makes the ends semicircles: a pill 20 high gets a radius of 10.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
};

// The object names set here must match the ones the ConversationTile constructor searches for, or
// its getters return null. The second line and the status are created just when they have text,
// and a null getter tells callers that they are absent.
QWidget* tileContent(const Conversation& c, const Clock& clock) {
  StyledText* title = nullptr;
  StyledText* secondLine = nullptr;
  StyledText* status = nullptr;
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  const BrivoIcon icon =
      c.kind == ConversationKind::routine ? BrivoIcon::schedule : BrivoIcon::chatBubble;
  row->addWidget(new SoftCircle(new IconView(icon, 18), 36), 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  title = new StyledText(c.displayTitle(), TextStyle{.size = 15, .weight = 600},
                         [](const AppPalette& p) { return p.ink; });
  title->setObjectName(QStringLiteral("conversation-title"));
  title->setMaxLines(1);
  top->addWidget(title, 1);
  auto* time = new StyledText(shortTime(c.updatedAt, clock), TextStyle{.size = 12},
                              [](const AppPalette& p) { return p.muted; });
  // The time keeps its natural width, while the title has the stretch and takes the rest, so a
  // long title is what gets cut.
  time->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  top->addWidget(time, 0, Qt::AlignTop);
  texts->addLayout(top);

  const QString line = conversationSecondLine(c, &clock);
  if (!line.isEmpty()) {
    secondLine = new StyledText(line, TextStyle{.size = 13, .lineHeight = 1.3},
                                [](const AppPalette& p) { return p.muted; });
    secondLine->setObjectName(QStringLiteral("conversation-line"));
    secondLine->setMaxLines(2);
    texts->addWidget(secondLine);
  }
  if (const auto label = conversationStatusLabel(c)) {
    const bool idle = c.status == ConversationStatus::idle;
    // The colour function captures the flag by value, because it can run after the conversation
    // reference has gone.
    status =
        new StyledText(label->toUpper(), TextStyle{.size = 10, .weight = 700, .letterSpacing = 0.6},
                       [idle](const AppPalette& p) { return idle ? p.muted : p.ink; });
    status->setObjectName(QStringLiteral("conversation-status"));
    auto* pillRow = new QHBoxLayout;
    pillRow->addWidget(new StatusPill(status));
    pillRow->addStretch(1);
    texts->addSpacing(3);
    texts->addLayout(pillRow);
  }
  row->addLayout(texts, 1);
  row->addWidget(
      new IconView(BrivoIcon::chevronRight, 20, [](const AppPalette& p) { return p.muted; }), 0,
      Qt::AlignVCenter);
  return content;
}

}  // namespace

// The activity counts just while the conversation is working and the text is more than spaces. A
// working conversation with the activity "  " trims to an empty string and so falls back to the
// last message.
QString conversationSecondLine(const Conversation& c, const Clock* clock) {
  const QString activity = c.activity.value_or(QString()).trimmed();
  const QString source = c.status == ConversationStatus::working && !activity.isEmpty()
                             ? activity
                             : plainMarkdown(c.lastMessage.value_or(QString()));
  return readableTitle(source, clock);
}

// The status is looked at before the kind, so a routine that is waiting says "Your turn" and shows
// "Routine" just when idle. An idle conversation of another kind has no label.
std::optional<QString> conversationStatusLabel(const Conversation& c) {
  switch (c.status) {
    case ConversationStatus::waiting:
      return QStringLiteral("Your turn");
    case ConversationStatus::working:
      return QStringLiteral("Working");
    case ConversationStatus::idle:
      if (c.kind == ConversationKind::routine) return QStringLiteral("Routine");
      return std::nullopt;
  }
  return std::nullopt;
}

// The content is built before the base constructor runs and becomes findable once GlassPanel has
// it, so the three lookups rely on the base being initialised first.
ConversationTile::ConversationTile(const Conversation& conversation, const Clock& clock,
                                   std::function<void()> onTap, std::function<void()> onLongPress,
                                   QWidget* parent)
    : GlassPanel(tileContent(conversation, clock), QMargins(14, 12, 10, 12), 20, std::move(onTap),
                 std::move(onLongPress), parent),
      title_(findChild<StyledText*>(QStringLiteral("conversation-title"))),
      secondLine_(findChild<StyledText*>(QStringLiteral("conversation-line"))),
      status_(findChild<StyledText*>(QStringLiteral("conversation-status"))) {
  setObjectName(QStringLiteral("conversation-") + conversation.id);
}
