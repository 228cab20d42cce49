#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/navigation/screen_registry.h"
#include "features/inputs/domain/memory_import.h"
#include "features/inputs/presentation/providers/inputs_providers.h"
#include "features/settings/domain/memory.h"

class ComposerPage;
class KnowYouSection;
class QScrollArea;
class QVBoxLayout;
class StyledText;

// What Brivo knows (route "/inputs"): how much the assistant has learned, the know-you section,
// the mailboxes it reads, the assistants to bring context over from, and the composer at the
// bottom, which teaches the assistant a new memory. F5 and the refresh button reload the
// memories and what the assistant knows.
class InputsScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kHint = "Teach Brivo how you buy…";

  explicit InputsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // "1 thing learned about you", else the count and " things learned about you".
  static QString countLine(int count);
  static QString sourceKey(const ImportAssistant& assistant) {
    return QStringLiteral("inputs-source-") + assistant.id;
  }

  // The composer's send: the text becomes a memory.
  QCoro::Task<> teach(QString text);
  QCoro::Task<> refresh();

  ComposerPage* page() const { return page_; }
  KnowYouSection* knowYou() const { return knowYou_; }
  StyledText* countText() const { return count_; }
  QWidget* mailboxBlock() const { return mailboxes_; }
  bool refreshing() const { return refreshing_; }

 private:
  QWidget* buildBody(const QMargins& insets);
  void renderCount(const AsyncValue<QList<Memory>>& memories);
  void renderMailboxes(const QList<ConnectedApp>& mailboxes);
  void openApp(const QString& slug);

  ProviderContainer& container_;
  ComposerPage* page_;
  StyledText* count_ = nullptr;
  KnowYouSection* knowYou_ = nullptr;
  QVBoxLayout* mailboxSlot_ = nullptr;
  QWidget* mailboxes_ = nullptr;
  bool refreshing_ = false;
  std::vector<Subscription> subscriptions_;
};

// The Inputs page.
void registerInputsScreens(ScreenRegistry& registry);
