/*
 * Builds a collapsible card of form fields that leaves every decision to its owner. The nine texts
 * stay in their input fields, while a pick of channel, quiet hours or opt-out only goes out as a
 * signal. The owner answers through the setters, which store the value in options_ and update the
 * control, so an unanswered pick leaves options_ as it was. sync() derives what is visible from
 * open_ and options_, and whatever changes one of its inputs has to call it afterwards.
 * PreferenceControllers holds null pointers until the constructor has built the fields, so filling
 * and reading come after that.
 */
#include "features/connections/presentation/widgets/connection_preferences.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/motion.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/text/text_patterns.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/connections/presentation/widgets/form_parts.h"

namespace {

constexpr Clock::Duration kSpin{180};
// Where the picker opens while an end has no time yet.
const QTime kQuietStartDefault(22, 0);
// Together with 22:00 this runs over midnight, so an end earlier than its start is a normal pair
// and nothing here compares the two.
const QTime kQuietEndDefault(7, 0);
// The order of the menu. A choice travels as a position in this list, not as the enum's value, so
// labels and channels must both be taken from here.
const QList<ConnectionChannel> kChannels{ConnectionChannel::whatsapp, ConnectionChannel::call,
                                         ConnectionChannel::sms};

// A label above a field without a hint; a field of up to n lines starts at n lines for 2 or 3
// and at 3 beyond.
QWidget* labelled(const QString& label, BrivoField** field, int maxLines = 1,
                  const QString& key = {}) {
  *field = new BrivoField(BrivoFieldOptions{.hint = QString(),
                                            .minLines = maxLines > 1 ? std::min(maxLines, 3) : 1,
                                            .maxLines = maxLines,
                                            .key = key,
                                            .capitalization = TextCapitalization::sentences});
  // The caller gets two things: the wrapper, to lay out or hide, and through *field the input
  // itself, to read. With maxLines 2 the field starts at 2 lines, with 4 it starts at 3.
  return labelledControl(label, *field);
}

// A channel that is not in kChannels gives -1, which goes on to the dropdown as its selected
// index.
int channelIndex(ConnectionChannel channel) { return int(kChannels.indexOf(channel)); }

QStringList channelLabels() {
  QStringList labels;
  for (ConnectionChannel channel : kChannels) labels << labelOf(channel);
  return labels;
}

}  // namespace

// ---- texts ----

QList<BrivoField*> PreferenceControllers::all() const {
  return {role,     services,      instructions, language,    address,
          location, contactPerson, hours,        contactTimes};
}

// const covers the pointers only; the fields behind them do change. All nine are dereferenced, so
// they must have been built.
void PreferenceControllers::fill(const ConnectionDraft& draft) const {
  role->setText(draft.role);
  services->setText(draft.services);
  instructions->setText(draft.instructions);
  language->setText(draft.language);
  address->setText(draft.address);
  location->setText(draft.location);
  contactPerson->setText(draft.contactPerson);
  hours->setText(draft.hours);
  contactTimes->setText(draft.contactTimes);
}

// Works on its own copy: what the nine fields do not cover, such as name and kind, comes through
// from the draft passed in. Hidden fields are read as well.
ConnectionDraft PreferenceControllers::readInto(ConnectionDraft draft) const {
  return draft.copyWith({.role = role->text(),
                         .services = services->text(),
                         .instructions = instructions->text(),
                         .language = language->text(),
                         .address = address->text(),
                         .location = location->text(),
                         .contactPerson = contactPerson->text(),
                         .hours = hours->text(),
                         .contactTimes = contactTimes->text()});
}

// Both parts need two digits, so "7:05" gives nothing, and so does an empty text, which stands for
// an end without a time.
std::optional<QTime> parseQuietTime(const QString& text) {
  static const QRegularExpression pattern = humanizer::jsRegex(uR"(^(\d{2}):(\d{2})$)");
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
  // The pattern alone lets "24:00" and "12:75" through; QTime marks them invalid because hours
  // stop at 23 and minutes at 59.
  if (!time.isValid()) return std::nullopt;
  return time;
}

// Drops the seconds, and an invalid time gives an empty string. What it writes for a valid time,
// parseQuietTime() can read back.
QString quietTimeText(QTime time) { return time.toString(QStringLiteral("HH:mm")); }

// ---- header ----

