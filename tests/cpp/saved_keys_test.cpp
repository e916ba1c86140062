// The saved form of every record a snapshot holds: its name in messages, its keys in saved order
// (which is also the order of its array form), what each key's absence reads as, and the width
// of each value. The rows are typed from the snapshot format, not read back from a save: a round
// trip passes whatever a declaration says, while every snapshot saved so far needs them to stay.
//
// A field reads:  key   refused when absent
//                 key?  none when absent or null; the array form still needs its element
//                 key?. the same, and the array form may also end before it
//                 key=  its default when absent; the array form may end before it
//                 key~  as key=, and the writer leaves it out while it is empty
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "card/card_db.hpp"
#include "json/record.hpp"
#include "snapshot/snapshot.hpp"
#include "state/pending.hpp"
#include "state/player_state.hpp"
#include "state/records.hpp"
#include "state/records_entities.hpp"

namespace kobrant {
namespace saved_keys_test {

// Builds one field's text from RecordInfo. It starts with the key (or _), adds |alias when there
// is one, then a mark for the presence: none when required, ? or ?. when optional, = or ~ when
// defaulted. A defaulted rage_ghosts that is left out while empty thus reads rage_ghosts~.
template <class R, std::size_t K>
std::string field_text() {
  // The K-th field's description, taken at compile time; K runs in declaration order.
  constexpr const auto& f = json::RecordInfo<R>::template field<K>();
  // An empty key is how a tuple or newtype element shows, as in Knock::Displacement: _ _.
  std::string out(f.key.empty() ? std::string_view{"_"} : f.key);
  // No row below lists an alias, so giving any listed field one changes its text and fails that
  // row.
  if (!f.alias.empty()) out += "|" + std::string(f.alias);
  switch (f.presence) {
    // A required field adds no mark, whatever its may_end or omit_when_empty flags say; each flag
    // shows only under the presence that reads it.
    case json::Presence::Required: break;
    case json::Presence::Optional: out += f.may_end ? "?." : "?"; break;
    case json::Presence::Defaulted: out += f.omit_when_empty ? "~" : "="; break;
  }
  return out;
}

// "struct PendingSpawn: team card ..."; a tuple variant's elements show as "_".
template <class R>
std::string layout() {
  using I = json::RecordInfo<R>;
  // name_text carries the kind as well as the name, as in struct PendingSpawn or newtype variant
  // Outcome::Winner. A record with no fields ends at the colon, as unit variant Outcome::Draw:
  // does.
  std::string out = I::name_text();
  out += ':';
  // A template lambda, called at once, folds over the indices 0 to N-1. The keys thus come out in
  // declared order, which the rows hold to be the saved order.
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    ((out += " " + field_text<R, K>()), ...);
  }(std::make_index_sequence<I::N>{});
  return out;
}

// An enum whose variants carry data: its variants in order, each with its own layout.
template <class... Ts>
std::string variants(std::variant<Ts...>*) {
  // The pointer argument only serves to deduce the alternatives; it is null and never read. Each
  // alternative's layout is joined with " | ", in the variant's own order.
  std::string out;
  ((out += (out.empty() ? "" : " | ") + layout<Ts>()), ...);
  return out;
}
template <class V>
std::string variants() {
  // A null V* picks the overload above, which deduces V's alternatives.
  return variants(static_cast<V*>(nullptr));
}

// An enum of unit variants: its names in order.
template <class E>
std::string names() {
  std::string out;
  // Names come from the codec's table in its stored order, joined by single spaces.
  for (std::string_view n : json::Codec<E>::names) out += (out.empty() ? "" : " ") + std::string(n);
  return out;
}

// What each field holds: u8 ... i64, bool, text, a record or enum by name, X? for X or null,
// [X] for a list, [X;N] for a fixed array, (A,B) for a tuple; a model code is "code".
template <class T>
std::string type_text();

// Maps bool and the fixed-width integers to bool and u8 to i64, and std::string to text. Anything
// else gets the name RecordInfo declares for it, so a record nested in a field shows by its name,
// not its layout.
template <class T>
struct TypeText {
  static std::string get() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<T, std::string>) return "text";
    else return std::string(json::RecordInfo<T>::decl.name);
  }
};
// The wrappers recurse through type_text, so nesting composes: std::array<std::optional<EntityId>,
// 3> reads [EntityId?;3], as inside the Snapshot row.
template <class T>
struct TypeText<std::optional<T>> {
  static std::string get() { return type_text<T>() + "?"; }
};
template <class T>
struct TypeText<std::vector<T>> {
  static std::string get() { return "[" + type_text<T>() + "]"; }
};
// A Column reads the same as a std::vector, so moving a field between the two keeps its row.
template <class T>
struct TypeText<Column<T>> {
  static std::string get() { return "[" + type_text<T>() + "]"; }
};
template <class T, std::size_t N>
struct TypeText<std::array<T, N>> {
  static std::string get() { return "[" + type_text<T>() + ";" + std::to_string(N) + "]"; }
};
// Pairs and tuples join their parts with commas and no spaces, as in (EntityId,i32).
template <class A, class B>
struct TypeText<std::pair<A, B>> {
  static std::string get() { return "(" + type_text<A>() + "," + type_text<B>() + ")"; }
};
template <class... T>
struct TypeText<std::tuple<T...>> {
  // Folds over the parts left to right, with a comma before every part but the first.
  static std::string get() {
    std::string s;
    ((s += (s.empty() ? "" : ",") + type_text<T>()), ...);
    return "(" + s + ")";
  }
};
// An enum whose variants carry data, by the enum's name.
template <class... T>
struct TypeText<std::variant<T...>> {
  // The variant takes the first alternative's declared name, cut at ::, so Outcome::Winner gives
  // Outcome. A name without :: is kept whole, since find then returns npos.
  static std::string get() {
    const std::string_view n = json::RecordInfo<std::variant_alternative_t<0, std::variant<T...>>>::decl.name;
    return std::string(n.substr(0, n.find("::")));
  }
};
// Every model code reads code, whatever its enum, so Snapshot's two show as code code.
template <class E>
struct TypeText<ModelCode<E>> {
  static std::string get() { return "code"; }
};
// Gives a type its name as spelled, through #T. The listed enums and Calib are named this way, not
// through RecordInfo.
#define KOBRANT_TYPE_TEXT(T) \
  template <>                \
  struct TypeText<T> {       \
    static std::string get() { return #T; } \
  };
KOBRANT_TYPE_TEXT(Team)
KOBRANT_TYPE_TEXT(EntityKind)
KOBRANT_TYPE_TEXT(AttackPhase)
KOBRANT_TYPE_TEXT(DashState)
KOBRANT_TYPE_TEXT(HideState)
KOBRANT_TYPE_TEXT(ArmyRole)
KOBRANT_TYPE_TEXT(ChainPhase)
KOBRANT_TYPE_TEXT(TowerSightReading)
KOBRANT_TYPE_TEXT(FootprintModel)
KOBRANT_TYPE_TEXT(Calib)
#undef KOBRANT_TYPE_TEXT

template <class T>
std::string type_text() {
  // Declared above the specializations so they can recurse through it; it only forwards to
  // TypeText.
  return TypeText<T>::get();
}

// "PendingSpawn: Team u16 ..."
template <class R>
std::string types() {
  using I = json::RecordInfo<R>;
  // Uses decl.name, which lacks the kind that name_text adds. It reads PendingSpawn here against
  // struct PendingSpawn in layout, and CommandKind::Deploy for a variant.
  std::string out(I::decl.name);
  out += ':';
  // member_t<K> runs over the same indices as layout, so the K-th type lines up with the K-th key.
  // DrillRun's next is u8 here, the width the army tests read it at.
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    ((out += " " + type_text<typename I::template member_t<K>>()), ...);
  }(std::make_index_sequence<I::N>{});
  return out;
}

