#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QWidget>
#include <exception>
#include <optional>
#include <vector>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class QVBoxLayout;

// What the link screen's body shows.
enum class WaLinkBody { loading, notOffered, error, code, number, intro, waiting, failed, manage };

// The body for the link's state, whether a pair code is held and whether number entry is open.
WaLinkBody waLinkBody(const AsyncValue<WhatsAppLink>& link, bool codeHeld, bool numberEntry);

// Links WhatsApp by pairing code ("/apps/whatsapp"), shows the link once it exists and unlinks
// it. While the link pairs or sets up, the screen ticks every second (the code's countdown) and
// asks the service every third tick.
class WhatsAppLinkScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kTick{1000};
  static constexpr int kTicksPerPoll = 3;

  explicit WhatsAppLinkScreen(ProviderContainer& container, QWidget* parent = nullptr);

  WaLinkBody body() const { return shownBody_; }
  bool polling() const { return poll_.isActive(); }

 private:
  void onLink(const AsyncValue<WhatsAppLink>& next);
  void render();
  void startPolling();
  void stopPolling();
  void tick();
  void back();
  void openNumberEntry();
  void newCode();
  QCoro::Task<> pair(QString phone);
  QCoro::Task<> copy(QString code);
  QCoro::Task<> unlink();

  ProviderContainer& container_;
  QVBoxLayout* slot_;
  QWidget* content_ = nullptr;
  WaLinkBody shownBody_ = WaLinkBody::loading;
  std::optional<WhatsAppLink> shownLink_;
  std::optional<WhatsAppLink> previous_;
  bool numberEntry_ = false;
  std::optional<WaPairCode> code_;
  std::optional<QString> lastPhone_;
  bool busy_ = false;
  int ticks_ = 0;
  QDateTime now_;
  TimerHandle poll_;
  std::vector<Subscription> subscriptions_;
};
