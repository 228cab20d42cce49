#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "features/inputs/domain/review_choice.h"

class ApprovalRow;
class BrivoField;
class ChipPill;
class TickBox;

// What a fact tile asks of the flow.
struct FactActions {
  std::function<void(bool)> select;
  std::function<void(const QString&)> edit;
  std::function<void(bool)> confirm;
  std::function<void(bool)> approveSensitive;
  std::function<void(ConflictChoice)> resolve;
};

// One fact of the review: a tick and the fact's editable text, where it came from, and what the
// user must settle before it is saved (a conflict, a sensitive detail, an unconfirmed guess). Its
// border is ink when the fact will be saved, a hairline otherwise.
class ReviewFactTile : public QWidget {
  Q_OBJECT
 public:
  ReviewFactTile(const ReviewItem& item, const ReviewChoice& choice, const QString& assistantName,
                 FactActions actions, QWidget* parent = nullptr);

  // Shows the choice; the text field keeps what the user typed.
  void setChoice(const ReviewChoice& choice);
  bool keeps() const { return keeps_; }
  // "Confirmed by ChatGPT · 2023" and the like.
  static QString sourceLine(const ReviewItem& item, const QString& assistantName);

  BrivoField* field() const { return field_; }
  TickBox* tick() const { return tick_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ReviewItem item_;
  bool keeps_ = false;
  TickBox* tick_;
  BrivoField* field_;
  QList<ChipPill*> conflictChips_;
  ApprovalRow* sensitive_ = nullptr;
  ApprovalRow* confirm_ = nullptr;
};