// got is the text built from the declarations, and want views a string literal, which outlives the
// check.
struct Row {
  std::string got;
  std::string_view want;
};

// Uses EXPECT, not ASSERT, so every mismatched row of a call is reported, not just the first.
void check(const std::vector<Row>& rows) {
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want);
}

// Outcome shows both kinds of variant that the enum holds: a newtype variant with one unnamed
// element, and a unit variant with no fields.
TEST(SavedKeys, SharedForms) {
  check({
      {layout<EntityId>(), "struct EntityId: index generation"},
      {layout<Vec2>(), "struct Vec2: x y"},
      {layout<Rng>(), "struct Rng: state inc"},
      {layout<EnchantPayload>(), "struct EnchantPayload: source card level"},
      {variants<std::variant<OutcomeWinner, OutcomeDraw>>(),
       "newtype variant Outcome::Winner: _ | unit variant Outcome::Draw:"},
  });
}

// Unit enums are saved by name, so renaming or reordering one changes its row here.
TEST(SavedKeys, Enumerations) {
  check({
      {names<Team>(), "Blue Red"},
      {names<EntityKind>(), "Troop Building KingTower PrincessTower"},
      {names<AttackPhase>(), "Idle Windup Cooldown"},
      {names<DashState>(), "None Standing Dashing"},
      {names<HideState>(), "Up Hidden Rising"},
      {names<ArmyRole>(), "Soldier General Spectral"},
      {names<ChainPhase>(), "Seek Aim Dash Landed Poise"},
      {names<TowerSightReading>(), "UnitsSeeTowersFarther TowersSeeUnitsFarther"},
  });
}

