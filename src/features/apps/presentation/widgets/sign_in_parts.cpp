/*
 * Builds the parts that sign-in steps share: a badge, a header, a text field, an error line, a
 * link, a vault choice and a closing promise. The header embeds the badge, while the field wraps a
 * QLineEdit and passes its changes and the return key on as its own signals. Custom painting looks
 * colours up in the palette each time. The colours inside the QLineEdit are copies, so the field
 * sets them again when the theme changes.
 */
#include "features/apps/presentation/widgets/sign_in_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QValidator>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/brand.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/text_style.h"

namespace {

constexpr qreal kFieldText = 15;
constexpr int kFieldHeight = 48;
constexpr int kHeaderCircle = 44;

// The colour is passed as a function of the palette rather than as a value, so the label isn't
// tied to the palette in force when it was built.
StyledText* muted(const QString& text, qreal size) {
  return new StyledText(text, TextStyle{.size = size}, [](const AppPalette& p) { return p.muted; });
}

// Lets digits in and drops anything else, typed or pasted, keeping the cursor after what stays.
class DigitsOnly final : public QValidator {
 public:
  using QValidator::QValidator;
  // The input is rewritten in place, so what remains fits and the answer is Acceptable, even for
  // an empty field; QLineEdit holds back returnPressed for anything less. The cursor moves left by
  // one for each character dropped before it: "12-34" with the cursor at 3 becomes "1234" with the
  // cursor at 2. Comparing with '0' to '9' also drops the digits of other scripts, which
  // QChar::isDigit would let in.
  State validate(QString& input, int& pos) const override {
    QString kept;
    int cursor = 0;
    for (int i = 0; i < input.size(); ++i) {
      if (input.at(i) < u'0' || input.at(i) > u'9') continue;
      kept.append(input.at(i));
      if (i < pos) ++cursor;
    }
    input = kept;
    pos = cursor;
    return Acceptable;
  }
};

}  // namespace

// ---- badge

BrowserAppBadge::BrowserAppBadge(const BrowserApp& app, qreal size, QWidget* parent)
    : QWidget(parent), app_(app), size_(size) {
  setFixedSize(QSize(qRound(size), qRound(size)));
  // A logo that can't be loaded leaves a null image, which is what sends paintEvent on to the
  // initial.
  logo_ = QImage(QStringLiteral(":/") + app_.logoAsset());
  setAccessibleName(app_.name);
}

// For the header's 44-pixel badge this gives 15.84 for one character and 13.2 for two.
qreal BrowserAppBadge::initialSize(const BrowserApp& app, qreal size) {
  return app.initial.size() > 1 ? size * 0.30 : size * 0.36;
}

QSize BrowserAppBadge::sizeHint() const { return QSize(qRound(size_), qRound(size_)); }

void BrowserAppBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, size_, size_);
  QPainterPath shape;
  shape.addRoundedRect(box, size_ * 0.24, size_ * 0.24);
  // The clip has to be set before the logo is drawn: it rounds the image's corners and cuts off
  // whatever overhangs the square.
  p.setClipPath(shape);
  if (!logo_.isNull()) {
    // Scaled to cover the square, centred.
    const QSizeF cover = QSizeF(logo_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 200 by 100 logo in a 44 square grows to 88 by 44, so x starts at -22 and y at 0: the
    // middle shows and 22 pixels on each side are clipped.
    p.drawImage(QRectF(QPointF((size_ - cover.width()) / 2, (size_ - cover.height()) / 2), cover),
                logo_);
    return;
  }
  const AppPalette pal = AppPalette::of(this);
  p.fillPath(shape, pal.primary);
  QFont font = TextStyle{.size = initialSize(app_, size_), .weight = 600, .lineHeight = 1}.font();
  p.setFont(font);
  p.setPen(pal.onPrimary);
  p.drawText(box, Qt::AlignCenter, app_.initial);
}

// ---- header

