#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "features/for_you/domain/for_you_card.h"
#include "features/for_you/domain/for_you_tracker.h"

class LinkContext;

// Opens the track sheet of a digest row's track: its title, its tracker, and its actions (or its
// stop) run one at a time through the action runner; the sheet closes when a run succeeds.
// Completes when the sheet closes.
QCoro::Task<> showForYouTrackSheet(std::shared_ptr<LinkContext> context, ForYouCard card,
                                   ForYouRowTrack track);