// In most rows the required keys come first and the = and ?. keys come last, where the array form
// may stop early. ChainRun is an exception: its optional target? sits between required keys.
TEST(SavedKeys, BattleRecords) {
  check({
      {layout<BuffSlot>(), "struct BuffSlot: id ms pulse_ms pulse_amount source?. src_level= crown_amount= reach_hidden="},
      {layout<EnchantSlot>(), "struct EnchantSlot: source card level count finish_ms"},
      {layout<GridSaved>(), "struct GridSaved: epochs cur? prev?"},
      {layout<Occluder>(), "struct Occluder: x y r"},
      {layout<EvoCounter>(), "struct EvoCounter: card form plays cycles="},
      {layout<PendingSpawn>(),
       "struct PendingSpawn: team card level pos deploy_ms? owner? source= stagger_ms= slide_centre= slide_radius= "
       "slide_ticks= slide_end= acquire_delay= first_update= facing?. summon_x?. morph_birth= cloned= action_made="},
      {layout<PendingCommand>(), "struct PendingCommand: team accepted due cost kind"},
      {variants<CommandKind>(),
       "struct variant CommandKind::Deploy: card pos | struct variant CommandKind::Ability: button"},
      {layout<Scheduled>(), "struct Scheduled: ms action"},
      {variants<ScheduledAction>(),
       "struct variant ScheduledAction::Transform: entity into reset_target"
       " | struct variant ScheduledAction::Damage: target amount crown_pct"
       " | struct variant ScheduledAction::Buff: target buff time_ms"
       " | struct variant ScheduledAction::Ability: hero team= cost= started= waited="},
      {layout<Spell>(), "struct Spell: team card level damage pulse motion depth= flown="},
      {variants<SpellMotion>(),
       "struct variant SpellMotion::Flight: pos aim frac delay_ms"
       " | struct variant SpellMotion::Airborne: pos aim frac roll_start roll_len"
       " | struct variant SpellMotion::Rolling: pos travelled len hit"
       " | struct variant SpellMotion::CaptureRoll: pos travelled age captives"
       " | struct variant SpellMotion::Area: pos"
       " | newtype variant SpellMotion::Pulsing: _"
       " | struct variant SpellMotion::Fuse: pos ms"
       " | struct variant SpellMotion::Strikes: pos life_ms next_ms k struck"
       " | struct variant SpellMotion::Scheduled: pos born fired"
       " | struct variant SpellMotion::Attached: parent pos part life_ms next_ms"},
      {layout<Pulse>(), "struct Pulse: pos life_ms next_ms"},
      {layout<Captive>(), "struct Captive: id d0 joined"},
      {layout<Straight>(),
       "struct Straight: origin reach push push_all only_enemies hold period start t hit stop_on_hit= thrower?."},
      {layout<Carrier>(), "struct Carrier: from card damage bonus= bonus_crown="},
      {layout<ChainHop>(), "struct ChainHop: left radius hit wait= evo?."},
      {layout<EvoHop>(), "struct EvoHop: n shot"},
      {layout<BounceHop>(), "struct BounceHop: left range from hit="},
      {layout<SpearTrail>(), "struct SpearTrail: card level steps next"},
      {layout<EffectBuffer>(), "struct EffectBuffer: knocks stuns buffs hooks= enchants= grounds="},
      {variants<Knock>(), "tuple variant Knock::Displacement: _ _ | struct variant Knock::Push: id src strength caster now="},
      {layout<BuffHit>(),
       "struct BuffHit: target buff time_ms pulse_amount first_pulse_ms?. source?. src_level= before_damage= "
       "crown_amount= reach_hidden="},
      {layout<BuffApply>(), "struct BuffApply: buff time_ms"},
      {layout<Hit>(), "struct Hit: target amount ignores_hide= own="},
      {layout<DamageBuffer>(), "struct DamageBuffer: hits"},
      {layout<ChainRun>(), "struct ChainRun: id phase mark target? hit left aim?."},
      {layout<ThrowRun>(), "struct ThrowRun: hero team card level seek_at target? appear_at flying pos aim frac moves"},
      {layout<SpinRun>(), "struct SpinRun: id fired pending began? chaining target? reached left blows"},
      {layout<LiftRun>(), "struct LiftRun: id fired ground"},
      {layout<FallRun>(), "struct FallRun: id card land_at?"},
      {layout<HeroUnit>(), "struct HeroUnit: id spent casting= recharge_at= uses= superseded="},
      {layout<QuestRun>(), "struct QuestRun: id born filled_ms stack resets stopped"},
      {layout<PlayerState>(),
       "struct PlayerState: mana hand queue refill_ms= last_played?. evo= heroes= champions="},
      {layout<Projectile>(),
       "struct Projectile: team pos target aim speed damage crown_pct splash hits_air hits_ground frac fresh= buff?. "
       "pulse= firer_card?. firer?. deflected= straight?. hook?. carrier?. fixed= release?. buff_first= src_level= "
       "enchant?. bonus= bonus_crown= trail?. chain?. bounce?."},
  });
}

