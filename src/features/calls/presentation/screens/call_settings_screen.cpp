/*
 * Builds a page around the user's own number, a greeting preview and the forwarding steps, and
 * keeps it in line with forwardSetupProvider. The constructor makes the widgets once; after that
 * the subscription, typing in the field and save() all end in render(), which works out
 * visibility, labels and tap handlers from setup_, changing_, saving_ and the field's text.
 * ForwardSteps is given ready() as a callback, and ready() may in turn go through save(). The
 * screen can be destroyed while a save is awaited, so save() watches itself through a QPointer.
 */
#include "features/calls/presentation/screens/call_settings_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/phone_number.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_action.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/presentation/providers/forward_providers.h"
#include "features/calls/presentation/widgets/forward_steps.h"

CallSettingsScreen::CallSettingsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::callSettings));
  QScrollArea* scroll = fillWithPageScroll(this);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(pagePadding(this));
  column->setSpacing(0);
  column->addWidget(
      new PageHeader(PageHeaderVariant::back, QStringLiteral("Call assistant"), {.titleSize = 18}));
  column->addSpacing(22);
  column->addWidget(new StyledText(QStringLiteral("Let Brivo answer calls for you"),
                                   pageTitleStyle(26, std::nullopt, 600)));
  column->addSpacing(8);
  column->addWidget(new StyledText(
      QStringLiteral("When you don't pick up, Brivo answers, finds out what they want and tells "
                     "you here."),
      TextStyle{.size = 15, .lineHeight = 1.45}, [](const AppPalette& p) { return p.muted; }));
  column->addSpacing(24);
  auto* bodyBox = new QWidget;
  bodies_ = new QStackedLayout(bodyBox);
  setupBox_ = new QWidget;
  auto* setup = new QVBoxLayout(setupBox_);
  setup->setContentsMargins(0, 0, 0, 0);
  setup->setSpacing(0);

  fieldBox_ = new QWidget;
  auto* fieldColumn = new QVBoxLayout(fieldBox_);
  fieldColumn->setContentsMargins(0, 0, 0, 0);
  fieldColumn->setSpacing(12);
  // Every edit renders again because Save's tap handler carries the number parsed at render time;
  // without this it would go on holding an earlier number, or none.
  field_ = new BrivoField({.hint = QStringLiteral("Your mobile number"),
                           .key = QStringLiteral("forward-number"),
                           .onChanged = [this](const QString&) { render(); },
                           .keyboardType = KeyboardType::phone});
  fieldColumn->addWidget(field_);
  save_ = new InkPill(QStringLiteral("Save"), {}, {.key = QStringLiteral("forward-save")});
  fieldColumn->addWidget(save_);
  setup->addWidget(fieldBox_);

  auto* numberInside = new QWidget;
  auto* numberLine = new QHBoxLayout(numberInside);
  numberLine->setContentsMargins(18, 12, 12, 12);
  numberLine->setSpacing(12);
  numberLine->addWidget(
      new IconView(BrivoIcon::call, 20, [](const AppPalette& p) { return p.ink; }), 0,
      Qt::AlignVCenter);
  number_ = new StyledText({}, TextStyle{.size = 16, .weight = 500},
                           [](const AppPalette& p) { return p.ink; });
  number_->setObjectName(QStringLiteral("forward-number-shown"));
  numberLine->addWidget(number_, 1, Qt::AlignVCenter);
  change_ = new TextAction(QStringLiteral("Change"), {});
  change_->setObjectName(QStringLiteral("forward-change"));
  numberLine->addWidget(change_, 0, Qt::AlignVCenter);
  numberRow_ = new RowCard({numberInside}, 22, {}, false);
  setup->addWidget(numberRow_);
  setup->addSpacing(18);
  greeting_ = new GreetingPreview(container_, false);
  setup->addWidget(greeting_);
  setup->addSpacing(18);
  // The steps get a callback instead of a number, so the field and the set-up are read at the
  // moment a turn-on asks for them.
  steps_ = new ForwardSteps(container_, [this] { return ready(); });
  setup->addWidget(steps_);
  noLine_ = new StyledText(QStringLiteral("Brivo's line isn't set up on this server yet."),
                           TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; });
  setup->addWidget(noLine_);
  bodies_->addWidget(setupBox_);
  column->addWidget(bodyBox);
  column->addStretch(1);
  scroll->setWidget(page);
  // What the number field's render needs of the set-up, and the form's own buttons.
  (void)container_.read(ownNumberProvider);
  // The subscription comes last: its callback renders, and render() uses widget pointers that have
  // no value until the code above has run.
  sub_ = container_.listen(
      forwardSetupProvider,
      [this](const AsyncValue<ForwardSetup>& setup) {
        setup_ = setup;
        render();
      },
      Fire::now);
}

