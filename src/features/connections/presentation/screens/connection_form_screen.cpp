/*
 * Runs the form that adds or edits a connection, and the route screen that opens it. The entry
 * lives in two places: base_ holds what is picked (kind, category, channel, quiet hours, opt-out),
 * while typed text stays in the fields until draft() joins the two. A pick goes through set(),
 * which updates base_ and calls sync() to bring the widgets in line. Saving takes a draft, tests
 * it, stops for duplicates, and only then writes and leaves the page. Waits are followed by a
 * QPointer test, as the form may be gone.
 */
#include "features/connections/presentation/screens/connection_form_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/providers/contact_picker_hook.h"
#include "features/connections/presentation/widgets/connection_preferences.h"
#include "features/connections/presentation/widgets/duplicate_notice.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/connections/presentation/widgets/tell_brivo_box.h"

namespace {

QString nameHint(ConnectionKind kind) {
  return kind == ConnectionKind::business ? QStringLiteral("e.g. Vintra")
                                          : QStringLiteral("e.g. Tavni");
}

}  // namespace

// ---- form ----

ConnectionForm::ConnectionForm(ProviderContainer& container, std::optional<Connection> editing,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      editing_(std::move(editing)),
      base_(editing_ ? editing_->draft : ConnectionDraft{}) {
  setObjectName(QStringLiteral("connection-form"));
  QVBoxLayout* column = fillWithPageColumn(this);

  const QString carried = editing_ ? editing_->draft.name : QString();
  column->addWidget(new PageHeader(PageHeaderVariant::back,
                                   editing_ ? carried : QStringLiteral("Trusted People and Places"),
                                   PageHeaderOptions{.titleSize = PageHeader::kLargeTitleSize}));
  column->addWidget(fixedGap(18));
  auto* title = new StyledText(
      editing_ ? QStringLiteral("Edit ") + carried : QStringLiteral("Add a person or place"),
      pageTitleStyle(26), [](const AppPalette& p) { return p.ink; });
  title->setObjectName(QStringLiteral("connection-form-title"));
  column->addWidget(title);

  // Only the adding form has these parts. When editing, tell_ and pick_ stay null, which is why
  // sync() tests them.
  if (!editing_) {
    column->addWidget(fixedGap(6));
    column->addWidget(
        new StyledText(QStringLiteral("Only a name and number are needed. Add the rest any time."),
                       TextStyle{.size = 14.5}, [](const AppPalette& p) { return p.muted; }));
    column->addWidget(fixedGap(18));
    tell_ = new TellBrivoBox(&container_, QString::fromUtf8(kTellBrivoHint), true);
    connect(tell_, &TellBrivoBox::sent, this,
            [this](const QString& text) { detach(tellBrivo(text), "connection form: tell"); });
    pick_ = new OutlinePill(
        QStringLiteral("Choose a phone contact"),
        [this] { detach(pickContact(), "connection form: pick contact"); },
        PillOptions{.icon = BrivoIcon::group, .key = QStringLiteral("connection-pick-contact")});
    column->addWidget(
        new FormCard({new FieldLabel(QStringLiteral("Tell Brivo")), tell_, new OrDivider, pick_}));
  }
  column->addWidget(fixedGap(16));

  kind_ = new TwoWaySwitch(QStringLiteral("Person"), QStringLiteral("Business / Place"),
                           base_.kind == ConnectionKind::business ? 1 : 0);
  connect(kind_, &TwoWaySwitch::chosen, this, [this](int index) {
    set({.kind = index == 1 ? ConnectionKind::business : ConnectionKind::person});
  });
  kind_->setObjectName(QStringLiteral("connection-kind"));
  // Uses textEdited, which Qt sends for typing but not for setText(), so filling the fields from
  // code doesn't count as an edit by the user.
  const auto lineField = [this](const QString& hint, const QString& key, TextCapitalization caps,
                                std::optional<KeyboardType> keyboard) {
    auto* field = new BrivoField(BrivoFieldOptions{
        .hint = hint, .key = key, .capitalization = caps, .keyboardType = keyboard});
    // Any edit of the user's own hides the duplicate notice until the next save.
    connect(field->lineEdit(), &QLineEdit::textEdited, this, [this] { userEdited(); });
    return field;
  };
  name_ = lineField(nameHint(base_.kind), QStringLiteral("connection-name"),
                    TextCapitalization::words, std::nullopt);
  phone_ = lineField(QStringLiteral("+91 98765 43210"), QStringLiteral("connection-phone"),
                     TextCapitalization::none, KeyboardType::phone);
  whatsapp_ = lineField(QStringLiteral("Optional"), QStringLiteral("connection-whatsapp"),
                        TextCapitalization::none, KeyboardType::phone);
  category_ = new PillDropdown({}, -1);
  connect(category_, &PillDropdown::chosen, this, [this](int index) {
    const QStringList offered = categories();
    if (index >= 0 && index < offered.size()) set({.category = offered[index]});
  });
  category_->setObjectName(QStringLiteral("connection-category"));
  newCategory_ = new BrivoField(BrivoFieldOptions{
      .hint = QStringLiteral("Or create a new category"),
      .key = QStringLiteral("connection-new-category"),
      .onChanged = [this](const QString&) { sync(); },
      .capitalization = TextCapitalization::sentences,
  });
  addCategory_ = new OutlinePill(
      QString(), [this] { detach(addCategory(), "connection form: category"); },
      PillOptions{.icon = BrivoIcon::add,
                  .expand = false,
                  .padding = 13,
                  .key = QStringLiteral("connection-add-category")});
  addCategory_->setToolTip(QStringLiteral("Add category"));
  addCategory_->setAccessibleName(QStringLiteral("Add category"));
  auto* newCategoryRow = new QWidget;
  newCategoryRow->setAttribute(Qt::WA_TranslucentBackground);
  auto* newCategoryLayout = new QHBoxLayout(newCategoryRow);
  newCategoryLayout->setContentsMargins(0, 0, 0, 0);
  newCategoryLayout->setSpacing(8);
  newCategoryLayout->addWidget(newCategory_, 1);
  newCategoryLayout->addWidget(addCategory_, 0, Qt::AlignVCenter);
  auto* categoryBox = new QWidget;
  categoryBox->setAttribute(Qt::WA_TranslucentBackground);
  auto* categoryColumn = new QVBoxLayout(categoryBox);
  categoryColumn->setContentsMargins(0, 0, 0, 0);
  categoryColumn->setSpacing(6);
  categoryColumn->addWidget(new FieldLabel(QStringLiteral("Category")));
  categoryColumn->addWidget(category_);
  column->addWidget(
      new FormCard({kind_, labelledControl(QStringLiteral("Name"), name_),
                    labelledControl(QStringLiteral("Phone number"), phone_),
                    labelledControl(QStringLiteral("WhatsApp (if different)"), whatsapp_),
                    categoryBox, newCategoryRow}));
  column->addWidget(fixedGap(16));

  preferences_ = new ConnectionPreferences(ConnectionPreferences::Options{
      .business = base_.kind == ConnectionKind::business,
      .channel = base_.channel,
      .quietStart = base_.quietStart,
      .quietEnd = base_.quietEnd,
      .optedOut = base_.optedOut,
      .startsOpen = editing_.has_value(),
  });
  connect(preferences_, &ConnectionPreferences::channelChosen, this,
          [this](ConnectionChannel channel) { set({.channel = channel}); });
  connect(preferences_, &ConnectionPreferences::quietHoursChosen, this,
          [this](const QString& start, const QString& end) {
            set({.quietStart = start, .quietEnd = end});
          });
  connect(preferences_, &ConnectionPreferences::optedOutChosen, this,
          [this](bool optedOut) { set({.optedOut = optedOut}); });
  preferences_->setObjectName(QStringLiteral("preferences-0"));
  column->addWidget(preferences_);

  noticeSlot_ = new QVBoxLayout;
  noticeSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(noticeSlot_);
  errorText_ =
      new StyledText({}, TextStyle{.size = 13}, [](const AppPalette& p) { return p.danger; });
  errorText_->setObjectName(QStringLiteral("connection-error"));
  column->addWidget(fixedGap(12));
  column->addWidget(errorText_);
  column->addWidget(fixedGap(12));
  column->addWidget(new QuietNote(
      QStringLiteral("Notes and instructions are private. Brivo never puts them in a message to "
                     "them."),
      Qt::AlignHCenter));
  column->addWidget(fixedGap(16));
  save_ = new InkPill(
      QString(), [this] { detach(save(), "connection form: save"); },
      PillOptions{.icon = BrivoIcon::save, .key = QStringLiteral("connection-save")});
  column->addWidget(save_);
  column->addStretch(1);

  // Fields are filled before anything can call set(), because set() reads them back: with empty
  // fields it would overwrite the name and numbers in base_.
  fill(base_);
  // Subscribed once all widgets exist, since sync() reaches into so many of them. The direct call
  // below draws the first state.
  categoriesSub_ = container_.listen(connectionCategoriesProvider,
                                     [this](const std::shared_ptr<QStringList>&) { sync(); });
  sync();
}

// The text fields win over base_, whose name and numbers may be out of date while the user types.
// The preferences add their own fields last. Whatever tests or saves the entry must start from
// here and not from base_.
ConnectionDraft ConnectionForm::draft() const {
  const ConnectionDraft typed = base_.copyWith(
      {.name = name_->text(), .phone = phone_->text(), .whatsapp = whatsapp_->text()});
  return preferences_->controllers().readInto(typed);
}

// Works on a copy of the provider's list and adds the entry's own category if it is missing, so
// the selected one can always be found: with "Family" and "Shop" on offer and "Plumber" in base_,
// the result is all three. Doubles are removed, the first of each staying.
QStringList ConnectionForm::categories() const {
  QStringList offered = *container_.read(connectionCategoriesProvider);
  if (!offered.contains(base_.category)) offered << base_.category;
  offered.removeDuplicates();
  return offered;
}

// Folds the typed text into base_ before applying the change. Typing a name and then switching the
// kind therefore leaves base_ with both, and no text is lost.
void ConnectionForm::set(const ConnectionDraftChange& change) {
  base_ = draft().copyWith(change);
  sync();
}

// Writes only the text side. The caller sets base_ and calls sync() for the picked values.
void ConnectionForm::fill(const ConnectionDraft& draft) {
  name_->setText(draft.name);
  phone_->setText(draft.phone);
  whatsapp_->setText(draft.whatsapp);
  preferences_->controllers().fill(draft);
}

// With no duplicates on show there is nothing to hide, so ordinary typing doesn't redraw the form
// at each key.
void ConnectionForm::userEdited() {
  if (duplicates_.isEmpty()) return;
  duplicates_.clear();
  sync();
}

// Pushes the form's state into the widgets and doesn't read picks back from them. It can be called
// as often as needed once the form is built; the name and number texts are left alone, so the
// cursor doesn't jump.
void ConnectionForm::sync() {
  const bool business = base_.kind == ConnectionKind::business;
  kind_->setSelected(business ? 1 : 0);
  name_->lineEdit()->setPlaceholderText(nameHint(base_.kind));
  const QStringList offered = categories();
  category_->setChoices(offered, int(offered.indexOf(base_.category)));
  category_->setEnabled(!busy_);
  addCategory_->setEnabled(!busy_ && !newCategory_->text().trimmed().isEmpty());
  preferences_->setBusiness(business);
  preferences_->setChannel(base_.channel);
  preferences_->setQuietHours(base_.quietStart, base_.quietEnd);
  preferences_->setOptedOut(base_.optedOut);
  if (tell_) tell_->setEnabledFlag(!busy_);
  if (pick_) pick_->setEnabled(!busy_);

  // The ids tell whether the notice on show still fits. The same ids in the same order keep the
  // widget, so a change of busy_ doesn't rebuild it; [a, b] becoming [a] takes it down and makes a
  // new one, and an empty list only takes it down.
  QStringList ids;
  for (const Connection& duplicate : std::as_const(duplicates_)) ids << duplicate.id;
  if (noticeHolder_ && ids != noticeIds_) {
    noticeSlot_->removeWidget(noticeHolder_);
    noticeHolder_->hide();
    noticeHolder_->deleteLater();
    noticeHolder_ = nullptr;
    notice_ = nullptr;
  }
  if (!noticeHolder_ && !ids.isEmpty()) {
    notice_ = new DuplicateNotice(duplicates_, editing(), busy_);
    connect(notice_, &DuplicateNotice::keepBoth, this,
            [this] { detach(save(true), "connection form: keep both"); });
    connect(notice_, &DuplicateNotice::mergeInto, this, [this](const Connection& target) {
      detach(mergeInto(target), "connection form: merge");
    });
    connect(notice_, &DuplicateNotice::open, this,
            [this](const Connection& other) { leaveFor(AppRoutes::connection(other.id), false); });
    noticeHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(noticeHolder_);
    holder->setContentsMargins(0, 16, 0, 0);
    holder->addWidget(notice_);
    noticeSlot_->addWidget(noticeHolder_);
    noticeIds_ = ids;
  }
  if (notice_) notice_->setBusy(busy_);

  errorText_->setText(error_.value_or(QString()));
  errorText_->setVisible(error_.has_value());
  save_->setLabel(busy_       ? QStringLiteral("Saving…")
                  : editing() ? QStringLiteral("Save changes")
                              : QStringLiteral("Save connection"));
  save_->setEnabled(!busy_);
}

// busy_ is set and drawn before the first wait, which disables the save button and the category
// controls for the length of the action. A failure is shown and the form stays open with its text,
// ready for another try.
QCoro::Task<> ConnectionForm::run(std::function<QCoro::Task<>()> action) {
  const QPointer<ConnectionForm> self(this);
  busy_ = true;
  sync();
  const auto [failure] = co_await settle(action);
  if (!self) co_return;
  if (failure) showError(this, failure);
  busy_ = false;
  sync();
}

// With replaceWhole, or with nothing below the form to go back to, the location takes over through
// go(). Otherwise the form is popped before the push: a stack of list and form becomes list and
// connection.
void ConnectionForm::leaveFor(const QString& location, bool replaceWhole) {
  const std::shared_ptr<Navigator> navigator = navigatorFor(this, container_);
  if (replaceWhole || !navigator->canPop()) {
    navigator->go(location);
    return;
  }
  // The form's page makes way for the location's, so going back skips the form.
  navigator->pop();
  navigator->push(location);
}

// Sets busy_ by hand instead of using run(), because it needs the value that comes back. Text is
// measured after trimming, and anything shorter than kShortest is dropped without a word.
QCoro::Task<> ConnectionForm::tellBrivo(QString text) {
  const QString told = text.trimmed();
  if (told.size() < TellBrivoBox::kShortest) co_return;
  const QPointer<ConnectionForm> self(this);
  busy_ = true;
  sync();
  auto reader = container_.read(connectionReaderProvider);
  const auto read = [reader, told] { return reader->read(told); };
  const auto [reply, failure] = co_await settle(read);
  if (!self) co_return;
  if (reply) {
    // draft() is taken after the wait, so what the user typed while the reply was on its way is
    // part of the merge.
    const ConnectionDraft merged = draft().mergedWith(*reply);
    base_ = merged;
    fill(merged);
    // Counts up to give the section a new object name each time: preferences-0 at first,
    // preferences-1 after the first reply.
    ++fills_;
    error_.reset();
    // A section drawn anew: open once anything was filled in.
    preferences_->setObjectName(QStringLiteral("preferences-") + QString::number(fills_));
    preferences_->restart(true);
  } else {
    showError(this, failure);
  }
  busy_ = false;
  sync();
}

QCoro::Task<> ConnectionForm::pickContact() {
  const QPointer<ConnectionForm> self(this);
  auto hook = container_.read(contactPickerProvider);
  if (!hook->pick) co_return;
  // Copied into the frame, so the function stays alive while its own coroutine is waiting for the
  // user.
  const auto pick = hook->pick;
  const std::optional<PickedContact> picked = co_await pick(this);
  if (!picked || !self) co_return;
  // A typed name is kept and only the number is taken over: "Milk shop" stays even if the contact
  // is stored under a longer name. With only blanks in the field, the contact's name goes in.
  if (name_->text().trimmed().isEmpty()) name_->setText(picked->first);
  phone_->setText(picked->second);
}

QCoro::Task<> ConnectionForm::addCategory() {
  const QString name = newCategory_->text().trimmed();
  if (name.isEmpty()) co_return;
  const QPointer<ConnectionForm> self(this);
  // Named: a function object made inside co_await is destroyed twice by GCC 12.
  const std::function<QCoro::Task<>()> action = [self, name,
                                                 &container = container_]() -> QCoro::Task<> {
    auto list = container.read(connectionsProvider);
    // The field is emptied only after the category has been saved, so a failure leaves the name
    // there for another try.
    co_await list->addCategory(name);
    if (!self) co_return;
    self->newCategory_->setText(QString());
    self->set({.category = name});
  };
  co_await run(action);
}

QCoro::Task<> ConnectionForm::save(bool keepBoth) {
  // One draft serves the checks and the write, so what gets saved is exactly what was tested,
  // whatever is typed during the request.
  const ConnectionDraft entry = draft();
  if (const std::optional<QString> problem = draftProblem(entry)) {
    error_ = problem;
    sync();
    co_return;
  }
  const AsyncValue<ConnectionsList> list = container_.readState(connectionsProvider);
  const QList<Connection> saved =
      list.valueOrNull() ? list.valueOrNull()->items : QList<Connection>();
  const std::optional<QString> self_id = editing_ ? std::optional(editing_->id) : std::nullopt;
  const QList<Connection> found = duplicatesOf(entry, saved, self_id);
  // The first save stops here and sync() shows the notice. Its "keep both" comes back with
  // keepBoth set, which passes this point though the duplicates are still found; the draft is
  // tested again on the way.
  if (!found.isEmpty() && !keepBoth) {
    duplicates_ = found;
    error_.reset();
    sync();
    co_return;
  }
  const QPointer<ConnectionForm> self(this);
  const std::function<QCoro::Task<>()> action = [self, entry, id = self_id,
                                                 &container = container_]() -> QCoro::Task<> {
    auto connections = container.read(connectionsProvider);
    // No id means a new entry, whose page can only be opened once add() has returned the id it was
    // given.
    if (!id) {
      const Connection added = co_await connections->add(entry);
      if (self) self->leaveFor(AppRoutes::connection(added.id), false);
      co_return;
    }
    co_await connections->edit(*id, entry);
    // The detail page's provider is reloaded before going back, so the page underneath shows the
    // saved values.
    auto page = container.read(connectionDetailProvider(*id));
    co_await page->refresh();
    if (self) navigatorFor(self, container)->back(AppRoutes::connection(*id));
  };
  co_await run(action);
}

// Merging needs two saved entries, so it does nothing on the adding form. The target is taken by
// value because the notice that sent it may be gone after the dialog.
QCoro::Task<> ConnectionForm::mergeInto(Connection target) {
  if (!editing_) co_return;
  const QPointer<ConnectionForm> self(this);
  const QString carried = editing_->draft.name;
  const bool merge = co_await confirm(
      this, QStringLiteral("Merge"), QStringLiteral("Merge into ") + target.draft.name + u'?',
      target.draft.name + QStringLiteral("'s details win; anything only ") + carried +
          QStringLiteral(" has is kept, and its activity and routines move over."));
  if (!merge || !self) co_return;
  const std::function<QCoro::Task<>()> action = [self, target, entry = draft(), id = editing_->id,
                                                 &container = container_]() -> QCoro::Task<> {
    auto connections = container.read(connectionsProvider);
    // The form's unsaved changes are written first, so the merge works with what is on screen. If
    // that fails, the merge isn't reached.
    co_await connections->edit(id, entry);
    co_await connections->merge(target.id, id);
    // Replaces the whole stack, because the pages below may belong to the connection that was just
    // merged away.
    if (self) self->leaveFor(AppRoutes::connection(target.id), true);
  };
  co_await run(action);
}

// ---- route screen ----

ConnectionFormScreen::ConnectionFormScreen(ProviderContainer& container, std::optional<QString> id,
                                           QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)) {
  setObjectName(QStringLiteral("ConnectionFormScreen"));
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  // An id is what makes this an edit. Without one the form opens at once and nothing is listened
  // to, so render() can rely on id_ having a value.
  if (!id_) {
    form_ = new ConnectionForm(container_, std::nullopt);
    setBody(form_, QStringLiteral("form"));
    return;
  }
  detailSub_ = container_.listen(
      connectionDetailProvider(*id_), [this](const AsyncValue<ConnectionDetail>&) { render(); },
      Fire::now);
}

void ConnectionFormScreen::setBody(QWidget* body, const QString& state) {
  replaceBody(outer_, body_, body);
  shown_ = state;
}

void ConnectionFormScreen::render() {
  // The form opens once; later changes of the entry leave what the user typed alone.
  if (form_) return;
  const AsyncValue<ConnectionDetail> state = container_.readState(connectionDetailProvider(*id_));
  if (const ConnectionDetail* detail = state.valueOrNull()) {
    form_ = new ConnectionForm(container_, detail->connection);
    setBody(form_, QStringLiteral("form"));
    return;
  }
  if (state.hasError()) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(pagePadding(this));
    auto* error = new ErrorView(state.error(),
                                [this] { container_.invalidate(connectionDetailProvider(*id_)); });
    error->setObjectName(QStringLiteral("connection-form-error"));
    column->addWidget(error);
    setBody(box, QStringLiteral("error"));
    return;
  }
  // Several states without a value may come in a row; the loading view is made for the first and
  // then left in place.
  if (shown_ != QLatin1String("loading")) setBody(new LoadingView, QStringLiteral("loading"));
}
