/*
 * Draws the signed-in account as a row that folds a panel open and shut, and runs sign-out and
 * account deletion from that panel. Session and profile changes go through render(), which settles
 * the name, e-mail and avatar and then calls renderPanel(). Clicks change the expanded, confirming
 * or deleting flag and call renderPanel() themselves, so the panel's contents and height follow
 * from those flags. Height changes pass through setPanelHeight(), which reports the difference to
 * whoever holds the card. Both account actions are coroutines that may outlive the card, so they
 * keep guarded pointers to it.
 */
#include "app/shell/drawer_account_card.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/app_theme.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/text_action.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/settings/presentation/providers/me_provider.h"

namespace {

constexpr int kAvatar = 32;
// Where the name starts, measured from the avatar's left edge: 32 for the avatar and 12 for the
// gap give 44.
constexpr int kIndent = kAvatar + 12;

// Takes the first candidate that holds more than white space, in the order given, and returns it
// untrimmed. For a missing value, "  " and "u1" the result is "u1"; with no usable candidate it is
// an empty string.
QString firstNonBlank(std::initializer_list<std::optional<QString>> candidates) {
  for (const auto& c : candidates)
    if (c && !c->trimmed().isEmpty()) return *c;
  return {};
}

// The account row: avatar, the name over "You", and a people mark.
class AccountRow : public Tappable {
 public:
  // The row sets up its size and hover ink here, while the avatar and texts are laid over it by
  // the card's constructor.
  explicit AccountRow(QWidget* parent) : Tappable(parent) {
    setObjectName(QStringLiteral("account-row"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(52);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(rect(), 14), AppPalette::of(this).ink);
  }
};

// The filled danger button of the confirmation.
class DangerPill : public Tappable {
 public:
  DangerPill(const QString& label, QWidget* parent) : Tappable(parent) {
    setText(label);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(40);
  }
  QSize sizeHint() const override {
    // Measures with the same font that paintEvent draws with, so the hint fits the label plus 18
    // on either side: a label 100 wide asks for 136.
    const QFontMetricsF fm(labelFont());
    return {qCeil(fm.horizontalAdvance(text()) + 36), 40};
  }

