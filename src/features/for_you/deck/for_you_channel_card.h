#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"

class ForYouFitOrShort;
class ForYouHideWhenShort;
class QScrollArea;

// The body of a card that opens a channel to the assistant: a header (icon, chip, badge, close),
// the title, then a call's summary or the sections the layout orders (an example panel or app
// tiles, point lines, the body text and the action row). In the pager it fills its page and
// scrolls; at home it fits the slide, and when the slide is too short the foldable sections give
// way all at once.
class ForYouChannelCard final : public QWidget {
  Q_OBJECT
 public:
  ForYouChannelCard(ProviderContainer& container, ForYouCard card, bool busy, bool home,
                    QWidget* parent = nullptr);

  const ForYouCard& card() const { return card_; }
  bool busy() const { return busy_; }
  // While an action of the view runs nothing on the card takes a tap; in place.
  void setBusy(bool busy);
  // The pager's scrolling content; null at home.
  QScrollArea* scrollArea() const { return scroll_; }
  // The sections that give way on a short slide (home only).
  QList<ForYouHideWhenShort*> foldable() const { return foldable_; }

 signals:
  void actionTapped(const ForYouAction& action);
  void dismissTapped();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* buildContent();
  QWidget* header();
  void addCallSummary(class QVBoxLayout* column);
  void addSections(class QVBoxLayout* column);

  ProviderContainer& container_;
  ForYouCard card_;
  bool busy_;
  bool home_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  ForYouFitOrShort* fit_ = nullptr;
  QList<ForYouHideWhenShort*> foldable_;
  QList<std::function<void()>> busyParts_;
};