// EvoBoard's first four keys are required and the runs after them are defaulted. The last two,
// rage_ghosts and snipe_last, are left out by the writer while empty.
TEST(SavedKeys, EvolutionBoard) {
  check({
      {layout<EvoBoard>(),
       "struct EvoBoard: members hits next_group snipers spears= rams= rages= stages= winds= attack_areas= "
       "uppercut_counts= uppercuts= souls= witch_waves= cages= freed= spawn_gates= volleys= nets= poisons= furnaces= "
       "drills= armies= barrel_drops= first_hits= rings= rage_ghosts~ snipe_last~"},
      {layout<FurnaceRun>(),
       "struct FurnaceRun: id team card level seq at attacking moving quick next first right hold_until launches "
       "landings"},
      {layout<UppercutRun>(), "struct UppercutRun: id mark push root_from root_until pin?"},
      {layout<RageGhostRun>(), "struct RageGhostRun: team card level pos made ghost? last_in"},
      {layout<NetRun>(), "struct NetRun: id ready_at target? since throw_at?"},
      {layout<ArmyMember>(), "struct ArmyMember: id group role"},
      {layout<CageRun>(), "struct CageRun: cage captive? grab d0 from free_at"},
      {layout<RingRun>(), "struct RingRun: id team card level at made taken"},
      {layout<PoisonRun>(), "struct PoisonRun: target team card level stacks next_spawn until? hits"},
      {layout<PoisonHit>(), "struct PoisonHit: pick_at due damage pos victims"},
      {layout<DrillRun>(), "struct DrillRun: id next under_at wave_at wave"},
      {layout<RamState>(), "struct RamState: id armed_at? struck recoil"},
      {layout<WindState>(), "struct WindState: id team card at life_ms next_ms stay_ms?"},
  });
}

