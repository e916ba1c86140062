"""Plays a short scripted battle: both sides play the first card of their hand that is legal at a
fixed point of their own side every 3 seconds, and the final tick, crowns and outcome are printed."""

import json

import kobrant

CARDS = ["Knight", "Archer", "Goblins", "Giant", "MiniPekka", "Musketeer", "Valkyrie", "Bomber"]
# Where each side puts its cards down: on its own side, before the left bridge.
TAPS = {0: (63000, 234000), 1: (63000, 342000)}
EVERY = 60  # ticks: 3 seconds at 50 ms a tick


def legal_command(battle, team):
    x, y = TAPS[team]
    for slot in range(kobrant.HAND_SIZE):
        if battle.check_deploy(team, slot, x, y) == 0:
            return (team, slot, x, y)
    return None


def main():
    battle = kobrant.Battle(CARDS, [[0, 1, 2], [0, 1, 2]])
    deck = list(range(len(CARDS)))
    battle.reset(2024, [deck, deck], 1, 0, None, None, [])
    plays = 0
    while True:
        state = json.loads(battle.state_json())
        if state["game_over"]:
            break
        commands = []
        if state["tick"] % EVERY == 0:
            commands = [c for c in (legal_command(battle, t) for t in (0, 1)) if c is not None]
        for card_id, reason, tick, x, y in battle.step(commands, 1 if commands else EVERY - state["tick"] % EVERY):
            if reason == 0:
                plays += 1
                if plays <= 8:
                    print(f"tick {tick}: {CARDS[card_id]} at ({x}, {y})")
    outcome = {-1: "undecided", 0: "Blue wins", 1: "Red wins", 2: "draw"}[state["winner"]]
    crowns = [p["crowns"] for p in state["players"]]
    print(f"final tick {state['tick']}, crowns {crowns[0]}-{crowns[1]}, {plays} plays, {outcome}")


if __name__ == "__main__":
    main()
