/*
 * Draws the WhatsApp linking screen as one body widget, chosen from the provider's link state and
 * two local facts: a pair code in hand and an open number form. News enters through onLink, which
 * switches the one-second tick on or off, drops the local facts once a pairing has ended, and
 * draws. The body's signals change local state or start a request and lead to another draw. render
 * keeps the shown widget where it can, so a typed number survives.
 */
#include "features/whatsapp_link/presentation/screens/whatsapp_link_screen.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/page_header.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/screen_registry.h"
#include "core/platform/clipboard.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"
#include "features/whatsapp_link/presentation/screens/wa_navigation.h"
#include "features/whatsapp_link/presentation/widgets/wa_link_steps.h"

namespace {

constexpr auto kChatsPath = "/apps/whatsapp/chats";

}  // namespace

// Checks go from strongest to weakest: a missing link value, the local facts, then the status. The
// held code comes before number entry because pair leaves numberEntry_ set when the code arrives;
// the other way round, the form would hide the code.
WaLinkBody waLinkBody(const AsyncValue<WhatsAppLink>& state, bool codeHeld, bool numberEntry) {
  const WhatsAppLink* link = state.valueOrNull();
  if (!link) {
    if (state.hasError())
      return waNotOffered(state.error()) ? WaLinkBody::notOffered : WaLinkBody::error;
    return WaLinkBody::loading;
  }
  if (codeHeld) return WaLinkBody::code;
  if (numberEntry) return WaLinkBody::number;
  switch (link->status) {
    case WaLinkStatus::unlinked:
      return WaLinkBody::intro;
    case WaLinkStatus::pairing:
      return WaLinkBody::waiting;
    case WaLinkStatus::loggedOut:
      // Without linkedAt the pairing ended before a link came about, so it counts as failed; with
      // it there was a link to manage.
      if (!link->linkedAt) return WaLinkBody::failed;
      return WaLinkBody::manage;
    case WaLinkStatus::connected:
    case WaLinkStatus::banned:
      return WaLinkBody::manage;
  }
  return WaLinkBody::manage;
}

WhatsAppLinkScreen::WhatsAppLinkScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::whatsAppLink));
  now_ = container_.read(clockProvider)->localNow();
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  auto* scroll = pageScroll(this);
  styleThinScrollBar(scroll->verticalScrollBar());
  fill->addWidget(scroll);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(pagePadding(this));
  column->setSpacing(0);
  auto* header = new PageHeader(PageHeaderVariant::back, {}, {.onBack = [this] { back(); }});
  header->backButton()->setObjectName(QStringLiteral("wa-back"));
  column->addWidget(header);
  column->addSpacing(20);
  slot_ = new QVBoxLayout;
  slot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(slot_);
  column->addStretch(1);
  scroll->setWidget(page);

  // Comes last because Fire::now brings the first draw, which adds its widget to slot_; nothing
  // else in the constructor calls render.
  subscriptions_.push_back(container_.listen(
      whatsAppLinkProvider, [this](const AsyncValue<WhatsAppLink>& next) { onLink(next); },
      Fire::now));
}

void WhatsAppLinkScreen::onLink(const AsyncValue<WhatsAppLink>& next) {
  const WhatsAppLink* link = next.valueOrNull();
  if (link && (link->status == WaLinkStatus::pairing || link->settingUp))
    startPolling();
  else
    stopPolling();
  // Copied before previous_ is overwritten. previous_ keeps the last real value through states
  // that have none, so pairing, then an error without a value, then connected still counts as a
  // change from pairing to connected.
  const std::optional<WhatsAppLink> before = previous_;
  if (link) previous_ = *link;
  if (before && link) {
    // The first choice of chats follows the first set-up at once.
    if (before->settingUp && link->status == WaLinkStatus::connected && !link->settingUp &&
        link->selectedChats == 0)
      waNavigator(this, container_)->push(QString::fromLatin1(kChatsPath));
    // The pairing is over, by success or failure. waLinkBody puts the code and the number form
    // ahead of the status, so both must go before the draw below or they would hide the new
    // status.
    if (before->status == WaLinkStatus::pairing &&
        (link->status == WaLinkStatus::connected ||
         (link->status == WaLinkStatus::loggedOut && !link->linkedAt))) {
      code_.reset();
      numberEntry_ = false;
    }
  }
  render();
}

