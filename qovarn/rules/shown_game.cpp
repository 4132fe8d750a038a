/*
 * What a player is shown of a game. Everything is read from the game as
 * it stands between two commands; the true level is read only where the
 * player sees it.
 */
#include "shown_game.h"

#include <cstring>

/* The monsters in view, nearest first, ties in reading order. */
static void note_in_view(const game_t *g, shown_game_t *s)
{
  const position_t p = g->d.player_pos;
  s->in_view = 0;
  for (int y = max(p.y - SIGHT_RADIUS, 0); y <= min(p.y + SIGHT_RADIUS, MAP_HEIGHT - 1); y++) {
    for (int x = max(p.x - SIGHT_RADIUS, 0); x <= min(p.x + SIGHT_RADIUS, MAP_WIDTH - 1); x++) {
      const character_t *c = g->d.characters[y][x];
      if (!g->d.pc_sight[y][x] || !c || c->player)
        continue;
      const shown_monster_t seen = {.pos = c->pos,
                                    .kind = c->monster->characteristics,
                                    .speed = c->speed,
                                    .moves = g->rules->foresight ? game_moves_before_next(g, c)
                                                                 : MOVES_NOT_SHOWN};
      uint32_t at = s->in_view++;
      for (; at > 0 && cells_apart(p, s->seen[at - 1].pos) > cells_apart(p, c->pos); at--)
        s->seen[at] = s->seen[at - 1];
      s->seen[at] = seen;
    }
  }
}

void game_shown(const game_t *g, shown_game_t *s)
{
  s->player = g->pc.pos;
  s->depth = g->depth;
  s->turns = g->player_turns;
  s->monsters_left = g->monsters_alive;
  s->stairs = stairs_on(&g->d, g->pc.pos.y, g->pc.pos.x);
  memcpy(s->in_sight, g->d.pc_sight, sizeof s->in_sight);
  game_shown_reach(g, s->reach);
  note_in_view(g, s);

  const character_t *heard[SHOWN_HEARD_MAX];
  s->heard = min(game_heard(g, heard, SHOWN_HEARD_MAX), static_cast<uint32_t>(SHOWN_HEARD_MAX));
  for (uint32_t i = 0; i < s->heard; i++) {
    s->sounds[i] = {.way = compass_way(g->pc.pos, heard[i]->pos),
                    .digging = has_characteristic(heard[i], TUNNEL) != 0};
  }

  const character_t *left[FEW_LEFT];
  s->left = game_few_left(g, left, FEW_LEFT);
  for (uint32_t i = 0; i < s->left; i++)
    s->lefts[i] = {.way = compass_way(g->pc.pos, left[i]->pos),
                   .far = cells_apart(g->pc.pos, left[i]->pos) > FAR_CELLS};
}
