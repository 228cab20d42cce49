#pragma once

#include <QString>
#include <QStringList>

// Diagnostic lines go to the debug log and begin with their area, such as "[events] ".
// Never pass a token, a header or a signed URL.
void logLine(const QString& line);

// Collects every line logged while it lives (tests read them back).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const;
  bool contains(const QString& text) const;

 private:
  friend void logLine(const QString& line);
  QStringList lines_;
};
