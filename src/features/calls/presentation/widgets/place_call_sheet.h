#pragma once

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/calls/domain/call_language.h"
#include "features/calls/domain/phone_call.h"

class BrivoField;
class ChipPill;
class InkPill;
class StyledText;

// The short form that asks the assistant to place a call: the number, who it is, what to say or
// find out, and the language. The Call button waits for a number that can be dialed and a name;
// a failure stays on the sheet under the fields, which keep their text.
class PlaceCallSheet final : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceCallSheet(ProviderContainer& container, QWidget* parent = nullptr);

  bool ready() const;
  bool busy() const { return busy_; }
  CallLanguage language() const { return language_; }
  std::optional<QString> error() const { return error_; }
  BrivoField* numberField() const { return number_; }
  BrivoField* whoField() const { return who_; }
  BrivoField* noteField() const { return note_; }
  InkPill* callButton() const { return go_; }
  ChipPill* languageChip(CallLanguage language) const { return chips_.value(int(language)); }

  // The Call button: places the call, then closes the sheet with it.
  QCoro::Task<> place();

 signals:
  void placed(const PhoneCall& call);

 private:
  void render();

  ProviderContainer& container_;
  BrivoField* number_;
  BrivoField* who_;
  BrivoField* note_;
  QMap<int, ChipPill*> chips_;
  StyledText* errorText_;
  InkPill* go_;
  CallLanguage language_ = CallLanguage::english;
  bool busy_ = false;
  std::optional<QString> error_;
};

// Opens the sheet; completes with the placed call, or none when the user closes it.
QCoro::Task<std::optional<PhoneCall>> showPlaceCallSheet(QWidget* context,
                                                         ProviderContainer& container);
