/*
 * Opens a system library on construction and looks up its functions one by one, leaving both kinds
 * of failure for a single check at the end to report.
 */
#include "core/utils/late_library.h"

#include "core/utils/log.h"

LateLibrary::LateLibrary(const QString& name, int version, QString tag)
    : library_(name, version), tag_(std::move(tag)) {
  opened_ = library_.load();
}

QFunctionPointer LateLibrary::address(const char* symbol) {
  if (!opened_) return nullptr;
  const QFunctionPointer function = library_.resolve(symbol);
  // Only the first missing symbol is kept, so the log names just one.
  if (!function && missing_.isEmpty()) missing_ = QString::fromLatin1(symbol);
  return function;
}

bool LateLibrary::usable() const {
  if (!opened_) {
    logLine(tag_ + QStringLiteral(" could not be opened: ") + library_.errorString());
    return false;
  }
  if (!missing_.isEmpty()) {
    logLine(tag_ + QStringLiteral(" has no ") + missing_ + QStringLiteral(", which Brivo uses"));
    return false;
  }
  return true;
}
