#pragma once
// Four evolved forms whose runs all belong to the Resolve phase: a Valkyrie with kill buffs and an
// attack area, a MiniPekka that leaves a rage ghost, a Musketeer that drains souls and a Cannon
// that drills an army out. The reload tests and the evolved fight's benchmark share them.
#include "card/card_db.hpp"

namespace kobrant {

inline constexpr const char* kFourEvolved[] = {"Valkyrie", "MiniPekka", "Musketeer", "Cannon"};

inline void four_evolved(CardDb& db) {
  BuffDef heal;
  heal.heal_per_second = 200;
  heal.hit_frequency_ms = 500;
  heal.speed_pct = 10;
  const auto row = static_cast<BuffRow>(db.buffs.size());
  db.buffs.push_back(heal);
  db.buff_names.push_back("EvoHeal");
  const CardRow knight = *db.find("Knight");

  EvoDef fighter;
  fighter.base = knight;
  fighter.kill_heal = KillHealDef{11, {500, 1500}, {BuffApply{row, 1000}, BuffApply{row, 2000}, BuffApply{row, 3000}}};
  AttackAreaDef area;
  area.area.hit.damage = 40;
  area.area.hit.radius = 1500;
  area.area.hit.hits_ground = true;
  area.area.hit.only_enemies = true;
  area.self_buff = BuffApply{row, 700};
  fighter.attack_area = area;
  db.card_mut(*db.find("Valkyrie")).evo = fighter;

  EvoDef ghost;
  ghost.base = knight;
  ghost.rage_ghost = RageGhostDef{FormUnit{knight}, BuffApply{row, 1000}, 3000, 1500, 100, 1500, 400};
  db.card_mut(*db.find("MiniPekka")).evo = ghost;

  EvoDef soul;
  soul.base = knight;
  soul.soul_drain = SoulDrainDef{500, BuffApply{row, 0}, WitchWaves{}};
  db.card_mut(*db.find("Musketeer")).evo = soul;

  EvoDef drill;
  drill.base = knight;
  DrillDef d;
  d.thresholds = {80, 40};
  d.waves[0] = {1, -1};
  d.waves[1] = {2, 0};
  d.hide_ms = 300;
  d.goblin = knight;
  d.spawn_ms = 150;
  drill.drill = d;
  db.card_mut(*db.find("Cannon")).evo = drill;
}

}  // namespace kobrant
