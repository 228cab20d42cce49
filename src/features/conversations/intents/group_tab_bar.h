#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "core/utils/clock.h"

class QAbstractButton;

// The two tabs of a group thread, in this order.
enum class GroupTab { conversation, handled };
QString groupTabLabel(GroupTab tab);
// "conversation" or "handled".
QString groupTabName(GroupTab tab);

// The tab strip above a group thread's composer: one pill per tab ("intent-tab-conversation",
// "intent-tab-handled"), the handled one with a badge of the pending cards.
class GroupTabBar final : public QWidget {
  Q_OBJECT
 public:
  // The selected pill's fill moves over this long, on the clock.
  static constexpr Clock::Duration kTabChange{160};

  explicit GroupTabBar(QWidget* parent = nullptr);
  void setTab(GroupTab tab);
  void setPendingCount(int count);
  GroupTab tab() const { return tab_; }
  int pendingCount() const { return pending_; }
  // The badge text on a tab; empty without one.
  QString badgeOf(GroupTab tab) const;
  QAbstractButton* pill(GroupTab tab) const;
  // How far a pill is filled: 1 when selected, 0 when not, in between while the change runs.
  double fillOf(GroupTab tab) const;

 signals:
  // The user picked a tab; the bar already shows it selected.
  void tabChosen(GroupTab tab);

 private:
  GroupTab tab_ = GroupTab::conversation;
  int pending_ = 0;
  QList<QAbstractButton*> pills_;
};
