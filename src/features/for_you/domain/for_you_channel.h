#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/for_you/domain/for_you_card.h"

// The cards that open a channel to the assistant (connect prompts, the caller's introduction,
// call summaries) and how their body is put together. isForYouChannelCard is in for_you_card.h.

// A connect card: the connect style, or no style and a kind ending in "_connect". The home
// carousel draws only these as channel cards.
bool isForYouConnectCard(const ForYouCard& card);
// A call card: the call style, or no style and the kind "call_summary".
bool isForYouCallCard(const ForYouCard& card);
// Whether any row is an app tile (kind "app").
bool forYouHasAppTiles(const ForYouCard& card);
// Whether the card has rows to show: app tiles, or any rows at all.
bool forYouChannelHasRows(const ForYouCard& card);

// The sections in the order the card draws them: the layout's, else example, points, actions,
// about for a card with rows and body, points, actions, about without.
QList<ForYouSection> forYouChannelSections(const ForYouCard& card);

// The rows that become app tiles: every "more" row, and "app" rows up to the layout's maxRows.
QList<ForYouRow> forYouAppTileRows(const ForYouCard& card);

// What a call card shows: the body's lines, the recording of the "listen" action (the call id is
// the last segment of its url, the length its value in whole seconds), the "details" and "ask"
// actions, and the other actions in order.
struct ForYouCallSummary {
  QStringList lines;
  std::optional<QString> callId;
  std::optional<qint64> seconds;
  std::optional<ForYouAction> details;
  std::optional<ForYouAction> ask;
  QList<ForYouAction> others;
  bool operator==(const ForYouCallSummary&) const = default;
};
ForYouCallSummary forYouCallSummary(const ForYouCard& card);

// For each row of an example panel, its number among the "number" rows ("01", "02", …; none for
// other rows), and whether a divider stands before it (between two consecutive "number" rows).
struct ForYouExampleMark {
  std::optional<QString> number;
  bool dividerBefore = false;
  bool operator==(const ForYouExampleMark&) const = default;
};
QList<ForYouExampleMark> forYouExampleMarks(const QList<ForYouRow>& rows);