// The value is tested before the error, in the same order as render(): a set-up that is still held
// while a reload has failed stays on screen.
QString CallSettingsScreen::shownBody() const {
  if (setup_.hasValue()) return QStringLiteral("setup");
  return setup_.hasError() ? QStringLiteral("error") : QStringLiteral("loading");
}

void CallSettingsScreen::render() {
  const ForwardSetup* setup = setup_.valueOrNull();
  // deleteLater() puts the deletion off until the event loop runs again, so an ErrorView whose own
  // retry leads back here is not destroyed during its call. Clearing the pointer keeps the next
  // render from removing the same view twice.
  if (stateView_) {
    bodies_->removeWidget(stateView_);
    stateView_->deleteLater();
    stateView_ = nullptr;
  }
  if (!setup) {
    if (setup_.hasError())
      stateView_ =
          new ErrorView(setup_.error(), [this] { container_.invalidate(forwardSetupProvider); });
    else
      stateView_ = new LoadingView;
    bodies_->addWidget(stateView_);
    bodies_->setCurrentWidget(stateView_);
    return;
  }
  bodies_->setCurrentWidget(setupBox_);
  // The saved phone goes before the suggested one. With no phone and a suggestion A, the row shows
  // A although nothing is saved yet; with neither, or once Change was tapped, the result is empty
  // and the field takes the row's place.
  const std::optional<QString> shown =
      changing_ ? std::nullopt : (setup->phone ? setup->phone : setup->suggested);
  fieldBox_->setVisible(!shown);
  numberRow_->setVisible(shown.has_value());
  number_->setText(phoneForDisplay(shown.value_or(QString())));
  save_->setLabel(saving_ ? QStringLiteral("Saving…") : QStringLiteral("Save"));
  const std::optional<QString> number = dialable(field_->text());
  // The coroutine takes the screen and the number as parameters, which are copied into its frame.
  // Captures would live in the lambda object, and save() itself renders, which replaces the
  // handler holding that object.
  const auto saveNumber = [](QPointer<CallSettingsScreen> self, QString n) -> QCoro::Task<> {
    if (self) (void)co_await self->save(n);
  };
  save_->setOnTap(!saving_ && number ? std::function<void()>([this, n = *number, saveNumber] {
    detach(saveNumber(QPointer(this), n), "save the forwarding number");
  })
                                     : std::function<void()>());
  // While a save runs, Change has no handler: a successful save sets changing_ to false at its end
  // and would throw the user back out of the field.
  static_cast<TextAction*>(change_)->setOnTap(saving_ ? std::function<void()>() : [this] {
    changing_ = true;
    render();
  });
  // Without a line the greeting and the steps give way to the notice, but the number can still be
  // saved. The steps get a new set-up just when there is a line.
  const bool line = setup->line.has_value();
  greeting_->setVisible(line);
  greeting_->setNumberSaved(setup->phone.has_value());
  steps_->setVisible(line);
  noLine_->setVisible(!line);
  if (line) steps_->setSetup(*setup);
}

// Raises saving_, awaits the service and lowers it again. A failure leaves the typed text and
// changing_ as they were, so the user can correct the number; success empties the field and ends
// the change.
QCoro::Task<bool> CallSettingsScreen::save(QString number) {
  QPointer<CallSettingsScreen> self(this);
  saving_ = true;
  render();
  auto setup = container_.read(forwardSetupProvider);
  const std::exception_ptr failure = (co_await settle(setup->save(number))).error;
  // Past the await no member may be touched if the screen is gone, but the caller still learns how
  // the save went.
  if (!self) co_return !failure;
  saving_ = false;
  if (failure) {
    BrivoToast::error(this, forwardNumberError(failure));
    render();
    co_return false;
  }
  field_->setText(QString());
  changing_ = false;
  render();
  co_return true;
}

// A saved number answers at once, without a look at the field. Otherwise the typed number is tried
// first, then the suggestion, and the result is that of saving it.
QCoro::Task<bool> CallSettingsScreen::ready() {
  const ForwardSetup* setup = setup_.valueOrNull();
  if (setup && setup->phone) co_return true;
  std::optional<QString> candidate = dialable(field_->text());
  // During a change the suggestion is not on screen, so it must not be saved unseen.
  if (!candidate && !changing_)
    candidate = dialable(setup ? setup->suggested.value_or(QString()) : QString());
  if (!candidate) {
    BrivoToast::error(this, QStringLiteral("Add your number first."));
    co_return false;
  }
  // save() has already shown a toast if it failed. Nothing of the screen is used after this await,
  // so no check for its destruction is needed here.
  const bool saved = co_await save(*candidate);
  co_return saved;
}
