/*
 * Keeps the registered card views in two lists and a fallback, and picks one by a single lookup.
 * The name query and the making of a view both go through it, so they agree on a card.
 * Registration only appends.
 */
#include "card_kit/card_kinds.h"

#include "card_kit/card_view.h"

void CardKinds::add(CardKind kind, QString name, CardViewMaker make, CardViewTest takes) {
  byKind_.push_back({kind, std::move(name), std::move(takes), std::move(make)});
}

void CardKinds::addForAnyKind(QString name, CardViewTest takes, CardViewMaker make) {
  anyKind_.push_back({std::nullopt, std::move(name), std::move(takes), std::move(make)});
}

void CardKinds::setGeneric(QString name, CardViewMaker make) {
  generic_ = View{std::nullopt, std::move(name), {}, std::move(make)};
}

// The pointer leads into this object's own storage; a later registration may move it.
const CardKinds::View* CardKinds::find(const MessageCard& card) const {
  // `takes` is called unchecked here, so a view for any kind must bring a test.
  for (const View& view : anyKind_)
    if (view.takes(card)) return &view;
  // A view without a test hides the later ones of its kind.
  for (const View& view : byKind_)
    if (view.kind == card.kind && (!view.takes || view.takes(card))) return &view;
  return generic_ ? &*generic_ : nullptr;
}

QString CardKinds::viewFor(const MessageCard& card) const {
  const View* view = find(card);
  return view ? view->name : QString();
}

CardView* CardKinds::make(const CardInputs& inputs, std::shared_ptr<CardHost> host,
                          ProviderContainer& container) const {
  if (!inputs.message.card) return nullptr;
  const View* view = find(*inputs.message.card);
  return view ? view->make(inputs, std::move(host), container) : nullptr;
}

const Provider<CardKinds> cardKindsProvider([](Ref&) { return std::make_shared<CardKinds>(); });
