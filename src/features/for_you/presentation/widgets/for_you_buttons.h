#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/app_palette.h"
#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"
#include "features/sends/presentation/providers/send_countdown.h"

class PillButton;

// ---- icons

// A named icon of the service: a Material glyph and its palette colour.
struct ForYouNamedIcon {
  char32_t glyph = 0;
  QColor (*color)(const AppPalette&) = nullptr;
};
// The named-icon table; none for a name it does not hold.
std::optional<ForYouNamedIcon> forYouNamedIcon(const QString& name);

// The glyph (rounded) an outlined action button shows for its style: close or help for the
// declining and unsure answers, check for other answers, a clock for snooze, an arrow for a link.
std::optional<char32_t> forYouActionGlyph(const ForYouAction& action);

// The light or dark half of a colour pair, as the theme is.
std::optional<QColor> forYouPairInk(const std::optional<ForYouColorPair>& pair, bool dark);

// Whether a served picture's path names a vector picture (".svg", in any case).
bool isSvgPath(const QString& path);
// Whether the bytes are a vector picture: "<svg" within their first 512 bytes.
bool looksLikeSvg(const QByteArray& bytes);
// A served picture drawn at `pixels` square: a vector picture only when its path and its bytes
// say so, else a raster decoded at that size; a null image when neither can be drawn (the view
// then shows its fallback). Tinted in `tint` when given.
QImage servedPicture(const QString& path, const QByteArray& bytes, int pixels,
                     std::optional<QColor> tint);

// Where a served picture comes from: its full address for a path (none for a path that is not a
// served picture's) and the local file of that address. The home fills it at start-up with the
// pill pictures' store; empty, served pictures show their fallback.
struct ForYouArtSource {
  std::function<std::optional<QUrl>(ProviderContainer&, const QString& path)> address;
  std::function<QCoro::Task<QString>(ProviderContainer&, QUrl address)> file;
};
extern const Provider<ForYouArtSource> forYouArtSourceProvider;

// The colour an icon is drawn in, read from the view on every paint (the theme may change).
using ForYouIconColor = std::function<QColor(const QWidget* view)>;

// Draws a service-chosen icon: an emoji, a served picture (the fallback while it loads and when it
// cannot be drawn), or a named icon (the fallback for an unknown name). Without a colour a named
// icon takes its table's and a tinted picture the ink.
class ForYouIconView final : public QWidget {
  Q_OBJECT
 public:
  ForYouIconView(ProviderContainer& container, std::optional<ForYouIcon> icon, qreal size,
                 QWidget* fallback, ForYouIconColor color = {}, QWidget* parent = nullptr);

  // Whether the icon itself shows (not the fallback).
  bool drawsIcon() const { return drawn_; }
  // The colour it draws a named icon or a tinted picture in now.
  QColor ink() const;
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<> load(QString path);
  void showFallback(bool on);

  ProviderContainer& container_;
  std::optional<ForYouIcon> icon_;
  qreal size_;
  QPointer<QWidget> fallback_;
  ForYouIconColor color_;
  std::optional<ForYouNamedIcon> named_;
  QImage picture_;
  bool drawn_ = false;
};

// ---- the button at the end of a card row

// The action a row button runs: its id and label, secondary, with its about.
ForYouAction forYouRowAction(const ForYouRowButton& button);
// The ink of a row button: its colour pair, else its tone ("ready" success, "pending" warning).
std::optional<QColor> forYouRowButtonInk(const ForYouRowButton& button, const AppPalette& palette,
                                         bool dark);

// A small outlined button at the end of a digest row, in the row button's ink; a link ends in
// the open-in-new mark unless it has art.
class ForYouRowButtonPill final : public QWidget {
  Q_OBJECT
 public:
  ForYouRowButtonPill(ProviderContainer& container, ForYouRowButton button, bool disabled,
                      bool running, bool large, QWidget* parent = nullptr);
  static QString keyFor(const QString& buttonId) { return "for-you-row-button-" + buttonId; }
  // Whether the label ends in the open-in-new mark.
  bool endsInOpenMark() const { return openMark_; }
  bool isRunning() const { return running_; }
  bool takesTaps() const { return enabled_; }
  // Rests or runs in place.
  void setState(bool disabled, bool running);
  // The button's ink: its colour pair, else its tone; none draws it in the plain ink.
  std::optional<QColor> ink() const;

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void fill();

