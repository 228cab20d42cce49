/*
 * Checks that text set through the wrapper reads back, that rich content yields its plain form,
 * and that a cleared clipboard yields empty text.
 */
#include "platform/qt_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "run_until.h"

namespace {

TEST(QtClipboard, ReadsBackPlainTextAndTheTextFormOfRichText) {
  QtClipboard clipboard;
  await(clipboard.setText("Lives in Leeds."));
  EXPECT_EQ(await(clipboard.text()), "Lives in Leeds.");
  auto* rich = new QMimeData;
  rich->setHtml("<b>Has a cat</b>");
  rich->setText("Has a cat");
  // The clipboard takes ownership of the data, so nothing deletes it here.
  QGuiApplication::clipboard()->setMimeData(rich);
  EXPECT_EQ(await(clipboard.text()), "Has a cat");
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(await(clipboard.text()), "");
}

}  // namespace
