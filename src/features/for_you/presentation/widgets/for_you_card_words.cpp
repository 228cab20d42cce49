// What a For You card says and how its parts are planned: chips, status words, the expanded
// list, WhatsApp lines and the sources line. Pure, over the card record.
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/text/markdown_links.h"
#include "core/utils/time_format.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/text_action.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"

namespace {

// Credibility under this marks a source as unverified; the comparison is strict, so a source at
// exactly 50 still passes.
constexpr int kUnverifiedBelow = 50;

// Looks the kind up by exact, case-sensitive match and takes the first hit. A card without a kind
// and a kind absent from the table both give nullopt, which lets the callers fall through to their
// next choice.
std::optional<QString> kindWord(const std::optional<QString>& kind,
                                std::initializer_list<std::pair<const char*, const char*>> table) {
  if (!kind) return std::nullopt;
  for (const auto& [k, word] : table)
    if (*kind == QLatin1String(k)) return QString::fromUtf8(word);
  return std::nullopt;
}

}  // namespace

// The first source that is present wins: the layout's own chip, the card's chip label, the word
// for its kind, then the category's label. Presence is tested, not content, so a chip the layout
// sets to an empty string still hides the later choices.
QString forYouChip(const ForYouCard& card) {
  if (card.layout.chip) return *card.layout.chip;
  if (const auto label = card.chipLabel()) return *label;
  if (const auto word = kindWord(card.kind, {{"daily_digest", "Mail digest"},
                                             {"reply_drafts", "Reply draft"},
                                             {"x_digest", "X digest"},
                                             {"x_topics", "On X"},
                                             {"x_bookmarks", "X bookmarks"},
                                             {"orders", "Orders"},
                                             {"meetings", "Book your cab"},
                                             {"call_question", "Needs your answer"},
                                             {"meeting_invite", "Meeting invite"},
                                             {"routines", "Routine"},
                                             {"routine_setup", "Routines"},
                                             {"wa_new_chats", "New chats"}}))
    return *word;
  return labelOf(card.category);
}

// The done label comes before the layout's status, so a finished card says so even when its layout
// carries words of its own. Kinds outside the table fall back to the label of the card's status.
QString forYouStatusWords(const ForYouCard& card) {
  if (const auto done = card.doneLabel()) return *done;
  if (card.layout.status) return *card.layout.status;
  if (const auto word = kindWord(card.kind, {{"wa_summary", "Unread"},
                                             {"wa_new_chats", "Unread"},
                                             {"x_digest", "Worth a look"},
                                             {"x_topics", "Worth a look"},
                                             {"x_bookmarks", "Worth a look"},
                                             {"routine_setup", "Something to try"},
                                             {"wa_cook_setup", "New · For your kitchen"},
                                             {"wa_cook_plan", "Today's meals"}}))
    return *word;
  return labelOf(card.status);
}

QString forYouCategoryEmoji(ForYouCategory category) {
  switch (category) {
    case ForYouCategory::calendar:
      return QStringLiteral("📅");
    case ForYouCategory::mail:
      return QStringLiteral("✉️");
    case ForYouCategory::travel:
      return QStringLiteral("✈️");
    case ForYouCategory::career:
      return QStringLiteral("💼");
    case ForYouCategory::goals:
      return QStringLiteral("🎯");
    case ForYouCategory::inbox:
      return QStringLiteral("📥");
    // Leaves the switch for the fallback below. Without a default case, a compiler can warn when a
    // new category has no emoji.
    case ForYouCategory::other:
      break;
  }
  return QStringLiteral("✨");
}

QList<ForYouFact> forYouListExpandFacts(const ForYouCard& card) {
  QList<ForYouFact> facts;
  // A fact joins the list only with a non-blank value and either no label or "also needs you" in
  // any letter case. Facts under other labels are left out here.
  for (const ForYouFact& f : card.facts)
    if (!f.value.trimmed().isEmpty() &&
        (f.label.isEmpty() ||
         f.label.compare(QLatin1String("also needs you"), Qt::CaseInsensitive) == 0))
      facts.append(f);
  return facts;
}

QString forYouExpandedListBody(const ForYouCard& card) {
  QStringList lines;
  for (const QString& raw : card.body.split(u'\n')) {
    const QString line = raw.trimmed();
    // Lines led by "+" are counters for what a shortened list leaves out, so the expanded list
    // drops them: a body of "A", a blank line and "+2 more" with one unlabelled fact "B" becomes
    // "A" and "B".
    if (!line.isEmpty() && !line.startsWith(u'+')) lines << line;
  }
  for (const ForYouFact& f : forYouListExpandFacts(card)) lines << f.value.trimmed();
  return lines.join(u'\n');
}

std::optional<QStringList> forYouWaMessages(const ForYouCard& card) {
  // Only the first fact is looked at, and its label must match exactly. An empty value still
  // returns a list, holding one empty line, which is different from nullopt for a card without
  // messages.
  if (card.facts.isEmpty() || card.facts.front().label != QLatin1String("Messages"))
    return std::nullopt;
  return card.facts.front().value.split(u'\n');
}

ForYouWaLines forYouWaLines(const QStringList& lines, int limit) {
  ForYouWaLines out;
  // Keeps the newest lines, which stand last: 12 lines with a limit of 5 give "+7 earlier" and the
  // final five. A list of exactly the limit is shown whole with no counter.
  if (lines.size() > limit) {
    out.earlier = QStringLiteral("+%1 earlier").arg(lines.size() - limit);
    out.shown = lines.mid(lines.size() - limit);
  } else {
    out.shown = lines;
  }
  return out;
}

ForYouSourcesLinePlan forYouSourcesLine(const QList<ForYouSource>& sources, int shown) {
  ForYouSourcesLinePlan plan;
  plan.shown = sources.mid(0, shown);
  // Five sources with three shown leave 2; asking for more than there are leaves 0, not a negative
  // count.
  plan.more = int(std::max<qsizetype>(0, sources.size() - shown));
  // Only the shown sources can set the mark. One of low credibility among the rest is counted in
  // `more` and nothing else.
  for (const ForYouSource& s : plan.shown)
    if (s.credibility < kUnverifiedBelow) plan.unverified = true;
  return plan;
}

// Decides in order: a reply draft never lists its sources, the four digest kinds do so whatever
// their content, and other cards need both an expanded body of at least two lines and a source
// with a date.
bool forYouSourcesAsList(const ForYouCard& card) {
  if (card.isReplyDraft()) return false;
  const QString kind = card.kind.value_or(QString());
  if (kind == QLatin1String("x_digest") || kind == QLatin1String("x_topics") ||
      kind == QLatin1String("x_bookmarks") || kind == QLatin1String("wa_summary"))
    return true;
  // Counts lines after the "+" counters are gone and the extra facts are added, so a one-line body
  // with one such fact already makes two. Empty parts are skipped because a fact's value may hold
  // blank lines of its own.
  if (forYouExpandedListBody(card).split(u'\n', Qt::SkipEmptyParts).size() <= 1) return false;
  for (const ForYouSource& s : card.sources)
    if (s.date && !s.date->isEmpty()) return true;
  return false;
}
