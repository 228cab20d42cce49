/*
 * Works out how connect and call cards are put together: the order of sections, the rows that
 * become tiles, the numbering of example rows and the parts of a call summary. Each function
 * depends only on its arguments and keeps no state, so they can be called in any order. Where the
 * card's layout gives a style or sections, that choice wins over what the kind or the rows
 * suggest.
 */
#include "features/for_you/domain/for_you_channel.h"

#include <QUrl>

namespace {

const QString kApp = QStringLiteral("app");
const QString kMore = QStringLiteral("more");
const QString kNumber = QStringLiteral("number");

// With duplicate ids the first action wins.
std::optional<ForYouAction> firstWithId(const QList<ForYouAction>& actions, const QString& id) {
  for (const ForYouAction& action : actions)
    if (action.id == id) return action;
  return std::nullopt;
}

}  // namespace

bool isForYouConnectCard(const ForYouCard& card) {
  if (card.layout.style) return *card.layout.style == ForYouStyle::connect;
  return card.kind && card.kind->endsWith(QLatin1String("_connect"));
}

bool isForYouCallCard(const ForYouCard& card) {
  if (card.layout.style) return *card.layout.style == ForYouStyle::call;
  return card.kind == QLatin1String("call_summary");
}

bool forYouHasAppTiles(const ForYouCard& card) {
  return std::any_of(card.rows.begin(), card.rows.end(),
                     [](const ForYouRow& row) { return row.icon == kApp; });
}

bool forYouChannelHasRows(const ForYouCard& card) {
  return forYouHasAppTiles(card) || !card.rows.isEmpty();
}

// A list in the layout is returned as it is, even when empty; the defaults apply only when the
// layout names no sections.
QList<ForYouSection> forYouChannelSections(const ForYouCard& card) {
  if (card.layout.sections) return *card.layout.sections;
  if (forYouChannelHasRows(card))
    return {ForYouSection::example, ForYouSection::points, ForYouSection::actions,
            ForYouSection::about};
  return {ForYouSection::body, ForYouSection::points, ForYouSection::actions, ForYouSection::about};
}

// The limit counts app rows alone, and rows with other icons are dropped. With maxRows 2, the
// icons app, app, app, more give app, app, more.
QList<ForYouRow> forYouAppTileRows(const ForYouCard& card) {
  QList<ForYouRow> tiles;
  int apps = 0;
  for (const ForYouRow& row : card.rows) {
    if (row.icon == kMore) {
      tiles.append(row);
    } else if (row.icon == kApp && (!card.layout.maxRows || apps < *card.layout.maxRows)) {
      tiles.append(row);
      ++apps;
    }
  }
  return tiles;
}

ForYouCallSummary forYouCallSummary(const ForYouCard& card) {
  ForYouCallSummary summary;
  for (const QString& line : card.body.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) summary.lines << trimmed;
  }
  const std::optional<ForYouAction> listen = firstWithId(card.actions, QStringLiteral("listen"));
  summary.details = firstWithId(card.actions, QStringLiteral("details"));
  summary.ask = firstWithId(card.actions, QStringLiteral("ask"));
  // Tests ids rather than the actions picked above, so a second "details" action, or a "listen"
  // without a usable url, does not appear among the others.
  for (const ForYouAction& action : card.actions)
    if (action.id != QLatin1String("listen") && action.id != QLatin1String("details") &&
        action.id != QLatin1String("ask"))
      summary.others.append(action);
  if (listen && listen->url) {
    const QUrl url(*listen->url, QUrl::StrictMode);
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A path of /calls/abc gives "abc". One ending in a slash gives no id, because its last
    // segment would name the folder rather than the recording.
    if (url.isValid() && !segments.isEmpty() && !url.path().endsWith(QLatin1Char('/')))
      summary.callId = segments.last();
    // A length is kept only together with a call id. "95" gives 95, while "9.5" or a missing value
    // leaves whole false and the length none.
    if (summary.callId) {
      bool whole = false;
      const qint64 seconds = listen->value ? listen->value->trimmed().toLongLong(&whole) : 0;
      if (whole) summary.seconds = seconds;
    }
  }
  return summary;
}

// Returns one mark per row, so the indexes match. The icons number, number, app, number give "01",
// "02" with a divider, no number, then "03" without a divider: another row breaks the run but does
// not restart the count.
QList<ForYouExampleMark> forYouExampleMarks(const QList<ForYouRow>& rows) {
  QList<ForYouExampleMark> marks;
  int count = 0;
  bool previousNumber = false;
  for (const ForYouRow& row : rows) {
    ForYouExampleMark mark;
    const bool number = row.icon == kNumber;
    if (number) {
      mark.number = QStringLiteral("%1").arg(++count, 2, 10, QLatin1Char('0'));
      mark.dividerBefore = previousNumber;
    }
    previousNumber = number;
    marks.append(mark);
  }
  return marks;
}
