#pragma once

#include <QWidget>

#include "features/places/domain/place.h"

class IconAction;

// One saved place in the list: its emoji, the label, the full address and the meta line, with
// an edit and a delete button.
class PlaceRow : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceRow(const Place& place, QWidget* parent = nullptr);

  // The address, then the area and the city where the address does not already name them.
  static QString fullAddress(const Place& place);
  // "Default" for the default place, then the note, joined with " · ".
  static QString metaLine(const Place& place);

  IconAction* editButton() const { return edit_; }
  IconAction* deleteButton() const { return delete_; }

 signals:
  void editRequested(const Place& place);
  void deleteRequested(const Place& place);

 private:
  IconAction* edit_;
  IconAction* delete_;
};
