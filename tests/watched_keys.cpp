/* Keys typed as watched; see watched_keys.h. */
#include "watched_keys.h"

#include "keys.h"

/* The start of the status line after twin's last command. */
static std::string status_start(const game_t &g)
{
  return "Depth " + std::to_string(g.depth) + "  Turn " + std::to_string(g.player_turns) +
         "  Monsters " + std::to_string(g.monsters_alive);
}

void type_watched(const TmuxScreen &t, game_t *twin, const std::vector<std::string> &names,
                  const std::vector<int> &codes)
{
  std::vector<std::string> burst;
  for (size_t i = 0; i < names.size(); i++) {
    const bool playing = twin->state == GAME_PLAYING;
    game_command(twin, command_for_key(codes[i]));
    burst.push_back(names[i]);
    if (!playing || !twin->disturbed || i + 1 == names.size())
      continue;
    t.send_keys(burst);
    burst.clear();
    const std::string want = status_start(*twin);
    /* The status line: the game's screen's last row, at the centre of a
     * pane larger than 80 x 24. */
    const auto shows_turn = [&](const Screen &now) {
      if (now.size() < 24 || now[0].size() < 80)
        return false;
      const std::string &row = now[(now.size() - 24) / 2 + 23];
      const size_t left = (now[0].size() - 80) / 2;
      return row.compare(left, want.size(), want) == 0 && row[left + want.size()] == ' ';
    };
    const Screen s = t.wait_for(shows_turn);
    ASSERT_TRUE(shows_turn(s)) << want << "\n" << show(s);
  }
  if (!burst.empty())
    t.send_keys(burst);
}
