#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/design/app_palette.h"
#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"
#include "features/for_you/domain/for_you_row.h"

class ForYouFitRows;
class ForYouLineBudget;
class ForYouRowButtonPill;

// ---- row icons and logos

// A row's mark: the named icon of its kind, else the mail glyph in muted.
struct ForYouRowIconLook {
  char32_t glyph = 0;
  QColor color;
};
ForYouRowIconLook forYouRowIcon(const AppPalette& palette, const QString& name);

// The logo of a server toolkit among the application's pictures: its catalogue entry's, else the
// call assistant's own; none for no toolkit or one without a logo.
std::optional<QString> forYouLogoAsset(const std::optional<QString>& toolkit);
bool forYouHasLogo(const std::optional<QString>& toolkit);

// A toolkit's logo, size by size, its corners rounded at 24 %, decoded at the screen's pixel
// size. Without a logo it takes no room; a logo that cannot be read keeps its box, empty.
class ForYouAppLogo final : public QWidget {
  Q_OBJECT
 public:
  ForYouAppLogo(const std::optional<QString>& toolkit, qreal size, QWidget* parent = nullptr);
  bool drawsLogo() const { return !asset_.isEmpty() && !failed_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString asset_;
  qreal size_;
  QImage image_;
  qreal decodedRatio_ = 0;
  bool failed_ = false;
};

// Whether a card's chip leads with logos: a layout icon, a logo for its app, or the assistant's
// own card (app "brivo" or kind "routine_setup").
bool forYouChipHasLogo(const ForYouCard& card);
// The logos of a card's chip at `size`: the layout icon (the logos are its fallback); the app's
// own tile for the assistant's card without a logo; the calendar, maps and taxi marks of a cab
// card; else the app's logo.
QWidget* forYouChipLogos(ProviderContainer& container, const ForYouCard& card, qreal size = 18);

// ---- the rows

// How a list of rows is drawn where it shows: the full card (large), the fitted home card (fitted,
// its details sharing a line budget when adaptive) or a message's information card (neither).
// What a row opens is the host's: it connects the signals of what it offers.
struct ForYouDigestOptions {
  bool opensMail = false;  // rows with a mail message open it (mailOpened)
  // opensMail follows the in-app mail screen's switch for as long as the rows show (needs the
  // container).
  bool followsMailSwitch = false;
  bool opensTracks = false;  // rows with a track open it (trackOpened); a track wins over mail
  bool rowActions = false;   // rows show their button (rowActionTapped)
  bool busy = false;         // a card action runs: buttons rest, linked rows do not react
  std::optional<QString> busyActionId;
  QWidget* header = nullptr;  // above the rows, fitted only
  bool fitted = false;
  bool large = false;
  int detailLines = 1;  // a detail's line limit when not large
  bool adaptive = false;
};

// A digest's rows: each row's mark, its title on one line (underlined when the row opens
// something), its detail, and its badge or button; a status row is a chip with its title. Fitted,
// the rows fit the height they are given and trailing ones give way to a "+N more" line.
class ForYouDigestRows final : public QWidget {
  Q_OBJECT
 public:
  ForYouDigestRows(ProviderContainer* container, QList<ForYouRow> rows, ForYouDigestOptions options,
                   QWidget* parent = nullptr);
  // As a message's information card draws them: no actions, details cut after `detailLines`; a
  // row's art needs the container.
  ForYouDigestRows(ProviderContainer* container, QList<ForYouRow> rows, int detailLines,
                   QWidget* parent = nullptr);
  ~ForYouDigestRows() override;

  const QList<ForYouRow>& rows() const { return rows_; }
  const ForYouDigestOptions& options() const { return options_; }
  // While a card action runs: buttons rest and show which one runs, linked rows rest when busy.
  // In place: the rows keep their widgets.
  void setBusy(bool busy, std::optional<QString> busyActionId);
  // Whether rows with a mail message open it, in place.
  void setOpensMail(bool on);
  // Whether the row opens something here (a track, else a mail message).
  static bool linked(const ForYouRow& row, const ForYouDigestOptions& options);
  // The fitting rows when fitted.
  ForYouFitRows* fitRows() const { return fit_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void mailOpened(const ForYouRowMail& mail);
  void trackOpened(const ForYouRowTrack& track);
  void rowActionTapped(const ForYouAction& action);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // What a drawn row changes in place.
  struct RowParts {
    ForYouRow row;
    QPointer<QWidget> view;
    QPointer<QWidget> title;
    QPointer<ForYouRowButtonPill> button;
  };

  QWidget* rowView(const ForYouRow& row, int index);
  void restate(RowParts& parts);

  ProviderContainer* container_;
  QList<ForYouRow> rows_;
  ForYouDigestOptions options_;
  std::unique_ptr<ForYouLineBudget> budget_;
  QWidget* body_ = nullptr;
  ForYouFitRows* fit_ = nullptr;
  QList<RowParts> parts_;
  Subscription mailSwitch_;
};
