#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "card_kit/card_host.h"
#include "core/di/provider.h"

class CardView;
class ProviderContainer;

// Makes a card's view. The container is the screen's, for the services a view draws on (the
// clock, dictation); the view itself reaches its thread only through the host.
using CardViewMaker = std::function<CardView*(
    const CardInputs& inputs, std::shared_ptr<CardHost> host, ProviderContainer& container)>;
// Whether a view draws a card.
using CardViewTest = std::function<bool(const MessageCard& card)>;

// Which view draws a card. Every feature that draws cards registers its views at start-up: a card
// is drawn by the first view for any kind that takes it, else by the first of its own kind's
// views that takes it (in the order they were added), else by the generic view.
class CardKinds {
 public:
  // A view for cards of `kind`; without `takes`, for every one of them.
  void add(CardKind kind, QString name, CardViewMaker make, CardViewTest takes = {});
  // A view for cards of any kind that it takes, asked before the kinds' own.
  void addForAnyKind(QString name, CardViewTest takes, CardViewMaker make);
  // The view of a card that no other view takes.
  void setGeneric(QString name, CardViewMaker make);

  // The name of the view that draws the card; empty when none is registered.
  QString viewFor(const MessageCard& card) const;
  // The card's view, or null when none is registered.
  CardView* make(const CardInputs& inputs, std::shared_ptr<CardHost> host,
                 ProviderContainer& container) const;

 private:
  struct View {
    std::optional<CardKind> kind;  // none: any kind
    QString name;
    CardViewTest takes;
    CardViewMaker make;
  };
  const View* find(const MessageCard& card) const;

  std::vector<View> anyKind_;
  std::vector<View> byKind_;
  std::optional<View> generic_;
};

// The card views of every feature; registered at start-up, before the first thread is shown.
extern const Provider<CardKinds> cardKindsProvider;
