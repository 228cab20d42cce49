/*
 * The sheet moves from a loading body to one of three ends: denied, failed or loaded. The
 * constructor starts load(), which asks for access, then reads the contacts, and hands over to the
 * show method that fits; each of these swaps the body through setBody(), which records the state's
 * name in the same step. Once loaded, contacts_ stays fixed and drawRows() rebuilds the rows from
 * it on each change of the search text. A click on a row pops the sheet with the name and number,
 * which showContactPickerSheet() passes on to its caller.
 */
#include "features/calls/parts/contact_picker_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "core/utils/phone_number.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "features/calls/data/phone_contacts.h"
#include "features/calls/presentation/providers/contacts_providers.h"
#include "features/connections/presentation/widgets/form_parts.h"

namespace {

StyledText* line(const QString& text, TextStyle style, StyledText::ColorFn color,
                 const QString& key = {}) {
  auto* t = new StyledText(text, style, std::move(color));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

// A centred note with room above and below.
QWidget* centred(const QString& text, const QString& key, int above, int below) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, above, 0, below);
  auto* note = new QuietNote(text, Qt::AlignHCenter);
  note->setObjectName(key);
  column->addWidget(note);
  return box;
}

// One number of a contact: the initial, the name, and the number with its label.
class ContactRow final : public Tappable {
 public:
  ContactRow(const PhoneContact& contact, const ContactNumber& number) {
    setObjectName(ContactPickerSheet::rowKey(number.number));
    setText(contact.name);
    setAttribute(Qt::WA_TranslucentBackground);
    letRowShrink(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    auto* avatar = new InitialAvatar(contact.name, 40);
    // The row itself is the button, so its children let the mouse through; otherwise a press on
    // the avatar or the texts would not reach it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = line(contact.name, TextStyle{.size = 15, .weight = 500}, &ink);
    name->setMaxLines(1);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    // Without a label the number stands alone, with no separator left trailing after it.
    const QString detail =
        number.label ? phoneForDisplay(number.number) + QStringLiteral(" · ") + *number.label
                     : phoneForDisplay(number.number);
    auto* numberText = line(detail, TextStyle{.size = 13}, &muted);
    numberText->setMaxLines(1);
    numberText->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(numberText);
    row->addLayout(column, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(QRectF(rect()), 16), AppPalette::of(this).ink);
  }
};

}  // namespace

// The key holds the number alone, so two contacts that share a number give rows with the same
// object name.
QString ContactPickerSheet::rowKey(const QString& number) {
  return QStringLiteral("contact-picker-") + number;
}

ContactPickerSheet::ContactPickerSheet(BrivoSheet& sheet, QWidget* parent)
    : QWidget(parent), sheet_(&sheet) {
  setObjectName(QStringLiteral("contact-picker"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 4, 0, 0);
  column_->setSpacing(0);
  column_->addWidget(
      line(QStringLiteral("Choose a contact"), TextStyle{.size = 18, .weight = 600}, &ink));
  column_->addSpacing(4);
  column_->addWidget(
      line(QStringLiteral("Read on your phone. Only the number you pick goes to Brivo."),
           TextStyle{.size = 14}, &muted));
  column_->addSpacing(16);
  auto* loading = new QWidget;
  auto* box = new QVBoxLayout(loading);
  box->setContentsMargins(0, 32, 0, 32);
  box->addWidget(new LoadingView);
  // The loading body goes in before load() starts: a QCoro task runs at once up to its first real
  // wait, so setting this body afterwards could cover a result that load() had already shown.
  setBody(loading, QStringLiteral("loading"));
  detach(load(), "contact picker");
}

void ContactPickerSheet::setBody(QWidget* body, const QString& state) {
  replaceBody(column_, body_, body);
  shown_ = state;
}

// The task is detached and the sheet can close during either wait, so self is checked after each
// one before a member is touched. Both waits go through settle(), which hands a failure back as a
// value, and a result is dereferenced only once its failure has been ruled out.
QCoro::Task<> ContactPickerSheet::load() {
  const QPointer<ContactPickerSheet> self(this);
  // The builder creates this widget without a parent and load() is started from the constructor,
  // so the container is looked up from the sheet and not from this widget.
  ProviderContainer* container = ProviderScope::of(sheet_);
  if (!container) co_return;
  const auto contacts = container->read(phoneContactsProvider);
  const auto ask = [contacts] { return contacts->request(); };
  const auto [access, refused] = co_await settle(ask);
  if (!self) co_return;
  // A request that fails is not the same as access refused: an exception here leads to the failed
  // body, while an answer of denied leads to the one with the settings button.
  if (refused) {
    showFailed(refused);
    co_return;
  }
  if (*access == ContactsAccess::denied) {
    showDenied();
    co_return;
  }
  // The answer may have just changed what the app is allowed to read, so the value held by this
  // provider is dropped before the list is read.
  container->invalidate(allowedContactsProvider);
  const auto read = [contacts] { return contacts->all(); };
  const auto [list, failure] = co_await settle(read);
  if (!self) co_return;
  if (failure) {
    showFailed(failure);
    co_return;
  }
  showLoaded(*list);
}

void ContactPickerSheet::showDenied() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* note = new QuietNote(QString::fromUtf8(kDenied));
  note->setObjectName(QStringLiteral("contact-picker-note"));
  column->addWidget(note);
  column->addWidget(new OutlinePill(
      QStringLiteral("Open Settings"),
      [self = QPointer(this)] {
        ProviderContainer* container = self ? ProviderScope::of(self) : nullptr;
        if (!container) return;
        // The service is passed as a parameter and not captured: a coroutine keeps its parameters
        // in its own frame, while this lambda object is gone as soon as the click handler returns.
        const auto open = [](std::shared_ptr<PhoneContacts> contacts) -> QCoro::Task<> {
          co_await contacts->openSettings();
        };
        detach(open(container->read(phoneContactsProvider)), "contact picker: settings");
      },
      PillOptions{.key = QStringLiteral("contact-picker-settings")}));
  setBody(box, QStringLiteral("denied"));
}

