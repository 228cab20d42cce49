#include "features/calls/parts/contact_step_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/bits.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_sheet.h"
#include "features/calls/data/phone_contacts.h"
#include "features/calls/domain/contacts.h"
#include "features/calls/presentation/providers/contact_reader.h"

namespace {

using Picked = std::pair<QString, QString>;

constexpr int kMostRows = 60;  // whatever the size of the address book
constexpr auto kHint = "My cook is Tavni, her number is…";

StyledText* line(const QString& text, TextStyle style, StyledText::ColorFn color,
                 const QString& key = {}) {
  auto* t = new StyledText(text, style, std::move(color));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

// A rounded box in the card fill with a hairline edge.
class FramedBox final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    painter.fillPath(shape, p.card);
    painter.setPen(QPen(p.hairline, 1));
    painter.drawPath(shape);
  }
};

// A rule with "or" in its middle.
class OrDivider final : public QWidget {
 public:
  OrDivider() { setFixedHeight(20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppPalette p = AppPalette::of(this);
    const QFont font = TextStyle{.size = 12.5}.font();
    const int word = QFontMetrics(font).horizontalAdvance(QStringLiteral("or")) + 24;
    const int y = height() / 2;
    painter.setPen(QPen(p.hairline, 1));
    painter.drawLine(0, y, (width() - word) / 2, y);
    painter.drawLine((width() + word) / 2, y, width(), y);
    painter.setPen(p.muted);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("or"));
  }
};

void styleField(QLineEdit* field) {
  const AppPalette p = AppPalette::of(field);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  QPalette palette = field->palette();
  palette.setColor(QPalette::Text, p.ink);
  palette.setColor(QPalette::PlaceholderText, ColorFade::fade(p.muted, 0.8));
  field->setPalette(palette);
}

// The picker's content: the title, what leaves the device, and the contacts, or why there are
// none.
class ContactPickerSheet final : public QWidget {
 public:
  explicit ContactPickerSheet(BrivoSheet& sheet) : sheet_(&sheet) {
    setObjectName(QStringLiteral("contact-picker"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, 4, 20, 20);
    column_->setSpacing(0);
    column_->addWidget(line(QStringLiteral("Choose a contact"),
                            TextStyle{.size = 18, .weight = 600},
                            [](const AppPalette& p) { return p.ink; }));
    column_->addSpacing(4);
    column_->addWidget(
        line(QStringLiteral("Read on your phone. Only the number you pick goes to Brivo."),
             TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; }));
    column_->addSpacing(16);
    body_ = new BrivoLoader(24);
    column_->addWidget(body_, 0, Qt::AlignHCenter);
    detach(load(), "contact picker");
  }

 private:
  QCoro::Task<> load() {
    const QPointer<ContactPickerSheet> self(this);
    ProviderContainer* container = ProviderScope::of(sheet_);
    const auto contacts =
        container ? container->read(phoneContactsProvider) : std::make_shared<PhoneContacts>();
    const auto ask = [contacts] { return contacts->request(); };
    const auto [access, refused] = co_await settle(ask);
    if (!self) co_return;
    if (refused) {
      failed(refused);
      co_return;
    }
    if (*access == ContactsAccess::denied) {
      show(line(
          QString::fromUtf8("Brivo can’t see your contacts. Type the number instead."),
          TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; },
          QStringLiteral("contact-picker-note")));
      co_return;
    }
    const auto read = [contacts] { return contacts->all(); };
    const auto [list, failure] = co_await settle(read);
    if (!self) co_return;
    if (failure) {
      failed(failure);
      co_return;
    }
    rows(*list);
  }

  void failed(const std::exception_ptr& error) {
    logLine(QStringLiteral("contacts: load failed: ") + errorText(error));
    show(line(
        QString::fromUtf8("Your contacts couldn’t be read. Try again."), TextStyle{.size = 14},
        [](const AppPalette& p) { return p.muted; }, QStringLiteral("contact-picker-note")));
  }

  void rows(QList<PhoneContact> contacts) {
    contacts.removeIf([](const PhoneContact& c) { return c.numbers.isEmpty(); });
    std::stable_sort(contacts.begin(), contacts.end(), [](const auto& a, const auto& b) {
      return a.name.toLower() < b.name.toLower();
    });
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    int shown = 0;
    for (const PhoneContact& contact : contacts)
      for (const ContactNumber& number : contact.numbers) {
        if (shown++ >= kMostRows) break;
        const QString detail =
            number.label ? number.number + QStringLiteral(" · ") + *number.label : number.number;
        auto* row = new OutlinePill(
            contact.name + QStringLiteral("  ") + detail,
            [sheet = QPointer(sheet_), picked = Picked{contact.name, number.number}] {
              if (sheet) sheet->popWith(picked);
            },
            PillOptions{.height = 44, .key = QStringLiteral("contact-picker-") + number.number});
        column->addWidget(row);
      }
    if (shown == 0)
      column->addWidget(line(QStringLiteral("No contacts with a phone number."),
                             TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; }),
                        0, Qt::AlignHCenter);
    show(list);
  }

  void show(QWidget* next) {
    // The layout hands back the item that held the old body: ours to delete.
    delete column_->replaceWidget(body_, next);
    body_->hide();
    body_->deleteLater();
    body_ = next;
  }

  QPointer<BrivoSheet> sheet_;
  QVBoxLayout* column_;
  QWidget* body_;
};

}  // namespace

