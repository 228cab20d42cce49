/*
 * Builds two settings pages, one for saved passwords and one for saved sign-ins, and the two sheet
 * forms that add or change a password. Each page hands its provider and a row builder to a
 * SettingsListBinding, and a row's delete button starts a coroutine that asks first and then tells
 * the notifier to remove the entry. The forms share one path: save() validates, store() runs the
 * notifier call with saving_ set, and then the failure is shown or the field is wiped and the
 * sheet closed. Coroutines hold a QPointer to their widget and test it before using members again,
 * because the user can leave during a wait.
 */
#include "features/settings/presentation/screens/passwords_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/time_format.h"
#include "core/widgets/dialogs.h"

namespace {

QString vaultNote() { return QStringLiteral("Kept in Brivo Vault (1Password)"); }
// The spaces belong to the separator, so callers add none of their own.
QString joiner() { return QStringLiteral(" · "); }

// Only emptiness is refused: a password of blanks is still a password.
std::optional<QString> requiredPassword(const QString& value) {
  if (value.isEmpty()) return QStringLiteral("Required");
  return std::nullopt;
}

// A row's whole content as one tappable area with a rounded splash.
class TappableContent final : public Tappable {
 public:
  // onTap is moved into the connection and lives as long as this widget. It is called without a
  // test, so it must not be empty.
  explicit TappableContent(std::function<void()> onTap, QWidget* parent = nullptr)
      : Tappable(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  }
  // The size comes from the layout, so the row grows with its texts. With no layout yet, the
  // invalid QSize tells Qt that there is no preference.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

 protected:
  // Draws just the tap ink, inside corners of radius 12. The icon and texts are child widgets,
  // which Qt paints after their parent and so above the ink.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(QRectF(rect()), 12), AppPalette::of(this).ink);
  }
};

// Stacks the site, the detail and, if there is one, the note. The widgets are made without a
// parent: the layout gives the texts to box, and the caller must put box into a layout of its own.
QWidget* siteColumn(const QString& site, const QString& detail,
                    const std::optional<QString>& note) {
  auto* box = new QWidget;
  // In a password row the click has to reach the TappableContent underneath. The attribute covers
  // the child texts as well, so they need no setting of their own.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* siteText = new StyledText(site, TextStyle{.size = 14.5, .weight = 500}, &ink);
  siteText->setObjectName(QStringLiteral("row-site"));
  column->addWidget(siteText);
  column->addSpacing(2);
  auto* detailText = new StyledText(detail, TextStyle{.size = 12.5}, &muted);
  detailText->setObjectName(QStringLiteral("row-detail"));
  column->addWidget(detailText);
  if (note) {
    column->addSpacing(2);
    auto* noteText = new StyledText(*note, TextStyle{.size = 12, .italic = true}, &muted);
    noteText->setObjectName(QStringLiteral("row-note"));
    column->addWidget(noteText);
  }
  return box;
}

QWidget* leadingIcon(BrivoIcon icon) {
  auto* view = new IconView(icon, 18, &muted);
  // As with the texts, a press on the icon has to count as a press on the row.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

}  // namespace

// ---- password field ----

PasswordField::PasswordField(const QString& label, const QString& key, QWidget* parent)
    : PasswordField(label, key,
                    new IconAction(BrivoIcon::visibility, QStringLiteral("Show"), {},
                                   {.iconSize = 20, .box = 28}),
                    parent) {}

// The reveal button must exist before the base class is built, because it goes into the FormField
// options, and reveal_ must keep the same pointer. So the public constructor makes it without an
// action and delegates here, where the action can capture this.
PasswordField::PasswordField(const QString& label, const QString& key, IconAction* reveal,
                             QWidget* parent)
    : FormField(
          {
              .label = label,
              .key = key,
              .capitalization = TextCapitalization::none,
              .keyboardType = KeyboardType::text,
              .trailing = reveal,
          },
          &requiredPassword, parent),
      reveal_(reveal) {
  reveal_->setObjectName(key + QStringLiteral("-reveal"));
  reveal_->setOnTap([this] { setHidden(!hidden_); });
  // hidden_ starts out true, but the echo mode and input hints are applied only in setHidden(), so
  // the field would show its text without this call.
  setHidden(true);
}