SignInHeader::SignInHeader(const BrowserApp& app, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sign-in-header"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);

  // Brivo's mark in a round frame, joined to the app by a short line.
  class MarkCircle final : public QWidget {
   public:
    MarkCircle() {
      setFixedSize(kHeaderCircle, kHeaderCircle);
      auto* layout = new QVBoxLayout(this);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(new BrivoMark(22), 0, Qt::AlignCenter);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const AppPalette pal = AppPalette::of(this);
      p.setPen(QPen(pal.hairline, 1));
      p.setBrush(pal.background);
      // The one-pixel pen is centred on the outline, so the half-pixel inset keeps the whole
      // stroke inside the widget instead of losing its outer half.
      p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
  };
  class Joint final : public QWidget {
   public:
    Joint() { setFixedSize(12, 1); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter(this).fillRect(rect(), AppPalette::of(this).muted);
    }
  };
  row->addWidget(new MarkCircle, 0, Qt::AlignVCenter);
  row->addWidget(new Joint, 0, Qt::AlignVCenter);
  row->addWidget(new BrowserAppBadge(app, kHeaderCircle), 0, Qt::AlignVCenter);
  row->addSpacing(4);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  auto* title =
      new StyledText(QStringLiteral("Connect to ") + app.name, TextStyle{.size = 17, .weight = 600},
                     [](const AppPalette& p) { return p.ink; });
  title->setObjectName(QStringLiteral("sign-in-title"));
  words->addWidget(title);
  if (!app.reason.isEmpty()) {
    auto* reason = muted(app.reason, 13);
    reason->setObjectName(QStringLiteral("sign-in-reason"));
    words->addWidget(reason);
  }
  row->addLayout(words, 1);
}

// ---- field

SignInField::SignInField(const QString& key, const QString& hint, SignInKeyboard keyboard,
                         bool obscure, bool autofocus, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), autofocus_(autofocus) {
  setFixedHeight(kFieldHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(18, 0, 18, 0);
  layout->addWidget(edit_);
  edit_->setObjectName(key);
  bareInputDecoration(edit_, hint, kFieldText);
  edit_->setFont(TextStyle{.size = kFieldText}.font());
  // These hints only guide an on-screen keyboard. A hardware keyboard or a paste ignores them,
  // which is why the number case needs a validator as well, and why phone and email fields can
  // still receive other characters.
  Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  switch (keyboard) {
    case SignInKeyboard::phone:
      hints |= Qt::ImhDialableCharactersOnly;
      break;
    case SignInKeyboard::email:
      hints |= Qt::ImhEmailCharactersOnly;
      break;
    case SignInKeyboard::number:
      hints |= Qt::ImhDigitsOnly;
      // Typed or pasted, only digits get in.
      edit_->setValidator(new DigitsOnly(edit_));
      break;
    case SignInKeyboard::visiblePassword:
    case SignInKeyboard::text:
      break;
  }
  if (obscure) {
    hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData;
    edit_->setEchoMode(QLineEdit::Password);
  }
  edit_->setInputMethodHints(hints);
  restyle();
  connect(edit_, &QLineEdit::textChanged, this, &SignInField::textChanged);
  connect(edit_, &QLineEdit::returnPressed, this, &SignInField::submitted);
}

QString SignInField::text() const { return edit_->text(); }

void SignInField::clear() { edit_->clear(); }

// Starts from the editor's current palette so that roles other than the text and the hint keep
// their colours.
void SignInField::restyle() {
  const AppPalette p = AppPalette::of(this);
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Text, p.ink);
  palette.setColor(QPalette::PlaceholderText, p.muted);
  edit_->setPalette(palette);
}

void SignInField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(edit_->hasFocus() ? pal.focusBorder : pal.hairline, 1));
  p.setBrush(pal.secondary);
  // Half the height as radius makes a pill: the 48-pixel field leaves a box 47 high, so the
  // corners have a radius of 23.5.
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

// Focus is taken on every show, so a field that is hidden and shown again gets it back.
void SignInField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (autofocus_) edit_->setFocus();
}

bool SignInField::event(QEvent* event) {
  if (event->type() == themeChangeEventType()) restyle();
  return QWidget::event(event);
}

// ---- error, link, vault, promise

SignInError::SignInError(const QString& text, QWidget* parent)
    : StyledText(
          text, TextStyle{.size = 13}, [](const AppPalette& p) { return p.danger; }, parent) {
  setObjectName(QStringLiteral("sign-in-error"));
  setContentsMargins(4, 2, 0, 0);
}

SignInLink::SignInLink(const QString& label, std::function<void()> onTap, QWidget* parent)
    : TextAction(label, std::move(onTap), TextActionStyle{.fontSize = 13}, parent) {}

SaveToVault::SaveToVault(const QString& site, bool value, std::function<void(bool)> onChanged,
                         QWidget* parent)
    : KeepInVault(site, value, std::move(onChanged), parent) {
  setObjectName(QStringLiteral("sign-in-save-to-vault"));
}

SignInPromise::SignInPromise(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sign-in-promise"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(8);
  // Aligned to the top so that the lock stays beside the first line when the promise wraps.
  row->addWidget(new IconView(BrivoIcon::lock, 16, [](const AppPalette& p) { return p.muted; }), 0,
                 Qt::AlignTop);
  row->addWidget(muted(QString::fromUtf8(kText), 12), 1);
}
