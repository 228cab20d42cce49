#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/invite/domain/invite.h"

class Clipboard;
class OutlinePill;
class InkPill;
class QScrollArea;
class ScreenRegistry;
class TextAction;

// The line that shows the invite code, in a monospace face on one line: the code itself (large,
// spaced, in ink) once the invite is here, otherwise what is going on (smaller, muted).
class InviteCodeLine : public QWidget {
  Q_OBJECT
 public:
  explicit InviteCodeLine(QWidget* parent = nullptr);

  void show(const QString& text, bool isCode);
  QString text() const { return text_; }
  bool isCode() const { return isCode_; }
  QFont lineFont() const;
  QColor currentColor() const;
  // What fits on the line now, cut with an ellipsis when it does not.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  bool isCode_ = false;
};

// The user's own invite (route "/invite"): the code, and the link to copy or share. The invite is
// fetched on every visit; both buttons wait for it.
class InviteScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kShareText = "Join me on Brivo — here is your early access invite:";
  static constexpr auto kCopied = "Link copied";
  static constexpr auto kCopiedInstead = "Link copied — paste it anywhere";

  explicit InviteScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // Puts the link on the clipboard, then shows the message.
  QCoro::Task<> copyLink();
  // Opens the share sheet with the link; when that fails, copies the link instead.
  QCoro::Task<> shareLink();

  InviteCodeLine* codeLine() const { return code_; }
  OutlinePill* copyButton() const { return copy_; }
  InkPill* shareButton() const { return share_; }
  TextAction* retryButton() const { return retry_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  static QCoro::Task<> copyAndTell(std::shared_ptr<Clipboard> clipboard, QString url,
                                   QString message, QPointer<QWidget> screen);
  void render(const AsyncValue<Invite>& invite);
  const Invite* loaded() const { return invite_.valueOrNull(); }

  ProviderContainer& container_;
  AsyncValue<Invite> invite_ = AsyncValue<Invite>::loading();
  QScrollArea* scroll_;
  InviteCodeLine* code_;
  QWidget* retryRow_;
  TextAction* retry_;
  OutlinePill* copy_;
  InkPill* share_;
  Subscription sub_;
};

// Registers the invite screen for its route; start-up calls it before the first page.
void registerInviteScreen(ScreenRegistry& registry);
