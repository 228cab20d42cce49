#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "features/calls/domain/contacts.h"
#include "features/connections/presentation/providers/contact_picker_hook.h"

class BrivoField;
class BrivoSheet;
class QVBoxLayout;

// The device's contacts to pick one number from: a search, then a row per number of every match
// (at most kMostRows). Where access is refused the sheet says so and offers the system's settings;
// where the contacts cannot be read (as on this desktop) it says that, and the number can be typed
// instead.
class ContactPickerSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMostRows = 60;  // whatever the size of the address book
  static constexpr auto kDenied =
      "Brivo can’t see your contacts. Allow it in Settings, or type the number instead.";
  static constexpr auto kFailed = "Your contacts couldn’t be read. Try again.";
  static constexpr auto kNoNumbers = "No contacts with a phone number.";
  static constexpr auto kKeepTyping = "Keep typing to find someone else.";

  explicit ContactPickerSheet(BrivoSheet& sheet, QWidget* parent = nullptr);

  static QString rowKey(const QString& number);
  // "loading", "denied", "failed" or "loaded".
  QString shownState() const { return shown_; }
  BrivoField* searchField() const { return search_; }
  // The rows shown, in order, as (name, number).
  QList<std::pair<QString, QString>> shownRows() const { return rows_; }

 private:
  QCoro::Task<> load();
  void showDenied();
  void showFailed(const std::exception_ptr& error);
  void showLoaded(QList<PhoneContact> contacts);
  void drawRows();
  void setBody(QWidget* body, const QString& state);

  QPointer<BrivoSheet> sheet_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QString shown_;
  QList<PhoneContact> contacts_;
  BrivoField* search_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QWidget* rowsBox_ = nullptr;
  QList<std::pair<QString, QString>> rows_;
};

// Opens the picker over the context; the contact's name and the picked number, or none when the
// sheet is closed without a choice.
QCoro::Task<std::optional<PickedContact>> showContactPickerSheet(QWidget* context);

// Lets the connection form open this picker.
void registerContactPicker(ContactPickerHook& hook);