void WhatsAppLinkScreen::render() {
  const AsyncValue<WhatsAppLink> state = container_.readState(whatsAppLinkProvider);
  const WaLinkBody body = waLinkBody(state, code_.has_value(), numberEntry_);
  const std::optional<WhatsAppLink> link =
      state.hasValue() ? std::optional<WhatsAppLink>(state.value()) : std::nullopt;

  // A step that stays keeps its widgets (the typed number, the code's card) and takes the news.
  if (content_ && body == shownBody_) {
    if (body == WaLinkBody::code) {
      auto* step = static_cast<WaCodeStep*>(content_);
      if (step->code() == *code_) {
        step->setNow(now_);
        step->setBusy(busy_);
        return;
      }
    } else if (body == WaLinkBody::number) {
      static_cast<WaNumberStep*>(content_)->setBusy(busy_);
      return;
    } else if (body != WaLinkBody::failed && link == shownLink_) {
      // Nothing changed, so the tick doesn't rebuild the widget each second. The failed step is
      // kept out of this shortcut because it takes busy_ only when built and would not show a
      // request starting.
      return;
    }
  }

  QWidget* next = nullptr;
  switch (body) {
    case WaLinkBody::loading:
      next = new LoadingView;
      next->setMinimumHeight(320);
      break;
    case WaLinkBody::notOffered:
      next = new EmptyView(QStringLiteral("WhatsApp isn't available yet."), std::nullopt,
                           BrivoPose::confused);
      break;
    case WaLinkBody::error:
      next = new ErrorView(state.error(), [this] { container_.invalidate(whatsAppLinkProvider); });
      break;
    case WaLinkBody::code: {
      auto* step = new WaCodeStep(*code_, now_, busy_);
      connect(step, &WaCodeStep::copyRequested, this,
              [this](const QString& code) { detach(copy(code), "copy the WhatsApp code"); });
      connect(step, &WaCodeStep::newCodeRequested, this, [this] { newCode(); });
      next = step;
      break;
    }
    case WaLinkBody::number: {
      auto* step = new WaNumberStep(busy_);
      connect(step, &WaNumberStep::submitted, this,
              [this](const QString& phone) { detach(pair(phone), "pair WhatsApp"); });
      next = step;
      break;
    }
    // From here on link holds a value: waLinkBody returns intro, waiting, failed and manage only
    // after finding one.
    case WaLinkBody::intro: {
      next = new QWidget;
      auto* column = new QVBoxLayout(next);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(28);
      column->addWidget(new WaHeader(QStringLiteral("Not connected")));
      auto* intro = new WaIntroStep(link->linkedBefore);
      connect(intro, &WaIntroStep::started, this, [this] { openNumberEntry(); });
      column->addWidget(intro);
      break;
    }
    case WaLinkBody::waiting: {
      auto* step = new WaWaitingStep(link->phone);
      connect(step, &WaWaitingStep::newCodeRequested, this, [this] { newCode(); });
      next = step;
      break;
    }
    case WaLinkBody::failed: {
      auto* step = new WaCodeFailedStep(link->reason, busy_);
      connect(step, &WaCodeFailedStep::newCodeRequested, this, [this] { newCode(); });
      next = step;
      break;
    }
    case WaLinkBody::manage: {
      auto* view = new WaManageView(*link);
      connect(view, &WaManageView::relinkRequested, this, [this] { openNumberEntry(); });
      connect(view, &WaManageView::editChatsRequested, this,
              [this] { waNavigator(this, container_)->push(QString::fromLatin1(kChatsPath)); });
      connect(view, &WaManageView::unlinkRequested, this,
              [this] { detach(unlink(), "unlink WhatsApp"); });
      next = view;
      break;
    }
  }
  next->setObjectName(next->objectName().isEmpty() ? QStringLiteral("wa-link-body")
                                                   : next->objectName());
  // This draw can run inside a signal from the old widget, as when the intro step opens number
  // entry, so the widget is hidden now and deleted later from the event loop.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = next;
  shownBody_ = body;
  shownLink_ = link;
  slot_->addWidget(content_);
}

