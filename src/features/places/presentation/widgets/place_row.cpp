/*
 * Lays out one saved place as an emoji, up to three lines of text and two buttons. The texts are
 * worked out once in the constructor, so a changed place needs a new row. The buttons only emit
 * signals carrying the whole place; acting on them is left to whoever connects.
 */
#include "features/places/presentation/widgets/place_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/design/emoji_glyph.h"
#include "core/design/styled_text.h"
#include "core/widgets/icon_action.h"

namespace {

StyledText* line(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                 const QString& key) {
  auto* shown = new StyledText(text, style, std::move(color));
  shown->setObjectName(key);
  // A hidden line gets neither height nor spacing from the layout, so a place without a note
  // closes up.
  shown->setVisible(!text.isEmpty());
  return shown;
}

}  // namespace

// Area and city are each looked for within the address, letter case aside. "12 MG Road, Bengaluru"
// with the area "Ashok Nagar" and the city "bengaluru" gives "12 MG Road, Bengaluru, Ashok Nagar".
// They are not compared with each other.
QString PlaceRow::fullAddress(const Place& place) {
  const QString address = place.address.trimmed();
  QStringList parts;
  if (!address.isEmpty()) parts << address;
  for (const QString& part : {place.area.trimmed(), place.city.trimmed()}) {
    if (part.isEmpty() || address.toLower().contains(part.toLower())) continue;
    parts << part;
  }
  return parts.join(QStringLiteral(", "));
}

QString PlaceRow::metaLine(const Place& place) {
  QStringList parts;
  if (place.isDefault) parts << QStringLiteral("Default");
  // A blank note adds no separator: a default place then reads just "Default", and one that is not
  // default gives an empty line, which the row hides.
  if (const QString note = place.note.trimmed(); !note.isEmpty()) parts << note;
  return parts.join(QString::fromUtf8(" · "));
}

PlaceRow::PlaceRow(const Place& place, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("place-row-") + place.id);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 14, 0, 14);
  row->setSpacing(12);
  row->addWidget(
      new EmojiGlyph(place.emoji.isEmpty() ? QString::fromUtf8(kPlacePin) : place.emoji, 22), 0,
      Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(3);
  auto* label = line(place.label, TextStyle{.size = 15, .weight = 600}, &ink,
                     QStringLiteral("place-label-") + place.id);
  label->setMaxLines(2);
  words->addWidget(label);
  words->addWidget(line(fullAddress(place), TextStyle{.size = 13, .lineHeight = 1.35}, &muted,
                        QStringLiteral("place-address-") + place.id));
  words->addWidget(line(metaLine(place), TextStyle{.size = 12}, &muted,
                        QStringLiteral("place-meta-") + place.id));
  // The stretch gives the words all the spare width and keeps the buttons at the right edge.
  row->addLayout(words, 1);
  // The click handlers need a copy of their own, because the constructor's reference may no longer
  // be valid when a button is pressed.
  const Place shown = place;
  edit_ = new IconAction(BrivoIcon::edit, QStringLiteral("Edit ") + place.label,
                         [this, shown] { emit editRequested(shown); });
  edit_->setObjectName(QStringLiteral("place-edit-") + place.id);
  delete_ = new IconAction(BrivoIcon::deleteOutline, QStringLiteral("Delete ") + place.label,
                           [this, shown] { emit deleteRequested(shown); });
  delete_->setObjectName(QStringLiteral("place-delete-") + place.id);
  row->addWidget(edit_, 0, Qt::AlignTop);
  row->addWidget(delete_, 0, Qt::AlignTop);
}
