#pragma once

#include <QString>

#include "core/design/design_utils.h"
#include "records/conversation.h"

class StyledText;

// Whether a conversation matches the intents search: the trimmed, lower-cased query found in its
// title ("New chat" when blank), its last message or its category. An empty query matches all.
bool intentMatches(const Conversation& conversation, const QString& query);

// One intent of the list (key "intent-" and the id): its emoji, title, who is in it, its
// progress line and whether Brivo is on it. A tap is `clicked`; a long press (the context menu on
// a desktop) asks for its actions.
class IntentRow final : public Tappable {
  Q_OBJECT
 public:
  explicit IntentRow(const Conversation& conversation, QWidget* parent = nullptr);
  StyledText* statusLine() const { return status_; }

 signals:
  void actionsRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  StyledText* status_ = nullptr;
};
