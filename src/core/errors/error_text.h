#pragma once

#include <QString>
#include <exception>

// Calls `read` with the error as a std::exception and answers what it answers; a null error, or a
// thrown value of any other type, answers `otherwise`.
template <class R, class Read>
R readError(const std::exception_ptr& error, Read&& read, R otherwise) {
  if (!error) return otherwise;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return read(e);
  } catch (...) {
    // Anything may be thrown; a value that is no std::exception has nothing more to read.
  }
  return otherwise;
}

// The error's dynamic type, readable ("std::runtime_error", "ApiException"); "unknown" for a
// thrown value that is no std::exception.
QString errorTypeName(const std::exception_ptr& error);
QString errorTypeName(const std::exception& error);

// The error's own text (what()); "unknown error" for a thrown value that is no std::exception.
QString errorMessage(const std::exception_ptr& error);

// An error as a log line reads it: its type, a colon and its text ("std::runtime_error: offline").
// Our own errors never carry a token, a header or a signed URL, so neither does this text; it is
// for logs only: a screen shows describeError.
QString errorText(const std::exception_ptr& error);
QString errorText(const std::exception& error);
