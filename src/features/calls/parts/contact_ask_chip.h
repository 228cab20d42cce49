#pragma once

#include <QString>
#include <QWidget>

class ProviderContainer;

// The offer, under an assistant message that asks for a phone number, to pick one from the
// device's contacts. This desktop has no address book to offer: the chip takes no room and draws
// nothing; it only makes the contacts service ready, as a platform with contacts would to check
// its access. Messages are named by their conversation id and text.
class ContactAskChip final : public QWidget {
  Q_OBJECT
 public:
  ContactAskChip(const QString& conversationId, const QString& text, ProviderContainer* container,
                 QWidget* parent = nullptr);

  QSize sizeHint() const override { return {0, 0}; }
  QSize minimumSizeHint() const override { return {0, 0}; }
};
