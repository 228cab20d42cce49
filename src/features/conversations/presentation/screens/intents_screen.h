#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "features/conversations/intents/intent_row.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "records/conversation.h"

class ChipPill;
class InkPill;
class QPlainTextEdit;
class QVBoxLayout;
class StyledText;
class ThreadScreen;

inline constexpr auto kCouldNotStartIntentText = "Couldn't start that. Try again.";

// "/intents": every conversation as an outcome Brivo helps make happen, with search.
class IntentsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit IntentsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // "loading", "error", "empty", "no-match" or "list".
  QString shownState() const { return shown_; }
  QStringList rowIds() const { return ids_; }
  void setQuery(const QString& query);
  StyledText* noMatchLine() const { return noMatch_; }

 private:
  void render();
  void setBody(QWidget* body, const QString& state);

  ProviderContainer& container_;
  QString query_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
  StyledText* noMatch_ = nullptr;
  QString shown_;
  QStringList ids_;
  Subscription subscription_;
};

// "/intents/new": the outcome to make happen, with example outcomes; Continue starts it.
class NewIntentScreen final : public QWidget {
  Q_OBJECT
 public:
  static const QStringList& examples();

  NewIntentScreen(ProviderContainer& container, std::optional<QString> outcome,
                  QWidget* parent = nullptr);

  QPlainTextEdit* field() const { return field_; }
  InkPill* continueButton() const { return continue_; }
  bool starting() const { return starting_; }
  // Fills the field with an example, the caret at its end.
  void fill(const QString& text);
  QCoro::Task<> proceed();

 private:
  void sync();

  ProviderContainer& container_;
  QPlainTextEdit* field_;
  QList<ChipPill*> chips_;
  InkPill* continue_;
  bool starting_ = false;
  Subscription keep_;
};

// "/intents/:id": the conversation in the group layout.
class IntentDetailScreen final : public QWidget {
  Q_OBJECT
 public:
  IntentDetailScreen(ProviderContainer& container, QString conversationId,
                     QWidget* parent = nullptr);
  ThreadScreen* thread() const { return thread_; }

 private:
  ThreadScreen* thread_;
};

class ScreenRegistry;
// The screens of "/intents", "/intents/new" and "/intents/:id".
void registerIntentScreens(ScreenRegistry& registry);
