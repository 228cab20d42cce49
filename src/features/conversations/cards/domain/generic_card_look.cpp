/*
 * Turns a message card into a plain description of how it should look, without drawing or sending
 * anything. cardLookOf is the way in: it fills the header through the label, title, icon and tone
 * helpers, then adds the readable detail lines and rows. From there the status splits the path: a
 * pending card gets its buttons and returns, while a settled one gets a chip and, where there is
 * one, a row with the answer given. Buttons carry what a press should run as data, for the code
 * that shows them to act on.
 */
#include "features/conversations/cards/domain/generic_card_look.h"

#include <QRegularExpression>
#include <QSet>

#include "core/text/readable_text.h"

// Buttons come in a fixed order: open the link, one for each account that can be used, then the
// refusal. With two accounts, a link and busy set, that makes four buttons of which only the first
// can be pressed.
QList<CardButtonLook> connectCardButtons(const MessageCard& card, bool busy) {
  QList<CardButtonLook> buttons;
  const QString url = card.url.value_or(QString());
  CardButtonLook open;
  open.label = card.opensInApp() ? QStringLiteral("Connect") : QStringLiteral("Open sign-in");
  open.primary = true;
  open.run = CardButtonRun::connect;
  open.link = url;
  // Opening the link answers nothing, so it stays usable while an answer is in flight.
  open.enabled = !url.isEmpty();
  buttons.append(open);
  // The address is only for the label; the answer carries the account's id.
  if (card.accounts)
    for (const AccountChoice& account : card.accounts->use)
      buttons.append({QStringLiteral("Use ") + account.address, false, CardButtonRun::answer,
                      CardAnswer{CardChoice::answer, account.id}, std::nullopt, !busy});
  buttons.append({QStringLiteral("Not now"), false, CardButtonRun::answer,
                  CardAnswer{CardChoice::deny, std::nullopt}, std::nullopt, !busy});
  return buttons;
}

namespace {

// What a card of a kind is called over its title, and the title it has when it brings none.
struct KindNames {
  CardKind kind;
  const char* label;
  const char* title;
};

// Keep the question row first, since namesOf falls back to index 0. The texts are stored as UTF-8
// and one has a curly apostrophe, so callers decode them with fromUtf8.
constexpr KindNames kKindNames[] = {
    {CardKind::question, "Question", "Brivo has a question"},
    {CardKind::approval, "Needs your approval", "Brivo needs your OK to carry on"},
    {CardKind::connect, "Connect an app", "Connect an app to carry on"},
    {CardKind::payment, "Payment", "Payment"},
    {CardKind::humanCheck, "Human check", "Confirm you’re human"},
    {CardKind::takeover, "You have the browser", "You have the browser"},
    {CardKind::countdown, "Sending", "Sending"},
};

// A kind with a view of its own names itself there; the question's names (the first row) stand
// in for it here.
const KindNames& namesOf(CardKind kind) {
  for (const KindNames& names : kKindNames)
    if (names.kind == kind) return names;
  return kKindNames[0];
}

}  // namespace

// A connect card names its app when toolkitName gives a non-blank name; otherwise it falls through
// to the table's "Connect an app".
QString cardKindLabel(const MessageCard& card) {
  if (card.kind == CardKind::connect) {
    const QString name = toolkitName(card.toolkit.value_or(QString())).trimmed();
    if (!name.isEmpty()) return QStringLiteral("Connect ") + name;
  }
  return QString::fromUtf8(namesOf(card.kind).label);
}

QString cardDefaultTitle(CardKind kind) { return QString::fromUtf8(namesOf(kind).title); }

QString cardTitle(const MessageCard& card) {
  // Blankness is tested after cleaning and trimming, so a title with nothing readable in it also
  // gets the default for its kind.
  const QString title = readableTitle(card.title).trimmed();
  return title.isEmpty() ? cardDefaultTitle(card.kind) : title;
}

// The status decides first; the kind matters only while the card is pending. The return after the
// switch covers a value outside the enumerators.
CardIcon cardHeaderIcon(const MessageCard& card) {
  switch (card.status) {
    case CardStatus::approved:
    case CardStatus::answered:
      return CardIcon::checkFilled;
    case CardStatus::denied:
    case CardStatus::cancelled:
      return CardIcon::cancel;
    case CardStatus::expired:
      return CardIcon::history;
    case CardStatus::changed:
      return CardIcon::edit;
    case CardStatus::pending:
      return card.kind == CardKind::connect ? CardIcon::link : CardIcon::checkOutlined;
  }
  return CardIcon::checkOutlined;
}

