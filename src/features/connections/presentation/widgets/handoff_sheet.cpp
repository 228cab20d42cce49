/*
 * Lets the user look over, and for a message edit, what is about to leave the app, then hands the
 * text back to whoever asked. showHandoffSheet gives the sheet a builder that creates a
 * HandoffSheet and suspends until the sheet closes. The open button runs openNow, which pops the
 * sheet with result(), and that value resumes the coroutine and goes to its caller. The channel
 * given at construction decides whether there is a message field at all, so later code must allow
 * for message_ being null.
 */
#include "features/connections/presentation/widgets/handoff_sheet.h"

#include <QVBoxLayout>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "features/connections/domain/connection_rules.h"

QString HandoffSheet::titleFor(ConnectionChannel channel, const Connection& connection) {
  return (channel == ConnectionChannel::call ? QStringLiteral("Call ")
                                             : QStringLiteral("Message ")) +
         connection.draft.name;
}

// WhatsApp leaves the switch and shares the final return, so a value outside the enumerators still
// gets a label. With no default branch, the compiler can warn when a channel is added and not
// handled.
QString HandoffSheet::openLabel(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::sms:
      return QStringLiteral("Open SMS");
    case ConnectionChannel::call:
      return QStringLiteral("Open phone");
    case ConnectionChannel::whatsapp:
      break;
  }
  return QStringLiteral("Open WhatsApp");
}

QString HandoffSheet::noteFor(ConnectionChannel channel) {
  if (channel == ConnectionChannel::call)
    return QStringLiteral("Your phone places the call. Brivo doesn't listen or record.");
  return QStringLiteral("Check the words before you send. You send it from ") + labelOf(channel) +
         QStringLiteral("; Brivo only opens it.");
}

// The connection and the starting text are read only while the widgets are built. Neither is kept,
// so a later change to the contact does not reach an open sheet.
HandoffSheet::HandoffSheet(BrivoSheet& sheet, ConnectionChannel channel,
                           const Connection& connection, const QString& startingText,
                           QWidget* parent)
    : QWidget(parent), sheet_(&sheet), channel_(channel) {
  setObjectName(QStringLiteral("handoff-sheet"));
  setAttribute(Qt::WA_TranslucentBackground);
  const bool call = channel == ConnectionChannel::call;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 20);
  column->setSpacing(0);
  auto* title = new StyledText(titleFor(channel, connection), displayStyle(QColor(), 26),
                               [](const AppPalette& p) { return p.ink; });
  title->setObjectName(QStringLiteral("handoff-title"));
  column->addWidget(title);
  column->addSpacing(4);
  auto* number =
      new StyledText(labelOf(channel) + QStringLiteral(" · ") + numberFor(connection, channel),
                     TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; });
  number->setObjectName(QStringLiteral("handoff-number"));
  column->addWidget(number);
  column->addSpacing(16);
  // For a call this block is skipped and message_ keeps its null initial value, which result()
  // checks before reading the field.
  if (!call) {
    message_ = new BrivoField(BrivoFieldOptions{
        .hint = QStringLiteral("Hi ") + connection.draft.name + QStringLiteral(", …"),
        .label = QStringLiteral("Message"),
        .minLines = 3,
        .maxLines = 6,
        .key = QStringLiteral("handoff-message"),
        .capitalization = TextCapitalization::sentences,
        .text = startingText,
    });
    column->addWidget(message_);
    column->addSpacing(12);
  }
  auto* note = new QuietNote(noteFor(channel));
  note->setObjectName(QStringLiteral("handoff-note"));
  column->addWidget(note);
  // The reassurance appears only where there is something to reassure about: a message is being
  // written and the contact has instructions. A call carries no text, so it never shows this.
  if (!call && !connection.draft.instructions.isEmpty()) {
    column->addSpacing(6);
    auto* privateNote =
        new QuietNote(QStringLiteral("Your private instructions are not in this message."));
    privateNote->setObjectName(QStringLiteral("handoff-private-note"));
    column->addWidget(privateNote);
  }
  column->addSpacing(18);
  open_ = new InkPill(
      openLabel(channel), [this] { openNow(); },
      PillOptions{.icon = call ? BrivoIcon::call : BrivoIcon::openInNew,
                  .key = QStringLiteral("handoff-open")});
  column->addWidget(open_);
}

// A message cleared to blanks also gives an empty text, so emptiness alone does not tell a call
// from a blank message. Inner spacing is kept: "  Hi  Ana \n" becomes "Hi  Ana".
QString HandoffSheet::result() const {
  if (channel_ == ConnectionChannel::call || !message_) return QString();
  return message_->text().trimmed();
}

void HandoffSheet::openNow() {
  if (sheet_) sheet_->popWith(result());
}

// The connection and the text are taken by value because the coroutine outlives the call that
// started it; references could dangle once it suspends. The builder captures its own copies for
// the same reason.
QCoro::Task<std::optional<QString>> showHandoffSheet(QWidget* context, ConnectionChannel channel,
                                                     Connection connection, QString startingText) {
  BrivoSheet::Builder build = [channel, connection, startingText](BrivoSheet& sheet) -> QWidget* {
    return new HandoffSheet(sheet, channel, connection, startingText);
  };
  std::optional<QString> chosen = co_await showBrivoSheet<QString>(context, build, true);
  co_return chosen;
}
