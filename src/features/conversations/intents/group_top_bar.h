#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "features/conversations/composer/home_header.h"
#include "records/conversation.h"

class PageHeader;
class QAbstractButton;
class QVBoxLayout;
class StyledText;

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
// End while it runs and More ("intent-menu", off until the host shows it).
class GroupTopBar final : public QWidget {
  Q_OBJECT
 public:
  explicit GroupTopBar(QWidget* parent = nullptr);
  void setConversation(const std::optional<Conversation>& conversation);
  // End awaits the action and shows it running; none hides the button.
  void setEndAction(EndButton::EndAction onEnd);
  void setMenuShown(bool shown);

  StyledText* titleText() const;
  PageHeader* pageHeader() const { return header_; }
  IntentEmojiAvatar* avatar() const { return avatar_; }
  EndButton* endButton() const { return end_; }
  QAbstractButton* menuButton() const { return menu_; }

 signals:
  void backTapped();
  void menuTapped();

 protected:
  bool event(QEvent* event) override;

 private:
  void syncTop();

  PageHeader* header_;
  IntentEmojiAvatar* avatar_;
  EndButton* end_;
  QAbstractButton* menu_;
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
