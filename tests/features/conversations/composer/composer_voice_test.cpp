// The recording pill and the attachment chips inside the composer, and their pictures.
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "composer_fixture.h"
#include "features/dictation/presentation/widgets/recording_pill.h"
#include "features/media/presentation/widgets/attachment_chips.h"
#include "gallery_images.h"
#include "snapshot.h"

namespace {

// The gradient runs from the top left corner to the bottom right and covers every pixel, which a
// new QImage leaves unset. The painter ends before the image is encoded.
QByteArray picturePng(int w, int h, const QColor& from, const QColor& to) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient fill(0, 0, w, h);
  fill.setColorAt(0, from);
  fill.setColorAt(1, to);
  p.fillRect(image.rect(), fill);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class ComposerVoiceTest : public ComposerFixture {};

TEST_F(ComposerVoiceTest, ThePillStandsInForTheFieldAndFollowsTheTake) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  EXPECT_FALSE(composer->recordingPill()->isVisible());
  // The field is empty, so the button starts a take instead of sending.
  tap(composer->actionButton());
  ASSERT_EQ(dictation->state().phase, DictationPhase::recording);
  EXPECT_TRUE(composer->recordingPill()->isVisible());
  EXPECT_FALSE(composer->field()->isVisible());

  DictationState take{.phase = DictationPhase::recording, .levels = {0.4, 0.8}, .seconds = 12};
  dictation->put(take);
  EXPECT_EQ(composer->recordingPill()->elapsedText(), QStringLiteral("0:12"));
  EXPECT_EQ(composer->recordingPill()->waveform()->levels(), take.levels);

  // One cancel reaches the dictation, and the field comes back in the pill's place.
  tap(composer->recordingPill()->cancelButton());
  EXPECT_EQ(dictation->cancels, std::vector<bool>{false});
  EXPECT_FALSE(composer->recordingPill()->isVisible());
  EXPECT_TRUE(composer->field()->isVisible());
}

TEST_F(ComposerVoiceTest, ChipsShowTheDraftsAndHandRemoveAndRetryToTheList) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  ASSERT_NE(composer->chips(), nullptr);
  EXPECT_FALSE(composer->chips()->isVisible());
  media->last->put({draft("a0", AttachmentStatus::ready),
                    draft("a1", AttachmentStatus::failed, QStringLiteral("Too many uploads."))});
  settle();
  ASSERT_TRUE(composer->chips()->isVisible());
  AttachmentChip* failed = composer->chips()->chip("a1");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->accessibleName(), QStringLiteral("a1.pdf did not upload. Tap to retry"));
  tap(failed);
  EXPECT_EQ(media->last->retried, std::vector<QString>{"a1"});
  // A ready chip does nothing when tapped.
  tap(composer->chips()->chip("a0"));
  EXPECT_EQ(media->last->retried.size(), 1u);
  // The fake list only notes the removal, so the chip stays; it is the empty put() below that
  // hides the row.
  tap(composer->chips()->chip("a0")->removeButton());
  EXPECT_EQ(media->last->removed, std::vector<QString>{"a0"});

  media->last->put({});
  settle();
  EXPECT_FALSE(composer->chips()->isVisible());
}

TEST_F(ComposerVoiceTest, Gallery) {
  start();
  auto* column = new QVBoxLayout(window.get());
  column->setContentsMargins(0, 16, 0, 16);
  column->setSpacing(12);

  auto* drafts = new ThreadComposer(*container, options());
  column->addWidget(drafts);
  // Written out in full because draft() makes PDFs without content.
  DraftAttachment picture{.localId = "a0",
                          .name = "beach.png",
                          .content = picturePng(640, 480, QColor("#f4a261"), QColor("#e76f51")),
                          .mime = "image/png",
                          .status = AttachmentStatus::uploading};
  // Must come before the next composer is built: each new composer gets its own list, and
  // media->last would then point to that one.
  media->last->put(
      {picture, draft("a1", AttachmentStatus::ready), draft("a2", AttachmentStatus::failed)});
  drafts->setText("Which of these is cheaper?");

  column->addWidget(new ThreadComposer(*container, options()));
  QList<qreal> levels;
  // The levels stay between 0.05 and 0.95: k = 0 gives 0.05, and k = 3 gives 0.05 + 0.9 × 0.997,
  // about 0.95.
  for (int k = 0; k < 34; ++k) levels << 0.05 + 0.9 * std::abs(std::sin(k * 0.5));
  dictation->put(
      DictationState{.phase = DictationPhase::recording, .levels = levels, .seconds = 9});
  column->addStretch(1);

  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    // One window is repainted in each theme, so events and layouts must settle before the grab or
    // the picture could still show the old state.
    theme.applyTo(window.get());
    settle();
    settleLayouts();
    shots[i] = window->grab().toImage();
    EXPECT_GT(inkShare(shots[i], theme.palette->background), 0.02);
  }
  // With the variable unset nothing is written. A prefix of out/look gives
  // out/look-composer-voice.png, saved before the comparison so that it is there even when that
  // fails.
  const QString out = QString::fromLocal8Bit(qgetenv("BRIVO_GALLERY_PNG"));
  if (!out.isEmpty()) sideBySide(shots[0], shots[1]).save(out + "-composer-voice.png");
  expectThemedSnapshots(shots, QStringLiteral("composer-voice"));
}

}  // namespace