void ContactPickerSheet::showFailed(const std::exception_ptr& error) {
  logLine(QStringLiteral("contacts: load failed: ") + errorText(error));
  auto* note = new QuietNote(QString::fromUtf8(kFailed));
  note->setObjectName(QStringLiteral("contact-picker-note"));
  setBody(note, QStringLiteral("failed"));
}

// The search field and the rows layout must both exist before drawRows() runs, since it reads the
// text of the one and fills the other.
void ContactPickerSheet::showLoaded(QList<PhoneContact> contacts) {
  contacts_ = std::move(contacts);
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  search_ = new BrivoField(BrivoFieldOptions{
      .hint = QStringLiteral("Search by name or number"),
      .key = QStringLiteral("contact-picker-search"),
      .onChanged = [this](const QString&) { drawRows(); },
      .capitalization = TextCapitalization::words,
  });
  column->addWidget(search_);
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  column->addLayout(rowsLayout_);
  setBody(box, QStringLiteral("loaded"));
  drawRows();
}

void ContactPickerSheet::drawRows() {
  // deleteLater() removes the old box only when control is back in the event loop, so it is taken
  // out of the layout and hidden first to keep old and new rows from showing together.
  if (rowsBox_) {
    rowsLayout_->removeWidget(rowsBox_);
    rowsBox_->hide();
    rowsBox_->deleteLater();
  }
  rowsBox_ = new QWidget;
  auto* column = new QVBoxLayout(rowsBox_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  rows_.clear();
  const QString query = search_->text().trimmed();
  int total = 0;
  for (const PhoneContact& contact : searchContacts(contacts_, query))
    for (const ContactNumber& number : contact.numbers) {
      // Counting goes on past the limit so that the total can tell whether something was left out.
      // With 61 matching numbers, 60 rows are made and the note below appears; with exactly 60
      // there is no note.
      if (++total > kMostRows) continue;
      rows_.append({contact.name, number.number});
      auto* row = new ContactRow(contact, number);
      // The choice is copied into the handler, so it does not depend on contacts_ or on the search
      // result, which is gone after the loop.
      connect(row, &QAbstractButton::clicked, this,
              [sheet = sheet_, picked = PickedContact{contact.name, number.number}] {
                if (sheet) sheet->popWith(picked);
              });
      column->addWidget(row);
    }
  // The total counts numbers, not contacts: a contact that matches but has no number adds nothing,
  // and the empty note can appear even though the search found someone.
  if (total == 0)
    column->addWidget(centred(
        query.isEmpty() ? QString::fromUtf8(kNoNumbers)
                        : QStringLiteral("No contacts match \"") + query + QStringLiteral("\"."),
        QStringLiteral("contact-picker-empty"), 24, 24));
  if (total > kMostRows)
    column->addWidget(
        centred(QString::fromUtf8(kKeepTyping), QStringLiteral("contact-picker-more"), 8, 0));
  rowsLayout_->addWidget(rowsBox_);
}

QCoro::Task<std::optional<PickedContact>> showContactPickerSheet(QWidget* context) {
  BrivoSheet::Builder build = [](BrivoSheet& sheet) -> QWidget* {
    return new ContactPickerSheet(sheet);
  };
  // A row pops a PickedContact, the same type that is awaited here; the two have to change
  // together.
  std::optional<PickedContact> picked =
      co_await showBrivoSheet<PickedContact>(context, build, true);
  co_return picked;
}

void registerContactPicker(ContactPickerHook& hook) { hook.pick = &showContactPickerSheet; }
