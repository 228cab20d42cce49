/*
 * Shows the in-chat sign-in sheet and decides when one opens over a conversation.
 * ChatSignInListener reads the thread, the task and the live page, asks the process-wide
 * SignInSheetGate for permission, and builds a ChatSignInSheet that must later be matched by a
 * call to the gate's closed(). The sheet leaves the sign-in's progress to ChatSignInFlow; changes
 * in the flow, the thread or the task lead to render(), which picks one body and rebuilds it only
 * when its description has changed. Typed text goes through send() to the flow, and an early sheet
 * may also ask to close by itself.
 */
#include "features/conversations/presentation/widgets/chat_sign_in_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/keep_in_vault.h"
#include "features/apps/presentation/providers/apps_gateway.h"
#include "features/apps/presentation/widgets/sign_in_parts.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/conversations/cards/presentation/widgets/question_parts.h"
#include "features/conversations/presentation/providers/chat_sign_in_flow.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

namespace {

constexpr int kButtonHeight = 48;

// The object name is set only when a key is given; the colour function is handed over as it is,
// not resolved here.
StyledText* line(const QString& text, TextStyle style, StyledText::ColorFn color,
                 const QString& key = {}) {
  auto* t = new StyledText(text, style, std::move(color));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

std::optional<TaskSnapshot> snapshotOf(ProviderContainer& container, const QString& id) {
  return container.readState(browserTaskProvider(id));
}

// No snapshot counts as not over, so a conversation without a task is never mistaken for one whose
// task has ended.
bool taskOver(const std::optional<TaskSnapshot>& snapshot) {
  return snapshot && isOver(snapshot->task.state());
}

}  // namespace

ChatSignInSheet::ChatSignInSheet(ProviderContainer& container, BrowserApp app,
                                 QString conversationId, std::optional<QString> messageId,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      app_(std::move(app)),
      conversationId_(std::move(conversationId)),
      messageId_(std::move(messageId)),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("chat-sign-in"));
  column_->setContentsMargins(20, 4, 20, 20);
  column_->setSpacing(14);
  // The last argument is true for an early sheet, one made without a message id. Taking the flow
  // as a child makes it go with the sheet, which is why send() has to check that it is still there
  // after waiting.
  flow_ = ChatSignInFlow::forConversation(container_, conversationId_, !messageId_);
  flow_->setParent(this);
  connect(flow_, &ChatSignInFlow::changed, this, [this] {
    // The phone question may have come while the number's sign-in was still on its way: the
    // held number answers it as soon as nothing is being sent, or it would wait forever.
    if (early() && flow_->heldPhone() && !flow_->sending())
      detach(flow_->signInMessageChanged(message()), "in-chat sign-in held number");
    render();
  });
  connect(flow_, &ChatSignInFlow::closeRequested, this, [this] { emit closeRequested(); });

  // Whose sign-in this is and why, then (after the body) the promise.
  column_->addWidget(new SignInHeader(app_));
  // The stretch takes the spare height. The body is later inserted at index 1, between the header
  // and this stretch, so it stays close under the header while the promise keeps to the foot.
  column_->addStretch(0);
  column_->addWidget(new SignInPromise);

  // The callbacks use this sheet, so the subscriptions are kept as a member. It is declared last
  // in the class and therefore destroyed first, before the strings that the callbacks read.
  subscriptions_.push_back(container_.listen(threadProvider(conversationId_),
                                             [this](const ThreadState&) { onThread(); }));
  subscriptions_.push_back(
      container_.listen(browserTaskProvider(conversationId_),
                        [this](const std::optional<TaskSnapshot>&) { onTask(); }));
  // Remembers a question that is already pending, so that the next thread change does not report
  // it to the flow as a new one.
  if (const auto pending =
          pendingSignIn(container_.readState(threadProvider(conversationId_)).messages))
    signInMessageId_ = pending->id;
  render();
}

