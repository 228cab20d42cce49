/*
 * Turns the known parts of the user's connections into person properties. An absent part leaves
 * its keys out, while an empty list is written as an empty array with a count of 0.
 */
#include "core/analytics/connected_profile.h"

#include <algorithm>

namespace {
// Sorts its own copy, so the same apps give the same array whatever order they came in.
Json sortedNames(QStringList names) {
  std::sort(names.begin(), names.end());
  Json list = Json::array();
  for (const auto& name : names) list.push_back(toStd(name));
  return list;
}
}  // namespace

Json connectedProfile(const ConnectedProfileInput& input) {
  Json profile = Json::object();
  if (input.connectedApps) {
    profile["connected_apps"] = sortedNames(*input.connectedApps);
    profile["connected_apps_count"] = input.connectedApps->size();
    // Written only beside the app list; alone, the account count is dropped.
    if (input.accountCount) profile["connected_accounts_count"] = *input.accountCount;
  }
  if (input.signedInApps) {
    profile["signed_in_apps"] = sortedNames(*input.signedInApps);
    profile["signed_in_apps_count"] = input.signedInApps->size();
  }
  // An app in both lists counts twice.
  if (input.connectedApps && input.signedInApps)
    profile["all_connected_count"] = input.connectedApps->size() + input.signedInApps->size();
  if (input.trustedPeople) profile["trusted_people_count"] = *input.trustedPeople;
  if (input.trustedPlaces) profile["trusted_places_count"] = *input.trustedPlaces;
  if (input.callAssistantSetUp) profile["call_assistant_set_up"] = *input.callAssistantSetUp;
  return profile;
}
