#pragma once

#include <QMargins>
#include <QMarginsF>
#include <QWidget>
#include <memory>
#include <optional>

#include "card_kit/card_host.h"

class QPainter;
class QVBoxLayout;

// The room between a card's box and what the box holds.
inline constexpr QMargins kCardPadding{16, 14, 16, 16};

// The view of one kind of card, in a thread's column: the card's box, as wide as the column,
// painted behind what the kind puts in it. A kind's view draws the card afresh
// from its inputs whenever they change; what the user set in it (a ticked box, a selection) is
// the view's own and ends with it. Kinds are registered with CardKinds.
class CardView : public QWidget {
  Q_OBJECT
 public:
  CardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent = nullptr);
  ~CardView() override;

  // Draws the card again when its message or the answer in flight changed.
  void setInputs(const CardInputs& inputs);
  const CardInputs& inputs() const { return inputs_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  // The box's shadows reach beyond the view, where its own painting would be cut off: whatever
  // holds the view paints them below it, with the view's top left at `at`.
  void paintShadow(QPainter& painter, const QPointF& at) const;
  // How far any card's shadows reach beyond its view, in either theme.
  static QMarginsF shadowReach();

 protected:
  // Fills the column for the card. Called with the column empty; each kind's constructor draws
  // the first time with `redraw`.
  virtual void render(const MessageCard& card) = 0;
  void redraw();
  // Empties the column; the box goes with it.
  void clear();

  CardHost& host() const { return *host_; }
  const MessageCard& card() const { return *inputs_.message.card; }
  bool busy() const { return inputs_.busy; }
  QVBoxLayout* column() const { return column_; }
  // Adds the card's box to the column and paints it: raised (the large shadow) while the card
  // waits, with an accent border while it asks the user.
  void addBox(QWidget* box, bool raised, bool accent = false);
  QWidget* box() const { return box_; }
  // Answers the card through the host, unless an answer is already on its way.
  void answer(CardChoice choice, std::optional<QString> text = std::nullopt);

  void paintEvent(QPaintEvent*) override;

 private:
  CardInputs inputs_;
  std::shared_ptr<CardHost> host_;
  QVBoxLayout* column_;
  QWidget* box_ = nullptr;
  bool raised_ = false;
  bool accent_ = false;
};
