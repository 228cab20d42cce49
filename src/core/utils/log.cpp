/*
 * Sends each line to the debug log and to every LogCapture then alive; captures enter and leave a
 * shared list as they are made and destroyed, and one mutex guards that list and their lines.
 */
#include "core/utils/log.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace {
// Lines may come from the fake service's thread in tests.
QMutex& capturesMutex() {
  static QMutex mutex;
  return mutex;
}
std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> list;
  return list;
}
}  // namespace

void logLine(const QString& line) {
  qDebug().noquote() << line;
  QMutexLocker lock(&capturesMutex());
  for (auto* capture : captures()) capture->lines_.append(line);
}

LogCapture::LogCapture() {
  QMutexLocker lock(&capturesMutex());
  captures().push_back(this);
}

LogCapture::~LogCapture() {
  QMutexLocker lock(&capturesMutex());
  std::erase(captures(), this);
}

QStringList LogCapture::lines() const {
  QMutexLocker lock(&capturesMutex());
  return lines_;
}

bool LogCapture::contains(const QString& text) const {
  // lines() has released the mutex by now; holding it around that call would deadlock.
  const auto all = lines();
  for (const auto& line : all)
    if (line.contains(text)) return true;
  return false;
}