 protected:
  static QFont labelFont() { return TextStyle{.size = 14, .weight = 500}.font(); }
  void paintEvent(QPaintEvent*) override {
    const AppPalette palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disabled look is drawn by hand: a fainter fill, no ink and slightly faded text.
    const qreal opacity = isEnabled() ? 1.0 : ThemeMetrics::disabledFillOpacity;
    const QPainterPath shape = stadiumPath(rect());
    p.fillPath(shape, ColorFade::fade(palette.danger, opacity));
    if (isEnabled()) paintInk(p, shape, Qt::white);
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(ColorFade::fade(Qt::white, isEnabled() ? 1.0 : 0.8));
    // Keeps 12 free on either side, so a label too long for a narrow drawer ends in an ellipsis
    // instead of running over the rounded ends.
    const QString shown = fm.elidedText(text(), Qt::ElideRight, width() - 24);
    // drawText takes the baseline, not the top, so half the difference of ascent and descent is
    // added to the middle. At height 40 with ascent 13 and descent 3 the baseline is 25, and the
    // text spans 12 to 28.
    p.drawText(QPointF((width() - fm.horizontalAdvance(shown)) / 2,
                       height() / 2.0 + (fm.ascent() - fm.descent()) / 2),
               shown);
  }
};

}  // namespace

// An empty e-mail gives "Delete this account and everything in it…", so the sentence still reads
// whole before an address is known.
QString DrawerAccountCard::deleteSentence(const QString& email) {
  return QStringLiteral("Delete ") + (email.isEmpty() ? QStringLiteral("this account") : email) +
         QStringLiteral(
             " and everything in it: your chats, memories, routines, rules, saved passwords and "
             "app connections. This cannot be undone.");
}

DrawerAccountCard::DrawerAccountCard(ProviderContainer& container,
                                     std::function<void()> closeDrawer, QWidget* errorContext,
                                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      closeDrawer_(std::move(closeDrawer)),
      errorContext_(errorContext),
      resize_(new ClockAnimation(this, kResize)) {
  setObjectName(QStringLiteral("account-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  row_ = new AccountRow(this);
  auto* rowBox = new QHBoxLayout(row_);
  rowBox->setContentsMargins(8, 0, 12, 0);
  rowBox->setSpacing(12);
  avatarSlot_ = new QWidget(row_);
  avatarSlot_->setFixedSize(kAvatar, kAvatar);
  // The layout installs itself on the slot, which then owns it; render() puts the current avatar
  // in it.
  new QVBoxLayout(avatarSlot_);
  avatarSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  nameText_ = new StyledText(
      {}, TextStyle{.size = 14, .weight = 500}, [](const AppPalette& p) { return p.ink; }, row_);
  nameText_->setMaxLines(1);
  auto* you = new StyledText(
      QStringLiteral("You"), TextStyle{.size = 12}, [](const AppPalette& p) { return p.muted; },
      row_);
  names->addWidget(nameText_);
  names->addWidget(you);
  auto* people = new IconView(
      BrivoIcon::group, 20, [](const AppPalette& p) { return p.muted; }, row_);
  rowBox->addWidget(avatarSlot_, 0, Qt::AlignVCenter);
  rowBox->addLayout(names, 1);
  rowBox->addWidget(people, 0, Qt::AlignVCenter);
  // The labels and icon lie on top of the row, so they must let the mouse through or a click on
  // the name would not reach the button. The avatar does not exist yet at this point and gets the
  // same attribute in render().
  for (QWidget* part : row_->findChildren<QWidget*>())
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(row_, &QAbstractButton::clicked, this, [this] { toggle(); });
  column->addWidget(row_);

  // Starts at height 0 and hidden, matching expanded_ being false, so the first renderPanel()
  // finds nothing to animate.
  panel_ = new QWidget(this);
  panel_->setFixedHeight(0);
  panel_->hide();
  panelBox_ = new QVBoxLayout(panel_);
  // Under the name; the text buttons carry their own padding, so the rest steps in by it.
  constexpr int kButtonPadding = 10;
  // The left margin comes to 44 + 8 - 10 = 42. The e-mail and the confirmation add 10 of their own
  // and start at 52, which is where the name starts: 8 row margin, 32 avatar, 12 gap.
  panelBox_->setContentsMargins(kIndent + 8 - kButtonPadding, 0, 4, 8);
  panelBox_->setSpacing(6);
  emailText_ = new StyledText(
      {}, TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; }, panel_);
  emailText_->setMaxLines(1);
  auto* emailRow = new QHBoxLayout;
  emailRow->setContentsMargins(kButtonPadding, 0, 0, 0);
  emailRow->addWidget(emailText_);
  panelBox_->addLayout(emailRow);

  actions_ = new QWidget(panel_);
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(4);
  signOut_ = new TextAction(QStringLiteral("Sign out"), {}, {}, actions_);
  signOut_->setObjectName(QStringLiteral("account-sign-out"));
  delete_ = new TextAction(
      QStringLiteral("Delete account"), {},
      {.color = [](const AppPalette& p) { return p.danger; }, .underlined = true}, actions_);
  actionRow->addWidget(signOut_);
  actionRow->addWidget(delete_);
  actionRow->addStretch(1);
  panelBox_->addWidget(actions_);

  // Takes the place of the sign-out and delete actions while confirming_ is set; renderPanel()
  // shows one or the other.
  choice_ = new QWidget(panel_);
  auto* choiceBox = new QVBoxLayout(choice_);
  choiceBox->setContentsMargins(kButtonPadding, 4, 0, 0);
  choiceBox->setSpacing(10);
  choiceText_ = new StyledText(
      {}, TextStyle{.size = 13, .lineHeight = 1.4}, [](const AppPalette& p) { return p.ink; },
      choice_);
  confirmDelete_ = new DangerPill(QStringLiteral("Delete account"), choice_);
  confirmDelete_->setObjectName(QStringLiteral("confirm-delete-account"));
  connect(confirmDelete_, &QAbstractButton::clicked, this,
          [this] { detach(deleteAccount(), "drawer account deletion"); });
  // Backing out clears the flag and renders again, which brings the two actions back and resizes
  // the panel to them.
  keep_ = new OutlinePill(QStringLiteral("Keep it"),
                          [this] {
                            confirming_ = false;
                            renderPanel();
                          },
                          {.height = 40, .fontSize = 14});
  // The pill is made without a parent, so it is given one here along with its siblings.
  keep_->setParent(choice_);
  choiceBox->addWidget(choiceText_);
  choiceBox->addWidget(confirmDelete_);
  choiceBox->addWidget(keep_);
  panelBox_->addWidget(choice_);
  column->addWidget(panel_);

  // The target is worked out again on every tick, so a change of width or text during the
  // animation still ends at the right height. From 100 towards 40, t = 0.5 gives 70.
  connect(resize_, &ClockAnimation::valueChanged, this, [this](double t) {
    const int target = expanded_ ? panelHeight() : 0;
    setPanelHeight(qRound(panelFrom_ + (target - panelFrom_) * t));
  });
  // Hiding waits for the end of the animation so that a closing panel stays visible while it
  // shrinks.
  connect(resize_, &ClockAnimation::completed, this, [this] { panel_->setVisible(expanded_); });

  // Either source can change the name or e-mail, so both lead to render(); the direct call after
  // them fills the card for the first time.
  session_ = container.listen(authSessionProvider,
                              [this](const std::optional<AuthSession>&) { render(); });
  me_ = container.listen(meProvider, [this](const AsyncValue<AppUser>&) { render(); });
  render();
}

void DrawerAccountCard::render() {
  const std::optional<AuthSession> session = container_.readState(authSessionProvider);
  // Without a session the card hides and keeps its last contents untouched.
  setVisible(session.has_value());
  if (!session) return;
  const AsyncValue<AppUser> me = container_.readState(meProvider);
  const AppUser* user = me.valueOrNull();
  // The profile wins over the session, and the user id is the last resort. While the profile has
  // no value, user is null and the session's own name and e-mail stand in.
  const QString name =
      firstNonBlank({user ? user->name : std::nullopt, session->name, session->userId});
  const QString email =
      firstNonBlank({user ? user->email : std::nullopt, session->email}).trimmed();
  const QColor primary = AppPalette::of(this).primary;
  // The avatar is replaced just when its name or colour differs, or when there is none yet, so
  // ordinary provider updates keep the existing widget.
  if (name != name_ || !avatar_ || primary != avatarColor_) {
    // Later, not now: a theme change is still walking the widgets below this card.
    if (avatar_) {
      // Deletion waits for the event loop, and until then a visible old avatar would share the
      // slot with the new one; layouts skip hidden widgets.
      avatar_->hide();
      avatar_->deleteLater();
    }
    avatarColor_ = primary;
    avatar_ =
        new InitialAvatar(name, kAvatar, primary, AppPalette::of(this).onPrimary, avatarSlot_);
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatarSlot_->layout()->addWidget(avatar_);
  }
  name_ = name;
  email_ = email;
  nameText_->setText(name);
  emailText_->setText(email);
  renderPanel();
}

int DrawerAccountCard::panelHeight() const {
  // The confirmation wraps, so the height follows the width the card has.
  const int w = width() > 0 ? width() : sizeHint().width();
  return panelBox_->hasHeightForWidth() ? panelBox_->totalHeightForWidth(w)
                                        : panel_->sizeHint().height();
}

bool DrawerAccountCard::event(QEvent* event) {
  // The avatar's colours are fixed when it is made: a new theme makes a new one.
  if (event->type() == themeChangeEventType()) render();
  return QWidget::event(event);
}

void DrawerAccountCard::renderPanel() {
  emailText_->setVisible(!email_.isEmpty());
  actions_->setVisible(!confirming_);
  choice_->setVisible(confirming_);
  // Collapsing during a deletion brings the actions back on the next opening, so sign-out is given
  // an empty handler until the deletion has ended.
  signOut_->setOnTap(deleting_ ? std::function<void()>()
                               : [this] { detach(signOut(), "drawer sign-out"); });
  delete_->setOnTap([this] {
    confirming_ = true;
    renderPanel();
  });
  choiceText_->setText(deleteSentence(email_));
  confirmDelete_->setText(deleting_ ? QStringLiteral("Deleting…")
                                    : QStringLiteral("Delete account"));
  confirmDelete_->setEnabled(!deleting_);
  keep_->setEnabled(!deleting_);
  confirmDelete_->update();

  // A collapsed panel holds nothing, so its buttons cannot take keyboard focus either.
  if (expanded_) panel_->show();
  // The sections above may just have been shown or hidden, so the layout is brought up to date
  // before its height is measured.
  panelBox_->activate();
  const int target = expanded_ ? panelHeight() : 0;
  // Equal heights alone are not enough to stop here: a running animation may be passing through
  // the target on its way elsewhere.
  if (panel_->height() == target && !resize_->isAnimating()) {
    panel_->setVisible(expanded_);
    return;
  }
  // A new animation starts from the height on screen, so reversing halfway does not make the panel
  // jump.
  panelFrom_ = panel_->height();
  if (animationsDisabled(this)) {
    setPanelHeight(target);
    panel_->setVisible(expanded_);
    return;
  }
  resize_->setValue(0);
  resize_->forward();
}

// Emits the signed change, and nothing when the height stays the same: 0 to 60 emits 60, then 60
// to 25 emits -35. The steps of an animation therefore add up to its whole change.
void DrawerAccountCard::setPanelHeight(int height) {
  const int before = panel_->height();
  panel_->setFixedHeight(height);
  if (height != before) emit panelGrew(height - before);
}

void DrawerAccountCard::toggle() {
  expanded_ = !expanded_;
  // Collapsing drops a pending confirmation, so the next opening starts with the plain actions
  // again.
  if (!expanded_) confirming_ = false;
  renderPanel();
}

QCoro::Task<> DrawerAccountCard::signOut() {
  // Everything needed later is copied into locals before the drawer closes, because closing it can
  // destroy the card and its members with it.
  QPointer<DrawerAccountCard> self(this);
  QPointer<QWidget> fallback = errorContext_;
  auto actions = container_.read(accountActionsProvider);
  if (closeDrawer_) closeDrawer_();
  try {
    co_await actions->signOut();
  } catch (const std::exception&) {
    // The drawer closed first, so the card is usually gone by now; the failure still needs
    // telling, where the user is.
    QWidget* context = self ? static_cast<QWidget*>(self) : fallback.data();
    // The card is preferred while it lives, then the fallback widget; if both are gone, no error
    // is shown.
    if (context) showError(context, std::current_exception());
  }
}

QCoro::Task<> DrawerAccountCard::deleteAccount() {
  QPointer<DrawerAccountCard> self(this);
  // Set and rendered before the request starts, which disables the confirm and keep buttons so
  // that a second click cannot start another deletion.
  deleting_ = true;
  renderPanel();
  auto actions = container_.read(accountActionsProvider);
  try {
    co_await actions->deleteAccount();
  } catch (const std::exception&) {
    // The card may have been destroyed during the wait, so no member is touched until this check
    // has passed. A failure then returns the panel to its plain actions and reports the error.
    if (!self) co_return;
    deleting_ = false;
    confirming_ = false;
    renderPanel();
    showError(this, std::current_exception());
  }
}
