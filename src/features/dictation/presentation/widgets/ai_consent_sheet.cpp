/*
 * Explains dictation on a sheet and turns the user's press into a yes or a no.
 * buildAiConsentContent lays out the mascot, the points and two buttons and knows nothing of the
 * sheet around it: it reports through the answer callback. showAiConsentSheet supplies a callback
 * that closes the sheet with that answer, and waits for the result. AiConsentBottomSheet puts this
 * behind the interface that the provider hands out.
 */
#include "features/dictation/presentation/widgets/ai_consent_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brand.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/text_action.h"

namespace {

constexpr int kPointBox = 32;
constexpr qreal kPointIcon = 17;
constexpr qreal kPointRadius = 10;

// Plain character pointers let the table below be constexpr; the texts become QStrings when the
// content is built.
struct Point {
  BrivoIcon icon;
  const char* heading;
  const char* body;
};

// This is the wording the user agrees to, so a change in what is recorded or where it is sent has
// to be matched here. The points appear in this order.
constexpr Point kPoints[] = {
    {BrivoIcon::graphicEq, "What is recorded",
     "Only what you say between tapping the mic and tapping stop or send. Never in the "
     "background."},
    {BrivoIcon::cloud, "Where your voice goes",
     "The audio goes to AssemblyAI to be turned into text. Brivo does not keep the recording."},
    {BrivoIcon::chatBubble, "What happens to the words",
     "The text goes to Brivo's AI, just as if you had typed it."},
};

// The icon of one point on its rounded secondary square.
class PointMark final : public QWidget {
 public:
  PointMark(BrivoIcon icon, QWidget* parent) : QWidget(parent), icon_(icon) {
    setFixedSize(kPointBox, kPointBox);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Looked up at each paint rather than stored, so a repaint uses the palette of that moment.
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.secondary);
    p.drawRoundedRect(QRectF(rect()), kPointRadius, kPointRadius);
    paintIcon(p, QRectF(rect()), icon_, pal.ink, kPointIcon);
  }

 private:
  BrivoIcon icon_;
};

}  // namespace

QWidget* buildAiConsentContent(std::function<void(bool agreed)> answer) {
  // Made without a parent: the receiver has to give it one or delete it. The widgets below are its
  // children and go with it.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("ai-consent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 4, 24, 16);
  column->setSpacing(0);

  auto* mascot = new BrivoMascot(BrivoPose::listening, 72, false, content);
  column->addWidget(mascot, 0, Qt::AlignHCenter);
  column->addSpacing(14);
  // Colours are passed as functions of a palette, since the content has no parent yet whose
  // palette could be read.
  const auto ink = [](const AppPalette& p) { return p.ink; };
  const auto muted = [](const AppPalette& p) { return p.muted; };
  auto* title = new StyledText(QStringLiteral("Before you talk to me"),
                               TextStyle{.size = 24, .weight = 400}, ink, content);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(20);

  for (const Point& point : kPoints) {
    auto* line = new QWidget(content);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new PointMark(point.icon, line), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new StyledText(QString::fromUtf8(point.heading),
                                    TextStyle{.size = 14, .weight = 700}, ink, line));
    words->addWidget(
        new StyledText(QString::fromUtf8(point.body), TextStyle{.size = 13}, muted, line));
    // The stretch gives the words all the width left beside the 32-pixel mark.
    row->addLayout(words, 1);
    column->addWidget(line);
    column->addSpacing(16);
  }
  // Together with the 16 after the last point this leaves 24 above the button.
  column->addSpacing(8);

  // Both buttons hold their own copy of answer, because they are pressed long after this function
  // has returned.
  column->addWidget(new InkPill(
      QStringLiteral("Agree and continue"), [answer] { answer(true); },
      PillOptions{.height = 52, .fontSize = 15, .key = QStringLiteral("ai-consent-agree")},
      content));
  column->addSpacing(6);
  auto* decline = new TextAction(
      QStringLiteral("Not now, I'll type instead"), [answer] { answer(false); },
      TextActionStyle{.color = muted}, content);
  decline->setObjectName(QStringLiteral("ai-consent-decline"));
  // Lets the decline button fill the width of the column, so it is as easy to hit as the one
  // above.
  decline->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  decline->setMinimumHeight(44);
  column->addWidget(decline);
  return content;
}

QCoro::Task<bool> showAiConsentSheet(QWidget* context) {
  // With no screen to show the sheet over, nobody was asked, and that counts as a no.
  if (!context) co_return false;
  // Named, not a temporary: GCC 12 destroys a lambda converted to std::function inside a
  // co_await expression twice.
  const BrivoSheet::Builder builder = [](BrivoSheet& sheet) {
    // Becomes null when the sheet is deleted, so an answer arriving after that does nothing
    // instead of reaching a dead object.
    QPointer<BrivoSheet> owner(&sheet);
    return buildAiConsentContent([owner](bool agreed) {
      if (owner) owner->popWith(agreed);
    });
  };
  // Empty when the sheet closes without an answer, and read as false below; a yes needs the agree
  // button.
  const std::optional<bool> agreed = co_await showBrivoSheet<bool>(context, builder);
  co_return agreed.value_or(false);
}

QCoro::Task<bool> AiConsentBottomSheet::ask(QWidget* over) {
  co_return co_await showAiConsentSheet(over);
}

Binding aiConsentSheetBinding() {
  // The cast gives bind a pointer to the interface type that the provider is declared with.
  return bind(aiConsentSheetProvider,
              std::static_pointer_cast<AiConsentSheet>(std::make_shared<AiConsentBottomSheet>()));
}