ChatSignInSheet::~ChatSignInSheet() = default;

// A sheet with its own id keeps to that message even if another question is pending. When that
// message is no longer in the thread the result is empty, which render() shows as done. The
// message is returned as a copy because the state it is found in is local.
std::optional<Message> ChatSignInSheet::message() const {
  const ThreadState state = container_.readState(threadProvider(conversationId_));
  if (messageId_) {
    if (const Message* m = state.messageById(*messageId_)) return *m;
    return std::nullopt;
  }
  return pendingSignIn(state.messages);
}

// A field that is not on screen counts as empty. The text is not trimmed, so a single typed space
// already counts as something typed, unlike the check on the send button.
bool ChatSignInSheet::fieldsEmpty() const {
  return (!field_ || field_->text().isEmpty()) && (!account_ || account_->text().isEmpty());
}

// Compares ids because the thread changes for many reasons other than a new question. The flow
// hears of a question once, and also hears when the question goes away, since an empty id differs
// from the remembered one.
void ChatSignInSheet::onThread() {
  if (early()) {
    const auto pending = message();
    const std::optional<QString> id = pending ? std::optional(pending->id) : std::nullopt;
    if (id != signInMessageId_) {
      signInMessageId_ = id;
      detach(flow_->signInMessageChanged(pending), "in-chat sign-in held number");
    }
  }
  checkEarlyClose();
  render();
}

void ChatSignInSheet::onTask() {
  checkEarlyClose();
  render();
}

// Only collects the facts; closesEarly() of the flow makes the decision. Without a task the step
// count is 0, and fieldsEmpty() lets the flow know whether the user has started typing.
void ChatSignInSheet::checkEarlyClose() {
  if (!early()) return;
  const ThreadState state = container_.readState(threadProvider(conversationId_));
  const auto snapshot = snapshotOf(container_, conversationId_);
  const int steps = snapshot ? int(snapshot->stepsTaken()) : 0;
  if (flow_->closesEarly(pendingOtherQuestion(state.messages), taskOver(snapshot), steps,
                         pendingSignIn(state.messages).has_value(), fieldsEmpty()))
    emit closeRequested();
}

// Takes the texts and the message at the moment of the tap, so a later redraw or thread change
// cannot alter what is being sent. A missing account field is sent as an empty account.
void ChatSignInSheet::send(SignInAsk ask) {
  const QString text = field_ ? field_->text() : QString();
  const QString account = account_ ? account_->text() : QString();
  const std::optional<Message> now = message();
  QPointer<QLineEdit> field = field_;
  // The lambda captures nothing on purpose. A coroutine keeps copies of its parameters, but
  // captures live in the lambda object, which is gone once send() returns while the coroutine may
  // still be waiting.
  auto run = [](ChatSignInFlow* flow, QPointer<QLineEdit> field, SignInAsk ask, QString text,
                QString account, std::optional<Message> message) -> QCoro::Task<> {
    // The sheet can be closed during the wait, and the flow is deleted with it, so nothing is
    // touched afterwards unless the tracked pointers still hold.
    const QPointer<ChatSignInFlow> alive(flow);
    const bool clear = co_await flow->send(ask, std::move(text), std::move(account), message);
    if (alive && clear && field) field->clear();
  };
  detach(run(flow_, field, ask, text, account, now), "in-chat sign-in");
}

// Adds one row: a check mark when done, otherwise a running loader. The loader gets its colour at
// once, from the sheet's palette, because the new note has no parent yet; the icon and the text
// get a colour function instead.
void ChatSignInSheet::addNote(QVBoxLayout* column, const QString& text, bool done) {
  auto* note = new QWidget;
  note->setObjectName(QStringLiteral("sign-in-note"));
  auto* row = new QHBoxLayout(note);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(10);
  if (done)
    row->addWidget(
        new IconView(BrivoIcon::checkCircle, 18, [](const AppPalette& p) { return p.success; }), 0,
        Qt::AlignTop);
  else
    row->addWidget(new BrivoLoader(18, AppPalette::of(this).ink), 0, Qt::AlignTop);
  row->addWidget(line(
                     text, TextStyle{.size = 15}, [](const AppPalette& p) { return p.ink; },
                     QStringLiteral("sign-in-note-text")),
                 1);
  column->addWidget(note);
}

