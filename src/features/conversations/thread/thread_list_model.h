#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include "features/conversations/thread/thread_rows.h"

// The rows of a thread list, keyed by message id. A new set of rows becomes the fewest changes
// that lead to it: rows added or removed where the keys differ, and dataChanged for rows whose
// value changed, so that the view drops exactly those rows' layouts.
class ThreadListModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { KeyRole = Qt::UserRole + 1 };

  explicit ThreadListModel(QObject* parent = nullptr);

  void setRows(QList<ThreadRow> rows);
  // Replaces the `count` rows from `first` on with these, in the same fewest changes; rows
  // outside the range are not looked at.
  void replaceRows(int first, int count, QList<ThreadRow> rows);
  // Replaces the row with the same key, announcing it when its value changed; false when no row
  // has that key. A streamed piece of text takes this path: nothing else is compared.
  bool updateRow(const ThreadRow& row);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const ThreadRow& rowAt(int row) const { return rows_.at(row); }
  // The row with this key, or -1.
  int indexOfKey(const QString& key) const { return keys_.value(key, -1); }
  const QList<ThreadRow>& rows() const { return rows_; }
  // Counts the changes announced so far.
  qint64 changes() const { return changes_; }
  // Whether no two rows share a key.
  bool uniqueKeys() const { return keys_.size() == rows_.size(); }

 private:
  void reindex();

  QList<ThreadRow> rows_;
  QHash<QString, int> keys_;
  qint64 changes_ = 0;
};
