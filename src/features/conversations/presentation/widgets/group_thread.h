#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/design/design_utils.h"
#include "core/utils/clock.h"
#include "features/conversations/composer/home_header.h"
#include "features/conversations/thread/thread_row_widgets.h"
#include "records/conversation.h"
#include "records/message.h"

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
  // The selected pill's fill moves over this long, on the clock.
  static constexpr Clock::Duration kTabChange{160};

  GroupTabBar(std::function<void(GroupTab)> onChange, QWidget* parent = nullptr);
  void setTab(GroupTab tab);
  void setPendingCount(int count);
  GroupTab tab() const { return tab_; }
  int pendingCount() const { return pending_; }
  // The badge text on a tab; empty without one.
  QString badgeOf(GroupTab tab) const;
  QAbstractButton* pill(GroupTab tab) const;
  // How far a pill is filled: 1 when selected, 0 when not, in between while the change runs.
  double fillOf(GroupTab tab) const;

 private:
  std::function<void(GroupTab)> onChange_;
  GroupTab tab_ = GroupTab::conversation;
  int pending_ = 0;
  QList<QAbstractButton*> pills_;
};

// What Brivo did, newest first, as one painted card with a divided row per step: the narrated
// step (at most three lines) and its time at the right. However long the intent, it is one
// widget that lays out its rows once per width and paints only those in view.
class ActivityLog final : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    QString text;
    QString at;
    bool operator==(const Row&) const = default;
  };

  explicit ActivityLog(QWidget* parent = nullptr);
  void setRows(QList<Row> rows);
  const QList<Row>& rows() const { return rows_; }
  // The lines a row shows at the log's width, after the cut at three lines.
  QStringList linesOf(int row) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Laid {
    QStringList lines;
    qreal height = 0;
  };
  const std::vector<Laid>& laidOut(int width) const;

  QList<Row> rows_;
  mutable int laidWidth_ = -1;
  mutable std::vector<Laid> laid_;
};

// The handled tab ("being-handled-list"): the live task card, the cards that need the user and
// what Brivo did, newest first; a line when there is none of them. The cards are drawn by the
// thread's card views; each pending card keeps its view (and what was typed into it) from one
// render to the next, and its view goes once the card no longer waits.
class BeingHandledView final : public QWidget {
  Q_OBJECT
 public:
  explicit BeingHandledView(std::shared_ptr<ThreadRowWidgets> cards = {},
                            QWidget* parent = nullptr);
  ~BeingHandledView() override;

  // The thread as it is: its conversation, messages and the cards whose answer is on its way.
  void render(const std::optional<Conversation>& conversation, const QList<Message>& messages,
              const QSet<QString>& resolving = {});
  // The live task card at the top, or none; the card becomes a child of the view.
  void setLiveCard(QWidget* liveCard);
  QWidget* liveCard() const { return liveCard_; }
  // The texts shown, for tests: section labels, rows and the empty line.
  QStringList texts() const;
  // The view of a pending card, by its message id; null when the card is not shown.
  QWidget* cardView(const QString& messageId) const;

 private:
  void rebuild();

  std::shared_ptr<ThreadRowWidgets> cards_;
  QWidget* content_;
  QVBoxLayout* column_;
  QPointer<QWidget> liveCard_;
  std::optional<Conversation> conversation_;
  QList<Message> messages_;
  QSet<QString> resolving_;
  std::map<QString, QPointer<QWidget>> cardViews_;
  ActivityLog* log_ = nullptr;
};
