#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "core/di/provider.h"

class QWidget;

// A name and one of its numbers, picked from the device's contacts.
using PickedContact = std::pair<QString, QString>;

// How the connection form opens the contact picker, which belongs to the contacts of the calls
// feature (above this one): start-up fills `pick`. Left empty, nothing is picked.
struct ContactPickerHook {
  std::function<QCoro::Task<std::optional<PickedContact>>(QWidget* over)> pick;
};

extern const Provider<ContactPickerHook> contactPickerProvider;
