/*
 * Opens sheets in a test window and checks how they close, size themselves and report a result,
 * then does the same kind of check for text fields, link rows and page scaffolding. Sheet contents
 * come from builder callbacks that receive the sheet, so a content widget can close its own sheet
 * with a value. Results arrive either through an awaited task or through a callback. Time and
 * keyboard insets are driven by the fixture, so measurements follow explicit steps.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/widgets/page_layout.h"
#include "run_until.h"
#include "widget_fixture.h"

namespace {

class SheetTest : public WidgetFixture {
 protected:
  // Returns a widget without a parent; the sheet it is handed to takes it over and destroys it.
  // The fixed height makes the sheet's expected size a plain sum.
  static QWidget* block(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
  }
};

TEST_F(SheetTest, PopsWithTheContentsValue) {
  auto task = showBrivoSheet<QString>(window.get(), [](BrivoSheet& sheet) {
    auto* pick = new QPushButton("Home");
    pick->setObjectName("pick-home");
    // The value is built as a QString to match the type asked of showBrivoSheet: results are
    // carried in std::any, which gives a value back only as the exact type stored.
    QObject::connect(pick, &QPushButton::clicked, [&sheet] { sheet.popWith(QString("home")); });
    return pick;
  });
  bool clicked = false;
  const auto result = await(std::move(task), [&] {
    // The step may run before the button exists and again after the click, so it tests for null
    // and clicks once only.
    if (auto* b = window->findChild<QPushButton*>("pick-home"); b && !clicked) {
      clicked = true;
      b->click();
    }
  });
  EXPECT_EQ(result, QString("home"));
}

TEST_F(SheetTest, ClosedAnyOtherWayCompletesWithNothing) {
  enum Way { closeButton, outside, back, goBackFromContent };
  for (Way way : {closeButton, outside, back, goBackFromContent}) {
    // Two layers keep two questions apart: the outer optional says whether the callback ran at
    // all, the inner one whether the sheet was closed with a value. Closing without a choice must
    // give a filled outer and an empty inner.
    std::optional<std::optional<std::any>> result;
    QWidget* content = nullptr;
    auto* sheet = openBrivoSheet(
        window.get(), [&](BrivoSheet&) { return content = block(100); }, true,
        [&](std::optional<std::any> r) { result = std::move(r); });
    ASSERT_TRUE(sheet);
    switch (way) {
      case closeButton:
        QTest::mouseClick(window->findChild<QAbstractButton*>("sheet-close"), Qt::LeftButton);
        break;
      case outside:
        // The content is only 100 high and the panel sits at the bottom of the window, so a point
        // near the sheet widget's top left corner falls outside the panel.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        break;
      case back:
        QTest::keyClick(sheet, Qt::Key_Escape);
        break;
      case goBackFromContent:
        // goBack() starts at the content and works outward, so the sheet itself has to answer as
        // the nearest place to go back from.
        goBack(content);
        break;
    }
    // Checked before settle(): the result must be reported during the closing action, without
    // waiting for the widgets to be destroyed.
    ASSERT_TRUE(result.has_value()) << way;
    EXPECT_FALSE(result->has_value()) << way;
    // Taken while the content is still alive; QPointer turns null once the widget is destroyed,
    // which a plain pointer could not show.
    QPointer<QWidget> gone = content;
    settle();
    EXPECT_TRUE(gone.isNull());  // the content goes with its sheet
  }
}

TEST_F(SheetTest, HandleIsOptionalTheCloseButtonIsNot) {
  auto* with = openBrivoSheet(window.get(), [](BrivoSheet&) { return block(50); }, true, {});
  EXPECT_TRUE(with->hasHandle());
  with->dismiss();
  auto* without = openBrivoSheet(window.get(), [](BrivoSheet&) { return block(50); }, false, {});
  EXPECT_FALSE(without->hasHandle());
  ASSERT_TRUE(without->closeButton());
  EXPECT_EQ(without->closeButton()->objectName(), "sheet-close");
  EXPECT_EQ(without->closeButton()->toolTip(), "Close");
  EXPECT_EQ(without->closeButton()->geometry().top(), 2);
  // right() is the last column inside the button, so the extra 1 is needed to get the free space:
  // in a panel 480 wide a right() of 467 leaves 480 − 467 − 1 = 12.
  EXPECT_EQ(without->sheetPanel()->width() - without->closeButton()->geometry().right() - 1, 12);
}

TEST_F(SheetTest, SizesToItsContentAndScrollsWhenTaller) {
  auto* small = openBrivoSheet(window.get(), [](BrivoSheet&) { return block(200); }, true, {});
  advance(250);
  // Header 52, content 200 and 20 free below it.
  EXPECT_EQ(small->sheetPanel()->height(), 52 + 200 + 20);
  // A bottom() of height − 1 means that the panel touches the window's lower edge.
  EXPECT_EQ(small->sheetPanel()->geometry().bottom(), window->height() - 1);
  small->dismiss();
  settle();

  auto* tall = openBrivoSheet(window.get(), [](BrivoSheet&) { return block(2000); }, true, {});
  advance(250);
  // Header, content and free space would need 52 + 2000 + 20 = 2072, so the panel stops at the
  // window's height and the scroll area takes up the difference.
  EXPECT_EQ(tall->sheetPanel()->height(), window->height());
  EXPECT_EQ(tall->scrollArea()->geometry().top(), 52);  // the header stays put
  EXPECT_GT(tall->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(SheetTest, TheKeyboardLiftsTheContent) {
  auto* sheet = openBrivoSheet(window.get(), [](BrivoSheet&) { return block(200); }, true, {});
  advance(250);
  const int before = sheet->scrollArea()->geometry().bottom();
  insets->setBottom(300);
  // The scroll area keeps its place within the panel while the panel grows by 300 to 572. Its last
  // row stays at 52 + 220 − 1 = 271, which leaves 572 − 271 − 1 = 300 below it for the keyboard.
  EXPECT_EQ(sheet->scrollArea()->geometry().bottom(), before);
  EXPECT_EQ(sheet->sheetPanel()->height(), 52 + 220 + 300);
  EXPECT_EQ(sheet->sheetPanel()->height() - sheet->scrollArea()->geometry().bottom() - 1, 300);
}

struct TitleCase {
  qreal size;
  // Empty means that the spacing is derived from the size; a given value, even 0, is used as it
  // is.
  std::optional<qreal> spacing;
  qreal expected;
};

class PageTitle : public WidgetFixture, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(PageTitle, SpacingTightensFrom34UnlessGiven) {
  const TextStyle s = pageTitleStyle(GetParam().size, GetParam().spacing);
  EXPECT_DOUBLE_EQ(s.letterSpacing, GetParam().expected);
  EXPECT_DOUBLE_EQ(s.lineHeight, 1.15);
  EXPECT_EQ(s.weight, 500);
  // No colour of its own: the text takes the ink of the theme it is painted in.
  EXPECT_FALSE(s.color.isValid());
}

// The sizes 34 and 33.9 pin the threshold as inclusive, and 40 shows that the spacing is a fixed
// step and does not grow with the size. The last case guards against reading an explicit 0.0 as
// not given.
INSTANTIATE_TEST_SUITE_P(Sizes, PageTitle,
                         ::testing::Values(TitleCase{34, std::nullopt, -0.8},
                                           TitleCase{40, std::nullopt, -0.8},
                                           TitleCase{30, std::nullopt, -0.6},
                                           TitleCase{33.9, std::nullopt, -0.6},
                                           TitleCase{34, -0.2, -0.2}, TitleCase{20, 0.0, 0.0}));

class FieldTest : public WidgetFixture {};

TEST_F(FieldTest, OneLineIsAStadiumWithAPlainKeyboard) {
  // The key becomes the object name of the inner editor, not of the field around it, so a lookup
  // by that name gets the widget that takes the typing.
  BrivoField field({.hint = "Your name", .label = QString("Name"), .key = "name-field"});
  EXPECT_TRUE(field.lineEdit());
  EXPECT_EQ(field.lineEdit()->objectName(), "name-field");
  EXPECT_EQ(field.lineEdit()->placeholderText(), "Your name");
  // A radius far beyond half the height of a single line gives fully round ends at whatever height
  // the font leads to.
  EXPECT_GE(field.boxRadius(), 999);
  EXPECT_EQ(field.keyboard(), KeyboardType::text);
  EXPECT_EQ(field.labelText()->text(), "NAME");
  // Letter spacing is a share of the font size: 0.15 × 11 = 1.65.
  EXPECT_DOUBLE_EQ(field.labelText()->textStyle().letterSpacing, 0.15 * 11);
}

TEST_F(FieldTest, SeveralLinesAreRoundedWithAMultiLineKeyboardUnlessGivenOne) {
  // More than one line switches the field from lineEdit() to textEdit(), and with it the corner
  // radius and the default keyboard.
  BrivoField notes({.hint = "Notes", .maxLines = 3});
  EXPECT_TRUE(notes.textEdit());
  EXPECT_EQ(notes.boxRadius(), 20);
  EXPECT_EQ(notes.keyboard(), KeyboardType::multiline);
  EXPECT_TRUE(notes.textEdit()->inputMethodHints() & Qt::ImhMultiLine);
  // An explicit keyboard type wins over the one derived from the line count, and it must reach the
  // editor's input hints too.
  BrivoField phone({.hint = "Phone", .maxLines = 3, .keyboardType = KeyboardType::phone});
  EXPECT_EQ(phone.keyboard(), KeyboardType::phone);
  EXPECT_TRUE(phone.textEdit()->inputMethodHints() & Qt::ImhDialableCharactersOnly);
  EXPECT_EQ(effectiveKeyboard(std::nullopt, 1), KeyboardType::text);
  EXPECT_EQ(effectiveKeyboard(std::nullopt, 2), KeyboardType::multiline);
}

TEST_F(FieldTest, ReportsChangesAndSubmits) {
  QStringList changes, submits;
  auto* field = new BrivoField({.hint = "City",
                                .onChanged = [&](const QString& t) { changes << t; },
                                .action = KeyboardAction::done,
                                .onSubmit = [&](const QString& t) { submits << t; }},
                               window.get());
  field->show();
  QTest::keyClicks(field->lineEdit(), "Pu");
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  // Each keystroke reports the whole text so far, not the added letter; Return submits the text
  // without counting as a change.
  EXPECT_EQ(changes, (QStringList{"P", "Pu"}));
  EXPECT_EQ(submits, QStringList{"Pu"});
  EXPECT_EQ(field->text(), "Pu");
}

TEST_F(FieldTest, LinkRowWithEmptySubtitleShowsTheTitleAlone) {
  int taps = 0;
  auto* row = new LinkRow(
      "Memory", "", [&] { ++taps; }, nullptr, nullptr, window.get());
  // An empty subtitle is treated as none: no text widget is made, so it takes up no height.
  EXPECT_EQ(row->subtitleText(), nullptr);
  EXPECT_EQ(row->titleText()->maxLines(), 1);
  // Both optional arguments were null, so the row supplies its own trailing icon.
  auto* chevron = qobject_cast<IconView*>(row->trailing());
  ASSERT_TRUE(chevron);
  EXPECT_EQ(chevron->icon(), BrivoIcon::chevronRight);
  EXPECT_EQ(chevron->iconSize(), 18);
  // No layout manages the row, so it is sized by hand; the click below has to land inside it.
  row->resize(400, row->sizeHint().height());
  row->show();
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_EQ(taps, 1);
  LinkRow full("Memory", "What Brivo knows", [] {});
  ASSERT_TRUE(full.subtitleText());
  EXPECT_EQ(full.subtitleText()->textStyle().size, 13);
}

TEST_F(FieldTest, SoftCircleSizesItsIcon) {
  auto* icon = new IconView(BrivoIcon::search, 24);
  auto* circle = new SoftCircle(icon, 50, std::nullopt, window.get());
  EXPECT_DOUBLE_EQ(icon->iconSize(), 24.0);  // 0.48 × 50
  // The icon was given no colour and takes the muted one of the light theme, just as the circle
  // without a fill takes cardHigh.
  EXPECT_EQ(icon->currentColor(), AppPalette::light().muted);
  EXPECT_EQ(circle->fillColor(), AppPalette::light().cardHigh);
  SoftCircle tinted(new QWidget, 40, QColor(Qt::blue));
  EXPECT_EQ(tinted.fillColor(), QColor(Qt::blue));
}

TEST_F(FieldTest, ComposerPageLeavesRoomForTheComposer) {
  QMargins given;
  // The factory is static and so shared by every ComposerPage. It is cleared at the end of the
  // test so that its fake composer does not carry over to others.
  ComposerPage::setComposerFactory([](ProviderContainer&, const QString& hint, auto) {
    auto* composer = new QLineEdit;
    composer->setPlaceholderText(hint);
    composer->setFixedHeight(90);
    // The page gets the widget together with a function that sets its text, so setComposerText()
    // can work without knowing the widget's type.
    return ComposerPage::Composer{composer,
                                  [composer](const QString& text) { composer->setText(text); }};
  });
  auto* page = new ComposerPage(
      container,
      [&](const QMargins& insets) {
        given = insets;
        return new QWidget;
      },
      QString::fromUtf8("Teach Brivo how you buy…"), [](const QString&) {}, window.get());
  page->resize(480, 900);
  page->show();
  EXPECT_EQ(given.bottom(), 138);
  auto* composer = qobject_cast<QLineEdit*>(page->composer());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->placeholderText(), QString::fromUtf8("Teach Brivo how you buy…"));
  EXPECT_EQ(composer->geometry(), QRect(0, 900 - 90, 480, 90));
  // The body spans the full 900 and the composer lies over its last 90, from y = 810. Only the 138
  // bottom inset passed to the body builder keeps the end of the content clear of it.
  EXPECT_EQ(page->body()->geometry(), QRect(0, 0, 480, 900));
  page->setComposerText("Likes jazz");
  EXPECT_EQ(composer->text(), "Likes jazz");
  ComposerPage::setComposerFactory({});
}

TEST_F(FieldTest, PageColumnFillsItsOwnerAndItsBarFollowsTheTheme) {
  auto* page = new QWidget(window.get());
  QVBoxLayout* column = fillWithPageColumn(page);
  auto* tall = new QWidget;
  // Much taller than the window, so that the page has to scroll and the bar has a thumb to look
  // at.
  tall->setFixedHeight(3000);
  column->addWidget(tall);
  page->setGeometry(window->rect());
  page->show();
  settle();
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->geometry(), page->rect());
  // The returned column belongs to the scrolled widget, not to the page, so whatever is added to
  // it scrolls.
  EXPECT_EQ(column->parentWidget(), scroll->widget());
  EXPECT_EQ(column->contentsMargins(), pagePadding(page));
  EXPECT_EQ(column->spacing(), 0);

  // The thin bar's thumb, near its top, in the colour of the theme of the moment (to the rounding
  // of blending it).
  QScrollBar* bar = scroll->verticalScrollBar();
  const auto thumbIs = [bar](const AppPalette& palette) {
    // Samples the middle of the 8 wide bar. Format_ARGB32 stores colours not multiplied by alpha,
    // as rgba() gives them, so the channels can be compared directly; the tolerance of 2 covers
    // the rounding of a translucent colour.
    const QRgb painted = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(4, 10);
    const QRgb wanted = ColorFade::fade(palette.muted, 0.45).rgba();
    return std::abs(qRed(painted) - qRed(wanted)) <= 2 &&
           std::abs(qGreen(painted) - qGreen(wanted)) <= 2 &&
           std::abs(qBlue(painted) - qBlue(wanted)) <= 2 &&
           std::abs(qAlpha(painted) - qAlpha(wanted)) <= 2;
  };
  EXPECT_EQ(bar->width(), 8);
  EXPECT_TRUE(thumbIs(AppPalette::light()));
  // The theme is applied to the window, not to the bar, so the bar has to pick its new colour up
  // from there.
  AppTheme::dark().applyTo(window.get());
  settle();
  EXPECT_TRUE(thumbIs(AppPalette::dark()));
}

}  // namespace