// The line edit is a child widget, and children are deleted in the QWidget destructor, which runs
// after this body, so the text can still be wiped here.
PasswordField::~PasswordField() { clear(); }

QLineEdit* PasswordField::lineEdit() const { return field()->lineEdit(); }

// Flag, echo mode, hints and button change together here, so they can't disagree. The button tells
// what the next tap does: masked text offers Show, readable text offers Hide.
void PasswordField::setHidden(bool hidden) {
  hidden_ = hidden;
  QLineEdit* line = lineEdit();
  line->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  // Whether shown or not, the text stays out of prediction, learning and capitalisation.
  Qt::InputMethodHints hints =
      Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin;
  if (hidden) hints |= Qt::ImhHiddenText;
  // This replaces the whole set of hints, including those that setEchoMode() adjusts by itself. It
  // has to come after that call, since switching to Normal drops the sensitive and no-prediction
  // flags, and hidden text needs its own flag above.
  line->setInputMethodHints(hints);
  reveal_->setIcon(hidden ? BrivoIcon::visibility : BrivoIcon::visibilityOff);
  reveal_->setTip(hidden ? QStringLiteral("Show") : QStringLiteral("Hide"));
}

void PasswordField::clear() {
  if (QLineEdit* line = lineEdit()) line->clear();
}

// ---- the forms ----

