#pragma once

#include <qcoro/qcorotask.h>

#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"

class BrivoField;
class InkPill;

// What the add-to-day sheet did: it started a chat, the conversation given.
struct ChatStarted {
  QString conversationId;
  bool operator==(const ChatStarted&) const = default;
};

// Tell Brivo what is happening: the words go to the assistant as a new chat, which the day map
// then opens. A failed send keeps the words, so they can be sent again.
class AddToDaySheet : public QWidget {
  Q_OBJECT
 public:
  static const QStringList& examples();

  explicit AddToDaySheet(ProviderContainer& container, QWidget* parent = nullptr);

  // "Understand this".
  QCoro::Task<> askBrivo();
  void useExample(const QString& example);

  bool sending() const { return sending_; }
  BrivoField* field() const { return field_; }
  InkPill* askButton() const { return ask_; }

 private:
  void render();

  ProviderContainer& container_;
  BrivoField* field_;
  InkPill* ask_;
  bool sending_ = false;
};

// Opens the sheet (without its handle); the chat it started, or none when it was closed.
QCoro::Task<std::optional<ChatStarted>> showAddToDaySheet(QWidget* context,
                                                          ProviderContainer& container);
