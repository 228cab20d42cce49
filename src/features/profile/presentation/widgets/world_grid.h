#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "features/profile/domain/profile.h"

class OverflowEffect;
class QGridLayout;

// The icon of an area ("food" a plate and cutlery…); an unknown key, in any case, the sparkle.
BrivoIcon areaIcon(const QString& areaKey);
// The icon of a tag's icon name ("rocket" a rocket…); any other name, "tag" included, a price tag.
BrivoIcon tagIcon(const QString& iconName);
// The one or two letters of an affinity mark: the initials of the first two words, upper-cased
// ("Green Cafe" GC), or the first two characters of a single word as written ("coffee" co), "?"
// without a word. Characters are what a reader sees as one (grapheme clusters).
QString brandMark(const QString& name);

// The names the user is drawn to, as overlapping round marks (each 7 over the one before), at
// most `maxCount` of them; a tooltip on each names it in full.
class AffinityStack : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kOverlap = 7;

  AffinityStack(const QStringList& names, qreal markSize, int maxCount, QWidget* parent = nullptr);

  QStringList shownNames() const { return names_; }
  // Where mark i starts from the left.
  qreal markLeft(int i) const { return i * (size_ - kOverlap); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  QStringList names_;
  qreal size_;
};

// A tag as a soft pill: its icon and its label in muted.
class WorldTagChip : public QWidget {
  Q_OBJECT
 public:
  WorldTagChip(const WorldTag& tag, qreal typeSize, QWidget* parent = nullptr);

  WorldTag tag() const { return tag_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  WorldTag tag_;
  qreal size_;
};

// One area of the world grid. It opens its area only when the assistant knows something there;
// an area without units is dimmed and does nothing.
class WorldAreaCard : public Tappable {
  Q_OBJECT
 public:
  static constexpr qreal kRadius = 22;
  static constexpr qreal kDimmed = 0.6;

  WorldAreaCard(const WorldArea& area, std::function<void(const WorldArea&)> onOpen,
                QWidget* parent = nullptr);

  static QString keyFor(const QString& areaKey) { return QStringLiteral("world-card-") + areaKey; }
  const WorldArea& area() const { return area_; }
  qreal shownOpacity() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  WorldArea area_;
  OverflowEffect* effect_;
};

// The areas two to a row, both cells of a row as tall as the taller card; an odd last area has an
// empty second cell.
class WorldGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 12;

  WorldGrid(const QList<WorldArea>& areas, std::function<void(const WorldArea&)> onOpen,
            QWidget* parent = nullptr);

  QList<WorldAreaCard*> cards() const { return cards_; }
  int rowCount() const;

 private:
  QGridLayout* grid_;
  QList<WorldAreaCard*> cards_;
};