// WarpBoard requires only runs and strikes; every later list is left out while empty.
TEST(SavedKeys, HeroBoards) {
  check({
      {layout<WarpBoard>(),
       "struct WarpBoard: runs strikes magic~ sieges~ rerolls~ tethers~ ramps~ guards~ flags~ flag_plays~ dismounts~ "
       "tombs~ lanes~ souls~ soul_runs~"},
      {layout<WarpRun>(), "struct WarpRun: id target made step moves arrived"},
      {layout<StrikeRun>(), "struct StrikeRun: id until crown_from?"},
      {layout<MagicRun>(), "struct MagicRun: id team card made"},
      {layout<SiegeRun>(), "struct SiegeRun: id form made"},
      {layout<TetherRun>(), "struct TetherRun: doctor monster card level first"},
      {layout<RampRun>(), "struct RampRun: id count grace_ms at"},
      {layout<FlagRun>(), "struct FlagRun: id form made trigger?"},
      {layout<DismountRun>(), "struct DismountRun: id team card made at mount? mount_due?."},
      {layout<LaneRun>(), "struct LaneRun: id made"},
      {layout<RerollRun>(), "struct RerollRun: id card level made start?"},
      {layout<GuardRun>(), "struct GuardRun: team card level made from guard? born arrived? hit"},
      {layout<TombRun>(), "struct TombRun: team form tomb monster made pressed? tomb_gone? reset"},
      {layout<SoulKing>(), "struct SoulKing: id souls"},
      {layout<SoulRun>(), "struct SoulRun: id team card level made at count done order"},
      {layout<SlapBoard>(), "struct SlapBoard: runs"},
      {layout<SlapRun>(), "struct SlapRun: id phase target? mark dir tried"},
      {layout<TauntBoard>(), "struct TauntBoard: areas taunted"},
      {layout<TauntRun>(), "struct TauntRun: by made taken"},
      {layout<Taunted>(), "struct Taunted: victim by until"},
  });
}

// FormatOnly holds just the format key, which is also Snapshot's first key. Snapshot ends with the
// required state_hash, placed after its run of defaulted lists.
TEST(SavedKeys, TopLevel) {
  check({
      {layout<FormatOnly>(), "struct FormatOnly: format"},
      {layout<Snapshot>(),
       "struct Snapshot: format cards_fingerprint arena_fingerprint calib path_model push_model footprint_model "
       "tower_sight_reading decks card_level tower_level deck_levels= shuffle_decks bucket_subtiles ents rng players "
       "dmg projectiles spells effects spawn_queue death_queue tick crowns towers towers_down king_wake_ms "
       "king_active overtime outcome? lifetime_ms lifetime_acc= mana_unit mana_rate grid16402?. scheduled= forms= "
       "evo= hero_units= chains= throws= spins= lifts= quests= falls= taunts= client_rng?. warps= slaps= deflects= "
       "ladder_asks= command_delay_ticks= commands= state_hash"},
      // The four stall columns at the end are this build's own; a table without them loads.
      {layout<Entities>(),
       "struct Entities: generation alive free team_counter creation_counter team kind card level team_seq "
       "spawn_tick creation_seq pos hp max_hp shield damage death_damage radius mass speed flying target "
       "target_locked attack_phase attack_ms attack_load_ms deploy_ms stun_ms buffs retarget_on_resume "
       "retarget_wait= target_doomed= fired_at= launched_beyond= life_state= life_ms= life_target= life_n= "
       "reveal_from= mana_ms= attached_to= attach_offset= attack_seq= enchant_state= enchant_ms= enchant_picks= "
       "enchant= parry_ms= idle_back= chase_dropped= chase_inside= chase_last_pos= chase_lane_walk= load_hold= "
       "landed_at= combo_ix= spawn_lane= lane_window_end= stagger_ms= death_slide_centre= death_slide_radius= "
       "death_slide_until= death_slide_end= kamikaze_from= acquirable_from= dash_state= dash_mark= dash_goal= "
       "dash_target= dash_blocked= dash_immune_until= special_ms= special_on= hooked_by= drag_idle= tunnel_dest= "
       "grounded_ms= cloned= knock_rem push_applied= push_neighbours= knock_ms push_target push_speed push_active "
       "jumping hide hide_ms spawn_ms spawn_wave_left spawned_by source= charge_progress charged move_frac route "
       "route_goal last_plan_tick seg_dir move_ticks stomp_clock facing avoid_offset stall_from= stall_ticks= "
       "stall_leaving= stall_through="},
  });
}

