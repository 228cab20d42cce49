#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/calls/domain/forward_setup.h"
#include "features/calls/domain/phone_call.h"

class CallsListModel;
class OutlinePill;
class QListView;
class QStackedLayout;
class RefreshButton;
class SearchPill;
class StyledText;
class Tappable;

// What the calls list shows below its search.
enum class CallsBody { loading, error, empty, noMatch, list };

// "All Calls" (route "/calls"): every call the assistant placed or answered, searchable, with a
// way to ask for a new call, the call settings, and an invitation to set up call answering while
// the user's number is not saved. F5 and the refresh button load the list again.
class CallsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CallsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  CallsBody body() const { return body_; }
  QListView* list() const { return list_; }
  CallsListModel* model() const { return model_; }
  SearchPill* search() const { return search_; }
  Tappable* setupBanner() const { return banner_; }
  OutlinePill* placeButton() const { return place_; }
  RefreshButton* refreshButton() const { return refresh_; }
  StyledText* noMatchText() const { return noMatch_; }
  QWidget* stateView() const { return stateView_; }

  // The row of the call, in the list's coordinates; empty when it is not listed.
  QRect rowRect(const QString& callId) const;

 private:
  void render();
  void refresh();
  void openCall(const QString& id);
  void placeCall();

  ProviderContainer& container_;
  AsyncValue<QList<PhoneCall>> calls_ = AsyncValue<QList<PhoneCall>>::loading();
  CallsBody body_ = CallsBody::loading;
  RefreshButton* refresh_;
  Tappable* banner_;
  SearchPill* search_;
  OutlinePill* place_;
  QStackedLayout* bodies_;
  QListView* list_;
  CallsListModel* model_;
  StyledText* noMatch_;
  QWidget* noMatchBox_;
  QWidget* stateView_ = nullptr;
  Subscription callsSub_;
  Subscription setupSub_;
};
