#pragma once

#include <QWidget>

class StyledText;

// The signature line under mail the assistant writes for the user, optionally after a small
// mascot badge.
class MailSignature : public QWidget {
  Q_OBJECT
 public:
  MailSignature(const QString& signature, bool mascotBadge, QWidget* parent = nullptr);

  bool hasBadge() const { return badge_ != nullptr; }
  StyledText* signatureText() const { return text_; }

 private:
  QWidget* badge_ = nullptr;
  StyledText* text_;
};