CardTone cardHeaderTone(const MessageCard& card) {
  switch (card.status) {
    case CardStatus::approved:
    case CardStatus::answered:
      return CardTone::success;
    case CardStatus::denied:
      // Refusing an email is offered as "Not now" rather than "Deny", and its settled header is
      // muted to match instead of using the danger tone.
      return card.email ? CardTone::muted : CardTone::danger;
    case CardStatus::cancelled:
    case CardStatus::expired:
    case CardStatus::changed:
      return CardTone::muted;
    case CardStatus::pending:
      return CardTone::ink;
  }
  return CardTone::ink;
}

// With media ids a1 and b2, the value "a1, b2" gives true, while "a1 and b2" gives false because
// "and" is not an id. A value of nothing but separators gives false, so an empty row is not taken
// for a media row. The Unicode option lets \s match characters such as the no-break space too.
bool onlyMediaIds(const QString& value, const QList<MediaRef>& media) {
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
  QSet<QString> ids;
  for (const MediaRef& m : media) ids.insert(m.id);
  const QStringList parts = value.split(separators, Qt::SkipEmptyParts);
  if (parts.isEmpty()) return false;
  for (const QString& part : parts)
    if (!ids.contains(part)) return false;
  return true;
}

namespace {

// For answers that carry a choice and no account id; they are disabled while another answer is in
// flight.
CardButtonLook answering(QString label, bool primary, CardChoice choice, bool busy) {
  return {std::move(label), primary, CardButtonRun::answer, CardAnswer{choice, std::nullopt},
          std::nullopt,     !busy};
}

}  // namespace

CardLook cardLookOf(const MessageCard& card, const CardLookInputs& in) {
  CardLook look;
  const bool pending = card.status == CardStatus::pending;
  look.kindLabel = cardKindLabel(card).toUpper();
  look.title = cardTitle(card);
  look.icon = cardHeaderIcon(card);
  look.iconTone = cardHeaderTone(card);
  look.raised = pending;
  if (!pending) look.chip = cardStatusChip(card);

  const ReadableDetail detail = readableDetail(card.detail.value_or(QString()));
  look.lines = detail.lines;
  for (const ReadableRow& row : detail.rows) {
    // Such a row would show the reader bare ids of media the card already holds, so it is dropped.
    // A row that mixes ids with words is kept whole.
    if (!card.media.isEmpty() && onlyMediaIds(row.value, card.media)) continue;
    look.rows.append(CardRow::of(row.label, row.value));
  }

  if (pending) {
    switch (card.kind) {
      case CardKind::approval: {
        // The fallback is a named local because approval is a reference and needs an object that
        // lasts for the whole case. The approve choice and the box below come from the same
        // object, so the button's answer agrees with the box's state.
        const ApprovalActions fallback(readableTitle(card.alwaysAllows.value_or(QString())));
        const ApprovalActions& approval = in.approval ? *in.approval : fallback;
        look.buttons.append(answering("Approve", true, approval.approveChoice(), in.busy));
        look.buttons.append(
            answering(card.email ? "Not now" : "Deny", false, CardChoice::deny, in.busy));
        look.dontAskAgain = approval.box(in.busy);
        look.showsSpinner = in.busy;
        // The card's own hint wins; the email line is used only when that hint is blank, and other
        // cards then show none.
        const QString hint = card.hint.value_or(QString()).trimmed();
        if (!hint.isEmpty())
          look.hintLine = hint;
        else if (card.email)
          look.hintLine = QStringLiteral("Want it different? Just tell me.");
        break;
      }
      case CardKind::connect:
        look.buttons = connectCardButtons(card, in.busy);
        break;
      case CardKind::humanCheck:
        // Stays enabled while busy because it only opens the browser and gives no answer.
        look.buttons.append({"Open and tap the check", true, CardButtonRun::openBrowser,
                             std::nullopt, std::nullopt, true});
        break;
      case CardKind::takeover:
        look.buttons.append({"Drive the browser", true, CardButtonRun::openBrowser, std::nullopt,
                             std::nullopt, true});
        // Handing back needs both conditions: no answer in flight and canHandBack. Driving the
        // browser stays possible either way.
        look.buttons.append({"Hand back", false, CardButtonRun::handBack, std::nullopt,
                             std::nullopt, !in.busy && in.canHandBack});
        break;
      default:  // the other kinds' answers are their own views' controls
        break;
    }
    return look;
  }

  const QString answer = card.answer.value_or(QString());
  // A connect card's answer is looked up among its accounts and shown as an address. If nothing is
  // found, no row is added, so the raw answer never reaches the user.
  if (card.kind == CardKind::connect) {
    if (card.accounts)
      if (const auto address = card.accounts->useAddressOf(card.answer))
        look.rows.append(CardRow::of(QStringLiteral("Using"), *address));
  } else if (!answer.isEmpty()) {
    look.rows.append(CardRow::of(QStringLiteral("Your answer"), answer));
  }
  return look;
}
