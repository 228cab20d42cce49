/*
 * Builds the pages a user passes through when linking WhatsApp, from the introduction over the
 * number and the pairing code to the management of a finished link. The steps do no work of their
 * own: they show the values they are given and emit signals for what the user asks, leaving the
 * owner to act. The number and code steps change while on screen, and both bring their controls up
 * to date in one sync() that their setters call. The management view reads the link while it is
 * being built and chooses its sections by status. Unlinking is a coroutine that confirms, runs the
 * given task and reports the result.
 */
#include "features/whatsapp_link/presentation/widgets/wa_link_steps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/errors/settle.h"
#include "core/utils/phone_number.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/dotted_list.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/apps/domain/connector_catalog.h"

namespace {

// Shared by the code step and the waiting step, so both name the entry on the phone in the same
// words.
constexpr auto kPhoneStep = "Link with phone number instead";

// Starts without margins, so a step lines up with the page around it; the banner and the code card
// set their own afterwards.
QVBoxLayout* column(QWidget* owner, int spacing = 16) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

StyledText* body(const QString& text, qreal size = 15) {
  return new StyledText(text, TextStyle{.size = size, .lineHeight = 1.4});
}

// "Waiting for WhatsApp…" beside a small loader, centred.
QWidget* waitingRow() {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addStretch(1);
  line->addWidget(new BrivoLoader(16));
  line->addWidget(new StyledText(QStringLiteral("Waiting for WhatsApp…"), TextStyle{.size = 14},
                                 [](const AppPalette& p) { return p.muted; }));
  line->addStretch(1);
  return row;
}

// The code as the service wrote it. One longer than any pairing code (a broken service) is cut
// for the screen, so that the page's layout does not grow with it; the copy button copies it whole.
QString shownCode(const QString& code) {
  constexpr qsizetype kLongest = 64;
  // Up to 64 characters stay whole. A code of 65 becomes its first 63 and an ellipsis, 64 in all.
  return code.size() <= kLongest ? code : code.left(kLongest - 1) + QChar(0x2026);
}

// The code, selectable, drawn in the theme's ink (faded once expired).
class CodeLabel final : public QLabel {
 public:
  explicit CodeLabel(const QString& code) : QLabel(shownCode(code)) {
    // Plain text keeps QLabel from reading anything in the service's code as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    setLogicalPixelSize(f, 34);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    setFont(f);
  }
  // Stores the state and repaints; the colour itself is worked out in paintEvent, so it follows
  // the theme too.
  void setFaded(bool faded) {
    faded_ = faded;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QColor ink = AppPalette::of(this).ink;
    if (faded_) ink.setAlphaF(0.35);
    // Setting a palette asks for another repaint, so doing it on every paint could go on without
    // end. The comparison lets it happen just when the theme or the fading has changed the ink.
    if (palette().color(QPalette::WindowText) != ink) {
      QPalette p = palette();
      p.setColor(QPalette::WindowText, ink);
      setPalette(p);
    }
    QLabel::paintEvent(event);
  }

 private:
  bool faded_ = false;
};

// A numbered step: the number in a soft circle beside its text.
QWidget* numberedStep(int number, const QString& text) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  auto* digit = new StyledText(QString::number(number), TextStyle{.size = 13, .weight = 600});
  digit->setAlignment(Qt::AlignCenter);
  line->addWidget(new SoftCircle(digit, 26), 0, Qt::AlignTop);
  line->addWidget(body(text), 1);
  return row;
}

// An icon in a soft circle beside a line.
QWidget* point(BrivoIcon icon, const QString& text) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(14);
  line->addWidget(new SoftCircle(new IconView(icon, 22), 44), 0, Qt::AlignTop);
  line->addWidget(body(text), 1);
  return row;
}

QString quoted(const char* text) { return QLatin1Char('"') + QString::fromUtf8(text) + '"'; }

