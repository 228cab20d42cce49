#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/design_utils.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message.h"
#include "features/conversations/presentation/widgets/home_header.h"

class QVBoxLayout;
class StyledText;

// The two tabs of a group thread, in this order.
enum class GroupTab { conversation, handled };
QString groupTabLabel(GroupTab tab);
// "conversation" or "handled".
QString groupTabName(GroupTab tab);

// The card messages still waiting for the user's answer, in thread order.
QList<Message> pendingCards(const QList<Message>& messages);

// The text of the handled tab when nothing is shown there; none when something is.
QString nothingHandledText(const std::optional<Conversation>& conversation);

// The emoji of an intent in a circle of the given size, the emoji at 45 % of it.
class IntentEmojiAvatar final : public QWidget {
  Q_OBJECT
 public:
  IntentEmojiAvatar(QString emoji, qreal size, QWidget* parent = nullptr);
  const QString& emoji() const { return emoji_; }
  void setEmoji(const QString& emoji);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString emoji_;
  qreal size_;
};

// The top of a group thread: back ("intent-back"), the intent's emoji, its title over "You",
// End while it runs and More ("intent-menu", off without a menu action).
class GroupTopBar final : public QWidget {
  Q_OBJECT
 public:
  GroupTopBar(std::function<void()> onBack, QWidget* parent = nullptr);
  void setConversation(const std::optional<Conversation>& conversation);
  void setEndAction(EndButton::EndAction onEnd);
  void setMenuAction(std::function<void()> onMenu);

  StyledText* titleText() const { return title_; }
  IntentEmojiAvatar* avatar() const { return avatar_; }
  EndButton* endButton() const { return end_; }
  QAbstractButton* menuButton() const { return menu_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void syncMenuRoom();

  StyledText* title_;
  IntentEmojiAvatar* avatar_;
  EndButton* end_;
  QAbstractButton* menu_;
  std::function<void()> onMenu_;
};

// While an intent is active: the mascot orb and what Brivo is doing ("intent-working-orb").
class WorkingOrbRow final : public QWidget {
  Q_OBJECT
 public:
  explicit WorkingOrbRow(QWidget* parent = nullptr);
  void setConversation(const Conversation& conversation);
  QString text() const;

 private:
  class MascotOrb* orb_ = nullptr;
  QVBoxLayout* orbSlot_;
  StyledText* text_;
  std::optional<bool> waiting_;
};

// The tab strip above a group thread's composer: one pill per tab ("intent-tab-conversation",
// "intent-tab-handled"), the handled one with a badge of the pending cards.
class GroupTabBar final : public QWidget {
  Q_OBJECT
 public:
  GroupTabBar(std::function<void(GroupTab)> onChange, QWidget* parent = nullptr);
  void setTab(GroupTab tab);
  void setPendingCount(int count);
  GroupTab tab() const { return tab_; }
  int pendingCount() const { return pending_; }
  // The badge text on a tab; empty without one.
  QString badgeOf(GroupTab tab) const;
  QAbstractButton* pill(GroupTab tab) const;

 private:
  std::function<void(GroupTab)> onChange_;
  GroupTab tab_ = GroupTab::conversation;
  int pending_ = 0;
  QList<QAbstractButton*> pills_;
};

// The handled tab ("being-handled-list"): the live task card, the cards that need the user and
// what Brivo did, newest first; a line when there is none of them.
class BeingHandledView final : public QWidget {
  Q_OBJECT
 public:
  using CardBuilder = std::function<QWidget*(const Message&)>;
  explicit BeingHandledView(CardBuilder cards = {}, QWidget* parent = nullptr);

  void render(const std::optional<Conversation>& conversation, const QList<Message>& messages,
              QWidget* liveCard = nullptr);
  // The texts shown, for tests: section labels, rows and the empty line.
  QStringList texts() const;

 private:
  CardBuilder cards_;
  QWidget* content_;
  QVBoxLayout* column_;
};
