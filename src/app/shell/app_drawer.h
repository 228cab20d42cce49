#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/di/provider_container.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

class DrawerTile;
class DrawerAccountCard;
class RecentsModel;
class RecentsView;
class SearchPill;
class QScrollArea;
class QVBoxLayout;
class PillButton;
class BuildLine;
class ThemeToggleTile;

// The navigation drawer (320 wide): search, the light/dark switch, the navigation rows, the
// recent conversations, and at its foot the account card, "New chat" and the build line.
class AppDrawer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 320;

  // close takes the drawer off screen; errorContext shows failures once it has gone.
  AppDrawer(ProviderContainer& container, const QString& path, std::function<void()> close,
            QWidget* errorContext, QWidget* parent = nullptr);

  void setPath(const QString& path);
  QString path() const { return path_; }
  QString searchText() const { return search_; }

  SearchPill* searchPill() const { return searchPill_; }
  QScrollArea* list() const { return list_; }
  const QList<DrawerTile*>& navRows() const { return navRows_; }
  DrawerTile* navRow(const QString& path) const;
  RecentsView* recents() const { return recentsView_; }
  // The note shown in place of the recents ("Nothing here yet.", a load failure), or null.
  QWidget* recentsNote() const;
  DrawerAccountCard* accountCard() const { return accountCard_; }
  PillButton* newChatButton() const { return newChat_; }
  BuildLine* buildLine() const { return buildLine_; }
  ThemeToggleTile* themeToggle() const { return themeToggle_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  void render(const AsyncValue<ConversationList>& conversations);
  void renderRecents();
  void showWaitingCount(int waiting);
  void showNote(const QString& text, std::function<void()> action);
  void goTo(const QString& path);
  void goHome();
  void openActions(const Conversation& conversation);

  ProviderContainer& container_;
  QString path_;
  std::function<void()> close_;
  QPointer<QWidget> errorContext_;
  QString search_;
  Subscription conversationsSub_;
  Subscription waitingSub_;
  AsyncValue<ConversationList> conversations_ = AsyncValue<ConversationList>::loading();

  SearchPill* searchPill_;
  QScrollArea* list_;
  ThemeToggleTile* themeToggle_;
  QList<DrawerTile*> navRows_;
  QList<QString> navPaths_;
  QWidget* recentsBlock_;
  QVBoxLayout* recentsBox_;
  RecentsModel* recentsModel_;
  RecentsView* recentsView_;
  QWidget* note_ = nullptr;
  QWidget* loader_ = nullptr;
  DrawerAccountCard* accountCard_;
  PillButton* newChat_;
  BuildLine* buildLine_;
};
