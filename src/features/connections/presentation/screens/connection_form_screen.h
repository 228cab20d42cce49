#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "features/connections/presentation/providers/connections_providers.h"

class BrivoField;
class ConnectionPreferences;
class DuplicateNotice;
class PillButton;
class PillDropdown;
class QVBoxLayout;
class StyledText;
class TellBrivoBox;
class TwoWaySwitch;

// Adds a trusted person or place, or edits one: typed field by field, filled from one sentence
// the service reads ("Tell Brivo"), or started from a phone contact. Saving checks the entry,
// then warns when its number is already saved for another entry and offers to keep both, to open
// the other (adding) or to merge into it (editing).
class ConnectionForm : public QWidget {
  Q_OBJECT
 public:
  ConnectionForm(ProviderContainer& container, std::optional<Connection> editing,
                 QWidget* parent = nullptr);

  bool editing() const { return editing_.has_value(); }
  bool busy() const { return busy_; }
  int fills() const { return fills_; }
  std::optional<QString> error() const { return error_; }
  QList<Connection> duplicates() const { return duplicates_; }
  // The entry as it would be saved now.
  ConnectionDraft draft() const;
  // The categories offered: the user's, then the entry's own when they lack it.
  QStringList categories() const;

  QCoro::Task<> tellBrivo(QString text);
  QCoro::Task<> pickContact();
  QCoro::Task<> addCategory();
  QCoro::Task<> save(bool keepBoth = false);
  QCoro::Task<> mergeInto(Connection target);

  TellBrivoBox* tellBox() const { return tell_; }
  ConnectionPreferences* preferences() const { return preferences_; }
  PillButton* saveButton() const { return save_; }
  DuplicateNotice* duplicateNotice() const { return notice_; }

 private:
  // Runs an action with the form busy; a failure is shown while the form is.
  QCoro::Task<> run(std::function<QCoro::Task<>()> action);
  void set(const ConnectionDraftChange& change);
  void fill(const ConnectionDraft& draft);
  void sync();
  void userEdited();
  void leaveFor(const QString& location, bool replaceWhole);

  ProviderContainer& container_;
  std::optional<Connection> editing_;
  ConnectionDraft base_;
  int fills_ = 0;
  bool busy_ = false;
  std::optional<QString> error_;
  QList<Connection> duplicates_;

  TellBrivoBox* tell_ = nullptr;
  PillButton* pick_ = nullptr;
  TwoWaySwitch* kind_;
  BrivoField* name_;
  BrivoField* phone_;
  BrivoField* whatsapp_;
  PillDropdown* category_;
  BrivoField* newCategory_;
  PillButton* addCategory_;
  ConnectionPreferences* preferences_;
  QVBoxLayout* noticeSlot_;
  QWidget* noticeHolder_ = nullptr;
  DuplicateNotice* notice_ = nullptr;
  QStringList noticeIds_;
  StyledText* errorText_;
  PillButton* save_;
  Subscription categoriesSub_;
};

// The route's screen: a new entry's form, or the form over the entry with the id once its page
// has loaded (a retry while it fails).
class ConnectionFormScreen : public QWidget {
  Q_OBJECT
 public:
  ConnectionFormScreen(ProviderContainer& container, std::optional<QString> id,
                       QWidget* parent = nullptr);

  ConnectionForm* form() const { return form_; }
  // "form", "loading" or "error".
  QString shownState() const { return shown_; }

 private:
  void render();
  void setBody(QWidget* body, const QString& state);

  ProviderContainer& container_;
  std::optional<QString> id_;
  QVBoxLayout* outer_;
  QWidget* body_ = nullptr;
  ConnectionForm* form_ = nullptr;
  QString shown_;
  Subscription detailSub_;
};
