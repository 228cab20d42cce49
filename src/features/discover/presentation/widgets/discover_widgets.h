#pragma once

#include <qcoro/qcorotask.h>

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <variant>

#include "core/design/brivo_icons.h"
#include "features/discover/domain/discover_feed.h"

class ChipPill;
class IconAction;
class QHBoxLayout;
class QScrollArea;

// The mark of a tab or category, and whether it is drawn from the rounded face.
struct DiscoverIcon {
  BrivoIcon icon = BrivoIcon::sparkles;
  IconStyle style = IconStyle::outlined;
  bool operator==(const DiscoverIcon&) const = default;
};
// By exact text; sparkles for anything the table does not name, "For You" included.
DiscoverIcon discoverIcon(const QString& text);

// One row of tab chips that scrolls sideways; tells which chip was tapped, every time.
class DiscoverTabBar final : public QWidget {
  Q_OBJECT
 public:
  explicit DiscoverTabBar(QWidget* parent = nullptr);
  static QString tabKey(const QString& tab) { return "discover-tab-" + tab; }

  // Builds the chips again only when the tabs change; else moves the selection.
  void setTabs(const QStringList& tabs, const QString& selected);

 signals:
  void tabTapped(const QString& tab);

 private:
  QStringList tabs_;
  QList<ChipPill*> chips_;
  QScrollArea* scroll_;
  QHBoxLayout* row_;
};

// One idea: its category, headline, description and example, and the try, save and share
// buttons. A picked card stands out with the primary colour.
class DiscoverIdeaCard final : public QWidget {
  Q_OBJECT
 public:
  DiscoverIdeaCard(const DiscoverIdea& idea, bool saved, bool picked, QWidget* parent = nullptr);

  static QString keyFor(const QString& id) { return "discover-idea-" + id; }
  static QString tryKey(const QString& id) { return "discover-try-" + id; }
  static QString saveKey(const QString& id) { return "discover-save-" + id; }
  static QString shareKey(const QString& id) { return "discover-share-" + id; }

  bool picked() const { return picked_; }

 signals:
  void tryTapped();
  void saveTapped();
  // The share button's rectangle on screen (global), or none before it is laid out.
  void shareTapped(std::optional<QRect> origin);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // The picked card's large shadow falls further below it: room for it inside the card's slot.
  bool picked_;
  IconAction* share_;
};

// What shows when no idea does: the search's empty view offers to ask the assistant instead.
class DiscoverEmpty final : public QWidget {
  Q_OBJECT
 public:
  explicit DiscoverEmpty(bool searching, QWidget* parent = nullptr);

 signals:
  void askTapped();

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The try sheet's choices: run the idea one way, or set up the missing connectors first.
struct DiscoverRun {
  DiscoverExecution execution = DiscoverExecution::once;
  bool operator==(const DiscoverRun&) const = default;
};
struct DiscoverSetUpApps {
  bool operator==(const DiscoverSetUpApps&) const = default;
};
using DiscoverTryChoice = std::variant<DiscoverRun, DiscoverSetUpApps>;

// The try sheet's content: what the assistant will do, the connectors still missing with the way
// to set them up, and a button per way the idea may be run.
QWidget* discoverTrySheetContent(const DiscoverIdea& idea, const QStringList& missing);
// Shows the try sheet; none when it is dismissed.
QCoro::Task<std::optional<DiscoverTryChoice>> showDiscoverTrySheet(QWidget* context,
                                                                   DiscoverIdea idea,
                                                                   QStringList missing);
