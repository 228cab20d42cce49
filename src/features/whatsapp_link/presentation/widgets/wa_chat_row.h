#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class ClockAnimation;
class StyledText;

// A chat's round picture: the service's picture once it has come and decodes, else the initial
// of the chat's name.
class WaAvatar final : public QWidget {
  Q_OBJECT
 public:
  WaAvatar(ProviderContainer& container, const WaChat& chat, qreal size = 42,
           QWidget* parent = nullptr);

  bool showsPicture() const { return !picture_.isNull(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void take(const std::optional<QByteArray>& bytes);

  QString name_;
  qreal size_;
  QImage picture_;
  std::vector<Subscription> subscriptions_;
};

// One chat of the picker: its picture, name and details, the new messages, and a checkbox. The
// whole row ticks or unticks the chat; without a tap action it is dimmed and does nothing.
class WaChatRow final : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kHeight = 64;
  static constexpr Clock::Duration kColorChange{200};

  WaChatRow(ProviderContainer& container, const WaChat& chat, bool picked, bool tappable,
            qint64 newCount, QWidget* parent = nullptr);

  // "wa-chat-" followed by the chat key.
  static QString keyOf(const QString& chatKey);
  // The line under the name: "Cook", the label and the detail, those there are, with " · ".
  static QString subtitleOf(const WaChat& chat);

  void setState(bool picked, bool tappable, qint64 newCount);
  const WaChat& chat() const { return chat_; }
  bool isPicked() const { return picked_; }
  bool isTappable() const { return tappable_; }
  QString newCountText() const;
  QString titleText() const;
  QString subtitleText() const;
  WaAvatar* avatar() const { return avatar_; }
  QSize sizeHint() const override;

 signals:
  void tapped(const WaChat& chat);

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override {}

 private:
  WaChat chat_;
  bool picked_;
  bool tappable_;
  WaAvatar* avatar_;
  StyledText* title_;
  StyledText* subtitle_;
  StyledText* count_;
  QWidget* check_;
  ClockAnimation* tint_;
};
