#ifndef WATCHED_KEYS_H
#define WATCHED_KEYS_H

/*
 * Keys typed into a game in a tmux pane as a player who watches the screen
 * types them. A command that disturbs the game (a monster comes into view)
 * drops every key typed ahead of it, so keys sent in one go would be lost
 * past it: they go in bursts instead, each ending on such a command, and
 * the next burst waits until the screen shows that command's turn.
 */

#include <string>
#include <vector>

#include "game_rules.h"
#include "tmux_screen.h"

/* Sends names (tmux's names of the keys, whose curses codes are codes) to
 * the game in t, which twin (started as the pane's game was) plays along
 * with; twin ends where the pane's game does.
 * A key after the end of the game goes with the last burst. */
void type_watched(const TmuxScreen &t, game_t *twin, const std::vector<std::string> &names,
                  const std::vector<int> &codes);

#endif /* WATCHED_KEYS_H */