PasswordSheetForm::PasswordSheetForm(ProviderContainer& container, const QString& key,
                                     QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(key);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

// A subclass constructor calls this once, after adding its other fields, so that the password and
// Save end the column. password_ and save_ are null until then, and render() and store() use them
// without a test.
void PasswordSheetForm::addPasswordAndSave(PasswordField* password) {
  password_ = password;
  column_->addWidget(password_);
  column_->addSpacing(20);
  save_ = new InkPill(QStringLiteral("Save"), {}, {.key = QStringLiteral("password-save")});
  column_->addWidget(save_);
  // Return does not go through the pill, so it can still call save() while a store is running.
  // That is why each save() tests saving() itself.
  connect(password_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { detach(save(), "passwords: save"); });
  render();
}

void PasswordSheetForm::render() {
  save_->setLabel(saving_ ? QStringLiteral("Saving…") : QStringLiteral("Save"));
  // While a save runs, the pill gets an empty function in place of its action. The type is written
  // out so that both branches of the conditional become a std::function.
  save_->setOnTap(saving_ ? std::function<void()>()
                          : [this] { detach(save(), "passwords: save"); });
}

// start is taken by value, so the coroutine's frame owns the callable until the call has finished.
QCoro::Task<> PasswordSheetForm::store(std::function<QCoro::Task<>(PasswordsNotifier&)> start) {
  QPointer<PasswordSheetForm> self(this);
  // Set before the first wait, so a second tap or Return that arrives during the call finds it
  // raised.
  saving_ = true;
  render();
  const auto passwords = container_.read(passwordsProvider);
  // settle() gives the failure back as a value instead of letting it leave the coroutine, so the
  // pill is restored below on either outcome.
  const auto [failure] = co_await settle(start(*passwords));
  // A form closed meanwhile has already cleared and dropped its field.
  if (!self) co_return;
  // Lowered before the outcome is looked at, so that after a failure the form can be sent again.
  saving_ = false;
  render();
  if (failure) {
    showError(this, failure);
    co_return;
  }
  // Wiped before the sheet closes, so that this does not depend on when the closed sheet destroys
  // the form.
  password_->clear();
  closeFormSheet(this);
}

AddPasswordForm::AddPasswordForm(ProviderContainer& container, QWidget* parent)
    : PasswordSheetForm(container, QStringLiteral("add-password-form"), parent) {
  column()->addWidget(new FormTitle(QStringLiteral("Save a password")));
  column()->addSpacing(16);
  site_ = new FormField(
      {
          .hint = QStringLiteral("accounts.example.com"),
          .label = QStringLiteral("Site"),
          .key = QStringLiteral("password-site"),
          .autofocus = true,
          .capitalization = TextCapitalization::none,
          .keyboardType = KeyboardType::url,
      },
      &requiredText);
  // Adds to the hints the field already has; plain assignment would lose those set for a URL
  // keyboard.
  site_->field()->lineEdit()->setInputMethodHints(site_->field()->lineEdit()->inputMethodHints() |
                                                  Qt::ImhNoPredictiveText);
  column()->addWidget(site_);
  column()->addSpacing(12);
  username_ = new FormField(
      {
          .label = QStringLiteral("Username or email"),
          .key = QStringLiteral("password-username"),
          .capitalization = TextCapitalization::none,
          .keyboardType = KeyboardType::text,
      },
      &requiredText);
  // Unlike the site field above, this replaces the hints instead of adding to them.
  username_->field()->lineEdit()->setInputMethodHints(Qt::ImhNoPredictiveText |
                                                      Qt::ImhNoAutoUppercase);
  column()->addWidget(username_);
  column()->addSpacing(12);
  addPasswordAndSave(
      new PasswordField(QStringLiteral("Password"), QStringLiteral("password-field")));
  // The password field got its Return connection in addPasswordAndSave(); with these two, Return
  // saves from all three fields.
  for (QLineEdit* line : {site_->field()->lineEdit(), username_->field()->lineEdit()})
    connect(line, &QLineEdit::returnPressed, this, [this] { detach(save(), "passwords: save"); });
}

QCoro::Task<> AddPasswordForm::save() {
  if (saving()) co_return;
  // Every field shows its own message, so all three are checked.
  const bool siteOk = site_->validate();
  const bool usernameOk = username_->validate();
  const bool passwordOk = password_->validate();
  if (!siteOk || !usernameOk || !passwordOk) co_return;
  // store() runs this lambda before it first waits, so the captured form and its fields still
  // exist when their texts are read.
  co_await store([this](PasswordsNotifier& passwords) {
    return passwords.add(site_->text().trimmed(), username_->text().trimmed(),
                         password_->lineEdit()->text());
  });
}

// The form keeps its own copy of the entry, because the row it came from can be rebuilt or removed
// while the sheet is open.
ChangePasswordForm::ChangePasswordForm(ProviderContainer& container, SavedPassword password,
                                       QWidget* parent)
    : PasswordSheetForm(container, QStringLiteral("change-password-form"), parent),
      entry_(std::move(password)) {
  // Reads entry_ and not the parameter, which has been moved from by now.
  column()->addWidget(new FormTitle(QStringLiteral("Change the password for ") + entry_.site));
  column()->addSpacing(4);
  auto* username = new StyledText(entry_.username, TextStyle{.size = 13.5}, &muted);
  username->setObjectName(QStringLiteral("change-password-username"));
  column()->addWidget(username);
  column()->addSpacing(12);
  auto* field =
      new PasswordField(QStringLiteral("New password"), QStringLiteral("new-password-field"));
  // Focus given to the field widget passes on to the line edit. PasswordField sets no autofocus
  // option, unlike the site field of the add form.
  field->field()->setFocusProxy(field->lineEdit());
  addPasswordAndSave(field);
}

QCoro::Task<> ChangePasswordForm::save() {
  if (saving() || !password_->validate()) co_return;
  co_await store([this](PasswordsNotifier& passwords) {
    // The id alone tells the notifier which entry to change; the site and user name in entry_ just
    // label the form.
    return passwords.change(entry_.id, password_->lineEdit()->text());
  });
}

// ---- passwords screen ----

PasswordsScreen::PasswordsScreen(ProviderContainer& container, QWidget* parent)
    : SettingsListPage(
          {
              .title = QStringLiteral("Passwords"),
              .intro = QStringLiteral(
                  "Sign-ins Brivo can type into sites for you. Passwords are never shown again."),
              .refresh = [&container] { return container.read(passwordsProvider)->refresh(); },
              .add = buildAddArea(this),
              .emptyTitle = QStringLiteral("No saved passwords"),
              .emptyMessage = QStringLiteral("Save one and Brivo can sign in for you."),
              .emptyPose = BrivoPose::booking,
          },
          parent),
      container_(container) {
  setObjectName(screenName(ScreenId::passwords));
  // Made in the body, once container_ is set, because its row builder calls methods of this
  // screen. As a member it is destroyed before the base-class page it fills.
  binding_ = std::make_unique<SettingsListBinding<PasswordsNotifier>>(
      this, container, passwordsProvider,
      [this](const SavedPassword& password) { return buildRow(password); });
}

// Static because it runs while the options for the base class are being made, before the screen
// itself is built. Nothing may be called on screen here: the handlers store the pointer and use it
// on a later tap.
QWidget* PasswordsScreen::buildAddArea(PasswordsScreen* screen) {
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new AddPill(
                        QStringLiteral("Save a password"), [screen] { screen->openAdd(); },
                        QStringLiteral("password-add")),
                    0, Qt::AlignLeft);
  column->addSpacing(12);
  auto* signIns = new LinkRow(
      QStringLiteral("Saved sign-ins"), QStringLiteral("Sites Brivo stays signed in to"),
      [screen] {
        // Pushed, so Back comes here again.
        if (Navigator* navigator = Navigator::of(screen))
          navigator->push(QStringLiteral("/sign-ins"));
      },
      new SoftCircle(new IconView(BrivoIcon::login, 18, &ink), 36));
  signIns->setObjectName(QStringLiteral("passwords-saved-sign-ins"));
  column->addWidget(new SettingsTile(signIns, QMargins(0, 0, 0, 0)));
  return area;
}