// "Preferences & private notes" with a plus that turns into a cross while the section is open.
class ConnectionPreferences::Header final : public Tappable {
 public:
  // The text is drawn by paintEvent() below; setting it on the button also gives assistive tools a
  // name to read.
  Header(ConnectionPreferences* owner) : Tappable(owner), owner_(owner) {
    setObjectName(QStringLiteral("connection-preferences"));
    setText(QStringLiteral("Preferences & private notes"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette pal = AppPalette::of(this);
    paintInk(p, roundedPath(QRectF(rect()), 12), pal.ink);
    p.setFont(TextStyle{.size = 14, .weight = 500}.font());
    p.setPen(pal.ink);
    // The text ends 40 pixels before the right edge. The icon, 22 wide and centred 18 from that
    // edge, begins at 29, so 11 pixels stay free between them.
    p.drawText(QRectF(4, 0, width() - 44, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QPointF centre(width() - 18.0, height() / 2.0);
    // The origin moves to the icon's centre before the rotation, so the plus turns on the spot.
    // Halfway through, at turn 0.5, it stands at 22.5 degrees.
    p.translate(centre);
    p.rotate(45 * owner_->turn());
    paintIcon(p, QRectF(-11, -11, 22, 22), BrivoIcon::add, pal.ink, 22);
  }

 private:
  // Stays an ancestor even after the card's layout has reparented the header, so it outlives the
  // header.
  ConnectionPreferences* owner_;
};

// ---- section ----

ConnectionPreferences::ConnectionPreferences(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), open_(options_.startsOpen) {
  // open_ was initialised from the member options_, not from the moved-from parameter, which works
  // because the class declares options_ before open_.
  setAttribute(Qt::WA_TranslucentBackground);
  spin_ = new ClockAnimation(this, kSpin);
  // Jumps to the end position without an animation. The header, which reads this value when it
  // paints, is made and connected only afterwards.
  spin_->setValue(open_ ? 1 : 0);
  header_ = new Header(this);
  connect(spin_, &ClockAnimation::valueChanged, header_, [this] { header_->update(); });
  connect(header_, &QAbstractButton::clicked, this, [this] { toggle(); });

  body_ = new QWidget;
  body_->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(12);
  // Each labelled() call below stores its new field in one of these pointers, which is how the
  // controllers get filled.
  PreferenceControllers& c = controllers_;
  column->addWidget(labelled(QStringLiteral("Role or relationship"), &c.role, 1,
                             QStringLiteral("connection-role")));
  column->addWidget(labelled(QStringLiteral("Services or responsibilities"), &c.services));
  column->addWidget(labelled(QStringLiteral("Standing instructions (private)"), &c.instructions, 4,
                             QStringLiteral("connection-instructions")));
  column->addWidget(labelled(QStringLiteral("Preferred language"), &c.language));
  // The wrappers are kept rather than the inputs, so that a label disappears together with its
  // field.
  businessOnly_ << labelled(QStringLiteral("Address"), &c.address, 2)
                << labelled(QStringLiteral("Location or directions"), &c.location)
                << labelled(QStringLiteral("Preferred business contact"), &c.contactPerson)
                << labelled(QStringLiteral("Operating hours"), &c.hours);
  for (QWidget* field : businessOnly_) column->addWidget(field);
  column->addWidget(labelled(QStringLiteral("Preferred contact times"), &c.contactTimes));

  channel_ = new PillDropdown(channelLabels(), channelIndex(options_.channel));
  connect(channel_, &PillDropdown::chosen, this, [this](int index) {
    // The index is a position in kChannels, and one outside the list is dropped.
    if (index >= 0 && index < kChannels.size()) emit channelChosen(kChannels[index]);
  });
  channel_->setObjectName(QStringLiteral("connection-channel"));
  column->addWidget(labelledControl(QStringLiteral("Preferred communication"), channel_));

  start_ = new TimeField(options_.quietStart);
  start_->setObjectName(QStringLiteral("connection-quiet-start"));
  end_ = new TimeField(options_.quietEnd);
  end_->setObjectName(QStringLiteral("connection-quiet-end"));
  for (TimeField* field : {start_, end_})
    connect(field, &QAbstractButton::clicked, this, [this, start = field == start_] {
      // The picker is a coroutine that waits for the user. Detaching it lets the click handler
      // return while the picker is still open.
      detach(pickQuietTime(start), "connection form: quiet hours");
    });
  auto* times = new QWidget;
  times->setAttribute(Qt::WA_TranslucentBackground);
  auto* pair = new QHBoxLayout(times);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(12);
  for (const auto& [label, field] :
       {std::pair{QStringLiteral("From"), start_}, std::pair{QStringLiteral("Until"), end_}}) {
    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    side->addWidget(
        new StyledText(label, TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; }));
    side->addWidget(field);
    // Equal stretch gives both ends the same width.
    pair->addLayout(side, 1);
  }
  column->addWidget(labelledControl(QStringLiteral("Quiet hours (your local time)"), times));
  // Two empty texts mean no quiet hours. The button goes away once the owner passes them back
  // through setQuietHours().
  clear_ = new TextAction(QStringLiteral("Clear quiet hours"),
                          [this] { emit quietHoursChosen(QString(), QString()); });
  clear_->setObjectName(QStringLiteral("connection-quiet-clear"));
  column->addWidget(clear_, 0, Qt::AlignRight);

  optedOut_ = new CheckRow(QStringLiteral("Opted out of communication"), options_.optedOut);
  connect(optedOut_, &CheckRow::changed, this, &ConnectionPreferences::optedOutChosen);
  optedOut_->setObjectName(QStringLiteral("connection-opted-out"));
  column->addWidget(optedOut_);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(new FormCard({header_, body_}));
  // Has to wait until the card's layout has given body_ a parent: showing a widget without one
  // would open it as a window of its own.
  sync();
}

qreal ConnectionPreferences::turn() const { return spin_->value(); }

// The body appears or vanishes at once; only the icon takes time to turn.
void ConnectionPreferences::toggle() {
  open_ = !open_;
  if (open_)
    spin_->forward();
  else
    spin_->reverse();
  sync();
}

// Unlike toggle(), this sets the icon straight to its end position, so a form that is reset does
// not seem to react to a tap.
void ConnectionPreferences::restart(bool startsOpen) {
  open_ = startsOpen;
  spin_->setValue(open_ ? 1 : 0);
  header_->update();
  sync();
}

// Going from business to person and back brings the typed business texts back, since only
// visibility changes.
void ConnectionPreferences::setBusiness(bool business) {
  options_.business = business;
  sync();
}

// setChoices() takes labels and index together and emits nothing, so answering channelChosen with
// this call cannot loop.
void ConnectionPreferences::setChannel(ConnectionChannel channel) {
  options_.channel = channel;
  channel_->setChoices(channelLabels(), channelIndex(channel));
}

void ConnectionPreferences::setQuietHours(const QString& start, const QString& end) {
  options_.quietStart = start;
  options_.quietEnd = end;
  start_->setTime(start);
  end_->setTime(end);
  sync();
}

// No sync() here, because no part's visibility depends on this value.
void ConnectionPreferences::setOptedOut(bool optedOut) {
  options_.optedOut = optedOut;
  optedOut_->setValue(optedOut);
}

void ConnectionPreferences::sync() {
  body_->setVisible(open_);
  // Hidden business fields keep their text.
  for (QWidget* field : businessOnly_) field->setVisible(options_.business);
  // One end is enough: a start of "22:00" with an empty end can still be cleared.
  clear_->setVisible(!options_.quietStart.isEmpty() || !options_.quietEnd.isEmpty());
}

QCoro::Task<> ConnectionPreferences::pickQuietTime(bool start) {
  // The section may be destroyed while the picker is open, and this pointer turns null when that
  // happens.
  const QPointer<ConnectionPreferences> self(this);
  const QString current = start ? options_.quietStart : options_.quietEnd;
  // A text that cannot be read as a time is treated like an empty one, and the picker opens at the
  // default for that end.
  const QTime initial =
      parseQuietTime(current).value_or(start ? kQuietStartDefault : kQuietEndDefault);
  const std::optional<QTime> picked = co_await pickTime(this, initial);
  // No member may be touched before this check. A picker closed without a time ends here too, with
  // nothing emitted.
  if (!self || !picked) co_return;
  const QString text = quietTimeText(*picked);
  // The signal carries both ends, and the other one is read only now, so a change made while the
  // picker was open is kept. Picking 07:00 as the end with no start sends an empty text and
  // "07:00".
  if (start)
    emit quietHoursChosen(text, options_.quietEnd);
  else
    emit quietHoursChosen(options_.quietStart, text);
}
