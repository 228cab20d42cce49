#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/mail/presentation/providers/mail_providers.h"

class QVBoxLayout;
class ScreenRegistry;

// What the mail screen knows: the state of its request, the message it last showed and the
// mailbox its route named.
struct MailScreenInputs {
  AsyncValue<MailOpened> opened = AsyncValue<MailOpened>::loading();
  std::optional<MailOpened> last;
  std::optional<QString> routeMailbox;
};

// What it draws: the message, the refusal or the loading view, and the header's subtitle (the
// loaded message's mailbox once one has loaded, else the route's).
struct MailScreenView {
  enum class Body { loading, message, refused };
  Body body = Body::loading;
  std::optional<MailOpened> message;
  std::exception_ptr error;
  QString subtitle;
};
MailScreenView mailScreenView(const MailScreenInputs& inputs);

// One e-mail ("/mail/:id", "mailbox"): its header, the images notice, the body (opened in the
// browser), the attachments and the earlier messages of its thread; why it cannot be shown when
// the service refuses it.
class MailScreen final : public QWidget {
  Q_OBJECT
 public:
  MailScreen(ProviderContainer& container, QString id, std::optional<QString> mailbox,
             QWidget* parent = nullptr);

  bool imagesOn() const { return imagesOn_; }
  void showImages();
  const MailScreenView& view() const { return view_; }
  QCoro::Task<> openThread();

 private:
  MailRequest request() const { return {id_, imagesOn_, mailbox_}; }
  void watch();
  void render();
  QWidget* messageBody(const MailOpened& opened);

  ProviderContainer& container_;
  QString id_;
  std::optional<QString> mailbox_;
  bool imagesOn_ = false;
  std::optional<MailOpened> last_;
  MailScreenView view_;
  QVBoxLayout* column_;
  QWidget* header_ = nullptr;
  QWidget* body_ = nullptr;
  QString shownSubtitle_;
  bool drawn_ = false;
  bool drawnImages_ = false;
  Subscription sub_;
};

void registerMailScreens(ScreenRegistry& registry);