// The width of every saved number and the form of every saved value: a value outside its width
// is refused on load, so a width that changed would refuse what earlier builds saved.
TEST(SavedKeys, FieldTypes) {
  // Each row pairs with a layout row above, and its types come in the same order as the keys. For
  // RageGhostRun, team card level pos made ghost? last_in reads Team u16 i32 Vec2 u32 EntityId?
  // u32. A ? on a type marks a value that may be null, while a ? on a key marks how its absence is
  // read.
  check({
      {types<EntityId>(), "EntityId: u32 u32"},
      {types<Vec2>(), "Vec2: i32 i32"},
      {types<Rng>(), "Rng: u64 u64"},
      {types<EnchantPayload>(), "EnchantPayload: EntityId u16 i32"},
      {types<BuffSlot>(), "BuffSlot: u16 i32 i32 i32 Vec2? i32 i32 bool"},
      {types<EnchantSlot>(), "EnchantSlot: EntityId u16 i32 u32 i32"},
      {types<GridSaved>(), "GridSaved: [u32;2] [Occluder]? [Occluder]?"},
      {types<Occluder>(), "Occluder: i32 i32 i32"},
      {types<EvoCounter>(), "EvoCounter: u16 u16 u8 u8"},
      {types<PendingSpawn>(),
       "PendingSpawn: Team u16 i32 Vec2 i32? EntityId? u16 i32 Vec2 i32 u8 Vec2 bool bool Vec2? i32? bool "
       "bool bool"},
      {types<PendingCommand>(), "PendingCommand: Team u32 u32 i32 CommandKind"},
      {types<DeployCommand>(), "CommandKind::Deploy: u16 Vec2"},
      {types<AbilityCommand>(), "CommandKind::Ability: u64"},
      {types<Scheduled>(), "Scheduled: i32 ScheduledAction"},
      {types<TransformAction>(), "ScheduledAction::Transform: EntityId u16 bool"},
      {types<DamageAction>(), "ScheduledAction::Damage: EntityId i32 i32"},
      {types<BuffAction>(), "ScheduledAction::Buff: EntityId u16 i32"},
      {types<AbilityAction>(), "ScheduledAction::Ability: EntityId Team i32 bool bool"},
      {types<Spell>(), "Spell: Team u16 i32 i32 i32 SpellMotion u8 u16"},
      {types<FlightMotion>(), "SpellMotion::Flight: Vec2 Vec2 Vec2 i32"},
      {types<AirborneMotion>(), "SpellMotion::Airborne: Vec2 Vec2 Vec2 Vec2 i32"},
      {types<RollingMotion>(), "SpellMotion::Rolling: Vec2 i32 i32 [EntityId]"},
      {types<CaptureRollMotion>(), "SpellMotion::CaptureRoll: Vec2 i32 u32 [Captive]"},
      {types<AreaMotion>(), "SpellMotion::Area: Vec2"},
      {types<PulsingMotion>(), "SpellMotion::Pulsing: Pulse"},
      {types<FuseMotion>(), "SpellMotion::Fuse: Vec2 i32"},
      {types<StrikesMotion>(), "SpellMotion::Strikes: Vec2 i32 i32 u8 [EntityId]"},
      {types<ScheduledMotion>(), "SpellMotion::Scheduled: Vec2 u32 u32"},
      {types<AttachedMotion>(), "SpellMotion::Attached: EntityId Vec2 u8 i32 i32"},
      {types<Pulse>(), "Pulse: Vec2 i32 i32"},
      {types<Captive>(), "Captive: EntityId i32 bool"},
      {types<Straight>(), "Straight: Vec2 i32 i32 bool bool i32 i32 i32 i32 [EntityId] bool EntityId?"},
      {types<Carrier>(), "Carrier: Vec2 u16 i32 i32 i32"},
      {types<ChainHop>(), "ChainHop: u8 i32 [EntityId] u8 EvoHop?"},
      {types<EvoHop>(), "EvoHop: u16 u32"},
      {types<BounceHop>(), "BounceHop: u8 i32 Vec2 [EntityId]"},
      {types<SpearTrail>(), "SpearTrail: u16 i32 u16 u16"},
      {types<EffectBuffer>(),
       "EffectBuffer: [Knock] [(EntityId,i32)] [BuffHit] [(EntityId,EntityId,Vec2)] "
       "[(EntityId,EnchantPayload)] [(EntityId,i32)]"},
      {types<KnockDisplacement>(), "Knock::Displacement: EntityId Vec2"},
      {types<KnockPush>(), "Knock::Push: EntityId Vec2 i32 Team bool"},
      {types<BuffHit>(), "BuffHit: EntityId u16 i32 i32 i32? Vec2? i32 bool i32 bool"},
      {types<BuffApply>(), "BuffApply: u16 i32"},
      {types<Hit>(), "Hit: EntityId i32 bool bool"},
      {types<DamageBuffer>(), "DamageBuffer: [Hit]"},
      {types<ChainRun>(), "ChainRun: EntityId ChainPhase u32 EntityId? [EntityId] i32 Vec2?"},
      {types<ThrowRun>(), "ThrowRun: EntityId Team u16 i32 u32 EntityId? u32 bool Vec2 Vec2 Vec2 u32"},
      {types<SpinRun>(), "SpinRun: EntityId u32 bool u32? bool EntityId? [EntityId] i32 u32"},
      {types<LiftRun>(), "LiftRun: EntityId u32 u16"},
      {types<FallRun>(), "FallRun: EntityId u16 u32?"},
      {types<HeroUnit>(), "HeroUnit: EntityId bool bool u32 u8 bool"},
      {types<QuestRun>(), "QuestRun: EntityId u32 i32 i32 i32 bool"},
      {types<PlayerState>(), "PlayerState: i64 [u16] [u16] i32 u16? [EvoCounter] [u16] [u16]"},
      {types<Projectile>(),
       "Projectile: Team Vec2 EntityId Vec2 i32 i32 i32 i32 bool bool Vec2 bool BuffApply? i32 u16? "
       "EntityId? bool Straight? EntityId? Carrier? bool (u16,i32)? bool i32 EnchantPayload? i32 i32 "
       "SpearTrail? ChainHop? BounceHop?"},
      {types<EvoBoard>(),
       "EvoBoard: [(EntityId,u32)] [(u32,u32)] u32 [(EntityId,u8,EntityId?)] [(EntityId,i32)] [RamState] "
       "[(EntityId,u32)] [(EntityId,u32)] [WindState] [EntityId] [(EntityId,u8)] [UppercutRun] "
       "[(EntityId,u32)] [(EntityId,u32)] [CageRun] [(EntityId,u32)] [(EntityId,u32)] [(EntityId,u32)] "
       "[NetRun] [PoisonRun] [FurnaceRun] [DrillRun] [ArmyMember] [EntityId] [EntityId] [RingRun] "
       "[RageGhostRun] [(EntityId,EntityId)]"},
      {types<FurnaceRun>(),
       "FurnaceRun: EntityId Team u16 i32 u32 Vec2 bool u32 bool u32 bool bool u32 [(u32,bool)] [(u32,Vec2)]"},
      {types<UppercutRun>(), "UppercutRun: EntityId u32 i32 u32 u32 Vec2?"},
      {types<RageGhostRun>(), "RageGhostRun: Team u16 i32 Vec2 u32 EntityId? u32"},
      {types<NetRun>(), "NetRun: EntityId u32 EntityId? u32 u32?"},
      {types<ArmyMember>(), "ArmyMember: EntityId u32 ArmyRole"},
      {types<CageRun>(), "CageRun: EntityId EntityId? u32 i32 Vec2 u32"},
      {types<RingRun>(), "RingRun: EntityId Team u16 i32 Vec2 u32 [EntityId]"},
      {types<PoisonRun>(), "PoisonRun: EntityId Team u16 i32 u32 u32 u32? [PoisonHit]"},
      {types<PoisonHit>(), "PoisonHit: u32 u32 i32 Vec2 [EntityId]"},
      {types<DrillRun>(), "DrillRun: EntityId u8 u32 u32 u8"},
      {types<RamState>(), "RamState: EntityId u32? [EntityId] bool"},
      {types<WindState>(), "WindState: EntityId Team u16 Vec2 i32 i32 i32?"},
      {types<WarpBoard>(),
       "WarpBoard: [WarpRun] [StrikeRun] [MagicRun] [SiegeRun] [RerollRun] [TetherRun] [RampRun] [GuardRun] "
       "[FlagRun] [(Team,u16,u32)] [DismountRun] [TombRun] [LaneRun] [SoulKing] [SoulRun]"},
      {types<WarpRun>(), "WarpRun: EntityId EntityId u32 i32 u32 bool"},
      {types<StrikeRun>(), "StrikeRun: EntityId u32 u32?"},
      {types<MagicRun>(), "MagicRun: EntityId Team u16 u32"},
      {types<SiegeRun>(), "SiegeRun: EntityId u16 u32"},
      {types<TetherRun>(), "TetherRun: EntityId EntityId u16 i32 u32"},
      {types<RampRun>(), "RampRun: EntityId u8 i32 Vec2"},
      {types<FlagRun>(), "FlagRun: EntityId u16 u32 u32?"},
      {types<DismountRun>(), "DismountRun: EntityId Team u16 u32 Vec2 EntityId? bool?"},
      {types<LaneRun>(), "LaneRun: EntityId u32"},
      {types<RerollRun>(), "RerollRun: EntityId u16 i32 u32 Vec2?"},
      {types<GuardRun>(), "GuardRun: Team u16 i32 u32 Vec2 EntityId? u32 u32? [EntityId]"},
      {types<TombRun>(), "TombRun: Team u16 EntityId EntityId u32 u32? u32? bool"},
      {types<SoulKing>(), "SoulKing: EntityId i32"},
      {types<SoulRun>(), "SoulRun: EntityId Team u16 i32 u32 Vec2 i32 i32 [u8]"},
      {types<SlapBoard>(), "SlapBoard: [SlapRun]"},
      {types<SlapRun>(), "SlapRun: EntityId u8 EntityId? u32 i32 [EntityId]"},
      {types<TauntBoard>(), "TauntBoard: [TauntRun] [Taunted]"},
      {types<TauntRun>(), "TauntRun: EntityId u32 [EntityId]"},
      {types<Taunted>(), "Taunted: EntityId EntityId u32"},
      {types<Snapshot>(),
       "Snapshot: u32 u64 u64 Calib code code FootprintModel TowerSightReading [[text];2] [i32;2] [i32;2] "
       "[[i32];2] bool i32 Entities Rng [PlayerState;2] DamageBuffer [Projectile] [Spell] EffectBuffer "
       "[PendingSpawn] [EntityId] u32 [u8;2] [[EntityId?;3];2] [[bool;3];2] [i32?;2] [bool;2] bool Outcome? "
       "[i32?] [i32] i64 [i64;2] GridSaved? [Scheduled] [[u8];2] EvoBoard [HeroUnit] [ChainRun] [ThrowRun] "
       "[SpinRun] [LiftRun] [QuestRun] [FallRun] TauntBoard u32? WarpBoard SlapBoard [(EntityId,u32)] "
       "[(EntityId,bool,EntityId?)] [u32;2] [PendingCommand] u64"},
      {types<Entities>(),
       "Entities: [u32] [bool] [u32] [u32;2] u32 [Team] [EntityKind] [u16] [i32] [u32] [u32] [u32] [Vec2] "
       "[i32] [i32] [i32] [i32] [i32] [i32] [i32?] [i32] [bool] [EntityId?] [bool] [AttackPhase] [i32] [i32] "
       "[i32] [i32] [BuffSlot] [bool] [i16] [bool] [EntityId?] [bool] [u8] [i32] [EntityId?] [u32] [u32] "
       "[i32] [EntityId?] [Vec2] [u8] [u8] [i32] [[EntityId]] [EnchantSlot?] [i32] [u32] [EntityId?] "
       "[EntityId?] [Vec2] [bool] [u8] [u32] [u8] [u8] [u32] [i32] [Vec2] [i32] [u32] [Vec2] [u32] [u32] "
       "[DashState] [u32] [Vec2] [EntityId?] [bool] [u32] [i32] [EntityId?] [EntityId?] [bool] [Vec2?] [i32] "
       "[bool] [Vec2] [Vec2] [i32] [i32] [Vec2] [i32] [bool] [bool] [HideState] [i32] [i32] [i32] "
       "[EntityId?] [u16] [i32] [bool] [Vec2] [[Vec2]] [Vec2?] [u32] [Vec2] [u32] [i32] [Vec2] [i32] [Vec2] "
       "[u32] [bool] [[EntityId]]"},
      {types<OutcomeWinner>(), "Outcome::Winner: Team"},
  });
}

}  // namespace saved_keys_test
}  // namespace kobrant
