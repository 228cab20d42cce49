#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

// A failure that a peer names with a code ("TOKEN_EXPIRED", "PORT_BUSY", …) and sometimes
// explains. Not for users: callers turn it into a sentence.
class CodedError : public std::exception {
 public:
  CodedError(QString code, std::optional<QString> message)
      : code_(std::move(code)), message_(std::move(message)), what_(code_.toStdString()) {}
  const QString& code() const { return code_; }
  const std::optional<QString>& message() const { return message_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  QString code_;
  std::optional<QString> message_;
  std::string what_;
};