  ProviderContainer& container_;
  ForYouRowButton button_;
  bool large_;
  bool enabled_ = true;
  bool running_ = false;
  bool openMark_ = false;
};

// ---- the action buttons

struct ForYouButtonsOptions {
  std::optional<QList<ForYouAction>> actions;  // instead of the card's
  bool busy = false;
  bool compact = false;
  bool quietPrimary = false;
  std::optional<int> limit;
  bool highlightFirst = false;
  bool row = false;
  bool showAbout = false;
  std::optional<QString> runningId;
  // The key of an action's button; "for-you-action-" and the action id when not given.
  std::function<QString(const QString& actionId)> keyFor;
};

struct ForYouPlannedButton {
  ForYouAction action;
  bool filled = false;
  bool running = false;
  bool enabled = true;
  bool styleIcon = false;  // an outlined button without art shows its style's glyph
  bool operator==(const ForYouPlannedButton&) const = default;
};

struct ForYouButtonsPlan {
  QList<ForYouPlannedButton> buttons;
  std::optional<QString> about;  // the line under the buttons
  bool operator==(const ForYouButtonsPlan&) const = default;
};

// Which buttons a card shows and how: fill and toggle actions never (they show elsewhere), at most
// `limit`; the first filled when highlightFirst, else every primary one unless quietPrimary.
ForYouButtonsPlan forYouButtonsPlan(const ForYouCard& card, const ForYouButtonsOptions& options);

// How one action button is drawn.
struct ForYouActionButtonLook {
  bool filled = false;
  bool busy = false;     // the view runs an action: no tap
  bool running = false;  // this action runs: progress in the leading slot, no tap
  bool compact = false;
  bool full = false;  // stretched to its share of a row
};
// One action's button: the primary pill when filled, else outlined with the glyph of its style
// (not when compact); its leading slot shows progress while it runs, else (outlined) the action's
// art. The tap is off while busy, running or when the action is disabled; its about is the
// tooltip.
PillButton* forYouActionButton(ProviderContainer& container, const ForYouAction& action,
                               std::function<void()> onTap, const QString& key,
                               const ForYouActionButtonLook& look);

// A card's action buttons; while the service is about to send a message for the card, its
// countdown (stop, send now) stands in their place.
class ForYouActionButtons final : public QWidget {
  Q_OBJECT
 public:
  ForYouActionButtons(ProviderContainer& container, ForYouCard card, ForYouButtonsOptions options,
                      QWidget* parent = nullptr);

  void setOptions(ForYouButtonsOptions options);
  // Rests every button while the card's view runs an action, in place: the buttons stay.
  void setBusy(bool busy);
  // Whether the countdown shows instead of the buttons.
  bool showsCountdown() const { return countdown_ != nullptr; }

 signals:
  void actionTapped(const ForYouAction& action);

 private:
  void render();
  void renderCountdown();
  // Lets every widget shown go (later: a tap on one of them may be what asked for this).
  void clear();
  std::function<void()> tapOf(const ForYouPlannedButton& planned);
  std::function<void()> countdownTap(const SendButton& button);

  ProviderContainer& container_;
  ForYouCard card_;
  ForYouButtonsOptions options_;
  ForYouButtonsPlan plan_;
  QList<QPointer<PillButton>> buttons_;
  QPointer<SendCountdown> countdown_;
  QPointer<QWidget> countdownBox_;
  QString countdownShape_;  // the countdown's shape as its box was drawn
  QList<QPointer<PillButton>> countdownButtons_;
  Subscription sub_;
};
