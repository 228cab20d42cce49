#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "card_kit/card_host.h"
#include "features/conversations/thread/thread_row_widgets.h"

class CardKinds;
class CardView;
class ProviderContainer;
class QVBoxLayout;

// The place of one card in a thread: the view that the card's kind takes (see CardKinds), made
// afresh when a new state of the card is taken by another view.
class CardSlot final : public QWidget {
  Q_OBJECT
 public:
  CardSlot(CardInputs inputs, std::shared_ptr<CardHost> host, ProviderContainer& container,
           QWidget* parent = nullptr);
  ~CardSlot() override;

  void setInputs(const CardInputs& inputs);
  const CardInputs& inputs() const { return inputs_; }
  // The card's view; null while no view takes it.
  CardView* view() const { return view_; }
  // The name its view was registered under.
  const QString& viewName() const { return viewName_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;

 private:
  class Shadow;
  void makeView();

  CardInputs inputs_;
  std::shared_ptr<CardHost> host_;
  ProviderContainer& container_;
  std::shared_ptr<CardKinds> kinds_;
  QVBoxLayout* column_;
  CardView* view_ = nullptr;
  QString viewName_;
  QPointer<Shadow> shadow_;
};

// The thread list's card rows: a CardSlot over each card row in view.
class CardRowWidgets final : public ThreadRowWidgets {
 public:
  CardRowWidgets(std::shared_ptr<CardHost> host, ProviderContainer& container)
      : host_(std::move(host)), container_(container) {}
  QWidget* make(const ThreadRow& row, QWidget* parent) override;
  void update(QWidget* widget, const ThreadRow& row) override;

 private:
  std::shared_ptr<CardHost> host_;
  ProviderContainer& container_;
};
