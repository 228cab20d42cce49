#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/glass_panel.h"
#include "features/conversations/domain/conversation.h"

class Clock;
class StyledText;

// The second line of a conversation's row: what it is doing while it works, else its last
// message made plain; empty when there is neither.
QString conversationSecondLine(const Conversation& conversation, const Clock* clock = nullptr);
// The row's status label, before it is upper-cased: "Your turn", "Working", "Routine" or none.
std::optional<QString> conversationStatusLabel(const Conversation& conversation);

// One conversation in the list: a frosted panel, tappable as a whole, with its badge, title,
// time, second line, status label and a chevron.
class ConversationTile final : public GlassPanel {
  Q_OBJECT
 public:
  ConversationTile(const Conversation& conversation, const Clock& clock,
                   std::function<void()> onTap, std::function<void()> onLongPress,
                   QWidget* parent = nullptr);

  StyledText* titleText() const { return title_; }
  StyledText* secondLineText() const { return secondLine_; }  // null when there is none
  // The upper-cased label, or null.
  StyledText* statusText() const { return status_; }

 private:
  StyledText* title_ = nullptr;
  StyledText* secondLine_ = nullptr;
  StyledText* status_ = nullptr;
};
