/*
 * Builds the refusal values of the deploy path and maps them to reason codes and debug text. Each
 * factory starts from of(kind), so every field the kind does not carry keeps its default, and it
 * fills only that kind's payload. Defaulted equality therefore compares the kind plus that
 * payload.
 */
#include "deploy/deploy_error.hpp"

#include "fixed/debug_text.hpp"

namespace kobrant {

namespace {

// Reason code per variant, in declaration order.
constexpr std::array<std::uint8_t, 19> kCodes = {10, 13, 12, 12, 12, 2, 3, 4, 5, 6, 7, 8, 9, 12, 14, 15, 16, 17, 18};

}  // namespace

DeployError DeployError::too_early(std::uint32_t tick, std::uint32_t until) {
  DeployError e = of(DeployErrorKind::TooEarly);
  e.tick = tick;
  e.until = until;
  return e;
}

DeployError DeployError::not_enough_elixir(std::int32_t have, std::int32_t need) {
  DeployError e = of(DeployErrorKind::NotEnoughElixir);
  e.have = have;
  e.need = need;
  return e;
}

DeployError DeployError::unknown_card(std::string name) {
  DeployError e = of(DeployErrorKind::UnknownCard);
  e.text = std::move(name);
  return e;
}

DeployError DeployError::unsupported_card(std::string name, std::string reason) {
  DeployError e = of(DeployErrorKind::UnsupportedCard);
  e.text = std::move(name);
  e.reason = std::move(reason);
  return e;
}

DeployError DeployError::invalid_level(std::string message) {
  DeployError e = of(DeployErrorKind::InvalidLevel);
  e.text = std::move(message);
  return e;
}

// Maps each of the four arena zone refusals to the variant of the same name.
DeployError DeployError::of_zone(Zone zone) {
  switch (zone) {
    case Zone::OutOfArena: return of(DeployErrorKind::OutOfArena);
    case Zone::Water: return of(DeployErrorKind::Water);
    case Zone::NoDeploy: return of(DeployErrorKind::NoDeploy);
    case Zone::OutOfTerritory: return of(DeployErrorKind::OutOfTerritory);
  }
  // Reached only for a Zone value outside the four listed enumerators; it falls back to
  // OutOfTerritory.
  return of(DeployErrorKind::OutOfTerritory);
}

// Indexes kCodes by the kind's underlying value, so kCodes must hold one entry per enumerator in
// declaration order. The result is an index into kDeployReasons.
std::uint8_t reason_code(const DeployError& e) { return kCodes[static_cast<std::size_t>(e.kind)]; }

std::string debug_text(const DeployError& e) { return dbg::text(e); }

}  // namespace kobrant
