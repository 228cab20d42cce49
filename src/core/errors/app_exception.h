#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

// Base of every error the application raises itself: its message is a finished sentence that a
// screen may show. It never holds a token, a header or a signed URL.
class AppException : public std::exception {
 public:
  explicit AppException(QString message)
      : message_(std::move(message)), utf8_(message_.toStdString()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

// An error answer of the service.
class ApiException : public AppException {
 public:
  ApiException(int status, std::optional<QString> code, QString message)
      : AppException(std::move(message)), status_(status), code_(std::move(code)) {}
  int status() const { return status_; }
  const std::optional<QString>& code() const { return code_; }

 private:
  int status_;
  std::optional<QString> code_;
};

// A transport failure: a time-out or no connection. The cause is a diagnostic text.
class NetworkException : public AppException {
 public:
  NetworkException(QString message, QString cause)
      : AppException(std::move(message)), cause_(std::move(cause)) {}
  const QString& cause() const { return cause_; }

 private:
  QString cause_;
};

// A download that was not made: a refused address or a body over its cap.
class DownloadRefused : public AppException {
 public:
  using AppException::AppException;
};

// A sign-in that did not complete.
class SignInException : public AppException {
 public:
  using AppException::AppException;
};

inline constexpr auto kFallbackErrorText = "Something went wrong. Try again.";
inline constexpr auto kTimeoutText = "That took too long. Check your connection and try again.";
inline constexpr auto kUnreachableText =
    "Couldn't reach Brivo. Check your connection and try again.";
inline constexpr auto kUnreadableReplyText = "The server sent an unreadable reply.";
inline constexpr auto kTooLargeReplyText = "The server sent a reply too large to show.";

// The sentence a screen shows for any error: the message of one of our own errors, humanised, and
// a general sentence for anything else (whose text is never shown).
QString describeError(const std::exception_ptr& error);
QString describeError(const std::exception& error);

// The message for a failed HTTP status that carried none of its own.
QString statusMessage(int status);
