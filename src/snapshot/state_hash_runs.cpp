// The run groups of the state hash: hero units, delayed commands, the mechanic run lists and the
// hero and evolution boards, each behind its own tag and fed only when it holds something. Their
// stream order is the hash's own, not the snapshot's.
#include "snapshot/state_hash_feed.hpp"

namespace kobrant {
namespace state_hash_detail {
namespace {

template <class F>
void feed_hero_unit(F& h, const HeroUnit& u) {
  // The id and both flags are always fed. The recharge tick and the use count are each fed behind
  // a tag, and only while they are nonzero.
  h.id(u.id);
  h.byte(u.spent);
  h.byte(u.casting);
  if (u.recharge_at != 0) {
    h.tag("GHCR");
    h.u32(u.recharge_at);
  }
  if (u.uses != 0) {
    h.tag("SESU");
    h.wide(u.uses);
  }
  if (u.superseded) h.tag("RPUS");
}

// The kind codes 1 and 2 are the hash's own.
template <class F>
void feed_command(F& h, const PendingCommand& c) {
  // The fields common to every command come first. After them comes a kind word: 2 with the low 32
  // bits of an ability's button, or 1 with a deploy's card and position.
  h.wide(c.team);
  h.u32(c.accepted);
  h.u32(c.due);
  h.i32(c.cost);
  // Any kind other than an ability is read as a deploy. std::get would throw if the command held
  // something else.
  if (const auto* a = std::get_if<AbilityCommand>(&c.kind)) {
    h.u32(2);
    hash_form::low32(h.f, a->button);
    return;
  }
  const auto& d = std::get<DeployCommand>(c.kind);
  h.u32(1);
  h.wide(d.card);
  h.point(d.pos);
}

template <class F>
void feed_id_u32(F& h, const std::vector<IdU32>& list) {
  h.list(list, [&](const IdU32& e) {
    h.id(e.first);
    h.u32(e.second);
  });
}

template <class F>
void feed_warps(F& h, const WarpBoard& w) {
  // Runs and strikes are always fed as counted lists, so two zero counts open the board even when
  // only a later list is filled.
  h.list(w.runs, [&](const WarpRun& r) {
    h.id(r.id);
    h.id(r.target);
    h.u32(r.made);
    h.i32(r.step);
    h.u32(r.moves);
    h.byte(r.arrived);
  });
  h.list(w.strikes, [&](const StrikeRun& r) {
    h.id(r.id);
    h.u32(r.until);
    hash_form::plus1(h.f, r.crown_from);
  });
  // The magic runs are fed without a tag, and only while the list is not empty.
  if (!w.magic.empty()) {
    h.list(w.magic, [&](const MagicRun& r) {
      h.id(r.id);
      h.wide(r.team);
      h.wide(r.card);
      h.u32(r.made);
    });
  }
  h.group("LRER", w.rerolls, [&](const RerollRun& r) {
    h.id(r.id);
    h.wide(r.card);
    h.i32(r.level);
    h.u32(r.made);
    // The start point goes through opt_tag, with hash_form::point passed as the function that
    // writes the present value.
    hash_form::opt_tag(h.f, r.start, hash_form::point<decltype(h.f)>);
  });
  h.group("HTET", w.tethers, [&](const TetherRun& r) {
    h.id(r.doctor);
    h.id(r.monster);
    h.wide(r.card);
    h.i32(r.level);
    h.u32(r.first);
  });
  h.group("PMAR", w.ramps, [&](const RampRun& r) {
    h.id(r.id);
    h.wide(r.count);
    h.i32(r.grace_ms);
    h.point(r.at);
  });
  h.group("RAUG", w.guards, [&](const GuardRun& r) {
    h.wide(r.team);
    h.wide(r.card);
    h.i32(r.level);
    h.u32(r.made);
    h.point(r.from);
    h.flag_id(r.guard);
    h.u32(r.born);
    hash_form::plus1(h.f, r.arrived);
    h.ids(r.hit);
  });
  // Flags and flag plays share one tag. When either list holds something, both are fed with their
  // counts, so an empty one still feeds a zero count.
  if (!w.flags.empty() || !w.flag_plays.empty()) {
    h.tag("GALF");
    h.list(w.flags, [&](const FlagRun& r) {
      h.id(r.id);
      h.wide(r.form);
      h.u32(r.made);
      hash_form::plus1(h.f, r.trigger);
    });
    h.list(w.flag_plays, [&](const FlagPlay& p) {
      h.wide(std::get<0>(p));
      h.wide(std::get<1>(p));
      h.u32(std::get<2>(p));
    });
  }
  h.group("EGES", w.sieges, [&](const SiegeRun& r) {
    h.id(r.id);
    h.wide(r.form);
    h.u32(r.made);
  });
  h.group("BMOT", w.tombs, [&](const TombRun& r) {
    h.wide(r.team);
    h.wide(r.form);
    h.id(r.tomb);
    h.id(r.monster);
    h.u32(r.made);
    hash_form::plus1(h.f, r.pressed);
    hash_form::plus1(h.f, r.tomb_gone);
    h.wide(r.reset);
  });
  // Souls and soul runs share a tag in the same way, and both are fed once either holds something.
  if (!w.souls.empty() || !w.soul_runs.empty()) {
    h.tag("LUOS");
    h.list(w.souls, [&](const SoulKing& k) {
      h.id(k.id);
      h.i32(k.souls);
    });
    h.list(w.soul_runs, [&](const SoulRun& r) {
      h.id(r.id);
      h.wide(r.team);
      h.wide(r.card);
      h.i32(r.level);
      h.u32(r.made);
      h.point(r.at);
      h.i32(r.count);
      h.i32(r.done);
      h.list(r.order, [&](std::uint8_t b) { h.wide(b); });
    });
  }
  h.group("ENAL", w.lanes, [&](const LaneRun& r) {
    h.id(r.id);
    h.u32(r.made);
  });
  h.group("TNMD", w.dismounts, [&](const DismountRun& r) {
    h.id(r.id);
    h.wide(r.team);
    h.wide(r.card);
    h.u32(r.made);
    h.point(r.at);
    h.flag_id(r.mount);
  });
}

bool warps_hold_something(const WarpBoard& w) {
  // This is true when any of the board's fifteen lists holds an entry. Only then is the board's
  // tag fed in feed_run_groups.
  return !(w.runs.empty() && w.strikes.empty() && w.magic.empty() && w.sieges.empty() && w.rerolls.empty() &&
           w.tethers.empty() && w.ramps.empty() && w.guards.empty() && w.flags.empty() && w.flag_plays.empty() &&
           w.dismounts.empty() && w.tombs.empty() && w.lanes.empty() && w.souls.empty() && w.soul_runs.empty());
}

// Each later list of the board behind its own tag, only when it holds something.
template <class F, class T, class Each>
void tagged_list(F& h, std::string_view tag, const std::vector<T>& items, Each&& each) {
  // Nothing is fed for an empty list: neither the tag nor a count.
  if (items.empty()) return;
  h.tag(tag);
  h.list(items, each);
}

template <class F>
void feed_evo(F& h, const EvoBoard& b) {
  // The members, hits, group counter and snipers open the evo group with no tags, so they are fed
  // whenever the group is fed. Each list after them stands behind its own tag.
  feed_id_u32(h, b.members);
  h.list(b.hits, [&](const GroupHits& g) {
    h.u32(g.first);
    h.u32(g.second);
  });
  h.u32(b.next_group);
  h.list(b.snipers, [&](const SniperAmmo& s) {
    h.id(std::get<0>(s));
    h.wide(std::get<1>(s));
    h.flag_id(std::get<2>(s));
  });
  tagged_list(h, "1RPS", b.spears, [&](const IdI32& e) {
    h.id(e.first);
    h.i32(e.second);
  });
  tagged_list(h, "SOHG", b.first_hits, [&](EntityId e) { h.id(e); });
  tagged_list(h, "GNIR", b.rings, [&](const RingRun& r) {
    h.id(r.id);
    h.wide(r.team);
    h.wide(r.card);
    h.i32(r.level);
    h.point(r.at);
    h.u32(r.made);
    h.ids(r.taken);
  });
  tagged_list(h, "EGAC", b.cages, [&](const CageRun& r) {
    h.id(r.cage);
    h.flag_id(r.captive);
    h.u32(r.grab);
    h.i32(r.d0);
    h.point(r.from);
    h.u32(r.free_at);
  });
  if (!b.freed.empty()) {
    h.tag("EERF");
    feed_id_u32(h, b.freed);
  }
  tagged_list(h, "SIOP", b.poisons, [&](const PoisonRun& r) {
    h.id(r.target);
    h.wide(r.card);
    h.i32(r.level);
    h.u32(r.stacks);
    h.u32(r.next_spawn);
    hash_form::opt32(h.f, r.until);
    h.list(r.hits, [&](const PoisonHit& hit) {
      h.u32(hit.pick_at);
      h.u32(hit.due);
      h.i32(hit.damage);
      h.point(hit.pos);
      h.ids(hit.victims);
    });
  });
  tagged_list(h, "NRUF", b.furnaces, [&](const FurnaceRun& r) {
    h.id(r.id);
    h.wide(r.team);
    h.wide(r.card);
    h.i32(r.level);
    h.u32(r.seq);
    h.point(r.at);
    h.wide(r.attacking);
    h.u32(r.moving);
    h.u32(r.next);
    h.u32(r.hold_until);
    h.list(r.launches, [&](const TickFlag& l) {
      h.u32(l.first);
      h.wide(l.second);
    });
    h.list(r.landings, [&](const TickPoint& l) {
      h.u32(l.first);
      h.point(l.second);
    });
  });
  tagged_list(h, "TLNS", b.snipe_last, [&](const SnipeLast& s) {
    h.id(s.first);
    h.id(s.second);
  });
  tagged_list(h, "TSHG", b.rage_ghosts, [&](const RageGhostRun& r) {
    h.wide(r.team);
    h.wide(r.card);
    h.i32(r.level);
    h.point(r.pos);
    h.u32(r.made);
    h.flag_id(r.ghost);
    h.u32(r.last_in);
  });
  tagged_list(h, "LLRD", b.drills, [&](const DrillRun& r) {
    h.id(r.id);
    h.wide(r.next);
    h.u32(r.under_at);
    h.u32(r.wave_at);
    h.wide(r.wave);
  });
  tagged_list(h, "STEN", b.nets, [&](const NetRun& r) {
    h.id(r.id);
    h.u32(r.ready_at);
    h.flag_id(r.target);
    h.u32(r.since);
    hash_form::opt32(h.f, r.throw_at);
  });
  // These four id-and-word lists share one loop. Each still gets its own tag, and an empty one is
  // skipped, in the order listed.
  const std::pair<std::string_view, const std::vector<IdU32>*> pairs[] = {
      {"YLOV", &b.volleys}, {"ETAG", &b.spawn_gates}, {"CTIW", &b.witch_waves}, {"LUOS", &b.souls}};
  for (const auto& [tag, list] : pairs) {
    if (list->empty()) continue;
    h.tag(tag);
    feed_id_u32(h, *list);
  }
  // The uppercut counts and runs share a tag, and both are fed as counted lists once either holds
  // something.
  if (!b.uppercut_counts.empty() || !b.uppercuts.empty()) {
    h.tag("TCPU");
    h.list(b.uppercut_counts, [&](const IdU8& e) {
      h.id(e.first);
      h.wide(e.second);
    });
    h.list(b.uppercuts, [&](const UppercutRun& r) {
      h.id(r.id);
      h.u32(r.mark);
      h.i32(r.push);
      h.u32(r.root_from);
      h.u32(r.root_until);
      // The pin is fed with no presence marker, only when it is set.
      if (r.pin) h.point(*r.pin);
    });
  }
  tagged_list(h, "RRAB", b.barrel_drops, [&](EntityId e) { h.id(e); });
  tagged_list(h, "YMRA", b.armies, [&](const ArmyMember& m) {
    h.id(m.id);
    h.u32(m.group);
    h.wide(m.role);
  });
  tagged_list(h, "DNIW", b.winds, [&](const WindState& w) {
    h.id(w.id);
    h.wide(w.team);
    h.wide(w.card);
    h.point(w.at);
    h.i32(w.life_ms);
    h.i32(w.next_ms);
    // An absent stay feeds 0x80000000 in place of the time.
    h.u32(w.stay_ms ? static_cast<std::uint32_t>(*w.stay_ms) : 0x80000000u);
  });
  if (!b.stages.empty()) {
    h.tag("1GTS");
    feed_id_u32(h, b.stages);
  }
  // Rams and rages share one tag, and the rages go through feed_id_u32 after the ram list.
  if (!b.rams.empty() || !b.rages.empty()) {
    h.tag("1MAR");
    h.list(b.rams, [&](const RamState& r) {
      h.id(r.id);
      hash_form::opt32(h.f, r.armed_at);
      h.ids(r.struck);
      h.wide(r.recoil);
    });
    feed_id_u32(h, b.rages);
  }
}

template <class F>
void feed_scheduled(F& h, const Scheduled& s) {
  h.i32(s.ms);
  // The tick delay comes first, then a tag naming the action's alternative and its fields.
  // Anything not matched by the first three branches is read as an AbilityAction.
  if (const auto* t = std::get_if<TransformAction>(&s.action)) {
    h.tag("SNRT");
    h.id(t->entity);
    h.wide(t->into);
    h.byte(t->reset_target);
  } else if (const auto* d = std::get_if<DamageAction>(&s.action)) {
    h.tag("EGMD");
    h.id(d->target);
    h.i32(d->amount);
    h.i32(d->crown_pct);
  } else if (const auto* b = std::get_if<BuffAction>(&s.action)) {
    h.tag("FFUB");
    h.id(b->target);
    h.wide(b->buff);
    h.i32(b->time_ms);
  } else {
    const auto& a = std::get<AbilityAction>(s.action);
    h.tag("TLBA");
    h.id(a.hero);
    h.wide(a.team);
    h.i32(a.cost);
    h.byte(a.started);
    // The waited flag is fed as a bare tag, only when it is set.
    if (a.waited) h.tag("TIAW");
  }
}

}  // namespace

// The board is empty when its 27 lists are and its group counter is 0; attack_areas is never fed
// but counts here.
bool evo_board_is_empty(const EvoBoard& b) {
  // feed_run_groups relies on this to leave the whole evo group out. A board holding only
  // attack_areas counts as not empty, yet it feeds just the tag and the fixed head of feed_evo:
  // three zero counts and a zero counter.
  return b.next_group == 0 && b.members.empty() && b.hits.empty() && b.snipers.empty() && b.spears.empty() &&
         b.rams.empty() && b.rages.empty() && b.stages.empty() && b.winds.empty() && b.attack_areas.empty() &&
         b.uppercut_counts.empty() && b.uppercuts.empty() && b.souls.empty() && b.witch_waves.empty() &&
         b.cages.empty() && b.freed.empty() && b.spawn_gates.empty() && b.volleys.empty() && b.nets.empty() &&
         b.poisons.empty() && b.furnaces.empty() && b.drills.empty() && b.armies.empty() && b.barrel_drops.empty() &&
         b.first_hits.empty() && b.rings.empty() && b.rage_ghosts.empty() && b.snipe_last.empty();
}

template <class F>
void feed_run_groups(F& h) {
  const BattleState& st = h.st;
  // Format 3 also hashes the groups from here down to the spins. The evolution board and the
  // scheduled actions that follow are fed only in format 20.
  tagged_list(h, "GRHC", st.hero_units, [&](const HeroUnit& u) { feed_hero_unit(h, u); });
  tagged_list(h, "QDMC", st.commands, [&](const PendingCommand& c) { feed_command(h, c); });
  tagged_list(h, "CLFD", st.deflects, [&](const std::pair<EntityId, std::uint32_t>& d) {
    h.id(d.first);
    h.u32(d.second);
  });
  // Whatever the element order of its saved triple: the unit, the building it may ignore, the flag.
  tagged_list(h, "RDAL", st.ladder_asks, [&](const LadderAsk& a) {
    h.id(std::get<0>(a));
    // The optional building goes through opt_tag, with hash_form::id passed as the function that
    // writes the present value.
    hash_form::opt_tag(h.f, std::get<2>(a), hash_form::id<decltype(h.f)>);
    h.wide(std::get<1>(a));
  });
  tagged_list(h, "SNHC", st.chains, [&](const ChainRun& r) {
    h.id(r.id);
    h.wide(r.phase);
    h.u32(r.mark);
    h.flag_id(r.target);
    h.ids(r.hit);
    h.i32(r.left);
    if (r.aim) {
      h.tag("1MIA");
      h.point(*r.aim);
    }
  });
  tagged_list(h, "WRHT", st.throws, [&](const ThrowRun& r) {
    h.id(r.hero);
    h.wide(r.team);
    h.wide(r.card);
    h.i32(r.level);
    h.u32(r.seek_at);
    h.flag_id(r.target);
    h.u32(r.appear_at);
    h.byte(r.flying);
    h.point(r.pos);
    h.point(r.aim);
    h.point(r.frac);
    h.u32(r.moves);
  });
  tagged_list(h, "PALS", st.slaps.runs, [&](const SlapRun& r) {
    h.id(r.id);
    h.wide(r.phase);
    h.flag_id(r.target);
    h.u32(r.mark);
    h.i32(r.dir);
    h.ids(r.tried);
  });
  if (warps_hold_something(st.warps)) {
    h.tag("PRAW");
    feed_warps(h, st.warps);
  }
  // The client generator's word is fed only while it is set. This matches the save, which leaves
  // the key out when the value is absent.
  if (st.client_rng) {
    h.tag("1SRX");
    h.u32(*st.client_rng);
  }
  // Taunt areas and taunted units share a tag, and both are fed as counted lists once either holds
  // something.
  if (!st.taunts.areas.empty() || !st.taunts.taunted.empty()) {
    h.tag("NUAT");
    h.list(st.taunts.areas, [&](const TauntRun& r) {
      h.id(r.by);
      h.u32(r.made);
      h.ids(r.taken);
    });
    h.list(st.taunts.taunted, [&](const Taunted& t) {
      h.id(t.victim);
      h.id(t.by);
      h.u32(t.until);
    });
  }
  tagged_list(h, "LLAF", st.falls, [&](const FallRun& r) {
    h.id(r.id);
    h.wide(r.card);
    hash_form::plus1(h.f, r.land_at);
  });
  tagged_list(h, "SEUQ", st.quests, [&](const QuestRun& r) {
    h.id(r.id);
    h.u32(r.born);
    h.i32(r.filled_ms);
    h.i32(r.stack);
    h.i32(r.resets);
    h.byte(r.stopped);
  });
  tagged_list(h, "TFIL", st.lifts, [&](const LiftRun& r) {
    h.id(r.id);
    h.u32(r.fired);
    h.wide(r.ground);
  });
  tagged_list(h, "NIPS", st.spins, [&](const SpinRun& r) {
    h.id(r.id);
    h.u32(r.fired);
    h.byte(r.pending);
    // The start tick is fed behind a true or false byte, so a spin that has not started still
    // feeds one byte in its place.
    if (r.began) {
      h.byte(true);
      h.u32(*r.began);
    } else {
      h.byte(false);
    }
    h.byte(r.chaining);
    h.flag_id(r.target);
    h.ids(r.reached);
    h.i32(r.left);
    h.u32(r.blows);
  });
  // Format 3 ends the stream here.
  if (h.format3) return;
  if (!evo_board_is_empty(st.evo)) {
    h.tag("1OVE");
    feed_evo(h, st.evo);
  }
  // The scheduled actions have no tag and are fed only while the list holds some. An empty list
  // therefore does not feed even a zero count.
  if (!st.scheduled.empty()) h.list(st.scheduled, [&](const Scheduled& s) { feed_scheduled(h, s); });
}

// These explicit instantiations match the extern declarations in state_hash_feed.hpp, so
// state_hash.cpp links against them for both sinks.
template void feed_run_groups<HashFeed>(HashFeed& h);
template void feed_run_groups<TapeFeed>(TapeFeed& h);

}  // namespace state_hash_detail
}  // namespace kobrant
