// Links: feature_for_you
//
// The For You deck's reader on arbitrary bytes, as the deck state and the cache read a reply:
// decoding, then every card, part, tracker and pill parser. Nothing may throw or crash, and what
// comes out keeps the rules the views rely on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/utils/json.h"
#include "features/for_you/domain/for_you_deck.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

void checkCard(const ForYouCard& card, bool expanded) {
  check(!card.id.isEmpty() && !card.title.isEmpty());
  check(card.homeRows >= ForYouCard::kMinHomeRows && card.homeRows <= ForYouCard::kMaxHomeRows);
  check(!(card.tier && card.tierText));
  for (const ForYouSource& source : card.sources) check(isWebLink(source.url));
  for (const ForYouRow& row : card.rows) {
    check(!row.title.isEmpty());
    if (row.track) check(row.track->actions.size() <= ForYouRowTrack::kMaxActions);
  }
  if (card.tracker) {
    check(!card.tracker->steps.isEmpty() || card.tracker->progress);
    check(!card.tracker->layout.sections.isEmpty());
    for (const ForYouStep& step : card.tracker->steps)
      check(step.refs.size() <= ForYouStep::kMaxRefs);
    if (const auto& progress = card.tracker->progress)
      check(progress->total >= 1 && progress->done >= 0 && progress->done <= progress->total);
  }
  if (card.layout.rowLines) check(*card.layout.rowLines >= 1 && *card.layout.rowLines <= 3);
  // The expanded card stops after one level.
  if (expanded) check(!card.full);
  if (card.full) checkCard(*card.full, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto json =
      parseJsonOrNull(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!json) return 0;
  const ForYouDeck deck = ForYouDeck::fromJson(*json);
  bool inboxEnded = false;
  bool inboxSeen = false;
  for (const ForYouCard& card : deck.cards) {
    checkCard(card, false);
    // The inbox cards stand together.
    const bool inbox = card.category == ForYouCategory::inbox;
    if (inbox) check(!inboxEnded);
    if (!inbox && inboxSeen) inboxEnded = true;
    inboxSeen = inboxSeen || inbox;
  }
  if (deck.pills)
    for (const HomePill& pill : *deck.pills) {
      check(!pill.id.isEmpty() && !pill.label.isEmpty());
      if (pill.image) check(HomePillImage::isServedPath(pill.image->url));
    }
  check(ForYouDeck(deck) == deck);
  return 0;
}
