// The save: one pass over the battle into one buffer, members in the snapshot's order. The
// battle's saved fields already stand in that order; the three model codes follow the
// calibration copy, and an absent client value leaves its key out.
#include "card/card_db.hpp"
#include "state/records_entities.hpp"
#include "snapshot/fingerprint_text.hpp"
#include "snapshot/snapshot.hpp"

namespace kobrant {

std::string BattleState::save() const {
  json::Writer w;
  w.text().reserve(128);
  w.begin_object();
  w.key("format");
  w.uint(kSnapshotFormat);
  w.key("cards_fingerprint");
  w.uint(db().cards_fingerprint());
  w.key("arena_fingerprint");
  w.uint(arena_fingerprint(arena));
  visit_saved_fields([&](std::string_view name, const auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>) {
      if (name == "client_rng" && !field) return;
    }
    w.key(name);
    json::write(w, field);
    if constexpr (std::is_same_v<T, Calib>) {
      w.key("path_model");
      json::write(w, ModelCode<PathModel>{field.path_model});
      w.key("push_model");
      json::write(w, ModelCode<PushModel>{field.push_model});
      write_footprint_model_field_text(w, field.footprint_model);
    }
  });
  w.key("state_hash");
  w.uint(state_hash(false));
  w.end_object();
  return w.take();
}

}  // namespace kobrant