void WhatsAppLinkScreen::startPolling() {
  // onLink calls this on each piece of news while pairing; leaving a running timer alone keeps
  // ticks_ counting and the polls evenly spaced.
  if (poll_.isActive()) return;
  ticks_ = 0;
  poll_ = container_.read(clockProvider)->repeating(kTick, [this] { tick(); });
}

void WhatsAppLinkScreen::stopPolling() { poll_.cancel(); }

void WhatsAppLinkScreen::tick() {
  ++ticks_;
  now_ = container_.read(clockProvider)->localNow();
  render();
  // ticks_ was raised first, so with kTicksPerPoll at 3 the service is asked on ticks 3, 6 and 9.
  if (ticks_ % kTicksPerPoll == 0)
    detach(container_.read(whatsAppLinkProvider)->refresh(), "ask for the WhatsApp link");
}

void WhatsAppLinkScreen::back() {
  // Back closes an open number form first. Under a held code numberEntry_ may still be set, but
  // the form isn't showing, so back leaves the screen.
  if (numberEntry_ && !code_) {
    numberEntry_ = false;
    render();
    return;
  }
  waNavigator(this, container_)->back(QStringLiteral("/connectors"));
}

void WhatsAppLinkScreen::openNumberEntry() {
  numberEntry_ = true;
  render();
}

// Pairs again with the last number that got a code. A screen opened while a pairing was already
// under way has none, since lastPhone_ lives in this widget, so it asks for the number.
void WhatsAppLinkScreen::newCode() {
  if (lastPhone_) {
    detach(pair(*lastPhone_), "pair WhatsApp again");
    return;
  }
  code_.reset();
  numberEntry_ = true;
  render();
}

QCoro::Task<> WhatsAppLinkScreen::pair(QString phone) {
  // The screen can be destroyed while the request is out, so no member may be touched after the
  // await until this pointer is checked.
  QPointer<WhatsAppLinkScreen> self(this);
  busy_ = true;
  render();
  auto link = container_.read(whatsAppLinkProvider);
  const auto request = [link, phone] { return link->pair(phone); };
  auto [code, failure] = co_await settle(request);
  if (!self) co_return;
  if (failure) {
    showError(this, failure);
  } else {
    // Set only on success: a failed request leaves the earlier code and number as they were.
    code_ = std::move(*code);
    lastPhone_ = phone;
    // The tick may not be running yet, and now_ could then date from when the screen was built,
    // giving the code step a stale time to count from.
    now_ = container_.read(clockProvider)->localNow();
  }
  busy_ = false;
  render();
}

QCoro::Task<> WhatsAppLinkScreen::copy(QString code) {
  QPointer<WhatsAppLinkScreen> self(this);
  auto clipboard = container_.read(clipboardProvider);
  const auto put = [clipboard, code] { return clipboard->setText(code); };
  const auto [failure] = co_await settle(put);
  if (!self) co_return;
  if (failure)
    showError(this, failure);
  else
    BrivoToast::success(this, QStringLiteral("Code copied"));
}

QCoro::Task<> WhatsAppLinkScreen::unlink() {
  auto link = container_.read(whatsAppLinkProvider);
  const auto run = [link] { return link->unlink(); };
  co_await confirmUnlink(this, run);
}
