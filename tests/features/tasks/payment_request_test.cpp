// The payment hand-over as the service sends it: the request's fields, the UPI link's reading,
// amounts, the apps' own links, and what the wallet card says of each status.
#include "records/payment_request.h"

#include <gtest/gtest.h>

#include "core/platform/url_launcher.h"
#include "features/tasks/presentation/widgets/link_pay_card.h"
#include "records/upi_request.h"

namespace {

using std::nullopt;

// Takes raw text rather than a built value, so a case can also hold JSON that is not an object,
// such as the bare string at the end of the next test.
Json parsed(const char* text) { return Json::parse(text); }

// In these cases a field of the wrong type falls back to its empty value or default and the
// request still parses. A root that is a plain string gives no request at all.
TEST(PaymentRequest, ReadsEachFieldByItsRule) {
  struct Case {
    const char* json;
    std::function<void(const PaymentRequest&)> check;
  };
  const Case cases[] = {
      {R"({"upi": "upi://pay?pa=a@b"})",
       [](const PaymentRequest& p) {
         // The link has to sit under "uri" inside an object. A bare string is ignored even when
         // its text would be a valid link.
         EXPECT_EQ(p.upiLink, nullopt);
         EXPECT_EQ(p.upi(), nullopt);
       }},
      {R"({"upi": {"uri": " upi://pay?pa=a@b "}})",
       [](const PaymentRequest& p) {
         // The link is trimmed before it is stored, and upi() then reads the payee out of that
         // stored text.
         EXPECT_EQ(p.upiLink, "upi://pay?pa=a@b");
         // A failed ASSERT returns from this lambda alone, which is enough to avoid reading an
         // empty optional on the next line; the loop then goes on to the next case.
         ASSERT_TRUE(p.upi());
         EXPECT_EQ(p.upi()->payeeAddress, "a@b");
       }},
      {R"({"total": 499})", [](const PaymentRequest& p) { EXPECT_EQ(p.total, "499"); }},
      {R"({"total": "   "})", [](const PaymentRequest& p) { EXPECT_EQ(p.total, nullopt); }},
      {R"({"total": true, "site": ["x"], "qrFrameId": {}})",
       [](const PaymentRequest& p) {
         // A number is accepted as a total (499 becomes "499"), but true is not turned into text.
         // An unusable site reads as an empty string, while an unusable total reads as nullopt.
         EXPECT_EQ(p.total, nullopt);
         EXPECT_EQ(p.site, "");
         EXPECT_FALSE(p.hasQrFrame());
       }},
      {R"({})",
       [](const PaymentRequest& p) {
         EXPECT_EQ(p.siteLabel(), "the site");
         // An absent link stays nullopt, unlike the empty object tested below, which yields a link
         // filled with defaults.
         EXPECT_EQ(p.link, nullopt);
       }},
      {R"({"site": " Shop "})", [](const PaymentRequest& p) { EXPECT_EQ(p.siteLabel(), "Shop"); }},
      {R"({"host": "www.amazon.in", "url": "https://flipkart.com/x"})",
       [](const PaymentRequest& p) { EXPECT_EQ(p.siteLabel(), "Amazon"); }},
      {R"({"url": "https://www.bookmyshow.com/pay"})",
       [](const PaymentRequest& p) { EXPECT_EQ(p.siteLabel(), "BookMyShow"); }},
      {R"({"link": {}})",
       [](const PaymentRequest& p) {
         ASSERT_TRUE(p.link);
         EXPECT_EQ(p.link->status, "pending_approval");
         EXPECT_FALSE(p.link->test);
       }},
      {R"({"link": {"test": "true", "status": "succeeded"}})",
       [](const PaymentRequest& p) {
         // The text "true" does not count as the boolean, so the link is not marked as a test.
         EXPECT_FALSE(p.link->test);
         EXPECT_EQ(p.link->status, "succeeded");
       }},
      {R"({"link": {"items": [{"name": 42}, {"name": "  "}, "x", {"name": "Tea", "quantity": "2"},
                              {"name": "Cake", "quantity": 3.9, "unitAmount": 250.7}]}})",
       [](const PaymentRequest& p) {
         // The name 42 becomes text, while the blank name and the bare "x" are dropped. Quantity
         // "2" is a string, so it falls back to 1; 3.9 and 250.7 lose their fractions and become 3
         // and 250; a missing unit amount is 0.
         EXPECT_EQ(p.link->items,
                   (QList<LinkPayItem>{{"42", 1, 0}, {"Tea", 1, 0}, {"Cake", 3, 250}}));
       }},
  };
  for (const Case& c : cases) {
    const auto request = PaymentRequest::parse(parsed(c.json));
    // This stops the whole test, not just the case. It prints the JSON itself because the trace
    // that names the case is set up on the line after it.
    ASSERT_TRUE(request) << c.json;
    SCOPED_TRACE(c.json);
    c.check(*request);
  }
  EXPECT_EQ(PaymentRequest::parse(parsed(R"("upi://pay?pa=a@b")")), nullopt);
}

TEST(PaymentRequest, WritesBackWhatItRead) {
  const auto request = PaymentRequest::parse(parsed(R"({
    "upi": {"uri": "upi://pay?pa=a@b"}, "qrFrameId": "f1", "total": "₹5", "site": "S",
    "host": "h", "url": "https://h/p", "expiresAt": "2026-01-02T03:04:05Z",
    "link": {"status": "failed", "items": [{"name": "A", "quantity": 2, "unitAmount": 5}],
             "cardLast4": "4242"}})"));
  ASSERT_TRUE(request);
  // Compares parsed requests, not JSON text, since the written form may differ from the input, as
  // the expiry below does. A field that toJson drops shows up here as long as the equality
  // operator covers it.
  EXPECT_EQ(PaymentRequest::parse(request->toJson()), request);
  // The input had no milliseconds; writing adds them as .000.
  EXPECT_EQ(request->toJson()["expiresAt"], "2026-01-02T03:04:05.000Z");
  // An unset note is left out of the object instead of being written as null or as an empty
  // string.
  EXPECT_FALSE(request->toJson()["link"].contains("note"));
}

TEST(UpiRequest, ReadsOnlyAUpiLinkWithAPayee) {
  struct Case {
    QString uri;
    std::optional<QString> payee;  // none: no request
    QString name;
    QString amount;
  };
  // Values are decoded once as a form, then trimmed: "+a%40b+" becomes " a@b " and then "a@b". So
  // "+5+" is the amount 5, while "%2B5" decodes to a real plus sign and is refused. Keys are
  // compared after decoding and without regard to case, which makes "p%61" a second "pa". A broken
  // escape (%ZZ) or bytes that are not UTF-8 (%FF) refuse the whole link, but an empty amount is
  // accepted as none given.
  const Case cases[] = {
      {"upi://pay?pa=shop@okaxis&pn=Shop&am=10", "shop@okaxis", "Shop", "10"},
      {"  upi://pay?pa=+a%40b+&pn=City+Cinemas  ", "a@b", "City Cinemas", ""},
      // Read as a form once, as a payment app reads it: a name that decodes again is shown as
      // it reads, not as the name it would pretend to be.
      {"upi://pay?pa=a@b&pn=%2541mazon", "a@b", "%41mazon", ""},
      {"upi://pay?pa=a@b&pn=City%2520Cinemas", "a@b", "City%20Cinemas", ""},
      {"upi://pay?pa=a@b&pn=Tom+%26+Jerry&am=+5+", "a@b", "Tom & Jerry", "5"},
      {"upi://pay?pa=a@b&am=1234.5", "a@b", "", "1234.5"},
      {"upi://pay?pa=a@b&am=", "a@b", "", ""},
      // A key given twice, in any case or spelling, could show one payee or amount and pay
      // another.
      {"upi://pay?pa=shop@bank&pa=thief@bank", nullopt, "", ""},
      {"upi://pay?pa=shop@bank&p%61=thief@bank", nullopt, "", ""},
      {"UPI://PAY?PA=x&pa=shop@ybl", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=1&am=1000", nullopt, "", ""},
      {"upi://pay?pa=a@b&pn=Shop&pn=Bank", nullopt, "", ""},
      {"upi://pay?pa=a@b&tn=x&tn=y", nullopt, "", ""},
      {"upi://pay?pa=a@b&p%00a=x", nullopt, "", ""},
      // Only digits with at most two decimals are an amount.
      {"upi://pay?pa=a@b&am=1,000", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=1e3", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=%2B5", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=1.005", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=0.001", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=-5", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=.5", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=5.", nullopt, "", ""},
      {"upi://pay?pa=a@b&am=%E0%A5%AB", nullopt, "", ""},  // a Devanagari five
      {"upi://pay?pa=a@b&pn=%E0%A4%AA", "a@b", QString::fromUtf16(u"\u092A"), ""},
      {"upi:pay?pa=a@b", "a@b", "", ""},
      {"upi://pay?pn=Shop", nullopt, "", ""},
      {"upi://pay?pa=%20", nullopt, "", ""},
      {"upi://pay?pa=a@b&pn=%ZZ", nullopt, "", ""},
      {"upi://pay?pa=a@b&pn=%FF", nullopt, "", ""},
      {"https://pay?pa=a@b", nullopt, "", ""},
      {"", nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const auto request = UpiRequest::parse(Json{{"uri", c.uri.toStdString()}});
    SCOPED_TRACE(c.uri.toStdString());
    // Once presence matches, a parsed request implies an expected payee, so *c.payee below has a
    // value. Refused links have nothing further to compare.
    ASSERT_EQ(request.has_value(), c.payee.has_value());
    if (!request) continue;
    EXPECT_EQ(request->payeeAddress, *c.payee);
    EXPECT_EQ(request->payeeName, c.name);
    EXPECT_EQ(request->amountText, c.amount);
    // The link keeps its written escapes and loses only outer spaces; upiAppUri later builds the
    // apps' links from it.
    EXPECT_EQ(request->link, c.uri.trimmed());
    EXPECT_EQ(request->payeeLabel(), c.name.isEmpty() ? *c.payee : c.name);
  }
  EXPECT_EQ(UpiRequest::parse(Json::object()), nullopt);
  // A number is not taken as a uri, although the payment request's total does accept one.
  EXPECT_EQ(UpiRequest::parse(Json{{"uri", 5}}), nullopt);
}

// The requests here are built directly and skip the checks in parse, so amountLabel has to refuse
// malformed text by itself, including "inf" and "nan", which many number parsers accept.
TEST(UpiRequest, LabelsAPositiveAmountInRupees) {
  // Whole rupees take a comma before the last three digits and then before each pair: 1234567.5
  // gives 12,34,567 and its decimals are padded to .50. Leading zeros go, so 007.5 reads 7.50.
  // Zero gets no label, while 0.01 does.
  const std::pair<QString, std::optional<QString>> cases[] = {
      {"1234567.5", "₹12,34,567.50"},
      {"99", "₹99.00"},
      {"0.01", "₹0.01"},
      {"007.5", "₹7.50"},
      // Beyond what a floating-point number holds, still exactly as written.
      {"123456789012345678901", "₹12,34,56,78,90,12,34,56,78,901.00"},
      {"1e3", nullopt},
      {"0.005", nullopt},
      {"1,000", nullopt},
      {" 5", nullopt},
      {"0", nullopt},
      {"0.00", nullopt},
      {"-5", nullopt},
      {"abc", nullopt},
      {"", nullopt},
      {"inf", nullopt},
      {"nan", nullopt},
  };
  for (const auto& [amount, label] : cases)
    EXPECT_EQ((UpiRequest{"upi:", "a", "", amount}.amountLabel()), label) << amount.toStdString();

  // For 12345678 the groups from the right are 678, 45, 23 and 1, giving 1,23,45,678. Three digits
  // or fewer take no comma, and empty input stays empty.
  const std::pair<const char*, const char*> groups[] = {{"", ""},
                                                        {"123", "123"},
                                                        {"1234", "1,234"},
                                                        {"123456", "1,23,456"},
                                                        {"12345678", "1,23,45,678"}};
  for (const auto& [digits, grouped] : groups) EXPECT_EQ(UpiRequest::indianGroups(digits), grouped);
}

TEST(UpiApp, HandsEachAppWhatTheCardShows) {
  // The name decodes once to "A%20B", so it must be written again as "A%2520B" for the app to show
  // the same text. The upper-case scheme checks that the prefix is replaced whatever its case, and
  // sign carries characters that re-encoding could alter.
  const auto request =
      *UpiRequest::parse(Json{{"uri", "UPI://pay?pa=a@b&pn=A%2520B&am=1.00&sign=x+y/z=="}});
  const std::pair<UpiApp, const char*> cases[] = {
      {UpiApp::googlePay, "tez://upi/pay?pa=a@b&pn=A%2520B&am=1.00&sign=x+y/z=="},
      {UpiApp::phonePe, "phonepe://pay?pa=a@b&pn=A%2520B&am=1.00&sign=x+y/z=="},
      {UpiApp::paytm, "paytmmp://upi/pay?pa=a@b&pn=A%2520B&am=1.00&sign=x+y/z=="},
      {UpiApp::cred, "credpay://upi/pay?pa=a@b&pn=A%2520B&am=1.00&sign=x+y/z=="},
      {UpiApp::other, "upi://pay?pa=a@b&pn=A%2520B&am=1.00&sign=x+y/z=="},
  };
  for (const auto& [app, link] : cases) {
    const QUrl uri = upiAppUri(app, request);
    // The default toString may decode some escapes for display, which would hide a difference in
    // what the app receives.
    EXPECT_EQ(uri.toString(QUrl::FullyEncoded), link);
    // Only the payment block launches these; the general opener never does.
    EXPECT_TRUE(isPaymentAppLink(uri)) << link;
  }
  // Without a query, no stray question mark is left at the end.
  EXPECT_EQ(upiAppUri(UpiApp::googlePay, UpiRequest{"upi://pay", "a", "", ""}).toString(),
            "tez://upi/pay");
  // The payee, name and amount go as the card shows them; the items the card does not read go as
  // written, so a signature over them still holds.
  const struct {
    const char* link;
    // The link expected for UpiApp::other. The name "Shop & Co" must keep its ampersand as %26, or
    // it would split the query into another item.
    const char* app;
  } written[] = {
      {"upi://pay?pa=+shop%40bank+&pn=Shop+%26+Co&am=+5+&tn=Order+5&sign=a+b%2B==",
       "upi://pay?pa=shop@bank&pn=Shop%20%26%20Co&am=5&tn=Order+5&sign=a+b%2B=="},
      {"upi://mandate/x?p%61=a@b&pn=%2541mazon#more", "upi://pay?pa=a@b&pn=%2541mazon"},
      {"upi://pay?pa=a@b&pn=", "upi://pay?pa=a@b&pn="},
      // A byte-order mark is kept where it stands, also at the start of a value.
      {"upi://mandate/x?p%61=+%EF%BB%BF&pn=%EF%BB%BFShop#more",
       "upi://pay?pa=%EF%BB%BF&pn=%EF%BB%BFShop"},
      // An item the card does not read goes as its own bytes, escaped, even a character that is
      // not meant for text (QUrl would write the one below as a broken UTF-8 sequence).
      {"upi://pay?pa=a@b&tn=Caf\u00e9 \U0003FFFF%3B&sn=\"x\"",
       "upi://pay?pa=a@b&tn=Caf%C3%A9%20%F0%BF%BF%BF%3B&sn=%22x%22"},
  };
  for (const auto& w : written) {
    const auto parsedLink = UpiRequest::parse(Json{{"uri", w.link}});
    ASSERT_TRUE(parsedLink) << w.link;
    EXPECT_EQ(upiAppUri(UpiApp::other, *parsedLink).toString(QUrl::FullyEncoded).toStdString(),
              w.app);
    // The app reads back what the card shows.
    const auto read = UpiRequest::parse(Json{
        {"uri", upiAppUri(UpiApp::other, *parsedLink).toString(QUrl::FullyEncoded).toStdString()}});
    ASSERT_TRUE(read) << w.link;
    // The rebuilt link is parsed again and compared by its decoded values, since the link text
    // itself may rightly have changed.
    EXPECT_EQ(read->payeeAddress, parsedLink->payeeAddress);
    EXPECT_EQ(read->payeeName, parsedLink->payeeName);
    EXPECT_EQ(read->amountText, parsedLink->amountText);
  }
  // The order of the list is checked too. UpiApp::other is not in it, though it has a label and a
  // link of its own.
  EXPECT_EQ(upiAppsForPlatform(),
            (QList<UpiApp>{UpiApp::googlePay, UpiApp::phonePe, UpiApp::paytm, UpiApp::cred}));
  EXPECT_EQ(upiAppLabel(UpiApp::other), "Any UPI app");
  EXPECT_FALSE(isPaymentAppLink(QUrl("https://pay.example/upi")));
  EXPECT_FALSE(isPaymentAppLink(QUrl("file:///tmp/x")));
}

TEST(LinkPayCard, WritesMoneyBrandsAndItems) {
  // Amounts are whole cents: 123456 splits into 1,234 dollars and 56 cents. Cents are padded to
  // two digits, dollars are grouped in threes, and a minus sign goes before the dollar sign.
  EXPECT_EQ(LinkPayCard::money(123456), "$1,234.56");
  EXPECT_EQ(LinkPayCard::money(5), "$0.05");
  EXPECT_EQ(LinkPayCard::money(0), "$0.00");
  EXPECT_EQ(LinkPayCard::money(100000000), "$1,000,000.00");
  EXPECT_EQ(LinkPayCard::money(-250), "-$2.50");
  EXPECT_EQ(LinkPayCard::brand(""), "Card");
  EXPECT_EQ(LinkPayCard::brand("visa"), "Visa");
  // The quantity is shown for 3 but left out for 1, and the unit price is not part of the label.
  EXPECT_EQ(LinkPayCard::itemLabel({"Coffee", 3, 250}), "Coffee × 3");
  EXPECT_EQ(LinkPayCard::itemLabel({"Coffee", 1, 250}), "Coffee");
}

TEST(LinkPayCard, SaysHowEachStatusEnded) {
  struct Case {
    LinkPay link;
    QString sentence;
    // nullopt means the card shows no chip for this status.
    std::optional<CardChip> chip;
  };
  // Edits run in order after the shared amount and merchant are set, so a case can override them,
  // as the failed payment that clears its merchant does.
  const auto with = [](QString status, auto&&... edits) {
    LinkPay link;
    link.status = std::move(status);
    link.amountText = "$41.50";
    link.merchant = "Blue Bottle";
    (edits(link), ...);
    return link;
  };
  const auto card = [](QString brand, QString last4) {
    // Captures by copy because brand and last4 are gone by the time the returned lambda runs. An
    // empty brand leaves the link's default in place, and the card line then reads "Card".
    return [=](LinkPay& l) {
      if (!brand.isEmpty()) l.cardBrand = brand;
      l.cardLast4 = last4;
    };
  };
  // Card digits, when present, add a suffix after the sentence. An empty merchant reads as "the
  // shop". A note replaces the failure sentence altogether but leaves the "Failed" chip unchanged.
  const Case cases[] = {
      {with("succeeded"), "Paid $41.50 at Blue Bottle", nullopt},
      {with("succeeded", card("mastercard", "1234")),
       "Paid $41.50 at Blue Bottle · Mastercard •••• 1234", nullopt},
      {with("approved", card("", "1234")), "Approved — paying… · Card •••• 1234", nullopt},
      {with("submitted"), "Approved — paying…", nullopt},
      {with("failed", [](LinkPay& l) { l.merchant.clear(); }),
       "The payment at the shop didn't go through.", CardChip{"Failed", CardTone::danger}},
      {with("denied"), "You declined. Nothing was charged.", nullopt},
      {with("expired"), "The approval timed out. Nothing was charged.", nullopt},
      {with("requires_action"), "Link needs one more step from you.",
       CardChip{"Needs action", CardTone::terracotta}},
      {with("not_ready"), "Link isn't ready for this account. Finish setup in the Link app.",
       CardChip{"Needs action", CardTone::terracotta}},
      {with("pending"),
       "Pay was pressed, with no confirmation. Check your order email or Link activity.",
       CardChip{"Check status", CardTone::terracotta}},
      {with("connected"), "Link connected.", nullopt},
      {with("not_now"), "Not now. Nothing was paid.", nullopt},
      {with("connect_expired"), "Link wasn't connected in time. Nothing was paid.", nullopt},
      {with("connect_failed"), "Link wasn't connected. Nothing was paid.", nullopt},
      {with("canceled"), "Withdrawn. Nothing was charged.",
       CardChip{"Withdrawn", CardTone::cardHigh}},
      {with("refunded"), "Withdrawn. Nothing was charged.", nullopt},
      {with("failed", [](LinkPay& l) { l.note = "The bank refused it."; }), "The bank refused it.",
       CardChip{"Failed", CardTone::danger}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkPayCard::outcome(c.link), c.sentence) << c.link.status.toStdString();
    EXPECT_EQ(LinkPayCard::chipOf(c.link), c.chip) << c.link.status.toStdString();
  }
}

}  // namespace
