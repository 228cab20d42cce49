/*
 * Turns a caught error into text for logs and reports: its readable type name, its message, or
 * both joined as "type: message". The overloads taking an exception_ptr go through readError,
 * which rethrows the pointer to reach the std::exception inside, and then hand over to the
 * plain-reference overloads or what().
 */
#include "core/errors/error_text.h"

#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>

#include <cstdlib>
#endif

namespace {

QString demangle(const char* name) {
#if defined(__GNUC__) || defined(__clang__)
  int status = 0;
  // The demangler allocates this buffer with malloc, so it is copied into a QString and released
  // with free, not delete. A failed demangling falls through to the raw name.
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status == 0 && readable) {
    QString result = QString::fromUtf8(readable);
    std::free(readable);
    return result;
  }
#endif
  return QString::fromUtf8(name);
}

const auto kUnknownType = QStringLiteral("unknown");
const auto kUnknownError = QStringLiteral("unknown error");

}  // namespace

QString errorTypeName(const std::exception& error) {
  // A type private to one file reads as well without its namespace.
  return demangle(typeid(error).name()).remove(QStringLiteral("(anonymous namespace)::"));
}

QString errorTypeName(const std::exception_ptr& error) {
  return readError(
      error, [](const std::exception& e) { return errorTypeName(e); }, kUnknownType);
}

QString errorMessage(const std::exception_ptr& error) {
  return readError(
      error, [](const std::exception& e) { return QString::fromUtf8(e.what()); }, kUnknownError);
}

QString errorText(const std::exception& error) {
  return errorTypeName(error) + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error) {
  return readError(
      error, [](const std::exception& e) { return errorText(e); }, kUnknownError);
}