void PasswordsScreen::openAdd() {
  // A lambda that captures this reference is bound to the container itself, not to the local name,
  // so it stays valid after the method returns and needs nothing from the screen.
  ProviderContainer& container = container_;
  const std::function<QWidget*()> form = [&container] { return new AddPasswordForm(container); };
  openFormSheet(this, form);
}

void PasswordsScreen::openChange(const SavedPassword& password) {
  ProviderContainer& container = container_;
  // The entry is copied into the lambda, since the caller's reference need not live until the form
  // is built.
  const std::function<QWidget*()> form = [&container, password] {
    return new ChangePasswordForm(container, password);
  };
  openFormSheet(this, form);
}

// The row's content and the pencil both open the change form, while Delete starts
// deletePassword(). Each handler captures its own copy of the entry, because it runs long after
// this call.
QWidget* PasswordsScreen::buildRow(const SavedPassword& password) {
  auto* content = new TappableContent([this, password] { openChange(password); });
  content->setObjectName(QStringLiteral("password-") + password.id);
  content->setAccessibleName(password.site);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(4, 2, 0, 2);
  row->setSpacing(0);
  row->addWidget(leadingIcon(BrivoIcon::lock), 0, Qt::AlignVCenter);
  row->addSpacing(12);
  QString detail = password.username;
  // With the user name demo in onePassword the line reads "demo · Kept in Brivo Vault
  // (1Password)"; with any other store it is just "demo".
  if (password.store == SecretStoreKind::onePassword) detail += joiner() + vaultNote();
  row->addWidget(siteColumn(password.site, detail, password.note), 1, Qt::AlignVCenter);
  auto* edit = new IconAction(BrivoIcon::edit, QStringLiteral("Change password"),
                              [this, password] { openChange(password); });
  edit->setObjectName(QStringLiteral("change-password-") + password.id);
  row->addWidget(edit, 0, Qt::AlignVCenter);
  auto* tile = new SettingsTile(content, QMargins(8, 8, 10, 8));
  // Made after the tile, which its handler needs as the place to show an error. It still goes into
  // the inner row, and as a button it takes its own clicks, so deleting doesn't also open the
  // change form.
  auto* remove = new DeleteButton(
      [this, tile, password] { runShowingErrors(tile, deletePassword(password)); });
  remove->setObjectName(QStringLiteral("delete-password-") + password.id);
  row->addWidget(remove, 0, Qt::AlignVCenter);
  return tile;
}

