// The consent gate: one agreement per scope, asked until given, and nothing stored on a no.
#include <gtest/gtest.h>

#include "core/utils/preference_store.h"
#include "features/dictation/data/prefs_ai_consent_store.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "run_until.h"

namespace {

// Runs the consent gate against an in-memory preference store and counts how often the question is
// put. ensure() supplies a question with a fixed answer and awaits the gate's verdict, so a result
// that differs from that answer must come from the stored agreement. The store, gate and counter
// are new for each test, and calls within a test build on what earlier ones stored.
class ConsentGateTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  PrefsAiConsentGate gate{prefs};
  int asks = 0;

  bool ensure(const QString& scope, bool answer) {
    const AiConsentGate::Ask ask = [this, answer]() -> QCoro::Task<bool> {
      ++asks;
      co_return answer;
    };
    return await(gate.ensure(scope, ask));
  }
};

TEST_F(ConsentGateTest, EachScopeAgreesOnceAndADeclineStoresNothing) {
  EXPECT_FALSE(ensure("signed-out", false));
  // A refusal leaves the key absent rather than false, so the next call asks again and the count
  // reaches 2.
  EXPECT_FALSE(prefs->getBool(PrefsAiConsentStore::keyFor("signed-out")).has_value());
  EXPECT_TRUE(ensure("signed-out", true));
  EXPECT_EQ(asks, 2);
  EXPECT_EQ(prefs->getBool("brivo.dictation.aiConsent.signed-out"), std::optional<bool>(true));

  // Another scope is asked afresh; each is then remembered without asking.
  EXPECT_TRUE(ensure("uid-ada", true));
  EXPECT_EQ(asks, 3);
  // The question would answer no, yet the result is yes and the count stays at 3: the stored
  // agreement decides.
  EXPECT_TRUE(ensure("uid-ada", false));
  EXPECT_TRUE(ensure("signed-out", false));
  EXPECT_EQ(asks, 3);
}

TEST_F(ConsentGateTest, WithoutAPreferenceStoreItFailsWithoutAsking) {
  PrefsAiConsentGate bare(nullptr);
  const AiConsentGate::Ask yes = [this]() -> QCoro::Task<bool> {
    ++asks;
    co_return true;
  };
  // With no store the gate must throw before it asks, even though the answer would be yes.
  EXPECT_THROW(await(bare.ensure("uid-ada", yes)), std::exception);
  EXPECT_EQ(asks, 0);
}

}  // namespace
