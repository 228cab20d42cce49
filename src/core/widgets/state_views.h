#pragma once

#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "core/design/brand.h"

class StyledText;
class OutlinePill;

// The standard loading state: a small loader in the middle.
class LoadingView : public QWidget {
  Q_OBJECT
 public:
  explicit LoadingView(QWidget* parent = nullptr);
};

// The standard failure state: the stuck mascot, what went wrong and, with a retry action, a
// "Try again" button.
class ErrorView : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorView(std::exception_ptr error, std::function<void()> retry = {},
                     QWidget* parent = nullptr);

  StyledText* messageText() const { return message_; }
  OutlinePill* retryButton() const { return retry_; }

 private:
  StyledText* message_;
  OutlinePill* retry_ = nullptr;
};

// The standard empty state: the mascot in a pose, a title and an optional message.
class EmptyView : public QWidget {
  Q_OBJECT
 public:
  EmptyView(const QString& title, std::optional<QString> message, BrivoPose pose,
            QWidget* parent = nullptr);

  StyledText* titleText() const { return title_; }
  StyledText* messageText() const { return message_; }
  BrivoMascot* mascot() const { return mascot_; }

 private:
  BrivoMascot* mascot_;
  StyledText* title_;
  StyledText* message_ = nullptr;
};
