/*
 * Collects a number, a name, a note and a language, and asks the call placer to make the call. The
 * fields hold their own text; render() derives the chips, the error and the Call button from that
 * text together with the language, busy and error members, so a change to these is followed by a
 * render(). place() goes busy, waits for the placer, and then either shows the failure for another
 * try or closes the sheet with the call. That call becomes the result of showPlaceCallSheet().
 */
#include "features/calls/presentation/widgets/place_call_sheet.h"

#include <QVBoxLayout>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/wrap_row.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/presentation/providers/place_call.h"

PlaceCallSheet::PlaceCallSheet(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("place-call-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StyledText(QStringLiteral("Ask Brivo to call someone"),
                                   TextStyle{.size = 18, .weight = 600},
                                   [](const AppPalette& p) { return p.ink; }));
  column->addSpacing(6);
  column->addWidget(new StyledText(
      QStringLiteral("Brivo calls as your assistant, never as you. It asks you before agreeing to "
                     "a time, a yes or money."),
      TextStyle{.size = 13, .lineHeight = 1.4}, [](const AppPalette& p) { return p.muted; }));
  column->addSpacing(18);
  // The new text is ignored because render() reads the fields itself through ready(). The lambda
  // must not run before the chips, error text and button below exist, as render() uses them all.
  const auto redraw = [this](const QString&) { render(); };
  number_ = new BrivoField({.hint = QStringLiteral("98765 43210"),
                            .label = QStringLiteral("Number"),
                            .key = QStringLiteral("place-call-number"),
                            .onChanged = redraw,
                            .keyboardType = KeyboardType::phone});
  who_ = new BrivoField({.hint = QStringLiteral("My friend Sulen, the cook…"),
                         .label = QStringLiteral("Who is it"),
                         .key = QStringLiteral("place-call-who"),
                         .onChanged = redraw});
  // No redraw on change: the note is optional and has no say in whether the Call button works.
  note_ = new BrivoField({.hint = QStringLiteral("Ask if Saturday dinner at 8 still works"),
                          .label = QStringLiteral("What to say or find out"),
                          .minLines = 2,
                          .maxLines = 4,
                          .key = QStringLiteral("place-call-note")});
  for (QWidget* field : {static_cast<QWidget*>(number_), static_cast<QWidget*>(who_),
                         static_cast<QWidget*>(note_)}) {
    column->addWidget(field);
    column->addSpacing(14);
  }
  column->addWidget(new StyledText(QStringLiteral("Speak in"), TextStyle{.size = 13, .weight = 500},
                                   [](const AppPalette& p) { return p.muted; }));
  column->addSpacing(8);
  auto* chips = new WrapRow(8);
  for (CallLanguage language : callLanguages()) {
    auto* chip = new ChipPill(label(language), language == language_, [this, language] {
      // Keeps the chosen language fixed while a call is being placed, in step with the chips that
      // render() disables.
      if (busy_) return;
      language_ = language;
      render();
    });
    chip->setObjectName(QStringLiteral("place-call-language-") + wireName(language));
    // Keyed by the language's integer value, which render() compares with language_ and
    // languageChip() looks up.
    chips_.insert(int(language), chip);
    chips->add(chip);
  }
  column->addWidget(chips);
  column->addSpacing(14);
  errorText_ = new StyledText({}, TextStyle{.size = 13, .lineHeight = 1.35},
                              [](const AppPalette& p) { return p.danger; });
  errorText_->setObjectName(QStringLiteral("place-call-error"));
  column->addWidget(errorText_);
  column->addSpacing(10);
  // Made without an action; render() supplies one when the form is ready.
  go_ = new InkPill(QStringLiteral("Call"), {},
                    {.icon = BrivoIcon::call, .key = QStringLiteral("place-call-go")});
  column->addWidget(go_);
  // A taller sheet keeps its parts together at the top.
  column->addStretch(1);
  // Hides the empty error line and sets the Call button for the blank fields, which are not ready.
  render();
}

// A name of blanks counts as none. The note is not checked, so an empty one does not hold up the
// call.
bool PlaceCallSheet::ready() const {
  return dialable(number_->text()).has_value() && !who_->text().trimmed().isEmpty();
}

void PlaceCallSheet::render() {
  for (auto it = chips_.cbegin(); it != chips_.cend(); ++it) {
    it.value()->setSelected(it.key() == int(language_));
    it.value()->setEnabled(!busy_);
  }
  errorText_->setText(error_.value_or(QString()));
  errorText_->setVisible(error_.has_value());
  go_->setLabel(busy_ ? QStringLiteral("Calling…") : QStringLiteral("Call"));
  // An empty function leaves the button with nothing to run. The real action is given only while
  // idle and ready, so it comes and goes as the user types.
  go_->setOnTap(!busy_ && ready()
                    ? std::function<void()>([this] { detach(place(), "place a call"); })
                    : std::function<void()>());
}

// Checks the conditions again because it is public and can be called without the button. It passes
// on the number as dialable() returns it, not as typed.
QCoro::Task<> PlaceCallSheet::place() {
  const std::optional<QString> number = dialable(number_->text());
  const QString who = who_->text().trimmed();
  if (!number || who.isEmpty() || busy_) co_return;
  // The sheet can be closed during the wait; this pointer then turns null and the code after the
  // wait leaves the members alone.
  QPointer<PlaceCallSheet> self(this);
  busy_ = true;
  // A new attempt clears the message of the last one before the first redraw.
  error_.reset();
  render();
  auto placer = container_.read(callPlacerProvider);
  auto [call, failure] = co_await settle(placer->place(who, language_, note_->text(), *number));
  if (!self) co_return;
  // Clearing busy_ gives the chips and the button back, and the fields have not been touched, so
  // the user can correct one thing and try again.
  if (failure) {
    busy_ = false;
    error_ = placeCallError(failure);
    render();
    co_return;
  }
  // Busy while the sheet closes.
  emit placed(*call);
  // When the widget does not sit in a BrivoSheet there is nothing to close, and the signal alone
  // reports the call.
  if (BrivoSheet* sheet = BrivoSheet::of(this)) sheet->popWith(*call);
}

QCoro::Task<std::optional<PhoneCall>> showPlaceCallSheet(QWidget* context,
                                                         ProviderContainer& container) {
  // Captures the container by reference, so the container must outlive the sheet.
  BrivoSheet::Builder builder = [&container](BrivoSheet&) -> QWidget* {
    return new PlaceCallSheet(container);
  };
  // The type named here has to agree with what place() gives to popWith().
  std::optional<PhoneCall> call = co_await showBrivoSheet<PhoneCall>(context, builder);
  co_return call;
}
