#include "features/conversations/thread/thread_list_model.h"

#include <algorithm>

#include "core/utils/freed_memory.h"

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
  replaceRows(0, int(rows_.size()), std::move(next));
}

void ThreadListModel::replaceRows(int first, int count, QList<ThreadRow> next) {
  // Threads change at their ends: a page above, a message or the status row below. The keys
  // both ranges share at the start and at the end stay; what lies between is replaced.
  const qsizetype oldCount = count;
  const qsizetype newCount = next.size();
  const auto old = [&](qsizetype i) -> const ThreadRow& { return rows_[first + i]; };
  qsizetype head = 0;
  while (head < oldCount && head < newCount && old(head).key == next[head].key) ++head;
  qsizetype tail = 0;
  while (tail < oldCount - head && tail < newCount - head &&
         old(oldCount - 1 - tail).key == next[newCount - 1 - tail].key)
    ++tail;

  QList<int> changed;
  for (qsizetype i = 0; i < head; ++i)
    if (!(old(i) == next[i])) changed.push_back(int(first + i));
  for (qsizetype t = 0; t < tail; ++t)
    if (!(old(oldCount - 1 - t) == next[newCount - 1 - t]))
      changed.push_back(int(first + newCount - 1 - t));

  const qsizetype at = first + head;
  const qsizetype oldMiddle = oldCount - head - tail;
  const qsizetype newMiddle = newCount - head - tail;
  if (oldMiddle > 0) {
    for (qsizetype i = at; i < at + oldMiddle; ++i)
      if (keys_.value(rows_[i].key, -1) == i) keys_.remove(rows_[i].key);
    beginRemoveRows({}, int(at), int(at + oldMiddle - 1));
    rows_.remove(at, oldMiddle);
    endRemoveRows();
    // A list cut to a fraction of what it held (a long thread that let go of its older pages)
    // gives back the room.
    if (mostlyUnused(rows_)) {
      rows_.squeeze();
      keys_.squeeze();
    }
  }
  if (newMiddle > 0) {
    beginInsertRows({}, int(at), int(at + newMiddle - 1));
    rows_.insert(at, newMiddle, ThreadRow{});
    for (qsizetype i = 0; i < newMiddle; ++i) rows_[at + i] = std::move(next[head + i]);
    endInsertRows();
  }
  // The rows kept take their new values; only those that differ are announced.
  for (qsizetype i = 0; i < head; ++i) rows_[first + i] = std::move(next[i]);
  for (qsizetype t = 0; t < tail; ++t)
    rows_[first + newCount - 1 - t] = std::move(next[newCount - 1 - t]);
  if (oldMiddle > 0 || newMiddle > 0) {
    // Only the rows from the change on moved.
    for (qsizetype i = at; i < rows_.size(); ++i) keys_.insert(rows_[i].key, int(i));
    if (keys_.size() != rows_.size()) reindex();
  }
  if (oldMiddle > 0 || newMiddle > 0 || !changed.isEmpty()) ++changes_;
  std::sort(changed.begin(), changed.end());
  for (int row : changed) emit dataChanged(index(row), index(row));
}

bool ThreadListModel::updateRow(const ThreadRow& row) {
  const int i = indexOfKey(row.key);
  if (i < 0) return false;
  if (rows_[i] == row) return true;
  rows_[i] = row;
  ++changes_;
  emit dataChanged(index(i), index(i));
  return true;
}
