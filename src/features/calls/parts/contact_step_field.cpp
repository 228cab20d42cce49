/*
 * Both ways of answering end in the answered signal, and neither starts while busy_ or parsing_ is
 * set. Told words pass through the contact reader, with parsing_ raised for the time of the
 * reading and sync() called at each change so that the controls follow it. A picked contact needs
 * no reading and goes straight into the same line format.
 */
#include "features/calls/parts/contact_step_field.h"

#include <QVBoxLayout>

#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/calls/domain/contacts.h"
#include "features/calls/parts/contact_picker_sheet.h"
#include "features/calls/presentation/providers/contact_reader.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/connections/presentation/widgets/tell_brivo_box.h"

ContactStepField::ContactStepField(bool busy, ProviderContainer* container, QWidget* parent)
    : QWidget(parent), busy_(busy), container_(container) {
  setObjectName(QStringLiteral("contact-step"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new FieldLabel(QStringLiteral("Tell Brivo")));
  tell_ = new TellBrivoBox(container_, QString::fromUtf8(kTellBrivoHint), true);
  connect(tell_, &TellBrivoBox::sent, this, [this](const QString& text) { tell(text); });
  column->addWidget(tell_);
  column->addWidget(new OrDivider);
  pick_ = new OutlinePill(
      QStringLiteral("Choose a phone contact"), [this] { pick(); },
      PillOptions{
          .icon = BrivoIcon::group, .height = 44, .key = QStringLiteral("contact-step-pick")});
  column->addWidget(pick_);
  sync();
}

void ContactStepField::sync() {
  const bool resting = busy_ || parsing_;
  tell_->setEnabledFlag(!resting);
  pick_->setEnabled(!resting);
}

void ContactStepField::tell(const QString& text) {
  const QString told = text.trimmed();
  // The length is measured after trimming, so spaces alone never count as an answer.
  if (told.size() < TellBrivoBox::kShortest || busy_ || parsing_) return;
  ProviderContainer* container = container_ ? container_ : ProviderScope::of(this);
  if (!container) {
    emit answered(told);
    return;
  }
  parsing_ = true;
  sync();
  // What the task needs comes in as parameters, which live in the coroutine's frame; captures
  // would go with the lambda when tell() returns.
  const auto run = [](QPointer<ContactStepField> self, std::shared_ptr<ContactReader> reader,
                      QString told) -> QCoro::Task<> {
    // Words the service cannot read go up as they are.
    QString said = told;
    const std::optional<ReadContact> contact = co_await reader->read(told);
    if (contact) said = contactLine(contact->name, contact->phone);
    if (!self) co_return;
    // The controls are released before the signal goes out, so a handler of answered finds the
    // field no longer reading.
    self->parsing_ = false;
    self->sync();
    emit self->answered(said);
  };
  detach(run(QPointer(this), container->read(contactReaderProvider), told), "contact step told");
}

void ContactStepField::pick() {
  if (busy_ || parsing_) return;
  const auto run = [](QPointer<ContactStepField> self) -> QCoro::Task<> {
    const std::optional<PickedContact> picked = co_await showContactPickerSheet(self);
    // A sheet closed without a choice gives no value, and then nothing is emitted.
    if (self && picked) emit self->answered(contactLine(picked->first, picked->second));
  };
  detach(run(QPointer(this)), "contact step pick");
}
