#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "features/connections/presentation/providers/connections_providers.h"

class BrivoField;
class PageHeader;
class QVBoxLayout;
class SegmentedPills;
class StyledText;
class TextAction;

// The page of one trusted person or place: who they are and how they are reached, a box to ask
// the assistant about them (which opens a chat), a first routine to set up, their activity (with
// the review of a drafted hand-off), their routines, everything told about them, and the ways to
// disconnect or delete them. One action runs at a time: another started meanwhile is dropped.
class ConnectionDetailScreen : public QWidget {
  Q_OBJECT
 public:
  enum Tab { activity = 0, routines = 1, about = 2 };

  ConnectionDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);
  ~ConnectionDetailScreen() override;

  const QString& connectionId() const { return id_; }
  bool busy() const { return busy_; }
  int tab() const { return tab_; }
  void selectTab(int tab);
  // "loading", "error" or "page".
  QString shownState() const { return shown_; }

  BrivoField* askField() const { return ask_; }
  SegmentedPills* tabs() const { return tabs_; }

  // The page's actions, as its controls run them.
  void askBrivo();
  QCoro::Task<> toggleDisconnected();
  QCoro::Task<> deleteConnection();
  QCoro::Task<> handoff(ConnectionActivity item);
  QCoro::Task<> newRoutine();
  QCoro::Task<> refresh();

  // Runs one action at a time: while one runs, another is dropped. A failure is shown while the
  // page is.
  void run(std::function<QCoro::Task<>()> action);

 private:
  void render();
  void buildPage();
  void fillPage(const ConnectionDetail& detail);
  void setBody(QWidget* body, const QString& state);
  void syncBusy();
  void forgetPage();
  // Pushes the location, or goes back with it as the fallback.
  void navigate(const QString& location, bool push = true);
  QWidget* suggestionFor(const Connection& connection);
  QWidget* tabContent(const ConnectionDetail& detail);
  QWidget* actionsFor(const Connection& connection);
  std::optional<ConnectionDetail> shownDetail() const;

  ProviderContainer& container_;
  QString id_;
  int tab_ = activity;
  bool busy_ = false;
  QString shown_;
  QVBoxLayout* outer_;
  QWidget* body_ = nullptr;

  // The page, once there is a connection to show.
  QWidget* page_ = nullptr;
  PageHeader* header_ = nullptr;
  QVBoxLayout* headerSlot_ = nullptr;
  QVBoxLayout* infoSlot_ = nullptr;
  BrivoField* ask_ = nullptr;
  QVBoxLayout* suggestionSlot_ = nullptr;
  SegmentedPills* tabs_ = nullptr;
  QVBoxLayout* tabSlot_ = nullptr;
  QVBoxLayout* actionsSlot_ = nullptr;
  QList<QPointer<QWidget>> busyControls_;
  bool disconnected_ = false;

  Subscription detailSub_;
  Subscription routinesSub_;
};