// Builds the title, the fields, the error and the button for one question, and points field_ and
// account_ at the new fields. The message may be empty, as when the user is still choosing a
// method; then the parts that depend on a card are left out.
void ChatSignInSheet::addAskBlock(QVBoxLayout* column, SignInAsk ask,
                                  const std::optional<Message>& message) {
  const MessageCard* card = message && message->card ? &*message->card : nullptr;
  QString title;
  switch (ask) {
    case SignInAsk::phone:
      title = QStringLiteral("Your mobile number for ") + app_.name;
      break;
    case SignInAsk::password:
      title = QStringLiteral("Your ") + app_.name + QStringLiteral(" password");
      break;
    case SignInAsk::code:
      // The card's own title wins unless it is blank: "  " trims to nothing and gives the built-in
      // wording, while " Enter the SMS code " is shown without its outer spaces.
      title = card && !card->title.trimmed().isEmpty()
                  ? card->title.trimmed()
                  : QStringLiteral("The code ") + app_.name + QStringLiteral(" sent");
      break;
  }
  column->addWidget(line(
      title, TextStyle{.size = 16, .weight = 600}, [](const AppPalette& p) { return p.ink; },
      QStringLiteral("chat-sign-in-title")));
  // The typed text moves over from the block drawn before, so a redraw loses nothing.
  const QString typed = field_ ? field_->text() : QString();
  const QString typedAccount = account_ ? account_->text() : QString();
  // The account field appears only for a password card that asks for a user name. In the other
  // cases account_ is cleared, so send() does not pick up text from the block that is being
  // replaced.
  if (ask == SignInAsk::password && card && card->askUsername) {
    auto* account = new CardField(typedAccount, QStringLiteral("Email or mobile number"));
    account->setObjectName(QStringLiteral("chat-sign-in-account"));
    account->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    column->addWidget(account);
    account_ = account;
  } else {
    account_ = nullptr;
  }
  QString hint;
  switch (ask) {
    case SignInAsk::phone:
      hint = QStringLiteral("Mobile number");
      break;
    case SignInAsk::password:
      hint = QStringLiteral("Password");
      break;
    case SignInAsk::code:
      hint = QStringLiteral("Code");
      break;
  }
  auto* field = new CardField(typed, hint);
  field->setObjectName(QStringLiteral("chat-sign-in-field"));
  Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  if (ask == SignInAsk::phone) hints |= Qt::ImhDialableCharactersOnly;
  if (ask == SignInAsk::code) {
    hints |= Qt::ImhDigitsOnly | Qt::ImhSensitiveData;
    // The input hints only guide an on-screen keyboard, so the validator is what keeps letters out
    // when typing on a real one. The pattern also accepts an empty field, so the digits can be
    // deleted.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  }
  if (ask == SignInAsk::password) {
    hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData;
    field->setEchoMode(QLineEdit::Password);
  }
  field->setInputMethodHints(hints);
  // Locked while a send is under way, so the text on screen stays the text that was sent.
  field->setEnabled(!flow_->sending());
  column->addWidget(field);
  field_ = field;

  // Offered only for a password whose card names a site. The choice is stored in the flow and not
  // in this widget, so it survives a rebuild of the body.
  if (ask == SignInAsk::password && card && card->site) {
    auto* vault = new SaveToVault(app_.name, flow_->saveToVault(),
                                  [this](bool value) { flow_->setSaveToVault(value); });
    vault->setEnabled(!flow_->sending());
    column->addWidget(vault);
  }
  if (const auto error = flow_->error()) column->addWidget(new SignInError(*error));
  // Sending takes priority over the kind of question; after that a phone number gets "Continue",
  // and a code or a password gets "Verify".
  const QString label = flow_->sending()          ? QStringLiteral("Sending…")
                        : ask == SignInAsk::phone ? QStringLiteral("Continue")
                                                  : QStringLiteral("Verify");
  auto* button = new InkPill(
      label, [this, ask] { send(ask); },
      PillOptions{.height = kButtonHeight, .key = QStringLiteral("chat-sign-in-send")});
  // Run once by hand because textChanged does not fire for text the field was created with.
  // Trimming keeps the button off for a field that holds only spaces.
  const auto sync = [button, field, this] {
    button->setEnabled(!flow_->sending() && !field->text().trimmed().isEmpty());
  };
  sync();
  connect(field, &QLineEdit::textChanged, button, sync);
  // The Return key does not pass through the button, so the button's condition is repeated here;
  // otherwise Return could send blank text or send twice.
  connect(field, &QLineEdit::returnPressed, this, [this, ask, field] {
    if (!flow_->sending() && !field->text().trimmed().isEmpty()) send(ask);
  });
  column->addWidget(button);
}

// Picks the body from the current state of the thread and the flow, then describes it in a string
// and compares that with the one on screen. It keeps no history, so it can be called after any
// change, however small.
void ChatSignInSheet::render() {
  const std::optional<Message> now = message();
  const std::optional<SignInAsk> found =
      now && now->card ? signInAskOf(*now->card) : std::optional<SignInAsk>();
  const bool asks = found.has_value();
  // The fallback value is only a filler: `asked` is read just where `asks` is true.
  const SignInAsk asked = found.value_or(SignInAsk::code);
  // The known ending counts on early sheets only.
  std::optional<QString> ending;
  if (early())
    if (const auto source = container_.tryRead(browserSignInSourceProvider)) {
      // An ending that is not loaded yet and one that is empty both leave `ending` unset, so the
      // button for the known number is not offered with a blank in it.
      const auto known = source->phoneEnding();
      if (known && !known->isEmpty()) ending = known;
    }
  // A number has been typed and held, but no method is set in the flow yet.
  const bool opening = flow_->heldPhone().has_value() && !flow_->method();
  const SignInWait wait = signInWait(app_, flow_->method(), ending, opening, flow_->codeAsked());

  enum class Body { done, ask, choose, note };
  Body body = Body::note;
  // The order matters. A finished flow wins over a question still in the thread, and a sheet
  // opened for a question is done once that question no longer asks. A phone question is skipped
  // while a number is held, because the held number will answer it; the user is not asked twice.
  // What matches nothing stays a note.
  if (flow_->done() || (!early() && !asks))
    body = Body::done;
  else if (asks && !(asked == SignInAsk::phone && flow_->heldPhone()))
    body = Body::ask;
  else if (wait == SignInWait::ask)
    body = Body::choose;

  QString noteText;
  if (body == Body::done) {
    noteText = QStringLiteral("Sent. Brivo is signing in to ") + app_.name +
               QStringLiteral(" and carrying on.");
  } else if (body == Body::note) {
    // The method is tested as well because the text below reads its value.
    if (wait == SignInWait::method && flow_->method()) {
      noteText = QStringLiteral("Signing in to ") + app_.name + QStringLiteral(" with ") +
                 signInMethodLabel(*flow_->method()) +
                 QStringLiteral(". Brivo asks here if it needs anything.");
    } else if (wait == SignInWait::usingKnown ||
               (wait == SignInWait::code && flow_->usingKnownNumber() && ending)) {
      // With an ending of 42 this reads "Signing in with your number ending 42. Waiting for the
      // code", followed by the app's name and "sends…".
      noteText = QStringLiteral("Signing in with your number ending ") +
                 ending.value_or(QString()) + QStringLiteral(". Waiting for the code ") +
                 app_.name + QStringLiteral(" sends…");
    } else if (wait == SignInWait::opening) {
      noteText = QStringLiteral("Opening ") + app_.name + QStringLiteral("'s sign-in…");
    } else {
      noteText = QStringLiteral("Waiting for the code ") + app_.name + QStringLiteral(" sends…");
    }
  }
  // Joins the body, the question, the message id, the note, the error and the two flags. An early
  // sheet with no question that is opening the site gives 3, then two empty parts, the note, an
  // empty error and 00 if nothing is being sent or saved. A new message id alone forces a rebuild,
  // even for the same kind of question.
  const QString shape =
      QString::number(int(body)) + u'|' + (asks ? QString::number(int(asked)) : QString()) + u'|' +
      (now ? now->id : QString()) + u'|' + noteText + u'|' + flow_->error().value_or(QString()) +
      u'|' + QString::number(int(flow_->sending())) + QString::number(int(flow_->saveToVault()));
  // Leaving the same body in place keeps the cursor, the selection and the running loader
  // undisturbed. The first call has no body yet, so it always builds one.
  if (body_ && shape == shape_) return;
  shape_ = shape;

  auto* next = new QWidget;
  auto* column = new QVBoxLayout(next);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  switch (body) {
    case Body::done:
    case Body::note:
      addNote(column, noteText, body == Body::done);
      // The old fields live on until the event loop deletes them, so the pointers would not clear
      // by themselves in time. Clearing them here stops fieldsEmpty() and send() from reading a
      // hidden field.
      field_ = nullptr;
      account_ = nullptr;
      break;
    case Body::ask:
      addAskBlock(column, asked, now);
      break;
    // The user may type a number or pick another way in. There is no question to answer yet, so
    // the phone block is built without a message.
    case Body::choose: {
      addAskBlock(column, SignInAsk::phone, std::nullopt);
      const auto choose = [this](SignInMethod method) {
        detach(flow_->choose(method), "in-chat sign-in method");
      };
      // This starts the phone method without any typing, so it is shown only when the account's
      // number is known.
      if (ending) {
        auto* known = new OutlinePill(
            QStringLiteral("Use my number ending ") + *ending,
            [choose] { choose(SignInMethod::phone); },
            PillOptions{.height = kButtonHeight, .key = QStringLiteral("sign-in-known-phone")});
        known->setEnabled(!flow_->sending());
        column->addWidget(known);
      }
      for (SignInMethod method : app_.otherMethods()) {
        auto* other = new OutlinePill(
            QStringLiteral("Continue with ") + signInMethodLabel(method),
            [choose, method] { choose(method); },
            PillOptions{.height = kButtonHeight,
                        .key = QStringLiteral("sign-in-") + wireName(method)});
        other->setEnabled(!flow_->sending());
        column->addWidget(other);
      }
      break;
    }
  }
  if (body_) {
    // The layout hands back the item that held the old body: ours to delete.
    delete column_->replaceWidget(body_, next);
    // The old body is out of the layout but still a child of the sheet, so it is hidden at once.
    // Its deletion waits for the event loop because render() may be running inside a signal from
    // one of its own widgets, such as the vault switch.
    body_->hide();
    body_->deleteLater();
  } else {
    column_->insertWidget(1, next);
  }
  body_ = next;
  if (field_) field_->setFocus();
}

// --- the listener -----------------------------------------------------------------------------

ChatSignInListener::ChatSignInListener(ProviderContainer& container, QString conversationId,
                                       QWidget* host, std::function<bool()> onTop)
    : QObject(host),
      container_(container),
      conversationId_(std::move(conversationId)),
      host_(host),
      onTop_(std::move(onTop)) {
  // A check that stopped for the account record, or found a saved sign-in, is worth running again
  // when either changes; queued, so no sheet opens while the providers are still notifying.
  if (const auto source = container_.tryRead(browserSignInSourceProvider))
    connect(source.get(), &BrowserSignInSource::changed, this, &ChatSignInListener::check,
            Qt::QueuedConnection);
}

// Works from the cheapest refusal to the real choice: nothing to read, a sheet already showing or
// the thread not on top, then a pending question, and last a task that should be signed in early.
void ChatSignInListener::check() {
  const auto source = container_.tryRead(browserSignInSourceProvider);
  if (!source || !host_) return;
  const auto snapshot = snapshotOf(container_, conversationId_);
  const bool ended = taskOver(snapshot);
  // Acts only on the step from running to ended, so the saved sign-ins are refreshed once per
  // ending. This stands before the gate check so that an ending is noticed even while a sheet is
  // open, and a new running task resets the flag.
  if (ended && !taskEnded_) source->refreshSavedSignIns();
  taskEnded_ = ended;

  SignInSheetGate& gate = SignInSheetGate::process();
  // A missing onTop_ counts as not being on top, so nothing opens.
  if (gate.showing(conversationId_) || !(onTop_ && onTop_())) return;
  const auto frame = container_.readState(browserFrameProvider(conversationId_));
  const std::optional<QString> page =
      signInPageOf(frame ? std::optional(frame->url) : std::nullopt, snapshot);
  const ThreadState state = container_.readState(threadProvider(conversationId_));
  const QList<BrowserApp> apps = source->browserApps();

  if (const auto pending = pendingSignIn(state.messages)) {
    // The page now open decides the app; if it belongs to none of the known apps, the address the
    // task started from is tried.
    auto app = browserAppAt(apps, page);
    if (!app && snapshot) app = browserAppAt(apps, snapshot->task.startUrl);
    // The gate is asked last, because a yes marks the conversation as showing a sheet. Asking it
    // before an app is found would leave that mark with no sheet to clear it.
    if (!app || !gate.open(conversationId_, pending->id, true)) return;
    open(*app, pending->id);
    // A pending question ends the check here whether or not a sheet opened, so an early sheet is
    // not offered beside it.
    return;
  }
  if (!snapshot) return;
  const auto ending = source->phoneEnding();
  if (!ending) return;  // the account still loads; its arrival runs the check again
  // By now the account has loaded, so an empty ending means that it has no number; the function is
  // told only whether there is one.
  const auto app =
      appToConnectFirst(apps, snapshot->task, taskAskedInChat(state.messages, snapshot->task.id),
                        page, !ending->isEmpty(), source->savedSignIns(), snapshot->stepsTaken());
  // There is no question to name yet, so the gate gets the task's id in place of a message id.
  if (!app || !gate.open(conversationId_, snapshot->task.id, true)) return;
  open(*app, std::nullopt);
}

// The closures copy the app and the ids and track the listener weakly, because the sheet may
// outlive it. The container is held by a plain pointer, so it has to outlive the sheet.
void ChatSignInListener::open(const BrowserApp& app, std::optional<QString> messageId) {
  const QString id = conversationId_;
  QPointer<ChatSignInListener> self(this);
  ProviderContainer* container = &container_;
  BrivoSheet* sheet = openBrivoSheet(
      host_,
      [self, container, app, id, messageId](BrivoSheet& s) -> QWidget* {
        auto* content = new ChatSignInSheet(*container, app, id, messageId);
        QObject::connect(content, &ChatSignInSheet::closeRequested, &s, [sheet = QPointer(&s)] {
          if (sheet) sheet->dismiss();
        });
        if (self) self->sheet_ = content;
        return content;
      },
      true, [id](std::optional<std::any>) { SignInSheetGate::process().closed(id); });
  // With no sheet there is no closing to wait for, so the gate is released here. Otherwise the
  // conversation would go on counting as showing one, and check() would stop at the gate from then
  // on.
  if (!sheet) SignInSheetGate::process().closed(id);
}
