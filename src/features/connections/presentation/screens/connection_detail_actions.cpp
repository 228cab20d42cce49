/*
 * Carries out what the connection page's controls ask for, from a question to the assistant to
 * deleting the entry. Where a step needs the user's word, a dialog or sheet comes first, and the
 * work then goes through run(), which holds busy_ for its whole length and shows a failure.
 * Dialogs and requests can outlast the page, so a QPointer is tested after the wait before the
 * page is touched again. Work that must finish without the page uses copies of the id and a
 * reference to the container.
 */
#include <QPointer>
#include <QUuid>

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/screens/connection_detail_screen.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/connections/presentation/widgets/handoff_sheet.h"
#include "features/settings/presentation/widgets/routine_form.h"

// What the page does: ask the assistant, disconnect or delete, hand a request over, start a
// routine, load again; one action at a time.

void ConnectionDetailScreen::navigate(const QString& location, bool push) {
  const std::shared_ptr<Navigator> navigator = navigatorFor(this, container_);
  if (push)
    navigator->push(location);
  else
    navigator->back(location);
}

// Sets busy_ before the first wait, so a second action started meanwhile returns at once and isn't
// queued.
void ConnectionDetailScreen::run(std::function<QCoro::Task<>()> action) {
  if (busy_) return;
  busy_ = true;
  syncBusy();
  // The lambda captures nothing and takes the page and the action as parameters, because
  // parameters are kept in the coroutine's frame, while captures would go with this local closure
  // at the first suspension.
  const auto body = [](QPointer<ConnectionDetailScreen> self,
                       std::function<QCoro::Task<>()> action) -> QCoro::Task<> {
    const auto [failure] = co_await settle(action);
    if (!self) co_return;
    if (failure) showError(self, failure);
    self->busy_ = false;
    self->syncBusy();
  };
  detach(body(QPointer(this), std::move(action)), "connection page: action");
}

void ConnectionDetailScreen::askBrivo() {
  if (busy_ || disconnected_ || !ask_) return;
  const QString text = ask_->text().trimmed();
  if (text.isEmpty()) return;
  run([self = QPointer(this), text, id = id_, &container = container_]() -> QCoro::Task<> {
    auto detail = container.read(connectionDetailProvider(id));
    const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A failure leaves here and ends up in run(), so the typed question stays in the box to be
    // sent again.
    const QString conversationId = co_await detail->ask(text, clientId);
    if (!self) co_return;
    self->ask_->setText(QString());
    self->navigate(AppRoutes::thread(conversationId));
  });
}

QCoro::Task<> ConnectionDetailScreen::toggleDisconnected() {
  const QPointer<ConnectionDetailScreen> self(this);
  const std::optional<ConnectionDetail> detail = shownDetail();
  if (!detail || busy_) co_return;
  const QString name = detail->connection.draft.name;
  // The direction is fixed from the state shown before the dialog opens, so what the user
  // confirmed is what gets sent, even if the entry changes meanwhile.
  const bool disconnect = !detail->connection.disconnected;
  const bool confirmed =
      disconnect
          ? co_await confirm(
                this, QStringLiteral("Disconnect"), QStringLiteral("Disconnect ") + name + u'?',
                QStringLiteral("Brivo will stop drafting anything for them, and their routines "
                               "pause."))
          : co_await confirm(
                this, QStringLiteral("Reconnect"), QStringLiteral("Reconnect ") + name + u'?',
                QStringLiteral("Their routines stay paused until you turn them back on."));
  if (!confirmed || !self) co_return;
  // The id and both providers are read before the first wait, after which only these locals are
  // used, so closing the page doesn't stop the second step. The refresh follows the saved change,
  // so that it loads the new state.
  run([this, disconnect]() -> QCoro::Task<> {
    const QString id = id_;
    auto list = container_.read(connectionsProvider);
    auto page = container_.read(connectionDetailProvider(id));
    co_await list->setDisconnected(id, disconnect);
    co_await page->refresh();
  });
}

QCoro::Task<> ConnectionDetailScreen::deleteConnection() {
  const QPointer<ConnectionDetailScreen> self(this);
  const std::optional<ConnectionDetail> detail = shownDetail();
  if (!detail || busy_) co_return;
  const QString name = detail->connection.draft.name;
  const bool confirmed = co_await confirm(
      this, QStringLiteral("Delete"), QStringLiteral("Delete ") + name + u'?',
      QStringLiteral("Their activity goes too. Routines about them are paused, not deleted."),
      true);
  if (!confirmed || !self) co_return;
  run([self, id = id_, &container = container_]() -> QCoro::Task<> {
    auto list = container.read(connectionsProvider);
    co_await list->remove(id);
    // Goes back instead of pushing, since this page's connection no longer exists; the list is
    // where it lands if there is nothing to go back to.
    if (self) self->navigate(QStringLiteral("/connections"), false);
  });
}

QCoro::Task<> ConnectionDetailScreen::handoff(ConnectionActivity item) {
  const QPointer<ConnectionDetailScreen> self(this);
  const std::optional<ConnectionDetail> detail = shownDetail();
  if (!detail) co_return;
  const Connection connection = detail->connection;
  const ConnectionChannel channel = connection.draft.channel;
  const QDateTime now = container_.read(clockProvider)->localNow();
  // A block on contacting them is tested before the sheet opens, so nobody writes a message in
  // vain.
  if (const std::optional<QString> block = contactBlock(connection, now)) {
    BrivoToast::error(this, *block);
    co_return;
  }
  const std::optional<QString> message =
      co_await showHandoffSheet(this, channel, connection, item.request);
  if (!message || !self) co_return;
  const std::optional<QUrl> link = handoffUri(connection, channel, *message);
  if (!link) {
    BrivoToast::error(this, QStringLiteral("Add a valid number for ") + labelOf(channel) +
                                QStringLiteral(" first."));
    co_return;
  }
  run([self, link = *link, item, channel, message = *message, id = id_,
       &container = container_]() -> QCoro::Task<> {
    auto launcher = container.read(handoffLauncherProvider);
    auto page = container.read(connectionDetailProvider(id));
    const bool opened = co_await (*launcher)(link);
    if (opened) {
      // Logged only once the link has opened. The page isn't needed for this, so the record is
      // made even if it was closed meanwhile.
      co_await page->logHandoff(item, channel, message);
      co_return;
    }
    if (self)
      BrivoToast::error(self,
                        QStringLiteral("Couldn't open ") + labelOf(channel) + QStringLiteral("."));
  });
}

QCoro::Task<> ConnectionDetailScreen::newRoutine() {
  const QPointer<ConnectionDetailScreen> self(this);
  const std::optional<ConnectionDetail> detail = shownDetail();
  if (!detail) co_return;
  const RoutineSuggestion suggestion = suggestedRoutine(detail->connection);
  RoutinePrefill prefill{
      .connectionId = id_,
      .weekdays = QSet<int>(suggestion.days.begin(), suggestion.days.end()),
      .hour = suggestion.hour,
      .minute = suggestion.minute,
      .instruction = suggestion.instruction,
      .name = suggestion.name,
  };
  // The sheet's outcome isn't looked at: the page reloads after it closes whether or not a routine
  // was saved.
  co_await showNewRoutineSheet(this, container_, prefill);
  if (self) co_await refresh();
}

// Doesn't go through run(), so it isn't dropped while an action runs and leaves busy_ alone.
QCoro::Task<> ConnectionDetailScreen::refresh() {
  auto detail = container_.read(connectionDetailProvider(id_));
  co_await detail->refresh();
}
