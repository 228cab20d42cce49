/*
 * Shows the form for a new or existing place and hands back what was entered as a PlaceDraft. The
 * text fields keep their own text, while the emoji, the default switch and the pin live in
 * members; draft() gathers both. render() brings the emoji choices, the pin note and the save
 * button in line with them. The rule to watch is the pin's: a change of address can take it out of
 * the draft.
 */
#include "features/places/presentation/widgets/place_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/brivo_switch.h"
#include "core/design/emoji_glyph.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/wrap_row.h"

namespace {

constexpr int kChoiceSize = 44;
constexpr auto kStartEmoji = "🏠";

// One emoji to choose: a circle, filled and ringed while it is the chosen one.
class EmojiChoice final : public Tappable {
 public:
  EmojiChoice(const QString& emoji, QWidget* parent = nullptr) : Tappable(parent) {
    setText(emoji);
    setAccessibleName(emoji);
    setFixedSize(kChoiceSize, kChoiceSize);
    setCheckable(true);
  }
  QSize sizeHint() const override { return QSize(kChoiceSize, kChoiceSize); }

 protected:
  // Without this override a click would toggle the button by itself, and clicking the chosen emoji
  // again would clear its ring. render() uses setChecked, which does not pass through here.
  void nextCheckState() override {}  // the sheet decides what is chosen
  void paintEvent(QPaintEvent*) override {
    const AppPalette palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the ring: a 1.5 wide pen reaches 0.75 beyond the 42 wide circle,
    // which still fits in the 44 wide button.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isChecked()) {
      p.setPen(QPen(palette.ink, 1.5));
      p.setBrush(palette.secondary);
      p.drawEllipse(box);
    }
    paintInk(p, stadiumPath(box), palette.ink);
    p.setFont(EmojiGlyph::font(20));
    p.setPen(palette.ink);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

QString trimmedText(const BrivoField* field) { return field->text().trimmed(); }

}  // namespace

const QStringList& PlaceSheet::emojis() {
  static const QStringList list{
      QString::fromUtf8("🏠"), QString::fromUtf8("🏢"),       QString::fromUtf8("🏋\uFE0F"),
      QString::fromUtf8("👪"), QString::fromUtf8("❤\uFE0F"), QString::fromUtf8("🏫"),
      QString::fromUtf8("☕"), QString::fromUtf8("📍"),
  };
  return list;
}

PlaceSheet::PlaceSheet(ProviderContainer& container, std::optional<Place> initial, QWidget* parent)
    : QWidget(parent), initial_(std::move(initial)) {
  setObjectName(QStringLiteral("place-sheet"));
  // An empty place stands in when adding, so both cases fill the form by the same path.
  const Place start = initial_.value_or(Place{});
  emoji_ = start.emoji.isEmpty() ? QString::fromUtf8(kStartEmoji) : start.emoji;
  isDefault_ = start.isDefault;
  lat_ = start.lat;
  lng_ = start.lng;
  placeId_ = start.placeId;
  // A stored pin belongs to the stored address, so it holds when the sheet opens and until that
  // text is changed.
  pinnedAddress_ = start.address;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(0);
  auto* title =
      new StyledText(initial_ ? QStringLiteral("Edit place") : QStringLiteral("Add a place"),
                     sheetTitleStyle(), &ink, this);
  title->setObjectName(QStringLiteral("place-title"));
  column->addWidget(title);
  column->addSpacing(14);

  auto* choices = new WrapRow(8, this);
  for (const QString& emoji : emojis()) {
    auto* choice = new EmojiChoice(emoji);
    choice->setObjectName(QStringLiteral("place-emoji-") + emoji);
    connect(choice, &QAbstractButton::clicked, this, [this, emoji] { chooseEmoji(emoji); });
    choices->add(choice);
    emojiChoices_ << choice;
  }
  column->addWidget(choices);
  column->addSpacing(16);

  // Only the label and the address redraw on typing, since they decide whether the draft is valid
  // and whether the pin holds. Area, city and note affect neither and are read when a draft is
  // made.
  const auto redraw = [this](const QString&) { render(); };
  label_ = new BrivoField({.hint = QString::fromUtf8("Home, Office, Gym…"),
                           .label = QStringLiteral("Label"),
                           .key = QStringLiteral("place-label"),
                           .onChanged = redraw,
                           .capitalization = TextCapitalization::sentences,
                           .text = start.label});
  column->addWidget(label_);
  column->addSpacing(14);

  search_ = new AddressSearch(container, this);
  connect(search_, &AddressSearch::picked, this, &PlaceSheet::takePick);
  column->addWidget(search_);
  column->addSpacing(10);

  address_ = new BrivoField({.hint = QStringLiteral("Flat, street and landmark"),
                             .label = QStringLiteral("Address"),
                             .minLines = 2,
                             .maxLines = 3,
                             .key = QStringLiteral("place-address"),
                             .onChanged = redraw,
                             .capitalization = TextCapitalization::sentences,
                             .text = start.address});
  column->addWidget(address_);

  // Always built, even without a pin; render() shows or hides it as the address changes.
  pinnedNote_ = new QWidget(this);
  pinnedNote_->setObjectName(QStringLiteral("place-pinned"));
  auto* pinnedRow = new QHBoxLayout(pinnedNote_);
  pinnedRow->setContentsMargins(4, 8, 0, 0);
  pinnedRow->setSpacing(6);
  pinnedRow->addWidget(new IconView(BrivoIcon::check, 14, &muted));
  pinnedRow->addWidget(
      new StyledText(QStringLiteral("Pinned on the map"), TextStyle{.size = 12.5}, &muted), 1);
  column->addWidget(pinnedNote_);
  column->addSpacing(14);

  auto* parts = new QHBoxLayout;
  parts->setSpacing(10);
  area_ = new BrivoField({.hint = QStringLiteral("Ashok Nagar"),
                          .label = QStringLiteral("Area"),
                          .key = QStringLiteral("place-area"),
                          .capitalization = TextCapitalization::words,
                          .text = start.area});
  city_ = new BrivoField({.hint = QStringLiteral("Bengaluru"),
                          .label = QStringLiteral("City"),
                          .key = QStringLiteral("place-city"),
                          .capitalization = TextCapitalization::words,
                          .text = start.city});
  parts->addWidget(area_, 1);
  parts->addWidget(city_, 1);
  column->addLayout(parts);
  column->addSpacing(14);

  note_ = new BrivoField({.hint = QStringLiteral("Use Gate 2 and call security."),
                          .label = QStringLiteral("Note"),
                          .key = QStringLiteral("place-note"),
                          .capitalization = TextCapitalization::sentences,
                          .text = start.note});
  column->addWidget(note_);
  column->addSpacing(16);

  auto* defaultRow = new QHBoxLayout;
  defaultRow->setSpacing(12);
  auto* defaultWords = new QVBoxLayout;
  defaultWords->setSpacing(2);
  defaultWords->addWidget(new StyledText(QStringLiteral("Use as my default"),
                                         TextStyle{.size = 15, .weight = 500}, &ink));
  defaultWords->addWidget(
      new StyledText(QStringLiteral("Brivo delivers here unless you say otherwise."),
                     TextStyle{.size = 12.5}, &muted));
  defaultRow->addLayout(defaultWords, 1);
  default_ = new BrivoSwitch(isDefault_);
  default_->setObjectName(QStringLiteral("place-default"));
  // clicked carries the new state. Nothing else on the sheet depends on it, so no render() is
  // needed.
  connect(default_, &QAbstractButton::clicked, this, [this](bool on) { isDefault_ = on; });
  defaultRow->addWidget(default_, 0, Qt::AlignVCenter);
  column->addLayout(defaultRow);
  column->addSpacing(20);

  // Starts without an action; render() supplies one once the draft is valid.
  save_ = new InkPill(initial_ ? QStringLiteral("Save changes") : QStringLiteral("Save place"), {},
                      {.key = QStringLiteral("place-save")});
  column->addWidget(save_);
  // Must come after all the widgets exist, because it reads the fields and updates the choices,
  // the note and the button.
  render();
}

// Decides whether the coordinates still belong to the address. After a pick with a place id for
// "12 MG Road", typing "14 MG Road" drops the pin, and typing the old text again brings it back,
// because the coordinates are kept meanwhile. Spaces at the ends do not count.
bool PlaceSheet::pinned() const {
  if (!lat_) return false;
  if (pinnedHere_) return true;
  return trimmedText(address_) == pinnedAddress_.trimmed();
}

PlaceDraft PlaceSheet::draft() const {
  // Asked once for all three values, so the coordinates and the place id go into the draft
  // together or not at all.
  const bool pin = pinned();
  return PlaceDraft{
      .emoji = emoji_,
      .label = label_->text(),
      .address = address_->text(),
      .area = area_->text(),
      .city = city_->text(),
      .note = note_->text(),
      .isDefault = isDefault_,
      .lat = pin ? lat_ : std::nullopt,
      .lng = pin ? lng_ : std::nullopt,
      .placeId = pin ? placeId_ : std::nullopt,
  };
}

void PlaceSheet::takePick(const AddressPick& pick) {
  // A part the pick leaves empty keeps what the field already holds, whereas the pin below is
  // always replaced.
  if (!pick.address.isEmpty()) address_->setText(pick.address);
  if (!pick.area.isEmpty()) area_->setText(pick.area);
  if (!pick.city.isEmpty()) city_->setText(pick.city);
  lat_ = pick.lat;
  lng_ = pick.lng;
  placeId_ = pick.placeId;
  // Read back from the field after it was set: if the pick had no address, the pin is tied to the
  // text already there.
  pinnedAddress_ = address_->text();
  // A pick without a place id stays pinned however the address is edited afterwards. The next pick
  // with an id sets this back to false, and the text comparison applies again.
  pinnedHere_ = !pick.placeId.has_value();
  render();
}

// An emoji outside the offered list, as a stored place may have, is kept in the draft although no
// choice is ringed.
void PlaceSheet::chooseEmoji(const QString& emoji) {
  emoji_ = emoji;
  render();
}

void PlaceSheet::render() {
  for (QWidget* choice : emojiChoices_) {
    // The cast holds because the constructor fills this list with EmojiChoice buttons only.
    auto* button = static_cast<QAbstractButton*>(choice);
    button->setChecked(button->text() == emoji_);
  }
  pinnedNote_->setVisible(pinned());
  const PlaceDraft now = draft();
  if (now.isValid()) {
    QPointer<PlaceSheet> self(this);
    save_->setOnTap([self] {
      if (!self) return;
      // Taken at the tap and not captured during render(), because area, city, note and the switch
      // change without a redraw and would be out of date.
      const PlaceDraft saving = self->draft();
      emit self->saved(saving);
      // The guard is tested again because a slot connected to saved may have destroyed the form.
      // Outside a BrivoSheet the signal is the only result.
      if (BrivoSheet* sheet = self ? BrivoSheet::of(self) : nullptr) sheet->popWith(saving);
    });
  } else {
    // An empty action replaces the earlier one, so a label cleared after being valid cannot be
    // saved.
    save_->setOnTap({});
  }
}

// Opens the form in a sheet above the given widget and waits for its draft; without a widget there
// is no draft. The container is held by address only, so it must outlive the sheet.
QCoro::Task<std::optional<PlaceDraft>> showPlaceSheet(QWidget* context,
                                                      ProviderContainer& container,
                                                      std::optional<Place> initial) {
  if (!context) co_return std::nullopt;
  ProviderContainer* scope = &container;
  const BrivoSheet::Builder builder = [scope, initial](BrivoSheet&) -> QWidget* {
    return new PlaceSheet(*scope, initial);
  };
  std::optional<PlaceDraft> draft = co_await showBrivoSheet<PlaceDraft>(context, builder);
  co_return draft;
}
