#include "core/utils/log.h"

#include <QDebug>
#include <vector>

namespace {
std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> list;
  return list;
}
}  // namespace

void logLine(const QString& line) {
  qDebug().noquote() << line;
  for (auto* capture : captures()) capture->lines_.append(line);
}

LogCapture::LogCapture() { captures().push_back(this); }

LogCapture::~LogCapture() { std::erase(captures(), this); }

bool LogCapture::contains(const QString& text) const {
  for (const auto& line : lines_)
    if (line.contains(text)) return true;
  return false;
}
