// The units the shots already flying will kill soon: their summed damage covers hitpoints and
// shield, and the last of them lands within 600 ms.
#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat/path_step.hpp"

namespace kobrant {

namespace {

constexpr std::int32_t kMaxEtaSteps = 100000;
constexpr std::int32_t kDoomWindowMs = 600;

// Steps until the shot reaches the point, counted no further than `cap`.
std::int32_t steps_to(const Projectile& p, Vec2 point, bool native, std::int32_t cap) {
  Vec2 pos = p.pos;
  Vec2 frac = p.frac;
  std::int32_t k = 0;
  while (pos != point && k < cap) {
    if (native) {
      pos = path::clamp_reach(pos, point, p.speed / 18, p.team == Team::Red);
    } else {
      pos = path::advance(pos, point, p.speed, frac).first;
    }
    ++k;
  }
  return k;
}

bool counts(const Entities& ents, const Projectile& p, const CardDb* homing_cards) {
  if (p.straight || p.hook || p.carrier || p.enchant) return false;
  if (!ents.is_live(p.target)) return false;
  return !(homing_cards && p.firer_card && !homing_cards->card(*p.firer_card).projectile_homing);
}

}  // namespace

void doomed_by_shots_in_flight(const Entities& ents, std::span<const Projectile> shots, std::size_t count,
                               const Calib& calib, const CardDb* homing_cards, std::vector<std::int64_t>& sums,
                               std::vector<std::int32_t>& etas, std::vector<std::uint8_t>& out) {
  const std::size_t n = ents.slot_count();
  out.assign(n, 0);
  sums.assign(n, 0);
  const bool native = calib.projectile_step == ProjectileStep::ClientNativeTruncated;
  count = std::min(count, shots.size());
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    const Projectile& p = shots[i];
    if (!counts(ents, p, homing_cards)) continue;
    const std::uint32_t t = p.target.index;
    const bool tower = ents.kind[t] == EntityKind::KingTower || ents.kind[t] == EntityKind::PrincessTower;
    const std::int32_t d = tower ? crown_share(calib.crown_rounding, p.damage, p.crown_pct) : p.damage;
    sums[t] = checked_add(sums[t], checked_add(std::int64_t{d}, std::int64_t{tower ? p.bonus_crown : p.bonus}));
    any = true;
  }
  if (!any) return;
  // Only a unit whose damage is covered needs the flight times, and only as far as the window:
  // a flight of more steps than that spares the unit whatever its exact length. Mostly none is.
  bool covered = false;
  for (std::size_t s = 0; s < n; ++s) {
    if (sums[s] < 1) continue;
    const std::int64_t need =
        std::int64_t{std::max(ents.hp[static_cast<std::uint32_t>(s)], 0)} + std::max(ents.shield[static_cast<std::uint32_t>(s)], 0);
    out[s] = sums[s] >= need ? 1 : 0;
    covered = covered || out[s] != 0;
  }
  if (!covered) return;
  etas.assign(n, 0);
  const std::int32_t cap = std::min(kDoomWindowMs / std::max(calib.tick_ms, 1) + 1, kMaxEtaSteps);
  for (std::size_t i = 0; i < count; ++i) {
    const Projectile& p = shots[i];
    if (!counts(ents, p, homing_cards) || !out[p.target.index]) continue;
    const std::uint32_t t = p.target.index;
    std::int32_t k = steps_to(p, p.fixed ? p.aim : ents.pos[t], native, cap);
    if (p.fresh) k = checked_add(k, 1);
    etas[t] = std::max(etas[t], checked_mul(calib.tick_ms, k));
  }
  for (std::size_t s = 0; s < n; ++s)
    if (out[s] && etas[s] > kDoomWindowMs) out[s] = 0;
}

}  // namespace kobrant