// A rounded box in a colour (18 % fill, 40 % outline) with a title, a body and an optional pill.
class Banner final : public QWidget {
 public:
  // Takes a function for the colour rather than a colour, so each paint asks the palette in force
  // and a change of theme is picked up. The pill may be null; otherwise the layout makes it a
  // child of the banner.
  Banner(std::function<QColor(const AppPalette&)> color, const QString& title, const QString& text,
         QWidget* pill)
      : color_(std::move(color)) {
    auto* layout = column(this, 8);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(new StyledText(title, TextStyle{.size = 15, .weight = 600}));
    layout->addWidget(
        new StyledText(text, TextStyle{.size = 13.5, .lineHeight = 1.4}, [](const AppPalette& p) {
          QColor c = p.ink;
          c.setAlphaF(0.85);
          return c;
        }));
    if (pill) {
      layout->addSpacing(4);
      layout->addWidget(pill);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color_(AppPalette::of(this));
    // Copied before the fill is thinned out, so the outline starts from the full colour and gets
    // its own opacity.
    QColor outline = fill;
    fill.setAlphaF(0.18);
    outline.setAlphaF(0.40);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    // The half pixel inset centres the 1 pixel outline inside the widget's edge, where it is not
    // cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  }

 private:
  std::function<QColor(const AppPalette&)> color_;
};

}  // namespace

StyledText* waStepTitle(const QString& text) {
  return new StyledText(
      text, TextStyle{.size = 26, .weight = 500, .letterSpacing = -0.6, .lineHeight = 1.15});
}

WaHeader::WaHeader(const QString& line, QWidget* parent) : QWidget(parent) {
  auto* layout = column(this, 10);
  auto* logo = new QLabel;
  const auto entry = std::find_if(connectorCatalog().begin(), connectorCatalog().end(),
                                  [](const CatalogApp& app) { return app.id == "whatsapp"; });
  // Stays null when the catalog has no such entry, the entry has no logo or the file does not
  // load. The label keeps its fixed 52 by 52 size in each case, so the title below does not move.
  QPixmap picture;
  if (entry != connectorCatalog().end())
    if (const auto asset = entry->logoAsset()) picture.load(connectorLogoResource(*asset));
  if (!picture.isNull()) {
    const qreal ratio = devicePixelRatioF();
    // Scaled in real pixels, 104 by 104 at a ratio of 2, and then marked with that ratio so that
    // it is laid out as 52 and stays sharp.
    picture = picture.scaled(QSize(52, 52) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    logo->setPixmap(picture);
  }
  logo->setFixedSize(52, 52);
  layout->addWidget(logo);
  layout->addWidget(waStepTitle(QStringLiteral("WhatsApp")));
  auto* under =
      new StyledText(line, TextStyle{.size = 15}, [](const AppPalette& p) { return p.muted; });
  under->setObjectName(QStringLiteral("wa-status-line"));
  layout->addWidget(under);
}

// Having been linked before changes nothing but the button's wording; either way a tap emits
// started.
WaIntroStep::WaIntroStep(bool linkedBefore, QWidget* parent) : QWidget(parent) {
  auto* layout = column(this, 18);
  layout->addWidget(waStepTitle(QStringLiteral("Let nothing slip on WhatsApp")));
  layout->addWidget(point(BrivoIcon::checkCircle,
                          QStringLiteral("Brivo catches to-dos and follow-ups in your chats.")));
  layout->addWidget(point(BrivoIcon::chatBubble,
                          QStringLiteral("Brivo fetches only the names of your chats. It monitors "
                                         "only those chats you give it access to. Change them any "
                                         "time.")));
  layout->addWidget(point(BrivoIcon::lock,
                          QStringLiteral("Brivo keeps only what it finds in those chats, and you "
                                         "can unlink any time.")));
  layout->addSpacing(8);
  layout->addWidget(
      new InkPill(linkedBefore ? QStringLiteral("Link again") : QStringLiteral("Connect WhatsApp"),
                  [this] { emit started(); }, {.key = QStringLiteral("wa-intro-continue")}));
}

WaNumberStep::WaNumberStep(bool busy, QWidget* parent) : QWidget(parent), busy_(busy) {
  auto* layout = column(this, 16);
  layout->addWidget(waStepTitle(QStringLiteral("Your WhatsApp number")));
  layout->addWidget(new QuietNote(
      QStringLiteral("WhatsApp gives a code for this number, which you type on your phone. "
                     "Include the country code, like +91 for India.")));
  // Typing runs sync(), which also uses submit_. Nothing may change the field's text until that
  // button has been made below.
  field_ = new BrivoField({.hint = QStringLiteral("+91 and your number"),
                           .label = QStringLiteral("Phone number"),
                           .key = QStringLiteral("wa-phone"),
                           .onChanged = [this](const QString&) { sync(); },
                           .autofocus = true,
                           .capitalization = TextCapitalization::sentences,
                           .keyboardType = KeyboardType::phone});
  layout->addWidget(field_);
  // Made without an action. The sync() at the end of the constructor decides whether it gets one.
  submit_ = new InkPill(QStringLiteral("Get code"), {}, {.key = QStringLiteral("wa-get-code")});
  layout->addWidget(submit_);
  sync();
}

// Counts digits and ignores spaces, plus signs and dashes. "+91 98765 43210" has 12 digits and
// passes; "98765 4321" has 9 and does not. This only decides when the button comes alive and does
// not prove that the number exists.
bool WaNumberStep::plausible(const QString& text) {
  int digits = 0;
  for (const QChar c : text)
    if (c.isDigit()) ++digits;
  return digits >= 10;
}

void WaNumberStep::setBusy(bool busy) {
  busy_ = busy;
  sync();
}

// Brings the button in line with busy_ and the typed text. It has an action only when no request
// is running and the number is plausible, so a second tap during a request emits nothing.
void WaNumberStep::sync() {
  submit_->setLabel(busy_ ? QStringLiteral("Getting a code…") : QStringLiteral("Get code"));
  const bool ready = !busy_ && plausible(field_->text());
  // The text is read when the button is tapped, not when this runs, and is trimmed of outer spaces
  // before it is sent on.
  submit_->setOnTap(
      ready ? std::function<void()>([this] { emit submitted(field_->text().trimmed()); })
            : std::function<void()>());
}

// Takes the current time as a value instead of reading a clock. The countdown therefore moves, and
// the code expires on screen, when the owner calls setNow.
WaCodeStep::WaCodeStep(WaPairCode code, QDateTime now, bool busy, QWidget* parent)
    : QWidget(parent), code_(std::move(code)), now_(std::move(now)), busy_(busy) {
  auto* layout = column(this, 16);
  layout->addWidget(waStepTitle(QStringLiteral("Enter this code")));
  layout->addWidget(new QuietNote(code_.phone
                                      ? QStringLiteral("On the phone with WhatsApp for ") +
                                            phoneForDisplay(*code_.phone) + "."
                                      : QStringLiteral("On the phone with your WhatsApp.")));

  auto* card = new QWidget;
  auto* inside = column(card, 6);
  inside->setContentsMargins(16, 18, 16, 12);
  auto* label = new CodeLabel(code_.code);
  label->setObjectName(QStringLiteral("wa-code"));
  inside->addWidget(label);
  // Gets its action in sync(), which takes it away again once the code has expired.
  copy_ = new TextAction(QStringLiteral("Copy"), {}, {.icon = BrivoIcon::contentCopy});
  copy_->setObjectName(QStringLiteral("wa-code-copy"));
  inside->addWidget(copy_, 0, Qt::AlignHCenter);
  layout->addWidget(new RowCard({card}, 24));
  codeLabel_ = label;

  // The null entry stands for the fourth step, whose text the loop builds from the shared phrase:
  // Tap "Link with phone number instead".
  const char* const steps[] = {"Open WhatsApp on your phone", "Go to Settings → Linked devices",
                               "Tap Link a device", nullptr, "Enter the code above"};
  for (int i = 0; i < 5; ++i)
    layout->addWidget(numberedStep(i + 1, steps[i] ? QString::fromUtf8(steps[i])
                                                   : QStringLiteral("Tap ") + quoted(kPhoneStep)));

  expiry_ = new StyledText(QString(), TextStyle{.size = 13});
  expiry_->setAlignment(Qt::AlignHCenter);
  expiry_->setObjectName(QStringLiteral("wa-code-expiry"));
  layout->addWidget(expiry_);
  waiting_ = waitingRow();
  layout->addWidget(waiting_);
  // Two controls ask for a new code: a quiet one under the countdown and a full button after
  // expiry. Both are built here, and sync() shows the one that fits.
  quietNewCode_ = new TextAction(QStringLiteral("Get a new code"), {},
                                 {.color = [](const AppPalette& p) { return p.muted; }});
  layout->addWidget(quietNewCode_, 0, Qt::AlignHCenter);
  newCode_ = new InkPill(QStringLiteral("Get a new code"), {});
  layout->addWidget(newCode_);
  sync();
}

QString WaCodeStep::countdown(const QDateTime& expiresAt, const QDateTime& now) {
  // Rounds down to whole seconds and stops at zero, so a time already past reads 0:00 and not a
  // negative number. With 125900 ms left this is 125 seconds, shown as 2:05.
  const qint64 seconds = std::max<qint64>(0, now.msecsTo(expiresAt) / 1000);
  return QString::number(seconds / 60) + ":" + QString::number(seconds % 60).rightJustified(2, '0');
}

// The moment of expiry itself counts as expired. Compared in milliseconds, so during the last
// second the countdown reads 0:00 while the code still counts as valid.
bool WaCodeStep::expired() const { return now_.msecsTo(code_.expiresAt) <= 0; }

void WaCodeStep::setNow(const QDateTime& now) {
  now_ = now;
  sync();
}

void WaCodeStep::setBusy(bool busy) {
  busy_ = busy;
  sync();
}

// Sets every changing part from code_, now_ and busy_ alone, without regard to what was shown
// before. It can be repeated with each tick of the time, and it also turns an expired view back if
// the time is set earlier.
void WaCodeStep::sync() {
  const bool gone = expired();
  // The cast holds because the constructor stores a CodeLabel here, a type known only inside this
  // file. Putting another label into codeLabel_ would break it.
  static_cast<CodeLabel*>(codeLabel_)->setFaded(gone);
  copy_->setOnTap(gone ? std::function<void()>()
                       : std::function<void()>([this] { emit copyRequested(code_.code); }));
  if (gone) {
    expiry_->setText(QStringLiteral("This code has expired."));
    expiry_->setColorFn([](const AppPalette& p) { return p.danger; });
  } else {
    expiry_->setText(QStringLiteral("Code expires in ") + countdown(code_.expiresAt, now_));
    expiry_->setColorFn([](const AppPalette& p) { return p.muted; });
  }
  waiting_->setVisible(!gone);
  quietNewCode_->setVisible(!gone);
  newCode_->setVisible(gone);
  // Both controls share this action. While a code is being fetched it is empty, so further taps do
  // not ask for another one.
  const auto ask =
      busy_ ? std::function<void()>() : std::function<void()>([this] { emit newCodeRequested(); });
  // Only one of the two is on screen at a time; the shown one carries the key.
  quietNewCode_->setObjectName(gone ? QString() : QStringLiteral("wa-new-code"));
  newCode_->setObjectName(gone ? QStringLiteral("wa-new-code") : QString());
  quietNewCode_->setOnTap(ask);
  newCode_->setOnTap(ask);
  // Only the full button tells of the running request; the quiet one keeps its wording and merely
  // loses its action.
  newCode_->setLabel(busy_ ? QStringLiteral("Getting a code…") : QStringLiteral("Get a new code"));
}

// With a phone the note names it, without one the sentence simply runs on to the menu path. The
// step has no busy state: a tap emits newCodeRequested each time.
WaWaitingStep::WaWaitingStep(std::optional<QString> phone, QWidget* parent) : QWidget(parent) {
  auto* layout = column(this, 16);
  layout->addWidget(waStepTitle(QStringLiteral("Almost linked")));
  QString note = QStringLiteral("Enter the code on the phone with WhatsApp");
  if (phone) note += QStringLiteral(" for ") + phoneForDisplay(*phone);
  note += QStringLiteral(" (Settings → Linked devices → Link a device → ") + quoted(kPhoneStep) +
          QStringLiteral("). This page moves on by itself once WhatsApp confirms it.");
  layout->addWidget(new QuietNote(note));
  layout->addWidget(waitingRow());
  layout->addWidget(new OutlinePill(QStringLiteral("Get a new code"),
                                    [this] { emit newCodeRequested(); },
                                    {.key = QStringLiteral("wa-waiting-new-code")}));
}

// A reason given by the caller replaces the standard sentence entirely. Whether a request is
// running is fixed when the step is built and sets both the label and the action, so the two
// agree.
WaCodeFailedStep::WaCodeFailedStep(std::optional<QString> reason, bool busy, QWidget* parent)
    : QWidget(parent) {
  auto* layout = column(this, 16);
  layout->addWidget(waStepTitle(QStringLiteral("That code didn't work")));
  layout->addWidget(new QuietNote(reason.value_or(QStringLiteral(
      "WhatsApp didn't link this phone. Get a new code and type it in on the phone."))));
  layout->addWidget(new InkPill(
      busy ? QStringLiteral("Getting a code…") : QStringLiteral("Get a new code"),
      busy ? std::function<void()>() : std::function<void()>([this] { emit newCodeRequested(); }),
      {.key = QStringLiteral("wa-failed-new-code")}));
}

WaManageView::WaManageView(const WhatsAppLink& link, QWidget* parent) : QWidget(parent) {
  auto* layout = column(this, 18);
  QString line;
  // Logged out and restricted have their own line. Any other status, connected or not, reads as
  // linked, with the number when the link carries one.
  if (link.status == WaLinkStatus::loggedOut)
    line = QStringLiteral("Disconnected");
  else if (link.status == WaLinkStatus::banned)
    line = QStringLiteral("Restricted");
  else
    line = link.phone ? QStringLiteral("Linked as ") + phoneForDisplay(*link.phone)
                      : QStringLiteral("Linked");
  layout->addWidget(new WaHeader(line));

  // A link that was logged out offers just one way on, linking again: the chats section and the
  // unlink action below are left out for this status.
  if (link.status == WaLinkStatus::loggedOut) {
    auto* relink = new InkPill(QStringLiteral("Link again"), [this] { emit relinkRequested(); },
                               {.key = QStringLiteral("wa-relink")});
    layout->addWidget(new Banner(
        [](const AppPalette& p) { return p.terracotta; },
        QStringLiteral("WhatsApp logged Brivo out"),
        link.reason.value_or(
            QStringLiteral("Brivo can no longer see your chats. Link again to start over.")),
        relink));
  }
  // A restricted account still has a link to remove, so the banner carries no pill and its text
  // points to the unlink action, which stays at the end of the page. That hint follows the
  // service's reason as well as the standard sentence.
  if (link.status == WaLinkStatus::banned)
    layout->addWidget(new Banner(
        [](const AppPalette& p) { return p.danger; },
        QStringLiteral("WhatsApp restricted this account"),
        link.reason.value_or(QStringLiteral("WhatsApp limited what this account can do.")) +
            QStringLiteral(" Unlink to remove Brivo from it."),
        nullptr));

  if (link.status != WaLinkStatus::loggedOut) {
    layout->addWidget(new SectionCaps(QStringLiteral("Chats")));
    const bool connected = link.status == WaLinkStatus::connected;
    // While the link is being set up the count is replaced by the loading line. After that 1 reads
    // "1 chat", while 0 and 5 read "0 chats" and "5 chats".
    const QString title =
        link.settingUp
            ? QStringLiteral("Getting your chats from WhatsApp…")
            : QStringLiteral("Brivo is following ") + QString::number(link.selectedChats) +
                  (link.selectedChats == 1 ? QStringLiteral(" chat") : QStringLiteral(" chats"));
    // The invitation to pick appears just when picking is possible and nothing is followed yet:
    // connected, set up and a count of 0.
    const QString subtitle = connected && !link.settingUp && link.selectedChats == 0
                                 ? QStringLiteral("Pick the chats Brivo may read")
                                 : QString();
    QWidget* trailing = nullptr;
    // Setting up comes before connected here, so a link that is both shows the loader in place of
    // the word Edit. The row's tap below looks at connected alone and stays available in that
    // case.
    if (link.settingUp)
      trailing = new BrivoLoader(20);
    else if (connected)
      trailing = new StyledText(QStringLiteral("Edit"), TextStyle{.size = 14, .weight = 500},
                                [](const AppPalette& p) { return p.muted; });
    else
      trailing = new QWidget;
    auto* row = new LinkRow(title, subtitle,
                            connected ? std::function<void()>([this] { emit editChatsRequested(); })
                                      : std::function<void()>(),
                            nullptr, trailing);
    row->setObjectName(QStringLiteral("wa-edit-chats"));
    layout->addWidget(new RowCard({row}, 24));
  }

  // The summary and the bullets come from the shared description of the app's capabilities, and
  // they are shown for every status.
  const AppCapabilities can =
      AppCapabilities::of(QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"));
  layout->addWidget(new QuietNote(can.summary));
  layout->addWidget(new SectionCaps(QStringLiteral("What Brivo can use")));
  layout->addWidget(new DottedList(can.bullets));

  // Left out after a logout, where the banner above already offers to start over.
  if (link.status != WaLinkStatus::loggedOut) {
    auto* unlink =
        new TextAction(QStringLiteral("Unlink WhatsApp"), [this] { emit unlinkRequested(); },
                       {.color = [](const AppPalette& p) { return p.muted; }});
    unlink->setObjectName(QStringLiteral("wa-unlink"));
    layout->addWidget(unlink, 0, Qt::AlignHCenter);
  }
}

// Returns true only when the unlinking went through. A refusal, a screen that has gone before the
// answer and a failure all give false, and of these just the failure shows a message. The task is
// taken by value, so it lives in the coroutine while the dialog is open.
QCoro::Task<bool> confirmUnlink(QWidget* context, std::function<QCoro::Task<>()> unlink) {
  // The widget may be destroyed during either wait. The guarded pointer then turns null, and it is
  // checked after each one before the screen is used.
  QPointer<QWidget> screen(context);
  QString label = QStringLiteral("Unlink");
  QString title = QStringLiteral("Unlink WhatsApp?");
  QString message = QStringLiteral(
      "Brivo's device is logged out of your WhatsApp, and everything Brivo kept from it is "
      "deleted.");
  const bool yes =
      co_await confirm(context, std::move(label), std::move(title), std::move(message), true);
  // If the screen has gone by the time the dialog closes, nothing is unlinked, even after a yes.
  if (!yes || !screen) co_return false;
  // The failure comes back as a value, so it can be shown here instead of leaving the coroutine as
  // an exception.
  const auto [failure] = co_await settle(unlink);
  if (failure) {
    if (screen) showError(screen, failure);
    co_return false;
  }
  if (screen) BrivoToast::success(screen, QStringLiteral("WhatsApp unlinked"));
  // True even if the screen closed during the unlinking: the work is done and only the toast was
  // dropped. A caller must therefore check its own widget before touching it.
  co_return true;
}
