#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/whatsapp_link/domain/whatsapp_link.h"

class BrivoField;
class InkPill;
class QLabel;
class PillButton;
class StyledText;
class TextAction;

// The steps of linking WhatsApp by pairing code, and the view of a link that exists. Each tells
// its host what the user asked through signals.

// A step's title.
StyledText* waStepTitle(const QString& text);

// The WhatsApp logo, "WhatsApp" and a line under it.
class WaHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit WaHeader(const QString& line, QWidget* parent = nullptr);
};

// Before anything is linked: what linking does, and the way in.
class WaIntroStep final : public QWidget {
  Q_OBJECT
 public:
  explicit WaIntroStep(bool linkedBefore, QWidget* parent = nullptr);
 signals:
  void started();
};

// The number WhatsApp gives a code for.
class WaNumberStep final : public QWidget {
  Q_OBJECT
 public:
  explicit WaNumberStep(bool busy, QWidget* parent = nullptr);

  void setBusy(bool busy);
  // At least ten digits, whatever else the text holds.
  static bool plausible(const QString& text);
  BrivoField* field() const { return field_; }

 signals:
  // The number as typed, blanks around it trimmed.
  void submitted(const QString& phone);

 private:
  void sync();

  BrivoField* field_;
  InkPill* submit_;
  bool busy_;
};

// The pairing code with its countdown and the steps to type it on the phone.
class WaCodeStep final : public QWidget {
  Q_OBJECT
 public:
  WaCodeStep(WaPairCode code, QDateTime now, bool busy, QWidget* parent = nullptr);

  void setNow(const QDateTime& now);
  void setBusy(bool busy);
  bool expired() const;
  const WaPairCode& code() const { return code_; }
  // "m:ss" of what is left, never below 0:00.
  static QString countdown(const QDateTime& expiresAt, const QDateTime& now);

 signals:
  void copyRequested(const QString& code);
  void newCodeRequested();

 private:
  void sync();

  WaPairCode code_;
  QDateTime now_;
  bool busy_;
  QLabel* codeLabel_;
  TextAction* copy_;
  StyledText* expiry_;
  QWidget* waiting_;
  TextAction* quietNewCode_;
  InkPill* newCode_;
};

// A code was issued earlier and WhatsApp has not confirmed it yet.
class WaWaitingStep final : public QWidget {
  Q_OBJECT
 public:
  explicit WaWaitingStep(std::optional<QString> phone, QWidget* parent = nullptr);
 signals:
  void newCodeRequested();
};

// The pairing failed before a link existed.
class WaCodeFailedStep final : public QWidget {
  Q_OBJECT
 public:
  WaCodeFailedStep(std::optional<QString> reason, bool busy, QWidget* parent = nullptr);
 signals:
  void newCodeRequested();
};

// A link that exists (or existed): its state, its chats and the way out.
class WaManageView final : public QWidget {
  Q_OBJECT
 public:
  explicit WaManageView(const WhatsAppLink& link, QWidget* parent = nullptr);
 signals:
  void relinkRequested();
  void editChatsRequested();
  void unlinkRequested();
};

// Asks "Unlink WhatsApp?" and, once confirmed, runs the unlink: "WhatsApp unlinked" when it went
// through, the error when it did not. Whether the link was removed.
QCoro::Task<bool> confirmUnlink(QWidget* context, std::function<QCoro::Task<>()> unlink);
