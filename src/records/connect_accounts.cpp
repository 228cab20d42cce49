/*
 * Turns the accounts offered on a connect card into values and back, and finds the address behind
 * the user's answer. Reading drops incomplete accounts, so writing and lookup take the entries as
 * they are.
 */
#include "records/connect_accounts.h"

#include <QHashFunctions>

#include "core/utils/json.h"

namespace {

std::optional<AccountChoice> choiceOf(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  // The values go in by position, so they must follow the field order of AccountChoice, address
  // before id; swapped, they would still compile.
  AccountChoice c{readString(json, "address"), readString(json, "id")};
  if (c.id.isEmpty() || c.address.isEmpty()) return std::nullopt;
  return c;
}

Json toJsonOf(const AccountChoice& c) {
  Json out = Json::object();
  out["id"] = toStd(c.id);
  out["address"] = toStd(c.address);
  return out;
}

}  // namespace

std::optional<ConnectAccounts> ConnectAccounts::parse(const Json& card) {
  if (!card.is_object()) return std::nullopt;
  ConnectAccounts accounts;
  if (const auto account = card.find("account"); account != card.end())
    accounts.account = choiceOf(*account);
  if (const auto use = card.find("use"); use != card.end() && use->is_array())
    for (const Json& item : *use)
      if (auto choice = choiceOf(item)) accounts.use.append(*choice);
  // An incomplete account with nothing usable beside it is no offer: {"account": {"id": "7"}}
  // gives none.
  if (!accounts.account && accounts.use.isEmpty()) return std::nullopt;
  return accounts;
}

Json ConnectAccounts::toJson() const {
  Json out = Json::object();
  if (account) out["account"] = toJsonOf(*account);
  if (!use.isEmpty()) {
    Json list = Json::array();
    for (const AccountChoice& c : use) list.push_back(toJsonOf(c));
    out["use"] = std::move(list);
  }
  return out;
}

// Goes through the list in order, so of two entries with the same id the first one wins. The
// linked account is not searched.
std::optional<QString> ConnectAccounts::useAddressOf(const std::optional<QString>& answer) const {
  if (!answer) return std::nullopt;
  for (const AccountChoice& c : use)
    if (c.id == *answer) return c.address;
  return std::nullopt;
}

size_t qHash(const AccountChoice& c, size_t seed) { return qHashMulti(seed, c.address, c.id); }

size_t qHash(const ConnectAccounts& a, size_t seed) {
  seed = a.account ? qHashMulti(seed, true, *a.account) : qHash(false, seed);
  return qHashRange(a.use.begin(), a.use.end(), seed);
}
