/*
 * Builds the screen with a message that contains markup and finds its two labels by object name,
 * to show that the tags appear literally and not as bold text.
 */
#include "app/startup/misconfigured_app.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

TEST(MisconfiguredApp, ShowsTitleAndMessageAsPlainText) {
  MisconfiguredApp screen("<b>bold</b> message");
  auto* title = screen.findChild<QLabel*>("misconfigured-title");
  auto* message = screen.findChild<QLabel*>("misconfigured-message");
  ASSERT_TRUE(title && message);
  EXPECT_EQ(title->text(), "Brivo isn’t set up right");
  EXPECT_EQ(title->font().pixelSize(), 22);
  EXPECT_EQ(message->text(), "<b>bold</b> message");
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
}

}  // namespace
