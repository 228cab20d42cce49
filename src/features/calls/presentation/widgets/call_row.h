#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include "core/utils/clock.h"
#include "features/calls/domain/phone_call.h"

// The calls a list shows, in order. Each row's key is CallRowKey of its call.
class CallsListModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { keyRole = Qt::UserRole + 1, callIdRole };

  using QAbstractListModel::QAbstractListModel;

  // Replaces the rows; rows whose call is unchanged keep their place in the view.
  void setCalls(QList<PhoneCall> calls);
  const QList<PhoneCall>& calls() const { return calls_; }
  int indexOfId(const QString& id) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<PhoneCall> calls_;
};

// A row's key: "call-" and the call's id.
QString callRowKey(const QString& callId);

// Draws one call as a row of the All Calls card: its badge; the title with when it was at the
// end; its line; its tags. The first and last rows round the card's corners; rows are divided by
// a hairline.
class CallRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kBadge = 40;
  static constexpr qreal kRadius = 28;

  CallRowDelegate(std::shared_ptr<Clock> clock, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::shared_ptr<Clock> clock_;
};