// The entry is taken by value, so the one the user was asked about is the one removed, even if the
// list is redrawn while the dialog is open.
QCoro::Task<> PasswordsScreen::deletePassword(SavedPassword password) {
  QPointer<PasswordsScreen> self(this);
  const bool yes = co_await confirm(
      this, QStringLiteral("Delete"),
      QStringLiteral("Delete the password for ") + password.site + QStringLiteral("?"),
      std::nullopt, true);
  // The screen can go while the dialog waits, so self is tested before container_ is read.
  if (!yes || !self) co_return;
  auto passwords = container_.read(passwordsProvider);
  // No member is used after this wait, so self needs no second test. A failure passes to
  // runShowingErrors() in the delete handler.
  co_await passwords->remove(password.id);
}

// ---- saved sign-ins screen ----

SavedSessionsScreen::SavedSessionsScreen(ProviderContainer& container, QWidget* parent)
    : SettingsListPage(
          {
              .title = QStringLiteral("Saved sign-ins"),
              .intro = QStringLiteral("Sites Brivo stays signed in to, so the next task there "
                                      "starts where the last one left off."),
              .refresh = [&container] { return container.read(savedSessionsProvider)->refresh(); },
              .emptyPose = BrivoPose::booking,
          },
          parent),
      container_(container) {
  setObjectName(screenName(ScreenId::savedSessions));
  // Sets the texts once now; the binding gets the same method as its last argument, so that they
  // can be chosen again later.
  chooseEmptyTexts();
  binding_ = std::make_unique<SettingsListBinding<SavedSessionsNotifier>>(
      this, container, savedSessionsProvider,
      [this](const SavedSession& session) { return buildRow(session); },
      [this] { chooseEmptyTexts(); });
}

void SavedSessionsScreen::chooseEmptyTexts() {
  // The result can be null, and then the ordinary texts are used. The "off for now" texts need a
  // notifier whose enabled() is false.
  const auto* sessions = container_.existing(savedSessionsProvider);
  if (!sessions || sessions->enabled())
    setEmptyTexts(QStringLiteral("No saved sign-ins"),
                  QStringLiteral("Sites Brivo signs in to for you appear here."));
  else
    setEmptyTexts(QStringLiteral("Saved sign-ins are off for now"),
                  QStringLiteral("When they are on, sites Brivo signs in to for you appear here."));
}

// The content is a plain widget here, not a TappableContent: a sign-in has nothing to edit, and
// Remove is the row's one action.
QWidget* SavedSessionsScreen::buildRow(const SavedSession& session) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(leadingIcon(BrivoIcon::login), 0, Qt::AlignVCenter);
  row->addSpacing(12);
  QStringList detail{QStringLiteral("Signed in") + joiner() +
                     dateTimeLabel(session.savedAt, *container_.read(clockProvider))};
  // The list has one part or two, and join() puts the dot only between parts, so a session from
  // another store ends after its time.
  if (session.store == SecretStoreKind::onePassword) detail << vaultNote();
  row->addWidget(siteColumn(session.site, detail.join(joiner()), std::nullopt), 1,
                 Qt::AlignVCenter);
  auto* tile = new SettingsTile(content);
  auto* remove =
      new DeleteButton([this, tile, session] { runShowingErrors(tile, removeSession(session)); },
                       QStringLiteral("Remove"));
  remove->setObjectName(QStringLiteral("remove-session-") + session.id);
  row->addWidget(remove, 0, Qt::AlignVCenter);
  return tile;
}

// Follows the same order as deletePassword(): own the entry, ask, test self, then remove by id.
QCoro::Task<> SavedSessionsScreen::removeSession(SavedSession session) {
  QPointer<SavedSessionsScreen> self(this);
  const bool yes = co_await confirm(
      this, QStringLiteral("Remove"),
      QStringLiteral("Remove the saved sign-in for ") + session.site + QStringLiteral("?"),
      QStringLiteral("The next task on ") + session.site +
          QStringLiteral(" on a fresh browser will need to sign in again."),
      true);
  if (!yes || !self) co_return;
  auto sessions = container_.read(savedSessionsProvider);
  co_await sessions->remove(session.id);
}
