#include "features/conversations/thread/thread_list_model.h"

#include <algorithm>

namespace {

// What a voice message still being transcribed is announced as.
constexpr auto kVoiceNoteLabel = "Voice note";

}  // namespace

ThreadListModel::ThreadListModel(QObject* parent) : QAbstractListModel(parent) {}

int ThreadListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ThreadListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ThreadRow& row = rows_.at(index.row());
  switch (role) {
    case KeyRole:
      return row.key;
    case Qt::DisplayRole:
      return row.message.text;
    case Qt::AccessibleTextRole:
      // A voice message being turned into text shows a mic and moving dots, and says so.
      if (row.kind == ThreadRow::Kind::message && row.message.role == MessageRole::user &&
          row.message.delivery == Delivery::transcribing)
        return QString::fromLatin1(kVoiceNoteLabel);
      return row.message.text;
    default:
      return {};
  }
}

void ThreadListModel::reindex() {
  keys_.clear();
  keys_.reserve(rows_.size());
  for (int i = 0; i < rows_.size(); ++i) keys_.insert(rows_.at(i).key, i);
}

void ThreadListModel::setRows(QList<ThreadRow> next) {
  // Threads change at their ends: a page above, a message or the status row below. The keys
  // both lists share at the start and at the end stay; what lies between is replaced.
  const qsizetype oldCount = rows_.size();
  const qsizetype newCount = next.size();
  qsizetype head = 0;
  while (head < oldCount && head < newCount && rows_[head].key == next[head].key) ++head;
  qsizetype tail = 0;
  while (tail < oldCount - head && tail < newCount - head &&
         rows_[oldCount - 1 - tail].key == next[newCount - 1 - tail].key)
    ++tail;

  QList<int> changed;
  for (qsizetype i = 0; i < head; ++i)
    if (!(rows_[i] == next[i])) changed.push_back(int(i));
  for (qsizetype t = 0; t < tail; ++t)
    if (!(rows_[oldCount - 1 - t] == next[newCount - 1 - t]))
      changed.push_back(int(newCount - 1 - t));

  const qsizetype oldMiddle = oldCount - head - tail;
  const qsizetype newMiddle = newCount - head - tail;
  if (oldMiddle > 0) {
    beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
    rows_.remove(head, oldMiddle);
    endRemoveRows();
  }
  if (newMiddle > 0) {
    beginInsertRows({}, int(head), int(head + newMiddle - 1));
    rows_.insert(head, newMiddle, ThreadRow{});
    for (qsizetype i = 0; i < newMiddle; ++i) rows_[head + i] = next[head + i];
    endInsertRows();
  }
  // The rows kept take their new values; only those that differ are announced.
  for (qsizetype i = 0; i < head; ++i) rows_[i] = next[i];
  for (qsizetype t = 0; t < tail; ++t) rows_[newCount - 1 - t] = next[newCount - 1 - t];
  if (oldMiddle > 0 || newMiddle > 0) reindex();
  std::sort(changed.begin(), changed.end());
  for (int row : changed) emit dataChanged(index(row), index(row));
}

bool ThreadListModel::updateRow(const ThreadRow& row) {
  const int i = indexOfKey(row.key);
  if (i < 0) return false;
  if (rows_[i] == row) return true;
  rows_[i] = row;
  emit dataChanged(index(i), index(i));
  return true;
}
