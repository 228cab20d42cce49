#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/settings/data/settings_api.h"

// One of the user's settings lists as the service holds it. It loads when first watched, and
// anew for another user or service client. Changes land once the service has accepted them
// (every record's identity is its id); reloads never pass through loading, and a failed reload
// over a shown list keeps the list without an error.
template <class T>
class ListNotifier : public AsyncNotifier<QList<T>> {
 public:
  using List = QList<T>;

  explicit ListNotifier(Ref& ref) : ref_(ref) {}

  // Reloads; never fails.
  QCoro::Task<> refresh() {
    const auto alive = this->lifetime();
    const quint64 reload = ++reloads_;
    const auto [list, failure] = co_await settle(fetch(api()));
    // A reload that a newer one overtook has nothing to say.
    if (!alive || reload != reloads_) co_return;
    if (list) {
      this->setData(*list);
      co_return;
    }
    if (!this->state().hasValue()) this->setState(AsyncValue<List>::error(failure));
  }

  // Replaces the element with the same id where it stands, or puts it first.
  void put(const T& item) {
    List next = current();
    const auto held =
        std::find_if(next.begin(), next.end(), [&](const T& other) { return other.id == item.id; });
    if (held != next.end())
      *held = item;
    else
      next.prepend(item);
    // Not setData: a load already under way still lands with the service's copy.
    this->setState(AsyncValue<List>::data(std::move(next)));
  }

  // Runs the delete, then drops the element from the list as it is by then.
  QCoro::Task<> removeWith(QString id, std::function<QCoro::Task<>(QString)> call) {
    const auto alive = this->lifetime();
    co_await call(id);
    if (!alive) co_return;
    List next = current();
    next.removeIf([&](const T& item) { return item.id == id; });
    this->setState(AsyncValue<List>::data(std::move(next)));
  }

 protected:
  // Subclasses call this last in their constructor.
  void start() {
    (void)ref_.watchState(currentUidProvider);
    auto api = ref_.watch(settingsApiProvider);
    detach(this->load([this, api] { return fetch(api); }), "settings list load");
  }
  virtual QCoro::Task<List> fetch(std::shared_ptr<SettingsApi> api) = 0;

  // The current client, read when an operation starts.
  std::shared_ptr<SettingsApi> api() const { return ref_.read(settingsApiProvider); }
  List current() const {
    const List* held = this->state().valueOrNull();
    return held ? *held : List();
  }

  Ref& ref_;

 private:
  quint64 reloads_ = 0;
};
