#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"

class ForYouStatusPill;

// Whether a home tile fills under its heading with a text (a head and a fill), rather than
// showing its tracker or its digest rows: always for drafted replies.
enum class HomeCardBody { tracker, rows, headAndFill };
HomeCardBody homeCardBody(const ForYouCard& card);
// The lines per digest row at home: the layout's, else 2 for the X lists and the cook's set-up.
int homeRowLines(const ForYouCard& card);
// The text that fills the rest of the tile, and whether it is a quote; none for no fill.
struct HomeCardFill {
  QString text;
  bool quote = false;
  bool bullets = false;
  bool operator==(const HomeCardFill&) const = default;
};
std::optional<HomeCardFill> homeCardFill(const ForYouCard& card);

// One For You card as a tile of the home carousel: its topic, status, title, age and the most
// telling part of its content cut to the tile's height, a close button and at most two actions.
class HomeForYouCard final : public QWidget {
  Q_OBJECT
 public:
  HomeForYouCard(ProviderContainer& container, ForYouCard card, bool hasPendingSend,
                 std::optional<QDateTime> now, bool busy, QWidget* parent = nullptr);

  static QString closeKey(const QString& cardId) { return "home-foryou-close-" + cardId; }
  static QString actionKey(const QString& cardId, const QString& actionId) {
    return "home-foryou-action-" + cardId + "-" + actionId;
  }

  const ForYouCard& card() const { return card_; }
  bool hasPendingSend() const { return pendingSend_; }
  // Follows For You time: the age and a meeting's status words are written again in place; a
  // meeting whose status came or went, or whose phase or actions moved, is drawn again.
  void setNow(std::optional<QDateTime> now);
  // While the carousel runs an action nothing on the tile takes a tap; in place.
  void setBusy(bool busy);

 signals:
  void tapped();
  void actionTapped(const ForYouAction& action);
  void closeTapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void build();
  QWidget* topRow();
  QWidget* heading();
  QWidget* digestRows();
  QWidget* headRows();
  QWidget* fill();

  ProviderContainer& container_;
  ForYouCard card_;
  bool pendingSend_;
  QDateTime now_;
  bool busy_;
  ForYouTimeShape shape_;  // as last drawn
  QList<std::function<void()>> busyParts_;
  QWidget* topRow_ = nullptr;
  ForYouStatusPill* statusPill_ = nullptr;
};