QCoro::Task<std::optional<Picked>> showContactPickerSheet(QWidget* context) {
  std::optional<Picked> picked = co_await showBrivoSheet<Picked>(
      context, [](BrivoSheet& sheet) -> QWidget* { return new ContactPickerSheet(sheet); }, true);
  co_return picked;
}

ContactStepField::ContactStepField(std::function<void(QString)> onAnswer, bool busy,
                                   QWidget* parent)
    : QWidget(parent), onAnswer_(std::move(onAnswer)), busy_(busy) {
  setObjectName(QStringLiteral("contact-step"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new SectionCaps(QStringLiteral("Tell Brivo"), {}, 0.2));

  auto* box = new FramedBox;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 6, 6, 6);
  row->setSpacing(8);
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("tell-brivo-field"));
  field_->setPlaceholderText(QString::fromUtf8(kHint));
  field_->setFont(TextStyle{.size = 15}.font());
  styleField(field_);
  row->addWidget(field_, 1);
  send_ = new InkPill(
      QString(), [this] { tell(); },
      PillOptions{.icon = BrivoIcon::arrowUpward,
                  .expand = false,
                  .height = 38,
                  .padding = 10,
                  .key = QStringLiteral("tell-brivo-send")});
  send_->setAccessibleName(QStringLiteral("Send"));
  row->addWidget(send_, 0, Qt::AlignBottom);
  column->addWidget(box);
  column->addWidget(new OrDivider);
  pick_ = new OutlinePill(
      QStringLiteral("Choose a phone contact"), [this] { pick(); },
      PillOptions{
          .icon = BrivoIcon::group, .height = 44, .key = QStringLiteral("contact-step-pick")});
  column->addWidget(pick_);
  connect(field_, &QLineEdit::textChanged, this, [this] { sync(); });
  connect(field_, &QLineEdit::returnPressed, this, [this] { tell(); });
  sync();
}

bool ContactStepField::event(QEvent* event) {
  if (event->type() == themeChangeEventType() || event->type() == QEvent::Show) styleField(field_);
  return QWidget::event(event);
}

void ContactStepField::sync() {
  const bool resting = busy_ || parsing_;
  field_->setEnabled(!resting);
  send_->setEnabled(!resting && field_->text().trimmed().size() >= kShortest);
  pick_->setEnabled(!resting);
}

void ContactStepField::answer(const QString& text) {
  if (onAnswer_) onAnswer_(text);
}

void ContactStepField::tell() {
  const QString told = field_->text().trimmed();
  if (told.size() < kShortest || busy_ || parsing_) return;
  parsing_ = true;
  sync();
  ProviderContainer* container = ProviderScope::of(this);
  const auto reader = container ? container->read(contactReaderProvider) : nullptr;
  const auto run = [](QPointer<ContactStepField> self, std::shared_ptr<ContactReader> reader,
                      QString told) -> QCoro::Task<> {
    QString said = told;
    if (reader) {
      const std::optional<ReadContact> contact = co_await reader->read(told);
      if (contact) said = contactLine(contact->name, contact->phone);
    }
    if (!self) co_return;
    self->parsing_ = false;
    self->sync();
    self->answer(said);
  };
  detach(run(QPointer(this), reader, told), "contact step told");
}

void ContactStepField::pick() {
  if (busy_ || parsing_) return;
  const auto run = [](QPointer<ContactStepField> self) -> QCoro::Task<> {
    const std::optional<Picked> picked = co_await showContactPickerSheet(self);
    if (self && picked) self->answer(contactLine(picked->first, picked->second));
  };
  detach(run(QPointer(this)), "contact step pick");
}
